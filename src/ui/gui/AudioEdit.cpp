/*
 * Implements a numeric field with up and down buttons whose kind decides the text format, the
 * accepted keys and the range. Typed text passes through ParseText or, when FApplyOnEnter is set,
 * through CommitTyped; buttons and arrow keys go through ButtonDown and a repeat timer. All of
 * them end in SetValue, which clamps, stores, notifies and refreshes the text. FUserChange marks
 * changes made by the user, the ones reported to OnChange, and FUpdateCount keeps the refreshed
 * text from being parsed as new input.
 */
#include "ui/gui/AudioEdit.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "ui/QuickLook.h"
#include "ui/TextFormatting.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickGlobalControls.h"
#include "ui/xsMusic.h"

// One half of the spin control. It holds no state beyond its direction: painting and clicks are
// passed to the owning TAudioEdit, which knows what is pressed.
class TAudioEditStepButton : public QWidget {
 public:
  TAudioEditStepButton(TAudioEdit* owner, QWidget* parent, int tag) : QWidget(parent), Owner(owner), Tag(tag) {}
  TAudioEdit* Owner;
  int Tag;  // 553 up, 554 down
  bool IsUp() const { return Tag == 553; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    Owner->PaintStepButton(this, p);
  }
  // The left button takes the normal step, another mouse button the big one.
  void mousePressEvent(QMouseEvent* e) override { Owner->ButtonDown(IsUp(), e->button() != Qt::LeftButton); }
  void mouseReleaseEvent(QMouseEvent*) override { Owner->ButtonUp(IsUp()); }
};

namespace {

struct TKindPreset {
  double Min, Max, Big;
};

// Indexed by the numeric value of TAudioEditKind, so the rows must stay in the order of that
// enumeration.
const TKindPreset kPresets[20] = {
    {-100000000, 100000000, 10}, {-2147483647, 2147483647, 12}, {-24, 127, 12}, {0, 1919, 10},
    {1, 16834, 16},  // the bar maximum is 16834 by design of the stored forms
    {1, 99, 1},      {1, 16, 4},  {-8192, 8191, 128}, {0, 16383, 127}, {0, 127, 10},
    {0, 16383, 127}, {0, 16383, 127}, {10, 255, 10}, {1, 200, 10}, {-256, 255, 12},
    {1, 1000, 10},   {0, 500, 10}, {1, 16, 2},        {0, 0, 10},      {0, 16, 4}};

// The keys that edit the text itself: they belong to the field while it has
// the focus, never to a window's command of the same key.
bool IsTextEditKey(const QKeyEvent* e) {
  // Used twice: eventFilter claims these keys from the window's shortcuts, and KeyPressFromEdit
  // lets them through while Ctrl is held.
  return e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
         e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste);
}

// Ties go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
long long RoundHalfEven(double v) { return static_cast<long long>(std::nearbyint(v)); }

QString ZeroPad(long long v, int width) {
  return QString::fromStdString(IntToStrZeroPad(static_cast<int32_t>(v), width));
}

// General format with up to 15 significant digits, full stop, "E" exponent.
QString GeneralFloat(double v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.15g", v);
  QString s = QString::fromLatin1(buf);
  int e = s.indexOf('e');
  if (e >= 0) {
    QString mant = s.left(e);
    // Reading the exponent as a number drops its plus sign and leading zeros: "1e+20" becomes
    // "1E20" and "1e-07" becomes "1E-7".
    int exp = s.mid(e + 1).toInt();
    s = mant + "E" + QString::number(exp);
  }
  // Negative zero would otherwise show its sign.
  if (s == "-0") s = "0";
  return s;
}


// Plain decimal integer; throws on anything else.
long long ParseInteger(const QString& s) {
  bool ok = false;
  long long v = s.toLongLong(&ok, 10);
  // Parsing in 64 bits lets a number just beyond the 32-bit range be recognised and refused.
  // Callers catch the exception and treat the text as invalid.
  if (!ok || v < INT32_MIN || v > INT32_MAX) throw std::invalid_argument("not an integer");
  return v;
}

double ParseFloat(const QString& s, bool& ok) {
  ok = false;
  if (s.isEmpty()) return 0;
  return s.toDouble(&ok);
}

}  // namespace

