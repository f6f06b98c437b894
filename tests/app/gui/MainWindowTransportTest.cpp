// The main window's transport bar, status displays and main timer, on the
// silent device with headless answers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "../../base/ProgramHome.h"
#include "dialogs/gui/GetTicksDialog.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/SilentAudioDriver.h"
#include "song/RackLinks.h"
#include "engine/SoundEngine.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TempoList.h"
#include "song/TrackList.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/LevelMeter.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/TimeEdit.h"
#include "support/WaitFor.h"
#include "app/gui/MainWindowTestSupport.h"
#include <QSignalSpy>

namespace {

// A started main window, shown, with one MIDI track so the song can play.
struct TStartedWindow {
  TProgramHome Home;
  ScopedHeadlessUi Ui;
  std::unique_ptr<TAAForm_Main> Window;
  TSequencer* Seq = nullptr;

  explicit TStartedWindow(std::function<void(TAAForm_Main&)> beforeStart = nullptr) {
    Window = std::make_unique<TAAForm_Main>();
    if (beforeStart) beforeStart(*Window);
    if (!Window->InitWholeSystem()) return;
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    Seq = project ? project->Sequencer() : nullptr;
    if (Seq && Seq->Tracks->Count() == 0) {
      TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
      t->SetTrackType(ttMidi);
    }
    Window->show();
    QApplication::processEvents();
  }
  ~TStartedWindow() {
    if (Seq) Seq->Stop();
    if (Window) Window->close();
    Window.reset();
    ShutdownSequence();
    FinalizeUnits();
  }
  TQuickButton* Button(const char* name) const { return Window->findChild<TQuickButton*>(name); }
  QString Text(const char* name) const {
    QLabel* l = Window->findChild<QLabel*>(name);
    return l ? l->text() : QString("<missing %1>").arg(name);
  }
  void Pump() {
    for (int i = 0; i < 3; ++i) {
      DeliverPostsToGui();
      QApplication::processEvents();
    }
  }
};

TEST(MainWindowTransport, PlayStopPauseAndLoopDriveTheSequencerAndTheButtons) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  TSequencer& seq = *s.Seq;
  for (const char* name : {"btnRecord", "btnPlay", "btnFullRewind", "btnRewind", "btnForward", "btnStop", "btnPause",
                           "btnLoopOn", "btnReset", "SpeedButtonX2"})
    ASSERT_NE(s.Button(name), nullptr) << name;
  ASSERT_TRUE(s.Window->MainTimer()->isActive());
  EXPECT_EQ(s.Window->MainTimer()->interval(), 500);
  EXPECT_TRUE(s.Button("btnStop")->Flat());
  EXPECT_FALSE(s.Button("btnPlay")->Flat());
  // The sampler window, the mixer and the rack window are built.
  for (const char* name : {"btnEditSampler", "btnEditSynth"}) {
    EXPECT_TRUE(s.Button(name)->isVisible()) << name;
    EXPECT_TRUE(s.Button(name)->isEnabled()) << name;
  }
  // The sequencer button shows the song's sequencer window.
  ASSERT_TRUE(s.Button("btnViewSequencer")->isEnabled());
  s.Button("btnViewSequencer")->OnClick(s.Button("btnViewSequencer"));
  QWidget* arrangement = s.Window->findChild<QWidget*>("AForm_Sequencer");
  ASSERT_NE(arrangement, nullptr);
  arrangement->hide();
  s.Button("btnViewSequencer")->OnClick(s.Button("btnViewSequencer"));
  EXPECT_TRUE(arrangement->isVisible());
  EXPECT_EQ(s.Window->findChildren<QWidget*>("AForm_Sequencer").size(), 1) << "one window per song";
  QAction* audioMenu = s.Window->FindMenu("AudioX")->menuAction();
  ASSERT_TRUE(audioMenu->isEnabled());
  QAction* open = s.Window->FindAction("File/Open");
  ASSERT_NE(open, nullptr);
  const bool openBefore = open->isEnabled();

  s.Button("btnPlay")->Click();
  EXPECT_TRUE(seq.Playing);
  EXPECT_TRUE(s.Button("btnPlay")->Flat());
  EXPECT_FALSE(s.Button("btnStop")->Flat());
  EXPECT_FALSE(audioMenu->isEnabled());  // no device changes during playback
  EXPECT_FALSE(open->isEnabled());

