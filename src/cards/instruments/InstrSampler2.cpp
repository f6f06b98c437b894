/*
 * Plays sampler instruments as the oscillators of a synth voice, one or two players per voice
 * depending on the layout table passed to the constructor. Parameter changes land in CtrlChanged,
 * which caches them in Osc or marks a Selection as changed; ApplyProgram later hands changed
 * selections to the players. ProcessAudio first settles voice count and programs, then walks each
 * sounding voice in millisecond passes: UpdateVoice works out level, pan and note, the players
 * render, and the result goes through envelopes and filters into the mix. AmpOut and RightWeight
 * belong to the core, not the voice, so each UpdateVoice overwrites them. The two card classes at
 * the end supply a layout, names and a few settings.
 */
#include "cards/instruments/InstrSampler2.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/InstrXSeries.h"
#include "cards/voices/StepSeqTables.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "plugin/HostMessages.h"
#include "sampler/SamplerPlayback.h"
#include "song/MidiHelpers.h"

using namespace xsp;

namespace samplerx {

namespace {
// Maps a pan setting to a right-hand weight: 127 becomes 1.0, all right, and 64 becomes about
// 0.504, near the centre.
constexpr double kOver127 = 1.0 / 127.0;
using xseries::OscName;

// The layer's kinds and where the frameworks keep them.
struct TKindPlace {
  // Kind is the first of Count consecutive kinds, and Index is the parameter index where that run
  // starts.
  int16_t Kind, Count, Index;
};
// For example {kEnv1Attack, 4, 20} takes indices 20 to 23, which the target list below names as
// attack, decay, sustain and release. Runs must not overlap each other or the chain and sequencer
// ranges.
constexpr TKindPlace kKindPlaces[] = {
    {kGain, 7, 10},          {kEnv1Attack, 4, 20},     {kAmpEnv1, 1, 28},       {kEnv1DB, 1, 128},
    {kEnv1ScaleBy, 1, 119},  {kEnv1ScaleTo, 1, 122},   {kEnv2Attack, 4, 24},    {kAmpEnv2, 1, 29},
    {kEnv2DB, 1, 129},       {kEnv2ScaleBy, 1, 120},   {kEnv2ScaleTo, 1, 123},  {kEnv2Delay, 1, 121},
    {kFilter1, 10, 62},      {kFilter1Page2, 10, 145}, {kFilter2, 10, 72},      {kFilter2Page2, 10, 155},
    {kLfo1, 4, 82},          {kLfo1 + 4, 4, 86},       {kLfo1 + 8, 4, 90},      {kLfoExtras, 5, 130},
    {kLfoExtras + 5, 5, 135}, {kLfoExtras + 10, 5, 140}, {kShapeOn, 4, 94},     {kRShapeAmount, 4, 165},
    {kPmMethod, 1, 98},      {kMatrixRowsOn, 67, 169}, {kEnv1Speed, 2, 666},    {kKeyVol, 3, 715},
    {kHold2, 7, 720},        {kSoftPedal, 1, 727},
};
// The effect chain is split into three ranges because other parameters sit between them: 374 to
// 665, then 690 to 712, then from 718 on.
constexpr int32_t kChain = 374, kChainMiddle = 690, kChainLastPair = 718, kSeq = 236, kSeqExtras = 670;
constexpr int32_t kMarp = 760, kSeq64 = 1247;

struct TTarget {
  int16_t Index;
  const char* Name;
};
// The modulation targets in the order the matrix lists them (the two-player
// indices; oscillator 2's are left out with one player).
constexpr TTarget kTargets[] = {
    {11, "Tune"},        {33, "Osc1Pitch"},   {31, "Osc1Pan"},     {30, "Osc1Amt"},      {124, "Osc1Scale"},
    {54, "Osc2Pitch"},   {52, "Osc2Pan"},     {51, "Osc2Amt"},     {126, "Osc2Scale"},   {64, "Flt1-C"},
    {65, "Flt1-Q"},      {66, "F1t1-B"},      {67, "Flt1-Env1"},   {68, "Flt1-Env2"},    {69, "Flt1-LFO1"},
    {70, "Flt1-LFO2"},   {71, "Flt1-LFO3"},   {146, "RFlt1-C"},    {147, "RFlt1-Q"},     {148, "RF1t1-B"},
    {149, "RFlt1-Env1"}, {150, "RFlt1-Env2"}, {151, "RFlt1-LFO1"}, {152, "RFlt1-LFO2"},  {153, "RFlt1-LFO3"},
    {74, "Flt2-C"},      {75, "Flt2-Q"},      {76, "Flt2-B"},      {77, "Flt2-Env1"},    {78, "Flt2-Env2"},
    {79, "Flt2-LFO1"},   {80, "Flt2-LFO2"},   {81, "Flt2-LFO3"},   {156, "RFlt2-C"},     {157, "RFlt2-Q"},
    {158, "RFlt2-B"},    {159, "RFlt2-Env1"}, {160, "RFlt2-Env2"}, {161, "RFlt2-LFO1"},  {162, "RFlt2-LFO2"},
    {163, "RFlt2-LFO3"}, {95, "ShapeA"},      {165, "RShapeA"},    {82, "LFO1-FRQ"},     {84, "LFO1-Amp"},
    {86, "LFO2-Frq"},    {88, "LFO2-Amp"},    {90, "LFO3-Frq"},    {92, "LFO3-Amp"},     {241, "Seq1Gate"},
    {242, "Seq1Lvl"},    {244, "Seq1Pitch"},  {310, "Seq2Gate"},   {311, "Seq2Lvl"},     {313, "Seq2Pitch"},
    {238, "Seq1Len"},    {239, "Seq1LenF"},   {240, "Seq1Swing"},  {245, "Seq1Glide"},   {258, "Seq1GateOn"},
    {256, "Seq1GateOff"}, {255, "Seq1StepLevel"}, {307, "Seq2Len"}, {308, "Seq2LenF"},   {309, "Seq2Swing"},
    {314, "Seq2Glide"},  {327, "Seq2GateOn"}, {325, "Seq2GateOff"}, {324, "Seq2StepLevel"}, {122, "Env1ScaleTo"},
    {666, "Env1Speed"},  {20, "Env1Attack"},  {21, "Env1Decay"},   {22, "Env1Sustain"},  {23, "Env1Release"},
    {123, "Env2ScaleTo"}, {667, "Env2Speed"}, {121, "Env2Delay"},  {24, "Env2Attack"},   {25, "Env2Decay"},
    {26, "Env2Sustain"}, {27, "Env2Release"},
};
}  // namespace

TSamplerCore::TSamplerCore(const TLayout& layout) : L(layout) {
  SetParameterCount(L.ParamCount);
  Author = "Tallowmarsh";
  ProgramChangeToPresets = true;
  VoiceFlag1 = 1;  // the voices' filter option
  // UpdateVoice multiplies the oscillator level by this base, so 1.0 leaves the level unchanged
  // until the parameter itself arrives.
  for (TOscSettings& s : Osc) s.VModX = 1.0;
  for (const TTarget& t : kTargets) {
    int32_t i = t.Index;
    // The table is written in two-player indices. With one player the Osc2 entries are dropped,
    // and the entry carrying the two-player Tune index is moved to this layout's own.
    if (L.Oscs == 1) {
      if (std::string(t.Name).starts_with("Osc2")) continue;
      if (i == kTwoPlayerLayout.Tune[0]) i = L.Tune[0];
    }
    AddNamedModTarget(i, t.Name);
  }
}

// Posts still queued for the GUI thread hold a pointer to this object, so they are cancelled
// before it goes. The handler must be built from the same method as in ProcessMidiEvent to match
// them.
TSamplerCore::~TSamplerCore() { CancelPostsOf(MakePostHandler<TSamplerCore, &TSamplerCore::OnNotifyPost>(this)); }

// ---- layout ----------------------------------------------------------------------------------

void TSamplerCore::AssignParamIndices() {
  for (const TKindPlace& p : kKindPlaces) PlaceKinds(p.Kind, p.Count, p.Index);
  // Index 11 is the target listed as Tune, which UpdateVoice adds to the pitch of each oscillator.
  SeqPitchTarget = 11;
  // The flag doubles as a guard: if the chain is already in use, its slot map is kept and not
  // rebuilt.
  if (!UsesEffectChain) {
    UsesEffectChain = true;
    for (int32_t s = 0; s < kChainSlotCount; ++s) {
      // Slot 300, for instance, lies in the middle range and gets 690 + 8 = 698. In the two-player
      // layout the swaps below replace an index with itself.
      int32_t index = s < 292 ? kChain + s : s < 315 ? kChainMiddle + (s - 292) : kChainLastPair + (s - 315);
      // The one-player card keeps its envelope switches where two chain slots would be.
      if (index == L.UseEnv) index = kTwoPlayerLayout.UseEnv;
      else if (index == L.NeverEnv) index = kTwoPlayerLayout.NeverEnv;
      ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(index);
    }
    RegisterShortNames();
  }
  MapSeqKinds(kSeq, kSeqExtras);
  // The sequencer range gets the same treatment as the chain: where the one-player layout keeps
  // its Perc switch on a sequencer index, that sequencer kind moves to the index the two-player
  // layout uses for Perc.
  for (auto& k : SeqKindToIndex)
    if (k == L.Perc[0] && L.Perc[0] != kTwoPlayerLayout.Perc[0]) k = static_cast<int16_t>(kTwoPlayerLayout.Perc[0]);
  Seq64Count = 1;
  MapParamKinds(kMarp, kSeq64);
  BuildParamIndexMap();
}

void TSamplerCore::DeclareParams() {
  TSCSamplerBase::DeclareParams();
  // The pages must exist before BuildSPGuiControls runs at the end of this method, since it finds
  // them by caption.
  if (SPPages.empty()) CreateSPGUIBackground();
  xsp::DeclareVoicesRow(*this, XspParam(kVoices), 16);
  const TParamRow rows[] = {
      {.Index = L.Interp, .Name = "Interp Quality",
       .Description = "Sets the interpolation method used when reading samples", .Kind = TParamKind::Interpolation,
       .Min = 0, .Max = 16, .Default = 0},
      {.Index = L.UseEnv, .Name = "UseInstrEnv",
       .Description = "Specifies to disable the sampler instruments envelope for sustained patches.",
       .Kind = TParamKind::YesNo, .Min = 0, .Max = 1, .Default = 1},
      {.Index = L.NeverEnv, .Name = "NeverUseInstEnv",
       .Description = "Specifies to globally disable instrument envelopes for all programs. Overrides InstrEnv.",
       .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0},
  };
  DeclareParamRows(*this, rows);
  Descriptor(L.NeverEnv).IsGlobal = true;
  for (int32_t n = 0; n < L.Oscs; ++n) {
    const size_t o = static_cast<size_t>(n);
    // The rows below hold bare pointers into these strings, so the strings are named locals that
    // outlive the declaring call. A temporary built inside a row would leave its pointer dangling.
    const std::string bank = L.Oscs == 1 ? "OSC1 Bank" : OscName(n, " Bank", false);
    const std::string patch = OscName(n, " Patch"), perc = OscName(n, " Perc", false);
    const TParamRow selection[] = {
        {.Index = L.Bank[o], .Name = bank.c_str(), .Kind = TParamKind::SamplerBank, .Min = 0, .Max = 127, .Default = 0},
        {.Index = L.Patch[o], .Name = patch.c_str(), .Kind = TParamKind::SamplerProgram, .Min = 0, .Max = 127,
         .Default = 0},
        {.Index = L.Perc[o], .Name = perc.c_str(), .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0},
    };
    DeclareParamRows(*this, selection);
    // The index list is positional: its order has to match the fields that DeclareOscRows expects,
    // and a swap of two entries would still compile.
    xseries::DeclareOscRows(*this, n,
                            {L.Amount[o], L.Pan[o], L.Tune[o], L.Fine[o], L.Env1Gain[o], L.Env2Gain[o], L.AmpLfo[o],
                             L.PitchLfo[o], L.PitchEnv[o], L.AttackStart[o], L.AttackEnd[o], L.AttackTime[o],
                             L.ReleaseEnd[o], L.ReleaseTime[o]});
    const std::string diatonic = OscName(n, " Tune Diatonic", false), scale = OscName(n, "ScaleTune", false);
    const std::string root = OscName(n, "RootKey", false), rootText = OscName(n, " Root Key", false);
    const std::string vmodx = OscName(n, "VModX", false);
    // The defaults are neutral: 100 cents per key around root 60 turns the formula in UpdateVoice
    // into (p - 60) * 1.0 + 60, which is p again.
    const TParamRow tuning[] = {
        {.Index = L.Diatonic[o], .Name = diatonic.c_str(), .Description = xseries::kDiatonicText,
         .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0},
        {.Index = L.Scale[o], .Name = scale.c_str(), .Description = "Scaletune in cents", .Kind = TParamKind::Number,
         .Min = -1200, .Max = 1200, .Default = 100},
        {.Index = L.Root[o], .Name = root.c_str(), .Description = rootText.c_str(), .Kind = TParamKind::Number,
         .Min = 0, .Max = 127, .Default = 60},
        {.Index = L.VModX[o], .Name = vmodx.c_str(), .Description = "Base of VMod apply for osc amp.",
         .Kind = TParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100},
    };
    DeclareParamRows(*this, tuning);
  }
  BuildSPGuiControls();
  ArrangeSPGui();
}

// Brings programs saved by older versions up to date. The checks are cumulative, so a version 4
// program passes through each step below, and their order matters.
void TSamplerCore::UpdateDependentParams(int32_t program, int32_t version) {
  // Opens a gap of forty indices at 720 by moving the later values to 760 and up; the count stops
  // the move at the last parameter. It must come before the resets of 720 to 759 further down,
  // which would otherwise wipe values not yet moved.
  if (version < 19) ShiftParamValues(program, 720, 760, ParamCount() - 760);
  TSCSamplerBase::UpdateDependentParams(program, version);
  // A negative index stands for a parameter the layout does not have, so it is skipped.
  const auto reset = [&](int32_t i) {
    if (i >= 0) ResetParamToDefault(program, i);
  };
  // Older programs stored the root key four higher: a saved 64 becomes 60.
  if (version < 5)
    for (int32_t n = 0; n < L.Oscs; ++n) AddToProgramParam(program, L.Root[static_cast<size_t>(n)], -4);
  if (version < 7) SetProgramParamValue(program, L.Interp, 0);
  if (version < 12) {
    reset(kChainLastPair);
    reset(kChainLastPair + 1);
  }
  if (version < 19) {
    for (int32_t i : {724, 723, 720, 721, 722, 725, 726}) reset(i);
    for (int32_t i = 730; i <= 759; ++i) reset(i);
  }
  if (version < 24) reset(727);
  if (version < 26)
    for (int32_t n = 0; n < L.Oscs; ++n) reset(L.VModX[static_cast<size_t>(n)]);
  // Programs from versions 19 to 26 skip the block above that resets 724, so it is reset here for
  // them too.
  if (version < 27) reset(724);
}

// ---- parameter changes -----------------------------------------------------------------------

TDSPDiatonicTune1* TSamplerCore::Tuner(TDSPSynthVoice& v, int32_t n) {
  // Oscillators count from 0 here but voice slots from 1. The result can be null, and ApplyTuner
  // skips such a voice.
  TDSPSynthVoice::TOscillatorSlot* s = v.Slot(n + 1);
  return s ? &s->Tune : nullptr;
}

// Pushes steps, fine tune, key and diatonic mode to the oscillator's tuner in each voice. Fine
// tune is in cents, so 50 becomes half a semitone.
void TSamplerCore::ApplyTuner(int32_t n) {
  const size_t o = static_cast<size_t>(n);
  const int32_t steps = GetParamInt(L.Tune[o]), fine = GetParamInt(L.Fine[o]), diatonic = GetParamInt(L.Diatonic[o]);
  for (auto& p : Voices) {
    TDSPDiatonicTune1* t = Tuner(static_cast<TDSPSynthVoice&>(*p), n);
    if (!t) continue;
    t->SetSteps(steps);
    t->SetFineTune(fine * 0.01);
    t->SetKey(KeySignature);
    t->SetDiatonic(diatonic);
    // Runs the tuner once on the plain note so its output reflects the new settings at once. The
    // next UpdateVoice replaces this input with the full pitch, glide and modulation included.
    t->Input = p->Note;
    t->ProcessSample();
  }
}

void TSamplerCore::ApplyEnvelopeSwitch() {
  // Two switches make one flag: NeverEnv at 1 turns the instrument envelopes off whatever UseEnv
  // says, and UseEnv at 0 does so by itself. CreateVoice passes the same flag to voices made
  // later.
  InstrEnvelopesOff = GetParamInt(L.NeverEnv) == 1 || GetParamInt(L.UseEnv) == 0;
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i) {
    TDSPSamplerControl* s1 = VoicePlayer(i, 1);
    if (!s1) continue;
    s1->SetIgnoreEnvelopes(InstrEnvelopesOff);
    if (TDSPSamplerControl* s2 = VoicePlayer(i, 2)) s2->SetIgnoreEnvelopes(s1->IgnoreEnvelopes);
  }
}

