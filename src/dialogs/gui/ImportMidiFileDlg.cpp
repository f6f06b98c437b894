/*
 * Collects the options for converting a MIDI file: the import mode, the SoundFont, the percussion
 * channel and a set of switches. Load puts a record into the controls and Answers builds a new one
 * from them. UpdateOptions keeps the form consistent, hiding the option group for modes that do
 * not use it and tying one check box to another. Updating_ counts running updates so that the
 * controls' own signals do not start further ones. OK validates the answers and then saves them as
 * settings, before ExecImportMidiFileDialog returns them to the caller.
 */
#include "dialogs/gui/ImportMidiFileDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "audio/AudioFilesHistory.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "ui/gui/QtText.h"

TfrmImportMidiFile* frmImportMidiFile = nullptr;

namespace {

// Both the browse and the recent button go through this path, so a file picked with one turns up
// in the menu of the other.
std::string RecentSamplerFiles() {
  return (std::filesystem::path(DataFolders().SamplerConfigFolder) / "SamplerFiles.txt").string();
}

// Boxes start ticked. For most of them Load then sets the real state, but cbxRemoveProgramChange
// is left out there, so this tick is its actual starting value.
QCheckBox* ImportMidiFileBox(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(name);
  b->setChecked(true);
  if (hint) b->setToolTip(hint);
  return b;
}

}  // namespace

TfrmImportMidiFile::TfrmImportMidiFile() : TSeqDialog("003", "Convert Midi File", 1333) {
  cmbxHow = new QComboBox(this);
  cmbxHow->setObjectName("cmbxHow");
  for (const char* mode : kImportMidiModes) cmbxHow->addItem(mode);

  gbOptions = new QGroupBox("Options", this);
  gbOptions->setObjectName("gbOptions");
  InstrBank = new QLineEdit(gbOptions);
  InstrBank->setObjectName("InstrBank");
  InstrBank->setToolTip("The General MIDI SoundFont the sampler plays the tracks with");
  Button1 = new QPushButton("...", gbOptions);
  Button1->setObjectName("Button1");
  QuickButton2 = new QPushButton("Choose Recent...", gbOptions);
  QuickButton2->setObjectName("QuickButton2");
  pmRecent = new QMenu(this);
  auto* bankRow = new QHBoxLayout;
  bankRow->addWidget(InstrBank, 1);
  bankRow->addWidget(Button1);
  bankRow->addWidget(QuickButton2);
  aeDrumChannel = new QSpinBox(gbOptions);
  aeDrumChannel->setObjectName("aeDrumChannel");
  aeDrumChannel->setRange(1, 16);
  aeDrumChannel->setValue(10);
  cbxIncludeBlank = ImportMidiFileBox(gbOptions, "cbxIncludeBlank", "Include tracks with no events");
  cbxConnect = ImportMidiFileBox(gbOptions, "cbxConnect", "Connect any created plugins to master plugin");
  cbxClearSynth = ImportMidiFileBox(gbOptions, "cbxClearSynth", "Clear All Plugins From Synth");
  cbxNoClearSampler = ImportMidiFileBox(gbOptions, "cbxNoClearSampler", "Only load the SoundFont if none already loaded");
  cbxNoRecreateMT = ImportMidiFileBox(gbOptions, "cbxNoRecreateMT", "Dont create a MusicThrummer plugin if one is already loaded",
                        "Check this option to connect all the tracks to any existing MusicThrummer plugin in the synth.");
  cbxRemoveSystemCC =
      ImportMidiFileBox(gbOptions, "cbxRemoveSystemCC", "Remove system controllers like \"Reset All Controllers\" And \"All Sound Off\"",
          "Leave checked to ensure more compatibility with more MIDI devices, including MusicThrummer");
  cbxSearchPatches =
      ImportMidiFileBox(gbOptions, "cbxSearchPatches", "Search for program change controllers at start of track",
                        "The program a track starts with goes into the plugin that plays it");
  cbxRemoveProgramChange = ImportMidiFileBox(gbOptions, "cbxRemoveProgramChange",
                                             "Remove program change from track and clips (Leave change in the plugins)",
                                             "Only the program changes the search put into a plugin are removed");
  QuickButton1 = new QPushButton("Hint...", gbOptions);
  QuickButton1->setObjectName("QuickButton1");
  Button5 = new QPushButton("Defaults", gbOptions);
  Button5->setObjectName("Button5");

  auto* options = new QVBoxLayout(gbOptions);
  // The default SoundFont only serves as the example in the label, with a fixed path when none is
  // found; the edit itself is filled by Load.
  const std::string example = DefaultImportSoundFont();
  auto* bankLabel = new QLabel(
      Q("GM SoundFont Bank - Example: " + (example.empty() ? std::string("/usr/share/sounds/sf2/default-GM.sf2") : example)),
      gbOptions);
  bankLabel->setBuddy(InstrBank);
  options->addWidget(bankLabel);
  options->addLayout(bankRow);
  auto* drumRow = new QFormLayout;
  drumRow->addRow("Percussion channel", aeDrumChannel);
  options->addLayout(drumRow);
  for (QCheckBox* b : {cbxIncludeBlank, cbxConnect, cbxClearSynth, cbxNoClearSampler, cbxNoRecreateMT, cbxRemoveSystemCC,
                       cbxSearchPatches, cbxRemoveProgramChange})
    options->addWidget(b);
  auto* optionButtons = new QHBoxLayout;
  optionButtons->addWidget(Button5);
  optionButtons->addWidget(QuickButton1);
  optionButtons->addStretch(1);
  options->addLayout(optionButtons);

  auto* all = new QVBoxLayout(this);
  auto* howRow = new QFormLayout;
  howRow->addRow("Import Mode", cmbxHow);
  all->addLayout(howRow);
  all->addWidget(gbOptions);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");

  // Connected after the items were added and the boxes ticked, so building the form does not call
  // UpdateOptions; the first Load does.
  connect(cmbxHow, &QComboBox::currentIndexChanged, this, [this](int) {
    if (Updating_ <= 0) UpdateOptions();
  });
  connect(cbxSearchPatches, &QCheckBox::toggled, this, [this](bool) {
    if (Updating_ <= 0) UpdateOptions();
  });
  connect(Button1, &QPushButton::clicked, this, [this] { BrowseClick(); });
  connect(QuickButton2, &QPushButton::clicked, this, [this] { RecentClick(); });
  connect(QuickButton1, &QPushButton::clicked, this, [this] { HintClick(); });
  connect(Button5, &QPushButton::clicked, this, [this] { DefaultsClick(); });
}

