// Session logs: what the panes show, as text or HTML, appended and flushed
// block by block; write errors stop the log with one message.

#include "framework/BlockingWait.h"
#include "framework/CmdUI.h"
#include "framework/Profile.h"
#include "framework/StringTable.h"
#include "res/CommandIds.h"
#include "session/SessionLog.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/HostedSession.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/support/FakeHost.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Tests that call SessionLog::Open directly pass kStart, so the line that starts a log is known in
// advance. kStartLine is the same moment as the log prints it: QDate(2026, 3, 4) and QTime(5, 6,
// 7) become "2026-03-04 05:06:07". Change both together, or each comparison with a start line
// breaks.
const QDateTime kStart(QDate(2026, 3, 4), QTime(5, 6, 7));
const QByteArray kStartLine = "Logging started 2026-03-04 05:06:07";

// Gives the bytes exactly as stored, since the file is opened without the Text flag and line ends
// can be compared. A file that cannot be opened yields a marker text, so that a failed comparison
// does not look like an empty log.
QByteArray ReadFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The log's start lines with their time replaced, so that a log written now
// can be compared.
QByteArray WithoutTimes(QByteArray bytes)
{
    // Any date and time of the right shape matches, wherever it stands in the log, and becomes the
    // fixed time in kStartLine. Logs started through the document carry the current time, so they
    // pass through here before they are compared.
    static const QRegularExpression time(QStringLiteral("Logging started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    return QString::fromUtf8(bytes).replace(time, QString::fromUtf8(kStartLine)).toUtf8();
}

// nStart and nLength count UTF-16 units of the block's text, with a "\r\n" counting as two. What
// is not set here keeps StyleRun's defaults.
StyleRun Run(qsizetype nStart, qsizetype nLength, quint32 nForeground, quint16 nFlags = 0)
{
    StyleRun run;
    run.nStart = nStart;
    run.nLength = nLength;
    run.style.nForeground = nForeground;
    run.style.nFlags = nFlags;
    return run;
}

// The body of an HTML log: what follows its head.
QByteArray HtmlBody(const QByteArray& log)
{
    // The mark "</style>\n" is nine bytes long, hence the 9 below. A log without the mark is
    // returned whole, so the failed comparison shows all of it.
    const qsizetype n = log.indexOf("</style>\n");
    return n < 0 ? log : log.mid(n + 9);
}

} // namespace

// Lets a table column hold StyleRuns in a QVariant. It has to stand at global scope and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(StyleRuns)

class SessionLogTest : public QObject
{
    Q_OBJECT

private:
    // A session whose name needs changing to be a file name.
    struct Session : HostedSession
    {
        // The slash cannot be part of a file name, so the tests that look at a proposed or
        // automatic name expect "Dark_Castle".
        explicit Session(FakeHost& host)
            : HostedSession(host)
        {
            doc.m_strName = QStringLiteral("Dark/Castle");
        }
        // Sends a block and waits until the pane has shown it.
        bool Show(const QByteArray& block, const QString& strShown)
        {
            // Taken before the block is sent, and after any earlier echo has reached the pane. The
            // whole text is compared, not just its end, so lost or additional output lets the wait
            // run out after five seconds and gives false.
            const QString strExpected = pane.m_strText + strShown;
            m_host.send(block);
            return QTest::qWaitFor([&] { return pane.m_strText == strExpected; }, 5000);
        }
    };

    // One folder serves all tests and is deleted with the test object. Files stay from one row to
    // the next, and opening a log appends, so a test that needs a new file removes the old one
    // first.
    QTemporaryDir m_dir;

    QString Path(const char* pszName) const { return m_dir.filePath(QString::fromUtf8(pszName)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Runs before the first test, so that settings kept under the XDG configuration folder,
        // such as the preferences autoLog writes, are not the user's own.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }

    void fileNames_data();
    void fileNames();
    void newLogIsPrivate();
    void onlyARegularFileIsALog();
    void blocks_data();
    void blocks();
    void appends_data();
    void appends();
    void sessionLogsEachBlockAsItIsShown_data();
    void sessionLogsEachBlockAsItIsShown();
    void menuStartsAndStops();
    void writeErrorStopsTheLogWithOneMessage();
    void writeErrorIsToldAfterAWait();
    void autoLog_data();
    void autoLog();
};

// A definition's name as a file name: one the system takes, that cannot be
// shown reordered.
void SessionLogTest::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("folders") << QStringLiteral("Dark/Castle\\2") << QStringLiteral("Dark_Castle_2");
    QTest::newRow("hidden file") << QStringLiteral(".keep") << QStringLiteral("session.keep");
    // U+0009 and U+0085 are control characters, U+202E and U+2066 change the direction of text.
    // Each one becomes a single underscore.
    QTest::newRow("control and bidi") << QStringLiteral("a\tb\u202ec\u2066d\u0085e")
                                      << QStringLiteral("a_b_c_d_e");
    // This letter takes two bytes in UTF-8, so 130 of them make 260 bytes. The 120 that stay make
    // 240, and " 2026-03-04.txt" adds 15, which gives the 255 bytes that common Linux file systems
    // allow for a name.
    QTest::newRow("cut to the system's length") << QString(130, u'\u0416') << QString(120, u'\u0416');
    // The inner replace turns each placeholder unit into a full surrogate pair, a way to repeat a
    // character outside the basic plane. Each takes four bytes: 2 + 60 * 4 is 242, over the 240
    // left for the base, while 2 + 59 * 4 is 238. The two spare bytes stay unused, as half a
    // character would not be valid.
    QTest::newRow("a character is never split") << QStringLiteral("ab") + QString(60, QChar(0xD83D)).replace(
                                                       QChar(0xD83D), QStringLiteral("\U0001F600"))
                                                << QStringLiteral("ab") + QString(59, QChar(0xD83D)).replace(
                                                       QChar(0xD83D), QStringLiteral("\U0001F600"));
}

void SessionLogTest::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    const QString strName = SessionLog::FileNameFor(name, kStart.date(), SessionLog::Format::Text);
    QCOMPARE(strName, base + QStringLiteral(" 2026-03-04.txt"));
    SessionLog log;
    // Opening the log for real shows that the file system takes the name, which comparing strings
    // alone would not.
    QVERIFY2(log.Open(m_dir.filePath(strName), kStart), qPrintable(log.Message()));
}

// A log holds what others in the game said to the user: only the user may
// read a log we create; one that is there keeps its permissions.
void SessionLogTest::newLogIsPrivate()
{
    const QString strPath = Path("private.txt");
    // The file must be absent here, because the permissions checked first are those of a log that
    // Open creates.
    QFile::remove(strPath);
    SessionLog log;
    QVERIFY(log.Open(strPath, kStart));
    log.Close();
    // On Unix, Qt reports the owner's rights and those of the current user separately, so mode
    // 0600 shows up as four flags.
    QCOMPARE(QFile::permissions(strPath), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
        | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(strPath, shared));
    // The same object is opened again after Close, this time on a file that exists with mode 0644,
    // and must leave that mode alone.
    QVERIFY(log.Open(strPath, kStart));
    log.Close();
    QCOMPARE(QFile::permissions(strPath), shared);
}

// A FIFO or a device at the chosen path is refused at once, never waited on.
void SessionLogTest::onlyARegularFileIsALog()
{
    const QString strFifo = Path("pipe.txt");
    QFile::remove(strFifo);
    // The mode lets the user read and write the FIFO, so a refusal cannot come from missing
    // permissions. An ordinary open for writing would block here until a reader came.
    QCOMPARE(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
    for (const QString& strPath : {strFifo, QStringLiteral("/dev/null"), m_dir.path()}) {
        SessionLog log;
        QVERIFY2(!log.Open(strPath, kStart), qPrintable(strPath));
        QVERIFY(!log.IsOpen());
        // Only the part of the message before its first placeholder is compared, since the path
        // and the reason differ from case to case.
        QVERIFY(log.Message().startsWith(LoadString(IDS_LOG_OPEN_FAILED).section(QLatin1Char('%'), 0, 0)));
    }
    QCOMPARE(QFileInfo(strFifo).size(), 0);
}

// What a block with its runs becomes in each kind of log.
void SessionLogTest::blocks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<StyleRuns>("runs");
    QTest::addColumn<QByteArray>("logged");

    const QString strText = QStringLiteral("a <b> & \u00E9\r\nred\r\n\x07");
    const StyleRuns red{ Run(strText.indexOf(u"red"), 3, TextStyle::kAnsi | 1, TextStyle::Bold) };
    QTest::newRow("text") << "t.txt" << strText << red << QByteArray("a <b> & \xC3\xA9\nred\n\x07");
    // Bold also brightens the colour: ANSI colour 1 is #ee0000 here, but #cd0000 for the plain red
    // in the session test below.
    QTest::newRow("html") << "h.html" << strText << red
                          << QByteArray("<pre>\na &lt;b&gt; &amp; \xC3\xA9\n"
                                        "<span style=\"color:#ee0000;font-weight:bold\">red</span>\n</pre>");
    // The second run starts at 6 because "look\r\n" takes six units. Echoed text has its own
    // colour although its foreground is 0, and with Reverse the run's colour, #cdcd00, moves to
    // the background.
    QTest::newRow("html, echo and reverse")
        << "h.htm" << QStringLiteral("look\r\nx")
        << StyleRuns{ Run(0, 4, 0, TextStyle::Echo), Run(6, 1, TextStyle::kAnsi | 3, TextStyle::Reverse) }
        << QByteArray("<pre>\n<span style=\"color:#0000ee;font-style:italic\">look</span>\n"
                      "<span style=\"color:#535353;background-color:#cdcd00\">x</span></pre>");
    QTest::newRow("html, underline forms and strike")
        << "h.html" << QStringLiteral("ab")
        << StyleRuns{ [] {
               // Run has no parameter for the underline's form, so it is set afterwards. Both
               // decorations have to share one text-decoration property, as a second one would
               // override the first.
               StyleRun run = Run(0, 2, 0, TextStyle::Underline | TextStyle::Strike);
               run.style.nUnderlineStyle = 3;
               return run;
           }() }
        << QByteArray("<pre>\n<span style=\"color:#000000;text-decoration:underline line-through;"
                      "text-decoration-style:wavy\">ab</span></pre>");
}

void SessionLogTest::blocks()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(StyleRuns, runs);
    QFETCH(QByteArray, logged);
    const QString strPath = m_dir.filePath(name);
    // Two rows use h.html, and without this the second would be appended to the first one's log.
    QFile::remove(strPath);
    SessionLog log;
    QVERIFY(log.Open(strPath, kStart));
    QVERIFY(log.Write(text, runs));
    // Read while the log is still open, so the block must have been flushed by Write and not by
    // Close.
    const QByteArray file = ReadFile(strPath);
    if (SessionLog::FormatOf(strPath) == SessionLog::Format::Html) {
        QVERIFY(file.startsWith("<!DOCTYPE html>\n<meta charset=\"utf-8\">\n<title>"));
        QCOMPARE(HtmlBody(file), "<p class=\"start\">" + kStartLine + "</p>\n" + logged);
    } else {
        QCOMPARE(file, kStartLine + '\n' + logged);
    }
}

