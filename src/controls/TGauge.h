#pragma once
#include <QWidget>

#include <cstdint>
#include <string>

namespace lumo::controls {

// A colour as the window designs give it: 0x00BBGGRR, red in the low byte.
using TColor = std::uint32_t;

// What one paint of a gauge `width` pixels wide draws.
struct GaugeLayout {
    std::int32_t maxValue = 0; // MaxValue after the paint (MinValue + 1 when they were equal)
    std::int64_t x = 0;        // width of the filled part, inside the frame
    bool fillFore = false;     // (1, 1)-(x + 1, H - 1) in ForeColor
    bool fillBack = false;     // (x + 1, 1)-(W - 1, H - 1) in BackColor
    std::string text;          // the percentage, progress not clamped: "117%", "-10%"
};
// Progress clamped to min..max sets the bar; x = (p - min) x (width - 2) div (max - min)
// with a 64-bit product, divisions truncating toward zero.
GaugeLayout LayoutGauge(std::int32_t progress, std::int32_t minValue, std::int32_t maxValue, int width);
// The colour the percentage is drawn on: the inverse of a strong colour (the three
// channels 320 or more away from mid-grey in all), otherwise each channel moved by 160.
TColor ContrastingColor(TColor color);
QColor toQColor(TColor color);

// A flat horizontal progress bar with its percentage in the middle, in a one-pixel frame
// of Color. The setters take any value as it is (no clamping) and repaint.
class TGauge : public QWidget {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    TColor ForeColor() const { return m_foreColor; } // the filled part; default blue
    void setForeColor(TColor color);
    TColor BackColor() const { return m_backColor; } // the unfilled part; default red
    void setBackColor(TColor color);
    std::int32_t Progress() const { return m_progress; }
    void setProgress(std::int32_t value);
    std::int32_t MaxValue() const { return m_maxValue; }
    void setMaxValue(std::int32_t value);
    std::int32_t MinValue() const { return m_minValue; }
    void setMinValue(std::int32_t value);
    bool TextVisible() const { return m_textVisible; }
    void setTextVisible(bool visible);
    // The frame; default black. The percentage's colour is the palette's text colour.
    TColor Color() const { return m_color; }
    void setColor(TColor color);

protected:
    // Paint: frame, bar, percentage.
    void paintEvent(QPaintEvent* event) override;

private:
    TColor m_foreColor = 0xFF0000;
    TColor m_backColor = 0x0000FF;
    std::int32_t m_progress = 0;
    std::int32_t m_maxValue = 100;
    std::int32_t m_minValue = 0;
    bool m_textVisible = true;
    TColor m_color = 0x000000;
};

} // namespace lumo::controls
