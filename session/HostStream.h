#pragma once

#include "session/TelnetProtocol.h"
#include "session/ZlibInflater.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// The bytes a host sends, on their way to the inbound filter: inflated where
// the host compresses them (MCCP2), and read by the telnet protocol, which
// answers the host's options. What comes out is the plain stream, the same
// bytes the filter would see from a host that compresses nothing.
class HostStream
{
public:
    using PlainSink = std::function<void(QByteArrayView)>;
    using CharsetSink = std::function<void(const Charset&)>;

    // A new connection: everything starts afresh.
    void Start(const Charset& charset, bool bSecure, int nColumns, int nRows);
    // Takes one received block. The plain bytes go to onPlain in order; where
    // the character set changes, onCharset comes between the bytes before
    // and after. False when the compressed data cannot be read: nothing
    // after the fault is handed on, now or later.
    bool Receive(QByteArrayView block, const PlainSink& onPlain, const CharsetSink& onCharset);

    void SetWindowSize(int nColumns, int nRows) { m_protocol.SetWindowSize(nColumns, nRows); }
    const Charset& GetCharset() const { return m_protocol.GetCharset(); }
    bool IsHostEchoing() const { return m_protocol.IsHostEchoing(); }
    bool IsCompressed() const { return m_bInflating; }
    // The answers owed to the host; the buffer is left empty.
    QByteArray TakeReplies() { return m_protocol.TakeReplies(); }

private:
    bool Read(QByteArrayView plain, bool bCompressed, const PlainSink& onPlain, const CharsetSink& onCharset,
              qsizetype& nRead);

    TelnetProtocol m_protocol;
    ZlibInflater m_inflater;
    QByteArray m_inflated;
    bool m_bInflating = false;
    bool m_bBroken = false;
};
