#include "cards/instruments/MonoFM.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace {
constexpr double k001 = 0.0010000000474974513;
double G(int32_t v) { return FaderToGain(v * k001); }
int32_t TcMs(int32_t tc) { return RoundTimecentsToMs(static_cast<float>(tc)); }
double Between(double lo, double hi) { return lo + RandomUnit() * (hi - lo); }
}  // namespace

std::string FMModeName(int32_t mode) {
  static const char* const kNames[] = {"Mode1+", "Mode1*", "Mode2+", "Mode2*", "Mode3+", "Mode3*"};
  return mode >= 0 && mode <= 5 ? kNames[mode] : "";
}

TMonoFMCard::TMonoFMCard(int32_t modulators, const TFMModParams* mods, int32_t envContFirst, int32_t paramCount,
                         bool resetsCarrier)
    : ModCount(modulators), EnvContFirst(envContFirst), ParamTotal(paramCount), ResetsCarrier(resetsCarrier) {
  for (int32_t k = 0; k < ModCount; ++k) {
    Mods[static_cast<size_t>(k)] = mods[k];
    WavePairs.emplace_back(mods[k].Wave, mods[k].Bank);
  }
}

TDSPFMX1* TMonoFMCard::Engine(TVoiceBase& v) const {
  if (auto* a = dynamic_cast<TDSPMonoVoiceFM1*>(&v)) return &a->FMEngine;
  if (auto* b = dynamic_cast<TDSPMonoVoiceFM2*>(&v)) return &b->FMEngine;
  return nullptr;
}

double* TMonoFMCard::EnvScale(TVoiceBase& v, int32_t k) const {
  if (auto* a = dynamic_cast<TDSPMonoVoiceFM1*>(&v)) return k == 0 ? &a->OpEnvScale[0] : nullptr;
  if (auto* b = dynamic_cast<TDSPMonoVoiceFM2*>(&v)) return k < 2 ? &b->OpEnvScale[static_cast<size_t>(k)] : nullptr;
  return nullptr;
}

TDSPOscillator* TMonoFMCard::ModOsc(TVoiceBase& v, int32_t k) const {
  if (k == 0) {
    TDSPFMX1* e = Engine(v);
    return e ? &e->Mod1Osc : nullptr;
  }
  auto* b = dynamic_cast<TDSPMonoVoiceFM2*>(&v);
  return b && k == 1 ? &b->FMEngine.Mod2Osc : nullptr;
}

void TMonoFMCard::CreatePages(TEffectEditorLayout& l) {
  CarrierPage = l.AddPanel("Carrier", PageContainer);
  for (int32_t k = 0; k < ModCount; ++k)
    ModPages[static_cast<size_t>(k)] = l.AddPanel("Modulator " + std::to_string(k + 1), PageContainer);
}

void TMonoFMCard::ArrangePages(TEffectEditorLayout& l) {
  TMonoSynthModBase::ArrangePages(l);
  l.Panels.at(static_cast<size_t>(PageContainer)).Height = ContainerHeight;
  const TEditorPanel main = l.Panel(MainPage);
  l.SetPanelRect(CarrierPage, main.Left, main.Bottom() + 2, 112, CarrierHeight);
  int32_t right = l.Panel(CarrierPage).Right();
  const int32_t top = l.Panel(CarrierPage).Top;
  for (int32_t k = 0; k < ModCount; ++k) {
    l.SetPanelRect(ModPages[static_cast<size_t>(k)], right + 2, top, 272, CarrierHeight);
    right = l.Panel(ModPages[static_cast<size_t>(k)]).Right();
  }
  const TEditorPanel c = l.Panel(CarrierPage);
  l.SetPanelRect(FilterPage, c.Left, c.Bottom() + 2, 162, 96);
  const TEditorPanel f = l.Panel(FilterPage);
  l.SetPanelRect(LfoPage, f.Right() + 2, f.Top, 496, 96);
  l.SetPanelRect(VolEnvPage, f.Left, f.Bottom() + 2, 244, 98);
  const TEditorPanel ve = l.Panel(VolEnvPage);
  l.SetPanelRect(ModEnvPage, ve.Right() + 2, ve.Top, l.Panel(LfoPage).Right() - ve.Right() - 2, 98);
}