void TSamplerCore::CtrlChanged(int32_t index) {
  TSCSamplerBase::CtrlChanged(index);
  // Gain parameters are stored in thousandths of the fader's travel, so 1000 is a fader position
  // of 1.0.
  const auto gain = [&](int32_t p) { return FaderToGain(GetParamValue(p) * 0.001); };
  // Without a rate context the times below come out as 0 samples. SetRateContext sends those
  // parameters again once the rate is known.
  const int32_t spm = Context ? Context->SamplesPerMs : 0;
  if (index == L.Interp) {
    const auto q = static_cast<uint8_t>(GetParamInt(index) & 0xff);
    for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
      for (int32_t n = 1; n <= 2; ++n)
        if (TDSPSamplerControl* s = VoicePlayer(i, n)) s->SetInterpolation(q);
    return;
  }
  if (index == L.UseEnv || index == L.NeverEnv) {
    ApplyEnvelopeSwitch();
    return;
  }
  // Looks for the oscillator that owns the index. A match updates its cached setting and returns;
  // otherwise the loop moves on to the next oscillator.
  for (int32_t n = 0; n < L.Oscs; ++n) {
    const size_t o = static_cast<size_t>(n);
    TOscSettings& s = Osc[o];
    if (index == L.Bank[o] || index == L.Patch[o] || index == L.Perc[o]) {
      if (RefreshSwitch) RefreshOscProgram(n);
    } else if (index == L.Amount[o]) {
      s.Gain = gain(index);
      // ProcessAudio reads this flag and leaves the second player unrendered while it is false.
      if (n == 1) Osc2On = RendersPlayer2(s.Gain);
    } else if (index == L.Pan[o]) {
      s.Pan = GetParamInt(index) * kOver127;
    } else if (index == L.Tune[o] || index == L.Fine[o] || index == L.Diatonic[o]) {
      ApplyTuner(n);
    } else if (index == L.Env1Gain[o] || index == L.Env2Gain[o]) {
      s.EnvLevel[index == L.Env1Gain[o] ? 0 : 1] = gain(index);
    } else if (const auto* a = std::find(L.AmpLfo[o].begin(), L.AmpLfo[o].end(), index); a != L.AmpLfo[o].end()) {
      s.AmpLfo[static_cast<size_t>(a - L.AmpLfo[o].begin())] = gain(index);
    } else if (const auto* p = std::find(L.PitchLfo[o].begin(), L.PitchLfo[o].end(), index);
               p != L.PitchLfo[o].end()) {
      s.PitchLfo[static_cast<size_t>(p - L.PitchLfo[o].begin())] = gain(index);
    } else if (index == L.PitchEnv[o][0] || index == L.PitchEnv[o][1]) {
      // The factor turns the setting into semitones: 40 gives 12, reached when the envelope stands
      // 1.0 above its sustain level.
      s.PitchEnv[index == L.PitchEnv[o][0] ? 0 : 1] = GetParamInt(index) * 0.3;
    } else if (index == L.AttackStart[o]) {
      s.AttackStart = GetParamValue(index);
    } else if (index == L.AttackEnd[o]) {
      s.AttackEnd = GetParamValue(index);
    } else if (index == L.AttackTime[o]) {
      // Timecents are logarithmic, with 0 meaning one second. At 48 samples per millisecond that
      // is 48000 samples, and the step is the fraction of the attack covered per sample.
      s.AttackSamples = std::nearbyint(TimecentsToMs(static_cast<float>(GetParamValue(index))) * spm);
      s.AttackStep = SafeReciprocal(s.AttackSamples);
    } else if (index == L.ReleaseEnd[o]) {
      s.ReleaseAmount = GetParamValue(index);
    } else if (index == L.ReleaseTime[o]) {
      s.ReleaseSamples = std::nearbyint(TimecentsToMs(static_cast<float>(GetParamValue(index))) * spm);
      s.ReleaseStep = SafeReciprocal(s.ReleaseSamples);
    } else if (index == L.Scale[o]) {
      // Cents per key become semitones per key: 100 is normal tuning, 50 gives quarter tones and 0
      // plays the same pitch on each key.
      s.Scale = GetParamValue(index) * 0.01;
    } else if (index == L.Root[o]) {
      s.Root = GetParamValue(index);
    } else if (index == L.VModX[o]) {
      s.VModX = GetParamInt(index) * 0.01;
    } else {
      continue;
    }
    return;
  }
}

