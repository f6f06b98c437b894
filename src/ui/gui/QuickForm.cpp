/*
 * Gives a window the look's background and font, registering it on construction and removing it on
 * destruction so that a later look change does not reach a dead form. SetColor() and paintEvent()
 * meet in FColor. ShowNested() and HideNested() share one counter, and only the outermost pair
 * changes visibility.
 */
#include "ui/gui/QuickForm.h"

#include <QApplication>
#include <QPainter>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickGlobalControls.h"

TQuickForm::TQuickForm(QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags) {
  // Qt no longer clears the background, so paintEvent() must cover the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  RegisterQuickControl(this);
  ApplyQuickLook();
}

TQuickForm::~TQuickForm() { TQGlobalControls::Remove(this); }

void TQuickForm::ApplyQuickLook() {
  FLookApplied = true;
  TQuickControlsData& d = QuickControlsData();
  FLightBorder = d.QCBackgroundTopLeft;
  FDarkBorder = QCBackgroundBottomRight;
  SetColor(d.QCBackground);
  setFont(MakeQFont(QCBKFont));
  FFontColor = QCBKFont.Color;
  SetWidgetFontColor(this, FFontColor);
  FLookValue = 12;
  update();
}

void TQuickForm::SetColor(TColor c) {
  FColor = c;
  SetWidgetColor(this, c);
  update();
}

void TQuickForm::ShowNested() {
  if (++FNestedShow == 1) {
    show();
    update();
    // Lets the form appear before the caller goes on; other event handlers can run inside this
    // call.
    QApplication::processEvents();
  }
}

void TQuickForm::HideNested() {
  // Unbalanced calls are harmless: the count never drops below zero.
  if (FNestedShow <= 0) return;
  // Two shows and two hides count 1, 2, 1, 0, so only the last hide acts.
  if (--FNestedShow == 0) {
    hide();
    QApplication::processEvents();
  }
}

void TQuickForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ToQColor(FColor));
}

void TQuickForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  update();
}
