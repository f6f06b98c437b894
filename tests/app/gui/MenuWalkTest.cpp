// The menu walk: with a song loaded, every enabled action of the main window's
// menus and every enabled button of its transport bar is triggered once. Each
// opens a window or dialog, changes the song (one undo step), changes a setting,
// moves the transport or resets the sound; an action that does none of these
// fails and names itself. Dialogs are answered through their widgets (cancel).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <set>

#include "../StartedSystem.h"
#include "app/AudioDeviceMenu.h"
#include "app/DeltaApplication.h"
#include "app/EngineLink.h"
#include "app/MenuCommands.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "engine/gui/SoundSetupDialogs.h"
#include "engine/EngineClient.h"
#include "engine/SPDriver.h"
#include <QDesktopServices>
#include <QUrl>
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "ui/gui/QuickButtons.h"
#include "MenuWalkSupport.h"

namespace fs = std::filesystem;
using namespace menuwalk;

namespace {

// Links go to the desktop's browser or mail program: counted here instead.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  int Opened = 0;
 public slots:
  void Open(const QUrl&) { ++Opened; }
};

int g_resets = 0;
std::function<void()> g_previousReset;
void CountingReset() {
  ++g_resets;
  if (g_previousReset) g_previousReset();
}

TSequencer& MenuWalkProjectSequencer() {
  auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
  return *project->Sequencer();
}

std::string TransportState(TSequencer& seq, TAAForm_Main& w) {
  std::string s = std::to_string(int(seq.Playing)) + std::to_string(int(seq.Recording)) +
                  std::to_string(int(seq.Paused)) + std::to_string(int(seq.LoopOn)) + "@" +
                  std::to_string(seq.SongPosition());
  for (TQuickButton* b : w.findChild<QToolBar*>("TransportBar")->findChildren<TQuickButton*>())
    s += b->IsOn() ? "1" : "0";
  return s;
}

// Every check mark of the menus, as the menus show them when opened.
void Marks(QMenu* menu, const QString& path, QStringList& out) {
  emit menu->aboutToShow();
  for (QAction* a : menu->actions()) {
    if (a->menu()) {
      Marks(a->menu(), path + a->text() + "/", out);
    } else if (a->isCheckable()) {
      out << path + a->text() + (a->isChecked() ? "=1" : "=0");
    }
  }
}

QString SettingsState(TAAForm_Main& w) {
  QStringList out;
  for (QAction* a : w.menuBar()->actions())
    if (a->menu()) Marks(a->menu(), a->text() + "/", out);
  const TAudioMenuMarks m = ReadAudioMenuMarks();
  out << QString("audio %1 %2 %3 %4 %5").arg(m.DriverKind).arg(m.OutputLatency).arg(m.InputLatency).arg(m.OutputRate).arg(m.InputRate);
  // The devices' own formats (the quality items set the device's rate).
  if (TSoundEngineClient* c = AudioMenuClient(); c && c->DeviceTables)
    for (int i = 0; i < 2; ++i)
      if (const TDeviceInfoTable* t = c->DeviceTables[i]; t && t->Format)
        out << QString("device %1 %2").arg(i).arg(t->Format->SamplesPerSec);
  if (TSynth* rack = CurrentProjectSynth())
    out << QString("keys %1 %2").arg(rack->Keyboard.Octave()).arg(rack->Keyboard.Transpose());
  return out.join('\n');
}

std::string FileState(const std::string& file) {
  std::error_code ec;
  const auto t = fs::last_write_time(file, ec);
  return ec ? "" : std::to_string(t.time_since_epoch().count()) + "/" + std::to_string(fs::file_size(file, ec));
}

// The item as the user reaches it now: each menu on the way is opened (menus that fill
// themselves when opened make their items afresh).
QAction* OpenPath(TAAForm_Main& w, const QStringList& path) { return FindAlong(w.menuBar()->actions(), path); }

class MenuWalk : public ::testing::Test {
 protected:
  void SetUp() override { InstallWalkProgramServices(); }
  void TearDown() override { RemoveWalkProgramServices(); }

