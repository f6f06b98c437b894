#pragma once
// Sampler playback: the object a sampler voice owns and drives once per note
// and once per block. TDSPSamplerInstr sounds every zone of a preset (or an
// instrument) whose ranges hold the note; TDSPSamplerSample plays one bank
// sample without zones. Output: one block of interleaved stereo doubles in
// OutputBuffer, in the data's 16-bit scale times the sample's gain.
//
// Threads: construction, SetRateContext and PrepareForBanks run on the GUI
// thread (under the audio lock when the object may be rendering; or
// PrepareAside with it free and TakePrepared under it) and size
// every list, pool and buffer; the note and block routines run on the audio
// thread and allocate nothing. Call PrepareForBanks when the voice is created
// and whenever the engine's banks change.
//
// Calling order of a voice: ResetContinuation (plain start) or ContinueFrom
// (legato), Amplitude := 1, ApplyPendingProgram, SetVelocity, SetKey,
// StartNote; every block SetNote, RenderBlock, then read NoteState (2 frees
// the voice); Release at note-off; Stop when the voice is reset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/DSPBase.h"
#include "sampler/SamplerBank.h"
#include "sampler/VoiceArena.h"
#include "sampler/ZoneModulation.h"
#include "song/MidiHelpers.h"
#include "synthesis/SampleReaders.h"

class TSamplerEngine;

// What a player builds for changed banks ahead of taking it in (see
// TDSPSamplerControl::PrepareAside); each player kind has its own.
struct TSamplerPreparation {
  virtual ~TSamplerPreparation() = default;
};

// A card preparing its voices one after another for the same banks: while one
// lives on a thread the banks stay as they are, and the walk over every zone
// that tells whether they changed since the last sizing is made once, not
// once a voice (256 voices: 25 ms).
class TSamplerSizingPass {
 public:
  TSamplerSizingPass();
  ~TSamplerSizingPass();
  TSamplerSizingPass(const TSamplerSizingPass&) = delete;
  TSamplerSizingPass& operator=(const TSamplerSizingPass&) = delete;
};

// Note states the voice reads after every block.
constexpr int32_t kSamplerSounding = 0;
constexpr int32_t kSamplerReleased = 1;
constexpr int32_t kSamplerFinished = 2;

// Index of the card parameter value that switches release time scaling.
constexpr int32_t kReleaseScalingParam = 221;

class TDSPSamplerControl : public TDSPControl {
 public:
  TDSPSamplerControl();
  ~TDSPSamplerControl() override;

  // GUI thread: sizes the output buffer for the context's block.
  void SetRateContext(TDSPRateContext* given) override;
  void InitBufferRefs() override;

  // ---- GUI thread ------------------------------------------------------------
  // Sizes candidate lists, pools and work buffers for the engine's banks.
  virtual void PrepareForBanks() {}
  // PrepareForBanks in two steps, so that a player the audio thread renders
  // is held up only for a swap: PrepareAside builds with the audio lock free
  // and changes nothing of the player; TakePrepared (under the lock) takes it
  // in and leaves what it replaced in `prepared`, to be freed once the lock is
  // free. Without a preparation of its kind it prepares in place.
  virtual std::unique_ptr<TSamplerPreparation> PrepareAside() const { return nullptr; }
  virtual void TakePrepared(std::unique_ptr<TSamplerPreparation>& prepared) {
    (void)prepared;
    PrepareForBanks();
  }
  // Reads a byte of each cache line TakePrepared reads (the player and its
  // preparation) just before the swap's hold, so the hold does not wait for
  // memory; answers a sum of what it read, for the caller to keep.
  virtual unsigned ReadAheadForTake(const TSamplerPreparation* prepared) const;

  // ---- audio thread (note and block protocol) ---------------------------------
  virtual void ClearZones() {}
  virtual void SetPlayPosition(float fraction) { (void)fraction; }
  // Stores the selection for the next note start.
  virtual void SetPendingProgram(int32_t bank, int32_t program, int32_t bankId, bool percussion);
  virtual void SelectProgram(int32_t bank, int32_t program) {
    (void)bank;
    (void)program;
  }
  virtual void RenderBlock() {}
  // Legato start continuing another player's note.
  virtual void ContinueFrom(const TDSPSamplerControl& other);
  // Plain start.
  virtual void ResetContinuation();
  virtual void StartNote();
  virtual void ApplyPendingProgram();
  virtual void FadeOut() {}
  virtual void SetParamBlock(const void* block) { ParamBlock = static_cast<const double*>(block); }
  // A hook the cards pass zone values through; no sampler uses it.
  virtual void SetZoneValue(double value) { (void)value; }

