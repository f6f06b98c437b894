#include "cards/voices/MonoSynthBase.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/ValueNames.h"
#include "plugin/ParamValueText.h"

namespace {
constexpr double k001 = 0.0010000000474974513;  // the Single nearest to 0.001
constexpr float kOneOver127 = 0.007874016f;

int32_t TcMs(int32_t tc) { return RoundTimecentsToMs(static_cast<float>(tc)); }
}  // namespace

std::string EnvCurveName(int32_t curve) {
  if (curve == 1) return "DBScale";
  if (curve >= 2 && curve <= 10) return "x" + std::to_string(curve);
  return "Linear";
}

std::string DriveModeName(int32_t mode) {
  static const char* const kNames[] = {"Off", "Soft", "Hard", "Fold"};
  return mode >= 0 && mode <= 3 ? kNames[mode] : "";
}

double DriveSample(int32_t mode, double x) {
  switch (mode) {
    case 1: return std::tanh(x);
    case 2: return std::clamp(x, -1.0, 1.0);
    case 3: return std::sin(x * 1.5707963267948966);
    default: return x;
  }
}

// ---- TMonoSynthBase ---------------------------------------------------------------------

TMonoSynthBase::TMonoSynthBase() {
  Category = kCategoryInstrument;
  Version = 1;
  Author = "Tallowmarsh";
  PolyphonyParam = kMsNumVoices;
}

// ---- TMonoSynthModBase: life -------------------------------------------------------------

TMonoSynthModBase::TMonoSynthModBase() {
  HasEditor = true;
  EditorWidth = 692;
  EditorHeight = 325;
  SizeScratch();
}

void TMonoSynthModBase::SizeScratch() {
  const size_t n = static_cast<size_t>(Context->PaddedBlock + Context->SamplesPerMs);
  for (auto& s : Scratch_) s.assign(n, 0.0);
  LfoScratch_.assign(static_cast<size_t>(ControlRateContext ? ControlRateContext->PaddedBlock + 64 : 256), 0.0);
}

void TMonoSynthModBase::PrepareInitialize() {
  TMonoSynthBase::PrepareInitialize();
  Layout = StartLayout(DisplayName, EditorWidth, EditorHeight);
  PageContainer = Layout.AddPanel("");
  MainPage = Layout.AddPanel("Main", PageContainer);
  ModEnvPage = Layout.AddPanel("Modulation Envelope", PageContainer);
  LfoPage = Layout.AddPanel("Modulation LFO", PageContainer);
  DrivePage = Layout.AddPanel("Overdrive", PageContainer);
  FilterPage = Layout.AddPanel("Filter", PageContainer);
  AddLevelPages(Layout);
  CreatePages(Layout);
  ArrangePages(Layout);
}

void TMonoSynthModBase::ArrangePages(TEffectEditorLayout& l) {
  l.SetPanelRect(PageContainer, 2, 36, l.Width - 4, l.Height - 38);
  // Panels are placed in body pixels, so the pages start at the container's corner.
  const TEditorPanel& box = l.Panel(PageContainer);
  l.SetPanelRect(MainPage, box.Left, box.Top + 2, 444, 92);
  const TEditorPanel& main = l.Panel(MainPage);
  l.SetPanelRect(DrivePage, main.Right() + 2, main.Top, l.Width - 6 - main.Right(), 92);
}

void TMonoSynthModBase::SetRateContext(TDSPRateContext* given) {
  TMonoSynthBase::SetRateContext(given);
  SizeScratch();
}

void TMonoSynthModBase::VoiceCreated(TVoiceBase& voice) {
  voice.SetParamBlock(&CardData);
}

// ---- declaration ----------------------------------------------------------------------------

