/*
 * Shows a VST plug-in's own editor in a Qt window, below a toolbar for programs, card parameters
 * and commands. ShowVstEditor reuses the plug-in's open window or makes one, whose Open hands the
 * plug-in a native panel; CloseEditor undoes that and runs from both the close event and the
 * destructor. Program changes go to the card when there is one, else to the plug-in. Rebuilding
 * marks the window's own updates of its controls so that they are not taken for the user's, and
 * Ready holds back placement work until the editor is open.
 */
#include "plugin/gui/VstPluginWindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <vector>
#include <cmath>
#include <map>
#include <mutex>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "plugin/PresetBankDialogs.h"
#include "plugin/VstPlugin.h"
#include "plugin/VstEditorHook.h"
#include "plugin/VstWindowLayout.h"
#include "plugin/gui/VstEditorKeys.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtonX.h"

namespace {

constexpr const char* kRecoverText =
    "Previous Zarvo had bug when saving banks. It does'nt affect VST saved in project or Varnex VST plugins.\n\n"
    "This command will recover .fxb banks you saved from your non-Varnex VST's using Zarvo. Use this command only "
    "for fxb saved with Zarvo 1.69 or previous versions.";
constexpr const char* kReopenText = "Close and re-open the panel for this change to take effect.";

// The open window of each plug-in, and where each card's window was last.
std::map<const TVSTPlugin*, QPointer<TVstPluginWindow>>& OpenWindows() {
  // The guarded pointers turn null when a window is destroyed, so an entry can be present and
  // still stand for no window.
  static std::map<const TVSTPlugin*, QPointer<TVstPluginWindow>> windows;
  return windows;
}
// Keyed by the card, or by the plug-in when there is no card. The key is only compared, not
// dereferenced.
std::map<const void*, QPoint>& LastPlaces() {
  static std::map<const void*, QPoint> places;
  return places;
}

bool PlayKeyboardSetting() { return ReadGlobalBool("SYNTH", "VSTPCKEYBOARD", true); }

// The object name is how UpdateToolsMenu finds the action again, whatever the caption's
// translation.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

// The functions in it may be empty, so the menu tests each one before calling it and disables the
// items of those that are not set.
TVstWindowLinks& VstWindowLinks() {
  static TVstWindowLinks links;
  return links;
}

bool CanShowVstEditors() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

TVstPluginWindow::TVstPluginWindow(TVSTPlugin& plugin, TDSPPLuginX* card, QWidget* parent)
    : QWidget(parent, Qt::Window), Plugin(plugin), Card(card) {
  // Stays off until Open has succeeded, because ShowVstEditor deletes a window that failed to open
  // itself.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("", "VST Plugin")));
  Toolbar = new QWidget(this);
  Toolbar->setFixedHeight(kToolbarHeight);
  auto* rows = new QVBoxLayout(Toolbar);
  rows->setContentsMargins(4, 2, 4, 2);
  rows->setSpacing(2);
  auto* row = new QHBoxLayout;
  MenuButton = new QPushButton(tr("MENU"), Toolbar);
  auto* soundOff = new QPushButton(tr("Sound Off"), Toolbar);
  soundOff->setToolTip(tr("All sound off on the plugin"));
  connect(soundOff, &QPushButton::clicked, this, [this] { Plugin.AllSoundOff(0); });
  Programs = new TQuickPopupCombo(Toolbar);
  Programs->setFixedWidth(139);
  Programs->SetUnselectedText(tr("Choose Program..."));
  Programs->setToolTip(tr("VST Program index for selected bank."));
  // Choosing the program already set leaves the plug-in's edits alone.
  Programs->SetAlwaysSendChange(false);
  Programs->OnChange = [this](TQuickPopupCombo* c) {
    // Skips changes made while the list is being refilled, and index -1, which is no selection.
    if (!Rebuilding && c->ItemIndex() >= 0) ChooseProgram(c->ItemIndex());
  };
  auto* previous = new QPushButton(QStringLiteral("<"), Toolbar);
  auto* next = new QPushButton(QStringLiteral(">"), Toolbar);
  connect(previous, &QPushButton::clicked, this, [this] { StepProgram(-1); });
  connect(next, &QPushButton::clicked, this, [this] { StepProgram(+1); });
  for (QWidget* w : {static_cast<QWidget*>(MenuButton), static_cast<QWidget*>(soundOff),
                     static_cast<QWidget*>(Programs), static_cast<QWidget*>(previous), static_cast<QWidget*>(next)})
    row->addWidget(w);
  row->addStretch();
  rows->addLayout(row);

  // The card's standard parameters, one step per unit of each range.
  auto* controls = new QHBoxLayout;
  for (size_t i = 0; i < kRow.size(); ++i) {
    const TRowControl& c = kRow[i];
    auto* label = new QLabel(QString::fromLatin1(c.Caption), Toolbar);
    auto* box = new QSpinBox(Toolbar);
    box->setRange(0, c.Maximum);
    box->setSingleStep(1);
    box->setEnabled(Card != nullptr);
    box->setObjectName(QString::fromLatin1(c.Caption));
    connect(box, &QSpinBox::valueChanged, this, [this, c](int value) {
      // RefreshParamControl sets Rebuilding while it writes the card's value into the box; without
      // this test that value would be sent back to the card.
      if (Rebuilding || !Card) return;
      // The card takes a fraction of the range: with a Maximum of 127, a box value of 64 sends
      // about 0.504.
      Card->ControlValueChanged(c.Param, 0, static_cast<double>(value) / c.Maximum);
    });
    RowControls[i] = box;
    controls->addWidget(label);
    controls->addWidget(box);
  }
  controls->addStretch();
  rows->addLayout(controls);

  // A native window of its own: the plug-in's editor becomes its X11 child.
  Panel = new QWidget(this);
  Panel->setAttribute(Qt::WA_NativeWindow);
  // Keeps Qt from turning the panel's parent widgets into native windows as well.
  Panel->setAttribute(Qt::WA_DontCreateNativeAncestors);
  IdleTimer = new QTimer(this);
  IdleTimer->setInterval(40);
  // Gives the open editor its idle call about 25 times a second.
  connect(IdleTimer, &QTimer::timeout, this, [this] {
    if (Plugin.EditorOpen) Plugin.Dispatch(vst::effEditIdle);
  });
  Timer1 = new QTimer(this);
  Timer2 = new QTimer(this);
  for (QTimer* t : {Timer1, Timer2}) t->setInterval(200);
  // Each timer has its own counter, so restarting one does not delay the other's rebuild.
  connect(Timer1, &QTimer::timeout, this, [this] { TimerTick(Timer1, Counter1); });
  connect(Timer2, &QTimer::timeout, this, [this] { TimerTick(Timer2, Counter2); });
  // Creates Tools, so it has to come before the connection to the menu below.
  BuildToolsMenu();
  connect(Tools, &QMenu::aboutToShow, this, &TVstPluginWindow::UpdateToolsMenu);
  connect(MenuButton, &QPushButton::clicked, this, [this] {
    Tools->popup(MenuButton->mapToGlobal(QPoint(0, MenuButton->height())));
  });
  // Stay-on-top setting 2 (No) makes an ordinary window; 0 and 1 keep the tool window on top.
  if (!Card || Card->StayOnTop != 2) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Starts the boxes on the card's values; their ranges must be set by now, since the value is
  // scaled by the box's maximum.
  for (size_t i = 0; i < kRow.size(); ++i) RefreshParamControl(kRow[i].Param);
}

// The editor is closed while Panel, its parent window, still exists. The table entry goes only if
// it is this window's or already null, so a newer window for the same plug-in keeps its own.
TVstPluginWindow::~TVstPluginWindow() {
  CloseEditor();
  auto& open = OpenWindows();
  const auto it = open.find(&Plugin);
  if (it != open.end() && (it->second == this || it->second.isNull())) open.erase(it);
}

// Builds the menu once; the check marks and the states that depend on links are refreshed by
// UpdateToolsMenu at each opening.
void TVstPluginWindow::BuildToolsMenu() {
  Tools = new QMenu(this);
  const bool card = Card != nullptr;
  // These items are disabled without a card, which is why their handlers use Card without testing
  // it.
  auto cardItem = [&](const char* name, const QString& caption, auto run) {
    QAction* a = AddItem(Tools, name, caption);
    a->setEnabled(card);
    connect(a, &QAction::triggered, this, run);
    return a;
  };
  cardItem("RenamePreset1", tr("Rename Preset"), [this] {
    Card->RenameProgram(-1);
    MarkModified();
    RestartTimer(Timer2, Counter2);
  });
  // Rebuilds the list at once and again when Timer1 has run its three ticks, whereas renaming and
  // clearing rely on the delayed rebuild through Timer2.
  cardItem("CopyPreset1", tr("Copy Preset"), [this] {
    Card->CopyProgramDialog(-1);
    RebuildProgramList();
    MarkModified();
    RestartTimer(Timer1, Counter1);
  });
  cardItem("ClearPresets1", tr("Clear Presets"), [this] {
    Card->ClearPresets();
    MarkModified();
    RestartTimer(Timer2, Counter2);
  });
  Tools->addSeparator();
  cardItem("LoadPreset1", tr("Load Preset"), [this] { ProgramFileCommand(false, false, false); });
  cardItem("LoadBank1", tr("Load Bank"), [this] { ProgramFileCommand(true, false, false); });
  cardItem("SavePreset1", tr("Save Preset"), [this] { ProgramFileCommand(false, true, false); });
  cardItem("SaveBank1", tr("Save Bank"), [this] { ProgramFileCommand(true, true, false); });
  cardItem("miGetVSTDef", tr("Load Default Bank"), [this] {
    if (!ConfirmYesNo("Load default bank?")) return;
    Card->LoadFactoryBank();
    RebuildProgramList();
    MarkModified();
  });
  cardItem("RecoverBank1", tr("Recover Bank..."), [this] {
    ShowInfoMessage(kRecoverText);
    ProgramFileCommand(true, false, true);
  });
  Tools->addSeparator();
  QAction* controllers = AddItem(Tools, "Parameters1", tr("Controllers..."));
  connect(controllers, &QAction::triggered, this, [this] {
    if (VstWindowLinks().ShowControllerMap && Card) VstWindowLinks().ShowControllerMap(*Card);
  });
  QMenu* stay = Tools->addMenu(tr("Stay On Top"));
  stay->menuAction()->setObjectName(QStringLiteral("StayOnTop1"));
  stay->menuAction()->setEnabled(card);
  // The group makes the three choices exclusive; their tags 0, 1 and 2 are the values kept in
  // StayOnTop.
  auto* stayGroup = new QActionGroup(stay);
  const char* stayNames[] = {"miStayOnTopDefault", "miStayOnTopYes", "miStayOnTopNo"};
  const QString stayCaptions[] = {tr("Default"), tr("Yes"), tr("No")};
  for (int tag = 0; tag < 3; ++tag) {
    QAction* a = AddItem(stay, stayNames[tag], stayCaptions[tag]);
    a->setCheckable(true);
    a->setData(tag);
    stayGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] {
      if (!Card) return;
      // Only stores the choice: the window flag is set in the constructor, hence the message about
      // re-opening.
      Card->StayOnTop = tag;
      ShowInfoMessage(kReopenText);
    });
  }
  QAction* scale = AddItem(Tools, "ScaleParameter1", tr("Scale Parameter"));
  // Hidden but still created, because UpdateToolsMenu looks it up by name and uses the result
  // without a null test.
  scale->setVisible(false);
  connect(scale, &QAction::triggered, this, [this] {
    if (VstWindowLinks().ScaleParameter && Card && VstWindowLinks().ScaleParameter(*Card)) MarkModified();
  });
  // Hidden as in the other card windows: "Write To Track" is left out of this program.
  AddItem(Tools, "WriteControllersToTrack1", tr("Write Controllers To Track"))->setVisible(false);
  AddItem(Tools, "ChangePluginPort1", tr("Change Plugin Port"))->setVisible(false);
  QAction* n3 = Tools->addSeparator();
  n3->setVisible(false);
  QAction* reset = AddItem(Tools, "ResetKeyboard1", tr("Reset Keyboard Transpose"));
  connect(reset, &QAction::triggered, this, [] {
    if (VstWindowLinks().ResetKeyboardTranspose) VstWindowLinks().ResetKeyboardTranspose();
  });
  QAction* map = AddItem(Tools, "PCKeyboardMap1", tr("PC Keyboard Map"));
  connect(map, &QAction::triggered, this, [] {
    if (VstWindowLinks().ShowKeyboardMap) VstWindowLinks().ShowKeyboardMap();
  });
  QAction* play = AddItem(Tools, "miPlayKeyboard", tr("Play Keyboard"));
  play->setCheckable(true);
  // triggered comes from the user's choice and not from setChecked, so refreshing the check mark
  // does not write the setting.
  connect(play, &QAction::triggered, this, [](bool on) { WriteGlobalBool("SYNTH", "VSTPCKEYBOARD", on); });
  QMenu* channels = Tools->addMenu(tr("PC Keyboard Channel"));
  channels->menuAction()->setObjectName(QStringLiteral("miPCKBChn"));
  auto* channelGroup = new QActionGroup(channels);
  // Shown as 1..16 but stored as 0..15: choosing 10 writes 9.
  for (int tag = 0; tag < 16; ++tag) {
    QAction* a = channels->addAction(QString::number(tag + 1));
    a->setCheckable(true);
    a->setData(tag);
    channelGroup->addAction(a);
    connect(a, &QAction::triggered, this, [tag] {
      WriteGlobalInt("KEYBOARD", "CHANNEL", tag);
      if (VstWindowLinks().KeyboardChannelChanged) VstWindowLinks().KeyboardChannelChanged(tag);
    });
  }
  QAction* close = AddItem(Tools, "Close1", tr("Close"));
  connect(close, &QAction::triggered, this, &QWidget::close);
  UpdateToolsMenu();
}

