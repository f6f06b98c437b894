/*
 * Starts the program's shared application object and carries its options between memory and the
 * global settings file. The base constructor sets up paths, the settings file, the plug-in info
 * file and the background picture, then TDeltaApplication joins the instance lock. Initialize runs
 * after construction: it reads the session marker, detects a first start, loads the options and
 * completes the search paths. One table, kOptionKeys, drives both ReadOptions and WriteOptions, so
 * a key and its field are paired in a single place. Batch runs still read settings, but the
 * settings, marker and path writes here are skipped for them. Other subsystems take part through
 * the shared hook record, whose null entries are passed over.
 */
#include "app/DeltaApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppGlobals.h"
#include "app/AudioImages.h"
#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/NumberHelpers.h"
#include "base/ProcessMutex.h"
#include "base/Paths.h"
#include "base/TraceLog.h"
#include "base/UndoManager.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/PluginScan.h"
#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "ui/DeltaColors.h"
#include "ui/TextFormatting.h"

TDeltaApplication* GlobalApp = nullptr;

namespace {

// Stays 0 until InitApplicationUnit runs. It is separate from the StartTickCount member, which
// Initialize sets later.
uint64_t g_startTickCount = 0;
// Joined in the TDeltaApplication constructor and left in its destructor, so it is held for the
// life of the application object.
TSharedProcessLock g_applicationLock;
TApplicationHooks g_appHooks;

// The kind alone decides how ReadOptions and WriteOptions cast the field pointer. It must match
// the declared type in TOptionsRecord, or the wrong number of bytes is read or overwritten.
enum class TKind { U8, I16, U16, I32, Bool, Real, Text };

// Ties one settings key to one option field. The section for writing can differ from the one for
// reading.
struct TOptionKey {
  const char* Section;
  const char* WriteSection;  // null: same as Section
  const char* Key;
  TKind Kind;
  // A lambda without captures converts to this plain function pointer. It takes the record as an
  // argument, so the table holds no address of a particular application object.
  void* (*Field)(TOptionsRecord&);
  // When false, the key is still read from the file but WriteOptions leaves it out.
  bool Written;
};

// The field argument is pasted after "o.", so array elements such as ScdColors[3] work as well as
// plain members. Entries with a different write section or with Written false are spelled out by
// hand.
#define OPT(sec, key, kind, field) \
  { sec, nullptr, key, TKind::kind, [](TOptionsRecord& o) -> void* { return &o.field; }, true }

// A new option needs a line here and a default in SetDefaultOptions, because ReadOptions falls
// back on the value already in the field. AudioBlockSize and the font STYLE key are handled
// outside the table.
const TOptionKey kOptionKeys[] = {
    OPT("SEQ", "CTRLPRECISION", U8, CtrlPrecision),
    OPT("SEQ", "TEMPOPRECISION", U8, TempoPrecision),
    OPT("SEQ", "XZoomValue", U8, XZoomValue),
    OPT("SEQ", "YZoomValue", U8, YZoomValue),
    OPT("SEQ", "CtrlXZoomValue", U8, CtrlXZoomValue),
    OPT("SEQ", "CtrlYZoomValue", U8, CtrlYZoomValue),
    OPT("SEQ", "TempoXZoomValue", U8, TempoXZoomValue),
    OPT("SEQ", "TempoYZoomValue", U8, TempoYZoomValue),
    OPT("SEQ", "WaveXZoomValue", Real, WaveXZoomValue),
    OPT("SEQ", "WaveYZoomValue", Real, WaveYZoomValue),
    OPT("SEQ", "NSScrollBy", U8, NSScrollBy),
    OPT("SEQ", "CtrlScrollBy", U8, CtrlScrollBy),
    OPT("SEQ", "TempoScrollBy", U8, TempoScrollBy),
    OPT("SEQ", "Autosave", Bool, Autosave),
    OPT("SEQ", "AutoSaveTime", U16, AutoSaveTime),
    OPT("SEQ", "AutoSavePowerSafe", Bool, AutoSavePowerSafe),
    OPT("SEQ", "NumUndos", I16, NumUndos),
    OPT("SEQ", "TrackHeights", U8, TrackHeights),
    OPT("SEQ", "BarWidths", U8, BarWidths),
    OPT("SEQ", "RememberEditParams", Bool, RememberEditParams),
    OPT("CPU", "cpuDlgUpdatePeriod", I16, CpuDlgUpdatePeriod),
    OPT("CPU", "cpuKnownSpeed", I32, CpuKnownSpeed),
    OPT("CPU", "cpuUseKnownSpeed", Bool, CpuUseKnownSpeed),
    OPT("CPU", "cpuRunTimedTest", Bool, CpuRunTimedTest),
    OPT("SEQ", "xmidiadjust", Real, XMidiAdjust),
    OPT("FPU", "xNoErrMsg", Bool, XNoErrMsg),
    OPT("FPU", "xNoFPUException", Bool, XNoFPUException),
    OPT("GDI", "AllowDoubleBuffering", Bool, AllowDoubleBuffering),
    OPT("SCD", "GridSize", I32, GridSize),
    OPT("CPU", "CPUOverloadRatio", I32, CPUOverloadRatio),
    OPT("CPU", "MaxCPUOverloadedTime", I32, MaxCPUOverloadedTime),
    OPT("CPU", "CPUOverloadPercent", I32, CPUOverloadPercent),
    OPT("CPU", "CPUGuardEnabled", Bool, CPUGuardEnabled),
    OPT("CPU", "CPUOverloadsBeforeArming", I32, CPUOverloadsBeforeArming),
    OPT("SCD", "fKeepSCDOnTop", Bool, KeepSCDOnTop),
    OPT("SEQ", "xClearSynthOnNewSong", Bool, ClearSynthOnNewSong),
    OPT("SEQ", "xClearWTOnNewSong", Bool, ClearWTOnNewSong),
    OPT("SEQ", "xAlternateParamFonts", Bool, AlternateParamFonts),
    OPT("SEQ", "xAutoSavePrompt", Bool, AutoSavePrompt),
    OPT("GDI", "xAllowFade", Bool, AllowFade),
    OPT("GDI", "xFadeDirection", I32, FadeDirection),
    OPT("GDI", "xFadeNotes", Bool, FadeNotes),
    OPT("GDI", "xFadeNotesDirection", I32, FadeNotesDirection),
    OPT("GDI", "xDrawNotesBorder", Bool, DrawNotesBorder),
    OPT("APP", "xSoundStationQuickBar", Bool, SoundStationQuickBar),
    OPT("APP", "SHOWHINTS", Bool, ShowHints),
    OPT("VST", "SCANVSTDLLS", Bool, ScanVstDlls),
    OPT("APP", "fForceDirs", Bool, ForceDirs),
    {"App", "APP", "xSuspendOnLoad", TKind::Bool, [](TOptionsRecord& o) -> void* { return &o.SuspendOnLoad; }, true},
    OPT("SCD", "IOSIZE", I32, IOSize),
    OPT("VOICES", "fxOverrideVoiceCount", I16, OverrideVoiceCount),
    {"VST", nullptr, "XVSTPROCESSOPTS", TKind::Text, [](TOptionsRecord& o) -> void* { return &o.VstProcessOpts; },
     false},
    OPT("ASSOCIATE", "xATCMC", Bool, AtCmc),
    OPT("ASSOCIATE", "xATCMW", Bool, AtCmw),
    OPT("ASSOCIATE", "xATWBF", Bool, AtWbf),
    OPT("ASSOCIATE", "xATSCD", Bool, AtScd),
    OPT("ASSOCIATE", "xATWAV", Bool, AtWav),
    OPT("ASSOCIATE", "xATOTHER", Bool, AtOther),
    OPT("ASSOCIATE", "xATMID", Bool, AtMid),
    OPT("ASSOCIATE", "xATOGG", Bool, AtOgg),
    OPT("ASSOCIATE", "xATMP3", Bool, AtMp3),
    OPT("ASSOCIATE", "xATAIFF", Bool, AtAiff),
    OPT("ASSOCIATE", "xATAU", Bool, AtAu),
    OPT("ASSOCIATE", "xATSF2", Bool, AtSf2),
    OPT("WINDOW", "MDIMainWindows", Bool, MDIMainWindows),
    OPT("DEBUG", "DEBUGLOG", Bool, DebugLog),
    OPT("SCDCOLORS", "BKGND", I32, ScdColors[0]),
    OPT("SCDCOLORS", "FGND", I32, ScdColors[1]),
    OPT("SCDCOLORS", "WIRE", I32, ScdColors[2]),
    OPT("SCDCOLORS", "FBKWIRE", I32, ScdColors[3]),
    OPT("SCDCOLORS", "CRITICALWIRE", I32, ScdColors[4]),
    OPT("SCDCOLORS", "LIVEWIRE", I32, ScdColors[5]),
    OPT("SCDCOLORS", "SELECTED", I32, ScdColors[6]),
    OPT("SCDCOLORS", "UNSELECTED", I32, ScdColors[7]),
    OPT("SCDCOLORS", "SELECTEDTEXT", I32, ScdColors[8]),
    OPT("SCDCOLORS", "UNSELECTEDTEXT", I32, ScdColors[9]),
    OPT("SCDCOLORS", "IO", I32, ScdColors[10]),
    OPT("SCD", "SCDUSEWINDOWSCOLORS", Bool, ScdUseWindowsColors),
    OPT("SCDFONT", "NAME", Text, ScdFontName),
    OPT("SCDFONT", "COLOR", I32, ScdFontColor),
    OPT("SCDFONT", "SIZE", I32, ScdFontSize),
    OPT("XDIALOGS", "ChooseVstLeft", I32, ChooseVstLeft),
    OPT("XDIALOGS", "ChooseVstTop", I32, ChooseVstTop),
};
#undef OPT

// Row n holds preset n + 1, and the columns follow the ScdColors indexes: background, foreground,
// wire and so on, up to IO at 10. Values are in blue-green-red order, so the 0x0000FF in column 3
// of each row is pure red.
const int32_t kColorPresets[4][11] = {
    {0x949E61, 0xB0D0CF, 0xFFFFFF, 0x0000FF, 0xA65963, 0xB5DDB0, 0x988667, 0x256C13, 0xFDD0D1, 0xCCFDEB, 0},
    {0, 0xC0C0C0, 0x808080, 0x0000FF, 0xFFFFFF, 0xC0C0C0, 0xFF0000, 0x808000, 0xFFFFFF, 0xFFFFFF, 0},
    {0xF0E4FE, 0xFBCCD6, 0, 0x0000FF, 0xFF0000, 0x808000, 0xBF5C40, 0xCD8B32, 0xBCEFF8, 0xFFFFFF, 0},
    {0, 0xC0C0C0, 0xFFFFFF, 0x0000FF, 0x00FFFF, 0xFFFFFF, 0x000080, 0x808080, 0xFFFFFF, 0xFFFFFF, 0},
};

// System colours in the blue-green-red order; the top bit marks a system colour.
constexpr int32_t kClBtnFace = static_cast<int32_t>(0x8000000F);
// The literal is above the int32_t range, so the cast keeps the same bits as a negative number.
// Code that receives such a colour must test the top bit before treating it as blue, green and
// red.
constexpr int32_t kClBtnText = static_cast<int32_t>(0x80000012);
constexpr int32_t kClInactiveCaption = static_cast<int32_t>(0x80000003);
constexpr int32_t kClActiveCaption = static_cast<int32_t>(0x80000002);
constexpr int32_t kClCaptionText = static_cast<int32_t>(0x80000009);
constexpr int32_t kClInactiveCaptionText = static_cast<int32_t>(0x80000013);

// Nine significant digits are enough for a float to come back unchanged: 0.1f becomes
// "0.100000001", which TextToReal turns into the same float.
std::string RealToText(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// A real key whose text is no number keeps its default.
float TextToReal(const std::string& text, float def) {
  // Blanks and control characters are cut at both ends first, because the check below accepts a
  // text only when strtod consumes it completely.
  std::string t = text;
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.pop_back();
  size_t b = 0;
  while (b < t.size() && static_cast<unsigned char>(t[b]) <= ' ') ++b;
  t = t.substr(b);
  if (t.empty()) return def;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // "1.5x" stops before the end and gives the default. "inf" and "nan" do parse, so they are
  // refused by the finiteness test.
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return def;
  return static_cast<float>(v);
}

bool FolderExists(const std::string& f) { return !f.empty() && IsExistingFolder(f); }

// Adds the content of one folder to parent and calls itself for each subfolder, so a node's
// children are complete before the node is added. Subfolders come before library files at each
// level.
void AddPluginFolder(const std::string& folder, std::vector<TPluginMenuNode>& parent) {
  std::string f = folder;
  // This test must come before the slash is added: an empty name would turn into "/" and the whole
  // file system would be walked.
  if (f.empty()) return;
  if (f.back() != '/') f += '/';
  if (!IsExistingFolder(f)) return;
  std::vector<std::string> subs;
  ListSubFolders(subs, f);
  // Sorting makes the menu order independent of the order in which the folder listing returns
  // names.
  std::sort(subs.begin(), subs.end());
  for (const auto& s : subs) {
    TPluginMenuNode node;
    node.Caption = s;
    AddPluginFolder(f + s, node.Children);
    // A folder is kept only if something was found below it. With a/b/x.so and an empty a/c, the
    // node for a contains b but not c.
    if (!node.Children.empty()) parent.push_back(std::move(node));
  }
  std::vector<std::string> files;
  ForEachLineOfFile(files, f + "*.so");
  std::sort(files.begin(), files.end());
  for (const auto& name : files) {
    // The pattern can also match a folder whose name ends in ".so". Such a folder has been handled
    // by the loop above and must not appear as a library too.
    if (ExtensionOf(name) != "so" || IsExistingFolder(f + name)) continue;
    TPluginMenuNode node;
    node.Caption = ExtractFolderOf(name);
    node.Path = f + name;
    node.Marker = 3;
    parent.push_back(std::move(node));
  }
}

}  // namespace

// Hands out the record itself, so a subsystem installs a hook by assigning to its member. The
// hooks are tested for null at each use and can be set in any order, but those used by ReadOptions
// must be in place before Initialize.
TApplicationHooks& ApplicationHooks() { return g_appHooks; }

// Milliseconds from the monotonic clock, so differences stay correct when the wall clock is
// changed. 5 s and 250000000 ns give 5250. The value is no calendar time.
uint64_t GetTickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Has to run before ApplicationStartTickCount is used, which otherwise answers 0.
void InitApplicationUnit() { g_startTickCount = GetTickCount64(); }
uint64_t ApplicationStartTickCount() { return g_startTickCount; }

std::string SettingsWarningText(const std::string& fileName, int badLines, bool keptCopy) {
  std::string text = "The settings file " + fileName + " has " + std::to_string(badLines) +
                     " unreadable line(s). They were ignored and the affected settings use their defaults.";
  if (keptCopy) text += " A copy of the damaged file was kept as " + fileName + ".bad.";
  return text;
}

// The steps depend on each other: paths come before the data folders are used, and the settings
// file is opened before WriteDefaultPaths writes into it. The saved options are not read here;
// until Initialize runs, Options holds defaults.
TCustomDeltaApplication::TCustomDeltaApplication() {
  SeedRandomInRange(static_cast<uint32_t>(GetTickCount64()));
  // The destructor hides the progress display when the constructor ends, also when a later step
  // throws.
  struct TProgressGuard {
    TProgressGuard() { Ui().ShowProgress(0, "Working", "Creating Application", "", 0); }
    ~TProgressGuard() { Ui().HideProgress(); }
  } progress;
  EnvelopeTools = std::make_unique<TEnvToolsFile>();
  OnStartupProgress = nullptr;
  CreateGlobalPaths();
  const TDataFolders& d = DataFolders();
  // Without a System folder the settings file is not opened here, and the start continues on
  // defaults.
  if (FolderExists(d.SystemFolder)) {
    std::string file = d.SystemFolder + kGlobalSettingsFileName;
    OpenGlobalIni(file);
    SettingsBadLines = GlobalIniBadLineCount();
    if (SettingsBadLines > 0) {
      // The next write drops the unreadable lines: keep the damaged file for the user.
      std::string data;
      // The conditions run from left to right: a batch run writes nothing, and a copy is tried
      // only after the damaged file was read. The warning mentions the copy only when all three
      // succeeded.
      bool kept = !IsBatchRun() && ReadWholeFile(file, data) && TryWriteFileSafely(file + ".bad", data);
      Ui().ShowInfoMessage(SettingsWarningText(file, SettingsBadLines, kept));
    }
  }
  VstInfoFileName = d.SystemFolder.empty() ? "" : d.SystemFolder + "DSVSTINFO.INI";
  // Tested before the TIniFile is made, so the flag describes the file as this run found it. An
  // empty name, from a missing System folder, also counts as new.
  VstInfoFileIsNew = VstInfoFileName.empty() || ::access(VstInfoFileName.c_str(), F_OK) != 0;
  VstInfoFile = std::make_unique<TIniFile>(VstInfoFileName);
  // A new program folder gets the background settings and picture first.
  if (!IsBatchRun()) SeedProgramFolder(d.SystemFolder);
  // Must follow the seeding above, so that a new folder's picture is already there when Load looks
  // for it.
  BackgroundImages = std::make_unique<TAudioImages>(d.SystemFolder);
  BackgroundImages->Load();
  // Instrument definitions and the port map belong to their own units, which load them when they are built.
  VersionText = "3.03";
  RecreateGlobalColors().SetDefaults();
  // Also fills Options with defaults, so the fields have usable values before Initialize reads the
  // file.
  WriteDefaultPaths();
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full definitions.
TCustomDeltaApplication::~TCustomDeltaApplication() = default;

TDeltaColors* TCustomDeltaApplication::GetColors() const { return GlobalColors(); }

// The base constructor has finished by now, so folders and settings are ready. GlobalApp is still
// null while this runs, so code called from here cannot reach the object through it.
TDeltaApplication::TDeltaApplication() {
  struct TProgressGuard {
    TProgressGuard() { Ui().ShowProgress(0, "Loading", "Loading", "", 0); }
    ~TProgressGuard() { Ui().HideProgress(); }
  } progress;
  CheckCodecLibraries();
  OtherInstanceRunning = g_applicationLock.Join("Zarvo Application running<>", nullptr);
  SetupWaveWorkFolders();
}

TDeltaApplication::~TDeltaApplication() { g_applicationLock.Leave(nullptr); }

TDeltaApplication* CreateApplicationObject() {
  // Later calls return the existing object. The pointer is assigned only after the constructor has
  // returned.
  if (!GlobalApp) GlobalApp = new TDeltaApplication();
  // The undo depth is looked up at each request, so a changed NumUndos takes effect without
  // registering again. Once the object is freed and the pointer is null, the answer is 0.
  SetUndoDepthSource([]() -> int32_t { return GlobalApp ? GlobalApp->Options.NumUndos : 0; });
  return GlobalApp;
}

// Clearing the pointer makes a second call harmless and lets CreateApplicationObject build a new
// object later.
void FreeApplicationObject() {
  delete GlobalApp;
  GlobalApp = nullptr;
}

// These values are also the fallbacks of ReadOptions: a key absent from the file keeps what is set
// here. Only memory is changed.
void TCustomDeltaApplication::SetDefaultOptions() {
  TOptionsRecord& o = Options;
  o.CtrlPrecision = 4;
  o.TempoPrecision = 4;
  o.XZoomValue = 2;
  o.YZoomValue = 11;
  o.CtrlXZoomValue = 2;
  o.CtrlYZoomValue = 11;
  o.TempoXZoomValue = 2;
  o.TempoYZoomValue = 3;
  o.WaveXZoomValue = 1.0f;
  o.WaveYZoomValue = 1.0f;
  o.NSScrollBy = 4;
  o.CtrlScrollBy = 4;
  o.TempoScrollBy = 4;
  o.Autosave = false;
  o.AutoSaveTime = 7;
  o.AutoSavePowerSafe = false;
  o.NumUndos = 50;
  o.TrackHeights = 18;
  o.BarWidths = 18;
  o.RememberEditParams = true;
  o.CpuDlgUpdatePeriod = 250;
  o.CpuKnownSpeed = 1000;
  o.CpuUseKnownSpeed = false;
  o.CpuRunTimedTest = false;
  o.XMidiAdjust = 0.0f;
  o.XNoErrMsg = false;
  o.XNoFPUException = true;
  o.AllowDoubleBuffering = true;
  o.GridSize = 4;
  o.CPUOverloadRatio = 1500;
  o.MaxCPUOverloadedTime = 1000;
  o.CPUOverloadPercent = 90;
  o.CPUGuardEnabled = true;
  o.CPUOverloadsBeforeArming = 20;
  o.KeepSCDOnTop = true;
  o.ClearSynthOnNewSong = true;
  o.ClearWTOnNewSong = true;
  o.AlternateParamFonts = false;
  o.AutoSavePrompt = true;
  o.AllowFade = true;
  o.FadeDirection = 0;
  o.FadeNotes = false;
  o.FadeNotesDirection = 0;
  o.DrawNotesBorder = true;
  o.SoundStationQuickBar = true;
  o.ShowHints = true;
  o.ScanVstDlls = false;
  o.ForceDirs = true;
  o.SuspendOnLoad = true;
  o.IOSize = 8;
  o.OverrideVoiceCount = -1;
  o.VstProcessOpts = "0100010010";
  o.AtCmc = o.AtCmw = o.AtWbf = o.AtScd = true;
  o.AtWav = o.AtOther = o.AtMid = o.AtOgg = o.AtMp3 = o.AtAiff = o.AtAu = o.AtSf2 = false;
  o.MDIMainWindows = true;
  o.DebugLog = false;
  // Sets the designer colours, the font fields and ScdUseWindowsColors in one call, which is why
  // those have no lines of their own here.
  SetDesignerColorPreset4();
  o.ChooseVstLeft = -10000;
  o.ChooseVstTop = -10000;
  o.AudioBlockSize = 1;
}

// Resets Options even when nothing can be written, so a caller that wants the saved options must
// call ReadOptions afterwards. Initialize keeps that order.
void TCustomDeltaApplication::WriteDefaultPaths() {
  SetDefaultOptions();
  if (!GlobalIniIsOpen() || IsBatchRun()) return;
  // The names below are appended without a separator, so the data root has to end in "/".
  const std::string& r = DataFolders().DataRoot;
  WriteGlobalString("PLEASE NOTE", "THESE SETTINGS", "Can be modified by hand, but it is better to delete this file ,");
  WriteGlobalString("PLEASE NOTE", "AND RESTART", "the application . This will reset everything to default state .");
  WriteGlobalString("PATHS", "PROJECTPATH", r + "Projects");
  WriteGlobalString("PATHS", "SYNTHCONFIGPATH", r + "SynthConfig");
  WriteGlobalString("PATHS", "SAMPLERCONFIGPATH", r + "SamplerConfig");
  WriteGlobalString("PATHS", "MIDIPATH", r + "Midi");
  WriteGlobalString("PATHS", "WAVEPATH", r + "Waves");
  WriteGlobalString("PATHS", "SAMPLERPATH", r + "SamplerBanks");
}

// Besides the colours this sets the font and turns the system colours off. The other presets rely
// on it for that and then replace only the eleven colours.
void TCustomDeltaApplication::SetDesignerColorPreset1() {
  std::copy(std::begin(kColorPresets[0]), std::end(kColorPresets[0]), Options.ScdColors);
  Options.ScdUseWindowsColors = false;
  Options.ScdFontName = "Arial";
  Options.ScdFontSize = 8;
  Options.ScdFontColor = 0;
}
void TCustomDeltaApplication::SetDesignerColorPreset2() {
  // Has to come first, since it fills ScdColors with its own row; called after the copy, it would
  // undo this preset.
  SetDesignerColorPreset1();
  std::copy(std::begin(kColorPresets[1]), std::end(kColorPresets[1]), Options.ScdColors);
}
void TCustomDeltaApplication::SetDesignerColorPreset3() {
  SetDesignerColorPreset1();
  std::copy(std::begin(kColorPresets[2]), std::end(kColorPresets[2]), Options.ScdColors);
}
void TCustomDeltaApplication::SetDesignerColorPreset4() {
  SetDesignerColorPreset1();
  std::copy(std::begin(kColorPresets[3]), std::end(kColorPresets[3]), Options.ScdColors);
}

// Starts from defaults, then overlays what the file holds, so unsaved changes in Options are lost.
// The trace log, keyboard map and display hook follow the loop because they depend on the loaded
// values or complete the same load.
void TCustomDeltaApplication::ReadOptions() {
  SetDefaultOptions();
  for (const auto& k : kOptionKeys) {
    // The field holds its default at this point, and each case passes that value on as the
    // fallback for a missing key.
    void* f = k.Field(Options);
    switch (k.Kind) {
      // The cast keeps the low eight bits, so 300 in the file is read as 44.
      case TKind::U8:
        *static_cast<uint8_t*>(f) = static_cast<uint8_t>(ReadGlobalInt(k.Section, k.Key, *static_cast<uint8_t*>(f)));
        break;
      case TKind::I16:
        *static_cast<int16_t*>(f) = static_cast<int16_t>(ReadGlobalInt(k.Section, k.Key, *static_cast<int16_t*>(f)));
        break;
      case TKind::U16:
        *static_cast<uint16_t*>(f) =
            static_cast<uint16_t>(ReadGlobalInt(k.Section, k.Key, *static_cast<uint16_t*>(f)));
        break;
      case TKind::I32:
        *static_cast<int32_t*>(f) = ReadGlobalInt(k.Section, k.Key, *static_cast<int32_t*>(f));
        break;
      case TKind::Bool:
        *static_cast<bool*>(f) = ReadGlobalBool(k.Section, k.Key, *static_cast<bool*>(f));
        break;
      // Reals are kept as text. A missing key returns the default's own text, which converts back
      // to the same float, and text that is no number also leaves the default.
      case TKind::Real: {
        float* v = static_cast<float*>(f);
        *v = TextToReal(ReadGlobalString(k.Section, k.Key, RealToText(*v)), *v);
        break;
      }
      case TKind::Text:
        *static_cast<std::string*>(f) = ReadGlobalString(k.Section, k.Key, *static_cast<std::string*>(f));
        break;
    }
  }
  Options.AudioBlockSize = 1;  // never read: 1 at every start
  SetTraceLogEnabled(Options.DebugLog);
  if (g_appHooks.LoadKeyboardMap && !DataFolders().SystemFolder.empty())
    g_appHooks.LoadKeyboardMap(DataFolders().SystemFolder + "DSKEYBOARDMAP.KBM");
  ApplyDisplayOptions();
}

// The counterpart of ReadOptions. The keyboard map is saved before the settings file is checked,
// so it is kept even when that file is not open.
void TCustomDeltaApplication::WriteOptions() {
  if (IsBatchRun()) return;
  if (g_appHooks.SaveKeyboardMap && !DataFolders().SystemFolder.empty())
    g_appHooks.SaveKeyboardMap(DataFolders().SystemFolder + "DSKEYBOARDMAP.KBM");
  TIniFile* ini = GlobalIni();
  if (!ini) return;
  for (const auto& k : kOptionKeys) {
    if (!k.Written) continue;
    // Falls back to the reading section; xSuspendOnLoad is the entry that names its own.
    const char* sec = k.WriteSection ? k.WriteSection : k.Section;
    void* f = k.Field(Options);
    switch (k.Kind) {
      case TKind::U8: ini->WriteInteger(sec, k.Key, *static_cast<uint8_t*>(f)); break;
      case TKind::I16: ini->WriteInteger(sec, k.Key, *static_cast<int16_t*>(f)); break;
      case TKind::U16: ini->WriteInteger(sec, k.Key, *static_cast<uint16_t*>(f)); break;
      case TKind::I32: ini->WriteInteger(sec, k.Key, *static_cast<int32_t*>(f)); break;
      case TKind::Bool: ini->WriteBool(sec, k.Key, *static_cast<bool*>(f)); break;
      case TKind::Real: ini->WriteString(sec, k.Key, RealToText(*static_cast<float*>(f))); break;
      // At most 255 bytes of a text are stored, so a longer one comes back shortened at the next
      // start.
      case TKind::Text: ini->WriteString(sec, k.Key, static_cast<std::string*>(f)->substr(0, 255)); break;
    }
  }
  // A fixed value with no field in Options, which is why it is not in the table.
  ini->WriteInteger("SCDFONT", "STYLE", 0);
  ini->WriteInteger("AUDIOX", "AudioBlockSize", Options.AudioBlockSize);
  // Saving once after the loop covers all the keys set above.
  SaveGlobalIni();
}

// Reads go straight to the global settings, in batch runs too.
std::string TCustomDeltaApplication::ReadString(const std::string& s, const std::string& k, const std::string& d) {
  return ReadGlobalString(s, k, d);
}
// Like the two other write calls below, this silently does nothing in a batch run, and the caller
// is not told.
void TCustomDeltaApplication::WriteString(const std::string& s, const std::string& k, const std::string& v) {
  if (!IsBatchRun()) WriteGlobalString(s, k, v);
}
bool TCustomDeltaApplication::ReadBool(const std::string& s, const std::string& k, bool d) {
  return ReadGlobalBool(s, k, d);
}
void TCustomDeltaApplication::WriteBool(const std::string& s, const std::string& k, bool v) {
  if (!IsBatchRun()) WriteGlobalBool(s, k, v);
}
int TCustomDeltaApplication::ReadInteger(const std::string& s, const std::string& k, int d) {
  return ReadGlobalInt(s, k, d);
}
void TCustomDeltaApplication::WriteInteger(const std::string& s, const std::string& k, int v) {
  if (!IsBatchRun()) WriteGlobalInt(s, k, v);
}

void TCustomDeltaApplication::Log(const std::string& text) { TraceLog(text); }

// The callback is empty after construction. It must be set before Initialize to receive the steps
// from 40 to 70 percent.
void TCustomDeltaApplication::ReportProgress(int percent, const std::string& text) {
  if (OnStartupProgress) OnStartupProgress(percent, text);
}

// Out-of-range sizes are moved to the nearest limit: 0 becomes 1 and 250 becomes 100.
void TCustomDeltaApplication::SetGridSize(int n) { Options.GridSize = std::clamp(n, 1, 100); }

void TCustomDeltaApplication::AskGridSize() {
  std::string text = std::to_string(Options.GridSize);
  // Cancelling leaves the grid size as it was, and so does an entry that is no number. Numbers
  // outside the range are limited by SetGridSize.
  if (!Ui().InputQuery("Gridsize", "Enter new gridsize...", text)) return;
  int v;
  if (TryParseInt(text, v)) SetGridSize(v);
}

// A lower limit of 1 keeps zero and negative values out of this and the next two settings; the
// percentage may be 0 and ends at 100.
void TCustomDeltaApplication::SetCPUOverloadRatio(int n) { Options.CPUOverloadRatio = std::max(n, 1); }
void TCustomDeltaApplication::SetMaxCPUOverloadedTime(int n) { Options.MaxCPUOverloadedTime = std::max(n, 1); }
void TCustomDeltaApplication::SetCPUOverloadsBeforeArming(int n) { Options.CPUOverloadsBeforeArming = std::max(n, 1); }
void TCustomDeltaApplication::SetCPUOverloadPercent(int n) { Options.CPUOverloadPercent = std::clamp(n, 0, 100); }

// The parameter is a reference to an array of exactly eleven, so the compiler refuses any other
// length.
void TCustomDeltaApplication::GetWindowColors(int32_t (&c)[11]) const {
  if (!Options.ScdUseWindowsColors) {
    std::copy(std::begin(Options.ScdColors), std::end(Options.ScdColors), c);
    return;
  }
  // Uses the same index order as ScdColors. Entries 3 and 4, the feedback and critical wires, stay
  // plain red and blue; the others are marked system colours that the caller still has to resolve.
  const int32_t sys[11] = {kClBtnFace,       kClBtnFace,      kClBtnText,     0x0000FF,
                           0xFF0000,         kClBtnText,      kClInactiveCaption, kClActiveCaption,
                           kClCaptionText,   kClInactiveCaptionText, kClBtnText};
  std::copy(std::begin(sys), std::end(sys), c);
}

// The leading "::" selects the global function. Without it this method would call itself without
// end; the same holds for LeaveAudioLock and MaskFPUExceptions.
void TCustomDeltaApplication::EnterAudioLock() { ::EnterAudioLock(); }
void TCustomDeltaApplication::LeaveAudioLock() { ::LeaveAudioLock(); }

// Answers true whether or not the engine was paused. The option is tested again in
// ResumeAfterLoad, so it must not change between the two calls if each pause is to get its resume.
bool TCustomDeltaApplication::SuspendForLoad() {
  if (Options.SuspendOnLoad && g_appHooks.EnginePause) g_appHooks.EnginePause();
  return true;
}

bool TCustomDeltaApplication::ResumeAfterLoad() {
  if (Options.SuspendOnLoad && g_appHooks.EngineResume) g_appHooks.EngineResume();
  return true;
}

void TCustomDeltaApplication::MaskFPUExceptions() { ::MaskFPUExceptions(); }

void TCustomDeltaApplication::ApplyDisplayOptions() {
  if (g_appHooks.ApplyDisplayOptions) g_appHooks.ApplyDisplayOptions(Options);
}

// Scans the disk anew at each call. The content of each search folder goes directly to the top
// level, in the order of the path list, without a node for the search folder itself.
std::vector<TPluginMenuNode> TCustomDeltaApplication::BuildPluginFileTree() const {
  std::vector<TPluginMenuNode> root;
  if (TPaths* paths = GlobalPaths())
    for (const auto& folder : *paths->GetList(pkVst)) {
      // Works on a copy, so the stored path list keeps its text. An entry of blanks only becomes
      // empty and is skipped by AddPluginFolder.
      std::string f = folder;
      while (!f.empty() && static_cast<unsigned char>(f.back()) <= ' ') f.pop_back();
      AddPluginFolder(f, root);
    }
  return root;
}

// Reading also resets the marker, so only the first call in a run sees what the previous run left.
bool TCustomDeltaApplication::ReadSessionMarker() {
  const std::string& sys = DataFolders().SystemFolder;
  std::string file = sys + "session.prev";
  bool result = false;
  std::string data;
  if (!sys.empty() && ReadWholeFile(file, data)) {
    // Only the first eight bytes count, so a trailing line break does no harm. "SESSION1" gives
    // true, and so does other content, even an empty file; a missing file gives false.
    result = data.substr(0, 8) != "SESSION0";
  } else if (!sys.empty() && ::access((sys + VersionText).c_str(), F_OK) == 0) {
    // Only after a first run: on a fresh program folder the marker cannot exist yet.
    Ui().ShowInfoMessage("DbgMsg:  " + file + "\r\rZarvo failed to load this file !");
  }
  // From here on the file says "SESSION0", and the next start reads false unless
  // WriteSessionMarker(true) is called before this run ends.
  WriteSessionMarker(false);
  return result;
}

void TCustomDeltaApplication::WriteSessionMarker(bool flag) {
  const std::string& sys = DataFolders().SystemFolder;
  // The folder is not created here: without one, nothing is written. In batch runs the marker of
  // the last normal run stays untouched.
  if (sys.empty() || !IsExistingFolder(sys) || IsBatchRun()) return;
  TryWriteFileSafely(sys + "session.prev", flag ? "SESSION1" : "SESSION0");
}

void TCustomDeltaApplication::Initialize() {
  StartTickCount = GetTickCount64();
  struct TProgressGuard {
    TProgressGuard() { Ui().ShowProgress(0, "Initialize", "Initializing", "", 0); }
    ~TProgressGuard() { Ui().HideProgress(); }
  } progress;
  // Must come before the version file is written below. ReadSessionMarker takes that file as proof
  // of an earlier run, and would otherwise report a missing marker on a fresh folder.
  LastSessionClosed = ReadSessionMarker();
  ReportProgress(40, "Reading config");
  const TDataFolders& d = DataFolders();
  if (!d.SystemFolder.empty() && IsExistingFolder(d.SystemFolder) && !IsBatchRun()) {
    // The file is named after VersionText, here "3.03", so a changed version text also counts as a
    // first start. Only its existence is tested here, not its content.
    std::string marker = d.SystemFolder + VersionText;
    if (::access(marker.c_str(), F_OK) != 0) {
      TryWriteFileSafely(marker, "5170629018736604-lpqzamcv-tag817");
      WriteDefaultPaths();
      FirstStart = true;
    }
  }
  // Comes after WriteDefaultPaths, which resets Options, and before the ForceDirs test, which
  // needs the loaded value.
  ReadOptions();
  ReportProgress(50, "Got config and defaults");
  ReportProgress(60, "Checked CPU");
  // Runs before the search paths are filled, so that media folders made here can be found by the
  // AddExistingFolder calls below.
  if (Options.ForceDirs && FolderExists(d.DataRoot)) ForceMediaFolders();
  // Make the designer and plug-in folders known to the search paths.
  if (TPaths* paths = GlobalPaths()) {
    const std::string& r = d.DataRoot;
    for (const char* f : {"Synth/Designs/Instr", "Synth/Designs/Instr/Drums", "Synth/Designs/Instr/FM",
                          "Synth/Designs/Instr/Organs", "Synth/Designs/Instr/Other",
                          "Synth/Designs/Instr/Physical Models", "Synth/Designs/Instr/Synths"})
      paths->AddExistingFolder(pkScdInstr, r + f);
    for (const char* f : {"Synth/Designs/FX", "Synth/Designs/FX/Chorus", "Synth/Designs/FX/Delay",
                          "Synth/Designs/FX/Dynamics", "Synth/Designs/FX/Filter", "Synth/Designs/FX/Multi",
                          "Synth/Designs/FX/Other", "Synth/Designs/FX/Pan", "Synth/Designs/FX/Reverb",
                          "Synth/Designs/FX/Shaping"})
      paths->AddExistingFolder(pkScdFx, r + f);
    // A new program folder looks for plug-ins where Linux keeps them, then in its own folder.
    if (FirstStart)
      for (std::string folder : VstPathList()) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // Trailing slashes were removed, so "/usr/lib/vst/" is added as "/usr/lib/vst". The length
        // test keeps a lone "/" from becoming empty.
        paths->AddExistingFolder(pkVst, folder);
      }
    // Added at every start, not just the first, and after the system folders.
    paths->AddExistingFolder(pkVst, r + "Plugins");
    paths->AddExistingFolder(pkSamplerBank, r + "SamplerBanks");
    paths->AddExistingFolder(pkAudioFile, r + "Waves");
    // A batch run uses the added folders in memory but leaves the saved lists as they are.
    if (!IsBatchRun()) paths->SaveAll();
  }
  ReportProgress(70, "Checked paths");
}
