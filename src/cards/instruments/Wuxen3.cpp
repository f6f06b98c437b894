#include "cards/instruments/Wuxen3.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamRow.h"
#include "plugin/PluginMenus.h"

namespace Wuxen3 {

namespace {
constexpr double k001 = 0.0010000000474974513;
double G(int32_t v) { return FaderToGain(v * k001); }
int32_t TcMs(int32_t tc) { return RoundTimecentsToMs(static_cast<float>(tc)); }
double Between(double lo, double hi) { return lo + RandomUnit() * (hi - lo); }
double Spread(double amount) { return (RandomUnit() * 2 - 1) * amount; }
constexpr int32_t kLogicalCoarse[11] = {-36, -24, -17, -12, -5, 0, 7, 12, 19, 24, 36};
}  // namespace

std::string ModeName(int32_t mode) {
  static const char* const kNames[] = {"Fixed1+", "Fixed1*", "Fixed2+", "Fixed2*", "Fixed3+", "Fixed3*",
                                       "Algo1+",  "Algo1*",  "Algo2+",  "Algo2*",  "Algo3+",  "Algo3*"};
  return mode >= 0 && mode <= 11 ? kNames[mode] : "";
}

std::unique_ptr<TDSPPLuginX> TWuxen3::Create(TDSPRateContext* context) { return MakePooledCard<TWuxen3>(context); }

TWuxen3::TWuxen3() {
  ThemeIndex = 1;
  PresetCategoryFlags = kPresetCategoriesFM;
}

void TWuxen3::CreatePages(TEffectEditorLayout& l) {
  static const char* const kPages[] = {"Carrier", "Modulator 1", "Modulator 2", "Modulator 3"};
  for (int32_t k = 0; k < 4; ++k) OpPages[k] = l.AddPanel(kPages[k], PageContainer);
}

void TWuxen3::ArrangePages(TEffectEditorLayout& l) {
  TMonoSynthModBase::ArrangePages(l);
  l.Panels.at(static_cast<size_t>(PageContainer)).Height = 478;
  const TEditorPanel main = l.Panel(MainPage);
  l.SetPanelRect(OpPages[0], main.Left, main.Bottom() + 2, 330, 88);
  const TEditorPanel c = l.Panel(OpPages[0]);
  l.SetPanelRect(OpPages[1], c.Right() + 2, c.Top, 330, 88);
  l.SetPanelRect(OpPages[2], c.Left, c.Bottom() + 2, 330, 88);
  const TEditorPanel m2 = l.Panel(OpPages[2]);
  l.SetPanelRect(OpPages[3], c.Right() + 2, m2.Top, 330, 88);
  l.SetPanelRect(FilterPage, m2.Left, m2.Bottom() + 2, 162, 96);
  const TEditorPanel f = l.Panel(FilterPage);
  l.SetPanelRect(LfoPage, f.Right() + 2, f.Top, 496, 96);
  l.SetPanelRect(VolEnvPage, f.Left, f.Bottom() + 2, 244, 98);
  const TEditorPanel ve = l.Panel(VolEnvPage);
  l.SetPanelRect(ModEnvPage, ve.Right() + 2, ve.Top, l.Panel(LfoPage).Right() - ve.Right() - 2, 98);
  l.Selectors.push_back({"Cmd", OpPages[0], 200, 50, {}, {}, {}, [this] { return BuildCommandMenu(); }});
}

void TWuxen3::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  constexpr auto kFader = TParamKind::FaderGain;
  const TParamRow rows[] = {
      {.Index = kModEnvToModFM, .Name = "ModEnvToModFM", .Kind = kFader, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlValueBox, .Panel = ModEnvPage, .X = 352, .Y = 60, .Caption = "To Mod FM", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kModLfoToModFM, .Name = "ModLFOToModFM", .Kind = kFader, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlValueBox, .Panel = LfoPage, .X = 184, .Y = 74, .Caption = "To ModFM", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kVolEnvToModFM, .Name = "VolEnvToModFM", .Kind = kFader, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlValueBox, .Panel = ModEnvPage, .X = 352, .Y = 74, .Caption = "VE TO ModFM", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMasterModFM, .Name = "MasterModFM", .Kind = kFader, .Min = -1502, .Max = 1502, .Default = 1000,
       .Control = kControlKnob, .Panel = MainPage, .X = 380, .Y = 20, .Caption = "ModFM*"},
      {.Index = kFMMode, .Name = "FM Mode", .Kind = TParamKind::Number, .Min = 0, .Max = 48, .Default = 0,
       .Control = kControlValueList, .Panel = OpPages[0], .X = 120, .Y = 2, .Caption = "Mode", .Options = kTextLeftMiddle, .Style = 0},
  };
  DeclareParamRows(*this, rows);
  PlaceLfoRowClearOfColumn(true);
  static const char* const kOp[] = {"Carrier", "Mod1", "Mod2", "Mod3"};
  static const char* const kSrc[] = {"C", "1", "2", "3"};
  for (int32_t k = 0; k < 4; ++k) {
    const std::string n = kOp[k], coarse = n + "Coarse", fine = n + "Fine", amp = n + "Amp";
    const int32_t page = OpPages[k];
    const TParamRow op[] = {
        {.Index = CoarseParam(k), .Name = coarse.c_str(), .Description = "Coarse tuning in semitones",
         .Kind = TParamKind::Number, .Min = -60, .Max = 60, .Default = 0,
         .Control = kControlKnob, .Panel = page, .X = 44, .Y = 36, .Caption = "Crs"},
        {.Index = FineParam(k), .Name = fine.c_str(), .Description = "Fine tune in cents", .Kind = TParamKind::Number,
         .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob, .Panel = page, .X = 84, .Y = 36, .Caption = "Fine"},
        {.Index = LevelParam(k), .Name = amp.c_str(), .Kind = kFader, .Min = -1502, .Max = 1502,
         .Default = k == 0 ? 1000 : 0, .Control = kControlKnob, .Panel = page, .X = 4, .Y = 36, .Caption = k == 0 ? "Amp" : "Lev"},
    };
    DeclareParamRows(*this, op);
    const std::string to = k == 0 ? "C" : std::to_string(k);
    for (int32_t s = 0; s < 4; ++s) {
      const std::string name = std::string(kSrc[s]) + "To" + to, caption = std::string(kSrc[s]) + "->" + to;
      DeclareParamRow(Descriptor(RouteParam(s, k)),
                      {.Name = name.c_str(), .Kind = kFader, .Min = -1000, .Max = 1000,
                       .Default = k == 0 && s > 0 ? 1000 : 0, .Control = kControlKnob, .Panel = page, .X = 230 + 22 * s,
                       .Y = 16, .Caption = caption.c_str(), .Options = kTextNoValue, .Style = 0});
    }
  }
  // One modulator's envelope: offsets from its first index, names after "Mod<n>".
  const auto tc = [](float ms) { return RoundMsToTimecents(ms); };
  constexpr auto kTc = TParamKind::Timecents;
  const auto stage = [&](int32_t at, const char* name, int32_t def, int32_t x, const char* caption) {
    return TParamRow{.Index = at, .Name = name, .Kind = kTc, .Min = -13160, .Max = 12000, .Default = def,
                     .Control = kControlKnob, .X = x, .Y = 66, .Caption = caption, .Options = kTextNoValue, .Style = 0};
  };
  const TParamRow env[] = {
      {.Index = kEnvCurve, .Name = "EnvCurve", .Kind = TParamKind::Number, .Min = 0, .Max = 10, .Default = 0,
       .Control = kControlValueList, .X = 162, .Y = 4, .Caption = "Crv", .Options = kTextLeftMiddle, .Style = 0},
      stage(kEnvDelay, "EnvDelay", tc(0), 162, "Dly"),
      stage(kEnvAttack, "EnvAttack", tc(16), 184, "A"),
      stage(kEnvHold, "EnvHold", tc(32), 206, "H"),
      stage(kEnvDecay, "EnvDecay", tc(1024), 228, "D"),
      {.Index = kEnvSustain, .Name = "EnvSustain", .Kind = TParamKind::Normalised, .Min = 0, .Max = 127,
       .Default = 0, .Control = kControlKnob, .X = 250, .Y = 66, .Caption = "S", .Options = kTextNoValue, .Style = 0},
      stage(kEnvRelease, "EnvRelease", tc(256), 272, "R"),
      {.Index = kEnvSpeed, .Name = "EnvSpeed", .Kind = kFader, .Min = 0, .Max = 1502, .Default = 1000,
       .Control = kControlKnob, .X = 294, .Y = 66, .Caption = "Spd", .Options = kTextNoValue, .Style = 0},
      {.Index = kEnvToModFM, .Name = "EnvToModFM", .Kind = kFader, .Min = -1502, .Max = 1502, .Default = 1000,
       .Control = kControlValueBox, .X = 162, .Y = 18, .Caption = "2ModFM", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kEnvToPitch, .Name = "EnvToPitch", .Kind = kFader, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlValueBox, .X = 162, .Y = 32, .Caption = "2Pitch", .Options = kTextLeftMiddle, .Style = 0},
  };
  for (int32_t m = 1; m <= 3; ++m) {
    const std::string n = "Mod" + std::to_string(m);
    for (TParamRow r : env) {
      const std::string name = n + r.Name;
      r.Index += EnvParam(m);
      r.Name = name.c_str();
      r.Panel = OpPages[m];
      DeclareParamRow(Descriptor(r.Index), r);
    }
  }
  DeclareEnvContGroup(kEnvCont);
}

