/*
 * Collects the choices for rendering a song, a loop or a sample selection to an audio file.
 * LoadSettings fills the controls from the caller's settings and the stored dialog values; after
 * later changes UpdateDisplay redraws the format list, the file extension and the enabled groups.
 * Format_ is the working copy of the audio format, changed from then on by the presets and the
 * advanced dialog. On OK, AcceptOk validates and stores the values, and Answers turns them into
 * settings for ExecExportToAudioDialog. Updating_ counts nested changes made by code and keeps
 * their signals from redrawing.
 */
#include "dialogs/gui/ExportToAudioDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "audio/ExportFormatChoices.h"
#include "audio/SampleConvert.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/WorkerPool.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "ui/gui/QtText.h"
#include "ui/gui/TimeEdit.h"
#include "ui/xsMusic.h"

TModalForm_ExportToAudioFile* ModalForm_ExportToAudioFile = nullptr;

namespace {

QCheckBox* Box(QWidget* parent, const char* name, const char* caption, bool checked = false) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(name);
  b->setChecked(checked);
  return b;
}

QComboBox* ExportToAudioCombo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

// A key shown as its note name (-24..127).
class TNoteSpin : public QSpinBox {
 public:
  TNoteSpin(QWidget* parent, const char* name) : QSpinBox(parent) {
    setObjectName(name);
    setRange(-24, 127);
  }

 protected:
  QString textFromValue(int value) const override { return Q(NoteNumberToName(value)); }
  // Text that is no note name keeps the current value: the exception is caught here so it cannot
  // pass through Qt's event handling.
  int valueFromText(const QString& text) const override {
    try {
      return NoteNameToNumber(text.toStdString());
    } catch (const std::exception&) {
      return value();
    }
  }
  // The stock spin box accepts numbers only and would block typing a note name; all text passes
  // here and valueFromText sorts it out.
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};

}  // namespace

