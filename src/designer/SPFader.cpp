/*
 * Keeps the values of panel controls, draws and edits them with the mouse, stores them in designs,
 * and sends a fader's value into the graph. A value is held as 0..1, one slot per program, and is
 * scaled to Min..Max when it is read. A drag or click goes to the host first, and
 * SetNormalizedValue stores it here when the host does not take it. That store leads through
 * ValueChanged to the push to the consumers and to a posted redraw. Range limits exist as text and
 * as number; the text is what gets saved, so the two must change together.
 */
#include "designer/SPFader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignHost.h"
#include "designer/DesignMaster.h"
#include "designer/ProcessorList.h"
#include "designer/VersionText.h"
#include "engine/AudioLock.h"
#include "engine/EngineMessages.h"
#include "ui/SkinThemes.h"
#include "ui/TextFormatting.h"

namespace {

constexpr int32_t kRedrawMessage = 1000;

// A byte string: one length byte and that many characters.
void WriteByteText(TStream& s, const std::string& text) {
  // The length goes out as one byte, so longer text is cut to 255 characters to keep count and
  // content in step.
  const std::string t = text.substr(0, 255);
  WriteByte(s, static_cast<uint8_t>(t.size()));
  s.WriteBuffer(t.data(), t.size());
}

std::string ReadByteText(TStream& s) {
  const uint8_t n = ReadByte(s);
  std::string t(n, '\0');
  if (n) s.ReadBuffer(t.data(), n);
  return t;
}

float ReadFloat32(TStream& s) {
  float v = 0.0f;
  s.ReadBuffer(&v, 4);
  return v;
}

void WriteFloat32(TStream& s, float v) { s.WriteBuffer(&v, 4); }

// The old control layout of designs "1.45" .. "1.62", read and dropped; answers the web address.
std::string SkipOldLayout(TStream& s) {
  // Nothing in the stream marks where a field starts, so each read must keep its width and place.
  // One wrong size shifts the web address length at the end.
  for (int i = 0; i < 2; ++i) {  // two brush records
    ReadInt32(s);
    ReadByte(s);
  }
  ReadInt16(s);
  ReadInt32(s);
  ReadInt16(s);
  ReadInt32(s);
  for (int i = 0; i < 8; ++i) ReadInt16(s);
  for (int i = 0; i < 2; ++i) {
    TFontData font;
    ReadFontFromStream(s, font);
  }
  for (int i = 0; i < 4; ++i) ReadByte(s);
  ReadInt32(s);
  ReadInt16(s);
  ReadInt32(s);
  ReadInt16(s);
  ReadInt16(s);
  ReadInt16(s);
  for (int i = 0; i < 4; ++i) ReadByte(s);
  ReadInt16(s);
  ReadInt16(s);
  for (int i = 0; i < 4; ++i) ReadInt32(s);
  // Read as unsigned, so a length above 32767 does not turn negative. It is compared with what is
  // left in the stream before the string is built.
  const uint16_t n = static_cast<uint16_t>(ReadInt16(s));
  if (n > s.Remaining()) throw EStreamError("web address of " + std::to_string(n) + " bytes runs past the stream");
  std::string web(n, '\0');
  if (n) s.ReadBuffer(web.data(), n);
  return web;
}

// Rounds up to the next grid multiple: with grid 8, 33 has remainder 1 and becomes 40. For
// negative numbers % gives a negative remainder, so subtracting it also moves up: -5 on grid 4
// becomes -4.
int32_t RaiseToGrid(int32_t v, int32_t grid) {
  if (grid <= 1) return v;
  const int32_t r = v % grid;
  if (r == 0) return v;
  return r > 0 ? v + (grid - r) : v - r;
}

}  // namespace

float RangeTextNumber(const std::string& text) {
  const float v = SafeStrToFloat(text);
  return std::isfinite(v) ? v : 0.0f;
}

std::string RangeNumberText(double v) {
  char buf[64];
  // Takes the fewest digits, from 7 up, that read back to the same float. 0.1f widened to double
  // is 0.10000000149, yet 7 digits print "0.1", which already gives 0.1f again.
  for (int precision = 7; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (static_cast<float>(std::strtod(buf, nullptr)) == static_cast<float>(v)) break;
  }
  return buf;
}

// Shared by all controls; it paces the fine drag in ControlMouseMove.
int32_t TSPGuiControl::FineMoveCounter = 0;

// ---- construction ---------------------------------------------------------------------------

TSPGuiControl::TSPGuiControl() {
  // With PerVoice off, GetOutputBuffer hands the same buffer to every voice.
  PerVoice = false;
  ShownOnPanel = true;
}

