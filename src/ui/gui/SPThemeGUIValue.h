#pragma once
// The value controls of the card editors: knobs, faders and value boxes, the
// zoom knob and the two-state switch. A vertical drag changes the value (255
// pixels cover the range, Shift fine-tunes), a click steps it, a list control
// picks from the value texts. The pointer stays at the press point during a
// drag, hidden. GUI thread.

#include <functional>

#include "ui/gui/SPThemeGUIControls.h"

class TAForm_QuickPopup;

// The common mouse behaviour.
class TSPThemeGUIController : public TSPThemeGUIControl {
 public:
  explicit TSPThemeGUIController(TSPThemeGUIControl* AParent);
  // A control freed mid-drag gives the cursor back.
  ~TSPThemeGUIController() override;

  void Paint(QPainter& dc) override;
  void Click(Qt::MouseButton button, Qt::KeyboardModifiers shift) override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void CancelGesture() override;

  // The value menu and the value dialog of a list control.
  void OpenValueMenu();
  void OpenValueDialog();

  // Tests: called with the value dialog before it runs.
  static std::function<void(TAForm_QuickPopup* dialog)> ValueDialogOpened;

 protected:
  // A switch toggles on release instead of stepping.
  virtual bool TogglesOnRelease() const { return false; }
  // Value index i of count texts, as the menu and the dialog choose it.
  void ChooseListIndex(int index, int count);
  // Equal or broken bounds: the control shows its value and changes nothing.
  bool IsInert() const;
  // Into [MinValue, MaxValue]; NaN gives MinValue.
  float ClampToRange(double v) const;
  // The value after one processed drag step of `moved` pixels upwards.
  float DragValue(int moved, bool fine);
};

// Knob, vertical or horizontal fader, or value box, by AsValueEdit, IsBar and Horizontal.
class TSPThemeGUIFader : public TSPThemeGUIController {
 public:
  explicit TSPThemeGUIFader(TSPThemeGUIControl* AParent);

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void SetSPThemeControlIndex(int16_t index) override;
};

// A fader whose other buttons open a menu of zoom values (note lengths in
// ticks, 120 per quarter note, and plain factors).
class TSPThemeGUIEZoom : public TSPThemeGUIFader {
 public:
  explicit TSPThemeGUIEZoom(TSPThemeGUIControl* AParent);

  TSPValueEvent OnZoomSelected;
  TSPValueEvent OnGetZoom;

  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;

  void OpenZoomMenu();
};

// A two-state switch (values 0 and 1), or a value box with AsValueEdit.
class TSPThemeGUISwitch : public TSPThemeGUIController {
 public:
  explicit TSPThemeGUISwitch(TSPThemeGUIControl* AParent);

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void SetSPThemeControlIndex(int16_t index) override;

 protected:
  bool TogglesOnRelease() const override;
};

// The drag state shared by every value control: the time of the last
// processed step (ms) and the fine-drag counter (0..4). Tests reset it.
struct TSPValueDragState {
  uint32_t LastStepMs = 0;
  bool HasStepped = false;
  int FineCounter = 0;
};
TSPValueDragState& SPValueDragState();
