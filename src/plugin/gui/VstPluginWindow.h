#pragma once
// The window that shows a hosted VST 2 plug-in's own editor: a toolbar (tools
// menu, sound off, program chooser with step buttons, the card's standard
// parameter row) above a native child window that the plug-in draws into.
// Editors need an X11 display (xcb); without one Open says so and the card
// plays on. GUI thread.
//
// Locks: Open never holds the audio lock (an editor may take long to build);
// a program change holds it, then the VST mutex, only around the change.

#include <QWidget>
#include <array>
#include <functional>
#include <string>

class TQuickPopupCombo;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class TDSPPLuginX;
class TVSTPlugin;

// What the window asks of the program around the card; the application
// installs these. A command whose routine is missing stays disabled.
struct TVstWindowLinks {
  std::function<void(TDSPPLuginX&)> CardActivated;     // becomes the rack's active card
  std::function<void(int)> KeyboardChannelChanged;     // program-wide PC keyboard channel (0-15)
  std::function<void()> ResetKeyboardTranspose;        // root key back to C4
  std::function<void()> ShowKeyboardMap;               // the PC keyboard map dialog
  std::function<void(TDSPPLuginX&)> ShowControllerMap; // the card's controller-map dialog
  std::function<bool(TDSPPLuginX&)> ScaleParameter;    // true when it changed something
};
TVstWindowLinks& VstWindowLinks();

class TVstPluginWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kToolbarHeight = 76;
  // The standard parameters of the control row: caption, card parameter, maximum.
  struct TRowControl {
    const char* Caption;
    int Param;
    int Maximum;
  };
  static constexpr std::array<TRowControl, 6> kRow{{{"VOL", 0, 127},
                                                   {"PAN", 1, 127},
                                                   {"MUTE", 2, 1},
                                                   {"SOLO", 3, 1},
                                                   {"BYPASS", 4, 1},
                                                   {"GAIN", 10, 1502}}};

  // card: the host card around the plug-in (null: the wrapper alone; the
  // card's commands are then disabled).
  explicit TVstPluginWindow(TVSTPlugin& plugin, TDSPPLuginX* card = nullptr, QWidget* parent = nullptr);
  ~TVstPluginWindow() override;

  // Opens the plug-in's editor in the panel and sizes the window. False with
  // Problem() when there is no X display or the plug-in has no editor.
  bool Open();
  const std::string& Problem() const { return Problem_; }

  // Sizes panel and window for an editor of this size; -1, -1 asks the plug-in.
  void SizePluginPanel(int width, int height);

  void RebuildProgramList();
  void SelectCurrentProgram();
  // The step buttons: previous (-1) or next (+1), wrapping.
  void StepProgram(int delta);
  // The chooser's text of the selected program after its first "-", trimmed.
  std::string GetShownProgramName() const;
  // The card changed this parameter: its row control follows.
  void RefreshParamControl(int param);

  QWidget* EditorPanel() const { return Panel; }
  TQuickPopupCombo* ProgramChooser() const { return Programs; }
  QMenu* ToolsMenu() const { return Tools; }
  QSpinBox* RowControl(int param) const;
  // The refresh timers of the program list (1: after a copy, 2: rename and clear).
  QTimer* RefreshTimer(int which) const { return which == 1 ? Timer1 : Timer2; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildToolsMenu();
  void UpdateToolsMenu();
  void ChooseProgram(int index);
  void CloseEditor();
  void MarkModified();
  void RestartTimer(QTimer* timer, int& counter);
  void TimerTick(QTimer* timer, int& counter);
  void ProgramFileCommand(bool bank, bool save, bool recover);

  TVSTPlugin& Plugin;
  TDSPPLuginX* Card = nullptr;
  QWidget* Toolbar = nullptr;
  QWidget* Panel = nullptr;
  TQuickPopupCombo* Programs = nullptr;
  QPushButton* MenuButton = nullptr;
  QMenu* Tools = nullptr;
  std::array<QSpinBox*, kRow.size()> RowControls{};
  QTimer* IdleTimer = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  int Counter1 = 0, Counter2 = 0;
  std::string Problem_;
  bool Ready = false;
  bool Rebuilding = false;
};

// Whether editors can be shown here (an X11 display through xcb).
bool CanShowVstEditors();

// The editor command of a hosted plug-in: opens its window (or raises the one
// open), placed where the card's last one was. False with the reason when it
// cannot be shown; the card plays on either way.
bool ShowVstEditor(TVSTPlugin& plugin, TDSPPLuginX* card, std::string& problem);
// The open window of this plug-in, or null.
TVstPluginWindow* VstEditorWindow(const TVSTPlugin& plugin);
// Closes and frees the plug-in's window, if any (before the wrapper goes).
void CloseVstEditor(TVSTPlugin& plugin);

// Installs ShowVstEditor and CloseVstEditor as the model's editor command
// (plugin/VstEditorHook.h). The application calls it at start-up.
void InstallVstEditorHook();
