/*
 * Publishes delay and reverb kernels as design modules with ports, texts and stored properties. A
 * constructor fixes the port layout, CreateVoiceKernel picks the kernel class for a voice, and
 * ConfigureVoiceKernel then sizes the line and sets its time. UpdateKernelInputFlags chooses the
 * processing routine from the inputs that are live, while SetInputValue passes pushed values to
 * the kernel by port number. Port numbers therefore tie together the text tables, the routine
 * choice and the value switch, and a change to one must be made in the others.
 */
#include "designer/modules/DelayModules.h"

#include <algorithm>
#include <memory>

#include "base/RealTime.h"
#include "designer/VersionText.h"
#include "dsp/effects/DelayLines.h"
#include "dsp/effects/ReverbKernels.h"
#include "designer/modules/PortText.h"
#include "song/xsStreamUtils.h"

namespace {

// Replaces the port layout with count inputs and one output, so a derived constructor can undo the
// three inputs made by TSPDelay. The table row becomes the port number, which SetInputValue later
// switches on.
void DescribeInputs(TSPBase& m, const TPortText* ports, int count) {
  m.SetPortCounts(count, 1);
  for (int i = 0; i < count; ++i) Describe(m.Input(i), ports[i]);
}

// Only an input that passes this test influences which kernel routine is chosen; a port that
// merely has a connection but is not resolved and critical counts as idle.
bool Live(const TSPIOPort& p) { return p.Resolved && p.Critical && !p.Connections.empty(); }

constexpr const char* kLineBreak = "\r\n";

const TPortText kDelayInputs[] = {{"Input", "I", "Input Signal to be delayed", -32, 32, 0, 0.1, 8},
                                  {"Delay", "Dly", "Delay of signal in milliseconds", 1, 1024, 512, 1, 40}};
const TPortText kFracInputs[] = {{"", "I", "", -32, 32, 0, 0.1, 8}, {"", "T", "", 1, 1024, 512, 1, 40}};

const TPortText kGuideIn = {"", "I", "Audio Input data used to excite the waveguide .", -128, 127, 0, 0.5, 8};
const TPortText kGuideDly = {"", "Dly", "Length of delay in samples", 1, 2048, 128, 1, 8};
const TPortText kGuideFbk = {"", "Fbk", "Feedback amount", -1, 1, 0.75, 0.01, 8};
const TPortText kGuideP = {"", "P", "Pitch of the waveguide delay", -128, 127, 48, 1, 29};
const TPortText kGuidePitch = {"P", "Pitch", "Pitch of the waveguide delay", -128, 127, 48, 1, 29};
const TPortText kGuideMod = {"", "Mod", "Modulates the waveguide offset position .", -128, 127, 0, 0.2, 8};
const TPortText kGuideNA = {"", "N/A", "Do not use", 0, 1, 0.75, 0.01, 8};
const TPortText kGuideLess = {"Probability", "R<P", "Probability that delay position gets filtered", 0, 1, 0.75, 0.01, 8};
const TPortText kGuideMore = {"Probability", "R>P", "Probability that delay position gets filtered", 0, 1, 0.75, 0.01, 8};

// Row order is behaviour here: row 1 reaches SetDelayTime, row 2 SetFeedback, row 3 SetPitch, row
// 4 SetOffset and row 5 SetProbability. The "N/A" row in kGuide2 holds place 4 so that the
// probability stays on port 5.
const TPortText kGuide1[] = {kGuideIn, kGuideDly, kGuideFbk, kGuideP};
const TPortText kGuideFM1[] = {kGuideIn, kGuideDly, kGuideFbk, kGuideP, kGuideMod};
const TPortText kGuide2[] = {kGuideIn, kGuideDly, kGuideFbk, kGuideP, kGuideNA, kGuideLess};
const TPortText kGuideFM2[] = {kGuideIn, kGuideDly, kGuideFbk, kGuidePitch, kGuideMod, kGuideMore};

// The size comes from the array type at compile time, so the port count follows the table when
// rows are added. It needs a real array; a pointer does not match.
template <size_t N>
constexpr int Count(const TPortText (&)[N]) {
  return static_cast<int>(N);
}

// The break goes in front of a part once some text exists, so there is none at the end: "a" and
// "b" give a, CR LF, b.
std::string Lines(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) {
    if (!s.empty()) s += kLineBreak;
    s += p;
  }
  return s;
}

