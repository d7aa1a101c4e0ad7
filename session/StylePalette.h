#pragma once

#include "session/TextStyle.h"

#include <QtGlobal>

// Turns the colours of a TextStyle into the colours it is drawn in, as
// integer RGB (0xRRGGBB). Pure functions, no widgets: the view resolves a
// run when it paints it, against the pane's own default colours.
//
// Resolving a style, in this order:
//   1. Colours: kDefault is the pane's default, kAnsi 0-15 and kPalette
//      0-255 index the xterm palette, kRgb is taken as it is. Bold with
//      kAnsi 0-7 as foreground shows the bright colour (8-15).
//   2. Reverse swaps foreground and background.
//   3. Faint dims the foreground halfway towards the background.
//   4. Conceal draws the foreground in the background colour, on purpose:
//      nothing below touches it.
//   5. Otherwise the foreground's lightness is moved, away from the
//      background, until the pair has a contrast ratio of at least 4.5:1
//      (WCAG 2 relative luminance); hue and saturation stay.
//
// Echo (a command the user sent, shown in the output) is not resolved here:
// the view draws it in its link colour.
namespace StylePalette {

struct Colors
{
    quint32 nForeground = 0;
    quint32 nBackground = 0;
    friend bool operator==(const Colors&, const Colors&) = default;
};

inline constexpr double kMinContrast = 4.5;

// Entry index (0-255) of the xterm 256-colour palette: the 16 basic
// colours as xterm has them, the 6x6x6 cube and 24 greys.
quint32 PaletteColor(int index);

// One colour of a style (kDefault, kAnsi, kPalette or kRgb) as RGB; kDefault
// gives defaultRgb. No bold brightening.
quint32 ColorOf(quint32 color, quint32 defaultRgb);

// The colours a run in style is drawn in.
Colors Resolve(const TextStyle& style, quint32 defaultForeground, quint32 defaultBackground);

// WCAG 2 relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(quint32 rgb);
// WCAG 2 contrast ratio, 1 to 21.
double ContrastRatio(quint32 rgb1, quint32 rgb2);
// foreground, its lightness changed as little as will give at least
// minRatio against background.
quint32 EnsureContrast(quint32 foreground, quint32 background, double minRatio = kMinContrast);

} // namespace StylePalette