QString AudioEditText(TAudioEditKind kind, double value) {
  // Only aekReal and aekTempo show fractions; the other kinds round first. A tempo of 120 reads
  // "120.00", and a percentage of 49.6 reads "50%".
  switch (kind) {
    case aekReal: return GeneralFloat(value);
    case aekNote: return QString::fromStdString(NoteNumberToName(static_cast<int>(RoundHalfEven(value))));
    case aekTick: return ZeroPad(RoundHalfEven(value), 3);
    case aekBeat: return ZeroPad(RoundHalfEven(value), 2);
    case aekTempo: return QString::asprintf("%.2f", value);
    case aekPercentage:
    case aekLargePercentage: return QString::number(RoundHalfEven(value)) + "%";
    default: return QString::number(RoundHalfEven(value));
  }
}

TAudioEdit::TAudioEdit(QWidget* owner) : QWidget(owner) {
  RegisterQuickControl(this);
  FBtnDownColor = QCButtonHover;
  FBtnUpColor = QCButton;
  resize(80, 20);
  FBtnPanel = new QWidget(this);
  FEdit = new TQuickValueEdit(this);
  FEdit->SetForceDefaults(true);
  FEdit->SetAutoSize(false);
  FEdit->OnKeyDownHook = [this](QKeyEvent* e) { KeyDownFromEdit(e); };
  FEdit->OnKeyPressHook = [this](QKeyEvent* e) { return KeyPressFromEdit(e); };
  FEdit->OnKeyUpHook = [this](QKeyEvent* e) { KeyUpFromEdit(e); };
  FEdit->OnExit = [this](QObject*) { CommitFromExit(); };
  // Live parsing while typing. It is skipped when changes wait for Enter, when SetValue itself is
  // writing the text, and for an empty text or a lone ".", which are only the beginning of an
  // input.
  FEdit->OnKeySafeChange = [this](QObject*) {
    if (FApplyOnEnter) return;
    QString t = FEdit->text().trimmed();
    if (FUpdateCount != 0 || t.isEmpty() || t == ".") return;
    FUserChange = true;
    ParseText();
    FUserChange = false;
  };
  FEdit->OnSetDefaults = [this](QObject*) { ArrangeControls(); };
  FEdit->installEventFilter(this);
  // The buttons must exist before ArrangeControls runs below, because it places them.
  FDown = new TAudioEditStepButton(this, FBtnPanel, 554);
  FUp = new TAudioEditStepButton(this, FBtnPanel, 553);
  FRepeat = new QTimer(this);
  FRepeat->setInterval(100);
  connect(FRepeat, &QTimer::timeout, this, &TAudioEdit::RepeatTick);
  ShowValue();
  ArrangeControls();
  ArrangeControls();
}

TAudioEdit::~TAudioEdit() {
  TQGlobalControls::Remove(this);
  // No repeat tick may step the value while the parts are being taken down.
  FRepeat->stop();
  // The inner edit's hooks point back here; drop them before it goes.
  FEdit->OnKeySafeChange = nullptr;
  FEdit->OnExit = nullptr;
  FEdit->OnSetDefaults = nullptr;
  FEdit->OnKeyDownHook = nullptr;
  FEdit->OnKeyPressHook = nullptr;
  FEdit->OnKeyUpHook = nullptr;
}

void TAudioEdit::Loaded() { ArrangeControls(); }

QWidget* TAudioEdit::UpButton() const { return FUp; }
QWidget* TAudioEdit::DownButton() const { return FDown; }

void TAudioEdit::SetValue(double x) {
  // While the count is raised, the text change caused by ShowValue is ignored by the
  // OnKeySafeChange hook. Without it, each refresh would be parsed again as input.
  ++FUpdateCount;
  try {
    StoreClampedValue(x);
    // A display refresh leaves text being typed alone until it is applied.
    if (!(FApplyOnEnter && FTextTyped && FEdit->hasFocus())) ShowValue();
  } catch (...) {
    --FUpdateCount;
    // An OnChange handler may throw. The count is lowered before passing the exception on, since a
    // count left above zero would turn live parsing off for good.
    throw;
  }
  --FUpdateCount;
}

void TAudioEdit::StoreClampedValue(double x) {
  if (x == FValue) return;
  // The value is stored before OnChange is called, so a handler reading it back gets the clamped
  // number. Calls made by the program leave FUserChange unset and notify nobody.
  FValue = x > FMaxValue ? FMaxValue : x < FMinValue ? FMinValue : x;
  if (FUserChange && OnChange) OnChange(this);
}

void TAudioEdit::SetMinValue(double v) {
  if (v == FMinValue) return;
  FMinValue = v;
  // Raising the minimum past the value pulls the value along: 0 with a new minimum of 1 becomes 1.
  // SetMaxValue does the same from above.
  if (FValue < v) SetValue(v);
}

