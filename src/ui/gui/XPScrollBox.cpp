/*
 * Takes over the viewport's paint event to fill it with a colour and let OnPaint draw on top.
 * Changes of colour, scrolling, font or palette all end in Repaint, which invalidates the
 * viewport.
 */
#include "ui/gui/XPScrollBox.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

TXPScrollBox::TXPScrollBox(QWidget* parent) : QScrollArea(parent) {
  // The colour is read from the palette once; a later palette change repaints but keeps it.
  Color_ = palette().color(QPalette::Button);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
}

void TXPScrollBox::SetColor(const QColor& color) {
  Color_ = color;
  Repaint();
}

void TXPScrollBox::SetGradientStyle(int style) {
  GradientStyle_ = style;
  Repaint();
}

void TXPScrollBox::Repaint() {
  NeedsRepaint = true;
  viewport()->update();
}

bool TXPScrollBox::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::Paint) return QScrollArea::viewportEvent(event);
  QPainter painter(viewport());
  if (!NoFill) painter.fillRect(viewport()->rect(), Color_);
  if (OnPaint) OnPaint(*this, painter);
  NeedsRepaint = false;
  // Returning true marks the event as handled; the base class does not paint the viewport as well.
  return true;
}

void TXPScrollBox::scrollContentsBy(int dx, int dy) {
  // The base class scrolls first, so the callbacks run after the contents have moved.
  QScrollArea::scrollContentsBy(dx, dy);
  if (dx != 0 && OnScrollH) OnScrollH(*this);
  if (dy != 0 && OnScrollV) OnScrollV(*this);
  Repaint();
}

void TXPScrollBox::changeEvent(QEvent* event) {
  QScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) Repaint();
}
