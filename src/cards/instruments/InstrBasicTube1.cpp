/*
 * Renders a polyphonic, mono-summed tube sound in which each voice runs a feedback loop round a
 * circular delay line. NoteOn and NoteOff change voice state and leave the sound to ProcessAudio,
 * which clears the output, retunes new voices and lets each busy voice add itself to the block. A
 * voice goes from free to sounding to releasing, and returns to free when the render finds its
 * envelope finished or when it is stolen or killed. CtrlChanged turns parameters into scaled card
 * fields or per-voice settings. UpdateVoicePitch must run for a started voice before its first
 * sample, because it clears the lines and sets the delays that RenderVoice reads.
 */
#include "cards/instruments/InstrBasicTube1.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "cards/instruments/MonoCardSupport.h"

namespace InstrBasicTube1 {

namespace {
constexpr double kOver127 = 1.0 / 127.0;
constexpr double kFlushBelow = 0x1p-1015;

// Sends magnitudes under 2^-1015 to exact zero, so decaying line and filter states do not linger
// among the subnormals (below 2^-1022), which many processors handle slowly. NaN passes through
// unchanged, since the comparison is false for it.
double Flush(double x) { return std::fabs(x) < kFlushBelow ? 0.0 : x; }

// x in 0 <= x < size, by floor modulo.
double WrapInto(double x, int32_t size) {
  if (x >= 0.0 && x < size) return x;
  // WrapInto(-84.4, 4096) gives -84.4 + 4096 = 4011.6.
  x -= size * std::floor(x / size);
  // For a tiny negative x the sum above rounds up to size itself, which would index one past the
  // end, so it becomes 0. NaN and infinite input also end as 0, because every comparison with NaN
  // is false.
  return x >= size || !(x >= 0.0) ? 0.0 : x;
}

// A stage line's integer size for a length, within the line; the step walks it at the length's rate.
void SizeStage(double length, int32_t& size, double& step) {
  // Subtracting 0.5 and rounding gives the whole part for fractional lengths, with ties going to
  // the even number: 100.3 becomes 99.8, then size 100 with step 1.003. A length of exactly 101
  // becomes 100.5, then 100, with step 1.01.
  const double r = std::nearbyint(length - 0.5);
  // The negated test also catches NaN, so the size stays in 1..kLongestStage and the division
  // below never sees zero.
  size = !(r >= 1.0) ? 1 : (r > kLongestStage ? kLongestStage : static_cast<int32_t>(r));
  step = length / size;
}

// Reads the stage line at pos (linear between i0 and the next, the next of the last being 0).
double ReadStage(const std::array<double, kLineLength>& line, double pos, int32_t size, int32_t& i0) {
  // The slot is handed back through i0 because the caller writes its new sample there after the
  // read. At whole positions the tie rule may pick the slot below: pos 3.0 gives i0 = 2 and fr =
  // 1, which still reads line[3] in full.
  i0 = std::clamp(static_cast<int32_t>(std::nearbyint(pos - 0.5)), 0, size - 1);
  const int32_t i1 = i0 + 1 >= size ? 0 : i0 + 1;
  const double fr = pos - i0;
  return Flush((1.0 - fr) * line[static_cast<size_t>(i0)] + fr * line[static_cast<size_t>(i1)]);
}

// Pushes one sample through a processor that works on its Input and Output fields. Each call
// advances the processor's state, so it must be made once per sample for a given filter.
double Run(TDSPControl& c, double x) {
  c.Input = x;
  c.ProcessSample();
  return c.Output;
}
}  // namespace

// Prepares the twelve voice records for their whole life; later notes reuse them. LastStarted has
// to point at a voice before KillAllVoices runs, since that call marks it as having no previous
// note to glide from.
TInstrBasicTube1::TInstrBasicTube1() {
  UseParamPagesEditor(*this);
  OutputDcBlock = true;  // the excitation's constant part runs round the loop: an offset
  OutputTrim = 0.5;      // each voice saturates near half of full scale: a chord at full velocity reached it
  for (int32_t i = 0; i < kTubeVoices; ++i) {
    TTubeVoice& v = TubeVoices[static_cast<size_t>(i)];
    v.State = kVoiceFree;
    v.Age = 0;
    v.Index = static_cast<int16_t>(i);
    v.Envelope.ShareRateContext();
    v.Oscillator.ShareRateContext();
    for (TDSPMultiFilter* f : {&v.TubeFilter, &v.FeedbackFilter, &v.InputFilter, &v.OutputFilter}) f->ShareRateContext();
    v.Shaper.ShareRateContext();
    v.Envelope.SetUseBuffers(true);
    v.Oscillator.SetAmplitude(1.0);
  }
  LastStarted = &TubeVoices[0];
  LastStarted->CurrentNote = -1000;
  TubeVoicesInUse = 5;
  SetRateContext(Context);
  KillAllVoices();
}

// The base class runs first, and the voices then receive the card's Context rather than the
// argument. Every processor in a voice that depends on the rate must be listed here, or it would
// keep running on its former context.
void TInstrBasicTube1::SetRateContext(TDSPRateContext* given) {
  TSynthLayerCard::SetRateContext(given);
  for (TTubeVoice& v : TubeVoices) {
    v.Envelope.SetRateContext(Context);
    v.Oscillator.SetRateContext(Context);
    for (TDSPMultiFilter* f : {&v.TubeFilter, &v.FeedbackFilter, &v.InputFilter, &v.OutputFilter})
      f->SetRateContext(Context);
    v.Shaper.SetRateContext(Context);
  }
}

void TInstrBasicTube1::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  // Nothing of this card is declared unless its highest index exists, so the rows below need no
  // checks of their own.
  if (!IsParamIndex(kParamCount - 1)) return;
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  static constexpr const char* kFineText = "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )";
  static constexpr TParamRow kRows[] = {
      {.Index = kGain, .Name = "Gain", .Description = "Master gain", .Kind = TParamKind::Number, .Min = 0,
       .Max = 1000, .Default = 36},
      {.Index = kTune, .Name = "Tune", .Description = "Master Tune", .Kind = TParamKind::TwoDecimals, .Min = -36,
       .Max = 36, .Default = 0},
      {.Index = kFine, .Name = "Fine", .Description = kFineText, .Kind = TParamKind::FineTune,
       .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0},
      {.Index = kFirstNote, .Name = "Use first note envelopes", .Description = "", .Kind = TParamKind::OnOff,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0},
      {.Index = kVoices, .Name = "Voices", .Description = "Number of Voices", .Kind = TParamKind::Number, .Min = 1,
       .Max = 12, .Default = 3},
      {.Index = kGlide, .Name = "Glide", .Description = "Glide time in milliseconds",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 0, .Max = 4096, .Default = 0},
      {.Index = kBendRange, .Name = "Pitchbend Range",
       .Description = "Pitchbend Range in semi-tones. Half up, half down", .Kind = TParamKind::CoarseTune,
       .Unit = TParamUnit::Semitones, .Min = 1, .Max = 36, .Default = 2},
      {.Index = kTubeLength, .Name = "Tube Length", .Description = "", .Kind = TParamKind::Number, .Min = 4,
       .Max = 10000, .Default = 4096},
      {.Index = kAttack, .Name = "Env Attack", .Description = "Envelope attack time", .Kind = TParamKind::Number,
       .Min = 0, .Max = 16383, .Default = 0},
      {.Index = kDecay, .Name = "Env Decay", .Description = "Envelope decay time", .Kind = TParamKind::Number,
       .Min = 0, .Max = 16383, .Default = 256},
      {.Index = kSustain, .Name = "Env Sustain", .Description = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.",
       .Kind = TParamKind::Number, .Min = 0, .Max = 127, .Default = 112},
      {.Index = kRelease, .Name = "Env Release", .Description = "Envelope release time", .Kind = TParamKind::Number,
       .Min = 0, .Max = 16383, .Default = 512},
      {.Index = kTubeIn, .Name = "TubeIn",
       .Description = "Input signal for tube . When input type <> 0 (Excite) , use phase to approximate randseed .",
       .Kind = TParamKind::Number, .Min = 0, .Max = 7, .Default = 0},
      {.Index = kOscWave, .Name = "OscWave", .Description = "Waveform type if tube input is oscillator",
       .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 28},
      {.Index = kOscFrq, .Name = "OscFrq", .Description = "", .Kind = TParamKind::LfoNote, .Unit = TParamUnit::Note,
       .Min = -33, .Max = 127, .Default = 12},
      {.Index = kOscPhase, .Name = "OscPhase/Randseed",
       .Description = "Phase of oscillator or randseed approximation", .Kind = TParamKind::Hundredths,
       .Unit = TParamUnit::Hundredths, .Min = 1, .Max = 100, .Default = 12},
      {.Index = kFbkAdjust, .Name = "FbkAdjust", .Description = "Parameter used to adjust feedback",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -200, .Max = 200, .Default = 85},
      {.Index = kFbkOffset, .Name = "FbkOffset",
       .Description = "Parameter added to adjust feedback before combining with input",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -100, .Max = 100, .Default = 25},
      {.Index = kDC, .Name = "DC", .Description = "Controls noise presence in the pipe",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -100, .Max = 100, .Default = 58},
      {.Index = kModAmt, .Name = "ModAmt", .Description = "", .Kind = TParamKind::SignedPercentOfMax,
       .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kModFrq, .Name = "ModFrq", .Description = "", .Kind = TParamKind::PercentOfRange,
       .Unit = TParamUnit::Steps, .Min = -128, .Max = 127, .Default = -24},
      {.Index = kNoiseMod, .Name = "NoiseMod", .Description = "Noise to modulation",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kPitchMod, .Name = "PitchMod", .Description = "Pitch to modulation",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kFbkScale, .Name = "FbkScale", .Description = "", .Kind = TParamKind::Hundredths,
       .Unit = TParamUnit::Hundredths, .Min = -150, .Max = 150, .Default = 99},
      // Off: the stage, tuned to the key, puts the loop's strongest modes at
      // the odd multiples of half the key (an octave down).
      {.Index = kAllpassOn, .Name = "AllpassOn", .Description = "", .Kind = TParamKind::OnOff,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0},
      {.Index = kAllpassTune, .Name = "AllpassTune", .Description = "Coarse tune for allpass filter",
       .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36, .Default = 0},
      {.Index = kAllpassFine, .Name = "AllpassFine", .Description = kFineText, .Kind = TParamKind::FineTune,
       .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0},
      {.Index = kAllpassFbk, .Name = "AllpassFbk", .Description = "Allpass filter feedback level",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 500},
      {.Index = kCombOn, .Name = "CombOn", .Description = "", .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice,
       .Min = 0, .Max = 1, .Default = 0},
      {.Index = kCombTune, .Name = "CombTune", .Description = "Coarse tune for comb filter",
       .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36, .Default = 0},
      {.Index = kCombFine, .Name = "CombFine", .Description = kFineText, .Kind = TParamKind::FineTune,
       .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0},
      {.Index = kCombFbk, .Name = "CombFbk", .Description = "Comb filter feedback level",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 500},
      {.Index = kCombDamp, .Name = "CombDamp", .Description = "", .Kind = TParamKind::SignedPercentOfMax,
       .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 40},
      {.Index = kDelayTune, .Name = "DelayTune", .Description = "", .Kind = TParamKind::TwoDecimals, .Min = -36,
       .Max = 36, .Default = 0},
      {.Index = kDelayFine, .Name = "DelayFine", .Description = kFineText, .Kind = TParamKind::FineTune,
       .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0},
      {.Index = kShapeType, .Name = "Shape Type",
       .Description = "Determines the shape function that will be used to shape the signal.",
       .Kind = TParamKind::ShapeType, .Unit = TParamUnit::Choice, .Min = 0, .Max = 50, .Default = 0},
      {.Index = kShapeAmt, .Name = "Shape Amt",
       .Description = "Shape factor . Meaning is variable between different shape functions",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 500},
      {.Index = kSymmetry, .Name = "Symmetry", .Description = "", .Kind = TParamKind::Hundredths,
       .Unit = TParamUnit::Hundredths, .Min = -100, .Max = 100, .Default = 0},
      {.Index = kHardness, .Name = "Hardness", .Description = "", .Kind = TParamKind::Hundredths,
       .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 100, .Default = 0},
      {.Index = kClip, .Name = "Clip", .Description = "", .Kind = TParamKind::Hundredths,
       .Unit = TParamUnit::Hundredths, .Min = 10, .Max = 600, .Default = 140},
  };
  DeclareParamRows(*this, kRows);
  // Indices 33 to 36 keep the numbering of the parameters after them in place; no page in
  // EditorPages shows them.
  for (int32_t i = kReserved; i < kReserved + 4; ++i)
    DeclareParamRow(d(i), {.Index = i, .Name = "Reserved", .Description = "Do not use", .Kind = TParamKind::Reserved,
                           .Min = 0, .Max = 1, .Default = 0});
  // Each group takes five consecutive indices from First, in the order of the kFilterSwitch to
  // kFilterB offsets that CtrlChanged decodes. Of the four, the feedback filter alone starts
  // switched on. B is held in thousandths: 276 reaches the filter code as 0.276.
  static const struct {
    int32_t First;
    const char* Name;
    int32_t On, Type, Cutoff, B;
  } kGroups[] = {{kTubeFilter, "TubeFilter", 0, 4, 4862, 770},
                 {kFeedbackFilter, "FeedbackFilter", 1, 4, 1000, 276},
                 {kInputFilter, "InputFilter", 0, 0, 2800, 1},
                 {kOutputFilter, "OutputFilter", 0, 0, 2800, 1}};
  for (const auto& g : kGroups) {
    const TParamRow rows[] = {
        {.Index = g.First + kFilterSwitch, .Name = g.Name, .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice,
         .Min = 0, .Max = 1, .Default = g.On},
        {.Index = g.First + kFilterType, .Name = "Filter", .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice,
         .Min = 0, .Max = 50, .Default = g.Type},
        {.Index = g.First + kFilterCutoff, .Name = "Cutoff", .Kind = TParamKind::SignedPercentOfMax,
         .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = g.Cutoff},
        {.Index = g.First + kFilterQ, .Name = "Q", .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps,
         .Min = 1, .Max = 1000, .Default = 1},
        {.Index = g.First + kFilterB, .Name = "B", .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps,
         .Min = 1, .Max = 1000, .Default = g.B},
    };
    DeclareParamRows(*this, rows);
  }
  PolyphonyParam = kVoices;
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

// The pages are index ranges, so a parameter's number decides where it appears. FbkScale (47)
// falls among the filters, between the feedback and input groups, and the output filter's five
// settings (69 to 73) close the Shape page.
std::vector<TParamPage> TInstrBasicTube1::EditorPages() {
  return {ParamRangePage("Main", {{kGain, kTubeIn}}), ParamRangePage("Osc", {{kOscWave, kPitchMod}}),
          ParamRangePage("Filters", {{kTubeFilter, kInputFilter + 4}}), ParamRangePage("Lines", {{kAllpassOn, kDelayFine}}),
          ParamRangePage("Shape", {{kShapeType, kParamCount - 1}})};
}

TEffectEditorLayout TInstrBasicTube1::BuildEditorLayout() {
  return ParamPagesLayout(*this, GetDisplayName(), EditorPages());
}

TDSPMultiFilter& TInstrBasicTube1::GroupFilter(TTubeVoice& v, int32_t group) {
  if (group == kTubeFilter) return v.TubeFilter;
  if (group == kFeedbackFilter) return v.FeedbackFilter;
  if (group == kInputFilter) return v.InputFilter;
  return v.OutputFilter;
}

// Applies one changed parameter. Filter group indices are handled first and return early; the rest
// go through the switch. Stored integers become working units here, mostly by factors of 0.01 or
// 0.001, so the render does no scaling of parameters.
void TInstrBasicTube1::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  if (index < kGain || index >= kParamCount || !IsParamIndex(index)) return;
  const int32_t v = GetParamInt(index);
  auto all = [&](auto&& f) {
    for (TTubeVoice& t : TubeVoices) f(t);
  };
  // The offset k tells whether the index belongs to a group. Index 44 gives k = 7 for the tube
  // filter, which is past kFilterB, then k = 2 for the feedback filter, its cutoff. FbkScale (47)
  // matches no group and reaches the switch below.
  for (int32_t group : {kTubeFilter, kFeedbackFilter, kInputFilter, kOutputFilter}) {
    const int32_t k = index - group;
    if (k < 0 || k > kFilterB) continue;
    if (k == kFilterSwitch) {
      const bool on = v == 1;
      if (group == kTubeFilter) TubeFilterOn = on;
      else if (group == kFeedbackFilter) FeedbackFilterOn = on;
      else if (group == kInputFilter) InputFilterOn = on;
      else OutputFilterOn = on;
      return;
    }
    for (int32_t i = 0; i < TubeVoicesInUse; ++i) {
      TTubeVoice& t = TubeVoices[static_cast<size_t>(i)];
      TDSPMultiFilter& f = GroupFilter(t, group);
      if (group == kFeedbackFilter) {
        // The render transposes these with the loop.
        if (k == kFilterCutoff) t.FeedbackCutoff = v;
        else if (k == kFilterB) t.FeedbackBandwidth = v * 0.001;
        // Zero never equals a real loop frequency, so the next pitch update calls TrackTube again.
        // That is how a stored cutoff or bandwidth reaches the feedback filter, and how a filter
        // made by a type change gets both values.
        t.TrackedHz = 0;
        if (k == kFilterCutoff || k == kFilterB) continue;
      }
      if (k == kFilterType) {
        // The type change may replace the filter object, so GetFilter is asked for afresh on each
        // setting and no pointer is kept.
        f.SetFilterType(v);
        continue;
      }
      TDSPCustomFilter* c = f.GetFilter();
      if (!c) continue;
      if (k == kFilterCutoff) c->SetCutoff(v);
      else if (k == kFilterQ) c->SetResonance(v * 0.001);
      else c->SetBandwidth(v * 0.001);
    }
    return;
  }
  switch (index) {
    case kGain: OutputGain = v * 0.01; break;
    case kTune:
    case kFine:
      // Both parameters feed one sum in semitones, so a change to either recomputes it from both:
      // Tune 12 with Fine -50 gives 11.5. The allpass, comb and delay tunings work the same way.
      FineTune = GetParamInt(kTune) + GetParamInt(kFine) * 0.01;
      UpdateTuning();
      break;
    case kFirstNote: LegatoOn = v > 0; break;
    case kVoices: TubeVoicesInUse = std::clamp(GetPolyphony(), 1, kTubeVoices); break;
    case kGlide: GlideSamples = static_cast<double>(v) * Context->SamplesPerMs; break;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      break;
    case kTubeLength: TubeLength = v; break;
    case kAttack: all([&](TTubeVoice& t) { t.Envelope.SetAttack(v); }); break;
    case kDecay: all([&](TTubeVoice& t) { t.Envelope.SetDecay(v); }); break;
    case kSustain: all([&](TTubeVoice& t) { t.Envelope.SetSustain(v * kOver127); }); break;
    case kRelease: all([&](TTubeVoice& t) { t.Envelope.SetRelease(v); }); break;
    case kTubeIn: InputSelect = static_cast<uint8_t>(v); break;
    case kOscWave: all([&](TTubeVoice& t) { t.Oscillator.SetWave(v); }); break;
    case kOscFrq: {
      const double hz = 10.0 * NoteToFreq(v);
      all([&](TTubeVoice& t) { t.Oscillator.SetFrequency(hz); });
      break;
    }
    case kOscPhase:
      OscStartPhase = v * 0.01;
      // The range sets how far the noise reaches, not a seed. At 12 it is 12000, and the
      // generator's 2r / (range + 1) - 1 runs from -1 to about 15.7 for r up to 99999. At 100 the
      // range is 100000 and the noise stays just under 1.
      NoiseRange = static_cast<int32_t>(std::nearbyint(OscStartPhase * 100000.0));
      all([&](TTubeVoice& t) { t.Noise.Range = NoiseRange; });
      break;
    case kFbkAdjust: FeedbackAdjust = v * 0.01; break;
    case kFbkOffset: FeedbackOffset = v * 0.01; break;
    case kDC: NoisePresence = v * 0.01; break;
    case kModAmt: LfoDepth = v * 0.01; break;
    case kModFrq: LfoStep = Context->InvControlRate * NoteToFreq(v); break;
    case kNoiseMod: LfoNoiseAmount = v * 0.001; break;
    case kPitchMod: LfoPitchAmount = v * 0.01; break;
    case kFbkScale: FeedbackScale = v * 0.01; break;
    case kAllpassOn: AllpassOn = v == 1; break;
    case kAllpassTune:
    case kAllpassFine: AllpassTune = GetParamInt(kAllpassTune) + GetParamInt(kAllpassFine) * 0.01; break;
    case kAllpassFbk: AllpassFeedback = v * 0.001; break;
    case kCombOn: CombOn = v == 1; break;
    case kCombTune:
    case kCombFine: CombTune = GetParamInt(kCombTune) + GetParamInt(kCombFine) * 0.01; break;
    case kCombFbk: CombFeedback = v * 0.001; break;
    case kCombDamp:
      CombDamping = v * 0.001;
      // Damping and keep must add up to 1, so that the comb's damping low-pass has unit gain for a
      // constant signal. StageLag uses the same pair to compute the phase.
      CombKeep = 1.0 - CombDamping;
      break;
    case kDelayTune:
    case kDelayFine: DelayTune = GetParamInt(kDelayTune) + GetParamInt(kDelayFine) * 0.01; break;
    case kShapeType:
    // Type and amount are applied together by ProcessAudio at the start of its next block.
    case kShapeAmt: ShapePending = true; break;
    case kSymmetry: all([&](TTubeVoice& t) { t.Saturator.SetBias(v * 0.01); }); break;
    case kHardness: all([&](TTubeVoice& t) { t.Saturator.SetKnee(v * 0.01); }); break;
    case kClip: all([&](TTubeVoice& t) { t.Saturator.SetLevel(v * 0.01); }); break;
    default: break;
  }
}

