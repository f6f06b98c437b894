/*
 * Dresses a family of Qt widgets in one global look. Each has an ApplyQuickLook that copies
 * colours and fonts into the widget; the constructor calls it, and it can be called again when the
 * look changes. A constructor that registers its control is matched by a destructor that removes
 * it from the global list. The edits share one styling routine and refit their height on a font
 * change. TKeySafeCombo adds a second, delayed change notice that waits for a pause in typing.
 */
#include "ui/gui/QuickCtrls1.h"

#include <QApplication>
#include <QFontMetrics>
#include <QChildEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickGlobalControls.h"

namespace {

// Widgets and styles take their background from different palette roles, so all three get the
// colour. Working on a copy of the widget's palette keeps its other roles.
void SetBaseColor(QWidget* w, TColor c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Base, ToQColor(c));
  pal.setColor(QPalette::Window, ToQColor(c));
  pal.setColor(QPalette::Button, ToQColor(c));
  w->setPalette(pal);
}

void SetTextColor(QWidget* w, TColor c) {
  QPalette pal = w->palette();
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    pal.setColor(role, ToQColor(c));
  w->setPalette(pal);
}

void WindowLook(QWidget* w, const TQFontDesc& font, TColor color) {
  w->setFont(MakeQFont(font));
  SetBaseColor(w, color);
  SetTextColor(w, font.Color);
}

}  // namespace

// ---- label ----------------------------------------------------------------

TQuickLabel::TQuickLabel(QWidget* owner) : QWidget(owner) {
  // Lets PaintParentBackground draw this label behind transparent controls that lie above it.
  MarkGraphicControl(this);
  RegisterQuickControl(this);
  ApplyQuickLook();
  resize(40, 15);
}

TQuickLabel::~TQuickLabel() { TQGlobalControls::Remove(this); }

void TQuickLabel::ApplyQuickLook() {
  UseParentColorAndFont(this, true, true);
  // A label made opaque by its owner turns transparent again with each restyle.
  FTransparent = true;
  update();
}

void TQuickLabel::SetCaption(const QString& c) {
  FCaption = c;
  AdjustBounds();
  update();
}

void TQuickLabel::SetAutoSize(bool v) {
  FAutoSize = v;
  AdjustBounds();
}

void TQuickLabel::AdjustBounds() {
  // A wrapped label keeps the size it was given, since its width decides where the lines break.
  if (!FAutoSize || FWordWrap) return;
  QFontMetrics fm(font());
  // A space stands in for an empty caption, so the label does not shrink to zero width.
  QString t = FCaption.isEmpty() ? QString(" ") : FCaption;
  resize(fm.horizontalAdvance(t), fm.height());
}

// An override colour wins, then the label's own colour while ForceDefaults is on, then the
// parent's; black is left for a label without a parent.
TColor TQuickLabel::TextColor() const {
  if (FUseOverrideFontColor) return FOverrideFontColor;
  if (FForceDefaults) return WidgetFontColor(this);
  if (parentWidget()) return WidgetFontColor(parentWidget());
  return clBlack;
}

void TQuickLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  if (!FTransparent) p.fillRect(r, ToQColor(FColor));
  int flags = Qt::TextExpandTabs;
  if (FWordWrap) flags |= Qt::TextWordWrap;
  flags |= FAlignment == taLeftJustify ? Qt::AlignLeft : FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
  flags |= FShowAccelChar ? Qt::TextShowMnemonic : 0;
  QString text = ToDrawableCp1252(FCaption);
  if (!FShowAccelChar) text.replace("&", "&&");  // drawn literally
  p.setFont(font());
  if (FLayout != tlTop) {
    // An empty caption, or a lone & that only marks a key, would leave nothing to measure, so a
    // space is added.
    QString measured = (FCaption.isEmpty() || (FShowAccelChar && FCaption == "&")) ? text + " " : text;
    // The width is the label's own, so lines wrap as they will when drawn, while the great height
    // leaves room for all of them.
    QRect m = p.boundingRect(QRect(r.left(), r.top(), r.width(), 100000), flags | Qt::AlignTop, measured);
    // QRect::bottom() is the last row inside, hence the + 1. In a label 40 high, text 15 high ends
    // at row 14, so dy is 25: bottom layout moves the text down by 25, centred layout by 12.
    int dy = r.height() - (m.bottom() + 1);
    r.translate(0, FLayout == tlBottom ? dy : dy / 2);
  }
  // The rectangle has already been moved, so the text is drawn from its top in all three layouts.
  flags |= Qt::AlignTop;
  if (isEnabled()) {
    p.setPen(ToQColor(TextColor()));
    p.drawText(r, flags, text);
  } else {
    // Disabled text looks engraved: a pale copy one pixel to the right and below, then the dark
    // text over it, so the order matters.
    p.setPen(ToQColor(0xBBBBBB));
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(ToQColor(0x333333));
    p.drawText(r, flags, text);
  }
}

