/*
 * Value controls that a vertical drag, a click, a menu or a list dialog can change: a general
 * controller with the fader, zoom knob and switch built on it. A press chooses one of three paths:
 * it picks the control, opens its value list, or starts a drag bracketed by BeginUpdate and
 * EndUpdate. Moves are throttled, turned into a value by DragValue and passed to ReportValue, and
 * the release may add a step or a toggle. Any report can run a handler that destroys the control,
 * so a life token is tested before members are used again.
 */
#include "ui/gui/SPThemeGUIValue.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickPopupDlg.h"

namespace {

// Drag steps closer than this to the last processed one are ignored.
constexpr uint32_t kDragThrottleMs = 50;
// Pixels of vertical movement that cover the whole range.
constexpr double kPixelsPerRange = 255.0;

// One state for all controllers, also reached by the vector pad through SPValueDragState, so the
// throttle time and the fine counter are not kept per control.
TSPValueDragState gDrag;

// Half to even.
double NearestEven(double x) { return std::nearbyint(x); }

// An empty string counts as blank too. Only spaces are looked at, so a tab makes an entry visible.
bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The alignment overrides of one paint, undone also when drawing fails.
class TAlignOverride {
 public:
  // An alignment of 3 means that the style keeps its own. The style object is the theme's and not
  // the control's, so an override that stayed in place would show up wherever else that style is
  // drawn.
  TAlignOverride(TSPThemeControl& style, int32_t hAlign, int32_t vAlign) : Style_(style) {
    Style_.SaveAlign();
    if (hAlign != 3) Style_.Background.SetHAlign(hAlign);
    if (vAlign != 3) Style_.Background.SetVAlign(vAlign);
  }
  ~TAlignOverride() { Style_.RestoreAlign(); }
  TAlignOverride(const TAlignOverride&) = delete;
  TAlignOverride& operator=(const TAlignOverride&) = delete;

 private:
  TSPThemeControl& Style_;
};

}  // namespace

TSPValueDragState& SPValueDragState() { return gDrag; }

std::function<void(TAForm_QuickPopup*)> TSPThemeGUIController::ValueDialogOpened;

// ---- controller -----------------------------------------------------------------------------

TSPThemeGUIController::TSPThemeGUIController(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  Layer = 2;
}

TSPThemeGUIController::~TSPThemeGUIController() {
  // A control destroyed in the middle of a drag would otherwise leave the cursor hidden, as no
  // release reaches it any more.
  if (MouseIsDown) SPPointer().RestoreCursor();
}

void TSPThemeGUIController::Paint(QPainter& dc) { TSPThemeGUIControl::Paint(dc); }

void TSPThemeGUIController::Click(Qt::MouseButton, Qt::KeyboardModifiers) {}

bool TSPThemeGUIController::IsInert() const {
  // Computed in double, because the difference of two large float bounds can overflow float. Equal
  // bounds, or a bound that is infinite or NaN, make the control inert: drags and clicks then
  // report nothing.
  const double range = static_cast<double>(MaxValue) - MinValue;
  return !(std::isfinite(range) && range != 0.0);
}

float TSPThemeGUIController::ClampToRange(double v) const {
  // NaN has no place in an ordered range and becomes MinValue. The min and max below let MinValue
  // be the larger bound, which std::clamp would not accept by itself.
  if (std::isnan(v)) return MinValue;
  return static_cast<float>(std::clamp(v, static_cast<double>(std::min(MinValue, MaxValue)),
                                       static_cast<double>(std::max(MinValue, MaxValue))));
}

