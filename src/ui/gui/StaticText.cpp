/*
 * Folds the text changes between two frame-clock ticks into one repaint: setText stores the text
 * and joins the clock once, and the tick leaves the clock and asks for the paint.
 */
#include "ui/gui/StaticText.h"

#include <QPainter>

#include "ui/gui/FrameClock.h"

TStaticText::TStaticText(const QString& text, QWidget* parent) : QWidget(parent), Text_(text) {
  // Holds because paintEvent fills the whole rect first.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

// The clock's callback captures this, so it must go first.
TStaticText::~TStaticText() { LeaveFrameClock(this); }

void TStaticText::setText(const QString& text) {
  if (text == Text_) return;
  Text_ = text;
  if (Pending_) return;
  Pending_ = true;
  JoinFrameClock(this, kFrameClockMs, [this] {
    Pending_ = false;
    LeaveFrameClock(this);
    update();
  });
}

void TStaticText::SetTextColor(const QColor& c) {
  Color_ = c;
  update();
}

QSize TStaticText::sizeHint() const { return fontMetrics().size(Qt::TextSingleLine, Text_); }

void TStaticText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(Color_.isValid() ? Color_ : palette().color(foregroundRole()));
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, Text_);
}
