/*
 * Checks the gauge control in three layers: the pure layout function LayoutGauge that turns
 * progress, limits and width into a fill position, flags and percentage text; the ContrastingColor
 * mapping used for the text box; and the painted widget, compared pixel by pixel against the
 * colours set on it. TColor values hold red in the low byte, which is why the pixel expectations
 * swap the outer bytes.
 */
#include "controls/TGauge.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <limits>

namespace lumo::controls {
namespace {

TEST(TGauge, LayoutArithmetic)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* name;
        std::int32_t progress, minValue, maxValue;
        int width;
        std::int32_t maxAfter;
        std::int64_t x;
        bool fore, back;
        std::string text;
    };
    // Each row lists progress, min, max and width, then the expected maxValue, fill end x, fill
    // flags and text. With width 361 the bar has 359 columns inside the frame: 128 of 0..255 gives
    // 128 × 359 / 255 = 180 and 128 × 100 / 255 = 50%. Equal limits come back with maxValue one
    // higher, which at kMax wraps around to kMin.
    const std::vector<Case> cases{
        {"half of 0..255", 128, 0, 255, 361, 255, 180, true, true, "50%"},
        {"equal limits", 5, 5, 5, 100, 6, 0, false, true, "0%"},
        {"above the maximum: full bar, text over 100", 300, 0, 255, 361, 255, 359, true, false, "117%"},
        {"below the minimum: empty bar, negative text", -10, 0, 100, 200, 100, 0, false, true, "-10%"},
        {"negative percentages truncate toward zero", -1, 0, 3, 200, 3, 0, false, true, "-33%"},
        {"nearly full: no unfilled part", 99, 0, 100, 100, 100, 97, true, false, "99%"},
        {"one column short of nearly full", 98, 0, 100, 100, 100, 96, true, true, "98%"},
        {"products beyond 32 bits", 2'000'000'000, 0, 2'100'000'000, 1000, 2'100'000'000, 950, true, true, "95%"},
        {"the whole 32-bit range", 0, kMin, kMax, 1002, kMax, 500, true, true, "50%"},
        {"limits swapped: below the minimum", 50, 100, 0, 102, 0, 0, false, true, "50%"},
        {"equal limits at the top wrap around", kMax, kMax, kMax, 100, kMin, 98, true, false, "0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GaugeLayout g = LayoutGauge(c.progress, c.minValue, c.maxValue, c.width);
        EXPECT_EQ(g.maxValue, c.maxAfter);
        EXPECT_EQ(g.x, c.x);
        EXPECT_EQ(g.fillFore, c.fore);
        EXPECT_EQ(g.fillBack, c.back);
        EXPECT_EQ(g.text, c.text);
    }
}

TEST(TGauge, ContrastingColours)
{
    const std::vector<std::pair<TColor, TColor>> cases{
        {0x000000, 0xFFFFFF}, // black: inverted
        {0xFFFFFF, 0x000000},
        {0x00FF00, 0xFF00FF}, // lime: 383 from grey, inverted
        {0x808080, 0x000000}, // grey: 128..159 -> 0
        {0x9F9F9F, 0x000000},
        {0xA0A0A0, 0x000000}, // 160 and more -> c - 160
        {0xC8C8C8, 0x282828},
        {0x606060, 0xFFFFFF}, // 96..127 -> 255
        {0x5F5F5F, 0xFFFFFF}, // below 96 -> c + 160
        {0x82C80A, 0x0028AA}, // r 10 -> 170, g 200 -> 40, b 130 -> 0
        {0xDCB9FF, 0x3C195F}, // the progress window's pink: 276 from grey, c - 160 each
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ContrastingColor(in), out) << std::hex << in;
}

// Converting to RGB32 lets pixels be compared as plain QRgb values.
QImage render(TGauge& g) { return g.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// One paint compared pixel by pixel: frame, filled and unfilled part; then the text box
// in the contrasting colour with the text in it, and nothing else changed.
TEST(TGauge, PaintsFrameBarAndPercentage)
{
    TGauge g;
    EXPECT_EQ(g.size(), QSize(200, 40));
    EXPECT_EQ(g.ForeColor(), 0xFF0000u);
    EXPECT_EQ(g.BackColor(), 0x0000FFu);
    EXPECT_EQ(g.Color(), 0u);
    EXPECT_EQ(g.MaxValue(), 100);
    EXPECT_TRUE(g.TextVisible());

    g.resize(101, 20);
    g.setForeColor(0x00FF00);
    // With red in the low byte, 0xDCB9FF paints as RGB FF B9 DC.
    g.setBackColor(0xDCB9FF);
    g.setProgress(50);
    g.setTextVisible(false);
    const QImage bar = render(g);
    const int x = 49; // 50 x 99 div 100
    const QRgb frame = qRgb(0, 0, 0), fore = qRgb(0, 255, 0), back = qRgb(0xFF, 0xB9, 0xDC);
    int wrong = 0;
    for (int py = 0; py < bar.height(); ++py) {
        for (int px = 0; px < bar.width(); ++px) {
            QRgb want = back;
            // The outermost pixel ring is the frame colour; columns 1 to x are filled, the rest
            // unfilled.
            if (px == 0 || py == 0 || px == bar.width() - 1 || py == bar.height() - 1)
                want = frame;
            else if (px < x + 1)
                want = fore;
            wrong += bar.pixel(px, py) != want;
        }
    }
    EXPECT_EQ(wrong, 0);

    g.setTextVisible(true);
    const QImage withText = render(g);
    const QFontMetrics m(g.font());
    // The text box is the text's advance and line height centred in the widget; outside it the
    // picture must equal the one painted without text.
    const QRect box(101 / 2 - m.horizontalAdvance("50%") / 2, 20 / 2 - m.height() / 2, m.horizontalAdvance("50%"),
                    m.height());
    int outside = 0, white = 0, ink = 0;
    for (int py = 0; py < withText.height(); ++py) {
        for (int px = 0; px < withText.width(); ++px) {
            const QRgb c = withText.pixel(px, py);
            if (!box.contains(px, py))
                outside += c != bar.pixel(px, py);
            else if (c == qRgb(255, 255, 255))
                ++white;
            else
                ++ink;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(white, box.width() * box.height() / 2) << "the box is the inverse of the black frame colour";
    EXPECT_GT(ink, 0) << "the text is drawn";

    // Equal limits are mended by the paint and stay so.
    g.setMinValue(5);
    // Painting raises maxValue from 5 to 6, as the equal-limits row of the layout table expects.
    g.setMaxValue(5);
    render(g);
    EXPECT_EQ(g.MaxValue(), 6);
}

} // namespace
} // namespace lumo::controls