// Builds the controls, lays them out and connects them last, so that setting them up does not call
// UpdateDisplay. seq may be null: then there is no time link, and the loop ticks come from the
// settings.
TModalForm_ExportToAudioFile::TModalForm_ExportToAudioFile(TSequencer* seq)
    : TSeqDialog("044", "Export To Audio File", 1305), Seq_(seq) {
  ModalForm_ExportToAudioFile = this;
  cmbxExportType = ExportToAudioCombo(this, "cmbxExportType");
  // The item order carries meaning: UpdateDisplay compares the index with ewWholeSong and
  // ewSampleSelection, and Values hands it on as ExportType.
  cmbxExportType->addItems({"Whole Song", "Loop", "Sample Selection"});

  gbLoop = new QGroupBox("Export Loop Begin / End", this);
  gbLoop->setObjectName("gbLoop");
  LoopStartEdit = new TQuickTimeEdit(gbLoop);
  LoopStartEdit->setObjectName("LoopStartEdit");
  LoopEndEdit = new TQuickTimeEdit(gbLoop);
  LoopEndEdit->setObjectName("LoopEndEdit");
  for (TQuickTimeEdit* e : {LoopStartEdit, LoopEndEdit}) {
    // The plain kind: the edits never move the song's loop.
    e->SetTimeEditType(tetNormal);
    e->setMinimumSize(150, 22);
  }
  if (Seq_) {
    Link_ = std::make_unique<TSequencerTimeLink>(*Seq_);
    LoopStartEdit->SetSequencer(Link_.get());
    LoopEndEdit->SetSequencer(Link_.get());
  }
  auto* loop = new QHBoxLayout(gbLoop);
  loop->addWidget(LoopStartEdit);
  loop->addWidget(LoopEndEdit);

  cbxPrePlay = Box(this, "cbxPrePlay", "Loop Pre-Play (For parts with effects where You need the effects on at loop start)");
  tbPrePlay = new QSlider(Qt::Horizontal, this);
  tbPrePlay->setObjectName("tbPrePlay");
  tbPrePlay->setRange(0, 100);
  lblPrePlay = new QLabel("0 %", this);
  lblPrePlay->setObjectName("lblPrePlay");
  edtTailSize = new QLineEdit(this);
  edtTailSize->setObjectName("edtTailSize");
  lblTailSize = new QLabel(this);
  lblTailSize->setObjectName("lblTailSize");
  cbxNormalize = Box(this, "cbxNormalize", "Normalize Output File", true);
  cbxForceAllData = Box(this, "cbxForceAllData", "Force compression routines to use all data (OGG, MP3 etc)");
  auto* advancedGroup = new QGroupBox("Advanced", this);
  advancedGroup->setObjectName("gbAdvanced");
  spnThreads = new QSpinBox(advancedGroup);
  spnThreads->setObjectName("spnThreads");
  spnThreads->setRange(0, TWorkerPool::kMaxThreads);
  // Shown in place of the minimum, so 0 reads All cores and 4 reads 4.
  spnThreads->setSpecialValueText("All cores");
  spnThreads->setToolTip("Threads the render uses; the file is the same with any count");
  auto* ag = new QFormLayout(advancedGroup);
  ag->addRow("Render threads", spnThreads);

  auto* formatGroup = new QGroupBox("Format", this);
  cmbxCommonFormat = ExportToAudioCombo(formatGroup, "cmbxCommonFormat");
  lbFormat = new QListWidget(formatGroup);
  lbFormat->setObjectName("lbFormat");
  lbFormat->setMinimumHeight(96);
  ButtonAdvanced = new QPushButton("Advanced...", formatGroup);
  ButtonAdvanced->setObjectName("ButtonAdvanced");
  auto* fg = new QVBoxLayout(formatGroup);
  fg->addWidget(cmbxCommonFormat);
  fg->addWidget(lbFormat);
  fg->addWidget(ButtonAdvanced, 0, Qt::AlignLeft);

  auto* fileGroup = new QGroupBox("File", this);
  edtFilename = new QLineEdit(fileGroup);
  edtFilename->setObjectName("edtFilename");
  ButtonSelExportDir = new QPushButton("...", fileGroup);
  ButtonSelExportDir->setObjectName("ButtonSelExportDir");
  cbxAutoImportFile = Box(fileGroup, "cbxAutoImportFile", "Import file into audio files when done");
  cbxAutoEditFile = Box(fileGroup, "cbxAutoEditFile", "Open in editor after import");
  cbxAutoEditFile->setToolTip("Opens the exported file in the wave editor once it is in the audio files");
  cbxUseProjectFn = Box(fileGroup, "cbxUseProjectFn", "Use Project Filename");
  auto* fl = new QVBoxLayout(fileGroup);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(edtFilename, 1);
  nameRow->addWidget(ButtonSelExportDir);
  fl->addLayout(nameRow);
  fl->addWidget(cbxAutoImportFile);
  fl->addWidget(cbxAutoEditFile);
  fl->addWidget(cbxUseProjectFn);

  gbSample = new QGroupBox("Sample Selection Options", this);
  gbSample->setObjectName("gbSample");
  keyMin = new TNoteSpin(gbSample, "keyMin");
  keyMax = new TNoteSpin(gbSample, "keyMax");
  cmbxSamplerBank = ExportToAudioCombo(gbSample, "cmbxSamplerBank");
  cmbxSamplerSpacing = ExportToAudioCombo(gbSample, "cmbxSamplerSpacing");
  cmbxSamplerTranspose = ExportToAudioCombo(gbSample, "cmbxSamplerTranspose");
  cbxSamplerDelete = Box(gbSample, "cbxSamplerDelete", "Delete After Import", true);
  auto* sf = new QFormLayout(gbSample);
  sf->addRow("Key Min", keyMin);
  sf->addRow("Key Max", keyMax);
  sf->addRow("Sampler Bank", cmbxSamplerBank);
  sf->addRow("Spacing", cmbxSamplerSpacing);
  sf->addRow("Transpose", cmbxSamplerTranspose);
  sf->addRow(cbxSamplerDelete);

  auto* all = new QVBoxLayout(this);
  auto* typeRow = new QFormLayout;
  typeRow->addRow("Export", cmbxExportType);
  all->addLayout(typeRow);
  all->addWidget(gbLoop);
  all->addWidget(cbxPrePlay);
  auto* preRow = new QHBoxLayout;
  preRow->addWidget(tbPrePlay, 1);
  preRow->addWidget(lblPrePlay);
  all->addLayout(preRow);
  auto* tailRow = new QHBoxLayout;
  tailRow->addWidget(new QLabel("Tail", this));
  tailRow->addWidget(edtTailSize);
  tailRow->addWidget(lblTailSize, 1);
  all->addLayout(tailRow);
  all->addWidget(cbxNormalize);
  all->addWidget(cbxForceAllData);
  all->addWidget(formatGroup);
  all->addWidget(fileGroup);
  all->addWidget(gbSample);
  all->addWidget(advancedGroup);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");

  auto update = [this] {
    if (Updating_ <= 0) UpdateDisplay();
  };
  connect(cmbxExportType, &QComboBox::currentIndexChanged, this, update);
  // This waits for the end of editing because UpdateDisplay may rewrite the extension, which would
  // disturb a name still being typed.
  connect(edtFilename, &QLineEdit::editingFinished, this, update);
  connect(edtTailSize, &QLineEdit::textChanged, this, update);
  connect(cbxPrePlay, &QCheckBox::clicked, this, update);
  connect(tbPrePlay, &QSlider::valueChanged, this, update);
  connect(cbxAutoImportFile, &QCheckBox::clicked, this, update);
  // clicked fires for the user only, so LoadSettings can tick this box without replacing the file
  // name.
  connect(cbxUseProjectFn, &QCheckBox::clicked, this, [this] { DefaultFileName(); });
  // activated reports user picks only, so the handler can set the index back to 0 without calling
  // itself.
  connect(cmbxCommonFormat, &QComboBox::activated, this, [this](int) { CommonFormatChange(); });
  connect(ButtonAdvanced, &QPushButton::clicked, this, [this] { AdvancedClick(); });
  connect(ButtonSelExportDir, &QPushButton::clicked, this, [this] { SelExportDirClick(); });
}

