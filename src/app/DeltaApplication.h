#pragma once
// The application object: program-wide options, the trace log, the state kept
// between runs and a few shared objects. One instance, GlobalApp, created by
// the start-up of the main window (or of the headless driver).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAudioImages;
class TDeltaColors;
class TEnvToolsFile;
class TIniFile;
class TSequencer;
class TSynth;

// The option fields; every one is a key of the global settings file.
struct TOptionsRecord {
  uint8_t CtrlPrecision, TempoPrecision, XZoomValue, YZoomValue, CtrlXZoomValue, CtrlYZoomValue, TempoXZoomValue,
      TempoYZoomValue;
  float WaveXZoomValue, WaveYZoomValue;
  uint8_t NSScrollBy, CtrlScrollBy, TempoScrollBy;
  bool Autosave;
  uint16_t AutoSaveTime;
  bool AutoSavePowerSafe;
  int16_t NumUndos;
  uint8_t TrackHeights, BarWidths;
  bool RememberEditParams;
  int16_t CpuDlgUpdatePeriod;
  int32_t CpuKnownSpeed;
  bool CpuUseKnownSpeed, CpuRunTimedTest;
  float XMidiAdjust;
  bool XNoErrMsg, XNoFPUException, AllowDoubleBuffering;
  int32_t GridSize;
  int32_t CPUOverloadRatio, MaxCPUOverloadedTime, CPUOverloadPercent;
  bool CPUGuardEnabled;
  int32_t CPUOverloadsBeforeArming;
  bool KeepSCDOnTop, ClearSynthOnNewSong, ClearWTOnNewSong, AlternateParamFonts, AutoSavePrompt, AllowFade;
  int32_t FadeDirection;
  bool FadeNotes;
  int32_t FadeNotesDirection;
  bool DrawNotesBorder, SoundStationQuickBar, ShowHints, ScanVstDlls, ForceDirs, SuspendOnLoad;
  int32_t IOSize;
  int16_t OverrideVoiceCount;
  std::string VstProcessOpts;
  bool AtCmc, AtCmw, AtWbf, AtScd, AtWav, AtOther, AtMid, AtOgg, AtMp3, AtAiff, AtAu, AtSf2;
  bool MDIMainWindows, DebugLog;
  int32_t ScdColors[11];
  bool ScdUseWindowsColors;
  std::string ScdFontName;
  int32_t ScdFontColor, ScdFontSize;
  int32_t ChooseVstLeft, ChooseVstTop;
  int32_t AudioBlockSize;
};

// One entry of the plug-in file menu: a folder with its entries, or a library file.
struct TPluginMenuNode {
  std::string Caption;
  std::string Path;  // the library's full path; empty for a folder
  int Marker = 0;    // 3 for a library
  std::vector<TPluginMenuNode> Children;
};

class TCustomXSApplication {
 public:
  virtual ~TCustomXSApplication() = default;
};
class TXSApplication : public TCustomXSApplication {};

class TCustomDeltaApplication : public TXSApplication {
 public:
  TCustomDeltaApplication();
  ~TCustomDeltaApplication() override;

  void Initialize();
  void ReadOptions();
  void WriteOptions();
  void SaveOptions() { WriteOptions(); }
  void SetDefaultOptions();
  void WriteDefaultPaths();
  void SetDesignerColorPreset1();
  void SetDesignerColorPreset2();
  void SetDesignerColorPreset3();
  void SetDesignerColorPreset4();

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def);
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool ReadBool(const std::string& section, const std::string& key, bool def);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  int ReadInteger(const std::string& section, const std::string& key, int def);
  void WriteInteger(const std::string& section, const std::string& key, int value);

  void Log(const std::string& text);
  void ReportProgress(int percent, const std::string& text);
  std::function<void(int percent, const std::string& text)> OnStartupProgress;

  void SetGridSize(int n);
  void AskGridSize();
  void SetCPUOverloadRatio(int n);
  void SetMaxCPUOverloadedTime(int n);
  void SetCPUOverloadsBeforeArming(int n);
  void SetCPUOverloadPercent(int n);
  // The eleven designer colours (or the system colours when so set).
  void GetWindowColors(int32_t (&colours)[11]) const;
  void SetUseSystemColors(bool flag) { Options.ScdUseWindowsColors = flag; }

  void EnterAudioLock();
  void LeaveAudioLock();
  bool SuspendForLoad();
  bool ResumeAfterLoad();
  void MaskFPUExceptions();
  void ApplyDisplayOptions();
  // The VST search folders' subfolders and ".so" libraries as a menu tree.
  std::vector<TPluginMenuNode> BuildPluginFileTree() const;

  bool ReadSessionMarker();
  void WriteSessionMarker(bool flag);

  TOptionsRecord Options{};
  std::string VersionText;
  bool LastSessionClosed = false;
  // This start made the program folder (its VST folders are scanned once the window is up).
  bool FirstStart = false;
  bool RememberLayout = true;
  uint64_t StartTickCount = 0;
  std::string VstInfoFileName;
  bool VstInfoFileIsNew = false;
  std::unique_ptr<TIniFile> VstInfoFile;
  // The background picture settings and the envelope tools, made at construction.
  std::unique_ptr<TAudioImages> BackgroundImages;
  std::unique_ptr<TEnvToolsFile> EnvelopeTools;
  // The global colour scheme.
  TDeltaColors* GetColors() const;
  // Links given by the main window.
  TSequencer* Sequencer = nullptr;
  TSynth* Synth = nullptr;
  // Set when the settings file had unreadable lines (the start-up warns once).
  int SettingsBadLines = 0;
};

class TDeltaApplication : public TCustomDeltaApplication {
 public:
  TDeltaApplication();
  ~TDeltaApplication() override;
  bool OtherInstanceRunning = false;
};

extern TDeltaApplication* GlobalApp;
// Creates GlobalApp (when absent) and answers it.
TDeltaApplication* CreateApplicationObject();
// Frees GlobalApp at the very end of the run.
void FreeApplicationObject();

// Start-up step: records the start time; shut-down has nothing to undo.
void InitApplicationUnit();
uint64_t ApplicationStartTickCount();
uint64_t GetTickCount64();

// The warning shown when the settings file had unreadable lines.
std::string SettingsWarningText(const std::string& fileName, int badLines, bool keptCopy);

// Hooks of subsystems that live elsewhere.
struct TApplicationHooks {
  void (*LoadKeyboardMap)(const std::string& file) = nullptr;
  void (*SaveKeyboardMap)(const std::string& file) = nullptr;
  void (*ApplyDisplayOptions)(const TOptionsRecord& options) = nullptr;
  void (*EnginePause)() = nullptr;
  void (*EngineResume)() = nullptr;
};
TApplicationHooks& ApplicationHooks();
