#pragma once
// The oscilloscope: one output of one rack card as an amplitude trace, an FFT
// spectrum or a band display, drawn from the frames its capture hands over.
// The capture runs from an audio tap of the rack; the window only reads
// finished frames, so nothing here takes the audio lock while painting. One
// window per program; it keeps its settings in "Config/envScopeSettings.env".

#include <QImage>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "views/ScopeCapture.h"
#include "views/gui/SequencerForm.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSlider;
class TSynth;

class TAAForm_Oscilloscope : public TSequencerForm {
  Q_OBJECT
 public:
  explicit TAAForm_Oscilloscope(QWidget* owner = nullptr);
  ~TAAForm_Oscilloscope() override;

  // Reads the stored settings and places the window.
  void InitWindow() override;
  void UpdateControls() override;
  // Watches source (a tap source of the rack) of the card with this caption; role 0 is the master.
  void Attach(TSynth& synth, int32_t source, int32_t role, const std::string& cardName, int32_t outputIndex);
  void Detach();
  bool Attached() const { return TapId_ > 0; }

  TScopeCapture& Capture() { return *Capture_; }
  const TScopeSettings& Settings() const { return Settings_; }
  bool Running() const { return Running_; }
  QMenuBar* MenuBar() const { return MenuBar_; }
  QSlider* ScaleBar() const { return ScaleBar_; }
  // The last drawn frame (what "Save As..." writes).
  const QImage& FrameImage() const { return Frame_; }
  // Draws the newest frame into the frame image (what a repaint does while running).
  void DrawFrame();
  // Writes the shown frame; false (and a message) when it cannot.
  bool SaveFrameAs(const QString& fileName);
  // GUI thread: the frame-ready post.
  void FrameReady(const TPostBackRecord* record);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildMenus();
  void SetMode(int32_t mode);
  void NumberPicked(QMenu* menu, int32_t value);
  void Reconfigure();
  void SaveSettings();
  void DrawAmplitude(QPainter& p, const TScopeFrame& f);
  void DrawSpectrum(QPainter& p, const TScopeFrame& f);
  void DrawBands(QPainter& p, const TScopeFrame& f);

  std::unique_ptr<TScopeCapture> Capture_;
  TScopeSettings Settings_;
  TSynth* Synth_ = nullptr;
  int32_t TapId_ = 0;
  bool Running_ = true;
  bool Closing_ = false;
  QImage Frame_;
  QMenuBar* MenuBar_ = nullptr;
  QWidget* Panel_ = nullptr;
  QSlider* ScaleBar_ = nullptr;
  QAction *SaveAs_ = nullptr, *Pause_ = nullptr, *Fading_ = nullptr;
  QAction* ModeActions_[3] = {};
  QMenu *Frequencies_ = nullptr, *FrameSizes_ = nullptr, *BandsMenu_ = nullptr, *FpsMenu_ = nullptr;
};

// The program's one oscilloscope: made on first use, then re-aimed at the
// source and shown.
TAAForm_Oscilloscope* ShowOscilloscope(QWidget* owner, TSynth& synth, int32_t source, int32_t role,
                                       const std::string& cardName, int32_t outputIndex);
// The master card's output on the oscilloscope.
TAAForm_Oscilloscope* ShowMasterOscilloscope(QWidget* owner, TSynth& synth);
TAAForm_Oscilloscope* OscilloscopeWindow();
// True while the oscilloscope is shown (the main window will not close then).
bool OscilloscopeWindowOpen();