  s.Button("btnPause")->Click();
  EXPECT_TRUE(seq.Paused);
  EXPECT_TRUE(s.Button("btnPause")->Flat());
  s.Button("btnPause")->Click();
  EXPECT_FALSE(seq.Paused);
  EXPECT_FALSE(s.Button("btnPause")->Flat());

  s.Button("btnStop")->Click();
  EXPECT_FALSE(seq.Playing);
  EXPECT_TRUE(s.Button("btnStop")->Flat());
  EXPECT_FALSE(s.Button("btnPlay")->Flat());
  EXPECT_TRUE(audioMenu->isEnabled());
  // Stopping re-enables only what playback disabled: a command not ready yet stays off.
  EXPECT_EQ(open->isEnabled(), openBefore);

  // Play while playing stops.
  s.Button("btnPlay")->Click();
  ASSERT_TRUE(seq.Playing);
  s.Button("btnPlay")->Click();
  EXPECT_FALSE(seq.Playing);
  EXPECT_FALSE(s.Button("btnPlay")->Flat());

  TQuickButton* loop = s.Button("btnLoopOn");
  EXPECT_EQ(loop->toolTip(), "TURN LOOP ON");
  loop->Click();
  EXPECT_EQ(seq.LoopOn, 1);
  EXPECT_TRUE(loop->Flat());
  EXPECT_EQ(loop->toolTip(), "TURN LOOP OFF");
  loop->Click();
  EXPECT_EQ(seq.LoopOn, 0);
  EXPECT_FALSE(loop->Flat());
  EXPECT_EQ(loop->toolTip(), "TURN LOOP ON");
  EXPECT_EQ(s.Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// After 1000 ms of playback at 120 BPM and 120 ticks per quarter the
// displays read the third beat of bar 1 and one second.
TEST(MainWindowTransport, DisplaysFollowPlaybackAndShowTheSampleRate) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  TSequencer& seq = *s.Seq;
  seq.TPQN = 120;
  seq.TempoList->GetEvent(0)->Data1 = 12000;
  seq.RecalcTempoMap();
  // The test's clock alone advances the song.
  seq.RemoveClock();
  s.Button("btnPlay")->Click();
  ASSERT_TRUE(seq.Playing);
  for (int ms = 0; ms < 1000; ++ms) {
    TAudioLockGuard lock;  // as the engine's clock runs it
    seq.TimerTick(1.0);
  }
  s.Pump();
  s.Window->ShowPosition();  // the last position message may still be on its way
  EXPECT_EQ(s.Text("PosPanel"), "001:03:000");
  EXPECT_EQ(s.Text("pnlSMPTE"), "0:00:01.00");
  EXPECT_EQ(s.Text("lblMeterKey").left(3), "4/4");
  EXPECT_EQ(s.Text("lblBitsAndRate"), "64bit 44.1K");
  EXPECT_EQ(s.Window->findChild<QScrollBar*>("SBSongPos")->value(), 240);
  s.Button("btnStop")->Click();
  seq.InstallClock();
}

// A position beyond the slider's range leaves the slider where it was; the
// displays still follow.
TEST(MainWindowTransport, PositionBeyondTheSliderKeepsTheSliderAndUpdatesTheDisplays) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  TSequencer& seq = *s.Seq;
  seq.TPQN = 120;
  seq.TempoList->GetEvent(0)->Data1 = 12000;
  seq.RecalcTempoMap();
  auto* slider = s.Window->findChild<QScrollBar*>("SBSongPos");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->pageStep(), 8 * 120);
  seq.SetPosition(false, 120);
  s.Window->ShowPosition();
  EXPECT_EQ(slider->value(), 120);
  slider->setMaximum(200);
  seq.SetPosition(false, 480);
  s.Window->ShowPosition();
  EXPECT_EQ(slider->value(), 120);
  EXPECT_EQ(s.Text("PosPanel"), "002:01:000");
  EXPECT_EQ(s.Text("pnlSMPTE"), "0:00:02.00");
  // Moving the slider locates the song.
  slider->setValue(60);
  EXPECT_EQ(seq.SongPosition(), 60);
}

