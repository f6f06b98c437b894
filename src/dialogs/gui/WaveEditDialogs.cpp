/*
 * Builds five modal dialogs in code and runs each from a launcher that moves values between the
 * widgets and a fields record or stored settings. Fade and scale keep a model as their working
 * state: a user's move goes from the widget to the model, and ShowModel writes the model to the
 * widgets with Showing_ raised, so that the resulting signals are ignored. Paste options and
 * associations have no model and read the widgets when asked. The launchers change the caller's
 * fields only after OK, but the scale launcher saves its settings after every close.
 */
#include "dialogs/gui/WaveEditDialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>

#include "audio/WaveEditorOptions.h"
#include "dialogs/gui/DialogControls.h"
#include "ui/gui/QuickButtonX.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

// One slot per dialog. The scale launcher sets and clears its own slot; the other four are handed
// to RunDialogLauncher.
TAForm_Fade* AForm_Fade = nullptr;
TAForm_Scale* AForm_Scale = nullptr;
TfrmPasteOptions* frmPasteOptions = nullptr;
TfrmZIzurOptions* frmZIzurOptions = nullptr;
TAForm_AboutEditor* AForm_AboutEditor = nullptr;

// Shared by the fade and scale dialogs, so their bars deliver positions in the same range, 0 to
// kWaveGainMax. The page step equals the tick spacing: one page up from 250 lands on the tick at
// 500.
TQuickTrackBar* GainBar(QWidget* parent, const char* name) {
  auto* b = new TQuickTrackBar(parent);
  b->setObjectName(name);
  b->setRange(0, kWaveGainMax);
  b->setTickInterval(250);
  b->setTickPosition(QSlider::TicksBelow);
  b->setPageStep(250);
  b->setMinimumWidth(260);
  return b;
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setMinimumWidth(70);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

}  // namespace

// ---- fade ---------------------------------------------------------------------------

TAForm_Fade::TAForm_Fade() : TSeqDialog("", "Fade", 0) {
  setObjectName("AForm_Fade");
  auto* v = new QVBoxLayout(this);
  // The widget parameters are references to pointers, so the form's own members receive the new
  // bars and labels. Both calls must come before bind and ShowModel below, which use those
  // members.
  auto channel = [&](const char* title, const char* startName, const char* endName, const char* startLabel,
                     const char* endLabel, TQuickTrackBar*& start, TQuickTrackBar*& end, QLabel*& ls, QLabel*& le) {
    auto* g = new QGroupBox(title, this);
    auto* grid = new QGridLayout(g);
    start = GainBar(g, startName);
    end = GainBar(g, endName);
    ls = ValueLabel(g, startLabel);
    le = ValueLabel(g, endLabel);
    grid->addWidget(new QLabel("Start", g), 0, 0);
    grid->addWidget(start, 0, 1);
    grid->addWidget(ls, 0, 2);
    grid->addWidget(new QLabel("End", g), 1, 0);
    grid->addWidget(end, 1, 1);
    grid->addWidget(le, 1, 2);
    v->addWidget(g);
  };
  channel("Left Channel", "tbLeftStart", "tbLeftEnd", "lblLeftStart", "lblLeftEnd", tbLeftStart, tbLeftEnd,
          lblLeftStart, lblLeftEnd);
  channel("Right Channel", "tbRightStart", "tbRightEnd", "lblRightStart", "lblRightEnd", tbRightStart, tbRightEnd,
          lblRightStart, lblRightEnd);
  QHBoxLayout* row = AddButtonRow(v);
  btnFadeIn = new QPushButton("Fade In", this);
  btnFadeIn->setObjectName("btnFadeIn");
  btnFadeOut = new QPushButton("Fade Out", this);
  btnFadeOut->setObjectName("btnFadeOut");
  // Both buttons go in at position 0, so the one inserted last stands first: Fade In, Fade Out,
  // then the buttons AddButtonRow made.
  row->insertWidget(0, btnFadeOut);
  row->insertWidget(0, btnFadeIn);

  // Ties one bar to one field of the model. The inner lambda copies the member pointer because
  // bind's parameters are gone by the time the signal arrives.
  auto bind = [this](TQuickTrackBar* bar, int32_t TFadeModel::*field) {
    connect(bar, &QSlider::valueChanged, this, [this, field](int value) {
      // While ShowModel sets the bars, their signals must not write back: a bar limits a value to
      // its range, and that limited value would replace the one in the model.
      if (Showing_) return;
      Model_.*field = value;
      UpdateFadeLabels();
    });
  };
  bind(tbLeftStart, &TFadeModel::LeftStart);
  bind(tbLeftEnd, &TFadeModel::LeftEnd);
  bind(tbRightStart, &TFadeModel::RightStart);
  bind(tbRightEnd, &TFadeModel::RightEnd);
  // The fade buttons change the model first and then redraw all four bars from it, so bars and
  // labels cannot drift apart.
  connect(btnFadeIn, &QPushButton::clicked, this, [this] {
    Model_.FadeIn();
    ShowModel();
  });
  connect(btnFadeOut, &QPushButton::clicked, this, [this] {
    Model_.FadeOut();
    ShowModel();
  });
  ShowModel();
}

