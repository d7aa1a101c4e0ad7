/*
 * Works out the pair of RGB values a styled run is painted with. Resolve looks up both stored
 * colours through ColorOf and PaletteColor, applies the style's flags and hands the pair to
 * EnsureContrast. That converts the foreground to HSL, searches over its lightness and turns each
 * candidate back into RGB to measure it. No state is kept, so a result depends on the arguments
 * alone.
 */
#include "session/StylePalette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace StylePalette {

namespace {

// xterm's own values for the 16 basic colours.
constexpr std::array<quint32, 16> kBasic = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr std::array<quint32, 6> kCubeLevels = { 0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF };

constexpr quint32 Rgb(quint32 r, quint32 g, quint32 b) { return r << 16 | g << 8 | b; }
constexpr quint32 Red(quint32 rgb) { return rgb >> 16 & 0xFF; }
constexpr quint32 Green(quint32 rgb) { return rgb >> 8 & 0xFF; }
constexpr quint32 Blue(quint32 rgb) { return rgb & 0xFF; }

// Undoes the sRGB gamma, because luminance is a weighted sum of linear light, not of stored
// channel values.
double Linear(quint32 channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Hsl
{
    double h = 0; // 0-6, in sixths of the circle
    double s = 0;
    double l = 0;
};

Hsl ToHsl(quint32 rgb)
{
    const double r = Red(rgb) / 255.0, g = Green(rgb) / 255.0, b = Blue(rgb) / 255.0;
    const double max = std::max({ r, g, b }), min = std::min({ r, g, b });
    Hsl hsl;
    hsl.l = (max + min) / 2;
    const double d = max - min;
    // A grey keeps hue and saturation 0. Leaving here also keeps the divisions below from dividing
    // by zero: l is 0 or 1 only when max equals min.
    if (d == 0)
        return hsl;
    hsl.s = d / (1 - std::abs(2 * hsl.l - 1));
    // Adding 6 keeps the hue from going negative when blue exceeds green: FF0080 gives about -0.5,
    // stored as 5.5.
    if (max == r)
        hsl.h = std::fmod((g - b) / d + 6, 6);
    else if (max == g)
        hsl.h = (b - r) / d + 2;
    else
        hsl.h = (r - g) / d + 4;
    return hsl;
}

quint32 FromHsl(const Hsl& hsl)
{
    // c is the spread between the largest and smallest channel, x the middle channel's height
    // above the smallest, and m the smallest itself, added to all three at the end.
    const double c = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
    const double x = c * (1 - std::abs(std::fmod(hsl.h, 2) - 1));
    const double m = hsl.l - c / 2;
    double r = 0, g = 0, b = 0;
    switch (int(hsl.h) % 6) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    auto channel = [](double v) { return quint32(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return Rgb(channel(r + m), channel(g + m), channel(b + m));
}

quint32 Blend(quint32 from, quint32 to)
{
    return Rgb((Red(from) + Red(to)) / 2, (Green(from) + Green(to)) / 2, (Blue(from) + Blue(to)) / 2);
}

} // namespace

quint32 PaletteColor(int index)
{
    if (index < 0 || index > 255)
        return 0;
    if (index < 16)
        return kBasic[index];
    if (index < 232) {
        const int n = index - 16;
        // Index 196 gives n = 180, so levels 5, 0 and 0: FF0000.
        return Rgb(kCubeLevels[n / 36], kCubeLevels[n / 6 % 6], kCubeLevels[n % 6]);
    }
    // The greys run from 8 at index 232 to 238 at 255.
    const quint32 grey = 8 + 10 * quint32(index - 232);
    return Rgb(grey, grey, grey);
}

quint32 ColorOf(quint32 color, quint32 defaultRgb)
{
    switch (color & TextStyle::kKindMask) {
    case TextStyle::kAnsi:
        return PaletteColor(int(color & 0x0F));
    case TextStyle::kPalette:
        return PaletteColor(int(color & 0xFF));
    case TextStyle::kRgb:
        return color & 0xFFFFFF;
    default:
        return defaultRgb;
    }
}

Colors Resolve(const TextStyle& style, quint32 defaultForeground, quint32 defaultBackground)
{
    quint32 foreground = style.nForeground;
    // Brightening needs the stored value, whose kind is lost once it is RGB. Adding 8 stays within
    // the low four bits, so 1 becomes 9 and the kind is untouched.
    if (style.Has(TextStyle::Bold) && (foreground & TextStyle::kKindMask) == TextStyle::kAnsi
        && (foreground & 0x0F) < 8)
        foreground += 8;
    Colors colors { ColorOf(foreground, defaultForeground), ColorOf(style.nBackground, defaultBackground) };
    if (style.Has(TextStyle::Reverse))
        std::swap(colors.nForeground, colors.nBackground);
    if (style.Has(TextStyle::Conceal)) {
        colors.nForeground = colors.nBackground;
        return colors;
    }
    // Dimming comes before the contrast step, which may take part of it back to keep the text
    // readable.
    if (style.Has(TextStyle::Faint))
        colors.nForeground = Blend(colors.nForeground, colors.nBackground);
    colors.nForeground = EnsureContrast(colors.nForeground, colors.nBackground);
    return colors;
}

double RelativeLuminance(quint32 rgb)
{
    return 0.2126 * Linear(Red(rgb)) + 0.7152 * Linear(Green(rgb)) + 0.0722 * Linear(Blue(rgb));
}

double ContrastRatio(quint32 rgb1, quint32 rgb2)
{
    const double l1 = RelativeLuminance(rgb1), l2 = RelativeLuminance(rgb2);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

quint32 EnsureContrast(quint32 foreground, quint32 background, double minRatio)
{
    if (ContrastRatio(foreground, background) >= minRatio)
        return foreground;
    // Move away from the background on the side the foreground is on, unless
    // even white (or black) there is not enough; then go the other way.
    const double reachLighter = ContrastRatio(0xFFFFFF, background);
    const double reachDarker = ContrastRatio(0x000000, background);
    bool bLighter = RelativeLuminance(foreground) >= RelativeLuminance(background);
    if ((bLighter ? reachLighter : reachDarker) < minRatio)
        bLighter = !bLighter;
    // Along the way luminance only moves away from the background's, so the
    // ratio passes minRatio once: search for the point where it does.
    Hsl hsl = ToHsl(foreground);
    // near is a lightness that fails the ratio, far the end that reaches it. At 4.5 one end does
    // for every background, as the better of white and black gives at least about 4.58.
    double near = hsl.l, far = bLighter ? 1.0 : 0.0;
    for (int i = 0; i < 20; ++i) {
        hsl.l = (near + far) / 2;
        if (ContrastRatio(FromHsl(hsl), background) >= minRatio)
            far = hsl.l;
        else
            near = hsl.l;
    }
    // far, not the last midpoint, is the side that passed. Black on black ends at 757575, about
    // 4.56:1.
    hsl.l = far;
    return FromHsl(hsl);
}

} // namespace StylePalette
