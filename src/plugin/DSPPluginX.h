#pragma once
// TDSPPLuginX: the card base. Every card of the rack derives from it. It adds
// to the plug-in base the five standard parameters (Volume, Pan, Mute, Solo,
// Bypass), the MIDI input queue and its dispatch through the controller map,
// the per-block procedures with gain, pan and their ramp, and the audio and
// MIDI ports with their wires.
//
// Threads: made, initialised, wired and destroyed on the GUI thread; wiring,
// program and parameter changes from the GUI take the audio lock, except an
// editor control's turn (ControlValueChanged), which is posted to the card. Process*,
// FlushMidiQueue and the dispatch run on the audio thread under the audio
// lock the rack holds, and allocate nothing. MidiIn may be called from any
// thread: it takes the re-entrant audio lock (already held on the audio
// thread, so it never waits there) and appends to a preallocated queue.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "designer/CardSums.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/DSPBasePlugin.h"
#include "plugin/SubPresets.h"

class TDSPPLuginX;
struct TSPPortReadRequest;

// A card's drawn editor as the card reaches it. The GUI library's builder
// makes one per editor tree and sets it on the card while the tree exists.
// GUI thread.
class TCardEditorView {
 public:
  virtual ~TCardEditorView() = default;
  // Redraws the control of one parameter (nothing when it has none).
  virtual void RedrawParam(int32_t index) = 0;
  // The whole body is drawn anew (values and programs changed).
  virtual void RefreshAll() = 0;
  // The controls take a new theme index and are drawn anew.
  virtual void Retheme(int32_t themeIndex) = 0;
  // Controller learning: the next click on a control reports its parameter.
  virtual void SetLearning(bool on) { (void)on; }
};

// The editor window command as model code calls it; the GUI library
// installs it at start-up. Headless runs have none.
struct TCardEditorHook {
  // Opens (or raises) the card's plug-in window; false with the reason. GUI thread.
  bool (*Show)(TDSPPLuginX& card, std::string& problem) = nullptr;
  // Closes the card's window when it has one (the card is going). GUI thread.
  void (*Close)(TDSPPLuginX& card) = nullptr;
  // Program names (listChanged) or the current program changed: the open window follows.
  void (*ProgramsChanged)(TDSPPLuginX& card, bool listChanged) = nullptr;
  // Whether the card's plug-in window is open.
  bool (*IsOpen)(const TDSPPLuginX& card) = nullptr;
  // The parameter details window ("Pick Info"); without it that item is off.
  void (*ShowParamDetails)(TDSPPLuginX& card, int32_t parameter) = nullptr;
};
TCardEditorHook& CardEditorHook();

// The theme index a card's controls use: choice 0 follows the program-wide
// value (101..105 give 0..4, anything else the default theme), choice 1 is
// the default theme, choices 2..6 give 0..4.
int32_t CardThemeIndex(int32_t choice, int32_t programWide, int32_t defaultTheme);

// Milliseconds of the monotonic clock (no wrap-around; resolution a few ms).
using TMsClock = int64_t (*)();
int64_t SteadyClockMs();

constexpr int32_t kCardMidiQueueCapacity = 4096;
constexpr int64_t kStaleQueueMs = 20000;
constexpr int32_t kBaseParamCount = 10;

// Card categories.
constexpr int32_t kCategoryInstrument = 1;
constexpr int32_t kCategoryEffect = 2;
constexpr int32_t kCategoryOther = 4;

// Rack notifications a card sends.
constexpr int32_t kNotifyChanged = 2031;
constexpr int32_t kNotifyWireGain = 2036;
constexpr int32_t kNotifyParam = 2070;
constexpr int32_t kNotifyKey = 2072;
constexpr int32_t kNotifyWiring = 2076;

struct TCardWire {
  TDSPPLuginX** RemoteHandle = nullptr;  // the remote card's handle cell
  TOutputChannelSum* const* SourceRef = nullptr;  // input wires: where the source keeps its output sum
  bool Enabled = true;
  double Gain = 1.0;  // 1.0 unity; an Input map target sets 2 x its curve value
  int16_t RemotePort = 0;
  TDSPPLuginX* Remote() const { return RemoteHandle ? *RemoteHandle : nullptr; }
};

