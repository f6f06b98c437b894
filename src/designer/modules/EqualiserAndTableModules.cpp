/*
 * Wraps an equaliser kernel and two excitation-table kernels as modules whose settings fall back
 * to neutral values. Input 0 carries the signal; the higher inputs are settings that SetEq or
 * Apply translates into kernel setters. ConfigureVoiceKernel puts the neutral settings into a
 * kernel, and ClearInputValue restores the one for a single input. The equaliser only stores a
 * pushed value, while TSPExcitationTable, the base of reed and jet, can also compute at once and
 * pass the result on.
 */
#include "designer/modules/EqualiserAndTableModules.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/RealTime.h"
#include "dsp/effects/ThreeBandEQ.h"
#include "dsp/physical/DSPSTKBase.h"

namespace {

struct TPortText {
  const char* Name;
  const char* Label;
  const char* Description;
  double Min, Max, Default, Step;
};

void Describe(TSPIOPort& p, const TPortText& t) {
  p.Name = t.Name;
  p.Label = t.Label;
  p.Description = t.Description;
  p.Min = t.Min;
  p.Max = t.Max;
  p.Default = t.Default;
  p.Step = t.Step;
  p.Kind = 8;
}

// Neutral equaliser settings by input: frequency, resonance, three gains.
constexpr double kEqNeutral[6] = {0.0, 2000.0, 0.1, 3.0, 3.0, 3.0};

// Input 0 and numbers above 5 change nothing. The equaliser's SetInputValue relies on this, as it
// tests only the lower bound of the port.
void SetEq(TDSP3BandEQ& k, int input, double x) {
  switch (input) {
    case 1: k.SetFrequency(x); break;
    case 2: k.SetQ(x); break;
    case 3: k.SetLowGain(x); break;
    case 4: k.SetMidGain(x); break;
    case 5: k.SetHighGain(x); break;
    default: break;
  }
}

}  // namespace

// ---- equaliser ---------------------------------------------------------------------

TSP3BandEQ::TSP3BandEQ() {
  SetPortCounts(6, 1);
  Describe(Input(0), {"EQIn", "In", "EQ Input", -128, 127, 0, 1});
  Describe(Input(1), {"EQFrq", "Frq", "EQ center frequency", 1, 32767, 2000, 10});
  Describe(Input(2), {"EQ_Q", "Q", "EQ resonance", 1, 32767, 2000, 10});
  Describe(Input(3), {"EQ Low", "Low", "EQ low frequency boost amount", -15, 15, 3, 0.125});
  Describe(Input(4), {"EQ Mid", "Mid", "EQ Mid frequency boost amount", -15, 15, 3, 0.125});
  Describe(Input(5), {"EQ High", "High", "EQ High frequency boost amount", -15, 15, 3, 0.125});
  Output(0).Name = "EQ Out";
  Output(0).Label = "Out";
  TypeLabel = Caption = "3BandEQ";
  Description = "3 Band Equalizer";
  HelpNumber = 1209;
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

void TSP3BandEQ::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSP3BandEQ>(); }

void TSP3BandEQ::ConfigureVoiceKernel(int voice) {
  auto* k = static_cast<TDSP3BandEQ*>(Kernel(voice));
  if (!k) return;
  // Starts at 1 because input 0 is the signal and has no setting; input 2, for example, leads to
  // SetQ(0.1).
  for (int i = 1; i < 6; ++i) SetEq(*k, i, kEqNeutral[i]);
}

// The equaliser computes in its own call-list entry: a pushed value only sets.
void TSP3BandEQ::SetInputValue(TSPStreamData& d) {
  ZARVO_REALTIME_SCOPE();
  auto* k = static_cast<TDSP3BandEQ*>(Kernel(d.Voice));
  if (!k || d.Port < 1) return;
  SetEq(*k, d.Port, d.Value);
}

void TSP3BandEQ::ClearInputValue(int input) {
  TSPAlwaysCritical::ClearInputValue(input);
  for (int v = 0; v < kMaxDesignVoices; ++v) {
    auto* k = static_cast<TDSP3BandEQ*>(Kernel(v));
    if (!k) continue;
    // The signal can sit in two places, the single value and, if present, the block buffer, so
    // both are zeroed. The size is in bytes, as memset takes it.
    if (input == 0) {
      k->Input = 0.0;
      if (k->InputBuffer) std::memset(k->InputBuffer, 0, static_cast<size_t>(Context->PaddedBufferBytes));
    } else if (input > 0 && input < 6) {
      SetEq(*k, input, kEqNeutral[input]);
    }
  }
}

