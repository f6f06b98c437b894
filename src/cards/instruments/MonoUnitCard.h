#pragma once
// TMonoUnitCard: the base of the one-voice cards that render everything
// themselves ("MonoNoise", "MonoNoise2", "MonoSynth", "MonoFM", "MonoKick"):
// the rows of the parameters they share (each card's table lists them
// beside its own, with the knob's place), one handler of those parameters,
// the cutoff modulator, the one-page knob editor, and the start and end of a
// block of the one pool voice.
//
// Threads: as the cards (render, notes and controllers on the audio thread
// under the audio lock, allocating nothing).

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "cards/instruments/MonoCardSupport.h"
#include "cards/voices/SynthLayerCard.h"
#include "dsp/effects/EffectSupport.h"
#include "plugin/ParamRow.h"

namespace monocard {

// ---- the shared rows ----
// A knob of the card page: its caption and place (top, left).
struct TKnob {
  const char* Caption;
  int32_t Top, Left;
};
constexpr TParamRow Knob(TParamRow row, TKnob knob) {
  row.Control = kControlKnob;
  row.Panel = kCardPage;
  row.X = knob.Left;
  row.Y = knob.Top;
  row.Caption = knob.Caption;
  return row;
}

// The master gain: a fader position stored 0..1000, valued 0..1502.
constexpr TParamRow GainRow(int32_t index, const char* description) {
  return {.Index = index, .Name = "Gain", .Description = description, .Kind = TParamKind::FaderGain,
          .Unit = TParamUnit::Fader, .Min = 0, .Max = 1000, .Default = 1000, .OwnValueRange = true, .ValueMin = 0.0f,
          .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths};
}
constexpr TParamRow TuneRow(int32_t index, const char* description) {
  return {.Index = index, .Name = "Tune", .Description = description, .Kind = TParamKind::TwoDecimals,
          .Unit = TParamUnit::Semitones, .Min = -36, .Max = 36, .Default = 0};
}
constexpr TParamRow FineRow(int32_t index, const char* description) {
  return {.Index = index, .Name = "Fine", .Description = description, .Kind = TParamKind::FineTune,
          .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0};
}
constexpr const char* kFinetuneInCents = "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )";
constexpr TParamRow BendRangeRow(int32_t index) {
  return {.Index = index, .Name = "Pitchbend Range", .Description = "Pitchbend Range in semi-tones. Half up, half down",
          .Kind = TParamKind::CoarseTune, .Unit = TParamUnit::Semitones, .Min = 1, .Max = 36, .Default = 2};
}
// A time in timecents (shown in seconds), stored 0..intMax.
constexpr TParamRow TimecentsRow(int32_t index, const char* name, int32_t def, int32_t intMax,
                                 const char* description) {
  return {.Index = index, .Name = name, .Description = description, .Kind = TParamKind::Timecents,
          .Unit = TParamUnit::None, .Min = 0, .Max = intMax, .Default = def, .OwnValueRange = true,
          .ValueMin = -13160.0f, .ValueMax = 12000.0f, .Legacy = kLegacyMsToTimecents};
}
constexpr TParamRow SustainRow(int32_t index, int32_t def) {
  return {.Index = index, .Name = "Sustain", .Description = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.",
          .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = def};
}
constexpr TParamRow CutoffRow(int32_t index, TParamKind kind, int32_t min, int32_t max, int32_t def) {
  return {.Index = index, .Name = "Cutoff", .Description = "Cutoff Frequency", .Kind = kind, .Unit = TParamUnit::Hz,
          .Min = min, .Max = max, .Default = def};
}
constexpr TParamRow QRow(int32_t index, TParamKind kind, int32_t def) {
  return {.Index = index, .Name = "Q", .Description = "Resonance", .Kind = kind, .Unit = TParamUnit::PerMille,
          .Min = 1, .Max = 1300, .Default = def};
}
constexpr TParamRow EnvAmtRow(int32_t index, TParamKind kind) {
  return {.Index = index, .Name = "EnvAmt", .Description = "Amount of envelope level to apply to cutoff",
          .Kind = kind, .Unit = TParamUnit::Percent, .Min = 0, .Max = 200, .Default = 0};
}
constexpr TParamRow DistortionRow(int32_t index, TParamKind kind) {
  return {.Index = index, .Name = "Distortion", .Description = "Distortion Amount", .Kind = kind,
          .Unit = TParamUnit::PerMille, .Min = 0, .Max = 1000, .Default = 500};
}
constexpr TParamRow ModAmtRow(int32_t index, TParamKind kind) {
  return {.Index = index, .Name = "ModAmt", .Description = "Cutoff Modulation Amount", .Kind = kind,
          .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0};
}
constexpr TParamRow ModSpdRow(int32_t index, TParamKind kind) {
  return {.Index = index, .Name = "ModSpd", .Description = "Cutoff Modulation Speed", .Kind = kind,
          .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 123};
}
constexpr TParamRow ModRstRow(int32_t index) {
  return {.Index = index, .Name = "ModRst", .Description = "Reset cutoff modulator on new note event",
          .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0};
}
constexpr TParamRow Env1DBRow(int32_t index) {
  return {.Index = index, .Name = "Env1DB",
          .Description = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB "
                         "scaled level. Use DBLog for more natural sounding instrument.",
          .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1};
}

// The two noise cards' first two knob rows (Gain .. ModRst), what differs
// between them given.
struct TNoiseRows {
  int32_t GlideDefault, AttackDefault, SustainDefault, ReleaseDefault, FltDefault, CutoffDefault, QDefault;
  TParamKind Level, EnvAmt, ModAmt;  // cutoff, Q, distortion and speed; envelope amount; modulator amount
};
template <class TCard>
constexpr std::array<TParamRow, 17> NoiseCardRows(const TNoiseRows& d) {
  using C = TCard;
  return {
      Knob(GainRow(C::kGain, "Master gain"), {"Gain", 36, 8}),
      Knob(TuneRow(C::kTune, "Master tune"), {"Tune", 36, 46}),
      Knob(FineRow(C::kFine, "Master fine"), {"Fine", 36, 84}),
      Knob(TimecentsRow(C::kGlide, "Glide", d.GlideDefault, 5024, "Glide time in milliseconds"), {"Glide", 36, 122}),
      Knob(BendRangeRow(C::kBendRange), {"Bend*", 36, 160}),
      Knob(TimecentsRow(C::kAttack, "Attack", d.AttackDefault, 9120, "Envelope attack time"), {"A", 36, 214}),
      Knob(TimecentsRow(C::kDecay, "Decay", -2359, 8096, "Envelope decay time"), {"D", 36, 252}),
      Knob(SustainRow(C::kSustain, d.SustainDefault), {"S", 36, 290}),
      Knob(TimecentsRow(C::kRelease, "Release", d.ReleaseDefault, 12192, "Envelope release time"), {"R", 36, 328}),
      Knob({.Index = C::kFlt, .Name = "Flt", .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice, .Min = 0,
            .Max = 1, .Default = d.FltDefault},
           {"Flt", 102, 8}),
      Knob(CutoffRow(C::kCutoff, d.Level, 10, 16384, d.CutoffDefault), {"FltC", 102, 46}),
      Knob(QRow(C::kQ, d.Level, d.QDefault), {"FltQ", 102, 84}),
      Knob(EnvAmtRow(C::kEnvAmt, d.EnvAmt), {"FltEnv", 102, 122}),
      Knob(DistortionRow(C::kDistortion, d.Level), {"Dist", 102, 160}),
      Knob(ModAmtRow(C::kModAmt, d.ModAmt), {"Mod+", 102, 214}),
      Knob(ModSpdRow(C::kModSpd, d.Level), {"Mod*", 102, 252}),
      Knob(ModRstRow(C::kModRst), {"ModRst", 102, 290}),
  };
}

// Where a card keeps the shared parameters (-1: the card has none, or
// handles it itself).
struct TUnitParams {
  int32_t Gain = -1, Tune = -1, Fine = -1, Glide = -1, BendRange = -1;
  int32_t Attack = -1, Decay = -1, Sustain = -1, Release = -1;
  int32_t Cutoff = -1, Q = -1, EnvAmt = -1, Distortion = -1, ModAmt = -1, ModSpd = -1, ModRst = -1;
  bool GainFromValue = false;  // the gain from the unrounded value (else the whole number)
};

// What a card asks of the base: its page, whether the title has the
// "Preset" selectors, the framework's NRPN maps, one pool voice.
struct TUnitCardSetup {
  const char* PageCaption = "";
  int32_t PageHeight = 0;
  bool PresetSelectors = true;
  bool DefaultNrpnMaps = false;
  bool OnePoolVoice = true;
  bool ControlUpdateOnNote = false;  // every note start brings the control values up to date
};

class TMonoUnitCard : public TSynthLayerCard, public TEffectEditorSource {
 public:
  explicit TMonoUnitCard(const TUnitCardSetup& setup);
  // The title and the card page with, when the setup asks, the framework's
  // "Preset" selectors.
  TEffectEditorLayout BuildEditorLayout() override;
  // The one pool voice, rendering into its envelope's buffers.
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  // A note start: the modulator restarts when ModResetOnNote (and the
  // control values are due then).
  void InitVoiceNote(int16_t index) override;

