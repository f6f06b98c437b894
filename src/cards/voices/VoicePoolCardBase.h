#pragma once
// TVoicePoolCardBase: the instrument card base with a voice pool. It picks
// the voice for each note (same key, free, oldest), fills the note-start
// record that tells the voice how to start or continue its parts, handles
// note off and the sustain, sostenuto and hold-2 pedals, and rebuilds the
// pool when the polyphony changes. Concrete cards create the voices
// (CreateVoice) and render them into the work buffers; a voice whose
// amplitude envelope has ended is handed back with EndVoice.
//
// Threads: note and controller handling run on the audio thread under the
// audio lock and allocate nothing. The pool is rebuilt only on the GUI
// thread: new voices are made aside, swapped in under the audio lock, and the
// old ones freed after it; a polyphony change seen on the audio thread posts
// the rebuild there.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "cards/voices/DSPSynthVoice.h"
#include "cards/base/InstrumentCardBase.h"
#include "dsp/DSPCurves.h"
#include "engine/AudioLock.h"

// Legato mode flags by legato mode 0..16.
extern const uint16_t kLegatoModeFlags[17];

class TVoicePoolCardBase : public TInstrumentCardBase {
 public:
  TVoicePoolCardBase();
  ~TVoicePoolCardBase() override;
  const char* ClassName() const override { return "TSynthCardSynthBase"; }