void TAudioEdit::SetMaxValue(double v) {
  if (v == FMaxValue) return;
  FMaxValue = v;
  if (FValue > v) SetValue(v);
}

void TAudioEdit::SetAudioEditKind(TAudioEditKind k) {
  FKind = k;
  const TKindPreset& p = kPresets[static_cast<int>(k)];
  SetBigIncrement(p.Big);
  // aekNormal takes only the big increment from its row and keeps the range that was set before.
  if (k != aekNormal) {
    SetMinValue(p.Min);
    SetMaxValue(p.Max);
  }
  // The same number may read differently in the new kind, so the text is rewritten even if neither
  // limit moved the value.
  ShowValue();
}

void TAudioEdit::SetBtnPanelWidth(uint16_t w) {
  if (w == FBtnPanelWidth) return;
  FBtnPanelWidth = w;
  ArrangeControls();
  update();
}

void TAudioEdit::SetBtnDownColor(TColor c) { if (c != FBtnDownColor) { FBtnDownColor = c; update(); } }
void TAudioEdit::SetBtnUpColor(TColor c) { if (c != FBtnUpColor) { FBtnUpColor = c; update(); } }
void TAudioEdit::SetIndeterminate(bool v) { if (v != FIndeterminate) { FIndeterminate = v; update(); } }

void TAudioEdit::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  FEdit->setEnabled(v);
  FBtnPanel->setEnabled(v);
}

// Rounds as the display does, so the result agrees with the text of the whole-number kinds.
int TAudioEdit::IntValue() const { return static_cast<int>(RoundHalfEven(FValue)); }

void TAudioEdit::SetFocus() { FEdit->setFocus(); }

void TAudioEdit::ShowValue() { FEdit->setText(AudioEditText(FKind, FValue)); }

void TAudioEdit::ParseText() {
  // Kept for the catch below. A text that fails its format test just returns, leaving value and
  // text alone so that typing can go on; one that throws is replaced by this value.
  const double old = FValue;
  QString t = FEdit->text();
  try {
    switch (FKind) {
      case aekReal: {
        if (!IsFloatText(t.toStdString())) return;
        // ".5" is read as "0.5", and "5." waits for its next digit. Writing the value back at that
        // moment would remove the full stop just typed.
        if (t.size() > 1 && t.startsWith('.')) t.prepend('0');
        if (t.endsWith('.')) return;  // still typing
        bool ok = false;
        double v = ParseFloat(t, ok);
        SetValue(ok ? v : 0.0);
        break;
      }
      case aekNote:
        SetValue(NoteNameToNumber(t.toStdString()));
        break;
      case aekTempo: {
        if (!IsFloatText(t.toStdString())) return;
        bool ok = false;
        double v = ParseFloat(t, ok);
        // Throwing leads to the catch, which restores the former value; aekReal falls back to 0
        // instead.
        if (!ok) throw std::invalid_argument("not a number");
        SetValue(v);
        break;
      }
      case aekPercentage:
      case aekLargePercentage:
        if (!IsPercentText(t.toStdString())) return;
        // "50%" and "50" both give 50.
        t.remove('%');
        SetValue(static_cast<double>(ParseInteger(t)));
        break;
      default:
        if (!IsIntegerText(t.toStdString())) return;
        SetValue(static_cast<double>(ParseInteger(t)));
        break;
    }
  } catch (const std::exception&) {
    // The value is usually unchanged here, so the call mainly serves to write its text over the
    // invalid one.
    SetValue(old);
  }
}

void TAudioEdit::CommitFromExit() {
  if (FApplyOnEnter) {
    CommitTyped();
    return;
  }
  FUserChange = true;
  ParseText();
  FUserChange = false;
}

bool TAudioEdit::ParseExact(const QString& text, double& value) const {
  // Unlike ParseText, this changes neither the field nor the value; it only reports whether the
  // complete text is a number of this kind. The range is left to CommitTyped.
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  try {
    switch (FKind) {
      case aekReal:
      case aekTempo: {
        if (!IsFloatText(t.toStdString())) return false;
        bool ok = false;
        value = t.toDouble(&ok);
        // Infinity and NaN are refused, as they could not be stepped or shown sensibly.
        return ok && std::isfinite(value);
      }
      case aekNote: value = NoteNameToNumber(t.toStdString()); return true;
      case aekPercentage:
      case aekLargePercentage: {
        if (!IsPercentText(t.toStdString())) return false;
        QString digits = t;
        digits.remove('%');
        value = static_cast<double>(ParseInteger(digits));
        return true;
      }
      default:
        if (!IsIntegerText(t.toStdString())) return false;
        value = static_cast<double>(ParseInteger(t));
        return true;
    }
  } catch (const std::exception&) {
    return false;
  }
}

