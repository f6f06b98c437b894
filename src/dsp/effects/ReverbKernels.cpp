/*
 * Computes two reverbs one sample at a time by passing Input through owned comb and all-pass
 * stages and leaving the result in Output. The first kernel drives its stages from port buffers:
 * the block and sample routines load delays and feedbacks through StagesFromPorts, then run
 * ProcessSample. The second has fixed delay times and a feedback loop whose state, LastFiltered,
 * carries over from one sample to the next. In both, the stages work from the kernel's rate
 * context, so Recalculate has to run after that context changes.
 */
#include "dsp/effects/ReverbKernels.h"

#include <cmath>

#include "dsp/SignalTables.h"
#include "dsp/effects/EffectSupport.h"

namespace {

template <class T>
void ShareInto(T& stage, TDSPRateContext* context) {
  stage.ShareRateContext();
  stage.SetRateContext(context);
}

}  // namespace

// ---- Schroeder --------------------------------------------------------------------

TDSPSchroederReverb::TDSPSchroederReverb() {
  for (auto& c : Combs) c = std::make_unique<TDSPCombFilter>();
  for (auto& a : Allpasses) a = std::make_unique<TDSPAllPassFilter>();
  // The ports get a readable buffer from the start, with the silent buffer standing in while a
  // signal table is absent. The casts only fit the type of Inputs; the routines here read the
  // ports and never write to them.
  double* hundred = const_cast<double*>(HundredSignal ? HundredSignal : SilentBuffer());
  double* half = const_cast<double*>(HalfSignal ? HalfSignal : SilentBuffer());
  // Port 0 carries the audio. Stage k has its delay on port 1 + 2k and its feedback on port 2 +
  // 2k, so the first all-pass (k = 4) uses ports 9 and 10.
  for (int k = 0; k < 6; ++k) {
    Inputs[1 + 2 * k] = hundred;
    Inputs[2 + 2 * k] = half;
  }
}

TDSPSchroederReverb::~TDSPSchroederReverb() = default;

void TDSPSchroederReverb::Recalculate() {
  for (auto& c : Combs) ShareInto(*c, Context);
  for (auto& a : Allpasses) ShareInto(*a, Context);
}

void TDSPSchroederReverb::SetGain(double /*x*/) { Gain = 0.6; }

void TDSPSchroederReverb::SetMaxLength(int32_t ms) {
  MaxLength = ms;
  for (auto& c : Combs) c->SetMaxLength(ms);
  for (auto& a : Allpasses) a->SetMaxLength(ms);
}

void TDSPSchroederReverb::SetTimeUnit(int32_t unit) {
  TimeUnit = unit;
  for (auto& c : Combs) c->SetTimeUnit(unit);
  for (auto& a : Allpasses) a->SetTimeUnit(unit);
}

void TDSPSchroederReverb::ProcessSample() {
  const double x = Input;
  double sum = 0.0;
  for (auto& c : Combs) {
    c->Input = x;
    c->ProcessSample();
  }
  // The factor 0.25 averages the combs, so at a gain of 0.6 each comb enters the sum with weight
  // 0.15.
  sum = (Combs[1]->Output + Combs[0]->Output + Combs[2]->Output + Combs[3]->Output) * 0.25 * Gain;
  Allpasses[0]->Input = sum;
  Allpasses[0]->ProcessSample();
  Allpasses[1]->Input = Allpasses[0]->Output;
  Allpasses[1]->ProcessSample();
  Output = fx::FlushSmall(Allpasses[1]->Output);
}

// Reads the ports at index i. The order of the array is the port layout set up in the constructor:
// combs first, then all-passes. With delays false the stages keep the delay times they already
// have.
void TDSPSchroederReverb::StagesFromPorts(int32_t i, bool delays) {
  TDSPDelay* stages[6] = {Combs[0].get(), Combs[1].get(), Combs[2].get(),
                          Combs[3].get(), Allpasses[0].get(), Allpasses[1].get()};
  for (int k = 0; k < 6; ++k) {
    if (delays) stages[k]->SetDelayTime(Inputs[1 + 2 * k][i]);
    stages[k]->SetFeedback(Inputs[2 + 2 * k][i]);
  }
}

void TDSPSchroederReverb::BlockDelaysFeedbacks() {
  // The ports are read at index 0 only and hold for the whole block; later values in the delay and
  // feedback buffers have no effect here.
  StagesFromPorts(0, true);
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    Input = Inputs[0][i];
    ProcessSample();
    // Without an output buffer the samples are still computed, so the delay lines and Output keep
    // moving.
    if (OutputBuffer) OutputBuffer[i] = Output;
  }
}

void TDSPSchroederReverb::BlockFeedbacks() {
  StagesFromPorts(0, false);
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    Input = Inputs[0][i];
    ProcessSample();
    if (OutputBuffer) OutputBuffer[i] = Output;
  }
}

void TDSPSchroederReverb::SampleDelaysFeedbacks() {
  const int32_t v = CurrentVoiceIndex;
  // The voice index also selects the element in the port and output buffers. Settings are loaded
  // only at index 0 and hold for the indices that follow.
  if (v == 0) StagesFromPorts(0, true);
  Input = Inputs[0][v];
  ProcessSample();
  if (OutputBuffer) OutputBuffer[v] = Output;
}

void TDSPSchroederReverb::SampleFeedbacks() {
  const int32_t v = CurrentVoiceIndex;
  // Unlike the routine above, the feedbacks are read again at each index, from that index's own
  // element.
  StagesFromPorts(v, false);
  Input = Inputs[0][v];
  ProcessSample();
  if (OutputBuffer) OutputBuffer[v] = Output;
}

// ---- XS reverb --------------------------------------------------------------------