// What the menu shows each time it opens.
void TVstPluginWindow::UpdateToolsMenu() {
  const TVstWindowLinks& links = VstWindowLinks();
  const bool card = Card != nullptr;
  // Searches submenus too, which the stay-on-top items need. A name must match one given in
  // BuildToolsMenu, since a failed search gives null and the callers dereference it.
  auto item = [this](const char* name) { return Tools->findChild<QAction*>(QString::fromLatin1(name)); };
  item("Parameters1")->setEnabled(card && static_cast<bool>(links.ShowControllerMap));
  item("ScaleParameter1")->setEnabled(card && static_cast<bool>(links.ScaleParameter));
  item("ResetKeyboard1")->setEnabled(static_cast<bool>(links.ResetKeyboardTranspose));
  item("PCKeyboardMap1")->setEnabled(static_cast<bool>(links.ShowKeyboardMap));
  item("miPlayKeyboard")->setChecked(PlayKeyboardSetting());
  const int stay = card ? Card->StayOnTop : 0;
  const char* stayNames[] = {"miStayOnTopDefault", "miStayOnTopYes", "miStayOnTopNo"};
  for (int tag = 0; tag < 3; ++tag) item(stayNames[tag])->setChecked(stay == tag);
  const int channel = ReadGlobalInt("KEYBOARD", "CHANNEL", 0);
  const auto channels = item("miPCKBChn")->menu()->actions();
  for (QAction* a : channels) a->setChecked(a->data().toInt() == channel);
}

