/*
 * Renders FM voices in which a carrier oscillator is read at a phase bent by a second oscillator's
 * wave, and keeps the parameters behind them. CardParamChanged turns parameter changes into the
 * working values that the render reads. UpdateVoice leaves gains, pan, pitch and phase step in the
 * voice, and RenderFMVoice turns these into samples, so it depends on what UpdateVoice stored.
 * Bank and waveform name changes cross threads through atomics: one set records the work to do,
 * the other marks a post as already queued.
 */
#include "cards/instruments/Brunox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/Sorvane.h"
#include "cards/instruments/TwoOscFMShared.h"
#include "cards/voices/PooledCardMaker.h"
#include "dsp/ValueNames.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamRandomizers.h"
#include "plugin/PluginMenus.h"
#include "synthesis/FMIndexLimit.h"

using namespace xsp;

namespace Brunox {

namespace {

// These places are shared by AssignParamIndices and the tables below, so a block moved here moves
// in both.
constexpr int32_t kChain = 371, kChainPair = 715, kSeq = 233, kSeqExtras = 665;
// Where the layer's blocks sit.
constexpr int32_t kFilterPages = 142, kShaperPage = 162, kEnvSpeeds = 663, kXFadeAt = 711;
constexpr int32_t kEnv2DelayAt = 120, kEnv1ScaleToAt = 121, kEnv2ScaleToAt = 122;

// The card's own targets, between the sequencers' two runs.
constexpr int16_t D = TBrunox::kModDepth, E1 = TBrunox::kModEnv1, E2 = TBrunox::kModEnv2;
// Target numbers equal the parameter indices: RenderFMVoice reads M at 105 to 113 to modulate the
// parameter of the same number.
constexpr twooscfm::TTargetRow kOwnTargets[] = {{D, "M1D"},       {D + 1, "M2D"},   {D + 2, "M3D"},
                                                {E1, "M1E1"},     {E1 + 1, "M2E1"}, {E1 + 2, "M3E1"},
                                                {E2, "M1E2"},     {E2 + 1, "M2E2"}, {E2 + 2, "M3E2"}};
// The second filter page starts 10 after the first because a page holds ten entries: 142 to 151,
// then 152 to 161, with the shaper page next at 162.
constexpr twooscfm::TTargetPlaces kTargetPlaces{
    .Scale1 = TBrunox::kScale1, .Filter1Page2 = kFilterPages, .Filter2Page2 = kFilterPages + 10,
    .ShaperPage2 = kShaperPage, .Seq = kSeq, .Env1ScaleTo = kEnv1ScaleToAt, .Env2ScaleTo = kEnv2ScaleToAt,
    .Env2Delay = kEnv2DelayAt, .EnvSpeeds = kEnvSpeeds, .XFade = kXFadeAt,
    .FMAmt = TBrunox::kFMAmt};
constexpr twooscfm::TKeyPlaces kKeyPlaces{
    .Scale1 = TBrunox::kScale1, .VModX1 = TBrunox::kVModX1, .KeyToFM = TBrunox::kKeyToFM};

constexpr int32_t kBanks[] = {TBrunox::kBank1, TBrunox::kBank2};
// The literals 714 and 719 and the block count of 5 repeat what AssignParamIndices places, so they
// must change together.
constexpr twooscfm::TUpgradePlaces kUpgradePlaces{
    .Root1 = TBrunox::kRoot1, .Root2 = TBrunox::kRoot2, .KeyToFM = TBrunox::kKeyToFM, .VModX1 = TBrunox::kVModX1,
    .SoftPedal = 714, .FMAmt = TBrunox::kFMAmt, .XFade = kXFadeAt, .ChainPair = kChainPair,
    .OscEnv23 = TBrunox::kOscEnv23, .VModBlocks = TBrunox::kVModBlocks, .VModBlockCount = 5, .Hold2 = 719,
    .ReservedFirst = TBrunox::kReservedFirst, .Banks = kBanks};

using twooscfm::Num;

}  // namespace

std::unique_ptr<TDSPPLuginX> TBrunox::Create(TDSPRateContext* context) {
  return MakePooledCard<TBrunox>(context);
}

TBrunox::TBrunox() {
  OutputTrim = 0.5;  // a chord at full velocity reached full scale
  PresetCategoryFlags = kPresetCategoriesFM | kPresetCategoryOE;
  twooscfm::AddTargets(*this, kTargetPlaces, kOwnTargets);
}

// Queued posts carry this object's address, so both handlers are cancelled before the members go;
// a post delivered later would call into a destroyed card.
TBrunox::~TBrunox() {
  CancelPostsOf(MakePostHandler<TBrunox, &TBrunox::OnBankPost>(this));
  CancelPostsOf(MakePostHandler<TBrunox, &TBrunox::OnNamesPost>(this));
}

void TBrunoxVoice::NoteOn(TVoiceNoteStart& note) {
  xsp::TXSPVoice<2>::NoteOn(note);
  // The carrier phase continues through a legato note.
  if (!note.Legato) Phase = 0.0;
}

// ---- layout ----------------------------------------------------------------------------------

void TBrunox::AssignParamIndices() {
  // The oscillator blocks are placed only while there are no oscillators, so a repeated call skips
  // them. The five modulation blocks take 15 indices each: 761, 776 and so on to 821, whose last
  // index is 835, just below kMarp at 836.
  if (OscCount == 0) {
    SetOscillatorBlock(25, 2);
    PlaceOscEnvEntry(2, kOscEnv23);
    PlaceOscEnvEntry(3, kOscEnv23 + 1);
    for (int32_t n = 1; n <= 5; ++n) PlaceVModBlock(n, kVModBlocks + 15 * (n - 1));
  }
  // The arguments are the first kind, how many follow on, and the first index. Runs abut: seven
  // from 10 end at 16, and envelope 1 takes 17 to 20. A changed count would overlap the next run
  // or leave a gap.
  PlaceKinds(kGain, 7, 10);
  PlaceKinds(kEnv1Attack, 4, 17);
  PlaceKinds(kEnv2Attack, 4, 21);
  PlaceKinds(kFilter1, 10, 37);
  PlaceKinds(kFilter2, 10, 47);
  PlaceKinds(kLfo1, 16, 57);
  PlaceKinds(kPmMethod, 1, 73);
  static constexpr int32_t kEnvPlaces[][2] = {
      {kAmpEnv1, 114},     {kEnv1DB, 116},      {kEnv1ScaleBy, 118},             {kEnv1ScaleTo, kEnv1ScaleToAt},
      {kAmpEnv2, 115},     {kEnv2DB, 117},      {kEnv2ScaleBy, 119},             {kEnv2ScaleTo, kEnv2ScaleToAt},
      {kEnv2Delay, kEnv2DelayAt}};
  for (const auto& p : kEnvPlaces) PlaceKinds(p[0], 1, p[1]);
  PlaceKinds(kLfoExtras, 15, 127);
  PlaceKinds(kFilter1Page2, 10, kFilterPages);
  PlaceKinds(kFilter2Page2, 10, kFilterPages + 10);
  PlaceKinds(kRShapeAmount, 4, kShaperPage);
  PlaceKinds(kMatrixRowsOn, 67, 166);
  PlaceKinds(kEnv1Speed, 2, kEnvSpeeds);
  PlaceKinds(kKeyVol, 3, 708);
  PlaceKinds(kXFade, 1, kXFadeAt);
  PlaceKinds(kSoftPedal, 1, 714);
  PlaceKinds(kHold2, 7, 719);
  // Entry 11 of M is the one UpdateVoice adds to the pitch of both oscillators.
  SeqPitchTarget = 11;
  sorvane::MapSubtractiveChain(*this, kChain, kChainPair);
  MapSeqKinds(kSeq, kSeqExtras);
  Seq64Count = 1;
  MapParamKinds(kMarp, kSeq64);
  BuildParamIndexMap();
}

bool TBrunox::DeclareCardParams() {
  for (int32_t k = 0; k < 2; ++k) twooscfm::DeclareOscKeyRows(*this, kKeyPlaces, k);
  // The oscillator block (25-36, 74-103).
  DeclareFaderOscillators();
  // Min and Max match the cases of CarrierPhase: 0 to 3 select a chain, and 4 falls to its default
  // branch, which returns the phase unchanged.
  DeclareParamRow(Descriptor(kRoute), {.Index = kRoute, .Name = "FM Route",
                                       .Description = "States the order in which the modulators are applied",
                                       .Kind = TParamKind::FmAlgorithm, .Unit = TParamUnit::Choice, .Min = 0,
                                       .Max = 4, .Default = 0, .Randomisable = true});
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t n = k + 1;
    DeclareFaderGain(Descriptor(kModDepth + k), Num("Mod", n, " Depth"), 1000, -127, 127, 6, "Modulator depth", 1);
    DeclareFaderGain(Descriptor(kModEnv1 + k), Num("Mod", n, "->Env1"), 1000, -127, 127, 6,
                     "Amount of envelope to apply to modulator", 1);
    DeclareFaderGain(Descriptor(kModEnv2 + k), Num("Mod", n, "->Env2"), 1000, -127, 127, 6,
                     "Amount of envelope to apply to modulator", 1);
  }
  for (int32_t k = 0; k < 2; ++k) {
    const std::string name = Num("Osc", k + 1, "WaveBank");
    DeclareParamRow(Descriptor(kBank1 + k), {.Index = kBank1 + k, .Name = name.c_str(),
                                             .Description = "Osc wavebank select.",
                                             .Kind = TParamKind::InstrumentClass, .Unit = TParamUnit::Choice,
                                             .Min = 0, .Max = 256, .Default = 0});
  }
  twooscfm::DeclareKeyToFM(*this, kKeyPlaces);
  // CardParamChanged multiplies the fader by 0.001, so the default of 1000 reaches FaderToGain as
  // 1.0.
  DeclareParamRow(Descriptor(kFMAmt), {.Index = kFMAmt, .Name = "FMAmt", .Kind = TParamKind::FaderGain,
                                       .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000});
  twooscfm::DeclareReserved(*this, kReservedFirst, kOscEnv23);
  return true;
}