TSPGuiControl::~TSPGuiControl() {
  // A queued redraw post holds a pointer to this control, so it must be withdrawn before the
  // object goes.
  CancelPostsOf(MakePostHandler<TSPGuiControl, &TSPGuiControl::OnRedrawPosted>(this));
  Values.clear();
}

// ---- values ---------------------------------------------------------------------------------

int32_t TSPGuiControl::ResolveProgram(int32_t program) const {
  // A control outside the presets has one value for all programs, in slot 0. Otherwise -1 means
  // the host's current program, and a missing host or a negative number falls back to 0.
  if (!InPresets) return 0;
  if (program == -1) {
    program = Master && Master->Host ? Master->Host->CurrentProgram() : 0;
    if (program < 0) program = 0;
  }
  return program < 0 ? 0 : program;
}

float TSPGuiControl::GetNormalizedValue(int32_t program) const {
  if (Values.empty()) return 0.0f;
  // A program beyond the array reads slot 0, the same value EnsurePrograms would give that slot
  // when it grows.
  const int32_t p = ResolveProgram(program);
  // A window may show a value while the audio thread reads or sets it: one word at a time.
  const float& v = p < static_cast<int32_t>(Values.size()) ? Values[static_cast<size_t>(p)] : Values[0];
  return std::atomic_ref<const float>(v).load(std::memory_order_relaxed);
}

// Held to 0..1; NaN and -0 (a value below a range of width 0) become +0, and
// a range of width 0 holds only its minimum: what is written reads back to the
// same bytes.
float TSPGuiControl::HeldNormalized(float x) const {
  if (Max == Min) return 0.0f;
  return x > 0.0f ? std::min(x, 1.0f) : 0.0f;
}

// Linear scaling: with Min -10 and Max 10, a stored 0.25 reads as -5.
float TSPGuiControl::GetValue(int32_t program) const { return Min + (Max - Min) * GetNormalizedValue(program); }

void TSPGuiControl::EnsurePrograms(int32_t program) {
  if (program < static_cast<int32_t>(Values.size())) return;
  // New slots start with program 0's value: growing from one slot to program 3 gives four equal
  // slots. The resize can move the storage, which is why SetNormalizedValue reaches it on the GUI
  // thread only.
  const float first = Values.empty() ? 0.0f : Values[0];
  Values.resize(static_cast<size_t>(program) + 1, first);
}

void TSPGuiControl::SetNormalizedValue(int32_t program, float x) {
  const int32_t p = ResolveProgram(program);
  if (p >= static_cast<int32_t>(Values.size())) {
    // The audio thread never grows the array: the card sized it to its programs.
    if (IsRealTimeThread() || !IsGuiThread()) return;
    EnsurePrograms(p);
  }
  x = HeldNormalized(x);
  std::atomic_ref<float>(Values[static_cast<size_t>(p)]).store(x, std::memory_order_relaxed);
  ValueChanged();
}

// Changes the stored value and the picture but pushes nothing to the consumers. It never grows the
// array; false means the program has no slot.
bool TSPGuiControl::ShowNormalizedValue(int32_t program, float x) {
  const int32_t p = ResolveProgram(program);
  if (p >= static_cast<int32_t>(Values.size())) return false;
  std::atomic_ref<float>(Values[static_cast<size_t>(p)]).store(HeldNormalized(x), std::memory_order_relaxed);
  RequestRedraw(false);
  return true;
}

void TSPGuiControl::SetValue(int32_t program, float x) {
  // A range of width 0 would divide by zero; factor 0 sends every input to normalized 0, which
  // reads back as Min.
  const float f = Max == Min ? 0.0f : 1.0f / (Max - Min);
  SetNormalizedValue(program, (x - Min) * f);
}

void TSPGuiControl::ReadPresetValue(TStream& s, int32_t program) { SetValue(program, ReadFloat32(s)); }

void TSPGuiControl::SetValueFromPanel(float x) {
  const float f = Max == Min ? 0.0f : 1.0f / (Max - Min);
  const float n = (x - Min) * f;
  // The host is asked first, with the normalized value, if the control has a parameter index. Only
  // when it is absent or answers false is the value stored here, for the current program.
  if (!(Master && Master->Host && Index >= 0 && Master->Host->SetParamFromPanel(Index, true, n)))
    SetNormalizedValue(-1, n);
}

void TSPGuiControl::ValueChanged() {
  // The graph gets the new value through the virtual call before the redraw is requested. This can
  // run on the audio thread, so the drawing itself is left to a post.
  PrecomputeNonCritical();
  RequestRedraw(false);
}

