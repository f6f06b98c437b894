#pragma once
// The main window: a strip across the top of the screen with the menu bar and
// the transport bar. Its construction runs the whole start-up, its close
// handler the shut-down.

#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QTimer;
class TGuiPostPump;
class TSequencer;
class TSynth;
class TSamplerEngine;

// Hooks of the close query and destroy steps whose subsystems live elsewhere.
struct TMainWindowHooks {
  bool (*OscilloscopeOpen)() = nullptr;
  void (*StopSequencer)() = nullptr;
  bool (*CheckStoppedAndSave)() = nullptr;  // false refuses the close
  void (*DeleteUnusedRecordings)() = nullptr;
  void (*RegisterEngineClient)() = nullptr;
  void (*WireSequencer)() = nullptr;   // the sequencer, synth and recorders of the wiring step
  void (*UnwireSequencer)() = nullptr;  // their counterpart when the window is destroyed
};
TMainWindowHooks& MainWindowHooks();
// The program's engine client on the system's devices, with the sound set-up
// dialogs and the first project (the program's RegisterEngineClient hook).
void StartGuiProgramServices();

class TAAForm_Main : public QMainWindow {
  Q_OBJECT
 public:
  explicit TAAForm_Main(const QStringList& arguments = {});
  ~TAAForm_Main() override;  // FormDestroy

  // The start-up; false when it failed (the program then ends).
  bool InitWholeSystem();
  void WireMainWindow();
  bool StartupRan() const { return StartupRan_; }
  // Runs the close handler's shut-down when the event loop ended without a close.
  void ShutdownIfNeeded() { FormClose(); }

  // A menu item by its caption path ("Help/About..."), or null.
  QAction* FindAction(const QString& path) const;
  QMenu* FindMenu(const QString& title) const;
  // Message 1564: the displays repaint (after a colour change and the like).
  void DisplayRefresh(int32_t first, int32_t second);
  int DisplayRefreshCount = 0;

  bool Initialised = false;
  int32_t ProjectIndex = 0;
  TSequencer* Sequencer = nullptr;
  TSynth* Synth = nullptr;
  TSamplerEngine* SamplerEngine = nullptr;
  int16_t LayoutValue = 250;
  bool Initialising = false;
  bool Closing = false;
  bool Wired = false;
  bool MidiInSeen = false;
  bool Destroying = false;
  bool ResetPending = false;
  std::string CommandLine;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool FormCloseQuery();
  void FormClose();
  void BuildMenus();
  void FillPCKeyboardChannelMenu();
  void ReadWindowSettings();
  void LoadLanguage();
  void SetSoundFontInterpolation(int32_t quality, bool save);
  void Progress(int low, int high, const char* text);

  // ---- file commands and the open-by-extension dispatcher (MainWindowFile.cpp) ----
  void BuildFileMenu(QMenuBar* bar);
  void WireFileCommands();

  // ---- transport bar, status displays and the main timer (MainWindowTransport.cpp) ----
  void BuildTransportBar();
  void StartMainTimer();

 public:
  // Refreshes of the transport bar (GUI thread).
  void RefreshDisplays();
  void ShowPosition();
  void RefreshTransport();
  void ShowTransportState();
  void SetSongSliderRange();
  void EnableTransport(bool flag);
  void SetTransportIdle(bool flag);
  // The transport commands of the bar and the "Transport" menu.
  void TransportRecord();
  void TransportPlay();
  void TransportStop();
  void TransportPause();
  void TransportLoop();
  void TransportRewindToStart();
  void TransportRewind();
  void TransportForward();
  // The project command hook; answers 1.
  int32_t ExecuteCommand(int32_t command);
  // The main timer's work (every 500 ms); the timer itself is MainTimer().
  void MainTimerTick();
  QTimer* MainTimer() const;
  // Stops the timer and leaves the sequencer before the projects go.
  void UnwireTransport();
  // The millisecond clock of the autosave interval (tests inject theirs).
  std::function<uint32_t()> MillisecondClock;
  // Whether audio input runs (the input area answers it; none: off).
  std::function<bool()> AudioInputActive;
  bool RewindHeld = false, ForwardHeld = false, AutosaveBusy = false;
  int32_t PositionRefreshCount = 0;

 private:
  struct TTransportBar;
  struct TTransportBarDeleter {
    void operator()(TTransportBar* bar) const;
  };
  std::unique_ptr<TTransportBar, TTransportBarDeleter> Transport_;
  TSequencer* TransportSequencer() const;
  void TransportMessage(int32_t message, int32_t lParam);
  void RunAutosave(bool powerSafe);

  // ---- Edit, Track, View, Project and Options menus (MainWindowMenus.cpp) ----
  void BuildEditMenu(QMenuBar* bar);
  void BuildTrackMenu(QMenuBar* bar);
  void BuildViewMenu(QMenuBar* bar);
  void BuildProjectMenu(QMenuBar* bar);
  void BuildOptionsMenu(QMenuBar* bar);

  // ---- window list, tools and help menus (MainWindowTools.cpp) ----
  void BuildWindowMenu(QMenuBar* bar);
  void BuildToolsMenu(QMenuBar* bar);
  void BuildHelpMenu(QMenuBar* bar);

  // ---- MIDI, PC-keyboard and audio input (MainWindowInput.cpp) ----
  void WireInput();

  // ---- state ----

  QStringList Arguments_;
  std::unique_ptr<TGuiPostPump> PostPump_;
  QMenu* PCKeyboardChannelMenu_ = nullptr;
  QMenu* WindowMenu_ = nullptr;
  bool StartupRan_ = false;
  bool ShutdownDone_ = false;
};

// The main window while it exists.
extern TAAForm_Main* AAForm_Main;
extern int16_t PCKeyboardChannel;
extern int32_t AudioClipInterpolation;
extern uint8_t SoundFontInterpolation;