// Returns the base pointer type so that kernels of different classes fit the same voice slots. K
// must be default constructible and derive from TDSPControl.
template <class K>
std::unique_ptr<TDSPControl> NewKernel() {
  return std::make_unique<K>();
}

}  // namespace

// Values of 0 or below become 1, and 70000 becomes 60000.
int32_t CapMaxDelayMs(int32_t ms) { return std::clamp<int32_t>(ms, 1, kMaxDelayMsCap); }

// ---- TSPDelay -------------------------------------------------------------------

TSPDelay::TSPDelay() {
  SetPortCounts(3, 1);
  auto& in = Input(0);
  in.Label = "I";
  Describe(Input(1), {"", "T", "", 1, 1024, 512, 1, 40});
  Describe(Input(2), {"", "F", "Feedback", 0, 1, 0.75, 0.01, 8});
  Output(0).Label = "O";
  Output(0).Description = "The delayed signal";
  TypeLabel = Caption = "Delay";
  Description = "Delay line";
  HelpNumber = 1137;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

// The cast gives null for an empty slot or a kernel of another kind, so callers test the result
// before use.
TDSPDelay* TSPDelay::DelayKernel(int voice) const { return dynamic_cast<TDSPDelay*>(Kernel(voice)); }

// Recalculate runs before the length is set, because the line is sized from milliseconds and the
// rate may have changed. The cap is applied again since MaxDelayMs is a public field that can be
// written without its setter.
void TSPDelay::ApplyMaxDelay(int voice) {
  if (TDSPDelay* k = DelayKernel(voice)) {
    k->Recalculate();
    k->SetMaxLength(CapMaxDelayMs(MaxDelayMs));
  }
}

// The kernel is handed its own DelayTime back after the unit changes; otherwise the time would
// remain as it was set under the old unit.
void TSPDelay::ApplyTimeUnit(int voice) {
  if (TDSPDelay* k = DelayKernel(voice)) {
    k->SetTimeUnit(TimeUnit);
    k->SetDelayTime(k->DelayTime);
  }
}

// Size first, time second: the delay time is set again once the line has its new length.
void TSPDelay::ConfigureVoiceKernel(int voice) {
  ApplyMaxDelay(voice);
  ApplyTimeUnit(voice);
}

// A new rate changes the samples per millisecond: lines are sized again.
void TSPDelay::SetRateContext(TDSPRateContext* given) {
  TSPAlwaysCritical::SetRateContext(given);
  for (int v = 0; v < VoiceCount; ++v) ConfigureVoiceKernel(v);
}

// Passing the unchanged count is intended: this is the step that applies the properties.
// Interpolate and Loop can decide the kernel class in CreateVoiceKernel, so a change to them calls
// for a new kernel, not just new settings.
void TSPDelay::ForwardRefresh() {
  TSPAlwaysCritical::ForwardRefresh();
  SetVoiceCount(VoiceCount);
}

// Picks one routine for all voices from the live control ports. Port 0 is the audio input and is
// not looked at, so a module with nothing else live gets None.
void TSPDelay::UpdateKernelInputFlags() {
  TSPAlwaysCritical::UpdateKernelInputFlags();
  // The bound is tested before Input(i) is touched, since some modules have only two inputs and
  // port 2 is still asked for below.
  auto live = [&](int i) { return i < InputCount() && Live(Input(i)); };
  TDelayPorts ports = TDelayPorts::None;
  // Modules with up to three inputs have just time and feedback. With T live and F idle the result
  // is Delay; with both live it is DelayFeedback.
  if (InputCount() <= 3) {
    if (live(1) && live(2)) ports = TDelayPorts::DelayFeedback;
    else if (live(1)) ports = TDelayPorts::Delay;
    else if (live(2)) ports = TDelayPorts::Feedback;
  } else {
    // With four or more inputs, one live port among 1 to 3 selects the routine that serves all
    // three. A live port 4 or 5 selects AllControls, whatever the lower ports do.
    const bool low = live(1) || live(2) || live(3);
    const bool high = live(4) || live(5);
    if (low && !high)
      ports = DampingOnPort3 ? TDelayPorts::DelayFeedbackDamping : TDelayPorts::DelayFeedbackPitch;
    else if (low || high)
      ports = TDelayPorts::AllControls;
  }
  // Goes through every possible voice slot rather than VoiceCount, and skips those without a delay
  // kernel.
  for (int v = 0; v < kMaxDesignVoices; ++v)
    if (TDSPDelay* k = DelayKernel(v)) k->UsePortRoutines(ports);
}

// The delay computes in its own call-list entry: a pushed value only sets.
void TSPDelay::SetInputValue(TSPStreamData& d) {
  ZARVO_REALTIME_SCOPE();
  TDSPDelay* k = DelayKernel(d.Voice);
  if (!k || d.Port < 0) return;
  const double x = d.Value;
  // Port 0 has no case, so a value pushed to the audio input changes nothing here.
  switch (d.Port) {
    case 1: k->SetDelayTime(x); break;
    case 2: k->SetFeedback(x); break;
    case 3:
      // The same port number means damping for the Comb2 modules and pitch for the waveguides.
      // UpdateKernelInputFlags tests the same flag, so routine and value agree.
      if (DampingOnPort3) k->SetDamping(x);
      else k->SetPitch(x);
      break;
    case 4: k->SetOffset(x); break;
    case 5: k->SetProbability(x); break;
    default: break;
  }
}

// For designs before 1.63 nothing is read: the properties keep their values and the stream does
// not move. Otherwise the order must match SaveToStream: one 32-bit integer, then three bytes.
void TSPDelay::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.63")) return;
  MaxDelayMs = CapMaxDelayMs(ReadInt32(s));
  // Any byte other than 1 is taken as 0, the same rule as in SetTimeUnit.
  TimeUnit = ReadByte(s) == 1 ? 1 : 0;
  Interpolate = ReadByte(s);
  Loop = ReadByte(s);
}

