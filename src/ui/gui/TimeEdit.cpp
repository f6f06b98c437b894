/*
 * Moves positions between numeric fields and a song's loop, in both directions. The position edit
 * writes to the song directly from its fields' change handlers, and FUpdating keeps its own writes
 * to the fields from coming back as edits. The loop displays only hold a state and its texts; a
 * change is announced to the controller, which queues a write to the song and then shows what the
 * song answered. Song messages take the opposite path and refresh the fields. The controller has
 * to be painted once before the displays announce anything to it.
 */
#include "ui/gui/TimeEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickCtrls1.h"

namespace {
constexpr TColor kSysBtnFace = 0xFF00000F;
constexpr TColor kSysBtnShadow = 0xFF000010;

// Holds a flag for the length of a scope, putting back what it found.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : Flag_(flag), Old_(flag) { Flag_ = true; }
  // Putting back the old value rather than false lets scopes nest: when an inner one ends, the
  // flag stays set for the outer one.
  ~TFlagScope() { Flag_ = Old_; }

 private:
  bool& Flag_;
  bool Old_;
};
}  // namespace

// ---- position edit ----------------------------------------------------------------------

TQuickTimeEdit::TQuickTimeEdit(QWidget* owner) : TQuickPanel(owner) {
  // Stays set to the end of the constructor, so a change announced while the fields get their
  // first values and layout stops in FieldChanged.
  TFlagScope updating(FUpdating);
  struct {
    TAudioEdit** Field;
    TAudioEditKind Kind;
    double Value;
  } fields[] = {{&FBar, aekBar, 1}, {&FBeat, aekBeat, 1}, {&FTick, aekTick, 0}};
  for (auto& f : fields) {
    TAudioEdit* e = new TAudioEdit(this);
    e->SetBtnPanelWidth(12);
    e->SetBtnDownColor(kSysBtnFace);
    e->SetBtnUpColor(kSysBtnShadow);
    e->SetAudioEditKind(f.Kind);
    if (f.Field == &FBeat) e->SetMinValue(1);
    e->SetValue(f.Value);
    *f.Field = e;
  }
  FBar->OnChange = [this](QObject*) { FieldChanged(); };
  FBeat->OnChange = [this](QObject*) { FieldChanged(); };
  // A tick change alone moves nothing: it counts when bar or beat change next
  // and whenever the position is read.
  resize(145, 20);
  // A widget that is not shown yet gets no resize event from resize(), so the first layout is
  // called directly.
  ArrangeFields();
}

TQuickTimeEdit::~TQuickTimeEdit() {
  if (FLink) FLink->RemoveReceiver(this);
  // The fields are child widgets and are destroyed later, by the QWidget destructor, when this
  // part of the object is gone. Their handlers capture this and so must not run any more.
  FBar->OnChange = nullptr;
  FBeat->OnChange = nullptr;
}

void TQuickTimeEdit::SetSequencer(TSongTimeLink* link) {
  // Binding the same song again must not register the edit a second time.
  if (link == FLink) return;
  // The old song would otherwise keep calling a control that may be gone.
  if (FLink) FLink->RemoveReceiver(this);
  FLink = link;
  // Nothing here reads the song, so a caller that wants its position shown at once calls
  // UpdateFromSequencer.
  if (FLink) FLink->AddReceiver(this);
}

void TQuickTimeEdit::SongTimeMessage(uint32_t message) {
  if (message == kSongTimeLoopMessage) UpdateFromSequencer();
}

// The field values are doubles, so the bar number is rounded before the lookup. Without a song the
// result is a default record.
TTimeBarRecord TQuickTimeEdit::BarOf(double barValue) {
  TTimeBarRecord r;
  if (FLink) FLink->GetBarByNumber(RoundToInt(barValue), r);
  return r;
}

