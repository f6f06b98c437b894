#pragma once
// "Export To Audio File": what to render (whole song, the loop, or one file
// per key for the sampler), the output file and format, normalising, the
// tail, the pre-play run-in and what happens to the finished file. Shows and
// fills TExportAudioFields; the remembered values and the chosen format are
// written on OK only.

#include <cstdint>
#include <memory>
#include <string>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "sequencer/ExportAudioDialogModel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;

class TModalForm_ExportToAudioFile : public TSeqDialog {
  Q_OBJECT
 public:
  // seq: the song whose positions the loop edits show (may be null: ticks kept as given).
  explicit TModalForm_ExportToAudioFile(TSequencer* seq);
  ~TModalForm_ExportToAudioFile() override;

  // Shows the remembered values over the caller's record.
  void LoadSettings(const TExportSettings& settings, int32_t tpqn, int32_t songEndTick);
  TExportDialogValues Values() const;
  const TAudioFormat& Format() const { return Format_; }
  // The export settings OK leaves.
  TExportSettings Answers() const;

  void UpdateDisplay();
  void SetFileName(const std::string& name);
  void DefaultFileName();
  void CommonFormatChange();
  void AdvancedClick();
  void SelExportDirClick();

  QComboBox* cmbxExportType;
  QGroupBox* gbLoop;
  TQuickTimeEdit *LoopStartEdit, *LoopEndEdit;
  QCheckBox* cbxPrePlay;
  QSlider* tbPrePlay;
  QLabel *lblPrePlay, *lblTailSize;
  QLineEdit* edtTailSize;
  QCheckBox *cbxNormalize, *cbxForceAllData;
  QComboBox* cmbxCommonFormat;
  QListWidget* lbFormat;
  QPushButton* ButtonAdvanced;
  QLineEdit* edtFilename;
  QPushButton* ButtonSelExportDir;
  QCheckBox *cbxAutoImportFile, *cbxAutoEditFile, *cbxUseProjectFn;
  QGroupBox* gbSample;
  QSpinBox *keyMin, *keyMax;
  QComboBox *cmbxSamplerBank, *cmbxSamplerSpacing, *cmbxSamplerTranspose;
  QCheckBox* cbxSamplerDelete;
  QSpinBox* spnThreads;

 protected:
  bool AcceptOk() override;

 private:
  void ShowTicks(TQuickTimeEdit* edit, int32_t ticks);
  int32_t TicksOf(TQuickTimeEdit* edit, int32_t kept) const;

  TSequencer* Seq_;
  std::unique_ptr<TSequencerTimeLink> Link_;
  TAudioFormat Format_;
  TExportSettings Start_;
  int32_t Tpqn_ = 120, SongEnd_ = 0;
  int32_t Updating_ = 0;
};

extern TModalForm_ExportToAudioFile* ModalForm_ExportToAudioFile;

// The dialog on the export's fields: true on OK with the settings as the user left them.
bool ExecExportToAudioDialog(TSequencer* seq, TExportAudioFields& fields);
