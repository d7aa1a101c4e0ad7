// What a line becomes before it is sent.

#include "session/TavrinDoc.h"

#include <QTest>

// Feeds lines to a document that is not connected, since expanding needs just its persona and
// password. The rows fix how a percent sign is read, from left to right and once.
class TestOutbound : public QObject
{
    Q_OBJECT

private slots:
    void expandLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("persona") << "%persona" << "Bob";
        QTest::newRow("inside") << "hello %persona!" << "hello Bob!";
        // A code ends where its name ends, not at the end of the word: the persona replaces the
        // code and "lity" stays.
        QTest::newRow("prefix of a word") << "%personality" << "Boblity";
        QTest::newRow("twice") << "%persona%persona" << "BobBob";
        // Names are case-sensitive. An unknown one loses its percent sign and keeps its letters.
        QTest::newRow("case") << "%Persona" << "Persona";
        QTest::newRow("percent") << "100%%" << "100%";
        QTest::newRow("escaped code") << "%%persona" << "%persona";
        QTest::newRow("stray") << "50% off" << "50 off";
        QTest::newRow("at the end") << "50%" << "50";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("password") << "connect %persona %password" << "connect Bob s3cr%persona";
        // The first two make one percent sign; the third starts the code.
        QTest::newRow("three percents") << "%%%persona" << "%Bob";
        QTest::newRow("not rescanned") << "%password!" << "s3cr%persona!";
    }
    void expandLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, expanded);
        CTavrinDoc doc;
        doc.m_strPersona = QStringLiteral("Bob");
        // Contains a code itself, so a second pass over the result would show as "s3crBob".
        doc.m_strPassword = QStringLiteral("s3cr%persona");
        QCOMPARE(doc.ExpandLine(line), expanded);
        QCOMPARE(doc.ExpandToBytes(line), expanded.toUtf8());
    }

    void emptyPasswordVanishes()
    {
        CTavrinDoc doc;
        QCOMPARE(doc.ExpandLine(QStringLiteral("a%passwordb")), QStringLiteral("ab"));
    }
};

QTEST_GUILESS_MAIN(TestOutbound)
#include "tst_outbound.moc"