void TAudioEdit::CommitTyped() {
  // Reading and clearing the flag in one step means that leaving the field after Enter finds
  // nothing left to apply.
  const bool typed = std::exchange(FTextTyped, false);
  double v = 0;
  // A number outside the range is dropped, not clamped: with limits 1 and 99, typing 120 brings
  // back the former value, where SetValue would have stored 99.
  if (typed && ParseExact(FEdit->text(), v) && v >= FMinValue && v <= FMaxValue) {
    FUserChange = true;
    SetValue(v);
    FUserChange = false;
  }
  // Runs in either case, so refused text gives way to the stored value.
  ShowValue();
}

void TAudioEdit::ButtonDown(bool up, bool large) {
  if (FTextTyped) {
    FTextTyped = false;
    CommitFromExit();
  }
  // The step is remembered because RepeatTick goes on with the same size while the button is held.
  FStep = large ? FBigIncrement : FIncrement;
  FUserChange = true;
  if (up) {
    FUpReleased = false;
    SetValue(FValue + FStep);
    // Paints at once instead of waiting for the event loop, so even a short press is visible.
    FUp->repaint();
  } else {
    FDownReleased = false;
    SetValue(FValue - FStep);
    FDown->repaint();
  }
  FUserChange = false;
  // A new press begins with the full delay before repeating; see RepeatTick.
  FRepeatCount = 0;
  FRepeat->start();
}

void TAudioEdit::ButtonUp(bool up) {
  // Releasing either direction ends the repeat.
  FRepeat->stop();
  FRepeatCount = 0;
  if (up) {
    FUpReleased = true;
    FUp->repaint();
  } else {
    FDownReleased = true;
    FDown->repaint();
  }
}

void TAudioEdit::RepeatTick() {
  // Gives the delay before repeating. At 100 ms a tick the count goes 20, 40, 60, 80 without a
  // step; the fifth tick, about half a second after the press, makes the first one, and each later
  // tick another.
  if (FRepeatCount <= 70) {
    FRepeatCount += 20;
    return;
  }
  FUserChange = true;
  if (!FUpReleased) SetValue(FValue + FStep);
  else if (!FDownReleased) SetValue(FValue - FStep);
  FUserChange = false;
}

void TAudioEdit::KeyDownFromEdit(QKeyEvent* e) {
  // Kept for KeyPressFromEdit, which takes the state of Ctrl from here.
  FLastShift = e->modifiers();
  Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (e->key()) {
    case Qt::Key_PageUp: ButtonDown(true, true); break;
    case Qt::Key_PageDown: ButtonDown(false, true); break;
    // The comparison is exact: Ctrl alone gives the big step, while Ctrl with Shift gives the
    // normal one.
    case Qt::Key_Up: ButtonDown(true, mods == Qt::ControlModifier); break;
    case Qt::Key_Down: ButtonDown(false, mods == Qt::ControlModifier); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FApplyOnEnter) CommitTyped();
      break;
    case Qt::Key_Escape:
      if (FApplyOnEnter) {
        // Clearing the flag also discards the pending text, so a later exit from the field does
        // not apply it.
        FTextTyped = false;
        ShowValue();
      }
      break;
    default: break;
  }
  if (OnKeyDown) OnKeyDown(this, e->key(), e->modifiers());
}

bool TAudioEdit::KeyPressFromEdit(QKeyEvent* e) {
  QString text = e->text();
  QChar ch = text.isEmpty() ? QChar() : text.at(0);
  bool ctrl = FLastShift & Qt::ControlModifier;
  // Enter, Tab and Escape belong to the dialog, not to the text.
  if (!ctrl && (ch == '\r' || ch == '\n' || ch == '\t' || ch == QChar(27))) return true;
  // While this is set, and FApplyOnEnter with it, SetValue leaves the text of a focused field
  // alone.
  FTextTyped = true;
  bool pass;
  if (ctrl) {
    pass = IsTextEditKey(e);
  } else if (ch == '\b') {
    pass = true;
  } else {
    // Characters beyond ASCII become zero instead of being cut to a byte. U+0130 would otherwise
    // turn into 0x30 and pass as the digit 0.
    char c = ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : '\0';
    switch (FKind) {
      case aekReal: case aekTempo: pass = IsFloatChar(c); break;
      case aekNote: pass = IsNoteNameChar(c); break;
      case aekTick: case aekBar: case aekBeat: case aekPercentage: case aekLargePercentage:
      case aekScaleVel: case aekCtrlPrecision: pass = IsDigitChar(c); break;
      default: pass = IsIntegerChar(c); break;
    }
  }
  // The handler is told of refused keys too, as character 0; its call does not alter the result.
  if (OnKeyPress) OnKeyPress(this, pass ? ch : QChar(0));
  return pass;
}