// One port: its wires in connection order and the sum behind it.
struct TInputOutputs {
  TInputOutputs() = default;
  ~TInputOutputs();
  TInputOutputs(const TInputOutputs&) = delete;
  TInputOutputs& operator=(const TInputOutputs&) = delete;
  std::vector<std::unique_ptr<TCardWire>> Wires;
  int16_t WireCount = 0;
  TInputChannelSum* InputSum = nullptr;    // owned; input ports
  TOutputChannelSum* OutputSum = nullptr;  // owned; output ports (wired inputs keep this field's address)
  bool OwnsSums = true;  // false for a port around a sum that lives in a design
  bool Valid = false;
  std::string Name;
};
using TInputOutPutArray = std::vector<std::unique_ptr<TInputOutputs>>;

// A connection as the rack stores it with its configuration.
struct TSynthConfigIOS {
  int16_t Port = 0;
  int16_t Side = 0;  // -2 one of this card's inputs, -1 one of its outputs
  int16_t RemotePort = 0;
  int32_t Gain = 0;  // round(gain x 8191)
  TDSPPLuginX** Remote = nullptr;
  uint8_t IsMidi = 0;
};
using TSynthCardConnections = std::vector<TSynthConfigIOS>;
using TDSPProcessList = std::vector<TDSPPLuginX*>;

// A command a card offers in its rack menu: a click sends Id to the card as a
// host message.
struct TSynthCardCommand {
  std::string Name;
  int32_t Id = 0;
};

// The rack's notification method: (data, card, message, value, x, y, z).
struct THostNotify {
  void (*Routine)(void* data, TDSPPLuginX* card, int32_t message, int32_t value, double x, double y, double z) =
      nullptr;
  void* Data = nullptr;
};

// The song's time as a card follows it.
struct TCardTimeInfo {
  uint8_t Numerator = 4, Denominator = 4;
  double Tempo = 100.0;       // beats per minute
  double TempoScale = 100.0;  // per cent
  uint8_t PlayState = 0;
  bool Playing = false;
  double PositionQn = 0.0;  // song position in quarter notes
};
class TCardTimeSource {
 public:
  virtual ~TCardTimeSource() = default;
  // False while the song is busy (loading): the card keeps what it had. Audio thread.
  virtual bool ReadTimeInfo(TCardTimeInfo& info) = 0;
};

struct TTempoSyncState {
  float TickLength = 0.0f, Inverse = 0.0f, Inverse2 = 0.0f;
  uint8_t Updated = 0, Running = 0;
  double Position = 0.0, PreviousPosition = 0.0;
};

// What a card asks of the rack that holds it (the rack installs it).
class TCardRackLink {
 public:
  virtual ~TCardRackLink() = default;
  // True while the rack is busy (a solo already under way): requests are ignored.
  virtual bool Busy() const { return false; }
  virtual void Solo(int16_t rackId) = 0;
  // Fills the request with the driver's audio input (port 0 all ports summed,
  // n the n-th); the caller zeroed the values, a rack without input leaves
  // them. Audio thread, audio lock held.
  virtual void ReadInputPort(const TSPPortReadRequest& request) { (void)request; }
  // Adds to the request's values the driver's input pairs that the tracks
  // routing audio input to card select (a selection of 0: every pair), each
  // pair once; nothing while the input is off. Audio thread, audio lock held.
  virtual void AddRoutedInput(const TSPPortReadRequest& request, const TDSPPLuginX& card) {
    (void)request;
    (void)card;
  }
  // The name of the driver's audio input port n (empty when unknown). GUI thread.
  virtual std::string InputPortName(int32_t port) const {
    (void)port;
    return {};
  }
  // Recomputes the theme index of every card of the rack and re-themes those
  // whose index changed; false when the rack does not do it. GUI thread.
  virtual bool RethemeCards() { return false; }
  // The program-wide PC keyboard channel (0..15; -1 when the rack keeps none)
  // and its change, stored in the global settings. GUI thread.
  virtual int32_t KeyboardChannel() const { return -1; }
  virtual void SetKeyboardChannel(int32_t channel) { (void)channel; }
};