void TSamplerCore::SetRateContext(TDSPRateContext* given) {
  TSCSamplerBase::SetRateContext(given);
  if (Context && Context->SampleRate > 0) {
    // These bounds limit the note sent to a player, from 1 Hz to 45% of the sample rate. At 48000
    // that is 21600 Hz, which stays below half the rate.
    LowNote = FreqToNote(1.0);
    HighNote = FreqToNote(0.45 * Context->SampleRate);
  }
  // Times in samples follow the rate.
  for (int32_t n = 0; n < L.Oscs; ++n) {
    CtrlChanged(L.AttackTime[static_cast<size_t>(n)]);
    CtrlChanged(L.ReleaseTime[static_cast<size_t>(n)]);
  }
  if (XspParam(kGlide) >= 0) CtrlChanged(XspParam(kGlide));
  if (XspParam(kEnv2Delay) >= 0) CtrlChanged(XspParam(kEnv2Delay));
}

void TSamplerCore::PlayStateChanged() {
  TSCSamplerBase::PlayStateChanged();
  // Sending the diatonic parameter again runs ApplyTuner, which hands the current KeySignature to
  // the tuners.
  for (int32_t n = 0; n < L.Oscs; ++n) CtrlChanged(L.Diatonic[static_cast<size_t>(n)]);
}