void TWuxen3::InitControllerMap(TParamCtrlMap& map) {
  TMonoSynthVEBase::InitControllerMap(map);
  for (int32_t p : {61, 62, 64, 69, 70, 71, 72, 73, 74, 75, 80, 81, 82, 87, 88, 89, 97, 99, 100, 101, 102, 103, 104,
                    107, 109, 110, 111, 112, 113, 114, 117, 119, 120, 121, 122, 123, 124})
    AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

std::unique_ptr<TVoiceBase> TWuxen3::CreateVoice(int16_t) { return std::make_unique<TDSPMonoVoiceFM3>(); }

void TWuxen3::CtrlChanged(int32_t index) {
  TMonoSynthVEBase::CtrlChanged(index);
  if (index < kModEnvToModFM || index >= kParamCount || index == kUndeclared || !IsParamIndex(index)) return;
  if (ApplyEnvContGroup(kEnvCont, index)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kModEnvToModFM: EnvToFM = G(v); return;
    case kModLfoToModFM: LfoToFM = G(v); return;
    case kVolEnvToModFM: VolEnvToFM = G(v); return;
    case kMasterModFM: MasterFM = G(v); return;
    default: break;
  }
  for (int32_t k = 0; k < 4; ++k)
    if (index == CoarseParam(k) || index == FineParam(k)) {
      const double t = GetParamInt(CoarseParam(k)) + GetParamInt(FineParam(k)) * 0.01;
      (k == 0 ? CarrierTuning : ModTuning[k - 1]) = t;
      return;
    }
  const double g = G(v);
  for (auto& p : Voices) {
    auto* voice = dynamic_cast<TDSPMonoVoiceFM3*>(p.get());
    if (!voice) continue;
    TDSPFMX& e = voice->FMEngine;
    if (index == kFMMode) e.SetAlgorithm(v);
    for (int32_t k = 0; k < 4; ++k) {
      if (index == LevelParam(k)) {
        if (k == 0) e.Amplitude = g;
        else e.IndexOffset[static_cast<size_t>(k - 1)] = g;
      }
      for (int32_t s = 0; s < 4; ++s)
        if (index == RouteParam(s, k)) e.RouteMatrix[static_cast<size_t>(4 * s + k)] = g;
    }
    for (int32_t m = 1; m <= 3; ++m) {
      const int32_t first = EnvParam(m);
      if (index < first || index > first + kEnvToPitch) continue;
      const size_t i = static_cast<size_t>(m - 1);
      TEnvStages& env = e.OpEnv[i];
      switch (index - first) {
        case kEnvCurve: env.SetStageMode(v); break;
        case kEnvDelay: env.Stage(0).SetLength(TcMs(v)); break;
        case kEnvAttack: env.Stage(1).SetLength(TcMs(v)); break;
        case kEnvHold: env.Stage(2).SetLength(TcMs(v)); break;
        case kEnvDecay: env.Stage(3).SetLength(TcMs(v)); break;
        case kEnvSustain: env.SetLevelScale(v * 0.007874016f); break;
        case kEnvRelease: env.Stage(5).SetLength(TcMs(v)); break;
        case kEnvSpeed: voice->OpEnvScale[i] = g; break;
        case kEnvToModFM: e.EnvDepth[i] = g; break;
        case kEnvToPitch: e.PitchEnvAmount[i] = g * 24; break;
        default: break;
      }
      env.Recalculate();
    }
  }
}

bool TWuxen3::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = "Unknown";
    return true;
  }
  const int32_t r = static_cast<int32_t>(std::nearbyint(v));
  if (index == kFMMode) {
    text = ModeName(r);
    return true;
  }
  for (int32_t m = 1; m <= 3; ++m)
    if (index == EnvParam(m) + kEnvCurve) {
      text = EnvCurveName(r);
      return true;
    }
  return TMonoSynthVEBase::GetParamDisplay(type, number, value, text);
}

