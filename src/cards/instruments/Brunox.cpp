#include "cards/instruments/Brunox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/Sorvane.h"
#include "cards/voices/PooledCardMaker.h"
#include "dsp/ValueNames.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRandomizers.h"
#include "plugin/PluginMenus.h"
#include "synthesis/FMIndexLimit.h"

using namespace xsp;

namespace Brunox {

namespace {

constexpr int32_t kChain = 371, kChainPair = 715, kSeq = 233, kSeqExtras = 665;

struct TTargetRow {
  int16_t Index;
  const char* Name;
};
constexpr TTargetRow kTargets[] = {
    {11, "Tune"}, {31, "Osc1Pitch"}, {27, "Osc1Pan"}, {25, "Osc1Amt"}, {123, "Osc1Scale"},
    {32, "Osc2Pitch"}, {28, "Osc2Pan"}, {26, "Osc2Amt"}, {125, "Osc2Scale"},
    {39, "Flt1-C"}, {40, "Flt1-Q"}, {41, "F1t1-B"}, {42, "Flt1-Env1"}, {43, "Flt1-Env2"}, {44, "Flt1-LFO1"},
    {45, "Flt1-LFO2"}, {46, "Flt1-LFO3"},
    {143, "RFlt1-C"}, {144, "RFlt1-Q"}, {145, "RF1t1-B"}, {146, "RFlt1-Env1"}, {147, "RFlt1-Env2"},
    {148, "RFlt1-LFO1"}, {149, "RFlt1-LFO2"}, {150, "RFlt1-LFO3"},
    {49, "Flt2-C"}, {50, "Flt2-Q"}, {51, "Flt2-B"}, {52, "Flt2-Env1"}, {53, "Flt2-Env2"}, {54, "Flt2-LFO1"},
    {55, "Flt2-LFO2"}, {56, "Flt2-LFO3"},
    {153, "RFlt2-C"}, {154, "RFlt2-Q"}, {155, "RFlt2-B"}, {156, "RFlt2-Env1"}, {157, "RFlt2-Env2"},
    {158, "RFlt2-LFO1"}, {159, "RFlt2-LFO2"}, {160, "RFlt2-LFO3"},
    {70, "ShapeA"}, {162, "RShapeA"},
    {57, "LFO1-FRQ"}, {59, "LFO1-Amp"}, {61, "LFO2-Frq"}, {63, "LFO2-Amp"}, {65, "LFO3-Frq"}, {67, "LFO3-Amp"},
    {238, "Seq1Gate"}, {239, "Seq1Lvl"}, {241, "Seq1Pitch"}, {307, "Seq2Gate"}, {308, "Seq2Lvl"}, {310, "Seq2Pitch"},
    {105, "M1D"}, {106, "M2D"}, {107, "M3D"}, {108, "M1E1"}, {109, "M2E1"}, {110, "M3E1"},
    {111, "M1E2"}, {112, "M2E2"}, {113, "M3E2"},
    {235, "Seq1Len"}, {236, "Seq1LenF"}, {237, "Seq1Swing"}, {242, "Seq1Glide"}, {255, "Seq1GateOn"},
    {253, "Seq1GateOff"}, {252, "Seq1StepLevel"},
    {304, "Seq2Len"}, {305, "Seq2LenF"}, {306, "Seq2Swing"}, {311, "Seq2Glide"}, {324, "Seq2GateOn"},
    {322, "Seq2GateOff"}, {321, "Seq2StepLevel"},
    {121, "Env1ScaleTo"}, {663, "Env1Speed"}, {17, "Env1Attack"}, {18, "Env1Decay"}, {19, "Env1Sustain"},
    {20, "Env1Release"},
    {122, "Env2ScaleTo"}, {664, "Env2Speed"}, {120, "Env2Delay"}, {21, "Env2Attack"}, {22, "Env2Decay"},
    {23, "Env2Sustain"}, {24, "Env2Release"},
    {711, "XFade"}, {718, "FM-Amt"}};
static_assert(std::size(kTargets) == 93);

std::string Num(const char* prefix, int32_t n, const char* suffix) { return prefix + std::to_string(n) + suffix; }

}  // namespace

std::unique_ptr<TDSPPLuginX> TSynthCardInstrument::Create(TDSPRateContext* context) {
  return MakePooledCard<TSynthCardInstrument>(context);
}

TSynthCardInstrument::TSynthCardInstrument() {
  // The editor record is a second base: its size is set here.
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  FilterOption = 1;
  OutputTrim = 0.5;  // a chord at full velocity reached full scale
  Version = 1;
  PresetCategoryFlags = kPresetCategoriesFM | kPresetCategoryOE;
  for (const TTargetRow& t : kTargets) AddNamedModTarget(t.Index, t.Name);
}

TSynthCardInstrument::~TSynthCardInstrument() {
  CancelPostsOf(MakePostHandler<TSynthCardInstrument, &TSynthCardInstrument::OnBankPost>(this));
  CancelPostsOf(MakePostHandler<TSynthCardInstrument, &TSynthCardInstrument::OnNamesPost>(this));
}

void TBrunoxVoice::NoteOn(TVoiceNoteStart& note) {
  xsp::TXSPVoice<2>::NoteOn(note);
  // The carrier phase continues through a legato note.
  if (!note.Legato) Phase = 0.0;
}

std::unique_ptr<TVoiceBase> TSynthCardInstrument::CreateVoice(int16_t) {
  auto v = std::make_unique<TBrunoxVoice>();
  v->SetFilterOption(FilterOption);
  return v;
}

// ---- layout ----------------------------------------------------------------------------------

void TSynthCardInstrument::AssignParamIndices() {
  if (OscCount == 0) {
    SetOscillatorBlock(25, 2);
    PlaceOscEnvEntry(2, kOscEnv23);
    PlaceOscEnvEntry(3, kOscEnv23 + 1);
    for (int32_t n = 1; n <= 5; ++n) PlaceVModBlock(n, kVModBlocks + 15 * (n - 1));
  }
  PlaceKinds(kGain, 7, 10);
  PlaceKinds(kEnv1Attack, 4, 17);
  PlaceKinds(kEnv2Attack, 4, 21);
  PlaceKinds(kFilter1, 10, 37);
  PlaceKinds(kFilter2, 10, 47);
  PlaceKinds(kLfo1, 16, 57);
  PlaceKinds(kPmMethod, 1, 73);
  static constexpr int32_t kEnvPlaces[][2] = {{kAmpEnv1, 114},    {kEnv1DB, 116},      {kEnv1ScaleBy, 118},
                                              {kEnv1ScaleTo, 121}, {kAmpEnv2, 115},     {kEnv2DB, 117},
                                              {kEnv2ScaleBy, 119}, {kEnv2ScaleTo, 122}, {kEnv2Delay, 120}};
  for (const auto& p : kEnvPlaces) PlaceKinds(p[0], 1, p[1]);
  PlaceKinds(kLfoExtras, 15, 127);
  PlaceKinds(kFilter1Page2, 10, 142);
  PlaceKinds(kFilter2Page2, 10, 152);
  PlaceKinds(kRShapeAmount, 4, 162);
  PlaceKinds(kMatrixRowsOn, 67, 166);
  PlaceKinds(kEnv1Speed, 2, 663);
  PlaceKinds(kKeyVol, 3, 708);
  PlaceKinds(kXFade, 1, 711);
  PlaceKinds(kSoftPedal, 1, 714);
  PlaceKinds(kHold2, 7, 719);
  SeqPitchTarget = 11;
  sorvane::MapSubtractiveChain(*this, kChain, kChainPair);
  MapSeqKinds(kSeq, kSeqExtras);
  Seq64Count = 1;
  MapParamKinds(kMarp, kSeq64);
  BuildParamIndexMap();
}

bool TSynthCardInstrument::DeclareCardParams() {
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t n = k + 1;
    DeclareParam(46, Descriptor(kVModX1 + k), Num("Osc", n, "VModX"), 0, 100, -200, 200,
                 "Base of VMod apply for osc amp.");
  }
  // The oscillator block (25-36, 74-103).
  DeclareFaderOscillators();
  DeclareParam(52, Descriptor(kRoute), "FM Route", 1, 0, 0, 4, "States the order in which the modulators are applied");
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t n = k + 1;
    DeclareFaderGain(Descriptor(kModDepth + k), Num("Mod", n, " Depth"), 1000, -127, 127, 6, "Modulator depth", 1);
    DeclareFaderGain(Descriptor(kModEnv1 + k), Num("Mod", n, "->Env1"), 1000, -127, 127, 6,
                     "Amount of envelope to apply to modulator", 1);
    DeclareFaderGain(Descriptor(kModEnv2 + k), Num("Mod", n, "->Env2"), 1000, -127, 127, 6,
                     "Amount of envelope to apply to modulator", 1);
  }
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t n = k + 1;
    DeclareParam(8, Descriptor(kScale1 + 2 * k), Num("Osc", n, "ScaleTune"), 0, 100, -1200, 1200, "Scaletune in cents");
    DeclareParam(8, Descriptor(kRoot1 + 2 * k), Num("Osc", n, "RootKey"), 0, 60, 0, 127, Num("Osc", n, " Root Key"));
    DeclareParam(107, Descriptor(kBank1 + k), Num("Osc", n, "WaveBank"), 0, 0, 0, 256, "Osc wavebank select.");
  }
  DeclareParam(83, Descriptor(kKeyToFM), "KeyToFM", 0, -250, -1000, 1000, "");
  DeclareParam(75, Descriptor(kFMAmt), "FMAmt", 0, 1000, -1502, 1502, "");
  // The layer's stretch the card keeps but does not use: stored as it is.
  for (int32_t i = kReservedFirst; i < kOscEnv23; ++i) DeclareParam(54, Descriptor(i), "Reserved", 0, 0, 0, 1, "Do not use");
  return true;
}

