/*
 * Shows the audio recording options, checks the record folder and saves the result. LoadOptions
 * takes a fresh list of sources into Sources_ and then sets the controls from the shared
 * RecordSettings. AcceptOk gathers the controls into a copy, assigns it back in one go and saves
 * it, which is why the launcher's last step is empty. Sources_ must match the rows of the source
 * box, since the latency option and the stored choice are both worked out from the row number
 * together with that list.
 */
#include "dialogs/gui/AudioRecordSettingsDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogControls.h"
#include "ui/gui/QuickCtrls1.h"

TfrmRecordOptions* frmRecordOptions = nullptr;

namespace {

QComboBox* Choices(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}

}  // namespace

TfrmRecordOptions::TfrmRecordOptions() : TSeqDialog("001", "Audio Record Settings", 0) {
  setObjectName("frmRecordOptions");
  auto* v = new QVBoxLayout(this);
  auto* options = new QGroupBox("Audio Record Options", this);
  auto* ov = new QVBoxLayout(options);
  auto* og = new QGridLayout();
  cmbxAudioSource = Choices(options, "cmbxAudioSource", {});
  // The settings keep row numbers, so reordering these items would change the meaning of saved
  // settings. The number of items has to agree with kRecordChannelChoices, and likewise for the
  // bits and prefix boxes.
  cmbxChannels = Choices(options, "cmbxChannels", {"Same As Input Source", "Mono", "Stereo"});
  cmbxBits = Choices(options, "cmbxBits",
                     {"Same As Input Source", "8", "16", "32 Bit Integer", "32 Bit Floating Point"});
  AddLabelledRow(og, "Default Source", cmbxAudioSource);
  AddLabelledRow(og, "Channels", cmbxChannels);
  AddLabelledRow(og, "Bits", cmbxBits);
  ov->addLayout(og);
  cbxResetRecordSource = MakeCheckBox(
      options, "cbxResetRecordSource",
      "Reset any \"Record Source\" settings for the Tracks (use Default Source for all tracks)");
  cbxNormalize = MakeCheckBox(options, "cbxNormalize", "Normalize after Recording");
  cbxAdjustPluginLatency = MakeCheckBox(options, "cbxAdjustPluginLatency",
                                        "Adjust for audio latency if recording from synth plugin source (ie SoundIn )");
  ov->addWidget(cbxResetRecordSource);
  ov->addWidget(cbxNormalize);
  ov->addWidget(cbxAdjustPluginLatency);
  v->addWidget(options);

  auto* names = new QGroupBox("Recorded Audio Filenames", this);
  auto* ng = new QGridLayout(names);
  cmbxPrefixType = Choices(names, "cmbxPrefixType", {"Use Project Filename", "Use Track Name", "Use Generic Prefix"});
  edtFilenamePrefix = MakeTextEdit(names, "edtFilenamePrefix");
  edtFolder = MakeTextEdit(names, "edtFolder");
  AddLabelledRow(ng, "Filename Prefix", cmbxPrefixType);
  AddLabelledRow(ng, "Generic Prefix", edtFilenamePrefix);
  AddLabelledRow(ng, "File Recording Directory", edtFolder);
  QuickButtonChooseRecordFolder = new QPushButton("Choose Record Folder ..", names);
  QuickButtonChooseRecordFolder->setObjectName("QuickButtonChooseRecordFolder");
  ng->addWidget(QuickButtonChooseRecordFolder, ng->rowCount(), 1);
  v->addWidget(names);
  AddButtonRow(v);
  btnOK->setText("Record");

  connect(cmbxAudioSource, &QComboBox::currentIndexChanged, this, [this] { UpdateLatencyOption(); });
  BindToggled(cbxNormalize, [this](bool) { UpdateLatencyOption(); });
  BindToggled(cbxAdjustPluginLatency, [this](bool) { UpdateLatencyOption(); });
  connect(QuickButtonChooseRecordFolder, &QPushButton::clicked, this, [this] { ChooseFolder(); });
}

void TfrmRecordOptions::FillSources() {
  // Clearing the box and adding its first item both change the current row and so run
  // UpdateLatencyOption, which reads Sources_. The list must therefore be assigned before this is
  // called. Row 0 stands for no audio, so source 0 sits in row 1.
  cmbxAudioSource->clear();
  cmbxAudioSource->addItem("Don't record Audio, just record MIDI Events");
  for (const TXRecordSource& s : Sources_) cmbxAudioSource->addItem(QString::fromStdString(s.Name));
}