// Adding or reordering a field here shifts what LoadFromStream reads, so both must change
// together, with a version test for older designs.
void TSPDelay::SaveToStream(TStream& s) const {
  WriteInt32(s, MaxDelayMs);
  WriteByte(s, TimeUnit);
  WriteByte(s, Interpolate);
  WriteByte(s, Loop);
}

// The base constructor has already made ports 0 to 2, so the appended one becomes port 3, the
// number the damping flag refers to.
TSPCombFilter2Base::TSPCombFilter2Base() {
  auto port = NewPort(true);
  Describe(*port, {"", "Damp", "Comb filter damping - really a one pole lowpass filter cutoff amount", 0, 1, 0.75, 0.01, 8});
  AppendInput(std::move(port));
  DampingOnPort3 = true;
}

// ---- members ----------------------------------------------------------------------

namespace {
// Called from derived constructor bodies, which run after the base ones, so these texts replace
// the "Delay" set by TSPDelay.
void Texts(TSPBase& m, const char* label, int32_t help, const std::string& description) {
  m.TypeLabel = m.Caption = label;
  m.HelpNumber = help;
  m.Description = description;
}
constexpr const char* kCombText = "Outputs a delayed signal and then feeds the input into the delay";
constexpr const char* kCombFracText = "Fractional Comb Filter - Comb filter with fractional delay";
constexpr const char* kAllpassText = "Outputs the delayed signal plus the input signal fed into the delay signal";
// Built by Lines at program start, unlike the constexpr texts beside it, so modules that use it
// must be constructed after this file's statics.
const std::string kAllpassFracText = Lines({"An allpass filter with a fractional delay . ",
                                            "The feedback input controls how much of the output ",
                                            "is fed back into the delay line ."});
constexpr const char* kGuideHead = "A delay for waveguides with adjustable pitch . ";
constexpr const char* kGuideTones = "The length is useful for creating differnet tones . ";
}  // namespace

// Cuts the base layout to two inputs, leaving no feedback port. The looped modules derived from
// this class inherit that layout.
TSPIntegerDelay::TSPIntegerDelay() {
  DescribeInputs(*this, kDelayInputs, Count(kDelayInputs));
  Output(0).Label = "O";
  Output(0).Description = "The delayed signal";
  Texts(*this, "Delay", 1137, "Delay line that can looped or not , and interpolated or not .");
}
// Both flags together choose among four kernels: Loop 1 with Interpolate 0 gives TDSPLoopDelay,
// both 0 gives TDSPIntegerDelay. The choice is made on creation, so flipping a flag leaves an
// existing kernel as it is.
void TSPIntegerDelay::CreateVoiceKernel(int voice) {
  if (Loop && Interpolate) Kernels[voice] = NewKernel<TDSPFractionalLoopDelay>();
  else if (Loop) Kernels[voice] = NewKernel<TDSPLoopDelay>();
  else if (Interpolate) Kernels[voice] = NewKernel<TDSPFractionalDelay>();
  else Kernels[voice] = NewKernel<TDSPIntegerDelay>();
}

