#pragma once
// TVoiceBase: one note of a voice-based instrument card and the modulators
// that belong to it. The card's voice pool starts, releases, steals and stops
// it; the card's renderer reads its fields and runs its parts. TDSPEnvVoice
// adds the two ADSR envelopes that card renderers read (the first is the
// amplitude envelope the pool's envelope mix advances). TDSPSynthVoice adds
// the subtractive engine's parts (three oscillators, four multi-mode filters,
// two shapers, six step sequencers, two groups of multi-point envelope
// players); TDSPSynthVoice1/2/3/6 add oscillator slots for the cards that
// play one to six oscillators per note.
//
// Threads: every operation runs on the thread that renders the card or under
// the audio lock; none allocates (parts are created with the voice). The
// exceptions are SetEnvelopeCount and AttachSequencer: settings changes on the
// GUI thread, under the audio lock while the card plays.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/DSPShaper.h"
#include "dsp/DSPTune.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/VoiceNoteStart.h"
#include "dsp/envelopes/DSPEnvelopes.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "engine/DSPBase.h"
#include "synthesis/VoiceSequencer.h"

// The four values a card shares with all of its voices.
struct TVoiceParamBlock {
  float Level = 1.0f;
  float KeyScaling = 0.0f;
  float KeyMod = 0.0f;
  float VelocityMod = 0.0f;
};

struct TVoiceNoteValues {
  int16_t Key = 0;
  int16_t NoteVelocity = 0;
  float VelocityOffset = 0.0f;
  float Spare1 = 0.0f;
  float KeyOffset = 0.0f;
  uint8_t Spare2[4] = {};
  int16_t PrevKey = 0;
  int16_t PrevVelocity = 0;
  uint8_t Spare3[12] = {};
  float ModFactor = 0.0f;
};

// Voice states.
constexpr int32_t kVoiceSounding = 0;
constexpr int32_t kVoiceReleasing = 1;
constexpr int32_t kVoiceFree = 2;

// Key scale factor in 1/12..12: 1 at x = 0; r = a x above 0 quietens, below louder.
double KeyScaleFactor(double a, double x);
// The key and velocity curve: 1 at x = 0; r = x amount / 12.
double CurveValue(double amount, double x);

class TVoiceBase : public TDSPControl {
 public:
  TVoiceBase();
  ~TVoiceBase() override;

  virtual void NoteOn(TVoiceNoteStart& note);
  virtual void ControllerChanged(int32_t controller) { (void)controller; }
  virtual void SyncOscillators() {}
  virtual void NoteOff();
  // The pool stole the voice: it ends as after a note-off, and may not be held.
  virtual void FadeOut();
  virtual void KeyPressure(int32_t value) { (void)value; }
  virtual void UpdateVelocityScaling();
  virtual void RestartOscillators() {}
  virtual void SetFilterOption(uint8_t option) { (void)option; }
  virtual void SetParamBlock(void* block) { CardParams = block; }
  virtual void SetPlayState(int32_t state) { (void)state; }
  virtual void SetSharedData(void* data);
  virtual void SetTempo(float bpm) { (void)bpm; }
  virtual void CopyFromSourceVoice(const TVoiceNoteStart& note) { (void)note; }
  virtual void InitNoteValues();
  virtual void ApplySharedData(void* data) { (void)data; }
  virtual void ResetVoice();

  // Moves Amplitude one slice towards TargetAmplitude; old gets the value
  // before, the result is the step per sample.
  double SmoothAmplitude(double& old);

  void* CardParams = nullptr;
  TVoiceNoteValues NoteValues;
  TVoiceParamBlock* VoiceParams;
  void* SharedData = nullptr;
  double LegatoValue = 0.0, StrikeOffset = 0.0, PitchOffset = 0.0;
  double Velocity = 0.0, VelocityGain = 0.0, TargetAmplitude = 0.0, Amplitude = 0.0;
  double GlideFrom = 0.0, Pitch = 0.0;
  int32_t ReleaseAge = 0;
  int32_t Age = 0;
  int16_t Channel = 0;
  int16_t Note = 0;
  int16_t Index = 0;
  int16_t NoteStartMark = 0;
  int16_t SearchNote = 0;
  int16_t Polyphony = 0;
  int32_t State = kVoiceFree;
  uint8_t UpdateCounter = 220;
  bool Held = false, NoteOffPending = false, Hold2 = false, FirstUpdateDone = false;
  bool ChannelBound = false, Fading = false;
  int32_t FirstBlockMark = 0;  // -1 at each note start until the first render
};

class TDSPEnvVoice : public TVoiceBase {
 public:
  TDSPEnvVoice();
  ~TDSPEnvVoice() override;

  void NoteOn(TVoiceNoteStart& note) override;
  void NoteOff() override;
  void FadeOut() override;
  void ResetVoice() override;
  void SetRateContext(TDSPRateContext* given) override;
  // Frees the further envelopes and creates n new ones (settings change only).
  void SetEnvelopeCount(int32_t n);

