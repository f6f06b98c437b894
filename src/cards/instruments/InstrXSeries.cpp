/*
 * Runs a subtractive synth card whose two sound sources are models owned by each voice, in a tuned
 * or a static layout. Tables map the shared layer's parameter kinds and modulation targets to each
 * layout's indexes, with -1 for what the static one lacks. A parameter change passes through the
 * layer and then into the oscillator settings. UpdateVoice combines those settings with envelopes,
 * LFOs and the matrix into levels, pan and model frequencies, which RenderModels uses to fill the
 * voice's buffers before filtering and mixing. The settings are shared by the voices, but static
 * voices keep copies of some, which must be kept in step.
 */
#include "cards/instruments/InstrXSeries.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/Sorvane.h"
#include "cards/instruments/SubtractiveRows.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

using namespace xsp;

namespace xseries {

const char* const kDiatonicText =
    "To tune diatonically, the key signature you want must be active in the song . Use this for instruments "
    "that can stay in key .";
// Turns a zero-based oscillator number into a one-based name: 0 with " Pan" gives "OSC1 Pan", or
// "Osc1 Pan" when upper is false.
std::string OscName(int32_t n, const char* rest, bool upper) {
  return std::string(upper ? "OSC" : "Osc") + std::to_string(n + 1) + rest;
}

// Declares one oscillator's rows at the indexes given in at. An index of -1 leaves that row out,
// which is how the static layout drops its pitch rows.
void DeclareOscRows(TDSPBasePlugin& card, int32_t n, const TOscRows& at) {
  // Each row below with its index and name set here.
  const auto declare = [&](int32_t p, const std::string& name, TParamRow row) {
    // Also drops indexes past the end, so the parameter count must be set before the rows are
    // declared.
    if (p < 0 || p >= card.ParamCount()) return;
    // The row is a copy, and its name points into the caller's string, which may be a temporary
    // that ends with the declare call.
    row.Name = name.c_str();
    DeclareParamRow(card.Descriptor(p), row);
  };
  // Two scales meet here: the control runs from 0 to controlMax, while the value runs from -1502
  // to 1502. The default is on the value scale, which is why 1000 is valid beside a control
  // maximum of 200.
  const auto fader = [](int32_t def, const char* text, bool random, int32_t controlMax) {
    return TParamRow{.Description = text, .Kind = TParamKind::FaderGain, .Min = 0, .Max = controlMax, .Default = def,
                     .Randomisable = random, .OwnValueRange = true, .ValueMin = -1502.0f, .ValueMax = 1502.0f,
                     .Legacy = kLegacyGainHundredths};
  };
  const auto bend = [](const char* text) {
    return TParamRow{.Description = text, .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36, .Default = 0,
                     .Step = 0.1f};
  };
  // The control works in milliseconds but the value is in timecents, so the default of 100 ms is
  // converted first, to about -3986.
  const auto time = [](int32_t controlMax, const char* text) {
    return TParamRow{.Description = text, .Kind = TParamKind::Timecents, .Min = 1, .Max = controlMax,
                     .Default = RoundMsToTimecents(100.0f), .OwnValueRange = true, .ValueMin = -13160.0f,
                     .ValueMax = 12000.0f, .Legacy = kLegacyMsToTimecents};
  };
  declare(at.Amount, OscName(n, " Amount"), fader(1000, "Oscillator output amplitude", true, 200));
  declare(at.Pan, OscName(n, " Pan"),
          {.Description = "Oscillator Panning", .Kind = TParamKind::Pan127, .Min = 0, .Max = 127, .Default = 64,
           .Randomisable = true});
  declare(at.Tune, OscName(n, " Tune"),
          {.Description = "Number of semi-tones by which to adjust the pitch.", .Kind = TParamKind::TwoDecimals,
           .Min = -36, .Max = 36, .Default = 0});
  declare(at.Fine, OscName(n, " Finetune"),
          {.Description = "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )", .Kind = TParamKind::FineTune,
           .Min = -100, .Max = 100, .Default = 0});
  // A new oscillator starts with its envelope 1 fader at 1000 and its envelope 2 fader at 0.
  declare(at.Env1, OscName(n, "->ENV1"), fader(1000, "Oscillator amplitude to envelope level", false, 200));
  declare(at.Env2, OscName(n, "->ENV2"), fader(0, "Oscillator amplitude to envelope level", false, 200));
  for (size_t l = 0; l < 3; ++l) {
    const std::string lfo = std::to_string(l + 1);
    declare(at.AmpLfo[l], OscName(n, (".AMP->LFO" + lfo).c_str()),
            fader(0, "Amount of LFO to modulate amplitude with.", false, 200));
    declare(at.PitchLfo[l], OscName(n, (" PITCH->LFO" + lfo).c_str()), fader(0, "Modulate pitch with LFO", false, 100));
  }
  for (size_t e = 0; e < 2; ++e)
    declare(at.PitchEnv[e], OscName(n, (" PITCH->ENV" + std::to_string(e + 1)).c_str()),
            {.Description = "Pitch to Envelope - Midi note pitch will arrive at sustain",
             .Kind = TParamKind::Normalised, .Min = 0, .Max = 200, .Default = 0});
  declare(at.AttackStart, OscName(n, ".PATT START"), bend("Pitch adjustment at start of note."));
  declare(at.AttackEnd, OscName(n, ".PATT END"), bend("Pitch Adjustment at end of pitch attack"));
  declare(at.AttackTime, OscName(n, ".PATT TIME"), time(8192, "Length of Pitch Attack in milliseconds"));
  declare(at.ReleaseEnd, OscName(n, ".PREL END"), bend("Adjust pitch by this amount at note release."));
  declare(at.ReleaseTime, OscName(n, ".PREL TIME"), time(1024, "Length of Pitch Release in milliseconds"));
}

namespace {
constexpr double kOver127 = 1.0 / 127.0;

// One matrix target: the parameter it modulates in either layout, and its listed name.
struct TTarget {
  int16_t Tuned, Static;  // index on each framework, -1 none
  const char* Name;
};
// The modulation targets in the order the matrix lists them.
constexpr TTarget kTargets[] = {
    {11, -1, "Tune"},         {47, -1, "Osc1Pitch"},    {19, 18, "Osc1Pan"},      {17, 16, "Osc1Amt"},
    {119, 97, "Osc1Scale"},   {48, -1, "Osc2Pitch"},    {20, 19, "Osc2Pan"},      {18, 17, "Osc2Amt"},
    {121, 99, "Osc2Scale"},   {59, 58, "Flt1-C"},       {60, 59, "Flt1-Q"},       {61, 60, "F1t1-B"},
    {65, 64, "Flt1-Env1"},    {66, 65, "Flt1-Env2"},    {62, 61, "Flt1-LFO1"},    {63, 62, "Flt1-LFO2"},
    {64, 63, "Flt1-LFO3"},    {139, 117, "RFlt1-C"},    {140, 118, "RFlt1-Q"},    {141, 119, "RF1t1-B"},
    {142, 120, "RFlt1-Env1"}, {143, 121, "RFlt1-Env2"}, {144, 122, "RFlt1-LFO1"}, {145, 123, "RFlt1-LFO2"},
    {146, 124, "RFlt1-LFO3"}, {54, 53, "ShapeA"},       {148, 126, "RShapeA"},    {71, 70, "LFO1-FRQ"},
    {73, 72, "LFO1-Amp"},     {75, 74, "LFO2-Frq"},     {77, 76, "LFO2-Amp"},     {79, 78, "LFO3-Frq"},
    {81, 80, "LFO3-Amp"},     {224, 202, "Seq1Gate"},   {225, 203, "Seq1Lvl"},    {227, 205, "Seq1Pitch"},
    {293, 271, "Seq2Gate"},   {294, 272, "Seq2Lvl"},    {296, 274, "Seq2Pitch"},  {221, 199, "Seq1Len"},
    {222, 200, "Seq1LenF"},   {223, 201, "Seq1Swing"},  {228, 206, "Seq1Glide"},  {241, 219, "Seq1GateOn"},
    {239, 217, "Seq1GateOff"}, {238, 216, "Seq1StepLevel"}, {290, 268, "Seq2Len"}, {291, 269, "Seq2LenF"},
    {292, 270, "Seq2Swing"},  {297, 275, "Seq2Glide"},  {310, 288, "Seq2GateOn"}, {308, 286, "Seq2GateOff"},
    {307, 285, "Seq2StepLevel"}, {117, 95, "Env1ScaleTo"}, {649, 627, "Env1Speed"}, {21, 20, "Env1Attack"},
    {22, 21, "Env1Decay"},    {23, 22, "Env1Sustain"},  {24, 23, "Env1Release"},  {118, 96, "Env2ScaleTo"},
    {650, 628, "Env2Speed"},  {116, 94, "Env2Delay"},   {25, 24, "Env2Attack"},   {26, 25, "Env2Decay"},
    {27, 26, "Env2Sustain"},  {28, 27, "Env2Release"},
};

// The layer's kinds and where each framework keeps them, kind by kind
// (first kind, count, tuned index, static index; -1 unmapped).
struct TKindPlace {
  // Count consecutive kinds, from Kind on, take consecutive indexes from Tuned or Static on.
  int16_t Kind, Count, Tuned, Static;
};
// For example, the four kinds from kEnv1Attack take 21..24 when tuned and 20..23 when static. The
// static index is 1 lower in the early blocks and 22 lower from the envelope scaling on, because
// the pitch parameters are absent. A shift in either layout has to be made both here and in
// kTargets.
constexpr TKindPlace kKindPlaces[] = {
    {kGain, 6, 10, 10},          {kBendRange, 1, 16, -1},  // the static one reads no bend range
    {kEnv1Attack, 4, 21, 20},    {kAmpEnv1, 1, 110, 88},   {kEnv1DB, 1, 112, 90},
    {kEnv1ScaleBy, 1, 114, 92},  {kEnv1ScaleTo, 1, 117, 95}, {kEnv2Attack, 4, 25, 24},
    {kAmpEnv2, 1, 111, 89},      {kEnv2DB, 1, 113, 91},    {kEnv2ScaleBy, 1, 115, 93},
    {kEnv2ScaleTo, 1, 118, 96},  {kEnv2Delay, 1, 116, 94},
    // Filter 1: on, type, cutoff, Q, band; its LFO depths before its envelope depths.
    {kFilter1, 5, 57, 56},       {kFilter1 + kFEnv1, 2, 65, 64}, {kFilter1 + kFLfo1, 3, 62, 61},
    {kFilter1Page2, 10, 138, 116},
    {kLfo1, 4, 71, 70},          {kLfo1 + 4, 4, 75, 74},   {kLfo1 + 8, 4, 79, 78},
    {kLfoExtras, 5, 123, 101},   {kLfoExtras + 5, 5, 128, 106}, {kLfoExtras + 10, 5, 133, 111},
    {kShapeOn, 4, 53, 52},       {kRShapeAmount, 4, 148, 126},
    {kPmMethod, 1, 89, -1},      // the static one has no pitch modulation
    {kMatrixRowsOn, 67, 152, 130},
    {kEnv1Speed, 2, 649, 627},   {kKeyVol, 3, 694, 672},
};
}  // namespace

// The layout is stored first because it decides which targets are registered. Targets without an
// index are skipped, so the static card does not offer Tune, Osc1Pitch or Osc2Pitch.
TXSeriesCore::TXSeriesCore(const TLayout& layout) : L(layout) {
  Oscs = 2;
  FilterOption = 1;
  for (const TTarget& t : kTargets) {
    const int32_t i = L.Static ? t.Static : t.Tuned;
    if (i >= 0) AddNamedModTarget(i, t.Name);
  }
}

TXSeriesCore::~TXSeriesCore() = default;

// ---- layout ----------------------------------------------------------------------------------

void TXSeriesCore::AssignParamIndices() {
  // Unmapped kinds are skipped rather than placed at -1; code that looks one up must test for a
  // negative index, as SetRateContext does.
  for (const TKindPlace& p : kKindPlaces) {
    const int32_t at = L.Static ? p.Static : p.Tuned;
    if (at >= 0) PlaceKinds(p.Kind, p.Count, at);
  }
  // 11 is the index of the "Tune" target, which the static layout does not have.
  SeqPitchTarget = L.Static ? -1 : 11;
  sorvane::MapSubtractiveChain(*this, L.Chain, L.ChainLastPair);
  MapSeqKinds(L.Seq, L.SeqExtras);
  // Comes last so that the map covers the placements above.
  BuildParamIndexMap();
}

bool TXSeriesCore::DeclareCardParams() {
  // The pages exist before any control is placed on them (layout data).
  if (SPPages.empty()) CreateSPGUIBackground();
  // The layer's voice count starts at twelve here.
  DeclareVoicesRow(*this, XspParam(kVoices), 12);
  for (int32_t n = 0; n < 2; ++n) {
    const bool t = !L.Static;
    // Pitch parameters alternate between the oscillators: with step 2, the third LFO depth of
    // oscillator 2 is at first + 1 + 4. The amplitude LFO depths below are laid out differently,
    // three in a row per oscillator. Static gives -1, which DeclareOscRows skips.
    const auto pitch = [&](int32_t first, int32_t i, int32_t step) { return t ? first + n + step * i : -1; };
    DeclareOscRows(*this, n,
                   {L.Amount + n, L.Pan + n, L.Tune + n, L.Fine + n, L.EnvGain + n, L.EnvGain + 2 + n,
                    {L.AmpLfo + 3 * n, L.AmpLfo + 3 * n + 1, L.AmpLfo + 3 * n + 2},
                    {pitch(L.PitchLfo, 0, 2), pitch(L.PitchLfo, 1, 2), pitch(L.PitchLfo, 2, 2)},
                    {pitch(L.PitchEnv, 0, 2), pitch(L.PitchEnv, 1, 2)},
                    pitch(L.AttackStart, 0, 0), pitch(L.AttackEnd, 0, 0), pitch(L.AttackTime, 0, 0),
                    pitch(L.ReleaseEnd, 0, 0), pitch(L.ReleaseTime, 0, 0)});
    for (int32_t i = 0; i < 7; ++i) DeclareParamRow(Descriptor(Group(L.Models, n) + i), subtractive::kReservedRow);
    // Held in named strings because the rows below keep only pointers to their characters until
    // DeclareParamRows has run.
    const std::string vibFrq = OscName(n, "VibFrq", false), vibGain = OscName(n, "VibGain", false);
    const TParamRow rows[] = {
        {.Index = Group(L.Vib, n), .Name = vibFrq.c_str(), .Description = "Vibrato Frequency in hertz",
         .Kind = TParamKind::Hertz, .Min = -128, .Max = 60, .Default = n == 0 ? -12 : -10},
        {.Index = Group(L.Vib, n) + 1, .Name = vibGain.c_str(), .Description = "Gain of the vibrato",
         .Kind = TParamKind::PercentOfRange, .Min = 0, .Max = 127, .Default = 0},
        {.Index = L.Diatonic + n, .Name = n == 0 ? "Osc1 Tune Diatonic" : "OSC2 Tune Diatonic",
         .Description = kDiatonicText, .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0},
        {.Index = L.Scale + 2 * n, .Name = n == 0 ? "Osc1ScaleTune" : "OSC2ScaleTune",
         .Description = "Scaletune in cents", .Kind = TParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100},
        {.Index = L.Scale + 2 * n + 1, .Name = n == 0 ? "Osc1RootKey" : "OSC2RootKey",
         .Description = n == 0 ? "Osc1 Root Key" : (L.Static ? "OSC2 Root Key" : "Osc2 Root Key"),
         .Kind = TParamKind::Number, .Min = 0, .Max = 127, .Default = 60},
    };
    DeclareParamRows(*this, rows);
  }
  // The controls are built on the descriptors declared above, and the pages are arranged only once
  // the controls are there.
  BuildSPGuiControls();
  ArrangeSPGui();
  return true;
}

void TXSeriesCore::UpdateDependentParams(int32_t program, int32_t version) {
  TSynthCardXSPSynth::UpdateDependentParams(program, version);
  if (version < 5) {
    // Scale + 1 and Scale + 3 are the two root keys. A program older than version 5 has them
    // lowered by 4, so a stored 64 becomes 60.
    AddToProgramParam(program, L.Scale + 1, -4);
    AddToProgramParam(program, L.Scale + 3, -4);
  }
  if (version < 12) {
    // The last chain pair is reset in programs older than version 12, after the layer has done its
    // own upgrade.
    ResetParamToDefault(program, L.ChainLastPair);
    ResetParamToDefault(program, L.ChainLastPair + 1);
  }
}

// ---- parameter changes -----------------------------------------------------------------------

void TXSeriesCore::CtrlChanged(int32_t index) {
  // The level's oscillator block and handler are not this card's.
  TSynthCardXSPSynth::CtrlChanged(index);
  // The layer goes first, then this card's own block; an index that belongs to neither oscillator
  // falls through without effect.
  CardCtrlChanged(index);
}

// Brings the tuner of oscillator n up to date in all voices, sounding or not. It is run once with
// the voice's plain note so that its output matches the new settings at once; on tuned voices
// UpdateVoice later replaces that input with the gliding, modulated note.
void TXSeriesCore::ApplyTuner(int32_t n) {
  const int32_t steps = GetParamInt(L.Tune + n), fine = GetParamInt(L.Fine + n), diatonic = GetParamInt(L.Diatonic + n);
  for (auto& p : Voices) {
    // The cast relies on CreateVoice, which makes only this voice type or the static one derived
    // from it.
    TDSPDiatonicTune1& t = static_cast<TDSPSTK_Voice2&>(*p).Tune(n);
    t.SetSteps(steps);
    // Fine tune is stored in cents, so 50 is passed on as 0.5.
    t.SetFineTune(fine * 0.01);
    t.SetKey(KeySignature);
    t.SetDiatonic(diatonic);
    t.Input = p->Note;
    t.ProcessSample();
  }
}

// Sorts one index into the settings of the oscillator it belongs to. The positions come from the
// layout at run time, so they are compared one by one instead of in a switch.
void TXSeriesCore::CardCtrlChanged(int32_t index) {
  const auto gain = [&](int32_t p) { return FaderToGain(GetParamValue(p) * 0.001); };
  // Without a rate context this is 0 and the pitch times come out as 0 samples; SetRateContext
  // works them out again later.
  const int32_t spm = Context ? Context->SamplesPerMs : 0;
  for (int32_t n = 0; n < 2; ++n) {
    TOscSettings& s = Osc[static_cast<size_t>(n)];
    const size_t o = static_cast<size_t>(n);
    if (index == L.Amount + n) {
      ModelGain[o] = gain(index);
    } else if (index == L.Pan + n) {
      s.Pan = GetParamValue(index) / 127.0;
      // Sets the weight at once for rendering; UpdateVoice later derives it again from s.Pan with
      // modulation. The middle position 64 gives about 0.504.
      RightWeight[o] = GetParamInt(index) * kOver127;
    } else if (index == L.Tune + n || index == L.Fine + n || index == L.Diatonic + n) {
      ApplyTuner(n);
    } else if (index == L.EnvGain + n || index == L.EnvGain + 2 + n) {
      // The envelope gains are grouped by envelope, not by oscillator: both oscillators' envelope
      // 1 gains come first, then both for envelope 2.
      s.EnvLevel[index == L.EnvGain + n ? 0 : 1] = gain(index);
    } else if (index >= L.AmpLfo + 3 * n && index < L.AmpLfo + 3 * n + 3) {
      s.AmpLfo[static_cast<size_t>(index - L.AmpLfo - 3 * n)] = gain(index);
    } else if (index == L.Scale + 2 * n) {
      // Cents per key become semitones per key, so the default of 100 gives 1.0.
      s.Scale = GetParamValue(index) * 0.01;
      // Static voices track the keyboard from their own copies, so existing voices are updated
      // here and new ones are filled in by CreateVoice.
      if (L.Static)
        for (auto& p : Voices) static_cast<TDSPSTK_Voice2Static&>(*p).KeyTracking[o] = static_cast<float>(s.Scale);
    } else if (index == L.Scale + 2 * n + 1) {
      s.Root = GetParamValue(index);
      if (L.Static)
        for (auto& p : Voices) static_cast<TDSPSTK_Voice2Static&>(*p).CentreNote[o] = static_cast<float>(s.Root);
    } else if (L.Static) {
      // The comparisons below are for pitch parameters the static layout lacks; stopping here
      // keeps their layout positions from being matched against its other indexes.
      continue;
    } else if (index == L.PitchLfo + n || index == L.PitchLfo + n + 2 || index == L.PitchLfo + n + 4) {
      // Undoes the alternating order: index PitchLfo + 3 belongs to oscillator 2, and (3 - 1) / 2
      // = 1 selects LFO 2.
      s.PitchLfo[static_cast<size_t>((index - L.PitchLfo - n) / 2)] = gain(index);
    } else if (index == L.PitchEnv + n || index == L.PitchEnv + n + 2) {
      // Full travel of 200 gives 60 semitones for each unit by which the envelope differs from its
      // sustain level.
      s.PitchEnv[static_cast<size_t>((index - L.PitchEnv - n) / 2)] = GetParamInt(index) * 0.3;
    } else if (index == L.AttackStart + n) {
      s.AttackStart = GetParamValue(index);
    } else if (index == L.AttackEnd + n) {
      s.AttackEnd = GetParamValue(index);
    } else if (index == L.AttackTime + n) {
      // Rounded to whole samples: 100 ms at 48 samples per millisecond is 4800 samples, with a
      // step of 1/4800. A very short time can round to 0, hence the guarded reciprocal.
      s.AttackSamples = std::nearbyint(TimecentsToMs(static_cast<float>(GetParamValue(index))) * spm);
      s.AttackStep = SafeReciprocal(s.AttackSamples);
    } else if (index == L.ReleaseEnd + n) {
      s.ReleaseAmount = GetParamValue(index);
    } else if (index == L.ReleaseTime + n) {
      s.ReleaseSamples = std::nearbyint(TimecentsToMs(static_cast<float>(GetParamValue(index))) * spm);
      s.ReleaseStep = SafeReciprocal(s.ReleaseSamples);
    }
  }
}

// The base call comes first, since the conversions read the sample rate through Context.
void TXSeriesCore::SetRateContext(TDSPRateContext* given) {
  TSynthCardXSPSynth::SetRateContext(given);
  // Times in samples follow the rate.
  if (!L.Static)
    for (int32_t n = 0; n < 2; ++n) {
      // Calls the card's own half of the handler directly, because these indexes concern only the
      // oscillator settings.
      CardCtrlChanged(L.AttackTime + n);
      CardCtrlChanged(L.ReleaseTime + n);
    }
  // Glide and envelope delay are the layer's times, so they go through the full handler. A
  // negative index means the kind is not mapped.
  if (XspParam(kGlide) >= 0) CtrlChanged(XspParam(kGlide));
  if (XspParam(kEnv2Delay) >= 0) CtrlChanged(XspParam(kEnv2Delay));
}

void TXSeriesCore::UpdateTuning() {
  TXSPTwoOscLevel::UpdateTuning();
  // Static voices hold their own pitch offset; for tuned voices UpdateVoice adds TuningTotal to
  // the note instead.
  if (L.Static)
    for (auto& p : Voices) p->PitchOffset = TuningTotal;
}

// ---- voices ----------------------------------------------------------------------------------

std::unique_ptr<TVoiceBase> TXSeriesCore::CreateVoice(int16_t) {
  std::unique_ptr<TDSPSTK_Voice2> v;
  if (L.Static) {
    // A new static voice is given the current tuning, root and scale here, as the parameter
    // handlers reach only voices that already exist.
    auto s = std::make_unique<TDSPSTK_Voice2Static>();
    s->PitchOffset = TuningTotal;
    for (size_t o = 0; o < 2; ++o) {
      s->CentreNote[o] = static_cast<float>(Osc[o].Root);
      s->KeyTracking[o] = static_cast<float>(Osc[o].Scale);
    }
    v = std::move(s);
  } else {
    v = std::make_unique<TDSPSTK_Voice2>();
  }
  v->SetFilterOption(FilterOption);
  return v;
}

// Works out the voice's control values. AmpOut, RightWeight and LastFrequency are members of the
// card, not of the voice, so each update overwrites the last voice's values and rendering must use
// them before another voice is updated.
void TXSeriesCore::UpdateVoice(TDSPSynthVoice& voice) {
  auto& v = static_cast<TDSPSTK_Voice2&>(voice);
  // The matrix values in M and the LFO levels in Mod are read only after this call.
  BeginVoiceUpdate(v, v);
  // An index of -1 gives 0, so a factor of 1 + m leaves the value unchanged.
  const auto m = [&](int32_t index) { return index >= 0 ? M[static_cast<size_t>(index)] : 0.0; };
  const double L1 = Mod.L[0], L2 = Mod.L[1], L3 = Mod.L[2];
  for (int32_t n = 0; n < 2; ++n) {
    const TOscSettings& s = Osc[static_cast<size_t>(n)];
    const size_t o = static_cast<size_t>(n);
    // The LFOs are added to the gain before the matrix scales the sum: gain 1 with an LFO
    // contribution of -0.5 and a matrix value of 0.5 gives 1.5 * 0.5 = 0.75.
    AmpOut[o] = (1.0 + m(L.Amount + n)) * (L1 * s.AmpLfo[0] + L2 * s.AmpLfo[1] + L3 * s.AmpLfo[2] + ModelGain[o]);
    // The clamp keeps both channel weights, r and 1 - r, from going negative under strong
    // modulation.
    RightWeight[o] = std::clamp((1.0 + m(L.Pan + n)) * s.Pan, 0.0, 1.0);
  }
  if (!L.Static) {
    // Measured from the gated sustain level, so the envelope's pitch effect is zero while the note
    // sustains. With gate 1, sustain 0.6 and a peak of 1, the difference is 0.4, or 24 semitones
    // at a depth of 60.
    const double d1 = v.Env1.Output - v.Env1.GateLevel * v.Env1.SustainLevel;
    const double d2 = v.Env2.Output - v.Env2.GateLevel * v.Env2.SustainLevel;
    const double g = GlideNote(v);
    const std::array<float, 10>& K = ControllerModOffsets;
    for (int32_t n = 0; n < 2; ++n) {
      const TOscSettings& s = Osc[static_cast<size_t>(n)];
      TDSPDiatonicTune1& t = v.Tune(n);
      // m(11) is the common Tune target and moves both oscillators, while m(L.Tune + n) moves one.
      t.Input = PitchOffset(s, v) + g + m(L.Tune + n) + m(11) + TuningTotal;
      t.ProcessSample();
      // Bend and envelope pitch are added after the tuner, so it does not see them.
      const double p = BendSemitones + t.Output + d1 * s.PitchEnv[0] + d2 * s.PitchEnv[1];
      // Keys are scaled around 60 and the result is placed around the root: scale 1 and root 60
      // change nothing, while scale 0.5 turns 72 into 66.
      const double scaled = (1.0 + m(L.Scale + 2 * n)) * s.Scale * (p - 60.0) + s.Root;
      const double ka = n == 0 ? K[0] : K[2], kb = n == 0 ? K[1] : K[3];
      // Controller offsets add to the depths of LFO 1 and 2 alone, with a separate pair for each
      // oscillator. The sum counts as semitones when PmMethod is 1, otherwise as a shift of 164 Hz
      // per unit.
      const double amount = L1 * (ka + s.PitchLfo[0]) + L2 * (kb + s.PitchLfo[1]) + L3 * s.PitchLfo[2];
      // Both forms can leave the audible range (a negative sum, a key
      // scaled far past the keyboard): the models get at least 1 Hz and at
      // most what their lines hold.
      const double hz = PmMethod == 1 ? NoteToFreq(scaled + amount) : NoteToFreq(scaled) + amount * 164.0;
      const double f = ClampModelFrequency(hz, v.Rate());
      LastFrequency[static_cast<size_t>(n)] = f;
      v.TuneModel(n, f);
    }
  }
  EndVoiceUpdate(v, v);
}

// Renders pass samples of both models and mixes them into OutL and OutR. The envelope buffers must
// already be filled for this pass.
void TXSeriesCore::RenderModels(TDSPSTK_Voice2& v, int32_t pass) {
  TDSPSTK_Instrmnt* m1 = v.Model(0);
  // A null second model means silence from oscillator 2 and saves its whole pass.
  TDSPSTK_Instrmnt* m2 = RendersModel2(L.Static, ModelGain[1]) ? v.Model(1) : nullptr;
  const TOscSettings& s1 = Osc[0];
  const TOscSettings& s2 = Osc[1];
  const double r1 = RightWeight[0], r2 = RightWeight[1];
  // Each model's pass on its own first (no model reads the other or the
  // envelopes), into the output buffers, then the mix over them in place: a
  // tight loop per model, and a mix loop free of calls.
  // A model driven past its range must not poison the filters and the mix.
  const auto run = [pass](TDSPSTK_Instrmnt* m, double* y) {
    // A missing model leaves its buffer unwritten, so the mix loop tests the pointers again and
    // does not read old samples.
    if (!m) return;
    for (int32_t j = 0; j < pass; ++j) {
      m->ProcessSample();
      y[j] = std::isfinite(m->Output) ? m->Output : 0.0;
    }
  };
  // OutL and OutR serve as scratch space for the two mono signals until the mix loop replaces them
  // with left and right.
  double* const y1 = v.OutL.data();
  double* const y2 = v.OutR.data();
  run(m1, y1);
  run(m2, y2);
  for (int32_t j = 0; j < pass; ++j) {
    const size_t i = static_cast<size_t>(j);
    const double e1 = v.Env1Buf[i], e2 = v.Env2Buf[i];
    // Both a and b must be finished before either output is written, because y1 and y2 are those
    // same buffers.
    const double a = (e1 * s1.EnvLevel[0] + e2 * s1.EnvLevel[1]) * AmpOut[0] * (m1 ? y1[j] : 0.0);
    const double b = m2 ? (e1 * s2.EnvLevel[0] + e2 * s2.EnvLevel[1]) * AmpOut[1] * y2[j] : 0.0;
    // The pan is linear: the two weights of an oscillator add up to 1, so the middle gives each
    // side about half.
    v.OutL[i] = a * (1.0 - r1) + b * (1.0 - r2);
    v.OutR[i] = a * r1 + b * r2;
  }
}

// Renders one block: the voice count is settled first, then each busy voice runs its passes of
// models, filters and mix, and the block is closed once with a flag telling whether anything was
// rendered.
void TXSeriesCore::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  StartVoiceBlock();
  bool first = true;
  int32_t oldest = -1;
  for (auto& p : Voices) {
    auto& v = static_cast<TDSPSTK_Voice2&>(*p);
    if (v.State == kVoiceFree) continue;
    BlockHasSound = true;
    RenderVoicePasses(v, v, [&](int32_t offset, int32_t pass) {
      RenderModels(v, pass);
      VoiceApplyFilters(v, v, pass);
      if (first) VoiceMixSet(v, v, offset, pass);
      else VoiceMixAdd(v, v, offset, pass);
      first = false;
    });
    if (v.Age >= oldest) oldest = v.Age;
    // Checked after rendering, so the tail of the envelopes is still in this block. Both envelopes
    // must be done, since either can feed an oscillator; the models are released before the voice
    // is given up.
    if (v.Env1.Finished && v.Env2.Finished) {
      for (auto& m : v.Models)
        if (m) m->NoteOff(0.0);
      EndVoice(v);
    }
  }
  FinishVoiceBlock(!first);
}

