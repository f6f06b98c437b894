/*
 * Edits one track or folder through a TTrackParamsModel, which ShowObject creates and loads for
 * the given object. Sliders, combos and the drum box pass a user's change to the model at once and
 * then show again whatever depends on it, while AcceptOk collects the text fields and the enabled
 * flag. Filling_ is above zero while model values are being written into the controls, and those
 * handlers then do nothing, so a refresh does not come back as an edit. They also do nothing
 * before ShowObject has set Model_. The constructor builds both panels before it connects the
 * handlers, which need the finished controls.
 */
#include "dialogs/gui/TrackParametersDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/gui/QtText.h"
#include "ui/gui/QuickButtonX.h"

TModalForm_TrackOptions* ModalForm_TrackOptions = nullptr;

namespace {

// F1 opens the "Tracks" page.
constexpr int kTrackSettingsHelpContext = 1006;

QSlider* MakeBar(QWidget* parent, const char* name, int lo, int hi, const char* hint) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setToolTip(hint);
  s->setMinimumWidth(220);
  return s;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const char* hint, bool editable = false) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setToolTip(hint);
  c->setEditable(editable);
  // Otherwise Return would add the typed text as a new item, and the combo's indexes would no
  // longer match the model's list.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  c->setMinimumWidth(220);
  return c;
}

void Fill(QComboBox* c, const std::vector<std::string>& items, int index) {
  // Clearing and adding items can move the current index by itself; the blocker keeps the combo's
  // signals quiet until the final index is set.
  const QSignalBlocker block(c);
  c->clear();
  for (const std::string& i : items) c->addItem(Q(i));
  // An index past the end selects nothing: with 3 items, 2 is selected but 3 becomes -1. An empty
  // list turns 0 into -1 as well, and a -1 passed in stays -1.
  c->setCurrentIndex(index < c->count() ? index : -1);
}

}  // namespace

TModalForm_TrackOptions::TModalForm_TrackOptions() : TSeqDialog("120", "Track Parameters", kTrackSettingsHelpContext) {
  setObjectName("ModalForm_TrackOptions");
  setWindowTitle("Track");
  auto* v = new QVBoxLayout(this);
  BuildTrackPanel(v);
  BuildFolderPanel(v);
  QHBoxLayout* buttons = AddButtonRow(v);
  btnOK->setText("&Ok");
  btnApply = MakeDialogButton(this, "&Apply");
  btnApply->setObjectName("btnApply");
  // Apply is placed by looking up OK's position in the row, so it follows OK whatever else the row
  // holds.
  buttons->insertWidget(buttons->indexOf(btnOK) + 1, btnApply);

  ConnectHandlers();
}

