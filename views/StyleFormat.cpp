#include "views/StyleFormat.h"

#include <QColor>
#include <QFont>
#include <QPalette>

StyleFormat::Defaults StyleFormat::defaultsOf(const QPalette& palette)
{
    return Defaults{palette.color(QPalette::Text).rgb() & 0xFFFFFFu, palette.color(QPalette::Base).rgb() & 0xFFFFFFu,
                    palette.color(QPalette::Link).rgb() & 0xFFFFFFu};
}

StyleFormat::Defaults StyleFormat::onWhite()
{
    return Defaults{0x000000u, 0xFFFFFFu, 0x0000FFu};
}

StylePalette::Colors StyleFormat::colours(const TextStyle& style, const Defaults& defaults)
{
    if (style.Has(TextStyle::Echo)) {
        const quint32 nBackground = StylePalette::ColorOf(style.nBackground, defaults.nBackground);
        return {StylePalette::EnsureContrast(defaults.nLink, nBackground), nBackground};
    }
    return StylePalette::Resolve(style, defaults.nForeground, defaults.nBackground);
}

QTextCharFormat StyleFormat::format(const TextStyle& style, const Defaults& defaults)
{
    const StylePalette::Colors colors = colours(style, defaults);
    QTextCharFormat format;
    format.setForeground(QColor(QRgb(colors.nForeground)));
    if (colors.nBackground != defaults.nBackground)
        format.setBackground(QColor(QRgb(colors.nBackground)));
    // Blink shows as bold, which the session gives as Bold already.
    if (style.Has(TextStyle::Bold))
        format.setFontWeight(QFont::Bold);
    if (style.Has(TextStyle::Italic) || style.Has(TextStyle::Echo))
        format.setFontItalic(true);
    if (style.Has(TextStyle::Strike))
        format.setFontStrikeOut(true);
    if (style.Has(TextStyle::Underline)) {
        switch (style.nUnderlineStyle) {
        case 3: format.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
        case 4: format.setUnderlineStyle(QTextCharFormat::DotLine); break;
        case 5: format.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
        default: format.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
        }
    }
    return format;
}

QList<QTextLayout::FormatRange> StyleFormat::formats(std::span<const StyleRunStore::Run> runs, const Defaults& defaults)
{
    QList<QTextLayout::FormatRange> result;
    result.reserve(qsizetype(runs.size()));
    for (const StyleRunStore::Run& run : runs)
        result.append(QTextLayout::FormatRange{run.nStart, run.nLength, format(run.style, defaults)});
    return result;
}
