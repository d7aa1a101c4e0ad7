// Colours and styles from the host's SGR sequences: the parameters, where
// in the text the style changes, and the runs the panes get.

#include "session/InboundFilter.h"
#include "session/SgrState.h"
#include "session/StyleRunBuilder.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/RecordingPane.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/support/FakeHost.h"

#include <QTest>

namespace {

// Streams with escape sequences go through an InboundFilter that has an SgrState attached, and the
// text left over, the final style and the recorded changes are compared with tables. The parameter
// and change tables are run again for every way of cutting the stream, so a sequence split between
// blocks must give the same result. The run tests go one step further and let StyleRunBuilder turn
// byte offsets in the filtered text into positions in the decoded string. The last test takes the
// whole path, from a host over a document to a pane, across two connections.
constexpr quint16 kBold = TextStyle::Bold;

// A colour of 0 stands for the default colour, so Style(0, Ansi(4)) changes the background alone.
TextStyle Style(quint32 nForeground, quint32 nBackground = 0, quint16 nFlags = 0, quint8 nUnderline = 0)
{
    TextStyle style;
    style.nForeground = nForeground;
    style.nBackground = nBackground;
    style.nFlags = nFlags;
    style.nUnderlineStyle = nUnderline;
    return style;
}

// An underline needs both parts, the flag and its style number: curly is
// Flags(TextStyle::Underline, 3).
TextStyle Flags(quint16 nFlags, quint8 nUnderline = 0) { return Style(0, 0, nFlags, nUnderline); }
// Takes 0 to 15: codes 30-37 give 0-7 and 90-97 give 8-15, so 97 becomes Ansi(15).
quint32 Ansi(int n) { return TextStyle::kAnsi | quint32(n); }
quint32 Palette(int n) { return TextStyle::kPalette | quint32(n); }
// Takes red, green and blue as 0xRRGGBB: 10, 20, 30 is 0x0A141E.
quint32 Rgb(quint32 rgb) { return TextStyle::kRgb | rgb; }

// Colours and flags are in hex, the underline style in decimal. The tables build their expected
// strings with this function too, apart from the word "default", which they spell out.
QString Describe(const TextStyle& style)
{
    if (style.IsDefault())
        return QStringLiteral("default");
    return QStringLiteral("fg %1 bg %2 flags %3 ul %4")
        .arg(style.nForeground, 0, 16)
        .arg(style.nBackground, 0, 16)
        .arg(style.nFlags, 0, 16)
        .arg(style.nUnderlineStyle);
}

// An empty list gives an empty string, which is how a table row says that no change is expected.
QString Describe(const StyleChanges& changes)
{
    QStringList parts;
    for (const StyleChange& change : changes)
        parts.append(QString::number(change.nOffset) + u':' + Describe(change.style));
    return parts.join(QStringLiteral(", "));
}

QString Describe(const StyleRuns& runs)
{
    QStringList parts;
    for (const StyleRun& run : runs)
        parts.append(QStringLiteral("%1+%2:").arg(run.nStart).arg(run.nLength) + Describe(run.style));
    return parts.join(QStringLiteral(", "));
}

// The ways a stream is cut into blocks: whole, in two at every offset, and
// one byte at a time.
QList<QList<QByteArrayView>> Cuts(QByteArrayView stream)
{
    // The views point into the caller's bytes, which must outlive the cuts. A stream of n bytes, n
    // at least 2, gives n + 1 cuts: one whole, n - 1 in two and one in single bytes.
    QList<QList<QByteArrayView>> cuts{ { stream } };
    for (qsizetype i = 1; i < stream.size(); ++i)
        cuts.append({ stream.first(i), stream.sliced(i) });
    QList<QByteArrayView> bytes;
    for (qsizetype i = 0; i < stream.size(); ++i)
        bytes.append(stream.sliced(i, 1));
    cuts.append(bytes);
    return cuts;
}

// What is left of a stream after filtering: the text, the changes by byte offset in that text, and
// the style in force at the end.
struct Filtered
{
    QByteArray text;
    StyleChanges changes;
    TextStyle style;
};

Filtered FilterInBlocks(const QList<QByteArrayView>& blocks)
{
    // One state and one filter serve all the blocks, because a sequence begun in one block may end
    // in the next. The filter works on sgr through a pointer, so sgr is declared first and
    // outlives it.
    SgrState sgr;
    InboundFilter filter;
    filter.SetStyleState(&sgr);
    Filtered result;
    for (QByteArrayView block : blocks)
        filter.Filter(block, result.text);
    // Taken once after the last block, so the offsets count from the start of the whole text.
    result.changes = sgr.TakeChanges();
    result.style = sgr.Style();
    return result;
}

} // namespace

// The style column and QFETCH carry TextStyle in a QVariant, which needs the type to be known to
// the meta-type system.
Q_DECLARE_METATYPE(TextStyle)