TSPLoopDelay::TSPLoopDelay() { Texts(*this, "LoopDelay", 1137, "Looped delay . Suitable for feedback ."); }
// The kernel class is fixed here, so the inherited Loop and Interpolate flags are still stored but
// do not affect the choice.
void TSPLoopDelay::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPLoopDelay>(); }

TSPFractionalLoopDelay::TSPFractionalLoopDelay() {
  Texts(*this, "LoopDelayFrac", 1137,
        "An interpolated looped delay - useful for delay times that change often - ie phasing,flanging and "
        "waveguides .");
}
void TSPFractionalLoopDelay::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPFractionalLoopDelay>(); }

TSPFractionalDelay::TSPFractionalDelay() {
  DescribeInputs(*this, kFracInputs, Count(kFracInputs));
  Texts(*this, "DelayFrac", 1143,
        Lines({"An interpolated delay - useful for delay times ", "that change often - ie phasing,flanging and waveguides"}));
}
// This is a different kernel class from the TDSPFractionalDelay that TSPIntegerDelay makes when
// interpolated; the two modules do not share one.
void TSPFractionalDelay::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPFractionalDelayX>(); }

TSPCombFilter::TSPCombFilter() { Texts(*this, "Comb", 1138, kCombText); }
// Keeps the three base ports. Interpolate switches to the same kernel class that TSPCombFilterFrac
// uses, and Loop has no say.
void TSPCombFilter::CreateVoiceKernel(int voice) {
  if (Interpolate) Kernels[voice] = NewKernel<TDSPCombFilterFrac>();
  else Kernels[voice] = NewKernel<TDSPCombFilter>();
}

TSPCombFilterFrac::TSPCombFilterFrac() { Texts(*this, "CombFrac", 1139, kCombFracText); }
void TSPCombFilterFrac::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPCombFilterFrac>(); }

TSPCombFilter2::TSPCombFilter2() { Texts(*this, "Comb2", 1274, kCombText); }
void TSPCombFilter2::CreateVoiceKernel(int voice) {
  if (Interpolate) Kernels[voice] = NewKernel<TDSPCombFilter2Frac>();
  else Kernels[voice] = NewKernel<TDSPCombFilter2>();
}

TSPCombFilter2Frac::TSPCombFilter2Frac() { Texts(*this, "CombFrac2", 1277, kCombFracText); }
void TSPCombFilter2Frac::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPCombFilter2Frac>(); }

TSPAllPassFilter::TSPAllPassFilter() { Texts(*this, "Allpass", 1140, kAllpassText); }
void TSPAllPassFilter::CreateVoiceKernel(int voice) {
  if (Interpolate) Kernels[voice] = NewKernel<TDSPAllPassFilterFrac>();
  else Kernels[voice] = NewKernel<TDSPAllPassFilter>();
}

TSPAllPassFilterFrac::TSPAllPassFilterFrac() { Texts(*this, "AllpassFrac", 1141, kAllpassFracText); }
void TSPAllPassFilterFrac::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPAllPassFilterFrac>(); }

TSPAllPassFilter2::TSPAllPassFilter2() { Texts(*this, "Allpass2", 1275, kAllpassText); }
// Unlike the Comb2 modules, this one derives straight from TSPDelay, so it has three inputs and no
// damping port.
void TSPAllPassFilter2::CreateVoiceKernel(int voice) {
  if (Interpolate) Kernels[voice] = NewKernel<TDSPAllPassFilter2Frac>();
  else Kernels[voice] = NewKernel<TDSPAllPassFilter2>();
}

TSPAllPassFilter2Frac::TSPAllPassFilter2Frac() { Texts(*this, "AllpassFrac2", 1276, kAllpassFracText); }
void TSPAllPassFilter2Frac::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPAllPassFilter2Frac>(); }

// With four inputs it falls in the larger branch of UpdateKernelInputFlags, and since
// DampingOnPort3 stays false, port 3 is pitch.
TSPWaveGuideDelay::TSPWaveGuideDelay() {
  DescribeInputs(*this, kGuide1, Count(kGuide1));
  Output(0).Label = "O";
  Output(0).Description = "The delayed signal";
  Texts(*this, "Waveguide", 1144, Lines({kGuideHead, "The length is useful for creating differnet tones ."}));
}
void TSPWaveGuideDelay::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPWaveguideDelay>(); }