// Chooses one of four dialogs from bank and save; recover matters only for opening a bank. Card
// must not be null, which holds because the callers are card items.
void TVstPluginWindow::ProgramFileCommand(bool bank, bool save, bool recover) {
  const bool done = bank ? (save ? SaveBankDialog(*Card) : OpenBankDialog(*Card, recover))
                         : (save ? SavePresetDialog(*Card) : OpenPresetDialog(*Card));
  if (!done) return;
  // Loading can change the program names, so the list is read again; saving leaves them alone.
  if (!save) RebuildProgramList();
  MarkModified();
}

// Refuses with a text in Problem_ before anything is touched. After that the order matters: native
// handle, key relay, resize callback, then the open call, during which the plug-in may already
// create windows or ask for a size.
bool TVstPluginWindow::Open() {
  if (!CanShowVstEditors()) {
    Problem_ = "Plug-in editors need an X11 display; the card plays without one.";
    return false;
  }
  if (!Plugin.Loaded || !Plugin.HasEditor) {
    Problem_ = "The plug-in has no editor.";
    return false;
  }
  const WId handle = Panel->winId();
  RelayEditorKeys(*Panel);  // the PC keyboard plays over the plug-in's own controls too
  // Holds a pointer to this window, so CloseEditor must clear it before the window goes.
  Plugin.OnSizeWindow = [this](int width, int height) {
    SizePluginPanel(width, height);
    return true;
  };
  // Open before the call: some editors ask to be resized from inside it.
  Plugin.EditorOpen = true;
  Plugin.Dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(handle));
  // -1 makes SizePluginPanel ask the plug-in for its own rectangle.
  SizePluginPanel(-1, -1);
  const std::string name = Card ? Card->GetDisplayName() : Plugin.PluginName;
  setWindowTitle(QString::fromStdString(MakeWindowCaption("0zz", "VST: " + name)));
  RebuildProgramList();
  Plugin.IdleRequested.store(true, std::memory_order_relaxed);
  IdleTimer->start();
  // Set last, so the resize and move events of the setup neither recentre the panel nor record a
  // place.
  Ready = true;
  return true;
}

