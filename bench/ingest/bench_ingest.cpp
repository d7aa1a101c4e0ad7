// A flood from a loopback host through a connected session into its shown
// output pane. Prints, one figure a line:
//   ingest_MBps       64 MiB sent by the host, in MB (10^6 bytes) per second
//                     from the start of the flood until the pane has received
//                     the last character;
//   peak_rss_MB       VmHWM (MiB) right after that flood, the pane holding its
//                     full scroll-back of 50,000 lines;
//   append_us_1k/10k/50k  the mean cost of one AppendText of 1 KB of filtered
//                     text into a shown pane that already holds 1,000, 10,000
//                     and 50,000 lines (and trims to that), with a forced full
//                     repaint of the pane after every 16th append counted in;
//   max_event_gap_ms  the longest wait between two timeouts of a 1 ms timer
//                     during the flood;
//   flood_repaints    how often the pane painted during the flood;
//   append_only_us_*, repaint_us_*  the two parts of append_us_*: the append
//                     alone, and one forced repaint;
//   ingest_colour_MBps, max_event_gap_ms_colour, peak_rss_colour_MB  the same
//                     flood with SGR colour on every line (16 and 256 colours,
//                     bold, backgrounds), parsed by the session into style
//                     runs; its peak counted from a reset after the plain one;
//   colour_ratio      ingest_colour_MBps / ingest_MBps;
//   append_colour_us_1k/10k/50k  append_us_* with a style run for every
//                     20 characters (runs made here, not parsed), and its
//                     two parts, append_only_colour_us_* and repaint_colour_us_*;
//   ingest_noline_MBps, max_event_gap_ms_noline  the same flood of 64 MiB
//                     with no line break at all (letters and digits only),
//                     into a pane with word wrap on.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "bench/common/MudCorpus.h"
#include "bench/common/ProcessStats.h"
#include "bench/common/ShowPane.h"
#include "session/TavrinDoc.h"
#include "tests/support/FakeHost.h"
#include "views/TavrinView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kFloodBytes = qint64(64) << 20;
constexpr int kFloodTimeoutMs = 300'000;
constexpr int kBlockCharacters = 1024;
constexpr int kAppends = 20'000;
constexpr int kAppendsPerRepaint = 16;

// The filter and the decoder are at rest at the end of each pattern, so the
// flood's text is that of the pattern, repeated, and that of the cut-off rest.
qint64 expectedCharacters(const QByteArray& pattern, qint64 nTotal)
{
    return nTotal / pattern.size() * MudText(pattern).size()
        + MudText(QByteArrayView(pattern).first(nTotal % pattern.size())).size();
}

// The output pane, counting what the session hands it.
class CountingView final : public CTavrinView
{
public:
    void AppendText(const QString& strText) override
    {
        CTavrinView::AppendText(strText);
        count(strText);
    }
    void AppendStyledText(const QString& strText, const StyleRuns& runs) override
    {
        CTavrinView::AppendStyledText(strText, runs);
        m_runs += runs.size();
        count(strText);
    }
    void count(const QString& strText)
    {
        m_characters += strText.size();
        if (m_done && m_characters >= m_target)
            m_done->quit();
    }
    qint64 m_runs = 0;

    qint64 m_characters = 0;
    qint64 m_target = 0;
    QEventLoop* m_done = nullptr;
    int m_paints = 0;

protected:
    void paintEvent(QPaintEvent* pEvent) override
    {
        ++m_paints;
        CTavrinView::paintEvent(pEvent);
    }
};

