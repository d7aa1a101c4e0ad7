// The .mud file: its bytes, its failures, and where the password goes.

#include "framework/Archive.h"
#include "framework/FileMessages.h"
#include "framework/StringTable.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/MemoryCredentialStore.h"
#include "tests/fixtures/ScriptedPrompter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace {

// fromHex skips characters that are not hex digits, so the spaces in the literals only group the
// bytes: "03 4BC3A9" gives four bytes, a length and three bytes of text.
QByteArray Hex(const char* pHex)
{
    return QByteArray::fromHex(pHex);
}

// The seven fields of a new definition in file order: name, host, port, persona, password, connect
// string, auto-connect. That is 9 + 8 + 4 + 1 + 1 + 1 + 4 = 28 bytes. Tests that replace the name
// cut the first 9 bytes with mid(9).
const QByteArray kDefault = Hex("08756E7469746C6564 07756E6B6E6F776E 00000000 00 00 00 00000000");

// An Archive made without bytes collects what Serialize writes, while one made from a QByteArray
// feeds the same Serialize as a reader. Comparing this result with hand-built bytes checks the
// writer independently of the reader.
QByteArray Stored(CTavrinDoc& doc)
{
    Archive ar;
    doc.Serialize(ar);
    return ar.Data();
}

// Builds the expected prefix without using the code under test. Up to 254 the length takes one
// byte; up to 65533 it is FF and two bytes; from 65534 on it is FF FFFF and four bytes. The middle
// form stops short of 65534 because FF FE FF is the marker of a wide string.
QByteArray LengthPrefix(qint64 n)
{
    QByteArray prefix;
    // Appends the low nBytes of v, least significant byte first: put(256, 2) gives 00 01. The
    // order is fixed by the shifts and does not depend on the machine.
    auto put = [&](quint64 v, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            prefix.append(char((v >> (8 * i)) & 0xFF));
    };
    if (n < 0xFF) {
        put(n, 1);
    } else if (n < 0xFFFE) {
        put(0xFF, 1);
        put(n, 2);
    } else {
        put(0xFF, 1);
        put(0xFFFF, 2);
        put(n, 4);
    }
    return prefix;
}

// The prefix counts bytes, not characters, so an accented letter in UTF-8 adds two to it.
QByteArray Str(const QByteArray& bytes)
{
    return LengthPrefix(bytes.size()) + bytes;
}

// Copies the integer as it lies in memory, so the result has the machine's byte order. On a
// little-endian machine 4201, which is 0x1069, becomes 69 10 00 00.
QByteArray Dword(quint32 n)
{
    return QByteArray(reinterpret_cast<const char*>(&n), 4);
}

// A definition with every field set, as written by hand.
QByteArray FullDefinition()
{
    // The password field, fifth in order, is left empty so that writing the definition back gives
    // the same bytes; a password held there would not be written again. The whole is 66 bytes.
    return Str("Dark Keep") + Str("mud.example.org") + Dword(4201) + Str("Bob") + Str("")
        + Str("connect %persona %password") + Dword(1);
}

} // namespace

