/*
 * Asks for the format and file name of a wave export, then for the tags if the format is Vorbis.
 * InstallWaveExportDialog hooks RunWaveExportDialog into TWaveFileObject; that function binds the
 * request through PrepareSaveDialog and runs the dialog, whose AcceptOk fills the request. Format_
 * is the state behind the controls: presets, the advanced editor and the remembered format change
 * it, and RefreshFormat then describes it and refits the file name's extension. UpdateLock_ keeps
 * signals sent during such updates from starting another refresh.
 */
#include "dialogs/gui/SaveAudioFileDlg.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>

#include "audio/ExportFormatChoices.h"
#include "audio/WaveFile.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogControls.h"
#include "ui/gui/QtText.h"
#include "ui/gui/QuickButtonX.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

TAForm_SaveAudioFile* AForm_SaveAudioFile = nullptr;
TfrmOggVorbisTags* frmOggVorbisTags = nullptr;

// The audio-file filter of the wave editor's file dialogs.
constexpr const char* kAudioFilter =
    "Audio Files (*.wav *.mp3 *.ogg *.aif *.aiff *.au *.snd *.flac);;All Files (*)";

}  // namespace

// Builds the controls alone. The format names, the remembered choices and the request come from
// PrepareSaveDialog, which has to run before the dialog is shown.
TAForm_SaveAudioFile::TAForm_SaveAudioFile() : TSeqDialog("0xx", "Save Audio File", 1305) {
  setObjectName("AForm_SaveAudioFile");
  auto* v = new QVBoxLayout(this);
  auto* formatGroup = new QGroupBox("Output Format", this);
  cmbxCommonFormat = new QComboBox(formatGroup);
  cmbxCommonFormat->setObjectName("cmbxCommonFormat");
  cmbxCommonFormat->setMaxVisibleItems(32);
  lbFormat = new QListWidget(formatGroup);
  lbFormat->setObjectName("lbFormat");
  lbFormat->setToolTip("This is a description of the format of the output file .");
  lbFormat->setMinimumHeight(96);
  Button4 = new QPushButton("Advanced...", formatGroup);
  Button4->setObjectName("Button4");
  Button4->setToolTip("Change the format properties of the output file .");
  cbxNormalize = MakeCheckBox(formatGroup, "cbxNormalize", "Normalize Output File");
  cbxNormalize->setToolTip("Forces the output file to be at full volume with no clipping or to soft files created.");
  cbxNormalize->setChecked(true);
  auto* fg = new QVBoxLayout(formatGroup);
  fg->addWidget(cmbxCommonFormat);
  fg->addWidget(lbFormat);
  auto* fr = new QHBoxLayout;
  fr->addWidget(Button4);
  fr->addWidget(cbxNormalize);
  fr->addStretch();
  fg->addLayout(fr);
  v->addWidget(formatGroup);

  auto* nameGroup = new QGroupBox("Export Filename", this);
  edtFilename = new QLineEdit(nameGroup);
  edtFilename->setObjectName("edtFilename");
  edtFilename->setToolTip("Name of file where audio data will be written");
  edtFilename->setMinimumWidth(360);
  Button5 = new QPushButton("...", nameGroup);
  Button5->setObjectName("Button5");
  Button5->setToolTip("Browse for new filename");
  auto* nr = new QHBoxLayout(nameGroup);
  nr->addWidget(edtFilename);
  nr->addWidget(Button5);
  v->addWidget(nameGroup);

  // Kept for the remembered choices; not shown.
  auto* whatGroup = new QGroupBox("Export What", this);
  whatGroup->setObjectName("gbExportWhat");
  // Though hidden, this box and the check box below are loaded by PrepareSaveDialog and read by
  // AcceptOk, so the remembered choices are saved again with the rest.
  cmbxExportType = new QComboBox(whatGroup);
  cmbxExportType->setObjectName("cmbxExportType");
  cmbxExportType->addItems({"Whole Wave", "Marked Selection"});
  cbxForceAllData = MakeCheckBox(whatGroup, "cbxForceAllData", "Force compression routines to use all data (OGG, MP3 etc)");
  auto* wg = new QVBoxLayout(whatGroup);
  wg->addWidget(cmbxExportType);
  wg->addWidget(cbxForceAllData);
  v->addWidget(whatGroup);
  whatGroup->hide();

  AddButtonRow(v);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");

  // activated is sent for the user's choices alone, so refilling the box or setting its index from
  // code does not run CommonFormatChange.
  connect(cmbxCommonFormat, &QComboBox::activated, this, [this](int) { CommonFormatChange(); });
  connect(Button4, &QPushButton::clicked, this, [this] { AdvancedClick(); });
  connect(Button5, &QPushButton::clicked, this, [this] { BrowseClick(); });
  // Sent on Enter or when the field loses focus, so the extension is fitted once typing ends and
  // not at each key.
  connect(edtFilename, &QLineEdit::editingFinished, this, [this] {
    if (UpdateLock_ == 0) RefreshFormat();
  });
  // currentIndexChanged is also sent when code sets the index, as PrepareSaveDialog does, hence
  // the test of the lock.
  connect(cmbxExportType, &QComboBox::currentIndexChanged, this, [this](int) {
    if (UpdateLock_ == 0) RefreshFormat();
  });
}

