#pragma once

#include "framework/Charset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>

// The telnet options of a session (RFC 854, RFC 1143). It reads the same
// bytes as the inbound filter and only ever answers: a host that negotiates
// nothing is sent nothing. The answers collect in a buffer the session sends.
class TelnetProtocol
{
public:
    // What a command means for the bytes after it.
    enum class Event : unsigned char {
        None,               // nothing: all the bytes given were read
        CompressionStarts,  // the rest of the stream is compressed
        UnaskedCompression, // the host compresses without having agreed to
        CharsetChanged,     // text is in another character set from here on
    };

    // Forgets every option (a new connection). The size is the one NAWS
    // reports; bSecure counts in the terminal type's flags.
    void Start(const Charset& charset, bool bSecure, int nColumns, int nRows);
    // Reads bytes of the stream. Stops right after a command with an event,
    // so that the caller can read the bytes after it differently; nRead
    // says how many bytes were read.
    Event Feed(QByteArrayView bytes, qsizetype& nRead);
    // The output pane's size in characters; reported when NAWS is on and
    // the size changed.
    void SetWindowSize(int nColumns, int nRows);

    const Charset& GetCharset() const { return m_charset; }
    bool IsHostEchoing() const;
    // The answers owed to the host, in order; the buffer is left empty.
    QByteArray TakeReplies();

private:
    enum class State : unsigned char { Data, Iac, Option, Sub, SubIac };

    Event Step(unsigned char c);
    void Negotiate(unsigned char nVerb, unsigned char nOption);
    Event Subnegotiate();
    void AnswerTerminalType();
    Event AnswerCharset();
    qsizetype ChooseCharset(const QList<QByteArray>& names) const;
    void SendWindowSize();
    void Reply(std::initializer_list<unsigned char> bytes);
    void ReplyQuoted(QByteArrayView bytes);

    // Whether the option is on, per side. RFC 1143 keeps four states per
    // side, two of them for waiting on the answer to our own request; as we
    // never ask, only NO and YES ever occur, and a bool holds them.
    std::array<bool, 256> m_bHostOn{};
    std::array<bool, 256> m_bOursOn{};
    // Requests we refused once; asked again, they get no second answer.
    std::array<bool, 256> m_bHostRefused{};
    std::array<bool, 256> m_bOursRefused{};

    State m_state = State::Data;
    unsigned char m_nVerb = 0;
    QByteArray m_sub;
    bool m_bSubTooLong = false;

    Charset m_charset;
    Charset m_fixedCharset; // the definition's own set, Automatic if none
    bool m_bSecure = false;
    int m_nTerminalTypesSent = 0;
    int m_nColumns = 80;
    int m_nRows = 24;
    QByteArray m_replies;
};