// Link_ is a member and is destroyed before the child edits, which the QWidget base deletes later.
TModalForm_ExportToAudioFile::~TModalForm_ExportToAudioFile() {
  // The edits let go of the link before it goes.
  LoopStartEdit->SetSequencer(nullptr);
  LoopEndEdit->SetSequencer(nullptr);
  if (ModalForm_ExportToAudioFile == this) ModalForm_ExportToAudioFile = nullptr;
}

// Negative ticks are shown as 0. Without a link ticks cannot be turned into a position, and the
// edit is left alone.
void TModalForm_ExportToAudioFile::ShowTicks(TQuickTimeEdit* edit, int32_t ticks) {
  if (!Link_) return;
  TTimePosition p;
  Link_->TicksToBarBeatTick(std::max(0, ticks), p);
  edit->SetPosition(p);
}

// Counterpart of ShowTicks: without a link the edit was not filled, so the tick passed as kept
// comes back.
int32_t TModalForm_ExportToAudioFile::TicksOf(TQuickTimeEdit* edit, int32_t kept) const {
  return Link_ ? edit->GetTicks() : kept;
}

// Call once per dialog: the combos are filled by appending, so a second call would double their
// items. The given format is copied into Format_, so edits are not made on the caller's object.
void TModalForm_ExportToAudioFile::LoadSettings(const TExportSettings& settings, int32_t tpqn, int32_t songEndTick) {
  // The setters below emit signals; without the raised count they would run UpdateDisplay on
  // half-filled controls.
  ++Updating_;
  Start_ = settings;
  Tpqn_ = std::max(1, tpqn);
  SongEnd_ = std::max(0, songEndTick);
  if (settings.Format) Format_ = *settings.Format;
  // The combos need their items before the stored indexes are applied. Index and value differ:
  // spacing item 0 is 1, bank item 1 is bank 0 because item 0 means no import, and transpose item
  // 48 is 0.
  for (int i = 1; i <= 24; ++i) cmbxSamplerSpacing->addItem(QString::number(i));
  cmbxSamplerBank->addItem("No sampler import");
  for (int i = 0; i <= 128; ++i) cmbxSamplerBank->addItem(QString::number(i));
  for (int i = -48; i <= 48; ++i) cmbxSamplerTranspose->addItem(QString::number(i));
  cmbxCommonFormat->addItem("Pick Format");
  for (const std::string& n : CommonExportFormatNames()) cmbxCommonFormat->addItem(Q(n));
  cmbxCommonFormat->addItem("Other...");
  cmbxCommonFormat->setCurrentIndex(0);
  ShowTicks(LoopStartEdit, settings.StartTick);
  ShowTicks(LoopEndEdit, settings.EndTick);

  // Only part of v is used: the loop ends come from the caller's settings above and the file name
  // from the branch below.
  TExportDialogValues v;
  LoadExportDialogSettings(v);
  cbxNormalize->setChecked(v.Normalize);
  cmbxExportType->setCurrentIndex(v.ExportType);
  edtTailSize->setText(Q(v.TailText));
  tbPrePlay->setValue(v.PrePlayPct);
  cbxPrePlay->setChecked(v.PrePlay);
  cbxAutoImportFile->setChecked(v.AutoImport);
  cbxAutoEditFile->setChecked(v.AutoEdit);
  cbxForceAllData->setChecked(v.ForceAllData);
  cbxUseProjectFn->setChecked(v.UseProjectFn);
  cbxSamplerDelete->setChecked(v.SamplerDelete);
  keyMin->setValue(v.KeyMin);
  keyMax->setValue(v.KeyMax);
  cmbxSamplerBank->setCurrentIndex(v.SamplerBankItem);
  cmbxSamplerSpacing->setCurrentIndex(v.SpacingItem);
  cmbxSamplerTranspose->setCurrentIndex(v.TransposeItem);
  spnThreads->setValue(v.Threads);
  if (!settings.FileName.empty())
    SetFileName(settings.FileName);
  else
    DefaultFileName();
  --Updating_;
  UpdateDisplay();
}