// Returns the lowest-numbered sounding voice, not the oldest or newest, or -1 if no key is held.
// Releasing voices do not count.
int32_t TInstrBasicTube1::FirstHeldVoice() const {
  for (int32_t i = 0; i < TubeVoicesInUse; ++i)
    if (TubeVoices[static_cast<size_t>(i)].State == kVoiceSounding) return i;
  return -1;
}

// Picks a voice in three steps: take a free one, else a releasing one, else the oldest. It then
// starts the voice afresh or, with LegatoOn and another key held, carries on from sound already
// there. The pitch is not computed here; PitchCounter = -1 asks ProcessAudio for it.
void TInstrBasicTube1::NoteOn(const TSynthCardEventData& e) {
  const int32_t n = TubeVoicesInUse;
  if (n <= 0) return;
  int32_t candidate = 0, largest = 0, releasing = -1;
  bool freeFound = false, noneHeld = true;
  for (int32_t i = 0; i < n; ++i) {
    const TTubeVoice& v = TubeVoices[static_cast<size_t>(i)];
    if (v.State == kVoiceFree) {
      // One free voice is enough to rule out stealing. The scan still goes on, because noneHeld
      // needs the state of the remaining voices.
      candidate = -1;
      freeFound = true;
      continue;
    }
    if (!freeFound && v.Age >= largest) {
      largest = v.Age;
      candidate = i;
      // Records a releasing voice when it is the oldest so far in the scan. With ages 500
      // (releasing) and 900 (sounding), candidate ends at 1 but releasing at 0, and the releasing
      // voice is the one taken.
      if (v.State == kVoiceReleasing) releasing = i;
    }
    if (v.State == kVoiceSounding) noneHeld = false;
  }
  bool stolen = false, freedReleasing = false;
  if (candidate > -1) {
    const int32_t taken = releasing > -1 ? releasing : candidate;
    TubeVoices[static_cast<size_t>(taken)].State = kVoiceFree;
    // The taken voice leaves the count here and is counted again at the end, so a steal leaves
    // ActiveVoices unchanged.
    if (ActiveVoices > 0) --ActiveVoices;
    freedReleasing = releasing > -1;
    // True only when a sounding voice was cut off; taking a releasing voice counts as an ordinary
    // start. The legato branches below depend on this difference.
    stolen = !freedReleasing;
  }
  int32_t slot = -1;
  for (int32_t i = 0; i < n && slot < 0; ++i)
    if (TubeVoices[static_cast<size_t>(i)].State == kVoiceFree) slot = i;
  if (slot < 0) return;
  TTubeVoice& v = TubeVoices[static_cast<size_t>(slot)];
  v.Velocity = e.Data2 * kOver127;
  if (LegatoOn && !noneHeld && !stolen) {
    // The new voice is still marked free at this point, so the search cannot return the voice
    // being started.
    const int32_t s = FirstHeldVoice();
    if (s >= 0) {
      const TTubeVoice& src = TubeVoices[static_cast<size_t>(s)];
      // Copies the source's whole line along with its size and write position, which belong
      // together: the copied samples make sense only relative to that position. FreshStart stays
      // false so that the pitch update does not clear them.
      v.Tube = src.Tube;
      v.TubeSize = src.TubeSize;
      v.WriteStep = src.WriteStep;
      v.WriteIndex = src.WriteIndex;
      v.FreshStart = false;
      TDSPADSR& env = v.Envelope;
      // A finished flag left from the voice's last note would make ProcessAudio free it after one
      // block.
      env.Finished = false;
      env.Gate = env.GateLevel = v.Velocity;
      env.Counter = 0;
      if (freedReleasing) env.StartFrom(src.Envelope);
      else env.ClearOutput();
    }
  } else if (!(LegatoOn && !noneHeld && stolen)) {
    v.Envelope.Finished = false;
    v.Envelope.Trigger(v.Velocity);
    v.FreshStart = true;
  }
  v.State = kVoiceSounding;
  // Read before LastStarted moves on, so the glide begins at the note last played even when this
  // same voice played it. CurrentNote changes only in the pitch update and on a reset. With -1000
  // the start equals the target and no glide is heard.
  v.GlideStart = LastStarted->CurrentNote == -1000 ? e.Data1 : LastStarted->CurrentNote;
  v.Note = e.Data1;
  v.PitchCounter = -1;
  // Forces TrackTube for the new note, since the loss and the feedback filter still hold the
  // previous note's tuning.
  v.TrackedHz = 0;
  v.Age = 0;
  v.LfoPhase = 0.001;
  LastStarted = &v;
  ++ActiveVoices;
}

