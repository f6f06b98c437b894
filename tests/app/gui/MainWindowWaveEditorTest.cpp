// The wave editor window is reached from the running program: File › "New
// Audio File...", Tools › "Ondrix", the audio pool and the sampler's editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>

#include "../../base/ProgramHome.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "arrangement/TrackMaster.h"
#include "audio/AudioTestSupport.h"
#include "audio/WaveFile.h"
#include "audio/WaveEffectNames.h"
#include "audio/WavePlaybackState.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "song/TrackClipList.h"
#include "song/SequencerTrack.h"
#include "song/SongAudioPool.h"
#include "song/TrackClip.h"
#include "ui/gui/SpeedButtonX.h"
#include "views/gui/WaveEditorWindow.h"

namespace {

// Closes every wave editor window that shows, keeping its caption.
class TEditorCloser : public QObject {
 public:
  // The command under test does not return while its editor is open, so the closer must exist
  // before the command runs. Its zero-interval timer then fires in the editor's own event loop and
  // closes the window, which lets the command return.
  TEditorCloser() {
    Timer_.setInterval(0);
    connect(&Timer_, &QTimer::timeout, this, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<TWaveEditorWindow*>(w); editor && editor->isVisible()) {
          // Caption and parent are noted while the window is still open. Closing hides it, so the
          // next tick passes it over and one opening gives one entry.
          Captions << editor->windowTitle();
          Owners << editor->parentWidget();
          editor->close();
        }
    });
    Timer_.start();
  }
  QStringList Captions;
  // Parents in the same order as the captions, not owned here and meant for comparing addresses.
  QList<QWidget*> Owners;

 private:
  QTimer Timer_;
};

// Starts the whole program on a fresh program folder with headless answers, and keeps the
// sequencer of the open project at hand.
class MainWindowWaveEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    Window = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(Window->InitWholeSystem());
    TCustomDeltaProject* project = Window->FileProject();
    ASSERT_NE(project, nullptr);
    Seq = project->Sequencer();
  }
  void TearDown() override {
    // Done before the close, so that the window finds no unsaved changes in the song. Seq belongs
    // to the project and must not be used once the window is gone.
    Seq->Modified = 0;
    Window->close();
    Window.reset();
    ShutdownSequence();
    FinalizeUnits();
  }
  // Writes a mono 16-bit tone of 4410 samples, a tenth of a second at 44100 Hz, into the program
  // folder and returns its full path. A second call with the same name would write to the same
  // path.
  std::string Sine(const std::string& name) {
    const std::string path = Home.Path + name;
    audiotest::WriteBytes(path, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
    return path;
  }
  // Members are destroyed in reverse order, so the folder is the last to go.
  TProgramHome Home;
  ScopedHeadlessUi Ui;
  std::unique_ptr<TAAForm_Main> Window;
  TSequencer* Seq = nullptr;
};

}  // namespace

