/*
 * Draws and drives two themed push buttons on top of QPushButton, which still handles focus, keys
 * and the pressed state. ApplyQuickLook copies the global look into the button's own fields, and
 * paintEvent draws from those, so a changed look shows only after it is applied again. A click
 * travels from the clicked signal to the virtual Clicked, which hands the modal result to the
 * owning form and then calls OnClick. The chooser overrides Clicked to offer its list and passes
 * the answer through Choose.
 */
#include "ui/gui/QuickButtonX.h"

#include <QDialog>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickForm.h"
#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/QuickPopupDlg.h"

namespace {
void EnsureButtonXRestyler() {
  // The static's initialiser runs once, when the first button is built, so the restyler is added a
  // single time however many buttons follow.
  static const bool done = [] {
    AddQuickRestyler([](QWidget* w) {
      auto* b = qobject_cast<TQuickButtonX*>(w);
      if (!b) return false;
      b->ApplyQuickLookIfForced();
      return true;
    });
    return true;
  }();
  (void)done;
}
}  // namespace

std::function<void(TAForm_QuickPopup*)> TQuickPopupCombo::ChooserOpened;

TQuickButtonX::TQuickButtonX(QWidget* owner) : QPushButton(owner) {
  EnsureButtonXRestyler();
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover, true);
  // Qt does not clear the area before painting, so paintEvent has to cover the whole rectangle;
  // its background fill does.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setFocusPolicy(Qt::StrongFocus);
  FFontHover = font();
  resize(90, 25);
  // Connected first, so the form has its result before other listeners hear the click.
  connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
  RegisterQuickControl(this);
  // Inside this constructor the virtual call reaches this class's version, so a derived class with
  // its own look must apply it again in its own constructor, as TQuickPopupCombo does.
  ApplyQuickLook();
}

TQuickButtonX::~TQuickButtonX() { TQGlobalControls::Remove(this); }

void TQuickButtonX::Loaded() {
  if (FForceDefaults) ApplyQuickLook();
}

// With ForceDefaults off, colours and fonts set by hand survive a change of the look.
void TQuickButtonX::ApplyQuickLookIfForced() {
  if (FForceDefaults) ApplyQuickLook();
}

void TQuickButtonX::SetLookFonts(const TQFontDesc& f, const TQFontDesc& hover) {
  setFont(MakeQFont(f));
  FFontColor = f.Color;
  FFontHover = MakeQFont(hover);
  FFontHoverColor = hover.Color;
}

void TQuickButtonX::ApplyQuickLook() {
  // Button set 1 of the look.
  FShadeRest = QCButtonGrad;
  FShadeHot = QCButtonGradHover;
  FBorderWidth = QCButtonBorderWidth;
  BorderColorsFromOpt(QCButton, QCButtonBorderOpt, QCButtonTopLeft, QCButtonBottomRight, FBorderTopLeftColor,
                      FBorderBottomRightColor);
  FColor = QCButton;
  FColorHover = QCButtonHover;
  SetLookFonts(QCButtonFont, QCButtonHoverFont);
  update();
}

void TQuickButtonX::SetCaption(const QString& c) {
  if (c != text()) setText(c);
}
void TQuickButtonX::SetColor(TColor c) { FColor = c; update(); }
void TQuickButtonX::SetFontHover(const QFont& f, TColor color) {
  FFontHover = f;
  FFontHoverColor = color;
  update();
}
void TQuickButtonX::SetColorHover(TColor c) { if (c != FColorHover) { FColorHover = c; update(); } }
void TQuickButtonX::SetBorderTopLeftColor(TColor c) { if (c != FBorderTopLeftColor) { FBorderTopLeftColor = c; update(); } }
void TQuickButtonX::SetBorderBottomRightColor(TColor c) { if (c != FBorderBottomRightColor) { FBorderBottomRightColor = c; update(); } }
void TQuickButtonX::SetBorderWidth(int w) { if (w != FBorderWidth) { FBorderWidth = w; update(); } }
void TQuickButtonX::SetBorderReverse(bool v) { FBorderReverse = v; update(); }
void TQuickButtonX::SetFlat(bool v) { if (v != FFlat) { FFlat = v; update(); } }