void TAudioEdit::KeyUpFromEdit(QKeyEvent* e) {
  FLastShift = e->modifiers();
  switch (e->key()) {
    case Qt::Key_PageUp: case Qt::Key_Up: ButtonUp(true); break;
    case Qt::Key_PageDown: case Qt::Key_Down: ButtonUp(false); break;
    default: break;
  }
  if (OnKeyUp) OnKeyUp(this, e->key(), e->modifiers());
}

void TAudioEdit::ArrangeControls() {
  // Setting sizes or the edit's defaults can call back into this method through resizeEvent or
  // OnSetDefaults; the flag stops that recursion.
  if (FLayoutBusy) return;
  FLayoutBusy = true;
  // With a panel width of 13, P is 16. In a field 80 wide the edit then covers x = 1 to 62, column
  // 63 stays free as a dividing line, and the panel starts at 64.
  const int P = FBtnPanelWidth + 3;
  FEdit->setFrame(false);
  FEdit->SetAutoSize(false);
  setFixedHeight(20);
  const int W = width(), H = height();
  FEdit->setGeometry(1, 1, std::max(0, W - P - 2), 18);
  FBtnPanel->setGeometry(W - P, 0, P, H);
  FUp->setGeometry(0, 0, P, H / 2);
  FDown->setGeometry(0, FUp->height(), P, H / 2);
  FEdit->SetAutoSize(false);
  update();
  FLayoutBusy = false;
}

bool TAudioEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEdit && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enterOrEscape =
        key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
    // Accepting a ShortcutOverride makes Qt deliver the key to the field instead of firing a
    // shortcut. Enter and Escape are claimed only while typed text is waiting; at other times they
    // remain available to the window.
    if (IsTextEditKey(key) || (FApplyOnEnter && enterOrEscape && FTextTyped)) {
      key->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TAudioEdit::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Keeps the parts in place when a layout gives the field another width.
  ArrangeControls();
}

void TAudioEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The children cover all but a one-pixel edge around the edit, so this fill appears as its black
  // frame.
  p.fillRect(rect(), Qt::black);
}

void TAudioEdit::PaintStepButton(TAudioEditStepButton* b, QPainter& p) {
  // Both buttons have the same size; the down one is measured by the up one.
  const int w = FUp->width(), h = FUp->height();
  p.fillRect(QRect(0, 0, b->width(), b->height()), ToQColor(QCUpDownBK));
  TColor light, dark;
  BorderColorsFromOpt(QCUpDownBK, QCUpDownBorderOpt, QCUpDownTopLeft, QCUpDownBottomRight, light, dark);
  DrawBevelDC(p, QRect(0, 0, w, h), light, 1, dark);
  QPolygon tri;
  TColor fill = QCUpDownFG, outline = QCUpDownFG;
  if (b->IsUp()) {
    if (FUpReleased) {
      // For a button 16 x 10 the points are (4,7), (8,2) and (11,7). The pressed shape below is
      // one pixel wider on each side and changes colours.
      tri << QPoint(4, h - 3) << QPoint(w / 2, 2) << QPoint(w - 5, h - 3);
    } else {
      tri << QPoint(3, h - 3) << QPoint(w / 2, 2) << QPoint(w - 4, h - 3);
      fill = QCButton;
      outline = QCButtonFont.Color;
    }
  } else {
    if (FDownReleased) {
      tri << QPoint(4, 2) << QPoint(w - 5, 2) << QPoint(w / 2, h - 3);
    } else {
      tri << QPoint(2, 2) << QPoint(w - 3, 2) << QPoint(w / 2, h - 3);
      // Pressed, the down arrow is filled with the background colour, so only its outline stands
      // out.
      fill = QCUpDownBK;
    }
  }
  p.setPen(QPen(ToQColor(outline), 0));
  p.setBrush(ToQColor(fill));
  p.drawPolygon(tri);
}