void TMonoSynthModBase::DeclareParams() {
  TInstrumentCardBase::DeclareParams();
  if (!IsParamIndex(kMsClipScale)) return;
  auto d = [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  const int32_t tc0 = RoundMsToTimecents(0);
  // 10-19: the card's master settings.
  DeclareParam(75, d(kMsGain), "Gain", 0, 1000, 0, 1502, "Voice gain");
  DeclareParam(8, d(kMsTuneCoarse), "Tune Coarse", 0, 0, -24, 24, "Master tuning in semitones");
  DeclareParam(8, d(kMsTuneFine), "Tune Fine", 0, 0, -100, 100, "Master fine tuning in cents");
  DeclareParam(11, d(kMsLegato), "Legato", 0, 0, 0, 1, "Mono legato");
  DeclareParam(8, d(kMsNumVoices), "NumVoices", 0, 8, 1, 32, "Number of voices");
  DeclareParam(72, d(kMsGlideTime), "Glide Time", 0, tc0, -13160, 12000, "Glide time from the previous note");
  DeclareParam(8, d(kMsBendRange), "Pitchbend Range", 0, 2, 0, 24, "Pitch bend range in semitones");
  DeclareParam(53, d(kMsKeyVol), "Key-Vol", 0, 0, -1000, 1000, "MIDI key to volume");
  DeclareParam(53, d(kMsKeySpd), "Key-Spd", 0, 0, -1000, 1000, "MIDI key to envelope speed");
  DeclareParam(53, d(kMsVelSpd), "Vel-Spd", 0, 0, -1000, 1000, "Velocity to envelope speed");
  // 20-31: the modulation envelope.
  DeclareParam(72, d(kMsModEnvDelay), "ModEnvDelay", 0, tc0, -13160, 12000, "");
  DeclareParam(72, d(kMsModEnvAttack), "ModEnvAttack", 0, RoundMsToTimecents(4), -13160, 12000, "");
  DeclareParam(72, d(kMsModEnvHold), "ModEnvHold", 0, tc0, -13160, 12000, "");
  DeclareParam(72, d(kMsModEnvDecay), "ModEnvDecay", 0, RoundMsToTimecents(1000), -13160, 12000, "");
  DeclareParam(59, d(kMsModEnvSustain), "ModEnvSustain", 0, 127, 0, 127, "");
  DeclareParam(72, d(kMsModEnvRelease), "ModEnvRelease", 0, RoundMsToTimecents(256), -13160, 12000, "");
  DeclareParam(75, d(kMsModEnvSpeed), "ModEnvSpeed", 0, 1000, 0, 1502, "");
  DeclareParam(8, d(kMsModEnvCurve), "ModEnvCurve", 0, 1, 0, 10, "Selects envelope curve amount - linear is no curve");
  DeclareParam(53, d(kMsModEnvToPitch), "ModEnvToPitch", 0, 0, -1000, 1000, "");
  DeclareParam(53, d(kMsModEnvToCutoff), "ModEnvToCutoff", 0, 0, -1000, 1000, "");
  DeclareParam(8, d(kMsModEnvToCutoffRange), "ModEnvToCutoffRange", 0, 48, 0, 120, "Semitones at full amount");
  DeclareParam(8, d(kMsModEnvToPitchRange), "ModEnvToPitchRange", 0, 12, 0, 48, "Semitones at full amount");
  // 32-42: the modulation LFO.
  DeclareParam(72, d(kMsLfoDelay), "ModLFODelay", 0, tc0, -13160, 12000, "");
  DeclareParam(12, d(kMsLfoWave), "ModLFOWave", 0, kWaveSineComputed, 0, 119, "");
  DeclareParam(11, d(kMsLfoNNRst), "ModLFONNRst", 0, 1, 0, 1, "Restart the LFO at each note");
  DeclareParam(46, d(kMsLfoFrq), "ModLFOFrq", 0, 500, 0, 2000, "LFO frequency in Hz");
  DeclareParam(53, d(kMsLfoAmp), "ModLFOAmp", 0, 1000, -1000, 1000, "");
  DeclareParam(8, d(kMsLfoAbs), "ModLFOAbs", 0, 0, 0, 1, "");
  DeclareParam(53, d(kMsLfoToPitch), "ModLFOToPitch", 0, 0, -1000, 1000, "");
  DeclareParam(53, d(kMsLfoToCutoff), "ModLFOToCutoff", 0, 0, -1000, 1000, "");
  DeclareParam(53, d(kMsLfoToVolume), "ModLFOToVolume", 0, 0, -1000, 1000, "");
  DeclareParam(8, d(kMsLfoToCutoffRange), "ModLFOToCutoffRange", 0, 24, 0, 120, "Semitones at full amount");
  DeclareParam(8, d(kMsLfoToPitchRange), "ModLFOToPitchRange", 0, 2, 0, 48, "Semitones at full amount");
  // 43-47: the voice filter (type -1: off).
  DeclareParam(39, d(kMsFilterType), "FilterType", 0, -1, -1, 50, "");
  DeclareParam(8, d(kMsCutoff), "Cutoff", 0, 135, 0, 135, "Cutoff as a note number");
  DeclareParam(8, d(kMsCutoffFine), "CutoffFine", 0, 0, -100, 100, "");
  DeclareParam(83, d(kMsQ), "Q", 0, 100, 0, 1000, "");
  DeclareParam(83, d(kMsBandwidth), "Bandwidth", 0, 500, 1, 1000, "");
  // 48-53: the drives.
  DeclareParam(8, d(kMsDistPre), "DistModePreFlt", 0, 0, 0, 3, "");
  DeclareParam(75, d(kMsPreDrive), "PreFltDrive", 0, 1000, 0, 1502, "");
  DeclareParam(8, d(kMsDistPost), "DistModePostFlt", 0, 0, 0, 3, "");
  DeclareParam(75, d(kMsPostDrive), "PostFltDrive", 0, 1000, 0, 1502, "");
  DeclareParam(11, d(kMsClip), "Clip", 0, 0, 0, 1, "");
  DeclareParam(75, d(kMsClipScale), "ClipScale", 0, 1000, 0, 1502, "");

  // Controls: "Main" has its row of knobs; the five anchors the cards place against.
  const struct {
    int32_t Index, Page, Kind, Left, Top;
    const char* Caption;
  } kControls[] = {
      {kMsGain, MainPage, 1, 4, 33, "Gain"},         {kMsTuneCoarse, MainPage, 1, 44, 33, "Crs"},
      {kMsTuneFine, MainPage, 1, 84, 33, "Fine"},    {kMsLegato, MainPage, 25, 200, 4, "Legato"},
      {kMsNumVoices, MainPage, 25, 200, 19, "Voices"}, {kMsGlideTime, MainPage, 1, 124, 33, "Glide"},
      {kMsBendRange, MainPage, 25, 200, 34, "Bend+"}, {kMsKeyVol, MainPage, 23, 322, 4, "Key->Vol"},
      {kMsKeySpd, MainPage, 23, 322, 19, "Key->Spd"}, {kMsVelSpd, MainPage, 23, 322, 34, "Vel->Spd"},
      {kMsModEnvDelay, ModEnvPage, 1, 6, 36, "Dly"},  {kMsModEnvAttack, ModEnvPage, 1, 46, 36, "A"},
      {kMsModEnvHold, ModEnvPage, 1, 86, 36, "H"},    {kMsModEnvDecay, ModEnvPage, 1, 126, 36, "D"},
      {kMsModEnvSustain, ModEnvPage, 1, 166, 36, "S"}, {kMsModEnvRelease, ModEnvPage, 1, 206, 36, "R"},
      {kMsModEnvSpeed, ModEnvPage, 1, 246, 36, "Spd"}, {kMsModEnvCurve, ModEnvPage, 25, 160, 3, "Crv"},
      {kMsModEnvToPitch, ModEnvPage, 23, 352, 4, "To Pitch"},
      {kMsModEnvToCutoff, ModEnvPage, 23, 352, 18, "To Cutoff"},
      {kMsModEnvToPitchRange, ModEnvPage, 23, 352, 32, "Pitch Rng"},
      {kMsModEnvToCutoffRange, ModEnvPage, 23, 352, 46, "Cutoff Rng"},
      {kMsLfoDelay, LfoPage, 1, 4, 36, "Dly"},        {kMsLfoWave, LfoPage, 25, 4, 79, ""},
      {kMsLfoNNRst, LfoPage, 25, 92, 79, "NNRst"},    {kMsLfoFrq, LfoPage, 1, 44, 36, "Frq"},
      {kMsLfoAmp, LfoPage, 1, 84, 36, "Amp"},         {kMsLfoAbs, LfoPage, 25, 162, 79, "Abs"},
      {kMsLfoToPitch, LfoPage, 23, 184, 4, "To Pitch"}, {kMsLfoToCutoff, LfoPage, 23, 184, 18, "To Cutoff"},
      {kMsLfoToPitchRange, LfoPage, 23, 184, 32, "Pitch Rng"},
      {kMsLfoToCutoffRange, LfoPage, 23, 184, 46, "Cutoff Rng"},
      {kMsLfoToVolume, LfoPage, 23, 184, 60, "To Volume"},
      {kMsFilterType, FilterPage, 25, 44, 3, ""},     {kMsCutoff, FilterPage, 1, 4, 36, "Cut"},
      {kMsCutoffFine, FilterPage, 1, 44, 36, "Fine"}, {kMsQ, FilterPage, 1, 84, 36, "Q"},
      {kMsBandwidth, FilterPage, 1, 124, 36, "BW"},
      {kMsDistPre, DrivePage, 25, 26, 20, "Pre"},     {kMsPreDrive, DrivePage, 1, 4, 47, "Drv"},
      {kMsDistPost, DrivePage, 25, 102, 20, "Post"},  {kMsPostDrive, DrivePage, 1, 84, 47, "Drv"},
      {kMsClip, DrivePage, 25, 172, 20, "Clip"},      {kMsClipScale, DrivePage, 1, 164, 47, "Lev"},
  };
  for (const auto& c : kControls)
    PlaceControl(d(c.Index), c.Kind, c.Page, c.Left, c.Top, c.Kind == 1 ? 1 : 0, c.Caption, c.Kind == 1 ? 0 : 34);
}

void TMonoSynthModBase::PlaceLfoRowClearOfColumn(bool widePage) {
  // The row keeps its spacing: the wave at 4, "NNRst" at 92, "Abs" at 162.
  const int32_t shift = widePage ? 254 : 0, top = widePage ? 79 : 93;
  PlaceControl(Descriptor(kMsLfoWave), 25, LfoPage, 4 + shift, top, 0, "", 34);
  PlaceControl(Descriptor(kMsLfoNNRst), 25, LfoPage, 92 + shift, top, 0, "NNRst", 34);
  PlaceControl(Descriptor(kMsLfoAbs), 25, LfoPage, 162 + shift, top, 0, "Abs", 34);
}

void TMonoSynthModBase::DeclareEnvContGroup(const TEnvContGroup& g) {
  auto d = [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(75, d(g.Amount), "EnvContAmt", 0, 0, 0, 1502, "Envelope continue factor");
  DeclareParam(75, d(g.Vel), "VelToEnvCont", 0, 0, -1502, 1502, "Velocity to Env continue");
  DeclareParam(75, d(g.Key), "KeyToEnvCont", 0, 0, -1502, 1502, "MIDI Key to Env continue");
  DeclareParam(75, d(g.ModWheel), "MDWToEnvCont", 0, 0, -1502, 1502, "MOD Wheel to Env continue");
  DeclareParam(75, d(g.XFade), "EnvContXFadeLen", 0, 328, 0, 1502, "Env continue xfade length");
  DeclareParam(124, d(g.Pattern), "LegatoPattern", 0, 0, 0, 127, "Legato pattern");
  DeclareParam(125, d(g.Mode), "LegatoMode", 0, 1, 0, 127, "Legato mode");
  DeclareParam(118, d(g.XNN), "XNNMode", 0, 0, 0, 64, "Oscillator wave reset mode");
  const struct {
    int32_t Index, Kind, Left, Top;
    const char* Caption;
  } kControls[] = {{g.Amount, 23, 64, 76, "EC"},   {g.Vel, 23, 138, 76, "VC"},   {g.Key, 23, 212, 76, "KC"},
                   {g.ModWheel, 23, 286, 76, "MC"}, {g.XFade, 23, 360, 76, "EXF"}, {g.Pattern, 25, 322, 64, "LGTP"},
                   {g.Mode, 25, 322, 49, "LGT*"},  {g.XNN, 25, 200, 49, "NN?"}};
  for (const auto& c : kControls) PlaceControl(d(c.Index), c.Kind, MainPage, c.Left, c.Top, 0, c.Caption, 34);
}

bool TMonoSynthModBase::ApplyEnvContGroup(const TEnvContGroup& g, int32_t index) {
  const int32_t v = GetParamInt(index);
  const double gain = FaderToGain(v * k001);
  if (index == g.Amount) EnvContAmt = gain;
  else if (index == g.Vel) VelToEnvCont = gain;
  else if (index == g.Key) KeyToEnvCont = gain;
  else if (index == g.ModWheel) MDWToEnvCont = gain;
  else if (index == g.XFade) EnvContXFadeLen = gain;
  else if (index == g.Pattern) LegatoPattern = static_cast<uint8_t>(v);
  else if (index == g.Mode) LegatoMode = static_cast<uint8_t>(v);
  else if (index == g.XNN) WaveResetMode = static_cast<uint8_t>(v);
  else return false;
  return true;
}

void TMonoSynthModBase::ResetInProgram(int32_t program, std::initializer_list<int32_t> indices) {
  for (int32_t i : indices) ResetParamToDefault(program, i);
}

void TMonoSynthModBase::InitControllerMap(TParamCtrlMap& map) {
  TMonoSynthBase::InitControllerMap(map);
  // Not through AddNrpnMapping: that edits the map in force, this one is built aside.
  for (int32_t p : {21, 23, 24, 25, 29, 35, 36, 38, 39, 40, 44, 45, 46}) AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

void TMonoSynthModBase::RandomizeEnvelopeOf(TRandomProfile& p, int32_t kind, int32_t attack, int32_t decay,
                                            int32_t release, int32_t sustain) {
  p.Settings.EnvelopeKind = kind;
  RandomizeEnvelope(*this, attack, decay, p.Settings, release, sustain);
}

// ---- parameter changes -------------------------------------------------------------------

void TMonoSynthModBase::UpdateDerived() {
  FineTune = GetParamInt(kMsTuneCoarse) + GetParamInt(kMsTuneFine) * 0.01;
  UpdateTuning();
  ModEnvToPitch = GetParamInt(kMsModEnvToPitch) * k001 * GetParamInt(kMsModEnvToPitchRange);
  ModEnvToCutoff = GetParamInt(kMsModEnvToCutoff) * k001 * GetParamInt(kMsModEnvToCutoffRange);
  LfoToPitch = GetParamInt(kMsLfoToPitch) * k001 * GetParamInt(kMsLfoToPitchRange);
  LfoToCutoff = GetParamInt(kMsLfoToCutoff) * k001 * GetParamInt(kMsLfoToCutoffRange);
  CutoffNote = GetParamInt(kMsCutoff) + GetParamInt(kMsCutoffFine) * 0.01;
}

void TMonoSynthModBase::ApplyModEnvParam(TDSPMonoSynthVoice& v, int32_t index, int32_t value) {
  TEnvStages& e = v.FilterEnv;
  switch (index) {
    case kMsModEnvDelay: e.Stage(0).SetLength(TcMs(value)); break;
    case kMsModEnvAttack: e.Stage(1).SetLength(TcMs(value)); break;
    case kMsModEnvHold: e.Stage(2).SetLength(TcMs(value)); break;
    case kMsModEnvDecay: e.Stage(3).SetLength(TcMs(value)); break;
    case kMsModEnvSustain: e.SetLevelScale(value * kOneOver127); break;
    case kMsModEnvRelease: e.Stage(5).SetLength(TcMs(value)); break;
    case kMsModEnvSpeed: v.FilterEnvScale = static_cast<float>(FaderToGain(value * k001)); break;
    case kMsModEnvCurve: e.SetStageMode(value); break;
    default: return;
  }
  e.Recalculate();
}

void TMonoSynthModBase::ApplyFilterParam(TDSPMonoSynthVoice& v, int32_t index) {
  if (index == kMsFilterType) {
    const int32_t type = GetParamInt(kMsFilterType);
    if (type >= 0) v.VoiceFilter.SetFilterType(type);
    v.VoiceFilter.ForwardBuffers = true;
  } else if (TDSPCustomFilter* f = v.VoiceFilter.GetFilter()) {
    if (index == kMsQ) f->SetResonance(GetParamInt(kMsQ) * k001);
    else if (index == kMsBandwidth) f->SetBandwidth(GetParamInt(kMsBandwidth) * k001);
  }
}

void TMonoSynthModBase::CtrlChanged(int32_t index) {
  TMonoSynthBase::CtrlChanged(index);
  if (index < kMsGain || index >= kMsFirstCardParam || !IsParamIndex(index)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kMsGain:
      VoiceParams.Level = static_cast<float>(FaderToGain(v * k001));
      NotifyVoices();
      return;
    case kMsLegato: LegatoOn = v != 0; return;
    case kMsNumVoices:
      if (v >= 1 && v != Polyphony) {
        RequestedPolyphony = v;
        PolyphonyChanged = true;
      }
      return;
    case kMsGlideTime: GlideMs = TcMs(v); return;
    case kMsBendRange:
      BendRange = v;
      UpdatePitchBend();
      return;
    case kMsKeyVol: VoiceParams.KeyScaling = static_cast<float>(v * k001); return;
    case kMsKeySpd: VoiceParams.KeyMod = static_cast<float>(v * k001); return;
    case kMsVelSpd: VoiceParams.VelocityMod = static_cast<float>(v * k001); return;
    case kMsLfoDelay: LfoDelayMs = TcMs(v); return;
    case kMsLfoAbs: LfoAbs = v != 0; return;
    case kMsLfoToVolume: LfoToVolume = v * k001; return;
    case kMsDistPre: PreMode = v; return;
    case kMsPreDrive: PreDrive = FaderToGain(v * k001); return;
    case kMsDistPost: PostMode = v; return;
    case kMsPostDrive: PostDrive = FaderToGain(v * k001); return;
    case kMsClip: ClipOn = v != 0; return;
    case kMsClipScale: ClipLevel = FaderToGain(v * k001); return;
    case kMsFilterType: FilterOn = v >= 0; break;
    default: break;
  }
  UpdateDerived();
  for (auto& p : Voices) {
    auto* voice = dynamic_cast<TDSPMonoSynthVoice*>(p.get());
    if (!voice) continue;
    if (index >= kMsModEnvDelay && index <= kMsModEnvCurve) ApplyModEnvParam(*voice, index, GetParamInt(index));
    switch (index) {
      case kMsModEnvRelease:
        // Without a volume envelope of its own the card's volume release follows this one.
        if (!SeparateVolumeEnvelope) {
          voice->AmpEnv.Stage(5).SetLength(dsp::RoundToInt(TcMs(GetParamInt(index)) * VolumeReleaseFactor));
          voice->AmpEnv.Recalculate();
        }
        break;
      case kMsLfoWave: voice->VoiceLfo.SetWave(GetParamInt(index)); break;
      case kMsLfoNNRst: voice->LfoKeySync = GetParamInt(index) != 0; break;
      case kMsLfoFrq: voice->VoiceLfo.SetFrequency(GetParamInt(index) * 0.01); break;
      case kMsLfoAmp: voice->VoiceLfo.SetAmplitude(GetParamInt(index) * k001); break;
      case kMsFilterType: case kMsQ: case kMsBandwidth: ApplyFilterParam(*voice, index); break;
      default: break;
    }
  }
}

// ---- value texts ----------------------------------------------------------------------------

std::string TMonoSynthModBase::WaveParamText(int32_t index, int32_t wave) const {
  for (const auto& [waveParam, bankParam] : WavePairs) {
    if (waveParam != index) continue;
    auto* self = const_cast<TMonoSynthModBase*>(this);
    std::string name = valuenames::WaveformName(self->GetParamInt(bankParam), wave);
    if (name.size() > kParamValueTextLength) name.resize(kParamValueTextLength);
    return name;
  }
  return "Undefined!";
}

bool TMonoSynthModBase::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (!LookupControllerParam(type, number, value, index, v))
    return TMonoSynthBase::GetParamDisplay(type, number, value, text);
  const int32_t r = std::isnan(v) ? 0 : RoundToInt(v);
  if (Descriptor(index).Kind == 108) {
    text = WaveParamText(index, r);
    return true;
  }
  switch (index) {
    case kMsModEnvCurve: text = EnvCurveName(r); return true;
    case kMsLfoAbs: text = r != 0 ? "Abs" : "Bipolar"; return true;
    case kMsDistPre: case kMsDistPost: text = DriveModeName(r); return true;
    case kMsFilterType:
      if (r < 0) {
        text = "Off";
        return true;
      }
      break;
    default: break;
  }
  return TMonoSynthBase::GetParamDisplay(type, number, value, text);
}

// ---- per voice and block -------------------------------------------------------------------

void TMonoSynthModBase::RefreshParamControls(int32_t a, int32_t b, int32_t c) {
  for (int32_t i : {a, b, c})
    if (i >= 0) RefreshParamDisplay(i, false);
}

void TMonoSynthModBase::SmoothBlock(double* target, const double* source, double factor) const {
  const int32_t n = Context->SamplesPerMs;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    target[i] += (source[i] - target[i]) * factor;
    target[i + 1] += (source[i + 1] - target[i + 1]) * factor;
    target[i + 2] += (source[i + 2] - target[i + 2]) * factor;
    target[i + 3] += (source[i + 3] - target[i + 3]) * factor;
  }
  for (; i < n; ++i) target[i] += (source[i] - target[i]) * factor;
}

void TMonoSynthModBase::UpdateModEnvelope(TDSPMonoSynthVoice& voice) {
  ZARVO_REALTIME_SCOPE();
  const int32_t perMs = std::max(Context->SamplesPerMs, 1);
  if (voice.Age >= LfoDelayMs * perMs) {
    voice.VoiceLfo.ProcessBuffer(LfoScratch_.data());
    const int32_t last = std::max(voice.VoiceLfo.Context->SamplesPerMs, 1) - 1;
    double l = LfoScratch_[static_cast<size_t>(last)];
    if (LfoAbs) {
      l = std::fabs(l);
      if (voice.VoiceLfo.GetAmplitude() < 0) l = -l;
    }
    LFOValue = l;
  } else {
    LFOValue = 0.0;
  }
  voice.FilterEnv.ProcessMono(nullptr);
  ModEnvValue = voice.FilterEnv.Gain;
  double pitch = voice.Note;
  const double glideSamples = GlideMs * perMs;
  if (glideSamples > 0 && voice.Age < glideSamples)
    pitch = voice.GlideFrom + (voice.Note - voice.GlideFrom) * (voice.Age / glideSamples);
  VoicePitch = pitch + LfoToPitch * LFOValue + ModEnvToPitch * ModEnvValue + BendSemitones + TuningTotal;
  voice.Pitch = VoicePitch;
  if (FilterOn)
    if (TDSPCustomFilter* f = voice.VoiceFilter.GetFilter()) {
      const double note = CutoffNote + LfoToCutoff * LFOValue + ModEnvToCutoff * ModEnvValue;
      f->SetCutoff(std::clamp(NoteToFreq(note), 0.001, 22050.0));
    }
}

double MonoGainStep(double last, double target, bool& constant) {
  const double diff = target - last;
  const double a = std::fabs(diff);
  constant = a < 0.001;
  if (constant || a < 0.01) return target;
  if (a <= 0.8) return last + diff * (1.0 - a);
  return last + 0.2 * diff;
}

void TMonoSynthModBase::RunDrive(int32_t mode, double gain, double* block, int32_t n) const {
  if (mode <= 0 || mode > 3) return;
  for (int32_t i = 0; i < n; ++i) block[i] = DriveSample(mode, block[i] * gain);
}

void TMonoSynthModBase::OutputVoice(TDSPMonoSynthVoice& voice, double* block, bool add) {
  ZARVO_REALTIME_SCOPE();
  const int32_t n = Context->SamplesPerMs;
  RunDrive(PreMode, PreDrive, block, n);
  if (FilterOn) voice.VoiceFilter.ProcessBuffer(block);
  RunDrive(PostMode, PostDrive, block, n);
  if (ClipOn)
    for (int32_t i = 0; i < n; ++i) block[i] = std::clamp(block[i], -ClipLevel, ClipLevel);
  voice.AmpEnv.ProcessMono(nullptr);
  const double level = voice.AmpEnv.Gain;
  const double target =
      std::max(0.0, (1.0 + (CcValue(92) + LfoToVolume) * LFOValue) * voice.TargetAmplitude * level);
  const double last = voice.Amplitude;
  bool constant = false;
  const double now = MonoGainStep(last, target, constant);
  const double step = constant || n <= 0 ? 0.0 : (now - last) / n;
  double g = constant ? now : last;
  for (int32_t i = 0; i < n; ++i) {
    g += step;
    const double s = block[i] * g;
    if (add) {
      WorkLeft[i] += s;
      WorkRight[i] += s;
    } else {
      WorkLeft[i] = s;
      WorkRight[i] = s;
    }
  }
  voice.Amplitude = now;
  voice.Age += n;
  voice.FirstBlockMark = 0;
  if (voice.State == kVoiceReleasing) voice.ReleaseAge += n;
  if (voice.AmpEnv.State == TEnvStages::esIdle) EndVoice(voice);
}

void TMonoSynthModBase::FinishBlock(bool rendered) {
  BlockHasSound = rendered;
  if (!rendered) {
    const size_t n = static_cast<size_t>(Context->SamplesPerMs);
    std::fill_n(WorkLeft, n, 0.0);
    std::fill_n(WorkRight, n, 0.0);
  }
  RenderBlock();
  RenderOutputStage();
}
