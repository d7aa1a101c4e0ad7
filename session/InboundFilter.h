#pragma once

#include "session/SgrState.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// Cleans the byte stream a host sends for display: every line end becomes
// CR LF, escape sequences are cut out, telnet commands become line breaks and
// NUL bytes are dropped. The state is kept from one block to the next, so the
// result does not depend on how the stream was cut into blocks. The
// parameters of each SGR (CSI ... m) go to the style state, if one is set,
// with the offset in the output where the new style begins.
class InboundFilter
{
public:
    // Appends the filtered text of block to out.
    void Filter(QByteArrayView block, QByteArray& out);
    // Forgets any sequence in progress (a new connection starts fresh).
    void Reset();
    // The style state that gets the SGRs (not owned; null: they are dropped).
    void SetStyleState(SgrState* pStyle) { m_pStyle = pStyle; }

private:
    enum class State : unsigned char {
        Data, Cr, Esc, EscIntermediate, Csi, Osc, OscEsc, Iac, IacOption, Sub, SubIac
    };

    const unsigned char* FilterText(const unsigned char* p, const unsigned char* pEnd, char*& pOut);
    bool Step(unsigned char c, char*& pOut);
    bool StepEscape(unsigned char c, const char* pOut);
    void EndSgr(QByteArrayView parameters, const char* pOut);
    bool StepTelnet(unsigned char c, char*& pOut);

    State m_state = State::Data;
    SgrState* m_pStyle = nullptr;
    // The start of the output buffer during Filter, for the offsets.
    const char* m_pOutBase = nullptr;
    // The parameters of a CSI that the fast path could not take whole; one
    // more than fit means too many.
    std::array<char, SgrState::kMaxParameters> m_csiParameters{};
    qsizetype m_nCsiParameters = 0;
};