TExportDialogValues TModalForm_ExportToAudioFile::Values() const {
  TExportDialogValues v;
  // Qt gives -1 when no item is selected; that becomes item 0, here and for the sampler combos.
  v.ExportType = std::max(0, cmbxExportType->currentIndex());
  v.LoopStart = TicksOf(LoopStartEdit, Start_.StartTick);
  v.LoopEnd = TicksOf(LoopEndEdit, Start_.EndTick);
  v.PrePlay = cbxPrePlay->isChecked();
  v.PrePlayPct = tbPrePlay->value();
  v.TailText = edtTailSize->text().toStdString();
  v.Normalize = cbxNormalize->isChecked();
  v.ForceAllData = cbxForceAllData->isChecked();
  v.AutoImport = cbxAutoImportFile->isChecked();
  v.AutoEdit = cbxAutoEditFile->isChecked();
  v.UseProjectFn = cbxUseProjectFn->isChecked();
  v.FileName = edtFilename->text().toStdString();
  v.KeyMin = keyMin->value();
  v.KeyMax = keyMax->value();
  v.SamplerBankItem = std::max(0, cmbxSamplerBank->currentIndex());
  v.SpacingItem = std::max(0, cmbxSamplerSpacing->currentIndex());
  v.TransposeItem = std::max(0, cmbxSamplerTranspose->currentIndex());
  v.SamplerDelete = cbxSamplerDelete->isChecked();
  v.Threads = spnThreads->value();
  return v;
}

// Starts from the caller's settings so that what FillExportSettings does not set keeps its value.
// The format is a new object made from Format_, so the result does not share one with the caller.
TExportSettings TModalForm_ExportToAudioFile::Answers() const {
  TExportSettings s = Start_;
  FillExportSettings(Values(), Tpqn_, SongEnd_, s);
  s.Format = std::make_shared<TAudioFormat>(Format_);
  return s;
}

// Brings what depends on other controls up to date. The loop group is open for a loop and a sample
// selection, the sampler group for a sample selection only. The name is set again because a
// changed Format_ can call for another extension.
void TModalForm_ExportToAudioFile::UpdateDisplay() {
  ++Updating_;
  lbFormat->clear();
  lbFormat->addItem(Q("Export style :- " + ExportKindDisplayName(Format_.Kind())));
  for (const std::string& line : Format_.DescribeFormat()) lbFormat->addItem(Q(line));
  SetFileName(edtFilename->text().toStdString());
  lblPrePlay->setText(QString::number(tbPrePlay->value()) + " %");
  lblTailSize->setText(QString::number(ExportTailSeconds(edtTailSize->text().toStdString())) + " secs");
  const int what = cmbxExportType->currentIndex();
  gbLoop->setEnabled(what != ewWholeSong);
  gbSample->setEnabled(what == ewSampleSelection);
  // The editor opens the imported file: without the import there is nothing to open.
  cbxAutoEditFile->setEnabled(cbxAutoImportFile->isChecked());
  --Updating_;
}

