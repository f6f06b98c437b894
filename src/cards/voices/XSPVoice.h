#pragma once
// The voice of the synthesizer layer's oscillator levels: the numbered synth
// voice of N oscillator slots (TDSPSynthVoice1/2/3/6) with what the layer
// keeps per voice: three LFOs on the shared control-rate context with their
// delay and fades, one envelope per oscillator with its delay (six in all: a
// card with more voice-modulation blocks than oscillators runs the rest as
// modulation envelopes), the per-oscillator smoothing states of the mix, the
// pass buffers of the envelopes and the voice's stereo output, and the
// control counters.
//
// Threads: built on the GUI thread (buffers sized there for the rate
// context); everything else on the audio thread under the audio lock,
// allocating nothing.

#include <array>
#include <cstdint>
#include <memory>

#include "cards/voices/DSPSynthVoice.h"
#include "cards/voices/XSPKinds.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "engine/DSPBase.h"

namespace xsp {

// The longest pass the layer renders (one millisecond at 192 kHz, and room).
constexpr int32_t kMaxPass = 256;

// One of the second stage's envelopes in a voice (voice envelopes 1-15, then
// modulation envelopes 1-30): a contour stepped once per control update, or
// the drawn envelope's player while the envelope's "Multi" is on.
struct TStage2Envelope {
  enum TStage : uint8_t { Idle, Delay, Attack, Decay, Sustain, Release };
  TStage Stage = Idle;
  double Time = 0.0;     // ms into the stage, at the envelope's speed
  double Contour = 0.0;  // 0..1 before the curve and the level
  double From = 0.0;     // the contour where the attack or release began
  double Value = 0.0;    // what the envelope gives as a source
  TMultiPointEnvPlayer Player;
};

// The second stage's per-voice state; only cards that place its groups have it.
struct TXSPStage2Voice {
  TXSPStage2Voice();
  std::array<TStage2Envelope, kVoiceEnvs + kModEnvs> Envs;
  // Every tracking source's value as the voice's last update left it (index = source number).
  std::array<double, kTsCount> Src{};
  int64_t Updates = 0;  // control updates since the note start
  uint64_t Stepped = 0;  // bit e: envelope e was on at its last step (its value may not be zero)
  bool Released = false;
};

struct TXSPVoiceState {
  TXSPVoiceState();

  std::array<TDSPOscillator, 3> Lfos;
  std::array<bool, 3> LfoReset{};
  std::array<double, 3> LfoOut{};      // L1..L3 after delay and fades
  std::array<int32_t, 3> LfoAge{};     // samples since the note start
  std::array<TDSPADSR, kMaxOscs> OscEnv;
  std::array<double, kMaxOscs> SmoothL{}, SmoothR{}, PrevL{}, PrevR{};
  std::array<double, kMaxPass> Env1Buf{}, Env2Buf{};
  std::array<double, kMaxPass> OutL{}, OutR{};
  std::array<std::array<double, kMaxPass>, kMaxOscs> OscBuf{};
  int32_t ControlCounter = -1;
  int32_t ModUpdates = 0;  // updates since the last slow modulation step
  // Made by the layer on the GUI thread when the card places the second stage.
  std::unique_ptr<TXSPStage2Voice> Stage2;

  // Restarts what a note start restarts: the LFOs whose reset is on, their
  // delays and fades, and (unless legato continues them) the oscillator envelopes.
  void StartNote(const TVoiceNoteStart& note, double velocity);
  void SetRateContext(TDSPRateContext* context);
};

template <int32_t N>
class TXSPVoice : public TDSPSynthVoiceLevel<N, 1>, public TXSPVoiceState {
 public:
  static constexpr int32_t kOscillators = N;
  void NoteOn(TVoiceNoteStart& note) override {
    TDSPSynthVoiceLevel<N, 1>::NoteOn(note);
    StartNote(note, this->Velocity);
  }
  void NoteOff() override {
    TDSPSynthVoiceLevel<N, 1>::NoteOff();
    // Every envelope the note started: a level may run more than its oscillators.
    for (TDSPADSR& e : OscEnv) e.Release();
  }
  void SetRateContext(TDSPRateContext* given) override {
    TDSPSynthVoiceLevel<N, 1>::SetRateContext(given);
    TXSPVoiceState::SetRateContext(this->Context);
    ControlCounter = -1;
  }
  TDSPOscillator& Osc(int32_t n) { return this->Slots[static_cast<size_t>(n)].Osc; }
  TDSPDiatonicTune1& Tune(int32_t n) { return this->Slots[static_cast<size_t>(n)].Tune; }
};

}  // namespace xsp
