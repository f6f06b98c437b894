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
class QBoxLayout;
class QMenu;
class QMenuBar;
class QTimer;
class QMdiArea;
struct TMainWindowInput;
class TGuiPostPump;
class TCustomDeltaProject;
class TSequencer;
class TSynth;
class TSamplerEngine;
class TEditCommands;
class TSongWindows;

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
 public:
  // Opens a file the program knows by its extension (the command line); nothing for others.
  void OpenFileByExtension(const std::string& fileName);
  // After the song as a whole changed: caption, history, displays, MIDI reset.
  void SongRefresh(bool addToHistory, bool resetMidi);
  // The "Reopen" submenu from the song history (runs when the "File" menu opens).
  void RebuildReopenMenu();
  // "Exit": input and transport off first, then the close when not recording.
  void ExitCommand();
  // The clip editor's "Export selected Clips to mp3" button.
  void ExportSelectedClipsToMp3();
  // The project at ProjectIndex as a sequencer project, or null.
  TCustomDeltaProject* FileProject() const;

 private:
  void ReopenFile(const std::string& fileName);
  // The sequencer's callback after a song was loaded from any path.
  void SongLoaded();
  QMenu* ReopenMenu_ = nullptr;

  // ---- transport bar, status displays and the main timer (MainWindowTransport.cpp) ----
  void BuildTransportBar();
  void BuildTransportTopRow(QWidget* strip, QBoxLayout* top);
  void BuildTransportBottomRow(QWidget* strip, QBoxLayout* bottom);
  void BuildTransportMenu(QMenuBar* bar);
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
 public:
  // Undo, Redo and Clear Undos from the song's history (after every undoable change).
  void RefreshUndoCaptions();
  // Marks of the Options and Project menus, and the items that need a song.
  void RefreshMenuChecks();
  // The front window's answer to an edit message (768 cut, 769 copy, 770 paste,
  // 1563 delete); 1 means it did the work. None: the sequencer does it.
  std::function<int(int32_t message)> ActiveFormEditMessage;
  // Rebuilds "Project/Custom Samplerate" for the project's rate.
  void FillCustomSamplerateMenu();

 private:
  TSequencer* MenuSequencer() const;
  TEditCommands* SongEditCommands();
  void RunSongCommand(const std::function<bool(TSequencer&)>& command);
  void ClipboardCommand(int32_t message);
  void PutTracks(const char* cardName, int count, bool askSpread);
  QMenu* CustomRateMenu_ = nullptr;
  // The song windows (sequencer windows and clip editors), installed as the song's window link.
  TSongWindows* SongWindows_ = nullptr;
  void ShowClipEditorsMenu(QWidget* button);
  // The song's sequencer window, brought to the front (View/Sequencer and its button).
  void ShowSongSequencer(TSequencer& seq);
  std::shared_ptr<TEditCommands> EditCommands_;
  TSequencer* EditCommandsSequencer_ = nullptr;

  // ---- window list, tools and help menus (MainWindowTools.cpp) ----
  void BuildWindowMenu(QMenuBar* bar);
  void BuildToolsMenu(QMenuBar* bar);
  void BuildHelpMenu(QMenuBar* bar);
 public:
  // The program's child windows (song, rack, sampler and editor windows).
  QMdiArea* ChildArea();
  // Fills the target menu and the transport bar's window menu with one item per child window.
  void BuildWindowList(QMenu* target);
  QMenu* WindowsPopup() const { return WindowsPopup_; }
 private:
  QMdiArea* ChildArea_ = nullptr;
  QMenu* WindowsPopup_ = nullptr;

  // ---- MIDI, PC-keyboard and audio input (MainWindowInput.cpp) ----
  void WireInput();
 public:
  // Stops live input before the shut-down frees the engines.
  void UnwireInput();
  TMainWindowInput* Input() const { return Input_.get(); }
  // The Audio In command and the sequencer's request for input.
  void AudioInCommand();
  void AudioInputNeeded();
 private:
  struct TInputDeleter {
    void operator()(TMainWindowInput* p) const;
  };
  std::unique_ptr<TMainWindowInput, TInputDeleter> Input_;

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
extern int32_t AudioClipInterpolation;
extern uint8_t SoundFontInterpolation;
