/*
 * Builds the "File" menu and carries its commands out on the project at ProjectIndex. Song
 * commands run through WithCommands, which makes a fresh TFileCommands for one command, or through
 * WithEngineResting, which puts a Suspend and Resume of the engine client around that. A command
 * that puts another song in place ends in SongRefresh, which redoes the caption, the song history
 * and the MIDI reset. BuildFileMenu comes before WireFileCommands, because RebuildReopenMenu does
 * nothing until the "Reopen" submenu exists.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "app/AudioDeviceMenu.h"
#include "app/DeltaApplication.h"
#include "app/FileCommands.h"
#include "app/MenuCommands.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/MainMenuKit.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WaveEditorLink.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "dialogs/ProjectInfoModel.h"
#include "dialogs/gui/ImportMidiFileDlg.h"
#include "engine/EngineClient.h"
#include "engine/SoundEngine.h"
#include "rack/MidiImportToCards.h"
#include "rack/RackCardCommands.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"

// File commands and the open-by-extension dispatcher.

namespace {

// ExitCommand waits this long after switching audio input off and again after stopping the
// transport. Both waits block the GUI thread, so leaving with both running takes at least 500 ms.
constexpr auto kSettleTime = std::chrono::milliseconds(250);

// A design file plays in a new design card of the rack.
bool OpenDesignInNewCard(TCustomDeltaProject& project, const std::string& fileName) {
  // The cast gives null when the sequencer's Synth is null or of another class; the answer is then
  // false and no card is added.
  auto* synth = dynamic_cast<TSynth*>(project.Sequencer()->Synth);
  return synth && AddDesignCard(*synth, fileName, -1000, -1000, false);
}

// Runs a command on the current project's file commands; false without a project.
bool WithCommands(const TAAForm_Main& window, const std::function<bool(TFileCommands&)>& command) {
  TCustomDeltaProject* project = window.FileProject();
  if (!project || !project->Sequencer()) return false;
  // The commands object lives for this one call. The project pointer captured below is therefore
  // used only while the command runs, after the null tests above.
  TFileCommands commands(*project);
  commands.OpenDesign = [project](const std::string& fileName) { return OpenDesignInNewCard(*project, fileName); };
  return command(commands);
}

// True when the engine client's MIDI output table lists at least one port. A missing client, table
// array or table counts as no port, so the question can be asked without a running engine.
bool AnyMidiOutputPort() {
  const TSoundEngineClient* client = AudioMenuClient();
  const TDeviceInfoTable* table = client && client->DeviceTables ? client->DeviceTables[kMidiOutTable] : nullptr;
  return table && table->Count > 0;
}

// A command that replaces the song: the engine client rests meanwhile.
bool WithEngineResting(const TAAForm_Main& window, const std::function<bool(TFileCommands&)>& command) {
  // The pointer is read once so that Suspend and Resume reach the same client. Without a client
  // the command still runs, and Resume follows whether it answered true or false.
  TSoundEngineClient* client = AudioMenuClient();
  if (client) client->Suspend();
  const bool done = WithCommands(window, command);
  if (client) client->Resume();
  return done;
}

// Runs a command and shows the song's file name as the caption when it succeeded.
void RetitleAfterCommand(TAAForm_Main& window, const std::function<bool(TFileCommands&)>& command) {
  if (!WithCommands(window, command)) return;
  // Looked up again rather than kept from before the command, so the caption comes from the
  // project that stands at ProjectIndex now.
  if (TCustomDeltaProject* project = window.FileProject())
    window.setWindowTitle(QString::fromStdString(project->Sequencer()->FileName));
}

}  // namespace

// Null when there is no project list, when the index is out of range or when the entry is of
// another class: with three projects, index 2 is looked up and index 3 refused. A project found
// here may still have no sequencer, which WithCommands tests separately.
TCustomDeltaProject* TAAForm_Main::FileProject() const {
  if (!GlobalProjects || ProjectIndex < 0 || ProjectIndex >= GlobalProjects->Count()) return nullptr;
  return dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(ProjectIndex));
}

void TAAForm_Main::BuildFileMenu(QMenuBar* bar) {
  QMenu* file = bar->addMenu("File");
  // Each item: caption, shortcut, what it does (null: its window is missing, the item stays off).
  struct TItem {
    const char* Caption;
    const char* Shortcut;
    std::function<void()> Run;
  };
  // Turns a file command into a menu action. After a success, refresh asks for SongRefresh with a
  // MIDI reset, and history decides whether the song enters the history: "New" passes true and
  // false, so it refreshes without an entry. The command is moved into the closure because the
  // action outlives this function.
  auto command = [this](std::function<bool(TFileCommands&)> f, bool refresh, bool history) {
    return [this, f = std::move(f), refresh, history] {
      if (WithCommands(*this, f) && refresh) SongRefresh(history, true);
    };
  };
  // Two arrays, because menu order is the order of adding and the "Reopen" submenu belongs between
  // them.
  const TItem before[] = {
      {"New", nullptr, command([](TFileCommands& c) { return c.NewSong(); }, true, false)},
      {"New from Template...", nullptr, command([](TFileCommands& c) { return c.NewSongFromTemplate(); }, true, false)},
      // A MIDI file chosen here is imported, which may build cards.
      {"Open", "Ctrl+O",
       [this] {
         // The refresh runs after the engine client has resumed, and only if the command
         // succeeded.
         if (WithEngineResting(*this, [](TFileCommands& c) { return c.OpenProjectDialog(); })) SongRefresh(true, true);
       }},
  };
  const TItem after[] = {
      {"Create Project from WAV folder", nullptr,
       command([this](TFileCommands& c) { return c.CreateProjectFromWavFolder(height()) > 0; }, true, false)},
      // A save may name the song: the caption follows, the sound is left alone.
      {"Save", "Ctrl+S", [this] { RetitleAfterCommand(*this, [](TFileCommands& c) { return c.Save(); }); }},
      {"Save As ...", nullptr, [this] { RetitleAfterCommand(*this, [](TFileCommands& c) { return c.SaveAs(); }); }},
      {"New Audio File...", nullptr, [this] { NewAudioFileInWaveEditor(MenuSequencer()); }},
      {"Import Audio...", nullptr, command([](TFileCommands& c) { return c.ImportAudioDialog(); }, false, false)},
      {"Export Audio...", nullptr,
       [this] {
         // Disabling the main window disables its child widgets too, so no other command can be
         // clicked there while the export runs. It is enabled again whatever the export answered.
         setEnabled(false);
         WithCommands(*this, [](TFileCommands& c) { return c.ExportAudio(); });
         setEnabled(true);
       }},
      {"Import MIDI...", nullptr,
       [this] {
         if (WithEngineResting(*this, [](TFileCommands& c) { return c.ImportMidiDialog(); })) SongRefresh(false, true);
       }},
      {"Export MIDI...", nullptr, command([](TFileCommands& c) { return c.ExportMidiDialog(); }, false, false)},
      {"Load SoundFont", nullptr, command([](TFileCommands& c) { return c.LoadSoundFontDialog(); }, false, false)},
  };
  auto add = [this, file](const TItem& item) {
    QAction* a = AddItem(file, item.Caption, item.Shortcut);
    if (!item.Run) return;
    a->setEnabled(true);
    // The connection keeps its own copy of Run, so the local item arrays may go. With this window
    // as context, the connection ends when the window does.
    connect(a, &QAction::triggered, this, item.Run);
  };
  for (const TItem& item : before) add(item);
  ReopenMenu_ = file->addMenu("Reopen");
  ReopenMenu_->setObjectName("mnuReopen");
  for (const TItem& item : after) add(item);
  file->addSeparator();
  QAction* exitAction = AddItem(file, "Exit");
  exitAction->setEnabled(true);
  connect(exitAction, &QAction::triggered, this, &TAAForm_Main::ExitCommand);
  // Refilled at each opening, so songs added to the history meanwhile show up.
  connect(file, &QMenu::aboutToShow, this, &TAAForm_Main::RebuildReopenMenu);
}

// After the start-up: the files named on the command line.
void TAAForm_Main::WireFileCommands() {
  RebuildReopenMenu();
  // Static, because only its address is handed over and that has to stay valid after this function
  // returns.
  static TUiMidiToCardsDialog importDialog;
  InstallMidiToCardsDialog(&importDialog);
  SetMidiOutputProbe(&AnyMidiOutputPort);
  // Through the global: the song may outlive this window.
  if (TCustomDeltaProject* project = FileProject())
    if (TSequencer* seq = project->Sequencer(); seq && !seq->OnSongLoaded)
      seq->OnSongLoaded = [](TSequencer*) {
        if (AAForm_Main) AAForm_Main->SongLoaded();
      };
  // Last, so that a file from the command line is opened with the import dialog, the MIDI probe
  // and the load callback already in place.
  if (!CommandLine.empty()) OpenFileByExtension(CommandLine);
}

void TAAForm_Main::RebuildReopenMenu() {
  if (!ReopenMenu_) return;
  // Clearing deletes the menu's own actions, and their connections go with them.
  ReopenMenu_->clear();
  const std::vector<std::string> songs =
      SongHistory ? ReopenableSongs(SongHistory->Items) : std::vector<std::string>{};
  // Item names carry a random part so a language file never addresses them.
  const int tag = static_cast<int>(QRandomGenerator::global()->bounded(1000));
  for (size_t i = 0; i < songs.size(); ++i) {
    QAction* a = ReopenMenu_->addAction(QString::fromStdString(songs[i]));
    // The tag is shared by one rebuild and the index tells its items apart: tag 417 and index 2
    // give "mirSongHistoryItem417x2zovx".
    a->setObjectName(QString("mirSongHistoryItem%1x%2zovx").arg(tag).arg(i));
    a->setToolTip("Re-open this project");
    a->setStatusTip("Re-open this project");
    const std::string name = songs[i];
    connect(a, &QAction::triggered, this, [this, name] { ReopenFile(name); });
  }
  ReopenMenu_->setEnabled(!songs.empty());
}

void TAAForm_Main::ReopenFile(const std::string& fileName) {
  QApplication::processEvents();
  WithCommands(*this, [&](TFileCommands& c) {
    // The tests run left to right and stop at the first refusal, so OpenProject is not reached
    // when the recording guard or the save question says no.
    if (!c.Guard(TFileGuard::Record) || !c.QuerySave() || !c.OpenProject(fileName)) return false;
    SongRefresh(true, true);
    return true;
  });
}

void TAAForm_Main::OpenFileByExtension(const std::string& fileName) {
  if (fileName.empty()) return;
  WithEngineResting(*this, [&](TFileCommands& c) {
    // A project enters the history, while a MIDI file refreshes without an entry. Unlike with
    // "Open", the refresh happens inside the callback, before the engine client resumes.
    const TOpenKind kind = c.OpenByExtension(fileName);
    if (kind == TOpenKind::Project) SongRefresh(true, true);
    if (kind == TOpenKind::MidiFile) SongRefresh(false, true);
    return kind != TOpenKind::None;
  });
}

void TAAForm_Main::SongRefresh(bool addToHistory, bool resetMidi) {
  TCustomDeltaProject* project = FileProject();
  TSequencer* seq = project ? project->Sequencer() : nullptr;
  if (!seq) return;
  if (GlobalApp) GlobalApp->MaskFPUExceptions();
  setWindowTitle(QString::fromStdString(seq->FileName));
  // An untitled song stays out of the history even when the caller asks for an entry.
  if (addToHistory && SongHistory && !seq->Untitled) {
    SongHistory->Add(seq->FileName);
    SongHistory->Changed();
  }
  if (resetMidi && AudioMenuHooks().ResetAllChannels) AudioMenuHooks().ResetAllChannels();
  // Raised whether or not resetMidi was set; update() then only queues a repaint.
  ResetPending = true;
  update();
}

void TAAForm_Main::SongLoaded() {
  TCustomDeltaProject* project = FileProject();
  TSequencer* seq = project ? project->Sequencer() : nullptr;
  if (!seq || Closing) return;
  SongRefresh(true, true);
  ResetAudioAndMidi();
  // Posted: the load (and a template's renaming to untitled) finishes first.
  if (seq->ProjectSettings.Byte(kShowInfoOnLoadByte))
    QTimer::singleShot(0, this, [this] {
      // Looked up and tested afresh, because by the time the event loop gets here the window may
      // be closing, or the project gone or untitled.
      TCustomDeltaProject* p = FileProject();
      TSequencer* s = p ? p->Sequencer() : nullptr;
      if (!s || Closing || s->Untitled || !s->ProjectSettings.Byte(kShowInfoOnLoadByte)) return;
      // The global setting outranks the song's own flag; when it is absent the default, false,
      // lets the dialog appear.
      if (!ReadGlobalBool("SEQ", "NEVERSHOWPROJINFO", false)) RunSongCommand(&EditProjectInfo);
    });
  ResetPending = true;
}

void TAAForm_Main::ExportSelectedClipsToMp3() {
  WithCommands(*this, [this](TFileCommands& c) {
    // The command itself reports when it is busy, and the window is disabled for just that time.
    return c.ExportSelectionToMp3([this](bool busy) { setEnabled(!busy); });
  });
}

void TAAForm_Main::ExitCommand() {
  TCustomDeltaProject* project = FileProject();
  TSequencer* seq = project ? project->Sequencer() : nullptr;
  TAudioMenuHooks& hooks = AudioMenuHooks();
  if (hooks.ProjectAudioIn && hooks.SetAudioInput && hooks.ProjectAudioIn()) {
    hooks.SetAudioInput(false);
    QApplication::processEvents();
    std::this_thread::sleep_for(kSettleTime);
  }
  // The transport stops before anything is asked, so the question never plays along.
  if (seq && seq->IsPlaying()) {
    seq->Stop();
    std::this_thread::sleep_for(kSettleTime);
  }
  // A refusal here keeps the window open, with input and transport already stopped.
  if (seq && !seq->CheckRecord()) return;
  close();
}