void TfrmRecordOptions::LoadOptions() {
  SetCaption("001", "Audio Record Settings");
  RebuildRecordSources();
  Sources_ = RecordSources();
  FillSources();
  // This is a reference to the live settings, so a change made by ClampRecordSource stays even if
  // the user cancels. The clamp comes before the row is selected, as the number of sources may
  // have changed since the index was saved.
  TRecordSettings& s = RecordSettings();
  ClampRecordSource(s, Sources_.size());
  cmbxAudioSource->setCurrentIndex(s.SourceIndex);
  // A stored number beyond the list falls back to row 0; passed on as it is, it would leave the
  // box with nothing selected.
  cmbxPrefixType->setCurrentIndex(s.PrefixOption < kRecordPrefixOptions ? s.PrefixOption : 0);
  edtFilenamePrefix->setText(QString::fromStdString(s.FilePrefix));
  edtFolder->setText(QString::fromStdString(s.Folder));
  cmbxBits->setCurrentIndex(s.Bits < kRecordBitChoices ? s.Bits : 0);
  cmbxChannels->setCurrentIndex(s.Channels < kRecordChannelChoices ? s.Channels : 0);
  cbxNormalize->setChecked(s.Normalize);
  cbxAdjustPluginLatency->setChecked(s.AdjustLatency);
  cbxResetRecordSource->setChecked(s.ResetSource);
  UpdateLatencyOption();
}

void TfrmRecordOptions::UpdateLatencyOption() {
  // Hiding the box does not clear its tick, so AcceptOk also passes on whether it was hidden.
  cbxAdjustPluginLatency->setVisible(
      RecordLatencyOptionShown(SoundInPresent, cmbxAudioSource->currentIndex(), Sources_));
}

void TfrmRecordOptions::ChooseFolder() {
  std::string folder = edtFolder->text().toStdString();
  // The present text goes in with the call, and the edit is changed only if the chooser reports a
  // choice.
  if (Ui().ChooseFolder("Choose Record Folder", folder)) edtFolder->setText(QString::fromStdString(folder));
}

bool TfrmRecordOptions::AcceptOk() {
  const std::string folder = TrimText(edtFolder->text().toStdString());
  // An empty folder, or one of blanks alone, is accepted and stored as empty without touching the
  // disk.
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories also returns false for a folder that already exists, so its result says
    // little and this test decides. It also refuses a path that names an ordinary file. Nothing
    // has been stored yet, so a failure leaves the settings as they were.
    if (!std::filesystem::is_directory(folder, ec)) {
      Ui().ShowErrorMessage("The record folder \"" + folder + "\" could not be created" +
                            (ec ? ": " + ec.message() : std::string(".")));
      return false;
    }
  }
  TRecordSettings s = RecordSettings();
  s.Folder = folder;
  s.AdjustLatency = cbxAdjustPluginLatency->isChecked();
  // With nothing selected the index is -1, which the cast alone would turn into 255; max makes it
  // 0.
  s.Channels = static_cast<uint8_t>(std::max(0, cmbxChannels->currentIndex()));
  s.Bits = static_cast<uint8_t>(std::max(0, cmbxBits->currentIndex()));
  s.FilePrefix = edtFilenamePrefix->text().toStdString();
  s.Normalize = cbxNormalize->isChecked();
  s.ResetSource = cbxResetRecordSource->isChecked();
  s.PrefixOption = static_cast<uint8_t>(std::max(0, cmbxPrefixType->currentIndex()));
  // isHidden tells whether the box itself was hidden, whereas isVisible would also be false
  // whenever the window is not on screen.
  StoreRecordChoice(s, cmbxAudioSource->currentIndex(), Sources_, !cbxAdjustPluginLatency->isHidden());
  RecordSettings() = s;
  SaveRecordSettings();
  return true;
}

bool ExecRecordSettingsDialog() {
  return RunDialogLauncher(
      frmRecordOptions, [](TfrmRecordOptions& d) { d.LoadOptions(); }, [](TfrmRecordOptions&) {});
}
