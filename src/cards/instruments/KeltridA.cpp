/*
 * Bends the phases of two oscillators through chains of sine stages and mixes the resulting waves
 * in stereo. CardParamChanged turns parameters into working gains and limits; UpdateVoice combines
 * these with envelopes, LFOs and matrix modulation into per-voice depths, phase steps and wrap
 * limits; RenderFMVoice then only reads those values while it advances the phases. UpdateVoice
 * must therefore have prepared a voice before it is rendered. Placement, declaration, change
 * handling, reset and randomizing work on the same fixed indices, some written as constants and
 * some as plain numbers.
 */
#include "cards/instruments/KeltridA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/Sorvane.h"
#include "cards/instruments/TwoOscFMShared.h"
#include "cards/voices/PooledCardMaker.h"
#include "dsp/oscillators/ComputedOscillators.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamRandomizers.h"
#include "plugin/PluginMenus.h"
#include "synthesis/PhaseStageLimit.h"

using namespace xsp;

namespace KeltridA {

namespace {

// Start indices of blocks that AssignParamIndices packs closely. The last ones show how tight this
// is: two envelope entries at 777 and 778, then two modulation blocks of 15 from 779 and 794,
// which end at 808, directly below kMarp at 809.
constexpr int32_t kChain = 391, kChainPair = 732, kSeq = 253, kSeqExtras = 685;
constexpr int32_t kReservedFirst = 746, kOscEnv23 = 777, kVModBlocks = 779;

// Where the layer's blocks sit.
constexpr int32_t kFilterPages = 162, kShaperPage = 182, kEnvSpeeds = 683, kXFadeAt = 734;
constexpr int32_t kEnv2DelayAt = 140, kEnv1ScaleToAt = 141, kEnv2ScaleToAt = 142;

// The card's own targets, between the sequencers' two runs: the stage depths
// chain by chain, then MaxPhase and PhaseDiff.
constexpr int16_t A = TKeltridA::kModAmt, E = TKeltridA::kModEnv1, E2 = TKeltridA::kMod2Env1,
                  L = TKeltridA::kModLfo;
// The labels follow two index schemes. Depths and LFO amounts alternate between the chains, so A +
// 4 is chain 1, stage 3, or "M1-3". Envelope amounts run stage by stage within one envelope, so E
// + 4 is chain 1, envelope 2, stage 2, or "M2ENV2"; there the digit after M is the stage, and a
// leading 2 marks the second chain.
constexpr twooscfm::TTargetRow kOwnTargets[] = {
    {A, "M1-1"},        {A + 2, "M1-2"},     {A + 4, "M1-3"},     {A + 1, "M2-1"},     {A + 3, "M2-2"},
    {A + 5, "M2-3"},    {E, "M1ENV1"},       {E + 3, "M1ENV2"},   {E + 1, "M2ENV1"},   {E + 4, "M2ENV2"},
    {E + 2, "M3ENV1"},  {E + 5, "M3ENV2"},   {E2, "2M1ENV1"},     {E2 + 3, "2M1ENV2"}, {E2 + 1, "2M2ENV1"},
    {E2 + 4, "2M2ENV2"}, {E2 + 2, "2M3ENV1"}, {E2 + 5, "2M3ENV2"}, {L, "1MLFO1"},       {L + 2, "1MLFO2"},
    {L + 4, "1MLFO3"},  {L + 1, "2MLFO1"},   {L + 3, "2MLFO2"},   {L + 5, "2MLFO3"},
    {TKeltridA::kMaxPhase, "MAXPHASE"}, {TKeltridA::kPhaseDiff, "PHASEDIFF"}};
constexpr twooscfm::TTargetPlaces kTargetPlaces{
    .Scale1 = TKeltridA::kScale1, .Filter1Page2 = kFilterPages, .Filter2Page2 = kFilterPages + 10,
    .ShaperPage2 = kShaperPage, .Seq = kSeq, .Env1ScaleTo = kEnv1ScaleToAt, .Env2ScaleTo = kEnv2ScaleToAt,
    .Env2Delay = kEnv2DelayAt, .EnvSpeeds = kEnvSpeeds, .XFade = kXFadeAt, .FMAmt = TKeltridA::kFMAmt};
constexpr twooscfm::TKeyPlaces kKeyPlaces{
    .Scale1 = TKeltridA::kScale1, .VModX1 = TKeltridA::kVModX1, .KeyToFM = TKeltridA::kKeyToFM};

// The plain numbers 731 and 737 repeat the places that AssignParamIndices gives kSoftPedal and
// kHold2, and have to move with them.
constexpr twooscfm::TUpgradePlaces kUpgradePlaces{
    .Root1 = TKeltridA::kRoot1, .Root2 = TKeltridA::kRoot2, .KeyToFM = TKeltridA::kKeyToFM,
    .VModX1 = TKeltridA::kVModX1, .SoftPedal = 731, .FMAmt = TKeltridA::kFMAmt, .XFade = kXFadeAt,
    .ChainPair = kChainPair, .OscEnv23 = kOscEnv23, .VModBlocks = kVModBlocks, .VModBlockCount = 2, .Hold2 = 737,
    .ReservedFirst = kReservedFirst, .Banks = {}};

using twooscfm::Num;

}  // namespace

std::unique_ptr<TDSPPLuginX> TKeltridA::Create(TDSPRateContext* context) {
  return MakePooledCard<TKeltridA>(context);
}

TKeltridA::TKeltridA() {
  OutputDcBlock = true;  // the bent phases read the sine unevenly: an offset
  OutputTrim = 0.6;      // a chord at full velocity went past full scale (0.3 before the depths were held)
  PresetCategoryFlags = kPresetCategoriesFM | kPresetCategoryOE | kPresetCategoryShortOsc;
  twooscfm::AddTargets(*this, kTargetPlaces, kOwnTargets);
}

// ---- layout ----------------------------------------------------------------------------------

void TKeltridA::AssignParamIndices() {
  // Oscillators and their extra entries are set up only while there are none, whereas the
  // placements below run on each call.
  if (OscCount == 0) {
    SetOscillatorBlock(kOscBlock, 2);
    PlaceOscEnvEntry(2, kOscEnv23);
    PlaceOscEnvEntry(3, kOscEnv23 + 1);
    for (int32_t n = 1; n <= 2; ++n) PlaceVModBlock(n, kVModBlocks + 15 * (n - 1));
  }
  // The arguments are a kind, a count and the first index. Neighbouring runs leave no gap: 17 to
  // 20 and 21 to 24 hold the envelopes, and the oscillator block starts at 25. Raising a count
  // would run into the next block, and GenerateRandomPatch uses several of these numbers directly.
  PlaceKinds(kGain, 7, 10);
  PlaceKinds(kEnv1Attack, 4, 17);
  PlaceKinds(kEnv2Attack, 4, 21);
  PlaceKinds(kFilter1, 10, 37);
  PlaceKinds(kFilter2, 10, 47);
  PlaceKinds(kLfo1, 16, 57);
  PlaceKinds(kPmMethod, 1, 73);
  PlaceKinds(kAmpEnv1, 1, 104);
  PlaceKinds(kAmpEnv2, 1, 105);
  PlaceKinds(kEnv1DB, 1, 136);
  PlaceKinds(kEnv2DB, 1, 137);
  PlaceKinds(kEnv1ScaleBy, 1, 138);
  PlaceKinds(kEnv2ScaleBy, 1, 139);
  PlaceKinds(kEnv2Delay, 1, kEnv2DelayAt);
  PlaceKinds(kEnv1ScaleTo, 1, kEnv1ScaleToAt);
  PlaceKinds(kEnv2ScaleTo, 1, kEnv2ScaleToAt);
  PlaceKinds(kLfoExtras, 15, 147);
  PlaceKinds(kFilter1Page2, 10, kFilterPages);
  PlaceKinds(kFilter2Page2, 10, kFilterPages + 10);
  PlaceKinds(kRShapeAmount, 4, kShaperPage);
  PlaceKinds(kMatrixRowsOn, 67, 186);
  PlaceKinds(kEnv1Speed, 2, kEnvSpeeds);
  PlaceKinds(kKeyVol, 3, 728);
  PlaceKinds(kSoftPedal, 1, 731);
  PlaceKinds(kXFade, 1, kXFadeAt);
  PlaceKinds(kHold2, 7, 737);
  // Index 11 is also the matrix entry that UpdateVoice adds to the pitch of both oscillators.
  SeqPitchTarget = 11;
  sorvane::MapSubtractiveChain(*this, kChain, kChainPair);
  MapSeqKinds(kSeq, kSeqExtras);
  Seq64Count = 1;
  MapParamKinds(kMarp, kSeq64);
  // Comes last, so that the map is built from the finished placements.
  BuildParamIndexMap();
}

bool TKeltridA::DeclareCardParams() {
  DeclareFaderOscillators();
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t n = k + 1;
    // The envelope amounts of the second chain start six entries after those of the first.
    const int32_t env1 = k == 0 ? kModEnv1 : kMod2Env1;
    for (int32_t j = 0; j < 3; ++j) {
      // For k = 1 and j = 2 this is index 106 + 4 + 1 = 111, named "Mod2.3Amt". CardParamChanged
      // reverses the same arithmetic.
      DeclareFaderGain(Descriptor(kModAmt + 2 * j + k), Num("Mod", n, Num(".", j + 1, "Amt").c_str()), 1000, -1000,
                       1000, 3, "Amplitude to apply to modulation waveform");
      DeclareFaderGain(Descriptor(env1 + j), Num("Mod", n, Num(".", j + 1, "Env1").c_str()), 1000, -128, 127, 4,
                       "Amount of envelope to apply to modulator");
      DeclareFaderGain(Descriptor(env1 + 3 + j), Num("Mod", n, Num(".", j + 1, "Env2").c_str()), 1000, -128, 127, 4,
                       "Amount of envelope to apply to modulator");
      // Here j counts LFOs, not stages: one amount feeds the three stages of its chain alike.
      DeclareFaderGain(Descriptor(kModLfo + 2 * j + k), Num("Mod", n, Num("LFO", j + 1, "").c_str()), 0, -1000, 1000,
                       5, "Amount of LFO to apply to modulator");
    }
    // The rows hold bare pointers into these strings, so the strings have to outlive the loop that
    // declares the rows.
    const std::string abs = Num("Mod", n, ".*Abs"), lfoAbs = Num("Mod", n, ".*LFOAbs");
    const TParamRow rows[] = {
        {.Index = kAbs1 + k, .Name = abs.c_str(), .Description = "Use only absolute values of modulator amplitudes",
         .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1},
        {.Index = kLfoAbs1 + k, .Name = lfoAbs.c_str(), .Description = "Use only absolute values of LFO output",
         .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1},
    };
    for (const TParamRow& r : rows) DeclareParamRow(Descriptor(r.Index), r);
    twooscfm::DeclareOscKeyRows(*this, kKeyPlaces, k);
  }
  // The upper ends, 3.20 and 6.40, lie slightly beyond pi and two pi; CardParamChanged clamps the
  // excess, so the last few steps of either parameter give the same result.
  static constexpr TParamRow kRows[] = {
      {.Index = kMaxPhase, .Name = "MaxPhase", .Description = "Maximum phase - sort of sync adjustment",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 100, .Max = 320, .Default = 100},
      {.Index = kPhaseDiff, .Name = "PhaseDiff", .Description = "Phase Difference - sort of sync adjustment",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 100, .Max = 640, .Default = 100},
  };
  for (const TParamRow& r : kRows) DeclareParamRow(Descriptor(r.Index), r);
  twooscfm::DeclareKeyToFM(*this, kKeyPlaces);
  DeclareParamRow(Descriptor(kFMAmt), {.Index = kFMAmt, .Name = "FMAmt", .Kind = TParamKind::FaderGain,
                                       .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
                                       .OwnValueRange = true, .ValueMin = -1502.0f, .ValueMax = 1502.0f,
                                       .Legacy = 3});
  twooscfm::DeclareReserved(*this, kReservedFirst, kOscEnv23);
  return true;
}

