/*
 * Implements the card core shared by the synths with one, two, three or six oscillators. The
 * layout object L supplies the parameter indices, which are registered as modulation targets,
 * placed, declared and migrated from older programs. Parameter changes land in the Osc settings;
 * Update turns these and the modulation sums into a gain, a pan and a pitch per oscillator, and
 * the render functions ramp towards the gains while mixing. Work that belongs to the GUI thread,
 * such as bank changes and name refreshes, is posted from the audio thread and coalesced by atomic
 * flags.
 */
#include "cards/instruments/Sorvane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/GuiPostOnce.h"
#include "cards/instruments/SubtractiveRows.h"
#include "cards/voices/PooledCardMaker.h"
#include "dsp/ValueNames.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamRandomizers.h"
#include "synthesis/DSPSequencer.h"

using namespace xsp;
using xsp1osc::TXSPOneOscLevel;

namespace sorvane {

namespace {
std::string Num(const char* prefix, int32_t n, const char* suffix) { return prefix + std::to_string(n) + suffix; }
}  // namespace

// Gives each chain slot its parameter index, once per card: a second call returns at the flag. The
// slots fall into three runs. With first = 100, slots 0 to 291 map to 100 to 391, slots 292 to 314
// to 414 to 436 (22 indices are stepped over), and slots from 315 on count up from lastPair.
void MapSubtractiveChain(TInstrumentCardBase& card, int32_t first, int32_t lastPair) {
  if (card.UsesEffectChain) return;
  card.UsesEffectChain = true;
  for (int32_t s = 0; s < kChainSlotCount; ++s) {
    int32_t index = first + s;
    if (s >= 292 && s <= 314) index = first + 22 + s;
    else if (s >= 315) index = lastPair + (s - 315);
    card.ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(index);
  }
  card.RegisterShortNames();
}

// Registers the modulation targets by name. The oscillator block is ordered by kind, N entries
// each, so with three oscillators Osc2Pan sits at OscBlock + 4 and Osc2Pitch at OscBlock + 10,
// while the scale entries lie two apart because root keys sit between them.
void AddSubtractiveTargets(TSynthCardXSPSynth& card, const TTargetPlaces& p) {
  const int32_t N = p.Oscs;
  const auto add = [&](int32_t index, const std::string& name) { card.AddNamedModTarget(index, name); };
  add(11, "Tune");
  for (int32_t n = 1; n <= N; ++n) {
    add(p.OscBlock + 3 * N + n - 1, Num("Osc", n, "Pitch"));
    add(p.OscBlock + N + n - 1, Num("Osc", n, "Pan"));
    add(p.OscBlock + n - 1, Num("Osc", n, "Amt"));
    add(p.Scale + 2 * (n - 1), Num("Osc", n, "Scale"));
  }
  static const char* const kFilter[] = {"C", "Q", "B", "Env1", "Env2", "LFO1", "LFO2", "LFO3"};
  // bandPrefix replaces prefix for the third entry alone, so the first filter registers "Flt1-C"
  // but "F1t1-B".
  const auto filterTargets = [&](const char* prefix, const char* bandPrefix, int32_t first) {
    for (int32_t e = 0; e < 8; ++e) add(first + e, std::string(e == 2 ? bandPrefix : prefix) + kFilter[e]);
  };
  filterTargets("Flt1-", "F1t1-", p.Filter1 + 2);
  filterTargets("RFlt1-", "RF1t1-", p.Filter1R + 1);
  filterTargets("Flt2-", "Flt2-", p.Filter2 + 2);
  filterTargets("RFlt2-", "RFlt2-", p.Filter2R + 1);
  add(p.Lfo + 13, "ShapeA");
  add(p.ShaperR, "RShapeA");
  static const char* const kLfo[] = {"LFO1-FRQ", "LFO1-Amp", "LFO2-Frq", "LFO2-Amp", "LFO3-Frq", "LFO3-Amp"};
  for (int32_t i = 0; i < 6; ++i) add(p.Lfo + 2 * i, kLfo[i]);
  static const char* const kSeqA[] = {"Gate", "Lvl", "Pitch"};
  // Offsets inside one sequencer's block, in the order of the names above. The blocks lie 69
  // apart, which puts Seq2Pitch at Seq + 77.
  static const int32_t kSeqAKinds[] = {5, 6, 8};
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t i = 0; i < 3; ++i) add(p.Seq + 69 * s + kSeqAKinds[i], Num("Seq", s + 1, kSeqA[i]));
  static const char* const kSeqB[] = {"Len", "LenF", "Swing", "Glide", "GateOn", "GateOff", "StepLevel"};
  static const int32_t kSeqBKinds[] = {2, 3, 4, 9, 22, 20, 19};
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t i = 0; i < 7; ++i) add(p.Seq + 69 * s + kSeqBKinds[i], Num("Seq", s + 1, kSeqB[i]));
  add(p.Env1ScaleTo, "Env1ScaleTo");
  add(p.EnvSpeeds, "Env1Speed");
  static const char* const kStage[] = {"Attack", "Decay", "Sustain", "Release"};
  // The literal 17 here and 21 below are where AssignParamIndices places the two envelopes' four
  // stages; they must change together.
  for (int32_t i = 0; i < 4; ++i) add(17 + i, std::string("Env1") + kStage[i]);
  add(p.Env2ScaleTo, "Env2ScaleTo");
  add(p.EnvSpeeds + 1, "Env2Speed");
  add(p.Env2Delay, "Env2Delay");
  for (int32_t i = 0; i < 4; ++i) add(21 + i, std::string("Env2") + kStage[i]);
  if (N > 1) add(p.XFade, "XFade");
}