void TSamplerCore::TempoChanged() {
  TSCSamplerBase::TempoChanged();
  // A tempo of zero or less falls back to 120, so the song clock gets a positive value.
  SetSongClockTempo(Shared.SongClock, Tempo > 0 ? Tempo : 120.0);
}

void TSamplerCore::RefreshAllParams() {
  TSCSamplerBase::RefreshAllParams();
  ApplyProgram();
}

// ---- selection -------------------------------------------------------------------------------

void TSamplerCore::RefreshOscProgram(int32_t n) {
  // Lets ProcessMidiEvent ask for oscillator 2 on either card; with one player the call does
  // nothing.
  if (n >= L.Oscs) return;
  const size_t o = static_cast<size_t>(n);
  TSelection& s = Selection[o];
  s.Patch = GetParamInt(L.Patch[o]);
  s.Bank = GetParamInt(L.Bank[o]);
  s.Percussion = GetParamValue(L.Perc[o]) > 0;
  s.Changed = true;
  // The base has room for one selection, so oscillator 1's is the one mirrored into its fields.
  if (n == 0) {
    CurrentBank = s.Bank;
    CurrentProgramNumber = s.Patch;
    Percussion = s.Percussion;
  }
  // Before initialisation the selection is only recorded. Its Changed flag stays set until
  // ApplyProgram next runs, at the latest at the start of an audio block.
  if (Initialised()) {
    UpdateVoiceCount();
    ApplyProgram();
  }
}

