// Throughput of the inbound filter and the text decoder on a MUD-like
// stream, against memcpy of the same bytes in the same run, and of the same
// stream compressed, inflated and filtered as a session reads it. Prints one
// figure per line; MB are 10^6 bytes.

#include "bench/common/MudCorpus.h"
#include "framework/TextDecoder.h"
#include "session/HostStream.h"
#include "session/InboundFilter.h"
#include "session/SgrState.h"
#include "session/ZlibInflater.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <zlib.h>

namespace {

constexpr qsizetype kCorpusSize = qsizetype(64) << 20;
constexpr qsizetype kBlockSize = 1024;
constexpr int kRounds = 12;

// One measured run: the work, and the bytes it counts as done.
struct Run {
    qsizetype nBytes;
    std::function<void()> work;
    double dBestMBps = 0;
};

// Rounds of all runs in turn, keeping each run's best, so that a slow spell
// of the machine does not fall on one figure alone.
void MeasureBest(std::vector<Run*> runs)
{
    for (int i = 0; i < kRounds; ++i) {
        for (Run* pRun : runs) {
            const auto start = std::chrono::steady_clock::now();
            pRun->work();
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            pRun->dBestMBps = std::max(pRun->dBestMBps, double(pRun->nBytes) / elapsed.count() / 1e6);
        }
    }
}

// The stream as a compressing host sends it: the offer, the start of the
// compressed stream, then the stream itself deflated at zlib's default level.
QByteArray Compressed(const QByteArray& stream)
{
    uLongf nSize = compressBound(uLong(stream.size()));
    QByteArray out(qsizetype(nSize), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &nSize, reinterpret_cast<const Bytef*>(stream.constData()),
              uLong(stream.size()), Z_DEFAULT_COMPRESSION);
    out.resize(qsizetype(nSize));
    return QByteArray("\xff\xfb\x56\xff\xfa\x56\xff\xf0") + out;
}

} // namespace

int main()
{
    const QByteArray corpus = MudStream(kCorpusSize);
    const qsizetype nSize = corpus.size();
    size_t nCheck = 0;

    // The decoder runs over the filter's output, so make that first.
    QByteArray filtered;
    InboundFilter().Filter(corpus, filtered);
    const qsizetype nFiltered = filtered.size();

    QByteArray out;
    // As a session runs it: the colours go to a style state, whose changes
    // are taken after every block.
    Run blocks{ nSize, [&] {
        SgrState sgr;
        StyleChanges changes;
        InboundFilter filter;
        filter.SetStyleState(&sgr);
        for (qsizetype i = 0; i < nSize; i += kBlockSize) {
            out.resize(0);
            filter.Filter(QByteArrayView(corpus).sliced(i, std::min(kBlockSize, nSize - i)), out);
            sgr.TakeChanges(changes);
            nCheck += size_t(out.size() + changes.size());
        }
    } };
    QByteArray whole;
    Run oneCall{ nSize, [&] {
        whole.resize(0);
        InboundFilter().Filter(corpus, whole);
        nCheck += size_t(whole.size());
    } };
    std::vector<char> copy(size_t(nSize), 1);
    Run memcpyRun{ nSize, [&] {
        std::memcpy(copy.data(), corpus.constData(), size_t(nSize));
        nCheck += size_t(copy[nCheck % size_t(nSize)]);
    } };
    QString str;
    Run decode{ nFiltered, [&] {
        TextDecoder decoder;
        for (qsizetype i = 0; i < nFiltered; i += kBlockSize) {
            str.resize(0);
            decoder.Decode(QByteArrayView(filtered).sliced(i, std::min(kBlockSize, nFiltered - i)), str);
            nCheck += size_t(str.size());
        }
    } };
    const QByteArray compressed = Compressed(corpus);
    const qsizetype nCompressed = compressed.size();
    Run mccp{ nSize, [&] {
        HostStream stream;
        stream.Start(Charset(), false, 80, 24);
        InboundFilter filter;
        const auto toFilter = [&](QByteArrayView plain) { filter.Filter(plain, out); };
        const auto noCharset = [](const Charset&) {};
        for (qsizetype i = 0; i < nCompressed; i += kBlockSize) {
            out.resize(0);
            stream.Receive(QByteArrayView(compressed).sliced(i, std::min(kBlockSize, nCompressed - i)), toFilter,
                           noCharset);
            nCheck += size_t(out.size());
        }
        nCheck += size_t(stream.TakeReplies().size());
    } };
    // zlib alone on the same blocks: the part of mccp_MBps no code of ours can change.
    QByteArray inflated;
    Run inflate{ nSize, [&] {
        ZlibInflater inflater;
        const qsizetype nStart = 8;
        for (qsizetype i = nStart; i < nCompressed; i += kBlockSize) {
            inflated.resize(0);
            qsizetype nUsed = 0;
            inflater.Inflate(QByteArrayView(compressed).sliced(i, std::min(kBlockSize, nCompressed - i)), inflated,
                             nUsed);
            nCheck += size_t(inflated.size());
        }
    } };
    MeasureBest({ &blocks, &oneCall, &memcpyRun, &decode, &mccp, &inflate });

    std::printf("filter_MBps %.0f\n", blocks.dBestMBps);
    std::printf("filter_whole_MBps %.0f\n", oneCall.dBestMBps);
    std::printf("memcpy_MBps %.0f\n", memcpyRun.dBestMBps);
    std::printf("ratio %.3f\n", blocks.dBestMBps / memcpyRun.dBestMBps);
    std::printf("decode_MBps %.0f\n", decode.dBestMBps);
    std::printf("mccp_MBps %.0f\n", mccp.dBestMBps);
    std::printf("inflate_MBps %.0f\n", inflate.dBestMBps);
    std::printf("mccp_compression_ratio %.1f\n", double(nSize) / double(nCompressed));
    // Keeps the work from being optimised away.
    std::fprintf(stderr, "check %zu\n", nCheck);
    return 0;
}
