#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// The files handed to the program from outside (by a later start, or dropped
// on the main window), opened one after another in the order they came.
// None is opened inside a blocking wait (a connect or a send with its retry
// prompt) nor inside the open of another: those that arrive meanwhile wait
// for it to end. Files that arrive close together form a burst, and the
// notices their opens give (a missing file, say) are gathered into one box,
// shown when the burst is done; files that arrive while that box is up form
// the next burst. Questions are asked as they come.
class HandOffQueue : public QObject
{
    Q_OBJECT

public:
    using OpenFunction = std::function<void(const QString&)>;

    // A burst ends once nothing more has come for kQuietMs, or kMaxGatherMs
    // after its first file.
    static constexpr int kQuietMs = 100;
    static constexpr int kMaxGatherMs = 1000;
    // The most notices one box shows; the rest are summed up as "...".
    static constexpr int kMaxNotices = 10;

    explicit HandOffQueue(OpenFunction open, QObject* pParent = nullptr);

    void Add(const QStringList& paths);
    bool IsIdle() const { return m_pending.isEmpty() && !m_bBusy; }

private:
    void OnBurstGathered();
    void Process();

    OpenFunction m_open;
    QStringList m_pending;
    QTimer m_quiet;
    QElapsedTimer m_sinceFirst;
    bool m_bScheduled = false;
    bool m_bBusy = false;
};
