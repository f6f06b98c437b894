/*
 * Builds the modal dialogs of the sound system and carries values between their widgets and the
 * engine or driver they are given. TModalQuickForm supplies a ShowModal that blocks until a button
 * calls CloseWith or the window is closed; the derived forms add the widgets, fill them from the
 * current settings and write them back on Ok. The driver forms pause the engine around that write
 * if their driver has an owner. Where a changed widget triggers more work, the Loading_ counter is
 * raised while code sets values, so these are not taken for the user's input.
 * InstallSoundSetupDialogs registers the functions that open the forms.
 */
#include "engine/gui/SoundSetupDialogs.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "base/UiServices.h"
#include "engine/AsioDriver.h"
#include "engine/MidiDevices.h"
#include "engine/RtAudioDevices.h"
#include "engine/SoundEngine.h"
#include "ui/TextFormatting.h"
#include "ui/WindowCaption.h"
#include "ui/gui/HelpContextProperty.h"
#include "ui/gui/QuickButtonX.h"
#include "ui/gui/QtText.h"

namespace {

// One handler for all the dialogs, called with the form's HelpContext. While it is empty, the Help
// buttons do nothing.
std::function<void(int)> g_soundSetupHelp;

// Kept as text because SelectText finds a rate by its exact digits and ComboRate parses the chosen
// item back into a number.
const char* const kSoundSetupRates[] = {"11025", "22050", "44100", "48000", "96000"};
const char* const kNoPollTimer =
    "Not used on Linux: the sound server asks the program for audio at each buffer, so there is no poll timer. "
    "The value is kept in the settings file.";
const char* const kNoExclusive = "Not used on Linux: the sound server always shares the device. The value is kept.";
const char* const kNoControlPanel = "JACK drivers have no control panel of their own; set the JACK server up with its own tools.";

void SoundSetupFillRates(TQuickComboBox* c) {
  for (const char* r : kSoundSetupRates) c->addItem(r);
}
// A text that is not in the list changes nothing: the combo box keeps the item it had.
void SelectText(QComboBox* c, const QString& t) {
  const int i = c->findText(t);
  if (i >= 0) c->setCurrentIndex(i);
}
// The fallback is used when the current text is no whole number, which includes the empty text of
// a box without a selection. It reads bit depths as well as rates.
int ComboRate(QComboBox* c, int fallback) {
  bool ok = false;
  const int v = c->currentText().toInt(&ok);
  return ok ? v : fallback;
}
QSpinBox* Spin(int lo, int hi) {
  auto* s = new QSpinBox;
  s->setRange(lo, hi);
  return s;
}
TQuickTrackBar* Track(int lo, int hi) {
  auto* t = new TQuickTrackBar;
  t->setOrientation(Qt::Horizontal);
  t->setRange(lo, hi);
  return t;
}
void Disable(QWidget* w, const char* why) {
  w->setEnabled(false);
  w->setToolTip(why);
}
QString Ms(int v) { return QString::number(v) + " ms"; }

// Takes channels, bits, rate, while MakePCMWaveFormat takes channels, rate, bits. All are plain
// ints, so a mixed-up order would still compile. The format is replaced as a whole before the rate
// is set through the list's own setter.
void ApplyFormat(TSPAudioDevices& list, int channels, int bits, int rate) {
  list.WaveFormat = MakePCMWaveFormat(channels, rate, bits);
  list.WaveFormat.FormatTag = 1;
  list.SetSampleRate(rate, -1);
}

}  // namespace

void SetSoundDialogHelp(std::function<void(int)> help) { g_soundSetupHelp = std::move(help); }

// Keeps the latency at least 3 locks below the lock count. With 10 locks, 9 becomes 7 and 6 stays
// 6. With fewer than 4 locks there is no such distance, and a latency of 0 or more becomes 1. A
// small latency is not raised when there are enough locks.
int32_t ClampLatencyLocks(int32_t latency, int32_t lockCount) {
  if (latency >= lockCount - 3) return lockCount < 4 ? 1 : lockCount - 3;
  return latency;
}

// ---- TModalQuickForm -----------------------------------------------------------------

TModalQuickForm::TModalQuickForm(QWidget* owner, const std::string& prefix, const std::string& caption, int help)
    : TQuickForm(owner, Qt::Dialog), HelpContext(help) {
  setWindowTitle(Q(MakeWindowCaption(prefix, caption)));
  SetHelpContext(this, help);
}

// For a caption that is used as it stands; the other constructor has MakeWindowCaption put it
// together from a prefix and the caption.
TModalQuickForm::TModalQuickForm(QWidget* owner, const std::string& caption, int help)
    : TQuickForm(owner, Qt::Dialog), HelpContext(help) {
  setWindowTitle(Q(caption));
  SetHelpContext(this, help);
}

// Blocks in an event loop of its own until CloseWith or closeEvent quits it. The result is cleared
// first, so a form shown a second time does not answer with its earlier result. If the loop ends
// without a result, the answer is Cancel.
TModalResult TModalQuickForm::ShowModal() {
  Result_ = TModalResult::None;
  setWindowModality(Qt::ApplicationModal);
  show();
  QEventLoop loop;
  Loop_ = &loop;
  loop.exec();
  // The loop is a local variable, so the pointer must be cleared before it goes out of scope;
  // CloseWith and closeEvent both test it.
  Loop_ = nullptr;
  hide();
  return Result_ == TModalResult::None ? TModalResult::Cancel : Result_;
}

// The result is stored before the loop is told to quit, as ShowModal reads it once exec has
// returned. The form is hidden rather than closed, so closeEvent plays no part here. Without a
// running loop it only records the result and hides.
void TModalQuickForm::CloseWith(TModalResult r) {
  Result_ = r;
  if (Loop_) Loop_->quit();
  hide();
}

// Reached when the window itself is closed, for example from its title bar. That counts as Cancel
// unless a result was already chosen. The loop has to be ended here too, or ShowModal would go on
// waiting behind a closed window.
void TModalQuickForm::closeEvent(QCloseEvent* e) {
  if (Result_ == TModalResult::None) Result_ = TModalResult::Cancel;
  if (Loop_) Loop_->quit();
  e->accept();
}

// The button starts without a parent and gets one through the layout, so row must end up in a
// layout that is installed on the form.
QPushButton* TModalQuickForm::AddButton(QLayout* row, const QString& text, const std::function<void()>& click) {
  auto* b = MakeDialogButton(nullptr, text);
  // The function is captured by copy, because the caller's argument is usually a temporary that is
  // gone long before the first click. With the form as context, the connection ends when the form
  // does.
  connect(b, &QPushButton::clicked, this, [click] { click(); });
  row->addWidget(b);
  return b;
}

void TModalQuickForm::Help() {
  if (g_soundSetupHelp) g_soundSetupHelp(HelpContext);
}

// ---- TAForm_SoundSetup -----------------------------------------------------------------