class SgrTest : public QObject
{
    Q_OBJECT

private slots:
    void parameters_data();
    void parameters();
    void changes_data();
    void changes();
    void runs_data();
    void runs();
    void styleCarriesAcrossBatchesAndStartsFreshOnConnect();
};

void SgrTest::parameters_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<TextStyle>("style");

    auto row = [](const char* name, const QByteArray& stream, const TextStyle& style) {
        QTest::newRow(name) << stream << style;
    };
    // The first sequence sets something, so that the reset has something to undo.
    row("empty is reset", "\x1b[1;31m\x1b[m", TextStyle());
    row("0 is reset", "\x1b[1;4;31;42m\x1b[0m", TextStyle());
    // The empty parameter before the semicolon resets the red, then 1 sets bold.
    row("empty parameter is 0", "\x1b[31m\x1b[;1m", Flags(kBold));
    row("bold", "\x1b[1m", Flags(kBold));
    row("faint", "\x1b[2m", Flags(TextStyle::Faint));
    row("22 ends bold and faint", "\x1b[1;2;22m", TextStyle());
    row("italic, 23", "\x1b[3m\x1b[3;1;23m", Flags(kBold));
    row("underline", "\x1b[4m", Flags(TextStyle::Underline, 1));
    row("4:3 curly", "\x1b[4:3m", Flags(TextStyle::Underline, 3));
    row("4:5 dashed", "\x1b[4:5m", Flags(TextStyle::Underline, 5));
    row("4:0 ends underline", "\x1b[4m\x1b[4:0m", TextStyle());
    row("4:6 unknown", "\x1b[4:6;1m", Flags(kBold));
    row("24 ends underline", "\x1b[4:2m\x1b[24m", TextStyle());
    row("blink shows bold", "\x1b[5m", Flags(kBold));
    row("rapid blink shows bold", "\x1b[6m", Flags(kBold));
    row("25 ends blink", "\x1b[5m\x1b[25m", TextStyle());
    // Blink shows as bold but has to be remembered apart from it: 25 takes away the blink and the
    // bold from 1 stays.
    row("25 keeps bold", "\x1b[1;5;25m", Flags(kBold));
    row("reverse, 27", "\x1b[7m\x1b[7;27;1m", Flags(kBold));
    row("conceal, 28", "\x1b[8;9m\x1b[28m", Flags(TextStyle::Strike));
    row("strike, 29", "\x1b[9m\x1b[29m", TextStyle());
    row("30-37", "\x1b[32m", Style(Ansi(2)));
    row("37", "\x1b[37m", Style(Ansi(7)));
    row("90-97 bright", "\x1b[90m\x1b[97m", Style(Ansi(15)));
    row("39 default", "\x1b[31;44m\x1b[39m", Style(0, Ansi(4)));
    row("40-47", "\x1b[47m", Style(0, Ansi(7)));
    row("100-107 bright", "\x1b[100m", Style(0, Ansi(8)));
    row("49 default", "\x1b[31;44m\x1b[49m", Style(Ansi(1)));
    // Bold does not lift the colour to the bright Ansi(9).
    row("bold with 31 stays 31", "\x1b[1;31m", Style(Ansi(1), 0, kBold));
    row("38;5;n", "\x1b[38;5;196m", Style(Palette(196)));
    row("48;5;n", "\x1b[48;5;21m", Style(0, Palette(21)));
    row("38:5:n", "\x1b[38:5:82m", Style(Palette(82)));
    row("38;2;r;g;b", "\x1b[38;2;10;20;30m", Style(Rgb(0x0A141E)));
    row("48;2;r;g;b", "\x1b[48;2;255;0;128m", Style(0, Rgb(0xFF0080)));
    // With colons a colour space may stand before the three components. It is skipped when empty,
    // as here, or filled, as in 48:2:0:1:2:3, and may be missing altogether.
    row("38:2::r:g:b", "\x1b[38:2::10:20:30m", Style(Rgb(0x0A141E)));
    row("38:2:r:g:b", "\x1b[38:2:10:20:30m", Style(Rgb(0x0A141E)));
    row("48:2:cs:r:g:b", "\x1b[48:2:0:1:2:3m", Style(0, Rgb(0x010203)));
    row("colon colour among others", "\x1b[1;38:5:208;4m", Style(Palette(208), 0, kBold | TextStyle::Underline, 1));
    row("256 colours, then more", "\x1b[38;5;1;48;5;2;1m", Style(Palette(1), Palette(2), kBold));
    // A bad index still uses up its parameters: 38;5;256 is dropped as a unit and the 1 after it
    // gives bold.
    row("index out of range, rest applies", "\x1b[38;5;256;1m", Flags(kBold));
    row("rgb out of range, rest applies", "\x1b[38;2;1;2;300;4m", Flags(TextStyle::Underline, 1));
    // The 1 and 2 belong to the unfinished colour and must not be read as bold and faint.
    row("incomplete colour", "\x1b[38;2;1;2m", TextStyle());
    // 38 and its unknown kind 7 are dropped together, so there is no reverse, and 31 applies.
    row("unknown colour kind", "\x1b[38;7;31m", Style(Ansi(1)));
    row("unknown parameters skipped", "\x1b[12;31;73;200m", Style(Ansi(1)));
    // The 5 and 1 must not be taken for blink and bold.
    row("58 uses up its colour", "\x1b[58;5;1;4m", Flags(TextStyle::Underline, 1));
    row("58 colon form", "\x1b[58:2::1:2:3;32m", Style(Ansi(2)));
    // Too big for 32 bits; it must neither wrap round to a valid code nor stop the 32.
    row("huge number", "\x1b[99999999999;32m", Style(Ansi(2)));
    row("styles add up", "\x1b[1m\x1b[4m\x1b[44m", Style(0, Ansi(4), kBold | TextStyle::Underline, 1));
    row("private marker is no SGR", "\x1b[>4;1m", TextStyle());
    row("intermediate is no SGR", "\x1b[31 m", TextStyle());
    row("other final is no SGR", "\x1b[31H\x1b[1J", TextStyle());
    // The 260 bytes of "1;" overrun the limit, and the sequence is dropped whole: neither bold nor
    // red applies.
    row("too long is ignored", "\x1b[" + QByteArray("1;").repeated(130) + "31m", TextStyle());
    // The literal is split so that the 1 does not join the octal escape. Length 7 also takes in
    // the literal's closing NUL, which has to vanish from the text as well.
    row("NUL inside is dropped", QByteArray("\x1b[3\0" "1m", 7), Style(Ansi(1)));
    row("broken by a control byte", "\x1b[31\x0Dm", TextStyle());
}

