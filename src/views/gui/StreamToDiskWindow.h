#pragma once
// The stream-to-disk window: records one rack output into a 16-bit stereo
// wave file while the song plays or the user plays live. The streaming itself
// is TStreamToDisk (an audio tap); this window sets it up, starts and stops
// it, and shows its counts, meters and failures, which it takes from the
// stream's atomics when the stream posts (every 200 ms of audio).

#include <QPointer>
#include <memory>
#include <string>

#include "engine/AudioLock.h"
#include "rack/StreamToDisk.h"
#include "rack/StreamToDiskSettings.h"
#include "views/gui/SequencerForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAudioEdit;
class TAudioVUMeter;
class TSynth;

class TAForm_StreamToDisk : public TSequencerForm {
  Q_OBJECT
 public:
  explicit TAForm_StreamToDisk(QWidget* owner = nullptr);
  ~TAForm_StreamToDisk() override;

  // Loads the stored settings (settingsPath "" = the system folder's file).
  void InitWindow() override;
  void SetSettingsPath(const std::string& path) { SettingsPath_ = path; }
  // Taps one record source of the rack (0 = the master output) and names it in the caption.
  bool SetSource(TSynth& synth, int32_t source);
  void UpdateSourceCaption();

  bool Streaming() const { return Stream_.Active(); }
  TStreamToDisk& Stream() { return Stream_; }
  // The Start/Stop button's work (also the tests' way in).
  void ControlClick();
  // Fills the labels and meters and handles the stream's failures (the posted refresh).
  void RefreshDisplay();
  // Browse: the save dialog for the file name.
  void ChooseFileName();
  // The settings as the controls hold them.
  TStreamToDiskSettings ControlSettings() const;

  QLineEdit* FileEdit() const { return EdtStreamFile_; }
  QCheckBox* OverwriteBox() const { return CbxOverwrite_; }
  QCheckBox* SilentBox() const { return CbxSilent_; }
  QCheckBox* CueBox() const { return CbxCue_; }
  QCheckBox* RamBox() const { return CbxRam_; }
  QCheckBox* AutoImportBox() const { return CbxAutoImport_; }
  QCheckBox* AutoEditBox() const { return CbxAutoEdit_; }
  TAudioEdit* BufferEdit() const { return AeBufSize_; }
  QPushButton* ControlButton() const { return BtnControl_; }
  QPushButton* VuButton() const { return BtnVu_; }
  QPushButton* BrowseButton() const { return BtnFilename_; }
  QLabel* SamplesLabel() const { return LblSamples_; }
  QLabel* TimeDoneLabel() const { return LblTimeDone_; }
  QLabel* TimeLeftLabel() const { return LblTimeLeft_; }
  QLabel* ClippedLabel() const { return LblClipped_; }
  QLabel* FileSizeLabel() const { return LblFileSize_; }
  TAudioVUMeter* LeftMeter() const { return VuLeftChannel_; }
  TAudioVUMeter* RightMeter() const { return VuRightChannel_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Posted(const TPostBackRecord* record);
  void ApplySettings(const TStreamToDiskSettings& s);
  void StartStreaming();
  void StopStreaming();
  void AfterStop();
  void UpdateControlButton();
  void UpdateVuButton();
  void EnableSettings();
  std::string TrimmedFileName() const;

  TStreamToDisk Stream_;
  TSynth* Synth_ = nullptr;
  std::string SettingsPath_;
  bool NameFromDialog_ = false, Ready_ = false;
  TPostHandler Handler_{};

  QLineEdit* EdtStreamFile_ = nullptr;
  QPushButton *BtnFilename_ = nullptr, *BtnControl_ = nullptr, *BtnVu_ = nullptr;
  QCheckBox *CbxOverwrite_ = nullptr, *CbxSilent_ = nullptr, *CbxCue_ = nullptr, *CbxRam_ = nullptr;
  QCheckBox *CbxAutoImport_ = nullptr, *CbxAutoEdit_ = nullptr;
  TAudioEdit* AeBufSize_ = nullptr;
  QLabel *LblSamples_ = nullptr, *LblTimeDone_ = nullptr, *LblTimeLeft_ = nullptr, *LblClipped_ = nullptr,
         *LblFileSize_ = nullptr;
  TAudioVUMeter *VuLeftChannel_ = nullptr, *VuRightChannel_ = nullptr;
};

// The rack's one stream window: refuses ("Cannot start streaming during
// streaming !") while it streams, else makes it when needed, taps the source
// and shows it. False when refused.
bool StreamRackOutputToDisk(TSynth& synth, int32_t source, TSequencer* sequencer, QWidget* owner = nullptr);
// The window made by StreamRackOutputToDisk, while it exists.
TAForm_StreamToDisk* RackStreamWindow();
