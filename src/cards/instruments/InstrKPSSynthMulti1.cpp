/*
 * Plays notes as plucked strings: short bursts from three wave exciters set four delay lines per
 * note ringing, and each line feeds back on itself through a loop gain that makes it decay.
 * CtrlChanged turns parameter integers into the card's own fields, and NoteOn and NoteOff only
 * mark slots in Notes. ProcessAudio does the rest: it steps the LFOs, has StartNote fix a new
 * note's pitch, decay and excitation, and lets RenderString add the strings to a cleared stereo
 * block that LimitPeaks then bends below full scale. The lines are sized beforehand from the
 * sample rate, and the lengths used in the loop must stay within them.
 */
#include "cards/instruments/InstrKPSSynthMulti1.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "cards/instruments/MonoCardSupport.h"
#include "synthesis/InstrFMEnvelope.h"

namespace InstrKPSSynthMulti1 {

namespace {
// The single-precision 0.01 widened to double, a hair under 0.01, so the loop gain product in
// StartNote differs slightly from one made with a double 0.01.
constexpr double kSingleHundredth = static_cast<double>(0.01f);
// Shared by LongestLine, which sizes the delay lines for it, and StartNote, which puts negative
// pitches here. Changing it changes the memory of every string.
constexpr double kLowestPitch = 0.1;
// The DC blockers' lowest corner, Hz. The offset decays with the string, so
// the blocker trails it by its time constant: 20 Hz holds that trail below
// -50 dBFS. Above 80 Hz they sit two octaves under the string's fundamental.
constexpr double kDcCornerHz = 20.0;
constexpr double kDcCornerUnderFundamental = 0.25;

// The fractional loop's two-point lowpass, (1 - w) x[n] + w x[n-1]: w = (1 -
// 1/sqrt 3) / 2 damps each trip as much as the old read between two samples
// did on average over its fraction.
constexpr double kTapWeight = 0.21132486540518713;
// The least delay left to the allpass, in samples: near 0 its phase bends.
constexpr double kLeastAllpassDelay = 0.3;

// Joins a prefix, a number and an ending: N("String", 2, " PAN") gives "String2 PAN".
std::string N(const char* a, int32_t i, const char* b = "") { return a + std::to_string(i) + b; }

// The loop of a fractional string of a period in samples: the line's whole
// samples and the allpass coefficient, with the delays of the lowpass and
// the allpass taken at the fundamental itself (a high key's fundamental is
// far enough up that their delays there differ from their low-frequency ones).
void FractionalLoop(double period, int32_t room, int32_t& whole, double& coef) {
  // The fundamental in radians per sample.
  const double w = std::min(2.0 * M_PI / period, 2.0);  // held where the coefficient stays below 1
  // The lowpass's phase at the fundamental divided by w, which is its delay in samples: about
  // 0.211 for long periods, less for very short ones.
  const double tap = std::atan2(kTapWeight * std::sin(w), 1.0 - kTapWeight + kTapWeight * std::cos(w)) / w;
  const double rest = period - tap;
  // Leaves the allpass between 0.3 and 1.3 samples. For a period of 100 the lowpass takes 0.211,
  // rest is 99.789, floor(99.489) gives 99 whole samples and the allpass gets 0.789.
  whole = std::clamp(static_cast<int32_t>(std::floor(rest - kLeastAllpassDelay)), 1, std::max(room, 1));
  // This clamp only matters when whole was itself held at 1 or at room; the loop then no longer
  // adds up to the period, but the coefficient stays in range.
  const double d = std::clamp(rest - whole, kLeastAllpassDelay, 1.0 + kLeastAllpassDelay);
  // Gives a first-order allpass a delay of exactly d samples at w. For small w it nears (1 - d) /
  // (1 + d), so d = 0.789 gives about 0.118, and d = 1 gives 0, a plain one-sample delay.
  coef = std::sin(w * (1.0 - d) / 2.0) / std::sin(w * (1.0 + d) / 2.0);
}
}  // namespace

// The cast drops the fraction of the period, and the added 1 makes up for it.
int32_t TInstrKPSSynthMulti1::LongestLine(int32_t rate) {
  return static_cast<int32_t>(rate / NoteToFreq(kLowestPitch)) + 1;
}

TInstrKPSSynthMulti1::TInstrKPSSynthMulti1() {
  // LimitPeaks divides its knee and ceiling by the same constant, so the two must change together.
  OutputTrim = kOutputTrim;
  UseParamPagesEditor(*this);
  KillAllVoices();
  SizeLines();
}

// The base call comes first because SizeLines reads the rate from Context.
void TInstrKPSSynthMulti1::SetRateContext(TDSPRateContext* given) {
  TVoicePoolCardBase::SetRateContext(given);
  SizeLines();
}

// Sized with the rate, never at a note start on the audio thread; a sounding note keeps its contents.
void TInstrKPSSynthMulti1::SizeLines() {
  // Lines only grow: a lower rate leaves them longer than needed, which is harmless because a note
  // loops over its own LineLength and not over the buffer's size.
  const size_t size = static_cast<size_t>(LongestLine(Context->SampleRate));
  for (TKSNote& n : Notes)
    for (std::vector<double>& b : n.Buffer)
      if (b.size() < size) b.resize(size, 0.0);
}

void TInstrKPSSynthMulti1::DeclareParams() {
  TVoicePoolCardBase::DeclareParams();
  // Tests the last index once, so the loops below can declare the whole range without a check for
  // each parameter.
  if (!IsParamIndex(kParamCount - 1)) return;
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  // Of flags only zero or nonzero counts: nonzero lets the parameter be randomised.
  auto decl = [&](int32_t i, TParamKind kind, const std::string& name, int32_t min, int32_t max, int32_t def,
                  uint8_t flags, const std::string& desc) {
    DeclareParamRow(d(i), {.Index = i, .Name = name.c_str(), .Description = desc.c_str(), .Kind = kind, .Min = min,
                           .Max = max, .Default = def, .Randomisable = flags != 0});
  };
  decl(kPitchBend, TParamKind::Number, "Pitch Bend", -8192, 8191, 0, 0, "Pitchbend");
  decl(kBendRange, TParamKind::CoarseTune, "Pitchbend Range", 1, 24, 2, 0,
       "Number of semitones up/down in pitchbend range");
  decl(kNoteOffSustain, TParamKind::PercentOfRange200, "Note Off Sustain", 0, 32767, 16383, 0,
       "Instead of terminating the note when it is turned off , you can release it over a short space of time ...");
  static const int32_t kPanDefaults[] = {14000, 24000, 18000, 17000};
  static const int32_t kScaleDefaults[] = {512, 256, 128, 64};
  // In cents: strings tuned to the same note still differ by a few hundredths of a semitone and
  // beat against each other.
  static const int32_t kFineDefaults[] = {2, -2, 6, -7};
  // Names count strings from 1, while parameter offsets and the arrays count from 0, hence the s -
  // 1 throughout.
  for (int32_t s = 1; s <= kStrings; ++s) {
    const std::string level = N("String", s, " Amount"), pan = N("String", s, " PAN");
    decl(kLevel + s - 1, TParamKind::PercentOfRange200, level, 0, 32767, 16383, 1, level);
    decl(kPan + s - 1, TParamKind::Pan32767, pan, 0, 32767, kPanDefaults[s - 1], 1, pan);
    decl(kAttack + s - 1, TParamKind::Number, N("String", s, " Attack"), 0, 32767, 0, 0, "Attack length");
    decl(kRelease + s - 1, TParamKind::Number, N("S", s, " Release"), 0, 32767, 32000, 0, "");
    decl(kReleaseScale + s - 1, TParamKind::Number, N("String", s, " Release Scale"), 1, 8191, kScaleDefaults[s - 1], 0,
         "Amount the release of the string is scaled by ...");
    decl(kTune + s - 1, TParamKind::CoarseTune, N("String", s, " TUNE"), -36, 36, 0, 0,
         "Tune the string by \"X\" semi-tones");
    decl(kFinetune + s - 1, TParamKind::FineTune, N("String", s, " Finetune"), -100, 100, kFineDefaults[s - 1], 0,
         N("String", s, " Finetune in cents. ( A cent is 1 hundredth of a semi-tone )"));
    decl(kFractional + s - 1, TParamKind::OnOff, N("String", s, " Fractionize"), 0, 1, 1, 0,
         "Switches between a fractional or regular length delay line to generate the sound");
  }
  static const int32_t kToneDefaults[] = {486, 972, 486};
  static const int32_t kLengthDefaults[] = {171, 247, 323};
  for (int32_t r = 1; r <= kExciters; ++r) {
    decl(kExciteWave + r - 1, TParamKind::Waveform, N("Excite", r, " Waveform"), 0, 127, 6, 1,
         "Waveform type for exciter");
    decl(kExciteShape + r - 1, TParamKind::Number, N("Excite", r, " Shape"), 0, 32767, 16383, 1, "Shape the waveform");
    decl(kExciteTone + r - 1, TParamKind::Number, N("Excite", r, " Tone"), 1, 32767, kToneDefaults[r - 1], 1,
         "The frequency at which the delayline exciter will be generated ...");
    decl(kExciteLength + r - 1, TParamKind::Number, N("Excite", r, " Length"), 1, 512, kLengthDefaults[r - 1], 1,
         "The length of the wave that the delay line will be excited with ...");
    // Four strings in a row for each exciter. CtrlChanged undoes this with k % 4 and k / 4, so
    // both places must keep the same order.
    for (int32_t s = 1; s <= kStrings; ++s)
      decl(kStringExcite + 4 * (r - 1) + s - 1, TParamKind::PercentOfRange200, N("String", s, ">") + N("Excite", r),
           0, 32767, 16383, 0,
           "Amount string1 is excited by with Excite");
  }
  for (int32_t f = 1; f <= 2; ++f) {
    const int32_t b = f == 1 ? kFilter1 : kFilter2;
    decl(b, TParamKind::OnOff, N("Filter", f), 0, 1, 0, 0, "Turn filter on/off");
    decl(b + 1, TParamKind::LowHigh, N("Flt", f, "Type"), 0, 1, 0, 0, "Filter Type");
    decl(b + 2, TParamKind::Number, "Cutoff", 1, 100, 90, 0, "VCF filter cutoff");
    decl(b + 3, TParamKind::Number, "Resonance", 1, 399, 1, 0, "VCF filter Resonance or Q");
    for (int32_t l = 1; l <= kLfos; ++l)
      decl(b + 3 + l, TParamKind::Number, N("Filter", f, " To LFO") + std::to_string(l), 0, 32767, 0, 0,
           "Amount that the cutoff of the filter will be modulated by with LFO");
    for (int32_t s = 1; s <= kStrings; ++s)
      decl(b + 6 + s, TParamKind::PercentOfRange, N("String", s, " To Filter") + std::to_string(f), 0, 32767, 0, 0,
           "Amount that the output of string will filtered with filter");
  }
  for (int32_t l = 1; l <= kLfos; ++l) {
    const std::string lfo = N("LFO", l);
    decl(kLfoFrequency + l - 1, TParamKind::Number, lfo + " Frequency", 1, 32767, 512, 0, "Frequency of the LFO");
    decl(kLfoWave + l - 1, TParamKind::Waveform, lfo + " Wave", 0, 127, 6, 0, "Waveform type of the LFO");
    decl(kLfoShape + l - 1, TParamKind::PercentOfRange200, lfo + " Wave shape", 0, 32767, 16383, 0,
         "Shapes the waveform ( Does not work for all waveform types )");
    for (int32_t r = 1; r <= kExciters; ++r) {
      decl(kExciteToneLfo + 3 * (l - 1) + r - 1, TParamKind::PercentOfRange200, N("Excite", r, ">Tone>") + lfo, 0,
           32767, 0, 0,
           "Amount the length of the exciter will be modulated by with LFO");
      decl(kExciteLengthLfo + 3 * (l - 1) + r - 1, TParamKind::PercentOfRange200, N("Excite", r, ">Length>") + lfo, 0,
           32767, 0, 0,
           "Amount the length of the exciter will be modulated by with LFO");
    }
    for (int32_t s = 1; s <= kStrings; ++s) {
      // One offset serves the pitch, pan, release and attack tables: four strings in a row for
      // each LFO.
      const int32_t cell = 4 * (l - 1) + s - 1;
      decl(kPitchLfo + cell, TParamKind::PercentOfRange200, N("S", s, ">Pitch>") + lfo, 0, 32767, 0, 0,
           "Amount the pitch of the string will be modulated by with LFO");
      decl(kPanLfo + cell, TParamKind::PercentOfRange200, N("String", s, ">Pan>") + lfo, 0, 32767, 0, 0,
           "Amount the Pan of the string will be modulated by with LFO");
      decl(kReleaseLfo + cell, TParamKind::PercentOfRange200, N("S", s, ">RELEASE>") + lfo, 0, 32767, 0, 0,
           "Amount the RELEASE of the string will be modulated by with LFO");
      decl(kAttackLfo + cell, TParamKind::PercentOfRange200, N("String", s, ">Attack>") + lfo, 0, 32767, 0, 0,
           "Amount the Attack of the string will be modulated by with LFO");
      for (int32_t r = 1; r <= kExciters; ++r)
        decl(kExciteLfo + 9 * (s - 1) + 3 * (l - 1) + r - 1, TParamKind::PercentOfRange200,
             N("String", s, ">") + N("Excite", r, ">") + lfo, 0, 32767, 0, 0,
             "Amount the Exciter of the string will be modulated by with LFO");
    }
  }
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

// Index ranges include both ends, and each page stops just before the next one starts. A parameter
// added to the enum therefore lands on the page whose range surrounds it.
std::vector<TParamPage> TInstrKPSSynthMulti1::EditorPages() {
  return {ParamRangePage("Main", {{kPitchBend, kAttack - 1}}),
          ParamRangePage("Env", {{kAttack, kStringExcite - 1}}),
          ParamRangePage("Excite", {{kStringExcite, kFilter1 - 1}}),
          ParamRangePage("Filter", {{kFilter1, kLfoFrequency - 1}}),
          ParamRangePage("LFO", {{kLfoFrequency, kPitchLfo - 1}}),
          ParamRangePage("LFO Mod", {{kPitchLfo, kExciteLfo - 1}}),
          ParamRangePage("Excite LFO", {{kExciteLfo, kReleaseLfo - 1}}),
          ParamRangePage("Env LFO", {{kReleaseLfo, kParamCount - 1}})};
}

TEffectEditorLayout TInstrKPSSynthMulti1::BuildEditorLayout() {
  return ParamPagesLayout(*this, GetDisplayName(), EditorPages());
}

// Converts a parameter's integer to the unit the audio code uses. Level, pan and its LFO amounts,
// and the exciter waves reach sounding notes at the next block; tuning, release, excitation
// amounts and lengths are copied by StartNote and wait for the next note.
void TInstrKPSSynthMulti1::CtrlChanged(int32_t index) {
  TVoicePoolCardBase::CtrlChanged(index);
  // Indices below kNoteOffSustain go no further than the base call.
  if (index < kNoteOffSustain || index >= kParamCount || !IsParamIndex(index)) return;
  const int32_t v = GetParamInt(index);
  auto in = [index](int32_t first, int32_t count) { return index >= first && index < first + count; };
  if (index == kNoteOffSustain) {
    // Between 0 and 0.9, the factor ProcessAudio applies to the loop gains at note-off. The
    // default 16383 gives 0.45, so a gain of 0.99 drops to about 0.45 and the string loses over
    // half its level on each trip.
    NoteOffDamping = v / 32767.0 * 0.9;
  } else if (in(kLevel, 4)) {
    // 16383 is unity and the top of the range is about 2; the other divisions by 16383 below scale
    // the same way.
    StringLevel[index - kLevel] = v / 16383.0;
  } else if (in(kPan, 4)) {
    StringPan[index - kPan] = v / 32767.0;
  } else if (in(kExciteWave, 3)) {
    ExciteWave[index - kExciteWave] = static_cast<uint8_t>(v);
  } else if (in(kExciteTone, 3)) {
    // Phase step per sample, up to 0.5. It does not involve the sample rate, so the exciter's
    // frequency moves with the rate.
    ExciteStep[index - kExciteTone] = v / 65534.0;
  } else if (in(kExciteLength, 3)) {
    ExciteLength[index - kExciteLength] = static_cast<int16_t>(v);
  } else if (in(kAttack, 4)) {
    StringAttack[index - kAttack] = v * ((2 * Context->SamplesPerMs) / 11);
  } else if (in(kRelease, 4)) {
    // Loop gain before key scaling, from 0.75 to 1; the default 32000 gives about 0.994.
    StringRelease[index - kRelease] = 0.75 + 0.25 * v / 32767.0;
  } else if (in(kReleaseScale, 4)) {
    StringReleaseScale[index - kReleaseScale] = v / 65534.0;
  } else if (in(kTune, 4)) {
    StringTune[index - kTune] = static_cast<int8_t>(v);
  } else if (in(kFinetune, 4)) {
    StringFinetune[index - kFinetune] = v / 100.0;
  } else if (in(kStringExcite, 12)) {
    const int32_t k = index - kStringExcite;
    // For String3 and Excite2 the offset is 4 + 2 = 6, which gives string 6 % 4 = 2 and exciter 6
    // / 4 = 1.
    StringExcite[k % 4][k / 4] = v / 16383.0;
  } else if (in(kFractional, 4)) {
    StringFractional[index - kFractional] = v == 1;
  } else if (in(kLfoFrequency, 3)) {
    LfoStep[index - kLfoFrequency] = v / 1270.0 * (1.0 / Context->SampleRate);
  } else if (in(kLfoWave, 3)) {
    LfoWave[index - kLfoWave] = static_cast<uint8_t>(v);
  } else if (in(kExciteToneLfo, 9)) {
    const int32_t k = index - kExciteToneLfo;
    ExciteToneLfo[k % 3][k / 3] = v / 16383.0;
  } else if (in(kExciteLengthLfo, 9)) {
    const int32_t k = index - kExciteLengthLfo;
    ExciteLengthLfo[k % 3][k / 3] = v;
  } else if (in(kPitchLfo, 12)) {
    const int32_t k = index - kPitchLfo;
    PitchLfo[k % 4][k / 4] = v / 16383.0;
  } else if (in(kPanLfo, 12)) {
    const int32_t k = index - kPanLfo;
    PanLfo[k % 4][k / 4] = v / 16383.0;
  } else if (in(kExciteLfo, 36)) {
    const int32_t k = index - kExciteLfo;
    // Here the string is the slowest index, then the LFO, then the exciter. String2, LFO3, Excite1
    // has the offset 9 + 6 + 0 = 15, which gives string 1, exciter 0, LFO 2.
    ExciteLfo[k / 9][k % 3][(k % 9) / 3] = v / 16383.0;
  } else if (in(kReleaseLfo, 12)) {
    const int32_t k = index - kReleaseLfo;
    ReleaseLfo[k % 4][k / 4] = v / 16383.0;
  } else if (in(kAttackLfo, 12)) {
    const int32_t k = index - kAttackLfo;
    AttackLfo[k % 4][k / 4] = v / 16383.0;
  }
}

// Claims the first free slot; when all are in use the note is dropped. Clearing Started makes the
// next ProcessAudio run StartNote before it reads any other state left by the slot's last note.
void TInstrKPSSynthMulti1::NoteOn(const TSynthCardEventData& e) {
  for (TKSNote& n : Notes) {
    if (n.Used) continue;
    n.Used = true;
    n.Key = static_cast<int8_t>(e.Data1 & 0xFF);
    n.Velocity = static_cast<uint8_t>(e.Data2 & 0xFF);
    // 0 while held, 1 once the note-off has arrived, 2 once the damping has been applied.
    n.ReleaseState = 0;
    n.Started = false;
    n.QuietCount.fill(0);
    return;
  }
}

// Releases all held notes of the key, so a key struck twice is released by one note-off. The gains
// change in ProcessAudio.
void TInstrKPSSynthMulti1::NoteOff(const TSynthCardEventData& e) {
  for (TKSNote& n : Notes)
    if (n.Used && n.ReleaseState == 0 && n.Key == e.Data1) n.ReleaseState = 1;
}

// Stops without a fade. The lines keep their old contents, which StartNote clears before reuse.
void TInstrKPSSynthMulti1::KillAllVoices() {
  for (TKSNote& n : Notes) {
    n.Used = false;
    n.Started = false;
  }
}

// A slot claimed by NoteOn but not yet rendered counts as used, so the card stays awake to start
// it.
bool TInstrKPSSynthMulti1::MaySleep() const {
  for (const TKSNote& n : Notes)
    if (n.Used) return false;
  return true;
}

// Takes the LFO values of the current block and fixes pitch, decay, attack length and excitation
// for the whole note; later LFO movement changes only the pan. It must run before the first
// RenderString of a note.
void TInstrKPSSynthMulti1::StartNote(TKSNote& n) {
  const double rate = Context->SampleRate;
  n.VelocityGain = n.Velocity / 127.0;
  for (int32_t s = 0; s < kStrings; ++s) {
    n.DcIn[s] = n.DcOut[s] = n.DcIn2[s] = n.DcOut2[s] = 0.0;
    double pitch = n.Key + StringTune[s] + StringFinetune[s] + PitchOffset;
    // An amount of 1 at an LFO value of 1 shifts the pitch by three semitones.
    for (int32_t l = 0; l < kLfos; ++l) pitch += LfoValue[l] * PitchLfo[s][l] * 3.0;
    if (pitch < 0) pitch = kLowestPitch;
    if (pitch > 127) pitch = 127;
    n.Period[s] = rate / NoteToFreq(pitch);
    // One-pole coefficient for the corner: a 440 Hz string gets 110 Hz, which at 44100 Hz is about
    // 0.984.
    n.DcPole[s] = std::exp(-2.0 * M_PI * std::max(kDcCornerHz, kDcCornerUnderFundamental * NoteToFreq(pitch)) / rate);
    // The line was sized for the lowest pitch at this rate.
    const int32_t room = static_cast<int32_t>(n.Buffer[s].size());
    // The rounded period. It is the line length of a string that is not fractional, and for both
    // kinds it sets how much is cleared and the least quiet time. At least 1, since a zero length
    // would never let the position wrap.
    n.LoopLength[s] = std::clamp(static_cast<int32_t>(std::nearbyint(n.Period[s])), 1, std::max(room, 1));
    // Copied so that flipping the switch cannot mix one kind of line length with the other kind of
    // loop while the note sounds.
    n.Fractional[s] = StringFractional[s];
    n.Step[s] = 1.0;
    n.LineLength[s] = n.LoopLength[s];
    n.AllpassCoef[s] = 0.0;
    if (n.Fractional[s]) FractionalLoop(n.Period[s], room, n.LineLength[s], n.AllpassCoef[s]);
    n.TapLast[s] = n.AllpassIn[s] = n.AllpassOut[s] = 0.0;
    // Pitch 60 gives exactly 100, where the release scale has no effect. Higher strings make more
    // trips per second and would die sooner, so their gain is raised: pitch 72 gives 120, and with
    // a scale of 512 / 65534 the factor is about 1.0016.
    const double k = pitch * 5.0 / 3.0;
    n.LoopGain[s] = std::min(1.0, StringRelease[s] * (100.0 + (k - 100.0) * StringReleaseScale[s]) * kSingleHundredth);
    n.Position[s] = 0;
    n.ExciteCount[s] = 0;
    // Covers the whole line in use: the fractional length is the floor of something less than the
    // period, so it cannot exceed the rounded period.
    std::fill_n(n.Buffer[s].begin(), std::min(n.LoopLength[s], room), 0.0);
    n.Finished[s] = false;
    n.QuietCount[s] = 0;
    n.AttackCount[s] = 0;
    n.AttackLength[s] = StringAttack[s];
    for (int32_t l = 0; l < kLfos; ++l) {
      n.AttackLength[s] += static_cast<int32_t>(std::nearbyint(LfoValue[l] * AttackLfo[s][l]));
      n.LoopGain[s] += LfoValue[l] * ReleaseLfo[s][l] * 0.1;
    }
    if (n.AttackLength[s] < 1) n.AttackLength[s] = 1;
    // The LFOs were added after the first limit of 1, so it is applied again: a gain above 1 would
    // make the string grow on each trip.
    n.LoopGain[s] = std::clamp(n.LoopGain[s], 0.000001, 1.0);
    for (int32_t r = 0; r < kExciters; ++r) {
      double amount = StringExcite[s][r];
      for (int32_t l = 0; l < kLfos; ++l) amount += LfoValue[l] * ExciteLfo[s][r][l];
      n.ExciteAmount[s][r] = amount;
      n.ExcitePhase[s][r] = 0.0000001;
      n.ExciteSpan[r] = ExciteLength[r];
      n.ExciteIncrement[r] = ExciteStep[r];
    }
  }
  // Kept outside the string loop, which rewrites the base span and increment for each string: the
  // LFO shares are added once, on top of the final values.
  for (int32_t r = 0; r < kExciters; ++r) {
    int32_t span = n.ExciteSpan[r];
    for (int32_t l = 0; l < kLfos; ++l) {
      n.ExciteIncrement[r] += LfoValue[l] * ExciteToneLfo[r][l] * 0.05;
      // A full amount of 32767 at an LFO value of 1 adds 410 samples; the clamp below holds the
      // sum of all three LFOs to 1024.
      span += static_cast<int32_t>(std::nearbyint(LfoValue[l] * ExciteLengthLfo[r][l] * 0.0125));
    }
    n.ExciteSpan[r] = static_cast<int16_t>(std::clamp(span, 1, 1024));
  }
  n.Started = true;
}

// Adds one string to the interleaved stereo block. Loop and filter state is worked on in locals
// and stored at the end; losing it between blocks would break the waveform at each block's edge.
void TInstrKPSSynthMulti1::RenderString(TKSNote& n, int32_t s, double* out, int32_t frames) {
  double pan = StringPan[s];
  for (int32_t l = 0; l < kLfos; ++l) pan += LfoValue[l] * PanLfo[s][l];
  // Linear panning: the two sides' gains add up to 1, so a centred string has half its level on
  // each.
  pan = std::clamp(pan, 0.0, 1.0);
  n.CurrentPan[s] = pan;
  double* line = n.Buffer[s].data();
  const int32_t len = n.LineLength[s];
  const double coef = n.AllpassCoef[s];
  double tapLast = n.TapLast[s], apIn = n.AllpassIn[s], apOut = n.AllpassOut[s];
  const bool fractional = n.Fractional[s];
  const int32_t quietLimit = std::max(kQuietLimit, n.LoopLength[s]);
  const double dcPole = n.DcPole[s];
  double dcIn = n.DcIn[s], dcOut = n.DcOut[s], dcIn2 = n.DcIn2[s], dcOut2 = n.DcOut2[s];
  for (int32_t i = 0; i < frames; ++i) {
    double env = 1.0;
    // A zero attack parameter skips the ramp, whatever the LFOs added to AttackLength. The ramp
    // scales only the output, so the string is already decaying beneath it.
    if (StringAttack[s] != 0 && n.AttackCount[s] < n.AttackLength[s]) {
      ++n.AttackCount[s];
      env = static_cast<double>(n.AttackCount[s]) / n.AttackLength[s];
    }
    double exc = 0.0;
    for (int32_t r = 0; r < kExciters; ++r) {
      if (n.ExciteCount[s] >= n.ExciteSpan[r]) continue;
      exc += WaveformValue(ExciteWave[r], n.ExcitePhase[s][r], Random) * n.ExciteAmount[s][r];
      // One count per string is shared by the exciters and rises once for each that plays. With
      // spans of 171, 247 and 323 it climbs by three a sample, then two, then one, so they stop
      // after 57, 95 and 171 samples.
      ++n.ExciteCount[s];
      n.ExcitePhase[s][r] += n.ExciteIncrement[r];
    }
    const int32_t j = static_cast<int32_t>(n.Position[s]);
    double y = line[j];
    if (fractional) {
      // Leaves the lowest frequencies at full level and takes the highest down to about 0.577 on
      // each trip, so overtones fade before the fundamental.
      const double low = (1.0 - kTapWeight) * y + kTapWeight * tapLast;
      tapLast = y;
      // First-order allpass: it shifts the phase by the fraction of a sample the whole-sample line
      // cannot hold, without changing the level.
      y = coef * (low - apOut) + apIn;
      apIn = low;
      apOut = y;
    }
    // Written to the cell just read, so the sample returns after exactly len steps.
    line[j] = y * n.LoopGain[s] + exc * 3.0;
    // A line longer than the limit reads its cleared first period before the
    // excitation comes round: quiet only counts once a whole period was quiet.
    if (y > -0.1 && y < 0.1) {
      if (++n.QuietCount[s] > quietLimit) n.Finished[s] = true;
    } else {
      n.QuietCount[s] = 0;
    }
    n.Position[s] += n.Step[s];
    while (n.Position[s] >= len) n.Position[s] -= len;
    // Halves only the output: the line already holds the full sample, so the decay and the quiet
    // test are unaffected.
    if (fractional) y *= 0.5;
    // Two DC blockers in series with the same pole; the first one's output feeds the second, so
    // their order and the saving of each input matter.
    dcOut = y - dcIn + dcPole * dcOut;
    dcIn = y;
    dcOut2 = dcOut - dcIn2 + dcPole * dcOut2;
    dcIn2 = dcOut;
    const double v = env * dcOut2 * StringLevel[s] * n.VelocityGain;
    out[2 * i] += (1.0 - pan) * v;
    out[2 * i + 1] += pan * v;
  }
  n.TapLast[s] = tapLast;
  n.AllpassIn[s] = apIn;
  n.AllpassOut[s] = apOut;
  n.DcIn[s] = dcIn;
  n.DcOut[s] = dcOut;
  n.DcIn2[s] = dcIn2;
  n.DcOut2[s] = dcOut2;
}

void TInstrKPSSynthMulti1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId)) Random.Seed(monocard::CardSeed(kIdentity.Unit, RackId));
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // The strings add to the block, so it must start at zero.
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  BlockHasSound = false;
  TailsOver = true;
  // Stepped once per block and before the notes, so StartNote and the panning see this block's
  // values, which hold until the next.
  for (int32_t l = 0; l < kLfos; ++l) {
    LfoPhase[l] += LfoStep[l];
    LfoValue[l] = WaveformValue(LfoWave[l], LfoPhase[l], Random);
  }
  for (TKSNote& n : Notes) {
    if (!n.Used) continue;
    BlockHasSound = true;
    // A note released before its first block is started here and damped in the next one, so it
    // always gets one undamped block.
    if (!n.Started) {
      StartNote(n);
    } else if (n.ReleaseState == 1) {
      for (double& g : n.LoopGain) g *= NoteOffDamping;
      // Without this step the gains would be multiplied again in each block.
      n.ReleaseState = 2;
    }
    bool all = true;
    for (int32_t s = 0; s < kStrings; ++s) {
      if (!n.Finished[s]) RenderString(n, s, out, frames);
      all = all && n.Finished[s];
    }
    // The slot is freed only when all four strings have gone quiet; strings that finish earlier
    // are skipped while the others ring.
    if (all) n.Used = false;
  }
  LimitPeaks(out, 2 * frames);
}

// Count is in single samples, both channels together. Curve and slope are continuous at the knee.
// In levels after the trim, 0.6 and below pass unchanged, 1.0 becomes about 0.89, and larger peaks
// approach 0.97.
void TInstrKPSSynthMulti1::LimitPeaks(double* out, int32_t count) {
  // Every note's strings start from the same excitation, so the attacks of a
  // chord add in phase: a soft knee holds them below full scale after the
  // trim, and leaves the sustained strings as they are.
  constexpr double kKnee = 0.6 / kOutputTrim, kCeiling = 0.97 / kOutputTrim, kSpan = kCeiling - kKnee;
  for (int32_t i = 0; i < count; ++i) {
    const double a = std::fabs(out[i]);
    if (a > kKnee) out[i] = std::copysign(kKnee + kSpan * std::tanh((a - kKnee) / kSpan), out[i]);
  }
}

}  // namespace InstrKPSSynthMulti1