// The target indices are computed from L alone, so registering them here does not need
// AssignParamIndices to have run.
TSorvaneCore::TSorvaneCore(int32_t oscillators, bool unitCircle, bool routableFm)
    : L(oscillators, unitCircle, routableFm) {
  Oscs = oscillators;
  FilterOption = 1;
  Version = 1;
  AddSubtractiveTargets(*this, {.Oscs = Oscs, .OscBlock = L.OscBlock(), .Scale = L.ScaleTune(), .Filter1 = L.Filter1(),
                                .Filter1R = L.FilterPages(), .Filter2 = L.Filter2(), .Filter2R = L.FilterPages() + 10,
                                .Lfo = L.Lfo(), .ShaperR = L.ShaperPage(), .Seq = L.Seq(),
                                .Env1ScaleTo = L.EnvExtra(7), .Env2ScaleTo = L.EnvExtra(8),
                                .Env2Delay = L.EnvExtra(6), .EnvSpeeds = L.EnvSpeeds(), .XFade = L.XFade()});
}

// Both handlers carry this pointer, so posts still queued are withdrawn before the card goes; one
// delivered later would call into a destroyed object.
TSorvaneCore::~TSorvaneCore() {
  CancelPostsOf(MakePostHandler<TSorvaneCore, &TSorvaneCore::OnBankPost>(this));
  CancelPostsOf(MakePostHandler<TSorvaneCore, &TSorvaneCore::OnNamesPost>(this));
}

// ---- layout ----------------------------------------------------------------------------------

void TSorvaneCore::AssignParamIndices() {
  const int32_t N = Oscs;
  // The oscillator blocks are placed only while OscCount is 0; the other kinds are placed again on
  // each call.
  if (OscCount == 0) {
    SetOscillatorBlock(L.OscBlock(), N);
    PlaceOscEnvEntry(2, L.OscEnv23());
    PlaceOscEnvEntry(3, L.OscEnv23() + 1);
    for (int32_t n = 1; n <= N; ++n) PlaceVModBlock(n, L.VModBlocks() + 15 * (n - 1));
  }
  PlaceKinds(kGain, 7, 10);
  PlaceKinds(kEnv1Attack, 4, 17);
  PlaceKinds(kEnv2Attack, 4, 21);
  PlaceKinds(kFilter1, 10, L.Filter1());
  PlaceKinds(kFilter2, 10, L.Filter2());
  PlaceKinds(kLfo1, 16, L.Lfo());
  PlaceKinds(kPmMethod, 1, L.PmMethod());
  // Position i in this list is the i of EnvExtra(i). The constructor takes entries 6, 7 and 8 as
  // Env2Delay, Env1ScaleTo and Env2ScaleTo, so reordering the list would separate those targets
  // from their parameters.
  static constexpr int32_t kExtras[] = {kAmpEnv1, kAmpEnv2, kEnv1DB, kEnv2DB, kEnv1ScaleBy, kEnv2ScaleBy, kEnv2Delay,
                                        kEnv1ScaleTo, kEnv2ScaleTo};
  for (int32_t i = 0; i < 9; ++i) PlaceKinds(kExtras[i], 1, L.EnvExtra(i));
  PlaceKinds(kLfoExtras, 15, L.LfoExtras());
  PlaceKinds(kFilter1Page2, 10, L.FilterPages());
  PlaceKinds(kFilter2Page2, 10, L.FilterPages() + 10);
  PlaceKinds(kRShapeAmount, 4, L.ShaperPage());
  PlaceKinds(kMatrixRowsOn, 67, L.Matrix());
  PlaceKinds(kEnv1Speed, 2, L.EnvSpeeds());
  PlaceKinds(kKeyVol, 3, L.KeyVel());
  if (N > 1) PlaceKinds(kXFade, 1, L.XFade());
  PlaceKinds(kSoftPedal, 1, L.Role101());
  PlaceKinds(kHold2, 7, L.Options());
  // A negative index means that this layout has no such entries; UpdateDependentParams makes the
  // same test.
  if (L.OscEnv01() >= 0) {
    PlaceOscEnvEntry(0, L.OscEnv01());
    PlaceOscEnvEntry(1, L.OscEnv01() + 1);
  }
  // Parameter 11 is the one registered as "Tune", which Update adds to each oscillator's pitch.
  SeqPitchTarget = 11;
  MapSubtractiveChain(*this, L.Chain(), L.Role101() + 1);
  MapSeqKinds(L.Seq(), L.SeqExtras());
  Seq64Count = L.Seq64Count();
  MapParamKinds(L.Marp(), L.Seq64());
  BuildParamIndexMap();
}