namespace {
// Each time has to stay below its entry in MaxLengths: the longest comb uses 160 of 170, the
// longest all-pass 150 of 160. Raise both together.
constexpr double kCombTimes[4] = {20.0, 40.0, 80.0, 160.0};
constexpr double kAllpassTimes[4] = {10.0, 80.0, 40.0, 150.0};
}  // namespace

TSchroederReverb::TSchroederReverb() {
  Absorb = std::make_unique<TButterworthFilterLP>();
  for (auto& c : Combs) c = std::make_unique<TDSPCombFilter>();
  for (auto& a : Allpasses) a = std::make_unique<TDSPAllPassFilter>();
  Absorb->Recalculate();
  ApplyStages();
}

TSchroederReverb::~TSchroederReverb() = default;

// Sets the capacity of each line before the delay time that must fit into it. The feedbacks fall
// into two groups: combs 0 and 2 and all-passes 1 and 3 stay at 0.5, while the other four follow
// Size.
void TSchroederReverb::ApplyStages() {
  for (int k = 0; k < 4; ++k) {
    Combs[k]->SetMaxLength(MaxLengths[k]);
    Allpasses[k]->SetMaxLength(MaxLengths[4 + k]);
    Combs[k]->SetDelayTime(kCombTimes[k]);
    Allpasses[k]->SetDelayTime(kAllpassTimes[k]);
  }
  Combs[0]->SetFeedback(0.5);
  Combs[2]->SetFeedback(0.5);
  Allpasses[1]->SetFeedback(0.5);
  Allpasses[3]->SetFeedback(0.5);
  Combs[1]->SetFeedback(Size);
  Combs[3]->SetFeedback(Size);
  Allpasses[0]->SetFeedback(Size);
  Allpasses[2]->SetFeedback(Size);
}

// Each stage gets the context before its own Recalculate, which works from it. ApplyStages comes
// last so that the times are set again under the new rate.
void TSchroederReverb::Recalculate() {
  for (auto& c : Combs) {
    ShareInto(*c, Context);
    c->Recalculate();  // samples per millisecond of the new rate
  }
  for (auto& a : Allpasses) {
    ShareInto(*a, Context);
    a->Recalculate();
  }
  ShareInto(*Absorb, Context);
  Absorb->Recalculate();
  ApplyStages();
}

void TSchroederReverb::SetAbsorb(double hz) {
  // A value that ClampInto turns down leaves the old cutoff in place.
  if (hz == AbsorbCutoff || !fx::ClampInto(hz, 10.0, 22000.0)) return;
  AbsorbCutoff = hz;
  Absorb->SetCutoff(hz);
}

void TSchroederReverb::SetFeedback(double x) {
  if (x == Feedback || !fx::ClampInto(x, -0.999, 0.999)) return;
  // No stage needs updating: the loop in ProcessSample reads this value at the next sample.
  Feedback = x;
}

// Must keep the same grouping as ApplyStages. Writing the 0.5 group again also replaces any
// feedback set on those stages through Comb() or Allpass().
void TSchroederReverb::SetSize(double x) {
  if (x == Size || !fx::ClampInto(x, -0.999, 0.999)) return;
  Size = x;
  Combs[1]->SetFeedback(Size);
  Combs[3]->SetFeedback(Size);
  Allpasses[0]->SetFeedback(Size);
  Allpasses[2]->SetFeedback(Size);
  Combs[0]->SetFeedback(0.5);
  Combs[2]->SetFeedback(0.5);
  Allpasses[1]->SetFeedback(0.5);
  Allpasses[3]->SetFeedback(0.5);
}

void TSchroederReverb::ProcessSample() {
  const double x = Input;
  // The global loop can gain more than 1 at DC (large size and feedback):
  // what re-enters is bounded far above full scale, so it stays finite.
  const double b = fx::BoundLoop(Feedback * LastFiltered + x);
  // A direct tap that bypasses the combs. With Feedback 0.5, LastFiltered 0.2 and an input of 1, b
  // is 1.1 and c is 1.4.
  const double c = b + 0.3 * x;
  // The stages are of exactly these classes (made here): their own steps,
  // called directly so that they inline.
  for (auto& comb : Combs) {
    comb->Input = b;
    comb->TDSPCombFilter::ProcessSample();
  }
  // The even combs feed all-pass 0 and the odd combs all-pass 1. Each all-pass must run after the
  // stages it reads, or it would take their previous sample.
  Allpasses[0]->Input = (Combs[2]->Output + Combs[0]->Output) * 0.5;
  Allpasses[0]->TDSPAllPassFilter::ProcessSample();
  Allpasses[1]->Input = (Combs[3]->Output + Combs[1]->Output) * 0.5;
  Allpasses[1]->TDSPAllPassFilter::ProcessSample();
  Allpasses[2]->Input = (c + Allpasses[0]->Output) * 0.5;
  Allpasses[2]->TDSPAllPassFilter::ProcessSample();
  // The tap c was added before all-pass 2 and is subtracted here; 0.333 scales the sum of three
  // terms back to about their mean.
  Allpasses[3]->Input = (Allpasses[1]->Output - c + Allpasses[2]->Output) * 0.333;
  Allpasses[3]->TDSPAllPassFilter::ProcessSample();
  Output = Allpasses[3]->Output;
  // The output is taken before the filter, so absorption shapes only what goes round the loop
  // again.
  Absorb->Input = Output;
  Absorb->TCustomButterworthFilter::ProcessSample();
  // A fading tail would otherwise leave the filter state in the denormal range, where arithmetic
  // can be very slow.
  Absorb->TCustomButterworthFilter::FlushDenormalState();
  LastFiltered = fx::BoundLoop(Absorb->Output);
}
