/*
 * Draws a framed horizontal progress bar. LayoutGauge turns progress, limits and widget width into
 * the filled width, which of the two bar parts to paint and the percentage text, and
 * ContrastingColor picks the colour of the patch behind that text. Each setter only stores its
 * value and schedules a repaint, so all drawing happens in paintEvent, which also writes back the
 * maximum that LayoutGauge adjusted.
 */
#include "controls/TGauge.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace lumo::controls {

GaugeLayout LayoutGauge(std::int32_t progress, std::int32_t minValue, std::int32_t maxValue, int width)
{
    GaugeLayout g;
    if (maxValue == minValue) // wraps like the 32-bit field it is
        maxValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(minValue) + 1u);
    // The adjusted maximum is returned so the caller can keep it; with min 5 and max 5 the range
    // becomes 1 and both divisions below stay defined.
    g.maxValue = maxValue;
    std::int32_t p = progress;
    if (p < minValue)
        p = minValue;
    else if (p > maxValue)
        p = maxValue;
    // The range is taken in 64 bits: min -2147483648 and max 2147483647 give 4294967295, which no
    // 32-bit int holds.
    const std::int64_t range = static_cast<std::int64_t>(maxValue) - minValue;
    // Example on a 200-pixel widget: progress 50 of 0..100 gives 50 x 198 / 100 = 99; progress 117
    // is clamped to 100 and gives the full 198.
    g.x = (static_cast<std::int64_t>(p) - minValue) * (width - 2) / range;
    g.fillFore = g.x > 0;
    // For x = 198 and width 200, 201 < 200 is false, so the background part is skipped.
    g.fillBack = g.x + 3 < width;
    // Progress 1 in 0..3 gives 100 / 3 = 33, so "33%".
    g.text = std::to_string((static_cast<std::int64_t>(progress) - minValue) * 100 / range) + "%";
    return g;
}

TColor ContrastingColor(TColor color)
{
    // The channels are unpacked low byte first: red, green, blue.
    const int channels[3] = {static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                             static_cast<int>(color >> 16 & 0xFF)};
    // Black is 128 away from mid-grey in each channel, 384 in all, so it counts as strong and
    // inverts to white.
    const bool strong =
        std::abs(channels[0] - 128) + std::abs(channels[1] - 128) + std::abs(channels[2] - 128) >= 320;
    TColor out = 0;
    for (int i = 0; i < 3; ++i) {
        const int c = channels[i];
        int v;
        // Otherwise each channel jumps 160 across mid-grey: 50 becomes 210, 100 saturates to 255,
        // 200 becomes 40 and 140 drops to 0, so mid-grey 0x808080 turns black.
        if (strong)
            v = 255 - c;
        else if (c < 128)
            v = c >= 96 ? 255 : c + 160;
        else
            v = c < 160 ? 0 : c - 160;
        out |= static_cast<TColor>(v) << (8 * i);
    }
    return out;
}

QColor toQColor(TColor color) { return QColor(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF); }

// Starts at 200 by 40 pixels at the parent's origin.
TGauge::TGauge(QWidget* parent) : QWidget(parent) { setGeometry(0, 0, 200, 40); }

void TGauge::setForeColor(TColor color)
{
    m_foreColor = color;
    update();
}

void TGauge::setBackColor(TColor color)
{
    m_backColor = color;
    update();
}

void TGauge::setProgress(std::int32_t value)
{
    m_progress = value;
    update();
}

void TGauge::setMaxValue(std::int32_t value)
{
    m_maxValue = value;
    update();
}

void TGauge::setMinValue(std::int32_t value)
{
    m_minValue = value;
    update();
}

void TGauge::setTextVisible(bool visible)
{
    m_textVisible = visible;
    update();
}

void TGauge::setColor(TColor color)
{
    m_color = color;
    update();
}

void TGauge::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    // The frame; its inside is covered by the two parts of the bar (a nearly full bar
    // leaves one column of frame colour).
    painter.fillRect(0, 0, w, h, toQColor(m_color));

    const GaugeLayout g = LayoutGauge(m_progress, m_minValue, m_maxValue, w);
    // The value is stored without update(), so MaxValue() reports the raised maximum from this
    // paint on.
    m_maxValue = g.maxValue;
    const int x = static_cast<int>(g.x);
    // A height of two or less leaves no inside row for the bar.
    if (h > 2) {
        if (g.fillFore)
            painter.fillRect(1, 1, x, h - 2, toQColor(m_foreColor));
        if (g.fillBack)
            painter.fillRect(x + 1, 1, w - 2 - x, h - 2, toQColor(m_backColor));
    }

    if (m_textVisible) {
        const QString text = QString::fromStdString(g.text);
        const QFontMetrics metrics(font());
        const int tw = metrics.horizontalAdvance(text);
        const int th = metrics.height();
        // The text is centred by its advance and line height; the patch behind it takes the
        // contrast of the frame colour, the glyphs take the palette's text colour, and the text is
        // drawn on its baseline at ty + ascent.
        const int tx = w / 2 - tw / 2;
        const int ty = h / 2 - th / 2;
        painter.fillRect(tx, ty, tw, th, toQColor(ContrastingColor(m_color)));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(tx, ty + metrics.ascent(), text);
    }
}

} // namespace lumo::controls
