/*
 * Builds the project settings dialog and the time base dialog. The settings controls are
 * registered by field name in Controls_, and ShowValues and Values walk the field list to move
 * numbers between a value array and those controls. ShowSettings and StoreSettings convert between
 * that array and the project record. The default buttons work on the controls alone, so the record
 * changes only when AcceptOk stores it. The time base dialog returns a new TPQN only if the choice
 * differs from the song's.
 */
#include "dialogs/gui/ProjSettingsDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// In these lists an entry's position is the field's value, so "AUTO" is 3 and "Midi Sync" in the
// next list is 1. Reordering or inserting entries would change what existing values select.
const char* const kMidiInModes[] = {"To tracks by track channel", "To plugins by plugin channel",
                                    "To active plugin in synth", "AUTO"};
const char* const kClockSources[] = {"System Clock", "Midi Sync"};
const char* const kSmpteFormats[] = {"24 Frame", "25 Frame", "30 Drop Frame", "30 Frame Non Drop"};
const char* const kThruModes[] = {"None", "Manual", "Tracks"};

}  // namespace

TAForm_ProjSettings::TAForm_ProjSettings(TProjectSettings& record, TSequencer* seq)
    : TSeqDialog("xxx", "MIDI Project Settings", 1040), Record_(record), Seq_(seq) {
  auto* all = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  all->addWidget(PageControl1);

  // Each of the three helpers enters its control in Controls_ under the field's name. A control
  // missing from that map is neither filled nor read.
  auto check = [this](QWidget* page, QBoxLayout* into, const char* name, const char* text) {
    auto* b = new QCheckBox(text, page);
    b->setObjectName(name);
    into->addWidget(b);
    Controls_[name] = b;
    return b;
  };
  auto spin = [this](QWidget* page, QFormLayout* into, const char* name, const char* label) {
    // The name has to be one the field table knows, since f is used at once for the range.
    const TProjSettingsField* f = FindProjSettingsField(name);
    auto* s = new QSpinBox(page);
    s->setObjectName(name);
    s->setRange(f->Min, f->Max);
    into->addRow(label, s);
    Controls_[name] = s;
    return s;
  };
  // The list is taken as a reference to the array, so the loop knows its length.
  auto combo = [this](QWidget* page, QFormLayout* into, const char* name, const char* label, auto& items) {
    auto* c = new QComboBox(page);
    c->setObjectName(name);
    for (const char* i : items) c->addItem(i);
    into->addRow(label, c);
    Controls_[name] = c;
    return c;
  };

  // "MIDI Chase"
  auto* chase = new QWidget;
  auto* chaseBox = new QVBoxLayout(chase);
  check(chase, chaseBox, "cbxChaseEverything", "Chase Everything");
  check(chase, chaseBox, "cbxChaseMIDITracks", "Chase Events In MIDI tracks");
  check(chase, chaseBox, "cbxChaseMIDIVolume", "Send Track Volume if nothing found");
  check(chase, chaseBox, "cbxChaseMIDIPan", "Send Track Pan if nothing found");
  check(chase, chaseBox, "cbxChaseMIDIPC", "Send Track Program Change if nothing found");
  check(chase, chaseBox, "cbxChaseSynthTracks", "Chase Events In Synth tracks");
  // These captions repeat those of the MIDI tracks above; the names keep the fields apart.
  check(chase, chaseBox, "cbxChaseSynthVolume", "Send Track Volume if nothing found");
  check(chase, chaseBox, "cbxChaseSynthPan", "Send Track Pan if nothing found");
  check(chase, chaseBox, "cbxChaseSynthPC", "Send Track Program Change if nothing found");
  check(chase, chaseBox, "cbxResetControllers", "Reset controllers After");
  CheckBox1 = new QCheckBox("Detect RPN and NRPN events .", chase);
  CheckBox1->setObjectName("CheckBox1");
  chaseBox->addWidget(CheckBox1);
  // The page was made without a parent; adding it to the tab widget gives it one, which then
  // deletes it.
  PageControl1->addTab(chase, "MIDI Chase");

  // "MIDI Sync"
  auto* sync = new QWidget;
  auto* syncBox = new QVBoxLayout(sync);
  check(sync, syncBox, "cbxTransmitStart", "Send Midi Sync messages to port ...");
  check(sync, syncBox, "cbxSendStart", "Send Start Instead Of Continue");
  check(sync, syncBox, "cbxBroadcastSPP", "Send Song Position Pointer with Delay");
  auto* syncForm = new QFormLayout;
  syncBox->addLayout(syncForm);
  spin(sync, syncForm, "aeLocalDElay", "Delay");
  spin(sync, syncForm, "aeOutputPort", "Port");
  // The program has no MIDI machine control: its group stays hidden.
  auto* mmc = new QGroupBox("Midi Machine Control", sync);
  auto* mmcBox = new QVBoxLayout(mmc);
  check(mmc, mmcBox, "cbxbroadcastMMC", "Broadcast MMC");
  auto* mmcForm = new QFormLayout;
  mmcBox->addLayout(mmcForm);
  spin(mmc, mmcForm, "aeMMCUnitID", "Unit ID");
  mmcBox->addWidget(new QLabel("Midi machine control is not implemented .", mmc));
  syncBox->addWidget(mmc);
  // Hidden controls stay in Controls_, so their values still go from the record to the controls
  // and back. If they were left out, Values would report 0 for these fields and OK would store
  // that.
  mmc->hide();
  PageControl1->addTab(sync, "MIDI Sync");

  // "MIDI Input Settings" with the custom thru
  auto* input = new QWidget;
  auto* inputBox = new QVBoxLayout(input);
  auto* inputForm = new QFormLayout;
  inputBox->addLayout(inputForm);
  combo(input, inputForm, "cbxMidiInMode", "MIDI Input Mode", kMidiInModes);
  auto* thru = new QGroupBox("Custom Midi Thru", input);
  auto* thruForm = new QFormLayout(thru);
  combo(thru, thruForm, "cbxMidiThru", "Midi Thru", kThruModes);
  spin(thru, thruForm, "aeManualEchoPort", "Port");
  spin(thru, thruForm, "aeManualEchoChannel", "Channel");
  spin(thru, thruForm, "aeManualEchoTranspose", "Transpose");
  spin(thru, thruForm, "aeManualEchoVelocity", "Velocity");
  inputBox->addWidget(thru);
  PageControl1->addTab(input, "MIDI Input Settings");

  // "MIDI Clock Source"
  auto* clock = new QWidget;
  auto* clockBox = new QVBoxLayout(clock);
  auto* clockForm = new QFormLayout;
  clockBox->addLayout(clockForm);
  combo(clock, clockForm, "cbxClockSource", "Clock Source", kClockSources);
  spin(clock, clockForm, "aeSPPOffset", "SPP Offset");
  // The program has no SMPTE clock: its controls stay hidden.
  auto* smpte = new QWidget(clock);
  auto* smpteForm = new QFormLayout(smpte);
  combo(smpte, smpteForm, "cbxSMPTEFormat", "SMPTE Format", kSmpteFormats);
  spin(smpte, smpteForm, "aeSMPTEOffset", "SMPTE Offset");
  smpteForm->addRow(new QLabel("SMPTE is not implemented.", smpte));
  clockBox->addWidget(smpte);
  // As with the machine control group, the hidden format and offset keep taking part in ShowValues
  // and Values.
  smpte->hide();
  PageControl1->addTab(clock, "MIDI Clock Source");
  PageControl1->setCurrentIndex(0);

  auto* defaults = new QHBoxLayout;
  ButtonSetAsDefault = new QPushButton("Set As Default", this);
  ButtonSetAsDefault->setObjectName("ButtonSetAsDefault");
  ButtonSetAsDefault->setToolTip("The current project settings will be used for every new project");
  btnLoadDefault = new QPushButton("Load Default", this);
  btnLoadDefault->setObjectName("btnLoadDefault");
  btnLoadDefault->setToolTip("Set defaults for this project .");
  ButtonOriginal = new QPushButton("Original", this);
  ButtonOriginal->setObjectName("ButtonOriginal");
  ButtonOriginal->setToolTip("Set the original coded settings to this project ");
  defaults->addWidget(ButtonSetAsDefault);
  defaults->addWidget(btnLoadDefault);
  defaults->addWidget(ButtonOriginal);
  all->addLayout(defaults);
  AddButtonRow(all);
  // The buttons exist only after AddButtonRow. The ampersand makes the next letter the keyboard
  // shortcut.
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  btnOK->setToolTip("Save changes ...");
  btnCancel->setToolTip("Cancel changes and exit ...");
  // Tested because a dialog may have no help button.
  if (btnHelp) btnHelp->setText("&Help"), btnHelp->setToolTip("Press F1");
  connect(ButtonSetAsDefault, &QPushButton::clicked, this, [this] { ButtonSetAsDefaultClick(); });
  connect(btnLoadDefault, &QPushButton::clicked, this, [this] { btnLoadDefaultClick(); });
  connect(ButtonOriginal, &QPushButton::clicked, this, [this] { ButtonOriginalClick(); });
  // Comes last because it can only fill controls that are already in Controls_.
  ShowSettings(record);
}