  TDSPADSR Env1, Env2;
  std::vector<std::unique_ptr<TDSPADHADSR>> MoreEnvelopes;

 private:
  void ReleaseEnvelopes();
};

// Whether voices built from now on create their oscillators, filters and
// shapers (on by default). A card whose voices never use them clears it
// around the creation of its voices. GUI thread.
void SetVoicesCreateDspObjects(bool on);
bool VoicesCreateDspObjects();

class TDSPSynthVoice : public TDSPEnvVoice {
 public:
  static constexpr int kBaseOscillators = 3;
  static constexpr int kFilters = 4;
  static constexpr int kShapers = 2;
  // Slots 0 and 1 hold the two step sequencers, 2..5 the 64-step ones.
  static constexpr int kStepSequencers = 2;
  static constexpr int kSequencers = 6;
  static constexpr int kGroupAPlayers = 31;
  static constexpr int kGroupBPlayers = 17;

  // One oscillator slot of the numbered levels: the oscillator and the tuner
  // that offsets its pitch; the card's renderer drives both.
  struct TOscillatorSlot {
    TOscillatorSlot();
    TDSPOscillator Osc;
    TDSPDiatonicTune1 Tune;
  };

  TDSPSynthVoice();
  ~TDSPSynthVoice() override;

  void NoteOn(TVoiceNoteStart& note) override;
  void NoteOff() override;
  void FadeOut() override;
  void SyncOscillators() override;
  void RestartOscillators() override;
  void CopyFromSourceVoice(const TVoiceNoteStart& note) override;
  void SetFilterOption(uint8_t option) override;
  void SetPlayState(int32_t state) override;
  void SetTempo(float bpm) override;
  void ApplySharedData(void* data) override;
  void InitNoteValues() override;
  void SetRateContext(TDSPRateContext* given) override;

  // The oscillator slots of the numbered levels, 1..SlotCount(); null outside.
  virtual int32_t SlotCount() const { return 0; }
  virtual TOscillatorSlot* Slot(int32_t n) {
    (void)n;
    return nullptr;
  }
  // GUI thread, when the card is built: hands sequencer slot 0..5 to the voice.
  void AttachSequencer(int32_t slot, std::unique_ptr<TVoiceSequencer> sequencer);
  // Players of each group the card uses: A 0..31, B 0..17.
  void SetPlayerCounts(int32_t groupA, int32_t groupB);

  std::array<bool, kBaseOscillators> OscSync{};
  // Two counters per base oscillator for the renderer; 0 at each phase restart.
  std::array<int32_t, kBaseOscillators> OscCounterA{}, OscCounterB{};
  std::array<std::unique_ptr<TDSPOscillator>, kBaseOscillators> Oscillators;
  std::array<std::unique_ptr<TDSPMultiFilter>, kFilters> Filters;
  std::array<std::unique_ptr<TDSPMultiShaper1>, kShapers> Shapers;
  std::array<std::unique_ptr<TVoiceSequencer>, kSequencers> Sequencers;
  int32_t GroupACount = 0, GroupBCount = 0;
  std::array<TMultiPointEnvPlayer, kGroupAPlayers> GroupA;
  std::array<TMultiPointEnvPlayer, kGroupBPlayers> GroupB;

 private:
  void RestartOscillator(int i);
  void ReleasePlayers();
};

// The numbered levels differ only in their counts: N oscillator slots (1..N)
// and R running values the renderer keeps per voice, zeroed when a free voice
// starts a note.
template <int32_t N, size_t R>
class TDSPSynthVoiceLevel : public TDSPSynthVoice {
 public:
  void NoteOn(TVoiceNoteStart& note) override {
    TDSPSynthVoice::NoteOn(note);
    for (TOscillatorSlot& s : Slots) s.Osc.KeySync(note);
    if (note.PreviousState == kVoiceFree) Running.fill(0.0);
  }
  void SetRateContext(TDSPRateContext* given) override {
    TDSPSynthVoice::SetRateContext(given);
    for (TOscillatorSlot& s : Slots) {
      s.Osc.SetRateContext(Context);
      s.Tune.SetRateContext(Context);
    }
  }
  int32_t SlotCount() const override { return N; }
  TOscillatorSlot* Slot(int32_t n) override { return n >= 1 && n <= N ? &Slots[static_cast<size_t>(n - 1)] : nullptr; }

  std::array<TOscillatorSlot, N> Slots;
  std::array<double, R> Running{};
};

using TDSPSynthVoice1 = TDSPSynthVoiceLevel<1, 2>;
using TDSPSynthVoice2 = TDSPSynthVoiceLevel<2, 6>;
using TDSPSynthVoice3 = TDSPSynthVoiceLevel<3, 9>;
using TDSPSynthVoice6 = TDSPSynthVoiceLevel<6, 15>;