TAForm_SoundSetup::TAForm_SoundSetup(TSPSoundEngine& engine, QWidget* owner)
    : TModalQuickForm(owner, "Media Server", 1309), Engine_(engine) {
  auto* v = new QVBoxLayout(this);
  auto* audio = new QGroupBox("Audio");
  auto* a = new QHBoxLayout(audio);
  cbxAudioDriver = new TQuickComboBox;
  // The position in this list is the driver kind: Load sets the index from DriverKind and
  // rgAudioDriverClick passes the index on as the kind. A new entry in the middle would shift the
  // kinds behind it.
  cbxAudioDriver->addItems({"ALSA", "PulseAudio", "JACK"});  // the stored kinds 0, 1, 2
  cbxAudioDriver->setToolTip("ALSA: the default device. PulseAudio: sequencing. JACK: live performance and audio recording.");
  a->addWidget(cbxAudioDriver);
  btnDriverSetup = AddButton(a, "Driver Setup ...", [this] { btnDriverSetupClick(); });
  v->addWidget(audio);
  auto* other = new QGroupBox("Other");
  auto* o = new QGridLayout(other);
  o->addWidget(new QLabel("Setup MIDI devices"), 0, 0);
  btnMIDIsetup = new QPushButton("Midi Setup ...");
  o->addWidget(btnMIDIsetup, 0, 1);
  o->addWidget(new QLabel("Other parameters of the sound system"), 1, 0);
  btnOtherOptions = new QPushButton("Other Options ...");
  o->addWidget(btnOtherOptions, 1, 1);
  connect(btnMIDIsetup, &QPushButton::clicked, this, [this] { btnMIDIsetupClick(); });
  connect(btnOtherOptions, &QPushButton::clicked, this, [this] { btnOtherClick(); });
  v->addWidget(other);
  auto* tip = new QLabel("For the lowest latency choose JACK (https://jackaudio.org).");
  tip->setWordWrap(true);
  v->addWidget(tip);
  auto* row = new QHBoxLayout;
  btnReset = AddButton(row, "Reset all sound system settings...", [this] { btnResetClick(); });
  btnOK = AddButton(row, "&Ok", [this] { btnOkClick(); });
  btnHelp = AddButton(row, "&Help", [this] { Help(); });
  v->addLayout(row);
  // Connected after the items were added, since filling an empty combo box already changes its
  // index. The Load call below does emit the signal, and Loading_ keeps it from reaching the
  // engine.
  connect(cbxAudioDriver, &QComboBox::currentIndexChanged, this, [this](int) { rgAudioDriverClick(); });
  Load();
}

// A kind above 2 is shown as the last entry, JACK; the engine's own value is left alone.
void TAForm_SoundSetup::Load() {
  ++Loading_;
  cbxAudioDriver->setCurrentIndex(std::min<int>(Engine_.DriverKind, 2));
  --Loading_;
}

// The choice takes effect at once, without waiting for Ok. The engine may settle on another kind
// than the one asked for, so the box is filled again afterwards; that setCurrentIndex calls this
// handler once more, and the Loading_ test ends it there.
void TAForm_SoundSetup::rgAudioDriverClick() {
  if (Loading_ > 0) return;
  const int kind = cbxAudioDriver->currentIndex();
  if (kind != Engine_.DriverKind) Engine_.SetAudioDriverKind(kind);
  Load();  // the kind the engine really took
}

// The settings are written only when the driver's dialog answers true, so cancelling it stores
// nothing. With no audio driver at all the click has no effect.
void TAForm_SoundSetup::btnDriverSetupClick() {
  if (Engine_.AudioDriver && Engine_.AudioDriver->ShowSetupDialog()) Engine_.AudioDriver->WriteSettings();
}

void TAForm_SoundSetup::btnMIDIsetupClick() {
  if (Engine_.MidiDriver && Engine_.MidiDriver->ShowSetupDialog()) Engine_.MidiDriver->WriteSettings();
}

// The options form works on its widgets alone: StoreTo runs only after Ok, so Cancel leaves the
// engine as it was. The new values are set and written to the configuration before the engine
// restarts.
void TAForm_SoundSetup::btnOtherClick() {
  TAForm_EngineOptions f(this);
  f.LoadFrom(Engine_);
  if (f.ShowModal() != TModalResult::Ok) return;
  f.StoreTo(Engine_);
  Engine_.WriteConfig();
  Engine_.Restart();
}

// The reset may change the driver kind, so the combo box is read again from the engine.
void TAForm_SoundSetup::btnResetClick() {
  Engine_.ResetSoundSettings();
  Load();
}

// Lets the user out at once if the audio output is active. Otherwise it depends on the kind: for
// PulseAudio, Yes keeps this dialog open so that a device can be chosen and No closes it; JACK
// closes without a question; for the rest, Yes closes and No stays. Every way of closing from here
// answers Ok.
void TAForm_SoundSetup::btnOkClick() {
  if (Engine_.AudioDriver && Engine_.AudioDriver->HasActiveOutput()) {
    CloseWith(TModalResult::Ok);
    return;
  }
  if (Engine_.DriverKind == kDriverKindDirectSound) {
    if (ConfirmYesNo("The PulseAudio audio driver does not seem to be active. If there is a problem, please restart and "
                     "choose the relevant devices for the PulseAudio driver. Would you like to choose the device now?")) {
      ShowInfoMessage(
          "Click the DRIVER setup button and choose the right device, or just use the default wave mapper option.");
      return;
    }
    CloseWith(TModalResult::Ok);
    return;
  }
  if (Engine_.DriverKind == kDriverKindAsio) {
    CloseWith(TModalResult::Ok);
    return;
  }
  if (ConfirmYesNo("The audio driver is not active. You probably do not have a soundcard or on-board sound. Continue "
                   "anyway?"))
    CloseWith(TModalResult::Ok);
}

// ---- TAForm_EngineOptions --------------------------------------------------------------

TAForm_EngineOptions::TAForm_EngineOptions(QWidget* owner)
    : TModalQuickForm(owner, "Media Server Options", 1354) {
  // Only builds the widgets. Unlike the driver forms it does not load itself: the caller runs
  // LoadFrom before ShowModal and StoreTo after an Ok.
  auto* v = new QVBoxLayout(this);
  auto* timers = new QGroupBox("Timers");
  auto* t = new QGridLayout(timers);
  aeTimerInterval = Spin(1, 100);
  aeTimerResolution = Spin(1, 50);
  t->addWidget(new QLabel("Interval"), 0, 0);
  t->addWidget(aeTimerInterval, 0, 1);
  t->addWidget(new QLabel("Resolution"), 1, 0);
  t->addWidget(aeTimerResolution, 1, 1);
  v->addWidget(timers);
  auto* conv = new QGroupBox("Data Conversion");
  auto* c = new QGridLayout(conv);
  cbxDitherData = new TQuickCheckBox;
  cbxDitherData->setText("Dither");
  cbxQuantizeData = new TQuickCheckBox;
  cbxQuantizeData->setText("Quantize");
  tbDitherDepth = Track(1, 10000);
  lblDitherDepth = new QLabel;
  c->addWidget(cbxDitherData, 0, 0);
  c->addWidget(cbxQuantizeData, 0, 1);
  c->addWidget(new QLabel("Dither Noise Amt"), 1, 0);
  c->addWidget(tbDitherDepth, 1, 1);
  c->addWidget(lblDitherDepth, 1, 2);
  v->addWidget(conv);
  auto* en = new QGroupBox("Enable");
  auto* e = new QVBoxLayout(en);
  // Makes a check box, puts it at the bottom of the Enable group and returns it, so the order of
  // the calls below is the order on screen.
  auto check = [&](const char* text) {
    auto* b = new TQuickCheckBox;
    b->setText(text);
    e->addWidget(b);
    return b;
  };
  cbxAudioEnabled = check("Disable All Audio");
  // Hidden, yet still filled by LoadFrom and read by StoreTo, so the audio setting passes through
  // the dialog unchanged.
  cbxAudioEnabled->hide();
  cbxMidiEnabled = check("Disable All Midi");
  cbxOPenInputFirst = check("Open Input Devices First");
  CheckBox2 = check("Start Input First");
  CheckBox2->setEnabled(false);
  cbxShowSetupAfterCrash = check("Show sound engine setup at start-up if the program crashed during previous session.");
  v->addWidget(en);
  auto* row = new QHBoxLayout;
  AddButton(row, "&Ok", [this] { CloseWith(TModalResult::Ok); });
  AddButton(row, "&Cancel", [this] { CloseWith(TModalResult::Cancel); });
  AddButton(row, "&Help", [this] { Help(); });
  v->addLayout(row);
  connect(tbDitherDepth, &QSlider::valueChanged, this, [this](int) { tbDitherDepthChange(); });
}