void TAForm_Fade::Load(const TFadeModel& model) {
  Model_ = model;
  ShowModel();
}

// The handlers are muted while the bars are set, so the labels need the explicit update at the
// end. Showing_ has to drop again before the user's next move, or that move would be ignored.
void TAForm_Fade::ShowModel() {
  Showing_ = true;
  tbLeftStart->setValue(Model_.LeftStart);
  tbLeftEnd->setValue(Model_.LeftEnd);
  tbRightStart->setValue(Model_.RightStart);
  tbRightEnd->setValue(Model_.RightEnd);
  Showing_ = false;
  UpdateFadeLabels();
}

// Label texts come from the model, not from the bars, so the model must already hold the new value
// when this runs.
void TAForm_Fade::UpdateFadeLabels() {
  lblLeftStart->setText(QString::fromStdString(TFadeModel::Label(Model_.LeftStart)));
  lblLeftEnd->setText(QString::fromStdString(TFadeModel::Label(Model_.LeftEnd)));
  lblRightStart->setText(QString::fromStdString(TFadeModel::Label(Model_.RightStart)));
  lblRightEnd->setText(QString::fromStdString(TFadeModel::Label(Model_.RightEnd)));
}

// ---- scale --------------------------------------------------------------------------

TAForm_Scale::TAForm_Scale(int mode, int channelCount)
    : TSeqDialog("083", "Scale waveform amplitudes", TScaleModel(mode, channelCount).HelpContext()),
      Model_(mode, channelCount) {
  // The help context above comes from a temporary TScaleModel because the base class is
  // constructed before Model_ exists.
  setObjectName("AForm_Scale");
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  sbLChannel = GainBar(this, "sbLChannel");
  sbRChannel = GainBar(this, "sbRChannel");
  sbLChannel->setToolTip("Percentage strength of operation for  Left channel");
  sbRChannel->setToolTip("Percentage strength of operation for  Right channel");
  lblLChannelPct = ValueLabel(this, "lblLChannelPct");
  lblRChannelPct = ValueLabel(this, "lblRChannelPct");
  // This text remains for modes outside smQuantize to smAddNoise, since ShowModel rewrites the
  // labels only within that range.
  lblLChannelPct->setText("100 %");
  lblRChannelPct->setText("100 %");
  grid->addWidget(new QLabel("Left Channel", this), 0, 0);
  grid->addWidget(sbLChannel, 0, 1);
  grid->addWidget(lblLChannelPct, 0, 2);
  grid->addWidget(new QLabel("Right Channel", this), 1, 0);
  grid->addWidget(sbRChannel, 1, 1);
  grid->addWidget(lblRChannelPct, 1, 2);
  v->addLayout(grid);
  cbxLockLeftRight = MakeCheckBox(this, "cbxLockLeftRight", "Lock LEFT/RIGHT");
  v->addWidget(cbxLockLeftRight);
  rgChannels = new TQuickRadioGroup(this);
  rgChannels->setObjectName("rgChannels");
  rgChannels->setTitle("Channels");
  rgChannels->SetItems({"Both Channels", "Left Channel", "Right Channel"});
  v->addWidget(rgChannels);
  AddButtonRow(v);

  // The move goes to the model, and the whole state is then shown again, so anything the model
  // changes besides this position also reaches the other controls.
  connect(sbLChannel, &QSlider::valueChanged, this, [this](int value) {
    if (Showing_) return;
    Model_.MoveLeft(value);
    ShowModel();
  });
  connect(sbRChannel, &QSlider::valueChanged, this, [this](int value) {
    if (Showing_) return;
    Model_.MoveRight(value);
    ShowModel();
  });
  BindToggled(cbxLockLeftRight, [this](bool on) {
    if (Showing_) return;
    Model_.SetLock(on);
    ShowModel();
  });
  rgChannels->OnClick = [this](QObject*) { Model_.SetChannels(rgChannels->ItemIndex()); };
  ShowModel();
}

