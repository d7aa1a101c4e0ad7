#include "session/ZlibInflater.h"

#include <algorithm>

namespace {

// Room made in the output before each call of inflate: text compresses
// several times over, so a block of input needs a few of these.
constexpr qsizetype kOutputStep = 16 * 1024;

} // namespace

ZlibInflater::ZlibInflater()
{
    m_bReady = inflateInit(&m_stream) == Z_OK;
}

ZlibInflater::~ZlibInflater()
{
    if (m_bReady)
        inflateEnd(&m_stream);
}

void ZlibInflater::Reset()
{
    if (m_bReady)
        m_bReady = inflateReset(&m_stream) == Z_OK;
    else
        m_bReady = inflateInit(&m_stream) == Z_OK;
}

ZlibInflater::Result ZlibInflater::Inflate(QByteArrayView input, QByteArray& out, qsizetype& nUsed)
{
    nUsed = 0;
    if (!m_bReady)
        return Result::Error;
    // zlib counts in uInt; a block is far smaller.
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    m_stream.avail_in = uInt(input.size());
    Result result = Result::More;
    for (;;) {
        const qsizetype nOld = out.size();
        out.resize(nOld + std::max(kOutputStep, 4 * qsizetype(m_stream.avail_in)));
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + nOld);
        m_stream.avail_out = uInt(out.size() - nOld);
        const int nStatus = inflate(&m_stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(m_stream.avail_out));
        if (nStatus == Z_STREAM_END) {
            result = Result::End;
            break;
        }
        // Z_BUF_ERROR only says that no progress was possible: the input is used up.
        if (nStatus != Z_OK && nStatus != Z_BUF_ERROR) {
            result = Result::Error;
            break;
        }
        if (m_stream.avail_in == 0 && m_stream.avail_out != 0)
            break;
    }
    nUsed = input.size() - qsizetype(m_stream.avail_in);
    return result;
}
