#pragma once
// The sound engine's setup dialogs: the central sound setup, engine options,
// MIDI setup, the DirectSound and default driver setups and the ASIO setup.
// All are modal forms on TQuickForm; tests drive their load and OK steps directly.

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <string>

#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickForm.h"

class TSPSoundEngine;
class TSPRtMidiDriver;
class TSPDirectSoundDriver;
class TSPASIODriver;
class QEventLoop;

enum class TModalResult { None, Ok, Cancel };

// A TQuickForm that can run modally and remembers how it was closed.
class TModalQuickForm : public TQuickForm {
  Q_OBJECT
 public:
  TModalQuickForm(QWidget* owner, const std::string& prefix, const std::string& caption, int helpContext);
  TModalQuickForm(QWidget* owner, const std::string& caption, int helpContext);
  TModalResult ShowModal();
  void CloseWith(TModalResult r);
  TModalResult Result() const { return Result_; }
  int HelpContext;

 protected:
  void closeEvent(QCloseEvent*) override;
  QPushButton* AddButton(QLayout* row, const QString& text, const std::function<void()>& click);
  void Help();

 private:
  TModalResult Result_ = TModalResult::None;
  QEventLoop* Loop_ = nullptr;
};

class TAForm_SoundSetup : public TModalQuickForm {
  Q_OBJECT
 public:
  TAForm_SoundSetup(TSPSoundEngine& engine, QWidget* owner = nullptr);
  void Load();
  void rgAudioDriverClick();
  void btnDriverSetupClick();
  void btnMIDIsetupClick();
  void btnOtherClick();
  void btnResetClick();
  void btnOkClick();

  TQuickComboBox* cbxAudioDriver;
  QPushButton *btnDriverSetup, *btnMIDIsetup, *btnOtherOptions, *btnOK, *btnHelp, *btnReset;

 private:
  TSPSoundEngine& Engine_;
  int Loading_ = 0;
};

class TAForm_EngineOptions : public TModalQuickForm {
  Q_OBJECT
 public:
  explicit TAForm_EngineOptions(QWidget* owner = nullptr);
  void LoadFrom(TSPSoundEngine& engine);
  void StoreTo(TSPSoundEngine& engine);
  void tbDitherDepthChange();

  QSpinBox *aeTimerInterval, *aeTimerResolution;
  TQuickCheckBox *cbxDitherData, *cbxQuantizeData, *cbxAudioEnabled, *cbxMidiEnabled, *cbxOPenInputFirst, *CheckBox2,
      *cbxShowSetupAfterCrash;
  TQuickTrackBar* tbDitherDepth;
  QLabel* lblDitherDepth;
};

class TAForm_MidiSetup : public TModalQuickForm {
  Q_OBJECT
 public:
  TAForm_MidiSetup(TSPRtMidiDriver& driver, QWidget* owner = nullptr);
  void Load();
  // False when the user chose to stay in the dialog.
  bool OkClick();

  TQuickListBox *MidiInLB, *MidiOutLB;

 private:
  TSPRtMidiDriver& Driver_;
};

// The DirectSound kind's dialog (PulseAudio) and the default kind's (ALSA).
class TAForm_DirectSound : public TModalQuickForm {
  Q_OBJECT
 public:
  TAForm_DirectSound(TSPDirectSoundDriver& driver, QWidget* owner = nullptr);
  void Load();
  void ApplyOutputClamp();
  void ApplyInputClamp();
  void UpdateLabels();
  bool OkClick();

  TQuickListBox *lbOutput, *lbInput;
  TQuickTrackBar *tbBufCount, *tbBufSize, *tbLatencyBuffers;
  QLabel *lblLatency, *lblBufferDuration, *lblBufferSize, *lblBufferLength;
  TQuickCheckBox* cbxExclusive;
  QSpinBox *aeTimerInterval, *aeTimerResolution, *aeInTimerInterval, *aeInTimerResolution;
  TQuickComboBox *cbxOutputRate, *cbOutBits, *cbxInputRate, *cbInBitrate, *cbChannels;
  QSpinBox *aeInBufCount, *aeInBufSize, *aeInLatencyBuffers;
  QLabel *lblInBufferSize, *lblInBufferDuration, *lblInputLatency, *lblInBufferLength;

 private:
  TSPDirectSoundDriver& Driver_;
  int Loading_ = 0;
};

class TAForm_DefaultSoundSetup : public TModalQuickForm {
  Q_OBJECT
 public:
  TAForm_DefaultSoundSetup(TSPDirectSoundDriver& driver, QWidget* owner = nullptr);
  void Load();
  void Changed();
  bool OkClick();

  TQuickComboBox *cmbxOutputRate, *cmBufSize, *cmbxInputRate, *cmInBufSize;
  TQuickTrackBar *tbLatencyBuffers, *tbBufCount, *tbInLatencyBuffers, *tbInBufCount;
  QLabel *lblLatency, *lblOutBufCount, *lblBufferDuration, *lblBufferSize, *lblBufferLength;
  QLabel *lblInLatency, *lblInBufCount, *lblInBufferDuration, *lblInBufferSize, *lblInBufferLength;

 private:
  TSPDirectSoundDriver& Driver_;
  int Loading_ = 0;
};

class TAForm_ASIOSetup : public TModalQuickForm {
  Q_OBJECT
 public:
  TAForm_ASIOSetup(TSPASIODriver& driver, QWidget* owner = nullptr);
  void Load();
  void UpdateForm();
  void ComboBoxASIOdriversChange();
  void ButtonOKClick();

  TQuickComboBox* ComboBoxASIOdrivers;
  QLabel *lblName, *lblVersion, *lblInputChannels, *lblOutputChannels, *lblOutputLatency;
  TQuickListBox *ListBoxRates, *ListBoxInp, *ListBoxOutp, *lbBuffers;
  QPushButton* ButtonSetup;

 private:
  TSPASIODriver& Driver_;
  int Loading_ = 0;
};

// "Latency :- 399 ms" style labels and the clamp rule shared by both dialogs.
int32_t ClampLatencyLocks(int32_t latency, int32_t lockCount);

// Installs the dialogs into the engine and its drivers (GUI start-up).
void InstallSoundSetupDialogs();
// A help topic opener for the dialogs' Help buttons (context number).
void SetSoundDialogHelp(std::function<void(int)> help);
