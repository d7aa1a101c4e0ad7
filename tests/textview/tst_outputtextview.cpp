/*
 * Drives an output pane as a user, a screen reader and a text source would: it appends blocks,
 * sends keys and mouse events, and reads back the text, selection, scroll bars, clipboard and
 * pixels. Most tests build a pane with makeView, append, and call waitForRepaint before they look
 * at scroll bars, which lag behind the text until the next repaint. Offsets count stored
 * characters, where a CR LF pair is a single line feed. Tests of cost read running totals of
 * laid-out and drawn characters before and after a repaint and compare the difference with the
 * size of a layout piece.
 */
#include "session/StylePalette.h"
#include "views/OutputTextView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The pane as the program makes it: fixed "Courier" of 10 pixels, shown.
std::unique_ptr<OutputTextView> makeView(bool bWrap = true, QSize size = QSize(400, 200))
{
    auto pView = std::make_unique<OutputTextView>(bWrap);
    QFont font(QStringLiteral("Courier"));
    // Where Courier is not installed, the hint and the fixed pitch ask for another monospaced
    // font, so that columns and widths stay comparable.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(10);
    pView->setFont(font);
    pView->resize(size);
    // A widget that is not shown gets no paint events, and waitForRepaint would time out.
    pView->show();
    return pView;
}

// Tests that look at pixels or colours set these two roles, so the desktop theme cannot change
// their result.
void setBlackOnWhite(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    widget.setPalette(palette);
}

// Each line ends in a break, so the store is left with an empty open line after them: 100 numbered
// lines make a lineCount() of 101, and the newest full line is at lineCount() - 2.
QString numberedLines(int nFirst, int nCount)
{
    QString text;
    for (int n = nFirst; n < nFirst + nCount; ++n)
        text += QStringLiteral("line %1\r\n").arg(n);
    return text;
}

// Whether the character at an offset is drawn inside the pane.
bool isInView(OutputTextView& view, qint64 nOffset)
{
    // The whole rectangle has to fit; a character cut by the pane's edge does not count as in
    // view.
    const QRect rect = view.characterRect(nOffset);
    return !rect.isNull() && view.viewport()->rect().contains(rect);
}

// One pixel in from the left edge keeps the point in the left half of the character, so a click
// there lands before it and not after it.
QPoint pointOf(OutputTextView& view, qint64 nOffset)
{
    const QRect rect = view.characterRect(nOffset);
    return QPoint(rect.left() + 1, rect.center().y());
}

// Watches a widget's paint events without holding them back. Both flags stay set once they are
// true, so a spy has to be made after the paints that should not count.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(QWidget* pWidget) : m_pWidget(pWidget) { pWidget->installEventFilter(this); }
    bool m_bPainted = false;
    bool m_bPaintedWhole = false;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint) {
            m_bPainted = true;
            // Only a single event that covers the widget counts as a whole repaint; several
            // partial ones do not add up.
            m_bPaintedWhole = m_bPaintedWhole
                || static_cast<QPaintEvent*>(pEvent)->rect().contains(m_pWidget->rect());
        }
        // The base class returns false, which lets the event go on to the widget.
        return QObject::eventFilter(pObject, pEvent);
    }

private:
    QWidget* m_pWidget;
};

// The pane repaints and brings its scroll bars up to date at most once a
// frame after an append; this waits for that.
bool waitForRepaint(OutputTextView& view)
{
    // The spy sees only paints that come after it, so this has to be called while the repaint is
    // still pending. With none pending it waits for the full timeout and returns false.
    PaintSpy spy(view.viewport());
    return QTest::qWaitFor([&] { return spy.m_bPainted; });
}

// Collects what reaches the typing hook. Returning true tells the pane that the key has been dealt
// with.
class TypingView : public OutputTextView
{
public:
    TypingView() : OutputTextView(true) {}
    QString m_strTyped;

protected:
    bool handleTypedText(QKeyEvent* pEvent) override
    {
        m_strTyped += pEvent->text();
        return true;
    }
};

} // namespace

// The slots run in the order declared here, and a test is run only if it is declared. Each test
// makes its own pane, but the clipboard is shared between them.
class TestOutputTextView : public QObject
{
    Q_OBJECT

private slots:
    void appendContinuesLineAcrossBlocks();
    void readingBackKeepsViewAndSelection_data();
    void readingBackKeepsViewAndSelection();
    void trimmingShrinksTheSelection();
    void clearThenAppendStartsAtTop();
    void trimmingKeepsNewestLines();
    void dragSelectsAndCopyJoinsLines();
    void doubleClickSelectsWord();
    void shiftClickExtends();
    void selectAllAndCopyKeys();
    void scrollingKeys_data();
    void scrollingKeys();
    void partialPaintKeepsPendingRepaint();
    void wordWrap_data();
    void wordWrap();
    void typedTextGoesToHook();
    void accessibleText();
    void accessibleLinesOfALongLine();
    void printsToPdf();
    void longLineCostsItsNewestPiece_data();
    void longLineCostsItsNewestPiece();
    void wrappedLineFlowsAcrossPieces();
    void drawsStyleRunsUnlessColourIsOff();
    void repaintDrawsOnlyPiecesInView();
    void longLinesAreLaidOutAsFarAsThePaneShows();
    void paneOfNoHeight_data();
    void paneOfNoHeight();
    void accessibleAttributesOfRuns_data();
    void accessibleAttributesOfRuns();
    void findMatches_data();
    void findMatches();
    void findFollowsNewAndDroppedLines();
    void copyCarriesColoursAsHtml();
};

