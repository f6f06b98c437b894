/*
 * Implements the shaper, distortion and set delay modules, whose arithmetic sits in one kernel per
 * voice. A value pushed through SetInputValue changes the kernel, and a module that is not
 * Critical then computes at once and sends the result on to its consumers through PushData. The
 * set delay can also be pulled through GetData, which fetches its own input first.
 * CreateVoiceKernel fills Kernels[voice] and has to run before ConfigureVoiceKernel, which puts
 * the starting settings into that kernel.
 */
#include "designer/modules/ShaperModules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/RealTime.h"
#include "designer/VersionText.h"
#include "dsp/DSPSetDelay.h"
#include "dsp/DSPShaper.h"
#include "dsp/effects/Saturators.h"
#include "designer/modules/PortText.h"
#include "song/xsStreamUtils.h"

namespace {

void Output0(TSPBase& m, const char* name, const char* label, const char* description) {
  auto& o = m.Output(0);
  o.Name = name;
  o.Label = label;
  o.Description = description;
}

// The tolerant reading of a number typed as text: its leading number, else 0.
double SafeNumber(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // strtod leaves end at the start when it parses nothing, and v == v fails for NaN alone, so
  // "0.7x" gives 0.7 while "x" and "nan" give 0.0.
  if (end == s || !(v == v)) return 0.0;
  return v;
}

constexpr float kTwoPi = 6.2831855f;

// Neutral settings of the distortion's inputs 1-5.
constexpr double kDistortionNeutral[6] = {0.0, 1.0, -1.0, 1.0, -1.0, 0.5};

// The port numbers follow the order in which the TSPDistortion1 constructor declares its inputs.
// Pushing, clearing and configuring all go through here, so a reordered input has to change here
// and in kDistortionNeutral too.
void SetDistortion(TDSPDistortion1& k, int port, double x) {
  switch (port) {
    case 0: k.Input = x; break;
    case 1: k.SetPositiveThreshold(x); break;
    case 2: k.SetNegativeThreshold(x); break;
    case 3: k.SetPositiveClamp(x); break;
    case 4: k.SetNegativeClamp(x); break;
    case 5: k.SetGain(x); break;
    default: break;
  }
}

// A value pushed into a module nobody lists: compute at once and pass it on.
void RecomputeAndPush(TCuSignalProcessor& m, TDSPControl& k, int16_t voice) {
  k.ProcessSample();
  // The whole block takes the new value, so a consumer reading any sample of it sees the same
  // number as one that receives the push.
  if (k.OutputBuffer) std::fill(k.OutputBuffer, k.OutputBuffer + m.Context->BlockSize, k.Output);
  m.PushData.Voice = voice;
  m.PushData.Value = k.Output;
  m.PushToConsumers(m.PushData, 0);
}

}  // namespace

// ---- shaper ------------------------------------------------------------------------

TSPShaper::TSPShaper() {
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

// The shaper type switches between preallocated slots in the kernel, so a
// pushed type costs no allocation on the audio thread.
void TSPShaper::SetInputValue(TSPStreamData& d) {
  ZARVO_REALTIME_SCOPE();
  // The base class is not tied to one kernel type, so the cast also yields null, and the push is
  // dropped, for a kernel that is not a TDSPMultiShaper1.
  auto* k = dynamic_cast<TDSPMultiShaper1*>(Kernel(d.Voice));
  if (!k || d.Port < 0) return;
  switch (d.Port) {
    case 0: k->Input = d.Value; break;
    case 1: k->SetShape(d.Value); break;
    case 2: k->SetType(d.Value); break;
    default: return;
  }
  // An unknown port has already returned above, so it causes no recomputation. A Critical module
  // just keeps the new setting for its next run.
  if (!Critical && Active) RecomputeAndPush(*this, *k, d.Voice);
}

// Puts the cleared input back to the default its port declares (0, 0.5 or 0) in all
// kMaxDesignVoices slots, not just the first VoiceCount, so voices enabled later do not keep an
// old setting.
void TSPShaper::ClearInputValue(int input) {
  TCuSignalProcessor::ClearInputValue(input);
  for (int v = 0; v < kMaxDesignVoices; ++v) {
    auto* k = dynamic_cast<TDSPMultiShaper1*>(Kernel(v));
    if (!k) continue;
    if (input == 0) k->Input = 0.0;
    else if (input == 1) k->SetShape(0.5);
    else if (input == 2) k->SetType(0.0);
  }
}

TSPMultiShaper1::TSPMultiShaper1() {
  SetPortCounts(3, 1);
  Describe(Input(0), {"Input", "In", "Input signal to be shaped", -128, 127, 0, 0.01, 8});
  Describe(Input(1), {"Shape Factor", "Shape", "Between 0 and 1", 0, 1, 0.5, 0.01, 8});
  Describe(Input(2), {"Shapetype", "Type", "Shape Type - Valid range is 0..50", 0, 50, 0, 1, 38});
  Output0(*this, "MultiShaper Out", "Out", "Output is the shaped input signal");
  TypeLabel = Caption = "MultiShaper";
  Description = "Shapes a signal , use this for distortion and fuzz effects , as well as tone adjustment";
  HelpNumber = 1158;
}

void TSPMultiShaper1::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPMultiShaper1>(); }

