/*
 * Maps the parameters of a synthesizer card with one, two, three or six oscillators to their
 * meaning and carries changed values into card settings and voices. Decode is the hub: it turns an
 * index into a role plus two small numbers, and declaration, texts, editor pages and change
 * handling work from that cell, so the layout is written down once. A change enters at
 * CtrlChanged, which passes it to CardCtrlChanged for the shared range and, when Thin.On is set,
 * to ThinCtrlChanged for the extras behind it. A filter type changed on the real-time thread takes
 * a detour through a pending mask and a post to the GUI thread. CreateVoice and ForEachVoice must
 * pick the same voice type for an oscillator count, since the cast between them is unchecked.
 */
#include "cards/instruments/TemplateLadderCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/GuiPostOnce.h"
#include "cards/instruments/MonoCardSupport.h"
#include "cards/instruments/SubtractiveRows.h"
#include "dsp/envelopes/ADSRRun.h"
#include "dsp/oscillators/ComputedOscillators.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "synthesis/FMIndexLimit.h"
#include "synthesis/PhaseStageLimit.h"

namespace templateladder {

namespace {
// Widened from single precision, so it is a hair below 1/127: a value of 127 gives about
// 0.9999999963, not 1. Sustain, pan and the experimental FM depths carry that tiny difference.
constexpr double kOver127 = static_cast<double>(0.007874015718698502f);  // 1/127 in single precision
constexpr double kCent = static_cast<double>(0.01f);                     // the tuning's 0.01, single precision
constexpr int32_t kFilterTypePost = 23070;

constexpr const char* kDiatonicText =
    "To tune diatonically, the key signature you want must be active in the song . Use this for instruments "
    "that can stay in key .";
constexpr const char* kCurveText =
    "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use "
    "DBLog for more natural sounding instrument.";

}  // namespace

TTemplateSynthCore::TTemplateSynthCore() = default;

// A queued filter type post holds a pointer to this card, so it is withdrawn before the members
// go. The handler built here has to match the one CardCtrlChanged posts, or the post would outlive
// the card.
TTemplateSynthCore::~TTemplateSynthCore() {
  CancelPostsOf(MakePostHandler<TTemplateSynthCore, &TTemplateSynthCore::OnFilterTypePost>(this));
}

// ---- layout ---------------------------------------------------------------------------------

TRoleCell TTemplateSynthCore::Decode(int32_t index) const {
  // Each step below tests one block and then subtracts its length, so i is the offset within the
  // block being tested. The order and the lengths are the stored parameter layout: changing one
  // block moves the meaning of every index after it.
  const int32_t N = Oscs;
  // Builds the result cell. The two numbers are zero-based and narrowed to int8_t; for an
  // oscillator role the first is the oscillator.
  const auto c = [](TRole r, int32_t a = 0, int32_t b = 0) {
    return TRoleCell{r, static_cast<int8_t>(a), static_cast<int8_t>(b)};
  };
  int32_t i = index - FirstIndex;
  // An index before the card's own range yields the empty cell, whose role is None.
  if (i < 0) return {};
  static constexpr TRole kCard[] = {TRole::Gain,   TRole::Tune,  TRole::Fine,     TRole::FirstEnv,
                                    TRole::Voices, TRole::Glide, TRole::BendRange};
  if (i < 7) return c(kCard[i]);
  i -= 7;
  static constexpr TRole kEnv[] = {TRole::EnvAttack, TRole::EnvDecay, TRole::EnvSustain, TRole::EnvRelease};
  // Two envelopes of four values, stored envelope by envelope: offset 6 gives 6 % 4 = 2 and 6 / 4
  // = 1, the sustain of envelope 2.
  if (i < 8) return c(kEnv[i % 4], i / 4);
  i -= 8;
  static constexpr TRole kOsc[] = {TRole::OscAmount, TRole::OscPan,  TRole::OscWave,
                                   TRole::OscTune,   TRole::OscFine, TRole::OscDiatonic};
  // Stored by role first, then by oscillator, so the same setting of neighbouring oscillators sits
  // side by side. With N = 2, offset 3 gives role 3 / 2 = 1 and oscillator 3 % 2 = 1: the pan of
  // oscillator 2.
  if (i < 6 * N) return c(kOsc[i / N], i % N);
  i -= 6 * N;
  // Two filters of ten values: five basic ones, two envelope depths and three LFO depths. Offset
  // 18 gives filter 1 and k = 8, so the cell is CutoffLfo with numbers 1 and 1: filter 2, LFO 2.
  if (i < 20) {
    const int32_t f = i / 10, k = i % 10;
    static constexpr TRole kFilter[] = {TRole::FilterOn, TRole::FilterType, TRole::Cutoff, TRole::Q, TRole::Bandwidth};
    if (k < 5) return c(kFilter[k], f);
    if (k < 7) return c(TRole::CutoffEnv, f, k - 5);
    return c(TRole::CutoffLfo, f, k - 7);
  }
  i -= 20;
  static constexpr TRole kLfo[] = {TRole::LfoFrequency, TRole::LfoWave, TRole::LfoAmp, TRole::LfoReset};
  // Three LFOs of four values, stored LFO by LFO.
  if (i < 12) return c(kLfo[i % 4], i / 4);
  i -= 12;
  static constexpr TRole kShape[] = {TRole::Shape, TRole::ShapeAmount, TRole::ShapeType, TRole::ShapeRoute,
                                     TRole::ModType};
  if (i < 5) return c(kShape[i]);
  i -= 5;
  // Runs through the oscillators for LFO 1, then for LFO 2 and LFO 3. With N = 3, offset 5 is
  // oscillator 3 (5 % 3 = 2) and LFO 2 (5 / 3 = 1).
  if (i < 3 * N) return c(TRole::PitchLfo, i % N, i / N);
  i -= 3 * N;
  if (i < 2 * N) return c(TRole::PitchEnv, i % N, i / N);
  i -= 2 * N;
  static constexpr TRole kTimes[] = {TRole::AttackStart, TRole::AttackEnd, TRole::AttackTime, TRole::ReleaseEnd,
                                     TRole::ReleaseTime};
  // Five blocks of N: the start, end and time of the pitch attack, then the end and time of the
  // release.
  if (i < 5 * N) return c(kTimes[i / N], i % N);
  i -= 5 * N;
  // Stored the other way round from the pitch depths: an oscillator's three LFO depths lie
  // together, so the divisor is 3 and not N. Offset 5 is oscillator 2 (5 / 3 = 1) and LFO 3 (5 % 3
  // = 2).
  if (i < 3 * N) return c(TRole::AmpLfo, i / 3, i % 3);
  i -= 3 * N;
  if (i < 2 * N) return c(TRole::OscEnv, i % N, i / N);
  i -= 2 * N;
  // Past the shared blocks come the card's extras, whose meaning depends on which variant flag in
  // Thin is set. Beyond their count the cell is empty.
  if (i >= ExtraParams()) return {};
  if (Thin.AlternativeFm) {
    if (i < 2) return c(TRole::AmpEnv, i);
    // Six amounts, alternating between the two modulators: offset 5 gives modulator 2 (3 % 2 = 1)
    // and second number 1 (3 / 2 = 1).
    if (i < 8) return c(TRole::AltAmount, (i - 2) % 2, (i - 2) / 2);
    if (i < 20) {
      // Twelve depths in four blocks of three: envelope 1 then envelope 2 for modulator 1, and the
      // same for modulator 2. Offset 15 is block 7 / 3 = 2, an even block, so it is AltEnv1 of
      // modulator 2 with second number 7 % 3 = 1.
      const int32_t block = (i - 8) / 3;
      return c(block % 2 == 0 ? TRole::AltEnv1 : TRole::AltEnv2, block / 2, (i - 8) % 3);
    }
    if (i < 26) return c(TRole::AltLfo, (i - 20) % 2, (i - 20) / 2);
    if (i < 28) return c(TRole::AltAbs, i - 26);
    if (i < 30) return c(TRole::AltLfoAbs, i - 28);
    if (i == 30) return c(TRole::MaxPhase);
    if (i == 31) return c(TRole::PhaseDiff);
    return c(TRole::EnvCurve, i - 32);
  }
  if (Thin.ExperimentalFm) {
    // The experimental card has one route, then three modulators' depths, envelope 1 shares and
    // envelope 2 shares, followed by the two amplitude depths and the curve switches.
    if (i == 0) return c(TRole::FmRoute);
    if (i < 4) return c(TRole::FmDepth, i - 1);
    if (i < 7) return c(TRole::FmEnv1, i - 4);
    if (i < 10) return c(TRole::FmEnv2, i - 7);
    if (i < 12) return c(TRole::AmpEnv, i - 10);
    return c(TRole::EnvCurve, i - 12);
  }
  if (Thin.Routed) {
    if (i < 2) return c(TRole::AmpEnv, i);
    // A 6 by 6 matrix stored row by row, the first number being the row. Offset 8 gives (1, 0),
    // the cell shown as "OSC2->OSC1".
    if (i < 38) return c(TRole::Route, (i - 2) / 6, (i - 2) % 6);
    return c(TRole::EnvCurve, i - 38);
  }
  if (i < 2) return c(TRole::AmpEnv, i);
  if (i < 4) return c(TRole::EnvCurve, i - 2);
  // What is left of a plain card's extras are places that are kept in the list but shown on no
  // editor page.
  return c(TRole::Reserved, i - 4);
}

// Inverse of Decode, found by decoding from FirstIndex until the cell matches. It therefore
// follows any layout change by itself, at the cost of a scan per call. A cell this card lacks
// gives -1, so callers must ask for roles that exist here.
int32_t TTemplateSynthCore::IndexOf(TRole role, int32_t a, int32_t b) const {
  const TRoleCell want{role, static_cast<int8_t>(a), static_cast<int8_t>(b)};
  const int32_t end = LevelEnd() + ExtraParams();
  for (int32_t i = FirstIndex; i < end; ++i)
    if (Decode(i) == want) return i;
  return -1;
}

namespace {

// ---- the rows by role ---------------------------------------------------------------------
// In a name or a text '#' stands for the cell's first number (A + 1), '@' for
// its second (B + 1). What differs by rung is set in Describe.
struct TRoleRow {
  TRole Role;
  TParamRow Row;
};

constexpr const char* kModEnvText = "Amount of envelope to apply to modulator";

// The plain row for each role, as the shared starting point; Describe adjusts some defaults, names
// and kinds afterwards. The ranges are raw integers, and the factors in CardCtrlChanged and
// ThinCtrlChanged assume them, so a new range here changes what reaches the sound. Rows borrowed
// from kFilterRows have no '#', so both filters show the same names for them.
constexpr TRoleRow kRoleRows[] = {
    {TRole::Gain, {.Name = "Gain", .Description = "Master Gain", .Kind = TParamKind::Number, .Min = 0, .Max = 1000,
                   .Default = 36}},
    {TRole::Tune, {.Name = "Tune", .Description = subtractive::kTuneText, .Kind = TParamKind::TwoDecimals, .Min = -36,
                   .Max = 36}},
    {TRole::Fine, {.Name = "Fine", .Description = subtractive::kFineText, .Kind = TParamKind::FineTune, .Min = -100,
                   .Max = 100}},
    {TRole::FirstEnv, {.Name = "Use note first envelope", .Kind = TParamKind::OnOff, .Min = 0, .Max = 1}},
    {TRole::Voices, {.Name = "Voices", .Description = "Number of voices", .Kind = TParamKind::Number, .Min = 1,
                     .Max = 12, .Default = 3}},
    {TRole::Glide, {.Name = "Glide Time", .Description = "Pitch glide in milliseconds from start of note .",
                    .Kind = TParamKind::Milliseconds, .Min = 0, .Max = 800, .Default = 100}},
    {TRole::BendRange, {.Name = "Pitchbend Range", .Description = "Pitchbend Range in semi-tones. Half up, half down",
                        .Kind = TParamKind::CoarseTune, .Min = 1, .Max = 36, .Default = 2}},
    {TRole::EnvAttack, {.Name = "ENV# Attack", .Description = "Envelope attack time", .Kind = TParamKind::Number,
                        .Min = 0, .Max = 8096, .Default = 1}},
    {TRole::EnvDecay, {.Name = "ENV# Decay", .Description = "Envelope decay time", .Kind = TParamKind::Number,
                       .Min = 0, .Max = 8096, .Default = 256}},
    {TRole::EnvSustain, {.Name = "ENV# Sustain", .Description = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.",
                         .Kind = TParamKind::Number, .Min = 0, .Max = 127, .Default = 110}},
    {TRole::EnvRelease, {.Name = "ENV# Release", .Description = "Envelope release time", .Kind = TParamKind::Number,
                         .Min = 0, .Max = 8096, .Default = 512}},
    {TRole::OscAmount, {.Name = "OSC# Amount", .Description = "Oscillator output amplitude",
                        .Kind = TParamKind::PercentOfRange200, .Min = 0, .Max = 200, .Default = 90,
                        .Randomisable = true}},
    {TRole::OscPan, {.Name = "OSC# Pan", .Description = "Oscillator Panning", .Kind = TParamKind::Pan127, .Min = 0,
                     .Max = 127, .Default = 64, .Randomisable = true}},
    {TRole::OscWave, {.Name = "OSC# Waveform", .Description = "Selects which Waveform to generate.",
                      .Kind = TParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomisable = true}},
    {TRole::OscTune, {.Name = "OSC# Tune", .Description = subtractive::kTuneText, .Kind = TParamKind::TwoDecimals,
                      .Min = -36, .Max = 36}},
    {TRole::OscFine, {.Name = "OSC# Finetune", .Description = subtractive::kFineText, .Kind = TParamKind::FineTune,
                      .Min = -100, .Max = 100}},
    {TRole::OscDiatonic, {.Name = "OSC# Tune Diatonic", .Description = kDiatonicText, .Kind = TParamKind::OnOff,
                          .Min = 0, .Max = 1}},
    {TRole::FilterOn, {.Name = "Filter#", .Description = "Turn filter on/off", .Kind = TParamKind::OnOff, .Min = 0,
                       .Max = 1}},
    {TRole::FilterType, subtractive::kFilterRows[1]},
    {TRole::Cutoff, subtractive::kFilterRows[2]},
    {TRole::Q, subtractive::kFilterRows[3]},
    {TRole::Bandwidth, subtractive::kFilterRows[4]},
    {TRole::CutoffEnv, {.Name = "Cutoff->Env@", .Description = "Amount of envelope level to apply to cutoff",
                        .Kind = TParamKind::PercentOfRange200, .Min = 0, .Max = 200}},
    {TRole::CutoffLfo, {.Name = "Cutoff->LFO@", .Description = "Amount of LFO level to add to cutoff",
                        .Kind = TParamKind::PercentOfRange200, .Min = 0, .Max = 200}},
    {TRole::LfoFrequency, {.Name = "LFO# Frequency", .Description = "Frequency of the LFO", .Kind = TParamKind::LfoNote,
                           .Min = -128, .Max = 60, .Default = -14}},
    {TRole::LfoWave, {.Name = "LFO# Waveform", .Description = "Selects which Waveform to generate.",
                      .Kind = TParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6}},
    {TRole::LfoAmp, {.Name = "LFO# Amp", .Description = "Amplitude applied to LFO output",
                     .Kind = TParamKind::PercentOfRange, .Min = 0, .Max = 1000, .Default = 100}},
    {TRole::LfoReset, {.Name = "LFO# Reset", .Description = "Reset phase of LFO# on new note event",
                       .Kind = TParamKind::OnOff, .Min = 0, .Max = 1}},
    {TRole::Shape, {.Name = "Shape", .Description = "Voice independent shaping", .Kind = TParamKind::OnOff, .Min = 0,
                    .Max = 1}},
    {TRole::ShapeAmount, {.Name = "Shape Amt",
                          .Description = "Shape factor . Meaning is variable between different shape functions",
                          .Kind = TParamKind::PercentOfRange, .Min = 0, .Max = 1000, .Default = 500}},
    {TRole::ShapeType, {.Name = "Shape Type",
                        .Description = "Determines the shape function that will be used to shape the signal.",
                        .Kind = TParamKind::ShapeType, .Min = 0, .Max = 50}},
    {TRole::ShapeRoute, {.Name = "Shape Route", .Description = "Apply wave shaping before or after filters",
                         .Kind = TParamKind::FilterPlacement, .Min = 0, .Max = 1}},
    {TRole::ModType, {.Name = "MODTYPE", .Description = "Modulates either pitch or frequency (not linear)",
                      .Kind = TParamKind::FreqOrPitch, .Min = 0, .Max = 1, .Default = 1}},
    {TRole::PitchLfo, {.Name = "OSC# PITCH->LFO@", .Description = "Modulate pitch with LFO",
                       .Kind = TParamKind::Normalised, .Min = 0, .Max = 100}},
    {TRole::PitchEnv, {.Name = "OSC# PITCH->ENV@", .Description = "Pitch to Envelope - Midi note pitch will arrive at sustain",
                       .Kind = TParamKind::Normalised, .Min = 0, .Max = 200}},
    {TRole::AttackStart, {.Name = "OSC#.PATT START", .Description = "Pitch adjustment at start of note.",
                          .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36}},
    {TRole::AttackEnd, {.Name = "OSC#.PATT END", .Description = "Pitch Adjustment at end of pitch attack",
                        .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36}},
    {TRole::AttackTime, {.Name = "OSC#.PATT TIME", .Description = "Length of Pitch Attack in milliseconds",
                         .Kind = TParamKind::Milliseconds, .Min = 1, .Max = 8192, .Default = 100}},
    {TRole::ReleaseEnd, {.Name = "OSC#.PREL END", .Description = "Adjust pitch by this amount at note release.",
                         .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36}},
    {TRole::ReleaseTime, {.Name = "OSC#.PREL TIME", .Description = "Length of Pitch Release in milliseconds",
                          .Kind = TParamKind::Milliseconds, .Min = 1, .Max = 1024, .Default = 100}},
    {TRole::AmpLfo, {.Name = "OSC#.AMP->LFO@", .Description = "Amount of LFO to modulate amplitude with.",
                     .Kind = TParamKind::Normalised, .Min = 0, .Max = 200}},
    {TRole::OscEnv, {.Name = "OSC#->ENV@", .Description = "Oscillator amplitude to envelope level",
                     .Kind = TParamKind::Normalised, .Min = 0, .Max = 200}},
    {TRole::AmpEnv, {.Name = "Amp->Env#", .Description = "Amplitude to Envelope", .Kind = TParamKind::SignedPercentOfMax,
                     .Min = -100, .Max = 100}},
    {TRole::EnvCurve, {.Name = "Env#DB", .Description = kCurveText, .Kind = TParamKind::OnOff, .Min = 0, .Max = 1,
                       .Default = 1}},
    {TRole::Reserved, subtractive::kReservedRow},
    {TRole::Route, {.Name = "OSC#->OSC@", .Description = "Oscillator routing", .Kind = TParamKind::SignedPercentOfMax,
                    .Min = -10000, .Max = 10000}},
};

// The experimental FM card's rows in place of the plain ones.
constexpr TRoleRow kExperimentalFmRows[] = {
    {TRole::Gain, {.Name = "Gain", .Description = "Master gain, useful for faint instruments that need lots of volume.",
                   .Kind = TParamKind::Number, .Min = 0, .Max = 1000, .Default = 100}},
    {TRole::Tune, {.Name = "Tune", .Description = subtractive::kTuneText, .Kind = TParamKind::CoarseTune, .Min = -36,
                   .Max = 36}},
    {TRole::ShapeRoute, {.Name = "Shape Route", .Description = "Apply wave shaping before or after filters",
                         .Kind = TParamKind::Number, .Min = 0, .Max = 1}},
    {TRole::AmpLfo, {.Name = "OSC#.AMP->LFO@", .Description = "Amount of LFO to modulate amplitude with.",
                     .Kind = TParamKind::PercentOfRange200, .Min = 0, .Max = 200}},
    {TRole::FmRoute, {.Name = "FM Route", .Description = "States the order in which the modulators are applied",
                      .Kind = TParamKind::FmAlgorithm, .Min = 0, .Max = 4, .Randomisable = true}},
    {TRole::FmDepth, {.Name = "Mod# Depth", .Description = "Modulator depth", .Kind = TParamKind::SignedPercentOfMax,
                      .Min = -127, .Max = 127, .Default = 64, .Randomisable = true}},
    {TRole::FmEnv1, {.Name = "Mod#->Env1", .Description = kModEnvText, .Kind = TParamKind::SignedPercentOfMax,
                     .Min = -127, .Max = 127, .Randomisable = true}},
    {TRole::FmEnv2, {.Name = "Mod#->Env2", .Description = kModEnvText, .Kind = TParamKind::SignedPercentOfMax,
                     .Min = -127, .Max = 127, .Randomisable = true}},
};

// The alternative FM card's rows in place of the plain ones.
constexpr TRoleRow kAlternativeFmRows[] = {
    {TRole::LfoReset, {.Name = "LFO# Reset", .Description = "Reset phase of LFO on new note",
                       .Kind = TParamKind::OnOff, .Min = 0, .Max = 1}},
    {TRole::PitchLfo, {.Name = "OSC1 PITCH->LFO@", .Description = "Modulate pitch with LFO",
                       .Kind = TParamKind::SignedPercentOfMax, .Min = -100, .Max = 100}},  // oscillator 1's only
    {TRole::AltAmount, {.Name = "Mod#.@Amt", .Description = "Amplitude to apply to modulation waveform",
                        .Kind = TParamKind::Number, .Min = -1000, .Max = 1000, .Default = 75}},
    {TRole::AltEnv1, {.Name = "Mod#.@Env1", .Description = kModEnvText, .Kind = TParamKind::Number, .Min = -128,
                      .Max = 127, .Default = 64}},
    {TRole::AltEnv2, {.Name = "Mod#.@Env2", .Description = kModEnvText, .Kind = TParamKind::Number, .Min = -128,
                      .Max = 127, .Default = 64}},
    {TRole::AltLfo, {.Name = "Mod#LFO@", .Description = "Amount of LFO to apply to modulator",
                     .Kind = TParamKind::Number, .Min = -1000, .Max = 1000}},
    {TRole::AltAbs, {.Name = "Mod#.*Abs", .Description = "Use only absolute values of modulator amplitudes",
                     .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 1}},
    {TRole::AltLfoAbs, {.Name = "Mod#.*LFOAbs", .Description = "Use only absolute values of LFO output",
                        .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 1}},
    {TRole::MaxPhase, {.Name = "MaxPhase", .Description = "Maximum phase - sort of sync adjustment",
                       .Kind = TParamKind::Hundredths, .Min = 100, .Max = 320, .Default = 100}},
    {TRole::PhaseDiff, {.Name = "PhaseDiff", .Description = "Phase Difference - sort of sync adjustment",
                        .Kind = TParamKind::Hundredths, .Min = 100, .Max = 640, .Default = 100}},
};

// Returns a pointer into the table itself, not a copy. Describe relies on that: it compares
// pointers to tell which table a row came from. A role the table lacks gives nullptr, which lets
// the next table be tried.
const TParamRow* FindRoleRow(std::span<const TRoleRow> rows, TRole role) {
  for (const TRoleRow& r : rows)
    if (r.Role == role) return &r.Row;
  return nullptr;
}

// The text with '#' and '@' replaced by n and m.
std::string Numbered(const char* text, int32_t n, int32_t m) {
  // Every '#' and '@' is replaced and there is no escape, so a row text cannot show either
  // character itself. "Mod#.@Amt" with 2 and 3 becomes "Mod2.3Amt".
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '#') out += std::to_string(n);
    else if (*c == '@') out += std::to_string(m);
    else out += *c;
  }
  return out;
}

}  // namespace

