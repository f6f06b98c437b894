#pragma once
// The wave editor's record dialog (source and sample format) and its stop
// dialog (how the take enters the file). The launchers run under the names
// of audio/WaveRecordDialogs.h.

#include "audio/WaveRecordDialogs.h"
#include "dialogs/gui/DialogConventions.h"

class QComboBox;
class TQuickCheckBox;
class TQuickRadioGroup;

class TModalForm_WaveRecording : public TSeqDialog {
  Q_OBJECT
 public:
  TModalForm_WaveRecording();
  // Fields in: "Sources" (rows by newline), "SourcesEnabled", "Source", "Channels", "Bits", "Normalize".
  void LoadRecordingSettings(const TWaveRecordingFields& f);
  void StoreChoices(TWaveRecordingFields& f) const;

  QComboBox *cmbxAudioSource, *cmbxChannels, *cmbxBits;
  TQuickCheckBox* cbxNormalize;  // hidden
  QPushButton *btnRecord, *btnCancel2, *btnHelp2;
};

class TfrmStopRecord : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmStopRecord();
  // Fields in and out: "Normalize", "Mode" (0 insert, 1 replace, 2 mix).
  void Load(const TWaveStopRecordFields& f);
  void StoreChoices(TWaveStopRecordFields& f) const;

  TQuickCheckBox* cbxNormalize;
  TQuickRadioGroup* rgMode;
  TQuickCheckBox* cbxReplace;  // hidden
};

bool ExecWaveRecordingDialog(TWaveRecordingFields& fields);
bool ExecStopRecordDialog(TWaveStopRecordFields& fields);