// ---- parameter changes -----------------------------------------------------------------------

void TKeltridA::CardParamChanged(int32_t i) {
  // The shared handlers get the first chance at an index, and KeyToFM is handed over to be written
  // there. What they do not claim falls through to the card's own ranges, which follow one another
  // from 106 to 135, with kFMAmt apart at 736.
  if (FaderOscillatorChanged(i) || twooscfm::KeyRowChanged(*this, kKeyPlaces, i, KeyToFM)) return;
  const double v = GetParamValue(i);
  const int32_t n = GetParamInt(i);
  const auto gain = [&] { return FaderToGain(v * 0.001); };
  if (i >= kModAmt && i < kModEnv1) {
    // Index 109 has offset 3: remainder 1 and quotient 1 select chain 2, stage 2.
    ModAmt[static_cast<size_t>((i - kModAmt) % 2)][static_cast<size_t>((i - kModAmt) / 2)] = gain();
  } else if (i >= kModEnv1 && i < kModLfo) {
    const int32_t r = i - kModEnv1;  // chain 1: env1 0-2, env2 3-5; chain 2: 6-8, 9-11
    // Index 122 gives r = 10: 10 % 6 = 4 selects envelope 2, 10 / 6 = 1 the second chain and 10 %
    // 3 = 1 the second stage.
    auto& env = (r % 6) < 3 ? ModEnv1 : ModEnv2;
    env[static_cast<size_t>(r / 6)][static_cast<size_t>(r % 3)] = gain();
  } else if (i >= kModLfo && i < kAbs1) {
    ModLfo[static_cast<size_t>((i - kModLfo) % 2)][static_cast<size_t>((i - kModLfo) / 2)] = gain();
  } else if (i == kAbs1 || i == kAbs2) {
    ModAbs[static_cast<size_t>(i - kAbs1)] = n >= 1;
  } else if (i == kLfoAbs1 || i == kLfoAbs2) {
    LfoAbs[static_cast<size_t>(i - kLfoAbs1)] = n >= 1;
  } else if (i == kMaxPhase) {
    MaxPhase = n * 0.01;
    ClampDouble(MaxPhase, 1.0, kPi);
  } else if (i == kPhaseDiff) {
    PhaseDiff = n * 0.01;
    // The lower limit of 1 keeps the logarithm that UpdateVoice takes of this value from going
    // negative.
    ClampDouble(PhaseDiff, 1.0, kTwoPi);
  } else if (i == kFMAmt) {
    FMAmt = gain();
  }
}

