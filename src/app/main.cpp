// The GUI program.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "cards/hosts/VstHostCard.h"
#include "engine/SPDriver.h"
#include "engine/SoundEngine.h"
#include "plugin/VstEditorHook.h"
#include "plugin/gui/TimerStringList.h"
#include "plugin/gui/VstPluginWindow.h"
#include "rack/gui/RackWindow.h"

namespace {

int g_signalPipe[2] = {-1, -1};

// SIGINT / SIGTERM close the main window the normal way, so the shut-down runs.
void OnSignal(int) {
  char c = 1;
  ssize_t r = ::write(g_signalPipe[1], &c, 1);
  (void)r;
}

// ZARVO_READY_PROBE=1 (bench/startup): once the window shows and the sound
// engine's output runs, "ready" goes to stdout and the program ends; after
// 20 s without, what is missing goes to stderr and the program ends too.
void ProbeReady(QWidget* window, int tries) {
  const TSPAudioDriver* out = SoundEngine && SoundEngine->Started ? SoundEngine->AudioDriver.get() : nullptr;
  if (window->isVisible() && out && out->OutputRunning) {
    std::printf("ready\n");
    std::fflush(stdout);
    QCoreApplication::exit(0);  // quit() would ask the windows to close first
    return;
  }
  if (tries >= 20000) {
    std::fprintf(stderr, "ready probe: not ready after 20 s (window shown %d, engine started %d, output running %d)\n",
                 window->isVisible() ? 1 : 0, SoundEngine && SoundEngine->Started ? 1 : 0, out && out->OutputRunning ? 1 : 0);
    QCoreApplication::exit(3);
    return;
  }
  QTimer::singleShot(1, window, [window, tries] { ProbeReady(window, tries + 1); });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarvo");
  QtUiServices ui;
  InstallUiServices(&ui);
  TTimerStringList timerStrings;
  InstallVstEditorHook();
  TInstrVSTMaster1::OpenEditorHook = [](TInstrVSTMaster1& card) {
    std::string problem;
    if (ShowVstPluginEditor(card.Wrapper(), &card, problem)) return true;
    ShowInfoMessage(problem);  // the card plays on without its editor
    return false;
  };
  MainWindowHooks().RegisterEngineClient = &StartGuiProgramServices;
  int rc = 1;
  bool started = false;
  {
    auto window = std::make_unique<TAAForm_Main>(QApplication::arguments().mid(1));
    // The probe closes what the start asks on the way (the sound setup on a
    // machine without a sound card), as a user would, and says so.
    const char* probe = std::getenv("ZARVO_READY_PROBE");
    const bool probing = probe && *probe == '1';
    QTimer closer;
    if (probing) {
      QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
          std::fprintf(stderr, "ready probe: closed \"%s\"\n", modal->windowTitle().toUtf8().constData());
          modal->close();
        }
      });
      closer.start(1);
    }
    if (window->InitWholeSystem()) {
      started = true;
      std::unique_ptr<QSocketNotifier> signalNotifier;
      if (::pipe(g_signalPipe) == 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, window.get(), [&] {
          char c;
          ssize_t r = ::read(g_signalPipe[0], &c, 1);
          (void)r;
          window->close();
        });
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
      }
      window->show();
      if (probing) QTimer::singleShot(0, window.get(), [w = window.get()] { ProbeReady(w, 0); });
      // A new program folder learns the system's VST plug-ins once the window
      // is up (a probed start ends before: the scan holds the window while it runs).
      if (!probing && GlobalApp && GlobalApp->FirstStart)
        QTimer::singleShot(0, window.get(), [] { ScanVstFoldersWithProgress(); });
      rc = app.exec();
      window->ShutdownIfNeeded();
      std::signal(SIGINT, SIG_DFL);
      std::signal(SIGTERM, SIG_DFL);
    }
    // The window is destroyed here, before the units it may still use.
  }
  if (started) {
    ShutdownSequence();
    FinalizeUnits();
  }
  InstallUiServices(nullptr);
  return rc;
}