void TSPThemeGUIController::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y, bool& handled) {
  if (CapturedControl == this) {
    handled = true;
    return;
  }
  if (!HitTest(x, y)) return;
  CapturedControl = this;
  handled = true;
  // (-1, -1) marks a press that stored no pointer position; MouseUp tests for it before moving the
  // pointer.
  PressScreenPoint = QPoint(-1, -1);
  std::weak_ptr<int> alive = LifeToken();
  TSPThemeGUIBody* body = Body();
  // Picking is raised just around DoChange, and one pick uses up PickMode. If the handler
  // destroyed this control, the body is not touched either. No update is opened, so the release
  // that follows changes no value.
  if (body && body->PickMode) {
    body->Picking = true;
    DoChange();
    if (alive.expired()) return;
    body->Picking = false;
    body->PickMode = false;
    if (CapturedControl == this) CapturedControl = nullptr;
    MouseIsDown = false;
    Dragged = false;
    return;
  }
  // A control that opens a list never drags. MouseIsDown stays false, so the coming release does
  // not step the value that was just chosen.
  if (ClickOpensList) {
    if (ListInDialog)
      OpenValueDialog();
    else
      OpenValueMenu();
    if (alive.expired()) return;
    if (CapturedControl == this) CapturedControl = nullptr;
    MouseIsDown = false;
    Dragged = false;
    return;
  }
  // A level left from an unfinished gesture is dropped, so that one EndUpdate on release closes
  // the update.
  if (IsUpdating()) UpdateCount = 0;
  BeginUpdate();
  DownX = static_cast<int16_t>(x);
  DownY = static_cast<int16_t>(y);
  MouseIsDown = true;
  Dragged = false;
  PressScreenPoint = SPPointer().Pos();
  // The drag reference is in screen coordinates, unlike DownX and DownY, because MouseMove
  // compares it with the pointer's screen position.
  DragRefX = static_cast<int16_t>(PressScreenPoint.x());
  DragRefY = static_cast<int16_t>(PressScreenPoint.y());
}

float TSPThemeGUIController::DragValue(int moved, bool fine) {
  // moved: pixels upwards since the last processed step.
  const double range = static_cast<double>(MaxValue) - MinValue;
  const double s = Step;
  // A Step that is zero, negative, infinite or NaN selects the smooth path, which also keeps it
  // out of the divisions below.
  const bool quantised = std::isfinite(s) && s > 0.0;
  double v = GetValue();
  if (moved != 0) {
    if (quantised) {
      // With a range of 10, a step of 0.5 and 51 pixels upwards from 3, d is 2. The sum 5 is
      // rounded to the step grid and one more step is added, giving 5.5. Because of that extra
      // step even a single pixel moves the value: 3 becomes 3.5.
      double d = (range / s) / kPixelsPerRange * std::abs(moved) * s;
      const double test = s < 0 ? s - NearestEven(s + 0.5) : s - NearestEven(s - 0.5);
      if (test == 0.0) d = d < 0 ? NearestEven(d - 0.5) : NearestEven(d + 0.5);
      if (moved > 0)
        v = NearestEven((v + d) / s) * s + s;
      else
        v = NearestEven((v - d) / s) * s - s;
    } else {
      // A step that is no step drags smoothly.
      v += range / kPixelsPerRange * moved;
    }
  }
  v = ClampToRange(v);
  // Fine dragging discards the value computed above and starts from the current one. Only the
  // direction of the move counts, not its length. The counter moves the value at 0 to 3 and holds
  // it at 4, then starts over, so four of five processed steps have an effect. Without a usable
  // Step, one fine step is 1/255 of the range.
  if (fine) {
    const double fineStep = quantised ? s : range / kPixelsPerRange;
    if (gDrag.FineCounter < 4) {
      v = GetValue();
      if (moved > 0) v += fineStep;
      if (moved < 0) v -= fineStep;
    } else {
      v = GetValue();
    }
    v = ClampToRange(v);
    gDrag.FineCounter = gDrag.FineCounter >= 4 ? 0 : gDrag.FineCounter + 1;
  }
  return static_cast<float>(v);
}

