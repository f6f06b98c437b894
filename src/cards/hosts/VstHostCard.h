#pragma once
// TInstrVSTMaster1: the rack card around one hosted VST 2 plug-in. Turns the
// rack's stereo 64-bit ports, card parameters and MIDI into the wrapper's
// float channel buffers, plug-in parameters and raw MIDI.
//
// Parameters 0-9 are the card base's, 10 the master gain, 11-14 reserved,
// 15.. the plug-in's own (all global: the plug-in keeps its programs).
//
// Programs, banks and presets are the plug-in's: a plug-in that keeps chunks
// stores its own bytes (.fxb "FBCh", .fxp "FPCh"); one that keeps none is
// stored as its parameter values (.fxb "FxBk" over its programs, .fxp "FxCk"),
// both carrying the plug-in's id and version as other hosts write them. A
// file with another plug-in's id is refused before anything is applied.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "plugin/CardEditorPages.h"
#include "plugin/DSPPluginX.h"
#include "plugin/VstPlugin.h"

// One raw MIDI message for the plug-in.
struct TVstMidiMessage {
  uint8_t Status = 0, Data1 = 0, Data2 = 0;
  bool operator==(const TVstMidiMessage&) const = default;
};

// The bank messages sent before a program change in MIDI program-change mode,
// by the program-wide bank-select method as its menu names it: 1 CC 0 only,
// 2 CC 32 only, 3 CC 0 then CC 32, 4 a program change 100 + bank mod 128 (at
// most 127); 0 (default) as 3; anything else as 1. Answers how many (0-2).
int VstBankSelectMessages(int32_t method, int32_t bank, int32_t channel, TVstMidiMessage out[2]);

// Its editor is the plug-in's own window; a plug-in without one (or a card
// whose window cannot open) shows a drawn view of the card's gain and the
// plug-in's parameters as knob pages.
class TInstrVSTMaster1 : public TDSPPLuginX, public TEffectEditorSource {
 public:
  static constexpr int32_t kGain = 10;
  static constexpr int32_t kFirstPluginParam = 15;
  // GUI-thread message carrying an automated parameter (index, value).
  static constexpr int32_t kAutomatedMessage = 10002;
  static constexpr int32_t kIoChangedMessage = 10003;
  static constexpr int32_t kEditorCommand = 2039;
  // Host messages the card answers besides the framework's.
  static constexpr int32_t kEditorOpenQuery = 2062;     // 1 while the plug-in's window is open
  static constexpr int32_t kPluginQuery = 2063;         // the hosted plug-in into *object
  static constexpr int32_t kBankNameQuery = 2066;       // bank x's text, in program-change mode
  static constexpr int32_t kProgramNameQuery = 2067;    // program y's text
  static constexpr int32_t kBankListQuery = 2068;       // the bank names
  static constexpr int32_t kProgramListQuery = 2069;    // bank x's program names
  static constexpr int32_t kHardResetMessage = 2074;    // the transport's "RST+", a new block size