// ---- geometry ---------------------------------------------------------------------------------

bool TSPGuiControl::ContainsPoint(int32_t x, int32_t y) const {
  // Right and bottom borders are exclusive: PanelX 10 with Width 32 covers 10 to 41, so touching
  // controls never both claim a pixel.
  return PanelX <= x && x < PanelX + Width && PanelY <= y && y < PanelY + Height;
}

void TSPGuiControl::SnapToGrid(int32_t grid) {
  PanelX = RaiseToGrid(PanelX, grid);
  PanelY = RaiseToGrid(PanelY, grid);
  Height = RaiseToGrid(Height, grid);
  Width = RaiseToGrid(Width, grid);
}

void TSPGuiControl::SetStyleIndex(int32_t i) {
  if (i == StyleIndex) return;
  StyleIndex = i;
  // A forced redraw also reports the design as modified, see RedrawOnPanels.
  RequestRedraw(true);
}

const TSPThemeControl* TSPGuiControl::GetSkinStyle(const TSPTheme&) const { return nullptr; }

void TSPGuiControl::SetMinText(const std::string& text) {
  // The number is taken from the cut text, not from the argument, so a saved and reloaded design
  // gets the same Min.
  MinText = text.substr(0, kMaxRangeText);
  Min = RangeTextNumber(MinText);
}

void TSPGuiControl::SetMaxText(const std::string& text) {
  MaxText = text.substr(0, kMaxRangeText);
  Max = RangeTextNumber(MaxText);
}

void TSPGuiControl::SetStepText(const std::string& text) {
  StepText = text.substr(0, kMaxRangeText);
  Step = RangeTextNumber(StepText);
}

std::string TSPGuiControl::GetOwnerCaption() const {
  if (List && List->Container) return List->Container->Caption;
  return "";
}

std::string TSPGuiControl::GetValueText(float value) const {
  std::string text;
  char buf[64];
  switch (DisplayKind) {
    case 46: std::snprintf(buf, sizeof buf, "%.2f", value); text = buf; break;
    case 83: std::snprintf(buf, sizeof buf, "%.3f", value); text = buf; break;
    case 88: std::snprintf(buf, sizeof buf, "%.1f", value); text = buf; break;
    default: {
      // Kind 26 is shown times 100, so 0.5 is formatted as 50. Without a host the plain number
      // text is used, and every result is cut to 20 characters below.
      const double v = DisplayKind == 26 ? value * 100.0 : value;
      text = Master && Master->Host ? Master->Host->FormatParamText(DisplayKind, v, Min, Max) : RangeNumberText(v);
      break;
    }
  }
  return text.substr(0, 20);
}

// ---- redrawing -----------------------------------------------------------------------------------

void TSPGuiControl::RequestRedraw(bool force) {
  bool allowed = true;
  // Only the caller that turns the flag from true to false posts. Requests that follow before the
  // post is handled return here, so a fast run of value changes costs one queue entry.
  if (!RedrawAllowed.compare_exchange_strong(allowed, false, std::memory_order_acq_rel)) return;
  PostToGui(MakePostHandler<TSPGuiControl, &TSPGuiControl::OnRedrawPosted>(this), kRedrawMessage, nullptr, 0.0f,
            force ? 1.0f : 0.0f);
}

void TSPGuiControl::OnRedrawPosted(const TPostBackRecord* record) {
  // Reopened before drawing: a value that changes during the redraw can then post again and is not
  // left off the screen.
  RedrawAllowed.store(true, std::memory_order_release);
  RedrawOnPanels(record && record->Value2 != 0.0f);
}

void TSPGuiControl::RedrawOnPanels(bool force) {
  // The change is reported before the test for a drawn rectangle, so a control that was never
  // painted still marks its list as modified.
  if (force && List) List->Modified(true, true);
  if (DrawnRect.IsUnset() || !List) return;
  for (TPanelView* view : List->PanelOwner()->Panels) view->RedrawControl(*this);
  // Child views of nested lists in their parent's panel show the same pixels.
  for (TSPList* l = List; l && !l->HasOwnPanel(); l = l->ParentList)
    for (TPanelView* view : l->Panels) view->RedrawControl(*this);
}

void TSPGuiControl::MarkDrawn(const TPanelRect& r) {
  DrawnRect = r;
  // A post the full queue dropped must not silence the control for good.
  RedrawAllowed.store(true, std::memory_order_release);
}

// ---- mouse -----------------------------------------------------------------------------------------

