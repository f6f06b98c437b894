#pragma once
// The harmonizer: how many notes harmonize adds to each note, at which
// intervals, whether they move into the key and whether the event limiter is
// asked first, with named presets. The controls edit a harmony preset record
// (the parameters at its offset 65); bytes past the parameters stay untouched.

#include <memory>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/HarmonyPresets.h"

class QComboBox;
class TAudioEdit;
class TPresetBar;
class TQuickCheckBox;

class TAForm_Harmony : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_Harmony();
  ~TAForm_Harmony() override;
  // Shows the record's parameters (not its name).
  void WriteToControls(const THarmonyPresetRecord& r);
  // The trimmed box text as the name, the parameters from the controls.
  void ReadFromControls(THarmonyPresetRecord& r) const;
  // Loads the presets of the folder into the box.
  void InitDialog();
  void PresetChanged();
  void SavePreset();
  void DeletePreset();

  THarmonyPresetRecord Result;
  std::unique_ptr<TPresetBar> Presets;
  QComboBox* cmbxPresets;
  QPushButton* btnSaveNoteTable;
  QPushButton* btnDeleteNoteTable;
  TAudioEdit* aeNumberToAdd;
  TQuickCheckBox* cbxDiatonic;
  TQuickCheckBox* cbxLimited;
  TAudioEdit* aeVal[7];

 protected:
  // Writes every preset as its file, then takes the controls into Result.
  bool AcceptOk() override;
};

extern TAForm_Harmony* AForm_Harmony;
bool ExecHarmonyDialog(THarmonyParams& params);