// The timer names are crossed: the Interval field shows TimerResolutionSetting and the Resolution
// field TimerIntervalSetting. StoreTo crosses them in the same way; changing only one of the two
// methods would swap the values at each Ok.
void TAForm_EngineOptions::LoadFrom(TSPSoundEngine& engine) {
  aeTimerInterval->setValue(engine.TimerResolutionSetting);  // the period
  aeTimerResolution->setValue(engine.TimerIntervalSetting);  // the resolution
  cbxQuantizeData->setChecked(engine.QuantizeData);
  cbxDitherData->setChecked(engine.DitherData);
  tbDitherDepth->setValue(engine.DitherDepth);
  // The boxes say "Disable", the engine keeps "Enabled", so both directions invert the value.
  cbxAudioEnabled->setChecked(!engine.AudioEnabled);
  cbxMidiEnabled->setChecked(!engine.MidiEnabled);
  cbxOPenInputFirst->setChecked(engine.OpenInputFirst);
  cbxShowSetupAfterCrash->setChecked(engine.ShowSetupAfterCrash);
  // Called directly because setValue emits no signal when the slider already stands at that value,
  // which would leave the label empty.
  tbDitherDepthChange();
}

// The counterpart of LoadFrom, field by field. The spin boxes and the slider hold a value to their
// ranges, so an interval setting of 200 was shown as 100 and comes back as 100.
void TAForm_EngineOptions::StoreTo(TSPSoundEngine& engine) {
  engine.SetTimerResolutionSetting(aeTimerInterval->value());
  engine.SetTimerIntervalSetting(aeTimerResolution->value());
  engine.SetQuantizeData(cbxQuantizeData->isChecked());
  engine.SetDitherData(cbxDitherData->isChecked());
  engine.SetDitherDepth(tbDitherDepth->value());
  engine.SetAudioEnabled(!cbxAudioEnabled->isChecked());
  engine.SetMidiEnabled(!cbxMidiEnabled->isChecked());
  engine.SetOpenInputFirst(cbxOPenInputFirst->isChecked());
  engine.SetShowSetupAfterCrash(cbxShowSetupAfterCrash->isChecked());
}

// Shows thousandths with two decimals: 150 reads 0.15, the top value 10000 reads 10.00, and the
// lowest value 1 reads 0.00.
void TAForm_EngineOptions::tbDitherDepthChange() {
  lblDitherDepth->setText(QString::number(tbDitherDepth->value() * 0.001, 'f', 2));
}

// ---- TAForm_MidiSetup ------------------------------------------------------------------

TAForm_MidiSetup::TAForm_MidiSetup(TSPRtMidiDriver& driver, QWidget* owner)
    : TModalQuickForm(owner, "Midi Setup", 1300), Driver_(driver) {
  auto* v = new QVBoxLayout(this);
  MidiInLB = new TQuickListBox;
  MidiOutLB = new TQuickListBox;
  // Several ports can be active at once in either direction, and a click switches one row without
  // clearing the others.
  MidiInLB->setSelectionMode(QAbstractItemView::MultiSelection);
  MidiOutLB->setSelectionMode(QAbstractItemView::MultiSelection);
  v->addWidget(new QLabel("Midi Input Devices"));
  v->addWidget(MidiInLB);
  v->addWidget(new QLabel("Midi Output Devices"));
  v->addWidget(MidiOutLB);
  auto* notice = new QLabel(driver.Api == TMidiApi::AlsaSeq ? "Ports of the ALSA sequencer." : "JACK MIDI ports.");
  v->addWidget(notice);
  auto* row = new QHBoxLayout;
  // Ok closes the form only if OkClick agrees; after a No to one of its questions the dialog stays
  // open with the selection as it was.
  AddButton(row, "&Ok", [this] {
    if (OkClick()) CloseWith(TModalResult::Ok);
  });
  AddButton(row, "&Cancel", [this] { CloseWith(TModalResult::Cancel); });
  AddButton(row, "&Help", [this] { Help(); });
  v->addLayout(row);
  Load();
}

// Adds one row per device in the order of the list. OkClick relies on this, as it finds a device
// again by its row number alone.
void TAForm_MidiSetup::Load() {
  auto fill = [](TQuickListBox* lb, TMidiDevices* list) {
    lb->clear();
    if (!list) return;
    for (auto& d : list->Devices) {
      lb->addItem(Q(d->GetName()));
      // The item has to be in the list box before it can be selected, so it is added first and
      // then fetched as the last row.
      lb->item(lb->count() - 1)->setSelected(d->Active);
    }
  };
  fill(MidiInLB, Driver_.In.get());
  fill(MidiOutLB, Driver_.Out.get());
}

// Both questions come before the first change, so a No leaves the drivers running and the devices
// untouched. They are asked only when there are devices and none is selected; an empty list raises
// no question.
bool TAForm_MidiSetup::OkClick() {
  if (MidiInLB->count() > 0 && MidiInLB->selectedItems().isEmpty() &&
      !ConfirmYesNo("No midi input selected , you will not be able to synchronize or record MIDI . Continue anyway ?"))
    return false;
  if (MidiOutLB->count() > 0 && MidiOutLB->selectedItems().isEmpty() &&
      !ConfirmYesNo("No midi output selected , you will not be able to play Midi events through Midi tracks . Continue "
                    "anyway ?"))
    return false;
  TSPSoundEngine* engine = Driver_.Owner;
  // The drivers stand still while the Active flags change; ResumeDrivers below is the matching
  // call, and no return lies between the two.
  if (engine) engine->PauseDrivers();
  auto apply = [](TQuickListBox* lb, TMidiDevices* list) {
    if (!list) return;
    // Bounded by the device list and by the rows, so a list that changed its length since Load is
    // not read past its end on either side.
    for (size_t i = 0; i < list->Devices.size() && static_cast<int>(i) < lb->count(); ++i)
      list->Devices[i]->Active = lb->item(static_cast<int>(i))->isSelected();
  };
  apply(MidiInLB, Driver_.In.get());
  apply(MidiOutLB, Driver_.Out.get());
  // With an engine, its tables are refreshed before the clients are notified, and the drivers
  // resume last. A driver without an owner has nobody to do this and attaches its devices itself.
  if (engine) {
    engine->RefreshDeviceTables();
    engine->NotifyClients(kNotifyEngineRestarted);
    engine->ResumeDrivers();
  } else {
    Driver_.AttachDevices();
  }
  return true;
}

