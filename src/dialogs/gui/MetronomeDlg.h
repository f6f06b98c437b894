#pragma once
// The metronome dialog: when the metronome sounds, its count-in and accent,
// the MIDI note or the click wave with its speed and volume. "Apply" and
// "Put Defaults" change the metronome at once, even when the dialog is then
// cancelled.

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/MetronomeSettings.h"

class QLabel;
class QLineEdit;
class QSlider;
class TAudioEdit;
class TMetronome;
class TQuickCheckBox;
class TSequencer;

class TAForm_Metronome : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_Metronome();
  void ShowMetronome(const TMetronome& m);
  void ShowSettings(const TMetronomeSettings& s);
  TMetronomeSettings Settings() const;
  void StoreMetronome(TMetronome& m) const;
  void ShowWaveLabels();
  void PutDefaults();
  void ChooseWave();
  void ResetWave();
  void Apply();

  TSequencer* Sequencer = nullptr;
  TMetronome* Metronome = nullptr;
  bool WaveChanged = false;

  QLineEdit* edtwaveFilename;
  TAudioEdit* aeCountRecord;
  TAudioEdit* aeCountPlay;
  TAudioEdit* aeAccentEvery;
  TAudioEdit* aeDuration;
  TAudioEdit* aeNote;
  TAudioEdit* aeChannel;
  TAudioEdit* aePort;
  TAudioEdit* aeVelocity;
  QSlider* tbWaveSpeed;
  QSlider* tbWaveVolume;
  QLabel* lblSpeed;
  QLabel* lblVolume;
  TQuickCheckBox* cbxUseMIDI;
  TQuickCheckBox* cbxRecording;
  TQuickCheckBox* cbxPlayBack;
  TQuickCheckBox* cbxAccent;
  TQuickCheckBox* cbxDoCountPlay;
  TQuickCheckBox* cbxDoCountRecord;
  TQuickCheckBox* cbxalwaysOn;
  QPushButton* btnPutDefaults;
  QPushButton* btnCustomWave;
  QPushButton* btnResetWave;
  QPushButton* btnApply;
};

extern TAForm_Metronome* AForm_Metronome;
// Modal on the sequencer's metronome; on OK stores the controls and applies
// them with the click reloaded. True on OK.
bool ExecMetronomeDlg(TSequencer& seq);
