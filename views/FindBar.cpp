/*
 * Drives the search of an output view from a line edit and shows its progress in a label. The
 * matches live in the view's finder; the bar passes text and steps to the view and reads the
 * finder back in showCount. The view's findChanged signal leads there too, so the count follows
 * changes that did not start in the bar.
 */
#include "views/FindBar.h"

#include "framework/StringTable.h"
#include "views/OutputTextView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

FindBar::FindBar(OutputTextView* pView, QWidget* pParent)
    : QWidget(pParent)
    , m_pView(pView)
    , m_pEdit(new QLineEdit(this))
    , m_pCount(new QLabel(this))
{
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(4, 2, 4, 2);
    auto* pCaption = new QLabel(LoadString(IDS_FIND_CAPTION), this);
    pCaption->setBuddy(m_pEdit);
    pLayout->addWidget(pCaption);
    pLayout->addWidget(m_pEdit, 1);
    pLayout->addWidget(m_pCount);
    m_pEdit->setAccessibleName(LoadString(IDS_FIND_CAPTION));
    m_pEdit->installEventFilter(this);
    connect(m_pEdit, &QLineEdit::textChanged, this, &FindBar::search);
    connect(m_pView, &OutputTextView::findChanged, this, &FindBar::showCount);
    setAutoFillBackground(true);
    hide();
}

void FindBar::open()
{
    // The bar has to be visible before its edit can take the focus.
    show();
    m_pEdit->setFocus(Qt::ShortcutFocusReason);
    m_pEdit->selectAll();
    // Text left from the last time raises no textChanged, so the search is started by hand.
    if (!m_pEdit->text().isEmpty())
        search();
}

void FindBar::search()
{
    if (m_pEdit->text().isEmpty())
        m_pView->endFind();
    else
        m_pView->find(m_pEdit->text());
    showCount();
}

void FindBar::step(bool bForward)
{
    m_pView->findNext(bForward);
    showCount();
}

QString FindBar::countText() const
{
    return m_pCount->text();
}

void FindBar::showCount()
{
    const OutputFinder& finder = m_pView->finder();
    if (!finder.isActive())
        m_pCount->clear();
    else
        m_pCount->setText(LoadString(IDS_FIND_COUNT).arg(finder.current() + 1).arg(finder.count()));
}

bool FindBar::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject == m_pEdit && pEvent->type() == QEvent::KeyPress) {
        const auto* pKey = static_cast<QKeyEvent*>(pEvent);
        const bool bShift = pKey->modifiers() & Qt::ShiftModifier;
        switch (pKey->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            // Returning true keeps the key from the line edit.
            step(!bShift);
            return true;
        case Qt::Key_Escape:
            // Ends the search in the view but leaves the text in the edit, where open() finds it
            // again.
            m_pView->endFind();
            hide();
            emit closed();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(pObject, pEvent);
}