// The project commands answer 1; a sample-rate change (1538) during playback
// plays on, and 1539 drops a pending reset.
TEST(MainWindowTransport, ProjectCommands) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  for (int32_t command : {1526, 1545, 1548, 1549, 9999}) EXPECT_EQ(s.Window->ExecuteCommand(command), 1) << command;
  s.Window->ResetPending = true;
  EXPECT_EQ(s.Window->ExecuteCommand(1539), 1);
  EXPECT_FALSE(s.Window->ResetPending);
  s.Button("btnPlay")->Click();
  ASSERT_TRUE(s.Seq->Playing);
  EXPECT_EQ(s.Window->ExecuteCommand(1538), 1);
  EXPECT_TRUE(s.Seq->Playing);
  s.Button("btnStop")->Click();
  EXPECT_EQ(s.Window->ExecuteCommand(1538), 1);
  EXPECT_FALSE(s.Seq->Playing);
  EXPECT_EQ(s.Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// A rack that runs at 48 kHz and does nothing else.
class T48kRack : public TSynthRackLink {
 public:
  TSynthCardLink* CardById(int32_t) override { return nullptr; }
  bool HasCard(const TSynthCardLink*) override { return false; }
  void ResetAllCards() override {}
  void SetClockHook(TClockHook) override {}
  void ClearClockHook() override {}
  void BroadcastHostMessage(int32_t, int32_t, int32_t, int32_t) override {}
  void TriggerClick(bool, double) override {}
  int32_t SampleRate() const override { return 48000; }
};

TEST(MainWindowTransport, SampleRateDisplayAt48kHz) {
  const auto previous = ProjectFactories().CreateSynth;
  ProjectFactories().CreateSynth = [] { return std::make_unique<T48kRack>(); };
  {
    TStartedWindow s;
    ASSERT_NE(s.Seq, nullptr);
    s.Window->RefreshDisplays();
    EXPECT_EQ(s.Text("lblBitsAndRate").toStdString(), "64bit 48.0K");
  }
  ProjectFactories().CreateSynth = previous;
}

// The tempo edit rewrites the song's tempo and the position's time follows.
TEST(MainWindowTransport, TempoEditChangesTheSongTempo) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  TSequencer& seq = *s.Seq;
  seq.TPQN = 120;
  seq.SetPosition(false, 240);
  s.Window->ShowPosition();
  auto* tempo = s.Window->findChild<TAudioEdit*>("aeTempo");
  ASSERT_NE(tempo, nullptr);
  EXPECT_DOUBLE_EQ(tempo->Value(), seq.TempoList->GetEvent(0)->Data1 / 100.0);
  tempo->SetValue(60);
  ASSERT_TRUE(tempo->OnChange);
  tempo->OnChange(tempo);  // what a user's entry fires
  EXPECT_EQ(seq.TempoList->GetEvent(0)->Data1, 6000);
  s.Window->ShowPosition();
  EXPECT_EQ(s.Text("pnlSMPTE"), "0:00:02.00");
  EXPECT_DOUBLE_EQ(tempo->Value(), 60.0);
}

// Refreshing the displays during playback never keeps the audio thread out:
// slow GUI work waiting in the event queue (a long repaint) runs after the
// position was copied, never while the audio lock is held. The engine's own
// threads contend for the lock now and then (more so on a busy machine), so
// the blocks rendered silent while refreshing are compared with an equal
// stretch without refreshes; holding the lock across the queued work
// silences two or three blocks a round, about 75 here.
TEST(MainWindowTransport, RefreshesDuringPlaybackAddNoDropout) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  ASSERT_NE(SoundEngine, nullptr);
  auto* driver = dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get());
  ASSERT_NE(driver, nullptr);
  s.Button("btnPlay")->Click();
  ASSERT_TRUE(s.Seq->Playing);
  const uint64_t started = driver->BuffersRendered();
  ASSERT_TRUE(WaitFor([&] { return driver->BuffersRendered() > started + 2; }));  // the device is running
  int slowRuns = 0, slowRunsLocked = 0;
  auto rounds = [&](bool refresh) {
    const uint64_t buffers = driver->BuffersRendered();
    const uint64_t dropouts = SoundEngine->AudioSources.DropoutCount.load();
    for (int round = 0; round < 30; ++round) {
      QTimer::singleShot(0, [&] {
        ++slowRuns;
        if (AudioLockHeldByThisThread()) ++slowRunsLocked;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(25);
        while (std::chrono::steady_clock::now() < until) {
        }
      });
      if (refresh) {
        s.Window->ShowPosition();
        s.Window->MainTimerTick();
      }
      QApplication::processEvents();
      DeliverPostsToGui();
    }
    EXPECT_GE(driver->BuffersRendered() - buffers, 30u);  // about 750 ms of 10-ms buffers
    return SoundEngine->AudioSources.DropoutCount.load() - dropouts;
  };
  const uint64_t without = rounds(false);
  const int refreshesBefore = s.Window->PositionRefreshCount;
  const QString startText = s.Text("PosPanel");
  const uint64_t with = rounds(true);
  EXPECT_EQ(slowRuns, 60);
  EXPECT_EQ(slowRunsLocked, 0);
  EXPECT_LE(with, without + 24) << "silent blocks: " << without << " without refreshes, " << with << " with";
  EXPECT_GE(s.Window->PositionRefreshCount - refreshesBefore, 30);
  EXPECT_NE(s.Text("PosPanel"), startText);
  s.Button("btnStop")->Click();
}

