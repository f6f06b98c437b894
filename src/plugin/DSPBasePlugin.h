#pragma once
// TDSPBasePlugin: the base of every plug-in of the rack (built-in cards, the
// VST host card, the card that runs a design). It owns the parameter table
// (shared per kind through the registry), the values stored normalised 0..1
// in programs and in a global row, the program table, the controller map and
// the MIDI controller state, the plug-in's identity, the suspend/resume
// protocol and the hand-off of refresh requests to the GUI thread.
//
// Threads: made, declared and freed on the GUI thread. The audio thread calls
// BeginProcess, EndProcess, CtrlChanged and the value routines inside the
// rack's pass, under the audio lock; GUI edits of values of other programs,
// of the program table or of the controller map take the lock first.
// Every value routine checks its indices: a getter answers 0 and a setter
// does nothing for an index outside the tables, and a NaN never becomes a
// stored value.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "plugin/ParamCtrlMap.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamsInfoManager.h"
#include "plugin/ProgramImage.h"
#include "song/MidiHelpers.h"
#include "song/RackLinks.h"

struct TDSPPluginProgram {
  std::string Name;
  std::vector<float> Values;  // normalised 0..1, one per parameter
};

struct TParamXInfo {
  float Value = 0.0f;  // normalised value of a global parameter
  int16_t Cc = -1, Rpn = -1, Nrpn = -1;  // mapped controller numbers for display
  void* Control = nullptr;               // the editor control bound to it
};

// Program-wide options of every plug-in (section "INTERNALPLUGS").
struct TPluginOptions {
  int32_t ResetCCXMode = 1;   // 1 before a program change, 2 after, 3 never
  int32_t TempoSyncOpt = 2;
  int32_t ProcModRes = 1;
  int32_t SpGuiTheme = 100;
};
TPluginOptions& PluginOptions();

// The help file plug-ins start with: data root + "help/Zarvo.chm" once
// InitPluginHelpFile (a start-up slot) has run; empty before.
const std::string& PluginHelpFile();
// Start-up slot: sets the help file when the data root exists and creates its folder.
void InitPluginHelpFile();

class TMenuModel;

class TDSPBasePlugin : public TDSPBaseControl, public TParamCtrlMapOwner {
 public:
  TDSPBasePlugin();
  ~TDSPBasePlugin() override;

  // ---- identity ----
  void SetUniqueId(char a, char b, char c, char d);
  virtual void UpdateIdText();
  virtual std::string GetName() const { return TableKey; }
  virtual std::string GetDisplayName() const { return DisplayName; }
  virtual const char* ClassName() const { return "TDSPBasePlugin"; }

  // ---- parameter table ----
  void SetParameterCount(int32_t count);
  // Acquires (count > 0) or releases (0) the shared table of the table key.
  virtual void SetParamInfoCount(int32_t count);
  int32_t ParamCount() const { return ParameterCount; }
  int32_t ParamInfoCount() const { return ParameterInfoCount; }
  // True when i has both a descriptor and a value slot.
  bool IsParamIndex(int32_t i) const { return i >= 0 && i < ParameterCount && i < ParameterInfoCount; }
  // i must satisfy IsParamIndex.
  TParamDescriptor& Descriptor(int32_t i) { return TableItem->Table[static_cast<size_t>(i)]; }
  const TParamDescriptor& Descriptor(int32_t i) const { return TableItem->Table[static_cast<size_t>(i)]; }
  const TParamsInfoManItem* SharedTable() const { return TableItem; }
  virtual void LoadDefaults();

  // ---- values ----
  virtual float GetParamValue(int32_t i);
  virtual int32_t GetParamInt(int32_t i);
  virtual float GetParamNormalized(int32_t i);
  virtual int32_t GetParamKind(int32_t i);
  virtual void SetParamValue(int32_t i, double x);
  virtual void SetParamValueAutomated(int32_t i, double x) { SetParamValue(i, x); }
  virtual void SetParamNormalized(int32_t i, double x);
  void SetProgramParamValue(int32_t program, int32_t i, double x);
  float GetProgramParamNormalized(int32_t program, int32_t i);
  int32_t GetProgramParamInt(int32_t program, int32_t i);
  void AddToProgramParam(int32_t program, int32_t i, int32_t delta);
  // Milliseconds of valueParam (times the tempo factor when syncParam is 1) in samples.
  int32_t ParamMsToSamples(int32_t valueParam, int32_t syncParam);
  virtual void CtrlChanged(int32_t index) { (void)index; }
  virtual void RefreshParamDisplay(int32_t index, bool now) { (void)index; (void)now; }