  // The hosted plug-in's parameters follow the card's own.
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrVSTMaster1", .ClassName = "TVSTPluginMaster", .Kind = TCardKind::Host,
      .DisplayName = "VSTPlugin", .Description = "VST Plugin Host - Handles the interface to a VST plugin.",
      .HelpContext = 1307, .UniqueId = "VsTm", .ParamCount = kFirstPluginParam};
  // A card with no plug-in yet.
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrVSTMaster1();
  ~TInstrVSTMaster1() override;
  const char* ClassName() const override { return kIdentity.ClassName; }

  // The library the card opens at Initialize.
  void OpenPlugin(const std::string& path) { PluginPath = path; }
  const std::string& PluginFile() const { return PluginPath; }
  bool PluginLoaded() const { return Plugin.Loaded; }
  TVSTPlugin& Wrapper() { return Plugin; }

  void PrepareInitialize() override;
  void DeclareParams() override;
  void SetRateContext(TDSPRateContext* given) override;
  void CtrlChanged(int32_t index) override;
  float GetParamValue(int32_t i) override;
  int32_t GetParamInt(int32_t i) override;
  float GetParamNormalized(int32_t i) override;
  void SetParamValue(int32_t i, double x) override;
  void SetParamValueAutomated(int32_t i, double x) override { SetParamValue(i, x); }
  void SetParamNormalized(int32_t i, double x) override;
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  bool Process() override;
  void ProcessAudio() override;

  // ---- MIDI ----
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void EventControllerIndex(const TSynthCardEventData& event) override;
  void ResetControllers(int channel) override;
  void AllNotesOff(int channel) override;
  void Reset(int channel) override;
  void InitControllerMap(TParamCtrlMap& map) override;
  // A controller tied to a plug-in parameter shows the plug-in's own text.
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;

  // ---- programs (the plug-in's) ----
  void SetProgram(int32_t index) override;
  std::string GetProgramName(int32_t index) const override;
  void SetProgramName(int32_t index, const std::string& name) override;
  void FillProgramList(int32_t bank, std::vector<std::string>& list) override;
  void FillBankList(std::vector<std::string>& list) override;
  bool CopyProgramTo(int32_t target) override;
  // GUI thread: the open editor window follows the card's programs.
  void ParamsRefreshed() override;
  void ProgramsRefreshed() override;

  // ---- state: project chunk, banks and presets ----
  // The plug-in's chunk (IsPreset: its current program only) as it answers
  // it; the byte count (0 for a plug-in without chunks).
  int64_t SavePluginState(TStream& stream, bool isPreset);
  // Hands the plug-in at most size bytes from the stream's position (never
  // more than remain); true when it took them.
  bool LoadPluginState(TStream& stream, int64_t size, bool isPreset);
  void SaveBank(TStream& stream) override;
  void LoadBank(TStream& stream, int16_t version = kPluginChunkVersion) override;
  void SaveProgramFile(TStream& stream) override;
  void LoadProgramFile(TStream& stream) override;
  // The card's own chunk: the base's with the plug-in's bank, every parameter
  // ("BpRm"), the controller map and "vXpS" (MidiProgramChange).
  int64_t SavePluginChunk(TStream& stream) override;
  int64_t LoadPluginChunk(TStream& stream) override;
  std::string GetDataFolder() const override;
  std::string GetFactoryBankFile() override;
  // The plug-in's name made fit for a file name.
  std::string FileSafeName() const;

  // ---- host messages, editor, idle ----
  int32_t HostMessage(int32_t message, void* object, double x, double y, double z) override;
  // Opens the plug-in's editor window; installed by the GUI (none headless).
  static bool (*OpenEditorHook)(TInstrVSTMaster1& card);
  bool ShowEditor();
  // The plug-in's window, else the drawn view.
  bool ShowEditor(std::string& problem) override {
    return ShowEditor() || TDSPPLuginX::ShowEditor(problem);
  }
  // The drawn view: "Host" with the gain, then the plug-in's parameters,
  // kGenericPageRows rows of knobs a page and at most kGenericPages pages.
  static constexpr int32_t kGenericPageRows = 3, kGenericPages = 11;
  std::vector<TParamPage> EditorPages() const;
  TEffectEditorLayout BuildEditorLayout() override;
  void Idle() override;
  // GUI thread: the plug-in changed its channel counts; buffers and ports are
  // rebuilt here, never on the audio thread (blocks are silent meanwhile).
  bool ApplyIoChange();
  // Called on the GUI thread for each automated parameter (card index, value).
  void (*OnParamChanged)(void* data, TInstrVSTMaster1& card, int32_t index, float value) = nullptr;
  void* OnParamChangedData = nullptr;

  // The caption of a plug-in parameter: its name, then ":" and its unit label
  // unless the label repeats the name.
  static std::string ParamCaption(const std::string& name, const std::string& label);

  // Automation reported by the plug-in, newest index and value (any thread).
  std::atomic<int32_t> LastAutomatedIndex{-1};
  std::atomic<float> LastAutomatedValue{0.0f};
  std::atomic<uint32_t> AutomationCount{0};

  double MasterGain = 1.0;
  bool ProgramChunks = false;
  bool PluginHasEditor = false;  // the plug-in draws an editor window of its own
  // Program changes and the volume/pan controllers go to the plug-in as MIDI.
  bool MidiProgramChange = false;

 private:
  static void Automated(void* card, int32_t index, float value);
  void AutomatedOnGui(const TPostBackRecord* record);
  void SetPortCounts();
  void SendToPlugin(int status, int data1, int data2);
  // Selects the plug-in's program now when its mutex is free, else at the next block.
  void TrySetPluginProgram(int32_t index);
  std::atomic<int32_t> PendingPluginProgram{-1};
  std::atomic<bool> IoChangePosted{false};
  int32_t PluginPrograms() const { return Plugin.Effect ? Plugin.Effect->numPrograms : 0; }
  // Values of all plug-in parameters and the program name, as stored.
  struct TStoredProgram {
    std::string Name;
    std::vector<float> Values;
  };
  TStoredProgram ReadPluginProgram();
  void ApplyPluginProgram(const TStoredProgram& program);
  mutable TVSTPlugin Plugin;
  std::string PluginPath;
};

// The rack's factory: an empty host card that opens path at Initialize.
std::unique_ptr<TDSPPLuginX> CreateVstHostCard(const std::string& path);
// Module identifier of the host card in the rack's card table.
extern const char* const kVstHostModuleId;
