// What the tests that drive the real main window share: the dialog answerer,
// the window fixture and screenshots into the test output folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../base/ProgramHome.h"
#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "dialogs/gui/DialogConventions.h"
#include "engine/MMTimer.h"
#include "engine/SilentAudioDriver.h"
#include "engine/SoundEngine.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/QuickButtons.h"
#include "arrangement/TrackMaster.h"
#include "views/gui/SequencerWindows.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"

namespace mainwindowtest {

// The drawn controls of a card's panel the user sees now, by caption.
template <class T>
std::vector<T*> ShownControls(TSPThemeGUIControl* root, const std::string& caption) {
  std::vector<T*> out;
  std::function<void(TSPThemeGUIControl*)> walk = [&](TSPThemeGUIControl* c) {
    if (!c->IsActive()) return;
    if (auto* t = dynamic_cast<T*>(c); t && c->Caption == caption) out.push_back(t);
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
      for (int i = 0; i < p->Children.Count(); ++i) walk(p->Children[i]);
  };
  walk(root);
  return out;
}

// Answers the sequencer dialogs as they open, in order; one with no answer
// left is cancelled and named in Unexpected, so a fault never hangs the test.
class TAnswers : public QObject {
 public:
  using TAnswer = std::function<void(TSeqDialog&)>;
  TAnswers() {
    Timer_.setInterval(0);
    connect(&Timer_, &QTimer::timeout, this, [this] { Poll(); });
    Timer_.start();
  }
  void Then(TAnswer a) { Queue_.push_back(std::move(a)); }
  bool Done() const { return Queue_.empty(); }
  QStringList Seen, Unexpected;

 private:
  void Poll() {
    auto* d = qobject_cast<TSeqDialog*>(QApplication::activeModalWidget());
    if (!d || !d->Running() || d == Current_) return;
    Current_ = d;
    Seen << d->metaObject()->className();
    if (Queue_.empty()) {
      Unexpected << d->metaObject()->className();
      d->SetModalResult(kModalCancel);
      return;
    }
    TAnswer a = std::move(Queue_.front());
    Queue_.pop_front();
    QPointer<TSeqDialog> target = d;
    QTimer::singleShot(0, this, [target, a = std::move(a)] {
      if (target) a(*target);
    });
  }
  QTimer Timer_;
  std::deque<TAnswer> Queue_;
  QPointer<TSeqDialog> Current_;
};

// Answers the modal windows as they open, in order (any kind of window); an
// unexpected one is rejected, so a fault never hangs the test.
class TModalAnswers : public QObject {
 public:
  using TAnswer = std::function<void(QWidget&)>;
  TModalAnswers() {
    Timer_.setInterval(0);
    connect(&Timer_, &QTimer::timeout, this, [this] {
      QWidget* m = QApplication::activeModalWidget();
      if (!m || m == Current_) return;
      Current_ = m;
      Seen << m->metaObject()->className();
      if (Queue_.empty()) {  // not expected: closed, so a fault never hangs the test
        if (auto* d = qobject_cast<QDialog*>(m)) QTimer::singleShot(0, d, &QDialog::reject);
        return;
      }
      TAnswer a = std::move(Queue_.front());
      Queue_.pop_front();
      QPointer<QWidget> target = m;
      QTimer::singleShot(0, this, [target, a = std::move(a)] {
        if (target) a(*target);
      });
    });
    Timer_.start();
  }
  void Then(TAnswer a) { Queue_.push_back(std::move(a)); }
  QStringList Seen;

 private:
  QTimer Timer_;
  std::deque<TAnswer> Queue_;
  QPointer<QWidget> Current_;
};

// Saves the widget's picture as name in folder under the test output folder
// (an empty folder: the output folder itself).
inline void Screenshot(QWidget& w, const char* name, const QString& folder = "screenshots") {
  const QImage shot = w.grab().toImage();
  ASSERT_FALSE(shot.isNull()) << name;
  const QString dir = folder.isEmpty() ? QString(ZARVO_TEST_OUTPUT) : QString(ZARVO_TEST_OUTPUT) + "/" + folder;
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/" + name)) << name;
}

// Right-clicks at the point and walks the popup along the captions by
// keyboard; false (with what was seen) when an item is missing or disabled.
inline bool ChooseFromPopup(QWidget* area, QPoint at, const QStringList& path, QString& seen) {
  int tries = 0, stage = 0;
  bool chosen = false, done = false;
  QMenu* last = nullptr;
  std::vector<QMenu*> open;
  std::function<void()> choose = [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu == last) {
      if (++tries < 2000)
        QTimer::singleShot(1, choose);
      else
        done = true;
      return;
    }
    open.push_back(menu);
    QAction* item = nullptr;
    for (QAction* a : menu->actions()) {
      seen += a->text() + (a->isEnabled() ? "" : " (off)") + ", ";
      if (a->text() == path[stage] && a->isEnabled()) item = a;
    }
    if (!item) {
      for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->close();
      done = true;
      return;
    }
    menu->setActiveAction(item);
    if (stage + 1 < path.size()) {
      last = menu;
      ++stage;
      QTest::keyClick(menu, Qt::Key_Right);
      QTimer::singleShot(1, choose);
    } else {
      chosen = done = true;
      QTest::keyClick(menu, Qt::Key_Return);
    }
  };
  QTimer::singleShot(0, choose);
  QTest::mouseMove(area, at);
  QTest::mouseClick(area, Qt::RightButton, {}, at);
  // A menu that pops up without a loop of its own comes after the click
  // returns: wait for the walk to end (no timer of it is left behind).
  while (!done) QTest::qWait(1);
  QApplication::processEvents();
  return chosen;
}

