/*
 * Runs the main window from start to close. The constructor installs program-wide hooks and builds
 * the menus; InitWholeSystem then brings up the application object, the sound engine and the first
 * project behind a splash window, and ends in WireMainWindow, which connects commands, input and
 * the timer. A close passes FormCloseQuery, which may refuse it, and then FormClose, which shuts
 * the program down once. The flags Initialised, Wired, Closing and StartupRan_ record how far this
 * has come, and the closing steps and the destructor depend on them.
 */
#include "app/gui/MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "app/AppGlobals.h"
#include "app/EngineLink.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/DeltaApplication.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "app/StartupSequence.h"
#include "base/TraceLog.h"
#include "base/UiServices.h"
#include "app/AudioImages.h"
#include "ui/gui/PictureDecoderQt.h"
#include "designer/gui/DesignerDialogs.h"
#include "ui/gui/SkinEditorDlg.h"
#include "app/HelpTopics.h"
#include "app/Localizer.h"
#include "app/gui/HelpKey.h"
#include "app/gui/AppSongDialogs.h"
#include "app/gui/AudioDeviceMenu.h"
#include "app/gui/CardEditorLink.h"
#include "app/gui/FormTranslator.h"
#include "arrangement/ArrangerMenus.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/GuiHandOff.h"
#include "app/gui/MainMenuKit.h"
#include "app/gui/DeviceNotice.h"
#include "app/gui/QtDialogRegistry.h"
#include "ui/gui/MenuHintWindow.h"
#include "app/gui/QtUiServices.h"
#include "app/gui/SplashWindow.h"
#include "app/gui/WaveEditorLink.h"
#include "app/gui/WindowPlacement.h"
#include "engine/AudioLock.h"
#include "engine/DeviceNotices.h"
#include "base/DataFolderTree.h"
#include "arrangement/TrackMaster.h"
#include "dialogs/gui/ComposeClipDlg.h"
#include "sequencer/Sequencer.h"
#include "dialogs/gui/DialogConventions.h"
#include "song/SongWindowLinks.h"
#include "views/LayoutSettings.h"
#include "views/NotationToolBarModel.h"
#include "views/gui/ArrangementWindowAdapter.h"
#include "views/gui/SequencerGrid.h"
#include "views/gui/SongWindows.h"
#include "views/gui/OscilloscopeWindow.h"
#include "synthesis/SampleReaders.h"
#include "audio/WavePlayBuffer.h"
#include "engine/gui/SoundSetupDialogs.h"
#include "plugin/PluginMenus.h"

TAAForm_Main* AAForm_Main = nullptr;

namespace {

// The close asks the projects (stop, then save or discard their changes).
TMainWindowHooks MakeMainHooks() {
  TMainWindowHooks h;
  h.StopSequencer = &StopAllProjects;
  h.CheckStoppedAndSave = &CheckProjectsStoppedAndSaved;
  h.OscilloscopeOpen = &OscilloscopeWindowOpen;
  return h;
}
// MainWindowHooks hands this table out for changing, so the code below tests an entry for null
// before calling it.
TMainWindowHooks g_mainHooks = MakeMainHooks();
constexpr int kStripHeight = 110;

// Drops tool tips while the option "SHOWHINTS" is off.
class THintFilter : public QObject {
 public:
  bool Hide = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (Hide && event->type() == QEvent::ToolTip) return true;
    return QObject::eventFilter(watched, event);
  }
};
THintFilter* g_hintFilter = nullptr;

void ApplyHints(const TOptionsRecord& options) {
  // The filter is made at the first call and sits on the application, so it sees the tool tips of
  // every window. Later calls only change its flag, and qApp owns it.
  if (!g_hintFilter) {
    g_hintFilter = new THintFilter();
    g_hintFilter->setParent(qApp);
    qApp->installEventFilter(g_hintFilter);
  }
  g_hintFilter->Hide = !options.ShowHints;
}

