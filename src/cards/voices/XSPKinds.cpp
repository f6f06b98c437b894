/*
 * Turns the flat kind number of a synthesizer layer parameter into what is needed to declare it:
 * display kind, name, default, range and description. KindRow is the way in: single kinds have a
 * case of their own, while blocks of kinds are split by division into an instance and an entry and
 * passed to a row builder, the later blocks by way of Stage2Row. GroupOfKind sorts the same
 * numbers into groups, and ResetGroupOfKind builds on that result. Rows are built anew on each
 * call and no state is kept, but the results hang on the order and spacing of the kind constants.
 * DeclarationRow then passes a finished row on for declaration.
 */
#include "cards/voices/XSPKinds.h"

#include "plugin/DSPBasePlugin.h"

namespace xsp {

namespace {

using K = TParamKind;

// The middle operand is a std::string, which is what lets the two plain C strings be joined to it
// with +. Num("LFO", 2, " Amp") gives "LFO2 Amp"; an empty suffix leaves the number at the end.
std::string Num(const char* prefix, int32_t n, const char* suffix) { return prefix + std::to_string(n) + suffix; }

const char* const kCurveText =
    "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use "
    "DBLog for more natural sounding instrument.";
const char* const kCutoffText = "Filter cutoff frequency in hertz, or scaled to \r1/4 samplerate, depending on filter type";

// The three numbers after the name are default, minimum and maximum, in that order, as in every
// row here. The stage counts from 0 for attack; any value outside 0 to 2 ends up as release.
// EnvEntryRow borrows these rows with env 1, so a changed default or range also reaches the voice
// and modulation envelopes.
TKindRow EnvelopeRow(int32_t env, int32_t stage) {
  static const char* const kStage[] = {" Attack", " Decay", " Sustain", " Release"};
  switch (stage) {
    case 0: return {K::Number, Num("ENV", env, kStage[0]), 1, 0, 8096, "Envelope attack time"};
    case 1: return {K::Number, Num("ENV", env, kStage[1]), 256, 0, 8096, "Envelope decay time"};
    case 2:
      return {K::Number, Num("ENV", env, kStage[2]), 110, 0, 127,
              "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."};
    default: return {K::Number, Num("ENV", env, kStage[3]), 512, 0, 8096, "Envelope release time"};
  }
}

// f is the filter number shown in the name and e the entry within the filter's block.
// FilterPage2Row reuses these rows for the right channel and cuts their names at a fixed position,
// so the prefix "Flt1 " has to stay five characters long.
TKindRow FilterRow(int32_t f, int32_t e) {
  const std::string p = Num("Flt", f, " ");
  switch (e) {
    case kFOn: return {K::OnOff, p + "On", 0, 0, 1, "Turn filter on/off"};
    case kFType: return {K::FilterType, p + "Type", 0, 0, 50, "Filter type. LP=lowpass,HP=highpass,BP=Bandpass etc..."};
    case kFC: return {K::CutoffKhz, p + "C", 4096, 10, 16384, kCutoffText};
    case kFQ: return {K::PercentOfRange, p + "Q", 1, 1, 1000, "Filter Resonance or Q"};
    case kFB: return {K::PercentOfRange, p + "B", 1, 1, 1000, "Filter Bandwidth - for bandpass and notch filters"};
    case kFEnv1:
      return {K::PercentOfRange200, p + "Cutoff->Env1", 0, 0, 200, "Amount of envelope level to apply to cutoff"};
    case kFEnv2:
      return {K::PercentOfRange200, p + "Cutoff->Env2", 0, 0, 200, "Amount of envelope level to apply to cutoff"};
    // What is left are the LFO amounts, numbered from kFLfo1: that entry gives "Flt1
    // Cutoff->LFO1", and the one two further on "Flt1 Cutoff->LFO3".
    default:
      return {K::PercentOfRange200, p + Num("Cutoff->LFO", e - kFLfo1 + 1, ""), 0, 0, 200,
              "Amount of LFO level to add to cutoff"};
  }
}

// Only the channel mode and the right filter type have rows of their own. The other entries take
// default, range and description from the left filter, so both channels stay alike when FilterRow
// is edited.
TKindRow FilterPage2Row(int32_t f, int32_t e) {
  const std::string p = Num("RFlt", f, " ");
  switch (e) {
    case kFMode:
      return {K::Number, Num("Flt", f, " Channel Mode"), 0, 0, 1,
              "0: the right filter follows the left, 1: own right settings"};
    case kFRType: return {K::FilterType, p + "Type", 0, 0, 50, "Right filter type"};
    default: {
      // A right entry stands one place lower in its block than its left counterpart, hence the +
      // 1. Reordering either block breaks this pairing.
      TKindRow r = FilterRow(f, e + 1);  // right C..LFO3 mirror left C..LFO3
      // Dropping five characters removes "Flt2 " and leaves the bare entry name: "Flt2 C" becomes
      // "C" and then "RFlt2 C". This holds for one-digit filter numbers; KindRow passes 1 and 2.
      r.Name = p + r.Name.substr(5);
      return r;
    }
  }
}

// Four entries make up one LFO, and KindRow divides by that 4; a fifth entry here would need the
// divisor changed there too. The reset switch is the fallback for the last entry.
TKindRow LfoRow(int32_t l, int32_t e) {
  switch (e) {
    case kLFreq: return {K::LfoNote, Num("LFO", l, " Frequency"), -14, -128, 60, "Frequency of the LFO"};
    case kLWave: return {K::Waveform, Num("LFO", l, " Waveform"), 6, 0, 127, "Selects which Waveform to generate."};
    case kLAmp: return {K::PercentOfRange, Num("LFO", l, " Amp"), 100, 0, 1000, "Amplitude applied to LFO output"};
    default: return {K::OnOff, Num("LFO", l, " Reset"), 0, 0, 1, Num("Reset phase of LFO", l, " on new note event")};
  }
}

// These entries live in a block apart from LfoRow's, with five to each LFO, which is the divisor
// KindRow uses for them. The cycle count is the fallback.
TKindRow LfoExtraRow(int32_t l, int32_t e) {
  switch (e) {
    case kLDelay:
      return {K::Milliseconds, Num("LFO", l, " Delay"), 0, 0, 8192, "Time before the LFO starts, milliseconds"};
    case kLAttack:
      return {K::Milliseconds, Num("LFO", l, " Attack"), 0, 0, 8192, "Fade-in time of the LFO, milliseconds"};
    case kLAttackCurve:
      return {K::PercentOfRange, Num("LFO", l, " Attack2"), 0, 0, 1000,
              "Fade-in curve: 0 linear, higher values start slower"};
    case kLRelease:
      return {K::Milliseconds, Num("LFO", l, " Release"), 0, 0, 8192, "Fade-out time after the cycles, milliseconds"};
    default: return {K::Number, Num("LFO", l, " Cycles"), 0, 0, 1000, "Cycles before the fade-out; 0 runs on"};
  }
}

// The second stage's rows borrow the first stage's: the envelope stages are
// "ENV1 Attack" and its neighbours, the extras "Env2Delay", "Amp->Env1",
// "Env1DB", "Env1ScaleBy", "Env1ScaleTo", "Env1 Speed", "Key-Spd", "Vel-Spd",
// and sources and amounts the tracking pair.
TKindRow TrackSourceRow(const std::string& name) {
  return {K::TrackSource, name, 0, 0, 2048, "Tracking or modulation source"};
}
// The range is symmetric around 0, so a source can also be applied negatively. The default of 1000
// means that a source takes effect as soon as one is chosen, without the amount being touched.
TKindRow TrackAmountRow(const std::string& name) {
  return {K::FaderGain, name, 1000, -1502, 1502, "Amount of track/mod source to use"};
}

// p is the envelope's name with its number, such as "VEnv3" or "MEnv12", and e the entry within
// its block. Voice and modulation envelopes share this one list, so an entry added here appears in
// both and has to be matched by kEnvEntries, the block length Stage2Row divides by.
TKindRow EnvEntryRow(const std::string& p, int32_t e) {
  // The row is taken by value, so only this copy gets the new name; display kind, default, range
  // and description remain those of the borrowed row.
  const auto renamed = [&](TKindRow r, const char* suffix) {
    r.Name = p + suffix;
    return r;
  };
  switch (e) {
    case kEOn: return {K::OnOff, p + " On", 0, 0, 1, "Envelope on/off"};
    // This calls back into KindRow, which itself reaches this method through Stage2Row. The
    // recursion ends after one step because each kind borrowed here has its own case in KindRow's
    // switch; borrowing a second-stage kind could loop.
    case kEDelay: return renamed(KindRow(kEnv2Delay), " Delay");
    case kEAttack: return renamed(EnvelopeRow(1, 0), " Attack");
    case kEDecay: return renamed(EnvelopeRow(1, 1), " Decay");
    case kESustain: return renamed(EnvelopeRow(1, 2), " Sustain");
    case kERelease: return renamed(EnvelopeRow(1, 3), " Release");
    case kELevel: return renamed(KindRow(kAmpEnv1), " Level");
    case kEDB: return renamed(KindRow(kEnv1DB), " DB");
    case kEScaleBy: return renamed(KindRow(kEnv1ScaleBy), " ScaleBy");
    case kEScaleTo: return renamed(KindRow(kEnv1ScaleTo), " ScaleTo");
    case kESpeed: return renamed(KindRow(kEnv1Speed), " Speed");
    case kEKeySpd: return renamed(KindRow(kKeySpd), " Key-Spd");
    case kEVelSpd: return renamed(KindRow(kVelSpd), " Vel-Spd");
    case kETrackSrc: return TrackSourceRow(p + " TrackSrc");
    case kETrackAmt: return TrackAmountRow(p + " TrackAmt");
    case kELoop: return {K::OnOff, p + " Loop", 0, 0, 1, "Repeat the envelope while the note is held"};
    default: return {K::OnOff, p + " Multi", 0, 0, 1, "Use the drawn multi-point envelope"};
  }
}

// Expects k from kXY up to, but not including, kVoiceEnv, as Stage2Row passes it. An XY pad has
// seven entries: the switch, then position, source and amount for X and the same three for Y. For
// k = kXY + 9, n is 9 / 7 + 1 = 2 and e is 9 % 7 = 2, which gives "XY2 XSrc".
TKindRow PadRow(int32_t k) {
  if (k < kAbcd) {
    const int32_t n = (k - kXY) / 7 + 1, e = (k - kXY) % 7;
    const std::string p = Num("XY", n, "");
    switch (e) {
      case 0: return {K::OnOff, p + " On", 0, 0, 1, "Vector pad on/off"};
      // The position is named "X1" rather than "XY1 X", the same spelling TrackSourceName gives
      // the pad's axis as a source.
      case 1: return {K::Normalised, Num("X", n, ""), 500, 0, 1000, "X position of the vector pad"};
      case 4: return {K::Normalised, Num("Y", n, ""), 500, 0, 1000, "Y position of the vector pad"};
      case 2: return TrackSourceRow(p + " XSrc");
      case 5: return TrackSourceRow(p + " YSrc");
      case 3: return TrackAmountRow(p + " XAmt");
      default: return TrackAmountRow(p + " YAmt");
    }
  }
  // An ABCD pad has eight entries, since a mode follows the switch; this moves position, source
  // and amount of both axes up by one compared with the XY pad.
  const int32_t n = (k - kAbcd) / 8 + 1, e = (k - kAbcd) % 8;
  const std::string p = Num("ABCD", n, "");
  switch (e) {
    case 0: return {K::OnOff, p + " On", 0, 0, 1, "Vector pad on/off"};
    case 1: return {K::Number, p + " Mode", 0, 0, 16, "Vector pad mode"};
    case 2: return {K::Normalised, Num("ADX", n, ""), 500, 0, 1000, "X position of the vector pad"};
    case 5: return {K::Normalised, Num("ADY", n, ""), 500, 0, 1000, "Y position of the vector pad"};
    case 3: return TrackSourceRow(p + " XSrc");
    case 6: return TrackSourceRow(p + " YSrc");
    case 4: return TrackAmountRow(p + " XAmt");
    default: return TrackAmountRow(p + " YAmt");
  }
}

// Only upper bounds are tested, so the blocks must be checked in ascending order and k must be at
// least kXY, which KindRow ensures before calling.
TKindRow Stage2Row(int32_t k) {
  if (k < kVoiceEnv) return PadRow(k);
  if (k < kModEnv) return EnvEntryRow(Num("VEnv", (k - kVoiceEnv) / kEnvEntries + 1, ""), (k - kVoiceEnv) % kEnvEntries);
  if (k < kMap) return EnvEntryRow(Num("MEnv", (k - kModEnv) / kEnvEntries + 1, ""), (k - kModEnv) % kEnvEntries);
  // Maps are pairs of source and amount. Offset 5 from kMap gives 5 / 2 + 1 = 3 with remainder 1,
  // so "Map3 Amt".
  if (k < kMatrix2) {
    const std::string p = Num("Map", (k - kMap) / 2 + 1, "");
    return (k - kMap) % 2 == 0 ? TrackSourceRow(p + " Src") : TrackAmountRow(p + " Amt");
  }
  // The block opens with the on switch, followed by kMatrix2Rows sources, as many amounts, and
  // then the targets. Because the switch takes offset 0, r already counts rows from 1 and needs no
  // + 1: r = kMatrix2Rows + 1 is "VMod2 Amt1".
  if (k < kXnn) {
    const int32_t r = k - kMatrix2;
    if (r == 0) return {K::OnOff, "VMod2 On", 0, 0, 1, "Voice modulation matrix on/off"};
    if (r <= kMatrix2Rows)
      return {K::TrackSource, Num("VMod2 Src", r, ""), 0, 0, 2048, "Tracking or modulation source"};
    if (r <= 2 * kMatrix2Rows)
      return {K::SignedPercentOfMax, Num("VMod2 Amt", r - kMatrix2Rows, ""), 0, -1000, 1000,
              "Amount of the source to apply"};
    return {K::ModMatrix2Target, Num("VMod2 Dst", r - 2 * kMatrix2Rows, ""), 0, 0, 2047, "Modulation target"};
  }
  // The last block is a plain list in fixed order; offset 7 and anything after it, up to
  // kStage2End, is read as the legato mode.
  switch (k - kXnn) {
    case 0: return {K::Number, "XNNMode", 0, 0, 8, "What a new note does to the sounding voices"};
    case 1: return {K::FaderGain, "EnvContAmt", 0, 0, 1502, "How far a new note continues the envelopes"};
    case 2: return {K::FaderGain, "VelToEnvCont", 0, 0, 1502, "Velocity to the envelope continuation"};
    case 3: return {K::FaderGain, "KeyToEnvCont", 0, 0, 1502, "Key to the envelope continuation"};
    case 4: return {K::FaderGain, "MDWToEnvCont", 0, 0, 1502, "Mod wheel to the envelope continuation"};
    case 5: return {K::Milliseconds, "EnvContXFadeLen", 0, 0, 8192, "Cross-fade of a continued envelope, milliseconds"};
    case 6: return {K::Number, "LegatoPattern", 0, 0, 16, "Legato pattern"};
    default: return {K::Number, "LegatoMode", 0, 0, 16, "Legato mode"};
  }
}

// A run of neighbouring source numbers that share one base name.
struct TSourceGroup {
  const char* Name;
  int32_t Count;  // numbered names when above 1 ("VEnv1".."VEnv15")
};
// The order of this table is the numbering of the sources: 1 is KeyScale, 4 to 6 are LFO1 to LFO3,
// 13 to 27 the voice envelopes, 28 to 57 the modulation envelopes. A group inserted in the middle,
// or a changed count, gives all later numbers another name; new groups at the end leave the
// existing ones alone.
const TSourceGroup kTrackSources[] = {
    {"KeyScale", 1}, {"Velocity", 1}, {"Key", 1}, {"LFO", 3}, {"Env", 2},  {"ModWheel", 1}, {"Breath", 1},
    {"Aftertouch", 1}, {"PitchBend", 1}, {"VEnv", 15}, {"MEnv", 30}, {"Map", 20}, {"X", 3}, {"Y", 3}, {"ADX", 3},
    {"ADY", 3}};

}  // namespace

// Starts at 1 for "None", which is source 0 and not in the table. The counts add up to 89, so the
// result is 90 and the last named source is 89, "ADY3".
int32_t TrackSourceCount() {
  int32_t n = 1;
  for (const TSourceGroup& s : kTrackSources) n += s.Count;
  return n;
}

// Walks the groups and subtracts each count until the rest falls inside one. For source 5, n
// starts at 4, drops to 1 after KeyScale, Velocity and Key, and lands in the LFO group as "LFO2".
std::string TrackSourceName(int32_t source) {
  if (source == 0) return "None";
  int32_t n = source - 1;
  for (const TSourceGroup& s : kTrackSources) {
    if (n < s.Count) return s.Count > 1 ? s.Name + std::to_string(n + 1) : std::string(s.Name);
    n -= s.Count;
  }
  return source > 0 && source <= 2048 ? "Source " + std::to_string(source) : "";
}

// The first matching limit wins, so the limits must keep rising. Those up to 180 are plain numbers
// while KindRow compares with named constants; if kinds are inserted or moved there, these limits
// have to be adjusted by hand. The LFO group, 64 to 75, is twelve numbers: three LFOs of four
// entries.
TGroup GroupOfKind(int32_t kind) {
  if (kind < 0) return TGroup::Reserved;
  if (kind <= 6) return TGroup::Master;
  if (kind <= 10) return TGroup::Env1;
  if (kind <= 14) return TGroup::Env1Extra;
  if (kind <= 18) return TGroup::Env2;
  if (kind <= 23) return TGroup::Env2Extra;
  if (kind <= 33) return TGroup::Filter1;
  if (kind <= 43) return TGroup::Filter1Page2;
  if (kind <= 53) return TGroup::Filter2;
  if (kind <= 63) return TGroup::Filter2Page2;
  if (kind <= 75) return TGroup::Lfo;
  if (kind <= 79) return TGroup::Shaper;
  if (kind <= 83) return TGroup::ShaperPage2;
  if (kind == 84) return TGroup::PmMethod;
  if (kind <= 99) return TGroup::LfoExtra;
  if (kind == 100) return TGroup::XFade;
  if (kind <= 108) return TGroup::Options;
  if (kind <= 175) return TGroup::Matrix;
  if (kind <= 177) return TGroup::EnvSpeed;
  if (kind <= 180) return TGroup::KeyVel;
  if (kind < kVoiceEnv) return TGroup::XYAbcd;
  if (kind < kModEnv) return TGroup::VoiceEnvs;
  if (kind < kMap) return TGroup::ModEnvs;
  if (kind < kMatrix2) return TGroup::Maps;
  if (kind < kXnn) return TGroup::Matrix2;
  if (kind < kStage2End) return TGroup::NoteMode;
  return TGroup::Reserved;
}

// The switch is tried before the ranges, so a kind with its own case wins even if its number lies
// within a block. The row is returned by value and owns its strings, so the caller may rename it
// or change its default freely.
TKindRow KindRow(int32_t k) {
  switch (k) {
    case kGain: return {K::FaderGain, "Gain", 1000, 0, 1502, "Master Gain"};
    case kTune: return {K::TwoDecimals, "Tune", 0, -36, 36, "Number of semi-tones by which to adjust the pitch."};
    case kFine:
      return {K::FineTune, "Fine", 0, -100, 100, "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )"};
    case kLegato: return {K::OnOff, "Legato", 0, 0, 1, "A new note while one sounds continues its envelopes"};
    case kVoices: return {K::Number, "Voices", 8, 1, 64, "Number of voices to allocate"};
    case kGlide: return {K::Milliseconds, "Glide Time", 0, 0, 800, "Pitch glide in milliseconds from start of note ."};
    case kBendRange:
      return {K::CoarseTune, "Pitchbend Range", 2, 1, 36, "Pitchbend Range in semi-tones. Half up, half down"};
    case kAmpEnv1: return {K::SignedPercentOfMax, "Amp->Env1", 100, -100, 100, "Amplitude to Envelope"};
    case kAmpEnv2: return {K::SignedPercentOfMax, "Amp->Env2", 0, -100, 100, "Amplitude to Envelope"};
    case kEnv1DB: return {K::OnOff, "Env1DB", 0, 0, 1, kCurveText};
    case kEnv2DB: return {K::OnOff, "Env2DB", 0, 0, 1, kCurveText};
    // ScaleBy picks the source that shortens the envelope's times by up to
    // ScaleTo: 1 key, 2 velocity, 3 both, 4 and 5 their inverses, 6 keys above
    // 60, 7 keys below, 8 |LFO1|, 9 XFade (TSynthCardXSPSynth::EnvelopeTimeScale).
    case kEnv1ScaleBy: return {K::ModTarget, "Env1ScaleBy", 0, 0, 9, "Scale Type"};
    case kEnv2ScaleBy: return {K::ModTarget, "Env2ScaleBy", 0, 0, 9, "Scale Type"};
    case kEnv1ScaleTo:
      return {K::PercentOfRange, "Env1ScaleTo", 0, 0, 1000, "How far the scale source shortens the envelope"};
    case kEnv2ScaleTo:
      return {K::PercentOfRange, "Env2ScaleTo", 0, 0, 1000, "How far the scale source shortens the envelope"};
    case kEnv2Delay:
      return {K::Milliseconds, "Env2Delay", 0, 0, 8192, "Envelope 2 holds at its start for this many milliseconds"};
    case kShapeOn: return {K::OnOff, "Shape", 0, 0, 1, "Voice independent shaping"};
    case kShapeAmount:
      return {K::PercentOfRange, "Shape Amt", 500, 0, 1000,
              "Shape factor . Meaning is variable between different shape functions"};
    case kShapeType:
      return {K::ShapeType, "Shape Type", 0, 0, 50,
              "Determines the shape function that will be used to shape the signal."};
    case kShapeRoute: return {K::FilterPlacement, "Shape Route", 0, 0, 1, "Apply wave shaping before or after filters"};
    case kRShapeAmount: return {K::PercentOfRange, "RShape Amt", 500, 0, 1000, "Right shape factor"};
    case kRShapeType: return {K::ShapeType, "RShape Type", 0, 0, 50, "Right shape function"};
    case kRShapeRoute: return {K::FilterPlacement, "RShape Route", 0, 0, 1, "Right shaping before or after filters"};
    case kShapeLink:
      return {K::Number, "Shape Channel Mode", 0, 0, 1, "0: the right shaper follows the left, 1: own right settings"};
    case kPmMethod: return {K::FreqOrPitch, "PM METHOD", 1, 0, 1, "Modulates either pitch or frequency (not linear)"};
    case kXFade: return {K::SignedPercentOfMax, "XFade", 0, -100, 100, "Cross-fade between the oscillator groups"};
    case kSoftPedal:
      return {K::PercentOfRange200, "SoftPedal", 50, 0, 100, "Level of notes played with the soft pedal down"};
    // A release under the hold-2 pedal runs 1 + 4 x Hold2Amt times as long;
    // PortaKey/PortaVel stretch the glide by key (around 60) and velocity.
    case kHold2: return {K::PercentOfRange200, "Hold2Amt", 100, 0, 100, "How far the hold-2 pedal holds the release"};
    case kModRes: return {K::Number, "ModRes", 1, 1, 16, "Control updates between slow modulation updates"};
    case kEnvSpeedAll: return {K::PercentOfRange, "EnvSpeed", 100, 1, 1000, "Speed of every envelope, percent"};
    case kTickDiv: return {K::Number, "TickDiv", 1, 1, 64, "Divider of the step clock"};
    case kOneEnv: return {K::OnOff, "OneEnv", 0, 0, 1, "Only envelope 1 shapes the output"};
    case kPortaKey: return {K::SignedPercentOfMax, "PortaKey", 0, -100, 100, "Key tracking of the glide time"};
    case kPortaVel: return {K::SignedPercentOfMax, "PortaVel", 0, -100, 100, "Velocity tracking of the glide time"};
    case kMatrixRowsOn: return {K::OnOff, "VMod1 On", 0, 0, 1, "Voice modulation matrix on/off"};
    case kEnv1Speed: return {K::PercentOfRange, "Env1 Speed", 100, 1, 1000, "Speed of envelope 1, percent"};
    case kEnv2Speed: return {K::PercentOfRange, "Env2 Speed", 100, 1, 1000, "Speed of envelope 2, percent"};
    case kKeyVol: return {K::SignedPercentOfMax, "Key-Vol", 0, -1000, 1000, "Key tracking of the volume"};
    case kKeySpd: return {K::SignedPercentOfMax, "Key-Spd", 0, -1000, 1000, "Key tracking of the envelope speed"};
    case kVelSpd: return {K::SignedPercentOfMax, "Vel-Spd", 0, -1000, 1000, "Velocity tracking of the envelope speed"};
    default: break;
  }
  // The envelope tests name their last kind, but the tests below run up to the first kind of the
  // next block. A constant slipped in between two such blocks would be taken for a further entry
  // of the block before it.
  if (k >= kEnv1Attack && k <= kEnv1Release) return EnvelopeRow(1, k - kEnv1Attack);
  if (k >= kEnv2Attack && k <= kEnv2Release) return EnvelopeRow(2, k - kEnv2Attack);
  if (k >= kFilter1 && k < kFilter1Page2) return FilterRow(1, k - kFilter1);
  if (k >= kFilter1Page2 && k < kFilter2) return FilterPage2Row(1, k - kFilter1Page2);
  if (k >= kFilter2 && k < kFilter2Page2) return FilterRow(2, k - kFilter2);
  if (k >= kFilter2Page2 && k < kLfo1) return FilterPage2Row(2, k - kFilter2Page2);
  // Quotient and remainder give LFO and entry: kLfo1 + 5 is LFO 5 / 4 + 1 = 2, entry 5 % 4 = 1.
  if (k >= kLfo1 && k < kShapeOn) return LfoRow((k - kLfo1) / 4 + 1, (k - kLfo1) % 4);
  if (k >= kLfoExtras && k < kXFade) return LfoExtraRow((k - kLfoExtras) / 5 + 1, (k - kLfoExtras) % 5);
  // Unlike the second matrix, this one has a separate start constant for sources, amounts and
  // targets, so the offset in each block counts from 0 and + 1 makes it the row number.
  if (k >= kMatrixSource && k < kMatrixAmount)
    return {K::TrackSource, Num("VMod1 Src", k - kMatrixSource + 1, ""), 0, 0, 2048, "Tracking or modulation source"};
  if (k >= kMatrixAmount && k < kMatrixTarget)
    return {K::SignedPercentOfMax, Num("VMod1 Amt", k - kMatrixAmount + 1, ""), 0, -1000, 1000,
            "Amount of the source to apply"};
  if (k >= kMatrixTarget && k < kMatrixReserved)
    return {K::ModMatrixTarget, Num("VMod1 Dst", k - kMatrixTarget + 1, ""), 0, 0, 255, "Modulation target"};
  if (k >= kMatrixReserved && k < kEnv1Speed) return {K::Reserved, "Reserved", 0, 0, 1, "Do not use"};
  if (k >= kXY && k < kStage2End) return Stage2Row(k);
  // Numbers that nothing above claims, negative ones included, still get a complete row, so
  // callers need not test for a missing result.
  return {K::Reserved, "Reserved", 0, 0, 1, "Do not use"};
}

// The c_str() pointers taken here are valid only as long as r lives and its strings stay
// unchanged. A caller therefore holds the TKindRow in a variable while it uses the result, as
// DeclareVoicesRow does, and doesn't pass KindRow's return value straight in and keep the row.
TParamRow DeclarationRow(const TKindRow& r) {
  return {.Name = r.Name.c_str(), .Description = r.Description.c_str(), .Kind = r.Display, .Min = r.Min, .Max = r.Max,
          .Default = r.Default};
}

// Declares the voice count of a card at parameter p, with the card's own default in place of the
// usual 8. A negative p means there is no such parameter and nothing happens. def isn't checked
// against the row's range of 1 to 64, so the caller has to stay within it.
void DeclareVoicesRow(TDSPBasePlugin& card, int32_t p, int32_t def) {
  if (p < 0) return;
  const TKindRow r = KindRow(kVoices);
  TParamRow row = DeclarationRow(r);
  row.Default = def;
  DeclareParamRow(card.Descriptor(p), row);
}

TKindRow OscEnvRow(int32_t e) {
  static const char* const kNames[] = {"OscEnvAmp", "OscEnvScale", "OscEnvPitch", "OscEnvPan"};
  static const char* const kTexts[] = {"Depth of the oscillator envelopes on the amplitude",
                                       "Scale of the oscillator envelopes on the amplitude",
                                       "Depth of the oscillator envelopes on the pitch, semitones",
                                       "Depth of the oscillator envelopes on the pan"};
  // The mask keeps the index within the four entries of both tables, so 5 reads entry 1,
  // "OscEnvScale". It works only while the tables have exactly four entries, in matching order.
  return {K::SignedPercentOfMax, kNames[e & 3], 0, -1000, 1000, kTexts[e & 3]};
}

// n is the oscillator number put straight before the entry name, as in "Osc2EnvAttack". The
// envelope times default to 0 and the sustain to its maximum of 127, unlike the ENV rows with
// their decay of 256 and sustain of 110. The modulation amounts all default to 0 in a range of
// -1000 to 1000.
TKindRow VModRow(int32_t n, int32_t e) {
  const std::string p = Num("Osc", n, "");
  switch (e) {
    case kVOeDelay:
      return {K::Milliseconds, p + "EnvDelay", 0, 0, 8192,
              "The oscillator stays silent this long after the note start"};
    case kVOeAttack: return {K::Number, p + "EnvAttack", 0, 0, 8096, "Oscillator envelope attack time"};
    case kVOeDecay: return {K::Number, p + "EnvDecay", 0, 0, 8096, "Oscillator envelope decay time"};
    case kVOeSustain: return {K::Number, p + "EnvSustain", 127, 0, 127, "Oscillator envelope sustain level"};
    case kVOeRelease: return {K::Number, p + "EnvRelease", 0, 0, 8096, "Oscillator envelope release time"};
    case kVVelAmp: return {K::SignedPercentOfMax, p + "Vel>Amp", 0, -1000, 1000, "Velocity to oscillator amount"};
    case kVKeyAmp:
      return {K::SignedPercentOfMax, p + "Key>Amp", 0, -1000, 1000, "Key to oscillator amount, around key 60"};
    case kVVelPitch: return {K::SignedPercentOfMax, p + "Vel>Pitch", 0, -1000, 1000, "Velocity to oscillator pitch"};
    case kVKeyPan:
      return {K::SignedPercentOfMax, p + "Key>Pan", 0, -1000, 1000, "Key to oscillator pan, around key 60"};
    case kVVelPan: return {K::SignedPercentOfMax, p + "Vel>Pan", 0, -1000, 1000, "Velocity to oscillator pan"};
    case kVVelOe:
      return {K::SignedPercentOfMax, p + "Vel>Env", 0, -1000, 1000, "Velocity to the oscillator envelope's level"};
    case kVOeAmp:
      return {K::SignedPercentOfMax, p + "Env>Amp", 0, -1000, 1000, "Oscillator envelope depth on the amplitude"};
    case kVOeScale:
      return {K::SignedPercentOfMax, p + "Env>Scale", 0, -1000, 1000, "Oscillator envelope scale on the amplitude"};
    case kVOePitch:
      return {K::SignedPercentOfMax, p + "Env>Pitch", 0, -1000, 1000, "Oscillator envelope depth on the pitch"};
    default: return {K::SignedPercentOfMax, p + "Env>Pan", 0, -1000, 1000, "Oscillator envelope depth on the pan"};
  }
}

// Goes through GroupOfKind, so a kind moved to another group there may change its number here: 1
// envelopes, 2 filters, 3 LFOs, 4 shaper, 5 modulation routing. Kind 176 is in EnvSpeed and gives
// 1, while 178 is in KeyVel and gives 6.
int32_t ResetGroupOfKind(int32_t kind) {
  switch (GroupOfKind(kind)) {
    case TGroup::Env1: case TGroup::Env1Extra: case TGroup::Env2: case TGroup::Env2Extra: case TGroup::EnvSpeed:
    case TGroup::VoiceEnvs: case TGroup::ModEnvs:
      return 1;
    case TGroup::Filter1: case TGroup::Filter1Page2: case TGroup::Filter2: case TGroup::Filter2Page2: return 2;
    case TGroup::Lfo: case TGroup::LfoExtra: return 3;
    case TGroup::Shaper: case TGroup::ShaperPage2: return 4;
    case TGroup::Matrix: case TGroup::Matrix2: case TGroup::Maps: case TGroup::XYAbcd: return 5;
    // Takes in the remaining groups, such as master, options and note mode, and also Reserved, so
    // a negative or unknown kind gives 6 as well.
    default: return 6;
  }
}

}  // namespace xsp
