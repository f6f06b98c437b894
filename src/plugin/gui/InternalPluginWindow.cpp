/*
 * Runs the windows that show the editors of built-in cards, from opening to deferred deletion.
 * ShowCardEditor builds the editor body, creates and lists a window, then hands it the card
 * through InitWindow; until then the card commands do nothing. Program changes made by the card
 * come back through the hook that InstallCardEditorHook fills. Closing_ marks a window that is
 * closed but not yet freed, and Filling_ marks list changes made by code, not the user. Routines
 * in CardWindowLinks must be installed before a window is built, because its menu reads them in
 * the constructor.
 */
#include "plugin/gui/InternalPluginWindow.h"

#include "ui/gui/HelpContextProperty.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "plugin/PresetBankDialogs.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "ui/gui/ScreenArea.h"

namespace {

// The list owns nothing: a QPointer turns null when its window is deleted, so readers test an
// entry before using it.
std::vector<QPointer<TAAForm_InternalPlugin>>& PluginWindows() {
  static std::vector<QPointer<TAAForm_InternalPlugin>> windows;
  return windows;
}

// Called from the window's destructor, when the QPointer to it is not yet null, so the entry is
// matched by address. Entries that are already null are swept out in the same pass.
void Forget(const TAAForm_InternalPlugin* w) {
  auto& list = PluginWindows();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [w](const QPointer<TAAForm_InternalPlugin>& p) { return p.isNull() || p.data() == w; }),
             list.end());
}

bool PlayPCKeyboardSetting() { return ReadGlobalBool("SYNTH", "PARAMSPCKEYBOARD", true); }

}  // namespace

TCardWindowLinks& CardWindowLinks() {
  static TCardWindowLinks links;
  return links;
}

// The order matters: BuildToolStrip creates Strip_ and Patches_, which the layout and
// InitPatchBanks use. No card is known yet, so the menu's handlers read Card_ only when they run.
TAAForm_InternalPlugin::TAAForm_InternalPlugin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("InternalPluginWindow");
  // Every card's editor has its own size and keeps its own place (the card
  // stores it): no place shared by all the card windows is given back to it.
  setProperty("ownPlace", true);
  // close() therefore leads to a deferred delete. Until that runs the object still exists and can
  // receive events, which is why so many methods test Closing_.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("  Plugin"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolStrip();
  layout->addWidget(Strip_);
  Scroll_ = new QScrollArea(this);
  Scroll_->setObjectName("sbEditor");
  // The panel keeps the fixed size it takes from its body, and the scroll box adds bars instead of
  // stretching it.
  Scroll_->setWidgetResizable(false);
  Scroll_->setMinimumSize(40, 40);
  Panel_ = new TDSPEditorPanel;
  Panel_->move(0, 0);
  Scroll_->setWidget(Panel_);
  layout->addWidget(Scroll_, 1);
  BuildToolsMenu();
  InitPatchBanks();
}

// The panel's destructor still calls the body (MouseLost and the callbacks it clears). Left to the
// default order, the member Body_ would be freed before QWidget deletes its children, and the
// panel would then touch a dead body.
TAAForm_InternalPlugin::~TAAForm_InternalPlugin() {
  Closing_ = true;
  Forget(this);
  // The panel lets go of the body before the body and its tree go.
  delete Scroll_->takeWidget();
  Panel_ = nullptr;
  Body_.reset();
}