// Releases one sounding voice per call, the lowest-numbered on that key, so a key started twice
// needs two note-offs. The voice keeps rendering until its envelope has finished.
void TInstrBasicTube1::NoteOff(const TSynthCardEventData& e) {
  for (int32_t i = 0; i < TubeVoicesInUse; ++i) {
    TTubeVoice& v = TubeVoices[static_cast<size_t>(i)];
    if (v.State != kVoiceSounding || v.Note != e.Data1) continue;
    v.Envelope.Release();
    v.State = kVoiceReleasing;
    return;
  }
}

// Silences every voice record at once, without a release tail. The lines keep their contents; a
// fresh start clears them later.
void TInstrBasicTube1::KillAllVoices() {
  for (TTubeVoice& v : TubeVoices) {
    if (v.State != kVoiceFree && ActiveVoices > 0) --ActiveVoices;
    v.State = kVoiceFree;
    v.Age = 0;
    v.Envelope.Release();
    v.Envelope.ClearOutput();
    v.Envelope.Finished = true;
    v.Note = 48;
    v.GlideStart = 48.0;
    v.CurrentNote = 48.0;
  }
  // Must follow the loop, which has just set CurrentNote to 48 on every voice. The marker makes
  // the next note start without a glide.
  if (LastStarted) LastStarted->CurrentNote = -1000;
}

