#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Cleans the byte stream a host sends for display: every line end becomes
// CR LF, escape sequences are cut out, telnet commands become line breaks and
// NUL bytes are dropped. The state is kept from one block to the next, so the
// result does not depend on how the stream was cut into blocks.
class InboundFilter
{
public:
    // Appends the filtered text of block to out.
    void Filter(QByteArrayView block, QByteArray& out);
    // Forgets any sequence in progress (a new connection starts fresh).
    void Reset();

private:
    enum class State : unsigned char {
        Data, Cr, Esc, EscIntermediate, Csi, Osc, OscEsc, Iac, IacOption, Sub, SubIac
    };

    const unsigned char* FilterText(const unsigned char* p, const unsigned char* pEnd, char*& pOut);
    bool Step(unsigned char c, char*& pOut);
    bool StepEscape(unsigned char c);
    bool StepTelnet(unsigned char c, char*& pOut);

    State m_state = State::Data;
};