void TKeltridA::ResetParamGroup(int32_t group) {
  TSynthCardXSPSynth::ResetParamGroup(group);
  const auto range = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) ResetParam(i);
  };
  // Group 0 covers the oscillators with their scale and root entries and the crossfade at 734;
  // group 4 covers the modulator run from 106 to 135.
  if (group == 0) {
    ResetOscillatorParams();
    range(kScale1, kRoot2);
    ResetParam(734);
  } else if (group == 4) {
    range(kModAmt, kPhaseDiff);
  }
}

void TKeltridA::UpdateDependentParams(int32_t program, int32_t version) {
  twooscfm::UpgradeProgram(*this, program, version, kUpgradePlaces);
}

void TKeltridA::GenerateRandomPatch(TRandomizerSettings& s) {
  // Every draw comes from the card's own generator (PatchRandom).
  s.EnvelopeKind = s.EnvelopeKindA;
  // A section kind of -1 is passed on unchanged; other values are replaced by the card's own.
  if (s.SectionKind != -1) s.SectionKind = 14;
  s.FixedSelector1 = s.FixedSelector2 = -1;
  RandomizeEnvelope(*this, 17, 18, s, 20, 19);
  s.EnvelopeKind = s.EnvelopeKindB;
  // EnvelopeKind has just been switched to the second kind, so the two envelopes are drawn
  // independently in character.
  RandomizeEnvelope(*this, 21, 22, s, 24, 23);
  // The oscillator block alternates between the two oscillators, so the first takes the odd
  // indices and the second the even ones.
  RandomizeOscillator(*this, 25, 27, 33, 31, -1, 29, s, 0);
  RandomizeOscillator(*this, 26, 28, 34, 32, -1, 30, s, 0);
  RandomizeModAmounts(*this, kVModBlocks, s);
  RandomizeModAmounts(*this, kVModBlocks + 15, s);
  // With -1 the modulator parameters below keep their values. Past this point the sequence of
  // draws matters: adding or moving one changes the patch that results from a given generator
  // state.
  if (s.CallerValue == -1) return;
  TCardRandom& r = PatchRandom;
  // One draw sets the spread for the six depths together, so a patch is mild or strong as a whole:
  // a = 0.25 lets each depth fall between -1 and 1.
  const double a = r.Unit();
  for (int32_t i = kModAmt; i < kModAmt + 6; ++i) SetParamValue(i, GainToFader(r.Between(-(2 * a + 0.5), 2 * a + 0.5)));
  if (r.With(0.6)) {
    for (int32_t i = kModEnv1; i < kModLfo; ++i) SetParamValue(i, GainToFader(r.Between(-0.75, 0.75)));
  } else {
    for (int32_t i = kModEnv1; i < kModLfo; ++i) ResetParam(i);
  }
  if (r.With(0.1)) {
    const double x = r.Unit();
    for (int32_t i = kModLfo; i < kAbs1; ++i) SetParamValue(i, GainToFader(r.Between(-x, x)));
  } else {
    for (int32_t i = kModLfo; i < kAbs1; ++i) ResetParam(i);
  }
  // The first branch tosses a coin for each of the four switches and leaves MaxPhase alone; the
  // other resets the switches together with MaxPhase and PhaseDiff.
  if (r.With(0.4)) {
    for (int32_t i = kAbs1; i <= kLfoAbs2; ++i) SetParamValue(i, r.With(0.5) ? 1.0 : 0.0);
  } else {
    for (int32_t i = kAbs1; i <= kPhaseDiff; ++i) ResetParam(i);
  }
  // Decided separately after the branch above, and limited to the lowest 30 percent of the
  // normalized range.
  if (r.With(0.2)) SetParamNormalized(kPhaseDiff, r.Unit() * 0.3);
  else ResetParam(kPhaseDiff);
}