// The track's name, offsets, levels, flags, output and input.
void TModalForm_TrackOptions::BuildTrackPanel(QVBoxLayout* v) {
  pnlSeqTrack = new QWidget(this);
  pnlSeqTrack->setObjectName("pnlSeqTrack");
  auto* grid = new QGridLayout(pnlSeqTrack);
  int row = 0;
  edtTrackname = new QLineEdit(pnlSeqTrack);
  edtTrackname->setObjectName("edtTrackname");
  edtTrackname->setToolTip(
      "Name of track - leave blank to see track output name instead. MusicThrummer tracks will show the preset "
      "name of the track channel if the name is blank.");
  grid->addWidget(new QLabel("Name", pnlSeqTrack), row, 0);
  grid->addWidget(edtTrackname, row++, 1, 1, 2);
  edtTimeAdd = new QLineEdit(pnlSeqTrack);
  edtTimeAdd->setObjectName("edtTimeAdd");
  edtTimeAdd->setToolTip("This value is added to the time of all events played for the track");
  grid->addWidget(new QLabel("Time+", pnlSeqTrack), row, 0);
  grid->addWidget(edtTimeAdd, row, 1);
  grid->addWidget(new QLabel("Ticks", pnlSeqTrack), row++, 2);

  // Builds one grid row for a slider. The slider and label are references to the dialog's fields,
  // so the call sets them, and row moves on only at the last of its three uses. The order of the
  // calls is thus the order on screen.
  auto bar = [&](const char* caption, QSlider*& s, QLabel*& l, const char* name, const char* label, int lo, int hi,
                 const char* hint) {
    s = MakeBar(pnlSeqTrack, name, lo, hi, hint);
    l = new QLabel(pnlSeqTrack);
    l->setObjectName(label);
    l->setMinimumWidth(40);
    grid->addWidget(new QLabel(caption, pnlSeqTrack), row, 0);
    grid->addWidget(s, row, 1);
    grid->addWidget(l, row++, 2);
  };
  // The ranges also limit what ShowValues can display, since QSlider clamps: a volume of 200 would
  // show as 127. The model would keep its own number, because the handlers are off during filling.
  bar("Vel+", tbVelAdd, lblVelAdd, "tbVelAdd", "lblVelAdd", -128, 127,
      "Velocity adjustment added to all notes in the track");
  bar("Tune", tbTune, lblTune, "tbTune", "lblTune", -128, 127,
      "This value is added to the pitch of any notes in the track");
  bar("Vol", tbVol, lblVol, "tbVol", "lblVol", 0, 127, "Volume CC7 for the tracks output channel or plugin.");
  bar("Pan", tbPan, lblPan, "tbPan", "lblPan", 0, 127, "Pan CC10 for this tracks output channel or plugin.");
  bar("Vel*", tbTrackAmp, lblTrackAmp, "tbTrackAmp", "lblTrackAmp", 0, 1250,
      "If track uses MIDI notes, this scales the velocity for this track only. If track is audio track, this "
      "scales the audio volume for this track only.");

  cbxDrumTrack = new QCheckBox("Drum track - Excludes notes from global transpose", pnlSeqTrack);
  cbxDrumTrack->setObjectName("cbxDrumTrack");
  cbxDrumTrack->setToolTip(
      "In the sequencer globals panel, you can transpose globally. Check this so that this track does not get "
      "transposed.");
  grid->addWidget(cbxDrumTrack, row++, 0, 1, 3);
  cbxEnabled = new QCheckBox("Enabled - excludes track from playback and editing if not checked", pnlSeqTrack);
  cbxEnabled->setObjectName("cbxEnabled");
  grid->addWidget(cbxEnabled, row++, 0, 1, 3);
  btnDefaults = new QPushButton("&Defaults", pnlSeqTrack);
  btnDefaults->setObjectName("btnDefaults");
  grid->addWidget(btnDefaults, row++, 0);

  auto combo = [&](const char* caption, QComboBox*& c, const char* name, const char* hint, bool editable = false,
                   QLabel** label = nullptr) {
    c = MakeCombo(pnlSeqTrack, name, hint, editable);
    auto* l = new QLabel(caption, pnlSeqTrack);
    // Only the record source row asks for its caption, because ShowObject has to hide the caption
    // together with the combo.
    if (label) *label = l;
    grid->addWidget(l, row, 0);
    grid->addWidget(c, row++, 1, 1, 2);
  };
  combo("Port", cmbxPorts, "cmbxPorts", "Where MIDI events and Audio are sent when playing the track.");
  combo("Channel", cmbxChannel, "cmbxChannel",
        "Used for external MIDI devices and synth plugins like MusicThrummer that support multiple MIDI channels.");
  combo("Bank", cmbxBank, "cmbxBank", "Initial Progam change bank number for the track.", true);
  combo("Program/Patch", cmbxPatch, "cmbxPatch", "Initial program change patch or preset number for the track", true);
  combo("Bank Select Method", cmbxBankSelect, "cmbxBankSelect", "");
  combo("MIDI Input Port", cmbxInPort, "cmbxInPort",
        "Specifies which MIDI device to record MIDI from when recording MIDI in the track. Does not apply when MIDI "
        "Input mode is AUTO.");
  combo("MIDI Input Channel", cmbxInChannel, "cmbxInChannel",
        "Used for recording MIDI and MIDI thru. Lets you record MIDI to multiple tracks at once. Does not apply "
        "when MIDI Input mode is AUTO.");
  combo("Audio Record Source", cmbxrecordSourceIdx, "cmbxrecordSourceIdx",
        "Lets you override the default audio recording source if you want to record to two or more audio tracks "
        "at once.",
        false, &lblRecordSourceIdx);
  lblRecordSourceIdx->setObjectName("lblRecordSourceIdx");
  // This list does not depend on the track, so it is filled once here and ShowValues sets only its
  // index. The other combos are refilled from the model.
  for (const std::string& i : TTrackParamsModel::BankSelectItems()) cmbxBankSelect->addItem(Q(i));
  v->addWidget(pnlSeqTrack);
}

// A folder has its name only.
void TModalForm_TrackOptions::BuildFolderPanel(QVBoxLayout* v) {
  pnlTrackFolder = new QWidget(this);
  pnlTrackFolder->setObjectName("pnlTrackFolder");
  auto* f = new QHBoxLayout(pnlTrackFolder);
  f->addWidget(new QLabel("Folder Name", pnlTrackFolder));
  edtFolderName = new QLineEdit(pnlTrackFolder);
  edtFolderName->setObjectName("edtFolderName");
  f->addWidget(edtFolderName);
  QuickButton1 = MakeDialogButton(pnlTrackFolder, "&Ok");
  QuickButton1->setObjectName("QuickButton1");
  f->addWidget(QuickButton1);
  // Starts hidden; ShowObject decides which of the two panels is seen.
  pnlTrackFolder->hide();
  v->addWidget(pnlTrackFolder);
}