// ---- parameter changes -----------------------------------------------------------------------

void TSynthCardInstrument::CtrlChanged(int32_t index) {
  // The layer, then the card: the card's table replaces the level's.
  TSynthCardXSPSynth::CtrlChanged(index);
  CardParamChanged(index);
}

void TSynthCardInstrument::CardParamChanged(int32_t i) {
  if (FaderOscillatorChanged(i)) return;
  const double v = GetParamValue(i);
  const int32_t n = GetParamInt(i);
  const auto gain = [&] { return FaderToGain(v * 0.001); };
  if (i == kRoute) {
    Route = n;
  } else if (i >= kModDepth && i < kModDepth + 3) {
    Depth[static_cast<size_t>(i - kModDepth)] = gain();
  } else if (i >= kModEnv1 && i < kModEnv1 + 3) {
    EnvAmt1[static_cast<size_t>(i - kModEnv1)] = gain();
  } else if (i >= kModEnv2 && i < kModEnv2 + 3) {
    EnvAmt2[static_cast<size_t>(i - kModEnv2)] = gain();
  } else if (i >= kScale1 && i <= kRoot2) {
    TOscSettings& s = Osc[static_cast<size_t>((i - kScale1) / 2)];
    if ((i - kScale1) % 2 == 0) s.Scale = v * 0.01;
    else s.Root = v;
  } else if (i == kBank1 || i == kBank2) {
    ApplyBank(i - kBank1 + 1);
  } else if (i == kKeyToFM) {
    KeyToFM = n * 0.001;
  } else if (i == kFMAmt) {
    FMAmt = gain();
  } else if (i == kVModX1 || i == kVModX2) {
    Osc[static_cast<size_t>(i - kVModX1)].VModX = n * 0.01;
  }
}

