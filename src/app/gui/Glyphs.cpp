/*
 * Paints the program's button and status pictures with QPainter on a 16 by 16 grid and turns them
 * into pixmaps and cached icons. glyphPixmap makes a transparent pixmap at the screen's device
 * pixel ratio, scales the painter so the grid fills the requested size, and calls paintGlyph.
 * glyphIcon gathers pixmaps at five sizes into one QIcon and keeps it in a per-glyph slot of an
 * object owned by the application, so later calls reuse it.
 */
#include "app/gui/Glyphs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <array>

namespace lumo::app {

namespace {

// Shared palette. Outlines use darker() of these fills: darker(130) for the arrow, the play sign
// and the stop square, darker(150) for the disk.
const QColor kInk(0x37, 0x41, 0x51);
const QColor kGreen(0x1e, 0x9e, 0x4a);
const QColor kRed(0xd2, 0x3a, 0x33);
const QColor kBlue(0x2b, 0x6c, 0xc4);
const QColor kAmber(0xe8, 0xa3, 0x17);

QPen pen(const QColor& c, qreal w)
{
    // Round caps and joins keep short strokes and path corners soft at small sizes.
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Every picture is drawn on a 16 x 16 grid.
void paintGlyph(QPainter& p, Glyph glyph)
{
    // Every case sets both pen and brush before drawing, so nothing carries over from a previous
    // glyph; only Clear changes the transform, and it restores it.
    switch (glyph) {
    case Glyph::Search: {
        p.setPen(pen(kBlue, 1.8));
        p.setBrush(QColor(0xdc, 0xe9, 0xfa));
        p.drawEllipse(QPointF(6.5, 6.5), 4.3, 4.3);
        p.setPen(pen(kInk, 2.6));
        p.drawLine(QPointF(9.8, 9.8), QPointF(14.2, 14.2));
        break;
    }
    case Glyph::Send: {
        QPainterPath arrow;
        arrow.moveTo(1.5, 6.0);
        arrow.lineTo(8.5, 6.0);
        arrow.lineTo(8.5, 2.5);
        arrow.lineTo(14.5, 8.0);
        arrow.lineTo(8.5, 13.5);
        arrow.lineTo(8.5, 10.0);
        arrow.lineTo(1.5, 10.0);
        arrow.closeSubpath();
        p.setPen(pen(kBlue.darker(130), 1.0));
        p.setBrush(kBlue);
        p.drawPath(arrow);
        break;
    }
    case Glyph::Receive: {
        QPainterPath play;
        play.moveTo(4.0, 2.0);
        play.lineTo(14.0, 8.0);
        play.lineTo(4.0, 14.0);
        play.closeSubpath();
        p.setPen(pen(kGreen.darker(130), 1.0));
        p.setBrush(kGreen);
        p.drawPath(play);
        break;
    }
    case Glyph::Stop:
        p.setPen(pen(kRed.darker(130), 1.0));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(3.0, 3.0, 10.0, 10.0), 1.5, 1.5);
        break;
    case Glyph::Clear: {
        // An eraser lying on a line, tilted.
        p.save();
        p.translate(8.0, 7.5);
        p.rotate(-40);
        p.setPen(pen(kInk, 1.0));
        p.setBrush(QColor(0xf4, 0x8f, 0xb1));
        p.drawRoundedRect(QRectF(-1.0, -3.2, 7.0, 6.4), 1.0, 1.0);
        p.setBrush(QColor(0xf3, 0xf4, 0xf6));
        p.drawRoundedRect(QRectF(-6.0, -3.2, 5.0, 6.4), 1.0, 1.0);
        p.restore();
        p.setPen(pen(kInk, 1.2));
        p.drawLine(QPointF(2.0, 14.5), QPointF(14.0, 14.5));
        break;
    }
    case Glyph::CopyBack: {
        // A text line with an arrow bending down into a grid row.
        p.setPen(pen(kInk, 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 10.5, 13.0, 4.0));
        p.drawLine(QPointF(6.0, 10.5), QPointF(6.0, 14.5));
        p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 14.5));
        QPainterPath bend;
        bend.moveTo(13.0, 2.0);
        bend.lineTo(6.0, 2.0);
        bend.quadTo(3.5, 2.0, 3.5, 4.5);
        bend.lineTo(3.5, 7.0);
        p.setPen(pen(kGreen, 1.7));
        p.setBrush(Qt::NoBrush);
        p.drawPath(bend);
        // The arrow head is filled with no pen so it joins the stroked bend without an outline.
        QPainterPath head;
        head.moveTo(1.0, 6.0);
        head.lineTo(6.0, 6.0);
        head.lineTo(3.5, 9.2);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPath(head);
        break;
    }
    case Glyph::Save: {
        p.setPen(pen(kBlue.darker(150), 1.0));
        p.setBrush(kBlue);
        QPainterPath body;
        body.moveTo(1.5, 1.5);
        body.lineTo(12.0, 1.5);
        body.lineTo(14.5, 4.0);
        body.lineTo(14.5, 14.5);
        body.lineTo(1.5, 14.5);
        body.closeSubpath();
        p.drawPath(body);
        // The label, the shutter and the shutter slot are filled without a stroke over the
        // outlined body.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe5, 0xe7, 0xeb));
        p.drawRect(QRectF(4.0, 1.5, 7.0, 4.5));
        p.setBrush(kBlue.darker(150));
        p.drawRect(QRectF(8.5, 2.2, 1.6, 3.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 8.5, 9.0, 5.0));
        break;
    }
    case Glyph::Open: {
        p.setPen(pen(QColor(0xa8, 0x6b, 0x0c), 1.0));
        p.setBrush(QColor(0xf6, 0xc3, 0x4a));
        QPainterPath back;
        back.moveTo(1.5, 3.0);
        back.lineTo(6.0, 3.0);
        back.lineTo(7.5, 4.5);
        back.lineTo(13.0, 4.5);
        back.lineTo(13.0, 13.5);
        back.lineTo(1.5, 13.5);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(kAmber);
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(3.8, 7.0);
        front.lineTo(15.0, 7.0);
        front.lineTo(13.0, 13.5);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case Glyph::Good: {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(1.0, 1.0, 14.0, 14.0));
        p.setPen(pen(Qt::white, 2.0));
        QPainterPath tick;
        tick.moveTo(4.5, 8.3);
        tick.lineTo(7.0, 10.8);
        tick.lineTo(11.5, 5.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        break;
    }
    case Glyph::Bad:
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QRectF(1.0, 1.0, 14.0, 14.0));
        p.setPen(pen(Qt::white, 2.0));
        p.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
        p.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
        break;
    case Glyph::App: {
        // Two bus devices on a line.
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(0.5, 0.5, 15.0, 15.0), 3.0, 3.0);
        p.setPen(pen(Qt::white, 1.4));
        p.drawLine(QPointF(2.5, 11.0), QPointF(13.5, 11.0));
        p.drawLine(QPointF(5.0, 11.0), QPointF(5.0, 8.0));
        p.drawLine(QPointF(11.0, 11.0), QPointF(11.0, 8.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.0, 4.0, 4.0, 4.0));
        p.setBrush(kAmber);
        p.drawRect(QRectF(9.0, 4.0, 4.0, 4.0));
        break;
    }
    }
}

} // namespace