void TVstPluginWindow::SizePluginPanel(int width, int height) {
  if (width == -1) {
    vst::ERect* rect = nullptr;
    const intptr_t answer = Plugin.Dispatch(vst::effEditGetRect, 0, 0, &rect);
    // The rectangle counts only with an answer of 1 and a non-null pointer: left 10, right 650
    // gives a width of 640. Otherwise -1 goes on to LayoutVstWindow as an unknown width.
    if (answer == 1 && rect) {
      width = rect->right - rect->left;
      height = rect->bottom - rect->top;
    } else {
      width = -1;
    }
  }
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Without any screen a 1920 by 1080 area is assumed, so the layout still has bounds to work
  // with.
  const QSize area = screen ? screen->availableSize() : QSize(1920, 1080);
  const TVstWindowLayout l = LayoutVstWindow(width, height, kToolbarHeight, area.width(), area.height());
  Panel->setGeometry(l.PanelLeft, l.PanelTop, l.PanelWidth, l.PanelHeight);
  Toolbar->setGeometry(0, 0, l.WindowWidth, kToolbarHeight);
  resize(l.WindowWidth, l.WindowHeight);
}

// The toolbar follows the window's width, while the panel keeps the size it was given and is only
// moved to its new place.
void TVstPluginWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Toolbar->setGeometry(0, 0, width(), kToolbarHeight);
  if (!Ready) return;
  TVstWindowLayout l;
  l.PanelWidth = Panel->width();
  l.PanelHeight = Panel->height();
  CentreVstPanel(l, width(), height(), kToolbarHeight);
  Panel->move(l.PanelLeft, l.PanelTop);
}

void TVstPluginWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Moves before the window is shown are not recorded. pos() includes the window frame, as move()
  // expects when ShowVstEditor restores the place.
  if (Ready && isVisible()) LastPlaces()[Card ? static_cast<const void*>(Card) : &Plugin] = pos();
}

void TVstPluginWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // This event also arrives when the window loses activation, so isActiveWindow picks out the
  // gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && Card && VstWindowLinks().CardActivated)
    VstWindowLinks().CardActivated(*Card);
}

// The card's list when there is a card (it may offer MIDI program numbers
// instead of the plug-in's programs), else the plug-in's own.
void TVstPluginWindow::RebuildProgramList() {
  Rebuilding = true;
  QStringList items;
  if (Card) {
    std::vector<std::string> list;
    Card->FillProgramList(0, list);
    for (const std::string& entry : list) items << QString::fromStdString(entry);
  } else {
    // A plug-in without an Effect gives an empty list.
    const int count = Plugin.Effect ? Plugin.Effect->numPrograms : 0;
    for (int i = 0; i < count; ++i) {
      std::string name;
      Plugin.GetProgramName(i, name);
      // Entries count from 1 while program indexes count from 0: index 0 named Piano shows as "1 -
      // Piano".
      items << QString::fromStdString(std::to_string(i + 1) + " - " + name);
    }
  }
  // A new list starts on its first entry.
  Programs->SetItems(items);
  // An empty list has no first entry, so it gets -1, no selection.
  Programs->SetItemIndex(items.isEmpty() ? -1 : 0);
  Rebuilding = false;
  SelectCurrentProgram();
}

