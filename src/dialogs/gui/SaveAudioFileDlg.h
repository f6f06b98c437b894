#pragma once
// The wave editor's save / export dialog (file name, output format and
// processing flags) and the Ogg Vorbis tags dialog it is followed by for an
// Ogg output. RunWaveExportDialog is what TWaveFileObject::ExportDialog runs.

#include "audio/ExportFormat.h"
#include "audio/SaveAudioFileModel.h"
#include "dialogs/gui/DialogConventions.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class TQuickCheckBox;
struct TWaveExportRequest;

class TAForm_SaveAudioFile : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_SaveAudioFile();
  // Fills the controls from the request and the remembered choices; in export
  // mode (saveMode false) also from the remembered format.
  void PrepareSaveDialog(TWaveExportRequest& request, bool saveMode);
  void RefreshFormat();
  void SetExportFileName(const std::string& name);
  void CommonFormatChange();
  void AdvancedClick();
  void BrowseClick();
  TAudioFormat& Format() { return Format_; }
  bool SaveMode() const { return SaveMode_; }

  QComboBox *cmbxCommonFormat, *cmbxExportType;
  QListWidget* lbFormat;
  QPushButton *Button4, *Button5;
  TQuickCheckBox *cbxNormalize, *cbxForceAllData;
  QLineEdit* edtFilename;

 protected:
  bool AcceptOk() override;

 private:
  TAudioFormat Format_;
  TWaveExportRequest* Request_ = nullptr;
  bool SaveMode_ = false;
  int UpdateLock_ = 0;
};

class TfrmOggVorbisTags : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmOggVorbisTags();
  void Show(const TVorbisTags& tags);
  TVorbisTags Tags() const;
  QLineEdit *edtTitle, *edtArtist, *edtAlbum, *edtComment, *edtGenre, *edtEncodedBy, *edtDate;
};

// The save dialog on the request (saveMode: a save, not an export copy); then,
// for an Ogg output, the tags dialog. True when the request is to be written.
bool RunWaveExportDialog(TWaveExportRequest& request, bool saveMode);
// Puts RunWaveExportDialog behind TWaveFileObject::ExportDialog (an export copy is no plain save).
void InstallWaveExportDialog();
// Today in the locale's short date format.
std::string ShortDateToday();