void TSPThemeGUIController::MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) {
  TSPPointerServices& pointer = SPPointer();
  const uint32_t now = pointer.NowMs();
  // Unsigned subtraction stays right when the millisecond clock wraps: from 4294967286 to 10 is
  // 20. A skipped drag move loses no distance, because the reference point still belongs to the
  // last processed step. Hover moves pass through here as well and restart the interval.
  if (gDrag.HasStepped && now - gDrag.LastStepMs < kDragThrottleMs) return;
  gDrag.HasStepped = true;
  gDrag.LastStepMs = now;
  if (!MouseIsDown) {
    if (!CapturedControl && HitTest(x, y)) {
      handled = true;
      pointer.RestoreCursor();
    }
    return;
  }
  const QPoint p = pointer.Pos();
  // Set on an inert control too, and even without any vertical movement, so the release is not
  // taken for a click that steps the value.
  Dragged = true;
  if (HideCursorOnDrag) pointer.HideCursor();
  if (!IsInert()) {
    // Screen y grows downwards, so the reference minus the current position is positive for an
    // upward move. Shift selects the fine mode and can change in mid-drag.
    const float v = DragValue(DragRefY - p.y(), shift.testFlag(Qt::ShiftModifier));
    std::weak_ptr<int> alive = LifeToken();
    ReportValue(v);
    if (alive.expired()) return;
  }
  // Putting the pointer back after each step gives the drag unlimited travel, since it never
  // reaches the edge of the screen.
  pointer.SetPos(PressScreenPoint);
  // Where the pointer cannot be put back (some desktops refuse), the next
  // step measures from where it was last seen, or the value would run away.
  const QPoint now_at = pointer.Pos();
  DragRefX = static_cast<int16_t>(now_at == PressScreenPoint ? PressScreenPoint.x() : p.x());
  DragRefY = static_cast<int16_t>(now_at == PressScreenPoint ? PressScreenPoint.y() : p.y());
}

void TSPThemeGUIController::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int, bool& handled) {
  if (CapturedControl == this) CapturedControl = nullptr;
  handled = true;
  std::weak_ptr<int> alive = LifeToken();
  if (MouseIsDown) {
    gDrag.FineCounter = 0;
    if (!IsInert()) {
      // A toggling control switches after a drag as well, as Dragged is not asked here. Others
      // step only on a plain click, up with the left button and down with any other, and the clamp
      // stops them at the ends of the range.
      if (TogglesOnRelease()) {
        ReportValue(GetValue() < 0.5f ? 1.0f : 0.0f);
      } else if (!Dragged && std::isfinite(Step)) {
        const double v = GetValue();
        ReportValue(ClampToRange(button == Qt::LeftButton ? v + Step : v - Step));
      }
    }
    if (alive.expired()) return;
    // A handler may already have set the count to zero, for example through CancelGesture.
    // EndUpdate would then have nothing to close, so only reporting is turned back on.
    if (UpdateCount > 0)
      EndUpdate();
    else
      ReportChanges = true;
  }
  SPPointer().RestoreCursor();
  // Reads MouseIsDown and the stored point before the lines below clear the press.
  if (HideCursorOnDrag && MouseIsDown && PressScreenPoint != QPoint(-1, -1)) SPPointer().SetPos(PressScreenPoint);
  MouseIsDown = false;
  Dragged = false;
}

void TSPThemeGUIController::CancelGesture() {
  if (MouseIsDown) {
    gDrag.FineCounter = 0;
    // The update is dropped by hand and not through EndUpdate. Values reported during the drag
    // stay as they are.
    UpdateCount = 0;
    ReportChanges = true;
  }
  SPPointer().RestoreCursor();
  MouseIsDown = false;
  Dragged = false;
}

void TSPThemeGUIController::ChooseListIndex(int index, int count) {
  if (CapturedControl == this) CapturedControl = nullptr;
  if (IsUpdating()) UpdateCount = 0;
  BeginUpdate();
  // Spreads the entries evenly over 0 to 1: index 2 of 5 gives 0.5. A single entry would divide by
  // zero and gives 0. The count must be that of the full list, blank entries included.
  ReportValue(count - 1 == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1));
  EndUpdate();
}

