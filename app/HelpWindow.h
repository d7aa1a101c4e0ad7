#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace Ui {
class CHelpWindow;
}

// The help window: the program's HTML help pages in a browser with Contents,
// Back and Forward. There is one, made on first use and kept for the rest of
// the run; it belongs to no other window, so it stays open beside the main
// window and does not keep the program running when the main window closes.
class CHelpWindow : public QMainWindow
{
    Q_OBJECT

public:
    ~CHelpWindow() override;

    static CHelpWindow* Instance();
    // Closes the help window, if there is one, for good.
    static void DestroyInstance();

    void ShowIndex();
    void ShowUsingHelp();
    // A help context number (0x10000 + a command id, 0x20000 + a window's or
    // dialog's resource id); a number without a page shows the index.
    void ShowTopic(quint32 nContext);

    QUrl CurrentPage() const;

    // The page, with its anchor, that explains a help context, as a qrc URL;
    // empty for a number that has none.
    static QString PageForTopic(quint32 nContext);
    // A sentence or two on a command for context help (Shift+F1): the opening
    // paragraph of the command's section in the help pages. Empty for an id
    // without a section.
    static QString WhatsThisFor(int nCommandId);

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    CHelpWindow();

    void ShowPage(const QUrl& url);
    void FollowModalDialog();
    void ReleaseModalDialog();

    std::unique_ptr<Ui::CHelpWindow> m_ui;
    // The modal dialog this window is kept usable beside, while it is open.
    QPointer<QWidget> m_pModal;
};
