#include "cards/instruments/Instr1OscHiHat1.h"

#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace Instr1OscHiHat1 {

using namespace monocard;

TSynthCardInstrument::TSynthCardInstrument() {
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

void TSynthCardInstrument::SetRateContext(TDSPRateContext* given) {
  TSynthCardSynthBase::SetRateContext(given);
  PreFilter.SetRateContext(Context);
  PostFilter.SetRateContext(Context);
}

void TSynthCardInstrument::DeclareParams() {
  TSynthCardSynthBase::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParamFloat(72, d(kAttack), "Attack", 0, -13160, 0, 512, -13160.0f, 12000.0f, 1.0f, 1,
                    "Attack Length in milliseconds");
  DeclareParamFloat(72, d(kDecay), "Decay", 0, -4484, 0, 512, -13160.0f, 12000.0f, 1.0f, 1,
                    "Decay Length of the envelope in millisconds");
  DeclareParamFloat(75, d(kAmplify), "Amplify", 0, 1000, 100, 4096, 0.0f, 1502.0f, 1.0f, 3, "Amplification factor");
  DeclareParam(30, d(kPan), "Pan", 0, 64, 0, 127, "Pan");
  DeclareParam(59, d(kPreBandwidth), "Pre-Bandwidth", 1, 500, 1, 1000, "Bandwidth of the pre-envelope filter");
  DeclareParam(49, d(kPreCutoff), "Pre-Cutoff", 1, 8192, 10, 16384, "Cutoff Frequency of the pre-envelope filter");
  DeclareParam(59, d(kPostBandwidth), "Post-Bandwidth", 1, 500, 1, 1000, "Bandwidth of the post-envelope filter");
  DeclareParam(49, d(kPostCutoff), "Post-Cutoff", 1, 7042, 10, 16384,
               "Cutoff Frequency of the post-envelope filter");
  PlaceKnob(d(kAttack), "Atk", 36, 8);
  PlaceKnob(d(kDecay), "Dcy", 36, 54);
  PlaceKnob(d(kAmplify), "Amp", 36, 100);
  PlaceKnob(d(kPan), "Pan", 36, 146);
  PlaceKnob(d(kPreCutoff), "PreC", 36, 192);
  PlaceKnob(d(kPreBandwidth), "PreB", 36, 238);
  PlaceKnob(d(kPostCutoff), "PostC", 36, 284);
  PlaceKnob(d(kPostBandwidth), "PostB", 36, 330);
}

TEffectEditorLayout TSynthCardInstrument::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (HasEditor) {
    AddPageUnderTitle(layout, "Hi-Hat", 80);
    layout.AddPresetControls();
  }
  return layout;
}

void TSynthCardInstrument::CtrlChanged(int32_t index) {
  TSynthCardSynthBase::CtrlChanged(index);
  if (index < kAttack || index >= kParamCount) return;
  const int32_t i = GetParamInt(index);
  const int32_t spm = Context->SamplesPerMs;
  switch (index) {
    case kAttack:
    case kDecay:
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

void TSynthCardInstrument::NoteOn(const TSynthCardEventData& e) {
  Ended = false;
  State = kStateAttackDecay;
  Position = 0;
  VelocityFactor = e.Data2 * kOver127;
}

void TSynthCardInstrument::NoteOff(const TSynthCardEventData&) {
  ReleaseLength = 3 * (2 * Context->SamplesPerMs);
  Position = 0;
  State = kStateRelease;
}

void TSynthCardInstrument::KillAllVoices() {
  State = kStateIdle;
  Position = 0;
}

void TSynthCardInstrument::ProcessAudio() {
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
    PreFilter.Input = (2.0 * Random.Next() - 1.0) * Amplification * VelocityFactor;
    PreFilter.ProcessSample();
    double v = PreFilter.Output;
    const int32_t p = Position;
    if (State == kStateAttackDecay) {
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
        State = kStateIdle;
      }
    } else if (State == kStateRelease && p < ReleaseLength && !Ended) {
      const double x = p * 100.0 / ReleaseLength;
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
  monocard::LimitPeaks(out, 2 * n, monocard::OutputCeiling(Amplification));
}

}  // namespace Instr1OscHiHat1