QToolButton* TAAForm_InternalPlugin::ToolButton(const QString& caption) const {
  for (QToolButton* b : Strip_->findChildren<QToolButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

// Captions serve as keys here: InitWindow looks up entries by their exact text to disable or hide
// them, so a caption changed in BuildToolsMenu must be changed there too. An unknown caption gives
// null.
QAction* TAAForm_InternalPlugin::ToolsItem(const QString& caption) const {
  for (QAction* a : Tools_->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

void TAAForm_InternalPlugin::BuildToolStrip() {
  Strip_ = new QWidget(this);
  auto* row = new QHBoxLayout(Strip_);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(2);
  // The routine is copied into the connection, so it outlives this local helper. Passing this as
  // the context ends the connection with the window.
  auto button = [&](const QString& caption, const QString& tip, std::function<void()> run) {
    auto* b = new QToolButton(Strip_);
    b->setText(caption);
    b->setToolTip(tip);
    connect(b, &QToolButton::clicked, this, [run] { run(); });
    row->addWidget(b);
    return b;
  };
  button("Menu", "Tools", [this] { ShowToolsMenu(); });
  button("<", "Previous program", [this] { StepProgram(-1); });
  button(">", "Next program", [this] { StepProgram(1); });
  auto* dots = new QLabel("...", Strip_);
  dots->hide();
  row->addWidget(dots);
  button("?", "Select a random preset off disk", [this] { StepPresetFile(0); });
  button("-", "Select prev preset off disk", [this] { StepPresetFile(-1); });
  button("+", "Select next preet off disk", [this] { StepPresetFile(1); });
  Patches_ = new QComboBox(Strip_);
  Patches_->setObjectName("cmbxPatches");
  Patches_->setPlaceholderText("Choose Program...");
  Patches_->setToolTip("Program/Patch/Preset . A list of the programs in the selected bank.");
  Patches_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Patches_->setMinimumContentsLength(8);
  connect(Patches_, &QComboBox::activated, this, [this](int i) { ProgramSelected(i); });
  row->addWidget(Patches_, 1);
}

// The test for a card and for closing sits in this wrapper, which is why the menu's handlers can
// use Card_ unchecked. An empty run connects nothing and leaves an entry that does nothing.
QAction* TAAForm_InternalPlugin::AddTool(const QString& caption, std::function<void()> run, bool enabled,
                                        const QString& tip) {
  QAction* a = Tools_->addAction(caption);
  a->setEnabled(enabled);
  if (!tip.isEmpty()) a->setStatusTip(tip);
  if (run) connect(a, &QAction::triggered, this, [this, run] {
      if (Card_ && !Closing_) run();
    });
  return a;
}

void TAAForm_InternalPlugin::BuildToolsMenu() {
  Tools_ = new QMenu(this);
  Tools_->setObjectName("pmTools");
  AddTool("Rename Preset", [this] {
    if (Card_->RenameProgram(-1)) FillProgramList();
    MarkModified();
  });
  AddTool("Copy Preset To Index", [this] {
    Card_->CopyProgramDialog(-1);
    FillProgramList();
    MarkModified();
  });
  AddTool("Copy Preset To Empty Slot", [this] {
    Card_->CopyProgramDialog(-2);
    FillProgramList();
    MarkModified();
  });
  AddTool("Clear Presets", [this] {
    Card_->ClearPresets();
    FillProgramList();
    MarkModified();
  });
  Tools_->addSeparator();
  // Plain function pointers suffice as none of these needs the window. Loading a bank takes a
  // second argument, so a lambda without captures adapts it to the common signature.
  static constexpr struct {
    const char* Caption;
    bool (*Run)(TDSPBasePlugin&);
  } kFiles[] = {{"Load Preset", OpenPresetDialog},
                {"Load Bank", [](TDSPBasePlugin& p) { return OpenBankDialog(p, false); }},
                {"Save Preset", SavePresetDialog},
                {"Save Bank", SaveBankDialog}};
  for (const auto& f : kFiles)
    AddTool(f.Caption, [this, run = f.Run] {
      // A false result leaves both the program list and the song's modified mark alone.
      if (!run(*Card_)) return;
      FillProgramList();
      MarkModified();
    });
  AddTool("Load Default Bank", [this] {
    if (!ConfirmYesNo("Load default bank ?")) return;
    Card_->LoadFactoryBank();
    FillProgramList();
    MarkModified();
  });
  AddTool("Save All Presets", nullptr, false)->setVisible(false);
  Tools_->addSeparator();
  // A checkable action flips its state before it emits triggered, so isChecked() is already the
  // new value to store.
  PlayPCKeyboard_ = AddTool("Play PC keyboard", [this] {
    WriteGlobalBool("SYNTH", "PARAMSPCKEYBOARD", PlayPCKeyboard_->isChecked());
  });
  PlayPCKeyboard_->setCheckable(true);
  PlayPCKeyboard_->setChecked(PlayPCKeyboardSetting());
  AddTool("Show PC Keyboard Map", [] {
    if (CardWindowLinks().ShowKeyboardMap) CardWindowLinks().ShowKeyboardMap();
  },
          static_cast<bool>(CardWindowLinks().ShowKeyboardMap),
          CardWindowLinks().ShowKeyboardMap ? QString() : QString("The PC keyboard map's window is missing here"));
  // The routine is called without a test because a disabled action does not emit triggered, and
  // the entry is enabled only when the routine was there as the menu was built.
  AddTool("Reset PC keyboard Transpose To C4", [] { CardWindowLinks().ResetKeyboardTranspose(); },
          static_cast<bool>(CardWindowLinks().ResetKeyboardTranspose));
  Tools_->addSeparator();
  AddTool("Scale Parameter", [this] {
    if (Card_->ScaleParameterDialog()) MarkModified();
  });
  QAction* write = AddTool("Write Controllers To Track", nullptr, false);
  write->setStatusTip("Write the controller values to a track , sort of save the patch in the track so itll always "
                      "be the same at a set position");
  write->setVisible(false);
  AddTool("Change Plugin Port", [this] { AskChangePort(); },
          CardWindowLinks().CardPort && CardWindowLinks().SetCardPort,
          "Select your own port number for the plugin ...");
  AddTool("Reload Default Sub Preset Banks", [this] {
    if (!ConfirmYesNo("Reload default sub presets? It will erase any you made in this bank. If you want to keep "
                      "them, save the bank/s first."))
      return;
    Card_->LoadDefaultSubPresets();
    MarkModified();
  });
  AddTool("Help...", [this] { CardWindowLinks().ShowHelp(Card_->HelpContext); },
          static_cast<bool>(CardWindowLinks().ShowHelp));
  // Connected directly, not through AddTool, so it closes the window even when no card was set.
  QAction* close = Tools_->addAction("Close");
  connect(close, &QAction::triggered, this, &QWidget::close);
}

void TAAForm_InternalPlugin::ShowToolsMenu() {
  // The setting is shared by all card windows, so another one may have changed it since this menu
  // was last shown. setChecked does not emit triggered, so nothing is written back.
  PlayPCKeyboard_->setChecked(PlayPCKeyboardSetting());
  QToolButton* b = ToolButton("Menu");
  Tools_->popup(b ? b->mapToGlobal(QPoint(0, b->height())) : QCursor::pos());
}

// For a 1920x1040 screen, a 30 pixel strip, a 16 pixel scroll bar and a 1 pixel frame: an 800x600
// panel gives 802x632. An 800x1200 panel is too tall, so the height is 1020 and the width grows to
// 818 for the vertical bar. A 2000x300 panel is too wide, so the width is 1880 and the height 332
// + 16 = 348. A panel narrower than kMinWidth gets that width, widened only if a vertical bar
// needs more.
QSize TAAForm_InternalPlugin::WindowSizeFor(QSize panel, QSize screen, int stripHeight, int scrollBar, int frame) {
  const bool wide = panel.width() >= screen.width(), tall = screen.height() < panel.height();
  int w;
  if (panel.width() < kMinWidth) w = kMinWidth;
  else if (wide) w = screen.width() - 40;
  else w = panel.width() + 2 * frame;
  int h = tall ? screen.height() - 20 : stripHeight + panel.height() + 2 * frame;
  if (tall && !wide) w = std::min(std::max(w, panel.width() + 2 * frame + scrollBar), screen.width() - 40);
  if (wide && !tall) h = std::min(h + scrollBar, screen.height() - 20);
  return {w, h};
}

// The screen is the one at the window's present position. The strip's size hint is used because
// its real height is not settled before the first layout.
void TAAForm_InternalPlugin::FitTo(QSize shown) {
  const QRect screen = AvailableAreaAt(pos());
  resize(WindowSizeFor(shown, screen.size(), Strip_->sizeHint().height(),
                       Scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Scroll_), Scroll_->frameWidth()));
}

// Call once, after construction. The body is attached first because that gives the panel its fixed
// size, from which the window's size follows.
void TAAForm_InternalPlugin::InitWindow(TDSPPLuginX& card, std::unique_ptr<TCardEditorBody> body) {
  Card_ = &card;
  SetHelpContext(this, card.HelpContext);
  Body_ = std::move(body);
  if (Body_) Panel_->Attach(*Body_);
  QSize shown = Panel_->size();
  // A front panel takes the scroll box's place in the layout and is owned by its own scroll area.
  // The drawn editor stays attached but hidden, so the size comes from the front panel and later
  // body resizes are not followed.
  if (CardWindowLinks().FrontPanel)
    if (QWidget* front = CardWindowLinks().FrontPanel(card)) {
      Front_ = front;
      auto* area = new QScrollArea(this);
      area->setObjectName("sbFrontPanel");
      area->setWidgetResizable(false);
      area->setWidget(front);
      static_cast<QBoxLayout*>(layout())->insertWidget(layout()->indexOf(Scroll_), area, 1);
      Scroll_->hide();
      shown = front->size();
    }
  FitTo(shown);
  // An editor whose page areas follow the page shown changes its height: the window follows it.
  if (!Front_) Panel_->OnResized = [this] { FitTo(Panel_->size()); };
  PlayPCKeyboard_->setChecked(PlayPCKeyboardSetting());
  FillProgramList();
  const std::string name = card.GetDisplayName();
  const std::string second = card.SecondName;
  // With name "A", a second name that is empty or also "A" gives "A (Native Plugin)"; a second
  // name "B" gives "A (Native Plugin) - B".
  setWindowTitle(QString::fromStdString(second.empty() || second == name
                                            ? name + " (Native Plugin)"
                                            : name + " (Native Plugin) - " + second));
  // A card outside the rack (the wave editor's effect) has no port to change.
  if (QAction* port = ToolsItem("Change Plugin Port");
      port && CardWindowLinks().CardPort && CardWindowLinks().CardPort(card) < 0) {
    port->setEnabled(false);
    port->setStatusTip("The card runs outside the rack, so it has no port to change");
  }
  if (card.AlwaysOn)
    for (const char* caption : {"Scale Parameter", "Write Controllers To Track", "Change Plugin Port",
                                "Show PC Keyboard Map", "Reset PC keyboard Transpose To C4"})
      if (QAction* a = ToolsItem(caption)) a->setVisible(false);
  // From here moveEvent may store positions in the card; moves during set-up must not overwrite
  // the stored place.
  Ready_ = true;
}

// Fills the selector with "0-empty" to "127-empty" until FillProgramList replaces them with the
// card's own names.
void TAAForm_InternalPlugin::InitPatchBanks() {
  if (Closing_) return;
  Filling_ = true;
  Patches_->clear();
  for (int i = 0; i < 128; ++i) Patches_->addItem(QString::number(i) + "-empty");
  Filling_ = false;
}

// Clearing the selector loses the selection, so the current program is selected again at the end.
void TAAForm_InternalPlugin::FillProgramList() {
  if (Closing_ || !Card_) return;
  std::vector<std::string> names;
  Card_->FillProgramList(0, names);
  Filling_ = true;
  Patches_->clear();
  for (const std::string& n : names) Patches_->addItem(QString::fromStdString(n));
  Filling_ = false;
  SelectCurrentProgram();
}

// A program number outside the list leaves the selection as it was.
void TAAForm_InternalPlugin::SelectCurrentProgram() {
  if (Closing_ || !Card_) return;
  const int p = Card_->GetCurrentProgram();
  if (p >= 0 && p != Patches_->currentIndex() && p < Patches_->count()) {
    Filling_ = true;
    Patches_->setCurrentIndex(p);
    Filling_ = false;
  }
}

// The lock's scope ends before MarkModified, so the application's callback does not run under the
// audio lock.
void TAAForm_InternalPlugin::ProgramSelected(int index) {
  if (Closing_ || Filling_ || !Card_ || index < 0) return;
  {
    TAudioLockGuard lock;
    Card_->SetProgram(index);
  }
  MarkModified();
}

// With 128 entries, stepping back from 0 gives -1 and wraps to 127, and stepping on from 127 gives
// 128 and wraps to 0. Setting the index from code does not emit activated, so ProgramSelected is
// called explicitly, after Filling_ is cleared, or it would return at once.
void TAAForm_InternalPlugin::StepProgram(int step) {
  if (Closing_ || !Card_) return;
  const int n = Patches_->count();
  if (n == 0) return;
  int next = Patches_->currentIndex() + step;
  if (next < 0) next = n - 1;
  else if (next >= n) next = 0;
  Filling_ = true;
  Patches_->setCurrentIndex(next);
  Filling_ = false;
  ProgramSelected(next);
}

void TAAForm_InternalPlugin::StepPresetFile(int direction) {
  if (Closing_ || !Card_) return;
  // The file is read aside; the card takes the lock only for the swap.
  Card_->StepPresetFile(direction);
  SelectCurrentProgram();
}

void TAAForm_InternalPlugin::MarkModified() {
  if (Card_ && CardWindowLinks().SongModified) CardWindowLinks().SongModified(*Card_);
}

void TAAForm_InternalPlugin::AskChangePort() {
  const TCardWindowLinks& links = CardWindowLinks();
  if (!links.CardPort) return;
  std::string text = std::to_string(links.CardPort(*Card_));
  if (!Ui().InputQuery("Enter new port number ...", "", text)) return;
  try {
    size_t used = 0;
    const int port = std::stoi(text, &used);
    // The whole text must be a number: for "12x" stoi reads 2 of 3 characters, so it is refused.
    // Empty text or a number too large for int throws and ends in the catch below.
    if (used != text.size()) return;
    ChangePort(port);
  } catch (...) {
    // Not a number: nothing changes.
  }
}

// The card's present port is tested first, then whether another card holds the new one. Without a
// PortUser routine the second test is skipped and the card is moved.
void TAAForm_InternalPlugin::ChangePort(int32_t port) {
  const TCardWindowLinks& links = CardWindowLinks();
  if (Closing_ || !Card_ || !links.CardPort || !links.SetCardPort) return;
  if (port == links.CardPort(*Card_)) {
    ShowInfoMessage("That is the same port number ...");
    return;
  }
  if (links.PortUser) {
    const std::string user = links.PortUser(*Card_, port);
    if (!user.empty()) {
      ShowInfoMessage("That port number is already being used by " + user);
      return;
    }
  }
  links.SetCardPort(*Card_, port);
  MarkModified();
}

void TAAForm_InternalPlugin::closeEvent(QCloseEvent* event) {
  // Stays listed until deleted: a card that goes first still frees it.
  Closing_ = true;
  if (Card_) Card_->PostDeferredGuiCall();
  event->accept();
}

// x() and y() include the window frame, as move() expects, so ShowCardEditor can restore the
// stored values directly.
void TAAForm_InternalPlugin::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (Ready_ && isVisible() && !Closing_ && Card_) {
    Card_->EditorLeft = x();
    Card_->EditorTop = y();
  }
}

// The event comes both when the window gains and when it loses activation; isActiveWindow() keeps
// only the gain.
void TAAForm_InternalPlugin::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Closing_ && Card_ &&
      CardWindowLinks().CardActivated)
    CardWindowLinks().CardActivated(*Card_);
}