void TQuickLabel::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) { AdjustBounds(); update(); }
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::PaletteChange) update();
}

// ---- check box, radio button, list box --------------------------------------

TQuickCheckBox::TQuickCheckBox(QWidget* owner) : QCheckBox(owner) {
  setCursor(Qt::PointingHandCursor);
  RegisterQuickControl(this);
  ApplyQuickLook();
}

TQuickCheckBox::~TQuickCheckBox() { TQGlobalControls::Remove(this); }

void TQuickCheckBox::ApplyQuickLook() { UseParentColorAndFont(this, true, true); }

void TQuickCheckBox::SetIndeterminate(bool v) {
  if (v == FIndeterminate) return;
  FIndeterminate = v;
  // Shown as the platform's third state while set.
  if (v) {
    // Saved before the partial state replaces it. A checked box goes to partial and comes back
    // checked when the flag is cleared.
    FWasChecked = isChecked();
    setTristate(true);
    setCheckState(Qt::PartiallyChecked);
  } else {
    setCheckState(FWasChecked ? Qt::Checked : Qt::Unchecked);
    setTristate(false);
  }
  update();
}

// Holds back painting while f runs, then paints once, so the states in between do not flicker on
// the screen.
template <class F> void TQuickCheckBox::WithoutRedraw(F f) {
  setUpdatesEnabled(false);
  try {
    f();
  } catch (...) {
    // Without this, an exception out of f would leave the box with painting switched off.
    setUpdatesEnabled(true);
    throw;
  }
  setUpdatesEnabled(true);
  repaint();
}

void TQuickCheckBox::mousePressEvent(QMouseEvent* e) { WithoutRedraw([&] { QCheckBox::mousePressEvent(e); }); }
void TQuickCheckBox::mouseReleaseEvent(QMouseEvent* e) { WithoutRedraw([&] { QCheckBox::mouseReleaseEvent(e); }); }

void TQuickCheckBox::paintEvent(QPaintEvent* e) {
  ++FPaintCount;
  QCheckBox::paintEvent(e);
}

TQuickRadioButton::TQuickRadioButton(QWidget* owner) : QRadioButton(owner) {
  setCursor(Qt::PointingHandCursor);
  RegisterQuickControl(this);
  ApplyQuickLook();
}
TQuickRadioButton::~TQuickRadioButton() { TQGlobalControls::Remove(this); }
void TQuickRadioButton::ApplyQuickLook() { UseParentColorAndFont(this, true, true); }

TQuickListBox::TQuickListBox(QWidget* owner) : QListWidget(owner) {
  setCursor(Qt::PointingHandCursor);
  RegisterQuickControl(this);
  ApplyQuickLook();
}
TQuickListBox::~TQuickListBox() { TQGlobalControls::Remove(this); }
void TQuickListBox::ApplyQuickLook() {
  WindowLook(this, QCWindowFont, QCWindow);
  setFrameShape(QFrame::NoFrame);
}

// ---- combo box --------------------------------------------------------------

TQuickComboBox::TQuickComboBox(QWidget* owner) : QComboBox(owner) {
  setCursor(Qt::PointingHandCursor);
  RegisterQuickControl(this);
  ApplyQuickLook();
}
TQuickComboBox::~TQuickComboBox() { TQGlobalControls::Remove(this); }
void TQuickComboBox::ApplyQuickLook() { WindowLook(this, QCWindowFont, QCWindow); }
// The palette is the only store of the colour, so there is no field to keep in step with it.
TColor TQuickComboBox::Color() const { return FromQColor(palette().color(QPalette::Base)); }
void TQuickComboBox::SetColor(TColor c) { SetBaseColor(this, c); update(); }

