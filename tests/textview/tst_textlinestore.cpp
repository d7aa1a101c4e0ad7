#include "views/TextLineStore.h"

#include <QTest>

using Position = TextLineStore::Position;

class TestTextLineStore : public QObject
{
    Q_OBJECT

private slots:
    void lineBreaks_data();
    void lineBreaks();
    void trimmingKeepsNewestLinesAndOffsets();
    void longestLineAfterTrim();
    void wordBounds_data();
    void wordBounds();
    void textAcrossLines();
    void longLineIsStoredInPieces();
    void longLineKeepsSurrogatePairsWhole();
    void styleRunsFollowTheirLines();
};

namespace {

TextStyle colour(quint32 nAnsi)
{
    TextStyle style;
    style.nForeground = TextStyle::kAnsi | nAnsi;
    return style;
}

// A line's runs as (start, length, foreground) triples.
QList<QList<int>> runsOf(const TextLineStore& store, int nLine)
{
    QList<QList<int>> result;
    for (const StyleRunStore::Run& run : store.runsOf(nLine))
        result.append({run.nStart, run.nLength, int(run.style.nForeground & 0xFF)});
    return result;
}

} // namespace

void TestTextLineStore::lineBreaks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("no break") << "abc" << "abc";
    QTest::newRow("CR LF") << "a\r\nb" << "a\nb";
    QTest::newRow("LF") << "a\nb" << "a\nb";
    QTest::newRow("CR") << "a\rb" << "a\nb";
    QTest::newRow("trailing CR LF") << "a\r\n" << "a\n";
    QTest::newRow("blank line") << "a\r\n\r\nb" << "a\n\nb";
    QTest::newRow("CR then CR LF") << "a\r\r\nb" << "a\n\nb";
    QTest::newRow("LF CR is two") << "a\n\rb" << "a\n\nb";
    QTest::newRow("leading LF") << "\nb" << "\nb";
    QTest::newRow("tabs kept") << "a\tb\r\n" << "a\tb\n";
}

// Blocks split anywhere, also between the CR and the LF of one break, give
// the same text as one block.
void TestTextLineStore::lineBreaks()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const int nExpectedLines = int(expected.count(u'\n')) + 1;
    for (qsizetype nSplit = 0; nSplit <= input.size(); ++nSplit) {
        TextLineStore store;
        store.append(QStringView(input).left(nSplit));
        store.append(QStringView(input).sliced(nSplit));
        QCOMPARE(store.text(), expected);
        QCOMPARE(store.lineCount(), nExpectedLines);
        QCOMPARE(store.characterCount(), expected.size());
    }
}

void TestTextLineStore::trimmingKeepsNewestLinesAndOffsets()
{
    TextLineStore store;
    store.setMaxLines(100);
    QString all;
    for (int n = 0; n < 1000; ++n)
        all += QStringLiteral("line %1 %2\r\n").arg(n).arg(QString(n % 37, u'x'));
    // Blocks of an odd size so that they end mid-line and mid-break.
    for (qsizetype nAt = 0; nAt < all.size(); nAt += 97) {
        store.append(QStringView(all).sliced(nAt, std::min<qsizetype>(97, all.size() - nAt)));
        if (const int nExcess = store.excessLines())
            store.dropFront(nExcess);
        QVERIFY(store.lineCount() <= 101);
    }
    const QStringList lines = store.text().split(u'\n');
    QCOMPARE(lines.size(), store.lineCount());
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("line 999 ") + QString(999 % 37, u'x'));
    QVERIFY(lines.first().startsWith(QStringLiteral("line ")));
    QVERIFY(store.firstLineNumber() > 0);
    QCOMPARE(store.firstLineNumber() + store.lineCount(), 1001);

    // Offsets stay those of the text as it is now.
    const QString text = store.text();
    for (int n = 0; n < store.lineCount(); ++n) {
        const qint64 nStart = store.lineStart(n);
        QVERIFY(nStart == 0 || text.at(nStart - 1) == u'\n');
        QCOMPARE(store.positionAt(nStart + 2), (Position{n, std::min(2, int(store.line(n).size()))}));
    }
    QCOMPARE(store.text(store.lineStart(5), store.lineStart(7)), store.line(5) + u'\n' + store.line(6) + u'\n');
}

void TestTextLineStore::longestLineAfterTrim()
{
    TextLineStore store;
    store.append(u"\tabcdefgh\r\n");  // 8 + 8 columns
    store.append(u"1234567890\r\n");
    store.append(u"abc");
    QCOMPARE(store.longestLineColumns(), 16);
    store.dropFront(1);
    QCOMPARE(store.longestLineColumns(), 10);
    store.append(u"defghijklmnop");
    QCOMPARE(store.longestLineColumns(), 16);
    store.clear();
    QCOMPARE(store.longestLineColumns(), 0);
}

void TestTextLineStore::wordBounds_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // The line under test: "You see a sword."
    QTest::newRow("inside a word") << 5 << 4 << 7;
    QTest::newRow("start of a word") << 4 << 4 << 7;
    QTest::newRow("on a space") << 3 << 3 << 4;
    QTest::newRow("past the end") << 40 << 15 << 16;
}

void TestTextLineStore::wordBounds()
{
    QFETCH(int, column);
    QFETCH(int, start);
    QFETCH(int, end);
    TextLineStore store;
    store.append(u"first line\r\nYou see a sword.");
    QCOMPARE(store.wordBounds(Position{1, column}), std::make_pair(start, end));
}