void TSamplerCore::ReadProgramParams() {
  for (int32_t n = 0; n < L.Oscs; ++n) RefreshOscProgram(n);
}

void TSamplerCore::RefreshBank() {
  {
    TAudioLockGuard lock;
    ReadProgramParams();
  }
  // Called here in any case, because before initialisation RefreshOscProgram stops short of
  // ApplyProgram, which would otherwise make this call.
  ProgramApplied();
}

// Sends each changed selection to that oscillator's player in the existing voices and clears the
// flag. ProcessAudio calls this for each block, so with nothing changed it does little more than
// test the flags.
void TSamplerCore::ApplyProgram() {
  const int32_t id = SamplerBankId();
  // The base asks for every selection again after a bank or engine change.
  if (ProgramChangePending)
    for (TSelection& s : Selection) s.Changed = true;
  bool any = false;
  for (int32_t n = 0; n < L.Oscs; ++n) {
    TSelection& s = Selection[static_cast<size_t>(n)];
    if (!s.Changed) continue;
    s.Changed = false;
    any = true;
    for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i) {
      Voices[static_cast<size_t>(i)]->FirstUpdateDone = false;
      if (TDSPSamplerControl* p = VoicePlayer(i, n + 1)) p->SetPendingProgram(s.Bank, s.Patch, id, s.Percussion);
    }
  }
  ProgramChangePending = false;
  if (any) ProgramApplied();
}

void TSamplerCore::ProgramApplied() {
  TSCSamplerBase::ProgramApplied();
  // Redraw requests by message: this may run on the audio thread.
  for (int32_t n = 0; n < L.Oscs; ++n) {
    RefreshParamControl(L.Patch[static_cast<size_t>(n)], false);
    RefreshParamControl(L.Bank[static_cast<size_t>(n)], false);
  }
}

void TSamplerCore::PassToSamplers(float fraction) {
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    for (int32_t n = 1; n <= L.Oscs; ++n)
      if (TDSPSamplerControl* s = VoicePlayer(i, n)) s->SetPlayPosition(fraction);
}

void TSamplerCore::SetCardEngine(TSamplerEngine* engine) {
  TSCSamplerBase::SetCardEngine(engine);
  TAudioLockGuard lock;
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    if (TDSPSamplerControl* s = VoicePlayer(i, 2)) {
      // The members are copied after the base call, and what is passed on is Engine, not the
      // argument. Only second players are handled here.
      s->Engine = Engine;
      s->PrepareForBanks();
    }
}

std::vector<TDSPSamplerControl*> TSamplerCore::Samplers() {
  std::vector<TDSPSamplerControl*> players;
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    for (int32_t n = 1; n <= 2; ++n)
      if (TDSPSamplerControl* s = VoicePlayer(i, n)) players.push_back(s);
  return players;
}

// Voices count from 0 and players from 1. Null comes back for an index out of range, a voice of
// another type or a missing player, so callers can loop to player 2 on either card and test the
// result.
TDSPSamplerControl* TSamplerCore::VoicePlayer(int32_t i, int32_t n) const {
  if (i < 0 || i >= static_cast<int32_t>(Voices.size())) return nullptr;
  const auto* v = dynamic_cast<const TDSPSamplerVoice1*>(Voices[static_cast<size_t>(i)].get());
  return v ? v->Player(n) : nullptr;
}

void TSamplerCore::ProcessMidiEvent(const TSynthCardEventData& event) {
  if (event.Status != midi::kProgramChange || !ProgramChangeToPresets) {
    TSCSamplerBase::ProcessMidiEvent(event);
    return;
  }
  // The one-player card takes a negative bank as 0; the two-player one ignores the change.
  if (event.Data2 < 0 || (event.Data1 < 0 && L.Oscs > 1)) return;
  {
    TAudioLockGuard lock;
    // While the switch is off, CtrlChanged does not refresh for bank and patch separately. The
    // selection is read once, after both are set, so no player is sent the new bank with the old
    // patch.
    RefreshSwitch = false;
    // Banks wrap at 128, so bank 130 selects bank 2.
    SetParamValue(L.Bank[0], std::max<int32_t>(event.Data1, 0) % 128);
    SetParamValue(L.Patch[0], event.Data2);
    RefreshOscProgram(0);
    RefreshOscProgram(1);
    RefreshSwitch = true;
  }
  // The host hears of it on the GUI thread: this runs on the audio thread.
  const TPostHandler h = MakePostHandler<TSamplerCore, &TSamplerCore::OnNotifyPost>(this);
  // The parameter index travels as a float and OnNotifyPost turns it back into an integer. Indices
  // of this size survive that exactly.
  PostToGui(h, kPostProgramParamSet, nullptr, static_cast<float>(L.Bank[0]), 0);
  PostToGui(h, kPostProgramParamSet, nullptr, static_cast<float>(L.Patch[0]), 0);
  TAudioLockGuard lock;
  UpdateVoiceCount();
  // If RefreshOscProgram has already applied the change, the flags are clear and this normally
  // sends nothing. Before initialisation it is the call that passes the selection on.
  ApplyProgram();
}