  void SetInterpolation(uint8_t quality) { Quality = quality; }
  void SetNote(double note) { Note = note; }
  void SetKey(int32_t key) { Key = key; }
  void SetVelocity(int32_t velocity) { Velocity = velocity; }
  void SetIgnoreEnvelopes(bool on) { IgnoreEnvelopes = on; }
  void SetMonoOutput(bool on) { MonoOutput = on; }
  void SetProgramIfChanged(int32_t bank, int32_t program, int32_t bankId, bool percussion, bool force);
  // Note-off: the next block runs the release.
  void Release();
  // Voice reset: finished at once.
  void Stop();
  // Card parameter value `index` (0 without a block).
  double ParamValue(int32_t index) const;

  // Read by note starts only; they fill the rest of the base class's last line.
  TSampleReadKernel ReadKernel = nullptr;
  TSBSample* Sample = nullptr;
  TSBPreset* CurrentPreset = nullptr;
  // What every block reads, on one line.
  double Note = 60.0;  // playing pitch, key plus bend, tuning and glide
  double Amplitude = 1.0;
  // The card's real-time adjustments (DefaultVoiceParams until the card sets it).
  const TVoiceParams* AdjustRecord;
  int32_t BlocksPlayed = 0;
  int32_t BlocksAlive = 0;
  int32_t BlocksReleased = 0;
  int32_t NoteState = kSamplerSounding;
  int32_t Key = 60;
  int16_t KeyOffset = 0;
  bool HasZones = false;
  bool ReleaseHandled = false;
  bool IgnoreEnvelopes = false;
  bool MonoOutput = false;
  bool Playing = false;
  uint8_t Quality = 0;  // 0: DefaultQuality
  // What note starts and program changes read.
  int32_t Velocity = 100;
  bool ProgramPending = false;
  int32_t PendingBank = 0;
  int32_t PendingProgram = 0;
  // The selected instrument when presets are not used. A note start walks
  // the selection's zones in their order and checks each against its key and
  // velocity (the ranges are read from the bank then).
  TSBInstrument* CurrentInstrument = nullptr;
  int32_t SelectedBank = 0;
  int32_t SelectedProgram = 0;
  int32_t BankId = -1;  // -1: the engine's global MIDI bank map
  TSamplerEngine* Engine = nullptr;
  bool Percussion = false;
  bool ByPresetIndex = false;
  bool UsePresets = true;
  // The voice's velocity scaling factor (points at 1.0 until the voice sets it).
  const float* VelocityScale;
  // The card's parameter values (normalised doubles), or null.
  const double* ParamBlock = nullptr;

 protected:
  // In the voice arena, beside the other players' outputs.
  TVoiceArenaBlock OutputStore;
  size_t OutputValues_ = 0;
  void ClearOutput();
};