// The started program's main window, shown, with the program's own dialogs
// and the Qt services (or a test's own, TUi) answering; closed without
// questions afterwards.
template <class TUi = QtUiServices>
class TMainWindowTestOf : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedFactories = ProjectFactories();
    SavedShutdownHooks = ShutdownHooks();
    InstallUiServices(&QtUi);
    Window = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(Window->InitWholeSystem());
    Window->show();
    QApplication::processEvents();
    ASSERT_NE(Window->FileProject(), nullptr);
    Seq = Window->FileProject()->Sequencer();
  }
  void TearDown() override {
    SetDialogOpenedHook(nullptr);
    CloseWindow();
    ProjectFactories() = SavedFactories;
    ShutdownHooks() = SavedShutdownHooks;
  }
  void CloseWindow() {
    if (!Window) return;
    if (Window->FileProject()) Window->FileProject()->Sequencer()->Modified = 0;
    if (Seq) Seq->Modified = 0;
    InstallUiServices(&*Headless);  // no questions while it shuts down
    Window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Window.reset();
    ShutdownSequence();
    FinalizeUnits();
  }
  // The item as the user reaches it: each menu on the way is opened first.
  void Trigger(const char* path) {
    const QStringList parts = QString(path).split('/');
    for (int i = 1; i < parts.size(); ++i)
      if (QAction* m = Window->FindAction(parts.mid(0, i).join('/')); m && m->menu()) emit m->menu()->aboutToShow();
    QAction* a = Window->FindAction(path);
    ASSERT_NE(a, nullptr) << path;
    ASSERT_TRUE(a->isEnabled()) << path;
    a->trigger();
    QApplication::processEvents();
  }
  int Steps() { return Seq->UndoManager->Count(); }
  // The rack window as View › Synth shows it; null when none shows.
  TAForm_Synth* ShowRackWindow() {
    Trigger("View/Synth");
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* r = qobject_cast<TAForm_Synth*>(w); r && r->isVisible()) return r;
    return nullptr;
  }
  // The rack saved as a ".dsc" file through the rack window's menu, cleared to
  // its master card and loaded again, with no error shown on the way.
  void SaveClearAndReloadRack(TAForm_Synth& rack, TSynth& synth, const std::string& fileName) {
    auto rackAction = [&](const char* name) {
      QAction* found = rack.pmSynths->findChild<QAction*>(name);
      EXPECT_NE(found, nullptr) << name;
      return found;
    };
    const std::string setup = Home.Path + fileName;
    QtUi.QueueText(setup);
    rackAction("miSavePluginsSetup")->trigger();
    ASSERT_TRUE(std::ifstream(setup).good());
    QtUi.QueueYesNo(true);
    rack.ClearPlugins();
    ASSERT_EQ(synth.CardCount(), 1);
    QtUi.QueueText(setup);
    rackAction("miLoadPluginsSetup")->trigger();
    EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Error), std::vector<std::string>{});
  }
  // Opens the arrangement window over the song; its client area, or null.
  QWidget* ShowArrangement() {
    QAction* view = Window->FindAction("View/Sequencer");
    if (!view) return nullptr;
    view->trigger();
    QApplication::processEvents();
    TAForm_Sequencer* arrangement = nullptr;
    for (TAForm_Sequencer* s : Window->findChildren<TAForm_Sequencer*>())
      if (s->isVisible()) arrangement = s;
    if (!arrangement) return nullptr;
    arrangement->resize(1000, 500);
    QApplication::processEvents();
    Seq->TrackMaster->Layout();
    return arrangement->ClientArea();
  }
  std::string LastStep() const {
    const int n = Seq->UndoManager->Count();
    return n > 0 ? Seq->UndoManager->GetStep(n - 1)->Caption : std::string();
  }

  TProjectFactories SavedFactories;
  TShutdownHooks SavedShutdownHooks;
  TProgramHome Home;
  ScopedHeadlessUi Headless;
  TUi QtUi;
  std::unique_ptr<TAAForm_Main> Window;
  TSequencer* Seq = nullptr;
};
using TMainWindowTest = TMainWindowTestOf<>;

