/*
 * Checks how DisplayText::Safe prepares a string for display: line breaks, controls and certain
 * invisible Unicode characters come out as visible backslash escapes, while ordinary text passes
 * unchanged. The rows of safe_data feed safe(), and cutAt255() builds its own long inputs for the
 * length limit.
 */
#include "framework/DisplayText.h"

#include <QTest>

class TestDisplayText : public QObject
{
    Q_OBJECT

private slots:
    void safe_data();
    void safe();
    void cutAt255();
};

void TestDisplayText::safe_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("Dark.mud") << QStringLiteral("Dark.mud");
    QTest::newRow("line break") << QStringLiteral("x\n[Preferences]") << QStringLiteral("x\\n[Preferences]");
    QTest::newRow("cr tab") << QStringLiteral("a\rb\tc") << QStringLiteral("a\\rb\\tc");
    // Without a short form such as the one for a tab, a character below 0x100 is expected as two
    // upper-case hex digits; the rows above that range expect four.
    QTest::newRow("escape") << QStringLiteral("a\x1b[1mb") << QStringLiteral("a\\x1B[1mb");
    QTest::newRow("c1") << QString(QChar(0x85)) << QStringLiteral("\\x85");
    QTest::newRow("rtl override") << QStringLiteral("evil\u202Edum.exe") << QStringLiteral("evil\\u202Edum.exe");
    QTest::newRow("isolate") << QStringLiteral("a\u2067b") << QStringLiteral("a\\u2067b");
    QTest::newRow("separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\\u2028b");
    QTest::newRow("accents kept") << QStringLiteral("Jos\u00e9 \u65e5\u672c") << QStringLiteral("Jos\u00e9 \u65e5\u672c");
    QTest::newRow("astral kept") << QString::fromUtf8("\xF0\x9F\x90\x89") << QString::fromUtf8("\xF0\x9F\x90\x89");
}

void TestDisplayText::safe()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(DisplayText::Safe(input), expected);
}

void TestDisplayText::cutAt255()
{
    QCOMPARE(DisplayText::Safe(QString(17'000'000, QLatin1Char('a'))).size(), 255);
    // An escape that would run past the limit is left out whole.
    const QString strName = QString(254, QLatin1Char('a')) + QLatin1Char('\n');
    // The escape for the line feed takes two units, and 254 + 2 = 256 exceeds 255, so the result
    // stops at 254.
    QCOMPARE(DisplayText::Safe(strName), QString(254, QLatin1Char('a')));
    // A surrogate pair is never cut in half.
    const QString strAstral = QString(254, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x90\x89");
    // This character is two UTF-16 units, so it would also end at 256.
    QCOMPARE(DisplayText::Safe(strAstral), QString(254, QLatin1Char('a')));
}

QTEST_APPLESS_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
