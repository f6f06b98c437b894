#pragma once
// The passive and command controls of the card editors: the text label, the
// meter or LED (which keeps its place and draws nothing), and the buttons: a
// command button, a notebook button that switches a page, and two buttons
// that fill and open a menu. A release anywhere after a press on them clicks.
// GUI thread.

#include "ui/gui/SPThemeGUIControls.h"

class TSPThemeGUILabel : public TSPThemeGUIControl {
 public:
  explicit TSPThemeGUILabel(TSPThemeGUIControl* AParent);

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void SetSPThemeControlIndex(int16_t index) override;
};

// Vertical or horizontal meter (IsBar), or LED (not IsBar).
class TSPThemeGUIVUMeter : public TSPThemeGUIControl {
 public:
  explicit TSPThemeGUIVUMeter(TSPThemeGUIControl* AParent);

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void SetSPThemeControlIndex(int16_t index) override;
};

class TSPThemeGUIButton : public TSPThemeGUIControl {
 public:
  explicit TSPThemeGUIButton(TSPThemeGUIControl* AParent);

  TSPNotifyEvent OnClick;
  bool Lit = false;

  void SetOnClick(TSPNotifyEvent handler) { OnClick = std::move(handler); }
  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void Click(Qt::MouseButton button, Qt::KeyboardModifiers shift) override;
  void SetSPThemeControlIndex(int16_t index) override;

 protected:
  // Lit for a plain button; a notebook button is lit on its own page.
  virtual bool IsLitNow() const { return Lit; }
};

// Switches page PageNo of group PageGroup: the marks in its own parent, and
// the page of the panel Levels parents above that.
class TSPThemeGUINotebookButton : public TSPThemeGUIButton {
 public:
  explicit TSPThemeGUINotebookButton(TSPThemeGUIControl* AParent);

  int32_t Levels = 0;
  int32_t AreaId = -1;  // the body area rendered again after a switch; -1 none

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void Click(Qt::MouseButton button, Qt::KeyboardModifiers shift) override;

 protected:
  bool IsLitNow() const override { return PageNo == CurrentPage; }
};

// Fills the body's popup menu before it opens; isLeft tells the button.
using TSPBuildMenuEvent = std::function<void(TSPThemeGUIControl* sender, TMenuModel& items, bool isLeft)>;

class TSPThemeGUISubPresetsButton : public TSPThemeGUIButton {
 public:
  explicit TSPThemeGUISubPresetsButton(TSPThemeGUIControl* AParent);

  TSPBuildMenuEvent OnBuildMenu;

  void Click(Qt::MouseButton button, Qt::KeyboardModifiers shift) override;
};

// As the sub-presets button, lit, and a failure while building or showing
// the menu is dropped (no menu then).
class TSPThemeGUIPopupButton : public TSPThemeGUIButton {
 public:
  explicit TSPThemeGUIPopupButton(TSPThemeGUIControl* AParent);

  TSPBuildMenuEvent OnBuildMenu;

  void Click(Qt::MouseButton button, Qt::KeyboardModifiers shift) override;
};
