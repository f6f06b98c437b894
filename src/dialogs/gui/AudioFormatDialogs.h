#pragma once
// The audio format dialogs: the sample format ("Format": rate, bits,
// channels, float), the export format ("Audio Export Format": which writer,
// with its description) and its "Options ..." page over the chosen writer's
// settings (LAME, Ogg Vorbis, libsndfile; PCM opens the sample format).

#include <cstdint>
#include <vector>

#include "audio/ExportFormat.h"
#include "audio/ExportFormatChoices.h"
#include "dialogs/gui/DialogConventions.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;

class TAForm_GetFormatEx : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_GetFormatEx(int helpContext = 0);
  void ShowFormatChoice(const TWaveFormatEx& format);
  void UpdateFloatEnabled();
  void StoreFormatChoice(TWaveFormatEx& format) const;

  QComboBox *cbSamplerate, *cbBitsize, *cbChannels;
  QCheckBox* cbxFloat;
};
// True on OK with the choice stored in format (never 0 channels).
bool ExecGetFormatDlg(TWaveFormatEx& format, int helpContext);

// "Convert Sample Type": the target of converting an open file, its present format shown above.
class TAForm_ConvertFormat : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_ConvertFormat();
  void PrepareConvertFormat(const TWaveFormatEx& format);
  void UpdateSourceText();
  void StoreTargetChoice(TWaveFormatEx& format) const;

  QLabel* lblFromFormat;
  QComboBox *cbSamplerate, *cbBitsize, *cbChannels;
  QCheckBox* cbxFloat;

 private:
  TWaveFormatEx Source_;
};
// The record holds the file's format on entry and the target on OK.
bool ExecConvertFormatDlg(TWaveFormatEx& format);

class TAForm_ExportFormat : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_ExportFormat();
  // Works on a copy of format; Format() is what OK leaves.
  void PrepareExportFormat(const TAudioFormat& format);
  void SelectStyle();
  void cbStyleClick();
  void RefreshStyleInfo();
  void OptionsClick();
  TAudioFormat& Format() { return Format_; }

  QComboBox* cbStyle;
  QListWidget* lbFormat;
  QPlainTextEdit* moStyleInfo;
  QPushButton* ButtonOptions;

 protected:
  bool AcceptOk() override;

 private:
  TAudioFormat Format_;
  int32_t Updating_ = 0;
};

// The writer's own settings of the format's kind (LAME, Ogg Vorbis, libsndfile).
class TAForm_FormatOptions : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_FormatOptions(const TAudioFormat& format);
  void Store(TAudioFormat& format) const;

  int32_t Kind;
  QComboBox *cbRate = nullptr, *cbMode = nullptr, *cbBitRate = nullptr, *cbMaxBitRate = nullptr,
            *cbPreset = nullptr, *cbChannels = nullptr, *cbMajor = nullptr, *cbSubtype = nullptr;
  QDoubleSpinBox* edQuality = nullptr;
};
// The page for the format's kind; false on Cancel or for a kind without one (told).
bool ExecFormatOptions(TAudioFormat& format);

// What TAudioFormat::EditFormat opens in the program.
void InstallQtFormatDialogs();
