/*
 * Answers a screen reader's queries about an output pane by translating between the flat int
 * offsets of Qt's text interface and the line and column positions of the pane's line store. The
 * text units and the attributes take the same path: clamp the offset, find its line, work in
 * columns, then add the line's start. Selection, scrolling and hit tests go to the view itself.
 * Nothing is cached here, so an answer reflects the pane at the time of the call, and offsets kept
 * from earlier may have moved.
 */
#include "views/OutputTextViewAccessible.h"

#include "views/OutputTextView.h"

#include <QMap>

#include <algorithm>
#include <climits>

namespace {

// Narrows the pane's 64-bit offsets to the int that Qt's interface uses, saturating instead of
// wrapping: 3,000,000,000 becomes INT_MAX. The lower bound is -1, not 0, so a -1 passes through
// unchanged.
int clampToInt(qint64 n)
{
    return int(std::clamp<qint64>(n, -1, INT_MAX));
}

} // namespace

OutputTextViewAccessible::OutputTextViewAccessible(OutputTextView* pView)
    : QAccessibleWidget(pView, QAccessible::EditableText)
{
}

QAccessibleInterface* OutputTextViewAccessible::create(const QString& className, QObject* pObject)
{
    // Qt offers a factory class names one at a time; null for other names lets it go on looking.
    if (className != QLatin1String(OutputTextView::staticMetaObject.className()))
        return nullptr;
    auto* pView = qobject_cast<OutputTextView*>(pObject);
    return pView ? new OutputTextViewAccessible(pView) : nullptr;
}

OutputTextView* OutputTextViewAccessible::view() const
{
    // The cast holds because the constructor takes nothing but an OutputTextView.
    return static_cast<OutputTextView*>(widget());
}

