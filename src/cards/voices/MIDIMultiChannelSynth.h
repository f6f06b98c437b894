#pragma once
// TMIDIMultiChannelSynth: the sixteen-channel multitimbral sampler base. Each
// MIDI channel has its own controller state, voice record (TVoiceParams) and
// channel fields; the base owns the card-wide parameters 10..33, voice choice
// and stealing per channel, note on and off, the per-channel copy of the
// controllers, and the render of every voice into its channel's output pair
// and effect sends, then the instrument base's chain.
//
// Threads: note, controller and render paths run on the audio thread under
// the audio lock and allocate nothing (voices and their sampler objects are
// made on the GUI thread when the pool is built). Parameter changes run on
// the thread that changes the value and write only channel fields. In an
// offline render with a worker pool the voices of a block render on the
// pool's threads (each voice reads only its own state and its channel's
// fields), and so do the players' starts of a block's note-ons, once its
// events are through; the choice of voices, controllers and the mix stay on
// the rendering thread. Between two inputs a voice renders through a span of
// blocks as one job.

#include <atomic>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/voices/SCSamplerBase.h"
#include "song/MidiHelpers.h"

class TWorkerPool;

#include "sampler/SamplerPlayback.h"

constexpr int32_t kMultiChannels = 16;
constexpr int32_t kMultiOutputPairs = 6;
// The most voices a song can ask of the card.
constexpr int32_t kMultiMaxSongVoices = 4096;

// Card-wide parameters of the multitimbral base.
enum TMultiParam : int32_t {
  kMcGain = 10, kMcTune, kMcFine, kMcVoices, kMcMaxPoly, kMcKeyToVolume, kMcKeyToSpeed, kMcVelToSpeed,
  kMcChanFXMode, kMcReverbLevel, kMcChorusLevel, kMcPhaserLevel, kMcDelayLevel, kMcDistLevel, kMcXFilterLevel,
  kMcFilterType, kMcGlobalCutoff, kMcGlobalQ, kMcGlobalModAmt, kMcGlobalModDepth, kMcGlobalModSpd,
  kMcGlobalFrqMod, kMcGlobalFrqModOn, kMcInterpQuality,
};

// One channel of the multitimbral card.
struct TMultiChannel {
  TMidiInState Midi{};
  TVoiceParams Params{};
  double GainScale = 1.0;
  int32_t LastNote = -1000;
  int32_t EffectivePolyphony = 8;
  // Program.
  int32_t Bank = 0, Patch = 0;
  bool Percussion = false;
  // Mixer and sound.
  double Volume = 0.5, Pan = 0.5, GainX = 1.0, Tune = 0.0, RpnTune = 0.0, Tuning = 0.0;
  double VolAttack = 1, VolDecay = 1, VolSustain = 0, VolRelease = 1;
  double Cutoff = 1, Q = 0, FilterEnvAmount = 0;
  double ModSpeed = 1, ModAmount = 0, ModDepth = 1, ModToPitch = 1, ModToPan = 0, ModToVolume = 0, ModToCutoff = 0;
  double SampleStart = 0, PortaTime = 0, GlideTime = 0, GlideRate = 0;
  int32_t MaxVoices = 0;
  bool LegatoOn = false;
  double KeyToVolume = 0, KeyToSpeed = 0, VelToSpeed = 0;
  double KeyToVolumeTotal = 0, KeyToSpeedTotal = 0, VelToSpeedTotal = 0;
  // Sends: reverb, chorus, delay, distortion, phaser, XFilter.
  std::array<double, 6> SendAmount{};
  std::array<bool, 6> SendActive{};
  int32_t FilterType = 0, EffectiveFilterType = 0;
  double BendRange = 2.0, RpnBendRange = 2.0, BendAmount = 0.0;
  int32_t OutputPair = 0, KeyAdd = 0;
};

