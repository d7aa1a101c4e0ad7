// The word-wrap preference: read at start-up, flipped and written at once.

#include "app/TavrinApp.h"
#include "framework/CmdUI.h"
#include "framework/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A test here goes through the file on disk: it writes a profile, has a new CTavrinApp load it,
// and reads the file back after the toggle. The getters and the menu state are compared with what
// was written.
class TestWordWrap : public QObject
{
    Q_OBJECT

private:
    void WriteProfile(const QByteArray& text)
    {
        QFile file(Profile::FilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A file that cannot be opened reads as empty, so a check that needs text in it fails with an
    // empty message.
    QByteArray ReadProfile() const
    {
        QFile file(Profile::FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        // The variable is set before the path is asked for below. The directory is shared by all
        // the tests, so a profile left by the previous row must go first.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        QFile::remove(Profile::FilePath());
    }

    void storedValue_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("bChecked");
        QTest::addColumn<QByteArray>("afterToggle");
        QTest::newRow("no profile") << QByteArray() << true << QByteArray("WordWrap=0");
        QTest::newRow("off") << QByteArray("[Preferences]\nWordWrap=0\n") << false << QByteArray("WordWrap=1");
        // A stored 5 counts as on, so the toggle writes 0 and not 4 or 5.
        QTest::newRow("five") << QByteArray("[Preferences]\nWordWrap=5\n") << true << QByteArray("WordWrap=0");
    }
    void storedValue()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, bChecked);
        QFETCH(QByteArray, afterToggle);
        if (!profile.isEmpty())
            WriteProfile(profile);
        CTavrinApp app;
        app.LoadPreferences();
        CmdUI cmdUI;
        app.OnUpdateViewWordWrap(&cmdUI);
        // The -1 makes the row fail if the handler never sets a check mark.
        QCOMPARE(cmdUI.m_nCheck.value_or(-1), bChecked ? 1 : 0);
        QCOMPARE(app.GetWordWrap(), bChecked);
        app.OnViewWordWrap();
        QVERIFY2(ReadProfile().contains("[Preferences]\n" + afterToggle + "\n"), ReadProfile().constData());
        QCOMPARE(app.GetWordWrap(), !bChecked);
    }

    void scrollBackCountsThousandsOfLines()
    {
        // The stored number counts thousands: 2 becomes 2000 lines, while 50000 holds until the
        // preferences are loaded.
        WriteProfile("[Preferences]\nScrollBackSize=2\n");
        CTavrinApp app;
        QCOMPARE(app.GetScrollBackLines(), 50000);
        app.LoadPreferences();
        QCOMPARE(app.GetScrollBackLines(), 2000);
        QVERIFY(!ReadProfile().contains("WordWrap"));
    }
};

QTEST_MAIN(TestWordWrap)
#include "tst_wordwrap.moc"