// The same window with every dialog answered in turn by Answers.
class TMainWindowAnswersTest : public TMainWindowTest {
 protected:
  void ExpectAllAnswered() {
    EXPECT_TRUE(Answers.Done()) << Answers.Seen.join("; ").toStdString();
    EXPECT_TRUE(Answers.Unexpected.isEmpty()) << Answers.Unexpected.join("; ").toStdString();
  }

  TAnswers Answers;
};

// ---- sound ----

inline TSPSilentAudioDriver* SilentDevice() {
  return SoundEngine ? dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get()) : nullptr;
}

struct TPlayed {
  double RmsDb = -200.0;
  int64_t PositionAfter = 0;
  size_t Samples = 0;
  bool Finite = true;  // every sample a number
};

inline QWidget* TransportButton(TAAForm_Main& w, const char* name) {
  auto* bar = w.findChild<QToolBar*>("TransportBar");
  return bar ? bar->findChild<TQuickButton*>(name) : nullptr;
}

// The engine's two clocks driven from here: the silent device's thread and the
// timer thread (the sequencer's clock) rest while the test hands out timer
// ticks and pulls the device's buffers in turn, one buffer's worth each.
class TEnginePump {
 public:
  TEnginePump() : Device(SilentDevice()) {
    EXPECT_NE(Device, nullptr) << "the engine is not on the silent device";
    if (!Device) return;
    TimerWasRunning_ = SoundEngine->Timer && SoundEngine->Timer->Running;
    if (SoundEngine->Timer) SoundEngine->Timer->SetEnabled(false);
    OutputWasRunning_ = Device->OutputRunning;
    Device->StopOutput();
  }
  ~TEnginePump() {
    if (!Device) return;
    if (OutputWasRunning_) Device->StartOutput();
    if (SoundEngine->Timer && TimerWasRunning_) SoundEngine->Timer->SetEnabled(true);
  }
  // ms of sound; observer sees each rendered buffer (interleaved stereo).
  void Run(int ms, const TSPSilentAudioDriver::TObserver& observer) {
    if (!Device) return;
    Device->SetObserver(observer);
    TMMTickRecord tick;
    for (int done = 0; done < ms; done += Device->BufferMs) {
      tick.ElapsedMs = Device->BufferMs;
      tick.TotalMs += Device->BufferMs;
      SoundEngine->TimerTick(&tick);
      Device->RenderOneBuffer();
      // A device asks for its buffers at their own pace: the file readers behind a
      // wave's playback get the time they have on a sound card.
      if (Paced) std::this_thread::sleep_for(std::chrono::milliseconds(Device->BufferMs));
    }
    Device->SetObserver(nullptr);
  }
  TSPSilentAudioDriver* Device;
  bool Paced = false;

 private:
  bool TimerWasRunning_ = false, OutputWasRunning_ = false;
};

// The level of the engine's next ms of output, in dB (-200 when nothing came).
inline double PumpedRmsDb(int ms) {
  TEnginePump pump;
  double sum = 0;
  size_t n = 0;
  pump.Run(ms, [&](const float* v, int32_t count) {
    for (int32_t i = 0; i < count; ++i) sum += double(v[i]) * v[i];
    n += static_cast<size_t>(count);
  });
  return n ? 20.0 * std::log10(std::sqrt(sum / double(n)) + 1e-12) : -200.0;
}

// Play pressed on the transport, the first ms of sound pumped and measured, Stop pressed.
inline TPlayed PlayFor(TAAForm_Main& w, TSequencer& seq, int ms) {
  TPlayed out;
  QWidget* play = TransportButton(w, "btnPlay");
  QWidget* stop = TransportButton(w, "btnStop");
  EXPECT_TRUE(play && stop);
  if (!play || !stop) return out;
  QTest::mouseClick(play, Qt::LeftButton);
  EXPECT_TRUE(seq.Playing) << "Play did not start";
  {
    TEnginePump pump;
    double sum = 0.0;
    pump.Run(ms, [&](const float* v, int32_t n) {
      for (int32_t i = 0; i < n; ++i) {
        sum += double(v[i]) * v[i];
        if (!std::isfinite(v[i])) out.Finite = false;
      }
      out.Samples += static_cast<size_t>(n);
    });
    if (out.Samples) out.RmsDb = 20.0 * std::log10(std::sqrt(sum / double(out.Samples)) + 1e-12);
  }
  out.PositionAfter = seq.SongPosition();
  QTest::mouseClick(stop, Qt::LeftButton);
  QApplication::processEvents();
  return out;
}

}  // namespace mainwindowtest