// A voice of the sampler cards: one sampler object and what the card needs
// to drive it (its channel, glide start, gains), built without the synth
// voice's oscillators, filters and shapers.
class TSamplerCardVoice : public TVoiceBase {
 public:
  TSamplerCardVoice();
  ~TSamplerCardVoice() override;
  // The card's voices lie together, voice after voice (see sampler/VoiceArena.h).
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p, std::size_t bytes);
  void SetRateContext(TDSPRateContext* given) override;
  void NoteOff() override;
  void FadeOut() override;
  void ResetVoice() override;

  // What a note-on's search for a voice reads comes first, beside the base's
  // state: on the lines a walk over the voices reads anyway.
  int32_t Key = 60;
  // The voice's note started on this channel (-1: never used).
  int32_t LastChannel = -1;
  // The card's banks generation its program was selected in: another one
  // (the banks changed since) and the next note selects it again.
  uint32_t ProgramBanks = 0;
  // Set up for its note, which its player starts when the card's MIDI events
  // of the block are through (or before anything else reads the player).
  bool StartPending = false;
  // Its player started in this block's events: live, a chord's new voices
  // render their first block side by side on the rack's pool.
  bool FirstBlock = false;
  TDSPSamplerInstr Sampler;
  double GlideStartNote = 60.0;
  double GainScale = 1.0;
  // Envelope time factor of the note from the channel's key and velocity to speed; the sampler reads it.
  float TimeScale = 1.0f;
};

class TMIDIMultiChannelSynth : public TSCSamplerBase {
 public:
  TMIDIMultiChannelSynth();
  ~TMIDIMultiChannelSynth() override;
  const char* ClassName() const override { return "TMIDIMultiChannelSynth"; }

  void Initialize() override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ControllerChanged(int channel, int index) override;
  void ResetControllers(int channel) override;
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void FlushMidiQueue() override;
  void ProcessAudio() override;
  void EndProcess() override;
  void SetRateContext(TDSPRateContext* given) override;
  int32_t HostMessage(int32_t message, void* object, double x, double y, double z) override;
  std::string ParamValueText(int32_t index, double value) const override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  TDSPSamplerControl* VoiceSampler(int32_t i) override;
  // Programs go per channel at note start; the card-wide selection is unused.
  void ApplyProgram() override { ProgramChangePending = false; }
  void ControllerMapChanged() override;
  TSamplerCardVoice* CardVoice(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(Voices.size()) ? static_cast<TSamplerCardVoice*>(Voices[static_cast<size_t>(i)].get())
                                                              : nullptr;
  }

  // ---- per channel ----
  virtual void ChannelControllerChanged(int32_t channel, int32_t controller) {
    (void)channel;
    (void)controller;
  }
  virtual void UpdateChannelVoiceLimit(int32_t channel) { (void)channel; }
  void UpdateChannelScaling(int32_t channel);
  void UpdateChannelBend(int32_t channel);
  void UpdateChannelFilterType(int32_t channel);
  void UpdateChannelModSpeed(int32_t channel);
  void UpdateChannelTuning(int32_t channel);
  virtual std::string GetChannelName(int32_t channel) const {
    (void)channel;
    return {};
  }
  // The channel's raw controller value (0..1).
  double Raw(int32_t channel, int32_t controller) const {
    return Channels[static_cast<size_t>(channel)].Midi.ControllerValues[static_cast<size_t>(controller)];
  }
  // Sounding (not free) voices on the channel.
  int32_t ChannelVoiceCount(int32_t channel);
  // GUI thread. The voices a song needs, set by the MIDI import that made the
  // card: the pool holds at least `voices`, and a channel without a limit of
  // its own plays up to that many. 0: the parameters alone.
  void SetSongVoices(int32_t voices);
  int32_t SongVoices() const { return SongVoices_.load(std::memory_order_relaxed); }
  // The song voices go with the card's state (an "MCsv" block after the
  // base's, written only when set), so a saved song plays as it was made.
  int64_t SavePluginChunk(TStream& stream) override;
  int64_t LoadPluginChunk(TStream& stream) override;
  // Note-ons that found their channel's voices or the card's all taken, since
  // the card was made: each took a sounding voice (or sounded none).
  int64_t NotesWithoutFreeVoice() const { return NotesWithoutFreeVoice_.load(std::memory_order_relaxed); }
  // While one lives, a card made on this thread starts with these song
  // voices: its first pool is the song's, not a default one replaced at once
  // (the two would lie side by side, and a voice sized for a large bank is
  // large).
  class TSongVoicesForNewCards {
   public:
    explicit TSongVoicesForNewCards(int32_t voices);
    ~TSongVoicesForNewCards();
    TSongVoicesForNewCards(const TSongVoicesForNewCards&) = delete;
    TSongVoicesForNewCards& operator=(const TSongVoicesForNewCards&) = delete;

