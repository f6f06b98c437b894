#pragma once
// TSynth: the rack of synth cards a project owns. It keeps the cards in slots
// (the master among them), creates and frees them, wires them, routes MIDI to
// them, stores and restores itself (SynthStream.h), and is the audio source the
// sound engine calls once per 1-ms slice: the song clock, one slice of the
// master, the taps, and a 4-point conversion when the project and the device
// run at different rates.
//
// Threads: the GUI thread owns the rack; every change of cards, wires,
// routing and taps runs under the audio lock. RenderAudio runs on the driver
// thread (or offline on the GUI thread with the engine client suspended) and
// neither allocates nor waits; MIDI input enters through SendMidiToPortCards
// and SendMidiToActiveCard, which take the lock. Card notifications that need
// the GUI (program changes, automation recording) are queued as fixed records
// and handled by DeliverCardEvents on the GUI thread.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/DSPBase.h"
#include "engine/InputPortBuffers.h"
#include "plugin/CPUGuard.h"
#include "plugin/DSPPluginX.h"
#include "rack/MidiKeyboard.h"
#include "rack/RackClick.h"
#include "rack/SynthDiagnostics.h"
#include "rack/SynthStream.h"
#include "song/RackLinks.h"

class TSynth;
class TSynthCardMaster;
class TWorkerPool;
struct TSoundEngineClient;
class TSequencer;
struct TSynthTapBlock;
// A tap listener (the recorders' routine type).
using TRackTapRoutine = void (*)(void* context, const TSynthTapBlock& block);

// A card as the tracks see it: the slot answers for its card.
class TRackCardLink final : public TSynthCardLink {
 public:
  explicit TRackCardLink(TSynthCardSlot& slot) : Slot_(slot) {}
  void MidiIn(const TSynthCardEventData* event) override;
  void Reset(int channel) override;
  int32_t CardId() const override;
  std::string DisplayName() const override;
  bool IsAudioTrackCard() const override;
  bool IsAudioChannelCard() const override;
  bool ShowEditor(std::string& problem) override;
  bool StartClipPlayer(TWavePlayBuffer* player, int channel, float level) override;
  void StopClipPlayer(TWavePlayBuffer* player) override;

 private:
  TSynthCardSlot& Slot_;
};

struct TSynthCardSlot {
  TSynthCardSlot() : Link(*this) {}
  TSynthCardSlot(const TSynthCardSlot&) = delete;
  TSynthCardSlot& operator=(const TSynthCardSlot&) = delete;
  TDSPPLuginX* Card() const { return Handle ? *Handle : nullptr; }

  std::string ModuleName;                 // the card's module identifier (up to 255 characters)
  std::unique_ptr<TDSPPLuginX> Owned;     // the card object
  TDSPPLuginX** Handle = nullptr;         // the cell that holds it
  int32_t Id = 0;                         // 32-bit card id
  int8_t SlotFlag = 0;                    // stored and restored, no other use
  bool FromLibrary = false;
  std::string Caption;
  int32_t PanelTop = 0, PanelLeft = 0;
  int32_t EditorTop = -10000, EditorLeft = -10000;  // -10000: never placed
  std::vector<std::string> ModuleFiles;
  std::vector<TCardProperty> Properties;
  TRackCardLink Link;
};

// A built-in card factory: the card made for the rack's rate context.
using TCardFactory = std::unique_ptr<TDSPPLuginX> (*)(TDSPRateContext* context);
// The built-in table, in order; a module identifier matches by its file-name
// part without regard to case. GUI thread, at start-up (tests add their cards).
void RegisterRackCard(const std::string& moduleId, TCardFactory factory);
void UnregisterRackCard(const std::string& moduleId);
extern const char* const kMasterModuleId;
extern const char* const kSoundInModuleId;  // the sound-input card
extern const char* const kMusicThrummerModuleId;  // the sixteen-channel GM card
extern const char* const kMirevalModuleId;        // the one-channel own-bank sampler card