void TSPThemeGUIController::OpenValueMenu() {
  if (!OnGetValueList) return;
  TSPThemeGUIBody* body = Body();
  if (!body) return;
  std::vector<std::string> list;
  OnGetValueList(this, list);
  const int count = static_cast<int>(list.size());
  TMenuModel& menu = body->NewPopupMenu();
  body->PopupMenuTag = count - 1;
  // The reverse of ChooseListIndex: a value of 0.5 with 5 entries marks index 2.
  const int current = static_cast<int>(NearestEven(GetValue() * static_cast<double>(count - 1)));
  std::weak_ptr<int> alive = LifeToken();
  for (int i = 0; i < count; ++i) {
    // Blank entries are left out of the menu but keep their number, so the value of each other
    // entry does not shift.
    if (IsBlank(list[static_cast<size_t>(i)])) continue;
    menu.AddCheck(list[static_cast<size_t>(i)], i == current, [this, alive, i, count] {
      if (!alive.expired()) ChooseListIndex(i, count);
    });
  }
  body->PopupMenuAt(body->ClientToScreen(QPoint(Left, Top)));
}

void TSPThemeGUIController::OpenValueDialog() {
  if (!OnGetValueList) return;
  std::vector<std::string> list;
  OnGetValueList(this, list);
  if (list.empty()) return;
  const int count = static_cast<int>(list.size());
  TSPThemeGUIBody* body = Body();
  TAForm_QuickPopup form(body ? body->GetWindowHandle() : nullptr);
  const int current = static_cast<int>(NearestEven(GetValue() * static_cast<double>(count - 1)));
  // Maps dialog rows to list positions. From "A", " ", "B" come rows 0 and 1 with indices 0 and 2,
  // so choosing the second row reports index 2 of 3, which is 1.0.
  std::vector<int> indices;
  int selected = -1;
  for (int i = 0; i < count; ++i) {
    if (IsBlank(list[static_cast<size_t>(i)])) continue;
    form.lbItems->addItem(QString::fromStdString(list[static_cast<size_t>(i)]));
    if (i == current) selected = static_cast<int>(indices.size());
    indices.push_back(i);
  }
  if (indices.empty()) return;
  // When the current entry is blank or out of the list, the first row is selected instead.
  form.lbItems->setCurrentRow(selected < 0 ? 0 : selected);
  const QPoint topLeft = body ? body->ClientToScreen(QPoint(Left, Top)) : QPoint(Left, Top);
  QRect r(topLeft, QSize(form.width(), 286));
  QScreen* screen = QGuiApplication::screenAt(topLeft);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->geometry();
    while (r.bottom() > area.bottom() && r.top() > area.top()) r.translate(0, -4);
    while (r.right() > area.right() && r.left() > area.left()) r.translate(-4, 0);
  }
  form.setGeometry(r);
  if (ValueDialogOpened) ValueDialogOpened(&form);
  std::weak_ptr<int> alive = LifeToken();
  const int result = form.exec();
  // The form is a local object and still readable here; only the use of this control depends on
  // the token.
  if (alive.expired()) return;
  const int row = form.lbItems->currentRow();
  if (result == 1 && row >= 0 && row < static_cast<int>(indices.size()))
    ChooseListIndex(indices[static_cast<size_t>(row)], count);
}

// ---- fader ----------------------------------------------------------------------------------

TSPThemeGUIFader::TSPThemeGUIFader(TSPThemeGUIControl* AParent) : TSPThemeGUIController(AParent) {
  StyleIndex = 1;
  IsBar = false;
  Horizontal = false;
  ShowCaption = true;
  ShowValue = true;
}

// AsValueEdit takes precedence over IsBar, and Horizontal matters only for a bar. With the
// constructor's flags the style is a knob.
void TSPThemeGUIFader::SetSPThemeControlIndex(int16_t index) {
  StyleIndex = index;
  TSPTheme* theme = Theme();
  if (!theme) {
    fSPThemeControl = nullptr;
  } else if (AsValueEdit) {
    fSPThemeControl = theme->ValueEdits.GetWrapped(index);
  } else if (IsBar) {
    fSPThemeControl = Horizontal ? theme->HorzSliders.GetWrapped(index) : theme->VertSliders.GetWrapped(index);
  } else {
    fSPThemeControl = theme->Knobs.GetWrapped(index);
  }
}

