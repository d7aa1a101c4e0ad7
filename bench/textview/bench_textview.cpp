// Prints, one figure a line:
//   append_us_*   the mean cost of a 1 KB append followed by a turn of the event
//                 loop (where the pane repaints, at most once a frame), when the
//                 pane already holds 1,000, 10,000 and 50,000 lines;
//   repaint_us_*  the same append followed by a forced full repaint of the pane;
//   view_ingest_MBps, ingest_max_gap_ms  64 MiB in 1 KB blocks into a shown pane
//                 keeping 50,000 lines: the rate, and the longest turn of the loop;
//   find_ms_50k, find_rare_ms_50k  Find over a pane holding 50,000 lines: a
//                 word on many lines ("goblin"), and one on none ("wyvern");
//   styled_long_repaint_ms_wrap, styled_long_repaint_ms_nowrap  a repaint after
//                 scrolling back to the top of 80 lines of 64 Ki characters with
//                 no break, every character in a colour of its own (a hostile
//                 host), with and without word wrap;
//   peak_rss_MB   the peak resident memory afterwards.
// Runs offscreen.

#include "bench/common/MudCorpus.h"
#include "bench/common/ProcessStats.h"
#include "bench/common/ShowPane.h"
#include "views/OutputTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int BlockSize = 1024;

void showPane(OutputTextView& view, int nMaxLines)
{
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(10);
    view.setFont(font);
    view.setMaxLines(nMaxLines);
    ShowPane(view);
}

struct AppendCost {
    double dLoopTurn;
    double dFullRepaint;
};

AppendCost appendMicroseconds(const std::vector<QString>& blocks, int nLines)
{
    OutputTextView view(true);
    showPane(view, nLines);
    size_t nBlock = 0;
    while (view.lineCount() < nLines)
        view.appendText(blocks[nBlock++ % blocks.size()]);
    QCoreApplication::processEvents();

    auto measure = [&](int nAppends, auto flush) {
        QElapsedTimer timer;
        timer.start();
        for (int n = 0; n < nAppends; ++n) {
            view.appendText(blocks[nBlock++ % blocks.size()]);
            flush();
        }
        return double(timer.nsecsElapsed()) / 1000.0 / nAppends;
    };
    AppendCost cost;
    cost.dLoopTurn = measure(20000, [] { QCoreApplication::processEvents(); });
    cost.dFullRepaint = measure(500, [&] { view.viewport()->repaint(); });
    return cost;
}

struct Ingest {
    double dMegabytesPerSecond;
    double dLongestTurnMs;
};

Ingest ingest(const std::vector<QString>& blocks)
{
    OutputTextView view(true);
    showPane(view, 50000);
    constexpr qint64 Total = qint64(64) << 20;
    QElapsedTimer timer;
    timer.start();
    qint64 nLongestTurn = 0;
    qint64 nTurnStart = 0;
    size_t nBlock = 0;
    for (qint64 nDone = 0; nDone < Total; nDone += BlockSize) {
        view.appendText(blocks[nBlock++ % blocks.size()]);
        QCoreApplication::processEvents();
        const qint64 nNow = timer.nsecsElapsed();
        nLongestTurn = std::max(nLongestTurn, nNow - nTurnStart);
        nTurnStart = nNow;
    }
    return Ingest{double(Total) / 1e6 / (double(timer.nsecsElapsed()) / 1e9), double(nLongestTurn) / 1e6};
}

// The best of five runs of a whole-scroll-back search, in milliseconds.
double findMilliseconds(const std::vector<QString>& blocks, const QString& pattern, int* pMatches)
{
    OutputTextView view(true);
    showPane(view, 50000);
    size_t nBlock = 0;
    while (view.lineCount() < 50000)
        view.appendText(blocks[nBlock++ % blocks.size()]);
    double dBest = 1e9;
    for (int n = 0; n < 5; ++n) {
        QElapsedTimer timer;
        timer.start();
        *pMatches = view.find(pattern);
        dBest = std::min(dBest, double(timer.nsecsElapsed()) / 1e6);
    }
    return dBest;
}

double styledLongRepaintMilliseconds(bool bWrap)
{
    OutputTextView view(bWrap);
    showPane(view, 0);
    TextStyle red;
    red.nForeground = TextStyle::kAnsi | 1;
    TextStyle green;
    green.nForeground = TextStyle::kAnsi | 2;
    const QString block(4096, u'x');
    StyleRuns runs;
    for (int n = 0; n < block.size(); ++n)
        runs.append(StyleRun{n, 1, n % 2 ? red : green});
    for (int n = 0; n < 80 * 16; ++n)
        view.appendText(block, runs);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    view.verticalScrollBar()->setValue(0);
    view.viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<QString> blocks = MudTextBlocks(BlockSize);

    appendMicroseconds(blocks, 1000);  // warms the glyph caches
    const std::pair<const char*, int> sizes[] = {{"1k", 1000}, {"10k", 10000}, {"50k", 50000}};
    AppendCost costs[3];
    for (int n = 0; n < 3; ++n)
        costs[n] = appendMicroseconds(blocks, sizes[n].second);
    for (int n = 0; n < 3; ++n)
        std::printf("append_us_%s %.2f\n", sizes[n].first, costs[n].dLoopTurn);
    for (int n = 0; n < 3; ++n)
        std::printf("repaint_us_%s %.1f\n", sizes[n].first, costs[n].dFullRepaint);
    const Ingest flood = ingest(blocks);
    std::printf("view_ingest_MBps %.1f\n", flood.dMegabytesPerSecond);
    std::printf("ingest_max_gap_ms %.2f\n", flood.dLongestTurnMs);
    int nMatches = 0;
    std::printf("find_ms_50k %.2f\n", findMilliseconds(blocks, QStringLiteral("goblin"), &nMatches));
    std::printf("find_matches_50k %d\n", nMatches);
    std::printf("find_rare_ms_50k %.2f\n", findMilliseconds(blocks, QStringLiteral("wyvern"), &nMatches));
    std::printf("styled_long_repaint_ms_wrap %.1f\n", styledLongRepaintMilliseconds(true));
    std::printf("styled_long_repaint_ms_nowrap %.1f\n", styledLongRepaintMilliseconds(false));
    std::printf("peak_rss_MB %.1f\n", PeakResidentMegabytes());
    return 0;
}