  // ---- what the shared handler and the modulator set ----
  double ShapeThreshold = 0.5;
  double ModDepth = 0, ModIncrement = 0, ModPhase = 0;
  double ModOutput = 0;  // the noise cards' modulator value of the update before
  bool ModResetOnNote = false;
  monocard::TTwoPole Filter;
  int32_t ControlCounter = -1;  // frames since the last control update; -1: due now
  fx::TEffectRandom Random;
  monocard::TRackSeed NoiseSeed;  // Random's seed follows the card's place in the rack

 protected:
  TUnitCardSetup Setup;

  // Applies index when it is one of p's parameters; false when none.
  bool ApplyUnitParam(const TUnitParams& p, int32_t index);
  // An envelope or glide time parameter in ms: its timecents rounded to
  // whole ms (a card whose times are other values says so).
  virtual double TimeMs(int32_t index);
  // The envelope the time and sustain parameters set when the card keeps
  // its own; null: each pool voice's.
  virtual TDSPADSR* OwnEnvelope() { return nullptr; }

  // The cutoff modulator's value now, then one step on.
  double StepModulator() {
    const double value = ModDepth != 0 ? std::sin(ModPhase) * ModDepth : 0.0;  // no modulator, no sine
    ModPhase = WrapHundreds(ModPhase + ModIncrement);
    return value;
  }
  // The cutoff lowered by the envelope's fall from its gate level, plus mod.
  double EnvelopeCutoff(const TDSPADSR& e, double mod) const {
    return FilterCutoff - (e.GateLevel - e.Output) * FilterCutoff * EnvAmount + mod;
  }