void TQuickComboBox::SetIndeterminate(bool v) {
  if (v == FIndeterminate) return;
  FIndeterminate = v;
  // Clearing the flag goes back to the look's window colour, not to a colour set earlier through
  // SetColor.
  SetColor(v ? 0x999999 : QCWindow);
}

// ---- memo, group box, radio group ------------------------------------------

TQuickMemo::TQuickMemo(QWidget* owner) : QPlainTextEdit(owner) {
  RegisterQuickControl(this);
  ApplyQuickLook();
}
TQuickMemo::~TQuickMemo() { TQGlobalControls::Remove(this); }
void TQuickMemo::ApplyQuickLook() {
  WindowLook(this, QCWindowFont, QCWindow);
  setFrameShape(QFrame::Box);
  setLineWidth(1);
}
// An empty memo gives a list with one empty string, not an empty list.
QStringList TQuickMemo::Lines() const { return toPlainText().split('\n'); }
void TQuickMemo::SetLines(const QStringList& lines) { setPlainText(lines.join('\n')); }

TQuickGroupBox::TQuickGroupBox(QWidget* owner) : QGroupBox(owner) {
  // Makes Qt fill the box with its palette's background before the box is painted.
  setAutoFillBackground(true);
  RegisterQuickControl(this);
  ApplyQuickLook();
}
TQuickGroupBox::~TQuickGroupBox() { TQGlobalControls::Remove(this); }

void TQuickGroupBox::ApplyQuickLook() {
  TQuickControlsData& d = QuickControlsData();
  BorderReverse = false;
  SetColor(d.QCBackground);
  setFont(MakeQFont(QCBKFont));
  FTextColor = QCBKFont.Color;
  SetWidgetFontColor(this, FTextColor);
  BorderColorsFromOpt(d.QCBackground, BackgroundBorderOpt, d.QCBackgroundTopLeft, QCBackgroundBottomRight,
                      BorderTopLeftColor, BorderBottomRightColor);
}

void TQuickGroupBox::SetColor(TColor c) {
  FColor = c;
  SetWidgetColor(this, c);
}

void TQuickGroupBox::changeEvent(QEvent* e) {
  QGroupBox::changeEvent(e);
  // Picks up a text colour that was changed through the palette and not by ApplyQuickLook.
  if (e->type() == QEvent::PaletteChange) FTextColor = WidgetFontColor(this);
}

TQuickRadioGroup::TQuickRadioGroup(QWidget* owner) : QGroupBox(owner) {
  setAutoFillBackground(true);
  // The layout installs itself on the group; SetItems fetches it with layout() and needs it to
  // exist.
  new QVBoxLayout(this);
  RegisterQuickControl(this);
  ApplyQuickLook();
}
TQuickRadioGroup::~TQuickRadioGroup() { TQGlobalControls::Remove(this); }

void TQuickRadioGroup::ApplyQuickLook() {
  SetColor(QuickControlsData().QCBackgroundDK);
  setFont(MakeQFont(QCBKFont));
  SetWidgetFontColor(this, QCBKFont.Color);
}

void TQuickRadioGroup::SetColor(TColor c) {
  FColor = c;
  SetWidgetColor(this, c);
}

// Replaces all the buttons, so the selection is lost and ItemIndex() returns -1 until one is
// checked.
void TQuickRadioGroup::SetItems(const QStringList& items) {
  for (QRadioButton* b : FButtons) delete b;
  FButtons.clear();
  FItems = items;
  for (const QString& s : items) {
    // The buttons share this parent, and Qt lets only one radio button among such siblings be
    // checked.
    auto* b = new QRadioButton(s, this);
    layout()->addWidget(b);
    // clicked comes from a click and not from setChecked, so SetItemIndex does not call OnClick.
    connect(b, &QRadioButton::clicked, this, [this] { if (OnClick) OnClick(this); });
    FButtons.push_back(b);
  }
}

