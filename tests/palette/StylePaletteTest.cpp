/*
 * Takes text styles through the steps that end in two RGB colours and compares the results with
 * values worked out by hand: an index is looked up, a tagged colour is decoded, then the
 * attributes and the contrast rule are applied. Each slot ending in _data fills the table for the
 * slot of the same name, which runs once per row. The contrast test itself measures with ColorOf,
 * RelativeLuminance and ContrastRatio, so its result means little while their own slots fail. The
 * class has no fields, so the slots do not depend on each other's order.
 */
#include "session/StylePalette.h"

#include <QTest>

namespace {

constexpr quint32 kBlack = 0x000000;
constexpr quint32 kWhite = 0xFFFFFF;

TextStyle Style(quint32 nForeground, quint32 nBackground = TextStyle::kDefault, quint16 nFlags = 0)
{
    TextStyle style;
    style.nForeground = nForeground;
    style.nBackground = nBackground;
    style.nFlags = nFlags;
    return style;
}

quint32 Ansi(int n) { return TextStyle::kAnsi | quint32(n); }

// Colours are compared as hex text so that a failure message reads as a colour. rightJustified
// pads but does not cut, so a result with a bit left above the low 24 gives a longer string and
// fails.
QString Hex(quint32 rgb) { return QString::number(rgb, 16).rightJustified(6, u'0'); }

} // namespace

// Lets QVariant, and so addColumn and QFETCH, carry a TextStyle. It has to stand outside the
// unnamed namespace and before the first table that uses the type.
Q_DECLARE_METATYPE(TextStyle)

class StylePaletteTest : public QObject
{
    Q_OBJECT

private slots:
    void palette_data();
    void palette();
    void colorOf_data();
    void colorOf();
    void resolve_data();
    void resolve();
    void contrast_data();
    void contrast();
    void luminance();
};

void StylePaletteTest::palette_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("rgb");

    QTest::newRow("black") << 0 << 0x000000u;
    QTest::newRow("red") << 1 << 0xCD0000u;
    QTest::newRow("blue") << 4 << 0x0000EEu;
    QTest::newRow("light grey") << 7 << 0xE5E5E5u;
    QTest::newRow("dark grey") << 8 << 0x7F7F7Fu;
    QTest::newRow("bright blue") << 12 << 0x5C5CFFu;
    QTest::newRow("white") << 15 << 0xFFFFFFu;
    QTest::newRow("cube start") << 16 << 0x000000u;
    QTest::newRow("cube blue step") << 17 << 0x00005Fu;
    // A cube index is 16 + 36 * red + 6 * green + blue, each part from 0 to 5. Parts 1, 2, 3 give
    // index 67 and the levels 0x5F, 0x87, 0xAF.
    QTest::newRow("cube 1,2,3") << 16 + 36 + 12 + 3 << 0x5F87AFu;
    QTest::newRow("cube end") << 231 << 0xFFFFFFu;
    QTest::newRow("first grey") << 232 << 0x080808u;
    // The grey ramp is 8 + 10 * (index - 232), so 255 gives 8 + 230 = 238, or 0xEE.
    QTest::newRow("last grey") << 255 << 0xEEEEEEu;
}

void StylePaletteTest::palette()
{
    QFETCH(int, index);
    QFETCH(quint32, rgb);
    QCOMPARE(Hex(StylePalette::PaletteColor(index)), Hex(rgb));
}

void StylePaletteTest::colorOf_data()
{
    QTest::addColumn<quint32>("color");
    QTest::addColumn<quint32>("rgb");

    // The test passes 0x123456 as the fallback. No other row expects that value, so it can only
    // come from the fallback.
    QTest::newRow("default") << TextStyle::kDefault << 0x123456u;
    QTest::newRow("ansi") << Ansi(9) << 0xFF0000u;
    // 196 - 16 = 180 = 5 * 36: red at its top level, green and blue at 0.
    QTest::newRow("palette") << (TextStyle::kPalette | 196u) << 0xFF0000u;
    QTest::newRow("palette low") << (TextStyle::kPalette | 4u) << 0x0000EEu;
    QTest::newRow("rgb") << (TextStyle::kRgb | 0xABCDEFu) << 0xABCDEFu;
}

void StylePaletteTest::colorOf()
{
    QFETCH(quint32, color);
    QFETCH(quint32, rgb);
    QCOMPARE(Hex(StylePalette::ColorOf(color, 0x123456)), Hex(rgb));
}

