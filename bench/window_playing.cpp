// The window while the song plays: the program's main window (offscreen)
// with the dense 16-channel song of bench/export_vs_fluidsynth on the General
// MIDI card and four master effects (as live_playback plays it), and the
// arrangement, the piano roll of the first clip, the mixer and the rack
// windows open, the views following the play position as the program's
// settings have them. The sound card's callback (LiveCallbackBench.h) runs at
// 64 frames, 44.1 kHz on its own thread while the GUI thread runs its event
// loop. Measured: the GUI thread's CPU time as a share of one core, the
// longest stall of the GUI thread (the longest gap between two turns of a
// 5-ms timer of its event loop), and the callback's figures. Then the same
// with every window hidden, for the callback's figures without the window.
// Goals: GUI thread <= 15 % of one core, no stall over 50 ms, the callback's
// worst case unchanged by the window. The machine's load average is printed
// with the figures.
// Figures of December 2026, release build, load 11-15 on 8 shared cores, 10 s
// each: windows open, GUI thread 16.1 % of one core, longest stall 25 ms;
// callback median 9.9 %, 99.9th 113.6 %, worst 361 %, 106 late, 12 silent
// slices; windows hidden, GUI thread 6.1 %, longest stall 12.5 ms; callback
// median 16.3 %, 99.9th 112.4 %, worst 200 %, 80 late, 6 silent slices.
// December 19, release build, load 7-8 on 15 shared cores, 10 s each, the
// build before this round and this one: windows open, GUI thread 22.4 / 22.8 %
// of one core, longest stall 11.2 / 13.1 ms (the rack's panels no longer take
// the audio lock, the transport's position read still does); the callback's
// figures vary from run to run in both builds on this machine (see
// live_playback).
// December 19, later, release build, load 4-5 on 15 shared cores (two test
// programs running), 10 s each, the build before this round and this one
// (the position read without the lock; the arrangement's cursor and the
// meters' copies no longer go through the raster engine's thread pool; the
// mixer's meters on one timer): windows open, GUI thread 21.7 / 15.2-15.5 %
// of one core, longest stall 11.8 / 8.7-10.3 ms; windows hidden 7.3 /
// 4.4-4.5 %. With the meters drawing only a changed picture, load 3.2, three
// runs: windows open 14.9-15.2 %, longest stall 10.6-11.3 ms; hidden 4.7-5.9 %. Silent slices 1-5 in both builds, with the windows hidden too:
// the GUI thread took the audio lock twice in 8 s of play (two page turns
// of the arrangement), while the engine's timer thread takes it about 1,100
// times a second (TSPSoundEngine::TimerTick, counted with uprobes); the
// callback's other figures vary from run to run in both builds.
// December 19, the last head of the day, release build, load 0.3, 10 s each:
// windows open, GUI thread 14.2 % of one core, longest stall 11.7 ms; the
// callback median 14.3 %, 99.9th 57.9 %, worst 488 % (CPU 76 %: put off its
// core, a page fault in it); windows hidden, GUI thread 3.7 %, stall 10.1 ms,
// callback 12.8 %, 45.6 %, 58.3 %. A second run at load 14: open 73 %
// worst, hidden 86 %: the worst case comes and goes with the host.
// Then the windows opened while the song plays: every second the piano roll
// of the first clip, the mixer, the rack, the sampler, the tempo list and
// the editors of the General MIDI card and the reverb opened (and closed
// half a second later), with the GUI thread's holds of the audio lock while
// each opens.
// December 20, night, release build, 8 s a phase: the piano roll held the
// lock 23.8 times an opening, the longest 2.2-2.8 ms (its notes laid out
// under it), and the callback gave up 7-8 slices to silence behind it (load
// 15-17); built with the lock free now: 22 holds an opening (the clip's
// selection), the longest 30 us, 0 silent slices (load 2). The mixer, the
// rack and the tempo list take the lock not at all while they open. The
// sampler window held it 2.8 times an opening, the longest 2.5 ms: its
// audition card made a new pool of voices for every choice; now only for a
// choice of another kind of voice: the longest 76 us, 26 us in all. The
// card editors: the General MIDI card's one hold under a microsecond, the
// reverb's none.
// December 21: with the windows open the GUI thread woke about 1,000 times
// a second, and the callback's thread wrote the GUI's wake-up about 1,050
// times (one system call each): the output levels were posted after every
// 1-ms mix, and the song's position to every open window at once, each post
// with a wake-up of its own. Now a post wakes the GUI only when none is
// pending since its last delivery began, and the levels go every 256 frames
// or more: the GUI thread's wake-ups about 430 a second, the callback's
// writes about 255. Release build, 15 cores at load 1.5-4, three runs:
// windows open, GUI thread 14.4-14.9 % of one core (15.0-16.3 % before, in
// four runs at load 0.3-0.6), longest stall 10.3-12.1 ms; hidden 2.8-3.5 %.
// The third phase's longest stall, 44-64 ms, is the sampler window's opening.
// December 21, later: with the windows open a third of the GUI thread's time
// went to the mixer's level texts, labels laid out and repainted at each
// 10-ms refresh (about 1,200 a second) in a paint pass of their own beside
// the meters' 20-ms one. Now each text keeps its new value at once and is
// drawn at the meters' tick (the frame clock), over a background of its own,
// and the transport's meter ticks on the same clock. Release build, load
// 0.3-1.0, three runs: windows open, GUI thread 10.8-12.0 % of one core
// (16.1-18.5 % before, four runs at load 0.2-0.9), longest stall 8.0-12.4 ms;
// hidden 2.6-2.7 %. On the stop's last head (window places written behind),
// load 0.3-0.9, three runs: open 10.8 % each, longest stall 10.8-12.7 ms;
// hidden 2.0-2.6 %; opened and closed 9.9-11.4 %, longest stall 40-41 ms:
// the sampler window's first opening (42-46 ms), all of it CPU time spent
// building its widgets (size hints, its labels' text shaping).
// Usage: window_playing [--seconds S (each phase, 10)] [--soundfont FILE]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LiveCallbackBench.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MainWindowMixer.h"
#include "app/gui/MainWindowRack.h"
#include "app/gui/MainWindowSampler.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "song/TempoList.h"
#include "app/gui/QtUiServices.h"
#include "app/StartupSequence.h"
#include "base/UiServices.h"