QWidget* TAForm_ProjSettings::Control(const std::string& name) const {
  // A lookup with find adds nothing to the map, so an unknown name gives null and leaves no empty
  // entry behind.
  auto it = Controls_.find(name);
  return it == Controls_.end() ? nullptr : it->second;
}

// Entry i of values belongs to entry i of the field list. The casts return null for a null widget,
// so a field without a control is skipped. A spin box limits the value to its range, and a combo
// box given an index past its end shows no selection.
void TAForm_ProjSettings::ShowValues(const TProjSettingsValues& values) {
  const auto& fields = ProjSettingsFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    QWidget* w = Control(fields[i].Name);
    if (auto* b = qobject_cast<QCheckBox*>(w))
      b->setChecked(values[i] != 0);
    else if (auto* c = qobject_cast<QComboBox*>(w))
      c->setCurrentIndex(values[i]);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
      s->setValue(values[i]);
  }
}

TProjSettingsValues TAForm_ProjSettings::Values() const {
  // Starts at zero, which is what a field without a control reports.
  TProjSettingsValues values{};
  const auto& fields = ProjSettingsFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    QWidget* w = Control(fields[i].Name);
    if (auto* b = qobject_cast<QCheckBox*>(w))
      values[i] = b->isChecked() ? 1 : 0;
    else if (auto* c = qobject_cast<QComboBox*>(w))
      values[i] = std::max(c->currentIndex(), 0);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
      values[i] = s->value();
  }
  return values;
}