QPixmap glyphPixmap(Glyph glyph, int size)
{
    // Without a QGuiApplication the ratio is 1.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The pixmap is sized in device pixels and then given its ratio, so at ratio 2 a size of 24
    // holds 48 by 48 pixels yet counts as 24.
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid onto size: a size of 24 gives a factor of 1.5.
    p.scale(size / 16.0, size / 16.0);
    paintGlyph(p, glyph);
    return pm;
}

namespace {

// The icons painted so far, one per glyph (a button and its menu item share theirs). A
// child of the application, so that its pixmaps go before the application does.
class GlyphIcons final : public QObject {
public:
    using QObject::QObject;
    // One slot per glyph, sized App + 1, so it covers every glyph only while App is the last
    // enumerator.
    std::array<QIcon, static_cast<std::size_t>(Glyph::App) + 1> icons;
};

} // namespace

QIcon glyphIcon(Glyph glyph)
{
    // QPointer becomes null once the application deletes the cache. A later call while an
    // application exists makes a new cache; with no application, the icon is painted on every call
    // and not kept.
    static QPointer<GlyphIcons> cache;
    if (!cache && qGuiApp)
        cache = new GlyphIcons(qGuiApp);
    QIcon* icon = cache ? &cache->icons[static_cast<std::size_t>(glyph)] : nullptr;
    // A null icon marks a slot that has not been painted yet.
    if (icon && !icon->isNull())
        return *icon;
    QIcon made;
    // Five sizes, so a button or menu item can use a pixmap close to its own size.
    for (int size : {16, 20, 24, 32, 48})
        made.addPixmap(glyphPixmap(glyph, size));
    if (icon)
        *icon = made;
    return made;
}

} // namespace lumo::app