// Language files address menus and items by object name: "mnu" or "mi"
// followed by the letters and digits of the English caption ("miSaveAs").
QString CaptionName(const char* prefix, QString caption) {
  QString name = QString::fromUtf8(prefix);
  // Letters outside ASCII are dropped as well: "Größe 2" with the prefix "mi" gives "miGre2".
  for (QChar c : caption.remove('&'))
    if (c.isLetterOrNumber() && c.unicode() < 128) name += c;
  return name;
}

void NameMenuObjects(QWidget* window) {
  for (QMenu* m : window->findChildren<QMenu*>()) {
    if (m->objectName().isEmpty()) m->setObjectName(CaptionName("mnu", m->title()));
    for (QAction* a : m->actions())
      if (!a->isSeparator() && !a->menu() && a->objectName().isEmpty()) a->setObjectName(CaptionName("mi", a->text()));
  }
}

// The folder must end in a separator, since the name is simply appended. Without a folder the
// result is empty, and the destructor then writes nothing.
std::string LayoutFileName() {
  const std::string& c = DataFolders().ConfigFolder;
  return c.empty() ? "" : c + "envLayout.env";
}

}  // namespace

TMainWindowHooks& MainWindowHooks() { return g_mainHooks; }

TAAForm_Main::TAAForm_Main(const QStringList& arguments) : Arguments_(arguments) {
  setObjectName("TAAForm_Main");
  setWindowTitle("Zarvo");
  ResetPending = false;
  Destroying = false;
  Wired = false;
  SongWindows_ = new TSongWindows(this);
  SetSongWindowLink(SongWindows_);
  InstallArrangementWindow();
  // GlobalApp is looked up at each call, so the source can be installed before that object exists.
  SetLayoutOptionsSource([] { return TLayoutOptions{GlobalApp != nullptr, GlobalApp && GlobalApp->RememberLayout}; });
  ActiveFormEditMessage = [this](int32_t message) { return SongWindows_->FrontEditMessage(message); };
  // New projects' songs open their event lists here; the grids edit through the menus' commands.
  AppSongWindowOpeners().Owner = this;
  ProjectFactories().SongWindowOpeners = [] { return &AppSongWindowOpeners(); };
  // Each song's arrangement gets its clip composer.
  ProjectFactories().SequencerWindows = [](TSequencer& seq) {
    if (seq.TrackMaster) InstallComposeClipWindow(*seq.TrackMaster, &seq);
  };
  // Only the sequencer that MenuSequencer returns gets the commands; a grid of another one gets
  // null, so it cannot edit the wrong song through the menus.
  SetEventGridEditCommands([this](TSequencer& seq) { return &seq == MenuSequencer() ? SongEditCommands() : nullptr; });
  // The piano roll's precision button and the controller lanes share the program's option (one byte).
  notebar::SetControllerPrecisionLink(
      {[] { return GlobalApp ? static_cast<int32_t>(GlobalApp->Options.CtrlPrecision) : 4; },
       [](int32_t v) {
         // The clamp comes before the narrowing to one byte: 300 is stored as 255, where a bare
         // cast would give 44, and 0 is stored as 1.
         if (GlobalApp) GlobalApp->Options.CtrlPrecision = static_cast<uint8_t>(std::clamp(v, 1, 255));
       }});
  InstallQtDialogs();
  InstallWaveEditor(this);
  InstallCardEditorWindows();
  InstallHelpKey(this);
  // Arrangement popup commands whose dialogs are missing show disabled, as the menus do.
  TArrangementWindow::DialogAvailability() = [](std::type_index dialog) { return DialogAvailable(dialog); };
  BuildMenus();
  BuildTransportBar();
  setCentralWidget(new QWidget(this));
  ApplicationHooks().ApplyDisplayOptions = ApplyHints;
  new TWindowPlacement(this);
  // Device notices gather into one window when the windowed services answer the user.
  SetDeviceNoticeHandler([](const std::string& text) {
    if (dynamic_cast<QtUiServices*>(&Ui()))
      ShowDeviceNotice(text);
    else
      ShowErrorMessage(text);
  });
  ReadWindowSettings();
  InstallHelpWindow();
  SetPictureDecoder(QtDecodePicture);
  SetSoundDialogHelp([](int context) { ShowHelpContext(context); });
  SetPluginMenuHelp([](int32_t context) { ShowHelpContext(context); });
  // Has to follow BuildMenus, which makes the menus and gives them the object names that
  // translation goes by.
  LoadLanguage();
  AAForm_Main = this;
}