void TSynthCardInstrument::SetRateContext(TDSPRateContext* given) {
  XSP2OSCBase::TSCInstr2Osc::SetRateContext(given);
  // The pitch attack and release times in samples follow the rate.
  ApplyFaderOscillatorTimes();
}

void TSynthCardInstrument::ApplyBank(int32_t n) {
  if (IsRealTimeThread()) {
    // Rebuilding oscillators is the GUI thread's: it swaps them in between blocks.
    PendingBanks_.fetch_or(1u << (n - 1));
    if (!BankPostQueued_.exchange(true)) {
      const uint64_t dropped = DroppedPostCount();
      PostToGui(MakePostHandler<TSynthCardInstrument, &TSynthCardInstrument::OnBankPost>(this), kBankPost, nullptr, 0,
                0);
      if (DroppedPostCount() != dropped) BankPostQueued_.store(false);
    }
    return;
  }
  const int32_t bank = GetParamInt(kBank1 + n - 1);
  {
    TAudioLockGuard lock;
    ForEachOscillator(n, [&](TDSPSynthVoice::TOscillatorSlot& s) { s.Osc.SetBank(bank); });
  }
  WaveNames_.store(true);
}

void TSynthCardInstrument::OnBankPost(const TPostBackRecord*) {
  BankPostQueued_.store(false);
  const uint32_t pending = PendingBanks_.exchange(0);
  for (int32_t n = 1; n <= 2; ++n)
    if (pending & (1u << (n - 1))) ApplyBank(n);
}

void TSynthCardInstrument::OnNamesPost(const TPostBackRecord*) {
  NamesPostQueued_.store(false);
  RefreshParamControls(29, 30, -1);
}

std::string TSynthCardInstrument::WaveformText(int32_t index, int32_t value) const {
  if (index != 29 && index != 30) return "Undefined!";
  const int32_t bank = const_cast<TSynthCardInstrument*>(this)->GetParamInt(kBank1 + index - 29);
  std::string text = valuenames::WaveformName(bank, value);
  if (text.size() > 20) text.resize(20);
  return text;
}