  // The noise cards' control update: the envelope on one block, the cutoff
  // moved by the modulator's value of the update before, the low-pass
  // (filterMode 0) or high-pass set. Returns the clock's pitch.
  double UpdateNoiseFilter(TDSPEnvVoice& v, uint8_t filterMode);

  // The block's start: the noise seeded for the rack place (seedUnit not
  // empty), the voice count brought up to date, the output block and its
  // frames, and the sounding voice with its control values brought up to
  // date when due (ControlCounter -1); no voice: the output cleared.
  struct TUnitBlock {
    TDSPEnvVoice* Voice;
    double* Out;
    int32_t Frames;
  };
  TUnitBlock StartBlock(std::string_view seedUnit);
  // The control values of one voice (pitch, envelope, filter), once per
  // millisecond of audio.
  virtual void ControlUpdate(TDSPEnvVoice& v) { (void)v; }
  // The block's end: a voice whose envelope finished ends; the output held
  // within the cards' ceiling when over says a sample went beyond it.
  void FinishBlock(TDSPEnvVoice& v, double* out, int32_t frames, bool over = true);

 private:
  template <class F>
  void ForEachEnvelope(F&& f) {
    if (TDSPADSR* own = OwnEnvelope()) {
      f(*own);
      return;
    }
    for (auto& voice : Voices)
      if (auto* ev = dynamic_cast<TDSPEnvVoice*>(voice.get())) f(ev->Env1);
  }
};

}  // namespace monocard