// The engine's level messages reach the meter while the window is wired, and no longer after.
TEST(MainWindowTransport, OutputLevelsReachTheMeter) {
  auto s = std::make_unique<TStartedWindow>();
  ASSERT_NE(s->Seq, nullptr);
  auto* meter = s->Window->findChild<TAudioLevelMeterEx*>("AudioLevelMeterEx1");
  ASSERT_NE(meter, nullptr);
  meter->StopMeter();  // its own timer would take the pending pairs
  const uint32_t before = meter->Model().PendingCount();
  EXPECT_TRUE(WaitFor([&] {
    s->Pump();
    return meter->Model().PendingCount() > before;
  }));
  // The edit commands' position dialog counts bars in the wired song, and no longer after.
  EXPECT_NE(GetTicksSongLink(), nullptr);
  s->Window->UnwireTransport();
  EXPECT_EQ(GetTicksSongLink(), nullptr);
  s->Pump();
  const uint32_t after = meter->Model().PendingCount();
  // Blocks that would have sent levels go by.
  auto* driver = dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get());
  ASSERT_NE(driver, nullptr);
  const uint64_t unwired = driver->BuffersRendered();
  ASSERT_TRUE(WaitFor([&] { return driver->BuffersRendered() > unwired + 4; }));
  s->Pump();
  EXPECT_EQ(meter->Model().PendingCount(), after);
}

// Held fast forward and rewind repeat one step per timer tick until released.
TEST(MainWindowTransport, HeldWindButtonsRepeatOnEveryTimerTick) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  TSequencer& seq = *s.Seq;
  const int32_t step = 8 * seq.TPQN;
  TQuickButton* forward = s.Button("btnForward");
  QTest::mousePress(forward, Qt::LeftButton);
  EXPECT_TRUE(s.Window->ForwardHeld);
  s.Window->MainTimerTick();
  s.Window->MainTimerTick();
  EXPECT_EQ(seq.SongPosition(), 2 * step);
  QTest::mouseRelease(forward, Qt::LeftButton);  // the release also clicks: one more step
  EXPECT_FALSE(s.Window->ForwardHeld);
  const int32_t released = seq.SongPosition();
  EXPECT_EQ(released, 3 * step);
  s.Window->MainTimerTick();
  EXPECT_EQ(seq.SongPosition(), released);
  QTest::mousePress(s.Button("btnRewind"), Qt::LeftButton);
  s.Window->MainTimerTick();
  EXPECT_LT(seq.SongPosition(), released);
  QTest::mouseRelease(s.Button("btnRewind"), Qt::LeftButton);
  EXPECT_FALSE(s.Window->RewindHeld);
}