   private:
    int32_t Before_;
  };
  // A voice's level now (envelope, velocity and channel gain): what stealing
  // compares.
  static double VoiceLevel(const TSamplerCardVoice& v);
  // Offline render only (GUI thread, the engine suspended): the voices of each
  // block render on the pool's threads, then mix in the order one thread
  // mixes them, so the output is the same to the bit. A pool of one thread
  // renders spans of quiet blocks a few voices at a time. Null: block by
  // block again. The pool outlives its use here.
  // `spanStoreValues`: room for the voices' blocks of a span rendered ahead
  // (0: the default); a span takes the voices in turns when they do not fit.
  // The pool's threads take part only in work that gives each of them at
  // least `shareZoneBlocks` zones rendered a block (0: the default, about a
  // millisecond; 1: in all work they may share); the rest this thread does.
  // `live`: the pool serves the sound card's callback (see UseLiveSamplerWork).
  void SetRenderPool(TWorkerPool* pool, size_t spanStoreValues = 0, int32_t shareZoneBlocks = 0, bool live = false);
  TWorkerPool* RenderPool() const;
  // Offline render with a pool, before each block: this block and the
  // blocks - 1 after it bring the card no input (no event, no parameter
  // change, no tempo change). The card may then render each busy voice
  // through those blocks as one job, and mixes them block by block as one
  // thread would. The caller keeps the promise; 0 or 1: block by block.
  void SetQuietBlocks(int32_t blocks);
  // Live, before each block the sound card's callback renders: whether it
  // is the first of the callback's period. When the busy voices are enough
  // to pay, the block's voices render on the pool's threads too (summed in
  // the one-thread order), which a period's first block wakes; without a
  // word from the callback they stay on its thread. Answers whether the
  // block's voices may go to the pool. Audio thread.
  bool ShareLiveBlock(bool periodStart);
  // Live blocks whose voices rendered on the pool, since it was set.
  int32_t SharedLiveBlocks() const;

  std::array<TMultiChannel, kMultiChannels> Channels{};
  double CardGain = 1.0, CardTune = 0.0, CardModSpeed = 1.0;
  int32_t CardFilterType = 0;
  int32_t ChanFXMode = 0;
  uint8_t FilterOption = 0;