void TWuxen3::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  bool rendered = false;
  // The modulation values one voice's update leaves for its output stage.
  struct TVoiceMod {
    TDSPMonoVoiceFM3* Voice;
    double* Block;
    double Lfo, Env, Pitch;
  };
  const auto update = [&](TDSPMonoVoiceFM3& v, double* block) {
    UpdateModEnvelope(v);
    TDSPFMX& e = v.FMEngine;
    e.SetCarrierPitch(CarrierTuning + VoicePitch);
    e.SetOp1Pitch(ModTuning[0] + VoicePitch);
    e.SetOp2Pitch(ModTuning[1] + VoicePitch);
    e.SetOp3Pitch(ModTuning[2] + VoicePitch);
    e.ModIndex = LfoToFM * LFOValue + EnvToFM * ModEnvValue + VolEnvToFM * v.AmpEnv.Gain;
    e.ModScale = MasterFM;
    return TVoiceMod{&v, block, LFOValue, ModEnvValue, VoicePitch};
  };
  const auto output = [&](const TVoiceMod& m) {
    LFOValue = m.Lfo;
    ModEnvValue = m.Env;
    VoicePitch = m.Pitch;
    if (rendered) OutputNextVoice(*m.Voice, m.Block);
    else OutputFirstVoice(*m.Voice, m.Block);
    rendered = true;
  };
  // Voices go two at a time: both updated in order, their engines rendered
  // side by side, then both output in order with their own modulation values.
  TDSPMonoVoiceFM3* waiting = nullptr;
  for (int32_t i = 0; i < VoicesInUse && i < static_cast<int32_t>(Voices.size()); ++i) {
    auto* v = static_cast<TDSPMonoVoiceFM3*>(Voices[static_cast<size_t>(i)].get());
    if (v->State == kVoiceFree) continue;
    if (!waiting) {
      waiting = v;
      continue;
    }
    const TVoiceMod a = update(*waiting, Scratch(0));
    const TVoiceMod b = update(*v, Scratch(1));
    TDSPFMX::ProcessPair(waiting->FMEngine, a.Block, v->FMEngine, b.Block);
    output(a);
    output(b);
    waiting = nullptr;
  }
  if (waiting) {
    const TVoiceMod a = update(*waiting, Scratch(0));
    waiting->FMEngine.ProcessBuffer(a.Block);
    output(a);
  }
  FinishBlock(rendered);
}

