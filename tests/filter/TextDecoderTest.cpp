/*
 * Checks that TextDecoder reads bytes as UTF-8 and falls back to Windows-1252, one byte at a time,
 * where they don't form a valid character. Decode appends to the string and holds back a character
 * cut off at the end of a block. The next Decode call can complete it, Flush puts the held bytes
 * out through the fallback, and Reset forgets them. A stream therefore has to end with Flush, as
 * DecodeInBlocks does.
 */
#include "framework/TextDecoder.h"

#include <QTest>

namespace {

void AddRow(const char* name, const QByteArray& input, const QString& expected)
{
    QTest::newRow(name) << input << expected;
}

void AddHexRow(const char* name, const char* inputHex, const char16_t* expected)
{
    // fromUtf16 without a length reads up to the terminating zero, so an expected text can't
    // contain U+0000.
    AddRow(name, QByteArray::fromHex(inputHex), QString::fromUtf16(expected));
}

QString DecodeInBlocks(const QList<QByteArrayView>& blocks)
{
    TextDecoder decoder;
    QString str;
    for (QByteArrayView block : blocks)
        decoder.Decode(block, str);
    // Needed for rows that end inside a character: a lone C3 would otherwise give an empty string.
    decoder.Flush(str);
    return str;
}

QString Units(const QString& str)
{
    QStringList units;
    // Hex code units tell apart characters that look alike or can't be printed.
    for (QChar ch : str)
        units.append(QString::number(ch.unicode(), 16));
    return units.join(u' ');
}

} // namespace

class TextDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void holdsCutCharacter();
    void flushEmitsHeldBytes();
    void resetForgetsHeldBytes();
};

void TextDecoderTest::decode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    AddHexRow("empty", "", u"");
    AddHexRow("ASCII", "41 42 7F", u"AB\x7F");
    AddHexRow("two bytes", "C3 A9", u"\u00E9");
    AddHexRow("three bytes", "E2 82 AC", u"\u20AC");
    AddHexRow("four bytes", "F0 9F 98 80", u"\U0001F600");
    AddHexRow("highest code point", "F4 8F BF BF", u"\U0010FFFF");
    // U+D7FF and U+E000 lie directly on either side of the surrogate range.
    AddHexRow("edges of the BMP", "ED 9F BF EE 80 80 EF BF BF", u"\uD7FF\uE000\uFFFF");

    AddHexRow("Latin-1 text", "E9 74 E9", u"\u00E9t\u00E9");
    // The literal is split because "A" would otherwise count as a further hex digit of the escape.
    AddHexRow("Latin-1 and DEL", "C4 E9 7F 41", u"\u00C4\u00E9\x7F" u"A");
    AddHexRow("Latin-1 top", "A0 FF", u"\u00A0\u00FF");
    AddHexRow("cp1252 quotes and euro", "93 80 94", u"\u201C\u20AC\u201D");
    AddHexRow("cp1252 0x82-0x8C", "82 83 84 85 86 87 88 89 8A 8B 8C",
              u"\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152");
    AddHexRow("cp1252 0x8E and 0x91-0x9F", "8E 91 92 95 96 97 98 99 9A 9B 9C 9E 9F",
              u"\u017D\u2018\u2019\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178");
    // Windows-1252 assigns nothing to these five bytes, so they keep their own value as code
    // point.
    AddHexRow("cp1252 undefined", "81 8D 8F 90 9D", u"\u0081\u008D\u008F\u0090\u009D");

    AddHexRow("lone continuation", "80 41", u"\u20AC" u"A");
    AddHexRow("overlong two bytes", "C0 AF", u"\u00C0\u00AF");
    AddHexRow("overlong three bytes", "E0 80 AF", u"\u00E0\u20AC\u00AF");
    // As UTF-8 this would be U+D800, which isn't allowed, so each byte is read singly: ED, A0 and
    // 80 give U+00ED, U+00A0 and U+20AC.
    AddHexRow("surrogate", "ED A0 80", u"\u00ED\u00A0\u20AC");
    AddHexRow("beyond U+10FFFF", "F4 90 80 80", u"\u00F4\u0090\u20AC\u20AC");
    AddHexRow("lead beyond F4", "F5 80", u"\u00F5\u20AC");
    AddHexRow("cut short by ASCII", "E2 82 41", u"\u00E2\u201A" u"A");
    // Only the first E2 falls back; the second must still be tried as the start of a new
    // character, here the euro sign.
    AddHexRow("cut short by a lead", "E2 E2 82 AC", u"\u00E2\u20AC");
    AddHexRow("cut off at the end", "41 F0 9F 98", u"A\u00F0\u0178\u02DC");
    AddHexRow("lead alone", "C3", u"\u00C3");

    // Long runs take the vector path; the rows put other bytes on both
    // sides of its chunk boundaries.
    const QByteArray a(21, 'a');
    const QByteArray b(17, 'b');
    AddRow("long text", a + "\xc3\xa9" + b + "\xe9" + a + "\xf0\x9f\x98\x80" + b,
           QString::fromLatin1(a) + u'\u00E9' + QString::fromLatin1(b) + u'\u00E9' + QString::fromLatin1(a)
               + QString::fromUtf16(u"\U0001F600") + QString::fromLatin1(b));
}