bool TSorvaneCore::DeclareCardParams() {
  TXSPOneOscLevel::DeclareCardParams();
  // With three or more oscillators the scale and root names start with "OSC", as in "OSC1RootKey",
  // while the bank and VModX names keep "Osc".
  const bool upper = Oscs >= 3;
  for (int32_t n = 1; n <= Oscs; ++n) {
    const char* const osc = upper ? "OSC" : "Osc";
    const std::string scale = Num(osc, n, "ScaleTune"), root = Num(osc, n, "RootKey");
    const std::string rootText = Num("Osc", n, " Root Key"), bank = Num("Osc", n, "WaveBank");
    const std::string vmodx = Num("Osc", n, "VModX");
    // The rows hold bare pointers into the strings above, so these must stay alive until
    // DeclareParamRows returns.
    const TParamRow rows[] = {
        {.Index = ScaleParam(n), .Name = scale.c_str(), .Description = "Scaletune in cents",
         .Kind = TParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100},
        {.Index = RootParam(n), .Name = root.c_str(), .Description = rootText.c_str(), .Kind = TParamKind::Number,
         .Min = 0, .Max = 127, .Default = 60},
        {.Index = BankParam(n), .Name = bank.c_str(), .Description = "Osc wavebank select.",
         .Kind = TParamKind::InstrumentClass, .Min = 0, .Max = 256, .Default = 0},
        {.Index = VModXParam(n), .Name = vmodx.c_str(), .Description = "Base of VMod apply for osc amp.",
         .Kind = TParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100},
    };
    DeclareParamRows(*this, rows);
  }
  // The rest of the inserted block the card does not place: kept and stored.
  for (int32_t i = VModXParam(Oscs) + 1; i < L.OscEnv23(); ++i)
    DeclareParamRow(Descriptor(i), subtractive::kReservedRow);
  return true;
}

// ---- parameter changes -----------------------------------------------------------------------

void TSorvaneCore::CtrlChanged(int32_t index) {
  TXSPOneOscLevel::CtrlChanged(index);
  const int32_t N = Oscs;
  // Scale and root alternate in this block: offset 2 is the second oscillator's scale, offset 3
  // its root. A scale of 100 cents is stored as 1.0, one semitone per key.
  if (index >= L.ScaleTune() && index < L.ScaleTune() + 2 * N) {
    xsp::TOscSettings& s = Osc[static_cast<size_t>((index - L.ScaleTune()) / 2)];
    if ((index - L.ScaleTune()) % 2 == 0) s.Scale = GetParamValue(index) * 0.01;
    else s.Root = GetParamValue(index);
  } else if (index >= L.WaveBank() && index < L.WaveBank() + N) {
    ApplyBank(index - L.WaveBank() + 1);
  } else if (index >= L.VModX() && index < L.VModX() + N) {
    Osc[static_cast<size_t>(index - L.VModX())].VModX = GetParamInt(index) * 0.01;
  }
}

// Sets the bank of oscillator n, counted from 1, in the voices. On the audio thread it only marks
// bit n - 1 and posts, so several changes before the post is delivered share one post. The value
// is read when the bank is really set, so the latest one wins.
void TSorvaneCore::ApplyBank(int32_t n) {
  if (IsRealTimeThread()) {
    // Rebuilding oscillators is the GUI thread's: it swaps them in between blocks.
    PendingBanks_.fetch_or(1u << (n - 1));
    PostToGuiOnce(BankPostQueued_, MakePostHandler<TSorvaneCore, &TSorvaneCore::OnBankPost>(this), kBankPost);
    return;
  }
  const int32_t bank = GetParamInt(BankParam(n));
  {
    // The lock keeps SetBank apart from audio processing and ends with this block, before the flag
    // below is raised.
    TAudioLockGuard lock;
    ForEachOscillator(n, [&](TDSPSynthVoice::TOscillatorSlot& s) { s.Osc.SetBank(bank); });
  }
  // Render picks this flag up, clears it and posts the refresh of the wave names, which depend on
  // the bank.
  WaveNames_.store(true);
}