// The view DSP code has of the rack (card lookups by 32-bit id).
class TRackMasterView final : public TCustomSynthMaster {
 public:
  explicit TRackMasterView(TSynth& synth) : Synth_(synth) {}
  TDSPPLuginX* CardById(int32_t id) override;
  TSynthCardSlot* CardEntryById(int32_t id) override;
  bool HasCard(int32_t id) override;
  void CardName(std::vector<std::string>& list) override;
  void CardNames(int32_t id, std::string& text, bool& done) override;
  bool CanStop() override;

 private:
  TSynth& Synth_;
};

// One audio tap: a listener of one record source, called once per slice.
struct TAudioTap {
  TRackTapRoutine Routine = nullptr;
  void* Context = nullptr;
  int32_t Source = 0;
  int32_t Id = 0;
};

// A card report kept for the GUI thread (automation, program changes).
struct TCardEventRecord {
  int32_t Kind = 0;  // kCardEvent*
  int32_t CardId = 0;
  int32_t Param = -1;
  float Value = 0.0f;  // normalised
  bool HasValue = false;
  int32_t Time = 0;
  TSynthCardEventData Midi;
  int32_t Message = 0, Value1 = 0, Value2 = 0;
  double A = 0.0, B = 0.0;
};
constexpr int32_t kCardEventParam = 1, kCardEventMidi = 2, kCardEventProgram = 3;
constexpr int32_t kCardEventQueueCapacity = 1024;

// Card reports on their way to the GUI thread: a fixed ring of one writer at
// a time and the GUI thread reading; neither waits for the other.
class TCardEventRing {
 public:
  // False (nothing kept) when full.
  bool Push(const TCardEventRecord& record);
  bool Pop(TCardEventRecord& record);

 private:
  std::array<TCardEventRecord, kCardEventQueueCapacity> Slots_{};
  std::atomic<uint32_t> Head_{0}, Tail_{0};
};

class TSynth : public TSynthRackLink, public TCardRackLink, public TMidiKeyboardSink {
 public:
  // client may be null (tests, batch): no audio source, nothing to suspend.
  explicit TSynth(TSoundEngineClient* client = nullptr);
  ~TSynth() override;

  // ---- rack link ----
  TSynthCardLink* CardById(int32_t id) override;
  bool HasCard(const TSynthCardLink* card) override;
  // The first audio-channel card of the rack.
  TSynthCardLink* FrozenAudioCard() override;
  void ResetAllCards() override;
  void SetClockHook(TClockHook hook) override;
  void ClearClockHook() override;
  void BroadcastHostMessage(int32_t message, int32_t value1, int32_t value2, int32_t value3) override;
  void TriggerClick(bool on, double gain) override { Click.Trigger(on, gain); }
  void ExpectChord(double ms) override;
  // Decodes the metronome's click file aside and swaps it in under the lock.
  void ReloadClick() override;
  void ApplyClickSettings(int32_t waveSpeed, int32_t waveVolume) override;
  int32_t SampleRate() const override { return Context_.SampleRate; }
  bool CanStop() override;
  void Init() override;
  void ApplySampleRate() override;
  void SetSequencer(TSequencer* sequencer) override;
  bool SetAuditionTarget(int32_t kind, int32_t bank, bool presets, int32_t index) override;
  void AuditionNote(int16_t key, int16_t velocity) override;
  void ResetAuditionCard() override;
  // The project's sampler engine: sampler cards play its banks.
  void SetSamplerEngine(TSamplerEngineLink* sampler) override { SamplerEngine = sampler; }
  bool ReadsProjectSection() const override { return true; }
  bool LoadProjectSection(const uint8_t* data, size_t size, size_t& used, std::string& error) override;
  std::vector<uint8_t> SaveProjectSection() const override { return SaveSynthStream(); }
  void BeginOfflineRender(int32_t rate) override;
  void RenderOfflineSlice(float* values, int32_t count) override { RenderAudio(values, count); }
  void SetOfflineQuietSlices(int32_t slices) override;
  void SetMasterPassThrough(bool on) override;
  void EndOfflineRender() override;
  // A General MIDI card starts a block's notes on the rack's live pool
  // (LiveRenderThreads of them) side by side, as an offline render does: the
  // same output to the bit; a dense block's voices render there too when
  // the sound card's callback says where the block lies (LivePeriodSlice). Any
  // other card is left alone; an offline render gives the cards its own pool
  // meanwhile. GUI thread.
  void ShareLivePool(TDSPPLuginX& card);
  // The threads of a live pool on this machine: half its cores, 1 to 8 (1: none).
  static int32_t LiveRenderThreads();
  TWorkerPool* LivePool() const { return LivePool_.get(); }
  // Live, before each slice: its place among the slices the device renders
  // for one period (0: the first). The General MIDI cards that share the
  // live pool then render a dense block's voices on its threads too, woken
  // at the period's first slice. Audio thread.
  void LivePeriodSlice(int32_t slice);
  // Live, after a period's last slice: the threads its first slice woke go
  // back to sleep, unless a chord is due (ExpectChord), and wake by
  // themselves just before the next period is due. Audio thread.
  void LivePeriodDone();

