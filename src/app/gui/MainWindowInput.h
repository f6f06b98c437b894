#pragma once
// The main window's live input in the windowed program: the host that
// reaches the current project's engines and windows, the application key
// filter, and the MIDI and audio recorders.

#include <QObject>
#include <QWidget>
#include <atomic>
#include <memory>

#include "app/MainInputRouting.h"

class TAAForm_Main;
class TDSEMidiRecorder;
class TDSEAudioRecorder;

// Windows tell the input routing their kind by this property (an int of
// TInputWindow); the other two say whether a window's PC keyboard is on and
// whether a focused control of the main window is a number or time edit.
constexpr const char* kInputWindowProperty = "inputWindowKind";
constexpr const char* kInputWindowKeyboardProperty = "pcKeyboardOn";
constexpr const char* kInputWindowEditProperty = "keepsDigitKeys";
TInputWindow InputWindowKind(const QWidget* w);

class TWindowInputHost final : public TProgramInputHost {
 public:
  explicit TWindowInputHost(TAAForm_Main& main) : Main(main) {}
  TSequencer* Sequencer() override;
  // Asked once per routed event: it also lights the MIDI-in display.
  TInputWindow ActiveWindow() override;
  void RefreshDisplays() override;
  void RepaintMain() override;
  void CloseMixer() override;
  void ShowMixer() override;
  void RefreshKeyRecordDialog() override;

 private:
  QWidget* ActiveChild(TInputWindow kind);
  TAAForm_Main& Main;
};

// Keys of the whole application, before the focused control sees them.
class TMainKeyFilter final : public QObject {
 public:
  explicit TMainKeyFilter(TAAForm_Main& main) : Main(main) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TAAForm_Main& Main;
};

struct TMainWindowInput {
  explicit TMainWindowInput(TAAForm_Main& main);
  ~TMainWindowInput();
  void Start();
  void Stop();
  void SetAudioInput(bool on);
  // Audio driver thread: one input block.
  void AudioBlock(const TSPInputBlock& block);

  TWindowInputHost Host;
  TMainInputRouter Router;
  TMainMidiInput Midi;
  TMainKeyFilter KeyFilter;
  TAudioInSwitch AudioIn;
  std::atomic<bool> Closing{false};
  std::unique_ptr<TDSEMidiRecorder> MidiRecorder;
  std::unique_ptr<TDSEAudioRecorder> AudioRecorder;
};