class TDSPPLuginX : public TDSPBasePlugin {
 public:
  TDSPPLuginX();
  ~TDSPPLuginX() override;
  const char* ClassName() const override { return "TDSPPLuginX"; }

  // ---- life ----
  virtual void PrepareInitialize() {}
  virtual void Initialize();
  virtual void DeclareParams();
  bool Initialised() const { return Initialised_; }
  TDSPPLuginX** GetCardHandle() {
    HandleCell_ = this;
    return &HandleCell_;
  }
  virtual int32_t GetCategory() const { return Category; }
  virtual bool AcceptsProgramChange() const { return AcceptsProgramChange_; }
  virtual int32_t HostMessage(int32_t message, void* object, double x, double y, double z);
  void NotifyHost();
  void Notify(int32_t message, int32_t value, double x = 0, double y = 0, double z = 0);
  static int32_t LiveCardCount();
  // Cards constructed so far in this process (the first one makes the folders below).
  static int64_t CardsMade();
  // Folders made by the first card: the data folder and its "mpenv/", "maps/", "ccmaps/".
  static const std::string& ControllerMapFolder();

  // ---- parameters ----
  void CtrlChanged(int32_t index) override;
  virtual bool UpdateActive();
  void ApplyParams(bool onlyBase);
  void ApplyAllParameters();
  void BeginParamBatch() { ++ParamBatchDepth; }
  void EndParamBatch();
  virtual void ParamBatchDone() {}
  int32_t GetPolyphony();
  // type kLookupCC, kLookupRPN, kLookupNRPN (through the map's first entry), or
  // kLookupDirect (number is the parameter's index).
  static constexpr int32_t kLookupCC = 0, kLookupRPN = 1, kLookupDirect = 2, kLookupNRPN = 4;
  bool LookupControllerParam(int32_t type, int32_t number, double value, int32_t& index, double& paramValue) const;
  virtual bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const;
  virtual std::string WaveformDisplay(int32_t wave) const;
  void RefreshParamDisplay(int32_t index, bool now) override;
  void SetProgramParamIfSwitch(int32_t program, int32_t a, int32_t param, int32_t switchParam);
  // An editor control changed a value (GUI thread): Solo goes to the rack (at
  // the card's next block while blocks run), any other index is posted
  // (PostParamChange) and announced to the rack (2070).
  void ControlValueChanged(int32_t index, int32_t flags, double value) override;
  // A value set from a window without the audio lock: the stored value shows
  // it at once, and the card sets it (SetParamNormalized, with what that
  // derives) at the start of its next block. When the posts fill up, the
  // window waits for that block while blocks run; when they do not, the posts
  // are applied under the audio lock instead.
  void PostParamChange(int32_t index, double value);
  // A solo asked for, then the posted values in their order; the block's start
  // calls it, under the audio lock.
  void ApplyPostedParams();
  // Posted values or a solo wait for the block. Any thread.
  bool PostsPending() const;
  // A value set from a window (a rack bar, a parameter row; GUI thread):
  // while the card's blocks run it is posted, so the window never holds the
  // lock a block needs; when no block ran lately (no device plays, the card
  // is off the rack's road) it is set at once under the audio lock, with
  // what it derives, as no block would come to set it.
  void SetParamFromWindow(int32_t index, double value);
  // A posted value as its readers see it until the block sets it (the value
  // slot of the program the turn was made on), stored at once without the
  // lock; false when it cannot be shown so (the post is then set under the
  // lock at once). A card that keeps some values elsewhere shows them there.
  virtual bool ShowPostedValue(int32_t index, int32_t program, float value);
  // A posted value set by the block (under the audio lock): the turn of a
  // program left since stays with that program.
  virtual void ApplyPostedValue(int32_t index, int32_t program, float value);
  // A block of this card began within the last kBlocksRunningNs. Any thread.
  bool BlocksRunning() const;
  // The block's start notes its time (audio thread).
  void NoteBlockBegun();
  static constexpr int64_t kBlocksRunningNs = 100'000'000;