// ---- parameter changes -----------------------------------------------------------------------

void TBrunox::CardParamChanged(int32_t i) {
  // The shared handlers see the index first, and one that takes it ends the call. An index matched
  // neither there nor below has no effect.
  if (FaderOscillatorChanged(i) || twooscfm::KeyRowChanged(*this, kKeyPlaces, i, KeyToFM)) return;
  const double v = GetParamValue(i);
  const int32_t n = GetParamInt(i);
  const auto gain = [&] { return FaderToGain(v * 0.001); };
  if (i == kRoute) {
    Route = n;
  } else if (i >= kModDepth && i < kModDepth + 3) {
    // The offset from the run's first index picks the modulator: 106 sets Depth[1], the second
    // one.
    Depth[static_cast<size_t>(i - kModDepth)] = gain();
  } else if (i >= kModEnv1 && i < kModEnv1 + 3) {
    EnvAmt1[static_cast<size_t>(i - kModEnv1)] = gain();
  } else if (i >= kModEnv2 && i < kModEnv2 + 3) {
    EnvAmt2[static_cast<size_t>(i - kModEnv2)] = gain();
  } else if (i == kBank1 || i == kBank2) {
    // ApplyBank counts oscillators from 1, so index 713 becomes 2.
    ApplyBank(i - kBank1 + 1);
  } else if (i == kFMAmt) {
    FMAmt = gain();
  }
}