  // ---- card link ----
  bool Busy() const override { return SoloBusy; }
  void Solo(int16_t rackId) override { SoloCard(rackId); }
  // Every card's editor follows the program-wide theme. GUI thread, no lock.
  bool RethemeCards() override;
  int32_t KeyboardChannel() const override;
  void SetKeyboardChannel(int32_t channel) override;

  // ---- cards ----
  TDSPPLuginX* CardObject(int32_t id) const;
  TSynthCardSlot* SlotById(int32_t id) const;
  TSynthCardSlot* SlotOf(const TDSPPLuginX* card) const;
  int32_t CardCount() const { return static_cast<int32_t>(CardList.size()); }
  TSynthCardSlot& SlotAt(int32_t i) const { return *CardList[static_cast<size_t>(i)]; }
  int32_t NewCardId() const;
  // Creates, lists and wires a card; false (and nothing listed) when it could not be made.
  bool AddSynthCard(const std::string& module, int32_t top, int32_t left, int32_t cardId, bool interactive);
  bool SetMasterCard();
  void SetSamplerCard();
  bool DeleteCard(int32_t id);
  void DeleteAllCards();
  void NewConfig();
  TSynthCardMaster* Master() const { return MasterCard; }

  // ---- wiring and MIDI (kind 0 audio, 1 MIDI) ----
  void ConnectCards(int32_t fromId, int32_t fromPort, int32_t toId, int32_t toPort, int32_t kind, bool showMessages);
  bool DisconnectCards(int32_t fromId, int32_t fromPort, int32_t toId, int32_t toPort, int32_t kind);
  void CopyInputWires(TDSPPLuginX& from, TDSPPLuginX& to);
  void CopyOutputWires(TDSPPLuginX& from, TDSPPLuginX& to);
  void ClearPortRouting();
  void RebuildPortRouting();
  void SendMidiToPortCards(const TSynthCardEventData& event);
  void SendMidiToActiveCard(const TSynthCardEventData& event);
  // The PC keyboard's notes go to the active card.
  void KeyboardNoteOn(int key, int velocity);
  void KeyboardNoteOff(int key);
  void KeyboardNoteOn(int16_t note, int16_t velocity) override { KeyboardNoteOn(int{note}, int{velocity}); }
  void KeyboardNoteOff(int16_t note) override { KeyboardNoteOff(int{note}); }
  int32_t PCKeyboardChannel = 0;

  // ---- active card, solo, mute ----
  void SetActiveCard(int32_t id);
  void SetActiveInstrumentsOnly(bool on);
  void SoloCard(int32_t id);
  void SetSoloMode(bool on);
  bool RandomSolo();
  void MuteAll(bool on);
  void MuteInstruments();
  void CardName(std::vector<std::string>& list) const override;
  const TSoundEngineClient* EngineClient() const override { return Client_; }
  std::string CardNames(int32_t id) const;