void TVstPluginWindow::SelectCurrentProgram() {
  const int current = Card ? Card->GetCurrentProgram() : Plugin.GetProgram();
  // An index outside the list leaves the selection as it is; this can happen when the card's list
  // is shorter than its program number.
  if (current != Programs->ItemIndex() && current >= 0 && current < Programs->Items().size())
    Programs->SetItemIndex(current);
}

// Returns what follows the first dash, so "3 - Lo-Fi" gives "Lo-Fi". A text without a dash comes
// back whole, and no selection gives an empty string.
std::string TVstPluginWindow::GetShownProgramName() const {
  if (Programs->ItemIndex() < 0) return {};
  QString text = Programs->Text().trimmed();
  const int dash = text.indexOf(QLatin1Char('-'));
  if (dash >= 0) text = text.mid(dash + 1).trimmed();
  return text.toStdString();
}

void TVstPluginWindow::StepProgram(int delta) {
  // The leading :: is needed to reach the free function, because the method's own name hides it
  // here.
  const int next = ::StepProgram(Programs->ItemIndex(), static_cast<int>(Programs->Items().size()), delta);
  // A negative or unchanged result means there is nowhere to step, and the plug-in is left alone.
  if (next < 0 || next == Programs->ItemIndex()) return;
  Programs->SetItemIndex(next);
  ChooseProgram(next);
}

// Under the audio lock, then the VST mutex, and only around the change itself;
// a plug-in busy elsewhere for 5 s leaves the program as it was.
void TVstPluginWindow::ChooseProgram(int index) {
  {
    TAudioLockGuard lock;
    // Deferred so that the wait can be limited by try_lock_for below; a plain lock would block the
    // GUI thread without end.
    std::unique_lock vst(VstMutex(), std::defer_lock);
    if (vst.try_lock_for(std::chrono::milliseconds(5000))) {
      if (Card)
        Card->SetProgram(index);
      else
        Plugin.SetProgram(index);
    }
  }
  // Outside the inner block, so both locks are already released.
  MarkModified();
}

// kRow and RowControls share their indexes. A parameter without a box gives null, which callers
// must test.
QSpinBox* TVstPluginWindow::RowControl(int param) const {
  for (size_t i = 0; i < kRow.size(); ++i)
    if (kRow[i].Param == param) return RowControls[i];
  return nullptr;
}