void TBrunox::ApplyBank(int32_t n) {
  // The bit is set before the queued flag is tested. If a post is already queued, its handler has
  // yet to clear the flag and will then collect this bit; with the order reversed, a change could
  // fall between the two steps.
  if (IsRealTimeThread()) {
    // Rebuilding oscillators is the GUI thread's: it swaps them in between blocks.
    PendingBanks_.fetch_or(1u << (n - 1));
    if (!BankPostQueued_.exchange(true)) {
      const uint64_t dropped = DroppedPostCount();
      PostToGui(MakePostHandler<TBrunox, &TBrunox::OnBankPost>(this), kBankPost, nullptr, 0,
                0);
      // A dropped post will not run its handler, so the flag is taken back here; left set, it
      // would block later bank posts. The bit stays pending for the next post.
      if (DroppedPostCount() != dropped) BankPostQueued_.store(false);
    }
    return;
  }
  // The bank is read when it is applied, not when it was requested, so several quick changes
  // handled by one post end on the latest value.
  const int32_t bank = GetParamInt(kBank1 + n - 1);
  {
    TAudioLockGuard lock;
    ForEachOscillator(n, [&](TDSPSynthVoice::TOscillatorSlot& s) { s.Osc.SetBank(bank); });
  }
  // The store only requests a refresh of the waveform names; ProcessAudio picks it up and posts
  // it.
  WaveNames_.store(true);
}

void TBrunox::OnBankPost(const TPostBackRecord*) {
  // The flag is cleared before the bits are taken, so a change arriving in between queues a post
  // of its own. Taking the bits with an exchange empties them in one step: a value of 3 applies
  // both banks, and a spurious post finds 0 and does nothing.
  BankPostQueued_.store(false);
  const uint32_t pending = PendingBanks_.exchange(0);
  for (int32_t n = 1; n <= 2; ++n)
    if (pending & (1u << (n - 1))) ApplyBank(n);
}