// A releasing voice still counts as awake; it becomes free in ProcessAudio, once its envelope has
// finished.
bool TInstrBasicTube1::MaySleep() const {
  for (const TTubeVoice& v : TubeVoices)
    if (v.State != kVoiceFree) return false;
  return true;
}

// Works out the pitch in semitones and from it every length the render uses: the two stage lines
// and the tube's PitchDelay. It also advances the LFO by one step and does the clearing that
// NoteOn left due.
void TInstrBasicTube1::UpdateVoicePitch(TTubeVoice& v) {
  const double lfo = std::sin(v.LfoPhase) * LfoDepth;
  const double pitchMod = lfo * LfoPitchAmount;
  v.NoiseModFactor = lfo * LfoNoiseAmount + 1.0;
  v.LfoPhase += LfoStep;
  if (v.LfoPhase > 100.0) v.LfoPhase -= 100.0;
  double p = v.Note;
  // The glide is linear in semitones: from 48 to 60 with GlideSamples at 4410, an Age of 2205
  // gives 54. With no glide time the test is false, so there is no division by zero. Age moves
  // once per block, and the glide with it.
  if (GlideSamples > v.Age) p = v.GlideStart + (v.Age / GlideSamples) * (v.Note - v.GlideStart);
  p += TuningTotal + BendSemitones + pitchMod;
  v.CurrentNote = v.Note;
  if (v.FreshStart) {
    v.FreshStart = false;
    // TubeSize is taken from the parameter here alone, so a changed tube length is heard from the
    // next fresh start on. Sounding voices and legato notes keep the size that fits their line
    // contents.
    v.TubeSize = std::clamp(TubeLength, 2, kLineLength - 1);
    v.WriteStep = 1;
    v.AllpassPos = v.CombPos = 0;
    v.WriteIndex = 0;
    v.Oscillator.SetStartPhase(OscStartPhase);
    v.Oscillator.ResetPhase();
    const size_t used = static_cast<size_t>(v.TubeSize);
    std::fill_n(v.Tube.begin(), used, 0.0);
    std::fill_n(v.Allpass.begin(), used, 0.0);
    std::fill_n(v.Comb.begin(), used, 0.0);
    v.LossState = 0;
  }
  const double rate = Context->SampleRate;
  const double hz = NoteToFreq(p + DelayTune);
  v.AllpassLength = rate / NoteToFreq(p + AllpassTune);
  SizeStage(v.AllpassLength, v.AllpassSize, v.AllpassStep);
  v.CombLength = rate / NoteToFreq(p + CombTune);
  SizeStage(v.CombLength, v.CombSize, v.CombStep);
  // The loop's frequency: the tube's; the allpass stage, when on, adds a
  // period of its own (its length). The comb stage rings at the harmonics of
  // its own period and leaves the tube's in force.
  const double loopHz = AllpassOn ? rate / (rate / hz + v.AllpassLength) : hz;
  // Skipped while frequency and rate stand still, which saves the exponential and the filter
  // updates on steady notes. It has to come before the lines below, which read the LoopOmega and
  // LossLag it sets. Example: at 44100 Hz, a 441 Hz key with the allpass on at the same pitch has
  // periods 100 + 100, so the loop is tracked at 220.5 Hz.
  if (loopHz != v.TrackedHz || rate != v.TrackedRate) TrackTube(v, loopHz);
  // Inside the tube: a delay of at least one sample and less than the tube.
  // The feedback sample waits one sample before it enters the tube again;
  // the loss and the stages that are on add their phase at the loop's
  // frequency. The pitch delay is the period less all that, so the round
  // trip is a whole number of the loop's cycles.
  const double w = v.LoopOmega, base = rate / hz;
  const double lag = v.LossLag + (CombOn || AllpassOn ? StageLag(v, w) : 0.0);
  // Gives the phase beyond the nearest whole turn, between -pi and pi, which excess / w below
  // turns into samples. With both stages off, w * base is one full turn and the excess is the
  // loss's lag. A 441 Hz key at 44100 Hz has base 100 and a lag of about 0.291, or 4.6 samples, so
  // the delay is about 94.4.
  const double excess = std::remainder(w * base + lag, 2.0 * M_PI);
  // The limits keep the slot written in the current sample out of the interpolation. They also set
  // the lowest reachable pitch: a tube of 441 samples at 44100 Hz cannot sound much below 100 Hz.
  v.PitchDelay = std::clamp(base - 1.0 - excess / w, 1.0, static_cast<double>(v.TubeSize - 1));
}

