/*
 * Holds the shared body of the FM cards with one or two modulators: it lays out their pages,
 * declares their parameters, makes their voices and renders them. CtrlChanged keeps card-wide
 * depths and tunings in members and writes the rest into each voice's FM engine. ProcessAudio then
 * combines those members with the current LFO, envelope and pitch values, voice by voice.
 * CreatePages has to run before ArrangePages and DeclareParams, which use its page numbers. The
 * modulator count given at construction decides the voice type, and Engine, EnvScale and ModOsc
 * hide that difference from the other methods.
 */
#include "cards/instruments/MonoFM.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "plugin/ParamRow.h"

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
                         bool resetsCarrier, bool clean)
    : ModCount(modulators), EnvContFirst(envContFirst), ParamTotal(paramCount), ResetsCarrier(resetsCarrier),
      Clean(clean) {
  for (int32_t k = 0; k < ModCount; ++k) {
    Mods[static_cast<size_t>(k)] = mods[k];
    WavePairs.emplace_back(mods[k].Wave, mods[k].Bank);
  }
  // EnvCont counts eight indices up from EnvContFirst, so a first index of 120 covers 120 to 127.
  // A card's parameter list has to keep those eight together and in order.
  VersionedEnvCont = EnvCont();
}

// Finds the FM engine by the voice's real type. Both engines can be handled as a TDSPFMX1, so
// callers can set carrier and modulator values without knowing the count. A voice of another type
// gives null, which callers have to test for.
TDSPFMX1* TMonoFMCard::Engine(TVoiceBase& v) const {
  if (auto* a = dynamic_cast<TDSPMonoVoiceFM1*>(&v)) return &a->FMEngine;
  if (auto* b = dynamic_cast<TDSPMonoVoiceFM2*>(&v)) return &b->FMEngine;
  return nullptr;
}

// The scale sits in the voice and not in its engine. A k beyond the voice's modulators gives null,
// but k must not be negative.
double* TMonoFMCard::EnvScale(TVoiceBase& v, int32_t k) const {
  if (auto* a = dynamic_cast<TDSPMonoVoiceFM1*>(&v)) return k == 0 ? &a->OpEnvScale[0] : nullptr;
  if (auto* b = dynamic_cast<TDSPMonoVoiceFM2*>(&v)) return k < 2 ? &b->OpEnvScale[static_cast<size_t>(k)] : nullptr;
  return nullptr;
}

// Mod1Osc belongs to the engine type both voices share, while Mod2Osc has to be reached through
// the two-modulator voice. Asking a one-modulator voice for k = 1 gives null.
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

// Places the pages from top to bottom, each one from the finished rectangle of a page above it or
// to its left, so the steps can't be swapped.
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
  ArrangeFilterAndLfo(l, c.Left, c.Bottom() + 2, 96, 496);
  const TEditorPanel& f = l.Panel(FilterPage);
  ArrangeEnvelopeRow(l, f.Left, f.Bottom() + 2, 98);
}

