#pragma once
// The audio record settings dialog over the program-wide record settings:
// default source, file format and names, the folder and three switches.

#include "dialogs/gui/DialogConventions.h"
#include "song/RecordSettings.h"

class QComboBox;
class QLineEdit;
class TQuickCheckBox;

class TfrmRecordOptions : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmRecordOptions();
  // Rebuilds the sources, clamps the source index, shows the settings.
  void LoadOptions();
  void FillSources();
  void UpdateLatencyOption();
  void ChooseFolder();

  // Set by a creator whose synth holds a sound-in card.
  bool SoundInPresent = false;

  QComboBox* cmbxAudioSource;
  QComboBox* cmbxChannels;
  QComboBox* cmbxBits;
  QComboBox* cmbxPrefixType;
  QLineEdit* edtFilenamePrefix;
  QLineEdit* edtFolder;
  TQuickCheckBox* cbxResetRecordSource;
  TQuickCheckBox* cbxNormalize;
  TQuickCheckBox* cbxAdjustPluginLatency;
  QPushButton* QuickButtonChooseRecordFolder;

 protected:
  // "Record": a folder that cannot be made is reported and the dialog stays open.
  bool AcceptOk() override;

 private:
  TXRecordSources Sources_;
};

extern TfrmRecordOptions* frmRecordOptions;
// From the main window's menu: no sound-in card is looked for, so the latency box stays hidden.
bool ExecRecordSettingsDialog();