// Multiplies the frequency responses of the stages that are on, in the order the render runs them,
// and returns the negated angle. The angle is known only up to whole turns, which is enough
// because the caller removes whole turns. These formulas mirror the comb and allpass code in
// RenderVoice; a change to one must be made in the other, or the loop goes out of tune.
double TInstrBasicTube1::StageLag(const TTubeVoice& v, double w) const {
  using C = std::complex<double>;
  C h = 1.0;
  // A stage reads its line between the slot in hand and the next, written a
  // lap of size / step samples before: on average half a sample less than that.
  if (CombOn) {
    // The comb line's delay, and its damped feedback around it.
    const C z = std::polar(1.0, -w * (v.CombSize / v.CombStep - 0.5));
    // The response of the one-pole low-pass in the comb's feedback path.
    const C damp = CombDamping / (1.0 - CombKeep * std::polar(1.0, -w));
    h *= z / (1.0 - CombFeedback * damp * z);
  }
  if (AllpassOn) {
    const C z = std::polar(1.0, -w * (v.AllpassSize / v.AllpassStep - 0.5));
    // Follows from the render's two lines: the stage stores a * feedback + s and puts out a - s,
    // where a is the delayed read.
    h *= ((1.0 + AllpassFeedback) * z - 1.0) / (1.0 - AllpassFeedback * z);
  }
  const double lag = -std::arg(h);
  // With feedback at its limit of 1 a denominator can reach zero; the lag then falls back to 0, so
  // that no NaN gets into PitchDelay.
  return std::isfinite(lag) ? lag : 0.0;
}