// ---- the program-wide window list ----------------------------------------------------------

TAAForm_InternalPlugin* CardWindowOf(const TDSPPLuginX& card) {
  // Closing windows are passed over, so a card reopened before its old window is freed gets a new
  // one. For that short time the list can hold two windows of one card.
  for (const auto& w : PluginWindows())
    if (w && w->Card() == &card && !w->Closing()) return w.data();
  return nullptr;
}

int OpenCardWindowCount() {
  int n = 0;
  for (const auto& w : PluginWindows()) n += w && !w->Closing() ? 1 : 0;
  return n;
}

bool ShowCardEditor(TDSPPLuginX& card, std::string& problem) {
  if (TAAForm_InternalPlugin* w = CardWindowOf(card)) {
    w->show();
    w->raise();
    w->activateWindow();
    return true;
  }
  // The body is built before the window, so a card without an editor leaves no empty window
  // behind.
  std::unique_ptr<TCardEditorBody> body = BuildCardEditor(card);
  if (!body) {
    problem = "This plugin has no editor.";
    return false;
  }
  // Opened from a modal window (the wave editor's Effects menu), it is that window's child: a window
  // of its own would get no input while the modal one runs.
  auto* w = new TAAForm_InternalPlugin(QApplication::activeModalWidget());
  PluginWindows().push_back(w);
  w->InitWindow(card, std::move(body));
  // The value -10000 in either coordinate means no place is stored, and the window system chooses
  // one.
  if (card.EditorLeft != -10000 && card.EditorTop != -10000) {
    // A stored place is kept inside the screens there are now.
    const QPoint at(card.EditorLeft, card.EditorTop);
    w->move(FitIntoArea(QRect(at, w->size()), AvailableAreaAt(at)).topLeft());
  }
  w->show();
  w->raise();
  return true;
}

