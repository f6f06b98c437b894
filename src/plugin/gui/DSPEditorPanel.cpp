#include "plugin/gui/DSPEditorPanel.h"

#include <QMouseEvent>
#include <QPainter>

TDSPEditorPanel::TDSPEditorPanel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
}

TDSPEditorPanel::~TDSPEditorPanel() {
  Destroying = true;
  if (Body_) {
    Body_->Attached = false;
    Body_->HostWindow = nullptr;
    Body_->Repaint = nullptr;
  }
}

void TDSPEditorPanel::Attach(TCardEditorBody& body) {
  Body_ = &body;
  setFixedSize(body.EditorSize());
  // Repaints are queued, never painted from inside the body's own call.
  body.Repaint = [this] {
    if (!Destroying) update();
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
