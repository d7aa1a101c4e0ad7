#pragma once

#include <QList>
#include <QtGlobal>

// How a run of the host's text looks: colours and attributes, as set by the
// host's SGR sequences (or our own, for echoed commands). A style is only
// attributes; the text itself never holds any of it.
struct TextStyle
{
    // A colour is 0 (the pane's default), kAnsi | index (0-15, set by SGR
    // 30-37, 90-97, 40-47 or 100-107; 0-7 show bright with Bold), kPalette |
    // index (SGR 38;5;n / 48;5;n, the 256-colour xterm palette) or
    // kRgb | 0xRRGGBB.
    static constexpr quint32 kDefault = 0;
    static constexpr quint32 kPalette = 0x01000000u;
    static constexpr quint32 kRgb = 0x02000000u;
    static constexpr quint32 kAnsi = 0x03000000u;
    static constexpr quint32 kKindMask = 0xFF000000u;

    enum Flag : quint16 {
        Bold = 1 << 0,
        Faint = 1 << 1,
        Italic = 1 << 2,
        Underline = 1 << 3,
        Reverse = 1 << 4,
        Conceal = 1 << 5,
        Strike = 1 << 6,
        // A command the user sent, echoed into the output (link colour, italic).
        Echo = 1 << 7,
    };

    quint32 nForeground = kDefault;
    quint32 nBackground = kDefault;
    quint16 nFlags = 0;
    // The underline form (SGR 4:n): 1 single, 2 double, 3 curly, 4 dotted,
    // 5 dashed; meaningful only with Underline.
    quint8 nUnderlineStyle = 0;

    bool IsDefault() const { return nForeground == kDefault && nBackground == kDefault && nFlags == 0; }
    bool Has(Flag f) const { return (nFlags & f) != 0; }
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A stretch of text in one style: positions count UTF-16 units in the text
// it belongs to. Text that no run covers has the default style.
struct StyleRun
{
    qsizetype nStart = 0;
    qsizetype nLength = 0;
    TextStyle style;
    friend bool operator==(const StyleRun&, const StyleRun&) = default;
};

using StyleRuns = QList<StyleRun>;