void CloseCardEditor(TDSPPLuginX& card) {
  // Freed at once, a closing one too: the card that the window points at is going.
  std::vector<QPointer<TAAForm_InternalPlugin>> mine;
  // Collected first, because each delete calls Forget, which erases from the list and would upset
  // a loop running over it.
  for (const auto& w : PluginWindows())
    if (w && w->Card() == &card) mine.push_back(w);
  for (auto& w : mine) delete w.data();
}

int CloseAllCardWindows() {
  std::vector<QPointer<TAAForm_InternalPlugin>> list;
  // Swapping empties the shared list first, so the Forget calls made by the destructors cannot
  // disturb this loop. Windows closed but not yet freed are deleted and counted too.
  list.swap(PluginWindows());
  int n = 0;
  for (auto& w : list)
    if (w) {
      delete w.data();
      ++n;
    }
  return n;
}

void InstallCardEditorHook() {
  TCardEditorHook& hook = CardEditorHook();
  hook.Show = &ShowCardEditor;
  hook.Close = &CloseCardEditor;
  // A changed list is refilled, which also selects the current program; otherwise only the
  // selection moves. Without an open window there is nothing to update.
  hook.ProgramsChanged = [](TDSPPLuginX& card, bool listChanged) {
    if (TAAForm_InternalPlugin* w = CardWindowOf(card)) {
      if (listChanged) w->FillProgramList();
      else w->SelectCurrentProgram();
    }
  };
  hook.IsOpen = [](const TDSPPLuginX& card) { return CardWindowOf(card) != nullptr; };
}