namespace fs = std::filesystem;
using namespace livebench;

namespace {

struct TGuiFigures {
  double CpuShare = 0, LongestStallMs = 0;
  TCallbackFigures Callback;
};

// Plays for seconds with the event loop running; the GUI thread's figures.
// every(), when given, runs on the GUI thread every everyMs meanwhile.
TGuiFigures PlayPhase(double seconds, const std::function<void()>& every = {}, int everyMs = 500) {
  TGuiFigures g;
  TDeviceClock clock(64, 44100);
  QEventLoop loop;
  QElapsedTimer gap;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(5);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    g.LongestStallMs = std::max(g.LongestStallMs, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  QTimer step;
  if (every) {
    step.setInterval(everyMs);
    QObject::connect(&step, &QTimer::timeout, every);
  }
  if (!clock.Start(seconds + 1)) return g;
  const double cpu = ThreadCpuNs(), wall = NowNs();
  gap.start();
  probe.start();
  if (every) step.start();
  loop.exec();
  step.stop();
  probe.stop();
  g.CpuShare = (ThreadCpuNs() - cpu) / (NowNs() - wall);
  g.Callback = clock.Finish();
  return g;
}

// A left click in the middle of the widget, as the mouse makes it.
void Click(QWidget& w) {
  const QPointF at(w.width() / 2.0, w.height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  QApplication::sendEvent(&w, &release);
}

// The windows a user opens while the song plays, opened and closed in turn:
// the piano roll of the first clip (the transport's "Clips"), the mixer, the
// rack, the sampler, the tempo list and two card editors. Counts the GUI
// thread's holds of the audio lock while each opens.
class TWindowOpener {
 public:
  TWindowOpener(TAAForm_Main& main, const TSetup& s) : Main_(main) {
    auto editor = [&s](int32_t id) {
      return [&s, id] {
        std::string problem;
        if (TDSPPLuginX* card = s.Rack->CardObject(id)) ShowCardEditor(*card, problem);
      };
    };
    Windows_ = {
        {"the piano roll",
         [this] {
           if (QWidget* clips = Main_.findChild<QWidget*>("btnEditTrack")) Click(*clips);
         }},
        {"the mixer", [this] { ShowMainMixer(Main_); }},
        {"the rack", [this, &s] { ShowProjectRack(Main_, s.Seq); }},
        {"the sampler", [this, &s] { ShowProjectSampler(Main_, s.Seq); }},
        {"the tempos",
         [&s] {
           if (s.Seq->TempoList) s.Seq->TempoList->ShowEditor();
         }},
        {"the GM card's editor", editor(s.Gm)},
        {"the reverb's editor", editor(s.Effects.empty() ? -1 : s.Effects[0])},
    };
  }
  void operator()() {
    if (Open_) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &Main_ && w->isVisible()) w->close();
      Open_ = false;
      return;
    }
    for (TWindow& w : Windows_) {
      QElapsedTimer took;
      took.start();
      AddHolds(w.Holds, [&w] {
        w.Open();
        QApplication::processEvents();
      });
      w.LongestOpenMs = std::max(w.LongestOpenMs, took.nsecsElapsed() / 1e6);
    }
    ++Opens_;
    Open_ = true;
  }
  void Print() const {
    for (const TWindow& w : Windows_)
      std::printf("%-34s %s opened %d times, the longest %.1f ms; GUI holds of the audio lock: %.1f each, longest "
                  "%.1f us, %.1f us each in all\n",
                  "", w.Name, Opens_, w.LongestOpenMs, Opens_ > 0 ? static_cast<double>(w.Holds.Holds) / Opens_ : 0.0,
                  w.Holds.LongestNs / 1000.0, Opens_ > 0 ? w.Holds.TotalNs / 1000.0 / Opens_ : 0.0);
  }

 private:
  struct TWindow {
    TWindow(const char* name, std::function<void()> open) : Name(name), Open(std::move(open)) {}
    const char* Name;
    std::function<void()> Open;
    double LongestOpenMs = 0;
    TAudioLockHolds Holds;
  };
  TAAForm_Main& Main_;
  std::vector<TWindow> Windows_;
  bool Open_ = false;
  int Opens_ = 0;
};

void PrintGui(const char* what, const TGuiFigures& g) {
  std::printf("%-34s GUI thread %5.1f %% of one core, longest stall %6.1f ms; load %s\n", what, 100 * g.CpuShare,
              g.LongestStallMs, LoadText().c_str());
  PrintFigures(what, g.Callback);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  std::string soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (a == "--soundfont" && i + 1 < argc) soundFont = argv[++i];
    else {
      std::fprintf(stderr, "usage: window_playing [--seconds S] [--soundfont FILE]\n");
      return 2;
    }
  }
  if (!fs::is_regular_file(soundFont)) {
    std::fprintf(stderr, "window_playing: %s is needed (fluid-soundfont-gm)\n", soundFont.c_str());
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string home;
  if (const char* h = std::getenv("ZARVO_HOME"); !h || !*h) {
    char tmpl[] = "/tmp/zarvo-window-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    home = tmpl;
    ::setenv("ZARVO_HOME", tmpl, 1);
  }
  QApplication app(argc, argv);
  QtUiServices ui;
  InstallUiServices(&ui);
  // As the window tests start it: the program's own start asks for the sound
  // setup when no sound card answers (as on a build machine).
  int rc = 1;
  bool started = false;
  {
    auto window = std::make_unique<TAAForm_Main>();
    if (window->InitWholeSystem()) {
      started = true;
      window->show();
      QApplication::processEvents();
      TSetup s;
      TCustomDeltaProject* project = window->FileProject();
      if (!project || !LoadDenseSong(*project, static_cast<int>(2 * seconds) + 10, soundFont, s) || !AddMasterEffects(s)) {
        std::fprintf(stderr, "window_playing: the song did not reach a General MIDI card with its effects\n");
      } else {
        window->SongRefresh(false, false);
        if (QAction* view = window->FindAction("View/Sequencer")) view->trigger();
        QApplication::processEvents();
        // The transport's "Clips" opens the piano roll of the first clip.
        if (QWidget* clips = window->findChild<QWidget*>("btnEditTrack")) Click(*clips);
        ShowMainMixer(*window);
        ShowProjectRack(*window, s.Seq);
        QApplication::processEvents();
        const bool counted = CountersWork();
        std::printf("window_playing: dense song, FluidR3_GM, 4 master effects, %s build, %u cores; audio-side counters %s\n",
                    RealTimeChecksEnabled() ? "checking" : "release",
                    std::thread::hardware_concurrency(),
                    !kCountersBuilt ? "left out (sanitizer build)" : counted ? "on" : "MISSING CALLS");
        const TSoundCardClock card(*s.Seq);
        s.Seq->SetSongPosition(0);
        s.Seq->Play();
        PrintGui("windows open, playing", PlayPhase(seconds));
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
        PrintGui("windows hidden, playing", PlayPhase(seconds));
        // The windows opened while it plays (the stall figure counts their opening).
        TWindowOpener opener(*window, s);
        PrintGui("windows opened and closed", PlayPhase(seconds, std::ref(opener)));
        opener.Print();
        s.Seq->Stop();
        g_counting = false;
        PrintFirstCalls();
        rc = 0;
      }
      if (project && project->Sequencer()) project->Sequencer()->Modified = 0;
      window->ShutdownIfNeeded();
    }
  }
  if (started) {
    ShutdownSequence();
    FinalizeUnits();
  }
  InstallUiServices(nullptr);
  if (!home.empty()) fs::remove_all(home);
  return rc;
}