  // A song of two MIDI tracks saved in the program folder, first clip selected, its track current.
  void LoadSong(TAAForm_Main& w, HeadlessUiServices& ui) {
    TSequencer& seq = MenuWalkProjectSequencer();
    ui.QueueText(std::string(ZARVO_TEST_DATA) + "/midi/twotracks.mid");
    w.FindAction("File/Import MIDI...")->trigger();
    ASSERT_GE(AllClips(seq).size(), 2u);
    SongFile = home.Path + "walk.cmc";
    ui.QueueText(SongFile);
    w.FindAction("File/Save As ...")->trigger();
    ASSERT_TRUE(fs::exists(SongFile));
  }
  void ResetFixture(TSequencer& seq) {
    TTrackMaster& m = *seq.TrackMaster;
    m.SelectAllClips(false);
    std::vector<TTrackClip*> clips = AllClips(seq);
    if (!clips.empty()) {
      clips.front()->SetSelected(true);
      m.CurrentTrackId = static_cast<TSequencerTrack*>(clips.front()->Track)->TrackId();
    }
    m.CollectSelectedClips(m.SelectedClips);
    if (seq.Playing || seq.Recording) seq.Stop();
    // An earlier item may have chosen MIDI sync: recording would wait for a master.
    SetProjectSyncMode(seq, 0);
    seq.SetPosition(false, 4 * seq.TPQN);
  }

  TProgramHome home;
  std::string SongFile;
};

}  // namespace