void SessionLogTest::appends_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // A line end is added before the start line only if the old text lacks one: "old\n" stays as
    // it is, "old" gains a "\n", and an empty file gets nothing in front.
    QTest::newRow("text after a line end") << "a.txt" << QByteArray("old\n") << "old\n" + kStartLine + "\nnew";
    QTest::newRow("text after a cut line") << "b.txt" << QByteArray("old") << "old\n" + kStartLine + "\nnew";
    QTest::newRow("an empty file") << "c.txt" << QByteArray() << kStartLine + "\nnew";
    // An HTML log that has content gets no second head. The new start paragraph follows the old
    // bytes directly, and the new block opens its own pre element.
    QTest::newRow("html keeps its head")
        << "d.html" << QByteArray("<!DOCTYPE html>\n<pre>\nold</pre>")
        << "<!DOCTYPE html>\n<pre>\nold</pre><p class=\"start\">" + kStartLine + "</p>\n<pre>\nnew</pre>";
}

void SessionLogTest::appends()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString strPath = m_dir.filePath(name);
    {
        // The inner scope closes the file, so the old content is on disk before the log looks at
        // it.
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(before), before.size());
    }
    SessionLog log;
    QVERIFY(log.Open(strPath, kStart));
    QVERIFY(log.Write(QStringLiteral("new"), {}));
    QCOMPARE(ReadFile(strPath), after);
}