// With "AutoSaveTime" 5 the timer saves at its first tick after 300000 ms
// stopped; answering No to the question skips that save and starts anew.
TEST(MainWindowTransport, AutosaveAfterFiveMinutesStoppedAndNoSkipsIt) {
  uint32_t now = 1000;
  TStartedWindow s([&](TAAForm_Main& w) { w.MillisecondClock = [&now] { return now; }; });
  ASSERT_NE(s.Seq, nullptr);
  ASSERT_NE(GlobalApp, nullptr);
  TOptionsRecord& o = GlobalApp->Options;
  o.Autosave = true;
  o.AutoSaveTime = 5;
  o.AutoSavePrompt = true;
  o.AutoSavePowerSafe = false;
  const std::string copy = "Autosave/autosave.cmc";
  auto confirms = [&] { return s.Ui->Count(HeadlessUiServices::TCallKind::Confirm); };
  const size_t asked = confirms();

  now += 300000;
  s.Window->MainTimerTick();  // exactly five minutes: not yet
  EXPECT_EQ(confirms(), asked);
  now += 500;
  s.Ui->QueueYesNo(false);
  s.Window->MainTimerTick();
  EXPECT_EQ(confirms(), asked + 1);
  EXPECT_FALSE(s.Home.Exists(copy));

  // Time that passes while playing waits for the stop.
  s.Button("btnPlay")->Click();
  now += 300500;
  s.Window->MainTimerTick();
  EXPECT_EQ(confirms(), asked + 1);
  s.Button("btnStop")->Click();
  now += 500;
  s.Ui->QueueYesNo(true);
  s.Window->MainTimerTick();
  EXPECT_EQ(confirms(), asked + 2);
  EXPECT_TRUE(s.Home.Exists(copy));
  EXPECT_EQ(s.Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// Pictures of the main window at 1x and 2x for a look (written into the build folder).
TEST(MainWindowTransport, ScreenshotsAtOneAndTwoTimes) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  s.Window->resize(1280, 110);
  QApplication::processEvents();
  const QString folder = QString(ZARVO_TEST_OUTPUT);
  ASSERT_TRUE(QDir().mkpath(folder));
  for (int scale : {1, 2}) {
    QImage shot(s.Window->size() * scale, QImage::Format_ARGB32);
    shot.setDevicePixelRatio(scale);
    shot.fill(Qt::white);
    s.Window->render(&shot);
    const QString file = folder + QString("/main-window-%1x.png").arg(scale);
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
    EXPECT_EQ(QImage(file).size(), QSize(1280 * scale, 110 * scale));
    // The play button's glyph is there: green in the middle of the button.
    QWidget* play = s.Button("btnPlay");
    const QPoint centre = play->mapTo(s.Window.get(), play->rect().center()) * scale;
    const QColor c = shot.pixelColor(centre);
    EXPECT_GT(c.green(), c.red() + 40) << scale;
  }
}

}  // namespace

namespace {
// Room for text inside a line edit: its width less the frame and the edit's own margins.
int TextRoom(const QLineEdit& e) {
  const int frame = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &e) : 0;
  return e.width() - 2 * frame - 4 - e.textMargins().left() - e.textMargins().right();
}
int Advance(const QWidget& w, const char* text) { return QFontMetrics(w.font()).horizontalAdvance(QString(text)); }
}  // namespace

// At the window's narrowest the displays and fields still show their widest texts
// whole, and the strip fits a 1920-pixel screen at twice the density (960 logical pixels).
TEST(MainWindowTransport, StripKeepsItsTextsWholeAndFitsAHalfDensityScreen) {
  TStartedWindow s;
  ASSERT_NE(s.Seq, nullptr);
  QWidget* strip = s.Window->findChild<QWidget*>("TransportStrip");
  ASSERT_NE(strip, nullptr);
  EXPECT_LE(strip->minimumSizeHint().width(), 960);
  EXPECT_LE(s.Window->minimumSizeHint().width(), 960);
  s.Window->resize(s.Window->minimumSizeHint().width(), s.Window->height());
  QApplication::processEvents();

  struct TField { const char* Name; const char* Widest; };
  for (TField f : {TField{"aeTempo", "255.99"}, TField{"aeTempoPercent", "200"}}) {
    auto* edit = s.Window->findChild<TAudioEdit*>(f.Name);
    ASSERT_NE(edit, nullptr) << f.Name;
    EXPECT_GE(TextRoom(*edit->Edit()), Advance(*edit->Edit(), f.Widest)) << f.Name;
  }
  for (const char* name : {"LoopStartEdit", "LoopEndEdit"}) {
    auto* loop = s.Window->findChild<TTimeEditEX*>(name);
    ASSERT_NE(loop, nullptr) << name;
    EXPECT_GE(TextRoom(*loop->BarField()), Advance(*loop->BarField(), "9999")) << name;
    EXPECT_GE(TextRoom(*loop->BeatField()), Advance(*loop->BeatField(), "99")) << name;
    EXPECT_GE(TextRoom(*loop->TickField()), Advance(*loop->TickField(), "999")) << name;
  }
  for (TField f : {TField{"PosPanel", "9999:99:999"}, TField{"pnlSMPTE", "9999:59:59.99"},
                   TField{"lblMeterKey", "16/16 - Unknown"}, TField{"lblBitsAndRate", "64bit 192.0K"},
                   TField{"pnlCPU", "100%"}}) {
    auto* label = s.Window->findChild<QLabel*>(f.Name);
    ASSERT_NE(label, nullptr) << f.Name;
    EXPECT_GE(label->contentsRect().width(), Advance(*label, f.Widest)) << f.Name;
  }
}

