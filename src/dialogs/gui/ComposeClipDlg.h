#pragma once
// The compose clip window: edits the compose parts and their globals and
// composes the clip the arrangement points it at. A modeless tool window that
// stays on top; the arrangement makes one on first use and keeps it (see
// InstallComposeClipWindow). GUI thread only.

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "sequencer/ClipComposer.h"
#include "ui/gui/AudioEdit.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class TAudioEdit;
class TQuickButton;
class TQuickCheckBox;
class TQuickComboBox;
class TQuickListBox;
class TSequencer;
class TTrackClip;
class TTrackMaster;

class TAForm_ComposeClip : public QWidget {
  Q_OBJECT
 public:
  // Loads the last state ("CurrentState.fx1" of the compose folder) or one default part.
  explicit TAForm_ComposeClip(QWidget* parent = nullptr);
  // Saves the state; the parts then write their globals and last groove.
  ~TAForm_ComposeClip() override;

  std::unique_ptr<TComposeParts> Parts;
  TSequencer* Sequencer = nullptr;
  // The clip being composed: set by the arrangement, cleared whenever a clip is freed.
  TTrackClip* Clip = nullptr;
  // While above 0, control changes are not stored.
  int32_t UpdateLock = 0;

  // The current part and the globals into the controls; the caption.
  void Refresh();
  // grooveSource: "" a new groove, "last" the previous one, else a ".cgv" file.
  // True when the clip was composed (one undo step "Compose Clip").
  bool ComposeClip(const std::string& grooveSource);
  void ForgetClip() { Clip = nullptr; }
  // The part the list's index names, or null.
  TComposePart* CurrentPart() const;
  // Centres the window in the available area of the screen its owner (or the
  // primary screen) shows, shrunk to fit.
  void CentreOnScreen();

  // Handlers, as the controls and menus call them.
  void aeRootKeyChange(QObject* sender);
  void aeKeyAddChange();
  void lbPartsClick();
  void QuickButton03Click();  // "&Compose"
  void QuickButton02Click();  // "Presets"
  void QuickButton01Click();  // "Menu"
  void QuickButton5Click();   // "+"
  void QuickButton6Click();   // "-"
  void QuickButton7Click();   // "<"
  void QuickButton8Click();   // ">"
  void MoveCurrentPart(void (TComposePart::*move)());
  void QuickButton9Click();   // "++"
  void miComposeClick();
  void miComposeWithLastClick();
  void SavePreset1Click();
  void LoadPreset1Click();
  void SaveGroovePreset1Click();
  void ResetGlobals1Click();
  void ResetSteps2Click();  // "Reset Each Part"
  void ResetSteps1Click();  // "Set Defaults"
  void Close1Click();
  void Help1Click();

  // Controls (named as the handlers and tests know them).
  TQuickButton* QuickButton03 = nullptr;
  TQuickButton* QuickButton02 = nullptr;
  TQuickButton* QuickButton01 = nullptr;
  TQuickButton* QuickButton5 = nullptr;
  TQuickButton* QuickButton6 = nullptr;
  TQuickButton* QuickButton7 = nullptr;
  TQuickButton* QuickButton8 = nullptr;
  TQuickButton* QuickButton9 = nullptr;
  TQuickListBox* lbParts = nullptr;
  QTabWidget* pcPages = nullptr;