  // ---- pool ----
  virtual void KillAllVoices();
  virtual void SustainOn();
  virtual void SustainOff();
  virtual void ClearSustain();
  // Before each block (audio thread) or from the GUI thread: applies a
  // pending polyphony change (posted to the GUI thread when on the audio thread).
  virtual void UpdateVoiceCount();
  // Whether a pool of the layers above must be rebuilt; a pure query (any thread).
  virtual bool NeedsVoiceRebuild() { return false; }
  // GUI thread, from RebuildPool when NeedsVoiceRebuild said so: the layers
  // above build their pools aside and swap them in under the audio lock.
  virtual void RebuildOwnPools() {}
  // GUI thread: asks for n voices and rebuilds at once.
  void SetPolyphony(int32_t n);
  // GUI thread: rebuilds when the polyphony changed (or ForceRebuild is set).
  void RebuildPool();
  virtual std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) = 0;
  virtual void VoiceCreated(TVoiceBase& voice) { (void)voice; }
  virtual void InitVoiceNote(int16_t index) { Voices[static_cast<size_t>(index)]->InitNoteValues(); }
  virtual void StartVoice(TVoiceNoteStart& note);
  void PassRateContextToVoices();
  void PassTempoToVoices();
  void PassPlayStateToVoices();
  void NotifyVoices();
  // The renderer's hand-back of a voice whose sound has ended.
  void EndVoice(TVoiceBase& voice);
  // Pool size for a polyphony with and without extra voices.
  static int32_t PoolSizeFor(int32_t polyphony, bool extra);

  // ---- overrides ----
  void SetRateContext(TDSPRateContext* given) override;
  void PlayStateChanged() override;
  void TempoChanged() override;
  void KeyPressure(int channel, int key) override;
  void ControllerChanged(int channel, int index) override;
  void Reset(int channel) override;
  void AllNotesOff(int channel) override;
  void UpdateTuning() override;
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void RestartPhases() override;
  // A card whose voices are all free and whose tails are over sleeps: its
  // block is skipped (the output stays zero) until a note, an event, a
  // parameter or program change wakes it, and the waking block is rendered
  // in full as though it had never slept.
  bool Process() override;
  // Whether a block with every voice free is silent and changes nothing that
  // later blocks hear; a card with a sound of its own outside the voices says no.
  virtual bool MaySleep() const { return true; }

  void NoteOnExtraVoices(const TSynthCardEventData& event);
  void PrepareNoteStart(TVoiceNoteStart& note);
  void ResetLastNote() {
    LastKey = 60;
    LastVelocity = 100;
  }
  // The amplitude envelope of a voice over one slice: (1 - amount) + amount x envelope.
  double MixVoiceEnvelope(TDSPEnvVoice& voice, double amount);
  // Shaping curve n (1..32; another number: none, the identity routine) for
  // the first and second curve pair that descendants' renderers apply. Any
  // thread once start-up has built the shared tables; before that the first
  // use of a number builds its table.
  void SelectWave1(int16_t n) { SelectCurve(0, n); }
  void SelectWave2(int16_t n) { SelectCurve(1, n); }

  // ---- fields ----
  TVoiceParamBlock VoiceParams;
  std::array<TCurveRoutine, 3> CurveRoutines{CurveIdentity, CurveIdentity, CurveIdentity};
  std::array<const double*, 3> CurveTables{};
  double SoftPedalFactor = 0.5;
  double Spare = 4.0;
  double FineTune = 0.0, TuningTotal = 0.0;
  double MDWToEnvCont = 0, EnvContAmt = 0, EnvContXFadeLen = 0, VelToEnvCont = 0, KeyToEnvCont = 0;
  int32_t LegatoCounter = 0;
  // Set by the GUI and by parameter changes on the audio thread.
  std::atomic<int32_t> RequestedPolyphony{0};
  int32_t VoicesInUse = 0;
  int16_t Transpose = 0;
  int16_t LastKey = 60, LastVelocity = 100;
  uint8_t LegatoPattern = 0, LegatoMode = 1, WaveResetMode = 0, SeqRestartPending = 0;
  bool LegatoOn = false, ForceRebuild = false, Rebuilding = false;
  // Set from either thread; the audio thread reads it when it decides to sleep.
  std::atomic<bool> PolyphonyChanged{false};
  bool ExtraVoices = false, SeqMode = false;
  TVoiceBase* LegatoSource = nullptr;
  int32_t LastNote = -1000;
  std::vector<std::unique_ptr<TVoiceBase>> Voices;
  int32_t PoolSize = -1, Polyphony = -1, ActiveVoices = 0;
  void* SharedBlock = nullptr;
  // Rebuilds posted to the GUI thread and not yet run.
  bool RebuildPosted() const { return RebuildPosted_.load(); }
  // Voices that KillAllVoices has put back to their reset state, all told.
  uint64_t VoiceResets() const { return VoiceResets_; }

 protected:
  double CcValue(int n) const { return MidiState.ControllerValues[static_cast<size_t>(n)]; }
  // A card that marks every voice it starts (MarkUnreset) before anything
  // changes the voice's state: the resets then visit only the voices marked
  // since their last reset, the others being in their reset state already.
  // Every voice of a new pool is marked.
  void TrackVoiceResets() { TracksResets_ = true; }
  void MarkUnreset(int32_t i) {
    const auto w = static_cast<size_t>(i >> 6);
    if (i >= 0 && w < Unreset_.size()) Unreset_[w] |= uint64_t{1} << (i & 63);
  }

 private:
  struct TLegato {
    bool On = false;
    uint8_t Mode = 0, Pattern = 0;
  };
  TLegato DecideLegato(int32_t busy);
  TVoiceBase* ChooseSource(const TLegato& l, TVoiceBase* youngSounding, TVoiceBase* youngReleasing) const;
  void StartNote(TVoiceBase& v, const TSynthCardEventData& e, int32_t prev, const TLegato& l, TVoiceBase* src,
                 int16_t keyUsed, bool extra);
  void OnRebuildPost(const TPostBackRecord* record);
  bool CanSleep();
  void SelectCurve(size_t pair, int16_t n) {
    CurveTables[pair] = BuildCurveTable(n);
    GetCurveRoutine(n, CurveRoutines[pair]);
  }
  // Calls f(index, voice) for each voice a reset may have to change, in index order.
  template <class F>
  void ForEachVoiceToReset(F&& f) {
    const size_t size = Voices.size();
    // The marks follow the voices' indexes: a pool that left a voice out walks all.
    if (!TracksResets_ || !IndexIsPlace_) {
      for (size_t i = 0; i < size; ++i) f(i, *Voices[i]);
      return;
    }
    const size_t mapped = std::min(size, Unreset_.size() * 64);
    for (size_t w = 0; w * 64 < mapped; ++w)
      for (uint64_t bits = Unreset_[w]; bits; bits &= bits - 1) {
        const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        if (i >= mapped) break;
        f(i, *Voices[i]);
      }
    for (size_t i = mapped; i < size; ++i) f(i, *Voices[i]);
  }
  std::atomic<bool> RebuildPosted_{false};
  bool TracksResets_ = false;
  bool IndexIsPlace_ = true;  // every voice's index is its place in Voices
  // One bit a voice: set, its state may differ from the reset one.
  std::vector<uint64_t> Unreset_;
  uint64_t VoiceResets_ = 0;
};