// A character cut across blocks shows whole, wherever the cut falls.
void TextDecoderTest::decode()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    const QByteArrayView view(input);

    // DecodeAll has to match Decode calls followed by Flush, including for input that ends inside
    // a character.
    QCOMPARE(TextDecoder::DecodeAll(view), expected);
    for (qsizetype i = 1; i < input.size(); ++i) {
        const QString got = DecodeInBlocks({ view.first(i), view.sliced(i) });
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("split at %1: got [%2]").arg(i).arg(Units(got))));
    }
    QList<QByteArrayView> bytes;
    for (qsizetype i = 0; i < input.size(); ++i)
        bytes.append(view.sliced(i, 1));
    const QString got = DecodeInBlocks(bytes);
    QVERIFY2(got == expected, qPrintable(QStringLiteral("byte by byte: got [%1]").arg(Units(got))));
}

void TextDecoderTest::holdsCutCharacter()
{
    TextDecoder decoder;
    QString str(u"> "_qs);
    decoder.Decode("A\xe2\x82", str);
    // E2 82 is held back, so only the "A" before it shows so far.
    QCOMPARE(str, u"> A"_qs);
    decoder.Decode("\xac", str);
    QCOMPARE(str, u"> A\u20AC"_qs);
    decoder.Flush(str);
    QCOMPARE(str, u"> A\u20AC"_qs);
}

void TextDecoderTest::flushEmitsHeldBytes()
{
    TextDecoder decoder;
    QString str;
    decoder.Decode("\xf0\x9f\x98", str);
    QVERIFY(str.isEmpty());
    decoder.Flush(str);
    QCOMPARE(str, u"\u00F0\u0178\u02DC"_qs);
    // Nothing is left to complete after a flush.
    decoder.Decode("\x80", str);
    // Had F0 9F 98 still been held, 0x80 would have completed U+1F600; alone it is the euro sign
    // of Windows-1252.
    QCOMPARE(str, u"\u00F0\u0178\u02DC\u20AC"_qs);
}

void TextDecoderTest::resetForgetsHeldBytes()
{
    TextDecoder decoder;
    QString str;
    decoder.Decode("\xe2\x82", str);
    decoder.Reset();
    decoder.Decode("\xac", str);
    decoder.Flush(str);
    // Without Reset, 0xAC would have completed the euro sign; now it stands alone as U+00AC.
    QCOMPARE(str, u"\u00AC"_qs);
}

QTEST_APPLESS_MAIN(TextDecoderTest)
#include "TextDecoderTest.moc"