// ---- TAForm_DirectSound ------------------------------------------------------------------

TAForm_DirectSound::TAForm_DirectSound(TSPDirectSoundDriver& driver, QWidget* owner)
    : TModalQuickForm(owner, "PulseAudio Setup", 1297), Driver_(driver) {
  // Builds an output page, an input page and a short About page, then connects the signals and
  // calls Load as the last step, when every widget that Load and UpdateLabels touch exists.
  auto* v = new QVBoxLayout(this);
  auto* tabs = new QTabWidget;
  v->addWidget(tabs);
  // Output page.
  auto* outPage = new QWidget;
  auto* og = new QGridLayout(outPage);
  lbOutput = new TQuickListBox;
  og->addWidget(new QLabel("PulseAudio Output Devices"), 0, 0, 1, 3);
  og->addWidget(lbOutput, 1, 0, 1, 3);
  auto* lat = new QGroupBox("Latency settings");
  auto* lg = new QGridLayout(lat);
  // Lock Count and Lock Length multiply into the buffer length, while the latency is a number of
  // locks. That is why the latency is held against the count in ApplyOutputClamp and does not
  // depend on the length.
  tbBufCount = Track(0, 64000);
  tbBufSize = Track(4, 20);
  tbLatencyBuffers = Track(2, 64000);
  lblLatency = new QLabel;
  lblBufferDuration = new QLabel;
  lblBufferSize = new QLabel;
  lblBufferLength = new QLabel;
  lg->addWidget(new QLabel("Lock Count"), 0, 0);
  lg->addWidget(tbBufCount, 0, 1);
  lg->addWidget(new QLabel("Lock Length"), 1, 0);
  lg->addWidget(tbBufSize, 1, 1);
  lg->addWidget(new QLabel("Latency "), 2, 0);
  lg->addWidget(tbLatencyBuffers, 2, 1);
  lg->addWidget(lblLatency, 2, 2);
  lg->addWidget(lblBufferDuration, 3, 0);
  lg->addWidget(lblBufferSize, 3, 1);
  lg->addWidget(lblBufferLength, 3, 2);
  // The group's sliders and labels fill rows 0 to 3, so the help texts start at row 4 and a
  // further text simply goes below the others.
  int r = 4;
  for (const char* text :
       {"The latency is the time between when the sound is created, and the time you hear it.",
        "Basically if the sound takes too long to play, adjust the latency slider to the left. If  sound has glitches, "
        "adjust latency slider to right.",
        "If the program stops responding well when you open a file, try adjust the lock length.",
        "You should not need to adjust the Lock Length and the Lock count initially. Just choose a device and adjust "
        "the latency slider."}) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    lg->addWidget(l, r++, 0, 1, 3);
  }
  og->addWidget(lat, 2, 0, 1, 3);
  cbxExclusive = new TQuickCheckBox;
  cbxExclusive->setText("Exclusive");
  // Disabled and hidden, but Load still fills the box and OkClick still stores it, which is how
  // the setting is kept.
  Disable(cbxExclusive, kNoExclusive);
  cbxExclusive->hide();
  og->addWidget(cbxExclusive, 3, 0);
  auto* poll = new QGroupBox("Poll Timer");
  auto* pg = new QGridLayout(poll);
  // Greyed out, though their values still go from Load to OkClick. The ranges apply on the way: a
  // stored period of 200 would be shown, and written back on Ok, as 100.
  aeTimerInterval = Spin(1, 100);
  aeTimerResolution = Spin(0, 50);
  Disable(aeTimerInterval, kNoPollTimer);
  Disable(aeTimerResolution, kNoPollTimer);
  pg->addWidget(new QLabel("Interval"), 0, 0);
  pg->addWidget(aeTimerInterval, 0, 1);
  pg->addWidget(new QLabel("Resolution"), 1, 0);
  pg->addWidget(aeTimerResolution, 1, 1);
  pg->addWidget(new QLabel("This timer controls the frequency at which the synth makes new audio data."), 2, 0, 1, 2);
  og->addWidget(poll, 4, 0);
  auto* fmt = new QGroupBox("Output Format");
  auto* fg = new QGridLayout(fmt);
  cbxOutputRate = new TQuickComboBox;
  SoundSetupFillRates(cbxOutputRate);
  cbOutBits = new TQuickComboBox;
  cbOutBits->addItems({"8", "16", "32"});
  fg->addWidget(new QLabel("Rate"), 0, 0);
  fg->addWidget(cbxOutputRate, 0, 1);
  fg->addWidget(new QLabel("Bits"), 1, 0);
  fg->addWidget(cbOutBits, 1, 1);
  og->addWidget(fmt, 4, 1);
  tabs->addTab(outPage, "PulseAudio Output");
  // Input page.
  auto* inPage = new QWidget;
  auto* ig = new QGridLayout(inPage);
  lbInput = new TQuickListBox;
  // Input may be recorded from several devices together; the output list is left in the selection
  // mode it comes with.
  lbInput->setSelectionMode(QAbstractItemView::MultiSelection);
  ig->addWidget(new QLabel("PulseAudio Input Devices"), 0, 0, 1, 2);
  ig->addWidget(lbInput, 1, 0, 1, 2);
  ig->addWidget(new QLabel("Do not adjust the bits unless you are sure your soundcard supports the new value. Leave at "
                           "16 always if not sure."),
                2, 0, 1, 2);
  auto* ipoll = new QGroupBox("Poll Timer");
  auto* ipg = new QGridLayout(ipoll);
  aeInTimerInterval = Spin(1, 100);
  aeInTimerResolution = Spin(0, 50);
  Disable(aeInTimerInterval, kNoPollTimer);
  Disable(aeInTimerResolution, kNoPollTimer);
  ipg->addWidget(aeInTimerInterval, 0, 0);
  ipg->addWidget(aeInTimerResolution, 0, 1);
  ig->addWidget(ipoll, 3, 0);
  auto* cap = new QGroupBox("PulseAudio Capture Buffer");
  auto* cg = new QGridLayout(cap);
  // With at least 10 locks, the clamp always allows an input latency of up to 7, so its special
  // case for fewer than 4 locks does not arise on this page.
  aeInBufCount = Spin(10, 4096);
  aeInBufSize = Spin(1, 32768);
  aeInLatencyBuffers = Spin(1, 4096);
  lblInBufferSize = new QLabel;
  lblInBufferDuration = new QLabel;
  lblInputLatency = new QLabel;
  lblInBufferLength = new QLabel;
  cg->addWidget(new QLabel("Lock Count"), 0, 0);
  cg->addWidget(aeInBufCount, 0, 1);
  cg->addWidget(new QLabel("Lock Length"), 1, 0);
  cg->addWidget(aeInBufSize, 1, 1);
  cg->addWidget(new QLabel("Latency Offset"), 2, 0);
  cg->addWidget(aeInLatencyBuffers, 2, 1);
  cg->addWidget(lblInBufferSize, 3, 0);
  cg->addWidget(lblInBufferDuration, 3, 1);
  cg->addWidget(lblInputLatency, 4, 0);
  cg->addWidget(lblInBufferLength, 4, 1);
  ig->addWidget(cap, 3, 1);
  auto* ifmt = new QGroupBox("Input Format");
  auto* ifg = new QGridLayout(ifmt);
  cbxInputRate = new TQuickComboBox;
  SoundSetupFillRates(cbxInputRate);
  cbInBitrate = new TQuickComboBox;
  cbInBitrate->addItems({"8", "16", "32"});
  cbChannels = new TQuickComboBox;
  cbChannels->addItems({"Mono", "Stereo"});
  ifg->addWidget(new QLabel("Rate"), 0, 0);
  ifg->addWidget(cbxInputRate, 0, 1);
  ifg->addWidget(new QLabel("Bits"), 1, 0);
  ifg->addWidget(cbInBitrate, 1, 1);
  ifg->addWidget(new QLabel("Channels"), 2, 0);
  ifg->addWidget(cbChannels, 2, 1);
  ig->addWidget(ifmt, 4, 0);
  tabs->addTab(inPage, "PulseAudio Input");
  auto* about = new QLabel(Q("Plays through " + driver.KindName() + " by way of RtAudio."));
  about->setWordWrap(true);
  tabs->addTab(about, "About");
  auto* row = new QHBoxLayout;
  AddButton(row, "&Ok", [this] {
    if (OkClick()) CloseWith(TModalResult::Ok);
  });
  AddButton(row, "&Cancel", [this] { CloseWith(TModalResult::Cancel); });
  AddButton(row, "&Help", [this] { Help(); });
  v->addLayout(row);

  // Count and latency share a handler, as moving either can break the distance between them:
  // lowering the count from 100 to 20 pulls a latency of 50 down to 17. The clamp comes before the
  // labels, so they show the corrected value.
  for (QSlider* s : {static_cast<QSlider*>(tbBufCount), static_cast<QSlider*>(tbLatencyBuffers)})
    connect(s, &QSlider::valueChanged, this, [this](int) {
      if (Loading_ > 0) return;
      ApplyOutputClamp();
      UpdateLabels();
    });
  // The lock length has no part in the clamp, so only the labels are refreshed.
  connect(tbBufSize, &QSlider::valueChanged, this, [this](int) {
    if (Loading_ == 0) UpdateLabels();
  });
  for (QSpinBox* s : {aeInBufCount, aeInLatencyBuffers})
    connect(s, &QSpinBox::valueChanged, this, [this](int) {
      if (Loading_ > 0) return;
      ApplyInputClamp();
      UpdateLabels();
    });
  connect(aeInBufSize, &QSpinBox::valueChanged, this, [this](int) {
    if (Loading_ == 0) UpdateLabels();
  });
  // These choices change nothing but the figures worked out in UpdateLabels. The output bits box
  // is not among them, because the output figures use 2 bytes per sample throughout.
  for (QComboBox* c : {static_cast<QComboBox*>(cbxOutputRate), static_cast<QComboBox*>(cbxInputRate),
                       static_cast<QComboBox*>(cbChannels), static_cast<QComboBox*>(cbInBitrate)})
    connect(c, &QComboBox::currentIndexChanged, this, [this](int) {
      if (Loading_ == 0) UpdateLabels();
    });
  Load();
}

