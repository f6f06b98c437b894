/*
 * Paints a push button on a bare QWidget and works out hover, press and click from raw mouse
 * events. ApplyTheme copies one button set of the look into the fields that paintEvent draws from.
 * The setters for the theme and the override mode apply it again only while ForceDefaults is on.
 * The two tool-bar variants differ from the base just in the theme they choose and in whether they
 * fit their size to the caption.
 */
#include "ui/gui/QuickButtons.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickGlobalControls.h"

namespace {
int SetOf(TQBTheme t) {
  switch (t) {
    case qbtButton2: return 2;
    case qbtButton3: return 3;
    case qbtToolButton: return 4;
    // Takes qbtDefault and qbtButton1, and would also take a new theme value until it gets its own
    // case.
    default: return 1;
  }
}
}  // namespace

TQuickButton::TQuickButton(QWidget* owner) : QWidget(owner) {
  MarkGraphicControl(this);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover, true);
  FFontHover = font();
  resize(75, 25);
  RegisterQuickControl(this);
  ApplyTheme();
}

TQuickButton::~TQuickButton() { TQGlobalControls::Remove(this); }

void TQuickButton::Loaded() {
  // Cleared first, because AutoAdjustSize returns at once while it is set.
  FLoading = false;
  if (FForceDefaults) ApplyTheme();
  AutoAdjustSize();
}

void TQuickButton::ApplyThemeIfForced() {
  if (FForceDefaults) ApplyTheme();
}

// Face, text colour, border and shades are taken over in each override mode; hover colours and
// fonts depend on the mode. BorderReverse is reset too, so a reversed border has to be set again
// after a restyle.
void TQuickButton::ApplyTheme() {
  FBorderReverse = false;
  TQButtonSet s = QuickButtonSet(SetOf(FQBTheme));
  FBorderWidth = s.BorderWidth;
  BorderColorsFromOpt(s.Face, s.BorderOpt, s.TopLeft, s.BottomRight, FBorderTopLeftColor,
                      FBorderBottomRightColor);
  if (FOverrideForce == ovMode1) {
    FColor = s.Face;
    FFontColor = s.Font.Color;
  } else {
    FColor = s.Face;
    if (FOverrideForce == ovNone) {
      // The face colour has to be in place by now, since SetColorHover computes the hover colour
      // from it.
      SetColorHover(s.Hover);
      FFontHoverColor = s.HoverFont.Color;
    }
    FFontColor = s.Font.Color;
    setFont(MakeQFont(s.Font));
    FFontHover = MakeQFont(s.HoverFont);
  }
  FGradRest = s.Grad;
  FGradHot = s.GradHover;
  update();
}

void TQuickButton::AutoAdjustSize() {
  if (FLoading || !FAutoSize) return;
  QFontMetrics m1(font()), m2(FFontHover);
  int w1 = m1.horizontalAdvance(FCaption), h1 = m1.height();
  int w2 = m2.horizontalAdvance(FCaption), h2 = m2.height();
  // The caption must fit in both fonts. The wider one supplies the height as well, and at equal
  // widths the hover font does.
  int w = w1 > w2 ? w1 : w2, h = w1 > w2 ? h1 : h2;
  // Leaves 4 pixels between text and border on each side: text of 40 by 15 with a border of 1
  // gives 50 by 25.
  resize(w + 2 * FBorderWidth + 8, h + 2 * FBorderWidth + 8);
}

void TQuickButton::SetCaption(const QString& c) {
  if (c == FCaption) return;
  FCaption = c;
  update();
  AutoAdjustSize();
}

void TQuickButton::SetColor(TColor c) { FColor = c; update(); }
void TQuickButton::SetFontColor(TColor c) { FFontColor = c; update(); }
void TQuickButton::SetFontDesc(const TQFontDesc& desc) { FFontColor = desc.Color; setFont(MakeQFont(desc)); }

void TQuickButton::SetFontHover(const QFont& f, TColor color) {
  FFontHover = f;
  FFontHoverColor = color;
  update();
}

void TQuickButton::SetColorHover(TColor c) {
  if (c == FColorHover) return;
  // The hover colour always follows the face: two thirds of the way to white.
  TColor f = ColorToRGB(FColor);
  // The argument itself is not stored. A face channel of 100 gives (100 + 510) / 3 = 203.
  FColorHover = RGBColor((GetRValue(f) + 510) / 3, (GetGValue(f) + 510) / 3, (GetBValue(f) + 510) / 3);
  update();
}

void TQuickButton::SetColorOn(TColor c) {
  if (c == FColorOn) return;
  FColorOn = c;
  TColor o = ColorToRGB(c);
  // One third of the way to white, so a channel of 90 gives (180 + 255) / 3 = 145.
  FOnHoverColor = RGBColor((2 * GetRValue(o) + 255) / 3, (2 * GetGValue(o) + 255) / 3, (2 * GetBValue(o) + 255) / 3);
  update();
}