void TestOutputTextView::appendContinuesLineAcrossBlocks()
{
    auto pView = makeView();
    pView->appendText(QStringLiteral("You see a "));
    pView->appendText(QStringLiteral("sword.\r\nIt is sharp.\r"));
    // The first \n completes the \r that ended the block before, so the two make one break. The
    // closing \r is a break at once, which gives four full lines and an empty fifth.
    pView->appendText(QStringLiteral("\nObvious exits: north\nsouth\r"));
    QCOMPARE(pView->text(), QStringLiteral("You see a sword.\nIt is sharp.\nObvious exits: north\nsouth\n"));
    QCOMPARE(pView->lineCount(), 5);
}

void TestOutputTextView::readingBackKeepsViewAndSelection_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("block");

    QTest::newRow("wrap, text") << true << "more\r\n";
    // An empty block must leave the view alone too, although it adds nothing to show.
    QTest::newRow("wrap, empty") << true << "";
    QTest::newRow("no wrap, text") << false << "more\r\n";
    QTest::newRow("no wrap, empty") << false << "";
}

// Scrolled away from the end, new text moves neither the view nor the
// selection, and the newest lines show in a strip; Ctrl+End follows again.
void TestOutputTextView::readingBackKeepsViewAndSelection()
{
    QFETCH(bool, wrap);
    QFETCH(QString, block);
    auto pView = makeView(wrap);
    // The prompt has no line break, so the next block continues that line instead of starting a
    // new one.
    pView->appendText(numberedLines(0, 200) + QStringLiteral("prompt>"));
    QVERIFY(waitForRepaint(*pView));
    QVERIFY(pView->followsEnd());
    pView->verticalScrollBar()->setValue(0);
    QVERIFY(!pView->followsEnd());
    pView->setSelectionRange(5, 20);
    const QString selected = pView->selectedText();
    QLabel* pMark = pView->findChild<QLabel*>();
    QVERIFY(pMark && pMark->isVisible());
    QCOMPARE(pMark->text(), QStringLiteral("More below"));

    const QString before = pView->text();
    pView->appendText(block);
    QCOMPARE(pView->text(), before + QString(block).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(waitForRepaint(*pView));
    QCOMPARE(pView->selectedText(), selected);
    QCOMPARE(pView->verticalScrollBar()->value(), 0);
    // The scroll bar could be right while the text had moved, so the place of the first character
    // is checked as well.
    QCOMPARE(pView->characterRect(0).top(), 0);
    // The strip hides the pane's text beneath it: a drag over it selects none of that.
    QWidget* pStrip = pMark->parentWidget();
    // The drag starts a quarter of the strip's width left of its middle and ends a quarter right
    // of it, so it stays on the strip. The double click must not pick a word from below either.
    const QPoint from = pStrip->rect().center() - QPoint(pStrip->width() / 4, 0);
    QTest::mousePress(pStrip, Qt::LeftButton, {}, from);
    QTest::mouseMove(pStrip, from + QPoint(pStrip->width() / 2, 0));
    QTest::mouseRelease(pStrip, Qt::LeftButton, {}, from + QPoint(pStrip->width() / 2, 0));
    QTest::mouseDClick(pStrip, Qt::LeftButton, {}, from);
    QCOMPARE(pView->selectedText(), selected);

    QTest::keyClick(pView.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(pView->followsEnd());
    QVERIFY(!pMark->isVisible());
    pView->appendText(QStringLiteral("and more\r\n"));
    QVERIFY(waitForRepaint(*pView));
    QCOMPARE(pView->verticalScrollBar()->value(), pView->verticalScrollBar()->maximum());
    // The text ends in a break, so the last line is empty and the newest one with text is the last
    // but one.
    QVERIFY(isInView(*pView, pView->lineStore().lineStart(pView->lineCount() - 2)));
    // A selection made while following the end survives new text as well.
    QCOMPARE(pView->selectedText(), selected);
}

// Dropping old lines takes the dropped part out of the selection and keeps
// the reader on the same text.
void TestOutputTextView::trimmingShrinksTheSelection()
{
    auto pView = makeView();
    pView->setMaxLines(100);
    pView->appendText(numberedLines(0, 100));
    QVERIFY(waitForRepaint(*pView));
    pView->verticalScrollBar()->setValue(50);
    pView->setSelectionRange(pView->lineStore().lineStart(10), pView->lineStore().lineStart(60) + 4);
    pView->appendText(numberedLines(100, 40));
    // 140 numbered lines went in, and one of those counted is the empty open line. The number
    // dropped is worked out because the pane may drop more than the bare excess.
    const int nDropped = 140 - (pView->lineCount() - 1);
    QVERIFY(nDropped > 10);
    QVERIFY(pView->selectedText().startsWith(QStringLiteral("line %1\n").arg(nDropped)));
    QVERIFY(pView->selectedText().endsWith(QStringLiteral("line 59\nline")));
    QCOMPARE(pView->verticalScrollBar()->value(), 50 - nDropped);
}

void TestOutputTextView::clearThenAppendStartsAtTop()
{
    auto pView = makeView();
    pView->appendText(numberedLines(0, 300));
    pView->clear();
    QCOMPARE(pView->text(), QString());
    // An empty pane still has one line, the open one that the next text goes into.
    QCOMPARE(pView->lineCount(), 1);
    pView->appendText(QStringLiteral("Welcome back.\r\n"));
    QCOMPARE(pView->text(), QStringLiteral("Welcome back.\n"));
    QVERIFY(waitForRepaint(*pView));
    // The 300 cleared lines must leave no scroll range behind. The range is brought up to date
    // with the repaint, hence the wait before it.
    QCOMPARE(pView->verticalScrollBar()->maximum(), 0);
    const QRect first = pView->characterRect(0);
    QVERIFY(!first.isNull());
    QCOMPARE(first.top(), 0);
}

void TestOutputTextView::trimmingKeepsNewestLines()
{
    auto pView = makeView();
    pView->setMaxLines(100);
    const QString all = numberedLines(0, 2000);
    // 1 KB blocks, ending mid-line, with a repaint between as in a flood.
    for (qsizetype nAt = 0; nAt < all.size(); nAt += 1024) {
        pView->appendText(all.mid(nAt, 1024));
        // Lets a pending repaint run, so trimming also meets a layout that has already been drawn.
        QCoreApplication::processEvents();
        QVERIFY(pView->lineCount() <= 102);
        // A CR that ends a block is already a line break.
        const QString block = all.mid(nAt, 1024).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        // Only the end is compared. A block that begins with the \n of a split pair adds no break
        // for it, so its first character may differ from the stored text.
        QVERIFY(pView->text().endsWith(block.right(20)));
    }
    const QStringList lines = pView->text().split(u'\n');
    QVERIFY(lines.size() >= 100);
    const int nFirst = 2000 - (int(lines.size()) - 1);
    QCOMPARE(lines.first(), QStringLiteral("line %1").arg(nFirst));
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("line 1999"));
    QVERIFY(waitForRepaint(*pView));
    QCOMPARE(pView->verticalScrollBar()->value(), pView->verticalScrollBar()->maximum());
    QVERIFY(isInView(*pView, pView->lineStore().lineStart(pView->lineCount() - 2)));
}

void TestOutputTextView::dragSelectsAndCopyJoinsLines()
{
    auto pView = makeView();
    pView->appendText(QStringLiteral("alpha beta\r\ngamma delta\r\nepsilon"));
    QWidget* pViewport = pView->viewport();
    QTest::mousePress(pViewport, Qt::LeftButton, {}, pointOf(*pView, 6));
    QTest::mouseMove(pViewport, pointOf(*pView, 14));
    // The release point sets the end, past the last move. Offsets 6 to 16 are "beta", the line
    // break and "gamma", so the break is copied along with the words.
    QTest::mouseRelease(pViewport, Qt::LeftButton, {}, pointOf(*pView, 16));
    QCOMPARE(pView->selectedText(), QStringLiteral("beta\ngamma"));
    pView->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta\ngamma"));
    QCOMPARE(pView->text(), QStringLiteral("alpha beta\ngamma delta\nepsilon"));
}

void TestOutputTextView::doubleClickSelectsWord()
{
    auto pView = makeView();
    pView->appendText(QStringLiteral("You see a sword.\r\n"));
    // Offset 12 is the "o" in "sword", which spans 10 to 14. The full stop at 15 is not part of
    // the word.
    QTest::mouseDClick(pView->viewport(), Qt::LeftButton, {}, pointOf(*pView, 12));
    QCOMPARE(pView->selectedText(), QStringLiteral("sword"));
}

void TestOutputTextView::shiftClickExtends()
{
    auto pView = makeView();
    pView->appendText(QStringLiteral("first line\r\nsecond line\r\n"));
    // A plain click selects nothing but sets the anchor at 6. Both shift-clicks measure from it:
    // up to 17 gives "line", the break and "second", and back to 1 gives "irst ".
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, pointOf(*pView, 6));
    QVERIFY(!pView->hasSelection());
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOf(*pView, 17));
    QCOMPARE(pView->selectedText(), QStringLiteral("line\nsecond"));
    // Shift-click before the anchor selects backwards from it.
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOf(*pView, 1));
    QCOMPARE(pView->selectedText(), QStringLiteral("irst "));
}

