/*
 * Builds the progress dialog by hand: a wide lime gauge showing its text, a small blue gauge
 * without text, both on pink from 0 to 255, and a Stop button with a drawn icon. The button does
 * nothing but hide the dialog.
 */
#include "firmware/gui/TProgressForm.h"

#include "controls/TGauge.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace lumo::firmware {

namespace {

constexpr controls::TColor kLime = 0x00FF00;
constexpr controls::TColor kBlue = 0xFF0000;
constexpr controls::TColor kPink = 0xDCB9FF; // 14465535

// The button's picture: a red stop square; the disabled state is drawn grey by Qt.
QIcon stopIcon()
{
    QIcon icon;
    // One pixmap per size, so QIcon can pick the closest one for the button; the pen width s/16
    // and the rectangle's fractions of s keep the square the same shape at 16, 24 and 32 pixels.
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        p.setPen(QPen(QColor(0xA0, 0x10, 0x10), s / 16.0));
        p.setBrush(QColor(0xE0, 0x20, 0x20));
        p.drawRoundedRect(QRectF(s * 0.19, s * 0.19, s * 0.62, s * 0.62), s * 0.09, s * 0.09);
        icon.addPixmap(pm);
    }
    return icon;
}

controls::TGauge* gauge(QWidget* parent, const char* name, QRect bounds, controls::TColor fore, bool text)
{
    auto* g = new controls::TGauge(parent);
    g->setObjectName(name);
    g->setGeometry(bounds);
    g->setColor(0x000000);
    g->setForeColor(fore);
    g->setBackColor(kPink);
    g->setMinValue(0);
    // Both gauges share the range 0..255 and start empty.
    g->setMaxValue(255);
    g->setProgress(0);
    g->setTextVisible(text);
    return g;
}

} // namespace

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TProgressForm");
    setWindowTitle(QStringLiteral("Pracuji"));
    resize(380, 88);

    Gauge1 = gauge(this, "Gauge1", QRect(8, 16, 361, 25), kLime, true);
    Gauge2 = gauge(this, "Gauge2", QRect(8, 48, 81, 9), kBlue, false);
    BitBtn1 = new QPushButton(stopIcon(), QStringLiteral("Stop"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(136, 48, 96, 32);
    // Buttons in a QDialog are auto-default, so Enter would press Stop; this keeps a stray Enter
    // from stopping the update.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TProgressForm::BitBtn1Click);
}

// Stop only hides the dialog; the button sends no signal of its own.
void TProgressForm::BitBtn1Click() { hide(); }

} // namespace lumo::firmware