void TWuxen3::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoSynthVEBase::UpdateDependentParams(program, version);
  if (version < 19) ResetInProgram(program, {132, 125, 126, 127, 128, 129, 130, 131});
  if (version < 27) ResetInProgram(program, {129});
}

// ---- the "Cmd" menu ---------------------------------------------------------------------

TMenuModel TWuxen3::BuildCommandMenu() {
  static const char* const kCaptions[] = {"Reset Modulators",
                                          "Reset Modulator Envelopes",
                                          "Reset Algorithm Levels",
                                          "Randomize Algorithm Levels - Coarse",
                                          "Randomize Algorithm Levels - Fine",
                                          "Alter Algorithm Levels",
                                          "Randomize Modulators - Fine",
                                          "Full Modulator Randomize - 1",
                                          "Full Modulator Randomize - 2",
                                          "Randomize Envelopes",
                                          "Full Randomize - More Logical",
                                          "Randomize Tuning - Logical"};
  TMenuModel m;
  for (int32_t tag = 0; tag <= kRandomTuningLogical; ++tag) {
    m.Add(kCaptions[tag], [this, tag] { RunCommand(static_cast<TCommand>(tag)); });
    if (tag == kResetAlgorithm || tag == kAlterAlgorithm) m.AddSeparator();
  }
  return m;
}