void TestTextLineStore::textAcrossLines()
{
    TextLineStore store;
    store.append(u"alpha\r\nbeta\r\ngamma");
    QCOMPARE(store.text(Position{0, 2}, Position{2, 3}), QStringLiteral("pha\nbeta\ngam"));
    QCOMPARE(store.text(3, 8), QStringLiteral("ha\nbe"));
    QCOMPARE(store.text(Position{1, 2}, Position{0, 1}), QString());
    QCOMPARE(store.positionAt(5), (Position{0, 5}));
    QCOMPARE(store.positionAt(6), (Position{1, 0}));
    QCOMPARE(store.positionAt(1000), store.endPosition());
}

// A line without a break is kept in pieces of at most MaxLineLength that read
// as one line and count as one for the limit.
void TestTextLineStore::longLineIsStoredInPieces()
{
    constexpr int Max = TextLineStore::MaxLineLength;
    QString longLine;
    for (int n = 0; n < 2 * Max + 1000; ++n)
        longLine += QChar(u'a' + n % 26);
    TextLineStore store;
    store.setMaxLines(2);
    store.append(u"first\r\n");
    for (qsizetype nAt = 0; nAt < longLine.size(); nAt += 1000)
        store.append(QStringView(longLine).sliced(nAt, std::min<qsizetype>(1000, longLine.size() - nAt)));
    QCOMPARE(store.lineCount(), 4);
    QCOMPARE(store.line(1).size(), Max);
    QCOMPARE(store.line(3).size(), 1000);
    QVERIFY(store.continuesPrevious(2) && store.continuesPrevious(3) && !store.continuesPrevious(1));
    QCOMPARE(store.text(), QStringLiteral("first\n") + longLine);
    QCOMPARE(store.positionAt(6 + Max + 5), (Position{2, 5}));
    QCOMPARE(store.text(Position{1, Max - 2}, Position{2, 2}), longLine.mid(Max - 2, 4));
    QCOMPARE(store.excessLines(), 0);

    // Three lines, the long one among them, over a limit of two: the first
    // goes, and then the long one, whole.
    store.append(u"\r\nlast");
    QCOMPARE(store.excessLines(), 0);
    store.append(u"\r\nopen");
    QCOMPARE(store.excessLines(), 4);
    store.dropFront(store.excessLines());
    QCOMPARE(store.text(), QStringLiteral("last\nopen"));
    QCOMPARE(store.characterCount(), 9);
}

// A character of two UTF-16 units where a stored line is full moves whole
// to the next one, so no stored line holds half a character.
void TestTextLineStore::longLineKeepsSurrogatePairsWhole()
{
    constexpr int Max = TextLineStore::MaxLineLength;
    const QString strDragon = QString::fromUcs4(U"\U0001F409");
    const QString longLine = QString(Max - 1, u'x') + strDragon + QStringLiteral("tail");
    TextLineStore store;
    store.append(longLine);
    QCOMPARE(store.lineCount(), 2);
    QCOMPARE(store.line(0).size(), Max - 1);
    QVERIFY(store.line(1).startsWith(strDragon));
    QCOMPARE(store.text(), longLine);
}

// Runs are cut at line breaks, joined across blocks, kept off lines without
// colour, and dropped with their lines.
void TestTextLineStore::styleRunsFollowTheirLines()
{
    TextLineStore store;
    store.setMaxLines(2);
    // "red" and the "bl" of "blue" in red, "ue" (the next block) too, and a green "ok".
    store.append(u"red\r\nplain\r\nbl", StyleRuns{{0, 3, colour(1)}, {12, 2, colour(1)}});
    store.append(u"ue ok", StyleRuns{{0, 2, colour(1)}, {3, 2, colour(2)}});
    QCOMPARE(store.text(), QStringLiteral("red\nplain\nblue ok"));
    QCOMPARE(runsOf(store, 0), (QList<QList<int>>{{0, 3, 1}}));
    QVERIFY(runsOf(store, 1).isEmpty());
    QCOMPARE(runsOf(store, 2), (QList<QList<int>>{{0, 4, 1}, {5, 2, 2}}));
    // A run over a line break colours both sides of it, not the break.
    store.append(u"\r\nab\r\ncd", StyleRuns{{0, 8, colour(3)}});
    QCOMPARE(store.excessLines(), 3);
    store.dropFront(store.excessLines());
    QCOMPARE(store.text(), QStringLiteral("ab\ncd"));
    QCOMPARE(runsOf(store, 0), (QList<QList<int>>{{0, 2, 3}}));
    QCOMPARE(runsOf(store, 1), (QList<QList<int>>{{0, 2, 3}}));
    // A long line's run goes on into its next piece.
    store.clear();
    const QString longLine(TextLineStore::MaxLineLength + 10, u'x');
    store.append(longLine, StyleRuns{{TextLineStore::MaxLineLength - 5, 10, colour(4)}});
    QCOMPARE(runsOf(store, 0), (QList<QList<int>>{{TextLineStore::MaxLineLength - 5, 5, 4}}));
    QCOMPARE(runsOf(store, 1), (QList<QList<int>>{{0, 5, 4}}));
}

QTEST_APPLESS_MAIN(TestTextLineStore)
#include "tst_textlinestore.moc"
