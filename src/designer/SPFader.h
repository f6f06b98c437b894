#pragma once
// Panel controls: processors of a design that are also rectangles on its
// front panel. Faders and switches are parameters of the card that runs the
// design (their Values array is that parameter's storage per program);
// labels, pictures, outlines and shapes decorate; the meter (SPVUMeter.h)
// shows a signal. Geometry, values, own data, range checks and the mouse
// logic live here in panel coordinates; painting lives in designer/gui.
//
// Threads: values may be set on the audio thread (automation, MIDI through
// the host card); that path never allocates, never draws and never compiles:
// it stores, pushes the output and posts a redraw (and, for a switch, a
// recompile) to the GUI thread. Everything else runs on the GUI thread.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/PictureFontBlocks.h"
#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"

class TSPTheme;
class TSPThemeControl;
struct TPostBackRecord;

// A rectangle in panel pixels, right and bottom exclusive.
struct TPanelRect {
  int32_t Left = -1, Top = -1, Right = -1, Bottom = -1;
  bool IsUnset() const { return Left == -1 && Top == -1 && Right == -1 && Bottom == -1; }
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
};

// Which edge or corner of a control the pointer is over in design mode.
enum TEdgeCode : int32_t {
  ecTop = 0, ecBottom = 1, ecTopRight = 2, ecBottomLeft = 3, ecLeft = 4, ecRight = 5, ecTopLeft = 6,
  ecBottomRight = 7, ecInside = 8
};

// What the panel that calls the mouse operations offers them (the designer
// window's panel, a test's stand-in). GUI thread.
class TPanelMouseHost {
 public:
  virtual ~TPanelMouseHost() = default;
  // The designer grid size (at least 1).
  virtual int32_t GridSize() const { return 1; }
  // The panel's client origin on screen.
  virtual int32_t ClientOriginX() const { return 0; }
  virtual int32_t ClientOriginY() const { return 0; }
  // Puts the pointer back after a value drag; false where the platform
  // forbids it (Wayland), so drags measure from the last pointer position.
  virtual bool WarpPointer(int32_t /*screenX*/, int32_t /*screenY*/) { return false; }
  virtual void SetHint(const std::string& /*text*/) {}
  virtual void SetCursorForEdge(int32_t /*edgeCode*/) {}
  virtual void HideCursor() {}
  virtual void RestoreCursor() {}
  virtual void OpenControlMenu(class TSPGuiControl& /*control*/, int32_t /*screenX*/, int32_t /*screenY*/) {}
  // The panel grows to hold its controls after one moved.
  virtual void ControlsMoved() {}
};

// A pointer event in panel coordinates with the pointer's screen position.
struct TPanelPointer {
  int32_t X = 0, Y = 0;            // panel coordinates
  int32_t ScreenX = 0, ScreenY = 0;
  int32_t Button = 0;              // 0 left, 1 right, 2 middle
  bool Shift = false;
};

class TSPGuiControl : public TSPNeverCritical {
 public:
  TSPGuiControl();
  ~TSPGuiControl() override;

  using TCuSignalProcessor::GetValue;

  // ---- values (program -1: the host card's current program) ----
  float GetNormalizedValue(int32_t program) const;
  float HeldNormalized(float x) const;
  float GetValue(int32_t program) const;
  // Clamped to 0..1 (NaN as 0); stores and calls ValueChanged. On the audio
  // thread a program beyond the array is not written (the array is sized to
  // the card's programs on the GUI thread).
  void SetNormalizedValue(int32_t program, float x);
  // A window's value shown before the host card's next block sets it: stored
  // (held to 0..1) and redrawn, nothing pushed nor compiled; no lock needed.
  // False, storing nothing, when the program has no element yet.
  bool ShowNormalizedValue(int32_t program, float x);
  void SetValue(int32_t program, float x);
  // GUI thread: grows Values to program + 1, new elements copying element 0.
  void EnsurePrograms(int32_t program);
  void ReadPresetValue(TStream& s, int32_t program);
  // Hands (Index, value normalised) to the host card, which sets it back.
  void SetValueFromPanel(float x);
  virtual void ValueChanged();

  // ---- geometry and style ----
  void SetHeight(int32_t h) { Height = h; }
  void SetWidth(int32_t w) { Width = w; }
  TPanelRect GetClientRect() const { return {0, 0, Width, Height}; }
  TPanelRect PanelRect() const { return {PanelX, PanelY, PanelX + Width, PanelY + Height}; }
  bool ContainsPoint(int32_t x, int32_t y) const;
  void SnapToGrid(int32_t grid);
  void SetStyleIndex(int32_t i);
  // The style from the skin's list for this kind at StyleIndex (wrapped); null in the base.
  virtual const TSPThemeControl* GetSkinStyle(const TSPTheme& skin) const;
  void SetMinText(const std::string& text);
  void SetMaxText(const std::string& text);
  void SetStepText(const std::string& text);
  void SetDisplayKind(int32_t k) { DisplayKind = k; }
  void SetMidiNumber(int32_t n) { MidiNumber = n; }
  void SetMidiKind(uint8_t k) { MidiKind = k; }
  void SetHorizontal(bool on) { Horizontal = on; }
  void SetSlider(bool on) { Slider = on; }
  void SetShowCaption(bool on) { ShowCaption = on; }
  void SetShowValue(bool on) { ShowValue = on; }
  void SetControlOrder(int32_t n) { ControlOrder = n; }
  void SetInPresets(bool on) { InPresets = on; }
  void SetValueEdit(bool on) { ValueEdit = on; }
  void MidiNumberFromOrder() { MidiNumber = ControlOrder; }
  void SetWebAddress(const std::string& text) { WebAddress = text.substr(0, 255); }
  // Asks for the control's web address; false on Cancel.
  bool EditWebAddress();
  std::string GetOwnerCaption() const;
  // The value text shown on the panel (at most 20 characters).
  virtual std::string GetValueText(float value) const;
  // Whether the control carries a value (faders and switches).
  virtual bool IsValueControl() const { return false; }