void TVstPluginWindow::RefreshParamControl(int param) {
  QSpinBox* box = RowControl(param);
  if (!box || !Card || param >= Card->ParamCount()) return;
  const double value = Card->GetParamNormalized(param) * box->maximum();
  Rebuilding = true;
  // Rounds instead of cutting off, so a value sent as 64 / 127 comes back as 64 even if the
  // product lands just below it.
  box->setValue(static_cast<int>(std::nearbyint(value)));
  Rebuilding = false;
}

void TVstPluginWindow::MarkModified() {
  if (Card) Card->SetModified();
}

// start() on a running timer begins its interval anew, so several commands in quick succession
// lead to one rebuild after the last.
void TVstPluginWindow::RestartTimer(QTimer* timer, int& counter) {
  counter = 0;
  timer->start();
}

// The list is rebuilt on the third tick, when the card has settled.
void TVstPluginWindow::TimerTick(QTimer* timer, int& counter) {
  // The counter reads 0, 1, 2 on the first three ticks, so at 200 ms each the rebuild comes about
  // 600 ms after the restart.
  if (counter == 2) {
    RebuildProgramList();
    timer->stop();
  }
  ++counter;
}

void TVstPluginWindow::closeEvent(QCloseEvent* event) {
  // Closes the editor before the base class handles the event; the destructor's later call then
  // finds it already closed.
  CloseEditor();
  if (Card) Card->PostDeferredGuiCall();
  QWidget::closeEvent(event);
}

// Can run more than once: after the first time EditorOpen is false and only the two rebuild timers
// are stopped again. The panel must still exist, since it is the editor's parent window and
// ForgetEditorKeys needs its native id.
void TVstPluginWindow::CloseEditor() {
  Timer1->stop();
  Timer2->stop();
  if (!Plugin.EditorOpen) return;
  IdleTimer->stop();
  Plugin.Dispatch(vst::effEditClose);
  ForgetEditorKeys(*Panel);
  Plugin.EditorOpen = false;
  Plugin.OnSizeWindow = nullptr;
  Ready = false;
}

bool ShowVstEditor(TVSTPlugin& plugin, TDSPPLuginX* card, std::string& problem) {
  // One window per plug-in: an open one is brought to the front and no second editor is opened.
  if (TVstPluginWindow* open = VstEditorWindow(plugin)) {
    open->show();
    open->raise();
    open->activateWindow();
    return true;
  }
  auto* window = new TVstPluginWindow(plugin, card);
  if (!window->Open()) {
    // Copied before the delete, which takes the window's text with it.
    problem = window->Problem();
    delete window;
    return false;
  }
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  OpenWindows()[&plugin] = window;
  const auto place = LastPlaces().find(card ? static_cast<const void*>(card) : &plugin);
  // With no recorded place the window is left where the system puts it.
  if (place != LastPlaces().end()) window->move(place->second);
  window->show();
  return true;
}

// Null both for a plug-in without an entry and for an entry whose window is gone.
TVstPluginWindow* VstEditorWindow(const TVSTPlugin& plugin) {
  const auto it = OpenWindows().find(&plugin);
  return it == OpenWindows().end() ? nullptr : it->second.data();
}

void CloseVstEditor(TVSTPlugin& plugin) {
  const auto it = OpenWindows().find(&plugin);
  if (it == OpenWindows().end()) return;
  QPointer<TVstPluginWindow> window = it->second;
  // Erased before the delete, because the window's destructor looks for the same entry; the copied
  // pointer keeps the window reachable after the entry is gone.
  OpenWindows().erase(it);
  delete window.data();
}

void InstallVstEditorHook() {
  VstEditorHook().Show = ShowVstEditor;
  VstEditorHook().Close = CloseVstEditor;
  // A changed list is read again in full, which also selects the current program; otherwise moving
  // the selection is enough. With no window open there is nothing to update.
  VstEditorHook().ProgramsChanged = [](TVSTPlugin& plugin, bool listChanged) {
    TVstPluginWindow* window = VstEditorWindow(plugin);
    if (!window) return;
    if (listChanged) window->RebuildProgramList();
    else window->SelectCurrentProgram();
  };
}