int TQuickRadioGroup::ItemIndex() const {
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TQuickRadioGroup::SetItemIndex(int i) {
  // An index outside the list is ignored, -1 included, so the selection cannot be cleared this
  // way.
  if (i >= 0 && i < static_cast<int>(FButtons.size())) FButtons[static_cast<size_t>(i)]->setChecked(true);
}

// ---- edits ------------------------------------------------------------------

TQuickEdit::TQuickEdit(QWidget* owner) : TKeySafeEdit(owner) {
  FKeptShading = 0;
  FAutoSize = true;
  ApplyQuickLook();
  FAutoSize = false;
  // Styling may already have refitted the height through the font change; a new edit starts at 20
  // all the same, until its font changes again.
  resize(width(), 20);
}

// Shared by both edit classes, which differ only in the shade, font and colour they pass in.
void TQuickEdit::ApplyEditLook(int grad, const TQFontDesc& font, TColor color) {
  FKeptShading = grad;
  FAutoSize = true;
  SetColor(color);
  SetTextColor(this, font.Color);
  setFrame(true);
  setFont(MakeQFont(font));  // refits the height
  // FitHeight calls the same handler, so a restyle that really changes the font reports twice. The
  // handler must cope with that.
  if (OnSetDefaults) OnSetDefaults(this);
}

void TQuickEdit::ApplyQuickLook() { ApplyEditLook(QCWindowGrad, QCWindowFont, QCWindow); }

TColor TQuickEdit::Color() const { return FromQColor(palette().color(QPalette::Base)); }
void TQuickEdit::SetColor(TColor c) { SetBaseColor(this, c); update(); }

void TQuickEdit::FitHeight() {
  // A call made during the resize returns at once. The flag is cleared before OnSetDefaults, so a
  // font change made in that handler fits the height again.
  if (FInFit) return;
  FInFit = true;
  // Measured with the default font, as the platform edit does.
  QFontMetrics fm(QApplication::font());
  // The sample mixes tall letters with ones that reach below the line, so the height does not
  // depend on the text typed in.
  int h = fm.boundingRect("!%^&*()QWERTYFGklgjsbsjjQqz").height();
  resize(width(), h + 2);
  FInFit = false;
  if (OnSetDefaults) OnSetDefaults(this);
}

void TQuickEdit::changeEvent(QEvent* e) {
  TKeySafeEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    setTextMargins(2, 0, 2, 0);
    FitHeight();
  }
}

void TQuickEdit::focusOutEvent(QFocusEvent* e) {
  update();
  TKeySafeEdit::focusOutEvent(e);
  if (OnExit) OnExit(this);
}

// The base constructor could only apply the plain edit's look, because virtual calls do not reach
// a class that is not built yet; the value look is put on here.
TQuickValueEdit::TQuickValueEdit(QWidget* owner) : TQuickEdit(owner) { ApplyQuickLook(); }

void TQuickValueEdit::ApplyQuickLook() { ApplyEditLook(QCValueWindowGrad, QCValueWindowFont, QCValueWindow); }

// ---- track bar --------------------------------------------------------------

TQuickTrackBar::TQuickTrackBar(QWidget* owner) : TXPTrackbar(owner) {
  resize(100, 16);
  RegisterQuickControl(this);
  ApplyQuickLook();
}
TQuickTrackBar::~TQuickTrackBar() { TQGlobalControls::Remove(this); }

void TQuickTrackBar::ApplyQuickLook() {
  SetBorderWidth(QCTrackBorderWidth);
  SetColor(QCTrackBar);
  SurfaceShade = QCTrackGrad;
  SetThumbColor(QCTrackThumbColor);
  SetThumbBorderLight(QCTrackThumbBorderLight);
  SetThumbBorderDark(QCTrackThumbBorderDark);
  // The helper returns both border colours through these variables, and the setters then hand them
  // to the track bar.
  TColor light = 0, dark = 0;
  BorderColorsFromOpt(QCTrackBar, QCTrackBorderOpt, QCTrackBorderLight, QCTrackBorderDark, light, dark);
  SetBorderLight(light);
  SetBorderDark(dark);
  SetThumbGradientStyle(fdNone);
  SetSurfaceGradientStyle(fdNone);
}

