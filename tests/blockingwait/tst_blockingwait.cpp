/*
 * Checks when work handed to RunWhenIdle runs: at once if no BlockingWait object exists, otherwise
 * later from the event loop, in the order it was asked for. The tests open waits as nested scopes
 * and record what ran in local variables. Work is dropped if its context object dies before its
 * turn.
 */
#include "framework/BlockingWait.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <memory>

class TestBlockingWait : public QObject
{
    Q_OBJECT

private slots:
    void runsAtOnceWhenIdle();
    void putOffUntilOutermostWaitEnds();
    void droppedWithItsContext();
};

void TestBlockingWait::runsAtOnceWhenIdle()
{
    bool bRan = false;
    BlockingWait::RunWhenIdle(this, [&] { bRan = true; });
    QVERIFY(bRan);
    QVERIFY(!BlockingWait::IsActive());
}

void TestBlockingWait::putOffUntilOutermostWaitEnds()
{
    QStringList order;
    {
        const BlockingWait outer;
        {
            const BlockingWait inner;
            // The end of the inner scope must not release this, since the outer wait is still
            // active.
            BlockingWait::RunWhenIdle(this, [&] { order << QStringLiteral("first"); });
        }
        QVERIFY(BlockingWait::IsActive());
        BlockingWait::RunWhenIdle(this, [&] { order << QStringLiteral("second"); });
        // Even an event loop that runs during the wait must leave the queue alone.
        QCoreApplication::processEvents();
        QVERIFY(order.isEmpty());
    }
    QVERIFY(order.isEmpty()); // from the event loop, not inside the waiter's return
    // Something asked for meanwhile still waits its turn behind the queue.
    BlockingWait::RunWhenIdle(this, [&] { order << QStringLiteral("third"); });
    QTRY_COMPARE(order, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

void TestBlockingWait::droppedWithItsContext()
{
    bool bRan = false;
    {
        const BlockingWait wait;
        // Declared after the wait, so it is destroyed before it, while the work is still queued.
        auto pContext = std::make_unique<QObject>();
        BlockingWait::RunWhenIdle(pContext.get(), [&] { bRan = true; });
    }
    QCoreApplication::processEvents();
    QVERIFY(!bRan);
}

QTEST_GUILESS_MAIN(TestBlockingWait)
#include "tst_blockingwait.moc"