void TSPThemeGUIFader::SPUpdate() {
  HideCursorOnDrag = true;
  SetSPThemeControlIndex(StyleIndex);
  UpdatePosition();
}

void TSPThemeGUIFader::Paint(QPainter& dc) {
  if (!IsActive()) return;
  if (!fSPThemeControl) {
    PaintNoTheme(dc);
    return;
  }
  QRect rect = BoundsRect();
  const std::string caption = ShowCaption ? ShownCaption() : std::string();
  std::string valueText;
  if (ShowValue) {
    const float v = GetValue();
    if (OnGetValueText)
      OnGetValueText(this, v, valueText);
    else
      valueText = QString::number(static_cast<double>(v), 'f', 2).toStdString();
  }
  {
    // The inner block limits the override to the drawing calls, so the style has its own alignment
    // back before the size is stored.
    TAlignOverride align(*fSPThemeControl, HAlign, VAlign);
    // The kind test must come before the cast to TSPThemeFader in the other branch, as a style of
    // another kind has no such type behind it.
    if (AsValueEdit || fSPThemeControl->Kind() != TSPThemeKind::Fader)
      DrawState(*fSPThemeControl, dc, rect, Highlight, caption, valueText, PaintedRect);
    else
      DrawFader(static_cast<TSPThemeFader&>(*fSPThemeControl), dc, rect, ThumbRect, GetValuePercent() * 0.01f,
                caption, valueText, PaintedRect);
  }
  Width = static_cast<int16_t>(rect.width());
  Height = static_cast<int16_t>(rect.height());
}

// ---- zoom knob ------------------------------------------------------------------------------

TSPThemeGUIEZoom::TSPThemeGUIEZoom(TSPThemeGUIControl* AParent) : TSPThemeGUIFader(AParent) {}

void TSPThemeGUIEZoom::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y,
                                 bool& handled) {
  if (CapturedControl == this) {
    handled = true;
    return;
  }
  // The left button drags or opens a list as on any fader. Any other button opens the zoom menu
  // and leaves no press behind, so MouseMove and MouseUp have nothing to do for it.
  if (button == Qt::LeftButton) {
    TSPThemeGUIFader::MouseDown(button, shift, x, y, handled);
    return;
  }
  if (!HitTest(x, y)) return;
  std::weak_ptr<int> alive = LifeToken();
  OpenZoomMenu();
  if (alive.expired()) return;
  if (CapturedControl == this) CapturedControl = nullptr;
  MouseIsDown = false;
  Dragged = false;
  handled = true;
}

void TSPThemeGUIEZoom::MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) {
  // Hover moves are dropped here and so do not touch the shared throttle time.
  if (MouseIsDown) TSPThemeGUIFader::MouseMove(shift, x, y, handled);
}

void TSPThemeGUIEZoom::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) {
  if (button == Qt::LeftButton) TSPThemeGUIFader::MouseUp(button, shift, x, y, handled);
}