// Switching the flag on overwrites the present colours and fonts at once; switching it off leaves
// them as they are.
void TQuickButtonX::SetForceDefaults(bool v) {
  if (v == FForceDefaults) return;
  FForceDefaults = v;
  if (v) ApplyQuickLook();
}

void TQuickButtonX::Clicked() {
  // A result of 0 leaves the form alone. Otherwise the nearest TQuickForm or QDialog above the
  // button takes it, and the search ends at the button's own window, so a form behind that window
  // is not closed.
  if (FModalResult != 0)
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* f = qobject_cast<TQuickForm*>(w)) {
        f->SetModalResult(FModalResult);
        break;
      }
      if (auto* d = qobject_cast<QDialog*>(w)) {
        d->done(FModalResult);
        break;
      }
      if (w->isWindow()) break;
    }
  if (OnClick) OnClick(this);
}

void TQuickButtonX::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TColor light = FBorderTopLeftColor, dark = FBorderBottomRightColor;
  if (FBorderReverse) std::swap(light, dark);
  const bool pressed = isDown();
  // The hover look is for an enabled button that is either flat or under the mouse and not held
  // down; a disabled one is drawn at rest.
  const bool lit = ((FHot && !pressed) || FFlat) && isEnabled();
  const TColor fill = lit ? FColorHover : FColor;
  const int g = lit ? FShadeHot : FShadeRest;
  const QRect r = rect();
  // The sign of g picks the shade's direction and its size is a percentage: -30 passes 0 and 0.3,
  // 30 passes 1 and 0.3, and 0 means a plain fill.
  if (g == 0) p.fillRect(r, ToQColor(fill));
  else if (g < 0) DrawVerticalShade(p, r, ColorToRGB(fill), 0, -g / 100.0);
  else DrawVerticalShade(p, r, ColorToRGB(fill), 1, g / 100.0);
  if (FBorderWidth > 0) {
    // Swapping the two colours makes the bevel look sunken; with BorderReverse set the colours
    // were swapped before, so the two swaps cancel out.
    if (pressed || FFlat) DrawBevelDC(p, r, dark, FBorderWidth, light);
    else DrawBevelDC(p, r, light, FBorderWidth, dark);
  }
  const QString caption = text();
  if (caption.isEmpty()) return;
  const QFont f = lit ? FFontHover : font();
  p.setFont(f);
  p.setPen(ToQColor(lit ? FFontHoverColor : FFontColor));
  QFontMetrics m(f);
  const int th = m.height();
  const int top = (r.top() + RectBottom(r) - th) / 2;
  QRect tr(r.left(), top, r.width(), th);
  // The text is centred in its box, so a box just 4 pixels wider than the text puts it 2 pixels
  // from the left edge. The focus frame uses the same box and shrinks with it.
  if (CaptionFromLeft()) tr.setWidth(m.horizontalAdvance(caption) + 4);
  // A command's "&Help" underlines its key; a chooser shows its entry as written.
  const int mnemonic = CaptionFromLeft() ? 0 : Qt::TextShowMnemonic;
  p.drawText(tr, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextDontClip | mnemonic,
             ToDrawableCp1252(caption));
  if (hasFocus()) {
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = tr;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
  }
}

void TQuickButtonX::enterEvent(QEnterEvent* e) {
  QPushButton::enterEvent(e);
  FHot = true;
  update();
}

void TQuickButtonX::leaveEvent(QEvent* e) {
  QPushButton::leaveEvent(e);
  FHot = false;
  update();
}

void TQuickButtonX::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange) update();
}

bool AnswerDialogKey(QWidget* form, const QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool escape = e->key() == Qt::Key_Escape;
  if (!form || (!enter && !escape)) return false;
  for (TQuickButtonX* b : form->findChildren<TQuickButtonX*>()) {
    // The search also finds buttons in child windows, and these are skipped. The same test means
    // that form must itself be a window, or no button matches.
    if (b->window() != form || !b->isEnabled() || !b->isVisibleTo(form)) continue;
    // The first match ends the search, so of two Default buttons the one found first is clicked.
    if ((enter && b->Default()) || (escape && b->Cancel())) {
      b->Click();
      return true;
    }
  }
  return false;
}