void TSamplerCore::OnNotifyPost(const TPostBackRecord* record) {
  if (!record || record->MessageId != kPostProgramParamSet) return;
  const auto index = static_cast<int32_t>(record->Value1);
  Notify(kNotifyParamSet, 0, 0.0, index);
  RefreshParamControl(index, true);
}

std::string TSamplerCore::ParamValueText(int32_t index, double value) const {
  const int32_t v = std::isnan(value) ? 0 : RoundToInt(value);
  for (int32_t n = 0; n < L.Oscs; ++n) {
    const size_t o = static_cast<size_t>(n);
    // Patch numbers show as preset names, looked up in the cached bank and percussion setting of
    // the same oscillator and cut to 20 characters. A NaN value was turned into 0 above.
    if (index == L.Patch[o] && Descriptor(index).Kind == kKindSamplerProgram)
      return PresetText(Selection[o].Bank, v, Selection[o].Percussion).substr(0, 20);
  }
  return TSCSamplerBase::ParamValueText(index, value);
}

// ---- voices ----------------------------------------------------------------------------------

std::unique_ptr<TVoiceBase> TSamplerCore::CreateVoice(int16_t) {
  std::unique_ptr<TDSPSynthVoice> v = MakeVoice();
  v->SetFilterOption(VoiceFlag1);
  // With velocity tracking off, both envelopes run at a fixed gate level of 1.0, whatever the key
  // velocity.
  if (!EnvelopesFollowVelocity)
    for (TDSPEnvelope* e : {static_cast<TDSPEnvelope*>(&v->Env1), static_cast<TDSPEnvelope*>(&v->Env2)}) {
      e->FixedLevel = true;
      e->FixedGateLevel = 1.0f;
    }
  auto& sv = static_cast<TDSPSamplerVoice1&>(*v);
  const auto q = static_cast<uint8_t>(GetParamInt(L.Interp) & 0xff);
  for (int32_t n = 1; n <= 2; ++n) {
    TDSPSamplerControl* p = sv.Player(n);
    if (!p) continue;
    p->AdjustRecord = &VoiceParams;
    p->Engine = Engine ? Engine : CardEngine;
    p->SetInterpolation(q);
    p->SetIgnoreEnvelopes(InstrEnvelopesOff);
    p->PrepareForBanks();
    const TSelection& s = Selection[static_cast<size_t>(n - 1)];
    // A new voice gets the current selection directly. ApplyProgram only reaches voices that exist
    // when it runs, and the Changed flag may already be clear.
    p->SetPendingProgram(s.Bank, s.Patch, SamplerBankId(), s.Percussion);
  }
  return v;
}

// The state is a side base of the voice class, hence the dynamic cast. UpdateVoice and
// ProcessAudio use the result without a test, so each voice from MakeVoice must carry it.
TXSPVoiceState* TSamplerCore::XspState(TVoiceBase& voice) { return dynamic_cast<TXSPVoiceState*>(&voice); }

// Adds the LFO amount to the note. Method 1 counts it in semitones; the others count it in Hz, 164
// per unit, so note 69 with amount 0.5 goes from 440 to 522 Hz. The result is clamped to the given
// bounds, and a non-finite one becomes 60.
double TSamplerCore::PlayerNote(double scaled, double amount, int32_t method, double low, double high) {
  const double note =
      method == 1 ? scaled + amount : FreqToNote(std::max(1.0, NoteToFreq(scaled) + amount * 164.0));
  return std::isfinite(note) ? std::clamp(note, low, high) : 60.0;
}