// Decodes the index, looks for the role in the variant's table and then in the plain one, fills in
// the numbers and finally applies the differences between rungs. It reads no parameter values, so
// it can run before any are set.
TParamRowWithTexts TTemplateSynthCore::Describe(int32_t index) const {
  const TRoleCell c = Decode(index);
  // Texts count from 1 where cells count from 0.
  const int32_t n = c.A + 1, m = c.B + 1;
  const bool one = LevelNumber == 1, two = LevelNumber == 2;
  const TParamRow* row = nullptr;
  // The alternative card's pitch row has the name "OSC1" written into it, so it serves oscillator
  // 1 alone; the other oscillators fall through to the plain row.
  if (Thin.AlternativeFm && !(c.Role == TRole::PitchLfo && c.A != 0)) row = FindRoleRow(kAlternativeFmRows, c.Role);
  if (!row && Thin.ExperimentalFm) row = FindRoleRow(kExperimentalFmRows, c.Role);
  if (!row) row = FindRoleRow(kRoleRows, c.Role);
  // No row means the index has no role here; the caller gets an empty description.
  if (!row) return {};
  TParamRowWithTexts r{.Row = *row, .Name = Numbered(row->Name, n, m), .Description = Numbered(row->Description, n, m)};
  // A row from a variant table is complete as it stands. Without this return the switch would
  // overwrite its default or kind, for instance the experimental card's gain default of 100 with
  // 36 on a higher rung.
  if (row != FindRoleRow(kRoleRows, c.Role)) return r;  // the FM cards' own rows
  TParamRow& p = r.Row;
  switch (c.Role) {
    case TRole::Gain: p.Default = one ? 100 : 36; break;
    case TRole::FirstEnv:
      if (two) {
        r.Name = "Use 1st Env";
        r.Description =
            "If this is on , then a new note on will take the envelope parameters of the longest note on , "
            "otherwise the default envelope for the note will be used . Nice for glide .";
      } else if (one) {
        r.Name = "Use first note envelope";
      }
      break;
    case TRole::Voices:
      if (two) r.Description = "Number of voices to allocate";
      break;
    // On the two-oscillator rung the second oscillator starts a little to the right (66 of 127)
    // and 4 cents sharp, so the pair does not sound as one.
    case TRole::OscPan: p.Default = two && n == 2 ? 66 : 64; break;
    case TRole::OscFine: p.Default = two && n == 2 ? 4 : 0; break;
    case TRole::OscDiatonic:
      if (n == 1 || two) r.Name = Numbered("Osc# Tune Diatonic", n, m);
      break;
    // The one-oscillator rung shows its modulation depths as percentages.
    case TRole::PitchLfo:
    case TRole::PitchEnv: p.Kind = one ? TParamKind::PercentOfRange : TParamKind::Normalised; break;
    case TRole::OscEnv:
      p.Kind = one ? TParamKind::PercentOfRange : TParamKind::Normalised;
      // By default an oscillator's amplitude takes its full share from envelope 1 and nothing from
      // envelope 2.
      p.Default = m == 1 ? 100 : 0;
      break;
    case TRole::AmpEnv: p.Default = n == 1 ? 100 : 0; break;
    // The chain 2->1, 3->2 ... is what the editor's random button may change.
    case TRole::Route: p.Randomisable = c.B == c.A - 1; break;
    default: break;
  }
  return r;
}

