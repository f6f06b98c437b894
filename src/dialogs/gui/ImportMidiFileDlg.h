#pragma once
// "Convert Midi File": after a MIDI file is read, how its tracks are played
// (one multi-channel card, a sampler card per track, or the external MIDI
// ports) and with which General MIDI SoundFont. Shows and fills
// TImportMidiFields; the remembered answers are written on OK only.

#include <cstdint>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "rack/MidiImportToCards.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QSpinBox;

class TfrmImportMidiFile : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmImportMidiFile();

  // Shows the answers without re-evaluating the options on each change.
  void Load(const TMidiToCardsOptions& options);
  TMidiToCardsOptions Answers() const;
  // The options group for modes 0 and 1.
  void UpdateOptions();
  void DefaultsClick();
  void BrowseClick();
  void RecentClick();
  void HintClick();

  QComboBox* cmbxHow;
  QGroupBox* gbOptions;
  QLineEdit* InstrBank;
  QSpinBox* aeDrumChannel;
  QCheckBox *cbxIncludeBlank, *cbxConnect, *cbxClearSynth, *cbxNoClearSampler, *cbxNoRecreateMT, *cbxRemoveSystemCC;
  // The removal acts on what the search moved into a card: enabled with the search only.
  QCheckBox *cbxSearchPatches, *cbxRemoveProgramChange;
  QPushButton *Button1, *QuickButton2, *QuickButton1, *Button5;
  QMenu* pmRecent;

 protected:
  bool AcceptOk() override;

 private:
  int32_t Updating_ = 0;
};

extern TfrmImportMidiFile* frmImportMidiFile;

// The dialog on its fields: true on OK with the answers as the user left them.
bool ExecImportMidiFileDialog(TImportMidiFields& fields);