 protected:
  // Resets the channel's controller state and voice record and re-derives its values.
  void ResetChannel(int32_t channel);
  // Re-runs the channel's controller-dependent values for every controller.
  void RefreshChannelControllers(int32_t channel);
  void StartChannelVoice(TSamplerCardVoice& v, int32_t channel, int32_t key, int32_t velocity, int32_t receivedKey);
  void ChannelSustain(int32_t channel, bool on);
  // Voice-pool size for the "Voices" value v (v², 1 for 0).
  static int32_t PoolForVoicesValue(int32_t v) { return v <= 0 ? 1 : v * v; }
  int32_t WantedPool() const {
    return std::max(PoolForVoicesValue(VoicesValue_.load(std::memory_order_relaxed)),
                    SongVoices_.load(std::memory_order_relaxed));
  }
  // Calls f(index) for every voice that is not free, in index order. Only the
  // voices a note started are looked at: with hundreds of voices most are
  // free, and reading each one's state costs a cache miss.
  template <class F>
  void ForEachBusyVoice(F&& f) {
    const int32_t size = static_cast<int32_t>(Voices.size());
    const int32_t mapped = std::min(size, kMultiMaxSongVoices);
    // The states a few voices ahead are asked for early, so that the misses
    // overlap each other and the work on the voices before them.
    constexpr int32_t kAhead = 4;
    auto ask = [&](int32_t w, uint64_t& ahead) {
      const int32_t j = w * 64 + std::countr_zero(ahead);
      ahead &= ahead - 1;
      if (j < mapped) __builtin_prefetch(&Voices[static_cast<size_t>(j)]->State);
    };
    for (int32_t w = 0; w * 64 < mapped; ++w) {
      uint64_t bits = Busy_[static_cast<size_t>(w)];
      uint64_t ahead = bits;
      for (int32_t k = 0; k < kAhead && ahead; ++k) ask(w, ahead);
      while (bits) {
        const int32_t i = w * 64 + std::countr_zero(bits);
        bits &= bits - 1;
        if (ahead) ask(w, ahead);
        if (i >= mapped) break;
        if (Voices[static_cast<size_t>(i)]->State == kVoiceFree) {
          Busy_[static_cast<size_t>(w)] &= ~(uint64_t{1} << (i & 63));
          continue;
        }
        f(i);
      }
    }
    for (int32_t i = mapped; i < size; ++i)
      if (Voices[static_cast<size_t>(i)]->State != kVoiceFree) f(i);
  }
  // ForEachBusyVoice over the voices whose last note started on the channel
  // (every busy voice of the channel among them), in index order.
  template <class F>
  void ForEachBusyVoiceOf(int32_t channel, F&& f) {
    const int32_t size = static_cast<int32_t>(Voices.size());
    const int32_t mapped = std::min(size, kMultiMaxSongVoices);
    const auto& marked = LastOn_[static_cast<size_t>(channel)];
    for (int32_t w = 0; w * 64 < mapped; ++w) {
      for (uint64_t bits = Busy_[static_cast<size_t>(w)] & marked[static_cast<size_t>(w)]; bits; bits &= bits - 1) {
        const int32_t i = w * 64 + std::countr_zero(bits);
        if (i >= mapped) break;
        const TVoiceBase& v = *Voices[static_cast<size_t>(i)];
        if (v.State == kVoiceFree) {
          Busy_[static_cast<size_t>(w)] &= ~(uint64_t{1} << (i & 63));
          continue;
        }
        if (static_cast<const TSamplerCardVoice&>(v).LastChannel == channel) f(i);
      }
    }
    for (int32_t i = mapped; i < size; ++i)
      if (Voices[static_cast<size_t>(i)]->State != kVoiceFree) f(i);
  }
  void MarkBusy(int32_t i) {
    if (i >= 0 && i < kMultiMaxSongVoices) Busy_[static_cast<size_t>(i >> 6)] |= uint64_t{1} << (i & 63);
  }