// The rows come before the page placement because the placement works on the descriptors through
// the callback. EditorPages decides the grouping both here and in BuildEditorLayout, so the two
// agree.
void TTemplateSynthCore::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  DeclareCardParams();
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

// Sorts the indexes onto pages by role, keeping index order within a page. The enum values are
// positions in the vector, with the oscillator pages last because their number varies.
std::vector<TParamPage> TTemplateSynthCore::EditorPages() const {
  enum { kMain, kEnv, kFilter, kLfo, kExtra, kFirstOsc };
  std::vector<TParamPage> pages(static_cast<size_t>(kFirstOsc + Oscs));
  pages[kMain].Caption = "Main";
  pages[kEnv].Caption = "Env";
  pages[kFilter].Caption = "Filter";
  pages[kLfo].Caption = "LFO";
  pages[kExtra].Caption = Thin.Routed ? "Routing" : "FM";
  for (int32_t k = 0; k < Oscs; ++k) pages[static_cast<size_t>(kFirstOsc + k)].Caption = "Osc " + std::to_string(k + 1);
  const int32_t end = LevelEnd() + ExtraParams();
  // Stops at the first index that is not a parameter, so a range that reaches past the card's list
  // is cut short.
  for (int32_t i = FirstIndex; i < end && IsParamIndex(i); ++i) {
    const TRoleCell c = Decode(i);
    int32_t page = -1;
    switch (c.Role) {
      case TRole::None:
      case TRole::Reserved: break;
      case TRole::Gain: case TRole::Tune: case TRole::Fine: case TRole::FirstEnv: case TRole::Voices:
      case TRole::Glide: case TRole::BendRange: case TRole::Shape: case TRole::ShapeAmount: case TRole::ShapeType:
      case TRole::ShapeRoute: case TRole::ModType:
        page = kMain;
        break;
      case TRole::EnvAttack: case TRole::EnvDecay: case TRole::EnvSustain: case TRole::EnvRelease:
      case TRole::AmpEnv: case TRole::EnvCurve:
        page = kEnv;
        break;
      case TRole::FilterOn: case TRole::FilterType: case TRole::Cutoff: case TRole::Q: case TRole::Bandwidth:
      case TRole::CutoffEnv: case TRole::CutoffLfo:
        page = kFilter;
        break;
      case TRole::LfoFrequency: case TRole::LfoWave: case TRole::LfoAmp: case TRole::LfoReset: page = kLfo; break;
      case TRole::OscAmount: case TRole::OscPan: case TRole::OscWave: case TRole::OscTune: case TRole::OscFine:
      case TRole::OscDiatonic: case TRole::PitchLfo: case TRole::PitchEnv: case TRole::AttackStart:
      case TRole::AttackEnd: case TRole::AttackTime: case TRole::ReleaseEnd: case TRole::ReleaseTime:
      case TRole::OscEnv: case TRole::AmpLfo:
        page = kFirstOsc + c.A;  // A: the oscillator
        break;
      // Roles not named above, the FM and routing ones, land on the extra page, and so would a
      // newly added role until it gets a case.
      default: page = kExtra; break;
    }
    // A page of -1 marks an empty or reserved cell, which gets no control.
    if (page >= 0 && page < static_cast<int32_t>(pages.size())) pages[static_cast<size_t>(page)].Params.push_back(i);
  }
  // Removing pages shifts the positions the enum stands for, so it must wait until the sorting is
  // done. A plain rung has nothing for its "FM" page and loses it here.
  std::erase_if(pages, [](const TParamPage& p) { return p.Params.empty(); });
  return pages;
}