void SgrTest::parameters()
{
    QFETCH(QByteArray, stream);
    QFETCH(TextStyle, style);
    // The extra letter shows that text after the sequence still gets through. It is added before
    // the cuts are made, because their views point into stream.
    stream += 'x';
    // In the row broken by a carriage return, the return comes out as a line break and the
    // leftover m as plain text.
    const QByteArray expectedText = stream.endsWith("\x0Dmx") ? QByteArray("\r\nmx") : QByteArray("x");
    for (const QList<QByteArrayView>& blocks : Cuts(stream)) {
        const Filtered got = FilterInBlocks(blocks);
        const QString where = QStringLiteral("in %1 blocks").arg(blocks.size());
        QVERIFY2(got.text == expectedText, qPrintable(where));
        QVERIFY2(got.style == style, qPrintable(where + QStringLiteral(": ") + Describe(got.style)));
    }
}

void SgrTest::changes_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("changes");

    const QString red = Describe(Style(Ansi(1)));
    // Offsets count bytes of the filtered text, not of the stream: red starts after AB at 2, the
    // default after CD at 4.
    QTest::newRow("colour and reset") << QByteArray("AB\x1b[31mCD\x1b[0mE") << QByteArray("ABCDE")
                                      << QStringLiteral("2:%1, 4:default").arg(red);
    QTest::newRow("two SGRs make one change") << QByteArray("\x1b[1m\x1b[31mX") << QByteArray("X")
                                              << QStringLiteral("0:") + Describe(Style(Ansi(1), 0, kBold));
    // A and B end up with the same style, so nothing is recorded.
    QTest::newRow("SGRs that undo each other") << QByteArray("A\x1b[31m\x1b[39mB") << QByteArray("AB") << QString();
    QTest::newRow("the same style again") << QByteArray("\x1b[31mA\x1b[31mB") << QByteArray("AB")
                                          << QStringLiteral("0:") + red;
    // The filter turns the lone \n into \r\n, so A, \r, \n and B make 4 bytes before the red.
    QTest::newRow("after a line break") << QByteArray("A\nB\x1b[31mC") << QByteArray("A\r\nBC")
                                        << QStringLiteral("4:") + red;
    QTest::newRow("lines keep the style") << QByteArray("\x1b[31mA\r\nB\nC") << QByteArray("A\r\nB\r\nC")
                                          << QStringLiteral("0:") + red;
    QTest::newRow("between other sequences") << QByteArray("A\x1b[2J\x1b]0;t\x07\x1b[31mB\x1b[HC")
                                             << QByteArray("ABC") << QStringLiteral("1:") + red;
}

void SgrTest::changes()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, text);
    QFETCH(QString, changes);
    for (const QList<QByteArrayView>& blocks : Cuts(stream)) {
        const Filtered got = FilterInBlocks(blocks);
        const QString where = QStringLiteral("in %1 blocks").arg(blocks.size());
        QVERIFY2(got.text == text, qPrintable(where));
        QCOMPARE(Describe(got.changes), changes);
    }
}