// Control-rate update of one voice. It must run before the voice's first pass, as it sets the
// levels, pan and player notes that ProcessAudio then uses.
void TSamplerCore::UpdateVoice(TDSPSynthVoice& v) {
  TXSPVoiceState& x = *XspState(v);
  ++x.ModUpdates;
  // A counter of -1 marks a voice that has not been updated yet, so its age does not advance on
  // the first call and the glide starts at its beginning.
  if (x.ControlCounter != -1) v.Age += Context->SamplesPerMs;
  VoiceModulate(v, x);
  // Reads the modulation offset for a parameter; one missing from the layout contributes 0.
  const auto m = [&](int32_t index) { return index >= 0 ? M[static_cast<size_t>(index)] : 0.0; };
  const double L1 = Mod.L[0], L2 = Mod.L[1], L3 = Mod.L[2];
  // Measures the envelope against its sustain level, so its pitch effect fades out as the note
  // settles. With gate level 1 and sustain 0.6, a peak of 1.0 gives 0.4 and the sustain phase
  // gives 0.
  const double d1 = v.Env1.Output - v.Env1.GateLevel * v.Env1.SustainLevel;
  const double d2 = v.Env2.Output - v.Env2.GateLevel * v.Env2.SustainLevel;
  // The glide's note at the voice's age.
  const double age = v.Age, glide = VoiceGlideSamples(v);
  // The precomputed step serves the common glide length. A voice with its own length needs its own
  // reciprocal.
  const double step = glide == GlideSamples ? GlideStep : SafeReciprocal(glide);
  // Moves in a straight line from the old note to the new one: from 48 to 60, halfway through, it
  // gives 54. Once the age reaches the glide length, the note itself is used.
  const double g = glide > age ? v.GlideFrom + age * step * (v.Note - v.GlideFrom) : v.Note;
  for (int32_t n = 0; n < L.Oscs; ++n) {
    const size_t o = static_cast<size_t>(n);
    const TOscSettings& s = Osc[o];
    AmpOut[o] = (m(L.Amount[o]) + s.VModX) * (L1 * s.AmpLfo[0] + L2 * s.AmpLfo[1] + L3 * s.AmpLfo[2] + s.Gain);
    // Pan modulation scales the setting instead of adding to it: 0.5 with an offset of 1.0 reaches
    // 1.0, while a pan of 0 stays hard left.
    RightWeight[o] = std::clamp((1.0 + m(L.Pan[o])) * s.Pan, 0.0, 1.0);
    TDSPDiatonicTune1& t = *Tuner(v, n);
    t.Input = xsp1osc::TXSPOneOscLevel::PitchOffset(s, v) + g + m(L.Tune[o]) + m(11) + TuningTotal;
    t.ProcessSample();
    // Pitch envelopes and bend are added after the tuner, so it does not act on them; glide and
    // tune modulation went in through its input above.
    const double p = d1 * s.PitchEnv[0] + BendSemitones + t.Output + d2 * s.PitchEnv[1];
    // Key 60 is the pivot and lands on the root. With a scale of 0.5 and root 60, a pitch of 72
    // becomes 66.
    const double scaled = (1.0 + m(L.Scale[o])) * s.Scale * (p - 60.0) + s.Root;
    const double amount = L1 * s.PitchLfo[0] + L2 * s.PitchLfo[1] + L3 * s.PitchLfo[2];
    // A negative LFO at a low key makes the sum negative: the player gets at least 1 Hz.
    LastNote[o] = PlayerNote(scaled, amount, PmMethod, LowNote, HighNote);
    if (TDSPSamplerControl* pl = static_cast<TDSPSamplerVoice1&>(v).Player(n + 1)) pl->SetNote(LastNote[o]);
  }
  EndVoiceUpdate(v, x);
}

void TSamplerCore::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  ApplyProgram();
  const int32_t frames = BlockFrames(), spm = Context->SamplesPerMs;
  StartVoiceBlock();
  RunMarp();
  // The first sounding voice overwrites the mix and later ones add to it, so the mix needs no
  // clearing. If none sounds, FinishVoiceBlock is told that nothing was written.
  bool first = true;
  int32_t oldest = -1;
  for (size_t i = 0; i < Voices.size(); ++i) {
    auto& v = static_cast<TDSPSynthVoice&>(*Voices[i]);
    if (v.State == kVoiceFree) continue;
    auto& sv = static_cast<TDSPSamplerVoice1&>(v);
    TXSPVoiceState& x = *XspState(v);
    BlockHasSound = true;
    if (x.ControlCounter == -1) UpdateVoice(v);
    TDSPSamplerControl* p1 = sv.Player(1);
    TDSPSamplerControl* p2 = L.Oscs > 1 && Osc2On ? sv.Player(2) : nullptr;
    // Splits the block into passes of at most one millisecond: 100 frames at 48 per millisecond
    // run as 48, 48 and 4.
    for (int32_t offset = 0; offset < frames; offset += spm) {
      const int32_t pass = std::min(spm, frames - offset);
      if (x.ControlCounter >= spm) UpdateVoice(v);
      x.ControlCounter += pass;
      VoiceRenderEnvelopes(v, x, pass);
      // The players render whole blocks (a card block is a millisecond in the rack).
      if (offset == 0) {
        if (p1) p1->RenderBlock();
        if (p2) p2->RenderBlock();
      }
      const TOscSettings& s1 = Osc[0];
      const TOscSettings& s2 = Osc[1];
      // Player output is interleaved stereo, two values per frame, so the start moves by twice the
      // offset. The voice's own envelope and output buffers start again at 0 for each pass.
      const double* b1 = p1 ? p1->OutputBuffer + 2 * offset : nullptr;
      const double* b2 = p2 ? p2->OutputBuffer + 2 * offset : nullptr;
      const double a1 = AmpOut[0] * PlayerGain, a2 = AmpOut[1] * PlayerGain;
      // Linear pan: the two sides always add up to the full amplitude, and at the centre each gets
      // half.
      const double l1 = a1 * (1.0 - RightWeight[0]), r1 = a1 * RightWeight[0];
      const double l2 = a2 * (1.0 - RightWeight[1]), r2 = a2 * RightWeight[1];
      for (int32_t j = 0; j < pass; ++j) {
        const size_t k = static_cast<size_t>(j);
        const double e1 = x.Env1Buf[k], e2 = x.Env2Buf[k];
        double left = 0, right = 0;
        if (b1) {
          // Both envelopes shape the level, each weighted by its own gain setting, so either can
          // carry the sound alone.
          const double gn = e1 * s1.EnvLevel[0] + e2 * s1.EnvLevel[1];
          left += gn * l1 * b1[2 * j];
          right += gn * r1 * b1[2 * j + 1];
        }
        if (b2) {
          const double gn = e1 * s2.EnvLevel[0] + e2 * s2.EnvLevel[1];
          left += gn * l2 * b2[2 * j];
          right += gn * r2 * b2[2 * j + 1];
        }
        x.OutL[k] = left;
        x.OutR[k] = right;
      }
      VoiceApplyFilters(v, x, pass);
      if (first) VoiceMixSet(v, x, offset, pass);
      else VoiceMixAdd(v, x, offset, pass);
    }
    first = false;
    // Starting from -1 lets the first sounding voice set the mark, and on equal ages the later
    // voice wins.
    if (v.Age >= oldest) {
      OldestVoice = static_cast<int32_t>(i);
      oldest = v.Age;
    }
    // Both envelopes must have finished, since the second can keep the voice audible after the
    // first has ended.
    if (v.Env1.Finished && v.Env2.Finished) EndVoice(v);
  }
  FinishVoiceBlock(!first);
}