// ---- distortion ----------------------------------------------------------------------

TSPDistortion1::TSPDistortion1() {
  SetPortCounts(6, 1);
  Describe(Input(0), {"Input", "In", "Input signal to be distorted", -32, 32, 0, 0.1, 8});
  // The defaults declared here describe the port. A kernel with nothing wired runs on
  // kDistortionNeutral instead, which has 1.0 for this threshold and not 0.5.
  Describe(Input(1), {"Positive Threshold", "PosThresh",
                      "Maximum Value input signal can reach before being clipped to Positive Clamp", 0, kTwoPi, 0.5,
                      0.1, 8});
  Describe(Input(2), {"Negative Threshold", "NegThresh",
                      "Minimum value input signal can reach before being clipped to Negative Clamp", -kTwoPi, 0,
                      -0.5, 0.1, 8});
  Describe(Input(3), {"Positive Clamp", "PosClamp",
                      "Value that signal will be clipped to when above the positive threshold", 0, kTwoPi, 1, 0.01,
                      8});
  Describe(Input(4), {"Negative Clamp", "NegClamp",
                      "Value that signal will be clipped to when below the negative threshold", -kTwoPi, 0, -1, 0.01,
                      8});
  Describe(Input(5), {"Gain", "Gain",
                      "Gain amount applied to the distortion . Really just the amount of the distorted signal that "
                      "is mixed with the undistorted signal",
                      0, 1, 0.5, 0.01, 8});
  Output0(*this, "Out", "O", "Output is the distorted signal mixed with the input signal by a factor of gain . ");
  TypeLabel = "Distortion";
  Caption = "Distort";
  Description = "Outputs the input signal mixed with the distorted signal";
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

void TSPDistortion1::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPDistortion1>(); }

// Grows the neutral blocks to the padded block length and never shrinks them. Going from 64 to 128
// samples, the size test fails, a block of 128 is filled, and the kernels still reading the old
// one are moved over. Slot 0 stays empty because the signal input has no neutral block.
void TSPDistortion1::EnsureNeutralBlock() {
  const size_t n = static_cast<size_t>(std::max(Context->PaddedBlock, 1));
  for (int p = 1; p < 6; ++p) {
    if (Neutral_[p].size() >= n) continue;
    // Comparing with the old address separates the inputs that read the neutral block from those
    // linked to a real source, which must keep their pointer.
    const double* old = Neutral_[p].data();
    std::vector<double> fresh(n, kDistortionNeutral[p]);
    for (int v = 0; v < kMaxDesignVoices; ++v)
      if (TDSPControl* k = Kernel(v))
        if (k->Inputs[p] == old) k->Inputs[p] = fresh.data();
    // Moving the vector hands over its storage, so the addresses just given to the kernels stay
    // valid. The old block is released here, which is why the kernels are repointed first.
    Neutral_[p] = std::move(fresh);
  }
}

void TSPDistortion1::ConfigureVoiceKernel(int voice) {
  auto* k = static_cast<TDSPDistortion1*>(Kernel(voice));
  if (!k) return;
  // The blocks must exist before their addresses are taken below. Each setting is then given
  // twice, as a block to read and as a value inside the kernel.
  EnsureNeutralBlock();
  for (int p = 1; p < 6; ++p) {
    k->Inputs[p] = Neutral_[p].data();
    SetDistortion(*k, p, kDistortionNeutral[p]);
  }
}

// A longer block needs longer neutral inputs (GUI thread, audio lock held).
void TSPDistortion1::SetRateContext(TDSPRateContext* given) {
  // EnsureNeutralBlock takes its length from Context, so it has to follow the base call that
  // receives the new context.
  TCuSignalProcessor::SetRateContext(given);
  EnsureNeutralBlock();
}

void TSPDistortion1::PrecomputeNonCritical() {
  if (Critical) return;
  for (int v = 0; v < VoiceCount; ++v) {
    TDSPControl* k = Kernel(v);
    if (!k) continue;
    k->ProcessBlockFrom();
    PushData.Voice = static_cast<int16_t>(v);
    // A push carries a single number, so the first sample stands for the whole block; without a
    // buffer the kernel's Output is used.
    PushData.Value = k->OutputBuffer ? k->OutputBuffer[0] : k->Output;
    PushToConsumers(PushData, 0);
  }
}

