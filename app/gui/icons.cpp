/*
 * Paints small pictures into transparent pixmaps and wraps them as QIcon objects. The program's
 * icon repeats one picture at seven sizes from 16 to 256 pixels; the tool-bar glyphs are painted
 * once, on a 24 by 24 grid. ToolIcon() hands such a glyph to Qt as the fallback for a theme icon.
 * Nothing is kept between calls, and pixmaps need a QGuiApplication to exist first.
 */
#include "app/gui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvane::gui {

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The picture is laid out on a 64 by 64 grid. Scaling covers the pens too: a 4-unit stroke is
    // 1 pixel wide at size 16 and 16 pixels at 256.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x2a, 0x44));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 8, 8);
    p.setBrush(QColor(0xfd, 0xfd, 0xf8));
    p.drawRoundedRect(QRectF(8, 8, 48, 48), 5, 5);
    struct Line {
      qreal x1, y, x2;
      QRgb colour;
    };
    for (const Line& l :
         {Line{14, 17, 26, 0x000080}, Line{30, 17, 46, 0x202020}, Line{20, 26, 30, 0x008000},
          Line{34, 26, 50, 0xc00000}, Line{20, 35, 40, 0x202020}, Line{14, 44, 24, 0x000080},
          Line{28, 44, 36, 0x808080}}) {
      p.setPen(QPen(QColor(l.colour), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(l.x1, l.y), QPointF(l.x2, l.y));
    }
    p.setPen(QPen(QColor(0xe0, 0x70, 0x00), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{43, 38}, {37, 44}, {43, 50}}));
    p.drawPolyline(QPolygonF({{49, 38}, {55, 44}, {49, 50}}));
    // Painting has to end before the icon takes the pixmap.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

// The pen set up front serves every glyph, while the fill is chosen per case. A new enumerator
// needs a case here, or its icon stays fully transparent.
QIcon DrawnIcon(Glyph g) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.6));
  auto page = [&](qreal x, qreal y, qreal w, qreal h, QColor fill) {
    p.setBrush(fill);
    p.drawRect(QRectF(x, y, w, h));
  };
  // The right arrow mirrors the left one about x = 12, so each x becomes 24 - x: 19 and 5, 6 and
  // 18.
  auto arrow = [&](bool left) {
    QPainterPath path;
    path.moveTo(left ? 19 : 5, 17);
    path.cubicTo(left ? 19 : 5, 8, 12, 7, left ? 6 : 18, 9);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const qreal x = left ? 6 : 18;
    p.drawLine(QPointF(x, 9), QPointF(left ? x + 4 : x - 4, 5));
    p.drawLine(QPointF(x, 9), QPointF(left ? x + 5 : x - 5, 12));
  };
  switch (g) {
    case Glyph::Open:
      p.setBrush(QColor(240, 200, 90));
      p.drawPolygon(QPolygonF({{3, 7}, {9, 7}, {11, 9}, {21, 9}, {21, 19}, {3, 19}}));
      break;
    case Glyph::Cut:
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(7, 18), 3, 3);
      p.drawEllipse(QPointF(17, 18), 3, 3);
      p.drawLine(QPointF(9, 16), QPointF(17, 3));
      p.drawLine(QPointF(15, 16), QPointF(7, 3));
      break;
    case Glyph::Copy:
    case Glyph::CopyAll:
      page(4, 3, 11, 14, Qt::white);
      // Painted second, so that its fill hides the part of the first sheet beneath it.
      page(9, 7, 11, 14, g == Glyph::CopyAll ? QColor(170, 200, 240) : QColor(Qt::white));
      break;
    case Glyph::Paste:
      page(4, 4, 16, 18, QColor(220, 180, 120));
      page(8, 2, 8, 5, QColor(200, 200, 200));
      page(8, 9, 10, 11, Qt::white);
      break;
    case Glyph::Undo:
      arrow(true);
      break;
    case Glyph::Redo:
      arrow(false);
      break;
    case Glyph::Save:
      page(3, 3, 18, 18, QColor(90, 120, 200));
      page(7, 3, 10, 6, Qt::white);
      page(6, 13, 12, 8, QColor(230, 230, 230));
      break;
    case Glyph::Browser:
      p.setBrush(QColor(150, 200, 240));
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(12, 12), 4, 9);
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      break;
    case Glyph::Convert:
      p.setBrush(Qt::NoBrush);
      // Angles are in sixteenths of a degree, anticlockwise from three o'clock. Starting at 30 and
      // running 300 degrees leaves a gap on the right; the start lies near (19, 8), where the
      // arrowhead's strokes meet.
      p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
      p.drawLine(QPointF(19, 8), QPointF(20, 3));
      p.drawLine(QPointF(19, 8), QPointF(14, 7));
      break;
  }
  p.end();
  return QIcon(pm);
}

QIcon ToolIcon(const char* themeName, Glyph g) {
  return QIcon::fromTheme(QString::fromLatin1(themeName), DrawnIcon(g));
}

}  // namespace corvane::gui