  // The block's render of one voice, and its mix into the outputs and sends
  // (with its age and end) afterwards.
  // age: the voice's age at the block (what the mix has counted by then);
  // out: where the block goes (2 x frames values), null: the player's own buffer.
  void RenderVoice(TSamplerCardVoice& v, int32_t age, double* out = nullptr);
  // RenderVoice added straight into the main pair (left, right += gain x the
  // block), as rendering it into `scratch` (2 x frames values) and adding it gives.
  void RenderVoiceAdded(TSamplerCardVoice& v, int32_t age, double* left, double* right, double gain,
                        double* scratch);
  // Milliseconds in an age of frames, and whether a voice of that age on the
  // channel still glides to its key.
  double AgeMs(int32_t age) const;
  bool GlidesAt(const TMultiChannel& ch, int32_t age) const;
  // The voice's pitch and level for its block set in its player.
  TDSPSamplerInstr& PrepareVoiceBlock(TSamplerCardVoice& v, int32_t age);
  // Where a block's voices add up: the main pair, the other output pairs
  // (interleaved; [0] unused) and the sends.
  struct TMixTargets {
    double* Left = nullptr;
    double* Right = nullptr;
    std::array<double*, kMultiOutputPairs> Pairs{};
    std::array<double*, 6> SendLeft{}, SendRight{};
  };
  // What adding a voice's block reads of the voice and its channel: a span
  // takes it once for all its blocks (no event changes it meanwhile).
  struct TVoiceMix {
    double Gain = 0.0;
    int32_t Channel = 0;
    int32_t Pair = 0;  // its output pair, 0: the main one
  };
  TVoiceMix MixOf(const TSamplerCardVoice& v) const;
  // Adds the voice's block out (interleaved) to t; answers what it touched
  // (bit 0 the main pair, 1..5 the pairs, 8..13 the sends).
  uint32_t AddVoice(const TVoiceMix& m, const double* out, int32_t frames, bool sends, const TMixTargets& t) const;
  uint32_t AddVoice(const TSamplerCardVoice& v, const double* out, int32_t frames, bool sends,
                    const TMixTargets& t) const {
    return AddVoice(MixOf(v), out, frames, sends, t);
  }
  // The voice's block is mixed: its age, and its end when its player finished in it.
  void VoiceBlockDone(TSamplerCardVoice& v, int32_t frames, bool finished);
  // The voice's age (and release age while it releases) on by n frames.
  static void AdvanceVoice(TSamplerCardVoice& v, int32_t n);
  // Mixes the block its player has just rendered into this block's outputs.
  void MixBlock(TSamplerCardVoice& v, int32_t frames, bool sends) {
    const TVoiceMix m = MixOf(v);
    AddVoice(m, v.Sampler.OutputBuffer, frames, sends, Live_);
    MeterVoice(m, v.Sampler.OutputBuffer, frames);
    VoiceBlockDone(v, frames, v.Sampler.NoteState == kSamplerFinished);
  }
  TMixTargets Live_;
  // The block's sums of squares of each channel's voices as they are mixed
  // (before the card's chain): tracks sharing the card each meter their own
  // channel. Only while MeterChannels_; read, never written back.
  void MeterVoice(const TVoiceMix& m, const double* out, int32_t frames) {
    if (!MeterChannels_) return;
    double l = 0, r = 0;
    for (int32_t i = 0; i < frames; ++i) {
      l += out[2 * i] * out[2 * i];
      r += out[2 * i + 1] * out[2 * i + 1];
    }
    const double g2 = m.Gain * m.Gain;
    ChannelSquaresLeft_[static_cast<size_t>(m.Channel)] += l * g2;
    ChannelSquaresRight_[static_cast<size_t>(m.Channel)] += r * g2;
  }
  // The channels' levels of the block, at the card's output gain.
  void PublishChannelLevels(int32_t frames);
  std::array<double, kMultiChannels> ChannelSquaresLeft_{}, ChannelSquaresRight_{};
  bool MeterChannels_ = false;
  // Renders and mixes the busy voices one after another on this thread, in
  // index order, asking for each voice's player two voices ahead and its
  // zones one ahead, so their cache misses overlap the voice before.
  void RenderAndMixInOrder(int32_t frames, bool sends);
  // Renders and mixes one voice of the walk in order.
  void PlayVoice(TSamplerCardVoice& v, int32_t frames, bool sends);
  // Renders voice k of the pool's list into its player's buffer and marks it done.
  void RenderBusyVoice(int32_t k);
  // Live, a block with a chord's worth of new voices: this thread renders
  // and mixes the others in order while the pool renders the new ones, which
  // it mixes in their places (false: too few new voices to share).
  bool RenderFirstBlocksOnPool(int32_t frames, bool sends);