TEST_F(MainWindowWaveEditor, ToolsOpensTheChosenFileAndCancelOpensNothing) {
  QAction* tools = Window->FindAction("Tools/Ondrix");
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->isEnabled());
  TEditorCloser closer;
  tools->trigger();  // the chooser is cancelled
  EXPECT_TRUE(closer.Captions.isEmpty());
  const std::string file = Sine("tone.wav");
  // One queued text answers one chooser: the first trigger found the queue empty and was
  // cancelled, this one gets the path.
  Ui->QueueText(file);
  tools->trigger();
  ASSERT_EQ(closer.Captions.size(), 1);
  EXPECT_TRUE(closer.Captions[0].contains("tone.wav")) << closer.Captions[0].toStdString();
  EXPECT_EQ(closer.Owners[0], Window.get()) << "a top-level window of the main window";
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST_F(MainWindowWaveEditor, NewAudioFileAndThePoolOpenTheEditor) {
  QAction* item = Window->FindAction("File/New Audio File...");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  ASSERT_NE(Seq->AudioFiles, nullptr);
  TEditorCloser closer;
  // The count is compared with its earlier value, so the test does not depend on what a new
  // project already holds.
  const int before = Seq->AudioFiles->Count();
  item->trigger();
  EXPECT_EQ(Seq->AudioFiles->Count(), before + 1);
  ASSERT_EQ(closer.Captions.size(), 1);
  // An imported file opens from the pool by its id.
  const int32_t id = Seq->AudioFiles->AddFile(Sine("pool.wav"));
  ASSERT_GT(id, 0);
  Seq->AudioFiles->EditWaveByID(id);
  ASSERT_EQ(closer.Captions.size(), 2);
  EXPECT_TRUE(closer.Captions[1].contains("pool.wav")) << closer.Captions[1].toStdString();
  // Playback state is released while the pool still owns the waves; TearDown destroys the project
  // and the pointers with it.
  for (int i = 0; i < Seq->AudioFiles->Count(); ++i) ReleasePlaybackState(Seq->AudioFiles->GetWave(i)->Wave.get());
}

// The editor's menus as they open: "Apply Effect..." keeps its row once an
// effect was loaded (the row above it is "Reload Last Effect" either way), and
// the Options menu names nothing of the program's insides.
TEST_F(MainWindowWaveEditor, EffectsKeepsApplyInItsRowAndOptionsSpeakTheUsersWords) {
  QAction* item = Window->FindAction("File/New Audio File...");
  ASSERT_NE(item, nullptr);
  WriteGlobalString(kFxLastEffectSection, kFxLastEffectKey, "");
  std::vector<int> applyRows;
  QStringList options;
  // Queued before the trigger, which returns after the editor has closed. The single shot
  // therefore runs inside the editor's loop, and the locals it captures are still alive.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* editor = qobject_cast<TWaveEditorWindow*>(w); editor && editor->isVisible()) {
        for (QAction* menu : editor->Menus()->actions()) {
          QMenu* m = menu->menu();
          if (menu->text() == "Effects")
            for (const char* last : {"", "FXDELAY2.DLL"}) {
              WriteGlobalString(kFxLastEffectSection, kFxLastEffectKey, last);
              // Opening is repeated after the setting changes, so the rows read next belong to
              // this value of last.
              emit m->aboutToShow();
              const QList<QAction*> rows = m->actions();
              // The index counts separators and hidden rows too, since actions() returns them as
              // well.
              for (int i = 0; i < rows.size(); ++i)
                if (rows[i]->text() == "Apply Effect...") applyRows.push_back(i);
            }
          if (menu->text() == "Options") {
            emit m->aboutToShow();
            for (QAction* a : m->actions()) options << a->text();
          }
        }
        // Without this the trigger below would not return.
        editor->close();
      }
  });
  item->trigger();
  // The setting is global; writing it again keeps the loop's last effect name from reaching later
  // tests.
  WriteGlobalString(kFxLastEffectSection, kFxLastEffectKey, "");
  // One entry per value of last. A missing or doubled "Apply Effect..." row changes the size and
  // stops the test before the rows are compared.
  ASSERT_EQ(applyRows.size(), 2u);
  EXPECT_EQ(applyRows[0], applyRows[1]);
  EXPECT_TRUE(options.contains("Reset Options To Defaults")) << options.join(", ").toStdString();
  EXPECT_FALSE(options.join(" ").contains("Ondrik")) << options.join(", ").toStdString();
  for (int i = 0; i < Seq->AudioFiles->Count(); ++i) ReleasePlaybackState(Seq->AudioFiles->GetWave(i)->Wave.get());
}