TEffectEditorLayout TTemplateSynthCore::BuildEditorLayout() { return ParamPagesLayout(*this, GetDisplayName(), EditorPages()); }

// Declares in two passes, the shared range and then the extras, because the routed card clears
// flags in between.
bool TTemplateSynthCore::DeclareCardParams() {
  const auto declare = [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to && IsParamIndex(i); ++i) {
      DeclareParamRow(Descriptor(i), Describe(i).Declared());
    }
  };
  declare(FirstIndex, LevelEnd());
  // The routed card's random button reaches its routing chain only.
  if (Thin.Routed)
    for (int32_t i = 0; i < ParamCount(); ++i)
      if (IsParamIndex(i)) Descriptor(i).Flags = 0;
  // Must follow the clearing above: the routing cells that Describe marks as randomisable are
  // among these extras, and an earlier declaration would have its flags wiped.
  declare(LevelEnd(), LevelEnd() + ExtraParams());
  // The one-oscillator rung's "Voices" is read raw; the others go through the override.
  if (LevelNumber > 1) PolyphonyParam = IndexOf(TRole::Voices);
  return true;
}

// ---- parameters -----------------------------------------------------------------------------

template <class F>
void TTemplateSynthCore::ForEachVoice(F&& f) {
  // Calls f with the voice cast to its real type. The cast is unchecked, so the cases must mirror
  // those in CreateVoice. As f is instantiated for all four voice types, its body has to compile
  // for each of them whatever the card's oscillator count.
  for (auto& voice : Voices) {
    switch (Oscs) {
      case 1: f(static_cast<TTemplateVoice<1>&>(*voice)); break;
      case 2: f(static_cast<TTemplateVoice<2>&>(*voice)); break;
      case 3: f(static_cast<TTemplateVoice<3>&>(*voice)); break;
      default: f(static_cast<TTemplateVoice<6>&>(*voice)); break;
    }
  }
}

