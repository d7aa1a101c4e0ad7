// The command history of one definition: which lines it keeps, and its file.

#include "session/CommandHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The tests drive history objects directly, without a session. A second object given the same path
// plays the part of the next program run.
class TestCommandHistory : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run. init empties it, so files do not pass from one test to the
    // next.
    QTemporaryDir m_dir;
    QString Path(const QString& strName = QStringLiteral("h.json")) const { return m_dir.filePath(strName); }
    static QByteArray Read(const QString& strPath)
    {
        QFile file(strPath);
        // A file that cannot be opened reads as empty. A check that some text is absent therefore
        // means something only once the file is known to exist.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool WriteFile(const QString& strPath, const QByteArray& bytes)
    {
        QFile file(strPath);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private slots:
    void init()
    {
        // This removes the folder itself too, so it is made again under the same path.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void keepsLines_data()
    {
        QTest::addColumn<int>("nMax");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("in order") << 10 << QStringList{"n", "e", "look"} << QStringList{"n", "e", "look"};
        // Only a repeat of the line just before is dropped. Of n, n, e, n, n the second and the
        // fifth go, while the n after e stays.
        QTest::newRow("repeat kept once") << 10 << QStringList{"n", "n", "e", "n", "n"} << QStringList{"n", "e", "n"};
        // The empty line between them does not separate the two n, so the second still counts as a
        // repeat.
        QTest::newRow("empty not kept") << 10 << QStringList{"", "n", "", "n"} << QStringList{"n"};
        QTest::newRow("oldest go") << 2 << QStringList{"a", "b", "c"} << QStringList{"b", "c"};
        QTest::newRow("size 0 keeps none") << 0 << QStringList{"a"} << QStringList{};
        QTest::newRow("case and spaces count") << 10 << QStringList{"Look", "look", "look "}
                                               << QStringList{"Look", "look", "look "};
    }
    void keepsLines()
    {
        QFETCH(int, nMax);
        QFETCH(QStringList, added);
        QFETCH(QStringList, kept);
        CommandHistory history;
        // The limit is set first, so the rows test trimming as lines come in. Lowering it
        // afterwards is tested in survivesARestart.
        history.SetMaxLines(nMax);
        for (const QString& strLine : added)
            history.Add(strLine);
        QCOMPARE(history.GetLines(), kept);
    }

    void findsBackwards()
    {
        CommandHistory history;
        for (const char* pszLine : {"say hello", "north", "Say bye", "look"})
            history.Add(QString::fromLatin1(pszLine));
        // The search starts at the line before the given index. The lines are numbered 0 to 3, so
        // from 4 it finds Say bye at 2, whatever its case, from 2 it finds say hello at 0, and
        // from 0 nothing is left and the result is -1.
        QCOMPARE(history.FindBackward(QStringLiteral("say"), history.GetCount()), 2);
        QCOMPARE(history.FindBackward(QStringLiteral("say"), 2), 0);
        QCOMPARE(history.FindBackward(QStringLiteral("say"), 0), -1);
        QCOMPARE(history.FindBackward(QStringLiteral("xyzzy"), history.GetCount()), -1);
    }

    void survivesARestart()
    {
        // Neither folder exists yet, so the write has to create both.
        const QString strPath = Path(QStringLiteral("sub/folder/h.json"));
        {
            CommandHistory history;
            history.SetFilePath(strPath);
            history.Add(QStringLiteral("north"));
            // Quotes, a line break inside a command and characters beyond Latin-1 have to come
            // back from the file unchanged.
            history.Add(QStringLiteral("say \"hi\"\r\nsecond line"));
            history.Add(QStringLiteral("\u00e9t\u00e9 \u2603"));
            // Written within a second, without a flush.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(strPath), 3000);
            // The scope ends right after this, before the next timed write is due, so the line
            // reaches the file only if destruction writes what is pending.
            history.Add(QStringLiteral("last"));
        }
        CommandHistory again;
        again.SetFilePath(strPath);
        QCOMPARE(again.GetLines(), (QStringList{"north", "say \"hi\"\r\nsecond line", "\u00e9t\u00e9 \u2603", "last"}));
        // A smaller limit keeps the newest.
        again.SetMaxLines(2);
        QCOMPARE(again.GetLines(), (QStringList{"\u00e9t\u00e9 \u2603", "last"}));
    }

    void writesAtMostOncePerSecond()
    {
        CommandHistory history;
        history.SetFilePath(Path());
        history.Add(QStringLiteral("one"));
        // Adding only schedules the write, and no event loop has run since.
        QVERIFY(!QFile::exists(Path()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path()), 3000);
        history.Add(QStringLiteral("two"));
        // 300 ms is well within the second between writes, so the new line still has to be
        // waiting. Flush then writes it without the wait.
        QTest::qWait(300);
        QVERIFY(!Read(Path()).contains("two"));
        QVERIFY(history.Flush());
        QVERIFY(Read(Path()).contains("two"));
    }

    void unreadableFileGivesAnEmptyHistory_data()
    {
        // A file is taken whole or not at all. In the row with the number 7, the valid line a
        // before it is dropped too, and valid JSON without the format entry is refused.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\xff not json");
        QTest::newRow("cut short") << QByteArray(R"({"format":"tavrin-history","lines":["a",)");
        QTest::newRow("not ours") << QByteArray(R"({"lines":["a","b"]})");
        QTest::newRow("not text") << QByteArray(R"({"format":"tavrin-history","lines":["a",7]})");
        QTest::newRow("array") << QByteArray(R"(["a","b"])");
        QTest::newRow("empty") << QByteArray();
    }
    void unreadableFileGivesAnEmptyHistory()
    {
        QFETCH(QByteArray, content);
        QVERIFY(WriteFile(Path(), content));
        CommandHistory history;
        history.SetFilePath(Path());
        QCOMPARE(history.GetCount(), 0);
        // After refusing the file the history still has to work, and its next write replaces the
        // bad content.
        history.Add(QStringLiteral("fresh"));
        QVERIFY(history.Flush());
        CommandHistory again;
        again.SetFilePath(Path());
        QCOMPARE(again.GetLines(), QStringList{"fresh"});
    }

    void failedWriteKeepsTheLines()
    {
        // A folder where the file should be: neither read nor replaced.
        QVERIFY(QDir().mkpath(Path()));
        CommandHistory history;
        history.SetFilePath(Path());
        QCOMPARE(history.GetCount(), 0);
        history.Add(QStringLiteral("kept"));
        QVERIFY(!history.Flush());
        QVERIFY(QFileInfo(Path()).isDir());
        QCOMPARE(history.GetLines(), QStringList{"kept"});
        // The failed write must leave nothing else behind, such as a temporary file beside the
        // folder.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"h.json"});
    }

    void movingToAnotherFile()
    {
        CommandHistory history;
        history.SetFilePath(Path(QStringLiteral("a.json")));
        history.Add(QStringLiteral("for a"));
        // No file for the new key yet: the lines go along to it.
        history.SetFilePath(Path(QStringLiteral("b.json")));
        QCOMPARE(history.GetLines(), QStringList{"for a"});
        history.Add(QStringLiteral("for b"));
        // A file that is there is that key's history.
        history.SetFilePath(Path(QStringLiteral("a.json")));
        // The test did not flush, so finding the line in a.json shows that pending lines are
        // written to the old file before the path changes. The line for b stays out of it.
        QCOMPARE(history.GetLines(), QStringList{"for a"});
        CommandHistory check;
        check.SetFilePath(Path(QStringLiteral("b.json")));
        QCOMPARE(check.GetLines(), (QStringList{"for a", "for b"}));
    }

    // The history holds what the user typed: a file made for it is the
    // user's alone.
    void fileIsPrivate()
    {
        CommandHistory history;
        history.SetFilePath(Path());
        history.Add(QStringLiteral("page bob meet at the gate"));
        QVERIFY(history.Flush());
        // The test runs as the owner of the file, so the user flags come along with the owner
        // flags. The comparison is exact, and any right for group or others fails it.
        QCOMPARE(QFile::permissions(Path()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void fileNamedAfterTheKey()
    {
        // The same key has to give the same name each time, or a history would not be found again.
        // A different port alone is a different key.
        const QString strA = CommandHistory::FileForKey(QStringLiteral("bob@host:4000"));
        QCOMPARE(strA, CommandHistory::FileForKey(QStringLiteral("bob@host:4000")));
        QVERIFY(strA != CommandHistory::FileForKey(QStringLiteral("bob@host:4001")));
        // The name of the file must not show who plays where.
        QVERIFY(!strA.contains(QLatin1String("bob")) && !strA.contains(QLatin1String("host")));
    }
};

// No widgets are needed, but the delayed write needs the event loop of a core application.
QTEST_GUILESS_MAIN(TestCommandHistory)
#include "tst_commandhistory.moc"