  // ---- render road ----
  // The audio source: count interleaved stereo values at the device rate.
  void RenderAudio(float* values, int32_t count);
  // GUI thread: the project rate (the cards' context) and the device's rate.
  void SetRates(int32_t projectRate, int32_t deviceRate);
  void SetAudioSourceOn(bool on);
  const TDSPRateContext& RateContext() const { return Context_; }
  bool Resampling() const { return Resampling_; }

  // ---- taps, record sources, port buffers ----
  int32_t AddAudioTap(TRackTapRoutine routine, void* context, int32_t source);
  void RemoveAudioTap(int32_t tapId);
  void RebuildOutputList();
  // Record sources: ListRackRecordSources (SynthRecordSources.h).
  void SetPortBuffersOn(bool on);
  void WritePortBuffer(const TSPInputBlock& block);
  void ReadInputPort(const TSPPortReadRequest& request) override;
  void AddRoutedInput(const TSPPortReadRequest& request, const TDSPPLuginX& card) override;
  std::string InputPortName(int32_t port) const override;
  const std::vector<std::pair<int32_t, int32_t>>& OutputList() const { return OutputList_; }
  // Tests and the sound-in card: the port buffers (null while off).
  TCustomPortBuffers* PortBuffers() const { return PortBuffers_.get(); }

  // ---- notifications and recording ----
  int32_t CardNotify(TDSPPLuginX* card, int32_t message, int32_t value, double a, double b, void* data);
  // GUI thread: handles the queued card reports; answers how many ran.
  int32_t DeliverCardEvents();
  uint64_t DroppedCardEvents() const { return DroppedEvents_.load(std::memory_order_relaxed); }
  std::function<void(const TCardEventRecord&)> OnCardNotify;  // kNotifyProgramChanged
  std::function<void(const TCardEventRecord&)> OnRecordEvent;  // a recorded automation or card MIDI event
  bool CardNotifyProgramSuppressed = false;

  // ---- configuration ----
  std::vector<TSynthCardState> StoreCardStates() const;
  // Rebuilds the rack from parsed states; missing cards are reported once each.
  void ReadConfig(const std::vector<TSynthCardState>& states);
  bool SaveConfigFile(const std::string& fileName);
  bool LoadConfigFile(const std::string& fileName);
  // The two file commands: ask for the file (never under the audio lock), keep
  // its folder under "PATHS"/"SYNTHCONFIG", then load or save. False when
  // cancelled, refused or failed (reported). `beforeLoad` runs once a file is
  // chosen and accepted, just before the rack is replaced.
  bool OpenConfigDialog(const std::function<void()>& beforeLoad = {});
  bool SaveConfigDialog();
  // The synth stream of a project file; false (reported, rack unchanged) on bad bytes.
  bool LoadSynthStream(const std::vector<uint8_t>& bytes, const std::string& where);
  std::vector<uint8_t> SaveSynthStream() const;

  TRackMasterView& MasterView() { return View_; }

  // Fields.
  // The threads the General MIDI cards' voices render on while the song plays
  // live (ShareLivePool); made with the first such card, gone after the cards.
  std::unique_ptr<TWorkerPool> LivePool_;
  // Until when the sequencer asked the live pool's threads to spin for a chord.
  std::chrono::steady_clock::time_point ChordSpinUntil_{};
  // The live periods' first slices: when the last began, the last gaps between
  // them, and whether its blocks went to the pool.
  std::chrono::steady_clock::time_point PeriodStart_{};
  std::array<std::chrono::steady_clock::duration, 4> PeriodGaps_{};
  size_t PeriodGapNext_ = 0;
  bool PeriodShared_ = false;
  std::vector<std::unique_ptr<TSynthCardSlot>> CardList;
  TSynthCardSlot* MasterSlot = nullptr;
  TSynthCardMaster* MasterCard = nullptr;
  TSynthCardSlot* SamplerSlot = nullptr;  // the audition card; never in CardList
  std::unique_ptr<TSynthCardSlot> SamplerSlotOwned;
  bool CreatingSampler = false;
  TSynthCardSlot* LastAddedSlot = nullptr;
  // Why AddSynthCard last refused a plug-in file ("it ..."), empty when it did not.
  std::string LastRefusal;
  int32_t NextPanelTop = 0, NextPanelLeft = 0;
  TDSPPLuginX* ActiveCard = nullptr;
  int32_t ActiveCardId = -1;
  bool ActiveInstrumentsOnly = false;
  std::function<void()> OnActiveCardChanged;
  TSequencer* Sequencer = nullptr;
  TSamplerEngineLink* SamplerEngine = nullptr;
  // Set on the GUI thread, read by the render and MIDI input before or under the audio lock.
  std::atomic<bool> Destroying{false}, RenderPaused{false};
  bool SoloBusy = false, AutoCreateTracks = true;
  bool SoloMode = false;
  bool RoutingDirty = true;
  int32_t CardOverloadLimit = 400;
  TRackClick Click;
  TCPUGuard CpuGuard;
  TCpuGuardOptions CpuGuardOptions;  // the program options set these
  TSynthDiagnostics Diagnostics;
  TauMidiKeyboard Keyboard{this};