void TestOutputTextView::selectAllAndCopyKeys()
{
    auto pView = makeView();
    pView->appendText(QStringLiteral("one\r\ntwo\r\nthree"));
    // Empties what an earlier test may have copied, so that the text found below can only come
    // from these keys.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(pView.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pView.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo\nthree"));
    QCOMPARE(pView->text(), QStringLiteral("one\ntwo\nthree"));
}

void TestOutputTextView::scrollingKeys_data()
{
    QTest::addColumn<bool>("startAtTop");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("endAtTop");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lines");

    // The scroll bar value expected: the top or the end, moved by pages and lines.
    QTest::newRow("Ctrl+Home") << false << int(Qt::Key_Home) << int(Qt::ControlModifier) << true << 0 << 0;
    QTest::newRow("Ctrl+End") << true << int(Qt::Key_End) << int(Qt::ControlModifier) << false << 0 << 0;
    // For example, Page Up starts at the maximum and must end at the maximum minus one page step:
    // endAtTop picks the end to count from, pages and lines the distance.
    QTest::newRow("Page Up") << false << int(Qt::Key_PageUp) << 0 << false << -1 << 0;
    QTest::newRow("Page Down") << true << int(Qt::Key_PageDown) << 0 << true << 1 << 0;
    QTest::newRow("Up") << false << int(Qt::Key_Up) << 0 << false << 0 << -1;
    QTest::newRow("Down") << true << int(Qt::Key_Down) << 0 << true << 0 << 1;
}