// The transport's tempo field typed into on the real main window: the text
// reaches the song once, on Enter or on leaving the field, as one undo step;
// text that is no tempo is refused; the text keys act on the field.
namespace mainwindowtest {
namespace {

// The Edit menu's item at index (0 Undo, 1 Redo: their captions name the step).
QAction* EditMenuItem(TAAForm_Main& w, int index) {
  QAction* edit = w.FindAction("Edit");
  if (!edit || !edit->menu()) return nullptr;
  emit edit->menu()->aboutToShow();
  return edit->menu()->actions().value(index);
}
void TriggerEditItem(TAAForm_Main& w, int index) {
  QAction* a = EditMenuItem(w, index);
  ASSERT_NE(a, nullptr) << index;
  ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
  a->trigger();
  QApplication::processEvents();
}

class MainWindowTempoField : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    Field = Window->findChild<TAudioEdit*>("aeTempo");
    ASSERT_NE(Field, nullptr);
    Seq->SetPosition(false, 0);
    Window->ShowPosition();
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    Edit()->setFocus();
    QApplication::processEvents();
  }
  TQuickValueEdit* Edit() const { return Field->Edit(); }
  int32_t SongTempo() const { return Seq->TempoList->GetEvent(0)->Data1; }
  // Replaces the field's text as a user does: the whole text selected by
  // its key, then typed over, and a pause (the field's quiet period).
  void TypeOver(const QString& text) {
    QTest::keyClick(Edit(), Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
      QTest::keyClick(Edit(), Qt::Key_Backspace);
    else
      QTest::keyClicks(Edit(), text);
    Edit()->FireKeySafeChange();
    QApplication::processEvents();
  }

  TAudioEdit* Field = nullptr;
};

TEST_F(MainWindowTempoField, TypedTempoIsOneUndoableChangeOnEnter) {
  const int32_t before = SongTempo();
  ASSERT_NE(before, 9000);
  const int steps = Steps();
  TypeOver("9");  // on the way to 90: nothing reaches the song yet
  EXPECT_EQ(SongTempo(), before);
  QTest::keyClicks(Edit(), "0");
  Edit()->FireKeySafeChange();
  EXPECT_EQ(SongTempo(), before);
  QTest::keyClick(Edit(), Qt::Key_Return);
  EXPECT_EQ(SongTempo(), 9000);
  EXPECT_EQ(Edit()->text(), AudioEditText(Field->AudioEditKind(), 90));
  EXPECT_EQ(Steps(), steps + 1);
  TriggerEditItem(*Window, 0);
  EXPECT_EQ(SongTempo(), before);
  TriggerEditItem(*Window, 1);
  EXPECT_EQ(SongTempo(), 9000);
}

TEST_F(MainWindowTempoField, TextThatIsNoTempoIsRefusedOnEnterAndOnLeaving) {
  const int32_t before = SongTempo();
  const QString shown = Edit()->text();
  const int steps = Steps();
  for (const char* text : {"", "9", "99999", "300"}) {
    for (bool enter : {true, false}) {
      Edit()->setFocus();
      TypeOver(text);
      if (enter)
        QTest::keyClick(Edit(), Qt::Key_Return);
      else
        Edit()->clearFocus();
      QApplication::processEvents();
      EXPECT_EQ(SongTempo(), before) << text << (enter ? " Enter" : " leaving");
      EXPECT_EQ(Edit()->text(), shown) << text << (enter ? " Enter" : " leaving");
    }
  }
  EXPECT_EQ(Steps(), steps);
  // Leaving the field applies good text as Enter does.
  Edit()->setFocus();
  TypeOver("140");
  Edit()->clearFocus();
  EXPECT_EQ(SongTempo(), 14000);
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(MainWindowTempoField, TextKeysActOnTheFieldNotOnTheSong) {
  QAction* selectAll = Window->FindAction("Edit/Select All");
  QAction* undo = EditMenuItem(*Window, 0);
  ASSERT_NE(selectAll, nullptr);
  ASSERT_NE(undo, nullptr);
  QSignalSpy selectAllRuns(selectAll, &QAction::triggered), undoRuns(undo, &QAction::triggered);
  QTest::keyClick(Edit(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Edit()->selectedText(), Edit()->text());
  QTest::keyClicks(Edit(), "77");
  EXPECT_EQ(Edit()->text(), "77");
  QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(Edit()->text(), "77");
  EXPECT_EQ(selectAllRuns.count(), 0);
  EXPECT_EQ(undoRuns.count(), 0);
}

}  // namespace
}  // namespace mainwindowtest

// The transport's loop fields typed into, stepped with Up and Down and with
// their spin arrows, on the real main window: each moves the song's loop.
namespace mainwindowtest {
namespace {

class MainWindowLoopFields : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    Bar = 4 * Seq->TPQN;
    Seq->SetLoopRange(Bar, 4 * Bar);  // bar 2 to bar 5
    QApplication::processEvents();
    Start = Window->findChild<TTimeEditEX*>("LoopStartEdit");
    End = Window->findChild<TTimeEditEX*>("LoopEndEdit");
    ASSERT_TRUE(Start && End);
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    Window->repaint();
    QApplication::processEvents();
    ASSERT_EQ(Start->BarField()->text(), "2");
  }
  // The key to the widget with the focus, as the window system delivers it.
  static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), key, mods);
    QApplication::processEvents();
  }
  static void Focus(QWidget* field) {
    QTest::mouseClick(field, Qt::LeftButton);
    QApplication::processEvents();
  }
  int32_t Bar = 0;
  TTimeEditEX *Start = nullptr, *End = nullptr;
};

