/*
 * Sets up two glide modules whose ramps are computed by a kernel per voice. They take their input
 * differently: the smoother treats a push as a signal to look at its linked input block, while the
 * slide works on the pushed value itself.
 */
#include "designer/modules/SmootherModules.h"

TSPSmoother::TSPSmoother() {
  TypeLabel = "EventSmoother";
  Caption = "Smoother";
  Description =
      "Smoother - Smooths the input value over time . Note that the input signals should not be continous , as this "
      "would have little use . Useful for pitch glides for monophonic instrument such as a Theremin .";
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  ApplyPortTables(*this,
                  {{"Input", "In", "Input signal for the smoother", -255, 255, 0, 8, 1},
                   {"Smooth Time", "Time", "Time over which the input data will be smoothed", 1, 1024, 50, 8, 0.1}},
                  {{"Out", "O", "", -32, 32, 0, 8, 0.1}});
}

void TSPSmoother::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPSmoother>(); }

void TSPSmoother::LinkInputBuffers() { RelinkWithDefaults(*this); }

void TSPSmoother::SetInputValue(TSPStreamData& d) {
  TDSPSmoother* k = SmootherKernel(d.Voice);
  if (!k || d.Port < 0 || d.Port > 1) return;
  // The pushed structure selects just the voice and port; the number comes from the first sample
  // of the linked block. Inputs[d.Port] must therefore point at a block before a push arrives.
  const double x = k->Inputs[d.Port][0];
  if (d.Port == 0) k->SetTarget(x);
  else k->SetTime(x);
}

TSPSlide::TSPSlide() {
  TypeLabel = Caption = "Slider";
  Description = "Slides between start and end over time";
  HelpNumber = 1161;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  ApplyPortTables(*this,
                  {{"", "Gate", "Gate source . (Positive or negative)", 0, 1, 0, 8, 1},
                   {"", "Time", "Time in milliseconds over which to slide", 0, 1024, 127, 8, 0.1},
                   {"", "Start", "", 0, 1024, 127, 8, 0.1},
                   {"", "End", "", 0, 1024, 127, 8, 0.1}},
                  {{"", "O", "", -32, 32, 0, 8, 0.1}});
}

void TSPSlide::CreateVoiceKernel(int voice) {
  auto k = std::make_unique<TDSPSlide>();
  // The slide reads no input blocks: it runs on the values handed to it.
  k->BlockRoutine = &TDSPControl::ProcessBlock;
  Kernels[voice] = std::move(k);
}

void TSPSlide::LinkInputBuffers() { RelinkWithDefaults(*this); }

void TSPSlide::GetData(TSPStreamData& d) {
  // An inactive slide answers silence here, without asking the base class or its kernel.
  if (!Active) {
    d.Value = 0.0;
    return;
  }
  TCuSignalProcessor::GetData(d);
}

void TSPSlide::SetInputValue(TSPStreamData& d) {
  TDSPSlide* k = SlideKernel(d.Voice);
  if (!k) return;
  switch (d.Port) {
    case 0: k->SetGate(d.Value); break;
    case 1: k->SetTime(d.Value); break;
    case 2: k->SetOperandA(d.Value); break;
    case 3: k->SetOperandB(d.Value); break;
    default: break;
  }
}

// Gives the kernels of the current VoiceCount voices fixed values once an input is cleared. These
// are not the defaults in the port table: clearing Time sets 65 where the port declares 127, and
// Start and End go to 48 and 36, so a slide with both cleared runs downwards.
void TSPSlide::ClearInputValue(int input) {
  TSPBase::ClearInputValue(input);
  for (int v = 0; v < VoiceCount; ++v) {
    TDSPSlide* k = SlideKernel(v);
    if (!k) continue;
    switch (input) {
      case 0: k->SetGate(0.0); break;
      case 1: k->SetTime(65.0); break;
      case 2: k->SetOperandA(48.0); break;
      case 3: k->SetOperandB(36.0); break;
      default: break;
    }
  }
}