void TBrunox::OnNamesPost(const TPostBackRecord*) {
  NamesPostQueued_.store(false);
  RefreshParamControls(29, 30, -1);
}

std::string TBrunox::WaveformText(int32_t index, int32_t value) const {
  if (index != 29 && index != 30) return "Undefined!";
  // Waveform indices and bank indices run in parallel: 30 reads the bank at 713. The cast is
  // needed because GetParamInt is called from a const method.
  const int32_t bank = const_cast<TBrunox*>(this)->GetParamInt(kBank1 + index - 29);
  std::string text = valuenames::WaveformName(bank, value);
  if (text.size() > 20) text.resize(20);
  return text;
}

std::string TBrunox::ParamValueText(int32_t index, double value) const {
  // A NaN value is shown as waveform 0, since it cannot be rounded to an integer.
  if (index == 29 || index == 30) return WaveformText(index, std::isnan(value) ? 0 : RoundToInt(value));
  return xsp2osc::TXSPTwoOscLevel::ParamValueText(index, value);
}

void TBrunox::ResetParamGroup(int32_t group) {
  TSynthCardXSPSynth::ResetParamGroup(group);
  // The base resets its share for any group; the card's own rows belong to group 0 only. Both ends
  // of a range are included, so 711 to 713 covers the crossfade and the two banks.
  if (group != 0) return;
  const auto range = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) ResetParam(i);
  };
  ResetOscillatorParams();
  range(kScale1, kRoot2);
  range(711, 713);
}

void TBrunox::UpdateDependentParams(int32_t program, int32_t version) {
  twooscfm::UpgradeProgram(*this, program, version, kUpgradePlaces);
}

void TBrunox::GenerateRandomPatch(TRandomizerSettings& s) {
  // The settings object is shared by both calls, so the envelope kind is switched before each one.
  s.EnvelopeKind = s.EnvelopeKindA;
  RandomizeEnvelope(*this, 17, 18, s, 20, 19);
  s.EnvelopeKind = s.EnvelopeKindB;
  RandomizeEnvelope(*this, 21, 22, s, 24, 23);
  RandomizeOscillator(*this, 25, 27, 33, 31, kBank1, 29, s, 0);
  RandomizeOscillator(*this, 26, 28, 34, 32, kBank2, 30, s, 0);
  for (int32_t g = 0; g < 5; ++g) RandomizeModAmounts(*this, kVModBlocks + 15 * g, s);
  // With a CallerValue of -1 the route and the nine modulator amounts keep their present settings.
  if (s.CallerValue == -1) return;
  TCardRandom& r = PatchRandom;
  // Draws below 2 leave the route alone; 2 gives route 0 and 5 gives route 3. Subtracting 2 first
  // would turn the low draws into negative routes.
  if (const int32_t route = r.Int(6); route >= 2) SetParamValue(kRoute, route - 2);
  for (int32_t i = kModDepth; i < kModEnv2 + 3; ++i) SetParamValue(i, GainToFader(r.Between(-1.5, 1.5)));
}

// ---- render ----------------------------------------------------------------------------------

double TBrunox::AdvancePhase(double phase, double step) {
  // For example 0.75 plus a step of 2.5 gives 3.25, and taking off its floor leaves 0.25.
  double p = phase + step;
  // Whole cycles off: the same as one subtraction wherever one suffices.
  if (p >= 1.0 || p < 0.0) p -= std::floor(p);
  // A tiny negative sum such as -1e-20 rounds to exactly 1.0 once its floor is removed, so it
  // becomes 0.0 here. NaN fails both comparisons and also restarts the phase at 0.0.
  return p >= 0.0 && p < 1.0 ? p : 0.0;
}

void TBrunox::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  // The request is consumed first, and the queued flag is touched only when there was one. If a
  // refresh is still queued it has not run yet, so it serves this request too.
  if (WaveNames_.exchange(false) && !NamesPostQueued_.exchange(true)) {
    // The editor's controls belong to the GUI thread.
    const uint64_t dropped = DroppedPostCount();
    PostToGui(MakePostHandler<TBrunox, &TBrunox::OnNamesPost>(this), kNamesPost, nullptr, 0,
              0);
    if (DroppedPostCount() != dropped) NamesPostQueued_.store(false);
  }
  RenderSoundingVoices<TBrunoxVoice>(false, [&](TBrunoxVoice& v, int32_t pass) { RenderFMVoice(v, pass); });
}