TEST_F(MainWindowLoopFields, TypingUpDownAndTheSpinArrowsMoveTheLoop) {
  Focus(Start->BarField());
  ASSERT_EQ(QApplication::focusWidget(), Start->BarField());
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_3);
  EXPECT_EQ(Start->BarField()->text(), "3");
  EXPECT_EQ(Seq->LoopStart, Bar) << "nothing reaches the song while typing";
  Key(Qt::Key_Return);
  EXPECT_EQ(Seq->LoopStart, 2 * Bar);

  Focus(Start->BarField());
  Key(Qt::Key_Up);
  EXPECT_EQ(Seq->LoopStart, 3 * Bar);
  EXPECT_EQ(Start->BarField()->text(), "4");
  Key(Qt::Key_Down);
  EXPECT_EQ(Seq->LoopStart, 2 * Bar);

  // Leaving a field applies what was typed, as Enter does.
  Focus(End->TickField());
  Key(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "30");
  Focus(End->BeatField());
  EXPECT_EQ(Seq->LoopEnd, 4 * Bar + 30);
  EXPECT_EQ(End->TickField()->text(), "030");

  // The arrows beside a field: the upper one steps up, the lower one down.
  QWidget* beatSpin = End->SpinButton(1);
  const QPoint up(beatSpin->width() / 2, 3), down(beatSpin->width() / 2, beatSpin->height() - 3);
  QTest::mouseClick(beatSpin, Qt::LeftButton, {}, up);
  QApplication::processEvents();
  EXPECT_EQ(Seq->LoopEnd, 4 * Bar + Seq->TPQN + 30);
  EXPECT_EQ(End->BeatField()->text(), "02");
  QTest::mouseClick(beatSpin, Qt::LeftButton, {}, down);
  QTest::mouseClick(beatSpin, Qt::LeftButton, {}, down);  // beat 1 is the least
  QApplication::processEvents();
  EXPECT_EQ(Seq->LoopEnd, 4 * Bar + 30);
  QTest::mouseClick(Start->SpinButton(0), Qt::LeftButton, {}, QPoint(Start->SpinButton(0)->width() / 2, 3));
  QApplication::processEvents();
  EXPECT_EQ(Seq->LoopStart, 3 * Bar);
}

}  // namespace
}  // namespace mainwindowtest