TAAForm_Main::~TAAForm_Main() {
  // FormDestroy: nothing here may use a unit the shut-down has freed; the
  // audio lock still exists (it goes after the windows).
  if (AudioLocksExist()) {
    // The flag changes under the audio lock, so code that holds the lock does not see it change
    // halfway through its work.
    TAudioLockGuard lock;
    Destroying = true;
  } else {
    Destroying = true;
  }
  if (Wired && g_mainHooks.UnwireSequencer) g_mainHooks.UnwireSequencer();
  Closing = true;
  if (StartupRan_) {
    std::string file = LayoutFileName();
    if (!file.empty() && !IsBatchRun()) {
      // Two bytes, low one first, as WireMainWindow reads them: 250 is written as FA 00 and -2 as
      // FE FF.
      char bytes[2] = {static_cast<char>(LayoutValue & 0xFF), static_cast<char>((LayoutValue >> 8) & 0xFF)};
      TryWriteFileSafely(file, std::string(bytes, 2));
    }
  }
  PostPump_.reset();
  // The function set in the constructor captures this window, so it must not stay installed after
  // the window is gone.
  SetEventGridEditCommands(nullptr);
  notebar::SetControllerPrecisionLink({});
  SetPictureDecoder(nullptr);
  SetDeviceNoticeHandler(nullptr);
  // Taken back only while it is still this file's function; a hook that someone else has set since
  // then stays. The global window pointer below is treated the same way.
  if (ApplicationHooks().ApplyDisplayOptions == ApplyHints) ApplicationHooks().ApplyDisplayOptions = nullptr;
  if (AAForm_Main == this) AAForm_Main = nullptr;
}

// The user's language file, from the program folder's "System/" wherever the
// program was started; a missing file leaves the window in English.
void TAAForm_Main::LoadLanguage() {
  // The arrangement's menus read their captions through the same file.
  SetMenuTextLookup([](const std::string& s, const std::string& k, const std::string& d) {
    return Localizer().ReadString(s, k, d);
  });
  const std::string language = GetUserLanguageName();
  // The captions are built in English, so that choice needs no file. The lookup above is installed
  // in either case.
  if (language == "English") return;
  try {
    Localizer().LoadLanguageFile(LanguageFileName(ProgramFolderFromEnvironment(), language));
    TranslateForm(this, "MainForm");
  } catch (...) {
    ShowInfoMessage("Sorry, no Language file found for Your Language " + language);
  }
}

void TAAForm_Main::DisplayRefresh(int32_t first, int32_t second) {
  (void)first;
  (void)second;
  // The count also rises for calls made while closing; only the repainting is skipped then.
  ++DisplayRefreshCount;
  if (Closing) return;
  // Views and panels paint with the colour scheme: repaint them all now.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->update();
  update();
  RefreshDisplays();
}

void TAAForm_Main::BuildMenus() {
  QMenuBar* bar = menuBar();
  BuildFileMenu(bar);
  BuildEditMenu(bar);
  BuildTrackMenu(bar);
  BuildViewMenu(bar);
  BuildTransportMenu(bar);
  BuildProjectMenu(bar);
  BuildOptionsMenu(bar);
  BuildAudioDeviceMenu(bar->addMenu("AudioX"));
  BuildWindowMenu(bar);
  BuildToolsMenu(bar);
  BuildHelpMenu(bar);
  // The names are made from the English captions, so this must run before LoadLanguage changes
  // them.
  NameMenuObjects(this);
  // The desktop's keys: Ctrl+Q quits.
  if (QAction* exit = FindAction("File/Exit")) exit->setShortcut(QKeySequence("Ctrl+Q"));
  // The export item follows the dialogs the program has.
  if (QMenu* file = FindMenu("File")) connect(file, &QMenu::aboutToShow, this, [this] { RefreshMenuChecks(); });
  ClearNotAvailableTips(this);
  RefreshMenuChecks();
  // Moving through the menus shows the hovered item's hint near the pointer.
  AttachMenuHints(bar, new TMenuHintWindow(this));
}