void TestOutputTextView::scrollingKeys()
{
    QFETCH(bool, startAtTop);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, endAtTop);
    QFETCH(int, pages);
    QFETCH(int, lines);
    // Without wrapping each line takes one row, so a scroll bar value is also a line number.
    auto pView = makeView(false);
    pView->appendText(numberedLines(0, 500));
    QVERIFY(waitForRepaint(*pView));
    QScrollBar* pBar = pView->verticalScrollBar();
    const int nMax = pBar->maximum();
    // With more than three pages of range, a move by one page or line cannot be cut short at the
    // other end.
    QVERIFY(nMax > 3 * pBar->pageStep());
    pBar->setValue(startAtTop ? 0 : nMax);

    QTest::keyClick(pView.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pBar->value(), (endAtTop ? 0 : nMax) + pages * pBar->pageStep() + lines);
    // Above the end, the line the scroll bar names is the first in view.
    if (pBar->value() < nMax)
        QCOMPARE(pView->characterRect(pView->lineStore().lineStart(pBar->value())).top(), 0);
}

// Part of the pane painted on its own (the strip of newest lines appearing, a
// window moved off it) does not stand in for the whole repaint a scroll or a
// resize asked for: the rest of the pane would keep showing the old text.
void TestOutputTextView::partialPaintKeepsPendingRepaint()
{
    auto pView = makeView();
    pView->appendText(numberedLines(0, 200));
    QVERIFY(waitForRepaint(*pView));
    PaintSpy spy(pView->viewport());
    pView->verticalScrollBar()->setValue(0);
    // Painting a given rectangle happens at once, so this small paint comes before the delayed one
    // that the scroll asked for.
    pView->viewport()->repaint(QRect(0, 0, 10, 10));
    QVERIFY(!spy.m_bPaintedWhole);
    QVERIFY(QTest::qWaitFor([&] { return spy.m_bPaintedWhole; }, 1000));
}

void TestOutputTextView::wordWrap_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::newRow("wrap on") << true;
    QTest::newRow("wrap off") << false;
}

void TestOutputTextView::wordWrap()
{
    QFETCH(bool, wrap);
    auto pView = makeView(wrap);
    const QString longLine = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(8);
    pView->appendText(QStringLiteral("short\r\n") + longLine + QStringLiteral("\r\nend"));
    QVERIFY(waitForRepaint(*pView));

    const qint64 nLongStart = pView->lineStore().lineStart(1);
    const QRect first = pView->characterRect(nLongStart);
    // The line ends in a full stop and a space. The full stop is measured, as a space at the end
    // of a wrapped row may hang over the edge.
    const QRect last = pView->characterRect(nLongStart + longLine.size() - 2);
    QScrollBar* pHorizontal = pView->horizontalScrollBar();
    if (wrap) {
        QVERIFY(!pHorizontal->isVisible());
        // The last row starts at least three row heights below the first, so the 360 characters
        // fill four rows or more.
        QVERIFY(last.top() >= first.top() + 3 * first.height());
        QVERIFY(last.right() < pView->viewport()->width());
    } else {
        QVERIFY(pHorizontal->isVisible());
        QCOMPARE(last.top(), first.top());
        // The range reaches the end of the long line and no further than a little past it.
        const int nLineWidth = last.right() - first.left();
        // The maximum plus the visible width is the full width that can be scrolled through. It
        // has to hold the line, with at most four characters to spare.
        QVERIFY(pHorizontal->maximum() + pView->viewport()->width() >= nLineWidth);
        QVERIFY(pHorizontal->maximum() + pView->viewport()->width() <= nLineWidth + 4 * first.width());
        QCOMPARE(pHorizontal->value(), 0);
    }
}

void TestOutputTextView::typedTextGoesToHook()
{
    TypingView view;
    view.resize(300, 100);
    view.show();
    view.appendText(QStringLiteral("What now?\r\n"));
    QTest::keyClicks(&view, QStringLiteral("look"));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_PageUp);
    // Return arrives as \r. Ctrl+A and Page Up belong to the pane and do not reach the hook, and
    // typed text is not added to what the pane shows.
    QCOMPARE(view.m_strTyped, QStringLiteral("look\r"));
    QCOMPARE(view.text(), QStringLiteral("What now?\n"));
}

void TestOutputTextView::accessibleText()
{
    auto pView = makeView();
    pView->appendText(QStringLiteral("You see a sword.\r\nExits: north"));
    QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(pView.get());
    QVERIFY(pInterface);
    QCOMPARE(pInterface->role(), QAccessible::EditableText);
    QVERIFY(pInterface->state().readOnly);
    QAccessibleTextInterface* pText = pInterface->textInterface();
    QVERIFY(pText);
    QCOMPARE(pText->characterCount(), int(pView->text().size()));
    QCOMPARE(pText->text(0, pText->characterCount()), QStringLiteral("You see a sword.\nExits: north"));
    // The pane is read-only, so the cursor is reported at the end of the text.
    QCOMPARE(pText->cursorPosition(), pText->characterCount());

    int nStart = 0;
    int nEnd = 0;
    QCOMPARE(pText->textAtOffset(12, QAccessible::WordBoundary, &nStart, &nEnd), QStringLiteral("sword"));
    // The second line starts at offset 17, after 16 characters and a break, so 20 lies inside it.
    // The line before is returned with its break.
    QCOMPARE(pText->textAtOffset(20, QAccessible::LineBoundary, &nStart, &nEnd), QStringLiteral("Exits: north"));
    QCOMPARE(pText->textBeforeOffset(20, QAccessible::LineBoundary, &nStart, &nEnd),
             QStringLiteral("You see a sword.\n"));
    QCOMPARE(pText->textAfterOffset(20, QAccessible::LineBoundary, &nStart, &nEnd), QString());
    // A start of -1 means that there is no further line; accessibleLinesOfALongLine ends its loop
    // on this.
    QCOMPARE(nStart, -1);

    pView->setSelectionRange(4, 7);
    QCOMPARE(pText->selectionCount(), 1);
    pText->selection(0, &nStart, &nEnd);
    QCOMPARE(std::make_pair(nStart, nEnd), std::make_pair(4, 7));
    const QRect rect = pText->characterRect(4);
    QVERIFY(!rect.isNull());
    // A point left of the middle maps to the offset before the character, so this is the inverse
    // of characterRect.
    QCOMPARE(pText->offsetAtPoint(rect.center() - QPoint(rect.width() / 4, 0)), 4);
}