void TBrunox::UpdateVoice(TDSPSynthVoice& voice) {
  auto& v = static_cast<TBrunoxVoice&>(voice);
  BeginVoiceUpdate(v, v);
  const auto m = [&](int32_t index) { return M[static_cast<size_t>(index)]; };
  const double L1 = Mod.L[0], L2 = Mod.L[1], L3 = Mod.L[2];
  std::array<double, 2> gain{};
  for (int32_t k = 0; k < 2; ++k) {
    const TOscSettings& s = Osc[static_cast<size_t>(k)];
    const size_t o = static_cast<size_t>(k);
    // The oscillators run at unit amplitude; their levels go into G1 and G2 instead, which
    // RenderFMVoice applies to the output and to the static modulator depths.
    v.Osc(k).SetAmplitude(1.0);
    const double xf = k == 0 ? Mod.XF1 : Mod.XF2;
    // The last factor is 1 when depth and scale are both 0. With both at 0.5 it runs from 0.5 at
    // envelope 0 to 1.0 at envelope 1.
    gain[o] = (m(25 + k) + s.VModX) * (L1 * s.AmpLfo[0] + L2 * s.AmpLfo[1] + L3 * s.AmpLfo[2] + s.Gain) * xf *
              (1.0 - Mod.OeAmp[o] + Mod.OeScale[o] * Mod.Oe[o]);
  }
  v.G1 = gain[0];
  v.G2 = gain[1];
  for (size_t k = 0; k < 3; ++k)
    v.ModEnvFactor[k] = 1.0 - Mod.OeAmp[k + 2] + Mod.OeScale[k + 2] * Mod.Oe[k + 2];
  // The clamp keeps both pan shares, Pan2 and 1 - Pan2, from going negative and inverting a
  // channel.
  v.Pan2 = std::clamp((Mod.OePan[1] * Mod.Oe[1] + Osc[1].Pan) * (1.0 + m(28)), 0.0, 1.0);
  const double g = GlideNote(v);
  // Measured from the sustain level, so a held note settles at no pitch offset: with gate 1 and
  // sustain 0.7, an output of 1.0 gives 0.3 and an output of 0.7 gives 0.
  const double r1 = v.Env1.Output - v.Env1.GateLevel * v.Env1.SustainLevel;
  const double r2 = v.Env2.Output - v.Env2.GateLevel * v.Env2.SustainLevel;
  const std::array<float, 10>& K = ControllerModOffsets;
  for (int32_t k = 0; k < 2; ++k) {
    TDSPDiatonicTune1& t = v.Tune(k);
    t.Input = PitchOffset(Osc[static_cast<size_t>(k)], v) + (g + m(31 + k) + m(11)) + TuningTotal;
    t.ProcessSample();
  }
  // Only the carrier's pitch counts: the modulators run at its phase.
  const TOscSettings& s = Osc[0];
  double p = r1 * s.PitchEnv[0] + (BendSemitones + v.Tune(0).Output) + r2 * s.PitchEnv[1] + Mod.OePitch[0] * Mod.Oe[0];
  // Scaling pivots on note 60, which lands on the root. With no modulation, scale 0.5 and root 60,
  // note 72 becomes 66; scale 0 puts every note on the root.
  p = (1.0 + m(kScale1)) * s.Scale * (p - 60.0) + s.Root;
  const double a = K[0], b = K[1];
  // Controller offset b opens vibrato from the first two LFOs and a strengthens the second: a =
  // 0.5 and b = 0.25 add 0.125 and 1.0. With b at 0 only the oscillator's own LFO amounts remain.
  const double f = L1 * (b / 2.0 + s.PitchLfo[0]) + L2 * ((2.0 * a + 1.0) * 2.0 * b + s.PitchLfo[1]) + L3 * s.PitchLfo[2];
  TDSPOscillator& osc = v.Osc(0);
  SetOscillatorPitch(osc, p, f);
  TDSPBaseOscillator* inner = osc.InnerOscillator();
  const double period = inner->GetPhaseScale(false);
  // Read after SetOscillatorPitch, which gives the increment for this pitch. Dividing by the phase
  // scale turns it into cycles: 4 on a scale of 1024 is 1/256 cycle per sample. A scale of zero
  // leaves the increment undivided.
  v.PhaseStep = period != 0.0 ? inner->Increment / period : inner->Increment;
  EndVoiceUpdate(v, v);
}