void TAForm_SaveAudioFile::PrepareSaveDialog(TWaveExportRequest& request, bool saveMode) {
  // Just the address is kept, and AcceptOk writes through it, so the request must outlive the
  // dialog's run.
  Request_ = &request;
  SaveMode_ = saveMode;
  if (!saveMode) SetCaption("0xx", "Export Audio File");
  // The lock is a counter, so updates may nest; signals act again when it is back at 0.
  ++UpdateLock_;
  FormatFromRequest(request, Format_);
  cmbxCommonFormat->clear();
  // Entry 0 is a prompt, the presets start at 1, and the last entry opens the advanced editor.
  // CommonFormatChange depends on this layout.
  cmbxCommonFormat->addItem("Pick Format");
  for (const std::string& n : CommonExportFormatNames()) cmbxCommonFormat->addItem(Q(n));
  cmbxCommonFormat->addItem("Other...");
  cmbxCommonFormat->setCurrentIndex(0);
  TSaveAudioFileChoices c;
  c.Load();
  cmbxExportType->setCurrentIndex(c.ExportWhat);
  cbxNormalize->setChecked(c.Normalize);
  cbxForceAllData->setChecked(c.ForceAllData);
  SetExportFileName(request.FileName);
  // An export starts from the remembered format instead of the one in the request. The name above
  // was fitted to the earlier format, so the RefreshFormat below is needed to fit its extension
  // again.
  if (!saveMode) LoadRememberedExportFormat(Format_);
  --UpdateLock_;
  RefreshFormat();
}

void TAForm_SaveAudioFile::RefreshFormat() {
  ++UpdateLock_;
  lbFormat->clear();
  lbFormat->addItem(Q("Export style :- " + ExportKindDisplayName(Format_.Kind())));
  for (const std::string& line : Format_.DescribeFormat()) lbFormat->addItem(Q(line));
  SetExportFileName(edtFilename->text().toStdString());
  --UpdateLock_;
}

// The extension comes from Format_, so a format change must be made before this is called.
void TAForm_SaveAudioFile::SetExportFileName(const std::string& name) {
  edtFilename->setText(Q(ExportFileNameFor(name, Format_.FileExtension())));
}

void TAForm_SaveAudioFile::CommonFormatChange() {
  const int i = cmbxCommonFormat->currentIndex();
  // With five presets the box holds 7 entries: entry 6 is "Other..." and entry 1 applies preset 0.
  if (i == cmbxCommonFormat->count() - 1) {
    AdvancedClick();
    return;
  }
  if (i > 0) {
    Format_.ApplyPreset(i - 1);
    RefreshFormat();
    // Returns the box to its prompt; the list below it describes the format that was picked.
    cmbxCommonFormat->setCurrentIndex(0);
  }
}

void TAForm_SaveAudioFile::AdvancedClick() {
  // When the editor returns false, neither the sample rates nor the display are touched.
  if (!Format_.EditFormat()) return;
  // For akLame the two rates are made equal, with a nonzero resample rate taking precedence.
  // Resample 22050 with sample rate 44100 sets the sample rate to 22050; resample 0 with sample
  // rate 44100 sets resample to 44100.
  if (Format_.Kind() == akLame) {
    const int32_t resample = Format_.Lame(TAudioFormat::lcResample);
    if (resample != 0)
      Format_.SetLame(TAudioFormat::lcSampleRate, resample);
    else
      Format_.SetLame(TAudioFormat::lcResample, Format_.Lame(TAudioFormat::lcSampleRate));
  }
  RefreshFormat();
}

// The present name is handed to the file dialog, which puts the chosen one in its place; the
// extension is then fitted to the current format.
void TAForm_SaveAudioFile::BrowseClick() {
  std::string name = edtFilename->text().toStdString();
  if (Ui().SaveFileDialog("Save Audio File", kAudioFilter, name)) SetExportFileName(name);
}