// A line longer than the store keeps on one line is read as its stored
// lines, one after the other, with no character read twice or skipped.
void TestOutputTextView::accessibleLinesOfALongLine()
{
    auto pView = makeView(false);
    // Two characters over the limit, so the store has to split it: the full line of "a", then
    // "bc", with no break between them in the text.
    const QString line = QString(TextLineStore::MaxLineLength, u'a') + QStringLiteral("bc");
    pView->appendText(line + QStringLiteral("\r\nnext"));
    QAccessibleTextInterface* pText = QAccessible::queryAccessibleInterface(pView.get())->textInterface();
    QVERIFY(pText);
    QString strRead;
    int nStart = 0;
    int nEnd = 0;
    // nStart goes in by value and comes back through its address, so each step starts from the
    // line just read.
    for (QString strUnit = pText->textAtOffset(0, QAccessible::LineBoundary, &nStart, &nEnd); nStart >= 0;
         strUnit = pText->textAfterOffset(nStart, QAccessible::LineBoundary, &nStart, &nEnd)) {
        // Each unit must begin where the last one ended. A lower start would mean characters read
        // twice, a higher one characters skipped.
        QCOMPARE(nStart, int(strRead.size()));
        strRead += strUnit;
    }
    QCOMPARE(strRead, pView->text());
}

// Printed in points: a pane font of 10 pixels comes out at the least size
// of 9 points, lines one line spacing apart, tabs 8 characters wide, and a
// header with the title and the page count on every page.
void TestOutputTextView::printsToPdf()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto pView = makeView();
    pView->appendText(QStringLiteral("a\tb\r\n") + numberedLines(0, 400));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    pView->print(&printer, QStringLiteral("Keep"));

    QProcess process;
    // With -bbox the tool prints each word with the corners of its box in points; the last
    // argument sends this to standard output.
    process.start(pdftotext, {QStringLiteral("-bbox"), printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    const QString boxes = QString::fromUtf8(process.readAllStandardOutput());
    struct Word {
        int page;
        double x, y, height;
        QString text;
    };
    QList<Word> words;
    int nPage = 0;
    // Matches either a word or the start of a page. Matches come in document order, so a word
    // belongs to the page counted last.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>|<page "));
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page")))
            ++nPage;
        else
            words.append(Word{nPage, m.captured(1).toDouble(), m.captured(2).toDouble(),
                              m.captured(3).toDouble() - m.captured(2).toDouble(), m.captured(4)});
    }
    QVERIFY2(nPage >= 2, qPrintable(QString::number(nPage)));
    QList<double> lineTops;
    for (const Word& w : words) {
        if (w.page == 1 && w.text == QLatin1String("line"))
            lineTops.append(w.y);
    }
    QVERIFY(lineTops.size() > 20);
    // There is one gap fewer than there are tops, so this is the average distance between
    // neighbouring lines.
    const double dPitch = (lineTops.last() - lineTops.first()) / (lineTops.size() - 1);
    QVERIFY2(dPitch >= 9.0 && dPitch <= 13.0, qPrintable(QString::number(dPitch)));
    const auto find = [&](const QString& text, int page) {
        for (const Word& w : words) {
            if (w.text == text && w.page == page)
                return w;
        }
        // A word that is not found gets a y of -1, which a check for 0 or more tells from a real
        // place on the page.
        return Word{0, -1, -1, 0, QString()};
    };
    QVERIFY(find(QStringLiteral("line"), 1).height >= 8.5);
    // "a" is in column 0 and "b" at the first tab stop, column 8. Courier characters are 0.6 of
    // the size wide, so at 9 points the distance is about 8 * 5.4 = 43.
    const double dTab = find(QStringLiteral("b"), 1).x - find(QStringLiteral("a"), 1).x;
    QVERIFY2(dTab >= 38 && dTab <= 48, qPrintable(QString::number(dTab)));
    QVERIFY(find(QStringLiteral("Keep"), 2).y >= 0);
    QVERIFY(find(QStringLiteral("Page"), 2).y < find(QStringLiteral("line"), 2).y);
    QVERIFY(boxes.contains(QStringLiteral(">%1</word>").arg(nPage)));
}

void TestOutputTextView::longLineCostsItsNewestPiece_data()
{
    wordWrap_data();
}

