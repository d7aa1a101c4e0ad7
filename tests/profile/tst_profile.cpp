// The profile file keeps its sections and keys verbatim.

#include "framework/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        QFile::remove(Profile::FilePath());
    }

    void missingFileGivesDefaults()
    {
        QCOMPARE(Profile::FilePath(), m_dir.filePath("tavrin.ini"));
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 1), 1);
        QCOMPARE(Profile::GetProfileString("Recent File List", "File1"), QString());
    }

    void sectionsAndKeysStayVerbatim()
    {
        QVERIFY(Profile::WriteProfileString("Recent File List", "File1", "/home/me/Dark Keep.mud"));
        QVERIFY(Profile::WriteProfileInt("Preferences", "WordWrap", 0));
        QFile file(Profile::FilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("[Recent File List]\nFile1=/home/me/Dark Keep.mud\n"), text.constData());
        QVERIFY2(text.contains("[Preferences]\nWordWrap=0\n"), text.constData());
        QCOMPARE(Profile::GetProfileString("Recent File List", "File1"), QStringLiteral("/home/me/Dark Keep.mud"));
    }

    void handWrittenFileIsRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("wordWrap");
        QTest::newRow("zero") << QByteArray("[Preferences]\nWordWrap=0\n") << 0;
        QTest::newRow("five") << QByteArray("; comment\n[Preferences]\r\nWordWrap = 5\r\n") << 5;
        QTest::newRow("not a number") << QByteArray("[Preferences]\nWordWrap=yes\n") << 1;
        QTest::newRow("other section") << QByteArray("[Settings]\nWordWrap=0\n") << 1;
    }
    void handWrittenFileIsRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, wordWrap);
        QFile file(Profile::FilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QCOMPARE(Profile::GetProfileInt("Preferences", "WordWrap", 1), wordWrap);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
