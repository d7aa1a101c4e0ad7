/*
 * Checks how InboundFilter cleans a Telnet byte stream: escape sequences and NULs vanish, line
 * breaks become CR LF, and Telnet commands leave a line break in the text. The filter carries its
 * state from one Filter call to the next, so a sequence may be cut at any byte. For that reason
 * filter() runs each row whole, split in two at every position, and byte by byte, expecting the
 * same output. The reset tests check that Reset drops this carried state.
 */
#include "session/InboundFilter.h"

#include <QTest>

namespace {

// Rows are written as hex, input beside the expected output.
void AddRow(const char* name, const QByteArray& input, const QByteArray& expected)
{
    QTest::newRow(name) << input << expected;
}

// QByteArray::fromHex skips characters that aren't hex digits, so the spaces in the rows don't
// matter.
void AddHexRow(const char* name, const char* inputHex, const char* expectedHex)
{
    AddRow(name, QByteArray::fromHex(inputHex), QByteArray::fromHex(expectedHex));
}

// One filter serves all blocks of a call, so its state crosses the cuts, but each call starts with
// a fresh one.
QByteArray FilterInBlocks(const QList<QByteArrayView>& blocks)
{
    InboundFilter filter;
    QByteArray out;
    for (QByteArrayView block : blocks)
        filter.Filter(block, out);
    return out;
}

QString Describe(const char* how, const QByteArray& got, const QByteArray& expected)
{
    // The views point into the temporary arrays made by toHex, which live until the end of this
    // full expression.
    return QStringLiteral("%1: got [%2], expected [%3]")
        .arg(QLatin1StringView(how), QLatin1StringView(got.toHex(' ')), QLatin1StringView(expected.toHex(' ')));
}

} // namespace

class InboundFilterTest : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void appendsToOutput();
    void reset_data();
    void reset();
};

void InboundFilterTest::filter_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    AddHexRow("empty", "", "");
    AddHexRow("CR LF", "41 0D 0A 42", "41 0D 0A 42");
    AddHexRow("LF", "41 0A 42", "41 0D 0A 42");
    AddHexRow("CR", "41 0D 42", "41 0D 0A 42");
    // Only CR followed by LF is a pair; in the other order each byte is a break of its own.
    AddHexRow("LF CR", "41 0A 0D 42", "41 0D 0A 0D 0A 42");
    AddHexRow("CR CR", "41 0D 0D 42", "41 0D 0A 0D 0A 42");
    AddHexRow("CR LF LF", "0D 0A 0A", "0D 0A 0D 0A");
    // The break has to come out with the CR itself, as no later call flushes it. An LF arriving in
    // the next block must then add nothing.
    AddHexRow("CR at the end", "41 0D", "41 0D 0A");
    AddHexRow("CR NUL LF is one break", "41 0D 00 0A 42", "41 0D 0A 42");

    AddHexRow("CSI one parameter", "1B 5B 31 6D 41", "41");
    AddHexRow("CSI two parameters", "1B 5B 31 3B 33 31 6D 41", "41");
    AddHexRow("CSI no parameter", "1B 5B 6D 41", "41");
    AddHexRow("CSI private parameter", "1B 5B 3F 32 35 6C 41", "41");
    AddHexRow("CSI intermediate", "1B 5B 32 20 71 41", "41");
    AddHexRow("escape with final", "1B 37 41", "41");
    AddHexRow("escape with intermediate", "1B 28 42 41", "41");
    AddHexRow("OSC ended by BEL", "1B 5D 30 3B 74 69 74 6C 65 07 41", "41");
    AddHexRow("OSC ended by ST", "1B 5D 32 3B 78 1B 5C 41", "41");
    AddHexRow("OSC with UTF-8", "1B 5D 32 3B C3 A9 07 41", "41");
    AddHexRow("ESC at the end", "41 1B", "41");

    // A control byte that interrupts a sequence ends it and keeps its own effect: the CR here
    // still gives a break.
    AddHexRow("CSI cut by CR", "1B 5B 31 0D 0A 41", "0D 0A 41");
    AddHexRow("CSI cut by a high byte", "1B 5B 31 C3 A9", "C3 A9");
    // The break comes from the command FF F9, not from the unfinished sequence.
    AddHexRow("CSI cut by IAC", "1B 5B 31 FF F9 41", "0D 0A 41");
    AddHexRow("CSI cut by ESC", "1B 5B 31 1B 5B 6D 41", "41");
    AddHexRow("ESC ESC", "1B 1B 5B 6D 41", "41");
    AddHexRow("ESC then CR", "1B 0D 41", "0D 0A 41");
    AddHexRow("ESC then a high byte", "1B E9 41", "E9 41");
    AddHexRow("intermediate then control", "1B 28 0A 41", "0D 0A 41");
    AddHexRow("OSC cut by LF", "1B 5D 30 3B 78 0A 41", "0D 0A 41");
    // FF FF is an escaped data byte, so it ends the OSC and leaves one FF in the text.
    AddHexRow("OSC cut by IAC", "1B 5D 30 FF FF 41", "FF 41");
    AddHexRow("ESC in OSC starts a sequence", "1B 5D 30 3B 78 1B 5B 6D 41", "41");
    // Unlike the other controls, NUL is dropped without ending the sequence, so the "m" still
    // closes it.
    AddHexRow("NUL inside CSI", "1B 5B 31 00 6D 41", "41");

    AddHexRow("IAC WILL", "FF FB 01 41", "0D 0A 41");
    AddHexRow("IAC GA", "FF F9 41 42", "0D 0A 41 42");
    AddHexRow("IAC IAC", "41 FF FF 42 43", "41 FF 42 43");
    AddHexRow("IAC EOR", "FF EF 41", "0D 0A 41");
    AddHexRow("IAC NOP", "FF F1 41", "0D 0A 41");
    AddHexRow("IAC DO option 0", "FF FD 00 41", "0D 0A 41");
    // The second FF is the option, not a new IAC; read as an IAC, it would swallow the 41 as its
    // command.
    AddHexRow("IAC WONT option 255", "FF FC FF 41", "0D 0A 41");
    AddHexRow("prompt with GA", "3E 20 FF F9", "3E 20 0D 0A");
    AddHexRow("IAC at the end", "41 FF", "41");
    AddHexRow("subnegotiation", "FF FA 18 01 FF F0 41", "0D 0A 41");
    // The doubled FF is data within the subnegotiation, which runs on until FF F0.
    AddHexRow("IAC IAC inside SB", "FF FA 18 FF FF 01 FF F0 41", "0D 0A 41");
    AddHexRow("text inside SB", "FF FA 45 0A 1B 41 00 FF F0 42", "0D 0A 42");
    // FF F9 ends the subnegotiation and also counts as a command, hence two breaks.
    AddHexRow("SB ended by a command", "FF FA 18 FF F9 41", "0D 0A 0D 0A 41");

    AddHexRow("NUL dropped", "41 00 42 00", "41 42");
    AddHexRow("8-bit and DEL kept", "C4 E9 7F 41", "C4 E9 7F 41");
    AddHexRow("other controls kept", "07 08 09 41", "07 08 09 41");

    // Long runs take the vector path; the rows put stop bytes on both sides
    // of its chunk boundaries.
    const QByteArray a(21, 'a');
    const QByteArray b(17, 'b');
    // ESC falls at offset 21, CR at 45, IAC at 68 and NUL at 87, each after a run of plain text.
    AddRow("long text with sequences", a + "\x1b[1;31m" + b + "\r\n" + a + "\xff\xf9" + b + '\0' + a,
           a + b + "\r\n" + a + "\r\n" + b + a);
    AddRow("only line feeds", QByteArray(64, '\n'), QByteArray("\r\n").repeated(64));
    AddRow("only IAC IAC", QByteArray(64, '\xff'), QByteArray(32, '\xff'));
}

