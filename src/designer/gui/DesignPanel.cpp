#include "designer/gui/DesignPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "designer/gui/PanelImage.h"

TDesignPanel::TDesignPanel(TSPList& list, QWidget* parent) : QWidget(parent), List_(list) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  List_.AttachView(this);
  ArrangePanel();
}

TDesignPanel::~TDesignPanel() { List_.RemovePanel(this); }

void TDesignPanel::ArrangePanel() {
  setFixedSize(std::clamp(List_.PanelWidth, 1, kMaxPanelImageSide), std::clamp(List_.PanelHeight, 1, kMaxPanelImageSide));
}

void TDesignPanel::InvalidatePanel() { update(); }

void TDesignPanel::RefreshPanel() {
  ArrangePanel();
  update();
}

void TDesignPanel::RedrawControl(TSPGuiControl& control) {
  LastRedrawn = RedrawControlInCache(control);
  // Only the control's rectangle goes to the screen.
  update(LastRedrawn);
}

void TDesignPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  TPanelCache& cache = PanelCacheOf(List_);
  p.drawImage(event->rect().topLeft(), cache.Image, event->rect());
}

TSPGuiControl* TDesignPanel::ControlAt(int x, int y) const {
  TSPGuiControl* best = nullptr;
  List_.ForEachProcessor([&](TSPBase* p) {
    auto* c = dynamic_cast<TSPGuiControl*>(p);
    if (!c || !c->ShownOnPanel || !c->List) return;
    int ox = 0, oy = 0;
    if (c->List != &List_) c->List->AddPanelOffset(ox, oy);
    if (c->List != &List_ && c->List->HasOwnPanel()) return;
    if (c->ContainsPoint(x - ox, y - oy) && (!best || c->Layer >= best->Layer)) best = c;
  });
  return best;
}

TPanelPointer TDesignPanel::Pointer(QMouseEvent* event) const {
  TPanelPointer p;
  p.X = static_cast<int32_t>(event->position().x());
  p.Y = static_cast<int32_t>(event->position().y());
  p.ScreenX = static_cast<int32_t>(event->globalPosition().x());
  p.ScreenY = static_cast<int32_t>(event->globalPosition().y());
  p.Button = event->button() == Qt::RightButton ? 1 : event->button() == Qt::MiddleButton ? 2 : 0;
  if (event->button() == Qt::NoButton)
    p.Button = event->buttons() & Qt::RightButton ? 1 : event->buttons() & Qt::MiddleButton ? 2 : 0;
  p.Shift = event->modifiers() & Qt::ShiftModifier;
  return p;
}

void TDesignPanel::mousePressEvent(QMouseEvent* event) {
  TPanelPointer p = Pointer(event);
  TSPGuiControl* c = Captured_ ? Captured_ : ControlAt(p.X, p.Y);
  if (!c) return;
  Captured_ = c;
  c->ControlMouseDown(*this, p, Locked);
}

void TDesignPanel::mouseMoveEvent(QMouseEvent* event) {
  TPanelPointer p = Pointer(event);
  if (TSPGuiControl* c = Captured_ ? Captured_ : ControlAt(p.X, p.Y)) c->ControlMouseMove(*this, p, Locked);
  else unsetCursor();
}

void TDesignPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (!Captured_) return;
  TSPGuiControl* c = Captured_;
  c->ControlMouseUp(*this, Pointer(event), Locked);
  if (!c->Dragging) Captured_ = nullptr;
}

int32_t TDesignPanel::ClientOriginX() const { return mapToGlobal(QPoint(0, 0)).x(); }
int32_t TDesignPanel::ClientOriginY() const { return mapToGlobal(QPoint(0, 0)).y(); }

bool TDesignPanel::WarpPointer(int32_t screenX, int32_t screenY) {
  // Only X11 lets a program put the pointer back; elsewhere drags measure from the last position.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  QCursor::setPos(screenX, screenY);
  return true;
}

void TDesignPanel::SetHint(const std::string& text) { setToolTip(QString::fromStdString(text)); }

void TDesignPanel::SetCursorForEdge(int32_t edgeCode) {
  switch (edgeCode) {
    case ecTop: case ecBottom: setCursor(Qt::SizeVerCursor); break;
    case ecTopRight: case ecBottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    case ecLeft: case ecRight: setCursor(Qt::SizeHorCursor); break;
    case ecTopLeft: case ecBottomRight: setCursor(Qt::SizeFDiagCursor); break;
    default: setCursor(Qt::PointingHandCursor); break;
  }
}

void TDesignPanel::HideCursor() { setCursor(Qt::BlankCursor); }
void TDesignPanel::RestoreCursor() { unsetCursor(); }

void TDesignPanel::ControlsMoved() {
  // The panel grows to hold its controls.
  List_.ForEachProcessor([&](TSPBase* p) {
    if (auto* c = dynamic_cast<TSPGuiControl*>(p); c && c->List == &List_) {
      List_.PanelWidth = std::max(List_.PanelWidth, c->PanelX + c->Width);
      List_.PanelHeight = std::max(List_.PanelHeight, c->PanelY + c->Height);
    }
  });
  ArrangePanel();
  List_.Modified(true, true);
}