  // ---- controller map ----
  void InitControllerMap(TParamCtrlMap& map) override;
  void ControllerMapChanged() override;
  TParamCtrl* FindControllerMapping(int kind, int32_t number) override;
  void BuildDefaultControllerMap() override;
  void ResetVolumePanMaps();
  std::string GetInputName(int32_t port, int32_t wire) const override;

  // ---- MIDI ----
  virtual void MidiIn(const TSynthCardEventData& event);
  virtual void FlushMidiQueue();
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void EventControllerIndex(const TSynthCardEventData& event) override;
  void ControllerChanged(int channel, int index) override;
  void ResetControllers(int channel) override;
  virtual void NoteOn(const TSynthCardEventData& event) { (void)event; }
  virtual void NoteOff(const TSynthCardEventData& event) { (void)event; }
  virtual void RestartPhases() {}
  virtual void UpdateModulationAmounts();
  virtual void UpdatePitchBend();
  int32_t QueuedEvents() const { return QueueLength_; }
  uint64_t DroppedEvents() const { return Dropped_.load(std::memory_order_relaxed); }
  // The clock of the stale-queue rule (tests inject one).
  TMsClock Clock = SteadyClockMs;

  // ---- blocks (audio thread, audio lock held) ----
  virtual bool Process();
  virtual bool ProcessTimed();
  virtual bool ProcessWhenFed();
  // The block of a card the rack plays outside its list (the sampler window's
  // audition); true when it sounded. None by default.
  virtual bool ProcessDirect() { return false; }
  void BeginProcess() override;
  void EndProcess() override;
  void UpdateTimeInfo() override;
  virtual bool GatherInputs();
  virtual bool ProcessCore();
  virtual void ProcessAudio() {
    ZARVO_REALTIME_SCOPE();
    OutputSounding = true;
  }
  virtual bool PassInputToOutput();
  virtual void ApplyOutputGain();
  virtual void ApplyOutputGains();
  void CheckSilence(const double* buffer);
  void StartCpuTiming();
  void StopCpuTiming();
  void CheckCpuOverload();
  virtual void HandleCpuOverload() { Reset(0); }
  void GetOutputLevels(double& left, double& right);
  bool ProcessBuffer(float* values);
  // Block length in frames of the card's rate context.
  int32_t BlockFrames() const { return Context->BlockSize; }

  // ---- ports and wires (GUI thread; each takes the audio lock) ----
  virtual void BuildPorts();
  virtual bool ConnectOutput(int32_t outPort, int32_t inPort, bool isMidi, double gain, TDSPPLuginX** remote);
  virtual bool ConnectInput(int32_t outPort, int32_t inPort, bool isMidi, double gain, TDSPPLuginX** remote);
  virtual bool DisconnectOutput(int32_t outPort, int32_t inPort, bool isMidi, int16_t remoteId);
  virtual bool DisconnectInput(int32_t inPort, int32_t outPort, bool isMidi, int16_t remoteId);
  TCardWire* FindInputWire(int32_t port, int32_t remotePort, bool isMidi, int16_t remoteId);
  TCardWire* FindOutputWire(int32_t port, int32_t remotePort, bool isMidi, int16_t remoteId);
  bool HasOutputWire(int32_t outPort, int32_t inPort, bool isMidi, int16_t remoteId);
  bool HasInputWire(int32_t inPort, int32_t outPort, bool isMidi, int16_t remoteId);
  virtual void DisconnectAll();
  void RemoveDanglingWires();
  bool SaveConnections(TSynthCardConnections& list) const;
  bool LoadConnections(const TSynthCardConnections& list);
  void CollectUpstreamCards(TDSPProcessList& list);
  void SendMidiToOutput(const TSynthCardEventData& event, int32_t port);
  void ForwardParamToOutput(int32_t index, double value, int32_t port);
  void SetRateContext(TDSPRateContext* given) override;
  void ConnectionsChanged() override;
  virtual void WiringChanged() {}
  // An audio input port around a sum the card does not own (a design's input).
  void AdoptInputPort(TInputChannelSum* sum);
  // Disconnects the audio input port at both ends and removes it; the later
  // ports move down one place and the wires into them follow.
  void RemoveInputPort(size_t index);