TSPWaveGuideDelayFM1::TSPWaveGuideDelayFM1() {
  DescribeInputs(*this, kGuideFM1, Count(kGuideFM1));
  Output(0).Label = "O";
  Output(0).Description = "The guided signal";
  Texts(*this, "FMWaveguide", 1145,
        Lines({kGuideHead, "The length is useful for creating different tones . ",
               "Use the modulation input to modulate the offset position ."}));
}
void TSPWaveGuideDelayFM1::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPWaveGuideDelayFM1>(); }

// All six inputs are present, so a live probability on port 5 leads to AllControls.
TSPWaveGuideDelay2::TSPWaveGuideDelay2() {
  DescribeInputs(*this, kGuide2, Count(kGuide2));
  Output(0).Label = "O";
  Output(0).Description = "The guided signal";
  Texts(*this, "Waveguide2", 1146,
        Lines({kGuideHead, kGuideTones, "The probability factor determines the chances that ",
               "the delayline gets filtered."}));
}
void TSPWaveGuideDelay2::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPWaveGuideDelay2>(); }

TSPWaveGuideDelayFM2::TSPWaveGuideDelayFM2() {
  DescribeInputs(*this, kGuideFM2, Count(kGuideFM2));
  Output(0).Label = "O";
  Output(0).Description = "The guided signal";
  Texts(*this, "FMWaveguide2", 1147,
        Lines({kGuideHead, kGuideTones, "Use the modulation input to modulate the offset position ."}));
}
void TSPWaveGuideDelayFM2::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPWaveGuideDelayFM2>(); }

// ---- Schroeder reverb -----------------------------------------------------------------

namespace {
// After the audio input the rows come in pairs, delay on odd ports and feedback on even ones, with
// the four combs before the two allpasses. The port arithmetic below depends on this order.
const TPortText kReverbInputs[] = {
    {"", "In", "Audio Input Signal to be reverberated", -32, 32, 0, 0.1, 8},
    {"", "Delay1", "Delay of signal for comb1 in milliseconds", 1, 1024, 12, 1, 40},
    {"", "Feedback1", "Feedback amount for Comb1", 0, 0.9999, 0.25, 0.01, 8},
    {"", "Delay2", "Delay of signal for comb2 in milliseconds", 1, 1024, 111, 1, 40},
    {"", "Feedback2", "Feedback amount for Comb2", 0, 0.9999, 0.15, 0.01, 8},
    {"", "Delay3", "Delay of signal for comb3 in milliseconds", 1, 1024, 88, 1, 40},
    {"", "Feedback3", "Feedback amount for Comb3", 0, 0.9999, 0.2, 0.01, 8},
    {"", "Delay4", "Delay of signal for comb4 in milliseconds", 1, 1024, 55, 1, 40},
    {"", "Feedback4", "Feedback amount for Comb4", 0, 0.9999, 0.3, 0.01, 8},
    {"", "Delay5", "Delay of signal for Allpass1 in milliseconds", 1, 1024, 89, 1, 40},
    {"", "Feedback5", "Feedback amount for Allpass1", 0, 0.9999, 0.12, 0.01, 8},
    {"", "Delay6", "Delay of signal for allpass2 in milliseconds", 1, 1024, 56, 1, 40},
    {"", "Feedback6", "Feedback amount for Allpass2", 0, 0.9999, 0.26, 0.01, 8},
};

// Stages 0 to 3 are the combs, 4 and 5 the allpasses, so stage 5 is Allpass(1). The casts give
// both arms one type, so the result refers to the stage itself. The range is not checked; callers
// stay within 0 to 5.
TDSPDelay& Stage(TDSPSchroederReverb& k, int stage) {
  return stage < 4 ? static_cast<TDSPDelay&>(k.Comb(stage)) : static_cast<TDSPDelay&>(k.Allpass(stage - 4));
}
}  // namespace