void SessionLogTest::sessionLogsEachBlockAsItIsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("whole");

    QTest::newRow("text") << "session.txt" << QByteArray("hello red\n")
                          << QByteArray("hello red\nlook\nmore");
    QTest::newRow("html") << "session.html"
                          << QByteArray("<pre>\nhello <span style=\"color:#cd0000\">red</span>\n</pre>")
                          << QByteArray("<pre>\nhello <span style=\"color:#cd0000\">red</span>\n</pre>"
                                        "<pre>\n<span style=\"color:#0000ee;font-style:italic\">look</span>\n</pre>"
                                        "<pre>\nmore</pre>");
}

// Read while the session runs: each block is in the file as soon as the
// pane shows it; echoed commands are logged, masked ones never are.
void SessionLogTest::sessionLogsEachBlockAsItIsShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, whole);
    const QString strPath = m_dir.filePath(name);
    QFile::remove(strPath);
    FakeHost host;
    ScriptedPrompter prompter;
    Session s(host);
    QVERIFY(s.Connect());
    QVERIFY(s.doc.StartLog(strPath));
    const bool bHtml = SessionLog::FormatOf(strPath) == SessionLog::Format::Html;
    const QByteArray start = bHtml ? "<p class=\"start\">" + kStartLine + "</p>\n" : kStartLine + '\n';
    // Reads the file anew on each call, so every comparison sees what is on disk at that moment.
    auto logged = [&] {
        const QByteArray file = WithoutTimes(ReadFile(strPath));
        return bHtml ? HtmlBody(file) : file;
    };

    QVERIFY(s.Show("hello \x1b[31mred\x1b[0m\r\n", QStringLiteral("hello red\r\n")));
    QCOMPARE(logged(), start + first);

    // Masking covers just this one command. It is sent with the same arguments as "look", so the
    // mask alone decides what the log leaves out, and "look" shows that logging goes on
    // afterwards.
    s.doc.SetInputMasked(true);
    s.doc.SendCommand(QStringLiteral("secret"), true);
    s.doc.SetInputMasked(false);
    s.doc.SendCommand(QStringLiteral("look"), true);
    QVERIFY(s.Show("more", QStringLiteral("more")));
    QCOMPARE(logged(), start + whole);
    QVERIFY(!ReadFile(strPath).contains("secret"));
    QVERIFY(host.waitForReceived("look\n"));
    QVERIFY(prompter.m_asked.isEmpty());
}