void TMonoFMCard::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  if (!IsParamIndex(ParamTotal - 1)) return;
  auto d = [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(75, d(kModEnvToModFM), "ModEnvToModFM", 0, 0, -1000, 1000, "");
  DeclareParam(75, d(kModLfoToModFM), "ModLFOToModFM", 0, 0, -1000, 1000, "");
  DeclareParam(75, d(kVolEnvToModFM), "VolEnvToModFM", 0, 0, -1000, 1000, "");
  DeclareParam(75, d(kMasterModFM), "MasterModFM", 0, 1000, -1502, 1502, "");
  DeclareParam(8, d(kFMMode), "FM Mode", 0, 0, 0, 32, "");
  DeclareParam(8, d(kCarrierCoarse), "CarrierCoarse", 0, 0, -60, 60, "Coarse tuning in semitones");
  DeclareParam(8, d(kCarrierFine), "CarrierFine", 0, 0, -100, 100, "Fine tune in cents");
  DeclareParam(75, d(kCarrierAmp), "CarrierAmp", 0, 1000, -1502, 1502, "");
  PlaceControl(d(kModEnvToModFM), 23, ModEnvPage, 352, 60, 0, "To Mod FM", 34);
  PlaceControl(d(kModLfoToModFM), 23, LfoPage, 184, 74, 0, "To ModFM", 34);
  PlaceLfoRowClearOfColumn(true);
  PlaceControl(d(kVolEnvToModFM), 23, ModEnvPage, 352, 74, 0, "VE TO ModFM", 34);
  PlaceControl(d(kMasterModFM), 1, MainPage, 380, 20, 1, "ModFM*", 0);
  PlaceControl(d(kFMMode), 25, CarrierPage, 64, 2, 0, "", 34);
  PlaceControl(d(kCarrierCoarse), 1, CarrierPage, 39, 36, 1, "Crs", 0);
  PlaceControl(d(kCarrierFine), 1, CarrierPage, 75, 36, 1, "Fine", 0);
  PlaceControl(d(kCarrierAmp), 1, CarrierPage, 3, 36, 1, "Amp", 0);
  for (int32_t k = 0; k < ModCount; ++k) {
    const TFMModParams& m = Mod(k);
    const int32_t page = ModPages[static_cast<size_t>(k)];
    const std::string n = "Mod" + std::to_string(k + 1);
    DeclareParam(108, d(m.Wave), n + "Wave", 0, kWaveSineComputed, 0, 255, "Selects which Waveform to generate.");
    DeclareParam(8, d(m.Coarse), n + "Coarse", 0, 0, -60, 60, "Coarse tuning in semitones");
    DeclareParam(8, d(m.Fine), n + "Fine", 0, 0, -100, 100, "Fine tune in cents");
    DeclareParam(75, d(m.Amp), n + "Amp", 0, 1000, -1502, 1502, "");
    PlaceControl(d(m.Wave), 25, page, 94, 2, 1, "", 0);
    PlaceControl(d(m.Coarse), 1, page, 40, 50, 1, "Crs", 0);
    PlaceControl(d(m.Fine), 1, page, 76, 50, 1, "Fine", 0);
    PlaceControl(d(m.Amp), 1, page, 4, 50, 1, "Lev", 0);
    const int32_t e = m.Env;
    DeclareParam(8, d(e + kEnvCurve), n + "EnvCurve", 0, 0, 0, 10, "");
    DeclareParam(72, d(e + kEnvDelay), n + "EnvDelay", 0, RoundMsToTimecents(0), -13160, 12000, "");
    DeclareParam(72, d(e + kEnvAttack), n + "EnvAttack", 0, RoundMsToTimecents(16), -13160, 12000, "");
    DeclareParam(72, d(e + kEnvHold), n + "EnvHold", 0, RoundMsToTimecents(32), -13160, 12000, "");
    DeclareParam(72, d(e + kEnvDecay), n + "EnvDecay", 0, RoundMsToTimecents(1024), -13160, 12000, "");
    DeclareParam(59, d(e + kEnvSustain), n + "EnvSustain", 0, 0, 0, 127, "");
    DeclareParam(72, d(e + kEnvRelease), n + "EnvRelease", 0, RoundMsToTimecents(256), -13160, 12000, "");
    DeclareParam(75, d(e + kEnvSpeed), n + "EnvSpeed", 0, 1000, 0, 1502, "");
    DeclareParam(75, d(e + kEnvToModFM), n + "EnvToModFM", 0, 1000, -1502, 1502, "");
    DeclareParam(75, d(e + kEnvToPitch), n + "EnvToPitch", 0, 0, -1000, 1000, "");
    PlaceControl(d(e + kEnvCurve), 25, page, 202, 4, 0, "Crv", 34);
    const char* const kCaptions[] = {"Dly", "A", "H", "D", "S", "R", "Spd"};
    for (int32_t i = 0; i < 7; ++i) PlaceControl(d(e + kEnvDelay + i), 1, page, 114 + 21 * i, 66, 0, kCaptions[i], 128);
    PlaceControl(d(e + kEnvToModFM), 23, page, 202, 18, 0, k == 0 ? "2ModFm" : "2ModFM", 34);
    PlaceControl(d(e + kEnvToPitch), 23, page, 202, 32, 0, "2Pitch", 34);
    DeclareParam(107, d(m.Bank), "Osc" + std::to_string(k + 2) + "Bank", 0, 0, 0, 256, "Osc wavebank select.");
    PlaceControl(d(m.Bank), 25, page, 94, 19, 1, "", 0);
  }
  DeclareEnvContGroup(EnvCont());
}

