#include "designer/modules/MixerModules.h"

#include <algorithm>

#include "designer/DesignMaster.h"
#include "designer/VersionText.h"
#include "dsp/SignalTables.h"
#include "song/xsStreamUtils.h"

// ---- mixer kernel ------------------------------------------------------------------------

void TDesignMixerKernel::SetPairs(int pairs, const double* fill) {
  SetInputCount(pairs);
  In.assign(static_cast<size_t>(2 * pairs), fill);
}

void TDesignMixerKernel::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  const size_t pairs = In.size() / 2;
  for (int32_t s = 0; s < n; ++s) {
    double sum = 0.0;
    for (size_t k = 0; k < pairs; ++k) sum += In[2 * k][s] * In[2 * k + 1][s];
    OutputBuffer[s] = sum;
  }
  Output = n > 0 ? OutputBuffer[n - 1] : 0.0;
}

void TDesignMixerKernel::ProcessVoiceSample() {
  const int32_t v = CurrentVoiceIndex;
  if (!OutputBuffer || v >= Context->PaddedBlock) return;
  const size_t pairs = In.size() / 2;
  double sum = 0.0;
  for (size_t k = 0; k < pairs; ++k) sum += In[2 * k][v] * In[2 * k + 1][v];
  OutputBuffer[v] = Output = sum;
}

// ---- mixer module ------------------------------------------------------------------------

namespace {

const char* kLevelText = "Resolution to which the input signal will be Mixerd - Value must be greater than zero";

void ShapeAddedInput(TSPIOPort& p, int index) {
  const int n = index / 2 + 1;
  if (index % 2 == 0) {
    p.Name = "Input" + std::to_string(n);
    p.Label = "In" + std::to_string(n);
    p.Description = "Input signal to be mixed";
    p.Min = -128, p.Max = 127, p.Default = 0, p.Step = 0.1, p.Kind = 8;
  } else {
    p.Name = "Amount" + std::to_string(n);
    p.Label = "Amt" + std::to_string(n);
    p.Description = "Amount of input signal to mix";
    p.Min = 0, p.Max = 2, p.Default = 0.75, p.Step = 0.01, p.Kind = 27;
  }
  p.Value = 0.0;
  p.Visible = true;
  p.Disabled = false;
}

}  // namespace

TSPMixer::TSPMixer() {
  TypeLabel = "Audio Mixer";
  Caption = "Mixer";
  Description = "The input signals are mixed into the output at the input levels";
  HelpNumber = 1160;
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  ApplyPortTables(*this,
                  {{"Input", "In1", "Input signal to be mixed", -128, 127, 0, 8, 0.01},
                   {"Level", "Amt1", kLevelText, -128, 127, 0.5, 8, 0.01},
                   {"Input", "In2", "Input signal to be mixed", -128, 127, 0, 8, 0.01},
                   {"Level", "Amt2", kLevelText, -128, 127, 0.5, 8, 0.01}},
                  {{"Mixer Out", "Out", "Output is the input signals mixed by the levels", -32, 32, 0, 8, 0.1}});
}

int TSPMixer::UsablePairs() const { return std::clamp<int>(PairCount, 2, kMaxPairs); }

void TSPMixer::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDesignMixerKernel>(); }

void TSPMixer::ConfigureVoiceKernel(int voice) {
  if (TDesignMixerKernel* k = MixerKernel(voice)) k->SetPairs(std::max(2, InputCount() / 2), UnitSignal);
}

void TSPMixer::SetInputBuffer(double* buffer, int input, int voice) {
  TDesignMixerKernel* k = MixerKernel(voice);
  if (!k || !buffer || input < 0 || static_cast<size_t>(input) >= k->In.size()) return;
  k->In[static_cast<size_t>(input)] = buffer;
}

