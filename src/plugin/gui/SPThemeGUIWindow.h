#pragma once
// TSPThemeGUIWindow: a control that owns one drawn body filling it and makes
// box-style faders in it. It is an editor panel (the same body hosting as the
// card editors: painting, mouse first to the body, lost releases) around a
// body of its own. GUI thread.

#include <map>
#include <memory>
#include <string>

#include "plugin/gui/DSPEditorPanel.h"
#include "ui/gui/SPThemeGUIControls.h"

class TSPThemeGUIWindow : public TDSPEditorPanel {
  Q_OBJECT
 public:
  static constexpr int kBoxFader = 23;

  explicit TSPThemeGUIWindow(QWidget* parent = nullptr);
  ~TSPThemeGUIWindow() override;

  // Hosts the body; the owner calls it after setting the window up.
  void AttachBody();
  TSPThemeGUIBody& Body() { return *Body_; }

  // Kind 23 makes a box-style fader in panel (the body when null) at
  // (value - minimum) / (maximum - minimum), 0 for equal bounds; it gets the
  // window's handlers. Other kinds make nothing (null).
  TSPThemeGUIControl* AddThemeControl(int kind, TSPThemeGUIControl* panel, double value, double maximum,
                                      double minimum, const std::string& caption, int options, int left, int top,
                                      int width, int height, int style);
  TSPThemeGUIControl* FindControl(int index);
  // The position (0..1) the window keeps for a control it made.
  float Position(const TSPThemeGUIControl* control) const;

  // What every control made here receives.
  TSPNotifyEvent OnChange;
  TSPValueEvent OnSetValue;
  TSPValueEvent OnGetValue;
  TSPValueTextEvent OnGetValueText;
  TSPTextEvent OnGetHint;

  // Display option bits of AddThemeControl.
  static constexpr int kShowCaption = 1;
  static constexpr int kShowValue = 2;

 private:
  class THost;
  std::unique_ptr<TSPThemeGUIBody> Body_;
  std::unique_ptr<THost> Host_;
  std::map<const TSPThemeGUIControl*, float> Positions_;
};
