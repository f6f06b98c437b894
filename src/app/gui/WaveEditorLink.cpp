/*
 * Connects the wave editor to the rest of the program. InstallWaveEditor fills the hooks through
 * which other modules open editor windows, reach the audio device menu and create the manager of
 * open wave files; that manager's change callback starts and stops the position timer.
 * OpenAudioFileInWaveEditor is the direct route, from a file prompt to an editor window.
 */
#include "app/gui/WaveEditorLink.h"

#include <QPointer>
#include <QStorageInfo>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/AppGlobals.h"
#include "app/AudioDeviceMenu.h"
#include "app/EngineLink.h"
#include "app/HelpTopics.h"
#include "audio/WaveCommands.h"
#include "audio/WaveEditorLink.h"
#include "audio/WaveFilesManager.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"
#include "sampler/WaveEditorAdapter.h"
#include "views/gui/WaveEditorWindow.h"

namespace {

// The open wave files play through the program's engine client; their play
// positions reach the windows from a 25 ms timer that runs while one plays or records.
void CreateProgramWaveFilesManager(bool create) {
  // The QPointer turns null when the timer is deleted, so a later create call makes a fresh one,
  // and a repeated create reuses the existing one.
  static QPointer<QTimer> timer;
  if (!create) {
    // The timer goes before the manager is switched off, so no tick follows.
    delete timer.data();
    SetWaveFilesManager(false);
    return;
  }
  SetWaveFilesManager(true, &ProgramEngineClient());
  if (!timer) {
    timer = new QTimer;
    timer->setInterval(TWaveFilesManager::kTimerIntervalMs);
    QObject::connect(timer, &QTimer::timeout, [] {
      if (WaveFilesManager) WaveFilesManager->TimerTick();
    });
  }
  WaveFilesManager->OnFileChange = [](IManagedWave*) {
    if (!timer || !WaveFilesManager) return;
    // Starting an active timer would restart its interval, so frequent file changes could keep
    // pushing the next tick back.
    if (WaveFilesManager->TimerEnabled() && !timer->isActive()) timer->start();
    if (!WaveFilesManager->TimerEnabled()) timer->stop();
  };
}

}  // namespace

void InstallWaveEditor(QWidget* owner) {
  AppGlobalsHooks().CreateWaveFilesManager = &CreateProgramWaveFilesManager;
  // The hooks can outlive the owner; the guard then yields null instead of a dangling pointer.
  QPointer<QWidget> guard(owner);
  TWaveEditorAdapter::ShowEditor = [guard](TWaveFileObject& wave) {
    return ShowWaveEditor(wave, TWaveEditMode::SamplerSample, guard.data());
  };
  WaveEditorOpenHook() = [guard](TWaveFileObject& wave) {
    ShowWaveEditor(wave, TWaveEditMode::AudioClip, guard.data());
  };
  TWaveEditorHost& host = WaveEditorHost();
  host.Engine = [] { return AudioMenuClient(); };
  host.AllowDeviceChange = [] { return AudioMenuDeviceChangeAllowed(); };
  host.OutputRate = [] { return ReadAudioMenuMarks().OutputRate; };
  host.ShowSetup = [] { AudioMenuSetup(); };
  host.ShowHelp = [](int context) { ShowHelpContext(context); };
  WaveMenuDialogs().ChangeWorkFolder = [] { ChooseAudioPath(); };
  // Once a run, at start-up: the wave work folder running out of space.
  static bool checked = false;
  if (!checked) {
    checked = true;
    const QStorageInfo disk(QString::fromStdString(WaveFileFolders().WorkFolder));
    // An invalid volume or unknown free space (negative) gives no warning. The limit is in decimal
    // bytes: 19,999,999 warns, 20,000,000 does not.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < 20'000'000)
      ShowErrorMessage(
          "There is less than 20 Megabytes of free space in the wave work folder. Wave editor might be unstable.");
  }
}

void OpenAudioFileInWaveEditor(QWidget* owner) {
  std::string name = ReadGlobalString("PATHS", "WAVE", "");
  if (!Ui().OpenFileDialog("Open Audio File", "Audio Files (*.wav *.ogg *.mp3 *.aif *.aiff *.flac)", name) ||
      name.empty())
    return;
  // Keeps the folder with its slash: "/music/a.wav" is stored as "/music/". Without a slash, npos
  // + 1 wraps to 0 and an empty string is stored. This happens before opening, so the folder is
  // remembered even if the file fails to load.
  WriteGlobalString("PATHS", "WAVE", name.substr(0, name.find_last_of('/') + 1));
  auto wave = std::make_unique<TWaveFileObject>();
  if (!wave->OpenFile(name)) return;  // the wave object reported why
  // The wave object is owned here and freed on return; the editor gets just a reference.
  ShowWaveEditor(*wave, TWaveEditMode::AudioClip, owner);
}
