/*
 * Finds the usable screen area at a point and keeps window rectangles inside it; centring a window
 * combines both steps, and an override replaces the screen look-up while it is set.
 */
#include "ui/gui/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
std::optional<QRect> gOverride;
}

QRect AvailableAreaAt(const QPoint& p) {
  if (gOverride) return *gOverride;
  QScreen* s = QGuiApplication::screenAt(p);
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

void SetAvailableAreaOverride(std::optional<QRect> area) { gOverride = area; }

QRect FitIntoArea(const QRect& r, const QRect& area) {
  QRect out = r;
  // The size is cut first, so the moves below can satisfy both edges. In an area of 800x600 at the
  // origin, a 200x100 rectangle at (700, 550) ends at (600, 500).
  out.setWidth(std::min(r.width(), area.width()));
  out.setHeight(std::min(r.height(), area.height()));
  // Exclusive right/bottom edges, as the placement rules count them.
  if (out.x() + out.width() > area.x() + area.width()) out.moveLeft(area.x() + area.width() - out.width());
  if (out.y() + out.height() > area.y() + area.height()) out.moveTop(area.y() + area.height() - out.height());
  if (out.x() < area.x()) out.moveLeft(area.x());
  if (out.y() < area.y()) out.moveTop(area.y());
  return out;
}

void CentreOnScreen(QWidget& w, const QWidget* near) {
  const QRect area = AvailableAreaAt(near ? near->mapToGlobal(near->rect().center()) : QPoint());
  // The larger of frame and widget size counts, so window decorations stay inside too.
  QRect r(QPoint(0, 0), w.frameGeometry().size().expandedTo(w.size()));
  r.moveCenter(area.center());
  w.move(FitIntoArea(r, area).topLeft());
}
