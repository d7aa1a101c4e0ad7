// The profile file: sections and keys verbatim, values that cannot break
// their line, the rest of the file kept as it was, and nothing but a regular
// file of sane size read or written.

#include "framework/Profile.h"
#include "framework/RecentFileList.h"
#include "tests/fixtures/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file. No text mode is set,
// so CR LF pairs arrive unchanged for the byte comparisons.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates whatever was there, so each test states the complete starting content of its profile.
bool WriteAll(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestProfile : public QObject
{
    Q_OBJECT

private:
    // One folder serves all the tests and goes away with the test object. init() empties it
    // between them.
    QTemporaryDir m_dir;

    QString Path() const { return Profile::FilePath(); }

private slots:
    // QTest calls this before every test function and again before every data row, so no row sees
    // the profile of the one before.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before the first Profile call of a test, so that the profile path lies in
        // the temporary folder and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        // QDir::System is needed to list the FIFOs, device nodes and dangling links that
        // notARegularFileIsLeftAlone() leaves behind. Without it they would still be in the way of
        // the next row.
        for (const QString& strName : QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            const QString strPath = m_dir.filePath(strName);
            // isDir() follows links, so a link to a folder must be told apart here: it is removed
            // as a link, and the folder it points to is not emptied through it.
            if (QFileInfo(strPath).isDir() && !QFileInfo(strPath).isSymLink())
                QDir(strPath).removeRecursively();
            else
                QFile::remove(strPath);
        }
    }

    void missingFileGivesDefaults()
    {
        QCOMPARE(Path(), m_dir.filePath("tavrin.ini"));
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 1), 1);
        QCOMPARE(Profile::GetProfileString("Recent File List", "File1"), QString());
    }

    void sectionsAndKeysStayVerbatim()
    {
        QVERIFY(Profile::WriteProfileString("Recent File List", "File1", "/home/me/Dark Keep.mud"));
        QVERIFY(Profile::WriteProfileInt("Preferences", "WordWrap", 0));
        QVERIFY(Profile::WriteProfileString("Recent File List", "File2", ""));
        // File2 was written last but lands in its own section, right behind File1. A new section
        // is set off by one blank line.
        QCOMPARE(ReadAll(Path()),
                 QByteArray("[Recent File List]\nFile1=/home/me/Dark Keep.mud\nFile2=\n\n[Preferences]\nWordWrap=0\n"));
        QCOMPARE(Profile::GetProfileString("Recent File List", "File1"), QStringLiteral("/home/me/Dark Keep.mud"));
        // A key that is present with an empty value gives the empty value; the default is only for
        // a missing key.
        QCOMPARE(Profile::GetProfileString("Recent File List", "File2", "none"), QString(""));
    }

    void handWrittenFileIsRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("wordWrap");
        QTest::newRow("zero") << QByteArray("[Preferences]\nWordWrap=0\n") << 0;
        // Blanks around the equals sign and the CR before the line feed do not belong to the key
        // or the value.
        QTest::newRow("five") << QByteArray("; comment\n[Preferences]\r\nWordWrap = 5\r\n") << 5;
        QTest::newRow("not a number") << QByteArray("[Preferences]\nWordWrap=yes\n") << 1;
        QTest::newRow("other section") << QByteArray("[Settings]\nWordWrap=0\n") << 1;
        // The section occurs twice, so a reader that stopped at the first match would return 0.
        // The last line also has no line feed and must count all the same.
        QTest::newRow("last one counts") << QByteArray("[Preferences]\nWordWrap=0\n[Preferences]\nWordWrap=3") << 3;
    }
    void handWrittenFileIsRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, wordWrap);
        QVERIFY(WriteAll(Path(), text));
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 1), wordWrap);
    }

    // A file name is outside text: none of its characters may end its line.
    void valuesCannotBreakTheirLine_data()
    {
        QTest::addColumn<QString>("strValue");
        QTest::newRow("line feed") << QStringLiteral("/tmp/x\n[Preferences]\nWordWrap=0\n");
        QTest::newRow("carriage return") << QStringLiteral("/tmp/x\r[Preferences]\rWordWrap=0");
        QTest::newRow("other controls") << QStringLiteral("/tmp/\t\x0b\x0c\x1b[1m\x7f.mud");
        QTest::newRow("unicode separators") << QString::fromUtf16(u"/tmp/x\u0085[Preferences]\u2028WordWrap=0\u2029");
        // Parts that look like escapes, such as \x41, must come back as these four characters and
        // not as the letter A. The backslash at the end must survive too.
        QTest::newRow("backslashes") << QStringLiteral("C:\\games\\new\\x41\\u0041\\");
        // Reading trims the blanks around a hand-written value, so blanks that belong to the value
        // need protection when it is written.
        QTest::newRow("blanks at the ends") << QStringLiteral("  /tmp/x.mud ");
        QTest::newRow("non-ASCII") << QStringLiteral("/home/me/Zürich – Länder.mud");
        // Half of a surrogate pair has no UTF-8 form, so it would be lost if it were simply
        // encoded with the rest.
        QTest::newRow("lone surrogate") << (QStringLiteral("/tmp/") + QChar(0xD800) + QStringLiteral(".mud"));
    }
    void valuesCannotBreakTheirLine()
    {
        QFETCH(QString, strValue);
        // Written first on purpose: the last entry counts, so a WordWrap=0 line breaking out of
        // the later File1 value would win over this one.
        QVERIFY(Profile::WriteProfileInt("Preferences", "WordWrap", 1));
        QVERIFY(Profile::WriteProfileString("Recent File List", "File1", strValue));
        QCOMPARE(Profile::GetProfileString("Recent File List", "File1"), strValue);
        // The default 7 differs from the stored 1, so a lost entry fails as surely as a changed
        // one.
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 7), 1);
        const QString strText = QString::fromUtf8(ReadAll(Path()));
        QCOMPARE(strText.split(QLatin1Char('\n')).size(), 6); // two headers, two entries, a gap, the end
        for (QChar ch : strText)
            QVERIFY2(ch == u'\n' || (ch >= u' ' && ch != u'\x7f' && ch != QChar(0x85) && ch != QChar(0x2028)
                                     && ch != QChar(0x2029)),
                     qPrintable(QString::number(ch.unicode(), 16)));
    }

    // The file name that once rewrote the preferences.
    void recentFileCannotChangePreferences()
    {
        const QString strPath = QStringLiteral("/tmp/x\n[Preferences]\nWordWrap=0\n.mud");
        RecentFileList list;
        list.Add(strPath);
        RecentFileList reloaded;
        // Nothing but Add() ran before this, so reading the name back also shows that Add() stored
        // the list by itself.
        reloaded.ReadList();
        QCOMPARE(reloaded.GetFiles(), QStringList{strPath});
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 1), 1);
        // What the next start reads: no line of the file comes from the name.
        const QList<QByteArray> lines = ReadAll(Path()).split('\n');
        // Whole lines are compared: the same words may well stand inside the File1 line, where
        // they do no harm.
        QVERIFY(!lines.contains("[Preferences]"));
        QVERIFY(!lines.contains("WordWrap=0"));
    }

    void untouchedLinesStayByteForByte()
    {
        const QByteArray before = "; written by hand\r\n"
                                  "[Preferences]\r\n"
                                  "  WordWrap = 1   ; on\r\n"
                                  "# Font=Courier\r\n"
                                  "\r\n"
                                  "[Someone Else's]\n"
                                  "key=va\\lue with = signs\n"
                                  "junk line\n"
                                  "[Recent File List]\n"
                                  "File1=/a.mud";
        QVERIFY(WriteAll(Path(), before));
        QVERIFY(Profile::WriteProfileInt("Preferences", "WordWrap", 0));
        QVERIFY(Profile::WriteProfileString("Preferences", "Font", "Mono,10"));
        QVERIFY(Profile::WriteProfileString("Recent File List", "File2", "/b.mud"));
        QVERIFY(Profile::WriteProfileInt("Window", "Maximized", 1));
        // The changed WordWrap line loses its indent and trailing comment but keeps CR LF. Font
        // goes in after the last entry of its section with a plain line feed, since the line
        // starting with # does not count as that key. File1 had no line feed at the end of the
        // file and gets one before File2 follows.
        QCOMPARE(ReadAll(Path()), QByteArray("; written by hand\r\n"
                                             "[Preferences]\r\n"
                                             "WordWrap=0\r\n"
                                             "Font=Mono,10\n"
                                             "# Font=Courier\r\n"
                                             "\r\n"
                                             "[Someone Else's]\n"
                                             "key=va\\lue with = signs\n"
                                             "junk line\n"
                                             "[Recent File List]\n"
                                             "File1=/a.mud\n"
                                             "File2=/b.mud\n"
                                             "\n"
                                             "[Window]\n"
                                             "Maximized=1\n"));
    }

    // A profile near the size limit made of nothing but distinct sections
    // (a damaged file) is read and written as fast as any other.
    void manySectionsAreReadInOnePass()
    {
        QByteArray text;
        // Stops at 1,000,000 bytes, under the limit of 1,048,576, with about 111,000 sections.
        // Checking each one against all those before it would take some six billion comparisons.
        for (int i = 0; text.size() < 1000 * 1000; ++i)
            text += "[S" + QByteArray::number(i) + "]\n";
        // Placed last, so the reader has to get past all the other sections to find it.
        text += "[Preferences]\nWordWrap=0\n";
        QVERIFY(WriteAll(Path(), text));
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 1), 0);
        QVERIFY(Profile::WriteProfileInt("Preferences", "WordWrap", 1));
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 0), 1);
    }

    void symlinkIsWrittenThrough()
    {
        const QString strTarget = m_dir.filePath("real/profile.ini");
        QVERIFY(QDir().mkpath(QFileInfo(strTarget).absolutePath()));
        QVERIFY(WriteAll(strTarget, "[Preferences]\nWordWrap=0\n"));
        QVERIFY(QFile::link(strTarget, Path()));
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 1), 0);
        QVERIFY(Profile::WriteProfileInt("Preferences", "WordWrap", 1));
        // Renaming a new file over the profile path would replace the link with a plain file. The
        // link must stay and the new text must appear in its target.
        QVERIFY(QFileInfo(Path()).isSymLink());
        QCOMPARE(QFileInfo(Path()).symLinkTarget(), strTarget);
        QCOMPARE(ReadAll(strTarget), QByteArray("[Preferences]\nWordWrap=1\n"));
    }

    // Returns at once with the defaults, and leaves the thing as it was.
    void notARegularFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("strKind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a FIFO") << "link-fifo";
        QTest::newRow("device") << "device";
        QTest::newRow("link to a device") << "link-device";
        QTest::newRow("folder") << "folder";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("over 1 MiB") << "big";
    }
    void notARegularFileIsLeftAlone()
    {
        QFETCH(QString, strKind);
        const QByteArray other = QFile::encodeName(m_dir.filePath("other"));
        const QByteArray path = QFile::encodeName(Path());
        // Holds a valid WordWrap=0 ahead of the padding. The expected default 1 therefore shows
        // that the content was not used at all, not even its first part.
        const QByteArray big = "[Preferences]\nWordWrap=0\n" + QByteArray(1024 * 1024, ';');
        const bool bLink = strKind.startsWith("link-") || strKind == "dangling";
        // The special file is made at the profile path itself, or at "other" when the path is to
        // be a link. For the dangling link nothing is made there.
        const QByteArray made = bLink ? other : path;
        if (strKind.endsWith("fifo"))
            QCOMPARE(::mkfifo(made.constData(), 0600), 0);
        else if (strKind.endsWith("device") && ::geteuid() == 0)
            QCOMPARE(::mknod(made.constData(), S_IFCHR | 0600, makedev(1, 3)), 0); // as /dev/null
        else if (strKind.endsWith("device"))
            QVERIFY(QFile::link("/dev/null", QString::fromUtf8(made)));
        else if (strKind == "folder")
            QVERIFY(QDir().mkpath(Path()));
        else if (strKind == "big")
            QVERIFY(WriteAll(Path(), big));
        if (bLink)
            QCOMPARE(::symlink(other.constData(), path.constData()), 0);
        struct stat before {};
        // lstat looks at the path itself. stat would follow the link and could not tell whether
        // the link had been replaced.
        QCOMPARE(::lstat(path.constData(), &before), 0);

        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // plain open would hang the test at this call.
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 1), 1);
        QVERIFY(!Profile::WriteProfileInt("Preferences", "WordWrap", 1));

        struct stat after {};
        QCOMPARE(::lstat(path.constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        // The mode includes the file type, and the inode number shows up a replacement even by
        // something of the same type.
        QCOMPARE(after.st_ino, before.st_ino);
        // The target must not have turned into a regular file through the link. The dangling case
        // is left out because lstat would fail on its missing target.
        if (bLink && strKind != "dangling") {
            struct stat target {};
            QCOMPARE(::lstat(other.constData(), &target), 0);
            QVERIFY(!S_ISREG(target.st_mode));
        }
        // An ordinary open for writing would follow the link and create the missing file.
        if (strKind == "dangling")
            QVERIFY(!QFileInfo::exists(QString::fromUtf8(other)));
        // Writing in place would keep both mode and inode, so for this kind the bytes are compared
        // as well.
        if (strKind == "big")
            QCOMPARE(ReadAll(Path()), big);
    }

    // The file system refuses the bytes only when they are flushed: the old
    // profile must stay.
    void failedWriteKeepsTheOldFile()
    {
        const QByteArray before = "[Preferences]\nWordWrap=0\n";
        QVERIFY(WriteAll(Path(), before));
        FileSizeLimit limit(1000);
        QVERIFY(limit.IsSet());
        // 4000 characters cannot fit under the limit of 1000, while the old profile is far below
        // it. The result is kept so that the limit can be lifted before any check runs.
        const bool bWritten = Profile::WriteProfileString("Recent File List", "File1", QString(4000, u'x'));
        limit.Lift();
        QVERIFY(!bWritten);
        QCOMPARE(ReadAll(Path()), before);
        // No half-written helper file may remain beside the profile. Hidden files are listed too,
        // as such a file could have a name starting with a dot.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tavrin.ini"});
    }
};

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
