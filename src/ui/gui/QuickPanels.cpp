/*
 * Draws container panels from a face colour, shading, bevel and caption, and fills these values in
 * bulk from the shared look settings. ApplyQuickLook gathers the settings for one kind of panel
 * and hands them to ApplyPanelSettings, whose stored results paintEvent later reads. A panel with
 * forced defaults off keeps its own values when the IfForced calls come round. The tool bar also
 * lays its children out in a row, at once on a resize and through a posted call when children come
 * or go.
 */
#include "ui/gui/QuickPanels.h"

#include <QChildEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickGlobalControls.h"

void TCustomQuickPanel::SetFontColor(TColor c) {
  FTextColor = c;
  SetWidgetFontColor(this, c);
  update();
}

void TCustomQuickPanel::SetFontDesc(const TQFontDesc& desc) {
  setFont(MakeQFont(desc));
  SetFontColor(desc.Color);
}

TQuickPanel::TQuickPanel(QWidget* owner) : TCustomQuickPanel(owner) {
  // Qt does not clear the background under this attribute, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  RegisterQuickControl(this);
  // A virtual call in a constructor stops at this class, which is why the tool bar and footer bar
  // call ApplyQuickLook again in their own constructors.
  ApplyQuickLook();
  resize(100, 100);
}

TQuickPanel::~TQuickPanel() { TQGlobalControls::Remove(this); }

void TQuickPanel::Loaded() {
  if (FForceDefaults) ApplyQuickLook();
}

void TQuickPanel::ApplyQuickLookIfForced() {
  if (FForceDefaults) ApplyQuickLook();
}

void TQuickPanel::ApplyPanelSettings(TColor face, int grad, const TQFontDesc& font, int borderWidth,
                                     int borderOpt, TColor fixedLight, TColor fixedDark) {
  FBorderReverse = false;
  FShading = grad;
  SetColor(face);
  SetFontDesc(font);
  SetBorderWidth(borderWidth);
  BorderColorsFromOpt(face, borderOpt, fixedLight, fixedDark, FBorderTopLeftColor, FBorderBottomRightColor);
  update();
}

void TQuickPanel::ApplyQuickLook() {
  TQuickControlsData& d = QuickControlsData();
  ApplyPanelSettings(d.QCBackground, d.QCBackgroundGrad, QCBKFont, BackgroundBorderWidth, BackgroundBorderOpt,
                     d.QCBackgroundTopLeft, QCBackgroundBottomRight);
}

// The search starts afresh after each delete because deleting a child changes the list being
// walked. Children that are not widgets, such as layouts and timers, stay.
void TQuickPanel::FreeChildControls() {
  for (;;) {
    QWidget* first = nullptr;
    for (QObject* o : children())
      if ((first = qobject_cast<QWidget*>(o))) break;
    if (!first) break;
    delete first;
  }
}

void TQuickPanel::SetCaption(const QString& c) { FCaption = c; update(); }
void TQuickPanel::SetAlignment(TAlignment a) { if (a != FAlignment) { FAlignment = a; update(); } }

void TQuickPanel::SetColor(TColor c) {
  FColor = c;
  SetWidgetColor(this, c);
  update();
}

void TQuickPanel::SetBorderTopLeftColor(TColor c) { FBorderTopLeftColor = c; update(); }
void TQuickPanel::SetBorderBottomRightColor(TColor c) { FBorderBottomRightColor = c; update(); }
void TQuickPanel::SetBorderReverse(bool v) { FBorderReverse = v; update(); }

// The margins keep a layout's children off the bevel; a negative width counts as 0 there.
void TQuickPanel::SetBorderWidth(int w) {
  FBorderWidth = w;
  int m = std::max(0, w);
  setContentsMargins(m, m, m, m);
}

void TQuickPanel::SetForceDefaults(bool v) {
  FForceDefaults = v;
  if (v) { ApplyQuickLook(); update(); }
}

void TQuickPanel::SetShading(int g) { FShading = g; update(); }

QRect TQuickPanel::ClientRect() const { return rect().adjusted(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth); }

void TQuickPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TColor light = FBorderTopLeftColor, dark = FBorderBottomRightColor;
  if (FBorderReverse) std::swap(light, dark);
  QRect r = rect();
  // The row shade leaves the last column out; one more column covers it.
  QRect fillArea = r.adjusted(0, 0, 1, 0);
  // The sign of FShading picks the mode and its size the strength in hundredths: -30 shades with
  // mode 0 and 0.3, 30 with mode 1 and 0.3.
  if (FShading == 0) p.fillRect(r, ToQColor(FColor));
  else if (FShading < 0) DrawVerticalShade(p, fillArea, ColorToRGB(FColor), 0, -FShading / 100.0);
  else DrawVerticalShade(p, fillArea, ColorToRGB(FColor), 1, FShading / 100.0);
  if (FBorderWidth > 0) DrawBevelDC(p, r, light, FBorderWidth, dark);
  if (!FCaption.isEmpty()) {
    p.setFont(font());
    p.setPen(ToQColor(FTextColor));
    int th = QFontMetrics(font()).height();
    int top = (r.top() + RectBottom(r) - th) / 2;
    // Leaves 4 pixels free at both ends: a panel 100 wide gives the text 92 pixels, starting at 4.
    QRect tr(r.left() + 4, top, r.width() - 8, th);
    int h = FAlignment == taLeftJustify ? Qt::AlignLeft : FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    p.drawText(tr, h | Qt::AlignVCenter | Qt::TextExpandTabs, ToDrawableCp1252(FCaption));
  }
}

void TQuickPanel::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) update();
}

TQuickToolBar::TQuickToolBar(QWidget* owner) : TQuickPanel(owner) { ApplyQuickLook(); }

void TQuickToolBar::ApplyQuickLook() {
  TQuickPanel::ApplyQuickLook();
  ApplyPanelSettings(QCBackground2, QCBackground2Grad, QCBK2Font, Background2BorderWidth, Background2BorderOpt,
                     QCBackground2TopLeft, QCBackground2BottomRight);
}

void TQuickToolBar::AlignControls() {
  // The resize below comes back here through resizeEvent; the flag ends that inner call.
  if (FAligning) return;
  FAligning = true;
  std::vector<QWidget*> kids;
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) kids.push_back(w);
  if (!kids.empty()) {
    const int gap = 4;
    int rowHeight = 0;
    for (QWidget* w : kids) rowHeight = std::max(rowHeight, w->height());
    // With children 20 and 16 high and a border of 1, the row is 24 high, the tops are 2 and 4,
    // and the bar needs 2 + 20 + 4 + 1 = 27.
    rowHeight += gap;
    int x = gap, needed = 0;
    for (QWidget* w : kids) {
      int top = (rowHeight - w->height()) / 2;
      w->move(x, top);
      x += w->width() + gap;
      needed = std::max(needed, top + w->height() + gap + BorderWidth());
    }
    if (needed != height()) resize(width(), needed);
  }
  FAligning = false;
}

bool TQuickToolBar::event(QEvent* e) {
  if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved || e->type() == QEvent::LayoutRequest) {
    // ChildAdded arrives while the child is still being built, so the layout waits for the event
    // loop. The flag folds a burst of such events into one call, and the timer dies with the bar.
    if (!FAlignPosted) {
      FAlignPosted = true;
      QTimer::singleShot(0, this, [this] {
        // Cleared before aligning, so that events raised by the alignment can post another one.
        FAlignPosted = false;
        AlignControls();
      });
    }
  }
  return TQuickPanel::event(e);
}

void TQuickToolBar::resizeEvent(QResizeEvent* e) {
  TQuickPanel::resizeEvent(e);
  AlignControls();
}

TQuickFooterBar::TQuickFooterBar(QWidget* owner) : TQuickPanel(owner) { ApplyQuickLook(); }

void TQuickFooterBar::ApplyQuickLook() {
  TQuickPanel::ApplyQuickLook();
  ApplyPanelSettings(QCBackground2, QuickControlsData().QCBackgroundGrad, QCBK2Font, Background2BorderWidth,
                     Background2BorderOpt, QCBackground2TopLeft, QCBackground2BottomRight);
}
