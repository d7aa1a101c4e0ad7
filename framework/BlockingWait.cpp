/*
 * Counts the waits in progress and holds callbacks back until the count returns to zero. The last
 * destructor only posts a zero-delay timer, so callbacks start from the event loop and not inside
 * the scope that is ending.
 */
#include "framework/BlockingWait.h"

#include <QList>
#include <QTimer>

#include <utility>

namespace {

struct Deferred
{
    QPointer<QObject> pContext;
    std::function<void()> fn;
};

int g_nDepth = 0;
QList<Deferred> g_deferred;
bool g_bRunPosted = false;

void RunDeferred()
{
    // Cleared first: if the timer fires inside a newer wait, nothing runs and that wait's
    // destructor can post again.
    g_bRunPosted = false;
    while (g_nDepth == 0 && !g_deferred.isEmpty()) {
        Deferred next = g_deferred.takeFirst();
        if (next.pContext)
            next.fn();
    }
}

void PostRun()
{
    if (g_bRunPosted || g_deferred.isEmpty())
        return;
    g_bRunPosted = true;
    QTimer::singleShot(0, &RunDeferred);
}

} // namespace

BlockingWait::BlockingWait()
{
    ++g_nDepth;
}

BlockingWait::~BlockingWait()
{
    if (--g_nDepth == 0)
        PostRun();
}

bool BlockingWait::IsActive()
{
    return g_nDepth > 0;
}

void BlockingWait::RunWhenIdle(QObject* pContext, std::function<void()> fn)
{
    // A non-empty queue also forces queuing, which keeps callbacks in order.
    if (g_nDepth == 0 && g_deferred.isEmpty()) {
        fn();
        return;
    }
    g_deferred.append({pContext, std::move(fn)});
    if (g_nDepth == 0)
        PostRun();
}