void TWuxen3::RunCommand(TCommand command) {
  auto cells = [](auto&& f) {
    for (int32_t dest = 1; dest <= 3; ++dest)
      for (int32_t s = 0; s < 4; ++s) f(RouteParam(s, dest));
  };
  auto times = [this] {
    for (int32_t m = 1; m <= 3; ++m)
      for (int32_t off : {kEnvAttack, kEnvDecay, kEnvRelease})
        SetParamValue(EnvParam(m) + off, RoundMsToTimecents(static_cast<float>(RandomUnit() * 3000)));
  };
  auto sustains = [this] {
    for (int32_t m = 1; m <= 3; ++m) SetParamNormalized(EnvParam(m) + kEnvSustain, RandomUnit());
  };
  auto modulatorsFine = [&] {
    cells([this](int32_t i) { SetParamNormalized(i, 0.5 + Spread(0.25)); });
    for (int32_t k = 1; k <= 3; ++k) SetParamValue(CoarseParam(k), RoundToInt(Spread(36)));
    for (int32_t k = 1; k <= 3; ++k) SetParamNormalized(FineParam(k), 0.5 + Spread(0.12));
    SetParamNormalized(LevelParam(1), 0.5 + Spread(0.25));
  };
  auto tuningLogical = [this] {
    for (int32_t k = 1; k <= 3; ++k)
      SetParamValue(CoarseParam(k), kLogicalCoarse[std::clamp(RoundToInt(RandomUnit() * 10), 0, 10)]);
    for (int32_t k = 1; k <= 3; ++k) SetParamNormalized(FineParam(k), 0.5 + Spread(0.1));
  };
  switch (command) {
    case kResetModulators:
      // The range holds the undeclared index 94: only declared parameters are reset.
      for (int32_t i = kCarrierCoarse; i <= 124; ++i)
        if (i != kUndeclared) ResetParam(i);
      break;
    case kResetEnvelopes: ResetParamRange(95, 30); break;
    case kResetAlgorithm:
      for (int32_t first : {76, 83, 90}) ResetParamRange(first, 4);
      break;
    case kRandomAlgorithmCoarse: cells([this](int32_t i) { SetParamNormalized(i, RandomUnit()); }); break;
    case kRandomAlgorithmFine: cells([this](int32_t i) { SetParamNormalized(i, 0.5 + Spread(0.25)); }); break;
    case kAlterAlgorithm:
      cells([this](int32_t i) { SetParamNormalized(i, std::clamp(GetParamNormalized(i) + Spread(0.25), 0.0, 1.0)); });
      break;
    case kRandomModulatorsFine: modulatorsFine(); break;
    case kFullRandom1:
      modulatorsFine();
      times();
      break;
    case kFullRandom2:
      modulatorsFine();
      times();
      sustains();
      break;
    case kRandomEnvelopes:
      times();
      sustains();
      break;
    case kFullRandomLogical:
      modulatorsFine();
      times();
      sustains();
      tuningLogical();
      break;
    case kRandomTuningLogical: tuningLogical(); break;
  }
}

void TWuxen3::ApplyRandomProfile(TRandomProfile& p) {
  const int32_t s = StartFMRandomProfile(p);
  for (int32_t k = 0; k < 4; ++k)
    RandomizeOscillator(*this, LevelParam(k), -1, FineParam(k), CoarseParam(k), -1, -1, p.Settings, 0);
  if (s == 0) return;
  SetParamValue(kMasterModFM,
                GainToFader(s == 1 ? (RandomUnit() < 0.5 ? Between(-2, -0.75) : Between(0.75, 2)) : Between(-3, 3)));
  if (s == 2) SetParamValue(kFMMode, RoundToInt(RandomUnit() * 5));
  auto ms = [this](int32_t index, double lo, double hi) {
    SetParamValue(index, MsToTimecents(static_cast<float>(Between(lo, hi))));
  };
  if (s == 1) {
    for (int32_t i : {97, 98, 99, 101, 107, 109, 111, 117, 119, 121}) ms(i, 1, 1500);
  } else {
    for (int32_t i : {97, 107, 117}) ms(i, 1, 1024);
    for (int32_t i : {98, 99, 101, 109, 111, 119, 121}) ms(i, 1, 3000);
  }
  for (int32_t i : {100, 110, 120}) SetParamNormalized(i, Between(0.001, 0.98));
  if ((s == 1 ? RandomInt(3) : RandomInt(7)) == 1) {
    for (int32_t i : {97, 107, 117}) ms(i, 1, 32);
    ms(98, 1, 10);
    for (int32_t i : {99, 109, 119}) ms(i, 256, 800);
    for (int32_t i : {101, 111, 121}) ms(i, 128, 512);
  }
  for (int32_t i : {103, 113, 123}) SetParamValue(i, GainToFader(s == 1 ? Between(-1, 1) : Between(-3, 3)));
}

}  // namespace Wuxen3