// The two card handlers cover separate roles: the first leaves at once for an index outside the
// shared range, and the second has no case for a role inside it. One change thus takes effect in
// one of them.
void TTemplateSynthCore::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  CardCtrlChanged(index);
  if (Thin.On) ThinCtrlChanged(index);
}

// Handles the extras. Values are stored as ready factors on the card, not in the voices, so no
// loop over the voices is needed here.
void TTemplateSynthCore::ThinCtrlChanged(int32_t index) {
  const TRoleCell c = Decode(index);
  switch (c.Role) {
    case TRole::AmpEnv:
      // Reads both depths whichever one moved; -100 to 100 becomes -1 to 1.
      AmpEnv1 = GetParamInt(IndexOf(TRole::AmpEnv, 0)) * 0.01;
      AmpEnv2 = GetParamInt(IndexOf(TRole::AmpEnv, 1)) * 0.01;
      break;
    case TRole::EnvCurve:
      if (c.A == 0) SelectWave1(static_cast<int16_t>(GetParamInt(index)));
      else SelectWave2(static_cast<int16_t>(GetParamInt(index)));
      break;
    // Row and column fold into one array of 36, in the same order as the parameters. The range of
    // -10000 to 10000 becomes -10 to 10.
    case TRole::Route: Route[static_cast<size_t>(6 * c.A + c.B)] = GetParamInt(index) * 0.001; break;
    case TRole::FmRoute: FmRoute = static_cast<int8_t>(GetParamInt(index)); break;
    case TRole::FmDepth: FmModDepth[static_cast<size_t>(c.A)] = GetParamInt(index) * kOver127; break;
    case TRole::FmEnv1: FmModEnv1[static_cast<size_t>(c.A)] = GetParamInt(index) * kOver127; break;
    case TRole::FmEnv2: FmModEnv2[static_cast<size_t>(c.A)] = GetParamInt(index) * kOver127; break;
    case TRole::AltAmount: ModAmt[static_cast<size_t>(3 * c.A + c.B)] = GetParamInt(index) * 0.01; break;
    // The factor is 1/64, so the default of 64 gives exactly 1 and -128 gives -2.
    case TRole::AltEnv1: ModEnv1[static_cast<size_t>(3 * c.A + c.B)] = GetParamInt(index) * 0.015625; break;
    case TRole::AltEnv2: ModEnv2[static_cast<size_t>(3 * c.A + c.B)] = GetParamInt(index) * 0.015625; break;
    case TRole::AltLfo: ModLfo[static_cast<size_t>(3 * c.A + c.B)] = GetParamInt(index) * 0.001; break;
    case TRole::AltAbs: ModAbs[static_cast<size_t>(c.A)] = GetParamInt(index) > 0; break;
    case TRole::AltLfoAbs: ModLfoAbs[static_cast<size_t>(c.A)] = GetParamInt(index) > 0; break;
    case TRole::MaxPhase:
      // The parameter runs to 320, or 3.2, which is past half a turn, so the top of the range is
      // held at pi in single precision.
      MaxPhase = std::clamp(GetParamInt(index) * 0.01, 1.0, static_cast<double>(static_cast<float>(M_PI)));
      break;
    case TRole::PhaseDiff:
      // Likewise held at a full turn: the largest setting, 640, would be 6.4 and becomes about
      // 6.2832.
      PhaseDiff = std::clamp(GetParamInt(index) * 0.01, 1.0, static_cast<double>(static_cast<float>(2 * M_PI)));
      break;
    default: break;
  }
}