std::unique_ptr<TVoiceBase> TMonoFMCard::CreateVoice(int16_t) {
  if (ModCount == 2) {
    auto v = std::make_unique<TDSPMonoVoiceFM2>();
    v->FMEngine.ResetsCarrier = ResetsCarrier;
    return v;
  }
  auto v = std::make_unique<TDSPMonoVoiceFM1>();
  v->FMEngine.ResetsCarrier = ResetsCarrier;
  return v;
}

void TMonoFMCard::CtrlChanged(int32_t index) {
  TMonoSynthVEBase::CtrlChanged(index);
  if (index < kModEnvToModFM || index >= ParamTotal || !IsParamIndex(index)) return;
  if (ApplyEnvContGroup(EnvCont(), index)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kModEnvToModFM: EnvToFM = G(v); return;
    case kModLfoToModFM: LfoToFM = G(v); return;
    case kVolEnvToModFM: VolEnvToFM = G(v); return;
    case kMasterModFM: MasterFM = G(v); return;
    case kCarrierCoarse: case kCarrierFine:
      CarrierTuning = GetParamInt(kCarrierFine) * 0.01 + GetParamInt(kCarrierCoarse);
      return;
    default: break;
  }
  for (int32_t k = 0; k < ModCount; ++k) {
    const TFMModParams& m = Mod(k);
    if (index == m.Coarse || index == m.Fine) {
      ModTuning[static_cast<size_t>(k)] = GetParamInt(m.Fine) * 0.01 + GetParamInt(m.Coarse);
      return;
    }
    if (index == m.Bank) {
      SetBankOnVoices([this, k](TVoiceBase& x) { return ModOsc(x, k); }, v);
      return;
    }
  }
  for (auto& p : Voices) {
    TDSPFMX1* e = Engine(*p);
    if (!e) continue;
    if (index == kFMMode) e->SetAlgorithm(v);
    else if (index == kCarrierAmp) e->Amplitude = G(v);
    for (int32_t k = 0; k < ModCount; ++k) {
      const TFMModParams& m = Mod(k);
      const size_t i = static_cast<size_t>(k);
      TEnvStages& env = e->OpEnv[i];
      if (index == m.Wave) ModOsc(*p, k)->SetWave(v);
      else if (index == m.Amp) e->IndexOffset[i] = G(v);
      else if (index >= m.Env && index <= m.Env + kEnvToPitch) {
        switch (index - m.Env) {
          case kEnvCurve: env.SetStageMode(v); break;
          case kEnvDelay: env.Stage(0).SetLength(TcMs(v)); break;
          case kEnvAttack: env.Stage(1).SetLength(TcMs(v)); break;
          case kEnvHold: env.Stage(2).SetLength(TcMs(v)); break;
          case kEnvDecay: env.Stage(3).SetLength(TcMs(v)); break;
          case kEnvSustain: env.SetLevelScale(v * 0.007874016f); break;
          case kEnvRelease: env.Stage(5).SetLength(TcMs(v)); break;
          case kEnvSpeed:
            if (double* s = EnvScale(*p, k)) *s = G(v);
            break;
          case kEnvToModFM: e->EnvDepth[i] = G(v); break;
          case kEnvToPitch: e->PitchEnvAmount[i] = G(v) * 24; break;
          default: break;
        }
        env.Recalculate();
      }
    }
  }
}

bool TMonoFMCard::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (LookupControllerParam(type, number, value, index, v)) {
    const int32_t r = static_cast<int32_t>(std::nearbyint(v));
    if (index == kFMMode) {
      text = FMModeName(r);
      return true;
    }
    for (int32_t k = 0; k < ModCount; ++k)
      if (index == Mod(k).Env + kEnvCurve) {
        text = EnvCurveName(r);
        return true;
      }
  }
  return TMonoSynthVEBase::GetParamDisplay(type, number, value, text);
}