// Each setValue below emits a change signal. With Loading_ raised the handlers ignore them, so no
// labels are computed from a half-filled form; one UpdateLabels at the end covers them all.
void TAForm_DirectSound::Load() {
  ++Loading_;
  auto fill = [](TQuickListBox* lb, TDSoundDevices* list) {
    lb->clear();
    if (!list) return;
    for (auto& d : list->Devices) {
      lb->addItem(Q(d->GetName()));
      lb->item(lb->count() - 1)->setSelected(d->Active);
    }
  };
  if (TDSoundDevices* out = Driver_.Out.get()) {
    fill(lbOutput, out);
    tbBufCount->setValue(static_cast<int>(out->LockCount));
    tbBufSize->setValue(static_cast<int>(out->LockLength));
    tbLatencyBuffers->setValue(static_cast<int>(out->LatencyLocks));
    // Runs after both sliders are set, as it compares them. It raises Loading_ a second time,
    // which is why that is a counter and not a flag: the handlers stay quiet until this method
    // lowers it too.
    ApplyOutputClamp();
    cbxExclusive->setChecked(out->Exclusive);
    SelectText(cbxOutputRate, QString::number(out->SampleRate()));
    aeTimerInterval->setValue(out->TimerPeriod);
    aeTimerResolution->setValue(out->TimerResolution);
    SelectText(cbOutBits, QString::number(out->WaveFormat.BitsPerSample));
  }
  if (TDSoundDevices* in = Driver_.In.get()) {
    fill(lbInput, in);
    SelectText(cbxInputRate, QString::number(in->SampleRate()));
    aeInBufCount->setValue(static_cast<int>(in->LockCount));
    aeInBufSize->setValue(static_cast<int>(in->LockLength));
    aeInLatencyBuffers->setValue(static_cast<int>(in->LatencyLocks));
    ApplyInputClamp();
    aeInTimerInterval->setValue(in->TimerPeriod);
    aeInTimerResolution->setValue(in->TimerResolution);
    const int bits = in->WaveFormat.BitsPerSample;
    // Depths other than 8 and 32 are shown as 16: a stored 24 would appear as 16 and be saved as
    // 16 on Ok.
    SelectText(cbInBitrate, bits == 8 || bits == 32 ? QString::number(bits) : "16");
    // One channel selects Mono; any other number is shown, and stored on Ok, as Stereo.
    cbChannels->setCurrentIndex(in->WaveFormat.Channels == 1 ? 0 : 1);
  }
  // Lowered even if the driver has neither list, as both blocks are skipped and not left early.
  --Loading_;
  UpdateLabels();
}

// setValue would call the slider's own handler, which calls this method again; raising Loading_
// cuts that short, and the caller refreshes the labels itself.
void TAForm_DirectSound::ApplyOutputClamp() {
  ++Loading_;
  tbLatencyBuffers->setValue(ClampLatencyLocks(tbLatencyBuffers->value(), tbBufCount->value()));
  --Loading_;
}

void TAForm_DirectSound::ApplyInputClamp() {
  ++Loading_;
  aeInLatencyBuffers->setValue(ClampLatencyLocks(aeInLatencyBuffers->value(), aeInBufCount->value()));
  --Loading_;
}

// Works from the widgets alone, so it shows what Ok would store and not what the driver uses now.
// For the output, 100 locks of 10 give a length of 1000 and a size of 2,000 bytes, at 2 bytes
// each.
void TAForm_DirectSound::UpdateLabels() {
  const int rate = ComboRate(cbxOutputRate, 44100);
  const int len = tbBufSize->value();
  const int count = tbBufCount->value();
  lblLatency->setText(Ms(LocksToMs(tbLatencyBuffers->value(), len, rate, 2)));
  lblBufferDuration->setText("Buffer Duration :- " + Ms(LocksToMs(count, len, rate, 2)));
  lblBufferLength->setText("Length(samples)-" + QString::number(static_cast<int64_t>(count) * len));
  lblBufferSize->setText("Size(bytes)-" + Q(IntToGroupedText(count * len * 2)));
  const int irate = ComboRate(cbxInputRate, 44100);
  // The same reading of the box as in OkClick: index 0 is one channel, the rest is two.
  const int ch = cbChannels->currentIndex() == 0 ? 1 : 2;
  const int ilen = aeInBufSize->value();
  const int icount = aeInBufCount->value();
  // 8, 16 and 32 bits make 1, 2 and 4 bytes. The largest product, 4096 * 32768 * 4 = 536870912,
  // still fits in an int.
  const int bytes = std::max(1, ComboRate(cbInBitrate, 16) / 8);
  lblInputLatency->setText("Latency :- " + Ms(LocksToMs(aeInLatencyBuffers->value(), ilen, irate, ch)));
  lblInBufferDuration->setText("Total Duration :- " + Ms(LocksToMs(icount, ilen, irate, ch)));
  lblInBufferSize->setText("Size (bytes) :- " + Q(IntToGroupedText(icount * ilen * bytes)));
  lblInBufferLength->setText("Length (Samples) :- " + QString::number(static_cast<int64_t>(ilen) * icount));
}