int32_t TSPGuiControl::EdgeCodeAt(int32_t x, int32_t y, int32_t width, int32_t height) {
  // The grab border is 3 pixels wide: at width 32, x 0..2 is left and 29..31 is right. Corners are
  // tested before plain edges, since a corner pixel meets both edge tests.
  constexpr int32_t m = 3;
  if (x < m && y < m) return ecTopLeft;
  if (x < m && y > height - m - 1) return ecBottomLeft;
  if (x < m) return ecLeft;
  if (x > width - m - 1 && y < m) return ecTopRight;
  if (x > width - m - 1 && y > height - m - 1) return ecBottomRight;
  if (x > width - m - 1) return ecRight;
  if (y < m) return ecTop;
  if (y > height - m - 1) return ecBottom;
  return ecInside;
}

float TSPGuiControl::DragValue(float v, int32_t d, bool up) const {
  const double r = static_cast<double>(Max) - Min;
  // A stored step of 0 or less (or not a number) drags as the range check would set it.
  const double t = UsableStep();
  // The full range corresponds to 255 pixels of movement, so delta is range * d / 255.
  double delta = (r / t / 255.0) * d * t;
  const double whole = t < 0 ? t - RoundToInt(t + 0.5) : t - RoundToInt(t - 0.5);
  if (whole == 0.0) delta = delta >= 0 ? RoundToInt(delta - 0.5) : RoundToInt(delta + 0.5);
  // Rounds to a multiple of the step counted from zero, then goes one step further, so even a
  // one-pixel move changes the value. With range 0..1, step 0.001, v 0.5 and d 10 upward: delta
  // 0.0392, 539.2 rounds to 539, result 0.540.
  double out = up ? RoundToInt((v + delta) / t) * t + t : RoundToInt((v - delta) / t) * t - t;
  // std::clamp needs its lower bound not above the upper one, so an inverted range collapses to
  // Min.
  out = std::clamp(out, static_cast<double>(Min), static_cast<double>(std::max(Min, Max)));
  return static_cast<float>(out);
}

void TSPGuiControl::ControlMouseDown(TPanelMouseHost& panel, const TPanelPointer& p, bool locked) {
  if (Dragging && p.Button != DownButton) return;  // a second button during a drag
  DownButton = p.Button;
  DownScreenX = p.ScreenX;
  DownScreenY = p.ScreenY;
  DragY = p.ScreenY;
  // The grab point inside the control and the geometry at the press are kept; moves and resizes
  // are computed from these, not from the previous event.
  DownX = p.X - PanelX;
  DownY = p.Y - PanelY;
  DownWidth = Width;
  DownHeight = Height;
  DownLeft = PanelX;
  DownTop = PanelY;
  Dragging = true;
  DragMoved = false;
  if (locked) {
    // Resetting before the increment makes the depth exactly 1 after a press, even if an earlier
    // drag never got its release.
    if (EditDepth != 0) EditDepth = 0;
    ++EditDepth;  // BeginPanelEdit
    return;
  }
  if (p.Button == 1) panel.OpenControlMenu(*this, p.ScreenX, p.ScreenY);
}