// ---- excitation tables ---------------------------------------------------------------

TSPExcitationTable::TSPExcitationTable() {
  StateIcon = true;
  MultiVoiceCapable = false;
  VoiceIndexed = false;
}

void TSPExcitationTable::ConfigureVoiceKernel(int voice) {
  TDSPControl* k = Kernel(voice);
  if (!k) return;
  // The loop follows the input count of the derived class: a reed gets 0.5 on inputs 1 and 2, a
  // jet gets 1.0 on input 1.
  for (int i = 1; i < InputCount(); ++i) Apply(*k, i, Neutral(i));
}

void TSPExcitationTable::SetInputValue(TSPStreamData& d) {
  ZARVO_REALTIME_SCOPE();
  // The kernel is looked up by this mapped index, while the push further down carries the original
  // d.Voice, so consumers get the voice number that came in.
  const int16_t voice = static_cast<int16_t>(VoiceKernelIndex(d.Voice));
  TDSPControl* k = Kernel(voice);
  if (!k || d.Port < 0 || d.Port >= InputCount()) return;
  if (d.Port == 0) k->Input = d.Value;
  else Apply(*k, d.Port, d.Value);
  // A critical or inactive module has now stored the value and does no more. Otherwise a push on
  // whichever port, a setting included, computes one sample and sends it on.
  if (Critical || !Active) return;
  k->ProcessSample();
  // The single result is spread over the whole block, so whoever reads the buffer finds a
  // constant: with a BlockSize of 64, an output of 0.3 is written 64 times.
  if (k->OutputBuffer) std::fill(k->OutputBuffer, k->OutputBuffer + Context->BlockSize, k->Output);
  PushData.Voice = d.Voice;
  PushData.Value = k->Output;
  PushToConsumers(PushData, 0);
}

void TSPExcitationTable::ClearInputValue(int input) {
  TCuSignalProcessor::ClearInputValue(input);
  for (int v = 0; v < kMaxDesignVoices; ++v) {
    TDSPControl* k = Kernel(v);
    if (!k) continue;
    if (input == 0) k->Input = 0.0;
    else if (input > 0 && input < InputCount()) Apply(*k, input, Neutral(input));
  }
}

TSPReedTable::TSPReedTable() {
  SetPortCounts(3, 1);
  Describe(Input(0), {"Input", "In", "Reed Input - Normally noise", -128, 127, 1, 1});
  Describe(Input(1), {"Size", "Size", "Initial size of reed tip opening", -128, 127, 0, 0.1});
  Describe(Input(2), {"Stiffness", "Stiff", "Reed Stiffness", -128, 127, 0, 0.1});
  Output(0).Name = "Output";
  Output(0).Label = "Out";
  Output(0).Description = "Reed Output";
  TypeLabel = Caption = "Reed";
  Description = "Reed model (like the reed in a woodwind instrument)";
}

void TSPReedTable::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPSTK_ReedTabl>(); }

// The cast holds because CreateVoiceKernel makes no other kernel type for this module. The Size
// input sets the offset and Stiffness the slope.
void TSPReedTable::Apply(TDSPControl& k, int input, double x) {
  auto& r = static_cast<TDSPSTK_ReedTabl&>(k);
  if (input == 1) r.SetOffset(x);
  else if (input == 2) r.SetSlope(x);
}

// Both settings share one value, so the input number is ignored. ConfigureVoiceKernel and
// ClearInputValue apply this value, not the Default in the port description.
double TSPReedTable::Neutral(int) const { return 0.5; }

TSPJetTable::TSPJetTable() {
  SetPortCounts(2, 1);
  Describe(Input(0), {"Input", "In", "Reed Input - Normally noise", -128, 127, 1, 1});
  Describe(Input(1), {"Saturate", "Saturate", "Saturation level", -128, 127, 0, 0.1});
  Output(0).Name = "Output";
  Output(0).Label = "Out";
  Output(0).Description = "Reed Output";
  TypeLabel = Caption = "Jet";
  Description = "Jet model (like the \"Jet\" in a woodwind instrument)";
}

void TSPJetTable::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPSTK_JetTabl>(); }

// A jet has one setting, its saturation limit; other input numbers are ignored.
void TSPJetTable::Apply(TDSPControl& k, int input, double x) {
  if (input == 1) static_cast<TDSPSTK_JetTabl&>(k).SetLimit(x);
}

double TSPJetTable::Neutral(int) const { return 1.0; }
