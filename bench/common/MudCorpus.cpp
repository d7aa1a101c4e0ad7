/*
 * Makes repeatable MUD output for benchmarks and turns it into text through the inbound filter and
 * the decoder. The repeating pattern and the long stream share one line generator and use fixed
 * random seeds, so repeated runs work on the same bytes.
 */
#include "bench/common/MudCorpus.h"

#include "framework/TextDecoder.h"
#include "session/InboundFilter.h"

#include <random>

namespace {

constexpr int kColumns = 80;
// A whole number of colour (every 3rd line) and prompt (every 20th) cycles.
constexpr int kPatternLines = 240;

const char* const kWords[] = {
    "the", "goblin", "swings", "at", "you", "with", "a", "rusty", "dagger", "and", "misses",
    "You", "see", "here", "torch", "on", "stone", "floor", "north", "east", "gate", "Guard",
    "says,", "'Halt!'", "café", "naïve", "élan", "gold", "coins.", "A", "dark", "corridor",
    "[exits:", "n", "e", "w]",
};

// Line nLine, counted from 1. The cut at 80 bytes may split a UTF-8
// character, which keeps the decoder's Windows-1252 fallback in the stream.
void appendLine(QByteArray& out, int nLine, std::mt19937& random)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
    QByteArray text;
    while (text.size() < kColumns)
        text.append(kWords[pick(random)]).append(' ');
    text.truncate(kColumns);
    if (nLine % 3 == 0)
        out += "\x1b[1;3" + QByteArray::number(1 + nLine % 7) + 'm' + text + "\x1b[0m\r\n";
    else
        out += text + "\r\n";
    if (nLine % 20 == 0)
        out += "<" + QByteArray::number(100 + nLine % 500) + "hp 85m 200mv> \xff\xf9";
}

} // namespace

QByteArray MudPattern()
{
    std::mt19937 random(7);
    QByteArray pattern;
    for (int n = 1; n <= kPatternLines; ++n)
        appendLine(pattern, n, random);
    return pattern;
}

QByteArray MudStream(qsizetype nBytes)
{
    std::mt19937 random(20240601u);
    QByteArray stream;
    // The last line may overshoot nBytes before it is cut; the spare room holds it without another
    // allocation.
    stream.reserve(nBytes + 256);
    for (int n = 1; stream.size() < nBytes; ++n)
        appendLine(stream, n, random);
    stream.truncate(nBytes);
    return stream;
}

QString MudText(QByteArrayView bytes)
{
    QByteArray filtered;
    InboundFilter().Filter(bytes, filtered);
    QString text;
    TextDecoder().Decode(filtered, text);
    return text;
}

std::vector<QString> MudTextBlocks(qsizetype nCharacters)
{
    const QString pool = MudText(MudStream(qsizetype(1) << 20));
    std::vector<QString> blocks;
    // A remainder shorter than nCharacters is dropped. nCharacters must be above zero, or the loop
    // would not end.
    for (qsizetype n = 0; n + nCharacters <= pool.size(); n += nCharacters)
        blocks.push_back(pool.mid(n, nCharacters));
    return blocks;
}