// Loads steps, fine tune, key and the diatonic switch into oscillator n's tuner of each voice,
// then runs it once on the voice's current note. That last step makes a held note follow the
// change instead of waiting for the next one. The index lookups stay outside the loop because they
// scan the layout.
void TTemplateSynthCore::ApplyTuning(int32_t n) {
  const int32_t tune = IndexOf(TRole::OscTune, n);
  const int32_t fine = IndexOf(TRole::OscFine, n);
  const int32_t diatonic = IndexOf(TRole::OscDiatonic, n);
  ForEachVoice([&](auto& v) {
    TDSPDiatonicTune1& t = v.Tune(n);
    t.SetSteps(GetParamInt(tune));
    // Cents to semitones: 50 becomes 0.5.
    t.SetFineTune(GetParamInt(fine) * 0.01);
    t.SetKey(KeySignature);
    t.SetDiatonic(GetParamInt(diatonic));
    t.Input = v.Note;
    t.ProcessSample();
  });
}

// Sets the type on both sides of filter f in each voice. The type is read here and not carried in
// the post, so after several quick changes the latest value is the one applied. The offset of 1 is
// the type's place within a filter's ten values.
void TTemplateSynthCore::ApplyFilterType(int32_t f) {
  const double type = GetParamInt(FilterIndex(f) + 1);
  ForEachVoice([&](auto& v) {
    v.Filter(f, 0).SetFilterType(type);
    v.Filter(f, 1).SetFilterType(type);
  });
}

