#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

// Inflates one zlib stream that arrives in pieces, and tells where it ends.
class ZlibInflater
{
public:
    enum class Result : unsigned char {
        More,  // all input taken; the stream goes on
        End,   // the stream ended; the input after its end was not taken
        Error, // the stream cannot be read
    };

    ZlibInflater();
    ~ZlibInflater();
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    // Appends what input inflates to out; nUsed says how much of input was
    // taken. After End or Error, Reset starts a new stream.
    Result Inflate(QByteArrayView input, QByteArray& out, qsizetype& nUsed);
    void Reset();

private:
    z_stream m_stream{};
    bool m_bReady = false;
};