// A host that never sends a line break: each repaint lays out about one piece
// of the growing line, not the line, and the line still reads as one.
void TestOutputTextView::longLineCostsItsNewestPiece()
{
    QFETCH(bool, wrap);
    auto pView = makeView(wrap);
    QString block;
    for (int n = 0; n < 1024; ++n)
        block += QChar(u'a' + n % 26);
    qint64 nMostPerPaint = 0;
    for (int n = 0; n < 1024; ++n) {
        pView->appendText(block);
        // Sixteen blocks, 16384 characters, arrive between two repaints measured here. The layout
        // counter only grows, so the difference is the cost of that one repaint.
        if (n % 16 == 15) {
            const qint64 nBefore = pView->layoutCache().laidOutCharacters();
            pView->viewport()->repaint();
            nMostPerPaint = std::max(nMostPerPaint, pView->layoutCache().laidOutCharacters() - nBefore);
        }
    }
    QVERIFY2(nMostPerPaint <= 3 * LineLayoutCache::SegmentLength, qPrintable(QString::number(nMostPerPaint)));
    QCOMPARE(pView->lineStore().characterCount(), 1024 * 1024);
    // The line is cut at the store's limit, yet the character count above includes no breaks for
    // the cuts.
    QCOMPARE(pView->lineCount(), 1024 * 1024 / TextLineStore::MaxLineLength);
    QVERIFY(isInView(*pView, pView->lineStore().characterCount() - 1));
    pView->setSelectionRange(TextLineStore::MaxLineLength - 3, TextLineStore::MaxLineLength + 3);
    // The cut must not show in the selection: the text is "hij" from the end of one block and
    // "abc" from the start of the next. This counts on MaxLineLength being a multiple of 1024.
    QCOMPARE(pView->selectedText(), block.repeated(2).mid(1024 - 3, 6));
}

// A line longer than a layout piece, once its break has come, wraps as one
// paragraph: no row ends at a piece boundary in the middle of a word.
void TestOutputTextView::wrappedLineFlowsAcrossPieces()
{
    auto pView = makeView(true, QSize(400, 400));
    const QString line = QStringLiteral("abcd ").repeated(1000);
    const int nAt = LineLayoutCache::SegmentLength;
    // Makes sure that the piece boundary falls inside a word, between "a" and "b". If the piece
    // length changes so that it no longer does, this fails first and the line has to be chosen
    // anew.
    QCOMPARE(line.mid(nAt - 1, 2), QStringLiteral("ab"));
    pView->appendText(line + QStringLiteral("\r\nnext"));
    QVERIFY(waitForRepaint(*pView));
    QVERIFY(isInView(*pView, nAt - 1));
    QVERIFY(isInView(*pView, nAt));
    const QRect before = pView->characterRect(nAt - 1);
    const QRect after = pView->characterRect(nAt);
    QCOMPARE(after.top(), before.top());
    QVERIFY(after.left() > before.left());
    pView->setSelectionRange(nAt - 1, nAt + 1);
    QCOMPARE(pView->selectedText(), QStringLiteral("ab"));
}

namespace {

int reddishPixels(QWidget* pWidget)
{
    // Grabbing renders the widget right away, so callers need not wait for a repaint after
    // changing a setting.
    const QImage image = pWidget->grab().toImage();
    int nCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red over green and blue, so that thin, smoothed strokes of
            // any font count too; grey text never does.
            nCount += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        }
    }
    return nCount;
}

} // namespace

void TestOutputTextView::drawsStyleRunsUnlessColourIsOff()
{
    auto pView = makeView();
    setBlackOnWhite(*pView);
    TextStyle red;
    red.nForeground = TextStyle::kAnsi | 1;
    // The run covers 5 characters from offset 0, the word "Blood". kAnsi marks the number as an
    // ANSI colour index, and 1 is red.
    pView->appendText(QStringLiteral("Blood drips.\r\n"), StyleRuns{{0, 5, red}});
    QCOMPARE(pView->text(), QStringLiteral("Blood drips.\n"));
    QVERIFY(waitForRepaint(*pView));
    QVERIFY(reddishPixels(pView->viewport()) > 10);
    pView->setColour(false);
    QCOMPARE(reddishPixels(pView->viewport()), 0);
    // The red comes back without new text, so switching colour off must not throw the stored runs
    // away.
    pView->setColour(true);
    QVERIFY(reddishPixels(pView->viewport()) > 10);
}

// Without wrapping, a repaint draws the pieces of long lines that are in
// view, not the whole lines beside the pane; what is in view is drawn.
void TestOutputTextView::repaintDrawsOnlyPiecesInView()
{
    auto pView = makeView(false);
    setBlackOnWhite(*pView);
    TextStyle red;
    red.nForeground = TextStyle::kAnsi | 1;
    const QString line(TextLineStore::MaxLineLength, u'#');
    StyleRuns runs;
    // Every other character has a run of its own, so the text changes style at each step and
    // drawing it by runs is as costly as it can be.
    for (int n = 0; n < TextLineStore::MaxLineLength; n += 2)
        runs.append(StyleRun{n, 1, red});
    pView->appendText(line + QStringLiteral("\r\n"), runs);
    pView->appendText(line, runs);
    QVERIFY(waitForRepaint(*pView));
    QScrollBar* pHorizontal = pView->horizontalScrollBar();
    QVERIFY(pHorizontal->maximum() > 0);
    // The start, the middle and the end are tried because in the last two there are pieces to be
    // left out on the left as well.
    for (const int nValue : {0, pHorizontal->maximum() / 2, pHorizontal->maximum()}) {
        pHorizontal->setValue(nValue);
        const qint64 nBefore = pView->drawnCharacters();
        pView->viewport()->repaint();
        const qint64 nDrawn = pView->drawnCharacters() - nBefore;
        // Two lines with at most two pieces each in view. The check for red below makes sure that
        // the low count does not come from drawing nothing.
        QVERIFY2(nDrawn <= 2 * 2 * LineLayoutCache::SegmentLength, qPrintable(QString::number(nDrawn)));
        QVERIFY(reddishPixels(pView->viewport()) > 10);
    }
}