// The maximum of the beat and tick fields is set before the value, so each value meets the range
// of its own bar and not that of the bar shown before. Both callers hold FUpdating, which keeps
// these writes from moving the loop.
void TQuickTimeEdit::ShowRecord(const TTimePosition& rec) {
  TTimeBarRecord bar = BarOf(rec.Bar);
  FBar->SetValue(bar.BarNumber);
  FBeat->SetMaxValue(bar.Numerator);
  FBeat->SetValue(rec.Beat);
  FTick->SetMaxValue(bar.BeatLength);
  FTick->SetValue(rec.Tick);
  FCurrentBar = BarOf(FBar->Value());
}

void TQuickTimeEdit::UpdateFromSequencer() {
  if (!FLink) return;
  int32_t ticks = FType == tetLoopStart ? FLink->LoopStart()
                  : FType == tetLoopEnd ? FLink->LoopEnd()
                                        : FLink->PlayPosition();
  TTimePosition rec;
  FLink->TicksToBarBeatTick(ticks, rec);
  TFlagScope updating(FUpdating);
  ShowRecord(rec);
}

void TQuickTimeEdit::SetPosition(const TTimePosition& rec) {
  if (!FLink) return;
  TFlagScope updating(FUpdating);
  ShowRecord(rec);
  // The loop takes rec.Ticks while the fields show rec.Bar, rec.Beat and rec.Tick; nothing here
  // checks that they agree, so the caller must pass a consistent record.
  if (FType == tetLoopStart) FLink->SetLoopStart(rec.Ticks);
  else if (FType == tetLoopEnd) FLink->SetLoopEnd(rec.Ticks);
}

void TQuickTimeEdit::FieldChanged() {
  if (FUpdating) return;
  // Runs before the loop moves, so the owner's handler still finds the old loop in the song.
  if (OnPleaseSetFromMouseUpFalse) OnPleaseSetFromMouseUpFalse(this);
  ApplyFields();
}

void TQuickTimeEdit::ApplyFields() {
  if (FUpdating || !FLink) return;
  // New maxima can change a field's value, and the song can answer SetLoopStart with a loop
  // message that rewrites the fields. The flag keeps either from starting a second ApplyFields
  // inside this one.
  TFlagScope updating(FUpdating);
  // A bar maximum below 1 means the field has no usable range yet: it takes the song's bar count
  // and starts at bar 1.
  if (FBar->MaxValue() < 1) {
    FBar->SetMaxValue(FLink->BarCount());
    FBar->SetValue(1);
  }
  FCurrentBar = BarOf(FBar->Value());
  // A bar record without a numerator (an empty meter list) leaves everything as it is.
  std::optional<TTimeFieldRanges> ranges = TimeFieldRangesOf(FCurrentBar, FLink->BarCount());
  if (!ranges) return;
  FBar->SetMaxValue(ranges->BarMax);
  FTick->SetMaxValue(ranges->TickMax);
  FTick->SetBigIncrement(ranges->TickBigIncrement);
  FBeat->SetMaxValue(ranges->BeatMax);
  std::optional<int32_t> position = TicksOfBarFields(FCurrentBar, FBeat->Value(), FTick->Value());
  if (!position) return;
  FPosition = *position;
  // For tetNormal the work ends with FPosition stored: neither the loop nor the play position is
  // moved.
  if (FType == tetLoopStart) {
    FLink->SetLoopStart(FPosition);
    if (OnPleaseRepaint) OnPleaseRepaint(this);
  } else if (FType == tetLoopEnd) {
    FLink->SetLoopEnd(FPosition);
    if (OnPleaseRepaint) OnPleaseRepaint(this);
  }
}

// Looks the bar up without touching FCurrentBar, unlike CalcTicks, which stores the record it
// used.
int32_t TQuickTimeEdit::GetTicks() {
  return TicksOfBarBeatLength(BarOf(FBar->Value()), FBeat->Value(), FTick->Value());
}

int32_t TQuickTimeEdit::CalcTicks() {
  FCurrentBar = BarOf(FBar->Value());
  return TicksOfBarExact(FCurrentBar, FBeat->Value(), FTick->Value());
}

