#pragma once
// The "Compose Riff" dialog: the settings from which the envelope editor
// builds a rhythmic envelope, with named presets (".epc" INI files) and the
// last used settings kept as "Current Settings". GUI thread only.

#include <QDialog>

#include <string>
#include <vector>

#include "dsp/envelopes/MultiPointEnvelope.h"

class QLabel;
class QSlider;
class TQuickButton;
class TQuickCheckBox;
class TQuickComboBox;
class TXPTrackbar;

class TfrmMPERiff : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMPERiff(QWidget* owner = nullptr);

  // Fills the lists, sets the defaults and loads "Current Settings".
  void Prepare();
  void SetDefaults();
  void UpdateLabels();
  void FillPresetList();
  void LoadPreset(const std::string& name);
  void SavePreset(const std::string& name);
  void DeletePreset(const std::string& name);
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() { --UpdateCount; }
  int32_t BeatLength() const;
  TMultiPointRiffSettings Settings() const;

  // The preset folder below the data root, with trailing "/".
  static std::string PresetFolder();
  // A typed preset name as a file name: blanks trimmed, path characters
  // replaced; empty when nothing is left.
  static std::string PresetFileTitle(const std::string& name);

  int32_t UpdateCount = 0;

  // The controls by their names, for the owner and the tests.
  TXPTrackbar* TrackBar(const char* name) const;
  TQuickComboBox* cmbxPresets = nullptr;
  TQuickComboBox* cmbxFixed = nullptr;
  TQuickComboBox* cmbxRange = nullptr;
  TQuickComboBox* cmbxEmphasize = nullptr;
  TQuickComboBox* cmbxEmphasizeOffset = nullptr;
  TQuickCheckBox* cbxSigned = nullptr;
  TQuickCheckBox* cbxSynchTempo = nullptr;
  TQuickCheckBox* cbxLoop = nullptr;
  TQuickButton* QuickButtonX1 = nullptr;  // Save
  TQuickButton* QuickButtonX2 = nullptr;  // Del
  TQuickButton* QuickButton3 = nullptr;   // Defaults
  TQuickButton* QuickButton1 = nullptr;   // Ok
  TQuickButton* QuickButton2 = nullptr;   // Cancel

 private:
  struct TBar {
    const char* Name;
    const char* Caption;
    int Min, Max, Default;
    TXPTrackbar* Bar;
    QLabel* Value;
  };
  void Changed();
  std::vector<TBar> Bars_;
};

// The window of the riff settings ComposeRiff asks: opens on "Current Settings"
// (the fields' values on entry are not shown); true on OK with its settings.
bool ExecMultiPointRiffDialog(TMultiPointRiffSettings& settings, QWidget* parent);
