#pragma once
// The oscillator levels of the synthesizer layer: one, two, three and six
// oscillators, each level deriving from the one below and each in the
// namespace of its own unit (the template ladder has classes of the same
// names in other units). A level brings the oscillator block (amount, pan,
// waveform, tune, fine, diatonic: field f of oscillator n at
// first + f * N + n - 1), the fifteen oscillator-modulation parameters of
// each oscillator right behind the layer's "PM METHOD", the per-oscillator
// settings the cards read, the voices (a TDSPSynthVoiceN with the layer's
// voice state) and the oscillator pages of the editor data.
//
// The fifteen modulation parameters of oscillator n, counted from the
// first behind "PM METHOD" (N oscillators): pitch LFOs 1-3 at n - 1 + N l,
// pitch envelopes 1-2 at 3N + n - 1 + N e, then pitch attack start, end,
// time, pitch release amount and time (5N), amplitude LFOs 1-3 of each
// oscillator in turn (3N), and the envelope levels 1-2 (2N).
//
// Threads: as the layer.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/voices/SynthCardXSPSynth.h"
#include "cards/voices/XSPVoice.h"

namespace xsp {

// One oscillator's settings (the fields the cards read).
struct TOscSettings {
  double Gain = 1.0, Pan = 0.5;
  std::array<double, 3> AmpLfo{}, PitchLfo{};
  std::array<double, 2> PitchEnv{};   // value x 0.3
  std::array<double, 2> EnvLevel{1.0, 0.0};
  double AttackStart = 0, AttackEnd = 0, AttackSamples = 0, AttackStep = 0;
  double ReleaseAmount = 0, ReleaseSamples = 0, ReleaseStep = 0;
  double Scale = 1.0, Root = 60.0, VModX = 1.0;
};

// What a modulation parameter is: its group and the oscillator (0-based) and sub-index.
struct TOscModCell {
  enum TRole : uint8_t { None, PitchLfo, PitchEnv, AttackStart, AttackEnd, AttackTime, ReleaseEnd, ReleaseTime, AmpLfo, EnvLevel };
  TRole Role = None;
  int8_t Osc = 0, Sub = 0;
};

}  // namespace xsp

namespace xsp1osc {

class TXSPOneOscLevel : public TSynthCardXSPSynth {
 public:
  TXSPOneOscLevel();
  ~TXSPOneOscLevel() override;
  const char* ClassName() const override { return "XSP1OscBase.TSCInstr1Osc"; }

  // ---- the level's shape ----
  int32_t Oscs = 1;
  int32_t ModFirst() const { return XspParam(xsp::kPmMethod) < 0 ? -1 : XspParam(xsp::kPmMethod) + 1; }
  int32_t ModParam(xsp::TOscModCell::TRole role, int32_t osc, int32_t sub = 0) const;
  xsp::TOscModCell DecodeMod(int32_t index) const;
  // Oscillator block field f (0 amount .. 5 diatonic) of oscillator n (1..N).
  int32_t OscField(int32_t n, int32_t f) const { return OscParam(n, f); }