void TSPThemeGUIEZoom::OpenZoomMenu() {
  TSPThemeGUIBody* body = Body();
  if (!body) return;
  struct TZoomItem {
    const char* Caption;
    int Tag;  // 0: a separator
  };
  // The named lengths are relative to 480 for a whole note, and a triplet is two thirds of its
  // note: an eighth is 60, its triplet 40. The numeric entries carry their own number as tag.
  static const TZoomItem kItems[] = {
      {"Whole", 480},       {"Half", 240},          {"Quarter", 120},           {"Eighth", 60},
      {"Eighth Triplet", 40}, {"Sixteenth", 30},   {"Sixteenth Triplet", 20}, {"Thirty Second", 15},
      {"Thirty Second Triplet", 10}, {"-", 0},    {"Whole*8", 3840},          {"Whole*4", 1920},
      {"Whole*2", 960},     {"-", 0},               {"1000", 1000},             {"500", 500},
      {"250", 250},         {"32", 32},             {"16", 16},                 {"8", 8},
      {"4", 4},             {"2", 2},               {"1", 1}};
  TMenuModel& menu = body->NewPopupMenu();
  body->PopupMenuTag = 0;
  // The start value matches no entry, so without a handler nothing is checked. A reported 119.6 is
  // rounded to 120 and checks "Quarter".
  float current = -1000.0f;
  if (OnGetZoom) OnGetZoom(this, current);
  const double tick = NearestEven(current);
  std::weak_ptr<int> alive = LifeToken();
  for (const TZoomItem& item : kItems) {
    if (item.Tag == 0) {
      menu.AddSeparator();
      continue;
    }
    const int tag = item.Tag;
    menu.AddCheck(item.Caption, tick == tag, [this, alive, tag] {
      if (alive.expired()) return;
      float value = static_cast<float>(tag);
      // The choice goes straight to the owner and not through ReportValue. The token is tested on
      // both sides of the call, as the redraw needs a living control.
      if (OnZoomSelected) OnZoomSelected(this, value);
      if (alive.expired()) return;
      ForcePostRedraw(false);
    });
  }
  body->PopupMenuAt(body->ClientToScreen(QPoint(Left, Top)));
}

// ---- switch ---------------------------------------------------------------------------------

TSPThemeGUISwitch::TSPThemeGUISwitch(TSPThemeGUIControl* AParent) : TSPThemeGUIController(AParent) {
  StyleIndex = 0;
  IsBar = true;
  Horizontal = true;
  AsValueEdit = false;
  MinValue = 0.0f;
  MaxValue = 2.0f;
  Step = 1.0f;
  ShowCaption = true;
}

// Every switch toggles, whatever its flags (cards build only the one kind).
bool TSPThemeGUISwitch::TogglesOnRelease() const { return true; }

void TSPThemeGUISwitch::SetSPThemeControlIndex(int16_t index) {
  StyleIndex = index;
  TSPTheme* theme = Theme();
  if (!theme) {
    fSPThemeControl = nullptr;
  } else if (AsValueEdit) {
    // Choosing the value edit style also turns ShowValue on, and a later change to the other style
    // does not turn it off.
    ShowValue = true;
    fSPThemeControl = theme->ValueEdits.GetWrapped(index);
  } else {
    fSPThemeControl = theme->Switches.GetWrapped(index);
  }
}

void TSPThemeGUISwitch::SPUpdate() {
  HideCursorOnDrag = false;
  SetSPThemeControlIndex(StyleIndex);
  UpdatePosition();
}

void TSPThemeGUISwitch::Paint(QPainter& dc) {
  if (!fSPThemeControl) {
    PaintNoTheme(dc);
    return;
  }
  const float v = GetValue();
  // A value of 0.5 rounds to the even 0 and shows as off, while 0.6 rounds to 1 and shows as on.
  // Larger values up to MaxValue are on as well.
  const int position = NearestEven(v) >= 1.0 ? 0 : 1;  // 0: on
  QRect rect = BoundsRect();
  const std::string caption = ShowCaption ? ShownCaption() : std::string();
  {
    TAlignOverride align(*fSPThemeControl, HAlign, VAlign);
    // The value edit shows the state as its highlight and as text, "On" or "Off" unless the owner
    // supplies its own, whereas the selector gets it as one of two positions.
    if (AsValueEdit) {
      std::string valueText;
      if (OnGetValueText)
        OnGetValueText(this, v, valueText);
      else
        valueText = position == 0 ? "On" : "Off";
      DrawState(*fSPThemeControl, dc, rect, position == 0, caption, valueText, PaintedRect);
    } else {
      DrawSelector(*fSPThemeControl, dc, rect, true, ThumbRect, 2, position, caption, {"", "", ""}, PaintedRect);
    }
  }
  Width = static_cast<int16_t>(rect.width());
  Height = static_cast<int16_t>(rect.height());
}