class TDSPSamplerInstr : public TDSPSamplerControl {
 public:
  TDSPSamplerInstr();
  ~TDSPSamplerInstr() override;
  // Players made one by one lie together too (see VoiceArena.h).
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p, std::size_t bytes);

  void SetRateContext(TDSPRateContext* given) override;
  void PrepareForBanks() override;
  std::unique_ptr<TSamplerPreparation> PrepareAside() const override;
  void TakePrepared(std::unique_ptr<TSamplerPreparation>& prepared) override;
  unsigned ReadAheadForTake(const TSamplerPreparation* prepared) const override;

  void ClearZones() override;
  void SetPlayPosition(float fraction) override;
  void SelectProgram(int32_t bank, int32_t program) override;
  void RenderBlock() override;
  // RenderBlock into `out` (2 x BlockSize values, interleaved) instead of
  // OutputBuffer, which keeps what it held: a caller that mixes each block at
  // once renders every player into one small buffer that stays in the cache.
  void RenderBlockInto(double* out);
  // RenderBlock added into a pair of sums: left[i] += gain x the block's left
  // value of frame i, right alike; the values of RenderBlockInto and those
  // sums to the bit, without the interleaved block between them (OutputBuffer
  // is not written). scratch: 2 x BlockSize values, where the zones of a note
  // that sounds several are summed first.
  void RenderBlockAdded(double* left, double* right, double gain, double* scratch);
  // RenderBlockAdded over `blocks` blocks one after another, block b's sums at
  // left and right + b x stride, the next block asked for as NextBlockFollows
  // asks. The caller changes nothing the player reads between them (its note,
  // amplitude and card values): what holds over the blocks is read once.
  // Answers the blocks rendered, fewer when the note finished in the last one.
  int32_t RenderBlocksAdded(double* left, double* right, size_t stride, double gain, double* scratch,
                            int32_t blocks);
  void StartNote() override;
  void FadeOut() override;
  // Also takes the other player's pitch as the start of a zone glide.
  void ContinueFrom(const TDSPSamplerControl& other) override;

  // What the next RenderBlock reads, asked for ahead of it: a caller that
  // renders many players one after another asks for the player two ahead
  // (PrefetchPlayer) and the zones of the next one (PrefetchZones, which reads
  // the player), so that their misses overlap this player's work.
  void PrefetchPlayer() const;
  void PrefetchZones();
  // The caller rendered this player's last block just now: its state is
  // still in the cache, and the next block asks for none of it.
  void StateInCache() { ZonesAsked_ = true; }
  // The caller renders this player's block after the coming one right after
  // it: the coming block notes nothing to ask for ahead of that one.
  void NextBlockFollows() { NextFollows_ = true; }

  // What the zone update reads of this player for its next block.
  TZoneUpdateInputs UpdateInputs() const;
  // Every block runs each zone's whole update, even where what it reads
  // holds: the reference that the skipped updates must sound the same as.
  void SetUpdateEveryBlock(bool on) { UpdateEveryBlock_ = on; }

  // The loudest sounding zone's envelope gain times its sample gain; 0 once finished.
  double Level() const;
  // The most zones one note of the engine's banks can sound (what PrepareForBanks sized for).
  int32_t Capacity() const { return SlotCount_; }
  // What the zones' objects are built for.
  const TZoneObjectShape& ZoneShape() const { return Shape_; }
  // Bytes of the player, its output and its zones' block (the heap lists aside).
  size_t StateBytes() const { return sizeof(*this) + OutputStore.Size() + Block_.Size() + FarBlock_.Size(); }
  int32_t SoundingCount() const { return static_cast<int32_t>(SoundingZones.size()); }
  const TInstrXSampleData& SoundingZone(int32_t i) const { return *SoundingZones[static_cast<size_t>(i)]; }

  // Start pitch of the zone glide: the previous note's pitch.
  double GlideStart = 60.0;
  std::vector<TInstrXSampleData*> SoundingZones;

 private:
  void SizeBuffers();
  template <class F>
  static void ForEachZonePair(TSBPreset* preset, TSBInstrument* instrument, F&& f);
  // The preset's pairs whose key ranges hold the key (its key table), else every pair.
  template <class F>
  static void ForEachZonePairOfKey(TSBPreset* preset, int32_t key, F&& f);
  // How many pairs the key table gives the key; -1 without a table that serves it.
  static int32_t PairsOfKey(const TSBPreset* preset, int32_t key);
  // The zones' state: for each zone one note can sound, its player
  // (TInstrXSampleData) and then its objects with their room, the first zone
  // first. Most notes sound one or two zones: those two lie in Block_, the
  // others in FarBlock_, apart from the voices' hot state. Built anew when
  // the shape or the count changes.
  void LayOutZones(int32_t count, const TZoneObjectShape& shape);
  void DropZones();
  // A slot's stride for the shape, and where its objects lie in it.
  static size_t ZoneGeometry(const TZoneObjectShape& shape, size_t& objectOffset);
  // Makes one slot's player and objects at `at`.
  void BuildSlot(char* at, size_t objectOffset, const TZoneObjectShape& shape) const;
  // What the engine's banks ask of the zones, with the card's filter override (0: none).
  struct TBanksSizing {
    int Most = 1;
    std::vector<int16_t> Filter1Types, Filter2Types;  // sorted
    TZoneObjectShape Shape;
  };
  TBanksSizing SizeForBanks(int override1) const;
  // Drops the sounding zones and the selection's pointers into the banks; the selection is applied again.
  void ForgetSelection();
  struct TPrepared;
  static constexpr int32_t kNearSlots = 2;
  char* SlotBase(int32_t i) const {
    return i < kNearSlots ? Block_.Data() + static_cast<size_t>(i) * ZoneStride_
                          : FarBlock_.Data() + static_cast<size_t>(i - kNearSlots) * ZoneStride_;
  }
  TInstrXSampleData& Slot(int32_t i) const { return *reinterpret_cast<TInstrXSampleData*>(SlotBase(i)); }
  TZoneObject& ZoneObjects(int32_t i) const { return *reinterpret_cast<TZoneObject*>(SlotBase(i) + ObjectOffset_); }
  // Everything of a zone's start but its envelopes, which SetupEnvelopes sets up.
  void SetupZone(TInstrXSampleData& zone, TZoneObject& objects, const TSBZoneGenerators& v);
  void SetupEnvelopes(TInstrXSampleData& zone, TZoneObject& objects, const TSBZoneGenerators& v);
  // Renders the zone, and its twin when it has one, into the output buffer:
  // stored, or added when `add`. False when its inserts gave a value that is
  // not finite. work: this thread's scratch pair (SharedWork).
  // sink: not null, the zone goes to the sink's sums or outputs instead, as
  // sinkKind says (see TSinkKind).
  struct TBlockSink;
  bool RenderZone(TInstrXSampleData& zone, TInstrXSampleData* twin, bool add, double* work,
                  const TBlockSink* sink = nullptr, int32_t sinkKind = 0);
  // held: the update's inputs are those of the block before (RenderBlocksAdded);
  // work: this thread's scratch pair when the caller has it already.
  void RenderBlockTo(const TBlockSink* sink, bool held = false, double* work = nullptr);
  // Marks the zones of the note that run as twins (TInstrXSampleData::Twinned).
  void PairTwins();
  void DropNonFinite(bool clearOutput = true);
  void ReleaseZones();
  void StartZones();
  TVoiceArenaBlock Block_, FarBlock_;
  int32_t SlotCount_ = 0;  // zones laid out in Block_ and FarBlock_
  size_t ZoneStride_ = 0, ObjectOffset_ = 0;
  bool ZonesAsked_ = false;  // PrefetchZones ran since the last block
  bool NextFollows_ = false;  // NextBlockFollows was called for the coming block
  bool HavePitch_ = false;
  bool HaveLegatoPitch_ = false;
  bool UpdateEveryBlock_ = false;
  int32_t WorkFrames_ = 0;  // frames of each shared work buffer this player uses
  // The last block's update inputs but the block counts: while they and a
  // steady zone's envelopes hold, its update would give what it gave then.
  struct TLastInputs {
    double Note, GlideStart, Amplitude;
    const TVoiceParams* Adjust;
    int32_t NoteState;
    int16_t KeyOffset;
    bool MonoOutput;
    bool Known = false;
  };
  TLastInputs LastIn_;
  std::array<uint32_t, kZoneUpdateAdjustCount> LastAdjust_{};  // the bits of the card values it reads
  double LegatoPitch_ = 60.0;
  // What the first sounding zones' blocks touch, kept in the player itself so
  // that every miss can be asked for at once without chasing pointers; one
  // cache line each.
  // (The zone's objects lie at a known place after it in its slot.)
  struct alignas(64) THotZone {
    TInstrXSampleData* Zone;
    TDSPCustomFilter* Filter;
    const TSBZoneGenerators* Values;  // the block the update reads
    const int16_t* Next;    // where the reader goes on
    const void* Stages[2];  // the envelopes' stages of the last block
    uint32_t FilterBytes;   // the size of *Filter
    bool Steady;            // the last block kept the update's result: the next likely does too
    bool ModEnv;            // the zone runs its modulation envelope
  };
  static constexpr int32_t kHotZones = 4;
  THotZone Hot_[kHotZones] = {};
  // What only a note start or the GUI thread reads comes after.
  // The parts of a zone slot a note start writes, as runs of lines from the
  // slot's start (every slot is laid out alike): asked for all at once when a
  // note takes the slot, so that their misses overlap instead of stalling the
  // set-up one after another. Made with the layout.
  struct TSlotRun {
    uint32_t Offset;  // bytes from the slot's start, on a line
    uint32_t Lines;
  };
  static constexpr int32_t kMostSlotRuns = 12;
  std::array<TSlotRun, kMostSlotRuns> StartRuns_{};
  int32_t StartRunCount_ = 0;
  void PlanSlotStarts();
  void PrefetchSlotStart(int32_t i) const;
  TZoneObjectShape Shape_;
  std::vector<int16_t> Filter1Types_, Filter2Types_;
  int PreparedOverride_ = 0;  // the filter override the last preparation met (GUI thread)
};

class TDSPSamplerSample : public TDSPSamplerControl {
 public:
  TDSPSamplerSample();
  void SelectProgram(int32_t bank, int32_t sampleIndex) override;
  void StartNote() override;
  void RenderBlock() override;

  int32_t LoopEnd = 0;
  int32_t LoopStart = 0;
  int32_t FrameCount = 0;
  double Position = 0.0;
  int32_t Direction = 1;
  // What a sample index below 0 plays: a sample of the card's own, in no bank
  // (null: nothing). The card keeps it for as long as its voices live.
  TSBSample* OwnSample = nullptr;

 private:
  void PrepareBlock();
  double Step_ = 1.0;
  TSampleBounds Bounds_;
  int32_t Channels_ = 1;
};