// ---- render ----------------------------------------------------------------------------------

double TKeltridA::AdvancePhase(double phase, double step, double w, double q) {
  double p = phase + step;
  // With w = 1 and q = 0.5, a phase of 2.7 gives floor(1.7 / 0.5) + 1 = 4 multiples and lands on
  // 0.7. The result lies from w - q up to but not including w, so it is negative after a wrap when
  // q is larger than w.
  if (p >= w) {
    // Whole multiples of q: one wherever one subtraction suffices.
    p -= q * (std::floor((p - w) / q) + 1.0);
    // The negated test is also true for NaN, which an infinite phase turns into during the
    // subtraction.
    if (!(p < w)) p = w - q;  // rounding at the edge
  }
  // A NaN phase or step fails the comparison with w and skips the wrap, so it is caught here and
  // the phase restarts at 0 instead of staying invalid.
  return std::isfinite(p) ? p : 0.0;
}

namespace {
// sin(2 pi c) for c in cycles: whole cycles off, a quarter-wave fold and a
// Taylor series to x^13 (error below 1e-9); six of these per voice and
// sample are most of the card's cost.
inline double SinOfCycles(double c) {
  // Rounding leaves c within half a cycle of zero, and the fold brings it within a quarter: 0.7
  // becomes -0.3, then -0.2, and both ends have the sine -0.951.
  c -= std::nearbyint(c);
  if (c > 0.25) c = 0.5 - c;
  else if (c < -0.25) c = -0.5 - c;
  const double x = 6.283185307179586 * c, x2 = x * x;
  // The divisors are the factorials of 3 to 13 in nested form. The stated accuracy holds only for
  // x within pi / 2 of zero, which the fold ensures.
  return x * (1.0 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880 +
         x2 * (-1.0 / 39916800 + x2 * (1.0 / 6227020800.0)))))));
}
}  // namespace