void TModalForm_ExportToAudioFile::SetFileName(const std::string& name) {
  const QString text = Q(WithFormatExtension(name, Format_));
  // Equal text is not set again: setText would move the cursor to the end and drop the undo
  // history.
  if (edtFilename->text() != text) edtFilename->setText(text);
}

// With the project box ticked the name is the one the caller passed in; otherwise it is the stored
// export name, with Untitled.wav in the wave folder as the default. SetFileName then fits the
// extension to the format.
void TModalForm_ExportToAudioFile::DefaultFileName() {
  if (cbxUseProjectFn->isChecked()) {
    SetFileName(Start_.FileName);
    return;
  }
  std::string folder = ReadGlobalString("PATHS", "WAVE", DataFolders().ProgramFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  SetFileName(ReadGlobalString(kExportDialogSection, "EXPORTFN", folder + "Untitled.wav"));
}

// The combo works as a menu and returns to Pick Format after each choice. With n presets, items 1
// to n map to presets 0 to n - 1, and item n + 1 is Other, which must be tested first because it
// is above 0 too.
void TModalForm_ExportToAudioFile::CommonFormatChange() {
  const int i = cmbxCommonFormat->currentIndex();
  if (i == cmbxCommonFormat->count() - 1) {
    cmbxCommonFormat->setCurrentIndex(0);
    AdvancedClick();
    return;
  }
  if (i > 0) {
    Format_.ApplyPreset(i - 1);
    UpdateDisplay();
  }
  cmbxCommonFormat->setCurrentIndex(0);
}

void TModalForm_ExportToAudioFile::AdvancedClick() {
  // After an accepted edit of the LAME format, the resample rate and the sample rate are made
  // equal. A set resample rate wins: 48000 against a sample rate of 44100 gives 48000 for both;
  // with resample 0 and 44100, both become 44100.
  if (Format_.EditFormat() && Format_.Kind() == akLame) {
    const int32_t resample = Format_.Lame(TAudioFormat::lcResample);
    if (resample != 0)
      Format_.SetLame(TAudioFormat::lcSampleRate, resample);
    else
      Format_.SetLame(TAudioFormat::lcResample, Format_.Lame(TAudioFormat::lcSampleRate));
  }
  UpdateDisplay();
}

void TModalForm_ExportToAudioFile::SelExportDirClick() {
  const std::filesystem::path current(edtFilename->text().toStdString());
  // The stored wave folder goes ahead of the folder in the edit, which serves as the default; the
  // file name is taken from the edit.
  std::string folder = ReadGlobalString("PATHS", "WAVE", current.parent_path().string());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string name = folder + current.filename().string();
  if (!Ui().SaveFileDialog("Export To Audio File", AudioFileFilter(), name) || name.empty()) return;
  SetFileName(name);
  // The folder is remembered at once, so it stays even if the export dialog is then cancelled.
  WriteGlobalString("PATHS", "WAVE", std::filesystem::path(name).parent_path().string());
}

// A failed validation keeps the dialog open and returns before the dialog values or the format are
// stored.
bool TModalForm_ExportToAudioFile::AcceptOk() {
  const TExportDialogValues v = Values();
  if (!ValidateExportDialog(v, Format_.Kind(), Tpqn_)) return false;
  SaveExportDialogSettings(v);
  if (const std::string stored = ExportFormatFile(); !stored.empty()) {
    // With an error code, create_directories reports a failure without throwing, so a folder that
    // cannot be made does not break out of the OK handling.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(stored).parent_path(), ec);
    Format_.SaveToFile(stored);
  }
  return true;
}

bool ExecExportToAudioDialog(TSequencer* seq, TExportAudioFields& fields) {
  TExportSettings start = fields.Settings;
  // Gives LoadSettings a default format when the caller has none; fields.Settings keeps its null
  // pointer unless OK replaces it.
  if (!start.Format) start.Format = std::make_shared<TAudioFormat>();
  TExportSettings answers;
  const bool ok = RunDialogLauncher(
      ModalForm_ExportToAudioFile, [seq] { return new TModalForm_ExportToAudioFile(seq); },
      [&](TModalForm_ExportToAudioFile& f) { f.LoadSettings(start, fields.Tpqn, fields.SongEndTick); },
      [&](TModalForm_ExportToAudioFile& f) { answers = f.Answers(); });
  if (ok) fields.Settings = std::move(answers);
  return ok;
}
