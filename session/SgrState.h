#pragma once

#include "session/TextStyle.h"

#include <QByteArrayView>
#include <QList>

// Where in the filtered text the style changes: from byte nOffset of the
// filter's output on, text has style.
struct StyleChange
{
    qsizetype nOffset = 0;
    TextStyle style;
    friend bool operator==(const StyleChange&, const StyleChange&) = default;
};

using StyleChanges = QList<StyleChange>;

// The current style of a session's text, as the host's SGR sequences (CSI
// ... m) set it. It lasts across blocks, lines and panes until the host
// changes it, and starts afresh with each connection. The inbound filter
// hands it the parameters of every SGR it cuts out, with the place in its
// output; the changes collect here until the document takes them.
class SgrState
{
public:
    // The longest parameter string taken; a longer SGR is ignored whole.
    static constexpr qsizetype kMaxParameters = 256;

    // Applies the parameter bytes of one SGR (what stands between CSI and
    // 'm'). A change of style is recorded at nOffset.
    void Apply(QByteArrayView parameters, qsizetype nOffset);
    const TextStyle& Style() const { return m_style; }

    // The changes recorded since the last call, in order of their offsets.
    StyleChanges TakeChanges();
    // The same into changes (replacing what it held), which keeps the
    // memory of both lists for the next batches.
    void TakeChanges(StyleChanges& changes);
    // Back to the default style, no changes pending.
    void Reset();

private:
    // Left uninitialised in the parser's array: only what it fills is read.
    struct Value
    {
        int n; // -1: empty
        bool bSub; // follows a ':'
    };
    static constexpr int kMaxValues = 64;

    int Parse(QByteArrayView parameters, Value* values) const;
    int ApplyOne(const Value* values, int i, int nCount);
    static bool ExtendedColor(const Value* values, int i, int nEnd, int nCount, quint32& color, int& nNext);
    void Set(TextStyle::Flag flag, bool bOn);

    TextStyle m_style;
    // Blink shows as bold, but has its own off switch (25).
    bool m_bBold = false;
    bool m_bBlink = false;
    StyleChanges m_changes;
    // The style when the changes were last taken.
    TextStyle m_styleTaken;
};
