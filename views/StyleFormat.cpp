/*
 * Turns a stored text style and a set of default colours into Qt character formats for text
 * layout, or into HTML. Both outputs resolve their colours through colours(), so they agree on
 * contrast and on echoed text. formats() serves the runs of one line from a cache filled by
 * format(), while html() walks a range of lines in the store. Colours travel as plain 0xRRGGBB
 * numbers.
 */
#include "views/StyleFormat.h"

#include <QColor>
#include <QFont>
#include <QPalette>

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <unordered_map>

StyleFormat::Defaults StyleFormat::defaultsOf(const QPalette& palette)
{
    // The mask drops the alpha byte. Otherwise white would be 0xFFFFFFFF, print as eight hex
    // digits in the CSS and differ from a plain 0xFFFFFF in the background comparisons.
    return Defaults{palette.color(QPalette::Text).rgb() & 0xFFFFFFu, palette.color(QPalette::Base).rgb() & 0xFFFFFFu,
                    palette.color(QPalette::Link).rgb() & 0xFFFFFFu};
}

StyleFormat::Defaults StyleFormat::onWhite()
{
    return Defaults{0x000000u, 0xFFFFFFu, 0x0000FFu};
}

StylePalette::Colors StyleFormat::colours(const TextStyle& style, const Defaults& defaults)
{
    // Echoed commands take the link colour in place of the style's own foreground, adjusted
    // against the background they actually stand on.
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
    // A default background is left unset, so whatever the text is drawn on shows through.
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
        // Styles 0 to 2 and unknown numbers end as a single underline.
        switch (style.nUnderlineStyle) {
        case 3: format.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
        case 4: format.setUnderlineStyle(QTextCharFormat::DotLine); break;
        case 5: format.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
        default: format.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
        }
    }
    return format;
}

namespace {

QString cssOf(const TextStyle& style, const StyleFormat::Defaults& defaults)
{
    const StylePalette::Colors colors = StyleFormat::colours(style, defaults);
    // Padded to six digits, as CSS needs: 0x0000FF becomes 0000ff.
    QString css = QStringLiteral("color:#%1;").arg(colors.nForeground, 6, 16, QLatin1Char('0'));
    if (colors.nBackground != defaults.nBackground)
        css += QStringLiteral("background-color:#%1;").arg(colors.nBackground, 6, 16, QLatin1Char('0'));
    if (style.Has(TextStyle::Bold))
        css += QStringLiteral("font-weight:bold;");
    if (style.Has(TextStyle::Italic) || style.Has(TextStyle::Echo))
        css += QStringLiteral("font-style:italic;");
    // Both lines go into one declaration, because a second text-decoration would replace the
    // first.
    if (style.Has(TextStyle::Underline) || style.Has(TextStyle::Strike)) {
        css += QStringLiteral("text-decoration:");
        if (style.Has(TextStyle::Underline))
            css += QStringLiteral(" underline");
        if (style.Has(TextStyle::Strike))
            css += QStringLiteral(" line-through");
        css += u';';
    }
    return css;
}

} // namespace

// Covers from.column on the first line up to, but not including, to.column on the last. The result
// is empty when no styled run falls in the range, even if there is text in it.
QString StyleFormat::html(const TextLineStore& store, TextLineStore::Position from, TextLineStore::Position to,
                          const Defaults& defaults)
{
    QString body;
    bool bStyled = false;
    for (int n = from.line; n <= to.line && n < store.lineCount(); ++n) {
        const QString& line = store.line(n);
        const int nStart = n == from.line ? from.column : 0;
        const int nEnd = n == to.line ? to.column : int(line.size());
        // The break is written before a line, not after it, so none trails at the end, and pieces
        // of one continued line are joined.
        if (n > from.line && !store.continuesPrevious(n))
            body += u'\n';
        int nAt = nStart;
        for (const StyleRunStore::Run& run : store.runsOf(n)) {
            // Clips the run to the wanted columns: a run at 2 to 8 with columns 4 to 10 wanted
            // gives a span for 4 to 8, and the rest, 8 to 10, follows as plain text. nAt marks how
            // far the line has been written.
            const int nFrom = std::max(run.nStart, nStart);
            const int nTo = std::min(run.nStart + run.nLength, nEnd);
            if (nFrom >= nTo)
                continue;
            body += line.mid(nAt, nFrom - nAt).toHtmlEscaped();
            body += QStringLiteral("<span style=\"%1\">").arg(cssOf(run.style, defaults));
            body += line.mid(nFrom, nTo - nFrom).toHtmlEscaped() + QStringLiteral("</span>");
            nAt = nTo;
            bStyled = true;
        }
        body += line.mid(nAt, nEnd - nAt).toHtmlEscaped();
    }
    if (!bStyled)
        return QString();
    // The body goes in last, so that a "%1" within the session's text is not taken for a
    // placeholder. The pre element keeps spaces and line breaks.
    return QStringLiteral("<pre style=\"color:#%1;background-color:#%2;\">%3</pre>")
        .arg(defaults.nForeground, 6, 16, QLatin1Char('0'))
        .arg(defaults.nBackground, 6, 16, QLatin1Char('0'))
        .arg(body);
}

// Resolving a colour with the contrast rule takes far longer than laying out
// a run, and a session uses few styles: formats are kept by style and
// default colours (all on the one GUI thread), up to a bound.
QList<QTextLayout::FormatRange> StyleFormat::formats(StyleRunStore::Runs runs, const Defaults& defaults, int nFrom,
                                                     int nTo)
{
    using Key = std::array<quint32, 6>;
    // The standard library has no hash for std::array.
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHashRange(key.begin(), key.end()); }
    };
    static std::unordered_map<Key, QTextCharFormat, KeyHash> cache;
    // A line's runs are sorted and do not overlap.
    const auto first = std::partition_point(runs.begin(), runs.end(),
                                            [nFrom](const StyleRunStore::Run& run) { return run.nStart + run.nLength <= nFrom; });
    // Runs that touch the range are kept whole, not clipped. For columns 4 to 12, runs at 0 to 4,
    // 4 to 9 and 12 to 15 leave just the middle one.
    const auto last = std::partition_point(first, runs.end(), [nTo](const StyleRunStore::Run& run) { return run.nStart < nTo; });
    QList<QTextLayout::FormatRange> result;
    result.reserve(qsizetype(last - first));
    for (auto itRun = first; itRun != last; ++itRun) {
        const StyleRunStore::Run& run = *itRun;
        const TextStyle& style = run.style;
        // The key must hold everything format() reads, the link colour included because echoed
        // text uses it; an input left out would bring back formats made for another value.
        const Key key{style.nForeground, style.nBackground, quint32(style.nFlags) << 8 | style.nUnderlineStyle,
                      defaults.nForeground, defaults.nBackground, defaults.nLink};
        auto it = cache.find(key);
        if (it == cache.end()) {
            // Emptying comes before the insertion, so the iterator used below stays valid. Ranges
            // already in the result hold their own copies of the formats.
            if (cache.size() >= 4096)
                cache.clear();
            it = cache.emplace(key, format(style, defaults)).first;
        }
        result.append(QTextLayout::FormatRange{run.nStart, run.nLength, it->second});
    }
    return result;
}