// The stream must not come out different because of where TCP cut it.
void InboundFilterTest::filter()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const QByteArrayView view(input);

    QCOMPARE(FilterInBlocks({ view }), expected);
    // Both parts are non-empty at each split, so inputs of zero or one byte skip this loop.
    for (qsizetype i = 1; i < input.size(); ++i) {
        const QByteArray got = FilterInBlocks({ view.first(i), view.sliced(i) });
        if (got != expected)
            QFAIL(qPrintable(Describe(qPrintable(QStringLiteral("split at %1").arg(i)), got, expected)));
    }
    QList<QByteArrayView> bytes;
    for (qsizetype i = 0; i < input.size(); ++i)
        bytes.append(view.sliced(i, 1));
    const QByteArray got = FilterInBlocks(bytes);
    QVERIFY2(got == expected, qPrintable(Describe("byte by byte", got, expected)));
}

void InboundFilterTest::appendsToOutput()
{
    InboundFilter filter;
    QByteArray out("> ");
    filter.Filter("a\nb", out);
    filter.Filter(QByteArrayView(), out);
    QCOMPARE(out, QByteArray("> a\r\nb"));
}

void InboundFilterTest::reset_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("CR") << QByteArray("\r") << QByteArray("\nA") << QByteArray("\r\nA");
    QTest::newRow("CSI") << QByteArray("\x1b[1;3") << QByteArray("1mA") << QByteArray("1mA");
    QTest::newRow("OSC") << QByteArray("\x1b]0;") << QByteArray("xA") << QByteArray("xA");
    // The literal is in two parts because "A" would otherwise be read as another hex digit. After
    // the reset, FF starts a new command and takes "A" as its code, leaving a break; without it,
    // FF FF would pair up and give FF and "A".
    QTest::newRow("IAC") << QByteArray("\xff") << QByteArray("\xff" "A") << QByteArray("\r\n");
    QTest::newRow("SB") << QByteArray("\xff\xfa\x18") << QByteArray("A") << QByteArray("A");
}

// A new connection starts fresh: nothing left from the old one is continued.
void InboundFilterTest::reset()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, expected);

    InboundFilter filter;
    // Output from before the reset goes to a separate array, so that only what follows is
    // compared.
    QByteArray discarded;
    filter.Filter(before, discarded);
    filter.Reset();
    QByteArray out;
    filter.Filter(after, out);
    QCOMPARE(out, expected);
}

QTEST_APPLESS_MAIN(InboundFilterTest)
#include "InboundFilterTest.moc"
