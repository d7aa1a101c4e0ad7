// The inbound filter, the text decoder and the telnet protocol over any
// stream, cut into blocks where the input says: the first two bytes give the
// sizes of the blocks (1-64, taken in turn), the rest is the stream. Aborts
// when a property that must hold for every stream fails.

#include "framework/TextDecoder.h"
#include "session/HostStream.h"
#include "session/InboundFilter.h"
#include "session/SgrState.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool bHolds, const char* pszWhat)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "broken: %s\n", pszWhat);
    std::abort();
}

QList<QByteArrayView> Cut(QByteArrayView stream, qsizetype nFirst, qsizetype nSecond)
{
    QList<QByteArrayView> blocks;
    for (qsizetype i = 0, nBlock = 0; i < stream.size(); ++nBlock) {
        const qsizetype n = std::min(nBlock % 2 == 0 ? nFirst : nSecond, stream.size() - i);
        blocks.append(stream.sliced(i, n));
        i += n;
    }
    return blocks;
}

QByteArray FilterBlocks(const QList<QByteArrayView>& blocks, StyleChanges* pChanges = nullptr)
{
    SgrState sgr;
    InboundFilter filter;
    if (pChanges)
        filter.SetStyleState(&sgr);
    QByteArray out;
    for (QByteArrayView block : blocks)
        filter.Filter(block, out);
    if (pChanges)
        *pChanges = sgr.TakeChanges();
    return out;
}

// Style changes stand in order, one to an offset, inside the text.
void CheckChanges(const StyleChanges& changes, const QByteArray& filtered)
{
    for (qsizetype i = 0; i < changes.size(); ++i) {
        Require(changes[i].nOffset >= 0 && changes[i].nOffset <= filtered.size(), "change inside the text");
        if (i > 0)
            Require(changes[i].nOffset > changes[i - 1].nOffset, "changes in order, one to an offset");
    }
}

QString DecodeBlocks(const QList<QByteArrayView>& blocks)
{
    TextDecoder decoder;
    QString str;
    for (QByteArrayView block : blocks)
        decoder.Decode(block, str);
    decoder.Flush(str);
    return str;
}

// What the panes get: no escape or NUL byte, and line ends only as CR LF.
void CheckFiltered(QByteArrayView stream, const QByteArray& filtered)
{
    Require(filtered.size() <= 2 * stream.size(), "output at most twice the input");
    Require(!filtered.contains('\x1b'), "no ESC in the output");
    Require(!filtered.contains('\0'), "no NUL in the output");
    for (qsizetype i = 0; i < filtered.size(); ++i) {
        if (filtered[i] == '\r')
            Require(i + 1 < filtered.size() && filtered[i + 1] == '\n', "every CR followed by LF");
        if (filtered[i] == '\n')
            Require(i > 0 && filtered[i - 1] == '\r', "every LF preceded by CR");
    }
    // Without IAC IAC in it, filtered text is its own filtered form.
    if (!filtered.contains('\xff'))
        Require(FilterBlocks({ filtered }) == filtered, "filtered text filters to itself");
}

void CheckDecoder(QByteArrayView bytes, qsizetype nFirst, qsizetype nSecond)
{
    const QString text = TextDecoder::DecodeAll(bytes);
    Require(DecodeBlocks(Cut(bytes, nFirst, nSecond)) == text, "decoding in blocks equals decoding whole");
    Require(text.size() <= bytes.size(), "at most one UTF-16 unit per byte");
    Require(QStringView(text).isValidUtf16(), "decoded text is valid UTF-16");
    const QString utf8 = QString::fromUtf8(bytes);
    if (utf8.toUtf8() == bytes)
        Require(text == utf8, "valid UTF-8 decodes as UTF-8");
}

// What the host stream makes of a stream: the plain bytes, the answers, and
// whether it could read it all.
struct StreamResult {
    QByteArray plain;
    QByteArray replies;
    bool bRead = true;
    friend bool operator==(const StreamResult&, const StreamResult&) = default;
};

StreamResult ReadStream(const QList<QByteArrayView>& blocks)
{
    HostStream stream;
    stream.Start(Charset(), false, 80, 24);
    StreamResult result;
    for (QByteArrayView block : blocks) {
        result.bRead = stream.Receive(
            block, [&](QByteArrayView plain) { result.plain += plain; }, [](const Charset&) {});
        result.replies += stream.TakeReplies();
        if (!result.bRead)
            break;
    }
    return result;
}

void CheckStream(QByteArrayView stream, qsizetype nFirst, qsizetype nSecond)
{
    const StreamResult whole = ReadStream({ stream });
    Require(ReadStream(Cut(stream, nFirst, nSecond)) == whole, "reading in blocks equals reading whole");
    // No command is answered with more than a few times its own size, so
    // no host can make the session flood it.
    Require(whole.replies.size() <= 6 * stream.size(), "answers at most six times the stream");
    if (!stream.toByteArray().contains("\xff\xfa\x56"))
        Require(whole.bRead && whole.plain == stream, "without compression the plain bytes are the stream");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 2)
        return 0;
    const qsizetype nFirst = pData[0] % 64 + 1;
    const qsizetype nSecond = pData[1] % 64 + 1;
    const QByteArrayView stream(pData + 2, qsizetype(nSize - 2));

    StyleChanges wholeChanges, cutChanges;
    const QByteArray whole = FilterBlocks({ stream }, &wholeChanges);
    Require(FilterBlocks(Cut(stream, nFirst, nSecond), &cutChanges) == whole,
            "filtering in blocks equals filtering whole");
    Require(cutChanges == wholeChanges, "the same style changes in blocks as whole");
    Require(FilterBlocks({ stream }) == whole, "the style state changes no text");
    CheckFiltered(stream, whole);
    CheckChanges(wholeChanges, whole);

    CheckDecoder(stream, nFirst, nSecond);
    CheckDecoder(whole, nFirst, nSecond);
    CheckStream(stream, nFirst, nSecond);
    return 0;
}
