#pragma once
// The window in which a built-in card shows its drawn editor: a tool strip
// (tools menu, program stepping and selector, preset files off disk) above a
// scroll box holding the editor panel. One window per card at most; the card
// opens it through its editor command (CardEditorHook, installed by
// InstallCardEditorHook). A top-level window of its own, the child of the
// modal window it was opened from when there is one. GUI thread.
//
// Locks: a program change takes the audio lock around the card call only;
// preset files are read aside and swapped in under the lock by the card.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QScrollArea;
class QToolButton;
class TCardEditorBody;
class TDSPEditorPanel;
class TDSPPLuginX;

// What the window asks of the program around the card; the application
// installs these. A command whose routine is missing stays disabled.
struct TCardWindowLinks {
  std::function<void(TDSPPLuginX&)> CardActivated;    // becomes the rack's active card
  std::function<void(TDSPPLuginX&)> SongModified;     // the owning song is marked modified
  std::function<void()> ResetKeyboardTranspose;       // the PC keyboard's root key back to C4
  // The card's port number (-1 for a card outside a rack); the display name
  // of another card of its rack on a port ("" when free); moving the card to a port.
  std::function<int32_t(TDSPPLuginX&)> CardPort;
  std::function<std::string(TDSPPLuginX&, int32_t)> PortUser;
  std::function<void(TDSPPLuginX&, int32_t)> SetCardPort;
  std::function<void(int32_t)> ShowHelp;              // the help topic of a context
  std::function<void()> ShowKeyboardMap;              // the PC keyboard map dialog
  // A card's own front panel (a design card's), shown in place of the drawn
  // editor; null keeps the drawn editor. The window owns what it gets.
  std::function<QWidget*(TDSPPLuginX&)> FrontPanel;
};
TCardWindowLinks& CardWindowLinks();

class TAAForm_InternalPlugin : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 378;

  explicit TAAForm_InternalPlugin(QWidget* parent = nullptr);
  ~TAAForm_InternalPlugin() override;

  // Takes the card and its built editor, sizes and captions the window.
  void InitWindow(TDSPPLuginX& card, std::unique_ptr<TCardEditorBody> body);
  void FillProgramList();
  void SelectCurrentProgram();
  void InitPatchBanks();
  // "<" (-1) and ">" (+1): the next entry, wrapping at both ends.
  void StepProgram(int step);
  // "?" (0), "-" (-1), "+" (1): a preset file off disk.
  void StepPresetFile(int direction);
  // The "Change Plugin Port" command with the new port already asked.
  void ChangePort(int32_t port);

  TDSPPLuginX* Card() const { return Card_; }
  TDSPEditorPanel* EditorPanel() const { return Panel_; }
  // The card's own front panel when it has one, else null.
  QWidget* FrontPanel() const { return Front_; }
  QComboBox* ProgramSelector() const { return Patches_; }
  QMenu* ToolsMenu() const { return Tools_; }
  QAction* ToolsItem(const QString& caption) const;
  QToolButton* ToolButton(const QString& caption) const;
  bool Ready() const { return Ready_; }
  bool Closing() const { return Closing_; }

  // The size the window takes for an editor panel of this size on a screen
  // of this size (the tool strip's height given). A side the screen cuts
  // brings its scroll bar (scrollBar pixels), which the other side makes room
  // for, so that side still shows whole. The size is the window's inside: the
  // desktop adds the title bar and borders, so where the screen holds the
  // editor only the scroll box's frame (frame pixels on each side) is added.
  static QSize WindowSizeFor(QSize panel, QSize screen, int stripHeight, int scrollBar = 0, int frame = 0);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The window sized to show an editor (or front panel) of this size, within the screen.
  void FitTo(QSize shown);
  void BuildToolStrip();
  void BuildToolsMenu();
  void ShowToolsMenu();
  void ProgramSelected(int index);
  void MarkModified();
  void AskChangePort();
  QAction* AddTool(const QString& caption, std::function<void()> run, bool enabled = true,
                   const QString& tip = {});

  TDSPPLuginX* Card_ = nullptr;
  std::unique_ptr<TCardEditorBody> Body_;
  TDSPEditorPanel* Panel_ = nullptr;
  QScrollArea* Scroll_ = nullptr;
  QWidget* Front_ = nullptr;
  QWidget* Strip_ = nullptr;
  QComboBox* Patches_ = nullptr;
  QMenu* Tools_ = nullptr;
  QAction* PlayPCKeyboard_ = nullptr;
  bool Ready_ = false;
  bool Closing_ = false;
  bool Filling_ = false;
};

// The open window of a card, or null.
TAAForm_InternalPlugin* CardWindowOf(const TDSPPLuginX& card);
// Opens (or raises) the card's window; false with the reason.
bool ShowCardEditor(TDSPPLuginX& card, std::string& problem);
// Frees the card's window at once (the card is going).
void CloseCardEditor(TDSPPLuginX& card);
// Frees every open card window at once; answers how many there were.
int CloseAllCardWindows();
int OpenCardWindowCount();
// Installs the editor command of built-in cards (CardEditorHook). The
// application calls it at start-up.
void InstallCardEditorHook();