void TAForm_ProjSettings::ShowSettings(const TProjectSettings& record) { ShowValues(ShowProjSettings(record)); }

void TAForm_ProjSettings::StoreSettings(TProjectSettings& record) const { StoreProjSettings(Values(), record); }

void TAForm_ProjSettings::ButtonSetAsDefaultClick() {
  // Saves what the controls show now, whether or not it is later accepted with OK. Without a
  // sequencer the button does nothing.
  if (Seq_) SaveProjSettingsAsDefault(*Seq_, Values());
}

void TAForm_ProjSettings::btnLoadDefaultClick() {
  // Only the controls change, so Cancel still leaves the project's record as it was.
  if (Seq_) ShowValues(LoadDefaultProjSettings(*Seq_));
}

void TAForm_ProjSettings::ButtonOriginalClick() { ShowValues(OriginalProjSettings()); }

bool TAForm_ProjSettings::AcceptOk() {
  // Record_ refers to the caller's object, which therefore has to outlive the dialog.
  StoreSettings(Record_);
  return true;
}

bool ExecProjSettingsDlg(TProjectSettings& record, TSequencer* seq) {
  // The dialog is built anew for each call, so it starts from the record's current values. On OK
  // the record is already written when Exec returns.
  TAForm_ProjSettings dlg(record, seq);
  return dlg.Exec() == kModalOk;
}

TAForm_TimeBase::TAForm_TimeBase(int16_t tpqn) : TSeqDialog("118", "Timebase ( TPQN )", 1039), Tpqn(tpqn) {
  auto* all = new QVBoxLayout(this);
  auto* label = new QLabel("Song timebase or TICKS PER QUARTER NOTE...", this);
  label->setObjectName("QuickLabel1");
  all->addWidget(label);
  TicksBox = new QComboBox(this);
  TicksBox->setObjectName("TicksBox");
  // Items follow the order of kTimeBaseChoices, so the box index is an index into that list.
  // Adding the first item also selects it, which is why the index is set explicitly afterwards.
  for (int16_t t : kTimeBaseChoices) TicksBox->addItem(QString::number(t));
  // A TPQN outside the list leaves no item chosen.
  TicksBox->setCurrentIndex(TimeBaseIndexOf(tpqn));
  all->addWidget(TicksBox);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
}

bool TAForm_TimeBase::AcceptOk() {
  // Tpqn still holds the song's value here, and the choice is compared with it.
  const std::optional<int16_t> chosen = TimeBaseChoice(TicksBox->currentIndex(), Tpqn);
  // Nothing chosen, or the same TPQN: closes like Cancel.
  if (!chosen) {
    SetModalResult(kModalCancel);
    return false;
  }
  Tpqn = *chosen;
  return true;
}

bool ExecTimeBaseDialog(int16_t& tpqn) {
  TAForm_TimeBase dlg(tpqn);
  // On false tpqn is untouched: choosing 480 for a song already at 480 counts as no change.
  if (dlg.Exec() != kModalOk) return false;
  tpqn = dlg.Tpqn;
  return true;
}