// ---- editor data -----------------------------------------------------------------------------

TEffectEditorLayout TSamplerCore::BuildEditorLayout() {
  if (!HasEditor) return StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  return BuildXspEditorLayout(EditorWidth, EditorHeight);
}

void TSamplerCore::CreateSPGUIBackground() {
  TSCSamplerBase::CreateSPGUIBackground();
  // The captions must match the page names used in BuildSPGuiControls exactly, because PageOf
  // compares them as text.
  for (int32_t n = 1; n <= L.Oscs; ++n) PlaceSubPanel("Osc" + std::to_string(n), -1);
  for (const char* c : {"PMod", "AMod", "Pitch Attack", "Pitch Release"}) PlaceSubPanel(c, -1);
}

namespace {
int32_t PageOf(const std::vector<TXSPPage>& pages, const std::string& caption) {
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i].Caption == caption) return static_cast<int32_t>(i);
  return -1;
}
}  // namespace

void TSamplerCore::BuildSPGuiControls() {
  TSCSamplerBase::BuildSPGuiControls();
  for (int32_t n = 0; n < L.Oscs; ++n) {
    const size_t o = static_cast<size_t>(n);
    const std::string page = "Osc" + std::to_string(n + 1);
    const auto place = [&](int32_t param, const std::string& pageName, int32_t kind, int32_t top, int32_t left,
                           const char* caption, int32_t style, uint32_t option) {
      // Parameters missing from a layout have a negative index and get no control.
      if (param < 0) return;
      PlaceSubPanel(pageName, param);
      PlaceControl(Descriptor(param), kind, PageOf(SPPages, pageName), left, top, style, caption, option);
    };
    const auto value = [&](int32_t param, const std::string& pageName, int32_t top, int32_t left, const char* caption) {
      place(param, pageName, 23, top, left, caption, 34, 0);
    };
    place(L.Amount[o], page, 1, 36, 8, "AMT", 0, 1);
    place(L.Pan[o], page, 1, 36, 47, "PAN", 0, 1);
    place(L.Bank[o], page, 25, 4, 36, "Bank", 36, 1);
    place(L.Patch[o], page, 25, 4, 132, "Patch", 36, 1);
    place(L.Perc[o], page, 25, 4, 232, "Perc?", 36, 1);
    place(L.Diatonic[o], page, 24, 26, 118, "Diatonic", 34, 0);
    value(L.Tune[o], page, 41, 118, "Tune");
    value(L.Fine[o], page, 56, 118, "Fine");
    value(L.Scale[o], page, 26, 210, "Scale");
    value(L.Root[o], page, 41, 210, "Key");
    value(L.VModX[o], page, 2, 636, "VMod+");
    // Interpolation and the envelope switches apply to the whole card, so they are placed once, on
    // the first oscillator's page.
    if (n == 0) {
      place(L.Interp, page, 25, 56, 210, "Interp", 34, 0);
      if (ShowEnvelopeSwitches) {
        place(L.UseEnv, page, 25, 4, 328, "Use Instr Env", 36, 0);
        place(L.NeverEnv, page, 25, 4, 448, "Never Instr Env", 36, 0);
      }
    }
    value(L.PitchEnv[o][0], "PMod", 22, 30, "Env1");
    value(L.PitchEnv[o][1], "PMod", 40, 30, "Env2");
    value(L.Env1Gain[o], "AMod", 22, 30, "Env1");
    value(L.Env2Gain[o], "AMod", 40, 30, "Env2");
    for (int32_t l = 0; l < 3; ++l) {
      const char* c = l == 0 ? "Lfo1" : l == 1 ? "Lfo2" : "Lfo3";
      value(L.PitchLfo[o][static_cast<size_t>(l)], "PMod", 4 + 18 * l, 104, c);
      value(L.AmpLfo[o][static_cast<size_t>(l)], "AMod", 4 + 18 * l, 104, c);
    }
    // The order has to match kPitchTimePlaces, which is read by position; note that release time
    // comes before release end.
    const int32_t times[] = {L.AttackStart[o], L.AttackEnd[o], L.AttackTime[o], L.ReleaseTime[o], L.ReleaseEnd[o]};
    for (size_t i = 0; i < std::size(times); ++i) {
      const xseries::TPitchTimePlace& at = xseries::kPitchTimePlaces[i];
      value(times[i], at.Page, at.Top, at.Left, at.Caption);
    }
  }
}

}  // namespace samplerx

namespace InstrSampler22osc {
// Runs the shared core with two players per voice; beyond the layout it sets only texts, the help
// number and the editor height.
TSamplerPlugin2::TSamplerPlugin2() : TSamplerCore(samplerx::kTwoPlayerLayout) {
  DisplayName = "Sampler2x2";
  SecondName = "Sampler2x2";
  Description = "Double osc sampler instrument based synth";
  HelpContext = 1278;
  EditorHeight = 591;
}
}  // namespace InstrSampler22osc

namespace InstrSampler21Osc {
TSCSamplerCard2Base::TSCSamplerCard2Base() : TSamplerCore(samplerx::kOnePlayerLayout) {
  DisplayName = "Sampler2";
  SecondName = "Sampler2";
  Description = "Uses an instrument from the Sampler as an oscillator, with adjustable Filter, LFO and Envelope controls.";
  // ProcessAudio multiplies the player's amplitude by this factor; 4.0 is about 12 dB.
  PlayerGain = 4.0;  // one player through the layer's gains sat some 20 dB below its sample
}
}  // namespace InstrSampler21Osc