// Runs between construction and Exec. The stored settings are loaded before ShowModel, otherwise
// the dialog would open on the constructor's state. With a mono model the right bar, the channel
// group and the lock are disabled, as there is no second channel to act on.
void TAForm_Scale::PrepareScaleDialog(const std::string& iniFile) {
  // A mode without a caption keeps the title and help context given by the constructor.
  if (!Model_.Caption().empty()) {
    SetCaption("", Model_.Caption());
    SetHelpContext(Model_.HelpContext());
  }
  Model_.Load(iniFile);
  const bool stereo = !Model_.Mono();
  sbRChannel->setEnabled(stereo);
  rgChannels->setEnabled(stereo);
  cbxLockLeftRight->setEnabled(stereo);
  ShowModel();
}

// Without Showing_, setting the left bar would call MoveLeft and enter ShowModel again before the
// right bar and the lock had been brought up to date.
void TAForm_Scale::ShowModel() {
  Showing_ = true;
  sbLChannel->setValue(Model_.LeftPos());
  sbRChannel->setValue(Model_.RightPos());
  cbxLockLeftRight->setChecked(Model_.Locked());
  rgChannels->SetItemIndex(Model_.StoredChannels());
  Showing_ = false;
  // The comparison relies on the modes from smQuantize to smAddNoise being consecutive; other
  // modes leave the label texts alone.
  if (Model_.Mode() >= smQuantize && Model_.Mode() <= smAddNoise) {
    lblLChannelPct->setText(QString::fromStdString(Model_.Label(Model_.LeftPos())));
    lblRChannelPct->setText(QString::fromStdString(Model_.Label(Model_.RightPos())));
  }
}

// The result of Save is dropped on purpose by the cast, so a failed save is not reported to the
// caller.
void TAForm_Scale::SaveScaleSettings(const std::string& iniFile) const { (void)Model_.Save(iniFile); }

// ---- paste options ------------------------------------------------------------------

TfrmPasteOptions::TfrmPasteOptions() : TSeqDialog("075", "Paste...", 0) {
  setObjectName("frmPasteOptions");
  auto* v = new QVBoxLayout(this);
  rgMode = new TQuickRadioGroup(this);
  rgMode->setObjectName("rgMode");
  rgMode->setTitle(" Options ");
  rgMode->SetItems({"Paste Insert", "Paste Replace", "Paste Mix"});
  v->addWidget(rgMode);
  // The group is hidden, yet its check box still carries a value: LoadPasteOptions sets it and
  // Chosen reads it back, so the stored Normalize setting survives an OK unchanged.
  auto* hidden = new QGroupBox("Options", this);
  hidden->setObjectName("gbOptions");
  auto* hv = new QVBoxLayout(hidden);
  cbxNormalize = MakeCheckBox(hidden, "cbxNormalize", "Normalize recorded file");
  cbxNormalize->setToolTip("Specifies to optimize the volume of the recording");
  hv->addWidget(cbxNormalize);
  v->addWidget(hidden);
  hidden->hide();
  AddButtonRow(v);
  // Gives the group a selection even when LoadPasteOptions is not called.
  rgMode->SetItemIndex(pmReplace);
}