// The tests work at two levels. Those on the format pass bytes through an Archive and Serialize in
// memory; those on prompts, credentials and failures go through OnOpenDocument and OnSaveDocument
// with real files. The prompter and store are never handed to the document, yet their records show
// what it asked, so each is constructed before the call it is meant to observe.
class TestMudFile : public QObject
{
    Q_OBJECT

private:
    // Stops the whole run if the fixture cannot be written, since QVERIFY leaves a function with a
    // plain return and this one must return a path. The QFile closes on return, so the bytes are
    // on disk before a caller opens the path.
    QString WriteFile(const QString& strName, const QByteArray& bytes)
    {
        const QString strPath = m_dir.filePath(strName);
        QFile file(strPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(strPath));
        return strPath;
    }
    // A file that cannot be opened reads as empty. A check that some text is absent would pass on
    // such a result, so pair it with a check on what the file does contain.
    QByteArray ReadFile(const QString& strPath)
    {
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One folder serves all the tests and rows of the run, so files stay behind for later ones.
    // Reusing a name overwrites the earlier file, and a test that lists the folder has to filter
    // by name.
    QTemporaryDir m_dir;

private slots:
    void defaultDefinitionIs28Bytes()
    {
        CTavrinDoc doc;
        QCOMPARE(Stored(doc), kDefault);
        QCOMPARE(doc.GetTitle(), QStringLiteral("untitled"));
    }

    // The rows sit on both sides of each change of form: 254 is the last one-byte length, 65533
    // the last two-byte length. For 70000, which is 0x11170, the four bytes are 70 11 01 00.
    void stringLengthForms_data()
    {
        QTest::addColumn<int>("nLength");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("empty") << 0 << Hex("00");
        QTest::newRow("254") << 254 << Hex("FE");
        QTest::newRow("255") << 255 << Hex("FFFF00");
        QTest::newRow("256") << 256 << Hex("FF0001");
        QTest::newRow("65533") << 65533 << Hex("FFFDFF");
        QTest::newRow("65534") << 65534 << Hex("FFFFFFFEFF0000");
        QTest::newRow("70000") << 70000 << Hex("FFFFFF70110100");
    }
    void stringLengthForms()
    {
        QFETCH(int, nLength);
        QFETCH(QByteArray, prefix);
        CTavrinDoc doc;
        doc.m_strName = QString(nLength, QLatin1Char('n'));
        const QByteArray bytes = Stored(doc);
        // The closing 07 is the length of the next field, "unknown". It proves that the name ends
        // exactly where its prefix says.
        QVERIFY(bytes.startsWith(prefix + QByteArray(nLength, 'n') + Hex("07")));
        // Takes the 9 bytes of the default name from 28 and adds the new prefix and text. For a
        // length of 254 that is 19 + 1 + 254 = 274.
        QCOMPARE(bytes.size(), 28 - 9 + prefix.size() + nLength);

        CTavrinDoc loaded;
        Archive ar(bytes);
        loaded.Serialize(ar);
        QVERIFY(!ar.Failed());
        QCOMPARE(loaded.m_strName, doc.m_strName);
    }

    void everyFieldRoundTrips()
    {
        const QByteArray bytes = FullDefinition();
        CTavrinDoc doc;
        Archive ar(bytes);
        doc.Serialize(ar);
        QVERIFY(!ar.Failed());
        QCOMPARE(doc.m_strName, QStringLiteral("Dark Keep"));
        QCOMPARE(doc.m_strHostName, QStringLiteral("mud.example.org"));
        QCOMPARE(doc.m_nPort, 4201u);
        QCOMPARE(doc.m_strPersona, QStringLiteral("Bob"));
        QCOMPARE(doc.m_strConnectString, QStringLiteral("connect %persona %password"));
        QCOMPARE(doc.m_bAutoConnect, 1);
        // Writing the loaded document must give back the input byte for byte, which also covers
        // the order and the width of the fields.
        QCOMPARE(Stored(doc), bytes);
    }

    // The flag is an integer in the document, but the file holds 0 or 1. It is the last field of a
    // definition without a settings block, so the rightmost four bytes are enough to check it.
    void autoConnectNonzeroIsWrittenAsOne()
    {
        CTavrinDoc doc;
        doc.m_bAutoConnect = 5;
        QCOMPARE(Stored(doc).right(4), Dword(1));
    }

    void wideStringReadThenWrittenPlain()
    {
        // "Ké" as UTF-16LE behind the wide marker.
        const QByteArray wide = Hex("FFFEFF02 4B00 E900");
        // The default definition without its name: the 08 and the eight letters of "untitled" are
        // cut off so that the wide name can take their place.
        const QByteArray rest = kDefault.mid(9);
        const QString strPath = WriteFile("wide.mud", wide + rest);
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        QVERIFY(doc.OnOpenDocument(strPath));
        QCOMPARE(doc.m_strName, QStringLiteral("K\u00e9"));
        QVERIFY(doc.OnSaveDocument(strPath));
        // The wide form is accepted on reading but not written back. Its count of 2 is in UTF-16
        // units, while the new prefix of 3 counts the UTF-8 bytes 4B C3 A9.
        QCOMPARE(ReadFile(strPath), Hex("03 4BC3A9") + rest);
    }

    void latin1BytesInAFileShowAsLatin1()
    {
        CTavrinDoc doc;
        // E9 would open a three-byte sequence in UTF-8, but 66 cannot continue one. The field is
        // therefore not valid UTF-8 and its bytes are shown as Latin-1.
        const QByteArray bytes = Hex("03 43E966") + kDefault.mid(9);
        Archive ar(bytes);
        doc.Serialize(ar);
        QCOMPARE(doc.m_strName, QStringLiteral("C\u00e9f"));
    }

    // A field keeps the bytes the file held, whatever they read as, until
    // the user changes its text; a changed field is stored as UTF-8.
    void fieldBytesAreKept_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QByteArray>("stored");
        // A null "edited" means the name is left alone. The rows cover bytes that are not UTF-8, a
        // field that is, and two assignments: typing the same text again keeps the single byte E9,
        // while adding a letter turns the whole field into UTF-8, where E9 becomes C3 A9.
        QTest::newRow("latin-1") << Hex("43E966") << QString() << Hex("43E966");
        QTest::newRow("windows-1252") << Hex("80") << QString() << Hex("80");
        QTest::newRow("lone lead byte") << Hex("41C3") << QString() << Hex("41C3");
        QTest::newRow("utf-8") << Hex("43C3A966") << QString() << Hex("43C3A966");
        QTest::newRow("same text typed again") << Hex("43E966") << QStringLiteral("C\u00e9f") << Hex("43E966");
        QTest::newRow("edited") << Hex("43E966") << QStringLiteral("C\u00e9fe") << Hex("43C3A96665");
    }
    void fieldBytesAreKept()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, edited);
        QFETCH(QByteArray, stored);
        // The persona and the connect string carry the same odd bytes as the name. They are never
        // assigned, so they must come back unchanged even in the row where the name is edited.
        const QByteArray rest = Str("mud.example.org") + Dword(23) + Str(name) + Str("") + Str(name) + Dword(0);
        const QByteArray bytes = Str(name) + rest;
        CTavrinDoc doc;
        Archive ar(bytes);
        doc.Serialize(ar);
        QVERIFY(!ar.Failed());
        if (!edited.isNull())
            doc.m_strName = edited;
        QCOMPARE(Stored(doc), Str(stored) + rest);
    }

    void loginGoesOutAsStored_data()
    {
        QTest::addColumn<QString>("persona");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("sent");
        // The login line in the file's own bytes: persona, password and the literal end of the
        // connect string each keep E9 as one byte. Recoding any of them to UTF-8 would send a
        // server different credentials from those stored.
        const QByteArray login = "connect " + Hex("4A6F73E9") + " " + Hex("70E9") + " caf" + Hex("E9");
        QTest::newRow("connect string") << QString() << QString() << login;
        // One line can mix encodings. The persona goes out with its stored E9, while the typed
        // text has no stored bytes behind it and goes out as UTF-8, C3 A9.
        QTest::newRow("typed line") << QString() << QStringLiteral("%persona caf\u00e9") << Hex("4A6F73E9") + " caf" + Hex("C3A9");
        QTest::newRow("persona edited") << QStringLiteral("Jos\u00e9e") << QStringLiteral("%persona")
                                        << Hex("4A6F73C3A965");
    }
    void loginGoesOutAsStored()
    {
        QFETCH(QString, persona);
        QFETCH(QString, line);
        QFETCH(QByteArray, sent);
        // A persona, a clear-text password and a connect string in Latin-1.
        const QByteArray bytes = Str("Old") + Str("mud.example.org") + Dword(23) + Str(Hex("4A6F73E9"))
            + Str(Hex("70E9")) + Str("connect %persona %password caf" + Hex("E9")) + Dword(0);
        CTavrinDoc doc;
        Archive ar(bytes);
        doc.Serialize(ar);
        QCOMPARE(doc.m_strPersona, QStringLiteral("Jos\u00e9"));
        if (!persona.isNull())
            doc.m_strPersona = persona;
        // A null line selects the document's own connect string, the case in which its stored
        // bytes apply. The persona, if the row has one, is assigned before this call, so its old
        // bytes no longer match the text.
        QCOMPARE(doc.ExpandToBytes(line.isNull() ? doc.m_strConnectString : line), sent);
    }

    void passwordFromTheStoreGoesOutAsText()
    {
        // The empty password field sends the open to the store, where the key is built from
        // persona, host and port: Bob, h and 1 give "Bob@h:1".
        const QString strPath = WriteFile("stored.mud", Str("S") + Str("h") + Dword(1) + Str("Bob") + Str("")
                                                            + Str("") + Dword(0));
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        store.m_secrets.insert(QStringLiteral("Bob@h:1"), QStringLiteral("p\u00e9"));
        CTavrinDoc doc;
        QVERIFY(doc.OnOpenDocument(strPath));
        // A password from the store is text without file bytes behind it, so its accented letter
        // is sent as the two bytes C3 A9.
        QCOMPARE(doc.ExpandToBytes(QStringLiteral("%password")), Hex("70C3A9"));
    }

    void passwordIsWipedOnClose()
    {
        const QString strPath = WriteFile("wipe.mud", Str("S") + Str("h") + Dword(1) + Str("Bob") + Str("hunter2")
                                                          + Str("") + Dword(0));
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        // The document is a local variable and is read again after OnCloseDocument, so closing
        // must not delete it. Auto-delete has to be off before the close.
        doc.SetAutoDelete(false);
        QVERIFY(doc.OnOpenDocument(strPath));
        QCOMPARE(doc.ExpandToBytes(QStringLiteral("%password")), QByteArray("hunter2"));
        doc.OnCloseDocument();
        QVERIFY(doc.m_strPassword.isEmpty());
        // Checks the expansion as well as the field: the bytes kept from the file for sending must
        // go too, or a password could still be sent after the close.
        QVERIFY(doc.ExpandToBytes(QStringLiteral("%password")).isEmpty());
    }

    void advancedSettingsBlock_data()
    {
        QTest::addColumn<bool>("bSecure");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<int>("nFingerprints");
        QTest::addColumn<QByteArray>("block");
        const QByteArray fingerprint(32, '\xAB');
        // The block follows the seven fields: the tag TAVX, a version byte, a four-byte count of
        // fields, then each field as a type byte and a length-prefixed value. Here 01 01 01 is
        // type 1, length 1, value 1. Settings left at their defaults add no field, so the count is
        // 1.
        QTest::newRow("tls") << true << QString() << 0 << "TAVX" + Hex("01") + Dword(1) + Hex("01 01 01");
        QTest::newRow("charset") << false << "KOI8-R" << 0 << "TAVX" + Hex("01") + Dword(1) + Hex("02") + Str("KOI8-R");
        // Each fingerprint is a field of its own under type 3, so two of them make the count 2.
        // Their order in the list is their order in the file.
        QTest::newRow("fingerprints") << false << QString() << 2
                                      << "TAVX" + Hex("01") + Dword(2) + Hex("03") + Str(fingerprint) + Hex("03")
                                             + Str(QByteArray(32, '\xCD'));
        QTest::newRow("all") << true << "ISO-8859-15" << 1
                             << "TAVX" + Hex("01") + Dword(3) + Hex("01 01 01 02") + Str("ISO-8859-15") + Hex("03")
                                    + Str(fingerprint);
    }
    void advancedSettingsBlock()
    {
        QFETCH(bool, bSecure);
        QFETCH(QString, charset);
        QFETCH(int, nFingerprints);
        QFETCH(QByteArray, block);
        const QList<QByteArray> fingerprints = QList<QByteArray>{QByteArray(32, '\xAB'), QByteArray(32, '\xCD')}.mid(0, nFingerprints);
        CTavrinDoc doc;
        doc.m_bSecure = bSecure;
        doc.m_strCharset = charset;
        doc.m_listTrustedFingerprints = fingerprints;
        const QByteArray bytes = Stored(doc);
        // Exact equality shows that the block is appended and leaves the first 28 bytes as they
        // were, so the seven fields stay where they are in a file without a block.
        QCOMPARE(bytes, kDefault + block);

        CTavrinDoc loaded;
        Archive ar(bytes);
        loaded.Serialize(ar);
        QVERIFY(!ar.Failed());
        QCOMPARE(loaded.m_bSecure, bSecure);
        QCOMPARE(loaded.m_strCharset, charset);
        QCOMPARE(loaded.m_listTrustedFingerprints, fingerprints);
        QCOMPARE(loaded.m_strName, QStringLiteral("untitled"));
        QCOMPARE(Stored(loaded), bytes);
    }

    // Bytes after the seven fields that are not a block of ours, or not a
    // whole one, are ignored: the definition opens with default settings.
    void unreadableBlockIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("text") << QByteArray("trailing bytes");
        QTest::newRow("tag only") << QByteArray("TAVX");
        // The field itself is well formed; the version byte 02 alone makes the block unreadable.
        QTest::newRow("later version") << "TAVX" + Hex("02") + Dword(1) + Hex("01 01 01");
        QTest::newRow("cut") << "TAVX" + Hex("01") + Dword(1) + Hex("01 01");
        // The count promises over four billion fields while the data holds one. The loader must
        // stop at the end of the data, and the one good field before it must not take effect
        // either.
        QTest::newRow("count past the end") << "TAVX" + Hex("01") + Dword(0xFFFFFFFF) + Hex("01 01 01");
        // The length uses the four-byte form, whose last byte is the U of "UTF-8". It comes to
        // 0x557FFFFF, about 1.4 billion, with four bytes left to read.
        QTest::newRow("value past the end") << "TAVX" + Hex("01") + Dword(1) + Hex("02 FFFFFFFFFF7F") + "UTF-8";
    }
    void unreadableBlockIsIgnored()
    {
        QFETCH(QByteArray, tail);
        const QByteArray bytes = kDefault + tail;
        CTavrinDoc doc;
        Archive ar(bytes);
        doc.Serialize(ar);
        QVERIFY(!ar.Failed());
        QVERIFY(!doc.m_bSecure);
        QVERIFY(doc.m_strCharset.isEmpty());
        QVERIFY(doc.m_listTrustedFingerprints.isEmpty());
        // Nothing of the ignored tail is kept: storing the document again gives the plain 28
        // bytes.
        QCOMPARE(Stored(doc), kDefault);
    }

    void unknownFieldsOfABlockAreSkipped()
    {
        // Three fields are counted: an unknown type 9, a type 3 value of five bytes, which is too
        // short to be kept as a fingerprint, and a charset. The first two are passed over by their
        // lengths, so the charset after them is still found. "junk" lies beyond the count and is
        // ignored.
        const QByteArray bytes = kDefault + "TAVX" + Hex("01") + Dword(3) + Hex("09") + Str("later") + Hex("03")
            + Str("short") + Hex("02") + Str("UTF-8") + "junk";
        CTavrinDoc doc;
        Archive ar(bytes);
        doc.Serialize(ar);
        QVERIFY(!ar.Failed());
        QCOMPARE(doc.m_strCharset, QStringLiteral("UTF-8"));
        QVERIFY(doc.m_listTrustedFingerprints.isEmpty());
    }

    // A block near the size limit made of nothing but distinct fingerprints
    // (a hostile file) is read in one pass, each kept once.
    void manyFingerprintsAreReadInOnePass()
    {
        QByteArray fields;
        quint32 nFields = 0;
        // A field takes 34 bytes: type, length and 32 of value. With 28 bytes of definition and 9
        // of block header in front, the loop stops after 30839 fields. The running number inside
        // each value makes them distinct.
        for (; kDefault.size() + 9 + fields.size() + 34 < 1024 * 1024; ++nFields)
            fields += Hex("03") + Str(QByteArray(24, 'f') + Dword(nFields) + Dword(0));
        // Repeats the first fingerprint, so the count written below is one more than the number of
        // entries expected in the list.
        fields += Hex("03") + Str(QByteArray(24, 'f') + Dword(0) + Dword(0));
        const QByteArray bytes = kDefault + "TAVX" + Hex("01") + Dword(nFields + 1) + fields;
        CTavrinDoc doc;
        Archive ar(bytes);
        doc.Serialize(ar);
        QVERIFY(!ar.Failed());
        QCOMPARE(doc.m_listTrustedFingerprints.size(), qsizetype(nFields));
        // The last entry is still the final distinct value, so the repeat was dropped and did not
        // move its earlier copy to the end.
        QCOMPARE(doc.m_listTrustedFingerprints.last(), QByteArray(24, 'f') + Dword(nFields - 1) + Dword(0));
    }

    void bytesAfterTheLastFieldAreIgnoredAndDropped()
    {
        const QString strPath = WriteFile("tail.mud", kDefault + "trailing bytes");
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        QVERIFY(doc.OnOpenDocument(strPath));
        QVERIFY(prompter.m_asked.isEmpty());
        // Opening tolerates the extra bytes without a message, but they are not carried along:
        // saving to the same path writes the 28 bytes alone.
        QVERIFY(doc.OnSaveDocument(strPath));
        QCOMPARE(ReadFile(strPath), kDefault);
    }

    void cutFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray full = FullDefinition();
        // Every proper prefix of the 66 bytes is a row, from the empty file to one that lacks a
        // single byte of the last field. Cuts inside a prefix, a string or an integer are thus all
        // covered.
        for (qsizetype n = 0; n < full.size(); ++n)
            QTest::addRow("cut at %d", int(n)) << full.left(n);
        // After FF FFFF the four length bytes give 0xFFFFFFF0, with one byte of text behind them.
        // The length must be compared with what is left before anything is allocated or copied.
        QTest::newRow("length past the end") << Hex("FFFFFFF0FFFFFF 41");
        // After the wide marker the last length byte is the final 41, so the count is 0x417FFFFF
        // units with no text left. At two bytes a unit that is more than a signed 32-bit size can
        // hold.
        QTest::newRow("wide length past the end") << Hex("FFFEFFFFFFFFFFFF7F 41");
        // A wide marker may introduce a length, not another marker. The rest of the definition is
        // complete, so the doubled marker is the sole reason to refuse it.
        QTest::newRow("two wide markers") << Hex("FFFEFFFFFEFF0141") + kDefault.mid(9);
    }
    void cutFileIsRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString strPath = WriteFile("cut.mud", bytes);
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        QVERIFY(!doc.OnOpenDocument(strPath));
        QCOMPARE(prompter.m_asked, QStringList{QStringLiteral("Unexpected file format.")});
        // The format is checked before credentials are looked up, so a broken file never leads to
        // a request to the store.
        QCOMPARE(store.m_nReads, 0);
    }

    void passwordNeverReachesTheFile()
    {
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        doc.m_strPersona = QStringLiteral("wizard");
        doc.m_strHostName = QStringLiteral("localhost");
        doc.m_nPort = 4201;
        doc.m_strPassword = QStringLiteral("potrzebie");
        const QString strPath = m_dir.filePath("secret.mud");
        QVERIFY(doc.OnSaveDocument(strPath));
        const QByteArray bytes = ReadFile(strPath);
        QVERIFY(!bytes.contains("potrzebie"));
        // Compares the whole file, not just the absence of the password: its field is still there
        // as a zero length, which keeps the later fields in place.
        QCOMPARE(bytes, Str("untitled") + Str("localhost") + Dword(4201) + Str("wizard") + Str("")
                            + Str("") + Dword(0));
        QCOMPARE(store.m_secrets.value("wizard@localhost:4201"), QStringLiteral("potrzebie"));

        CTavrinDoc reopened;
        QVERIFY(reopened.OnOpenDocument(strPath));
        // The file holds no password, so the text must have come back from the store under the key
        // that the save used.
        QCOMPARE(reopened.m_strPassword, QStringLiteral("potrzebie"));
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void clearTextPasswordMovesToTheStore()
    {
        const QByteArray bytes = Str("Old") + Str("mud.example.org") + Dword(23) + Str("Bob")
            + Str("hunter2") + Str("") + Dword(0);
        const QString strPath = WriteFile("old.mud", bytes);
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        QVERIFY(doc.OnOpenDocument(strPath));
        QCOMPARE(doc.m_strPassword, QStringLiteral("hunter2"));
        // A password found in the file is used as it is, without asking the store. The move
        // happens on the save below, which empties the field in the file and files the secret
        // under persona, host and port.
        QCOMPARE(store.m_nReads, 0);
        QVERIFY(doc.OnSaveDocument(strPath));
        QVERIFY(!ReadFile(strPath).contains("hunter2"));
        QCOMPARE(store.m_secrets.value("Bob@mud.example.org:23"), QStringLiteral("hunter2"));

        CTavrinDoc reopened;
        QVERIFY(reopened.OnOpenDocument(strPath));
        QCOMPARE(reopened.m_strPassword, QStringLiteral("hunter2"));
    }

    void unreachableStoreOnSaveSavesTheRest()
    {
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        store.m_bAvailable = false;
        CTavrinDoc doc;
        doc.m_strName = QStringLiteral("Keep");
        doc.m_strPassword = QStringLiteral("potrzebie");
        doc.m_bChanged = true;
        const QString strPath = m_dir.filePath("nostore.mud");
        QVERIFY(doc.OnSaveDocument(strPath));
        QCOMPARE(prompter.m_asked, QStringList{LoadString(IDS_CREDENTIALS_NOT_SAVED)});
        // The save counts as done even though the password was not stored: the user gets one
        // message, and the document is no longer marked as changed.
        QVERIFY(!doc.m_bChanged);
        QVERIFY(ReadFile(strPath).startsWith(Str("Keep")));
        QVERIFY(!ReadFile(strPath).contains("potrzebie"));
    }

    void unreachableStoreOnOpenIsToldOncePerRun()
    {
        const QString strPath = WriteFile("plain.mud", kDefault);
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        store.m_bAvailable = false;
        CTavrinDoc first;
        QVERIFY(first.OnOpenDocument(strPath));
        CTavrinDoc second;
        QVERIFY(second.OnOpenDocument(strPath));
        // Two documents, one message: the second open stays quiet, so what the user has been told
        // is not remembered per document.
        QCOMPARE(prompter.m_asked, QStringList{LoadString(IDS_CREDENTIALS_UNAVAILABLE)});

        // With the password unknown, a save must not wipe what the store may hold.
        store.m_bAvailable = true;
        // The first document was opened while the store was out of reach, so its empty password
        // means unknown, not cleared. The entry is added behind its back and must survive the
        // save.
        store.m_secrets.insert(first.CredentialKey(), QStringLiteral("kept"));
        QVERIFY(first.OnSaveDocument(strPath));
        QCOMPARE(store.m_secrets.value(first.CredentialKey()), QStringLiteral("kept"));
    }

    void clearedPasswordLeavesTheStore()
    {
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        // Unlike a document opened while the store was unreachable, a new one has an empty
        // password that is known to be empty. Saving it removes the entry filed under its key.
        store.m_secrets.insert(doc.CredentialKey(), QStringLiteral("stale"));
        QVERIFY(doc.OnSaveDocument(m_dir.filePath("cleared.mud")));
        QVERIFY(store.m_secrets.isEmpty());
    }

    void titleIsTheStoredName()
    {
        QByteArray bytes = FullDefinition();
        // Takes off the last four bytes, the auto-connect value of 1, so that 0 can be put in its
        // place.
        bytes.chop(4);
        const QString strPath = WriteFile("some-file-name.mud", bytes + Dword(0));
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        QVERIFY(doc.OnOpenDocument(strPath));
        // Setting the path comes after the open and must not replace the title with the file's
        // name, nor mark the document as changed.
        doc.SetPathName(strPath);
        QCOMPARE(doc.GetTitle(), QStringLiteral("Dark Keep"));
        QVERIFY(!doc.m_bChanged);
    }

    void missingFileIsReportedByName()
    {
        ScriptedPrompter prompter;
        CTavrinDoc doc;
        QVERIFY(!doc.OnOpenDocument(m_dir.filePath("absent.mud")));
        QCOMPARE(prompter.m_asked,
                 QStringList{QStringLiteral("absent.mud\nCannot find this file.\n"
                                            "Please verify that the correct path and file name are given.")});
    }

    void saveIntoMissingFolderFails()
    {
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        doc.m_bChanged = true;
        QVERIFY(!doc.OnSaveDocument(m_dir.filePath("no/such/folder/x.mud")));
        QCOMPARE(prompter.m_asked.size(), 1);
        QVERIFY(prompter.m_asked.first().startsWith(QStringLiteral("x.mud\nCannot find this file.")));
        // After a failed save the document stays marked as changed, so a later close still asks
        // about the edits.
        QVERIFY(doc.m_bChanged);
    }

    void failedSaveLeavesTheOldFileWhole_data()
    {
        QTest::addColumn<int>("nConnectLength");
        QTest::addColumn<int>("nLimit");
        // A definition smaller than a write buffer fails only when the buffer
        // is flushed; one larger fails in the write itself.
        QTest::newRow("small") << 30 << 16;
        // The small definition comes to 58 bytes against a limit of 16, the large one to over 64
        // KiB against 4096. Both must fail in the same way for the caller.
        QTest::newRow("large") << 64 * 1024 << 4096;
    }
    void failedSaveLeavesTheOldFileWhole()
    {
        QFETCH(int, nConnectLength);
        QFETCH(int, nLimit);
        // A file-size limit makes the write fail the way a full disk would,
        // and works for root too.
        const QString strPath = WriteFile("keep.mud", kDefault);
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        doc.m_strConnectString = QString(nConnectLength, QLatin1Char('x'));
        doc.m_bChanged = true;
        FileSizeLimit limit{rlim_t(nLimit)};
        const bool bSaved = doc.OnSaveDocument(strPath);
        // The limit holds for the whole process, so it is lifted before the checks, which may
        // write to the test log. The result is kept in a variable for that reason.
        limit.Lift();
        QVERIFY(!bSaved);
        QVERIFY(doc.m_bChanged);
        QCOMPARE(ReadFile(strPath), kDefault);
        QCOMPARE(prompter.m_asked, QStringList{QStringLiteral("An unexpected error occurred while writing keep.mud.")});
        // Hidden files are listed too, so a temporary file left beside the target by the failed
        // save would show up here.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter("keep"), QStringList{"keep.mud"});
    }

    // The causes a failed write or read reports, by the system's error number
    // (root passes every permission check, so these are met through the mapping).
    void systemErrorMessages_data()
    {
        QTest::addColumn<int>("nErrno");
        QTest::addColumn<bool>("bWrite");
        QTest::addColumn<QString>("message");
        const QString strAccessWrite = "Unable to write to a.mud, it is read-only or opened by someone else.";
        QTest::newRow("permission, writing") << EACCES << true << strAccessWrite;
        QTest::newRow("not permitted, writing") << EPERM << true << strAccessWrite;
        QTest::newRow("read-only file system") << EROFS << true << strAccessWrite;
        QTest::newRow("permission, reading") << EACCES << false
                                             << "Unable to read from a.mud, it is opened by someone else.";
        QTest::newRow("disk full") << ENOSPC << true << "Destination disk drive is full.";
        QTest::newRow("quota") << EDQUOT << true << "Destination disk drive is full.";
        QTest::newRow("too large") << EFBIG << true << "An unexpected error occurred while writing a.mud.";
        QTest::newRow("device") << EIO << false << "An unexpected error occurred while reading a.mud.";
        QTest::newRow("no folder") << ENOENT << true
                                   << "a.mud\nCannot find this file.\nPlease verify that the correct path and file name are given.";
    }
    void systemErrorMessages()
    {
        QFETCH(int, nErrno);
        QFETCH(bool, bWrite);
        QFETCH(QString, message);
        const FileOperation op = bWrite ? FileOperation::Write : FileOperation::Read;
        const std::optional<FileFailure> failure = ClassifyErrno(nErrno, op);
        QVERIFY(failure);
        // Although a full path is passed in, the messages name just "a.mud". The failure and the
        // operation together choose the text: EACCES reads differently for reading and for
        // writing.
        QCOMPARE(FileFailureMessage(*failure, op, QStringLiteral("/some/folder/a.mud")), message);
    }

    void onlyASmallRegularFileIsRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder") << QString();
        QTest::newRow("device") << QStringLiteral("/dev/null");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("over 1 MiB") << QStringLiteral("huge.mud");
    }
    void onlyASmallRegularFileIsRead()
    {
        QFETCH(QString, path);
        QString strPath = path.startsWith(QLatin1Char('/')) ? path : m_dir.filePath(path);
        if (path == QLatin1String("fifo")) {
            // The folder is shared by the whole run, and mkfifo fails if the name already exists,
            // so any earlier entry is removed first.
            QFile::remove(strPath);
            QCOMPARE(::mkfifo(QFile::encodeName(strPath).constData(), 0600), 0);
        } else if (path == QLatin1String("huge.mud")) {
            // Sparse, and a definition in its first bytes: only its size is wrong.
            WriteFile(path, kDefault);
            QVERIFY(QFile::resize(strPath, 1024 * 1024 + 1));
        } else if (path.isEmpty()) {
            strPath = m_dir.path();
        }
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        // A FIFO with no writer would hold an ordinary open for good.
        QVERIFY(!doc.OnOpenDocument(strPath));
        // An empty regular file gets "Unexpected file format." instead. This message for
        // /dev/null, which also reads as empty, shows that the kind of file is checked before its
        // content.
        QCOMPARE(prompter.m_asked, QStringList{QStringLiteral("Failed to open document.")});
        QCOMPARE(store.m_nReads, 0);
    }

    void aMebibyteFileOpens()
    {
        const QString strPath = WriteFile("big.mud", kDefault);
        // Exactly 1 MiB is still allowed, one byte below the size refused above. The zeros added
        // after the 28 bytes do not form a settings block, so they are ignored.
        QVERIFY(QFile::resize(strPath, 1024 * 1024));
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        QVERIFY(doc.OnOpenDocument(strPath));
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void fileErrorMessages_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("bWrite");
        QTest::addColumn<QString>("message");
        QTest::newRow("disk full") << int(QFileDevice::ResourceError) << true << "Destination disk drive is full.";
        QTest::newRow("access, reading") << int(QFileDevice::PermissionsError) << false
                                         << "Unable to read from a.mud, it is opened by someone else.";
        QTest::newRow("access, writing") << int(QFileDevice::PermissionsError) << true
                                         << "Unable to write to a.mud, it is read-only or opened by someone else.";
        QTest::newRow("io, reading") << int(QFileDevice::ReadError) << false
                                     << "An unexpected error occurred while reading a.mud.";
        QTest::newRow("io, writing") << int(QFileDevice::WriteError) << true
                                     << "An unexpected error occurred while writing a.mud.";
        QTest::newRow("other, reading") << int(QFileDevice::UnspecifiedError) << false << "Failed to open document.";
        QTest::newRow("other, writing") << int(QFileDevice::UnspecifiedError) << true << "Failed to save document.";
    }
    void fileErrorMessages()
    {
        QFETCH(int, error);
        QFETCH(bool, bWrite);
        QFETCH(QString, message);
        const FileOperation op = bWrite ? FileOperation::Write : FileOperation::Read;
        const QString strPath = QStringLiteral("/some/folder/a.mud");
        // The error travels through the table as an int and is cast back here. Errors without a
        // message of their own fall back to "Failed to open document." or "Failed to save
        // document.", depending on the operation.
        QCOMPARE(FileFailureMessage(ClassifyFileError(QFileDevice::FileError(error), op, strPath), op, strPath), message);
    }

    void saveIntoAFolderPathIsAnInvalidName()
    {
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        CTavrinDoc doc;
        QVERIFY(!doc.OnSaveDocument(m_dir.path()));
        QCOMPARE(prompter.m_asked, QStringList{QStringLiteral("Invalid filename.")});
    }

    void saveModifiedAsks_data()
    {
        QTest::addColumn<bool>("bChanged");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("bMayClose");
        QTest::addColumn<bool>("bAsked");
        // Cancel is scripted although no question is expected: if the document did ask, the close
        // would be refused and the row would fail.
        QTest::newRow("unchanged") << false << int(Prompter::Answer::Cancel) << true << false;
        QTest::newRow("no") << true << int(Prompter::Answer::No) << true << true;
        QTest::newRow("cancel") << true << int(Prompter::Answer::Cancel) << false << true;
    }
    void saveModifiedAsks()
    {
        QFETCH(bool, bChanged);
        QFETCH(int, answer);
        QFETCH(bool, bMayClose);
        QFETCH(bool, bAsked);
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer(answer));
        CTavrinDoc doc;
        doc.m_bChanged = bChanged;
        QCOMPARE(doc.SaveModified(), bMayClose);
        QCOMPARE(!prompter.m_asked.isEmpty(), bAsked);
        if (bAsked)
            QCOMPARE(prompter.m_asked.first(), LoadString(IDP_ASK_TO_SAVE));
        // No row answers Yes, so none may get as far as proposing a file name.
        QVERIFY(prompter.m_proposed.isEmpty());
    }

    void saveModifiedYesSavesAsNewFile()
    {
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        prompter.Reply(Prompter::Answer::Yes);
        const QString strPath = m_dir.filePath("Dark.MUD");
        prompter.SaveAs(strPath);
        CTavrinDoc doc;
        doc.m_strName = QStringLiteral("Dark Keep");
        // The null title is set after the name. The checks below expect "Dark Keep", so the title
        // then follows the stored name, as does the proposed file name.
        doc.SetTitle(QString());
        doc.m_bChanged = true;
        QVERIFY(doc.SaveModified());
        QCOMPARE(prompter.m_proposed, QStringList{QStringLiteral("Dark.MUD")});
        QVERIFY(!doc.m_bChanged);
        // The document takes on the chosen path, but its title stays the stored name and does not
        // become "Dark.MUD".
        QCOMPARE(doc.GetPathName(), strPath);
        QCOMPARE(doc.GetTitle(), QStringLiteral("Dark Keep"));
        QVERIFY(ReadFile(strPath).startsWith(Str("Dark Keep")));
    }

    void saveModifiedYesThenCancelledNameKeepsTheDocument()
    {
        ScriptedPrompter prompter;
        // Yes is scripted but no file name is, so the name prompt ends as a cancel. SaveModified
        // must then refuse the close, or the edits would be lost after the user asked to keep
        // them.
        prompter.Reply(Prompter::Answer::Yes);
        CTavrinDoc doc;
        doc.m_bChanged = true;
        QVERIFY(!doc.SaveModified());
        QVERIFY(doc.m_bChanged);
    }

    void proposedFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        // The proposal is the title up to the first space, # or slash, cut to eight characters,
        // with .MUD added. "Dark Keep" stops at the space, "Abcdefghij" loses its last two
        // letters, and "untitled" just fits.
        QTest::newRow("space") << "Dark Keep" << "Dark.MUD";
        QTest::newRow("eight") << "Abcdefghij" << "Abcdefgh.MUD";
        QTest::newRow("hash") << "a#b" << "a.MUD";
        QTest::newRow("slash") << "x/y" << "x.MUD";
        QTest::newRow("default") << "untitled" << "untitled.MUD";
    }
    void proposedFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        CTavrinDoc doc;
        doc.m_strName = title;
        doc.SetTitle(QString());
        QCOMPARE(doc.ProposedFileName(), proposed);
    }
};

// Runs under a QCoreApplication, without widgets or a display, so code reached from these tests
// must put its questions through the prompter and not open a dialog.
QTEST_GUILESS_MAIN(TestMudFile)
#include "tst_mudfile.moc"