void SessionLogTest::menuStartsAndStops()
{
    ScriptedPrompter prompter;
    FakeHost host;
    Session s(host);
    // With a CmdUI the command only reports its state; with a null pointer, as below, it is
    // carried out. If no text was set, the empty string makes the comparison fail.
    auto menuText = [&] {
        CmdUI ui(ID_SESSION_LOG);
        s.doc.OnCmdMsg(ID_SESSION_LOG, &ui);
        return ui.m_strText.value_or(QString());
    };
    QCOMPARE(menuText(), LoadString(IDS_LOG_MENU));

    // Cancelled: no log.
    s.doc.OnCmdMsg(ID_SESSION_LOG, nullptr);
    const QString strProposed = QStringLiteral("Dark_Castle %1.txt").arg(QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(prompter.m_proposed, QStringList{ strProposed });
    QVERIFY(!s.doc.IsLogging());

    const QString strPath = Path("menu.txt");
    prompter.SaveAs(strPath);
    s.doc.OnCmdMsg(ID_SESSION_LOG, nullptr);
    QVERIFY(s.doc.IsLogging());
    QCOMPARE(menuText(), LoadString(IDS_STOP_LOG_MENU));
    s.doc.OnCmdMsg(ID_SESSION_LOG, nullptr);
    QVERIFY(!s.doc.IsLogging());
    QCOMPARE(menuText(), LoadString(IDS_LOG_MENU));
    // The cancelled and the accepted start each proposed a name; stopping the log proposed none.
    QCOMPARE(prompter.m_proposed.size(), 2);

    // Closing the session ends its log.
    QVERIFY(s.doc.StartLog(strPath));
    s.doc.OnCloseDocument();
    QVERIFY(!s.doc.IsLogging());
    s.doc.AddView(&s.pane);
    QVERIFY(prompter.m_asked.isEmpty());
}

// A write that fails while text is shown inside a connect or send opens
// no box there: the message comes once the wait is over.
void SessionLogTest::writeErrorIsToldAfterAWait()
{
    const QString strPath = Path("wait.txt");
    QFile::remove(strPath);
    FakeHost host;
    ScriptedPrompter prompter;
    Session s(host);
    QVERIFY(s.Connect());
    QVERIFY(s.doc.StartLog(strPath));
    {
        // While this object lives, the program counts as waiting. The log must stop at once all
        // the same; only its message is held back.
        const BlockingWait wait;
        // The limit leaves room for 10 more bytes, so the 40 characters written next cannot fit.
        FileSizeLimit limit{rlim_t(QFileInfo(strPath).size() + 10)};
        s.doc.ShowInPanes(QString(40, u'x'), StyleRuns());
        limit.Lift();
        // Gives a message that was merely queued the chance to appear, so that the empty list
        // proves it is being held back.
        QCoreApplication::processEvents();
        QVERIFY(prompter.m_asked.isEmpty());
        QVERIFY(!s.doc.IsLogging());
    }
    QTRY_COMPARE(prompter.m_asked.size(), 1);
}

// A file-size limit makes the write fail the way a full disk would, and
// works for root too.
void SessionLogTest::writeErrorStopsTheLogWithOneMessage()
{
    const QString strPath = Path("full.txt");
    QFile::remove(strPath);
    FakeHost host;
    ScriptedPrompter prompter;
    Session s(host);
    QVERIFY(s.Connect());
    QVERIFY(s.doc.StartLog(strPath));
    const qint64 nSize = QFileInfo(strPath).size();

    FileSizeLimit limit{rlim_t(nSize + 10)};
    // The result is kept and checked after the limit is lifted, so that a failure report is not
    // written under the limit. The pane has to show the text although the log could not take it.
    const bool bShown = s.Show(QByteArray(40, 'x'), QString(40, u'x'));
    limit.Lift();
    QVERIFY(bShown);

    const QString strReason = QString::fromLocal8Bit(strerror(EFBIG));
    QTRY_COMPARE(prompter.m_asked,
                 QStringList{ LoadString(IDS_LOG_WRITE_FAILED).arg(QDir::toNativeSeparators(strPath), strReason) });
    QVERIFY(!s.doc.IsLogging());
    QVERIFY(s.doc.IsConnected());
    // A further block must still be shown, without a second message and without making the file
    // grow.
    QVERIFY(s.Show("on", QStringLiteral("on")));
    QCOMPARE(prompter.m_asked.size(), 1);
    QVERIFY(QFileInfo(strPath).size() <= nSize + 10);
}

void SessionLogTest::autoLog_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("into the folder") << true;
    QTest::newRow("folder removed") << false;
}