  // ---- overrides ----
  void DeclareParams() override;
  bool DeclareCardParams() override;
  void CtrlChanged(int32_t index) override;
  void PlayStateChanged() override;
  void TempoChanged() override;
  void SetRateContext(TDSPRateContext* given) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CreateSPGUIBackground() override;
  void BuildSPGuiControls() override;
  // One control update of a voice; the cards give it their render's step.
  virtual void UpdateVoice(TDSPSynthVoice& voice) { (void)voice; }
  // Pieces of the cards' voice update. The glide's note at the voice's age;
  // oscillator s's pitch attack and release offset; the pitch set in the
  // "PM METHOD" form (1: LFO sum f in semitones, 0: 164 Hz per unit).
  double GlideNote(const TVoiceBase& v) const;
  static double PitchOffset(const xsp::TOscSettings& s, const TVoiceBase& v);
  void SetOscillatorPitch(TDSPOscillator& osc, double p, double f) const;
  // The head of a voice update: count it, age the voice, VoiceModulate
  // (the tail is the layer's EndVoiceUpdate).
  void BeginVoiceUpdate(TDSPSynthVoice& v, xsp::TXSPVoiceState& x);
  // The envelopes each voice runs: one per oscillator, and one per further
  // voice-modulation block the card places (its modulation envelopes, which
  // BeginVoiceUpdate steps after the oscillators' own).
  int32_t ModEnvelopeCount() const;
  // The render passes of one sounding voice through the block: a voice
  // update before the first pass of a new note and at every control
  // interval, the envelopes, then body(offset, pass).
  template <class F>
  void RenderVoicePasses(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, F&& body) {
    const int32_t frames = BlockFrames(), spm = Context->SamplesPerMs;
    if (x.ControlCounter == -1) UpdateVoice(v);
    for (int32_t offset = 0; offset < frames; offset += spm) {
      const int32_t pass = frames - offset < spm ? frames - offset : spm;
      if (x.ControlCounter >= spm) UpdateVoice(v);
      x.ControlCounter += pass;
      VoiceRenderEnvelopes(v, x, pass);
      body(offset, pass);
    }
  }
  // One oscillator's pass into out.
  void RenderOscillatorPass(TDSPOscillator& osc, double* out, int32_t pass) const;
  // One block of a card whose voices are TVoice: the Marp, then every
  // sounding voice pass by pass (body(voice, pass) renders the pass into the
  // voice's buffers; the filters follow), the first voice writing its passes
  // into the work buffers at their offsets and the others adding; the oldest
  // voice is kept and ended voices are freed; then the effect chain, the
  // output stage and the output limit. evenWhenIdle walks the pool even when
  // no voice is counted active.
  template <class TVoice, class F>
  void RenderSoundingVoices(bool evenWhenIdle, F&& body) {
    StartVoiceBlock();
    RunMarp();
    bool first = true;
    int32_t oldest = -1;
    if (evenWhenIdle || ActiveVoices > 0) {
      for (size_t i = 0; i < Voices.size(); ++i) {
        auto& v = static_cast<TVoice&>(*Voices[i]);
        if (v.State == kVoiceFree) continue;
        BlockHasSound = true;
        RenderVoicePasses(v, v, [&](int32_t offset, int32_t pass) {
          body(v, pass);
          VoiceApplyFilters(v, v, pass);
          if (first) VoiceMixSet(v, v, offset, pass);
          else VoiceMixAdd(v, v, offset, pass);
        });
        first = false;
        if (v.Age >= oldest) {
          OldestVoice = static_cast<int32_t>(i);
          oldest = v.Age;
        }
        if (v.Env1.Finished && v.Env2.Finished) EndVoice(v);
      }
    }
    FinishVoiceBlock(!first);
  }

  // ---- fields ----
  std::array<xsp::TOscSettings, xsp::kMaxOscs> Osc;
  int8_t KeySignature = 0;
  uint8_t FilterOption = 0;
  int32_t OldestVoice = 0;  // the pool index of the voice sounding longest
  std::array<float, 10> ControllerModOffsets{};  // K0..K9; zero while the framework keeps none

 protected:
  xsp::TXSPVoiceState* XspState(TVoiceBase& voice) override;
  void ApplyTuning(int32_t n);
  void LevelCtrlChanged(int32_t index);
  template <class F>
  void ForEachOscillator(int32_t n, F&& f) {
    for (auto& p : Voices)
      if (auto* v = dynamic_cast<TDSPSynthVoice*>(p.get()))
        if (TDSPSynthVoice::TOscillatorSlot* s = v->Slot(n)) f(*s);
  }
};

}  // namespace xsp1osc

namespace xsp2osc {
class TXSPTwoOscLevel : public xsp1osc::TXSPOneOscLevel {
 public:
  TXSPTwoOscLevel() { Oscs = 2; }
  const char* ClassName() const override { return "XSP2OSCBase.TSCInstr2Osc"; }

  // The FM cards' form of the oscillator block and its modulation
  // parameters, at the level's places: amounts, LFO depths and envelope
  // levels are fader gains (float range +-1502, FaderToGain(v x 0.001)),
  // the pitch attack and release times timecents, their pitches in tenths.
  void DeclareFaderOscillators();
  // Applies a change of one of these parameters; false for any other index.
  bool FaderOscillatorChanged(int32_t index);
  // The pitch attack and release times again, in samples of the current rate.
  void ApplyFaderOscillatorTimes();
  // Every parameter of the block back to its default.
  void ResetOscillatorParams();
  // A fader-gain parameter (display kind 75) with a float range of +-1502.
  static void DeclareFaderGain(TParamDescriptor& d, const std::string& name, int32_t def, int32_t intMin,
                               int32_t intMax, uint8_t form, const std::string& text, uint8_t flags = 0);
};
}  // namespace xsp2osc

namespace xsp3osc {
class TXSPThreeOscLevel : public xsp2osc::TXSPTwoOscLevel {
 public:
  TXSPThreeOscLevel() { Oscs = 3; }
  const char* ClassName() const override { return "XSP3OSCBASE.TSCInstr3Osc"; }
};
}  // namespace xsp3osc

namespace xsp6osc {
class TXSPSixOscLevel : public xsp3osc::TXSPThreeOscLevel {
 public:
  TXSPSixOscLevel() { Oscs = 6; }
  const char* ClassName() const override { return "XSP6OSCBase.TSCInstr6Osc"; }
};
}  // namespace xsp6osc