// The event loop's latency as a 1 ms timer sees it: the longest time
// between two of its timeouts.
class LoopGapMeter
{
public:
    LoopGapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct Flood {
    bool complete = false;
    double megabytesPerSecond = 0;
    double longestGapMs = 0;
    double peakRssMB = 0;
    int repaints = 0;
    qint64 runs = 0;
};

// Coloured MUD text: every line in colour, by the basic 16 (bold brightens
// 30-37) and by the 256-colour palette, some with a background, each reset
// at its end.
QByteArray ColourPattern()
{
    QByteArray pattern;
    const QByteArray plain = MudPattern();
    const QList<QByteArray> lines = plain.split('\n');
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        QByteArray line = lines[n];
        line.replace("\x1b[0m", "").replace("\x1b[1;3", "\x1b[3");
        const qsizetype nHalf = line.size() / 2;
        QByteArray first = n % 2 ? "\x1b[1;3" + QByteArray::number(n % 8) + "m" : "\x1b[38;5;" + QByteArray::number(16 + n % 216) + "m";
        QByteArray second = n % 3 ? "\x1b[9" + QByteArray::number(n % 8) + ";4" + QByteArray::number((n + 3) % 8) + "m"
                                  : "\x1b[38;5;" + QByteArray::number(232 + n % 24) + "m";
        pattern += first + line.left(nHalf) + second + line.mid(nHalf) + "\x1b[0m\n";
    }
    return pattern;
}

// Text with no line break and no space in it, as a broken host or a binary
// file sends it.
QByteArray NoLinePattern()
{
    QByteArray pattern;
    for (int n = 0; n < 4096; ++n)
        pattern += "abcdefghijklmnopqrstuvwxyz0123456789"[n * 7 % 36];
    return pattern;
}

Flood runFlood(const QByteArray& pattern)
{
    FakeHost host;
    CTavrinDoc doc;
    doc.SetAutoDelete(false);
    CountingView view;
    ShowPane(view);
    doc.AddView(&view);
    Flood result;
    if (!doc.ConnectToHost(QStringLiteral("127.0.0.1"), host.port()) || !host.waitForConnection()) {
        std::fprintf(stderr, "no connection to the fake host\n");
        return result;
    }
    QEventLoop done;
    view.m_target = expectedCharacters(pattern, kFloodBytes);
    view.m_done = &done;
    QTimer::singleShot(kFloodTimeoutMs, &done, &QEventLoop::quit);
    const int nPaintsBefore = view.m_paints;
    LoopGapMeter gaps;
    QElapsedTimer clock;
    clock.start();
    gaps.start();
    host.flood(pattern, kFloodBytes);
    done.exec();
    const qint64 nElapsed = clock.nsecsElapsed();
    gaps.stop();

    result.complete = view.m_characters == view.m_target;
    if (!result.complete)
        std::fprintf(stderr, "the pane received %lld of %lld characters\n", view.m_characters, view.m_target);
    if (pattern.contains('\n') && view.lineCount() < view.maxLines())
        std::fprintf(stderr, "the pane holds only %d lines\n", view.lineCount());
    result.megabytesPerSecond = double(kFloodBytes) / 1e6 / (double(nElapsed) / 1e9);
    result.longestGapMs = gaps.longestMs();
    result.repaints = view.m_paints - nPaintsBefore;
    result.runs = view.m_runs;
    result.peakRssMB = PeakResidentMegabytes();
    return result;
}

struct AppendCost {
    double appendUs = 0;      // AppendText alone
    double repaintUs = 0;     // one forced repaint
    double withRepaintUs = 0; // AppendText with its share of the repaints
};