// Without wrapping, the pieces of long lines beyond the pane's right edge
// are laid out only once the pane scrolls to them.
void TestOutputTextView::longLinesAreLaidOutAsFarAsThePaneShows()
{
    auto pView = makeView(false);
    // One character below the limit, so each line is stored whole and the offsets below stay
    // simple.
    const QString line(TextLineStore::MaxLineLength - 1, u'#');
    pView->appendText(line + QStringLiteral("\r\n") + line + QStringLiteral("\r\nx"));
    QVERIFY(waitForRepaint(*pView));
    QScrollBar* pHorizontal = pView->horizontalScrollBar();
    QCOMPARE(pHorizontal->value(), 0);
    const qint64 nLaidOut = pView->layoutCache().laidOutCharacters();
    // Two lines at two pieces each, plus the single "x" of the last line.
    QVERIFY2(nLaidOut <= 2 * 2 * LineLayoutCache::SegmentLength + 1, qPrintable(QString::number(nLaidOut)));
    QVERIFY(pHorizontal->maximum() > 0);
    pHorizontal->setValue(pHorizontal->maximum());
    QVERIFY(isInView(*pView, line.size() - 1));
    // The break after the first line takes one offset, so the last character of the second line is
    // at twice the line's length.
    QVERIFY(isInView(*pView, 2 * line.size()));
}

void TestOutputTextView::paneOfNoHeight_data()
{
    wordWrap_data();
}

// A pane squeezed to no height (a collapsed splitter) has nothing in view,
// and finding or asking where a character is still works.
void TestOutputTextView::paneOfNoHeight()
{
    QFETCH(bool, wrap);
    auto pView = makeView(wrap, QSize(400, 0));
    QCOMPARE(pView->viewport()->height(), 0);
    pView->appendText(numberedLines(0, 20));
    QVERIFY(!isInView(*pView, 0));
    QCOMPARE(pView->find(QStringLiteral("line 5")), 1);
    QCOMPARE(pView->selectedText(), QStringLiteral("line 5"));
    // The only match is already selected, so the search goes round and finds it again.
    QVERIFY(pView->findNext(true));
}

void TestOutputTextView::accessibleAttributesOfRuns_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<quint32>("foreground");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    const int bold = TextStyle::Bold;
    const int underline = TextStyle::Underline;
    // Dark blue on black and yellow on white must both be made readable.
    QTest::newRow("dark theme, blue") << QColor(Qt::black) << QColor(Qt::white) << (TextStyle::kAnsi | 4) << bold
                                      << "font-weight:bold;font-style:normal";
    QTest::newRow("light theme, yellow") << QColor(Qt::white) << QColor(Qt::black) << (TextStyle::kAnsi | 11)
                                         << underline << "text-underline-style:solid;text-underline-type:single";
    // In the 256-colour cube 226 is 16 + 5 * 36 + 5 * 6 + 0, full red and green without blue:
    // bright yellow, which is hard to read on white unless it is darkened.
    QTest::newRow("light theme, 256 colours") << QColor(Qt::white) << QColor(Qt::black)
                                              << (TextStyle::kPalette | 226) << 0 << "font-weight:normal";
}

// What a screen reader hears of a run: its bounds, its attributes, and its
// colours as drawn, readable on the background.
void TestOutputTextView::accessibleAttributesOfRuns()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(quint32, foreground);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    auto pView = makeView();
    QPalette palette = pView->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    pView->setPalette(palette);
    TextStyle style;
    style.nForeground = foreground;
    style.nFlags = quint16(flags);
    pView->appendText(QStringLiteral("You see a dragon.\r\n"), StyleRuns{{10, 6, style}});
    QAccessibleTextInterface* pText = QAccessible::queryAccessibleInterface(pView.get())->textInterface();

    // The attributes are "name:value" pairs joined by semicolons. A missing name gives an empty
    // string, which the check for no underline relies on.
    const auto attribute = [](const QString& attributes, const QString& name) {
        for (const QString& pair : attributes.split(u';', Qt::SkipEmptyParts)) {
            if (pair.section(u':', 0, 0) == name)
                return pair.section(u':', 1);
        }
        return QString();
    };
    // Cuts "rgb(" and ")" off: "rgb(0,0,0)" has 10 characters, and the 5 from position 4 on are
    // "0,0,0". Anything else gives a value above 24 bits, which equals no real colour.
    const auto rgbOf = [](const QString& value) {
        const QStringList parts = value.mid(4, value.size() - 5).split(u',');
        return parts.size() == 3 ? quint32(parts[0].toInt() << 16 | parts[1].toInt() << 8 | parts[2].toInt()) : 0xFFFFFFFFu;
    };
    int nStart = 0;
    int nEnd = 0;
    const QString attributes = pText->attributes(12, &nStart, &nEnd);
    // The bounds are those of the whole run around offset 12, with the end one past its last
    // character.
    QCOMPARE(std::make_pair(nStart, nEnd), std::make_pair(10, 16));
    for (const QString& pair : expected.split(u';'))
        QCOMPARE(attribute(attributes, pair.section(u':', 0, 0)), pair.section(u':', 1));
    const quint32 nForeground = rgbOf(attribute(attributes, QStringLiteral("color")));
    const quint32 nBackground = rgbOf(attribute(attributes, QStringLiteral("background-color")));
    QCOMPARE(nBackground, quint32(base.rgb() & 0xFFFFFF));
    // 4.5 is the contrast that the WCAG guidelines ask for in normal text. The next check but one
    // keeps the pane from passing by simply using its text colour.
    QVERIFY2(StylePalette::ContrastRatio(nForeground, nBackground) >= 4.5, qPrintable(attributes));
    QVERIFY(nForeground != quint32(text.rgb() & 0xFFFFFF));

    // Before the run: the pane's own colours, up to the run.
    const QString plain = pText->attributes(2, &nStart, &nEnd);
    QCOMPARE(std::make_pair(nStart, nEnd), std::make_pair(0, 10));
    QCOMPARE(rgbOf(attribute(plain, QStringLiteral("color"))), quint32(text.rgb() & 0xFFFFFF));
    QCOMPARE(attribute(plain, QStringLiteral("text-underline-type")), QString());
    pView->setColour(false);
    QCOMPARE(rgbOf(attribute(pText->attributes(12, &nStart, &nEnd), QStringLiteral("color"))), quint32(text.rgb() & 0xFFFFFF));
}