void TQuickTimeEdit::ArrangeFields() {
  if (FArranging || !FBar) return;
  TFlagScope arranging(FArranging);
  auto r = TimeEditFieldRects(width(), height());
  TAudioEdit* fields[] = {FBar, FBeat, FTick};
  for (int i = 0; i < 3; ++i) fields[i]->setGeometry(r[i].Left, r[i].Top, r[i].Width, r[i].Height);
  FBar->ArrangeControls();
  // The height follows the bar field, one pixel more. This resize can come back through
  // resizeEvent, where FArranging ends the recursion.
  resize(width(), FBar->height() + 1);
}

void TQuickTimeEdit::resizeEvent(QResizeEvent* e) {
  TQuickPanel::resizeEvent(e);
  ArrangeFields();
}

// ---- loop range display ---------------------------------------------------------------------

TLoopSpinButton::TLoopSpinButton(QWidget* owner) : QWidget(owner) {}

void TLoopSpinButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !OnStep) return QWidget::mousePressEvent(e);
  // Dividing by 2.0 keeps the half pixel: at height 19 the border is 9.5, so y = 9 steps up and y
  // = 10 steps down.
  OnStep(e->position().y() < height() / 2.0 ? 1 : -1);
}

void TLoopSpinButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ToQColor(ColorToRGB(kSysBtnFace)));
  DrawBevelDC(p, rect(), clWhite, 1, 0x808080);
  const int w = width(), h = height(), cx = w / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // The arrows mirror each other about the middle: at height 20 the upper one has its base at y =
  // 8 and its tip at 5, the lower one its base at 12 and its tip at 15.
  p.drawPolygon(QPolygon({QPoint(cx - 3, h / 2 - 2), QPoint(cx + 3, h / 2 - 2), QPoint(cx, h / 2 - 5)}));
  p.drawPolygon(QPolygon({QPoint(cx - 3, h / 2 + 2), QPoint(cx + 3, h / 2 + 2), QPoint(cx, h / 2 + 5)}));
}

TTimeEditEX::TTimeEditEX(QWidget* owner) : TQuickPanel(owner) {
  for (int i = 0; i < 3; ++i) {
    auto* f = new TQuickValueEdit(this);
    // Only digits pass; the control's own key event sees every character.
    f->OnKeyPressHook = [this](QKeyEvent* e) {
      const QString t = e->text();
      const bool digit = t.size() == 1 && t[0] >= QChar('0') && t[0] <= QChar('9');
      if (OnKeyPress && !t.isEmpty()) OnKeyPress(this, t[0]);
      return digit;
    };
    // Typed text reaches the loop on Enter or on leaving the field; Up and Down step it.
    f->OnKeyDownHook = [this, i](QKeyEvent* e) {
      if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        Commit(i, e->key() == Qt::Key_Up ? 1 : -1);
        e->accept();
      } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Commit(i);
      }
    };
    f->OnExit = [this, i](QObject*) { Commit(i); };
    // The texts the display shows announce themselves; typing waits for the commit.
    f->OnChange = [this](QObject*) {
      // FUpdating without FCommitting means that ShowTime was called from outside Commit, for
      // example by SetTime. Commit announces its result itself, once, after the texts are written,
      // and plain typing has neither flag set.
      if (FUpdating && !FCommitting) FieldChanged();
    };
    f->installEventFilter(this);
    if (i == 0) f->setFrame(true);
    FFields[i] = f;
    FSpins[i] = new TLoopSpinButton(this);
    FSpins[i]->OnStep = [this, i](int step) { Commit(i, step); };
  }
  resize(145, 20);
  if (ForceDefaults()) ApplyQuickLook();
  // Goes over all three fields, so it has to wait until the loop has made them. FNotify is still
  // null here, so the first texts are announced to nobody.
  ShowTime();
  ArrangeFields();
}

TTimeEditEX::~TTimeEditEX() {
  for (TQuickValueEdit* f : FFields) {
    f->OnChange = nullptr;
    f->OnKeyPressHook = nullptr;
  }
}