void SessionLogTest::autoLog()
{
    QFETCH(bool, folderExists);
    const QString strFolder = Path("auto");
    // Both rows use the same folder, so what the row before left there has to go first.
    QDir(strFolder).removeRecursively();
    if (folderExists)
        QVERIFY(QDir().mkpath(strFolder));
    // The preferences must be in place before Connect, because the log starts along with the
    // connection.
    QVERIFY(Profile::WriteProfileInt(QStringLiteral("Preferences"), QStringLiteral("AutoLog"), 1));
    QVERIFY(Profile::WriteProfileString(QStringLiteral("Preferences"), QStringLiteral("AutoLogFolder"), strFolder));
    FakeHost host;
    ScriptedPrompter prompter;
    Session s(host);
    // Kept in a variable so that AutoLog is switched off again before a failed check can leave the
    // function; otherwise later sessions would start logs too.
    const bool bConnected = s.Connect();
    Profile::WriteProfileInt(QStringLiteral("Preferences"), QStringLiteral("AutoLog"), 0);
    QVERIFY(bConnected);

    const QString strPath = QDir(strFolder).filePath(
        QStringLiteral("Dark_Castle %1.txt").arg(QDate::currentDate().toString(Qt::ISODate)));
    QCOMPARE(s.doc.IsLogging(), folderExists);
    if (folderExists) {
        QVERIFY(s.Show("hi\r\n", QStringLiteral("hi\r\n")));
        QCOMPARE(WithoutTimes(ReadFile(strPath)), kStartLine + "\nhi\n");
        QVERIFY(prompter.m_asked.isEmpty());
    } else {
        // A missing folder is not created: the log fails with ENOENT, the user is told once, and
        // the connection stays up.
        const QString strReason = QString::fromLocal8Bit(strerror(ENOENT));
        QCOMPARE(prompter.m_asked,
                 QStringList{ LoadString(IDS_LOG_OPEN_FAILED).arg(QDir::toNativeSeparators(strPath), strReason) });
        QVERIFY(s.doc.IsConnected());
    }
}

// Runs with a QCoreApplication and needs no display, so no test here may create a widget.
QTEST_GUILESS_MAIN(SessionLogTest)
#include "SessionLogTest.moc"