TEST_F(MenuWalk, EveryEnabledActionOfTheMainWindowHasAnEffect) {
  std::set<QString> failures;
  {
    ScopedHeadlessUi headless;
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    w.show();
    QApplication::processEvents();
    LoadSong(w, *headless);
    TSequencer& seq = MenuWalkProjectSequencer();
    g_previousReset = AudioMenuHooks().ResetAllChannels;
    AudioMenuHooks().ResetAllChannels = &CountingReset;

    QtUiServices qt;
    InstallUiServices(&qt);
    TDialogAnswerer answerer;
    TUrlCatcher links;
    for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, &links, "Open");
    const QRect screen = w.screen()->availableGeometry();

    std::vector<TWalkItem> items;
    QStringList off;  // disabled and hidden items with their reasons
    for (QAction* a : w.menuBar()->actions())
      if (a->menu() && a->isVisible() && a->isEnabled()) CollectActions(a->menu(), {a->text()}, items, &off);
    for (TQuickButton* b : w.findChild<QToolBar*>("TransportBar")->findChildren<TQuickButton*>()) {
      if (!b->isVisible() || !b->isEnabled()) {
        off << "Transport/" + b->objectName() + (b->isVisible() ? " (disabled)" : " (hidden)") + ": " + b->statusTip();
        continue;
      }
      QPointer<TQuickButton> p = b;
      items.push_back({"Transport/" + b->objectName(), {}, [p] {
                         if (p) QTest::mouseClick(p, Qt::LeftButton);
                       }});
    }
    ASSERT_GT(items.size(), 60u);
    for (const QString& o : off) EXPECT_FALSE(o.endsWith("): ")) << "off without a reason: " << o.toStdString();
    // No command, on or off, says its window is missing: the whole program has every window.
    for (QAction* a : w.findChildren<QAction*>())
      EXPECT_FALSE(SaysWindowMissing(a->statusTip())) << a->text().toStdString() << ": " << a->statusTip().toStdString();
    for (QWidget* b : w.findChildren<QWidget*>())
      EXPECT_FALSE(SaysWindowMissing(b->toolTip()) || SaysWindowMissing(b->statusTip()))
          << b->objectName().toStdString() << ": " << b->toolTip().toStdString();

    QStringList walked;
    for (const TWalkItem& item : items) {
      if (item.Name == "File/Exit") continue;  // last, below
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t != &w && t->isVisible()) t->close();
      ResetFixture(seq);
      QApplication::processEvents();
      std::set<QWidget*> before;
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible()) before.insert(t);
      const int dialogs = answerer.Closed.size();
      const int shown = answerer.Shown;
      const int resets = g_resets;
      const int opened = links.Opened;
      w.activateWindow();
      QWidget* front = QApplication::activeWindow();
      const std::string song = SongState(seq), transport = TransportState(seq, w), file = FileState(SongFile);
      const QString settings = SettingsState(w);
      const int undone = seq.UndoManager ? seq.UndoManager->CurrentIndex : -1;
      QAction* action = item.Path.isEmpty() ? nullptr : OpenPath(w, item.Path);
      if (!item.Path.isEmpty()) {
        // Items the state of the song turned off (Redo with nothing undone) are skipped, as is
        // the current choice of a set of choices: it has nothing left to change.
        if (!action || !action->isEnabled()) continue;
        if (action->isCheckable() && action->isChecked() && action->data().isValid()) continue;
      }

      if (action)
        action->trigger();
      else
        item.Click();
      QApplication::processEvents();
      QApplication::processEvents();

      QStringList effects;
      for (QWidget* t : QApplication::topLevelWidgets()) {
        if (!t->isVisible() || before.count(t)) continue;
        effects << "window " + t->windowTitle();
        const QRect g = t->frameGeometry();
        EXPECT_TRUE(screen.contains(g)) << item.Name.toStdString() << " opens " << t->metaObject()->className()
                                        << " off-screen at " << g.x() << "," << g.y() << " " << g.width() << "x"
                                        << g.height();
      }
      if (answerer.Closed.size() > dialogs)
        effects << "dialog " + answerer.Closed.back();
      else if (answerer.Shown > shown)
        effects << "dialog";
      if (SongState(seq) != song) effects << "song";
      if (TransportState(seq, w) != transport) effects << "transport";
      if (g_resets != resets) effects << "sound reset";
      if (links.Opened != opened) effects << "link";
      if (QApplication::activeWindow() != front) effects << "front window";
      if (FileState(SongFile) != file) effects << "file";
      if (SettingsState(w) != settings) effects << "setting";
      if (effects.isEmpty()) failures.insert(item.Name);
      walked << item.Name + ": " + effects.join(", ");
      // A song change is one undo step; it is taken back for the next item.
      if (seq.UndoManager && seq.UndoManager->CurrentIndex > undone) {
        EXPECT_EQ(seq.UndoManager->CurrentIndex, undone + 1) << item.Name.toStdString();
        seq.Undo();
      }
      if (seq.Playing || seq.Recording) seq.Stop();
    }
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t != &w && t->isVisible()) t->close();
    ::testing::Test::RecordProperty("walked", walked.join("\n").toStdString());
    QDir().mkpath(ZARVO_TEST_OUTPUT);
    QFile out(QString(ZARVO_TEST_OUTPUT) + "/main-menu-walk.txt");
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      QTextStream(&out) << walked.join('\n') << "\n\n== disabled or hidden\n" << off.join('\n') << "\n";
    // Captions are for users: no form numbers, no class names.
    const QRegularExpression internal(R"(^\s*\d|\bT[A-Z]?[A-Za-z]*(Form|Dlg)\w*|\bT(Delta|Custom)[A-Z]\w*)");
    for (const QString& caption : answerer.Captions)
      EXPECT_FALSE(internal.match(caption).hasMatch()) << "caption \"" << caption.toStdString() << "\"";
    // Closed editors go before the song they show.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Exit closes the window after its questions (answered "cancel" keeps it open, else it closes).
    seq.Modified = 0;
    w.FindAction("File/Exit")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    AudioMenuHooks().ResetAllChannels = g_previousReset;
    for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    InstallUiServices(&*headless);
  }
  ShutdownSequence();
  FinalizeUnits();
  QStringList list;
  for (const QString& f : failures) list << f;
  EXPECT_TRUE(failures.empty()) << "enabled with no effect:\n  " << list.join("\n  ").toStdString();
}

#include "MenuWalkTest.moc"