void TSorvaneCore::OnBankPost(const TPostBackRecord*) {
  // The flag must fall before the bits are taken: a change that arrives in between then queues a
  // new post. The other way round, its bit could be set with no post left to serve it. Pending
  // bits 101 mean oscillators 1 and 3.
  BankPostQueued_.store(false);
  const uint32_t pending = PendingBanks_.exchange(0);
  for (int32_t n = 1; n <= Oscs; ++n)
    if (pending & (1u << (n - 1))) ApplyBank(n);
}

void TSorvaneCore::OnNamesPost(const TPostBackRecord*) {
  NamesPostQueued_.store(false);
  // One call refreshes up to three controls, with -1 for an empty place: two oscillators need one
  // call, six need two.
  for (int32_t n = 1; n <= Oscs; n += 3)
    RefreshParamControls(WaveParam(n), n + 1 <= Oscs ? WaveParam(n + 1) : -1, n + 2 <= Oscs ? WaveParam(n + 2) : -1);
}

// A wave number has a name only together with its oscillator's bank, so the bank is read on each
// call. Names are cut to 20 bytes, and an index that is no wave parameter gives "Undefined!".
std::string TSorvaneCore::WaveformText(int32_t index, int32_t value) const {
  for (int32_t n = 1; n <= Oscs; ++n) {
    if (index != WaveParam(n)) continue;
    const int32_t bank = const_cast<TSorvaneCore*>(this)->GetParamInt(BankParam(n));
    std::string text = valuenames::WaveformName(bank, value);
    if (text.size() > 20) text.resize(20);
    return text;
  }
  return "Undefined!";
}

// A NaN value is shown as wave 0, so it never reaches RoundToInt.
std::string TSorvaneCore::ParamValueText(int32_t index, double value) const {
  for (int32_t n = 1; n <= Oscs; ++n)
    if (index == WaveParam(n)) return WaveformText(index, std::isnan(value) ? 0 : RoundToInt(value));
  return TXSPOneOscLevel::ParamValueText(index, value);
}

void TSorvaneCore::ResetParamGroup(int32_t group) {
  TXSPOneOscLevel::ResetParamGroup(group);
  // Only group 0 covers the oscillators; for other groups the base class has done the work.
  if (group != 0) return;
  const int32_t N = Oscs;
  const auto range = [&](int32_t first, int32_t count) {
    for (int32_t i = first; i < first + count; ++i) ResetParam(i);
  };
  if (N > 1) ResetParam(L.XFade());
  range(L.ScaleTune(), 2 * N);
  range(L.WaveBank(), N);
  range(L.OscBlock(), 6 * N);
  range(L.ModBlock(), 15 * N);
  range(L.VModX(), N);
}

// Brings a program stored by an older version up to the present layout. The steps build on each
// other and must stay in this order: a version 10 program takes the shift and then the resets from
// version 12 on, while a version 20 program only gets the resets for 25, 26 and 27.
void TSorvaneCore::UpdateDependentParams(int32_t program, int32_t version) {
  const int32_t N = Oscs;
  const int32_t F = L.Options();
  // Version 19 put 40 parameters in at F, so older values from there on move up by 40. This has to
  // come before the base class and the resets, which address parameters by their present index.
  if (version < 19) ShiftParamValues(program, F, F + 40, ParameterCount - (F + 40));
  TXSPOneOscLevel::UpdateDependentParams(program, version);
  // Programs older than version 5 get each root key lowered by 4, so a stored 60 becomes 56.
  if (version < 5)
    for (int32_t n = 1; n <= N; ++n) AddToProgramParam(program, RootParam(n), -4);
  const auto reset = [&](int32_t first, int32_t count) {
    for (int32_t i = first; i < first + count; ++i) ResetParamToDefault(program, i);
  };
  if (version < 12) {
    reset(L.Role101(), 1);
    if (N > 1) reset(L.XFade(), 1);
    reset(L.WaveBank(), N);
    reset(L.OscEnv23(), 2);
    reset(L.Role101() + 1, 2);
    reset(L.VModBlocks(), 15 * N);
  }
  // After the shift the inserted places hold no values of their own. The second reset ends just
  // below F + 40, where the moved values begin, and must not reach further.
  if (version < 19) {
    reset(F, 7);
    reset(L.VModX() + N, F + 40 - (L.VModX() + N));
  }
  if (version < 25 && L.OscEnv01() >= 0) reset(L.OscEnv01(), 2);
  if (version < 26) reset(L.VModX(), N);
  // F + 4 also lies in the range reset for versions below 19; this line serves programs of
  // versions 19 to 26.
  if (version < 27) reset(F + 4, 1);
}