void TfrmImportMidiFile::Load(const TMidiToCardsOptions& o) {
  // Setting the mode and the search box emits their change signals. The raised counter mutes both
  // handlers, so the form is not rearranged while only half of the values are in place.
  ++Updating_;
  // Values outside the controls' ranges are pulled in: a mode of 5 becomes 2, and below a channel
  // of 0 becomes 1 and 20 becomes 16.
  cmbxHow->setCurrentIndex(std::clamp(o.How, 0, 2));
  InstrBank->setText(Q(o.InstrBank));
  aeDrumChannel->setValue(std::clamp(o.DrumChannel, 1, 16));
  cbxIncludeBlank->setChecked(o.IncludeBlank);
  cbxConnect->setChecked(o.Connect);
  cbxClearSynth->setChecked(o.ClearSynth);
  cbxNoClearSampler->setChecked(o.NoClearSampler);
  cbxNoRecreateMT->setChecked(o.NoRecreateMT);
  cbxRemoveSystemCC->setChecked(o.RemoveSystemCC);
  cbxSearchPatches->setChecked(o.SearchPatches);
  // cbxRemoveProgramChange is not remembered: it keeps its state in the form.
  --Updating_;
  // Called explicitly because the handlers were muted, and because values equal to the old ones
  // emit no signal at all.
  UpdateOptions();
}

TMidiToCardsOptions TfrmImportMidiFile::Answers() const {
  TMidiToCardsOptions o;
  // A combo box without a selection reports -1, which counts as the first mode.
  o.How = std::max(cmbxHow->currentIndex(), 0);
  o.InstrBank = InstrBank->text().trimmed().toStdString();
  o.DrumChannel = aeDrumChannel->value();
  o.IncludeBlank = cbxIncludeBlank->isChecked();
  o.Connect = cbxConnect->isChecked();
  o.ClearSynth = cbxClearSynth->isChecked();
  o.NoClearSampler = cbxNoClearSampler->isChecked();
  o.NoRecreateMT = cbxNoRecreateMT->isChecked();
  o.RemoveSystemCC = cbxRemoveSystemCC->isChecked();
  o.SearchPatches = cbxSearchPatches->isChecked();
  // Turning the search off only disables the removal box and leaves its tick, so the tick counts
  // only together with the search. Otherwise program changes would be marked for removal with no
  // search to carry them into a plugin.
  o.RemoveProgramChange = o.SearchPatches && cbxRemoveProgramChange->isChecked();
  return o;
}