void TMonoFMCard::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  // A card whose highest index isn't a valid parameter gets the base's rows and nothing more,
  // which keeps the rows below from addressing indices that don't exist.
  if (!IsParamIndex(ParamTotal - 1)) return;
  const TParamRow rows[] = {
      ModAmountRow(kModEnvToModFM, "ModEnvToModFM", ModEnvPage, 352, 60, "To Mod FM"),
      ModAmountRow(kModLfoToModFM, "ModLFOToModFM", LfoPage, 184, 74, "To ModFM"),
      ModAmountRow(kVolEnvToModFM, "VolEnvToModFM", ModEnvPage, 352, 74, "VE TO ModFM"),
      {.Index = kMasterModFM, .Name = "MasterModFM", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
       .Min = -1502, .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = MainPage, .X = 380, .Y = 20,
       .Caption = "ModFM*"},
      {.Index = kFMMode, .Name = "FM Mode", .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0, .Max = 32,
       .Default = 0, .Control = kControlValueList, .Panel = CarrierPage, .X = 64, .Y = 2, .Caption = "", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kCarrierCoarse, .Name = "CarrierCoarse", .Description = "Coarse tuning in semitones",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = -60, .Max = 60, .Default = 0, .Control = kControlKnob,
       .Panel = CarrierPage, .X = 39, .Y = 36, .Caption = "Crs"},
      {.Index = kCarrierFine, .Name = "CarrierFine", .Description = "Fine tune in cents", .Kind = TParamKind::Number,
       .Unit = TParamUnit::None, .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob, .Panel = CarrierPage, .X = 75,
       .Y = 36, .Caption = "Fine"},
      {.Index = kCarrierAmp, .Name = "CarrierAmp", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
       .Min = -1502, .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = CarrierPage, .X = 3, .Y = 36,
       .Caption = "Amp"},
  };
  DeclareParamRows(*this, rows);
  PlaceLfoRowClearOfColumn(true);
  for (int32_t k = 0; k < ModCount; ++k) {
    const TFMModParams& m = Mod(k);
    const int32_t page = ModPages[static_cast<size_t>(k)], e = m.Env;
    // The bank's name runs one number ahead of the others: for k = 0 the rows are called Mod1Wave,
    // Mod1Coarse and so on, but the bank is Osc2Bank.
    const std::string n = "Mod" + std::to_string(k + 1), bank = "Osc" + std::to_string(k + 2) + "Bank";
    std::deque<std::string> names;  // the rows' names (a deque keeps each in place)
    // The pointers it returns are good until the end of this pass, when names is destroyed.
    auto N = [&](const char* tail) { return names.emplace_back(n + tail).c_str(); };
    const TParamRow modRows[] = {
        {.Index = m.Wave, .Name = N("Wave"), .Description = "Selects which Waveform to generate.",
         .Kind = TParamKind::XspWaveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 255,
         .Default = kWaveSineComputed, .Control = kControlValueList, .Panel = page, .X = 94, .Y = 2, .Caption = ""},
        {.Index = m.Coarse, .Name = N("Coarse"), .Description = "Coarse tuning in semitones",
         .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = -60, .Max = 60, .Default = 0, .Control = kControlKnob,
         .Panel = page, .X = 40, .Y = 50, .Caption = "Crs"},
        {.Index = m.Fine, .Name = N("Fine"), .Description = "Fine tune in cents", .Kind = TParamKind::Number,
         .Unit = TParamUnit::None, .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob, .Panel = page, .X = 76,
         .Y = 50, .Caption = "Fine"},
        {.Index = m.Amp, .Name = N("Amp"), .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502,
         .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = page, .X = 4, .Y = 50, .Caption = "Lev"},
        {.Index = e + kEnvCurve, .Name = N("EnvCurve"), .Kind = TParamKind::Number, .Unit = TParamUnit::None,
         .Min = 0, .Max = 10, .Default = 0, .Control = kControlValueList, .Panel = page, .X = 202, .Y = 4, .Caption = "Crv",
         .Options = kTextLeftMiddle, .Style = 0},
        {.Index = e + kEnvDelay, .Name = N("EnvDelay"), .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
         .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(0), .Control = kControlKnob, .Panel = page, .X = 114,
         .Y = 66, .Caption = "Dly", .Options = kTextNoValue, .Style = 0},
        {.Index = e + kEnvAttack, .Name = N("EnvAttack"), .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
         .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(16), .Control = kControlKnob, .Panel = page, .X = 135,
         .Y = 66, .Caption = "A", .Options = kTextNoValue, .Style = 0},
        {.Index = e + kEnvHold, .Name = N("EnvHold"), .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
         .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(32), .Control = kControlKnob, .Panel = page, .X = 156,
         .Y = 66, .Caption = "H", .Options = kTextNoValue, .Style = 0},
        {.Index = e + kEnvDecay, .Name = N("EnvDecay"), .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
         .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(1024), .Control = kControlKnob, .Panel = page, .X = 177,
         .Y = 66, .Caption = "D", .Options = kTextNoValue, .Style = 0},
        {.Index = e + kEnvSustain, .Name = N("EnvSustain"), .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps,
         .Min = 0, .Max = 127, .Default = 0, .Control = kControlKnob, .Panel = page, .X = 198, .Y = 66, .Caption = "S",
         .Options = kTextNoValue, .Style = 0},
        {.Index = e + kEnvRelease, .Name = N("EnvRelease"), .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
         .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(256), .Control = kControlKnob, .Panel = page, .X = 219,
         .Y = 66, .Caption = "R", .Options = kTextNoValue, .Style = 0},
        {.Index = e + kEnvSpeed, .Name = N("EnvSpeed"), .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
         .Min = 0, .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = page, .X = 240, .Y = 66, .Caption = "Spd",
         .Options = kTextNoValue, .Style = 0},
        {.Index = e + kEnvToModFM, .Name = N("EnvToModFM"), .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
         .Min = -1502, .Max = 1502, .Default = 1000, .Control = kControlValueBox, .Panel = page, .X = 202, .Y = 18,
         .Caption = k == 0 ? "2ModFm" : "2ModFM", .Options = kTextLeftMiddle, .Style = 0},
        {.Index = e + kEnvToPitch, .Name = N("EnvToPitch"), .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
         .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlValueBox, .Panel = page, .X = 202, .Y = 32,
         .Caption = "2Pitch", .Options = kTextLeftMiddle, .Style = 0},
        {.Index = m.Bank, .Name = bank.c_str(), .Description = "Osc wavebank select.",
         .Kind = TParamKind::InstrumentClass, .Unit = TParamUnit::Choice, .Min = 0, .Max = 256, .Default = 0,
         .Control = kControlValueList, .Panel = page, .X = 94, .Y = 19, .Caption = ""},
    };
    DeclareParamRows(*this, modRows);
  }
  DeclareEnvContGroup(EnvCont());
}