void TMonoFMCard::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  if (WaveRefresh) {
    WaveRefresh = false;
    RefreshParamControls(Mod(0).Wave, ModCount > 1 ? Mod(1).Wave : -1);
  }
  bool rendered = false;
  double* block = Scratch(0);
  for (int32_t i = 0; i < VoicesInUse && i < static_cast<int32_t>(Voices.size()); ++i) {
    auto* v = static_cast<TDSPMonoSynthVoice*>(Voices[static_cast<size_t>(i)].get());
    if (v->State == kVoiceFree) continue;
    TDSPFMX1* e = Engine(*v);
    if (!e) continue;
    UpdateModEnvelope(*v);
    e->SetCarrierPitch(CarrierTuning + VoicePitch);
    e->SetOp1Pitch(ModTuning[0] + VoicePitch);
    if (ModCount > 1) e->SetOp2Pitch(ModTuning[1] + VoicePitch);
    e->ModIndex = LfoToFM * LFOValue + EnvToFM * ModEnvValue + VolEnvToFM * v->AmpEnv.Gain;
    e->ModScale = MasterFM;
    e->ProcessBuffer(block);
    if (rendered) OutputNextVoice(*v, block);
    else OutputFirstVoice(*v, block);
    rendered = true;
  }
  FinishBlock(rendered);
}

void TMonoFMCard::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoSynthVEBase::UpdateDependentParams(program, version);
  const TEnvContGroup g = EnvCont();
  if (version < 12)
    for (int32_t k = 0; k < ModCount; ++k) ResetParamToDefault(program, Mod(k).Bank);
  if (version < 19) ResetInProgram(program, {g.XNN, g.Amount, g.Vel, g.Key, g.ModWheel, g.XFade, g.Pattern, g.Mode});
  if (version < 27) ResetInProgram(program, {g.XFade});
}

void TMonoFMCard::ApplyRandomProfile(TRandomProfile& p) {
  const int32_t s = StartFMRandomProfile(p);
  // One modulator: the carrier's level and tuning are randomized too; two: the carrier is left alone.
  if (ModCount == 1)
    RandomizeOscillator(*this, kCarrierAmp, -1, kCarrierFine, kCarrierCoarse, -1, -1, p.Settings, 0);
  for (int32_t k = 0; k < ModCount; ++k)
    RandomizeOscillator(*this, Mod(k).Amp, -1, Mod(k).Fine, Mod(k).Coarse, Mod(k).Bank, Mod(k).Wave, p.Settings, 0);
  if (s == 0) return;
  double g = s == 1 ? (RandomUnit() < 0.5 ? Between(-2, -0.75) : Between(0.75, 2)) : Between(-3, 3);
  SetParamValue(kMasterModFM, GainToFader(g));
  if (s == 2) SetParamValue(kFMMode, RoundToInt(RandomUnit() * 5));
  auto ms = [this](int32_t index, double lo, double hi) { SetParamValue(index, MsToTimecents(static_cast<float>(Between(lo, hi)))); };
  for (int32_t k = 0; k < ModCount; ++k) {
    const int32_t b = Mod(k).Env;
    const double attackTop = s == 1 ? 1500 : 1024, restTop = s == 1 ? 1500 : 3000;
    ms(b + kEnvAttack, 1, attackTop);
    // The second modulator's hold keeps its value.
    if (k == 0) ms(b + kEnvHold, 1, restTop);
    ms(b + kEnvDecay, 1, restTop);
    ms(b + kEnvRelease, 1, restTop);
  }
  for (int32_t k = 0; k < ModCount; ++k) SetParamNormalized(Mod(k).Env + kEnvSustain, Between(0.001, 0.98));
  if ((s == 1 ? RandomInt(3) : RandomInt(7)) == 1) {
    ms(Mod(0).Env + kEnvAttack, 1, 32);
    ms(Mod(0).Env + kEnvHold, 1, 10);
    if (ModCount > 1) ms(Mod(1).Env + kEnvAttack, 1, 32);
    for (int32_t k = 0; k < ModCount; ++k) ms(Mod(k).Env + kEnvDecay, 256, 800);
    for (int32_t k = 0; k < ModCount; ++k) ms(Mod(k).Env + kEnvRelease, 128, 512);
  }
  for (int32_t k = 0; k < ModCount; ++k)
    SetParamValue(Mod(k).Env + kEnvToModFM, GainToFader(s == 1 ? Between(-1, 1) : Between(-3, 3)));
}