void TTimeEditEX::FieldChanged() {
  // FNotify is a QPointer and reads null once the controller is destroyed, so a display that
  // outlives it announces nothing.
  if (TLoopEditController* c = FNotify.data()) c->PostTimeEditChanged();
}

bool TTimeEditEX::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (!field) return TQuickPanel::eventFilter(watched, event);
  // Qt asks with this event before it tries shortcuts. Accepting it sends the key to the field as
  // an ordinary key press; otherwise a window shortcut on the same keys, such as Undo, would take
  // it.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Undo) ||
        key->matches(QKeySequence::Redo) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Copy) ||
        key->matches(QKeySequence::Paste)) {
      key->accept();
      return true;
    }
  } else if (event->type() == QEvent::FocusIn) {
    // Other reasons, such as the window becoming active again, leave the cursor and selection
    // alone. The timer has the field as its context, so the call is dropped if the field is
    // destroyed first.
    const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
    // After the click has placed the cursor: the next digit replaces the field.
    if (why == Qt::MouseFocusReason || why == Qt::TabFocusReason || why == Qt::BacktabFocusReason)
      QTimer::singleShot(0, field, [field] { field->selectAll(); });
  }
  return TQuickPanel::eventFilter(watched, event);
}

void TTimeEditEX::Commit(int i, int step) {
  int32_t* value[] = {&FState.Bar, &FState.Beat, &FState.Tick};
  bool ok = false;
  const int32_t typed = FFields[i]->text().toInt(&ok);
  // Text that is no number, an empty field included, falls back to the stored value. The sum is 64
  // bits wide because a typed 2147483647 plus a step of 1 would overflow an int32_t.
  int64_t v = (ok ? typed : *value[i]) + int64_t{step};
  // The least of each field; a beat or tick past its bar's end carries on into
  // the next bar, and the song's answer shows where that is.
  const int32_t least = i == 2 ? 0 : 1;
  v = std::clamp<int64_t>(v, least, 9999);
  // Must be worked out before the stored value is overwritten. With beat 1 stored, a typed 0 is
  // clamped to 1 and counts as unchanged: ShowTime restores the text and nothing is announced.
  const bool changed = v != *value[i] || !ok;
  *value[i] = static_cast<int32_t>(v);
  {
    TFlagScope committing(FCommitting);
    ShowTime();
  }
  // Leaving a field that Enter has already committed finds the same value and stays silent. A step
  // is announced even when the clamp held the value at its limit.
  if (changed || step) FieldChanged();
}

void TTimeEditEX::SetTime(const TTimePosition& rec) {
  if (FState.Bar != rec.Bar) FState.Bar = rec.Bar;
  if (FState.Beat != rec.Beat) FState.Beat = rec.Beat;
  if (FState.Tick != rec.Tick) FState.Tick = rec.Tick;
  // Runs after all three values are stored, so a change it announces never goes with a
  // half-updated position.
  ShowTime();
}

void TTimeEditEX::SetRanges(int32_t maxBar, int32_t beatsPerBar, int32_t ticksPerBeat) {
  // The texts keep the old position until the next SetTime.
  FState.SetRanges(maxBar, beatsPerBar, ticksPerBeat);
}

void TTimeEditEX::ShowTime() {
  TFlagScope updating(FUpdating);
  auto texts = LoopDisplayTexts(FState.Bar, FState.Beat, FState.Tick);
  for (int i = 0; i < 3; ++i) {
    QString t = QString::fromStdString(texts[i]);
    // An unchanged text announces nothing, so the exchange with the song settles.
    if (FFields[i]->text() != t) FFields[i]->setText(t);
  }
}

void TTimeEditEX::ArrangeFields() {
  auto r = LoopDisplayRects(width());
  // The order must match LoopDisplayRects: each field is followed by its spinner.
  QWidget* parts[] = {FFields[0], FSpins[0], FFields[1], FSpins[1], FFields[2], FSpins[2]};
  // A narrow control can yield a negative width, which is cut to 0.
  for (int i = 0; i < 6; ++i) parts[i]->setGeometry(r[i].Left, r[i].Top, std::max(0, r[i].Width), r[i].Height);
  // The height is held at 20. The resize event this causes finds height 20 and goes no further.
  if (height() != 20) resize(width(), 20);
}