std::string TSynthCardInstrument::ParamValueText(int32_t index, double value) const {
  if (index == 29 || index == 30) return WaveformText(index, std::isnan(value) ? 0 : RoundToInt(value));
  return XSP2OSCBase::TSCInstr2Osc::ParamValueText(index, value);
}

void TSynthCardInstrument::ResetParamGroup(int32_t group) {
  TSynthCardXSPSynth::ResetParamGroup(group);
  if (group != 0) return;
  const auto range = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) ResetParam(i);
  };
  ResetOscillatorParams();
  range(kScale1, kRoot2);
  range(711, 713);
}

void TSynthCardInstrument::UpdateDependentParams(int32_t program, int32_t version) {
  if (version < 19) ShiftParamValues(program, 719, 759, ParameterCount - 759);
  TSynthCardXSPSynth::UpdateDependentParams(program, version);
  if (version < 5) {
    AddToProgramParam(program, kRoot1, -4);
    AddToProgramParam(program, kRoot2, -4);
  }
  const auto reset = [&](std::initializer_list<int32_t> indices) {
    for (int32_t i : indices) ResetParamToDefault(program, i);
  };
  const auto range = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) ResetParamToDefault(program, i);
  };
  if (version < 12) {
    reset({714, kFMAmt, 711, kBank1, kBank2, kOscEnv23, kOscEnv23 + 1, kChainPair, kChainPair + 1});
    range(kVModBlocks, kVModBlocks + 74);
    SetProgramParamValue(program, kKeyToFM, 0);
  }
  if (version < 19) {
    reset({723, 722, 719, 720, 721, 724, 725});
    range(kReservedFirst, kOscEnv23 - 1);
  }
  if (version < 26) reset({kVModX1, kVModX2});
  if (version < 27) reset({723});
}

void TSynthCardInstrument::GenerateRandomPatch(TRandomizerSettings& s) {
  s.EnvelopeKind = s.EnvelopeKindA;
  RandomizeEnvelope(*this, 17, 18, s, 20, 19);
  s.EnvelopeKind = s.EnvelopeKindB;
  RandomizeEnvelope(*this, 21, 22, s, 24, 23);
  RandomizeOscillator(*this, 25, 27, 33, 31, kBank1, 29, s, 0);
  RandomizeOscillator(*this, 26, 28, 34, 32, kBank2, 30, s, 0);
  for (int32_t g = 0; g < 5; ++g) RandomizeModAmounts(*this, kVModBlocks + 15 * g, s);
  if (s.CallerValue == -1) return;
  TCardRandom& r = PatchRandom;
  if (const int32_t route = r.Int(6); route >= 2) SetParamValue(kRoute, route - 2);
  for (int32_t i = kModDepth; i < kModEnv2 + 3; ++i) SetParamValue(i, GainToFader(r.Between(-1.5, 1.5)));
}

// ---- render ----------------------------------------------------------------------------------

double TSynthCardInstrument::AdvancePhase(double phase, double step) {
  double p = phase + step;
  // Whole cycles off: the same as one subtraction wherever one suffices.
  if (p >= 1.0 || p < 0.0) p -= std::floor(p);
  return p >= 0.0 && p < 1.0 ? p : 0.0;
}

void TSynthCardInstrument::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  if (WaveNames_.exchange(false) && !NamesPostQueued_.exchange(true)) {
    // The editor's controls belong to the GUI thread.
    const uint64_t dropped = DroppedPostCount();
    PostToGui(MakePostHandler<TSynthCardInstrument, &TSynthCardInstrument::OnNamesPost>(this), kNamesPost, nullptr, 0,
              0);
    if (DroppedPostCount() != dropped) NamesPostQueued_.store(false);
  }
  RenderSoundingVoices<TBrunoxVoice>(false, [&](TBrunoxVoice& v, int32_t pass) { RenderFMVoice(v, pass); });
}

