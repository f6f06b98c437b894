#include "plugin/gui/DSPEditorPanel.h"

#include <QMouseEvent>
#include <QPainter>

TDSPEditorPanel::TDSPEditorPanel(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
}

TDSPEditorPanel::~TDSPEditorPanel() {
  Destroying = true;
  DetachBody();
}

void TDSPEditorPanel::DetachBody() {
  if (!Body_) return;
  Body_->MouseLost();
  Body_->Attached = false;
  Body_->HostWindow = nullptr;
  Body_->Repaint = nullptr;
  Body_->Resized = nullptr;
  Body_ = nullptr;
}

void TDSPEditorPanel::Attach(TCardEditorBody& body) {
  Body_ = &body;
  setFixedSize(body.EditorSize());
  // Repaints are queued, never painted from inside the body's own call.
  body.Repaint = [this] {
    if (!Destroying) update();
  };
  body.Resized = [this] {
    if (Destroying || !Body_) return;
    setFixedSize(Body_->EditorSize());
    if (OnResized) OnResized();
  };
  body.HostWindow = this;
  body.Attached = true;
  show();
}

void TDSPEditorPanel::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  if (Body_ && !Destroying)
    Body_->BlitTo(painter);
  else
    painter.fillRect(rect(), Qt::black);
}

// The body has the mouse first; what it leaves goes the panel's own way.
void TDSPEditorPanel::mousePressEvent(QMouseEvent* event) {
  if (Body_ && Body_->MouseDown(*event)) return;
  QWidget::mousePressEvent(event);
}

void TDSPEditorPanel::mouseMoveEvent(QMouseEvent* event) {
  if (Body_ && Body_->MouseMove(*event)) return;
  QWidget::mouseMoveEvent(event);
}

void TDSPEditorPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (Body_ && Body_->MouseUp(*event)) return;
  QWidget::mouseReleaseEvent(event);
}

// A release that never comes (focus moved, window hidden, grab broken) still
// ends the gesture: the cursor comes back and the card hears changes again.
void TDSPEditorPanel::focusOutEvent(QFocusEvent* event) {
  if (Body_ && !Destroying) Body_->MouseLost();
  QWidget::focusOutEvent(event);
}

void TDSPEditorPanel::hideEvent(QHideEvent* event) {
  if (Body_ && !Destroying) Body_->MouseLost();
  QWidget::hideEvent(event);
}

bool TDSPEditorPanel::event(QEvent* event) {
  if (event->type() == QEvent::UngrabMouse && Body_ && !Destroying) Body_->MouseLost();
  return QWidget::event(event);
}