void TBrunox::RenderFMVoice(TBrunoxVoice& v, int32_t pass) {
  // The envelopes are taken at the pass's last sample, where the ramps are headed. The pass must
  // be at least 1, or the index wraps round.
  const double e1 = v.Env1Buf[static_cast<size_t>(pass - 1)], e2 = v.Env2Buf[static_cast<size_t>(pass - 1)];
  const auto m = [&](int32_t index) { return M[static_cast<size_t>(index)]; };
  // A negative KeyToFM lowers the indices as the key offset rises: -0.25 at an offset of 1 gives a
  // factor of 0.75.
  const double c = (1.0 + v.NoteValues.KeyOffset * KeyToFM) * ((1.0 + m(kFMAmt)) * FMAmt);
  // The pan is linear, so the two gains add up to G1: 0.8 at pan 0.25 gives 0.6 left and 0.2
  // right. The three indices fill the remaining slots.
  std::array<double, 5> target{v.G1 * (1.0 - v.Pan2), v.G1 * v.Pan2};
  for (size_t k = 0; k < 3; ++k) {
    const int32_t i = static_cast<int32_t>(k);
    // G2 scales the static depth only, so the envelope terms still modulate when oscillator 2's
    // amplitude is zero.
    target[2 + k] = (e1 * (1.0 + m(kModEnv1 + i)) * EnvAmt1[k] + e2 * (1.0 + m(kModEnv2 + i)) * EnvAmt2[k] +
                     (1.0 + m(kModDepth + i)) * Depth[k] * v.G2) * v.ModEnvFactor[k] * c;
  }
  // The indices held so the chain's sidebands stay below the band the rate carries.
  const double held = v.Hold.Scale(Route, target[2], target[3], target[4], v.PhaseStep,
                                   fmlimit::DepthScale(Route, target[2], target[3], target[4], v.PhaseStep));
  // One factor for all three indices keeps their proportions; starting at 2 leaves the carrier
  // gains alone.
  for (size_t k = 2; k < 5; ++k) target[k] *= held;
  std::array<double, 5> x{}, dx{};
  for (size_t k = 0; k < 5; ++k) {
    // The call comes before RampFrom is read, because x has to start where this pass's ramp
    // starts; dx is then added once per sample.
    dx[k] = v.SmoothParameter(v.Ramp[k], v.RampFrom[k], target[k]);
    x[k] = v.RampFrom[k];
  }
  TDSPBaseOscillator* carrier = v.Osc(0).InnerOscillator();
  TDSPBaseOscillator* mod = v.Osc(1).InnerOscillator();
  // One oscillator serves all the modulators in turn. Each call overwrites Output, so the value is
  // returned at once for nested calls to use.
  const auto wave = [mod](double phase) {
    mod->TickAt(phase);
    return mod->Output;
  };
  const int32_t route = Route;
  const double step = v.PhaseStep;
  double phi = v.Phase;
  for (int32_t j = 0; j < pass; ++j) {
    // Modulation shifts only the phase read for this sample. phi itself moves by the step alone,
    // so the shifts do not add up to a pitch drift.
    carrier->TickAtScaled(CarrierPhase(route, phi, x[2], x[3], x[4], wave));
    const double out = carrier->Output;
    v.OutL[static_cast<size_t>(j)] = x[0] * out;
    v.OutR[static_cast<size_t>(j)] = x[1] * out;
    phi = AdvancePhase(phi, step);
    for (size_t k = 0; k < 5; ++k) x[k] += dx[k];
  }
  v.Phase = phi;
}

// ---- editor data -----------------------------------------------------------------------------

void TBrunox::CreateSPGUIBackground() {
  xsp2osc::TXSPTwoOscLevel::CreateSPGUIBackground();
  PlaceSubPanel("Modulator Parameters", -1);
}

void TBrunox::BuildSPGuiControls() {
  xsp2osc::TXSPTwoOscLevel::BuildSPGuiControls();
  // The route and the nine amounts are consecutive, 104 to 113, so one loop covers them.
  for (int32_t i = kRoute; i < kModEnv2 + 3; ++i) PlaceSubPanel("Modulator Parameters", i);
  for (int32_t i : {kFMAmt, kKeyToFM}) PlaceSubPanel("Modulator Parameters", i);
  // Scale and root alternate, hence the stride of 2, while the banks and kVModX1 go by 1: the
  // second oscillator gets 125, 126, 713 and 727.
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t i : {kScale1 + 2 * k, kRoot1 + 2 * k, kBank1 + k, kVModX1 + k}) PlaceSubPanel(Num("Osc", k + 1, ""), i);
}

}  // namespace Brunox