TQuickButtonX* MakeDialogButton(QWidget* parent, const QString& caption, const QString& name, int modalResult) {
  auto* b = new TQuickButtonX(parent);
  if (!name.isEmpty()) b->setObjectName(name);
  b->SetCaption(caption);
  b->SetModalResult(modalResult);
  return b;
}

// ---- chooser button ---------------------------------------------------------------------

TQuickPopupCombo::TQuickPopupCombo(QWidget* owner) : TQuickButtonX(owner) { ApplyQuickLook(); }

TQuickPopupCombo::~TQuickPopupCombo() = default;

// Both states get the same colour, font and zero shade, so moving the mouse over the chooser does
// not change its look.
void TQuickPopupCombo::ApplyQuickLook() {
  FBorderWidth = 1;
  FBorderTopLeftColor = FBorderBottomRightColor = clBlack;
  FColor = FColorHover = QCWindow;
  FShadeRest = FShadeHot = 0;
  SetLookFonts(QCWindowFont, QCWindowFont);
  update();
}

// An index outside the list shows the unselected text. SetItems keeps the index, so after index 4
// a list of three entries shows that text while ItemIndex() still returns 4.
void TQuickPopupCombo::ShowCurrent() {
  SetCaption(FItemIndex >= 0 && FItemIndex < FItems.size() ? FItems[FItemIndex] : FUnselectedText);
}

void TQuickPopupCombo::SetItems(const QStringList& items) {
  FItems = items;
  ShowCurrent();
}

// An index past the end becomes the last entry, so 7 in a list of three turns into 2, and with an
// empty list the result is -1. Set the items first, therefore. OnChange is not called from here.
void TQuickPopupCombo::SetItemIndex(int v) {
  if (v == FItemIndex) return;
  FItemIndex = v;
  if (FItems.isEmpty()) FItemIndex = -1;
  else if (FItemIndex >= FItems.size()) FItemIndex = static_cast<int>(FItems.size()) - 1;
  ShowCurrent();
}

void TQuickPopupCombo::SetUnselectedText(const QString& t) {
  FUnselectedText = t;
  if (FItemIndex == -1) SetCaption(t);
  update();
}

void TQuickPopupCombo::Choose(int index) {
  const int old = FItemIndex;
  SetItemIndex(index);
  // Compares the index after it was limited to the list. With FAlwaysSendChange on, the default,
  // picking the current entry again is reported too.
  if ((FItemIndex != old || FAlwaysSendChange) && OnChange) OnChange(this);
}

void TQuickPopupCombo::Clicked() {
  // The last menu is kept until the next click, so PopupMenu() can still return it after it has
  // closed.
  if (FMenu) {
    FMenu->deleteLater();
    FMenu = nullptr;
  }
  // Runs before the list is read, so the handler can still change the entries or the index for
  // this very click.
  if (OnPopup) OnPopup(this);
  if (FPopupAsMenu) {
    FMenu = new QMenu(this);
    for (int i = 0; i < FItems.size(); ++i) {
      QAction* a = FMenu->addAction(FItems[i]);
      a->setData(i);
      a->setCheckable(true);
      a->setChecked(i == FItemIndex);
      connect(a, &QAction::triggered, this, [this, i] { Choose(i); });
    }
    // Returns without waiting for the user; the choice comes later through the triggered
    // connections, each holding its own index.
    FMenu->popup(mapToGlobal(QPoint(3, 3)));
    return;
  }
  TAForm_QuickPopup chooser(nullptr);
  FillQuickPopup(chooser, FItems, FItemIndex);
  const QPoint at = mapToGlobal(QPoint(0, height()));
  QRect r(at, chooser.size());
  // The minimum only enlarges the chooser; a bigger one keeps its own size.
  if (r.width() < FMinPopupWidth) r.setWidth(FMinPopupWidth);
  if (r.height() < FMinPopupHeight) r.setHeight(FMinPopupHeight);
  if (ChooserOpened) ChooserOpened(&chooser);
  // Turns null if this control is destroyed while the chooser is open, and the rest is then
  // skipped.
  QPointer<TQuickPopupCombo> self(this);
  const int chosen = chooser.Choose(r);
  // A result of -2 leaves the selection alone and reports nothing, while -1 goes through Choose
  // like an entry and clears the selection.
  if (self && chosen != -2) Choose(chosen);
}