void TSPGuiControl::ControlMouseMove(TPanelMouseHost& panel, const TPanelPointer& p, bool locked) {
  if (!Dragging) {
    panel.SetHint(Description);
    if (!locked) {
      EdgeCode = EdgeCodeAt(p.X - PanelX, p.Y - PanelY, Width, Height);
      panel.SetCursorForEdge(EdgeCode);
    }
    return;
  }
  if (locked) {
    if (!IsValueControl() || DownButton == 1) return;
    // Tells LockedMouseUp that this press was a drag, so the release does not add a click step.
    DragMoved = true;
    panel.HideCursor();
    // Measured from the last pointer position: where the pointer cannot be
    // put back (Wayland) every event still gives the movement since the last.
    const int32_t d = std::abs(p.ScreenY - DragY);
    const bool up = p.ScreenY < DragY;
    const float now = GetValue(-1);
    float v = now;
    if (d != 0) v = DragValue(now, d, up);
    if (p.Shift) {
      // With Shift, movement counts as single steps whatever its length. The counter runs 0 to 4
      // and the value holds at 4, so four events out of five can move it.
      if (FineMoveCounter < 4) v = d == 0 ? now : now + (up ? UsableStep() : -UsableStep());
      else v = now;
      v = std::clamp(v, Min, std::max(Min, Max));
      FineMoveCounter = FineMoveCounter >= 4 ? 0 : FineMoveCounter + 1;
    }
    SetValueFromPanel(v);
    // If the pointer was put back to the press point, the next distance is measured from there;
    // otherwise from where it is now.
    if (panel.WarpPointer(DownScreenX, DownScreenY)) DragY = DownScreenY;
    else DragY = p.ScreenY;
    return;
  }
  if (DownButton != 0) return;
  // Total movement since the press. Working from the start geometry keeps grid rounding from
  // adding up over many events.
  const int32_t dx = p.X - DownLeft - DownX, dy = p.Y - DownTop - DownY;
  int32_t left = PanelX, top = PanelY, width = Width, height = Height;
  auto topEdge = [&] {
    height = DownHeight - dy;
    // Moves the top so that the bottom edge stays put: top 100, height 50 and dy 10 give height 40
    // and top 110, bottom still 150.
    top = DownTop + DownHeight - height;
  };
  switch (EdgeCode) {
    case ecTop: topEdge(); break;
    case ecBottom: height = DownHeight + dy; break;
    case ecTopRight: width = DownWidth + dx; topEdge(); break;
    case ecBottomLeft:
      width = DownWidth - dx;
      height = DownHeight + dy;
      left = DownLeft + DownWidth - width;
      break;
    case ecLeft:
      width = DownWidth - dx;
      left = DownLeft + DownWidth - width;
      break;
    case ecRight: width = DownWidth + dx; break;
    case ecTopLeft:
      width = DownWidth - dx;
      topEdge();
      left = DownLeft + DownWidth - width;
      break;
    case ecBottomRight:
      width = DownWidth + dx;
      height = DownHeight + dy;
      break;
    default:
      // A move uses screen coordinates less the panel's client origin, with the grab point kept
      // under the pointer.
      left = p.ScreenX - DownX - panel.ClientOriginX();
      top = p.ScreenY - DownY - panel.ClientOriginY();
      break;
  }
  // At least 8 pixels leaves a strip between the two 3-pixel borders, so the control can still be
  // grabbed to move it.
  width = std::max(width, 8);
  height = std::max(height, 8);
  const int32_t grid = std::max(1, panel.GridSize());
  // Only a coordinate that changed is snapped; a control placed off the grid keeps its other sides
  // while one is dragged.
  if (left != PanelX) left = RaiseToGrid(left, grid);
  if (top != PanelY) top = RaiseToGrid(top, grid);
  if (width != Width) width = RaiseToGrid(width, grid);
  if (height != Height) height = RaiseToGrid(height, grid);
  if (width != Width || height != Height) {
    Width = width;
    Height = height;
    RequestRedraw(true);
  }
  if (left != PanelX || top != PanelY) {
    PanelX = std::max(left, 0);
    PanelY = std::max(top, 0);
    RequestRedraw(true);
    if (Master) Master->Modified = true;
    panel.ControlsMoved();
  }
}

void TSPGuiControl::LockedMouseUp(TPanelMouseHost&, const TPanelPointer&) {}

void TSPGuiControl::ControlMouseUp(TPanelMouseHost& panel, const TPanelPointer& p, bool locked) {
  if (!Dragging || p.Button != DownButton) return;
  if (locked) {
    // Runs while EditDepth still counts the edit, so a click's value change falls inside it.
    LockedMouseUp(panel, p);
    panel.RestoreCursor();
    if (EditDepth > 0) --EditDepth;  // EndPanelEdit
    panel.WarpPointer(DownScreenX, DownScreenY);
  } else {
    panel.RestoreCursor();
  }
  Dragging = false;
}

// ---- compile -------------------------------------------------------------------------------------

bool TSPGuiControl::Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved, int32_t arg) {
  // A reset opens the redraw gate again, in case it was left closed by a post that was never
  // handled.
  if (code == spcReset) RedrawAllowed.store(true, std::memory_order_release);
  if (code == 35) return true;
  return TCuSignalProcessor::Command(sender, code, value, data, reserved, arg);
}

void TSPGuiControl::ForwardRefresh() {
  if (HasMidiBlock() && MidiNumber != -1) {
    int32_t kind = MidiKind;
    ValidateMidiMapping(MidiNumber, kind);
  }
  for (float& v : Values)
    if (!(v >= 0.0f)) v = 0.0f;
    else if (v > 1.0f) v = 1.0f;
}

void TSPGuiControl::CheckMidiMapping() {
  TCuSignalProcessor::ForwardRefresh();
  if (!HasMidiBlock()) return;
  int32_t kind = MidiKind;
  ValidateMidiMapping(MidiNumber, kind);
  MidiKind = static_cast<uint8_t>(kind);
}

// Closes the update a caller opened with Master->BeginUpdate, so call it only after that.
void TSPGuiControl::FinishOptionCheck() {
  if (!Master) return;
  // The parameters are renumbered and the card told once the compile stands.
  Master->Compile();
  Master->EndUpdate();
  Master->StructureChanged();
}