double TKeltridA::DistortPhase(double w, const double* k, bool absolute) {
  // 2 pi in single precision, as cycles.
  constexpr double kCycleScale = static_cast<double>(6.2831855f) / 6.283185307179586;
  // The stages run in series, so a depth of 0 in one of them makes the final result 0. In absolute
  // mode the sign of the depth is dropped along with that of the sine: w = 0.75 with depth 1 gives
  // about -0.75 normally and 0.75 in absolute mode.
  for (int32_t j = 0; j < 3; ++j) {
    const double s = SinOfCycles(kCycleScale * w) * k[j];
    w *= absolute ? std::fabs(s) : s;
  }
  return w;
}

void TKeltridA::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  // The second argument of the callback is the number of samples to render in that pass.
  RenderSoundingVoices<TKeltridVoice>(false, [&](TKeltridVoice& v, int32_t pass) { RenderFMVoice(v, pass); });
}

void TKeltridA::UpdateVoice(TDSPSynthVoice& voice) {
  auto& v = static_cast<TKeltridVoice&>(voice);
  // Pairs with EndVoiceUpdate at the end of the method; the modulation values read in between come
  // after this call.
  BeginVoiceUpdate(v, v);
  const auto m = [&](int32_t index) { return M[static_cast<size_t>(index)]; };
  const double L1 = Mod.L[0], L2 = Mod.L[1], L3 = Mod.L[2];
  for (int32_t k = 0; k < 2; ++k) {
    const TOscSettings& s = Osc[static_cast<size_t>(k)];
    const size_t o = static_cast<size_t>(k);
    // The oscillator itself stays at unit level, because gain and pan are applied as ramps in
    // RenderFMVoice.
    v.Osc(k).SetAmplitude(1.0);
    const double xf = k == 0 ? Mod.XF1 : Mod.XF2;
    v.Gain[o] = (m(25 + k) + s.VModX) * (L1 * s.AmpLfo[0] + L2 * s.AmpLfo[1] + L3 * s.AmpLfo[2] + s.Gain) * xf *
                (1.0 - Mod.OeAmp[o] + Mod.OeScale[o] * Mod.Oe[o]);
    // Modulation scales the pan position instead of shifting it: with no envelope part, 0.5 and a
    // modulation of 0.5 give 0.75. The clamp keeps the left and right shares from going negative.
    v.Pan[o] = std::clamp((Mod.OePan[o] * Mod.Oe[o] + s.Pan) * (1.0 + m(27 + k)), 0.0, 1.0);
  }
  const double g = GlideNote(v);
  // One wrap period keeps the note's period when PhaseDiff grows.
  const double d = 12.0 * std::log2(PhaseDiff);
  // Measures the envelope from its sustain level, so its pitch contribution vanishes while the
  // note holds there and acts only during the movement before and after.
  const double r1 = v.Env1.Output - v.Env1.GateLevel * v.Env1.SustainLevel;
  const double r2 = v.Env2.Output - v.Env2.GateLevel * v.Env2.SustainLevel;
  for (int32_t k = 0; k < 2; ++k) {
    const TOscSettings& s = Osc[static_cast<size_t>(k)];
    const size_t o = static_cast<size_t>(k);
    TDSPDiatonicTune1& t = v.Tune(k);
    // The term d raises the pitch to match a longer wrap: a PhaseDiff of 2 adds 12 semitones,
    // which doubles the step as the wrap distance doubles. It uses the unmodulated PhaseDiff, so
    // matrix modulation of the wrap distance still alters the period.
    t.Input = PitchOffset(s, v) + (g + d + m(31 + k) + m(11)) + TuningTotal;
    t.ProcessSample();
    // Bend and envelope pitch are added after the tuning stage has run, so they do not pass
    // through it.
    double p = r1 * s.PitchEnv[0] + (BendSemitones + t.Output) + r2 * s.PitchEnv[1] + Mod.OePitch[o] * Mod.Oe[o];
    // Key scaling pivots on note 60: with scale 0.5, root 60 and no modulation, 72 becomes 66.
    p = (1.0 + m(kScale1 + 2 * k)) * s.Scale * (p - 60.0) + s.Root;
    const double f = L1 * s.PitchLfo[0] + L2 * s.PitchLfo[1] + L3 * s.PitchLfo[2];
    TDSPOscillator& osc = v.Osc(k);
    SetOscillatorPitch(osc, p, f);
    TDSPBaseOscillator* inner = osc.InnerOscillator();
    const double period = inner->GetPhaseScale(false);
    // Dividing by the oscillator's own phase scale gives cycles per sample: an increment of 20.48
    // on a scale of 2048 is 0.01. A scale of 0 leaves the increment as it is. The pitch must be
    // set first, or the step would belong to the previous update.
    v.OscPhaseStep[o] = period != 0.0 ? inner->Increment / period : inner->Increment;
  }
  // The modulator depths, times the FM index of the note (c).
  const double c = KeyFactor(v.Note) * ((1.0 + m(kFMAmt)) * FMAmt);
  const double f1 = v.Env1.Level, f2 = v.Env2.Level;
  // The factor c applies to both chains. With KeyToFM at -0.25, note 84 contributes 1 - 0.4 x 0.25
  // = 0.9, so higher notes are bent less.
  for (int32_t chain = 0; chain < 2; ++chain) {
    const size_t ch = static_cast<size_t>(chain);
    double lfo = 0.0;
    for (int32_t j = 0; j < 3; ++j)
      lfo += (1.0 + m(kModLfo + 2 * j + chain)) * ModLfo[ch][static_cast<size_t>(j)] * Mod.L[static_cast<size_t>(j)];
    // The sum is made positive, not its parts: 0.3 and -0.5 give 0.2, not 0.8.
    if (LfoAbs[ch]) lfo = std::fabs(lfo);
    const int32_t e1 = chain == 0 ? kModEnv1 : kMod2Env1;
    for (int32_t j = 0; j < 3; ++j) {
      const size_t s = static_cast<size_t>(j);
      // The envelope and LFO terms are added and then multiplied by the stage's amount, so a stage
      // without either has no depth however large its amount is. With amount 1, envelope parts 0.4
      // and 0.1 and an LFO sum of 0.1, the depth is 0.6 before c.
      const double depth = (1.0 + m(kModAmt + 2 * j + chain)) * ModAmt[ch][s] *
                           ((1.0 + m(e1 + j)) * ModEnv1[ch][s] * f1 + (1.0 + m(e1 + 3 + j)) * ModEnv2[ch][s] * f2 + lfo);
      v.ModulatorDepth[3 * ch + s] = c * depth;
    }
  }
  // The wrap limits, held where a wrap still ends.
  v.WrapAt = std::max(kMinWrap, (1.0 + m(kMaxPhase)) * MaxPhase);
  // AdvancePhase divides by this value, so it must not reach 0, as it otherwise would at a
  // modulation of -1.
  v.WrapBy = std::max(kMinWrap, (1.0 + m(kPhaseDiff)) * PhaseDiff);
  // Each chain's depths held so its bent phase's partials stay within the band.
  const double range = std::max(v.WrapAt, std::fabs(v.WrapAt - v.WrapBy));
  for (size_t ch = 0; ch < 2; ++ch) {
    double* k = v.ModulatorDepth.data() + 3 * ch;
    // The range is the largest magnitude a wrapped phase can have: limits of W = 1 and Q = 3 let
    // it run from -2 to 1, hence 2. The step is divided because RenderFMVoice advances in half
    // steps, so kOversample and its factor 0.5 belong together.
    const double held = stagelimit::DepthScale(k, range, v.OscPhaseStep[ch] / stagelimit::kOversample);
    // One factor for the three depths keeps their proportions; depths already within the limit are
    // not raised.
    if (held < 1.0)
      for (size_t j = 0; j < 3; ++j) k[j] *= held;
  }
  EndVoiceUpdate(v, v);
}