  // ---- card chunk, program data and sub-presets (CardPrograms.cpp) ----
  // The plug-in chunk followed by the card block "dXPx" (its stay-on-top byte).
  int64_t SavePluginChunk(TStream& stream) override;
  int64_t LoadPluginChunk(TStream& stream) override;
  // After each program of a program list: the sub-preset block "SuBpRe".
  // Descendants that append more data override these three, calling these first.
  int64_t WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) override;
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& stream, bool programOnly) override;
  void ApplyProgramExtra(int32_t program, TProgramExtra& extra) override;
  std::string GetPresetFolder() override;
  // Sub-preset groups (GUI thread; changes of values take the audio lock).
  void AddSubPresetGroup(int32_t id, const std::string& name);
  void AddSubPresetGroupParam(int32_t id, int32_t param);
  TSubPresetGroup* FindSubPresetGroup(int32_t id);
  std::string GetSubPresetFolder(const std::string& groupName);
  void ClearAllSubPresets();
  void ClearSubPresets(int32_t groupId);
  void LoadDefaultSubPresets();
  // Group operations; each does nothing for an unknown group id.
  void PickSubPreset(int32_t groupId, int32_t index);
  // Stores the group's current values under name (overwriting one of the same name); its index or -1.
  int32_t StoreSubPreset(int32_t groupId, const std::string& name);
  bool SaveSubPresetHere(int32_t groupId);
  bool SaveSubPresetToDisk(int32_t groupId);
  bool CopySubPreset(int32_t groupId);
  bool PasteSubPreset(int32_t groupId);
  bool CanPasteSubPreset(int32_t groupId);
  // Reads one ".spi" file into the group and picks it; false (reported) on a bad or foreign file.
  bool LoadSubPresetFile(int32_t groupId, const std::string& path, bool checking, bool replaceByName,
                         int32_t* loadedIndex = nullptr);
  bool SaveSubPresetFile(int32_t groupId, int32_t index, const std::string& path);
  bool LoadSubPresetBankFile(int32_t groupId, const std::string& path, bool clearing, bool checking);
  bool SaveSubPresetBankFile(int32_t groupId, const std::string& path);
  bool LoadSubPresetDialog(int32_t groupId);
  bool LoadSubPresetBankDialog(int32_t groupId);
  bool SaveSubPresetBankDialog(int32_t groupId);
  bool ClearSubPresetsAsk(int32_t groupId);
  std::vector<TSubPresetGroup> SubPresetGroups;
  int32_t SubPresetGroupBase = 0;
  int32_t StayOnTop = 0;  // 0 default, 1 yes, 2 no; kept in the card block
  // The card's own commands in list order (the rack menu shows them). GUI thread.
  std::vector<TSynthCardCommand> CardCommands;

  // ---- fields ----
  TInputOutPutArray AudioInputs, AudioOutputs, MidiInputs, MidiOutputs;
  int32_t AudioInputCount = 1, AudioOutputCount = 1, MidiInputCount = 1, MidiOutputCount = 1;
  int16_t RackId = 0;
  THostNotify HostNotification;
  TCardTimeSource* SequencerLink = nullptr;
  TCardRackLink* RackLink = nullptr;
  int32_t Category = kCategoryOther;
  int32_t PolyphonyParam = -1;
  int32_t SavedPolyphony = -1;
  int32_t Timeout = 5000;  // blocks a timed card renders after its input fell silent
  int32_t SilentBlocks = 0;
  int32_t OverloadCount = 0, OverloadLimit = 400;
  int64_t ElapsedTicks = 0, StartTicks = 0;  // processing time in CpuTicks() units
  bool Active = true, SoloElsewhere = false, AlwaysOn = false, Sounding = false, Gathering = false;
  bool Muted = false, Bypass = false, FollowsSong = false, OutputSounding = false, TimedResult = false;
  bool PanOffsetOn = false;
  bool Destroying = false;
  // ---- editor (CardEditor.cpp; GUI thread unless said) ----
  // Opens the card's plug-in window through the installed hook; a card
  // without an editor, or a run without windows, says why.
  bool ShowEditor();
  virtual bool ShowEditor(std::string& problem);
  // Redraw requests of parameter controls: now (GUI thread) or by message
  // 10009 (any thread; never allocates). Negative indices are skipped.
  void RefreshParamControl(int32_t index, bool now);
  void RefreshParamControls(int32_t a, int32_t b, int32_t c);
  // The control of a parameter redraws unless the card is suspended.
  void RefreshControl(int32_t index);
  // Message 10010: the body and the open plug-in window are drawn anew.
  void PostEditorRefresh();
  // The theme the card's controls use (recomputed by RethemeEditor).
  int32_t ComputeThemeIndex() const;
  // The theme items of the plug-in menu: 0..6 the card's choice, 100..105
  // the program-wide value (stored as "SPGUITHEME"); others are ignored.
  void SetThemeIndex(int32_t value) override;
  // Recomputes the theme index and hands it to the editor; true when it changed.
  bool RethemeEditor(bool force = false);
  // The card's additions to the plug-in menu, then the plug-in base's.
  void BuildPopupMenu(TMenuModel& menu, uint8_t flag) override;
  // Program names or the current program changed (messages 1001, 1000): the open window follows.
  void ParamsRefreshed() override;
  void ProgramsRefreshed() override;
  void Resume(bool flag) override;
  TCardEditorView* EditorView = nullptr;
  // The theme choice (0..6) is the plug-in base's stored ThemeIndex.
  int32_t AppliedThemeChoice = 0;
  int32_t DefaultTheme = 1;
  int32_t EditorThemeIndex = 1;  // what the controls use (0..4)
  int32_t ThemeColourIndex[2] = {0, 1};
  int32_t LearnMode = 0;  // 1: a click shows the parameter's details; other non-zero: learn a controller
  // "Pick MIDI": a non-zero tag (176, 20, 21, 1) becomes the learn mode and the
  // editor's next control click reports its parameter; 0 explains. Only while
  // the card's window is open. GUI thread.
  void PickMidi(int32_t tag);
  // A control clicked while learning: its parameter's details (mode 1) or a
  // new controller for it in the map window.
  void ControlClicked(int32_t parameter);
  bool AcceptsPCKeyboard = true;
  int32_t EditorTop = -10000, EditorLeft = -10000;  // where the next plug-in window opens; -10000 not yet

  // Called on the GUI thread by message 10011, e.g. when the card's plug-in window closed.
  struct TDeferredGuiMethod {
    void (*Code)(void* data, TDSPPLuginX& card) = nullptr;
    void* Data = nullptr;
  };
  TDeferredGuiMethod DeferredGuiMethod;
  // Posts message 10011 (nothing while the card is being destroyed).
  void PostDeferredGuiCall();
  bool ModulationOn = true;
  float ModulationScale = 1.0f;
  // Routing of controllers 7 and 10.
  bool PassThroughOption = false, PassThrough = false, Cc7DrivesVolume = false, Cc10DrivesPan = false;
  bool Cc10OffsetsPan = true, Cc7ScalesVolume = true, DetectRouting = true;
  // Gains (current, per-sample increments, targets) and the blocks of ramp left.
  double GainL = 1.0, GainR = 1.0, IncL = 0.0, IncR = 0.0, TargetL = 1.0, TargetR = 1.0;
  int32_t RampCount = 0;
  double Volume = 0.0, Pan = 0.0, AdjustedPan = 0.0;
  // A fixed gain with the volume: a card whose voices send a chord far past
  // full scale at their own defaults sets it in its constructor (stored
  // values keep their meaning).
  double OutputTrim = 1.0;
  // A DC blocker on the output before the gains, for a card whose voices
  // carry an offset of their own (one-sided clipping, bent phases): its
  // last inputs and outputs, left and right.
  bool OutputDcBlock = false;
  std::array<double, 4> OutputDcState{};
  double LevelL = 0.0, LevelR = 0.0;
  // Pitch bend.
  double BendValue = 0.0, BendSemitones = 0.0, BendRangeFactor = 2.0;
  // Controller values derived from coarse and fine pairs (0..1 unless said).
  double CombinedModulation = 0.0, CombinedBreath = 0.0, CombinedFoot = 0.0, CombinedPortamento = 0.0;
  double CombinedDataEntry = 0.0, CombinedVolume = 1.0, CombinedBalance = 0.5, BalanceLeft = 1.0;
  double BalanceRight = 1.0, CombinedPan = 0.5, CombinedExpression = 1.0, CombinedEffect1 = 0.0;
  double CombinedEffect2 = 0.0, BendRange = 2.0 /* semitones */, TuningOffset = 0.0 /* semitones */;
  std::array<double, 128> KeyPressureValues{};
  TTempoSyncState TempoSync;
  double TempoScale = 0.0;

 protected:
  void CalcGainTargets();
  void ApplyTarget(const TParamCtrl& target, const TSynthCardEventData& event, double x);
  void InternalController(int32_t f, const TSynthCardEventData& event, double x);
  void ControllerPath(int kind, const TSynthCardEventData& event);
  void ClearAudioOutputs();
  void RampBlock(double* block);
  void ConstantGainBlock(double* block);
  void BlockOutputDc(double* block);
  void ClearStoredParam(int32_t index);

  int32_t ParamBatchDepth = 0;
  bool AcceptsProgramChange_ = true;

 private:
  TInputOutPutArray* PortArray(bool isMidi, bool inputs);
  void RemoveWire(TInputOutputs& port, size_t index, bool isInput);
  void BuildPortArray(TInputOutPutArray& ports, int32_t count, bool inputs, const char* fixedName);
  void OnDeferredGuiPost(const TPostBackRecord* record);
  void OnEditorPost(const TPostBackRecord* record);

  TDSPPLuginX* HandleCell_ = this;
  bool Initialised_ = false;
  std::array<TSynthCardEventData, kCardMidiQueueCapacity> Queue_{};
  int32_t QueueLength_ = 0;
  int64_t LastFlushMs_ = 0;
  std::atomic<uint64_t> Dropped_{0};
  // Posted values: one ring, written by windows (one at a time), read by the block.
  struct TParamPost {
    int32_t Index = 0;
    int32_t Program = 0;  // the program the turn was made on
    float Value = 0.0f;
  };
  static constexpr uint32_t kParamPostCapacity = 256;
  std::array<TParamPost, kParamPostCapacity> ParamPosts_{};
  std::atomic<uint32_t> ParamPostHead_{0}, ParamPostTail_{0};
  // When the last block began (steady clock, ns; written by the block).
  std::atomic<int64_t> LastBlockNs_{INT64_MIN / 2};
  std::mutex ParamPostWriters_;
  // A Solo click made while blocks run, for the next block to take to the rack.
  std::atomic<bool> SoloAsked_{false};
  void AskRackForSolo();
};

// A high-resolution tick count for processing times (the time-stamp counter
// where there is one, else steady-clock nanoseconds). Any thread.
int64_t CpuTicks();
// Program-wide processing-time threshold of CheckCpuOverload, in CpuTicks() units.
extern int64_t gCpuOverloadThreshold;
// Program-wide voice count that overrides every card's polyphony; -1 none.
extern int32_t gVoiceOverride;
