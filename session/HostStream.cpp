#include "session/HostStream.h"

void HostStream::Start(const Charset& charset, bool bSecure, int nColumns, int nRows)
{
    m_protocol.Start(charset, bSecure, nColumns, nRows);
    m_bInflating = false;
    m_bBroken = false;
}

bool HostStream::Receive(QByteArrayView block, const PlainSink& onPlain, const CharsetSink& onCharset)
{
    while (!block.isEmpty() && !m_bBroken) {
        if (!m_bInflating) {
            qsizetype nRead = 0;
            if (!Read(block, false, onPlain, onCharset, nRead))
                break;
            block = block.sliced(nRead);
            continue;
        }
        m_inflated.resize(0);
        qsizetype nUsed = 0;
        const ZlibInflater::Result result = m_inflater.Inflate(block, m_inflated, nUsed);
        block = block.sliced(nUsed);
        // What inflated before a fault was sound, and is read.
        for (QByteArrayView plain(m_inflated); !plain.isEmpty() && !m_bBroken;) {
            qsizetype nRead = 0;
            Read(plain, true, onPlain, onCharset, nRead);
            plain = plain.sliced(nRead);
        }
        if (result == ZlibInflater::Result::Error)
            m_bBroken = true;
        // The host ended its compressed stream: plain bytes follow.
        else if (result == ZlibInflater::Result::End)
            m_bInflating = false;
    }
    return !m_bBroken;
}

// Reads plain bytes up to the next command that changes how the rest is read.
// False when the bytes after that command are no longer for us to read.
bool HostStream::Read(QByteArrayView plain, bool bCompressed, const PlainSink& onPlain,
                      const CharsetSink& onCharset, qsizetype& nRead)
{
    const TelnetProtocol::Event event = m_protocol.Feed(plain, nRead);
    onPlain(plain.first(nRead));
    switch (event) {
    case TelnetProtocol::Event::None:
        break;
    case TelnetProtocol::Event::CharsetChanged:
        onCharset(m_protocol.GetCharset());
        break;
    case TelnetProtocol::Event::CompressionStarts:
        // A compressed stream inside the compressed stream cannot be read.
        if (bCompressed) {
            m_bBroken = true;
            return false;
        }
        m_inflater.Reset();
        m_bInflating = true;
        break;
    case TelnetProtocol::Event::UnaskedCompression:
        m_bBroken = true;
        return false;
    }
    return true;
}