void TTemplateSynthCore::OnFilterTypePost(const TPostBackRecord*) {
  // The flag is cleared before the mask is taken. In the opposite order, a change arriving between
  // the two steps would set its bit, find a post still marked as queued and stay unapplied. In
  // this order the worst case is one extra post that finds an empty mask.
  FilterPostQueued_.store(false);
  // Takes and clears both filters' bits in one atomic step, so a bit set meanwhile is either in
  // this batch or left for the next post.
  const uint32_t pending = PendingFilterTypes_.exchange(0);
  for (int32_t f = 0; f < 2; ++f)
    if (pending & (1u << f)) ApplyFilterType(f);
}

// Handles the shared range: card-wide values go to members, while envelopes, oscillators, LFOs,
// filters and shapers are set in each voice. Inside the voice loops the parameter is read again
// through GetParamInt, which gives the same setting as value.
void TTemplateSynthCore::CardCtrlChanged(int32_t index) {
  if (index < FirstIndex || index >= LevelEnd()) return;
  const TRoleCell c = Decode(index);
  // The two-oscillator rung holds the (re-entrant) card lock around its handler.
  const bool lock = LevelNumber == 2;
  if (lock) Lock();
  // Releases the lock on the way out, whichever case ran, and does nothing on rungs that took
  // none.
  struct TUnlock {
    TTemplateSynthCore* Card;
    bool On;
    ~TUnlock() {
      if (On) Card->Unlock();
    }
  } unlock{this, lock};

  const int32_t value = GetParamInt(index);
  // Without a context the times below become 0 samples, a divisor that goes through
  // SafeReciprocal. Times are stored as sample counts, so they hold for this rate and the handler
  // must run again after a rate change.
  const int32_t spm = Context ? Context->SamplesPerMs : 0;
  const int32_t a = c.A, b = c.B;
  // The first number is an oscillator for some roles and a filter, envelope or LFO for others. The
  // fallback to 0 keeps the reference inside the array; s has meaning just in the oscillator
  // cases.
  TOscSettings& s = Osc[static_cast<size_t>(a < kMaxOscillators ? a : 0)];
  switch (c.Role) {
    case TRole::Gain:
      VoiceParams.Level = static_cast<float>(value * 0.01);
      NotifyVoices();
      break;
    case TRole::Tune:
    case TRole::Fine:
      // Coarse and fine tuning share one value in semitones, so a change to either rebuilds the
      // sum: -12 and 50 cents give about -11.5.
      FineTune = GetParamInt(IndexOf(TRole::Tune)) + GetParamInt(IndexOf(TRole::Fine)) * kCent;
      UpdateTuning();
      break;
    case TRole::FirstEnv: FirstNoteEnvelope = value > 0; break;
    case TRole::Voices:
      // This just records the request and raises a flag; the voices are not rebuilt here.
      RequestedPolyphony = LevelNumber == 1 ? value : GetPolyphony();
      PolyphonyChanged = true;
      break;
    case TRole::Glide:
      // At 48 samples per millisecond, 100 ms become 4800 samples and a step of 1/4800 per sample.
      GlideSamples = static_cast<double>(value * spm);
      GlideStep = SafeReciprocal(GlideSamples);
      break;
    case TRole::BendRange:
      BendRange = value;
      UpdatePitchBend();
      break;
    case TRole::EnvAttack:
      ForEachVoice([&](auto& v) { (a == 0 ? v.Env1 : v.Env2).SetAttack(GetParamInt(index)); });
      break;
    case TRole::EnvDecay:
      ForEachVoice([&](auto& v) { (a == 0 ? v.Env1 : v.Env2).SetDecay(GetParamInt(index)); });
      break;
    case TRole::EnvSustain:
      ForEachVoice([&](auto& v) { (a == 0 ? v.Env1 : v.Env2).SetSustain(GetParamInt(index) * kOver127); });
      break;
    case TRole::EnvRelease:
      ForEachVoice([&](auto& v) { (a == 0 ? v.Env1 : v.Env2).SetRelease(GetParamInt(index)); });
      break;
    case TRole::OscAmount:
      s.Amount = value * 0.01;
      ForEachVoice([&](auto& v) { v.Osc(a).SetAmplitude(s.Amount); });
      break;
    case TRole::OscPan:
      // A linear pan whose two sides add up to 1: the default of 64 gives about 0.504 right and
      // 0.496 left.
      s.PanRight = value * kOver127;
      s.PanLeft = 1.0 - s.PanRight;
      break;
    case TRole::OscWave: ForEachVoice([&](auto& v) { v.Osc(a).SetWave(GetParamInt(index)); }); break;
    case TRole::OscTune:
    case TRole::OscFine:
    // A change to any of the three reloads them together, since the tuner's result depends on them
    // jointly.
    case TRole::OscDiatonic: ApplyTuning(a); break;
    case TRole::FilterOn: (a == 0 ? Filter1On : Filter2On) = value > 0; break;
    case TRole::FilterType:
      if (IsRealTimeThread()) {
        // Building a filter allocates: the GUI thread builds it and swaps it in.
        PendingFilterTypes_.fetch_or(1u << a);
        const TPostHandler post = MakePostHandler<TTemplateSynthCore, &TTemplateSynthCore::OnFilterTypePost>(this);
        // The bit has to be set before the post is requested, so that the handler finds it. While
        // a post is still waiting, further changes add their bits and need no post of their own.
        PostToGuiOnce(FilterPostQueued_, post, kFilterTypePost);
      } else {
        ApplyFilterType(a);
      }
      break;
    case TRole::Cutoff: (a == 0 ? Filter1Cutoff : Filter2Cutoff) = value; break;
    case TRole::Q:
    case TRole::Bandwidth:
      // Both sides of the filter get the value, and a side without a custom filter is skipped. The
      // range of 1 to 1000 becomes 0.001 to 1, so neither setting reaches 0.
      ForEachVoice([&](auto& v) {
        for (int32_t side = 0; side < 2; ++side)
          if (TDSPCustomFilter* flt = v.Filter(a, side).GetFilter()) {
            if (c.Role == TRole::Q) flt->SetResonance(GetParamInt(index) * 0.001);
            else flt->SetBandwidth(GetParamInt(index) * 0.001);
          }
      });
      break;
    case TRole::CutoffEnv:
      // A depth of 0 to 200 becomes a factor of 0 to 2, where the LFO depths below become 0 to
      // 400.
      if (a == 0) (b == 0 ? Filter1CutoffEnv1 : Filter1CutoffEnv2) = value * 0.01;
      else (b == 0 ? Filter2CutoffEnv1 : Filter2CutoffEnv2) = value * 0.01;
      break;
    case TRole::CutoffLfo: (a == 0 ? Filter1CutoffLfo : Filter2CutoffLfo)[static_cast<size_t>(b)] = value * 2.0; break;
    case TRole::LfoFrequency:
      ForEachVoice([&](auto& v) { v.Lfos[static_cast<size_t>(a)].SetFrequency(NoteToFreq(GetParamInt(index)) * 10.0); });
      break;
    case TRole::LfoWave: ForEachVoice([&](auto& v) { v.Lfos[static_cast<size_t>(a)].SetWave(GetParamInt(index)); }); break;
    case TRole::LfoAmp:
      ForEachVoice([&](auto& v) { v.Lfos[static_cast<size_t>(a)].SetAmplitude(GetParamInt(index) * 0.01); });
      break;
    case TRole::LfoReset: ForEachVoice([&](auto& v) { v.LfoReset[static_cast<size_t>(a)] = GetParamInt(index) > 0; }); break;
    case TRole::Shape: ShapeOn = value > 0; break;
    case TRole::ShapeAmount:
      ForEachVoice([&](auto& v) {
        v.Shaper(0).SetShape(GetParamInt(index) * 0.001);
        v.Shaper(1).SetShape(GetParamInt(index) * 0.001);
      });
      break;
    case TRole::ShapeType:
      // The shaper builds its new kind in a spare slot of its own: nothing is allocated.
      ForEachVoice([&](auto& v) {
        v.Shaper(0).SetType(GetParamInt(index));
        v.Shaper(1).SetType(GetParamInt(index));
      });
      break;
    case TRole::ShapeRoute: ShapeRoute = static_cast<int16_t>(value); break;
    case TRole::ModType: ModType = static_cast<uint8_t>(value); break;
    case TRole::PitchLfo: s.PitchLfo[static_cast<size_t>(b)] = value * 0.01; break;
    // Scaled by 0.3 where the LFO depth uses 0.01: the full setting of 200 stores 60.
    case TRole::PitchEnv: (b == 0 ? s.PitchEnv1 : s.PitchEnv2) = value * 0.3; break;
    case TRole::AttackStart:
    case TRole::AttackEnd:
      if (LevelNumber == 2) {
        // This rung re-reads both ends and keeps the range.
        s.PitchAttackEnd = GetParamInt(IndexOf(TRole::AttackEnd, a));
        s.PitchAttackStart = GetParamInt(IndexOf(TRole::AttackStart, a));
        // From -12 to 0 the range is 12. The other rungs store the end that moved and leave this
        // field alone.
        s.PitchAttackRange = s.PitchAttackEnd - s.PitchAttackStart;
      } else {
        (c.Role == TRole::AttackStart ? s.PitchAttackStart : s.PitchAttackEnd) = value;
      }
      break;
    case TRole::AttackTime:
      // Kept as a sample count together with its reciprocal, so a step of the pitch attack needs
      // no division. The smallest setting is 1 ms.
      s.PitchAttackSamples = static_cast<double>(value * spm);
      s.PitchAttackStep = SafeReciprocal(s.PitchAttackSamples);
      break;
    case TRole::ReleaseEnd: s.PitchReleaseEnd = value; break;
    case TRole::ReleaseTime:
      s.PitchReleaseSamples = static_cast<double>(value * spm);
      s.PitchReleaseStep = SafeReciprocal(s.PitchReleaseSamples);
      break;
    case TRole::AmpLfo: s.AmpLfo[static_cast<size_t>(b)] = value * 0.01; break;
    case TRole::OscEnv:
      // The alternative FM card reads these shares unrounded.
      (b == 0 ? s.Env1Amount : s.Env2Amount) = (Thin.AlternativeFm ? GetParamValue(index) : value) * 0.01;
      break;
    default: break;
  }
}