// Retunes what must move with the loop: the tube's loss and the feedback filter. The frequency and
// rate are stored first, so a voice without a filter object does not come back here on every
// update.
void TInstrBasicTube1::TrackTube(TTubeVoice& v, double hz) {
  v.TrackedHz = hz;
  const double rate = Context->SampleRate;
  v.TrackedRate = rate;
  const double w = 2.0 * M_PI * std::min(hz, 0.49 * rate) / rate;
  v.LoopOmega = w;
  // Converts the corner at kLossCorner times the loop's frequency into a one-pole coefficient. For
  // 441 Hz at 44100 Hz, w is 0.0628 and the coefficient 1 - exp(-0.188), about 0.172.
  v.LossCoeff = 1.0 - std::exp(-w * kLossCorner);
  // The loss's phase lag at the loop's frequency.
  const double keep = 1.0 - v.LossCoeff;
  // The phase lag of coeff / (1 - keep * e^(-jw)), the same one-pole that the render applies to
  // LossState.
  v.LossLag = std::atan2(keep * std::sin(w), 1.0 - keep * std::cos(w));
  TDSPCustomFilter* c = v.FeedbackFilter.GetFilter();
  if (!c) return;
  // The filters read a cutoff as at 44100 Hz and a bandwidth in half rates:
  // both scaled so that the band lies where a loop of 1 kHz has it, moved to hz.
  const double ratio = hz / kFeedbackReferenceHz, toRate = 22050.0 / Context->HalfRate;
  // A stored cutoff of 1000 on a 441 Hz loop becomes 441 Hz. With a HalfRate of 44100, toRate is
  // 0.5 and the filter is given 220.5. The cap at 0.45 of the rate is applied before that
  // conversion.
  c->SetCutoff(std::min(v.FeedbackCutoff * ratio, 0.45 * rate) * toRate);
  c->SetBandwidth(v.FeedbackBandwidth * ratio * toRate);
}