bool TSPGuiControl::GetOutputBuffer(double*& buffer, int output, int voice) {
  if (PerVoice) return TCuSignalProcessor::GetOutputBuffer(buffer, output, voice);
  // One buffer serves all voices, so output and voice are ignored. False means no buffer has been
  // allocated yet.
  if (!OwnBuffers[0]) return false;
  buffer = OwnBuffers[0].get();
  return true;
}

void TSPGuiControl::Assign(const TSPBase& source) {
  TSPBase::Assign(source);
  // A source of another type passes the cast as null and gives only the base fields.
  if (const auto* c = dynamic_cast<const TSPGuiControl*>(&source)) WebAddress = c->WebAddress;
}

// ---- own data ---------------------------------------------------------------------------------------

void TSPGuiControl::SaveToStream(TStream& s) const {
  // Must match the newest branch of LoadFromStream field by field. No marker shows whether the
  // value and MIDI blocks are present, so HasValueBlock and HasMidiBlock must answer the same on
  // loading.
  WriteInt32(s, Height);
  WriteInt32(s, Width);
  if (HasValueBlock()) {
    WriteFloat32(s, Values.empty() ? 0.0f : Values[0]);
    WriteByteText(s, MinText);
    WriteByteText(s, MaxText);
    WriteByteText(s, StepText);
    WriteByte(s, ShowCaption);
    WriteByte(s, ShowValue);
    WriteByte(s, Slider);
    WriteByte(s, Horizontal);
    WriteByte(s, ValueEdit);
  }
  if (HasMidiBlock()) {
    WriteInt32(s, MidiNumber);
    WriteByte(s, MidiKind);
    WriteInt32(s, ControlOrder);
    WriteByte(s, InPresets);
    WriteInt32(s, DisplayKind);
  }
  WriteInt32(s, StyleIndex);
}

void TSPGuiControl::LoadFromStream(TStream& s, const std::string& version) {
  // Designs older than this have no data here; nothing is read and the constructor's settings
  // stay.
  if (!VersionAtLeast(version, "1.45")) return;
  Height = ReadInt32(s);
  Width = ReadInt32(s);
  // This layout yields only the size and the web address; range, value and style keep their
  // defaults.
  if (VersionBefore(version, "1.63")) {
    SetWebAddress(SkipOldLayout(s));
    return;
  }
  if (HasValueBlock()) {
    if (VersionBefore(version, "1.72")) {
      // The value comes first in the stream but is stored last, because StoreLoadedValue needs the
      // new Min and Max to normalize it.
      const float v = ReadFloat32(s);
      const float lo = ReadFloat32(s), hi = ReadFloat32(s), st = ReadFloat32(s);
      SetMinText(std::isfinite(lo) ? RangeNumberText(lo) : "0");
      SetMaxText(std::isfinite(hi) ? RangeNumberText(hi) : "0");
      SetStepText(std::isfinite(st) ? RangeNumberText(st) : "0");
      StoreLoadedValue(v);
    } else if (VersionAtLeast(version, "1.72") && !VersionAtLeast(version, "2.03")) {
      const std::string value = ReadByteText(s);
      std::string lo = ReadByteText(s);
      if (lo == "-") lo = "0";
      SetMinText(lo);
      SetMaxText(ReadByteText(s));
      SetStepText(ReadByteText(s));
      StoreLoadedValue(RangeTextNumber(value));
    } else {
      // From 2.03 the value is stored already normalized. It still waits for the range, since
      // HeldNormalized returns 0 when Min equals Max.
      const float n = ReadFloat32(s);
      SetMinText(ReadByteText(s));
      SetMaxText(ReadByteText(s));
      SetStepText(ReadByteText(s));
      StoreLoadedNormalized(n);
    }
    ShowCaption = ReadByte(s) != 0;
    ShowValue = ReadByte(s) != 0;
    Slider = ReadByte(s) != 0;
    Horizontal = ReadByte(s) != 0;
    if (VersionAtLeast(version, "1.66")) ValueEdit = ReadByte(s) != 0;
  }
  if (HasMidiBlock()) {
    MidiNumber = ReadInt32(s);
    MidiKind = ReadByte(s);
    ControlOrder = ReadInt32(s);
    InPresets = ReadByte(s) != 0;
    DisplayKind = ReadInt32(s);
  }
  StyleIndex = ReadInt32(s);
}

// A value read with the design is stored without pushing, redrawing or
// recompiling: the list is being read aside and compiles once swapped in.
void TSPGuiControl::StoreLoadedNormalized(float n) {
  if (Values.empty()) Values.assign(1, 0.0f);
  Values[0] = HeldNormalized(n);
}

