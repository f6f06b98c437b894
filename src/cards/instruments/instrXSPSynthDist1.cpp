/*
 * Renders a one-oscillator voice and replaces samples outside two thresholds before the second
 * filter. Parameter numbers placed in AssignParamIndices return as literals in the constructor and
 * as modulation indexes in UpdateVoice, so the three must change together. CtrlChanged turns
 * parameter values into plain members; UpdateVoice derives pitch, level and pan from them, and
 * ProcessAudio renders and mixes voice by voice. The pan passes between those two through P, one
 * member for the whole card.
 */
#include "cards/instruments/instrXSPSynthDist1.h"

#include <algorithm>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/Sorvane.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

using namespace xsp;

namespace instrXSPSynthDist1 {

std::unique_ptr<TDSPPLuginX> TInstrXSPSynthDist1::Create(TDSPRateContext* context) { return MakePooledCard<TInstrXSPSynthDist1>(context); }

TInstrXSPSynthDist1::TInstrXSPSynthDist1() {
  // The editor record is a second base: its size is set here.
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  Oscs = 1;
  FilterOption = 1;
  Version = 1;
  // These numbers repeat the places given in AssignParamIndices: kExtras starts at 90, so its
  // fifth entry, kEnv2Delay, lands on 94 and the two ScaleTo kinds on 95 and 96.
  sorvane::AddSubtractiveTargets(*this, {.Oscs = 1, .OscBlock = 25, .Scale = kScaleTune, .Filter1 = 31,
                                         .Filter1R = 114, .Filter2 = 41, .Filter2R = 124, .Lfo = 51, .ShaperR = 134,
                                         .Seq = 205, .Env1ScaleTo = 95, .Env2ScaleTo = 96, .Env2Delay = 94,
                                         .EnvSpeeds = 635, .XFade = -1});
}

// Each PlaceKinds call takes a first kind, a count and a first index. Blocks must not overlap: 134
// + 4 ends at 138, where the matrix begins. The holes at 85-89 and 97-98 hold the card's own
// clipper and key scaling parameters.
void TInstrXSPSynthDist1::AssignParamIndices() {
  SetOscillatorBlock(25, 1);
  PlaceKinds(kGain, 7, 10);
  PlaceKinds(kEnv1Attack, 4, 17);
  PlaceKinds(kEnv2Attack, 4, 21);
  PlaceKinds(kFilter1, 10, 31);
  PlaceKinds(kFilter2, 10, 41);
  PlaceKinds(kLfo1, 16, 51);
  PlaceKinds(kPmMethod, 1, 67);
  PlaceKinds(kAmpEnv1, 1, 83);
  PlaceKinds(kAmpEnv2, 1, 84);
  static constexpr int32_t kExtras[] = {kEnv1DB, kEnv2DB, kEnv1ScaleBy, kEnv2ScaleBy, kEnv2Delay, kEnv1ScaleTo,
                                        kEnv2ScaleTo};
  for (int32_t i = 0; i < 7; ++i) PlaceKinds(kExtras[i], 1, 90 + i);
  PlaceKinds(kLfoExtras, 15, 99);
  PlaceKinds(kFilter1Page2, 10, 114);
  PlaceKinds(kFilter2Page2, 10, 124);
  PlaceKinds(kRShapeAmount, 4, 134);
  PlaceKinds(kMatrixRowsOn, 67, 138);
  PlaceKinds(kEnv1Speed, 2, 635);
  PlaceKinds(kKeyVol, 3, 680);
  SeqPitchTarget = 11;
  sorvane::MapSubtractiveChain(*this, kChain, kChainPair);
  MapSeqKinds(205, 637);
  BuildParamIndexMap();
}

void TInstrXSPSynthDist1::AddEditorItems(std::vector<TEditorItem>& items) {
  items.push_back({.Param = kDistortion, .Page = "Osc1", .Kind = 25, .Caption = "Dist"});
  items.push_back({.Param = kMin, .Page = "Osc1", .Caption = "Min"});
  items.push_back({.Param = kMax, .Page = "Osc1", .Caption = "Max"});
  items.push_back({.Param = kMinRst, .Page = "Osc1", .Caption = "MinRst"});
  items.push_back({.Param = kMaxRst, .Page = "Osc1", .Caption = "MaxRst"});
  items.push_back({.Param = kScaleTune, .Page = "Osc1", .Caption = "Scale"});
  items.push_back({.Param = kRootKey, .Page = "Osc1", .Caption = "RootKey"});
}

bool TInstrXSPSynthDist1::DeclareCardParams() {
  TXSPOneOscLevel::DeclareCardParams();
  // Thresholds and replacements: fader positions, 1000 = 1.0. Our defaults
  // clip at +-1.0 (the declarations left all four at 1000, which with
  // "Distortion" on turned every sample into 1.0).
  constexpr TParamRow threshold{.Kind = TParamKind::FaderGain, .Min = -1024, .Max = 1024, .Randomisable = true,
                                .OwnValueRange = true, .ValueMin = -1502.0f, .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths};
  const auto clip = [&](int32_t index, const char* name, int32_t def, const char* text) {
    TParamRow r = threshold;
    r.Index = index;
    r.Name = name;
    r.Description = text;
    r.Default = def;
    return r;
  };
  const TParamRow rows[] = {
      {.Index = kDistortion, .Name = "Distortion", .Description = "Turns distortion on or off",
       .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 1},
      clip(kMin, "Min", -1000, "Samples with amplitudes less than this will be reset"),
      clip(kMinRst, "MinRst", -1000, "Value that samples below min will become"),
      clip(kMax, "Max", 1000, "Samples with amplitudes greater than this will be reset"),
      clip(kMaxRst, "MaxRst", 1000, "Value that samples above max will become"),
      {.Index = kScaleTune, .Name = "Osc1ScaleTune", .Description = "Scaletune in cents", .Kind = TParamKind::Number,
       .Min = -1200, .Max = 1200, .Default = 100},
      {.Index = kRootKey, .Name = "Osc1RootKey", .Description = "Osc1 Root Key", .Kind = TParamKind::Number,
       .Min = 0, .Max = 127, .Default = 60},
  };
  DeclareParamRows(*this, rows);
  return true;
}

void TInstrXSPSynthDist1::CtrlChanged(int32_t index) {
  TXSPOneOscLevel::CtrlChanged(index);
  // Called only in the four threshold cases; converting here spares Clip the work per sample.
  const auto linear = [&] { return FaderToGain(GetParamValue(index) * 0.001); };
  switch (index) {
    case kDistortion: ClipOn = GetParamInt(index) == 1; break;
    case kMin: Min = linear(); break;
    case kMinRst: MinRst = linear(); break;
    case kMax: Max = linear(); break;
    case kMaxRst: MaxRst = linear(); break;
    // Cents per key become semitones per key: 100 gives 1.0, 50 gives 0.5, and a negative value
    // reverses the keyboard.
    case kScaleTune: Osc[0].Scale = GetParamValue(index) * 0.01; break;
    case kRootKey: Osc[0].Root = GetParamValue(index); break;
    default: break;
  }
}

void TInstrXSPSynthDist1::UpdateDependentParams(int32_t program, int32_t version) {
  TXSPOneOscLevel::UpdateDependentParams(program, version);
  // Two independent tests, not a chain: a program of version 3 gets both changes, one of version 7
  // only the reset. In the first, a stored root key of 64 becomes 60.
  if (version < 5) AddToProgramParam(program, kRootKey, -4);
  if (version < 12) {
    ResetParamToDefault(program, kChainPair);
    ResetParamToDefault(program, kChainPair + 1);
  }
}

void TInstrXSPSynthDist1::Clip(double* x, int32_t n) const {
  for (int32_t j = 0; j < n; ++j) {
    // Both comparisons are strict, so a sample equal to a threshold stays. With Max 1.0 and MaxRst
    // 0.5, 1.2 becomes 0.5 while 1.0 is kept; the else keeps a replacement from being tested
    // against Min.
    if (x[j] > Max) x[j] = MaxRst;
    else if (x[j] < Min) x[j] = MinRst;
  }
}

void TInstrXSPSynthDist1::UpdateVoice(TDSPSynthVoice& voice) {
  auto& v = static_cast<TXSPVoice<1>&>(voice);
  BeginVoiceUpdate(v, v);
  const auto m = [&](int32_t index) { return M[static_cast<size_t>(index)]; };
  const TOscSettings& s = Osc[0];
  const double L1 = Mod.L[0], L2 = Mod.L[1], L3 = Mod.L[2];
  v.Osc(0).SetAmplitude((1.0 + m(25)) * (L1 * s.AmpLfo[0] + L2 * s.AmpLfo[1] + L3 * s.AmpLfo[2] + s.Gain));
  P = std::clamp((1.0 + m(26)) * s.Pan, 0.0, 1.0);
  TDSPDiatonicTune1& t = v.Tune(0);
  t.Input = PitchOffset(s, v) + GlideNote(v) + m(28) + m(11) + TuningTotal;
  t.ProcessSample();
  // Measured from the sustain level, not from zero: while an envelope rests at gate level times
  // sustain level the difference is 0, and only movement away from there bends the pitch.
  const double d1 = v.Env1.Output - v.Env1.GateLevel * v.Env1.SustainLevel;
  const double d2 = v.Env2.Output - v.Env2.GateLevel * v.Env2.SustainLevel;
  double p = d1 * s.PitchEnv[0] + (BendSemitones + t.Output) + d2 * s.PitchEnv[1];
  // Scaling pivots on key 60, which lands on Root: with Scale 0.5 and Root 60, pitch 72 becomes
  // 66. Bend and envelopes are already in p and get scaled too; the LFO share is passed separately
  // below.
  p = (p - 60.0) * (1.0 + m(kScaleTune)) * s.Scale + s.Root;
  const std::array<float, 10>& K = ControllerModOffsets;
  SetOscillatorPitch(v.Osc(0), p, (K[1] + s.PitchLfo[0]) * L1 + (K[0] + s.PitchLfo[1]) * L2 + s.PitchLfo[2] * L3);
  EndVoiceUpdate(v, v);
}

void TInstrXSPSynthDist1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // Cleared even when no voice sounds, since the output stages below run either way. The output
  // holds two samples per frame, the work buffers one.
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  std::memset(WorkLeft, 0, static_cast<size_t>(frames) * sizeof(double));
  std::memset(WorkRight, 0, static_cast<size_t>(frames) * sizeof(double));
  BlockHasSound = false;
  const TOscSettings& s = Osc[0];
  if (ActiveVoices > 0) {
    for (auto& p : Voices) {
      auto& v = static_cast<TXSPVoice<1>&>(*p);
      if (v.State == kVoiceFree) continue;
      BlockHasSound = true;
      RenderVoicePasses(v, v, [&](int32_t offset, int32_t pass) {
        double* w = v.OscBuf[0].data();
        RenderOscillatorPass(v.Osc(0), w, pass);
        for (int32_t j = 0; j < pass; ++j) {
          const size_t k = static_cast<size_t>(j);
          // Envelope and pan come ahead of the clipper, so distortion follows the note's level and
          // position: a = 1.6 at P = 0.5 gives 0.8 per side, under a Max of 1.0 unless the first
          // stages raise it.
          const double a = (s.EnvLevel[0] * v.Env1Buf[k] + s.EnvLevel[1] * v.Env2Buf[k]) * w[j];
          v.OutL[k] = a * (1.0 - P);
          v.OutR[k] = a * P;
        }
        VoiceApplyFirstStages(v, v, pass);
        if (ClipOn) {
          Clip(v.OutL.data(), pass);
          Clip(v.OutR.data(), pass);
        }
        VoiceApplyFilter2(v, v, pass);
        VoiceMixAdd(v, v, offset, pass);
      });
      // Tested after the voice's passes, so its last samples still reach the mix.
      if (v.Env1.Finished && v.Env2.Finished) EndVoice(v);
    }
  }
  RenderBlock();
  RenderOutputStage();
  LimitOutput();
}

}  // namespace instrXSPSynthDist1