// Each control acts on the track through the model.
void TModalForm_TrackOptions::ConnectHandlers() {
  // Taking the model's method as a member pointer lets the five sliders share one guarded handler.
  auto slider = [this](QSlider* s, void (TTrackParamsModel::*handler)(int32_t)) {
    // valueChanged also fires when code calls setValue, unlike the activated signal used for the
    // combos. The Filling_ test is therefore what stops ShowValues from writing its own values
    // back.
    connect(s, &QSlider::valueChanged, this, [this, handler](int value) {
      if (Filling_ > 0 || !Model_) return;
      (Model_.get()->*handler)(value);
      // The texts come from the model, so they are read after it has taken the new value.
      UpdateValueLabels();
    });
  };
  slider(tbVelAdd, &TTrackParamsModel::VelAddChanged);
  slider(tbTune, &TTrackParamsModel::TuneChanged);
  slider(tbTrackAmp, &TTrackParamsModel::TrackAmpChanged);
  slider(tbVol, &TTrackParamsModel::VolChanged);
  slider(tbPan, &TTrackParamsModel::PanChanged);
  // toggled fires for setChecked too, so this needs the same guard as the sliders.
  connect(cbxDrumTrack, &QCheckBox::toggled, this, [this](bool on) {
    if (Filling_ == 0 && Model_) Model_->DrumChanged(on);
  });
  connect(cmbxPorts, &QComboBox::activated, this, [this](int i) {
    if (Filling_ > 0 || !Model_) return;
    Model_->PortChanged(i);
    // The model's banks and programs can differ after a port change, so both combos are refilled,
    // the banks first.
    ShowBanks();
    ShowPrograms();
  });
  connect(cmbxChannel, &QComboBox::activated, this, [this](int i) {
    if (Filling_ > 0 || !Model_) return;
    Model_->ChannelChanged(i);
    ShowBanks();
    ShowPrograms();
  });
  // The key-safe combos act on a chosen item or on the typed text when Return is pressed or focus leaves.
  auto keySafe = [this](QComboBox* c, bool bank) {
    auto apply = [this, c, bank] {
      if (Filling_ > 0 || !Model_) return;
      // The text is used and not the index, so a chosen item and a typed entry take the same path.
      // Choosing an item and then leaving the field can apply the same text twice.
      const std::string text = c->currentText().toStdString();
      if (bank) {
        Model_->BankTextChanged(text);
        // The program list belongs to the bank and is shown again after a bank change; a program
        // change needs no refill.
        ShowPrograms();
      } else {
        Model_->ProgramTextChanged(text);
      }
    };
    connect(c, &QComboBox::activated, this, apply);
    // Only an editable combo has a line edit; for any other this pointer is null. That is why only
    // the bank and patch combos, both made editable, go through keySafe.
    connect(c->lineEdit(), &QLineEdit::editingFinished, this, apply);
  };
  keySafe(cmbxBank, true);
  keySafe(cmbxPatch, false);
  connect(cmbxBankSelect, &QComboBox::activated, this, [this](int i) {
    if (Filling_ > 0 || !Model_) return;
    Model_->BankSelectChanged(i);
    ShowPrograms();
  });
  connect(cmbxInPort, &QComboBox::activated, this, [this](int i) {
    if (Filling_ == 0 && Model_) Model_->InPortChanged(i);
  });
  connect(cmbxInChannel, &QComboBox::activated, this, [this](int i) {
    if (Filling_ == 0 && Model_) Model_->InChannelChanged(i);
  });
  connect(cmbxrecordSourceIdx, &QComboBox::activated, this, [this](int i) {
    if (Filling_ == 0 && Model_) Model_->RecordSourceChanged(i);
  });
  connect(btnDefaults, &QPushButton::clicked, this, [this] {
    if (!Model_) return;
    Model_->Defaults();
    // Refills the whole track panel from the model, including the name and time fields, so text
    // typed there but not yet accepted is replaced.
    ShowValues();
  });
  connect(btnApply, &QPushButton::clicked, this, [] {});  // the controls have already acted
  connect(QuickButton1, &QPushButton::clicked, this, [this] { SetModalResult(kModalOk); });
}

TModalForm_TrackOptions::~TModalForm_TrackOptions() = default;