void TfrmPasteOptions::LoadPasteOptions(const TPasteOptions& options) {
  cbxNormalize->setChecked(options.Normalize);
  rgMode->SetItemIndex(options.Mode);
}

// The row index is used directly as the mode, so the rows must keep the order of the pm constants.
// An index outside pmInsert to pmMix, such as -1, becomes pmReplace.
TPasteOptions TfrmPasteOptions::Chosen() const {
  TPasteOptions o;
  o.Normalize = cbxNormalize->isChecked();
  const int mode = rgMode->ItemIndex();
  o.Mode = mode >= pmInsert && mode <= pmMix ? mode : pmReplace;
  return o;
}

// ---- associations -------------------------------------------------------------------

TfrmZIzurOptions::TfrmZIzurOptions() : TSeqDialog("", "Configure File Associations", 0) {
  setObjectName("frmZIzurOptions");
  auto* v = new QVBoxLayout(this);
  auto* g = new QGroupBox("Open these audio files with the audio editor", this);
  auto* gv = new QVBoxLayout(g);
  cbxAssocWAV = MakeCheckBox(g, "cbxAssocWAV", "Wave files (*.wav)");
  cbxAssocMP3 = MakeCheckBox(g, "cbxAssocMP3", "MP3 files (*.mp3)");
  cbxAssocOGG = MakeCheckBox(g, "cbxAssocOGG", "Ogg Vorbis files (*.ogg)");
  cbxAssocAIFF = MakeCheckBox(g, "cbxAssocAIFF", "AIFF files (*.aif, *.aiff)");
  cbxAssocAU = MakeCheckBox(g, "cbxAssocAU", "AU files (*.au, *.snd)");
  cbxAssocOTHER = MakeCheckBox(g, "cbxAssocOTHER", "Other audio files");
  for (QWidget* w : {cbxAssocWAV, cbxAssocMP3, cbxAssocOGG, cbxAssocAIFF, cbxAssocAU, cbxAssocOTHER})
    gv->addWidget(w);
  v->addWidget(g);
  auto* note = new QLabel("The choices are kept in the settings; the desktop's file associations are not changed.", this);
  note->setObjectName("lblStoredOnly");
  note->setWordWrap(true);
  v->addWidget(note);
  AddButtonRow(v);
}

// The array order decides which flag belongs to which box: index 0 is WAV and index 5 the other
// files. Chosen must list the boxes in the same order, or a stored choice would come back under
// another box. The loop runs to the size of Flags, which therefore must not exceed the six boxes.
void TfrmZIzurOptions::LoadAssociations(const TWaveAssociations& flags) {
  const TQuickCheckBox* boxes[] = {cbxAssocWAV, cbxAssocMP3, cbxAssocOGG, cbxAssocAIFF, cbxAssocAU, cbxAssocOTHER};
  for (size_t i = 0; i < flags.Flags.size(); ++i) const_cast<TQuickCheckBox*>(boxes[i])->setChecked(flags.Flags[i]);
}

TWaveAssociations TfrmZIzurOptions::Chosen() const {
  const TQuickCheckBox* boxes[] = {cbxAssocWAV, cbxAssocMP3, cbxAssocOGG, cbxAssocAIFF, cbxAssocAU, cbxAssocOTHER};
  TWaveAssociations a;
  for (size_t i = 0; i < a.Flags.size(); ++i) a.Flags[i] = boxes[i]->isChecked();
  return a;
}

// ---- about --------------------------------------------------------------------------