// Builds the voice type that fits the modulator count; a count other than 2 gives the
// one-modulator voice. The flags are set while the concrete type is still known, as the caller
// gets a plain TVoiceBase.
std::unique_ptr<TVoiceBase> TMonoFMCard::CreateVoice(int16_t) {
  const auto made = [this](auto v) {
    v->FMEngine.ResetsCarrier = ResetsCarrier;
    v->FMEngine.KeepsBand = v->FMEngine.BlocksDC = Clean;
    return std::unique_ptr<TVoiceBase>(std::move(v));
  };
  if (ModCount == 2) return made(std::make_unique<TDSPMonoVoiceFM2>());
  return made(std::make_unique<TDSPMonoVoiceFM1>());
}

// Sorts a change by where its value lives. The base sees it first, then the envelope control group
// may claim it, then come values kept on the card, and what is left is written into the voices.
// Indices below kModEnvToModFM end after the base's turn.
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
      // Both parts are read again whichever one moved, since the sum needs both: coarse 7 with
      // fine -50 gives 6.5 semitones.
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
        // The ten settings of an envelope follow each other from m.Env in the order of the enum.
        // With m.Env at 80, index 84 gives 4, kEnvDecay, which sets stage 3. An index inserted in
        // the middle of the run would shift the later settings onto the wrong cases.
        switch (index - m.Env) {
          case kEnvCurve: env.SetStageMode(v); break;
          case kEnvDelay: env.Stage(0).SetLength(TcMs(v)); break;
          case kEnvAttack: env.Stage(1).SetLength(TcMs(v)); break;
          case kEnvHold: env.Stage(2).SetLength(TcMs(v)); break;
          case kEnvDecay: env.Stage(3).SetLength(TcMs(v)); break;
          // Steps become a share of full level: 127 gives 1.0 and 64 about 0.5. Sustain sets a
          // level and no stage length, which is why the stage numbers jump from 3 to 5 here.
          case kEnvSustain: env.SetLevelScale(v * 0.007874016f); break;
          case kEnvRelease: env.Stage(5).SetLength(TcMs(v)); break;
          case kEnvSpeed:
            if (double* s = EnvScale(*p, k)) *s = G(v);
            break;
          case kEnvToModFM: e->EnvDepth[i] = G(v); break;
          case kEnvToPitch: e->PitchEnvAmount[i] = G(v) * 24; break;
          default: break;
        }
        // Runs after the switch for each of the ten settings, so a new case has to leave with
        // break; a return would skip this call and the remaining voices.
        env.Recalculate();
      }
    }
  }
}

