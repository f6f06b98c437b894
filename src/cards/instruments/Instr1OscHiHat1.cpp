/*
 * Renders a one-voice percussive sound: noise scaled by gain and velocity passes a band-pass
 * filter, an envelope, a second band-pass filter and a linear pan. NoteOn, NoteOff and
 * KillAllVoices only set State, Position and a few values; ProcessAudio advances them sample by
 * sample and returns to idle by itself. CtrlChanged supplies the envelope lengths in samples, so
 * it must have run before a note can sound as set.
 */
#include "cards/instruments/Instr1OscHiHat1.h"

#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "plugin/ParamRow.h"

namespace Instr1OscHiHat1 {

using namespace monocard;

TInstr1OscHiHat1::TInstr1OscHiHat1() {
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  DefaultNrpnMaps = true;
  for (TButterworthFilterBP2* f : {&PreFilter, &PostFilter}) {
    f->ShareRateContext();
    f->SetRateContext(Context);
    f->SetResonance(0.0);
  }
  KillAllVoices();
}

void TInstr1OscHiHat1::SetRateContext(TDSPRateContext* given) {
  TVoicePoolCardBase::SetRateContext(given);
  PreFilter.SetRateContext(Context);
  PostFilter.SetRateContext(Context);
}

void TInstr1OscHiHat1::DeclareParams() {
  TVoicePoolCardBase::DeclareParams();
  static constexpr int32_t p = kCardPage, y = 36;
  // Where OwnValueRange is set, Default is on the ValueMin to ValueMax scale: Attack starts at
  // -13160 although its Min is 0. Timecents are 1200 * log2(seconds), which puts the default decay
  // of -4484 at about 75 ms.
  static constexpr TParamRow kRows[] = {
      {.Index = kAttack, .Name = "Attack", .Description = "Attack Length in milliseconds",
       .Kind = TParamKind::Timecents, .Unit = TParamUnit::None, .Min = 0, .Max = 512, .Default = -13160,
       .OwnValueRange = true, .ValueMin = -13160.0f, .ValueMax = 12000.0f, .Legacy = kLegacyMsToTimecents,
       .Control = kControlKnob, .Panel = p, .X = 8, .Y = y, .Caption = "Atk"},
      {.Index = kDecay, .Name = "Decay", .Description = "Decay Length of the envelope in millisconds",
       .Kind = TParamKind::Timecents, .Unit = TParamUnit::None, .Min = 0, .Max = 512, .Default = -4484,
       .OwnValueRange = true, .ValueMin = -13160.0f, .ValueMax = 12000.0f, .Legacy = kLegacyMsToTimecents,
       .Control = kControlKnob, .Panel = p, .X = 54, .Y = y, .Caption = "Dcy"},
      {.Index = kAmplify, .Name = "Amplify", .Description = "Amplification factor",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 100, .Max = 4096, .Default = 1000,
       .OwnValueRange = true, .ValueMin = 0.0f, .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths,
       .Control = kControlKnob, .Panel = p, .X = 100, .Y = y, .Caption = "Amp"},
      {.Index = kPan, .Name = "Pan", .Description = "Pan", .Kind = TParamKind::Pan127, .Unit = TParamUnit::Steps,
       .Min = 0, .Max = 127, .Default = 64, .Control = kControlKnob, .Panel = p, .X = 146, .Y = y, .Caption = "Pan"},
      {.Index = kPreBandwidth, .Name = "Pre-Bandwidth", .Description = "Bandwidth of the pre-envelope filter",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::PerMille, .Min = 1, .Max = 1000, .Default = 500,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 238, .Y = y, .Caption = "PreB"},
      {.Index = kPreCutoff, .Name = "Pre-Cutoff", .Description = "Cutoff Frequency of the pre-envelope filter",
       .Kind = TParamKind::CutoffKhz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = 8192,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 192, .Y = y, .Caption = "PreC"},
      {.Index = kPostBandwidth, .Name = "Post-Bandwidth", .Description = "Bandwidth of the post-envelope filter",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::PerMille, .Min = 1, .Max = 1000, .Default = 500,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 330, .Y = y, .Caption = "PostB"},
      {.Index = kPostCutoff, .Name = "Post-Cutoff", .Description = "Cutoff Frequency of the post-envelope filter",
       .Kind = TParamKind::CutoffKhz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = 7042,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 284, .Y = y, .Caption = "PostC"},
  };
  DeclareParamRows(*this, kRows);
}

TEffectEditorLayout TInstr1OscHiHat1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (HasEditor) {
    AddPageUnderTitle(layout, "Hi-Hat", 80);
    layout.AddPresetControls();
  }
  return layout;
}