 private:
  friend class TRackMasterView;
  static void NotifyThunk(void* data, TDSPPLuginX* card, int32_t message, int32_t value, double x, double y,
                          double z);
  static void RenderThunk(void* arg);
  void InstallRackHooks();
  void RemoveRackHooks();
  void FreeSlot(std::unique_ptr<TSynthCardSlot> slot);
  void ReserveRenderLists();
  void RenderSlices();
  void FeedAudioTaps(const double* slice);
  void QueueCardEvent(const TCardEventRecord& record);
  void RecordEvent(const TCardEventRecord& record);
  bool ConnectChecked(TDSPPLuginX* from, int32_t fromPort, TDSPPLuginX* to, int32_t toPort, bool midi, double gain);
  void SuspendEngine();
  void ResumeEngine();
  static void CpuGuardTripped(void* data, TCPUGuard& sender);
  bool DiagFileMissing_ = false;

  TSoundEngineClient* Client_ = nullptr;
  TRackMasterView View_{*this};
  TDSPRateContext Context_{};
  std::array<std::vector<TDSPPLuginX*>, 16> ChannelTables_;
  TClockHook ClockHook_{};
  bool ClockHookEnabled_ = false;
  // Render road.
  std::vector<double> OutputRing_;
  int32_t RingFrames_ = 0;
  int64_t FramesWritten_ = 0;  // frames rendered into the ring since the last rate change
  double ReadPos_ = 0.0;       // frames; the running read position while resampling
  double ReadStep_ = 1.0;
  bool Resampling_ = false;
  bool InSlice_ = false;
  int32_t DeviceRate_ = 44100;
  int32_t AudioSourceId_ = 0;
  bool AudioSourceOn_ = false;
  // Taps and outputs.
  std::array<TAudioTap, 32> Taps_{};
  int32_t TapCount_ = 0;
  int32_t NextTapId_ = 1;
  std::vector<float> TapScratch_;
  std::vector<std::pair<int32_t, int32_t>> OutputList_;
  std::unique_ptr<TCustomPortBuffers> PortBuffers_;
  std::vector<float> PortScratch_;
  // Card reports for the GUI thread.
  // What the audio side reports (its threads hold the audio lock, one at a
  // time), and what the other threads report (one at a time by their own
  // mutex): a window's turn while the song records never takes the audio lock.
  TCardEventRing AudioEvents_, OtherEvents_;
  std::mutex OtherEventWriters_;
  std::atomic<uint64_t> DroppedEvents_{0};
  uint32_t RandomSeed_ = 1;
  // What an offline render put aside: rates, clock hook, guard; depth of nesting.
  int32_t OfflineDepth_ = 0, OfflineProjectRate_ = 0, OfflineDeviceRate_ = 0;
  bool OfflineHookEnabled_ = false, OfflineGuardSuspended_ = false;
};

// Points the recorders' tap hooks at this rack (the project's rack calls it from Init).
void InstallTapHooksFor(TSynth* synth);