// Against a pane of grey text (0xC0C0C0) on black; the rows choose colours
// that already have enough contrast, so only the rule under test shows.
void StylePaletteTest::resolve_data()
{
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<quint32>("foreground");
    QTest::addColumn<quint32>("background");

    const quint32 kPane = 0xC0C0C0;
    QTest::newRow("default") << TextStyle() << kPane << kBlack;
    QTest::newRow("green") << Style(Ansi(2)) << 0x00CD00u << kBlack;
    // Bold moves ANSI 2 up by 8 to its bright partner 10. Two rows below mark the edges: ANSI 9 is
    // bright already, and index 2 tagged kPalette keeps its plain shade, so the tag decides and
    // not the number alone.
    QTest::newRow("bold green is bright") << Style(Ansi(2), 0, TextStyle::Bold) << 0x00FF00u << kBlack;
    QTest::newRow("bold red is bright") << Style(Ansi(1), 0, TextStyle::Bold) << 0xFF0000u << kBlack;
    QTest::newRow("bold bright stays") << Style(Ansi(9), 0, TextStyle::Bold) << 0xFF0000u << kBlack;
    QTest::newRow("bold palette 1 stays") << Style(TextStyle::kPalette | 2u, 0, TextStyle::Bold) << 0x00CD00u
                                          << kBlack;
    QTest::newRow("bold background not brightened")
        << Style(Ansi(7), Ansi(4), TextStyle::Bold) << 0xFFFFFFu << 0x0000EEu;
    QTest::newRow("reverse default") << Style(0, 0, TextStyle::Reverse) << kBlack << kPane;
    QTest::newRow("reverse colours") << Style(Ansi(4), Ansi(7), TextStyle::Reverse) << 0xE5E5E5u << 0x0000EEu;
    // Brightening comes before the swap: green 2 turns into 0x00FF00 and then becomes the
    // background. Done after the swap, it would lift the black text instead.
    QTest::newRow("reverse bold") << Style(Ansi(2), Ansi(0), TextStyle::Reverse | TextStyle::Bold) << kBlack
                                  << 0x00FF00u;
    QTest::newRow("true colour") << Style(TextStyle::kRgb | 0x80FF80u, TextStyle::kRgb | 0x102030u)
                                 << 0x80FF80u << 0x102030u;
    // Half of 255, rounded down, is 127 or 0x7F. That is about 5.2:1 on black, so the contrast
    // rule leaves it alone.
    QTest::newRow("faint white") << Style(TextStyle::kRgb | 0xFFFFFFu, 0, TextStyle::Faint) << 0x7F7F7Fu << kBlack;
    QTest::newRow("conceal") << Style(Ansi(1), Ansi(4), TextStyle::Conceal) << 0x0000EEu << 0x0000EEu;
    QTest::newRow("conceal default") << Style(0, 0, TextStyle::Conceal) << kBlack << kBlack;
    // Conceal takes the background as it is after the swap, hence grey on grey here and black on
    // black in the row above. The contrast rule has to skip such text, or it would become readable
    // again.
    QTest::newRow("conceal reversed") << Style(0, 0, TextStyle::Conceal | TextStyle::Reverse) << kPane << kPane;
}

void StylePaletteTest::resolve()
{
    QFETCH(TextStyle, style);
    QFETCH(quint32, foreground);
    QFETCH(quint32, background);
    const StylePalette::Colors colors = StylePalette::Resolve(style, 0xC0C0C0, kBlack);
    QCOMPARE(Hex(colors.nForeground), Hex(foreground));
    QCOMPARE(Hex(colors.nBackground), Hex(background));
}