void SgrTest::runs_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("runs");

    const QString red = Describe(Style(Ansi(1)));
    const QString green = Describe(Style(Ansi(2)));
    // Bytes become UTF-16 units: the change at byte 2, after the two-byte é, is position 1. The
    // reset at byte 6 is position 3, so the run covers € and x. Text in the default style gets no
    // run.
    QTest::newRow("two- and three-byte characters")
        << QByteArray("\xC3\xA9\x1b[31m\xE2\x82\xAC" "x\x1b[0m\xF0\x9F\x98\x80") << QStringLiteral("é€x😀")
        << QStringLiteral("1+2:") + red;
    // The emoji is four bytes but two UTF-16 units, hence length 2.
    QTest::newRow("a surrogate pair") << QByteArray("\x1b[32m\xF0\x9F\x98\x80\x1b[0m" "a") << QStringLiteral("😀a")
                                      << QStringLiteral("0+2:") + green;
    QTest::newRow("line breaks count") << QByteArray("\xC3\xA9\n\x1b[31mA\x1b[32m\xC3\xA9") << QStringLiteral("é\r\nAé")
                                       << QStringLiteral("3+1:%1, 4+1:%2").arg(red, green);
    // The colour arrives between the two bytes of é. A character cannot be split, so all of it
    // takes the new style and the run starts at 0. The literal is broken before A, which would
    // otherwise count as a hex digit.
    QTest::newRow("a change inside a character") << QByteArray("\xC3\x1b[31m\xA9" "A") << QStringLiteral("éA")
                                                 << QStringLiteral("0+2:") + red;
    QTest::newRow("plain text has no runs") << QByteArray("\xC3\xA9 plain") << QStringLiteral("é plain") << QString();
}

void SgrTest::runs()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, text);
    QFETCH(QString, runs);
    // As the session does it: filter a batch, then decode it with its changes.
    SgrState sgr;
    InboundFilter filter;
    filter.SetStyleState(&sgr);
    CharsetDecoder decoder;
    StyleRunBuilder builder;
    QByteArray filtered;
    filter.Filter(stream, filtered);
    QString strText;
    StyleRuns gotRuns;
    // The changes must come from the same batch as the filtered bytes, since their offsets refer
    // to it.
    builder.Decode(decoder, filtered, sgr.TakeChanges(), strText, gotRuns);
    builder.Flush(decoder, strText, gotRuns);
    QCOMPARE(strText, text);
    QCOMPARE(Describe(gotRuns), runs);
}

void SgrTest::styleCarriesAcrossBatchesAndStartsFreshOnConnect()
{
    FakeHost host;
    ScriptedPrompter prompter;
    CTavrinDoc doc;
    // The document lives on the stack and must not delete itself.
    doc.SetAutoDelete(false);
    StyledPane pane;
    doc.AddView(&pane);
    doc.m_strHostName = QStringLiteral("127.0.0.1");
    doc.m_nPort = host.port();
    QVERIFY(doc.ConnectToHost(doc.m_strHostName, doc.m_nPort) && host.waitForConnection());

    // The batch ends in the middle of é. Waiting for "gr" makes sure that the other byte travels
    // in a batch of its own.
    host.send("\x1b[1;32mgr\xC3");
    QTRY_COMPARE(pane.m_strText, QStringLiteral("gr"));
    host.send("\xA9\x1b[0mn\r\n\x1b[31m");
    QTRY_COMPARE(pane.m_strText, QStringLiteral("gré" "n\r\n"));
    const QString boldGreen = Describe(Style(Ansi(2), 0, kBold));
    // The é is bold green like "gr" but came in a later batch, so it makes a second run, 2+1,
    // instead of a longer first one.
    QCOMPARE(Describe(pane.m_runs), QStringLiteral("0+2:%1, 2+1:%1").arg(boldGreen));

    // The red set at the end of the last connection does not carry over.
    doc.Disconnect();
    // The first connection is still in the count, so the new one is number two.
    QVERIFY(doc.ConnectToHost(doc.m_strHostName, doc.m_nPort) && host.waitForConnectionCount(2));
    host.send("plain");
    QTRY_COMPARE(pane.m_strText, QStringLiteral("gré" "n\r\nplain"));
    // The pane keeps its old text and runs; "plain" adds no run, which shows it has the default
    // style.
    QCOMPARE(Describe(pane.m_runs), QStringLiteral("0+2:%1, 2+1:%1").arg(boldGreen));
    // The pane is destroyed before the document, so it has to be taken out first.
    doc.RemoveView(&pane);
}

QTEST_GUILESS_MAIN(SgrTest)
#include "SgrTest.moc"
