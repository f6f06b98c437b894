#pragma once
// The quantize settings (grid, strength, swing, sensitivity, what to move,
// limiter) and their named presets. The dialog works on a preset record; the
// settings travel at its offset 66 and come back whole, reserved bytes included.

#include <functional>
#include <memory>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class QComboBox;
class QLabel;
class QSlider;
class TAudioEdit;
class TPresetBar;
class TQuickCheckBox;

class TAForm_Quantize : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_Quantize(int32_t tpqn);
  ~TAForm_Quantize() override;
  void LoadRecord(const TQuantizePresetRecord& r);
  void StoreRecord(TQuantizePresetRecord& r) const;
  void PresetChanged();
  void SavePreset();
  void DeletePreset();
  void ChooseResolution();

  TQuantizePresetRecord Work;
  int32_t Tpqn;
  std::unique_ptr<TPresetBar> Presets;
  QComboBox* cmbxPresets;
  QPushButton* btnSaveNoteTable;
  QPushButton* btnDeleteNoteTable;
  QPushButton* btnSnap;
  TAudioEdit* aeResolution;
  TAudioEdit* aeOffSet;
  QSlider* tbStrength;
  QSlider* tbSwing;
  QSlider* tbSensitivity;
  QLabel* lblStrength;
  QLabel* lblSwing;
  QLabel* lblSensitivity;
  TQuickCheckBox* cbxStartTimes;
  TQuickCheckBox* cbxDurations;
  TQuickCheckBox* cbxLimited;

 protected:
  // Writes every preset, then takes the controls into the working record.
  bool AcceptOk() override;
};

extern TAForm_Quantize* AForm_Quantize;
bool ExecQuantizeDialog(int32_t tpqn, TQuantizeSettings& v);

// The snap resolution chooser the "..." button runs (resolution in and out,
// the song's ticks per quarter note); without one the button is disabled.
using TSnapRangeChooser = std::function<bool(int32_t tpqn, int32_t& resolution)>;
void SetQuantizeSnapRangeChooser(TSnapRangeChooser chooser);