QMenu* TAAForm_Main::FindMenu(const QString& title) const {
  // The title must match the caption exactly, with any ampersand in it. The searches in BuildMenus
  // run before the captions are translated.
  for (QAction* a : menuBar()->actions())
    if (a->menu() && a->text() == title) return a->menu();
  return nullptr;
}

// Walks one menu level for each part: "File/Exit" finds File in the menu bar, then Exit among its
// actions. A missing part gives null, as does a path that goes on below an item without a submenu.
// A caption that contains a slash cannot be found this way.
QAction* TAAForm_Main::FindAction(const QString& path) const {
  QStringList parts = path.split('/');
  QList<QAction*> level = menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& p : parts) {
    found = nullptr;
    for (QAction* a : level)
      if (a->text() == p) {
        found = a;
        break;
      }
    if (!found) return nullptr;
    level = found->menu() ? found->menu()->actions() : QList<QAction*>{};
  }
  return found;
}

void TAAForm_Main::Progress(int low, int high, const char* text) {
  SetProgressText(low, text);
  SetProgressText(high, text);
}

bool TAAForm_Main::InitWholeSystem() {
  // On Unix, Qt's application object takes over the user's locale, and a decimal comma would
  // change how the C functions read and write numbers.
  std::setlocale(LC_NUMERIC, "C");
  if (!StartupSequence(kInstanceIdentifier, kProgramName)) {
    ShowErrorMessage("The program could not start.");
    return false;
  }
  // Set as soon as the start-up sequence has succeeded, so that FormClose still shuts down if a
  // later step fails.
  StartupRan_ = true;
  // The pump's constructor also wakes the loop for posts already waiting, so those made during the
  // start-up sequence are not left lying.
  PostPump_ = std::make_unique<TGuiPostPump>();
  SetCloseSplashRoutine(CloseSplash);
  ShowSplash();
  ShowProgress(0, "Loading", "Loading", "", 0);
  Progress(0, 10, "Loading");
  SetProgressText(20, "Loading");
  try {
    CreateApplicationObject();
  } catch (const std::exception&) {
    HideProgress();
    CloseSplash();
    ShowErrorMessage("The program could not start.");
    return false;
  }
  Progress(30, 40, "Starting the sound engine");
  // From here on, a failure that is caught is reported but does not end the start-up. Without a
  // registered engine the wave file manager is skipped, yet the first project is still tried and
  // the window is wired.
  bool registered = false;
  try {
    // The program installs the real drivers through the hook; without it the silent device serves.
    if (g_mainHooks.RegisterEngineClient)
      g_mainHooks.RegisterEngineClient();
    else
      StartProgramServices(false);
    registered = true;
  } catch (const std::exception& e) {
    ShowErrorMessage(std::string("Registering the sound engine client failed: ") + e.what());
  }
  if (registered) {
    Progress(50, 60, "Sound engine ready");
    CreateWaveFilesManager(true);
    Progress(70, 75, "Wave files ready");
  }
  try {
    InitStandalone();
    Progress(80, 90, "First project ready");
  } catch (...) {
    ShowErrorMessage("The first project could not be made.");
  }
  Progress(95, 100, "Ready");
  HideProgress();
  CloseSplash();
  WireMainWindow();
  return true;
}