void TSPGuiControl::StoreLoadedValue(float v) {
  const float f = Max == Min ? 0.0f : 1.0f / (Max - Min);
  StoreLoadedNormalized((v - Min) * f);
}

void TSPFader::LockedMouseUp(TPanelMouseHost&, const TPanelPointer& p) {
  // A press without movement is a click: button 0 adds one step, another button subtracts one, so
  // 0.5 with step 0.001 becomes 0.501 or 0.499.
  if (DragMoved) return;
  const float v = GetValue(-1) + (p.Button == 0 ? Step : -Step);
  SetValueFromPanel(std::clamp(v, Min, std::max(Min, Max)));
}

// ---- fader ----------------------------------------------------------------------------------------

TSPFader::TSPFader() {
  InPresets = true;
  Layer = 2;
  SetPortCounts(0, 1);
  Output(0).Name = "Output";
  Output(0).Label = "Out";
  Output(0).Description = "Controller out";
  TypeLabel = "Fader Control";
  Caption = "Fader";
  Description = "Fader object - Use to modify values in panels and to automate controllers through the sequencer";
  DrawStyle = 2;
  HelpNumber = 1165;
  // The constructor bypasses SetMinText and its siblings, so each text here must agree with the
  // number below.
  MinText = "0";
  MaxText = "1";
  StepText = "0.001";
  Min = 0.0f;
  Max = 1.0f;
  Step = 0.001f;
  ShowCaption = ShowValue = true;
  PictureKind = 12;
  Width = Height = 32;
}

void TSPFader::MakeSlider() {
  // Cleared because GetSkinStyle tests ValueEdit before Slider; left on, the control would keep
  // the edit field's look.
  ValueEdit = false;
  Slider = true;
  Horizontal = false;
  Height = 120;
  Width = 28;
  Caption = "Fader";
}

void TSPFader::MakeKnob() {
  ValueEdit = Slider = Horizontal = false;
  Height = Width = 32;
  Caption = "Knob";
}

double TSPFader::OutputFor(float normalized) const {
  const double n = normalized, a = Min, r = static_cast<double>(Max) - Min, h = r / 2.0;
  // b runs from -1 to 1 with 0 at the middle, and s is its sign; the curves from 96 on are
  // mirrored around the middle of the range.
  const double b = 2.0 * (n - 0.5);
  const double s = b > 0 ? 1.0 : -1.0;
  // Every curve starts at Min and ends at Max. For range 0..100 and n 0.25, kind 90 gives 6.25,
  // kind 93 gives 43.75, kind 96 gives 37.5 and kind 98 gives 12.5. GetValue stays linear; only
  // the output is bent.
  switch (DisplayKind) {
    case 90: return a + n * n * r;
    case 91: return a + n * n * n * r;
    case 92: return a + n * n * n * n * r;
    case 93: return a + (1.0 - (1.0 - n) * (1.0 - n)) * r;
    case 94: return a + (1.0 - std::pow(1.0 - n, 3.0)) * r;
    case 95: return a + (1.0 - std::pow(1.0 - n, 4.0)) * r;
    case 96: return a + h + h * s * b * b;
    case 97: return a + h + h * b * b * b;
    case 98: return a + h + h * s * (1.0 - std::pow(1.0 - std::abs(b), 2.0));
    case 99: return a + h + h * s * (1.0 - std::pow(1.0 - std::abs(b), 3.0));
    default: return a + r * n;
  }
}

void TSPFader::PrecomputeNonCritical() {
  const double v = OutputFor(GetNormalizedValue(-1));
  PushValue_ = v;
  PushData.Value = v;
  // The whole padded block takes the constant, so consumers that read blocks see the same value as
  // those that take pushes. Before a buffer and context exist, only the push happens.
  if (OwnBuffers[0] && Context) std::fill(OwnBuffers[0].get(), OwnBuffers[0].get() + Context->PaddedBlock, v);
  PushData.Value = v;
  PushToConsumersAllVoices(PushData, 0);
}

bool TSPFader::GetResolvedSource(TSPBase*& source, int& output, int voice) {
  if (VoiceCount > voice) return false;
  source = this;
  output = 0;
  return true;
}

