/*
 * Shows the metronome's settings in one dialog and writes them back as a whole TMetronomeSettings.
 * ShowSettings fills the controls and Settings reads them, so the two must cover the same fields.
 * Put Defaults and Apply work on the metronome while the dialog is still open, whereas the wave
 * buttons touch only the controls. WaveChanged carries the need to reload the click from those
 * buttons to the next Apply. The launcher must set the Sequencer and Metronome pointers first,
 * since the buttons act through them.
 */
#include "dialogs/gui/MetronomeDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "audio/SampleConvert.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogControls.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerPosition.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_Metronome* AForm_Metronome = nullptr;

namespace {

TAudioEdit* RangedEdit(QWidget* parent, const char* name, TAudioEditKind kind, int lo, int hi) {
  TAudioEdit* e = MakeValueEdit(parent, name, kind);
  e->SetMinValue(lo);
  e->SetMaxValue(hi);
  return e;
}

QSlider* WaveBar(QWidget* parent, const char* name, int lo, int hi) {
  auto* t = new QSlider(Qt::Horizontal, parent);
  t->setObjectName(name);
  t->setRange(lo, hi);
  return t;
}

// Rounds to the nearest whole number, halves away from zero. A value held as 3.9999 gives 4, where
// a plain cast would cut it to 3.
int Rounded(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

TAForm_Metronome::TAForm_Metronome() : TSeqDialog("004", "Metronome", 1041) {
  setObjectName("AForm_Metronome");
  auto* v = new QVBoxLayout(this);
  cbxRecording = MakeCheckBox(this, "cbxRecording", "Metronome On For Recording");
  cbxPlayBack = MakeCheckBox(this, "cbxPlayBack", "Metronome On For Playback");
  cbxalwaysOn = MakeCheckBox(this, "cbxalwaysOn", "Metronome On When Not Playing");
  for (QWidget* w : {static_cast<QWidget*>(cbxRecording), static_cast<QWidget*>(cbxPlayBack),
                     static_cast<QWidget*>(cbxalwaysOn)})
    v->addWidget(w);

  auto* counts = new QGridLayout();
  cbxDoCountRecord = MakeCheckBox(this, "cbxDoCountRecord", "Count In For Recording");
  aeCountRecord = RangedEdit(this, "aeCountRecord", aekInteger, 0, 1024);
  cbxDoCountPlay = MakeCheckBox(this, "cbxDoCountPlay", "Count In For Playback");
  aeCountPlay = RangedEdit(this, "aeCountPlay", aekInteger, 0, 1024);
  cbxAccent = MakeCheckBox(this, "cbxAccent", "Accent Every X Beats");
  aeAccentEvery = RangedEdit(this, "aeAccentEvery", aekInteger, 0, 1024);
  counts->addWidget(cbxDoCountRecord, 0, 0);
  counts->addWidget(aeCountRecord, 0, 1);
  counts->addWidget(cbxDoCountPlay, 1, 0);
  counts->addWidget(aeCountPlay, 1, 1);
  counts->addWidget(cbxAccent, 2, 0);
  counts->addWidget(aeAccentEvery, 2, 1);
  v->addLayout(counts);

  auto* midi = new QGroupBox("MIDI Note Setting", this);
  auto* mv = new QVBoxLayout(midi);
  cbxUseMIDI = MakeCheckBox(midi, "cbxUseMIDI", "Use MIDI Note Instead Of Metronome Wave");
  mv->addWidget(cbxUseMIDI);
  auto* mg = new QGridLayout();
  aeNote = RangedEdit(midi, "aeNote", aekNote, -24, 127);
  // Channel and port are shown from 1 to 16 and go into the settings with the same numbers, so a
  // conversion to a count from 0 does not belong in this dialog.
  aeChannel = RangedEdit(midi, "aeChannel", aekInteger, 1, 16);
  aePort = RangedEdit(midi, "aePort", aekInteger, 1, 16);
  aeVelocity = RangedEdit(midi, "aeVelocity", aekInteger, 0, 127);
  aeDuration = RangedEdit(midi, "aeDuration", aekInteger, 1, 500);
  AddLabelledRow(mg, "Note", aeNote);
  AddLabelledRow(mg, "Channel", aeChannel);
  AddLabelledRow(mg, "Port", aePort);
  AddLabelledRow(mg, "Velocity", aeVelocity);
  AddLabelledRow(mg, "Duration", aeDuration);
  mv->addLayout(mg);
  v->addWidget(midi);

  auto* wave = new QGroupBox("Metronome Wave File", this);
  auto* wv = new QVBoxLayout(wave);
  edtwaveFilename = MakeTextEdit(wave, "edtwaveFilename");
  // Typing would change the path without setting WaveChanged. The two buttons below set both.
  edtwaveFilename->setReadOnly(true);
  wv->addWidget(edtwaveFilename);
  auto* wb = new QHBoxLayout();
  btnCustomWave = new QPushButton("Custom Metronome Wave...", wave);
  // The object names of the four push buttons made here differ from their members, so a lookup by
  // name has to use QuickButton1 to QuickButton4.
  btnCustomWave->setObjectName("QuickButton2");
  btnResetWave = new QPushButton("Reset To Normal Wave", wave);
  btnResetWave->setObjectName("QuickButton3");
  wb->addWidget(btnCustomWave);
  wb->addWidget(btnResetWave);
  wv->addLayout(wb);
  auto* wg = new QGridLayout();
  // Both sliders count in hundredths: speed runs from 0.01 to 4.00 and volume from 0.01 to 2.00.
  // Starting at 1 keeps either from reaching zero.
  tbWaveSpeed = WaveBar(wave, "tbWaveSpeed", 1, 400);
  tbWaveVolume = WaveBar(wave, "tbWaveVolume", 1, 200);
  lblSpeed = new QLabel(wave);
  lblSpeed->setObjectName("lblSpeed");
  lblVolume = new QLabel(wave);
  lblVolume->setObjectName("lblVolume");
  wg->addWidget(new QLabel("Speed", wave), 0, 0);
  wg->addWidget(tbWaveSpeed, 0, 1);
  wg->addWidget(lblSpeed, 0, 2);
  wg->addWidget(new QLabel("Volume", wave), 1, 0);
  wg->addWidget(tbWaveVolume, 1, 1);
  wg->addWidget(lblVolume, 1, 2);
  wv->addLayout(wg);
  v->addWidget(wave);

  auto* extra = new QHBoxLayout();
  btnPutDefaults = new QPushButton("Put Defaults", this);
  btnPutDefaults->setObjectName("QuickButton1");
  btnApply = new QPushButton("Apply", this);
  btnApply->setObjectName("QuickButton4");
  extra->addWidget(btnPutDefaults);
  extra->addWidget(btnApply);
  v->addLayout(extra);
  AddButtonRow(v);

  connect(tbWaveSpeed, &QSlider::valueChanged, this, [this] { ShowWaveLabels(); });
  connect(tbWaveVolume, &QSlider::valueChanged, this, [this] { ShowWaveLabels(); });
  connect(btnPutDefaults, &QPushButton::clicked, this, [this] { PutDefaults(); });
  connect(btnCustomWave, &QPushButton::clicked, this, [this] { ChooseWave(); });
  connect(btnResetWave, &QPushButton::clicked, this, [this] { ResetWave(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
}

void TAForm_Metronome::ShowMetronome(const TMetronome& m) { ShowSettings(ReadMetronomeSettings(m)); }

// Fills the controls only; neither the metronome nor WaveChanged is touched. The sliders clamp to
// their range, so a stored speed of 500 would show as 400 and be read back as 400.
void TAForm_Metronome::ShowSettings(const TMetronomeSettings& s) {
  edtwaveFilename->setText(QString::fromStdString(s.WaveFile));
  aeCountRecord->SetValue(s.CountInRecordBeats);
  aeCountPlay->SetValue(s.CountInPlayBeats);
  aeAccentEvery->SetValue(s.AccentEvery);
  aeDuration->SetValue(s.NoteDuration);
  tbWaveSpeed->setValue(s.WaveSpeed);
  tbWaveVolume->setValue(s.WaveVolume);
  aeNote->SetValue(s.Note);
  aeChannel->SetValue(s.Channel);
  aePort->SetValue(s.Port);
  aeVelocity->SetValue(s.Velocity);
  cbxUseMIDI->setChecked(s.UseMidi);
  cbxRecording->setChecked(s.OnForRecording);
  cbxPlayBack->setChecked(s.OnForPlayback);
  cbxAccent->setChecked(s.Accent);
  cbxDoCountPlay->setChecked(s.CountInPlay);
  cbxDoCountRecord->setChecked(s.CountInRecord);
  cbxalwaysOn->setChecked(s.AlwaysOn);
  // A slider sends valueChanged only when its value differs. If the stored speed is 1, where the
  // slider already stands at first, no signal comes and the label would stay blank without this
  // call.
  ShowWaveLabels();
}

// Takes its values from the controls as they stand now, applied or not. The value edits return
// floating-point numbers, hence the rounding; the sliders already hold whole ones.
TMetronomeSettings TAForm_Metronome::Settings() const {
  TMetronomeSettings s;
  s.WaveFile = edtwaveFilename->text().trimmed().toStdString();
  s.CountInRecordBeats = Rounded(aeCountRecord->Value());
  s.CountInPlayBeats = Rounded(aeCountPlay->Value());
  s.AccentEvery = Rounded(aeAccentEvery->Value());
  s.NoteDuration = Rounded(aeDuration->Value());
  s.WaveSpeed = tbWaveSpeed->value();
  s.WaveVolume = tbWaveVolume->value();
  s.Note = Rounded(aeNote->Value());
  s.Channel = Rounded(aeChannel->Value());
  s.Port = Rounded(aePort->Value());
  s.Velocity = Rounded(aeVelocity->Value());
  s.UseMidi = cbxUseMIDI->isChecked();
  s.OnForRecording = cbxRecording->isChecked();
  s.OnForPlayback = cbxPlayBack->isChecked();
  s.Accent = cbxAccent->isChecked();
  s.CountInPlay = cbxDoCountPlay->isChecked();
  s.CountInRecord = cbxDoCountRecord->isChecked();
  s.AlwaysOn = cbxalwaysOn->isChecked();
  return s;
}

void TAForm_Metronome::StoreMetronome(TMetronome& m) const { StoreMetronomeSettings(m, Settings()); }

void TAForm_Metronome::ShowWaveLabels() {
  // Dividing by 100.0 keeps the fraction, so a slider at 150 shows as 1.50.
  lblSpeed->setText(QString::asprintf("%.2f", tbWaveSpeed->value() / 100.0));
  lblVolume->setText(QString::asprintf("%.2f", tbWaveVolume->value() / 100.0));
}

// The metronome is changed first and the controls are then reread from it, so the default values
// are kept in one place. ApplyMetronomeToSynth is not called here; WaveChanged makes the next
// Apply ask for the click again.
void TAForm_Metronome::PutDefaults() {
  if (!Metronome) return;
  PutMetronomeDefaults(*Metronome);
  ShowMetronome(*Metronome);
  WaveChanged = true;
}

void TAForm_Metronome::ChooseWave() {
  // file goes in as the folder last used, or the program folder when none is stored, and comes out
  // as the chosen file.
  std::string file = ReadGlobalString("PATHS", "WAVE", ProgramFolderFromEnvironment());
  if (!Ui().OpenFileDialog("Metronome Wave...", AudioFileFilter(), file)) return;
  std::error_code ec;
  // The error_code form does not throw. A name that is no regular file ends the call with path,
  // folder setting and WaveChanged as they were.
  if (!std::filesystem::is_regular_file(file, ec)) return;
  // Only the folder is remembered: /music/clicks/tick.wav stores /music/clicks for the next time.
  WriteGlobalString("PATHS", "WAVE", std::filesystem::path(file).parent_path().string());
  edtwaveFilename->setText(QString::fromStdString(file));
  WaveChanged = true;
}

// Only the shown path is cleared; the metronome keeps its file until Apply or OK stores the
// controls.
void TAForm_Metronome::ResetWave() {
  edtwaveFilename->clear();
  WaveChanged = true;
}

void TAForm_Metronome::Apply() {
  if (!Metronome) return;
  // Storing comes first because ApplyMetronomeToSynth is given the sequencer and not the controls.
  // Without a sequencer the settings are still stored.
  StoreMetronome(*Metronome);
  if (Sequencer) ApplyMetronomeToSynth(*Sequencer, WaveChanged);
  // Cleared so that a further Apply with the same wave does not ask for the reload again.
  WaveChanged = false;
}

bool ExecMetronomeDlg(TSequencer& seq) {
  // A sequencer without a metronome opens no dialog and reports false, the same as a cancel.
  if (!seq.Metronome) return false;
  return RunDialogLauncher(
      AForm_Metronome,
      [&](TAForm_Metronome& d) {
        d.Sequencer = &seq;
        // A borrowed pointer: the sequencer keeps ownership, so its metronome must outlive the
        // dialog's use of it.
        d.Metronome = seq.Metronome.get();
        d.ShowMetronome(*seq.Metronome);
      },
      [&](TAForm_Metronome& d) {
        d.StoreMetronome(*seq.Metronome);
        // OK passes true whatever WaveChanged says, so the click is reloaded even if no wave
        // button was used.
        ApplyMetronomeToSynth(seq, true);
      });
}