bool TAForm_SaveAudioFile::AcceptOk() {
  const std::string name = edtFilename->text().toStdString();
  // The name is checked first, so a refused OK saves no choices and leaves the request alone.
  if (!ValidateExportFileName(name)) return false;
  TSaveAudioFileChoices c;
  c.ExportWhat = cmbxExportType->currentIndex();
  c.Normalize = cbxNormalize->isChecked();
  c.ForceAllData = cbxForceAllData->isChecked();
  c.Save();
  if (Request_) FillExportRequest(Format_, name, c, *Request_);
  // The format is remembered for exports alone, matching the load in PrepareSaveDialog.
  if (!SaveMode_) SaveRememberedExportFormat(Format_);
  return true;
}

// ---- tags -------------------------------------------------------------------------------------

TfrmOggVorbisTags::TfrmOggVorbisTags() : TSeqDialog("122", "Vorbis File Info", 0) {
  setObjectName("frmOggVorbisTags");
  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto edit = [&](const char* name, const char* label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMaxLength(static_cast<int>(TVorbisTags::kMaxLength));
    e->setMinimumWidth(300);
    form->addRow(label, e);
    return e;
  };
  edtTitle = edit("edtTitle", "Title");
  edtArtist = edit("edtArtist", "Artist");
  edtAlbum = edit("edtAlbum", "Album");
  edtComment = edit("edtComment", "Comment");
  edtGenre = edit("edtGenre", "Genre");
  edtEncodedBy = edit("edtEncodedBy", "Encoded By");
  edtDate = edit("edtDate", "Date");
  v->addLayout(form);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = MakeDialogButton(this, "&Ok");
  ok->setObjectName("QuickButton1");
  ok->setDefault(true);
  row->addWidget(ok);
  v->addLayout(row);
  connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(kModalOk); });
}

// Fills the fields from t. It is not QWidget::show(), which would open the window; Exec does the
// running.
void TfrmOggVorbisTags::Show(const TVorbisTags& t) {
  edtTitle->setText(Q(t.Title));
  edtArtist->setText(Q(t.Artist));
  edtAlbum->setText(Q(t.Album));
  edtComment->setText(Q(t.Comment));
  edtGenre->setText(Q(t.Genre));
  edtEncodedBy->setText(Q(t.EncodedBy));
  edtDate->setText(Q(t.Date));
}

// Reads back the same seven fields that Show fills, into a new record.
TVorbisTags TfrmOggVorbisTags::Tags() const {
  TVorbisTags t;
  t.Title = edtTitle->text().toStdString();
  t.Artist = edtArtist->text().toStdString();
  t.Album = edtAlbum->text().toStdString();
  t.Comment = edtComment->text().toStdString();
  t.Genre = edtGenre->text().toStdString();
  t.EncodedBy = edtEncodedBy->text().toStdString();
  t.Date = edtDate->text().toStdString();
  return t;
}

// The system locale decides the order and separators, so the same day can read differently on two
// machines.
std::string ShortDateToday() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

bool RunWaveExportDialog(TWaveExportRequest& request, bool saveMode) {
  const bool ok = RunDialogLauncher(
      AForm_SaveAudioFile, [&](TAForm_SaveAudioFile& d) { d.PrepareSaveDialog(request, saveMode); },
      [](TAForm_SaveAudioFile&) {});
  if (!ok) return false;
  // The kind is tested after OK, once AcceptOk has filled the request, so the format chosen in the
  // dialog decides whether tags are asked for.
  if (request.Kind == akVorbis) {
    TVorbisTags tags;
    // The stored tags are loaded first, with today's date passed in, and the source file's tags
    // are applied after them.
    tags.Load(ShortDateToday());
    tags.TakeSourceTags(request.SourceFile);
    // The tags dialog has no Cancel: closing it keeps what it shows.
    std::unique_ptr<TfrmOggVorbisTags> d(new TfrmOggVorbisTags());
    // The global points at the dialog while it runs and is cleared before the unique_ptr deletes
    // it at the end of the block.
    frmOggVorbisTags = d.get();
    d->Show(tags);
    d->Exec();
    tags = d->Tags();
    frmOggVorbisTags = nullptr;
    // The tags are stored and put into the request however their dialog was closed, and the export
    // still goes ahead.
    tags.Save();
    request.VorbisComments = tags.Comments();
  }
  return true;
}

void InstallWaveExportDialog() {
  // The two flags are opposites: exportCopy true becomes saveMode false, which gives the "Export
  // Audio File" caption and the remembered format.
  TWaveFileObject::ExportDialog = [](TWaveExportRequest& r, bool exportCopy) { return RunWaveExportDialog(r, !exportCopy); };
}