void TfrmImportMidiFile::UpdateOptions() {
  // A counter rather than a flag, so a nested update cannot end the muting of an outer one.
  ++Updating_;
  const bool shown = ImportMidiOptionsShown(cmbxHow->currentIndex());
  gbOptions->setHidden(!shown);
  if (shown)
    for (QWidget* w : std::initializer_list<QWidget*>{InstrBank, Button1, cbxIncludeBlank, cbxConnect})
      w->setEnabled(true);
  cbxRemoveProgramChange->setEnabled(cbxSearchPatches->isChecked());
  // Hiding or showing the group changes the space the form needs, so the window is fitted again.
  adjustSize();
  --Updating_;
}

void TfrmImportMidiFile::DefaultsClick() {
  // Load leaves this box alone, so the defaults have to tick it separately.
  cbxRemoveProgramChange->setChecked(true);
  Load(ImportMidiDefaults());
}

void TfrmImportMidiFile::BrowseClick() {
  // The name goes in as the starting folder and comes back as the chosen file. The folder is the
  // one remembered from the last choice, or the sampler bank folder if there is none.
  std::string name = ReadGlobalString("PATHS", "SAMPLER", DataFolders().SamplerBanksFolder);
  if (!name.empty() && name.back() != '/') name += '/';
  // A cancelled dialog or an empty name ends here, before the history, the remembered folder or
  // the edit is touched.
  if (!Ui().OpenFileDialog("Choose A GM SoundFont",
                           "Sampler Fonts (*.sf2 *.dls *.mf2 *.wbf);;SoundFonts (*.sf2);;MusicFonts (*.wbf *.mf2)", name) ||
      name.empty())
    return;
  AddToAudioHistory(name, RecentSamplerFiles());
  // Only the folder is remembered: picking /a/b/x.sf2 stores /a/b, where the next browse begins.
  WriteGlobalString("PATHS", "SAMPLER", std::filesystem::path(name).parent_path().string());
  InstrBank->setText(Q(name));
}

void TfrmImportMidiFile::RecentClick() {
  const std::string list = RecentSamplerFiles();
  std::error_code ec;
  // With the error_code form a path that cannot be examined counts as missing and leads to the
  // message, instead of throwing out of a click handler.
  if (!std::filesystem::exists(list, ec)) {
    Ui().ShowInfoMessage("No soundfonts used yet!");
    return;
  }
  // The menu is reused, so the entries of the previous click are removed before the list is read
  // again.
  pmRecent->clear();
  for (const auto& entry : AudioHistoryMenuEntries(list)) {
    const QString file = Q(entry.Hint);
    QAction* a = pmRecent->addAction(Q(entry.Caption));
    a->setToolTip(file);
    // The path is captured by value, since the handler runs after this loop and its entry are
    // gone.
    connect(a, &QAction::triggered, this, [this, file] { InstrBank->setText(file); });
  }
  // popup returns at once while the menu is still open, which is why the menu is a member and not
  // a local. The point (0, height) places it directly under the button.
  pmRecent->popup(QuickButton2->mapToGlobal(QPoint(0, QuickButton2->height())));
}

void TfrmImportMidiFile::HintClick() { Ui().ShowInfoMessage(ImportMidiHint(DefaultImportSoundFont())); }

bool TfrmImportMidiFile::AcceptOk() {
  const TMidiToCardsOptions o = Answers();
  // An empty text means the answers are acceptable; otherwise it is the message to show, OK is
  // refused and nothing is saved.
  const std::string refusal = ValidateImportMidi(o);
  if (!refusal.empty()) {
    Ui().ShowInfoMessage(refusal);
    return false;
  }
  SaveImportMidiSettings(o);
  return true;
}

bool ExecImportMidiFileDialog(TImportMidiFields& fields) {
  // The answers go into a local first, so the caller's options stay as they were unless the
  // launcher reports OK.
  TMidiToCardsOptions answers;
  const bool ok = RunDialogLauncher(
      frmImportMidiFile, [&](TfrmImportMidiFile& f) { f.Load(fields.Options); },
      [&](TfrmImportMidiFile& f) { answers = f.Answers(); });
  if (ok) {
    // OnlyPortTracks has no control in the form, so Answers leaves it at its default. The caller's
    // value is copied over before the whole record is replaced, or it would be lost.
    answers.OnlyPortTracks = fields.Options.OnlyPortTracks;
    fields.Options = answers;
  }
  return ok;
}