// Asks first and stores afterwards, so a No to either question changes nothing. Unlike the MIDI
// form it also asks when a list has no devices at all, since an empty box has no selection either.
bool TAForm_DirectSound::OkClick() {
  if (lbOutput->selectedItems().isEmpty() && !ConfirmYesNo("No output device selected ! Continue anyway?")) return false;
  if (lbInput->selectedItems().isEmpty() && !ConfirmYesNo("No input device selected ! Continue anyway?")) return false;
  TSPSoundEngine* engine = Driver_.Owner;
  if (engine) engine->PauseDrivers();
  if (TDSoundDevices* out = Driver_.Out.get()) {
    // Rows and devices are matched by position, as Load added them; the second test covers a
    // device list that has grown in the meantime.
    for (size_t i = 0; i < out->Devices.size() && static_cast<int>(i) < lbOutput->count(); ++i)
      out->Devices[i]->Active = lbOutput->item(static_cast<int>(i))->isSelected();
    out->SetExclusive(cbxExclusive->isChecked());
    out->SetLockLength(static_cast<uint32_t>(tbBufSize->value()));
    out->LockCount = static_cast<uint32_t>(tbBufCount->value());
    out->LatencyLocks = static_cast<uint32_t>(tbLatencyBuffers->value());
    // The rate comes from the box, with 44100 if it cannot be read; the same fallback is used for
    // the label figures.
    ApplyFormat(*out, 2, 16, ComboRate(cbxOutputRate, 44100));  // the output always plays 16 bits
    out->TimerPeriod = aeTimerInterval->value();
    out->TimerResolution = aeTimerResolution->value();
  }
  if (TDSoundDevices* in = Driver_.In.get()) {
    for (size_t i = 0; i < in->Devices.size() && static_cast<int>(i) < lbInput->count(); ++i)
      in->Devices[i]->Active = lbInput->item(static_cast<int>(i))->isSelected();
    in->SetLockLength(static_cast<uint32_t>(aeInBufSize->value()));
    in->LockCount = static_cast<uint32_t>(aeInBufCount->value());
    in->LatencyLocks = static_cast<uint32_t>(aeInLatencyBuffers->value());
    // The depth is taken from the box for the input, in contrast to the fixed 16 of the output.
    const int bits = cbInBitrate->currentIndex() < 0 ? 16 : ComboRate(cbInBitrate, 16);
    ApplyFormat(*in, cbChannels->currentIndex() == 0 ? 1 : 2, bits, ComboRate(cbxInputRate, 44100));
    in->TimerPeriod = aeInTimerInterval->value();
    in->TimerResolution = aeInTimerResolution->value();
  }
  if (engine) {
    // Sent while the drivers are still paused, so clients hear of the new format before audio runs
    // again.
    engine->NotifyClients(kNotifyFormatChanged);
    engine->ResumeDrivers();
  }
  return true;
}

// ---- TAForm_DefaultSoundSetup ----------------------------------------------------------

TAForm_DefaultSoundSetup::TAForm_DefaultSoundSetup(TSPDirectSoundDriver& driver, QWidget* owner)
    : TModalQuickForm(owner, "ALSA Setup", 0), Driver_(driver) {
  // Output and input have the same set of controls here, so one helper builds both groups. The
  // form has no device list: it sets only rate, latency and buffer size.
  auto* v = new QVBoxLayout(this);
  // The pointers are passed by reference because the helper creates the widgets and stores them in
  // the form's members. Many parameters share a type, so a swapped pair of labels or sliders in
  // the calls below would compile and show up only on screen.
  auto side = [&](const char* title, TQuickComboBox*& rate, TQuickTrackBar*& latency, QLabel*& lblLat,
                  TQuickTrackBar*& count, QLabel*& lblCount, TQuickComboBox*& size, QLabel*& dur, QLabel*& bytes,
                  QLabel*& len) {
    auto* g = new QGroupBox(title);
    auto* l = new QGridLayout(g);
    rate = new TQuickComboBox;
    SoundSetupFillRates(rate);
    latency = Track(2, 64000);
    lblLat = new QLabel;
    l->addWidget(new QLabel("Sample Rate"), 0, 0);
    l->addWidget(rate, 0, 1);
    l->addWidget(new QLabel("Latency "), 1, 0);
    l->addWidget(latency, 1, 1);
    l->addWidget(lblLat, 1, 2);
    auto* adv = new QGroupBox("Advanced");
    auto* a = new QGridLayout(adv);
    count = Track(0, 64000);
    lblCount = new QLabel;
    size = new TQuickComboBox;
    // Item i stands for a lock length of i + 4: index 0 is 4 and index 16 is 20. Load, Changed and
    // OkClick convert with the same offset of 4 and have to change together with this loop.
    for (int i = 4; i <= 20; ++i) size->addItem(QString::number(i));
    dur = new QLabel;
    bytes = new QLabel;
    len = new QLabel;
    a->addWidget(new QLabel("Buffer Coarse"), 0, 0);
    a->addWidget(count, 0, 1);
    a->addWidget(lblCount, 0, 2);
    a->addWidget(new QLabel("Buffer Fine"), 1, 0);
    a->addWidget(size, 1, 1);
    a->addWidget(dur, 2, 0);
    a->addWidget(bytes, 2, 1);
    a->addWidget(len, 2, 2);
    l->addWidget(adv, 2, 0, 1, 3);
    v->addWidget(g);
  };
  side("Audio Output Settings", cmbxOutputRate, tbLatencyBuffers, lblLatency, tbBufCount, lblOutBufCount, cmBufSize,
       lblBufferDuration, lblBufferSize, lblBufferLength);
  side("Audio Input Settings", cmbxInputRate, tbInLatencyBuffers, lblInLatency, tbInBufCount, lblInBufCount,
       cmInBufSize, lblInBufferDuration, lblInBufferSize, lblInBufferLength);
  auto* row = new QHBoxLayout;
  AddButton(row, "&Ok", [this] {
    if (OkClick()) CloseWith(TModalResult::Ok);
  });
  AddButton(row, "&Cancel", [this] { CloseWith(TModalResult::Cancel); });
  AddButton(row, "&Help", [this] { Help(); });
  AddButton(row, "&Defaults", [] {})->hide();
  v->addLayout(row);
  // All eight controls lead to Changed, which works out both sides anew whichever of them moved.
  for (QSlider* s : {static_cast<QSlider*>(tbLatencyBuffers), static_cast<QSlider*>(tbBufCount),
                     static_cast<QSlider*>(tbInLatencyBuffers), static_cast<QSlider*>(tbInBufCount)})
    connect(s, &QSlider::valueChanged, this, [this](int) { Changed(); });
  for (QComboBox* c : {static_cast<QComboBox*>(cmbxOutputRate), static_cast<QComboBox*>(cmBufSize),
                       static_cast<QComboBox*>(cmbxInputRate), static_cast<QComboBox*>(cmInBufSize)})
    connect(c, &QComboBox::currentIndexChanged, this, [this](int) { Changed(); });
  Load();
}