// A repaint after every 16 appends (some 200 new lines) lays out a whole
// page of new text each time, as every repaint during a flood does.
AppendCost appendCost(const std::vector<QString>& blocks, int nLines, bool bColour = false)
{
    CTavrinView view;
    view.setMaxLines(nLines);
    ShowPane(view);
    size_t nNext = 0;
    const auto append = [&] {
        const QString& block = blocks[nNext++ % blocks.size()];
        if (!bColour)
            return view.AppendText(block);
        StyleRuns runs;
        for (qsizetype n = 0; n + 10 < block.size(); n += 20) {
            TextStyle style;
            style.nForeground = (n / 20) % 2 ? (TextStyle::kAnsi | quint32(n % 16)) : (TextStyle::kPalette | quint32(n % 256));
            runs.append(StyleRun{n, 10, style});
        }
        view.AppendStyledText(block, runs);
    };
    while (view.lineCount() < nLines)
        append();
    view.viewport()->repaint();

    QElapsedTimer clock;
    clock.start();
    qint64 nRepaintNs = 0;
    for (int n = 1; n <= kAppends; ++n) {
        append();
        if (n % kAppendsPerRepaint == 0) {
            const qint64 nStart = clock.nsecsElapsed();
            view.viewport()->repaint();
            nRepaintNs += clock.nsecsElapsed() - nStart;
        }
    }
    const qint64 nTotalNs = clock.nsecsElapsed();
    AppendCost cost;
    cost.appendUs = double(nTotalNs - nRepaintNs) / 1000.0 / kAppends;
    cost.repaintUs = double(nRepaintNs) / 1000.0 / (kAppends / kAppendsPerRepaint);
    cost.withRepaintUs = double(nTotalNs) / 1000.0 / kAppends;
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const Flood flood = runFlood(MudPattern());
    const bool bReset = ResetPeakResident();
    const Flood colour = runFlood(ColourPattern());
    if (bReset)
        ResetPeakResident();
    const Flood noLine = runFlood(NoLinePattern());
    const std::vector<QString> blocks = MudTextBlocks(kBlockCharacters);
    const std::pair<const char*, int> sizes[] = {{"1k", 1000}, {"10k", 10000}, {"50k", 50000}};
    AppendCost costs[3];
    AppendCost colourCosts[3];
    for (int n = 0; n < 3; ++n) {
        costs[n] = appendCost(blocks, sizes[n].second);
        colourCosts[n] = appendCost(blocks, sizes[n].second, true);
    }

    std::printf("ingest_MBps %.1f\n", flood.megabytesPerSecond);
    std::printf("peak_rss_MB %.1f\n", flood.peakRssMB);
    for (int n = 0; n < 3; ++n)
        std::printf("append_us_%s %.2f\n", sizes[n].first, costs[n].withRepaintUs);
    std::printf("max_event_gap_ms %.2f\n", flood.longestGapMs);
    std::printf("flood_repaints %d\n", flood.repaints);
    for (int n = 0; n < 3; ++n)
        std::printf("append_only_us_%s %.2f\n", sizes[n].first, costs[n].appendUs);
    for (int n = 0; n < 3; ++n)
        std::printf("repaint_us_%s %.1f\n", sizes[n].first, costs[n].repaintUs);
    std::printf("ingest_colour_MBps %.1f\n", colour.megabytesPerSecond);
    std::printf("colour_ratio %.2f\n", colour.megabytesPerSecond / flood.megabytesPerSecond);
    std::printf("max_event_gap_ms_colour %.2f\n", colour.longestGapMs);
    std::printf(bReset ? "peak_rss_colour_MB %.1f\n" : "peak_rss_colour_MB %.1f (process peak, not reset)\n", colour.peakRssMB);
    std::printf("flood_runs_colour %lld\n", colour.runs);
    for (int n = 0; n < 3; ++n)
        std::printf("append_colour_us_%s %.2f\n", sizes[n].first, colourCosts[n].withRepaintUs);
    for (int n = 0; n < 3; ++n)
        std::printf("append_only_colour_us_%s %.2f\n", sizes[n].first, colourCosts[n].appendUs);
    for (int n = 0; n < 3; ++n)
        std::printf("repaint_colour_us_%s %.1f\n", sizes[n].first, colourCosts[n].repaintUs);
    std::printf("ingest_noline_MBps %.1f\n", noLine.megabytesPerSecond);
    std::printf("max_event_gap_ms_noline %.2f\n", noLine.longestGapMs);
    return flood.complete && colour.complete && noLine.complete ? 0 : 1;
}