// Adds one voice to the block, sample by sample: read the tube, build the excitation, mix in the
// previous feedback, pass the stages, write the tube, then shape the value read into the next
// feedback. That order gives the one-sample wait which UpdateVoicePitch subtracts from the delay.
void TInstrBasicTube1::RenderVoice(TTubeVoice& v, double* out, int32_t frames) {
  const int32_t spm = Context->SamplesPerMs;
  for (int32_t j = 0; j < frames; ++j) {
    // The test comes before the count, so the first millisecond runs on the values that
    // ProcessAudio had computed before the first sample.
    if (v.PitchCounter >= spm) UpdateVoicePitch(v);
    // From the first millisecond on the update runs every sample; the count stops there.
    if (v.PitchCounter < spm) ++v.PitchCounter;
    v.Envelope.ProcessSample();
    // Velocity is already in the envelope, which was gated with it.
    const double amp = OutputGain * v.Envelope.Output;
    const int32_t size = v.TubeSize;
    const double r = WrapInto(v.WriteIndex - v.PitchDelay, size);
    const int32_t ri = static_cast<int32_t>(r);
    const double rf = r - ri;
    double e;
    if (InputSelect == 0) {
      v.Oscillator.ProcessSample();
      e = v.Oscillator.Output;
    } else {
      e = v.Noise.Next(Random);
    }
    // Mixes a constant with the modulated source. At 0.58 and a factor of 1, e = 0.42 + 0.58 * e,
    // so a source between -1 and 1 gives -0.16 to 1. At 0 the excitation is constant and the
    // source is not heard.
    e = (1.0 - NoisePresence) + NoisePresence * v.NoiseModFactor * e;
    if (InputFilterOn) e = Run(v.InputFilter, e);
    const double f = v.FeedbackSample;
    // The excitation multiplies the feedback instead of being added to it. FeedbackOffset lets it
    // into an empty tube: with f = 0 and an offset of 0.25, the first sample is 0.25 * e.
    double s = (f * FeedbackAdjust + FeedbackOffset) * e;
    s += FeedbackFilterOn ? FeedbackScale * Run(v.FeedbackFilter, f) : f * FeedbackScale;
    if (CombOn) {
      // Wrapped again before use, because the pitch update may have shortened the line since the
      // last sample and left the position beyond its new end.
      v.CombPos = WrapInto(v.CombPos, v.CombSize);
      int32_t i0;
      const double c = ReadStage(v.Comb, v.CombPos, v.CombSize, i0);
      v.CombDampState = Flush(v.CombDampState * CombKeep + c * CombDamping);
      v.Comb[static_cast<size_t>(i0)] = v.CombDampState * CombFeedback + s;
      v.CombPos = WrapInto(v.CombPos + v.CombStep, v.CombSize);
      // The comb passes on its delayed read, not its input, so it adds its delay to the loop;
      // StageLag accounts for it.
      s = c;
    }
    if (AllpassOn) {
      // As with the comb, the line may have become shorter since the position was stored.
      v.AllpassPos = WrapInto(v.AllpassPos, v.AllpassSize);
      int32_t i0;
      const double a = ReadStage(v.Allpass, v.AllpassPos, v.AllpassSize, i0);
      const double o = a - s;
      v.Allpass[static_cast<size_t>(i0)] = a * AllpassFeedback + s;
      v.AllpassPos = WrapInto(v.AllpassPos + v.AllpassStep, v.AllpassSize);
      s = o;
    }
    // The feedback reads between two samples, as the output does, so the loop
    // keeps the fraction of the period.
    const int32_t ri1 = ri + 1 >= size ? 0 : ri + 1;
    double t = (1.0 - rf) * v.Tube[static_cast<size_t>(ri)] + rf * v.Tube[static_cast<size_t>(ri1)];
    // Written after the read above, since the feedback is to see the tube as it was before this
    // sample.
    v.Tube[static_cast<size_t>(v.WriteIndex)] = s;
    // The loss acts on the value fed back, so it builds up with every trip round the loop. The
    // state is flushed because it decays towards zero when the tube falls silent.
    v.LossState = Flush(v.LossState + v.LossCoeff * (t - v.LossState));
    t = v.LossState;
    if (TubeFilterOn) t = Run(v.TubeFilter, t);
    // The shaper and the saturator have no switch and run on every round trip.
    t = Run(v.Shaper, t);
    t = Run(v.Saturator, t);
    v.FeedbackSample = t;
    // The output is taken from the tube directly, ahead of the loss, the tube filter, the shaper
    // and the saturator; these are heard through what they feed back.
    double o = (1.0 - rf) * v.Tube[static_cast<size_t>(ri)] + rf * v.Tube[static_cast<size_t>(ri1)];
    v.WriteIndex += v.WriteStep;
    if (v.WriteIndex >= size) v.WriteIndex = 0;
    if (OutputFilterOn) o = Run(v.OutputFilter, o);
    // Voices add to the block, so it must have been cleared first. Both channels get the same
    // signal.
    out[2 * j] += amp * o;
    out[2 * j + 1] += amp * o;
  }
}