void TAForm_DefaultSoundSetup::Load() {
  ++Loading_;
  // Does for one direction what the other PulseAudio form does in its Load. The count is set
  // before the latency is clamped against it. A missing list leaves that side's widgets as they
  // were built.
  auto load = [](TSPAudioDevices* list, TQuickTrackBar* count, TQuickComboBox* size, TQuickTrackBar* latency,
                 TQuickComboBox* rate) {
    if (!list) return;
    count->setValue(static_cast<int>(list->LockCount));
    // Converted to int before the subtraction, so a length below 4 becomes negative and fails the
    // range test instead of wrapping round to a huge unsigned number.
    const int item = static_cast<int>(list->LockLength) - 4;
    // A length outside 4 to 20 selects index 2, which stands for 6. Ok then stores that 6 in place
    // of the old length.
    size->setCurrentIndex(item >= 0 && item < size->count() ? item : 2);
    latency->setValue(static_cast<int>(list->LatencyLocks));
    // Reads the sliders and not the list, so the value being clamped has already been held to the
    // slider's range.
    latency->setValue(ClampLatencyLocks(latency->value(), count->value()));
    SelectText(rate, QString::number(list->SampleRate()));
  };
  load(Driver_.Out.get(), tbBufCount, cmBufSize, tbLatencyBuffers, cmbxOutputRate);
  load(Driver_.In.get(), tbInBufCount, cmInBufSize, tbInLatencyBuffers, cmbxInputRate);
  --Loading_;
  // Only after Loading_ is lowered, because Changed returns at once while it is raised.
  Changed();
}

// Handles every control of the form, and Load calls it as well. The clamps come first and may move
// the latency sliders, so the figures are taken from the sliders afterwards.
void TAForm_DefaultSoundSetup::Changed() {
  if (Loading_ > 0) return;
  // The two clamped sliders are connected to this same method; without the raised counter each
  // correction would start it again from within.
  ++Loading_;
  lblOutBufCount->setText(QString::number(tbBufCount->value()));
  lblInBufCount->setText(QString::number(tbInBufCount->value()));
  tbLatencyBuffers->setValue(ClampLatencyLocks(tbLatencyBuffers->value(), tbBufCount->value()));
  tbInLatencyBuffers->setValue(ClampLatencyLocks(tbInLatencyBuffers->value(), tbInBufCount->value()));
  --Loading_;
  // The index is turned back into a lock length: index 6 is 10, which with a count of 100 gives
  // 1000 samples and 2,000 bytes.
  const int rate = ComboRate(cmbxOutputRate, 44100), len = cmBufSize->currentIndex() + 4, count = tbBufCount->value();
  lblLatency->setText(Ms(LocksToMs(tbLatencyBuffers->value(), len, rate, 2)));
  lblBufferDuration->setText("Buffer Duration :- " + Ms(LocksToMs(count, len, rate, 2)));
  lblBufferLength->setText("Length(samples)-" + QString::number(static_cast<int64_t>(count) * len));
  lblBufferSize->setText("Size(bytes)-" + Q(IntToGroupedText(count * len * 2)));
  // The input falls back to 22050 where the output uses 44100, the same pair that OkClick passes
  // to store. Both sides count with two channels and 2 bytes, which matches the format stored
  // there.
  const int irate = ComboRate(cmbxInputRate, 22050), ilen = cmInBufSize->currentIndex() + 4, icount = tbInBufCount->value();
  lblInLatency->setText("Latency :- " + Ms(LocksToMs(tbInLatencyBuffers->value(), ilen, irate, 2)));
  lblInBufferDuration->setText("Total Duration :- " + Ms(LocksToMs(icount, ilen, irate, 2)));
  lblInBufferSize->setText("Size (bytes) :- " + Q(IntToGroupedText(icount * ilen * 2)));
  lblInBufferLength->setText("Length (Samples) :- " + QString::number(static_cast<int64_t>(ilen) * icount));
}

// Has no question to ask and so always answers true; the bool lets the Ok button work as in the
// other forms.
bool TAForm_DefaultSoundSetup::OkClick() {
  TSPSoundEngine* engine = Driver_.Owner;
  if (engine) engine->PauseDrivers();
  // Takes size before count, while the load helper takes count before size. Count and latency are
  // both track bars, so the compiler would not notice if those two were exchanged.
  auto store = [](TSPAudioDevices* list, TQuickComboBox* size, TQuickTrackBar* count, TQuickTrackBar* latency,
                  TQuickComboBox* rate, int fallback) {
    if (!list) return;
    list->LockLength = static_cast<uint32_t>(size->currentIndex() + 4);
    list->LockCount = static_cast<uint32_t>(count->value());
    list->LatencyLocks = static_cast<uint32_t>(latency->value());
    // Both directions are stored as 16-bit stereo, as this form offers no choice of bits or
    // channels.
    ApplyFormat(*list, 2, 16, ComboRate(rate, fallback));
  };
  store(Driver_.Out.get(), cmBufSize, tbBufCount, tbLatencyBuffers, cmbxOutputRate, 44100);
  store(Driver_.In.get(), cmInBufSize, tbInBufCount, tbInLatencyBuffers, cmbxInputRate, 22050);
  if (engine) {
    engine->NotifyClients(kNotifyFormatChanged);
    engine->ResumeDrivers();
  }
  return true;
}

// ---- TAForm_ASIOSetup ------------------------------------------------------------------------

TAForm_ASIOSetup::TAForm_ASIOSetup(TSPASIODriver& driver, QWidget* owner)
    : TModalQuickForm(owner, "JACK Setup", 4039), Driver_(driver) {
  // Builds the driver box, the information labels and the lists, which stay empty until Load has
  // run UpdateForm.
  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("JACK Device"));
  ComboBoxASIOdrivers = new TQuickComboBox;
  top->addWidget(ComboBoxASIOdrivers);
  v->addLayout(top);
  auto* info = new QGroupBox("   JACK Device Information   ");
  auto* ig = new QVBoxLayout(info);
  // Goes through the addresses of the members, so that each pass can create a label and store it
  // in the form as well as place it.
  for (QLabel** l : {&lblName, &lblVersion, &lblInputChannels, &lblOutputChannels, &lblOutputLatency}) {
    *l = new QLabel;
    ig->addWidget(*l);
  }
  v->addWidget(info);
  auto* lists = new QGridLayout;
  ListBoxRates = new TQuickListBox;
  ListBoxInp = new TQuickListBox;
  ListBoxInp->setSelectionMode(QAbstractItemView::MultiSelection);
  ListBoxOutp = new TQuickListBox;
  lists->addWidget(new QLabel("Supported Samplerates"), 0, 0);
  lists->addWidget(new QLabel("Inputs"), 0, 1);
  lists->addWidget(new QLabel("Outputs"), 0, 2);
  lists->addWidget(ListBoxRates, 1, 0);
  lists->addWidget(ListBoxInp, 1, 1);
  lists->addWidget(ListBoxOutp, 1, 2);
  v->addLayout(lists);
  auto* buffers = new QGroupBox("Buffer Sizes :");
  auto* bg = new QVBoxLayout(buffers);
  lbBuffers = new TQuickListBox;
  bg->addWidget(lbBuffers);
  // UpdateForm still fills the list inside this hidden group, so it must exist even though nobody
  // sees it.
  buffers->hide();
  v->addWidget(buffers);
  v->addWidget(new QLabel("Plays through the JACK audio server; each JACK device is listed here."));
  auto* tip = new QLabel("If the JACK server stops or freezes the program, check its settings with the JACK tools (https://jackaudio.org).");
  tip->setWordWrap(true);
  v->addWidget(tip);
  auto* row = new QHBoxLayout;
  ButtonSetup = AddButton(row, "Driver Setup...", [] {});
  Disable(ButtonSetup, kNoControlPanel);
  AddButton(row, "Ok", [this] { ButtonOKClick(); });
  AddButton(row, "Cancel", [this] { CloseWith(TModalResult::Cancel); });
  AddButton(row, "Help", [this] { Help(); });
  v->addLayout(row);
  // A change made by the user loads the chosen driver, so the changes caused by filling the box
  // have to be kept out.
  connect(ComboBoxASIOdrivers, &QComboBox::currentIndexChanged, this, [this](int) {
    if (Loading_ == 0) ComboBoxASIOdriversChange();
  });
  Load();
}