QAccessible::State OutputTextViewAccessible::state() const
{
    // The base class supplies the general widget flags. The role given in the constructor is
    // EditableText, so these flags are what tell a reader that the text cannot be edited.
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString OutputTextViewAccessible::text(QAccessible::Text t) const
{
    // This copies the whole text; the other kinds, such as name and description, stay with the
    // base class.
    if (t == QAccessible::Value)
        return view()->text();
    return QAccessibleWidget::text(t);
}

void* OutputTextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast is needed because the class has two bases: the caller reads the void pointer as a
    // QAccessibleTextInterface, whose part of the object lies at a different address from the
    // QAccessibleWidget part.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void OutputTextViewAccessible::selection(int nSelection, int* pStart, int* pEnd) const
{
    *pStart = *pEnd = 0;
    // The pane has at most one selection, index 0. For another index, or with nothing selected,
    // both results keep the 0 set above.
    if (nSelection != 0 || !view()->hasSelection())
        return;
    qint64 nStart = 0;
    qint64 nEnd = 0;
    view()->selectionRange(&nStart, &nEnd);
    *pStart = clampToInt(nStart);
    *pEnd = clampToInt(nEnd);
}

int OutputTextViewAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void OutputTextViewAccessible::addSelection(int nStart, int nEnd)
{
    // With a single selection to offer, adding one is the same call as setting selection 0.
    view()->setSelectionRange(nStart, nEnd);
}

void OutputTextViewAccessible::removeSelection(int nSelection)
{
    if (nSelection == 0)
        view()->clearSelection();
}

void OutputTextViewAccessible::setSelection(int nSelection, int nStart, int nEnd)
{
    if (nSelection == 0)
        view()->setSelectionRange(nStart, nEnd);
}

// The pane has no caret of its own; new text always goes at the end.
int OutputTextViewAccessible::cursorPosition() const
{
    return characterCount();
}

void OutputTextViewAccessible::setCursorPosition(int nPosition)
{
    Q_UNUSED(nPosition);
}

QString OutputTextViewAccessible::text(int nStart, int nEnd) const
{
    return view()->lineStore().text(nStart, nEnd);
}

int OutputTextViewAccessible::characterCount() const
{
    return clampToInt(view()->lineStore().characterCount());
}

// The unit of text around an offset. Lines are the pane's lines (as sentences
// and paragraphs are), each with its line break; the break on its own counts
// as a word.
void OutputTextViewAccessible::unitAt(int nOffset, QAccessible::TextBoundaryType boundary, int* pStart,
                                      int* pEnd) const
{
    const TextLineStore& store = view()->lineStore();
    const int nCount = characterCount();
    // nCount itself is let through, since it is the offset that cursorPosition() reports.
    nOffset = std::clamp(nOffset, 0, nCount);
    const TextLineStore::Position pos = store.positionAt(nOffset);
    const int nLineStart = clampToInt(store.lineStart(pos.line));
    const int nLength = int(store.line(pos.line).size());
    // Tested before continuesPrevious(), so that the line after the last is never asked for.
    const bool bLastLine = pos.line == store.lineCount() - 1;
    // A stored line that the next one continues ends without a break.
    const bool bBreak = !bLastLine && !store.continuesPrevious(pos.line + 1);
    switch (boundary) {
    // At the very end of the text this gives an empty range, nCount to nCount.
    case QAccessible::CharBoundary:
        *pStart = nOffset;
        *pEnd = std::min(nOffset + 1, nCount);
        break;
    case QAccessible::WordBoundary:
        if (pos.column >= nLength && bBreak) {
            *pStart = nOffset;
            *pEnd = nOffset + 1;
        } else {
            // wordBounds() answers in columns of the line, hence the line start added to both
            // ends.
            const auto [nWordStart, nWordEnd] = store.wordBounds(pos);
            *pStart = nLineStart + nWordStart;
            *pEnd = nLineStart + nWordEnd;
        }
        break;
    // With lines "ab" and "cd" the text is "ab", a break, "cd": offset 1 gives 0 to 3, break
    // included, and offset 4 gives 3 to 5. A line continued by the next ends at its last
    // character, so the two ranges still meet.
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
        *pStart = nLineStart;
        *pEnd = nLineStart + nLength + (bBreak ? 1 : 0);
        break;
    case QAccessible::NoBoundary:
        *pStart = 0;
        *pEnd = nCount;
        break;
    }
}

QString OutputTextViewAccessible::textAtOffset(int nOffset, QAccessible::TextBoundaryType boundary,
                                               int* pStart, int* pEnd) const
{
    // The range must be written before text() reads it back through the same pointers.
    unitAt(nOffset, boundary, pStart, pEnd);
    return text(*pStart, *pEnd);
}

QString OutputTextViewAccessible::textBeforeOffset(int nOffset, QAccessible::TextBoundaryType boundary,
                                                   int* pStart, int* pEnd) const
{
    int nStart = 0;
    int nEnd = 0;
    // Finds the unit around the offset, then the one holding the character just before it. In the
    // "ab", "cd" text, offset 4 by line gives 3 to 5, so offset 2 is looked up and yields 0 to 3.
    // A unit that starts at 0 has none before it: both ends become -1 and the text is empty.
    unitAt(nOffset, boundary, &nStart, &nEnd);
    if (nStart <= 0) {
        *pStart = *pEnd = -1;
        return QString();
    }
    return textAtOffset(nStart - 1, boundary, pStart, pEnd);
}

QString OutputTextViewAccessible::textAfterOffset(int nOffset, QAccessible::TextBoundaryType boundary,
                                                  int* pStart, int* pEnd) const
{
    int nStart = 0;
    int nEnd = 0;
    // Unit ends are exclusive, so nEnd is already the first offset of the next unit. A unit that
    // reaches the end of the text has no successor and is answered with -1, as in
    // textBeforeOffset().
    unitAt(nOffset, boundary, &nStart, &nEnd);
    if (nEnd >= characterCount()) {
        *pStart = *pEnd = -1;
        return QString();
    }
    return textAtOffset(nEnd, boundary, pStart, pEnd);
}

QRect OutputTextViewAccessible::characterRect(int nOffset) const
{
    // The view answers in viewport coordinates and the reader expects screen ones. A null
    // rectangle is returned unmapped, as mapping would give it a position on the screen.
    const QRect rect = view()->characterRect(nOffset);
    if (rect.isNull())
        return rect;
    return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int OutputTextViewAccessible::offsetAtPoint(const QPoint& point) const
{
    // The reverse of characterRect(): from the screen to the viewport, then to an offset.
    return clampToInt(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
}

void OutputTextViewAccessible::scrollToSubstring(int nStart, int nEnd)
{
    Q_UNUSED(nEnd);
    view()->scrollToOffset(nStart);
}

// The style run around an offset (or the stretch between two runs), in the
// form Qt's own text widgets give: sorted "name:value;" pairs.
QString OutputTextViewAccessible::attributes(int nOffset, int* pStart, int* pEnd) const
{
    const TextLineStore& store = view()->lineStore();
    const int nCount = characterCount();
    nOffset = std::clamp(nOffset, 0, nCount);
    const TextLineStore::Position pos = store.positionAt(nOffset);
    const int nLineStart = clampToInt(store.lineStart(pos.line));
    const int nLength = int(store.line(pos.line).size());
    TextStyle style;
    int nFrom = 0;
    int nTo = nLength;
    // The line break forms a range of its own in the default style. On the last line, which has no
    // break, the minimum makes that range empty.
    if (pos.column >= nLength) {
        nFrom = nLength;
        nTo = std::min(nLength + 1, nCount - nLineStart);
    } else if (view()->colour()) {
        // nFrom follows the end of the last run passed, so a gap gets its bounds from its
        // neighbours. With runs at 2 to 5 and 8 to 10 in a line of 12, column 6 gives 5 to 8 in
        // the default style, column 9 gives 8 to 10, and column 11 gives 10 to 12. This relies on
        // the runs being sorted.
        for (const StyleRunStore::Run& run : store.runsOf(pos.line)) {
            if (run.nStart > pos.column) {
                nTo = run.nStart;
                break;
            }
            if (pos.column < run.nStart + run.nLength) {
                style = run.style;
                nFrom = run.nStart;
                nTo = run.nStart + run.nLength;
                break;
            }
            nFrom = run.nStart + run.nLength;
        }
    }
    *pStart = nLineStart + nFrom;
    *pEnd = nLineStart + nTo;

    const StylePalette::Colors colors = StyleFormat::colours(style, view()->styleDefaults());
    const auto rgb = [](quint32 n) {
        return QStringLiteral("rgb(%1,%2,%3)").arg((n >> 16) & 0xFF).arg((n >> 8) & 0xFF).arg(n & 0xFF);
    };
    const QFont font = view()->font();
    // The map's key order is what makes the resulting pairs sorted.
    QMap<QString, QString> attributes;
    attributes[QStringLiteral("font-family")] = u'"' + font.family() + u'"';
    // A font sized in pixels reports a point size of -1, so it is converted: 10 pixels at 96 dpi
    // is 7.5 points, given as 8.
    const qreal dPoints = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / view()->logicalDpiY();
    attributes[QStringLiteral("font-size")] = QStringLiteral("%1pt").arg(qRound(dPoints));
    attributes[QStringLiteral("font-weight")] = style.Has(TextStyle::Bold) ? QStringLiteral("bold") : QStringLiteral("normal");
    attributes[QStringLiteral("font-style")] =
        style.Has(TextStyle::Italic) || style.Has(TextStyle::Echo) ? QStringLiteral("italic") : QStringLiteral("normal");
    attributes[QStringLiteral("text-line-through-type")] =
        style.Has(TextStyle::Strike) ? QStringLiteral("single") : QStringLiteral("none");
    if (style.Has(TextStyle::Underline)) {
        // Indexed by the underline style number; the minimum below keeps larger numbers inside the
        // table.
        static const char* const kStyles[] = {"solid", "solid", "solid", "wave", "dash", "dash"};
        attributes[QStringLiteral("text-underline-style")] =
            QLatin1String(kStyles[std::min<int>(style.nUnderlineStyle, 5)]);
        attributes[QStringLiteral("text-underline-type")] = QStringLiteral("single");
    }
    attributes[QStringLiteral("color")] = rgb(colors.nForeground);
    attributes[QStringLiteral("background-color")] = rgb(colors.nBackground);
    QString result;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        result += it.key() + u':' + it.value() + u';';
    return result;
}
