#include "app/StartupSequence.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"
#include "app/EngineLink.h"
#include "app/HelpTopics.h"
#include "audio/CodecLibraries.h"
#include "audio/SampleConvert.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveFile.h"
#include "audio/WaveRecordDialogs.h"
#include "audio/unitMidiTrackStream.h"
#include "base/GlobalSettings.h"
#include "base/NumberHelpers.h"
#include "base/TraceLog.h"
#include "base/UiServices.h"
#include "designer/DesignExport.h"
#include "designer/DesignWindows.h"
#include "dsp/DSPCurves.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "engine/PanelRedrawHandOff.h"
#include "engine/RecordSources.h"
#include "song/MidiHelpers.h"
#include "ui/DeltaColors.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/xsMusic.h"
#include "base/DataFolderTree.h"
#include "plugin/DSPBasePlugin.h"
#include "plugin/ParamsInfoManager.h"
#include "plugin/VstPlugin.h"
#include "rack/WaveEffectHost.h"
#include "sampler/SamplerEngine.h"

namespace {

TShutdownHooks g_shutdownHooks;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZARVO_HEAP_ON_LARGE_PAGES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZARVO_HEAP_ON_LARGE_PAGES 0
#endif
#endif
#ifndef ZARVO_HEAP_ON_LARGE_PAGES
#define ZARVO_HEAP_ON_LARGE_PAGES 1
#endif

// The start-up writes a few hundred megabytes of fresh heap (effect lines,
// tables, voices); a page fault for every 4 KB costs more than the writing.
// The heap grows once by a large step on transparent huge pages and keeps that
// step when it shrinks, and blocks up to 32 MB come from it rather than each
// from a mapping of its own that is faulted in again after every free.
void PutHeapOnLargePages() {
#if ZARVO_HEAP_ON_LARGE_PAGES
  static bool done = false;
  if (done) return;
  done = true;
  constexpr size_t kLargePage = size_t{2} << 20;
  constexpr size_t kStep = size_t{256} << 20;
  if (!mallopt(M_TOP_PAD, static_cast<int>(kStep)) || !mallopt(M_MMAP_THRESHOLD, 32 << 20)) return;
  // Blocks taken until the heap grows (free blocks inside it serve first),
  // then given back: the heap has grown by the step.
  const size_t top = mallinfo2().keepcost;
  const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  if (before == UINTPTR_MAX) return;
  void* taken[16] = {};
  for (void*& block : taken) {
    block = std::malloc(size_t{8} << 20);
    if (!block || reinterpret_cast<uintptr_t>(sbrk(0)) != before) break;
  }
  for (void* block : taken) std::free(block);
  const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
  if (after == UINTPTR_MAX || after <= before) return;
  const uintptr_t from = (before - top + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t to = after & ~(kLargePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

void (*g_closeSplash)() = nullptr;
// The program's splash window, when it has one (headless runs have none).
void CloseSplashIfShown() {
  if (g_closeSplash) g_closeSplash();
}

void InitProgressUnit() { Ui().CreateProgressWindow(); }
void RunInitApplicationGlobals() { InitApplicationGlobals(); }

// The codec libraries are opened together (a missing one only switches its formats off);
// each binding step opens them when they are not open yet.
void BindCodecLibraries() { InitCodecLibraries(); }
void UnloadCodecLibraries() { ReleaseCodecLibraries(); }
void InitAudioFileTables() { (void)AudioFileFilter(); }
// The envelope and value-map clipboards live in the program's "temp/" folder.
void InitEnvelopeClipboards() { (void)EnvelopeTempFolder(); }
// The wave editor's options, from "Ondrix.ini"; the close handler saves them.
void CreateWaveEditorOptionsStep() {
  CreateWaveEditorOptions(WaveWorkFolders().TempFolder);
  g_shutdownHooks.SaveWaveEditorOptions = &SaveWaveEditorOptions;
}
// The wave unit's lock and the audio inputs as record sources (once, however often the program starts).
void InitWaveFileUnit() {
  (void)WaveMutex();
  RemoveRecordSourceProvider(&AudioInputRecordSourceProvider, nullptr);
  AddRecordSourceProvider(&AudioInputRecordSourceProvider, nullptr);
  InstallWaveEffectHosts();
  InstallWaveRecordDialogs();
}
// The skins' work images, and the card editors' redraw requests onto the GUI hand-off.
void InitSPThemeGUIUnits() {
  InitSPThemeGUIUnit();
  InstallPanelRedrawHandOff();
}
void DoneWaveFileUnit() { RemoveRecordSourceProvider(&AudioInputRecordSourceProvider, nullptr); }

// The MIDI track clipboard's format number, taken once before any copy.
void RegisterMidiTrackClipboardFormat() { (void)InitMidiTrackStreamUnit(); }

const std::vector<TStartupStep> kStartupSteps = {
    {1, "InitFastListUnit", InitFastListUnit},
    {2, "InitProgressUnit", InitProgressUnit},
    {3, "InitPostToGui", InitPostToGui},
    {4, "InitAudioLocks", InitAudioLocks},
    {5, "InitMidiHelpers", InitMidiHelpers},
    {6, "BuildChordTable", BuildChordTable},
    {7, "BindVorbisLibrary", BindCodecLibraries},
    {8, "BindAcmAndLame", BindCodecLibraries},
    {9, "BindMpgLib", BindCodecLibraries},
    {10, "InitApplicationGlobals", RunInitApplicationGlobals},
    {11, "InitAudioFileTables", InitAudioFileTables},
    {12, "InitMPEnvelopeUnit", InitEnvelopeClipboards},
    {13, "InitValueMapUnit", InitEnvelopeClipboards},
    {14, "InitSPThemeUnit", InitSPThemeUnit},
    {15, "InitSPThemeGUIUnit", InitSPThemeGUIUnits},
    {16, "InitRateContexts", InitRateContexts},
    {17, "SelectAsioConverters", nullptr,
     "not needed here: every driver hands the engine float blocks, converted by the driver library"},
    {18, "InitPluginHelpFile", InitPluginHelpFile},
    {19, "InitSharedDspTables", InitSharedDspTables},
    {20, "BindLibSndFile", BindCodecLibraries},
    {21, "InitChordFileUnit", nullptr,
     "not needed here: the chord presets' folder comes with the program folder's tree and is found from it on each use"},
    {22, "RegisterMidiTrackClipboardFormat", RegisterMidiTrackClipboardFormat},
    {23, "InitEnvelopeTables", InitEnvCurveTables},
    {24, "InitDesignExportMarkers", InitDesignExportMarkers},
    {25, "InitMultiStageTable", nullptr,
     "not needed here: the multi-stage envelopes read the curve tables of step 23"},
    {26, "InitSequencerWindowUnit", nullptr,
     "not needed here: the sequencer windows live on the GUI thread alone and need no lock"},
    {27, "CreateWaveEditorOptions", CreateWaveEditorOptionsStep},
    {28, "InitWaveFileUnit", InitWaveFileUnit},
    {29, "CreateParamsInfoManager", CreateParamsInfoManager},
    {30, "RegisterHelpTopics", RegisterHelpTopics},
    {31, "InitDesignerUnit", InitDesignerUnit},
    {32, "InitVstHostUnit", InitVstHostUnit},
    {33, "InitApplicationUnit", InitApplicationUnit},
    {34, "InitSamplerEngine", InitSamplerEngine},
};

// The sampler engine is not freed here: ShutdownAll frees it once the
// projects are gone and the sound engine has stopped.
const std::vector<TStartupStep> kEarlyShutdownSteps = {
    {1, "DoneDesignerUnit", nullptr, "not needed here: the designer's lists go with their owners"},
    {2, "DoneSequencerWindowUnit", nullptr,
     "not needed here: the sequencer windows live on the GUI thread alone and need no lock"},
    {3, "DoneSPThemeUnit", DoneSPThemeUnit},
    {4, "CloseSplash", CloseSplashIfShown},
    {5, "DoneWaveFileUnit", DoneWaveFileUnit},
};

const std::vector<TStartupStep> kLateShutdownSteps = {
    {1, "UnloadMpgLib", UnloadCodecLibraries},
    {2, "UnloadLame", UnloadCodecLibraries},
    {3, "ReleaseLibSndFile", UnloadCodecLibraries},
    {4, "FreeEnvelopeTables", FreeEnvCurveTables},
    {5, "FreeMultiStageTable", nullptr,
     "not needed here: the multi-stage envelopes read the curve tables of step 23"},
    {6, "DoneSPThemeGUIUnit", DoneSPThemeGUIUnit},
    {7, "FreeSharedDspTables", FreeSharedDspTables},
    {8, "FreeChordTable", FreeChordTable},
    {9, "FreePostToGui", FreePostToGui},
    {10, "FreeAudioLocks", FreeAudioLocks},  // last
};

// The program-wide sampler engine goes once the projects and the sound engine are gone.
void (*g_doneSamplerEngine)() = FreeSamplerEngine;

void RunSteps(const char* phase, const std::vector<TStartupStep>& steps) {
  for (const auto& s : steps) {
    void (*run)() = s.Run;
    TraceLog(std::string(phase) + " " + std::to_string(s.Number) + " : " + s.Name + (run ? "" : " (not needed here)"));
    if (run) run();
  }
}

// One step of the close handler: a failure is swallowed so the next step still runs.
template <class F>
void Guarded(int number, const char* name, F&& step) {
  TraceLog("SHUTDOWN " + std::to_string(number) + " : " + name);
  try {
    step();
  } catch (...) {
    TraceLog(std::string("SHUTDOWN : ") + name + " FAILED");
  }
}

}  // namespace

const std::vector<TStartupStep>& StartupSteps() { return kStartupSteps; }
const std::vector<TStartupStep>& EarlyShutdownSteps() { return kEarlyShutdownSteps; }
const std::vector<TStartupStep>& LateShutdownSteps() { return kLateShutdownSteps; }
TShutdownHooks& ShutdownHooks() { return g_shutdownHooks; }

// Set by the program: the splash window's closer and the sampler engine's free.
void SetCloseSplashRoutine(void (*routine)()) { g_closeSplash = routine; }
void SetDoneSamplerEngineRoutine(void (*routine)()) { g_doneSamplerEngine = routine; }

std::string AlreadyRunningMessage(const std::string& programName) {
  return programName + " is already running - You can't start it twice !";
}

bool StartupSequence(const std::string& identifier, const std::string& programName) {
  PutHeapOnLargePages();
  if (!IsBatchRun()) {
    if (IsAlreadyRunning(identifier)) {
      Ui().ShowErrorMessage(AlreadyRunningMessage(programName));
      return false;
    }
    CreateInstanceMutex(identifier);
  }
  RunSteps("STARTUP", kStartupSteps);
  return true;
}

void ShutdownEarlyUnits() { RunSteps("SHUTDOWN EARLY", kEarlyShutdownSteps); }

void ShutdownAll() {
  TraceLog("SHUTDOWN 1 : ShutdownEarlyUnits");
  ShutdownEarlyUnits();
  Guarded(2, "FreeProjects", [] {
    if (g_shutdownHooks.FreeProjects) g_shutdownHooks.FreeProjects();
  });
  Guarded(3, "SaveOptions", [] {
    if (GlobalApp) GlobalApp->SaveOptions();
  });
  Guarded(4, "ReleaseHelpComponent", [] {
    if (AppGlobalsHooks().ReleaseHelpComponent) AppGlobalsHooks().ReleaseHelpComponent();
  });
  Guarded(5, "CreateWaveFilesManager(False)", [] { CreateWaveFilesManager(false); });
  Guarded(6, "UnregisterEngineClient", [] {
    if (g_shutdownHooks.UnregisterEngineClient) g_shutdownHooks.UnregisterEngineClient();
  });
  // After the projects are gone and audio has stopped, nothing plays from it any more.
  Guarded(6, "DoneSamplerEngine", [] {
    if (g_doneSamplerEngine) g_doneSamplerEngine();
  });
  Guarded(7, "SaveWaveEditorOptions", [] {
    if (g_shutdownHooks.SaveWaveEditorOptions) g_shutdownHooks.SaveWaveEditorOptions();
  });
  Guarded(8, "AudioPathMutex(False)", [] { AudioPathMutex(false); });
  Guarded(9, "CloseInstanceMutex", [] { CloseInstanceMutex(); });
}

void ShutdownSequence() {
  TraceLog("SHUTDOWN 10 : ShutdownSequence");
  RunSteps("SHUTDOWN LATE", kLateShutdownSteps);
}

void FinalizeUnits() {
  Ui().FreeProgressWindow();
  ClearHelpTopics();
  FreeGlobalColors();
  FreeApplicationObject();
  FreeWaveEditorOptions();
  CloseGlobalIni();
  DoneApplicationGlobals();
  DoneDataFolderTreeUnit();
  ResetTraceLog();
}

bool InitWholeSystemHeadless() {
  if (!StartupSequence(kInstanceIdentifier, kProgramName)) return false;
  try {
    CreateApplicationObject();
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(std::string("The program could not start: ") + e.what());
    ShutdownAll();
    ShutdownSequence();
    FinalizeUnits();
    return false;
  }
  try {
    // No devices headless: the silent driver serves.
    StartProgramServices(false);
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(std::string("Registering the sound engine client failed: ") + e.what());
  }
  try {
    InitStandalone();
  } catch (...) {
    Ui().ShowErrorMessage("The first project could not be made.");
  }
  return true;
}

void ShutdownWholeSystemHeadless() {
  ShutdownAll();
  ShutdownSequence();
  FinalizeUnits();
}