void TQuickButton::SetIsOn(bool v) { FIsOn = v; update(); }
void TQuickButton::SetBorderTopLeftColor(TColor c) { if (c != FBorderTopLeftColor) { FBorderTopLeftColor = c; update(); } }
void TQuickButton::SetBorderBottomRightColor(TColor c) { if (c != FBorderBottomRightColor) { FBorderBottomRightColor = c; update(); } }
void TQuickButton::SetBorderWidth(int w) { if (w != FBorderWidth) { FBorderWidth = w; update(); } }
void TQuickButton::SetBorderReverse(bool v) { FBorderReverse = v; update(); }

void TQuickButton::SetForceDefaults(bool v) {
  if (v == FForceDefaults) return;
  FForceDefaults = v;
  if (v) { ApplyTheme(); update(); }
}

void TQuickButton::SetOverrideForce(TOverrideForce v) {
  if (v == FOverrideForce) return;
  FOverrideForce = v;
  if (FForceDefaults) { ApplyTheme(); update(); }
}

void TQuickButton::SetQBTheme(TQBTheme v) {
  if (v == FQBTheme) return;
  FQBTheme = v;
  if (FForceDefaults) { ApplyTheme(); update(); }
}

void TQuickButton::SetFlat(bool v) { if (v != FFlat) { FFlat = v; update(); } }

void TQuickButton::SetAutoSize(bool v) {
  if (v == FAutoSize) return;
  FAutoSize = v;
  AutoAdjustSize();
  update();
}

// The callback runs before the signal. Neither depends on the button being enabled, so a call from
// code works on a disabled button too.
void TQuickButton::Click() {
  if (OnClick) OnClick(this);
  emit clicked();
}

void TQuickButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TColor light = FBorderTopLeftColor, dark = FBorderBottomRightColor;
  if (FBorderReverse) std::swap(light, dark);
  bool lit = ((FHot && !FPressed) || FFlat) && isEnabled();
  TColor fill = FColor;
  int g = FGradRest;
  if (lit) {
    // A flat button shows FColorOn, and FOnHoverColor under the mouse, even while held down; one
    // that is not flat gets FColorHover.
    fill = FHot && FFlat ? FOnHoverColor : FHot ? FColorHover : FColorOn;
    g = FGradHot;
  }
  QRect r = rect();
  // A positive shade passes 1 as the direction and a negative one 0; the size is a percentage, so
  // -25 becomes 0.25.
  if (g == 0) p.fillRect(r, ToQColor(fill));
  else if (g < 0) DrawVerticalShade(p, r, ColorToRGB(fill), 0, -g / 100.0);
  else DrawVerticalShade(p, r, ColorToRGB(fill), 1, g / 100.0);
  if (FBorderWidth > 0) {
    if (FPressed || FFlat) DrawBevelDC(p, r, dark, FBorderWidth, light);
    else DrawBevelDC(p, r, light, FBorderWidth, dark);
  }
  if (!FCaption.isEmpty()) {
    QFont f = lit ? FFontHover : font();
    p.setFont(f);
    p.setPen(ToQColor(lit ? FFontHoverColor : FFontColor));
    int th = QFontMetrics(f).height();
    int top = (r.top() + RectBottom(r) - th) / 2;
    QRect tr(r.left(), top, r.width(), th);
    p.drawText(tr, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextDontClip,
               ToDrawableCp1252(FCaption));
  }
}

void TQuickButton::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  // Any mouse button gives the pressed look, but only the left one can click, on release. The
  // repaint is immediate, so the look does not wait for the event loop.
  FPressed = true;
  repaint();
}

void TQuickButton::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  // The state is saved, cleared and painted before Click, so the button is already up while a slow
  // handler runs. Releasing outside the button cancels the click.
  bool wasPressed = FPressed;
  FPressed = false;
  repaint();
  if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Click();
}

void TQuickButton::mouseDoubleClickEvent(QMouseEvent*) {
  // Without a double-click handler the second click counts as a click (on release).
  FPressed = !OnDblClick;
  if (OnDblClick) OnDblClick(this);
  repaint();
}

void TQuickButton::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  FHot = true;
  update();
}

void TQuickButton::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  FHot = false;
  update();
}

void TQuickButton::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Also reached through setFont in ApplyTheme, so a themed font refits an auto-sized button.
  if (e->type() == QEvent::FontChange) {
    update();
    AutoAdjustSize();
  } else if (e->type() == QEvent::EnabledChange) {
    update();
  }
}

TQuickToolBarButton::TQuickToolBarButton(QWidget* owner) : TQuickButton(owner) {
  // The base constructor has styled the button with set 1. The theme is switched before auto-size
  // is turned on, so the size is measured with the fonts of set 2.
  SetQBTheme(qbtButton2);
  ApplyTheme();
  SetAutoSize(true);
}
void TQuickToolBarButton::ApplyTheme() { TQuickButton::ApplyTheme(); }

TQuickToolButton::TQuickToolButton(QWidget* owner) : TQuickButton(owner) {
  // Moves the button from set 1 to set 4; auto-size stays off, so it keeps the size it is given.
  SetQBTheme(qbtToolButton);
  ApplyTheme();
}
void TQuickToolButton::ApplyTheme() { TQuickButton::ApplyTheme(); }