void TKeltridA::RenderFMVoice(TKeltridVoice& v, int32_t pass) {
  // The envelopes' contours without the velocity: the layer's mix follows
  // the velocity already (here too, velocity 64 sounded 20 dB under 127).
  const auto contour = [&](const TDSPADSR& env, double e) { return env.GateLevel > 0.0 ? e / env.GateLevel : 0.0; };
  // Takes the envelope value at the last sample of the pass as the target of the gain ramp, so
  // pass must be at least 1. A value of 0.3 at gate level 0.5 gives a contour of 0.6, and a gate
  // level of 0 gives silence instead of a division by zero.
  const double e1 = contour(v.Env1, v.Env1Buf[static_cast<size_t>(pass - 1)]);
  const double e2 = contour(v.Env2, v.Env2Buf[static_cast<size_t>(pass - 1)]);
  std::array<double, 2> l0{}, r0{}, dl{}, dr{};
  for (size_t o = 0; o < 2; ++o) {
    const TOscSettings& s = Osc[o];
    const double gain = (s.EnvLevel[0] * e1 + s.EnvLevel[1] * e2) * v.Gain[o];
    // SmoothParameter returns the change per sample. The start gains are read from PrevL and PrevR
    // only after it has run, and the loop below builds its ramp from both. The pan law is linear:
    // 0.25 sends three quarters to the left.
    dl[o] = v.SmoothParameter(v.SmoothL[o], v.PrevL[o], gain * (1.0 - v.Pan[o]));
    dr[o] = v.SmoothParameter(v.SmoothR[o], v.PrevR[o], gain * v.Pan[o]);
    l0[o] = v.PrevL[o];
    r0[o] = v.PrevR[o];
  }
  TDSPBaseOscillator* o1 = v.Osc(0).InnerOscillator();
  TDSPBaseOscillator* o2 = v.Osc(1).InnerOscillator();
  const double* k1 = v.ModulatorDepth.data();
  const double* k2 = k1 + 3;
  const bool abs1 = ModAbs[0], abs2 = ModAbs[1];
  // Half steps: the stages run at twice the rate.
  const double w = v.WrapAt, q = v.WrapBy, s1 = 0.5 * v.OscPhaseStep[0], s2 = 0.5 * v.OscPhaseStep[1];
  double p1 = v.OscPhase[0], p2 = v.OscPhase[1];
  // The plain sine (the default wave) is read here rather than through the
  // oscillator: the same values, a third of the card's time.
  const bool sine1 = dynamic_cast<const TSineOsc1*>(o1) != nullptr;
  const bool sine2 = dynamic_cast<const TSineOsc1*>(o2) != nullptr;
  const auto read = [](TDSPBaseOscillator* o, bool sine, double x) {
    // A deep bend can overflow to a non-finite phase, which is read as silence so that no NaN
    // enters the rate converter.
    if (sine) return std::isfinite(x) ? SinOfCycles(x) * o->Amplitude : 0.0;
    o->TickAtScaled(x);
    return o->Output;
  };
  stagelimit::TTwiceRate &t1 = v.Twice[0], &t2 = v.Twice[1];
  for (int32_t j = 0; j < pass; ++j) {
    // Each output sample needs two reads, one at the current phase and one half a step later. Take
    // receives them in that order and returns one sample; its state carries over between samples,
    // so each oscillator keeps its own converter. The second advance then moves on to the next
    // sample's phase.
    const double a0 = read(o1, sine1, DistortPhase(p1, k1, abs1));
    const double b0 = read(o2, sine2, DistortPhase(p2, k2, abs2));
    p1 = AdvancePhase(p1, s1, w, q);
    p2 = AdvancePhase(p2, s2, w, q);
    const double a = t1.Take(a0, read(o1, sine1, DistortPhase(p1, k1, abs1)));
    const double b = t2.Take(b0, read(o2, sine2, DistortPhase(p2, k2, abs2)));
    p1 = AdvancePhase(p1, s1, w, q);
    p2 = AdvancePhase(p2, s2, w, q);
    // Assigns rather than adds, so earlier contents of the voice buffers are replaced. A start
    // gain of 0.2 rising by 0.001 reaches 0.21 at j = 10.
    v.OutL[static_cast<size_t>(j)] = (l0[0] + j * dl[0]) * a + (l0[1] + j * dl[1]) * b;
    v.OutR[static_cast<size_t>(j)] = (r0[0] + j * dr[0]) * a + (r0[1] + j * dr[1]) * b;
  }
  // Stored so that the next pass continues without a jump; NoteOn sets both phases back to 0.
  v.OscPhase = {p1, p2};
}

// ---- editor data -----------------------------------------------------------------------------

void TKeltridA::CreateSPGUIBackground() {
  xsp2osc::TXSPTwoOscLevel::CreateSPGUIBackground();
  // Passes -1 where BuildSPGuiControls passes parameter indices; the caption has to be spelled the
  // same in both places.
  PlaceSubPanel("Modulator Parameters", -1);
}

void TKeltridA::BuildSPGuiControls() {
  xsp2osc::TXSPTwoOscLevel::BuildSPGuiControls();
  for (int32_t i = kModAmt; i <= kPhaseDiff; ++i) PlaceSubPanel("Modulator Parameters", i);
  // These two belong with the modulators but lie at 736 and 735, outside the run above.
  for (int32_t i : {kFMAmt, kKeyToFM}) PlaceSubPanel("Modulator Parameters", i);
  // Scale and root entries alternate per oscillator and so advance by 2, while the kVModX1 pair is
  // adjacent and advances by 1.
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t i : {kScale1 + 2 * k, kRoot1 + 2 * k, kVModX1 + k}) PlaceSubPanel(Num("Osc", k + 1, ""), i);
}

}  // namespace KeltridA