// Applies pending seeds and shaper settings before any voice runs, then renders the busy voices. A
// voice is freed here, at the end of the block in which its envelope finished.
void TInstrBasicTube1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId)) {
    Random.Seed(monocard::CardSeed(kIdentity.Unit, RackId));
    // The added 1 + Index gives each oscillator a seed argument of its own.
    for (TTubeVoice& v : TubeVoices) v.Oscillator.SeedNoise(monocard::CardSeed(kIdentity.Unit, RackId, 1 + v.Index));
  }
  if (ShapePending) {
    // Lowered before the parameters are read, so a change that raises it after that read stays due
    // for the next block.
    ShapePending = false;
    const double type = GetParamInt(kShapeType), amount = GetParamInt(kShapeAmt) * 0.001;
    for (TTubeVoice& v : TubeVoices) {
      v.Shaper.SetType(type);
      v.Shaper.SetShape(amount);
    }
  }
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // Cleared even when no voice is active, so the early return below leaves silence and not the
  // previous block. Samples are interleaved, two per frame.
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  BlockHasSound = false;
  TailsOver = true;
  if (ActiveVoices <= 0) return;
  int32_t largest = 0;
  for (int32_t i = 0; i < TubeVoicesInUse; ++i) {
    TTubeVoice& v = TubeVoices[static_cast<size_t>(i)];
    if (v.State == kVoiceFree) continue;
    BlockHasSound = true;
    // -1 marks a voice started since its last render. Its lengths, and on a fresh start its line
    // contents, still belong to the previous note until this call.
    if (v.PitchCounter == -1) UpdateVoicePitch(v);
    RenderVoice(v, out, frames);
    v.Age += Context->BlockLast;
    // On equal ages the higher-numbered voice is kept as the oldest.
    if (v.Age >= largest) {
      largest = v.Age;
      OldestVoice = v.Index;
    }
    if (v.Envelope.Finished) {
      v.State = kVoiceFree;
      if (ActiveVoices > 0) --ActiveVoices;
    }
  }
}

}  // namespace InstrBasicTube1