// Clearing the box and adding its first entry both change the index. Without Loading_ that alone
// would switch to and load a driver when the dialog opens.
void TAForm_ASIOSetup::Load() {
  ++Loading_;
  ComboBoxASIOdrivers->clear();
  for (const auto& e : Driver_.DriverList) ComboBoxASIOdrivers->addItem(Q(e.Name));
  // An index outside the list, such as -1 for no driver, is not applied; the box then stays on
  // what Qt selected while it was filled.
  if (Driver_.DriverIndex >= 0 && Driver_.DriverIndex < ComboBoxASIOdrivers->count())
    ComboBoxASIOdrivers->setCurrentIndex(Driver_.DriverIndex);
  --Loading_;
  UpdateForm();
}

// Puts the name, version and channel labels back to bare captions and empties the lists before it
// asks for a driver, so the entries of the previous one do not linger when none is loaded.
void TAForm_ASIOSetup::UpdateForm() {
  lblName->setText("name :");
  lblVersion->setText("version : ");
  lblInputChannels->setText("input channels : ");
  lblOutputChannels->setText("output channels : ");
  ListBoxRates->clear();
  ListBoxInp->clear();
  ListBoxOutp->clear();
  lbBuffers->clear();
  if (!Driver_.DriverLoaded()) return;
  // An exception from the driver queries ends in a message and not in the caller. What was filled
  // in before it stays on the form.
  try {
    lblName->setText(Q("name : " + Driver_.LoadedName()));
    char version[16];
    // Eight hex digits and the closing zero need 9 of the 16 bytes; the label reads "version :
    // $00000001" for every driver.
    std::snprintf(version, sizeof version, "%.8x", 1u);
    lblVersion->setText(QString("version : $") + version);
    lblInputChannels->setText("input channels : " + QString::number(Driver_.InputChannelCount()));
    lblOutputChannels->setText("output channels : " + QString::number(Driver_.OutputChannelCount()));
    // Lists just those of the seven rates that the driver accepts, so the rate taken on Ok is one
    // it has agreed to.
    for (int rate : {11025, 16000, 22050, 32075, 44100, 48000, 96000})
      if (Driver_.CanSampleRate(rate)) ListBoxRates->addItem(QString::number(rate));
    auto select = [this](int rate) {
      const auto hits = ListBoxRates->findItems(QString::number(rate), Qt::MatchExactly);
      if (!hits.isEmpty()) ListBoxRates->setCurrentItem(hits.first());
    };
    // Two calls, and the later one wins: with 48000 at the host and 44100 in the format, 44100
    // ends up current if it is listed. If it is not, the host's rate stays current.
    select(Driver_.HostSampleRate());
    select(static_cast<int>(Driver_.GetWaveFormat()->SamplesPerSec));
    for (const auto& n : ChannelPairNames(Driver_.InputNames, false)) ListBoxInp->addItem(Q(n));
    for (const auto& n : ChannelPairNames(Driver_.OutputNames, true)) ListBoxOutp->addItem(Q(n));
    if (Driver_.OutputPair < ListBoxOutp->count()) ListBoxOutp->setCurrentRow(Driver_.OutputPair);
    lblOutputLatency->setText("Actual Output Latency : " + QString::number(Driver_.GetOutputLatency()) + "ms");
    const QString size = QString::number(Driver_.HostBufferSize());
    for (const char* t : {"Minimum : ", "Maximum : ", "Preferred : ", "Granularity : "}) lbBuffers->addItem(t + size);
  } catch (...) {
    ShowErrorMessage("Exception 1 in TAForm_ASIOSetup.UpdateForm");
  }
}

// The new driver is loaded as soon as it is picked, because the form can only describe a loaded
// driver; it does not wait for Ok. A negative index, meaning no entry, is ignored.
void TAForm_ASIOSetup::ComboBoxASIOdriversChange() {
  if (ComboBoxASIOdrivers->currentIndex() < 0) return;
  Driver_.DriverIndex = ComboBoxASIOdrivers->currentIndex();
  Driver_.LoadDriver();
  UpdateForm();
}

// The output pair and the rate are set before LoadDriver, and all of it happens while the engine's
// drivers are paused.
void TAForm_ASIOSetup::ButtonOKClick() {
  TSPSoundEngine* engine = Driver_.Owner;
  if (engine) engine->PauseDrivers();
  // Without a current row the driver keeps the pair it had.
  if (ListBoxOutp->currentRow() >= 0) Driver_.OutputPair = ListBoxOutp->currentRow();
  // Used when no rate is current, for example because no driver was loaded and the list is empty.
  int rate = 44100;
  if (auto* item = ListBoxRates->currentItem()) rate = item->text().toInt();
  Driver_.SetSampleRate(rate, 1);
  Driver_.LoadDriver();
  if (engine) engine->ResumeDrivers();
  CloseWith(TModalResult::Ok);
}

// ---- installation ------------------------------------------------------------------------------

void InstallSoundSetupDialogs() {
  // Has to run before the first setup dialog is asked for. Each function builds a new form per
  // call, so it starts from the settings of that moment, and it answers true for Ok alone; Cancel
  // and a closed window both give false.
  SetSoundSetupDialog([](TSPSoundEngine& engine) {
    TAForm_SoundSetup f(engine);
    return f.ShowModal() == TModalResult::Ok;
  });
  SetDirectSoundSetupDialog([](TSPDirectSoundDriver& d) {
    TAForm_DirectSound f(d);
    return f.ShowModal() == TModalResult::Ok;
  });
  // Takes the same driver type as the registration above, but opens the smaller form without
  // device lists.
  SetDefaultSoundSetupDialog([](TSPDirectSoundDriver& d) {
    TAForm_DefaultSoundSetup f(d);
    return f.ShowModal() == TModalResult::Ok;
  });
  SetAsioSetupDialog([](TSPASIODriver& d) {
    TAForm_ASIOSetup f(d);
    return f.ShowModal() == TModalResult::Ok;
  });
  SetMidiSetupDialog([](TSPRtMidiDriver& d) {
    TAForm_MidiSetup f(d);
    return f.ShowModal() == TModalResult::Ok;
  });
}