// The editor opened by File › "New Audio File..." is modal, as the sampler's
// and the pool's: File › "Close" ends it and gives the main window back.
TEST_F(MainWindowWaveEditor, FileCloseEndsTheNewAudioFilesEditor) {
  QAction* item = Window->FindAction("File/New Audio File...");
  ASSERT_NE(item, nullptr);
  // Both start false, so the test also fails when no editor appears.
  bool modal = false, closed = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* editor = qobject_cast<TWaveEditorWindow*>(w); editor && editor->isVisible()) {
        modal = editor->windowModality() == Qt::ApplicationModal;
        for (QAction* menu : editor->Menus()->actions())
          if (menu->text() == "&File")
            for (QAction* a : menu->menu()->actions())
              if (a->text() == "&Close" && a->isEnabled()) {
                EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+W"));
                a->trigger();
                // Read directly after the trigger: the command has to hide the window at once, not
                // through a later event. The fallback close below cannot turn this true.
                closed = !editor->isVisible();
              }
        // Whatever happened, the test must not hang in the editor's loop.
        if (editor->isVisible()) editor->close();
      }
  });
  item->trigger();
  EXPECT_TRUE(modal);
  EXPECT_TRUE(closed) << "no File > Close that closes the editor";
  for (int i = 0; i < Seq->AudioFiles->Count(); ++i) ReleasePlaybackState(Seq->AudioFiles->GetWave(i)->Wave.get());
}

// "Insert selection as clip" in the editor of a pool file places the selection
// on a track through the song's dialog: one undo step.
TEST_F(MainWindowWaveEditor, InsertSelectionAsClipPutsTheSelectionIntoTheSong) {
  TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
  track->SetTrackType(ttSynth);
  const int32_t id = Seq->AudioFiles->AddFile(Sine("clip.wav"));
  ASSERT_GT(id, 0);
  TSongAudioFile* entry = Seq->AudioFiles->WaveByID(id);
  ASSERT_NE(entry, nullptr);
  bool asked = false;
  // Stands in for the song's dialog: it fills in the track and time, and true accepts the choice.
  Seq->TrackMaster->InsertAudioClipDialog = [&](TInsertAudioClipChoice& c) {
    asked = true;
    c.Track = track;
    c.Time = 480;
    return true;
  };
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* editor = qobject_cast<TWaveEditorWindow*>(w); editor && editor->isVisible()) {
        TSpeedButtonX* insert = editor->Button("Insert selection as clip in the sequencer");
        if (insert && insert->isVisible()) {
          // The range is set on the pool entry's own wave, the one the editor has open. 441 to
          // 2205 lies inside the 4410 samples and starts above zero, so a clip that lost its start
          // offset would show up below.
          entry->Wave->SelStart = 441;
          entry->Wave->SelEnd = 2205;
          insert->Click();
          clicked = true;
        }
        editor->close();
      }
  });
  Seq->AudioFiles->EditWaveByID(id);
  EXPECT_TRUE(clicked) << "no visible +C button in the pool file's editor";
  EXPECT_TRUE(asked) << ::testing::PrintToString(Ui->Texts(HeadlessUiServices::TCallKind::Info))
                     << ::testing::PrintToString(Ui->Texts(HeadlessUiServices::TCallKind::Error));
  // Stops here when no clip was placed, because the next line reads clip 0 and casts its pattern
  // without a check.
  ASSERT_EQ(track->ClipList.Count(), 1);
  auto* pattern = static_cast<TAudioPattern*>(track->ClipList.GetClip(0)->Pattern);
  EXPECT_EQ(pattern->AudioFileId, id);
  // The pattern keeps positions within the file, not a range moved to zero: 441 and 2205 arrive
  // unchanged.
  EXPECT_EQ(pattern->RangeStart, 441u);
  EXPECT_EQ(pattern->RangeEnd, 2205u);
  EXPECT_TRUE(Seq->CanUndo());
  // The callback refers to locals of this test, while the track master lives on until TearDown.
  Seq->TrackMaster->InsertAudioClipDialog = nullptr;
  ReleasePlaybackState(entry->Wave.get());
}