void TAAForm_Main::WireMainWindow() {
  // Until this is set, FormCloseQuery lets the window close without asking.
  Initialised = true;
  // The window settings were read before the settings file was open; read them again now.
  ReadWindowSettings();
  FillPCKeyboardChannelMenu();
  std::string line;
  for (const QString& a : Arguments_) line += a.toStdString() + " ";
  while (!line.empty() && line.back() == ' ') line.pop_back();
  CommandLine = line;
  Initialising = true;
  Closing = false;
  if (GlobalApp) GlobalApp->MaskFPUExceptions();
  if (g_mainHooks.WireSequencer) g_mainHooks.WireSequencer();
  Closing = false;
  MidiInSeen = true;
  std::string data;
  // The default stays when the file is missing or shorter than two bytes. The bytes pass through
  // uint8_t because a plain char may be signed: FA would then count as -6 and spoil the sum. FA 00
  // gives 250, and the int16_t cast turns FE FF back into -2.
  LayoutValue = 250;
  if (ReadWholeFile(LayoutFileName(), data) && data.size() >= 2)
    LayoutValue = static_cast<int16_t>(static_cast<uint8_t>(data[0]) | (static_cast<uint8_t>(data[1]) << 8));
  Initialising = false;
  // The destructor calls UnwireSequencer only when this is set, so it comes after WireSequencer.
  Wired = true;
  WireFileCommands();
  WireInput();
  StartMainTimer();
  // There may be no sequencer, for instance when the first project could not be made.
  if (TSequencer* seq = MenuSequencer()) SongWindows_->ShowSequencerWindow(*seq);
}

bool TAAForm_Main::FormCloseQuery() {
  if (Closing || !Initialised) return true;
  if (g_mainHooks.OscilloscopeOpen && g_mainHooks.OscilloscopeOpen()) {
    ShowInfoMessage("Please close the oscilloscope first before closing the program.");
    return false;
  }
  // Playing stops before the user is asked, so it stays stopped even if the close is then refused.
  if (g_mainHooks.StopSequencer) g_mainHooks.StopSequencer();
  bool canClose = g_mainHooks.CheckStoppedAndSave ? g_mainHooks.CheckStoppedAndSave() : true;
  // Waits until the close is agreed, so a refused close deletes no recordings.
  if (canClose && g_mainHooks.DeleteUnusedRecordings) g_mainHooks.DeleteUnusedRecordings();
  return canClose;
}

void TAAForm_Main::FormClose() {
  if (ShutdownDone_ || !StartupRan_) return;
  // Set before the work starts, so a second call returns at once. Input and transport are unwired
  // first so that neither reaches into parts that ShutdownAll has taken down.
  ShutdownDone_ = true;
  UnwireInput();
  UnwireTransport();
  ShutdownAll();
}

void TAAForm_Main::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TAAForm_Main::showEvent(QShowEvent* event) {
  WindowMenu_->menuAction()->setVisible(false);
  // The strip takes the full width at the top of the free screen area: if that starts at (0, 30)
  // and is 1920 wide, the window lies at (0, 30) and measures 1920 by 110. The equal minimum and
  // maximum below then fix the height.
  if (QScreen* s = screen()) {
    QRect g = s->availableGeometry();
    setGeometry(g.left(), g.top(), g.width(), kStripHeight);
  }
  setMinimumHeight(kStripHeight);
  setMaximumHeight(kStripHeight);
  QMainWindow::showEvent(event);
  // The displays skip their refresh while hidden: the wiring ran before the first show.
  ShowPosition();
}

void TAAForm_Main::changeEvent(QEvent* event) {
  // The strip is kept neither minimised nor maximised. The zero timer restores it after the
  // current event is done, and having this window as its context drops the call if the window goes
  // first. The change back raises the same event but with neither state set, so it does not
  // repeat.
  if (event->type() == QEvent::WindowStateChange && (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
    QTimer::singleShot(0, this, [this] { setWindowState(Qt::WindowNoState); });
  QMainWindow::changeEvent(event);
}

// Where InitWholeSystem's fallback passes false, this passes true, and the dialogs and help hooks
// are in place before the services start. The help functions capture nothing, so they do not
// depend on the main window.
void StartGuiProgramServices() {
  InstallSoundSetupDialogs();
  SetEventGridProgramChangeAvailable(true);
  SetSequencerDialogHelp([](int context) { ShowHelpContext(context); });
  TAForm_SPThemeEditor::HelpHook() = [](int context) { ShowHelpContext(context); };
  TDesignerFieldDialog::HelpHook() = [](int context) { ShowHelpContext(context); };
  StartProgramServices(true);
}