  TAudioEdit* aeRootKey = nullptr;
  TAudioEdit* aeKeyRange = nullptr;
  TQuickComboBox* cmChords = nullptr;
  TAudioEdit* aeChordChance = nullptr;
  TQuickCheckBox* cbxDiatonic = nullptr;
  TAudioEdit* aeDiatonicChance = nullptr;
  TAudioEdit* aeNumSteps = nullptr;
  TQuickComboBox* cmStepLEn = nullptr;
  TAudioEdit* aeRootLen = nullptr;
  TAudioEdit* aeLenRange = nullptr;
  TQuickCheckBox* cbxAllowOverlap = nullptr;
  TAudioEdit* aeOffChance = nullptr;
  TAudioEdit* aeTieChance = nullptr;
  TAudioEdit* aeRootVel = nullptr;
  TAudioEdit* aeVelRange = nullptr;
  TAudioEdit* aeFollowFromStep = nullptr;
  TAudioEdit* aeFollowForSteps = nullptr;
  TAudioEdit* aeFollowChance = nullptr;
  TAudioEdit* aeFollowPitchChance = nullptr;
  TAudioEdit* aeFollowVelChance = nullptr;
  TAudioEdit* aeFollowOffTieChance = nullptr;
  TAudioEdit* aeFollowlenChance = nullptr;
  TQuickCheckBox* cbxFollowAllSteps = nullptr;
  TAudioEdit* aeFollowSkip = nullptr;
  TAudioEdit* aeFollowCCChance = nullptr;
  TAudioEdit* aeFollowHumanizeChance = nullptr;
  TAudioEdit* aeFollowStrumChance = nullptr;
  TQuickComboBox* cmHumanizeMode = nullptr;
  TAudioEdit* aeHumanizeChance = nullptr;
  TAudioEdit* aeHumanizeRange = nullptr;
  TAudioEdit* aeStrumChance = nullptr;
  TQuickComboBox* cmStrumChord = nullptr;
  TAudioEdit* aeStrumSpace = nullptr;
  TAudioEdit* aeStrumSpaceRange = nullptr;
  TAudioEdit* aeStrumItems = nullptr;
  TAudioEdit* aeStrumItemsRange = nullptr;
  TAudioEdit* aeStrumDiatonicChance = nullptr;
  TAudioEdit* aeStrumDownChance = nullptr;
  TAudioEdit* aeKeyAdd = nullptr;
  TAudioEdit* aeGRepeat = nullptr;
  TQuickComboBox* cmGKeySig = nullptr;
  TAudioEdit* aeGCCPrecision = nullptr;
  TAudioEdit* aeGGrooveChance = nullptr;

  // One lane page's controls, by the tags 200..216 of its fields.
  struct TLaneControls {
    QWidget* Page = nullptr;
    TQuickComboBox* CCKind = nullptr;     // 200
    TAudioEdit* CCNumber = nullptr;       // 201
    TQuickComboBox* CCMode = nullptr;     // 202
    TQuickComboBox* StepMode = nullptr;   // 203
    TAudioEdit* Center = nullptr;         // 204
    TAudioEdit* MinLevel = nullptr;       // 205
    TAudioEdit* MaxLevel = nullptr;       // 206
    TQuickCheckBox* ResetToCenter = nullptr;  // 207
    TAudioEdit* CCChance = nullptr;       // 208
    TAudioEdit* ModPhase = nullptr;       // 209
    TAudioEdit* ModChance = nullptr;      // 210
    TAudioEdit* ModSpeed = nullptr;       // 211
    TQuickComboBox* ModKind = nullptr;    // 212
    TQuickCheckBox* AllowOffs = nullptr;  // 213
    TAudioEdit* LenAmount = nullptr;      // 214
    TAudioEdit* LenRange = nullptr;       // 215
    TAudioEdit* ModSpeedRange = nullptr;  // 216
  };
  std::array<TLaneControls, kComposeLaneCount> Lanes;

  QMenu* pmMenu = nullptr;
  QMenu* pmPresets = nullptr;
  QMenu* pmCompose = nullptr;
  QMenu* pmGroovePresets = nullptr;  // "Compose with groove preset"
  QAction* miCompose = nullptr;
  QAction* miComposeWithLast = nullptr;
  QAction* miComposeWithPreset = nullptr;
  QAction* miSaveGroovePreset = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void BuildBasicPage(QWidget* page);
  void BuildStrumPage(QWidget* page);
  void BuildLanePage(QWidget* page, int lane);
  QWidget* BuildGlobals();
  void BuildMenus();
  TAudioEdit* PartEdit(QWidget* parent, const char* name, int tag, int min, int max,
                       TAudioEditKind kind = aekInteger);
  TQuickComboBox* PartCombo(QWidget* parent, const char* name, int tag);
  TQuickCheckBox* PartCheck(QWidget* parent, const char* name, const QString& caption, int tag);
  void ShowPart(const TComposePart& part);
  void ShowGlobals();
  void RefillList();
  std::string ClipCaption() const;
  // The value of a part or lane control by its tag into one part.
  void StoreValue(TComposePart& part, int tag, int value, int lane);
  bool PartsCommandAllowed() const { return UpdateLock <= 0 && CurrentPart() != nullptr; }
  // Clip is still a clip of the song (not freed behind the window's back).
  bool ClipStillThere() const;
  bool Centred_ = false;
};

// Gives the track master its composer: its "Select In Composer" and
// "Compose With ..." commands reach a window made on first use and kept with
// the track master (freed with it); every clip freed in its tree makes the
// window forget its clip. sequencer is the song the window composes in.
void InstallComposeClipWindow(TTrackMaster& master, TSequencer* sequencer);
// The track master's composer window, or null before its first use.
TAForm_ComposeClip* ComposeClipWindowOf(const TTrackMaster& master);