// A pushed value changes the kernel and, when nobody lists this module, the
// new output goes on to the consumers at once.
void TSPDistortion1::SetInputValue(TSPStreamData& d) {
  ZARVO_REALTIME_SCOPE();
  auto* k = static_cast<TDSPDistortion1*>(Kernel(d.Voice));
  if (!k || d.Port < 0 || d.Port > 5) return;
  SetDistortion(*k, d.Port, d.Value);
  if (!Critical && Active) RecomputeAndPush(*this, *k, d.Voice);
}

void TSPDistortion1::ClearInputValue(int input) {
  TCuSignalProcessor::ClearInputValue(input);
  // The range test guards the six-entry neutral table. Clearing input 5, for example, returns the
  // gain to 0.5 on every voice that has a kernel.
  if (input < 0 || input > 5) return;
  for (int v = 0; v < kMaxDesignVoices; ++v)
    if (auto* k = static_cast<TDSPDistortion1*>(Kernel(v))) SetDistortion(*k, input, kDistortionNeutral[input]);
}

// ---- set delay -----------------------------------------------------------------------

TSPSetDelay::TSPSetDelay() {
  SetPortCounts(1, 1);
  Describe(Input(0), {"Input", "In", "Signal to be delayed", -1, 1, 0, 0.01, 8});
  Output0(*this, "Set Delay Out", "Out", "The delayed sample");
  TypeLabel = "Set Delay";
  Caption = "SetDelay";
  Description = "Delays a signal by a set number of samples";
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

void TSPSetDelay::SetInitialText(const std::string& text) {
  InitialText = CutTo8BitLength(text, 36);
  // The value is read from the text after the cut, so it matches what a saved design yields when
  // its text is loaded through this method again.
  InitialValue = static_cast<float>(SafeNumber(InitialText));
}

void TSPSetDelay::GetData(TSPStreamData& d) {
  TDSPControl* k = Kernel(d.Voice);
  if (!k) {
    d.Value = 0.0;
    return;
  }
  // The kernel steps only when CounterA is 0. Other reads get the Output already computed, so
  // several consumers of one sample do not push the delay forward several times.
  if (k->CounterA == 0) {
    auto& in = Input(0);
    in.Value = 0.0;
    // The input counts only with exactly one connection; with none or several the kernel is fed
    // 0.0. The port requested is the source's output, not a port of this module.
    if (in.Connections.size() == 1) {
      TSPStreamData r;
      r.Voice = d.Voice;
      r.Port = in.Connections.front().Port;
      in.GetData(r);
      in.Value = r.Value;
    }
    k->Input = in.Value;
    k->ProcessSample();
  }
  d.Value = k->Output;
  k->AdvanceCounterA();
}

void TSPSetDelay::PrecomputeNonCritical() {
  // SetInputValue calls this method, so inside a feedback loop a push could travel round to this
  // module and recurse without end.
  if (Critical || InFeedbackLoop) return;
  for (int v = 0; v < VoiceCount; ++v) {
    TDSPControl* k = Kernel(v);
    if (!k) continue;
    k->ProcessSample();
    PushData.Voice = static_cast<int16_t>(v);
    PushData.Value = k->Output;
    PushToConsumers(PushData, 0);
  }
}

void TSPSetDelay::SetInputValue(TSPStreamData& d) {
  ZARVO_REALTIME_SCOPE();
  TDSPControl* k = Kernel(d.Voice);
  if (!k) return;
  if (d.Port == 0) k->ProcessInputValue(d.Value);
  k->ProcessSample();
  PrecomputeNonCritical();
}

// The stream has three layouts: nothing before 1.63, a four-byte float up to 1.72, and text from
// then on. Each branch must consume exactly what its version wrote, or whatever follows in the
// stream is read from the wrong place.
void TSPSetDelay::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.63")) return;
  if (VersionBefore(version, "1.72")) {
    float f = 0.0f;
    s.ReadBuffer(&f, 4);
    if (!(f == f)) f = 0.0f;
    char buf[64];
    // Nine significant digits are enough to restore any 32-bit float; 0.1f becomes "0.100000001".
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    InitialText = std::string(buf).substr(0, 36);
    InitialValue = f;
  } else {
    std::string text;
    ReadByteStrFromStream(s, text);
    SetInitialText(text);
  }
}

// Writes the newest layout that LoadFromStream knows. The number is left out because
// SetInitialText derives it from the text.
void TSPSetDelay::SaveToStream(TStream& s) const { WriteByteStrToStream(s, InitialText); }

TSPSetDelayOne::TSPSetDelayOne() {
  TypeLabel = "Set DelayOne";
  Caption = "Dly1Smp";
  Description = "Delays a signal by one sample";
  HelpNumber = 1148;
}

void TSPSetDelayOne::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPSetDelayOne>(); }

void TSPSetDelayOne::ConfigureVoiceKernel(int voice) {
  // SetInitialText changes just the module's fields, so a new initial value reaches an existing
  // kernel when this runs again.
  if (auto* k = static_cast<TDSPSetDelayOne*>(Kernel(voice))) k->Stored = InitialValue;
}
