#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// Marks a stretch in which the program waits for a connect, a send or the
// credential store, with a nested event loop that takes no user input (the
// retry prompt between connect attempts counts too). Work that must not run
// nested inside such a wait (opening a file handed over by another start,
// closing the main window) is put off until the outermost wait is over.
//
// A BlockingWait object holds the mark for its lifetime; marks nest.
class BlockingWait
{
public:
    BlockingWait();
    ~BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;

    // True while any wait is in progress.
    static bool IsActive();
    // Runs fn at once when no wait is in progress; otherwise queues it, in
    // order, to run from the event loop once the outermost wait is over.
    // fn is dropped if pContext is destroyed first.
    static void RunWhenIdle(QObject* pContext, std::function<void()> fn);
};