  // ---- drawing requests ----
  // Any thread: posts one redraw to the GUI thread unless one is pending.
  void RequestRedraw(bool force);
  // GUI thread: marks the panel cache stale when forced, then has every panel
  // view that shows the control redraw its rectangle.
  void RedrawOnPanels(bool force);
  // The drawing side reports where the control was drawn.
  void MarkDrawn(const TPanelRect& r);
  bool RedrawPending() const { return !RedrawAllowed.load(std::memory_order_acquire); }

  // ---- mouse (panel coordinates) ----
  void ControlMouseDown(TPanelMouseHost& panel, const TPanelPointer& p, bool locked);
  void ControlMouseMove(TPanelMouseHost& panel, const TPanelPointer& p, bool locked);
  void ControlMouseUp(TPanelMouseHost& panel, const TPanelPointer& p, bool locked);
  static int32_t EdgeCodeAt(int32_t x, int32_t y, int32_t width, int32_t height);
  // The value one locked-mode drag event gives (d pixels, up or down).
  float DragValue(float v, int32_t d, bool up) const;

  // ---- compile and own data ----
  bool Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved, int32_t arg) override;
  // At load and at every reinitialisation: a MIDI number outside its kind's
  // range is replaced (-1, none, stays); values held to 0..1.
  void ForwardRefresh() override;
  // After the control's options were edited (properties dialog, structure editor).
  virtual void CheckMidiMapping();
  bool GetOutputBuffer(double*& buffer, int output, int voice) override;
  void SaveToStream(TStream& s) const override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void Assign(const TSPBase& source) override;

  // ---- fields ----
  bool DragMoved = false;
  std::atomic<bool> RedrawAllowed{true};
  int32_t EdgeCode = ecInside;
  int32_t DragY = 0;
  int32_t DownY = 0, DownX = 0;
  int32_t DownWidth = 0, DownHeight = 0, DownLeft = 0, DownTop = 0;
  bool Dragging = false;
  std::string WebAddress;
  bool ValueEdit = false;
  int32_t DownButton = 0;
  std::string MinText, MaxText, StepText;
  int32_t ControlOrder = 0;
  uint8_t MidiKind = 0;
  int32_t MidiNumber = -1;
  bool InPresets = false;
  int32_t StyleIndex = 0;
  int32_t DisplayKind = 0;
  bool ShowCaption = false, ShowValue = false, Slider = false, Horizontal = false;
  int32_t Layer = 0;
  int32_t DownScreenX = 0, DownScreenY = 0;
  TPanelRect ThumbRect;
  TPanelRect DrawnRect;
  int32_t Height = 32, Width = 32;
  int32_t EditDepth = 0;
  std::vector<float> Values{0.0f};
  float Min = 0.0f, Max = 0.0f, Step = 0.0f;

  // The drag's fine-mode move counter, one for the program.
  static int32_t FineMoveCounter;
  static constexpr size_t kMaxRangeText = 36;

 protected:
  // The value block of the own data (faders, switches, meters) and the MIDI
  // block (faders and switches).
  virtual bool HasValueBlock() const { return false; }
  virtual bool HasMidiBlock() const { return false; }
  // A control that keeps a value takes it from a click or drag in locked mode.
  virtual void LockedMouseUp(TPanelMouseHost& panel, const TPanelPointer& p);
  int32_t ResolveProgram(int32_t program) const;
  // Ends an option check begun with the master's BeginUpdate: compile, then the controls-changed notice.
  void FinishOptionCheck();
  void OnRedrawPosted(const TPostBackRecord* record);
  void StoreLoadedNormalized(float n);
  void StoreLoadedValue(float v);
  // Step as the drag and the range check use it: a step of 0 or less is 0.1.
  float UsableStep() const { return Step > 0.0f && std::isfinite(Step) ? Step : 0.1f; }
};

// The controls that carry a value: faders, switches and multi-switches.
class TSPGuiController : public TSPGuiControl {
 public:
  bool IsValueControl() const override { return true; }

 protected:
  bool HasValueBlock() const override { return true; }
  bool HasMidiBlock() const override { return true; }
};

class TSPFader : public TSPGuiController {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcFader);
  TSPFader();
  // The two looks the factory gives by name.
  void MakeSlider();
  void MakeKnob();
  void PrecomputeNonCritical() override;
  // The range check.
  void CheckMidiMapping() override;
  void CheckRanges() { CheckMidiMapping(); }
  bool GetResolvedSource(TSPBase*& source, int& output, int voice) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  const TSPThemeControl* GetSkinStyle(const TSPTheme& skin) const override;
  // The output for a normalised value by DisplayKind.
  double OutputFor(float normalized) const;
  double PushedValue() const { return PushValue_; }

 protected:
  void LockedMouseUp(TPanelMouseHost& panel, const TPanelPointer& p) override;

 private:
  double PushValue_ = 0.0;
};

// The number of a range text (trimmed; empty or not a number gives 0; never NaN or infinite).
float RangeTextNumber(const std::string& text);
// A number as the range texts show it (shortest round-trip form).
std::string RangeNumberText(double v);

// The http(s) address a panel web address opens, or "" when it names another
// scheme or holds blanks (those are never opened). A bare host gets "http://".
std::string WebAddressUrl(const std::string& address);

// The design's value controls in parameter order: by ascending ControlOrder,
// ties keeping list order (nested lists depth first).
void CollectParamControls(const TSPList& list, std::vector<TSPGuiController*>& out);