void TSorvaneCore::AddEditorItems(std::vector<TEditorItem>& items) {
  for (int32_t n = 1; n <= L.N; ++n) {
    const std::string page = "Osc" + std::to_string(n);
    items.push_back({.Param = ScaleParam(n), .Page = page, .Caption = "Scale"});
    items.push_back({.Param = RootParam(n), .Page = page, .Caption = "RootKey"});
    items.push_back({.Param = BankParam(n), .Page = page, .Kind = 25, .Caption = "Bank"});
    items.push_back({.Param = VModXParam(n), .Page = page, .Caption = "VMod+"});
  }
}

void TSorvaneCore::GenerateRandomPatch(TRandomizerSettings& s) {
  const int32_t N = Oscs;
  // The kind is switched in the shared settings before each envelope is drawn. The index arguments
  // run attack, decay, release, sustain, which is why 20 stands before 19.
  s.EnvelopeKind = s.EnvelopeKindA;
  RandomizeEnvelope(*this, 17, 18, s, 20, 19);
  s.EnvelopeKind = s.EnvelopeKindB;
  RandomizeEnvelope(*this, 21, 22, s, 24, 23);
  for (int32_t n = 1; n <= N; ++n)
    RandomizeOscillator(*this, OscField(n, 0), OscField(n, 1), OscField(n, 4), OscField(n, 3), BankParam(n),
                        WaveParam(n), s, 0);
  for (int32_t n = 1; n <= N; ++n) RandomizeModAmounts(*this, VModParam(n, 0), s);
}

// ---- render ----------------------------------------------------------------------------------

void TSorvaneCore::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Turns the run-time count into a compile-time one. Anything but 1, 2 or 3 runs as six
  // oscillators, so the count must match the voice type the card makes.
  switch (Oscs) {
    case 1: Render<1>(); break;
    case 2: Render<2>(); break;
    case 3: Render<3>(); break;
    default: Render<6>(); break;
  }
}

// The casts are unchecked: the voice must have been made as TXSPVoice with this card's oscillator
// count.
void TSorvaneCore::UpdateVoice(TDSPSynthVoice& voice) {
  switch (Oscs) {
    case 1: Update(static_cast<TXSPVoice<1>&>(voice)); break;
    case 2: Update(static_cast<TXSPVoice<2>&>(voice)); break;
    case 3: Update(static_cast<TXSPVoice<3>&>(voice)); break;
    default: Update(static_cast<TXSPVoice<6>&>(voice)); break;
  }
}

// The mixing path is chosen per voice and pass. if constexpr keeps RenderUnitCircle, which takes
// only a three-oscillator voice, out of the other instances. With six oscillators RenderOwnPass is
// asked first, and the ordinary mix runs only when it returns false.
template <int32_t N>
void TSorvaneCore::Render() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  // The editor's controls belong to the GUI thread.
  if (WaveNames_.exchange(false))
    PostToGuiOnce(NamesPostQueued_, MakePostHandler<TSorvaneCore, &TSorvaneCore::OnNamesPost>(this), kNamesPost);
  RenderSoundingVoices<TXSPVoice<N>>((N != 1 && !L.UnitCircle), [&](TXSPVoice<N>& v, int32_t pass) {
    if constexpr (N == 3) {
      if (L.UnitCircle) RenderUnitCircle(v, pass);
      else RenderOscillators(v, pass);
    } else if constexpr (N == 6) {
      if (!RenderOwnPass(v, pass)) RenderOscillators(v, pass);
    } else {
      RenderOscillators(v, pass);
    }
  });
}

