// Painting what lies behind a control, for a transparent look.
#include <QWidget>

#include "ui/gui/GraphicsX.h"

namespace {
// Dynamic property that marks a control; on a widget where it was never set it reads as false.
const char* const kGraphicControl = "zarvoGraphicControl";
}

void MarkGraphicControl(QWidget* w) { w->setProperty(kGraphicControl, true); }

bool IsGraphicControl(const QWidget* w) { return w && w->property(kGraphicControl).toBool(); }

// Does nothing without a parent. The render calls leave out DrawChildren, so the parent does not
// draw its child widgets, this control among them.
void PaintParentBackground(QWidget* control, QPainter& canvas) {
  if (!control) return;
  QWidget* parent = control->parentWidget();
  if (!parent) return;
  const QRect r = control->geometry();
  canvas.save();
  canvas.translate(-r.left(), -r.top());
  canvas.setClipRect(QRect(0, 0, parent->width(), parent->height()), Qt::IntersectClip);
  parent->render(&canvas, QPoint(0, 0), QRegion(r), QWidget::DrawWindowBackground);
  canvas.restore();
  // Graphic siblings beneath the control; windowed ones paint themselves.
  for (QObject* o : parent->children()) {
    // Children are kept in stacking order from the bottom up, so those after the control lie above
    // it and are left out.
    if (o == control) break;
    auto* c = qobject_cast<QWidget*>(o);
    if (!c || !IsGraphicControl(c)) continue;
    if (!c->isVisibleTo(parent) || !c->geometry().intersects(r)) continue;
    canvas.save();
    // A sibling at x 40 behind a control at x 30 is painted from x 10 of the canvas.
    canvas.translate(c->x() - r.left(), c->y() - r.top());
    canvas.setClipRect(QRect(0, 0, c->width(), c->height()), Qt::IntersectClip);
    c->render(&canvas, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground);
    canvas.restore();
  }
}
