#include "cards/voices/MonoSynthVEBase.h"

#include <cmath>

#include "base/NumberHelpers.h"
#include "plugin/ParamRandomizers.h"

TMonoSynthVEBase::TMonoSynthVEBase() { SeparateVolumeEnvelope = true; }

void TMonoSynthVEBase::AddLevelPages(TEffectEditorLayout& layout) {
  VolEnvPage = layout.AddPanel("Volume Envelope", PageContainer);
}

void TMonoSynthVEBase::DeclareParams() {
  TMonoSynthModBase::DeclareParams();
  if (!IsParamIndex(kVeCurve)) return;
  auto d = [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(72, d(kVeAttack), "VolEnvAttack", 0, RoundMsToTimecents(3), -13160, 12000, "");
  DeclareParam(72, d(kVeHold), "VolEnvHold", 0, RoundMsToTimecents(0), -13160, 12000, "");
  DeclareParam(72, d(kVeDecay), "VolEnvDecay", 0, RoundMsToTimecents(1000), -13160, 12000, "");
  DeclareParam(59, d(kVeSustain), "VolEnvSustain", 0, 127, 0, 127, "");
  DeclareParam(72, d(kVeRelease), "VolEnvRelease", 0, RoundMsToTimecents(256), -13160, 12000, "");
  DeclareParam(75, d(kVeSpeed), "VolEnvSpeed", 0, 1000, 0, 1502, "");
  DeclareParam(8, d(kVeCurve), "VolEnvCrv", 0, 1, 0, 10, "Selects envelope curve amount - linear is no curve");
  PlaceControl(d(kVeCurve), 25, VolEnvPage, 132, 3, 1, "Crv", 34);
  const char* const kCaptions[] = {"A", "H", "D", "S", "R", "Spd"};
  for (int32_t i = 0; i < 6; ++i) PlaceControl(d(kVeAttack + i), 1, VolEnvPage, 6 + 40 * i, 36, 1, kCaptions[i], 0);
}

void TMonoSynthVEBase::CtrlChanged(int32_t index) {
  TMonoSynthModBase::CtrlChanged(index);
  if (index < kVeAttack || index > kVeCurve) return;
  for (auto& p : Voices) {
    auto* v = dynamic_cast<TDSPMonoSynthVoice*>(p.get());
    if (!v) continue;
    const int32_t x = GetParamInt(index);
    TEnvStages& e = v->AmpEnv;
    switch (index) {
      case kVeAttack: e.Stage(1).SetLength(RoundTimecentsToMs(static_cast<float>(x))); break;
      case kVeHold: e.Stage(2).SetLength(RoundTimecentsToMs(static_cast<float>(x))); break;
      case kVeDecay: e.Stage(3).SetLength(RoundTimecentsToMs(static_cast<float>(x))); break;
      case kVeSustain: e.SetLevelScale(x * 0.007874016f); break;
      case kVeRelease: e.Stage(5).SetLength(RoundTimecentsToMs(static_cast<float>(x))); break;
      case kVeSpeed: v->AmpEnvScale = static_cast<float>(FaderToGain(x * 0.0010000000474974513)); break;
      case kVeCurve: e.SetStageMode(x); break;
      default: break;
    }
    e.Recalculate();
  }
}

bool TMonoSynthVEBase::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (LookupControllerParam(type, number, value, index, v) && index == kVeCurve) {
    text = EnvCurveName(static_cast<int32_t>(std::nearbyint(v)));
    return true;
  }
  return TMonoSynthModBase::GetParamDisplay(type, number, value, text);
}

int32_t TMonoSynthVEBase::StartFMRandomProfile(TRandomProfile& p) {
  int32_t s = 0;
  bool e = true;
  if (p.Entry == 0 || p.Entry == 2) {
    s = 2;
    e = RandomUnit() < 0.5;
  } else if (p.Entry == 1 || p.Entry == 3) {
    s = 1;
    e = RandomUnit() < 0.5;
  } else {
    s = p.FMStyle == 0 ? 1 : p.FMStyle == 1 ? 2 : 0;
  }
  if (s != 0) {
    const int32_t r = RandomInt(7);
    if (r == 0) p.Settings.SectionKind = 12;
    else if (r == 1) p.Settings.SectionKind = 13;
    else if (r == 2 || r == 3) p.Settings.SectionKind = 14;
  }
  if (e) {
    RandomizeEnvelopeOf(p, p.VolEnvKind, kVeAttack, kVeDecay, kVeRelease, kVeSustain);
    RandomizeEnvelopeOf(p, p.ModEnvKind, kMsModEnvAttack, kMsModEnvDecay, kMsModEnvRelease, kMsModEnvSustain);
  } else {
    if (p.VolEnvKind != -1)
      for (int32_t i : {kVeAttack, kVeDecay, kVeSustain, kVeRelease}) ResetParam(i);
    if (p.ModEnvKind != -1)
      for (int32_t i : {kMsModEnvAttack, kMsModEnvDecay, kMsModEnvSustain, kMsModEnvRelease}) ResetParam(i);
  }
  return s;
}