// Computes the levels A and pans P in a first loop and the pitches in a second. A and P belong to
// the card, not to the voice, so they hold the values of the voice updated last: a voice has to be
// rendered before the next one is updated.
template <int32_t N>
void TSorvaneCore::Update(TXSPVoice<N>& v) {
  BeginVoiceUpdate(v, v);
  const auto m = [&](int32_t index) { return M[static_cast<size_t>(index)]; };
  const std::array<float, 10>& K = ControllerModOffsets;
  const double L1 = Mod.L[0], L2 = Mod.L[1], L3 = Mod.L[2];
  // Which oscillators take the first cross-fade gain, and the controller
  // offsets of the pitch LFO depths (-1: none).
  const int32_t firstGroup = N == 3 ? 2 : N / 2;
  // (Row 4: the routable FM card's own assignment.)
  static constexpr int8_t kKa[5][6] = {{1}, {1, 3}, {1, 3, 5}, {5, 3, 1, -1, -1, -1}, {1, 5, 1, 1, -1, -1}};
  static constexpr int8_t kKb[5][6] = {{0}, {0, 2}, {0, 4, 2}, {0, 2, 4, 0, 2, 4}, {0, 0, 4, 0, 2, 4}};
  // Picks the row of both tables. Entries not written out are 0, which names offset 0 and not
  // "none", but the loop reads only the first N of a row.
  const int32_t row = L.RoutableFm ? 4 : N == 1 ? 0 : N == 2 ? 1 : N == 3 ? 2 : 3;
  for (int32_t n = 0; n < N; ++n) {
    const xsp::TOscSettings& s = Osc[static_cast<size_t>(n)];
    const size_t o = static_cast<size_t>(n);
    // The routable FM card keeps its carrier out of the cross-fade.
    const double xf = N == 1 || (L.RoutableFm && n == 0) ? 1.0 : (n < firstGroup ? Mod.XF1 : Mod.XF2);
    // OeAmp blends between a constant 1 and the scaled envelope: at 0 the envelope has no effect,
    // at 1 it rules alone. With OeAmp 0.5, OeScale 0.5 and Oe 0.2 the factor is 0.6.
    const double oe = xf * (1.0 - Mod.OeAmp[o] + Mod.OeScale[o] * Mod.Oe[o]);
    if (L.UnitCircle) {
      // No controller offsets; oscillators 2 and 3 take their amount beside the LFO sum.
      const double T = L1 * s.AmpLfo[0] + L2 * s.AmpLfo[1] + L3 * s.AmpLfo[2];
      // Oscillator 1 applies its gain itself; 2 and 3 run at full amplitude because their gain
      // goes into A below.
      v.Osc(n).SetAmplitude(n == 0 ? s.Gain : 1.0);
      // The LFO sum scales oscillator 1 around 1 but adds to the gain of the others. With T = 0.25
      // and a gain of 0.5 the factors are 1.25 and 0.75, and with both at 0 oscillators 2 and 3
      // fall silent while 1 keeps its level.
      A[o] = n == 0 ? (1.0 + T) * (m(OscField(1, 0)) + s.VModX) * oe : (m(OscField(n + 1, 0)) + s.VModX) * (T + s.Gain) * oe;
      // 0 is hard left and 1 hard right. Modulation scales the pan, so 0.5 with a modulation of
      // 0.5 gives 0.75, and the clamp keeps either side's gain from turning negative.
      P[o] = std::clamp((Mod.OePan[o] * Mod.Oe[o] + s.Pan) * (1.0 + m(OscField(n + 1, 1))), 0.0, 1.0);
      continue;
    }
    v.Osc(n).SetAmplitude(s.Gain);
    double T;
    if constexpr (N == 1) {
      T = (K[7] + s.AmpLfo[0]) * L1 + (K[6] + s.AmpLfo[1]) * L2 + s.AmpLfo[2] * L3;
    } else {
      // Here the controller offset joins the LFO value, so it does nothing when AmpLfo[0] is 0;
      // the single oscillator adds it to the depth instead. With six oscillators only 1, 3 and 5
      // take it.
      const bool offset = !L.RoutableFm && (N != 6 || n % 2 == 0);
      T = ((offset ? K[7] : 0.0f) + L1) * s.AmpLfo[0] + L2 * s.AmpLfo[1] + L3 * s.AmpLfo[2];
    }
    A[o] = (1.0 + T) * (m(OscField(n + 1, 0)) + s.VModX) * oe;
    P[o] = std::clamp((Mod.OePan[o] * Mod.Oe[o] + s.Pan) * (1.0 + m(OscField(n + 1, 1))), 0.0, 1.0);
  }
  const double g = GlideNote(v);
  // Measures the envelope from its sustain level while GateLevel is 1, so a held note settles at
  // its true pitch: output 1.0 over a sustain of 0.6 gives 0.4, and 0 once sustain is reached.
  // With GateLevel 0 the whole output counts.
  const double d1 = v.Env1.Output - v.Env1.GateLevel * v.Env1.SustainLevel;
  const double d2 = v.Env2.Output - v.Env2.GateLevel * v.Env2.SustainLevel;
  const double tune = m(11);
  for (int32_t n = 0; n < N; ++n) {
    const xsp::TOscSettings& s = Osc[static_cast<size_t>(n)];
    const size_t o = static_cast<size_t>(n);
    TDSPDiatonicTune1& t = v.Tune(n);
    // Input must be set before ProcessSample, and Output read after it. Bend and envelope pitch
    // are added afterwards, so they do not pass through t.
    t.Input = PitchOffset(s, v) + g + m(OscField(n + 1, 3)) + tune + TuningTotal;
    t.ProcessSample();
    double p = d1 * s.PitchEnv[0] + (BendSemitones + t.Output) + d2 * s.PitchEnv[1] + Mod.OePitch[o] * Mod.Oe[o];
    // Stretches the pitch around key 60 and moves that key to Root. Pitch 72 with scale 0.5 and
    // root 60 gives 66; a scale of 0 plays Root on each key.
    p = (p - 60.0) * (1.0 + m(ScaleParam(n + 1))) * s.Scale + s.Root;
    const int8_t ka = L.UnitCircle ? -1 : kKa[row][n], kb = L.UnitCircle ? -1 : kKb[row][n];
    const double f = ((ka >= 0 ? K[static_cast<size_t>(ka)] : 0.0f) + s.PitchLfo[0]) * L1 +
                     ((kb >= 0 ? K[static_cast<size_t>(kb)] : 0.0f) + s.PitchLfo[1]) * L2 + s.PitchLfo[2] * L3;
    SetOscillatorPitch(v.Osc(n), p, f);
  }
  EndVoiceUpdate(v, v);
}