// ---- editor data -----------------------------------------------------------------------------

int32_t TXSeriesCore::PageIndex(const std::string& caption) const {
  for (size_t i = 0; i < SPPages.size(); ++i)
    if (SPPages[i].Caption == caption) return static_cast<int32_t>(i);
  return -1;
}

void TXSeriesCore::CreateSPGUIBackground() { TXSPTwoOscLevel::CreateSPGUIBackground(); }

// The pitch pages are hidden, not removed, because controls refer to pages by position and
// removing one would shift the rest.
void TXSeriesCore::ArrangeSPGui() {
  TSynthCardXSPSynth::ArrangeSPGui();
  if (!L.Static) return;
  for (TXSPPage& p : SPPages)
    if (p.Caption == "PMod" || p.Caption == "Pitch Attack" || p.Caption == "Pitch Release") p.Visible = false;
}

void TXSeriesCore::BuildSPGuiControls() {
  TSynthCardXSPSynth::BuildSPGuiControls();
  const bool t = !L.Static;
  for (int32_t n = 0; n < 2; ++n) {
    const std::string page = "Osc" + std::to_string(n + 1);
    const int32_t pi = PageIndex(page), am = PageIndex("AMod"), pm = PageIndex("PMod");
    const int32_t pa = PageIndex("Pitch Attack"), pr = PageIndex("Pitch Release");
    // Note the order: top comes before left here, but PlaceControl takes left first. Kinds 1 and
    // 34 pass 1 as its last argument, the others 0.
    const auto place = [&](int32_t param, const std::string& pageName, int32_t pageIndex, int32_t kind, int32_t top,
                           int32_t left, const char* caption) {
      PlaceSubPanel(pageName, param);
      PlaceControl(Descriptor(param), kind, pageIndex, left, top, 0, caption, kind == 1 || kind == 34 ? 1 : 0);
    };
    // The tuned card uses tighter columns than the static one throughout this page.
    place(L.Amount + n, page, pi, 1, 36, t ? 2 : 8, "AMT");
    place(L.Pan + n, page, pi, 1, 36, t ? 33 : 47, "PAN");
    const int32_t col = t ? 94 : 128;
    place(L.Diatonic + n, page, pi, 24, 4, col, t ? "Diat" : "Diatonic");
    place(L.Tune + n, page, pi, 23, 19, col, "Tune");
    place(L.Fine + n, page, pi, 23, 34, col, "Fine");
    place(L.Scale + 2 * n, page, pi, 23, 49, col, "Scale");
    place(L.Scale + 2 * n + 1, page, pi, 23, 64, col, t ? "Key" : "RootKey");
    place(L.EnvGain + n, "AMod", am, 23, 22, 17, "E1");
    place(L.EnvGain + 2 + n, "AMod", am, 23, 40, 17, "E2");
    for (int32_t l = 0; l < 3; ++l)
      place(L.AmpLfo + 3 * n + l, "AMod", am, 23, 4 + 18 * l, 94, ("Lfo" + std::to_string(l + 1)).c_str());
    // The controls below stand on the pitch pages, which the static card does not show.
    if (!t) continue;
    place(L.PitchEnv + n, "PMod", pm, 23, 22, 17, "E1");
    place(L.PitchEnv + n + 2, "PMod", pm, 23, 40, 17, "E2");
    for (int32_t l = 0; l < 3; ++l)
      place(L.PitchLfo + n + 2 * l, "PMod", pm, 23, 4 + 18 * l, 94, ("Lfo" + std::to_string(l + 1)).c_str());
    // This order must match kPitchTimePlaces entry by entry: three attack values, then release
    // time before release end. The first three go to the attack page, the rest to the release
    // page.
    const int32_t times[] = {L.AttackStart, L.AttackEnd, L.AttackTime, L.ReleaseTime, L.ReleaseEnd};
    for (size_t i = 0; i < std::size(times); ++i) {
      const TPitchTimePlace& at = kPitchTimePlaces[i];
      place(times[i] + n, at.Page, i < 3 ? pa : pr, 23, at.Top, at.Left, at.Caption);
    }
  }
}

}  // namespace xseries

namespace InstrXSeries1 {
// The same layout sets both the index mapping and the parameter count; the two must not be taken
// from different layouts.
TInstrXSeries::TInstrXSeries() : TXSeriesCore(xseries::kTunedLayout) {
  DisplayName = "X";
  SecondName = "X";
  Description = "";
  SetParameterCount(xseries::kTunedLayout.ParamCount);
}
}  // namespace InstrXSeries1

namespace InstrXSeriesStatic1 {
// As for the tuned card, but with the static layout, whose missing pitch parameters turn off the
// tuned branches above.
TInstrXSeriesStatic::TInstrXSeriesStatic() : TXSeriesCore(xseries::kStaticLayout) {
  DisplayName = "XSeries";
  SecondName = "XSeries";
  Description = "";
  SetParameterCount(xseries::kStaticLayout.ParamCount);
}
}  // namespace InstrXSeriesStatic1