  // ---- programs ----
  // Selects a program (applied at the next block); an index outside the table does nothing.
  virtual void SetProgram(int32_t index);
  void ReloadProgram() { SetProgram(CurrentProgram); }
  // Sizes the program table to ProgramCount rows of ParamCount defaults.
  void SetProgramCount(bool clearNames);
  virtual void FreePrograms();
  int32_t GetCurrentProgram() const { return CurrentProgram; }
  bool ProgramChangePending() const { return ProgramPending; }

  // ---- program chunks, banks and preset files (PluginPrograms.cpp) ----
  // Readers read the whole input aside first and throw EStreamError on bad
  // data, leaving the programs as they were; the parsed programs are then
  // swapped in under the audio lock. Writers answer their byte count.
  int64_t SaveProgramChunk(int32_t program, TStream& stream);
  // onlyCurrent: the current program's chunk; else the program list "DcHnK".
  int64_t SaveProgram(TStream& stream, bool onlyCurrent);
  int64_t LoadProgram(TStream& stream, bool onlyCurrent);
  // "FxPlUgIn": the current program, the bank name and the bank image.
  virtual int64_t SavePluginChunk(TStream& stream);
  virtual int64_t LoadPluginChunk(TStream& stream);
  int64_t SaveParamBlock(TStream& stream, int32_t count);
  int64_t LoadParamBlock(TStream& stream);
  virtual void SaveBank(TStream& stream);
  // version: the chunk version the bank image was stored under (2 in recovery mode).
  virtual void LoadBank(TStream& stream, int16_t version = kPluginChunkVersion);
  virtual void SaveProgramFile(TStream& stream);
  virtual void LoadProgramFile(TStream& stream);
  // File wrappers: a failure is reported through the UI services naming the
  // file and answers false; nothing of a bad file is applied.
  bool LoadBankFile(const std::string& path, bool recover);
  bool SaveBankFile(const std::string& path);
  bool LoadProgramFileFrom(const std::string& path);
  bool SaveProgramFileTo(const std::string& path);
  bool LoadFactoryBank() { return LoadBankFile(GetFactoryBankFile(), false); }
  // Imports a legacy ".pch" bank into the programs; false (reported) on a damaged file.
  bool ImportLegacyBank(const std::string& path);
  virtual std::string GetPresetFolder();
  virtual std::string GetFactoryBankFile() { return GetPresetFolder() + "Factory Bank.fxb"; }
  // Parsers and the swap behind the readers above.
  void ParseProgramChunk(TStream& stream, TParsedProgram& program, bool programOnly);
  void ParseProgramList(TStream& stream, TParsedBank& bank);
  void ParseBank(TStream& stream, int16_t version, TParsedBank& bank);
  // Answers true for the chunk form.
  bool ParseProgramFile(TStream& stream, TParsedProgram& program);
  void ApplyParsedBank(TParsedBank& bank);
  void ApplyParsedProgram(int32_t program, TParsedProgram& parsed, bool reset);
  // Hooks for data a descendant appends after every program chunk: write it,
  // read it aside (throw on bad data; on a foreign tag put the stream back),
  // and apply it (audio lock held). An override calls its parent's first and
  // keeps the parent's object inside its own.
  virtual int64_t WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) {
    (void)program; (void)stream; (void)programOnly;
    return 0;
  }
  virtual std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& stream, bool programOnly) {
    (void)stream; (void)programOnly;
    return nullptr;
  }
  virtual void ApplyProgramExtra(int32_t program, TProgramExtra& extra) { (void)program; (void)extra; }
  // The same for data a descendant appends once after the whole program list
  // (card-wide data, not written with a single program); applied after every
  // program, audio lock held.
  virtual int64_t WriteBankExtra(TStream& stream) {
    (void)stream;
    return 0;
  }
  virtual std::unique_ptr<TProgramExtra> ReadBankExtra(TStream& stream) {
    (void)stream;
    return nullptr;
  }
  virtual void ApplyBankExtra(TProgramExtra& extra) { (void)extra; }
  // After a stored program was applied, with the version its chunk carried:
  // cards convert values that older versions stored differently.
  virtual void UpdateDependentParams(int32_t program, int32_t version) { (void)program; (void)version; }
  // Before a parameter bank or program is applied: {1, id, version, program count}.
  virtual void BeginLoadBank(const int32_t info[4]) { (void)info; }
  virtual void BeginLoadProgram(const int32_t info[4]) { (void)info; }

  // ---- program management (ProgramManagement.cpp) ----
  virtual void EnsureProgramNames();
  virtual std::string GetProgramName(int32_t index) const;
  virtual void SetProgramName(int32_t index, const std::string& name);
  virtual void FillProgramList(int32_t index, std::vector<std::string>& list);
  virtual void FillBankList(std::vector<std::string>& list);
  bool RenameProgram(int32_t index);
  void ClearPresets();
  virtual bool CopyProgramDialog(int32_t target);
  virtual bool CopyProgramTo(int32_t target);
  virtual void ResetParamToDefault(int32_t program, int32_t i);
  virtual void ResetParam(int32_t i);
  virtual void ResetParamRange(int32_t first, int32_t count);
  virtual void ResetAllParams();
  void ShiftParamValues(int32_t program, int32_t source, int32_t destination, int32_t count);
  virtual void RandomizeParam(int32_t i, float centre, float spread);
  virtual void RandomizeParams(int32_t first, int32_t count, float centre, float spread);
  // Multiplies the parameter's value in every program by factor, clamped to 0..1.
  void ScaleParameter(int32_t index, double factor);
  // The dialog of the "Scale Parameter" command asks for (index, factor); installed by the GUI.
  static bool (*ScaleParameterAsk)(TDSPBasePlugin& plugin, const std::vector<std::string>& names, int32_t& index,
                                   double& factor);
  bool ScaleParameterDialog();
  // Depth first: subfolders (sorted without case) before the .fxp files of their parent.
  static std::vector<std::string> PresetFileList(const std::string& folder);
  void StepPresetFile(int32_t direction);
  void PresetCategoryClick(int32_t tag);
  virtual void GeneratePreset(struct TRandomizerSettings& settings) { (void)settings; }
  virtual void InitProgramData(int32_t index) { (void)index; }
  virtual void ClearProgramData(int32_t index) { (void)index; }
  void InitAllProgramData();
  void ClearAllProgramData();
  void ResetProgramData(int32_t index, bool notify);
  void ResetAllProgramData();
  int32_t PresetFileIndex = 0;

  // ---- plug-in menus (PluginMenus.cpp; GUI thread) ----
  // Each appends its items to menu; flag is passed on (BuildPopupMenu gives it
  // to BuildBankMenu). A card's override adds its items first, then calls these.
  virtual void BuildPopupMenu(TMenuModel& menu, uint8_t flag);
  virtual void BuildBankMenu(TMenuModel& menu, uint8_t flag);
  virtual void BuildPresetCategoryMenu(TMenuModel& menu, uint8_t flag);
  // The theme items' tags: 0..6 the plug-in's choice, 100..105 the program-wide
  // one. The card layer applies and stores them; nothing here.
  virtual void SetThemeIndex(int32_t value) { (void)value; }
  // A "Reset" item: group 0 Osc, 1 Env, 2 Flt, 3 OE, 4 FM-M; cards fill it.
  virtual void ResetParamGroup(int32_t group) { (void)group; }
  // EffectiveModRes from the own choice and GPROCMODRES (255 forces 1). Audio lock held.
  virtual void UpdateModRes();
  std::string WebAddress;           // the quick-help page; empty: the maker's
  int32_t PresetCategoryFlags = 0;  // kPresetCategory* bits (PluginMenus.h)
  int32_t ResetGroupFlags = 0;      // kResetGroup* bits (PluginMenus.h)
  bool BankMenu = true;             // the preset-files menu has the folder items and commands
  uint8_t EffectiveModRes = 1;      // modulation update period in ms

  // ---- processing bracket (audio thread, audio lock held) ----
  virtual void BeginProcess();
  virtual void EndProcess();
  virtual void RefreshAllParams();
  virtual void UpdateTimeInfo() {}
  virtual void MeterChanged() {}
  virtual void PlayStateChanged() {}
  virtual void TempoChanged() {}

  // ---- suspend / resume, locks ----
  virtual void Suspend(bool flag);
  virtual void Resume(bool flag);
  virtual void AfterResume() {}
  virtual void ParamsApplied() {}
  void ResetAllChannels();
  virtual void Lock() { EnterAudioLock(); }
  virtual void Unlock() { LeaveAudioLock(); }
  void LockBatch();
  void UnlockBatch();
  bool Suspended() const { return SuspendCount > 0; }

  // ---- GUI hand-off ----
  virtual void PostRefresh();
  virtual void PostRefresh2();
  virtual void ParamsRefreshed() {}
  virtual void ProgramsRefreshed() {}

  // ---- controller map ----
  TParamCtrlMap& ControllerMap() { return *Map_; }
  const TParamCtrlMap& ControllerMap() const { return *Map_; }
  // Builds a fresh map aside (InitControllerMap) and swaps it in under the lock.
  void ResetControllerMap();
  virtual void InitControllerMap(TParamCtrlMap& map) { AddDefaultNrpnMaps(map); }
  virtual void AddDefaultNrpnMaps(TParamCtrlMap& map);
  virtual void AddMappings(TParamCtrlMap& map, int kind, uint8_t targetKind, int32_t first, int32_t end);
  void AddNrpnMapping(int32_t parameter);
  // Installs a map built aside: swapped in under the audio lock, then the old one is freed.
  void InstallControllerMap(std::unique_ptr<TParamCtrlMap> map);
  // Reads a "PcMp" chunk into a map built aside and installs it, also a partial
  // one; the byte count (0 for a foreign chunk: the map in force stays).
  // problem gets the reader's complaint. A whole file (LoadControllerMapFile)
  // is installed only when it read without a complaint; 0 otherwise.
  int64_t LoadControllerMap(TStream& stream, std::string* problem = nullptr);
  int64_t LoadControllerMapFile(const std::string& path, std::string* problem = nullptr);
  // The load dialog: a chosen file is read aside and swapped in; a bad file is reported
  // (UiServices) and the map in force stays. True when a map was installed. GUI thread.
  bool LoadControllerMapDialog();
  virtual TParamCtrl* FindControllerMapping(int kind, int32_t number) { (void)kind; (void)number; return nullptr; }
  virtual void BuildDefaultControllerMap() {}
  bool DefaultNrpnMaps = false;
  // The map window, installed by the GUI (GUI thread). Show opens or raises the
  // plug-in's window; with a parameter >= 0 it then starts a new controller for
  // it, kind (176, 20, 21; -1 none) being the preferred controller kind. Close
  // frees the plug-in's window when it has one.
  static void (*ControllerMapWindowShow)(TDSPBasePlugin& plugin, int32_t parameter, int32_t kind);
  static void (*ControllerMapWindowClose)(TDSPBasePlugin& plugin);
  // False when the program has no map window.
  bool ShowControllerMapDialog(int32_t parameter = -1, int32_t kind = -1);

  // ---- MIDI controller state ----
  virtual void ProcessMidiEvent(const TSynthCardEventData& event) { (void)event; }
  virtual void EventControllerIndex(const TSynthCardEventData& event) { (void)event; }
  virtual void ControllerChanged(int channel, int index);
  virtual void ResetControllers(int channel);
  virtual void Reset(int channel) { (void)channel; }
  virtual void AllNotesOff(int channel) { (void)channel; }
  virtual void UpdateTuning() {}
  virtual void KeyPressure(int channel, int key) { (void)channel; (void)key; }
  virtual void ChannelHook(int value) { (void)value; }

  // ---- default hooks ----
  virtual void Idle() {}
  virtual std::string GetControllerName(int32_t index) { (void)index; return {}; }
  virtual bool UpdateEditor() { return false; }
  virtual int32_t GetParamChannel(int32_t parameter) { (void)parameter; return 0; }
  virtual void ControlValueChanged(int32_t index, int32_t flags, double value) { (void)index; (void)flags; (void)value; }
  virtual std::string GetInputName(int32_t port, int32_t channel) const;
  virtual void SetModified() {}
  virtual void ConnectionsChanged() {}
  virtual std::string GetDataFolder() const;
  std::string GetBankName(bool empty) const { return empty ? std::string() : BankName; }

  // ---- map owner ----
  int32_t MapParamCount() const override { return ParameterCount; }
  std::string MapParamName(int32_t index) const override;
  std::string MapInputName(int32_t port, int32_t wire) const override { return GetInputName(port, wire); }

  // ---- block operations on one 1-ms slice (audio thread; sizes are the caller's) ----
  int32_t SliceFrames() const { return Context->SamplesPerMs; }
  void MixBlock(const double* src, double* dst) const;
  void MixBlockScaled(const double* src, double* dst, double g) const;
  void MixStereoBlock(const double* src, double* dst) const;
  void MixMonoToStereo(const double* src, double* dst, double g) const;
  void MixMonoToStereoRamp(const double* src, double* dst, double start, double end) const;
  void SetMonoToStereo(const double* src, double* dst, double g) const;
  void SetMonoToStereoRamp(const double* src, double* dst, double start, double end) const;
  void BlendBlock(double* dst, const double* src, double f) const;
  void MixPairToStereo(double* dst, const double* left, const double* right) const;
  void MixStereoToPair(const double* src, double* left, double* right) const;
  void MixStereoToPairScaled(const double* src, double* left, double g, double* right) const;
  void ScalePair(double* a, double* b, double g) const;

  // ---- fields ----
  std::string TableKey;
  std::string BankName = "Default Bank";
  std::string DisplayName, SecondName, Author, Description = "Zarvo Plugin.", HelpFile, ModuleFileName;
  std::array<char, 4> IdChars{};
  int32_t UniqueId = 0;
  int32_t Version = 0;
  int32_t HelpContext = 0;
  int32_t ResetCCMode = 0;
  int32_t FirstStoredParam = 0;
  std::vector<TDSPPluginProgram> Programs;
  std::vector<TParamXInfo> GlobalValues;
  int32_t ProgramCount = 128;
  int16_t CurrentProgram = 0;
  bool Processing = false;
  bool ChunkBanks = true;
  TMidiInState MidiState;
  std::array<float, 10> ModulationDepths{};
  int32_t NoteCount = 0;  // cleared by every note
  double Tempo = 0.0, TempoFactor = 0.0, SecondTempo = 0.0;
  std::array<uint8_t, 2> TimeSignature{};
  uint8_t PlayState = 0;
  std::array<uint8_t, 4> TimeInfoFlags{};
  uint8_t ThemeIndex = 0, TempoSyncOption = 0, ModulationResolution = 0;

 protected:
  int32_t ParameterCount = 0;
  int32_t ParameterCountCopy = 0;
  int32_t ParameterInfoCount = 0;
  TParamsInfoManItem* TableItem = nullptr;
  bool ProgramPending = true;
  int32_t SuspendCount = 0;
  int32_t BatchLockDepth = 0;
  bool ConversionOn = true;
  // The normalised value slot of parameter i in the current program or the
  // global row; null when there is none.
  float* ValueSlot(int32_t i);
  float* ProgramValueSlot(int32_t program, int32_t i);

 private:
  void OnPost(const TPostBackRecord* record);
  TPostHandler PostHandler();
  std::unique_ptr<TParamCtrlMap> Map_;
};