void TInstr1OscHiHat1::CtrlChanged(int32_t index) {
  TVoicePoolCardBase::CtrlChanged(index);
  // Indices outside this card's own range are left to the base call above.
  if (index < kAttack || index >= kParamCount) return;
  const int32_t i = GetParamInt(index);
  const int32_t spm = Context->SamplesPerMs;
  switch (index) {
    case kAttack:
    case kDecay:
      // Both lengths and their sum are rebuilt when either knob moves, because the render compares
      // Position with the sum. At 44 samples per millisecond, 75 ms becomes 3300 samples.
      AttackLength = RoundTimecentsToMs(static_cast<float>(GetParamInt(kAttack))) * spm;
      DecayLength = RoundTimecentsToMs(static_cast<float>(GetParamInt(kDecay))) * spm;
      AttackDecayLength = AttackLength + DecayLength;
      break;
    case kAmplify: Amplification = FaderToGain(i * 0.001); break;
    case kPan: PanValue = i * kOver127; break;
    case kPreBandwidth: PreFilter.SetBandwidth(i * 0.001); break;
    case kPreCutoff: PreFilter.SetCutoff(i); break;
    case kPostBandwidth: PostFilter.SetBandwidth(i * 0.001); break;
    case kPostCutoff: PostFilter.SetCutoff(i); break;
    default: break;
  }
}

void TInstr1OscHiHat1::NoteOn(const TSynthCardEventData& e) {
  // Ended must be cleared, or this note's release would be cut to silence at once. A note that is
  // still sounding is restarted from the beginning of the attack, as there is only one voice.
  Ended = false;
  State = kStateAttackDecay;
  Position = 0;
  VelocityFactor = e.Data2 * kOver127;
}

// The release is fixed at six milliseconds, 264 samples at 44 per millisecond, and any note-off
// starts it, whatever its note number. If the envelope has already run out, Ended makes the next
// rendered sample return the card to idle.
void TInstr1OscHiHat1::NoteOff(const TSynthCardEventData&) {
  ReleaseLength = 3 * (2 * Context->SamplesPerMs);
  Position = 0;
  State = kStateRelease;
}

// Stops without a release; the next block is silent.
void TInstr1OscHiHat1::KillAllVoices() {
  State = kStateIdle;
  Position = 0;
}

void TInstr1OscHiHat1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId)) Random.Seed(monocard::CardSeed(kIdentity.Unit, RackId));
  BlockHasSound = false;
  TailsOver = true;
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // Cleared while idle too: a reader that ignores the flag gets silence.
  std::memset(out, 0, static_cast<size_t>(2 * n) * sizeof(double));
  if (State == kStateIdle) return;
  BlockHasSound = true;
  constexpr double kHundredth = static_cast<double>(0.01f);
  for (int32_t i = 0; i < n; ++i) {
    // The arithmetic maps a draw between 0 and 1 onto -1 to 1. Gain and velocity are applied ahead
    // of both filters.
    PreFilter.Input = (2.0 * Random.Next() - 1.0) * Amplification * VelocityFactor;
    PreFilter.ProcessSample();
    double v = PreFilter.Output;
    const int32_t p = Position;
    if (State == kStateAttackDecay) {
      // A length of zero never reaches its division, since the comparison fails first. For an
      // attack of 88 samples, position 22 gives a LevelPercent of 25.
      if (p < AttackLength) {
        LevelPercent = p * 100.0 / AttackLength;
        v *= LevelPercent * kHundredth;
      } else if (p < AttackDecayLength) {
        const double x = (p - AttackLength) * 100.0 / DecayLength;
        v *= 1.0 - x * kHundredth;
        LevelPercent = 100.0 - x;
      } else {
        v = 0;
        LevelPercent = 0;
        Ended = true;
        // The loop carries on after this: the remaining samples take the last branch and feed
        // zeros to PostFilter, which can ring out until the block ends. The following block
        // returns early.
        State = kStateIdle;
      }
    } else if (State == kStateRelease && p < ReleaseLength && !Ended) {
      const double x = p * 100.0 / ReleaseLength;
      // LevelPercent stays frozen during the release, so the fade starts from the level reached at
      // note-off. Released at 40 percent, the factor halfway through is 50 * 40 / 10000 = 0.2.
      v *= (100.0 - x) * LevelPercent * kHundredth * kHundredth;
    } else {
      v = 0;
      LevelPercent = 0;
      State = kStateIdle;
      Ended = true;
    }
    PostFilter.Input = v;
    PostFilter.ProcessSample();
    const double y = PostFilter.Output;
    out[2 * i] = (1.0 - PanValue) * y;
    out[2 * i + 1] = PanValue * y;
    ++Position;
  }
  // Runs once over both channels, after the loop has filled the block, with a ceiling derived from
  // the current Amplification.
  monocard::LimitPeaks(out, 2 * n, monocard::OutputCeiling(Amplification));
}

}  // namespace Instr1OscHiHat1