 private:
  struct TParallelRender;
  struct TChainCursor;
  // Renders the busy voices on the pool and mixes them in index order as
  // they are done; false when it did not (too few voices for the threads to
  // pay, or more voices than its list holds).
  bool RenderAndMixOnPool(int32_t frames, bool sends);
  // Mixes the next block of the span rendered ahead, rendering a new span
  // first when none is left and the quiet blocks allow one; false when there
  // is none.
  bool MixSpanBlock(int32_t frames, bool sends);
  // The next block of a chained span the pool's own threads render meanwhile.
  bool MixLaunchedBlock(int32_t frames);
  // Block b of the span's mix to the card's outputs.
  void CopySpanMix(int32_t b, int32_t frames);
  // The span's voices that end in blocks still to come, in the order one
  // thread frees them, and the blocks the longest one sounds.
  void ListSpanEnds();
  // The span's last block: the ages of the voices still sounding move on.
  void AdvanceSpanVoices();
  bool StartSpan(int32_t frames);
  // A span shared by the pool starts its clock (zones: the zone blocks it
  // renders a block), and its last block, taken, tells the width tuner.
  void TimeSpan(int64_t zones);
  void SpanTaken();
  // Starts the players of the notes set up while the block's MIDI events
  // were handled, on the pool when there are enough of them.
  void StartPendingNotes();
  void StartPendingVoice(TSamplerCardVoice& v);
  // A note-off, controller, bend or pressure that changes only its own
  // channel's values and voices, on a channel with no note waiting to start:
  // the waiting starts of other channels read nothing it changes.
  bool LeavesWaitingStarts(const TSynthCardEventData& event) const;
  // The pool is taken away before the span's last block: the voices' ages
  // move on by the blocks mixed.
  void SettleSpan();
  // One run of a span on `width` threads of the pool: renders the turn of
  // voices from Busy[renderFirst] (none at the end) and adds the blocks of the
  // turn rendered before, from Busy[mixFirst] (none when negative), to the span's mix.
  void RunSpanStep(int32_t renderFirst, int32_t turn, int32_t mixFirst, int32_t width, int32_t frames, bool sends);
  // A span on this thread alone: each voice's blocks in turn, each added to
  // the span's mix as soon as it is rendered.
  void RunSpanAlone(int32_t frames, bool sends);
  // A span on up to `threads` threads of the pool with a ring of `ring`
  // blocks a voice in the store: a group of neighbouring voices a thread,
  // rendered and added by it.
  void RunSpanChain(int32_t ring, int32_t threads, int32_t frames, bool sends);
  // One group's job of a chained span, on thread `worker`.
  void RunChainGroup(int32_t worker);
  // Group q's start, and one step of it: a piece of blocks added or rendered
  // (false: it waits for the group before).
  void StartChainGroup(TChainCursor& c, int32_t q);
  bool ChainStep(TChainCursor& c);
  void UpdateThreadSpeed(int32_t worker, int64_t zoneBlocks, double seconds);
  // Waits for a chained span that runs on the pool's own threads while this
  // thread takes its blocks; nothing may change the voices before.
  void FinishSpanRun();
  // The rendering thread's own group of a launched span, to its end.
  void FinishHeadGroup();
  // The targets of block b of the span's mix, cleared first when `first`.
  TMixTargets SpanMix(int32_t b, bool first, int32_t frames);
  // A span block's mix targets in m: the main pair, then the other pairs
  // and the sends when asked for (the rest null).
  static TMixTargets SpanTargets(double* m, int32_t frames, bool pairs, bool sends);
  bool MidiInputWired() const;
  std::unique_ptr<TParallelRender> Parallel_;
  std::array<uint64_t, kMultiMaxSongVoices / 64> Busy_{};
  // For each channel the voices whose last note it started, by index (a
  // voice made anew since may still be marked: the search checks each): a
  // note-on finds the channel's first free one there instead of walking the
  // pool from its start.
  std::array<std::array<uint64_t, kMultiMaxSongVoices / 64>, kMultiChannels> LastOn_{};
  TSamplerCardVoice* FirstFreeLastOn(int32_t channel);
  // The one-thread walk's block of one voice (sized with the rate context).
  std::vector<double> VoiceBlock_;
  // Counts the banks changes the card was told of (see TSamplerCardVoice::ProgramBanks).
  uint32_t BanksGeneration_ = 1;
  // Set by the GUI or import thread and by parameter changes on the audio thread.
  std::atomic<int32_t> SongVoices_{0};
  std::atomic<int64_t> NotesWithoutFreeVoice_{0};
  std::atomic<int32_t> VoicesValue_{7};
};
