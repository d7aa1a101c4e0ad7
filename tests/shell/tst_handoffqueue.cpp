// Files handed over from outside: opened in order, never inside a blocking
// wait, and a burst of failures told in one box. The files come over the
// real channel from a sender process of its own.

#include "app/HandOffQueue.h"
#include "app/InstanceChannel.h"
#include "framework/BlockingWait.h"
#include "tests/fixtures/ScriptedPrompter.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestHandOffQueue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtimeDir;
    std::unique_ptr<InstanceChannel> m_pChannel;
    std::unique_ptr<HandOffQueue> m_pQueue;
    QStringList m_opened;

    // Opens like the program does: a file that is not there gives a notice.
    void Open(const QString& strPath)
    {
        m_opened.append(strPath);
        if (!QFile::exists(strPath))
            TavrinMessageBox(strPath + QStringLiteral("\nCannot find this file."));
    }

    bool StartSender(QProcess& process, const QStringList& arguments)
    {
        process.start(QStringLiteral(TAVRIN_INSTANCE_SENDER), arguments);
        return process.waitForStarted();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtimeDir.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
    }

    void init()
    {
        m_opened.clear();
        m_pChannel = std::make_unique<InstanceChannel>();
        QVERIFY(m_pChannel->listen());
        m_pQueue = std::make_unique<HandOffQueue>([this](const QString& strPath) { Open(strPath); });
        connect(m_pChannel.get(), &InstanceChannel::fileRequested, m_pQueue.get(),
                [this](const QString& strPath) { m_pQueue->Add({strPath}); });
    }
    void cleanup()
    {
        m_pQueue.reset();
        m_pChannel.reset();
    }

    // Hundreds of missing files handed over: one box while they come, and
    // at most one more for those that came while it was up.
    void burstOfFailuresGivesOneBox()
    {
        constexpr int kCount = 300;
        ScriptedPrompter prompter;
        QProcess sender;
        // Each box stays up until the sender is done, as a real one would.
        prompter.m_onAsk = [&](const QString&) {
            QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QProcess::NotRunning, 30000);
        };
        QVERIFY(StartSender(sender, {QStringLiteral("--burst"), QString::number(kCount),
                                     QStringLiteral("/nowhere/missing")}));
        QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QProcess::NotRunning && m_pQueue->IsIdle(), 30000);
        QCOMPARE(sender.exitCode(), 0);

        QCOMPARE(m_opened.size(), kCount);
        QCOMPARE(m_opened.first(), QStringLiteral("/nowhere/missing1.mud"));
        QCOMPARE(m_opened.last(), QStringLiteral("/nowhere/missing%1.mud").arg(kCount));
        QVERIFY2(prompter.m_asked.size() <= 2, qPrintable(QString::number(prompter.m_asked.size())));
        QVERIFY(prompter.m_asked.first().startsWith(QStringLiteral("/nowhere/missing1.mud\n")));
        for (const QString& strBox : std::as_const(prompter.m_asked))
            QVERIFY(strBox.count(QStringLiteral("Cannot find")) <= HandOffQueue::kMaxNotices);
    }

    // A file handed over during a connect opens once the connect is over.
    void waitsForABlockingWait()
    {
        const QString strFile = m_runtimeDir.filePath("castle.mud");
        QVERIFY(QFile(strFile).open(QIODevice::WriteOnly));
        {
            const BlockingWait wait;
            QProcess sender;
            QVERIFY(StartSender(sender, {strFile}));
            QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QProcess::NotRunning, 10000);
            QCOMPARE(sender.exitCode(), 0);
            QTest::qWait(2 * HandOffQueue::kQuietMs);
            QVERIFY(m_opened.isEmpty());
        }
        QTRY_COMPARE(m_opened, QStringList{strFile});
    }

    // A question (a connect's retry prompt, say) is asked as it comes.
    void questionsAreNotGathered()
    {
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer::Yes);
        Prompter::Answer answer = Prompter::Answer::Cancel;
        HandOffQueue queue([&](const QString&) {
            answer = TavrinMessageBox(QStringLiteral("Retry?"), Prompter::Buttons::YesNo);
        });
        queue.Add({QStringLiteral("/srv/castle.mud")});
        QTRY_VERIFY(queue.IsIdle() && answer != Prompter::Answer::Cancel);
        QCOMPARE(answer, Prompter::Answer::Yes);
        QCOMPARE(prompter.m_asked, QStringList{"Retry?"});
    }
};

QTEST_GUILESS_MAIN(TestHandOffQueue)
#include "tst_handoffqueue.moc"