void TSPFader::CheckMidiMapping() {
  TSPGuiControl::CheckMidiMapping();
  // Numbers are taken afresh from the texts, then repaired; each repair rewrites the text too, or
  // the next check would bring the old number back.
  Max = RangeTextNumber(MaxText);
  Min = RangeTextNumber(MinText);
  Step = RangeTextNumber(StepText);
  // Also true for an inverted range: Min 5 and Max 2 become 5 and 6.
  if (!(Max > Min)) {
    Max = Min + 1.0f;
    MaxText = RangeNumberText(Max);
  }
  if (std::abs(Max - Min) < 0.001f) {
    Max = Min + 0.01f;
    MaxText = RangeNumberText(Max);
  }
  if (Step <= 0.0f) {
    Step = 0.1f;
    StepText = RangeNumberText(Step);
  }
  // Must follow the other repairs, as they can cause this case: 0..0.0005 with step 0 first gets
  // Max 0.01, then step 0.1, and here step 0.005.
  if (Step > Max - Min) {
    Step = (Max - Min) * 0.5f;
    StepText = RangeNumberText(Step);
  }
  auto force = [&](float hi) {
    if (Min != 0.0f) Min = 0.0f, MinText = "0";
    if (Max != hi) Max = hi, MaxText = RangeNumberText(hi);
    if (Step != 1.0f) Step = 1.0f, StepText = "1";
  };
  // Paired with the EndUpdate in FinishOptionCheck; both are skipped without a master.
  if (Master) Master->BeginUpdate();
  switch (DisplayKind) {
    case 11: force(1.0f); break;
    case 12: force(127.0f); break;
    case 39: force(50.0f); break;
    default: break;
  }
  FinishOptionCheck();
}

void TSPFader::LoadFromStream(TStream& s, const std::string& version) {
  TSPGuiControl::LoadFromStream(s, version);
  // The base loader returns before reading a style for these designs, so one is set here.
  if (VersionBefore(version, "1.63")) StyleIndex = 1;
}

const TSPThemeControl* TSPFader::GetSkinStyle(const TSPTheme& skin) const {
  if (ValueEdit) return skin.ValueEdits.GetWrapped(StyleIndex);
  if (Slider) return Horizontal ? skin.HorzSliders.GetWrapped(StyleIndex) : skin.VertSliders.GetWrapped(StyleIndex);
  return skin.Knobs.GetWrapped(StyleIndex);
}

// ---- parameter order -----------------------------------------------------------------------------

void CollectParamControls(const TSPList& list, std::vector<TSPGuiController*>& out) {
  // Only the controls added by this call are sorted; entries already in the vector keep their
  // places.
  const size_t first = out.size();
  list.ForEachProcessor([&](TSPBase* p) {
    if (auto* c = dynamic_cast<TSPGuiController*>(p)) out.push_back(c);
  });
  // Ties keep list order, so equal orders never swap parameter indexes between loads.
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const TSPGuiController* a, const TSPGuiController* b) { return a->ControlOrder < b->ControlOrder; });
}

// Without a card's own texts a value shows as a plain number.
std::string TDesignHost::FormatParamText(int32_t, double value, double, double) { return RangeNumberText(value); }

bool TSPGuiControl::EditWebAddress() {
  // Edited as a copy, so a cancelled dialog leaves the stored address alone.
  std::string text = WebAddress;
  if (!Ui().InputQuery("Web address", "Enter WWW or E-Mail address .", text)) return false;
  SetWebAddress(text);
  return true;
}

std::string WebAddressUrl(const std::string& address) {
  size_t from = 0, to = address.size();
  while (from < to && static_cast<unsigned char>(address[from]) <= 32) ++from;
  while (to > from && static_cast<unsigned char>(address[to - 1]) <= 32) --to;
  const std::string t = address.substr(from, to - from);
  if (t.empty()) return {};
  // A space or control character left inside after trimming rejects the whole address.
  for (unsigned char ch : t)
    if (ch <= 32 || ch == 127) return {};
  std::string lower;
  for (unsigned char ch : t) lower += static_cast<char>(std::tolower(ch));
  // The lower-case copy serves the comparison only; the returned text keeps its capitals. A scheme
  // with nothing after it gives an empty result.
  for (const char* scheme : {"https://", "http://"})
    if (lower.rfind(scheme, 0) == 0) return t.size() > std::strlen(scheme) ? t : std::string();
  // Any other scheme (file:, javascript:, mailto: ...) is never opened; a bare host gets http.
  const size_t colon = lower.find(':');
  const size_t slash = lower.find('/');
  // A colon before any slash is taken for a scheme unless a digit follows, which makes it a port:
  // "host:8080" passes, "mailto:name" gives an empty result. A colon after the first slash belongs
  // to the path.
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash) &&
      !(colon + 1 < lower.size() && std::isdigit(static_cast<unsigned char>(lower[colon + 1]))))
    return {};
  return "http://" + t;
}