void TSPMixer::LinkInputBuffers() {
  InitSignalTables();
  for (int v = 0; v < VoiceCount; ++v)
    if (TDesignMixerKernel* k = MixerKernel(v)) std::fill(k->In.begin(), k->In.end(), UnitSignal);
  // The base links the first sixteen inputs only: every pair is linked here.
  for (int v = 0; v < VoiceCount; ++v) {
    for (int i = 0; i < InputCount(); ++i) {
      LinkInputToSource(i, v);
    }
  }
  for (int i = 0; i < InputCount(); ++i)
    if (!InputHasActiveSource(*this, i)) ClearInputValue(i);
}

void TSPMixer::SetInputValue(TSPStreamData& d) {
  TDesignMixerKernel* k = MixerKernel(d.Voice);
  if (!k) return;
  if (d.Port >= 0 && d.Port < k->ChannelCount()) k->Values[static_cast<size_t>(d.Port)] = d.Value;
  TCuSignalProcessor::SetInputValue(d);
}

void TSPMixer::ClearInputValue(int input) {
  TSPBase::ClearInputValue(input);
  for (int v = 0; v < VoiceCount; ++v) {
    TDesignMixerKernel* k = MixerKernel(v);
    if (!k) continue;
    if (input >= 0 && input < k->ChannelCount()) {
      k->Values[static_cast<size_t>(input)] = 1.0;
      k->SetChannelBuffer(input, 1.0);
    }
    if (input >= 0 && static_cast<size_t>(input) < k->In.size()) k->In[static_cast<size_t>(input)] = UnitSignal;
  }
}

void TSPMixer::MatchInputsToPairs() {
  const int want = 2 * PairCount;
  while (InputCount() < want) {
    auto p = NewPort(true);
    ShapeAddedInput(*p, InputCount());
    AppendInput(std::move(p));
  }
  while (InputCount() > want) RemoveInput(InputCount() - 1);
}

void TSPMixer::ForwardRefresh() {
  TCuSignalProcessor::ForwardRefresh();
  PairCount = static_cast<int16_t>(UsablePairs());
  MatchInputsToPairs();
  SetVoiceCount(VoiceCount);
  if (Master) Master->Recompile();
}

void TSPMixer::LoadFromStream(TStream& s, const std::string& designVersion) {
  if (VersionBefore(designVersion, "1.63")) return;
  // Read as stored; kernels and ports only ever use the capped count.
  PairCount = ReadInt16(s);
}

void TSPMixer::SaveToStream(TStream& s) const { WriteInt16(s, PairCount); }

// ---- crossfade -----------------------------------------------------------------------------

TSPCrossfade::TSPCrossfade() {
  TypeLabel = "Cross Fader";
  Caption = "XFade";
  Description =
      "Output is the input signals crossfaded by the crossfade amount . A crossfade amount close to zero will output "
      "more of the X input , while the opposite is true for an amount closer to 1";
  HelpNumber = 1159;
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  ApplyPortTables(
      *this,
      {{"Amount", "Amt",
        "Crossfade amount between 0 and 1 . A value of 0.5 will output an even mix of the input signals .", 0, 1, 0.5,
        8, 0.001},
       {"Input1", "X", "The first signal to be crossfaded", -128, 127, 0, 8, 0.001},
       {"Input2", "Y", "The second signal to be crossfaded", -128, 127, 0, 8, 0.001}},
      {{"XFade Out", "Out", "Output is the crossfaded signal", -32, 32, 0, 8, 0.1}});
}

void TSPCrossfade::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TCrossfade>(); }

const double* TSPCrossfade::InputDefaultSignal(int input) const { return ConstantSignal(input == 0 ? 0.5 : 0.0); }

void TSPCrossfade::LinkInputBuffers() { RelinkWithDefaults(*this); }

void TSPCrossfade::PrecomputeNonCritical() {
  if (Critical || !Active) return;
  for (int v = 0; v < VoiceCount; ++v) {
    TDSPControl* k = Kernel(v);
    if (!k || !k->OutputBuffer) continue;
    // The fade's block routine fills its block only; the pushed value is its first sample.
    k->RunBlock();
    k->Output = k->OutputBuffer[0];
    PushData.Voice = static_cast<int16_t>(v);
    PushData.Value = k->Output;
    PushToConsumers(PushData, 0);
  }
}
