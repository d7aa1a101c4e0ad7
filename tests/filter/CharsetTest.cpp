// The character sets a session can be fixed to: names, reading and writing.

#include "framework/Charset.h"
#include "framework/CharsetDecoder.h"

#include <QTest>

// Looks up a Charset by name or id, then checks it in both directions: CharsetDecoder turns bytes
// into text and Encode turns text back into bytes.
class CharsetTest : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical"); // empty: unknown
        QTest::newRow("empty is automatic") << QString() << QString();
        QTest::newRow("utf8") << "utf8" << "UTF-8";
        QTest::newRow("latin1") << "Latin1" << "ISO-8859-1";
        QTest::newRow("iso_8859-15") << "iso_8859-15" << "ISO-8859-15";
        QTest::newRow("cp1252") << "CP1252" << "Windows-1252";
        QTest::newRow("ibm437") << "IBM437" << "CP437";
        QTest::newRow("koi8-r") << "koi8-r" << "KOI8-R";
        QTest::newRow("unknown") << "SHIFT_JIS" << QString();
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        const std::optional<Charset> charset = Charset::FromName(name);
        // An empty canonical name has two meanings, so the input name decides: an empty input must
        // give a Charset whose Name() is empty, while SHIFT_JIS must give no Charset at all.
        QCOMPARE(bool(charset), name.isEmpty() || !canonical.isEmpty());
        if (charset)
            QCOMPARE(charset->Name(), canonical);
    }

    // Each set: its bytes 0x80-0xFF read and written back unchanged (where
    // the set defines them), and a few characters checked by hand.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The same byte differs between sets: 0xA4 is the currency sign here but the euro sign in
        // the ISO-8859-15 row, so a mixed-up table shows.
        QTest::newRow("ISO-8859-1") << "ISO-8859-1" << QByteArray("\xa4\xe9\xff") << QStringLiteral("\u00a4\u00e9\u00ff");
        QTest::newRow("ISO-8859-15") << "ISO-8859-15" << QByteArray("\xa4\xa6\xbe") << QStringLiteral("\u20ac\u0160\u0178");
        QTest::newRow("Windows-1252") << "Windows-1252" << QByteArray("\x80\x8a\x9f\xe9")
                                      << QStringLiteral("\u20ac\u0160\u0178\u00e9");
        QTest::newRow("CP437") << "CP437" << QByteArray("\x80\xb3\xe1\xfe") << QStringLiteral("\u00c7\u2502\u00df\u25a0");
        QTest::newRow("KOI8-R") << "KOI8-R" << QByteArray("\xb3\xc1\xe1\xff") << QStringLiteral("\u0401\u0430\u0410\u042a");
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The optional is dereferenced directly, so a row may only use names that FromName knows.
        const Charset charset = *Charset::FromName(name);
        CharsetDecoder decoder;
        decoder.SetCharset(charset);
        QString strRead;
        decoder.Decode("ab" + bytes, strRead);
        QCOMPARE(strRead, QStringLiteral("ab") + text);
        QCOMPARE(charset.Encode(strRead), "ab" + bytes);

        QByteArray all;
        // The counter is an int because an 8-bit one could never exceed 0xFF and end the loop.
        for (int i = 0x80; i <= 0xFF; ++i)
            all.append(char(i));
        QString strAll;
        decoder.Decode(all, strAll);
        // One UTF-16 unit is expected for each of the 128 bytes. That includes bytes a set leaves
        // undefined, such as 0x81 in Windows-1252, which must still get a character that Encode
        // can turn back.
        QCOMPARE(strAll.size(), 128);
        QCOMPARE(charset.Encode(strAll), all);
    }

    void unwritableCharactersBecomeQuestionMarks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("ISO-8859-1") << "ISO-8859-1" << QByteArray("\xe9 ? ? ?");
        // KOI8-R has only the third of the four characters, at 0xD6; the spaces between them show
        // that each lost character gives exactly one mark.
        QTest::newRow("KOI8-R") << "KOI8-R" << QByteArray("? ? \xd6 ?");
        QTest::newRow("UTF-8") << "UTF-8" << QByteArray("\xc3\xa9 \xe2\x82\xac \xd0\xb6 \xf0\x9f\x98\x80");
    }
    void unwritableCharactersBecomeQuestionMarks()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, sent);
        // A character beyond the BMP is one character: one "?".
        QCOMPARE(Charset::FromName(name)->Encode(QStringLiteral("\u00e9 \u20ac \u0436 \U0001F600")), sent);
    }

    void fixedUtf8FinishesCutCharacters()
    {
        CharsetDecoder decoder;
        decoder.SetCharset(Charset(Charset::Id::Utf8));
        QString str;
        decoder.Decode("a\xe2\x82", str);
        // 0xAC completes the euro sign begun by E2 82 in the previous call. 0xFF can't occur in
        // UTF-8 and becomes U+FFFD.
        decoder.Decode("\xac\xff", str);
        QCOMPARE(str, QStringLiteral("a\u20ac\ufffd"));
        decoder.Decode("\xc3", str);
        // 0xC3 is held as the start of a two-byte character, so Flush has to turn it into U+FFFD;
        // the "b" that follows must then be read by itself.
        decoder.Flush(str);
        QCOMPARE(str, QStringLiteral("a\u20ac\ufffd\ufffd"));
        decoder.Decode("b", str);
        QCOMPARE(str, QStringLiteral("a\u20ac\ufffd\ufffdb"));
    }
};

QTEST_APPLESS_MAIN(CharsetTest)
#include "CharsetTest.moc"
