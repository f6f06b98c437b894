#pragma once
// The clip editor's toolbar and the piano roll's info bar. Besides the
// edit-mode buttons the toolbar carries the key-record menu, the snap menu,
// the controller-lane choice (event type and number) it passes to the two
// controller lanes, the drawing precision, the controller-map and plug-in
// editor buttons, the clip chooser, the locate buttons and the clip-selection
// menu; it also titles the clip editor window.

#include <array>
#include <functional>

#include "views/NotationToolBarModel.h"
#include "views/gui/BarView.h"

class QComboBox;
class QMenu;
class TSequencerTrack;

class TNotationToolBar : public TBarViewToolbar {
  Q_OBJECT
 public:
  explicit TNotationToolBar(QWidget* parent = nullptr);
  ~TNotationToolBar() override;

  // The lane type of the type combo and the number of the list's text.
  int32_t CurrentEventType() const;
  int32_t CurrentControllerNumber() const;
  int32_t TypeIndex() const;

  void UpdateToolState() override;
  void ClipChanged() override;
  void SequencerChanged() override;
  void ApplyEditMode() override;
  void ArrangeButtons() override;
  void UpdateButtons() override;

  // Links set by the view port (not owned).
  QWidget* TitleWindow = nullptr;
  std::array<TCustomBarView*, 2> ControllerWindows{};
  // How a controller lane takes its event type and number; without them a
  // controller window takes them itself and any other pane is left alone.
  std::function<void(TCustomBarView*, int32_t)> SetLaneEventType, SetLaneEventNumber;
  // Opens the key-record keys dialog modally; without it the program's dialog opens.
  std::function<bool(QWidget*)> ShowKeyRecordKeys;

  // The controls (owned by the toolbar as Qt children).
  TQuickToolButton* KeyRecordButton() const { return Buttons_[notebar::tcKeyRecord]; }
  TQuickToolButton* Control(notebar::TControl c) const;
  QComboBox* TypeCombo() const { return TypeCombo_; }
  QComboBox* ControllerList() const { return List_; }
  // The popup menu built by the last click of a menu button (owned; replaced at each click).
  QMenu* PopupMenu() const { return Menu_; }

  // The actions behind the controls.
  void ShowKeyRecordMenu();
  void KeyRecordItem(int32_t tag);
  void ShowClipMenu();
  void AskPrecision();
  void EditControllerMap();
  void ShowPluginEditor();
  void Locate(int32_t command);
  void RefillList();
  // Rows of the list filled so far (tests and the view port watch the cache).
  int32_t RefillCount() const { return RefillCount_; }

 private:
  void Build();
  void TypeChanged(int index);
  void NumberChanged();
  void PassTypeToLanes();
  void PassNumberToLanes();
  void SequencerChangedSteps();
  TSequencerTrack* ClipTrack();
  QMenu* NewMenu();

  std::array<TQuickToolButton*, notebar::tcCount> Buttons_{};
  QComboBox* TypeCombo_ = nullptr;
  QComboBox* List_ = nullptr;
  QMenu* Menu_ = nullptr;
  notebar::TControllerListCache Cache_;
  notebar::TRememberedNumbers Numbers_;
  bool Filling_ = false;
  int32_t RefillCount_ = 0;
};

// The piano roll's info bar: the note area writes the note under the mouse into it.
class TNotationInfoBar : public TBarViewInfoBar {
  Q_OBJECT
 public:
  explicit TNotationInfoBar(QWidget* parent = nullptr) : TBarViewInfoBar(parent) {}
};