void TSynthCardInstrument::UpdateVoice(TDSPSynthVoice& voice) {
  auto& v = static_cast<TBrunoxVoice&>(voice);
  BeginVoiceUpdate(v, v);
  const auto m = [&](int32_t index) { return M[static_cast<size_t>(index)]; };
  const double L1 = Mod.L[0], L2 = Mod.L[1], L3 = Mod.L[2];
  std::array<double, 2> gain{};
  for (int32_t k = 0; k < 2; ++k) {
    const TOscSettings& s = Osc[static_cast<size_t>(k)];
    const size_t o = static_cast<size_t>(k);
    v.Osc(k).SetAmplitude(1.0);
    const double xf = k == 0 ? Mod.XF1 : Mod.XF2;
    gain[o] = (m(25 + k) + s.VModX) * (L1 * s.AmpLfo[0] + L2 * s.AmpLfo[1] + L3 * s.AmpLfo[2] + s.Gain) * xf *
              (1.0 - Mod.OeAmp[o] + Mod.OeScale[o] * Mod.Oe[o]);
  }
  v.G1 = gain[0];
  v.G2 = gain[1];
  for (size_t k = 0; k < 3; ++k)
    v.ModEnvFactor[k] = 1.0 - Mod.OeAmp[k + 2] + Mod.OeScale[k + 2] * Mod.Oe[k + 2];
  v.Pan2 = std::clamp((Mod.OePan[1] * Mod.Oe[1] + Osc[1].Pan) * (1.0 + m(28)), 0.0, 1.0);
  const double g = GlideNote(v);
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
  p = (1.0 + m(kScale1)) * s.Scale * (p - 60.0) + s.Root;
  const double a = K[0], b = K[1];
  const double f = L1 * (b / 2.0 + s.PitchLfo[0]) + L2 * ((2.0 * a + 1.0) * 2.0 * b + s.PitchLfo[1]) + L3 * s.PitchLfo[2];
  TDSPOscillator& osc = v.Osc(0);
  SetOscillatorPitch(osc, p, f);
  TDSPBaseOscillator* inner = osc.InnerOscillator();
  const double period = inner->GetPhaseScale(false);
  v.PhaseStep = period != 0.0 ? inner->Increment / period : inner->Increment;
  EndVoiceUpdate(v, v);
}

void TSynthCardInstrument::RenderFMVoice(TBrunoxVoice& v, int32_t pass) {
  const double e1 = v.Env1Buf[static_cast<size_t>(pass - 1)], e2 = v.Env2Buf[static_cast<size_t>(pass - 1)];
  const auto m = [&](int32_t index) { return M[static_cast<size_t>(index)]; };
  const double c = (1.0 + v.NoteValues.KeyOffset * KeyToFM) * ((1.0 + m(kFMAmt)) * FMAmt);
  std::array<double, 5> target{v.G1 * (1.0 - v.Pan2), v.G1 * v.Pan2};
  for (size_t k = 0; k < 3; ++k) {
    const int32_t i = static_cast<int32_t>(k);
    target[2 + k] = (e1 * (1.0 + m(kModEnv1 + i)) * EnvAmt1[k] + e2 * (1.0 + m(kModEnv2 + i)) * EnvAmt2[k] +
                     (1.0 + m(kModDepth + i)) * Depth[k] * v.G2) * v.ModEnvFactor[k] * c;
  }
  // The indices held so the chain's sidebands stay below the band the rate carries.
  const double held = fmlimit::DepthScale(Route, target[2], target[3], target[4], v.PhaseStep);
  for (size_t k = 2; k < 5; ++k) target[k] *= held;
  std::array<double, 5> x{}, dx{};
  for (size_t k = 0; k < 5; ++k) {
    dx[k] = v.SmoothParameter(v.Ramp[k], v.RampFrom[k], target[k]);
    x[k] = v.RampFrom[k];
  }
  TDSPBaseOscillator* carrier = v.Osc(0).InnerOscillator();
  TDSPBaseOscillator* mod = v.Osc(1).InnerOscillator();
  const auto wave = [mod](double phase) {
    mod->TickAt(phase);
    return mod->Output;
  };
  const int32_t route = Route;
  const double step = v.PhaseStep;
  double phi = v.Phase;
  for (int32_t j = 0; j < pass; ++j) {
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

void TSynthCardInstrument::CreateSPGUIBackground() {
  XSP2OSCBase::TSCInstr2Osc::CreateSPGUIBackground();
  PlaceSubPanel("Modulator Parameters", -1);
}

void TSynthCardInstrument::BuildSPGuiControls() {
  XSP2OSCBase::TSCInstr2Osc::BuildSPGuiControls();
  for (int32_t i = kRoute; i < kModEnv2 + 3; ++i) PlaceSubPanel("Modulator Parameters", i);
  for (int32_t i : {kFMAmt, kKeyToFM}) PlaceSubPanel("Modulator Parameters", i);
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t i : {kScale1 + 2 * k, kRoot1 + 2 * k, kBank1 + k, kVModX1 + k}) PlaceSubPanel(Num("Osc", k + 1, ""), i);
}

}  // namespace Brunox