void StylePaletteTest::contrast_data()
{
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<quint32>("defaultForeground");
    QTest::addColumn<quint32>("defaultBackground");
    // +1: the foreground has to get lighter, -1 darker, 0 stay as it is.
    QTest::addColumn<int>("direction");

    QTest::newRow("blue on black") << Style(Ansi(4)) << kWhite << kBlack << 1;
    // Luminance starts at 0 here, so an adjustment that only multiplied the channels would get
    // nowhere.
    QTest::newRow("black on black") << Style(Ansi(0)) << kWhite << kBlack << 1;
    // 0xCD0000 on black is only about 3.6:1.
    QTest::newRow("dark red on black") << Style(Ansi(1)) << kWhite << kBlack << 1;
    QTest::newRow("palette navy on black") << Style(TextStyle::kPalette | 17u) << kWhite << kBlack << 1;
    QTest::newRow("yellow on white") << Style(Ansi(3)) << kBlack << kWhite << -1;
    QTest::newRow("bright cyan on white") << Style(Ansi(14)) << kBlack << kWhite << -1;
    QTest::newRow("white on white") << Style(Ansi(15)) << kBlack << kWhite << -1;
    QTest::newRow("light grey on light page") << Style(Ansi(7)) << kBlack << 0xF0F0E0u << -1;
    // Darker is the only way out: white on 0x808080 reaches about 3.9:1, black about 5.3:1.
    QTest::newRow("dark grey on mid grey") << Style(TextStyle::kRgb | 0x606060u, TextStyle::kRgb | 0x808080u)
                                           << kBlack << kWhite << -1;
    QTest::newRow("reversed: blue on black text") << Style(0, Ansi(4), TextStyle::Reverse) << kBlack << kWhite << 1;
    QTest::newRow("white on black stays") << Style(Ansi(15)) << kWhite << kBlack << 0;
    QTest::newRow("black on white stays") << Style(Ansi(0)) << kBlack << kWhite << 0;
    // The direction is not read for this row, as the test returns after comparing the two
    // concealed colours.
    QTest::newRow("conceal on white stays") << Style(Ansi(1), 0, TextStyle::Conceal) << kBlack << kWhite << 0;
}

void StylePaletteTest::contrast()
{
    QFETCH(TextStyle, style);
    QFETCH(quint32, defaultForeground);
    QFETCH(quint32, defaultBackground);
    QFETCH(int, direction);

    const StylePalette::Colors colors = StylePalette::Resolve(style, defaultForeground, defaultBackground);
    // The colour before the contrast rule: the same style, checked against
    // the resolved background without adjustment.
    quint32 before = StylePalette::ColorOf(style.nForeground, defaultForeground);
    // Reverse draws the text in the style's background colour, so that is the one to start from.
    // Bold and Faint are not repeated here; a row using them would need the same step before its
    // luminances could be compared.
    if (style.Has(TextStyle::Reverse))
        before = StylePalette::ColorOf(style.nBackground, defaultBackground);
    const double lumBefore = StylePalette::RelativeLuminance(before);
    const double lumAfter = StylePalette::RelativeLuminance(colors.nForeground);
    const QString where = Hex(colors.nForeground) + QStringLiteral(" on ") + Hex(colors.nBackground);

    if (style.Has(TextStyle::Conceal)) {
        QCOMPARE(Hex(colors.nForeground), Hex(colors.nBackground));
        return;
    }
    QVERIFY2(StylePalette::ContrastRatio(colors.nForeground, colors.nBackground) >= 4.5, qPrintable(where));
    if (direction > 0)
        QVERIFY2(lumAfter > lumBefore, qPrintable(where));
    else if (direction < 0)
        QVERIFY2(lumAfter < lumBefore, qPrintable(where));
    else
        QCOMPARE(Hex(colors.nForeground), Hex(before));
}

void StylePaletteTest::luminance()
{
    // The comparison of doubles is relative, so against 0.0 it leaves no tolerance: black must
    // give exactly 0.
    QCOMPARE(StylePalette::RelativeLuminance(kBlack), 0.0);
    QCOMPARE(StylePalette::RelativeLuminance(kWhite), 1.0);
    // (1.0 + 0.05) / (0.0 + 0.05) = 21. Both argument orders are tried because the ratio must not
    // depend on which colour is the text.
    QCOMPARE(StylePalette::ContrastRatio(kBlack, kWhite), 21.0);
    QCOMPARE(StylePalette::ContrastRatio(kWhite, kBlack), 21.0);
    // The adjustment keeps the hue: a blue stays a blue.
    const quint32 blue = StylePalette::EnsureContrast(0x0000EE, kBlack);
    QVERIFY((blue & 0xFF) > (blue >> 16 & 0xFF));
    // Red and green both start at 0 in 0x0000EE, so a plain mix towards white raises them by the
    // same amount.
    QCOMPARE(blue >> 16 & 0xFF, blue >> 8 & 0xFF);
}

QTEST_GUILESS_MAIN(StylePaletteTest)
#include "StylePaletteTest.moc"