// Renders the oscillators of one voice into their buffers, then mixes them with gains that move in
// a straight line over the pass. The gain targets use the envelopes at the last sample, so pass
// must be at least 1.
template <int32_t N>
void TSorvaneCore::RenderOscillators(TXSPVoice<N>& v, int32_t pass) {
  const double e1 = v.Env1Buf[static_cast<size_t>(pass - 1)], e2 = v.Env2Buf[static_cast<size_t>(pass - 1)];
  std::array<double, N> l0{}, r0{}, dl{}, dr{};
  for (int32_t n = 0; n < N; ++n) {
    const size_t o = static_cast<size_t>(n);
    double* buf = v.OscBuf[o].data();
    TDSPOscillator& osc = v.Osc(n);
    // A closed oscillator is not run, but its buffer must still be cleared: the mix below reads it
    // regardless and would repeat the previous pass.
    if (Mod.OeOpen[o]) RenderOscillatorPass(osc, buf, pass);
    else std::fill(buf, buf + pass, 0.0);
    const xsp::TOscSettings& s = Osc[o];
    const double gain = (s.EnvLevel[0] * e1 + s.EnvLevel[1] * e2) * A[o];
    dl[o] = v.SmoothParameter(v.SmoothL[o], v.PrevL[o], gain * (1.0 - P[o]));
    dr[o] = v.SmoothParameter(v.SmoothR[o], v.PrevR[o], gain * P[o]);
    // The start values are read after SmoothParameter has run, the same order as in ramp of
    // RenderUnitCircle. Sample j then gets start + j * step: 0.2 with a step of 0.001 is 0.21 at j
    // = 10.
    l0[o] = v.PrevL[o];
    r0[o] = v.PrevR[o];
  }
  for (int32_t j = 0; j < pass; ++j) {
    double l = 0.0, r = 0.0;
    for (int32_t n = 0; n < N; ++n) {
      const size_t o = static_cast<size_t>(n);
      const double w = v.OscBuf[o][static_cast<size_t>(j)];
      l += (l0[o] + j * dl[o]) * w;
      r += (r0[o] + j * dr[o]) * w;
    }
    v.OutL[static_cast<size_t>(j)] = l;
    v.OutR[static_cast<size_t>(j)] = r;
  }
}

// The result keeps the sign of the input: 725 gives 5 and -725 gives -5. Because of the rounding
// before the division, 719.6 counts as two full turns and gives -0.4.
double TSorvaneCore::ReduceDegrees(double a) {
  // Whole turns off as a floating remainder (no integer that a huge level
  // could overflow); a sample that is no number counts as 0.
  return std::isfinite(a) ? a - 360.0 * std::trunc(std::nearbyint(a) / 360.0) : 0.0;
}