// Sending one tuning parameter per oscillator is enough, because ApplyTuning reloads the key along
// with the steps and the fine tune.
void TTemplateSynthCore::PlayStateChanged() {
  TSynthLayerCard::PlayStateChanged();
  // The tuners take the song's key again.
  for (int32_t n = 0; n < Oscs; ++n) CtrlChanged(IndexOf(TRole::OscDiatonic, n));
}

void TTemplateSynthCore::InitVoiceNote(int16_t index) {
  TSynthLayerCard::InitVoiceNote(index);
  // Besides limiting the reset to the alternative FM card, the oscillator count guards the cast
  // below, which is valid just for two-oscillator voices.
  if (!Thin.AlternativeFm || Oscs != 2) return;
  // Both phases start at 0 on every note, legato or not.
  auto& v = static_cast<TTemplateVoice<2>&>(*Voices[static_cast<size_t>(index)]);
  v.FmPhase1 = v.FmPhase2 = 0.0;
  // The reset clears what these stages hold from the previous note, so that it does not run into
  // the new one.
  for (stagelimit::TTwiceRate& t : v.BentTwice) t.Reset();
}

// The type built here is the one ForEachVoice casts to, so a new oscillator count needs a case in
// both. An unlisted count gets the six-oscillator voice in both places.
std::unique_ptr<TVoiceBase> TTemplateSynthCore::CreateVoice(int16_t) {
  std::unique_ptr<TDSPSynthVoice> v;
  switch (Oscs) {
    case 1: v = std::make_unique<TTemplateVoice<1>>(); break;
    case 2: v = std::make_unique<TTemplateVoice<2>>(); break;
    case 3: v = std::make_unique<TTemplateVoice<3>>(); break;
    default: v = std::make_unique<TTemplateVoice<6>>(); break;
  }
  // Passed on before the voice is handed over, so it already carries the card's filter option when
  // the caller receives it.
  v->SetFilterOption(FilterOption);
  return v;
}

}  // namespace templateladder