TAForm_AboutEditor::TAForm_AboutEditor() : TSeqDialog("", "About Ondrix...", 0) {
  setObjectName("AForm_AboutEditor");
  auto* v = new QVBoxLayout(this);
  lblAppName = new QLabel(QString::fromStdString(WaveEditorTitle()), this);
  lblAppName->setObjectName("lblAppName");
  // font() returns a copy, so the larger bold font takes effect only through setFont; 9 points
  // become 13.
  QFont big = lblAppName->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  lblAppName->setFont(big);
  lblBits = new QLabel(QString::fromStdString(WaveEditorBitsText()), this);
  lblBits->setObjectName("lblBits");
  v->addWidget(lblAppName);
  v->addWidget(lblBits);
  auto* credits = new QGroupBox("Credits", this);
  credits->setObjectName("gbCredits");
  auto* cv = new QVBoxLayout(credits);
  for (const std::string& line : WaveEditorCredits()) cv->addWidget(new QLabel(QString::fromStdString(line), credits));
  v->addWidget(credits);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  btnOK = MakeDialogButton(this, "OK");
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  // Closing answers Cancel: the about box changes nothing.
  connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(kModalCancel); });
  row->addWidget(btnOK);
  v->addLayout(row);
}

// ---- launchers ----------------------------------------------------------------------

bool ExecWaveFadeDialog(TWaveFadeFields& fields) {
  // The load callback does nothing, so the positions already in fields do not reach the dialog.
  // Model() returns a reference into the form, hence the copy into result while the form is at
  // hand; fields is written only after OK.
  TFadeModel result;
  const bool ok = RunDialogLauncher(AForm_Fade, [](TAForm_Fade&) {}, [&](TAForm_Fade& d) { result = d.Model(); });
  if (!ok) return false;
  fields.LeftStart = result.LeftStart;
  fields.LeftEnd = result.LeftEnd;
  fields.RightStart = result.RightStart;
  fields.RightEnd = result.RightEnd;
  return true;
}

// Does the launcher's steps by hand, because the form's constructor needs the mode and channel
// count and the settings are saved even without OK.
bool ExecWaveScaleDialog(TWaveScaleFields& fields) {
  const int mode = fields.Mode;
  const int channels = fields.ChannelCount;
  const std::string file = WaveEditorOptionsFile();
  auto dialog = std::make_unique<TAForm_Scale>(mode, channels);
  // The slot only borrows the form; the unique_ptr owns it. The slot is cleared after reset so
  // that it does not keep pointing to a destroyed form.
  AForm_Scale = dialog.get();
  dialog->PrepareScaleDialog(file);
  const bool ok = dialog->Exec() == kModalOk;
  dialog->SaveScaleSettings(file);  // every close, OK or not
  // A copy by value, taken before reset, because Model() refers to a member of the form about to
  // be destroyed.
  const TScaleModel result = dialog->Model();
  dialog.reset();
  AForm_Scale = nullptr;
  if (!ok) return false;
  fields.LeftFactor = result.LeftPos();
  fields.RightFactor = result.RightPos();
  fields.Channels = result.ChannelChoice();
  return true;
}

bool ExecWavePasteOptionsDialog(TWavePasteOptionsFields& fields) {
  // The dialog opens on the stored options rather than on the contents of fields. The second
  // callback saves the choice and keeps it in chosen, from which fields is filled after OK.
  TPasteOptions stored;
  stored.Load();
  TPasteOptions chosen;
  const bool ok = RunDialogLauncher(
      frmPasteOptions, [&](TfrmPasteOptions& d) { d.LoadPasteOptions(stored); },
      [&](TfrmPasteOptions& d) {
        chosen = d.Chosen();
        chosen.Save();
      });
  if (!ok) return false;
  fields.Mode = chosen.Mode;
  fields.Normalize = chosen.Normalize;
  return true;
}

// Nothing is handed back but the launcher's result; the chosen flags go straight from the check
// boxes to the settings.
bool ExecWaveOptionsDialog() {
  TWaveAssociations flags;
  flags.Load();
  return RunDialogLauncher(
      frmZIzurOptions, [&](TfrmZIzurOptions& d) { d.LoadAssociations(flags); },
      [](TfrmZIzurOptions& d) { d.Chosen().Save(); });
}

// The launcher's result is ignored because the form's OK button itself answers Cancel.
void ShowAboutEditor() {
  RunDialogLauncher(AForm_AboutEditor, [](TAForm_AboutEditor&) {}, [](TAForm_AboutEditor&) {});
}