// Oscillator 1 is not simply mixed here: its sample, scaled by g1, is an angle in radians whose
// cosine shifts the phase of oscillator 2 and whose sine shifts that of oscillator 3. A[1] and
// A[2] act twice, on the depth of that shift and on the output level.
void TSorvaneCore::RenderUnitCircle(TXSPVoice<3>& v, int32_t pass) {
  const double e1 = v.Env1Buf[static_cast<size_t>(pass - 1)], e2 = v.Env2Buf[static_cast<size_t>(pass - 1)];
  double* b1 = v.OscBuf[0].data();
  RenderOscillatorPass(v.Osc(0), b1, pass);
  // Ramped values (start, step): g1..g3 in slots 3..5, the left and right gains of oscillator n in slot n - 1.
  const auto ramp = [&](size_t slot, bool right, double target, double& start) {
    double& current = right ? v.SmoothR[slot] : v.SmoothL[slot];
    double& previous = right ? v.PrevR[slot] : v.PrevL[slot];
    const double step = v.SmoothParameter(current, previous, target);
    start = previous;
    return step;
  };
  const xsp::TOscSettings& s1 = Osc[0];
  double g1, g2, g3, l2, r2, l3, r3, l1 = 0.0, r1 = 0.0;
  const double dg1 = ramp(3, false, (s1.EnvLevel[0] * e1 + s1.EnvLevel[1] * e2) * A[0], g1);
  const double dg2 = ramp(4, false, A[1], g2), dg3 = ramp(5, false, A[2], g3);
  const double dl2 = ramp(1, false, A[1] * (1.0 - P[1]) * 0.5, l2), dr2 = ramp(1, true, A[1] * P[1] * 0.5, r2);
  const double dl3 = ramp(2, false, A[2] * (1.0 - P[2]) * 0.5, l3), dr3 = ramp(2, true, A[2] * P[2] * 0.5, r3);
  // UCMode combines two choices: 0 has neither, 1 swings around one turn, 2 adds oscillator 1 to
  // the output, and 3 does both.
  const bool oscOneHeard = UCMode == 2 || UCMode == 3;
  double dl1 = 0.0, dr1 = 0.0;
  // In the other modes slot 0 is left alone and l1 and r1 stay 0.
  if (oscOneHeard) {
    dl1 = ramp(0, false, 1.0 - P[0], l1);
    dr1 = ramp(0, true, P[0], r1);
  }
  const bool around = UCMode == 1 || UCMode == 3;  // the offset swings around one turn
  // Key tracking is neutral at note 60. With KeyToUC = 1 the depth doubles at note 120 and reaches
  // 0 at note 0.
  const double k = 1.0 + (v.Note - 60) / 60.0 * KeyToUC;
  TDSPOscillator& o2 = v.Osc(1);
  TDSPOscillator& o3 = v.Osc(2);
  double ph2 = o2.InnerOscillator()->GetPhaseScale(UCMode == 0) * k;
  double ph3 = o3.InnerOscillator()->GetPhaseScale(UCMode == 0) * k;
  // Without the offset of one turn UCAmount scales the whole phase shift; with it, UCAmount scales
  // only the swing, so at 0 a constant shift remains.
  if (!around) {
    ph2 *= UCAmount;
    ph3 *= UCAmount;
  }
  for (int32_t j = 0; j < pass; ++j) {
    const double x = g1 * b1[j];
    // Goes to degrees to take whole turns off, then back to radians for cos and sin: x = 7 is
    // about 401.07 degrees and becomes 41.07.
    const double a = ReduceDegrees(x * 57.29578);
    const double cx = std::cos(a * 0.01745329), sy = std::sin(a * 0.01745329);
    // The order of the two ticks matters: oscillator 2 is modulated by oscillator 3's previous
    // sample, while oscillator 3 already hears the sample oscillator 2 has just made.
    o2.PhaseOffset = (around ? 1.0 + cx * UCAmount : cx) * g2 * ph2 * (1.0 + UC3To2 * o3.Output);
    o2.TickWithPhaseOffset();
    o3.PhaseOffset = (around ? 1.0 + sy * UCAmount : sy) * g3 * ph3 * (1.0 + UC2To3 * o2.Output);
    o3.TickWithPhaseOffset();
    double l = l2 * o2.Output + l3 * o3.Output, r = r2 * o2.Output + r3 * o3.Output;
    if (oscOneHeard) {
      // x already carries g1, the envelopes and the level of oscillator 1, so l1 and r1 hold only
      // its pan.
      l += l1 * x;
      r += r1 * x;
    }
    v.OutL[static_cast<size_t>(j)] = l;
    v.OutR[static_cast<size_t>(j)] = r;
    // The ramps step after use, so the first sample plays the start values.
    g1 += dg1;
    g2 += dg2;
    g3 += dg3;
    l1 += dl1;
    r1 += dr1;
    l2 += dl2;
    r2 += dr2;
    l3 += dl3;
    r3 += dr3;
  }
}

}  // namespace sorvane

namespace Sorvane1 {
std::unique_ptr<TDSPPLuginX> TSorvane1::Create(TDSPRateContext* context) { return MakePooledCard<TSorvane1>(context); }
}  // namespace Sorvane1
namespace Sorvane2 {
std::unique_ptr<TDSPPLuginX> TSorvane2::Create(TDSPRateContext* context) { return MakePooledCard<TSorvane2>(context); }
}  // namespace Sorvane2
namespace Sorvane3 {
std::unique_ptr<TDSPPLuginX> TSorvane3::Create(TDSPRateContext* context) { return MakePooledCard<TSorvane3>(context); }
}  // namespace Sorvane3
namespace Sorvane6 {
std::unique_ptr<TDSPPLuginX> TSorvane6::Create(TDSPRateContext* context) { return MakePooledCard<TSorvane6>(context); }
}  // namespace Sorvane6