void TTimeEditEX::resizeEvent(QResizeEvent* e) {
  TQuickPanel::resizeEvent(e);
  ArrangeFields();
}

// ---- loop edit controller ----------------------------------------------------------------

TLoopEditController::TLoopEditController(QWidget* owner, TTimeEditEX* startDisplay, TTimeEditEX* endDisplay,
                                         TSongTimeLink* link)
    : QWidget(owner), FStart(startDisplay), FEnd(endDisplay), FLink(link) {
  if (FLink) FLink->AddReceiver(this);
  // The first paint is what connects the displays, and a widget of zero size is not painted, so it
  // keeps one pixel.
  resize(1, 1);
  // Until the controller has been painted once the displays announce nothing.
  if (FStart) FStart->SetNotifyTarget(nullptr);
  if (FEnd) FEnd->SetNotifyTarget(nullptr);
}

TLoopEditController::~TLoopEditController() {
  if (FLink) FLink->RemoveReceiver(this);
}

void TLoopEditController::paintEvent(QPaintEvent*) {
  if (FStart) FStart->SetNotifyTarget(this);
  if (FEnd) FEnd->SetNotifyTarget(this);
}

void TLoopEditController::SongTimeMessage(uint32_t message) {
  if (message == kSongTimeLoopMessage) UpdateFromSequencer();
}

void TLoopEditController::PostTimeEditChanged() {
  // The queued call reads the displays when it runs, not when it is posted, so after
  // UpdateFromSequencer it sees both new ends. Qt drops it if the controller is destroyed first.
  QMetaObject::invokeMethod(this, [this] { ApplyToSequencer(); }, Qt::QueuedConnection);
}

void TLoopEditController::SetStartTime(const TTimePosition& rec) {
  if (FStart) FStart->SetTime(rec);
}

void TLoopEditController::SetEndTime(const TTimePosition& rec) {
  if (FEnd) FEnd->SetTime(rec);
}

void TLoopEditController::UpdateRanges() {
  if (!FLink) return;
  for (TTimeEditEX* d : {FStart.data(), FEnd.data()}) {
    if (!d) continue;
    TTimeBarRecord bar;
    FLink->GetBarByNumber(d->Bar(), bar);
    if (d->Bar() <= 0) d->SetBar(1);
    d->SetRanges(FLink->BarCount(), bar.Numerator, bar.BeatLength);
  }
}

// A text that changes here posts another ApplyToSequencer; the exchange ends when the song returns
// the position already shown.
void TLoopEditController::UpdateFromSequencer() {
  if (!FLink) return;
  TTimePosition start, end;
  FLink->TicksToBarBeatTick(FLink->LoopStart(), start);
  FLink->TicksToBarBeatTick(FLink->LoopEnd(), end);
  SetStartTime(start);
  SetEndTime(end);
}

void TLoopEditController::ApplyToSequencer() {
  if (!FLink || !FStart || !FEnd) return;
  TTimeBarRecord startBar, endBar;
  FLink->GetBarByNumber(FStart->Bar(), startBar);
  FLink->GetBarByNumber(FEnd->Bar(), endBar);
  // Both ends are worked out before either is set: a loop message sent from within SetLoopStart
  // would rewrite both displays from the song, and the new end would be lost.
  std::optional<int32_t> start = LoopTicksOf(startBar, FStart->Beat(), FStart->Tick());
  std::optional<int32_t> end = LoopTicksOf(endBar, FEnd->Beat(), FEnd->Tick());
  // Bar records without a numerator (an empty meter list): the loop stays.
  if (!start || !end) return;
  FLink->SetLoopStart(*start);
  FLink->SetLoopEnd(*end);
  // A loop the song kept as it was announces nothing: the displays show it again.
  UpdateFromSequencer();
}