void TModalForm_TrackOptions::ShowObject(TTrackObject& object) {
  Model_ = std::make_unique<TTrackParamsModel>(object);
  // Must run before the lines below, which read the model's fields to choose the panel and fill
  // the controls.
  Model_->Load();
  // A null Track means that the object is a folder.
  const bool track = Model_->Track() != nullptr;
  pnlSeqTrack->setVisible(track);
  pnlTrackFolder->setVisible(!track);
  btnDefaults->setVisible(track);
  btnApply->setVisible(track);
  lblRecordSourceIdx->setVisible(Model_->RecordSourceVisible);
  cmbxrecordSourceIdx->setVisible(Model_->RecordSourceVisible);
  ShowValues();
  // The two panels differ greatly in height, so the dialog is resized once the right one is
  // visible and filled.
  adjustSize();
}

void TModalForm_TrackOptions::ShowValues() {
  // Model_ must be set here: ShowObject has just created it, and the Defaults handler tests it
  // before calling.
  TTrackParamsModel& m = *Model_;
  // A counter and not a flag, because ShowBanks and ShowPrograms raise it again: it goes 1, 2, 1
  // around each of them. A flag would be cleared by the inner call while the outer one was still
  // filling.
  ++Filling_;
  if (m.Track()) {
    tbVelAdd->setValue(m.VelAdd);
    tbTune->setValue(m.Tune);
    tbVol->setValue(m.Vol);
    tbPan->setValue(m.Pan);
    tbTrackAmp->setValue(m.TrackAmp);
    edtTrackname->setText(Q(m.Name));
    edtTimeAdd->setText(Q(m.TimeAddText));
    cbxDrumTrack->setChecked(m.Drum);
    cbxEnabled->setChecked(m.Enabled);
    cmbxBankSelect->setCurrentIndex(m.BankSelectIndex);
    Fill(cmbxChannel, m.Channels, m.ChannelIndex);
    Fill(cmbxInChannel, m.InChannels, m.InChannelIndex);
    Fill(cmbxPorts, m.Ports, m.PortIndex);
    Fill(cmbxInPort, m.InPorts, m.InPortIndex);
    Fill(cmbxrecordSourceIdx, m.RecordSources, m.RecordSourceIndex);
    ShowBanks();
    ShowPrograms();
    // Needed here because the slider handlers, which otherwise refresh these labels, are switched
    // off while filling.
    UpdateValueLabels();
  } else {
    edtFolderName->setText(Q(m.FolderName));
  }
  --Filling_;
}

void TModalForm_TrackOptions::ShowBanks() {
  ++Filling_;
  Fill(cmbxBank, Model_->Banks, -1);
  // Set after Fill, since changing the index rewrites the edit line. No item is selected, so a
  // bank that is not in the list can be shown as well.
  cmbxBank->setEditText(Q(Model_->BankText));
  --Filling_;
}

void TModalForm_TrackOptions::ShowPrograms() {
  ++Filling_;
  Fill(cmbxPatch, Model_->Programs, Model_->ProgramIndex);
  // The text has the last word over the selected item, so it appears even when ProgramIndex
  // matches nothing in the list.
  cmbxPatch->setEditText(Q(Model_->ProgramText));
  --Filling_;
}

void TModalForm_TrackOptions::UpdateValueLabels() {
  const TTrackParamsModel::TLabels l = Model_->Labels();
  lblVelAdd->setText(Q(l.VelAdd));
  lblTune->setText(Q(l.Tune));
  lblVol->setText(Q(l.Vol));
  lblPan->setText(Q(l.Pan));
  lblTrackAmp->setText(Q(l.TrackAmp));
}

bool TModalForm_TrackOptions::AcceptOk() {
  // Without a model nothing was shown, so there is nothing to write and OK may close the dialog.
  if (!Model_) return true;
  Model_->Name = edtTrackname->text().toStdString();
  Model_->Enabled = cbxEnabled->isChecked();
  Model_->TimeAddText = edtTimeAdd->text().toStdString();
  // Fields of both panels are copied, whichever is visible.
  Model_->FolderName = edtFolderName->text().toStdString();
  // Takes no arguments and works from the model's fields, so the assignments above have to come
  // first.
  Model_->ApplyTextFields();
  return true;
}

bool ExecTrackOptionsDlg(TTrackObject& object) {
  // The last callback is empty because nothing is left to copy back: the handlers and AcceptOk
  // have already written through the model.
  return RunDialogLauncher(
      ModalForm_TrackOptions, [&](TModalForm_TrackOptions& d) { d.ShowObject(object); },
      [](TModalForm_TrackOptions&) {});
}