void TQuickTrackBar::SetIndeterminate(bool v) {
  if (v == FIndeterminate) return;
  FIndeterminate = v;
  // As with the combo box, clearing the flag returns to the look's colour and drops one set by
  // hand.
  SetColor(v ? clWhite : QCTrackBar);
}

// ---- key-safe combo ---------------------------------------------------------

TKeySafeCombo::TKeySafeCombo(QWidget* owner) : TQuickComboBox(owner) {
  FTimer = new QTimer(this);
  FTimer->setInterval(KeySafeTimerInterval);
  connect(FTimer, &QTimer::timeout, this, &TKeySafeCombo::KeyTimerTick);
  // This signal covers typed text as well as entries picked from the list, so both go through
  // Change.
  connect(this, &QComboBox::currentTextChanged, this, [this] { Change(); });
}

TKeySafeCombo::~TKeySafeCombo() {
  // Set first, because the tick and the change notice both test it. Stopping and disconnecting the
  // timer then keeps a tick from reaching a combo that is being taken apart.
  FState.Destroying = true;
  FTimer->stop();
  disconnect(FTimer, nullptr, this, nullptr);
}

void TKeySafeCombo::FireKeySafeChange() {
  if (FState.Destroying) return;
  // Cleared, and the timer stopped, before the handler runs, so a change made by the handler
  // starts a new wait that is not wiped out afterwards.
  FState.Pending = false;
  FTimer->stop();
  if (OnKeySafeChange) OnKeySafeChange(this);
}

void TKeySafeCombo::KeyTimerTick() {
  // The timer repeats, so returning here without stopping it means asking again at the next tick.
  if (FState.Destroying || FState.KeepWaiting()) return;
  FTimer->stop();
  if (FState.Pending) FireKeySafeChange();
}

void TKeySafeCombo::KeyDown(QKeyEvent* e) {
  // Stopping and starting again gives each key press the full interval, so steady typing keeps
  // pushing the tick back.
  FTimer->stop();
  FState.BeginKey(e->key(), e->modifiers());
  FTimer->start();
}

void TKeySafeCombo::KeyUp(QKeyEvent* e) {
  FState.KeyBookkeeping(e->key(), e->modifiers());
  // Releasing Enter while no change has been noted still goes through Change, so confirming a text
  // is reported even if it stayed the same.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !FState.Changed) Change();
}

void TKeySafeCombo::keyPressEvent(QKeyEvent* e) {
  if (!FWatched || lineEdit() != FWatched) KeyDown(e);  // else seen on the line edit already
  TQuickComboBox::keyPressEvent(e);
}

void TKeySafeCombo::keyReleaseEvent(QKeyEvent* e) {
  // The base class goes first here and second in keyPressEvent, so what it does with a key falls
  // between KeyDown and KeyUp.
  TQuickComboBox::keyReleaseEvent(e);
  if (!FWatched || lineEdit() != FWatched) KeyUp(e);
}

void TKeySafeCombo::childEvent(QChildEvent* e) {
  TQuickComboBox::childEvent(e);
  // An editable combo gets its line edit as a child. At the added event lineEdit() may still be
  // null, so the polished event gives a second chance; the comparison keeps the filter from being
  // installed twice on the same edit.
  if ((e->polished() || e->added()) && lineEdit() && lineEdit() != FWatched) {
    FWatched = lineEdit();
    FWatched->installEventFilter(this);
  }
}

bool TKeySafeCombo::eventFilter(QObject* o, QEvent* e) {
  // Only the present line edit counts, not one that has been replaced. The keys are merely looked
  // at; the base class decides whether they go on.
  if (o == FWatched && o == lineEdit()) {
    if (e->type() == QEvent::KeyPress) KeyDown(static_cast<QKeyEvent*>(e));
    else if (e->type() == QEvent::KeyRelease) KeyUp(static_cast<QKeyEvent*>(e));
  }
  return TQuickComboBox::eventFilter(o, e);
}

// OnChange hears of each change at once. OnKeySafeChange follows directly only if the quiet period
// is over; otherwise it is left to the timer.
void TKeySafeCombo::Change() {
  if (OnChange) OnChange(this);
  FState.Changed = true;
  if (FState.QuietPeriodOver()) FireKeySafeChange();
}