void TestOutputTextView::findMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("count");
    // The selected matches: on finding (the newest), then after next, next, previous.
    QTest::addColumn<QList<int>>("offsets");

    // "A dragon. DRAGON!\nThe Dragon sleeps, dragonfly.\n"
    QTest::newRow("lower case ignores case") << "dragon" << 4 << QList<int>{37, 2, 10, 2};
    // A single match is its own next and previous, so the selection stays at 22.
    QTest::newRow("a capital matches case") << "Dragon" << 1 << QList<int>{22, 22, 22, 22};
    QTest::newRow("no match") << "wyrm" << 0 << QList<int>{-1, -1, -1, -1};
}

void TestOutputTextView::findMatches()
{
    QFETCH(QString, pattern);
    QFETCH(int, count);
    QFETCH(QList<int>, offsets);
    auto pView = makeView();
    pView->appendText(QStringLiteral("A dragon. DRAGON!\r\nThe Dragon sleeps, dragonfly.\r\n"));
    // Gives the start of the selection, or -1 without one, so a search that finds nothing is
    // checked to select nothing as well.
    const auto selected = [&] {
        qint64 nStart = 0;
        qint64 nEnd = 0;
        pView->selectionRange(&nStart, &nEnd);
        return pView->hasSelection() ? int(nStart) : -1;
    };
    QCOMPARE(pView->find(pattern), count);
    QCOMPARE(selected(), offsets[0]);
    if (count > 0)
        QCOMPARE(pView->selectedText().toLower(), pattern.toLower());
    QCOMPARE(pView->findNext(true), count > 0);
    QCOMPARE(selected(), offsets[1]);
    pView->findNext(true);
    QCOMPARE(selected(), offsets[2]);
    pView->findNext(false);
    QCOMPARE(selected(), offsets[3]);
}

void TestOutputTextView::findFollowsNewAndDroppedLines()
{
    auto pView = makeView();
    pView->setMaxLines(100);
    pView->appendText(numberedLines(0, 100));
    QCOMPARE(pView->find(QStringLiteral("line 5")), 11);  // 5, 50-59
    // The line that is still open is searched again as it grows.
    pView->appendText(QStringLiteral("line"));
    pView->appendText(QStringLiteral(" 5 again\r\n"));
    pView->findNext(true);
    // The new match came in two blocks, and "line" alone did not match. The count is read after
    // findNext, once the search has gone over the new text.
    QCOMPARE(pView->finder().count(), 12);
    pView->appendText(numberedLines(100, 60));
    pView->findNext(true);
    // Lines 0-60 or so are gone, and with them line 5 and lines 50-59.
    QCOMPARE(pView->finder().count(), 1);
    QCOMPARE(pView->selectedText(), QStringLiteral("line 5"));
}

// Plain text always; HTML with the colours only when the selection has any.
void TestOutputTextView::copyCarriesColoursAsHtml()
{
    auto pView = makeView();
    setBlackOnWhite(*pView);
    TextStyle red;
    red.nForeground = TextStyle::kAnsi | 1;
    red.nFlags = TextStyle::Bold;
    // Run offsets count the block as it is passed in, with CR LF as two characters, so "<red>"
    // starts at 14 here. In the stored text it starts at 13.
    pView->appendText(QStringLiteral("plain line\r\nA <red> rose\r\n"), StyleRuns{{14, 5, red}});
    pView->setSelectionRange(0, 10);
    pView->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("plain line"));
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());

    // In stored offsets 6 is the "l" of "line" and 23 the end of "rose", so the selection has
    // plain text on both sides of the coloured run.
    pView->setSelectionRange(6, 23);
    pView->copy();
    const QMimeData* pData = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(pData->text(), QStringLiteral("line\nA <red> rose"));
    QVERIFY(pData->hasHtml());
    const QString html = pData->html();
    // The angle brackets must be escaped, or the word would be taken for a tag. The span closes
    // right after the run, and " rose" stays outside it.
    QVERIFY2(html.contains(QStringLiteral("font-weight:bold;\">&lt;red&gt;</span> rose")), qPrintable(html));
    const QRegularExpression colour(QStringLiteral("<span style=\"color:#([0-9a-f]{6});"));
    const QRegularExpressionMatch match = colour.match(html);
    QVERIFY(match.hasMatch());
    const quint32 nRed = match.captured(1).toUInt(nullptr, 16);
    // The exact shade depends on the palette and on the contrast correction, so only the dominance
    // of red over green is checked.
    QVERIFY(((nRed >> 16) & 0xFF) > 2 * ((nRed >> 8) & 0xFF));
    QVERIFY(StylePalette::ContrastRatio(nRed, 0xFFFFFF) >= 4.5);
}

// Widgets, the clipboard and accessibility need a full QApplication, which this macro creates
// before it runs the tests.
QTEST_MAIN(TestOutputTextView)
#include "tst_outputtextview.moc"