TSPSchroederReverb::TSPSchroederReverb() {
  DescribeInputs(*this, kReverbInputs, Count(kReverbInputs));
  Output(0).Label = "O";
  Output(0).Description = "Schroeder Reverb Output - A reverberated signal";
  Texts(*this, "SchroederReverb", 1142, "Four comb filters in parallel onto two allpass filters in series");
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

TDSPSchroederReverb* TSPSchroederReverb::ReverbKernel(int voice) const {
  return dynamic_cast<TDSPSchroederReverb*>(Kernel(voice));
}

void TSPSchroederReverb::CreateVoiceKernel(int voice) { Kernels[voice] = NewKernel<TDSPSchroederReverb>(); }

// Recalculates the reverb and then each of its six stages before the common maximum length is set,
// so no stage is left on figures from an old rate.
void TSPSchroederReverb::ApplyMaxDelay(int voice) {
  if (TDSPSchroederReverb* k = ReverbKernel(voice)) {
    k->Recalculate();
    for (int s = 0; s < 6; ++s) Stage(*k, s).Recalculate();
    k->SetMaxLength(CapMaxDelayMs(MaxDelayMs));
  }
}

// The unit is set once on the whole reverb, but each stage holds its own DelayTime, so each is set
// again under that unit.
void TSPSchroederReverb::ApplyTimeUnit(int voice) {
  if (TDSPSchroederReverb* k = ReverbKernel(voice)) {
    k->SetTimeUnit(TimeUnit);
    for (int s = 0; s < 6; ++s) Stage(*k, s).SetDelayTime(Stage(*k, s).DelayTime);
  }
}

void TSPSchroederReverb::ConfigureVoiceKernel(int voice) {
  ApplyMaxDelay(voice);
  ApplyTimeUnit(voice);
}

void TSPSchroederReverb::SetRateContext(TDSPRateContext* given) {
  TSPAlwaysCritical::SetRateContext(given);
  for (int v = 0; v < VoiceCount; ++v) ConfigureVoiceKernel(v);
}

void TSPSchroederReverb::UpdateKernelInputFlags() {
  TSPAlwaysCritical::UpdateKernelInputFlags();
  bool delays = false, feedbacks = false;
  // Odd ports are delays and even ones feedbacks. With only "Feedback3" on port 6 live, just
  // feedbacks becomes true.
  for (int i = 1; i < InputCount(); ++i)
    if (Live(Input(i))) (i % 2 == 1 ? delays : feedbacks) = true;
  using R = TDSPBlockRoutine;
  for (int v = 0; v < kMaxDesignVoices; ++v) {
    TDSPSchroederReverb* k = ReverbKernel(v);
    if (!k) continue;
    // A live delay wins, whether or not a feedback is live too, because this routine serves both.
    if (delays) {
      // The cast turns a member pointer of the reverb class into the base routine type. That is
      // valid only when called on a TDSPSchroederReverb, which ReverbKernel has established for k.
      k->BlockRoutine = static_cast<R>(&TDSPSchroederReverb::BlockDelaysFeedbacks);
      k->VoiceRoutine = static_cast<R>(&TDSPSchroederReverb::SampleDelaysFeedbacks);
    } else if (feedbacks) {
      k->BlockRoutine = static_cast<R>(&TDSPSchroederReverb::BlockFeedbacks);
      k->VoiceRoutine = static_cast<R>(&TDSPSchroederReverb::SampleFeedbacks);
    } else {
      // The plain routines are put back explicitly, or a kernel whose inputs were disconnected
      // would keep the routine chosen earlier.
      k->BlockRoutine = &TDSPControl::ProcessBlockFrom;
      k->VoiceRoutine = &TDSPControl::ProcessVoiceSample;
    }
  }
}

void TSPSchroederReverb::SetInputValue(TSPStreamData& d) {
  ZARVO_REALTIME_SCOPE();
  TDSPSchroederReverb* k = ReverbKernel(d.Voice);
  // This bound keeps the stage index within 0 to 5 and drops values pushed to the audio input.
  if (!k || d.Port < 1 || d.Port > 12) return;
  // Two ports share a stage: port 7 gives 6 / 2 = 3, the fourth comb's delay, and port 10 gives 9
  // / 2 = 4, the first allpass's feedback.
  TDSPDelay& stage = Stage(*k, (d.Port - 1) / 2);
  if (d.Port % 2 == 1) stage.SetDelayTime(d.Value);
  else stage.SetFeedback(d.Value);
}

// Follows the version rule of TSPDelay, but the record is shorter: one 32-bit integer and the unit
// byte, with no interpolate or loop bytes.
void TSPSchroederReverb::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.63")) return;
  MaxDelayMs = CapMaxDelayMs(ReadInt32(s));
  TimeUnit = ReadByte(s) == 1 ? 1 : 0;
}

void TSPSchroederReverb::SaveToStream(TStream& s) const {
  WriteInt32(s, MaxDelayMs);
  WriteByte(s, TimeUnit);
}