// Gives names to the FM mode and the modulators' envelope curves, which are stored as numbers. The
// base formats the rest from the original arguments, including what the lookup doesn't find.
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
  RenderVoices<TDSPMonoSynthVoice>([this](TDSPMonoSynthVoice& v) -> double* {
    TDSPFMX1* e = Engine(v);
    if (!e) return nullptr;
    // Has to come before the depth is summed: ModEnvValue belongs to the card, not to the voice,
    // and would otherwise still hold an earlier value.
    UpdateModEnvelope(v);
    e->SetCarrierPitch(CarrierTuning + VoicePitch);
    e->SetOp1Pitch(ModTuning[0] + VoicePitch);
    if (ModCount > 1) e->SetOp2Pitch(ModTuning[1] + VoicePitch);
    // Three sources add up and may cancel each other: LfoToFM 0.5 with LFOValue -1, EnvToFM 1 with
    // ModEnvValue 0.8, and VolEnvToFM 0 give 0.3. The sum is set before ProcessBuffer, so it holds
    // for the whole block. MasterFM is handed over apart from it.
    e->ModIndex = LfoToFM * LFOValue + EnvToFM * ModEnvValue + VolEnvToFM * v.AmpEnv.Gain;
    e->ModScale = MasterFM;
    // The scratch block is the same for each voice, so its content has to be used before the next
    // voice renders.
    double* block = Scratch(0);
    e->ProcessBuffer(block);
    return block;
  });
}

// Randomizes oscillator settings for each kind of profile, and the FM settings where s isn't 0.
// Kind 2 also draws the mode.
void TMonoFMCard::ApplyRandomProfile(TRandomProfile& p) {
  const int32_t s = StartFMRandomProfile(p);
  // One modulator: the carrier's level and tuning are randomized too; two: the carrier is left alone.
  if (ModCount == 1)
    RandomizeOscillator(*this, kCarrierAmp, -1, kCarrierFine, kCarrierCoarse, -1, -1, p.Settings, 0);
  for (int32_t k = 0; k < ModCount; ++k)
    RandomizeOscillator(*this, Mod(k).Amp, -1, Mod(k).Fine, Mod(k).Coarse, Mod(k).Bank, Mod(k).Wave, p.Settings, 0);
  if (s == 0) return;
  // For kind 1 the sign is drawn first and the size stays between 0.75 and 2, so the depth can't
  // come near zero; the other kinds draw evenly from -3 to 3 and can.
  double g = s == 1 ? (RandomUnit() < 0.5 ? Between(-2, -0.75) : Between(0.75, 2)) : Between(-3, 3);
  SetParamValue(kMasterModFM, GainToFader(g));
  if (s == 2) SetParamValue(kFMMode, RoundToInt(RandomUnit() * 5));
  // Times are drawn evenly in milliseconds and then converted, so a draw of 0.5 between 1 and 1500
  // is 750.5 ms. Drawing in timecents would favour short times.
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
  // Now and then the times are drawn again with a short attack and hold. This has to follow the
  // draws above, because it overwrites them; the second modulator's hold is again left alone.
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
