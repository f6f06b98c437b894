/*
 * Checks the math and utility controls against values worked out by hand, along their sample,
 * block and voice paths. The sample path works on operands held in the control and writes Output,
 * while the linked paths read through the Inputs pointers and write an output buffer.
 * InitRateContexts comes first in each test because buffer lengths are taken from
 * AudioRateContext. Voice tests set the global CurrentVoiceIndex and put it back to 0, since the
 * tests share one process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/DSPMathControls.h"
#include "dsp/DSPUtilityControls.h"
#include "dsp/SignalTables.h"

namespace {

// A fresh control per value means no state carries over. When the input is not valid and Output is
// left alone, the result is the control's initial 0.
template <class T>
double One(double a) {
  T c;
  c.SetOperandA(a);
  c.ProcessSample();
  return c.Output;
}

template <class T>
double Two(double a, double b) {
  T c;
  c.SetOperandA(a);
  c.SetOperandB(b);
  c.ProcessSample();
  return c.Output;
}

// Buffer use is switched on before allocation, the same order the fused tests use.
template <class T>
std::unique_ptr<T> Buffered() {
  auto c = std::make_unique<T>();
  c->SetUseBuffers(true);
  c->AllocateBuffers();
  return c;
}

// Reads the block size at the moment of the call, so it needs InitRateContexts before it. The
// eight extra entries lie beyond the padded block.
std::vector<double> Block(double v) { return std::vector<double>(static_cast<size_t>(AudioRateContext->PaddedBlock + 8), v); }

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TEST(MathControls, SingleValueEdgeCases) {
  InitRateContexts();
  // There is no zero result: 0 counts as negative.
  EXPECT_EQ(One<TDSPSign>(0.0), -1.0);
  EXPECT_EQ(One<TDSPSign>(0.1), 1.0);
  EXPECT_EQ(One<TDSPFloor>(-1.3), -2.0);
  EXPECT_EQ(One<TDSPCeil>(-1.3), -1.0);
  // The fraction keeps the sign of the input, so -1.25 gives -0.25 and not 0.75.
  EXPECT_EQ(One<TDSPFrac>(-1.25), -0.25);
  EXPECT_EQ(One<TDSPWrap>(0.5), 0.5);
  // Matches taking off the nearest whole number with ties going to the even one: 1.5 - 2 = -0.5,
  // whereas 0.5 - 0 stays 0.5.
  EXPECT_EQ(One<TDSPWrap>(1.5), -0.5);
  // Ties go to the even neighbour, so 2.5 rounds down to 2 and -3.5 goes to -4.
  EXPECT_EQ(One<TDSPRound>(2.5), 2.0);
  EXPECT_EQ(One<TDSPRound>(-3.5), -4.0);
  EXPECT_DOUBLE_EQ(One<TDSPArcCosine>(1.0), kPi / 2);
  EXPECT_DOUBLE_EQ(One<TDSPArcSine>(1.0), 0.0);
  EXPECT_EQ(One<TDSPInvert>(2.0), -2.0);
  EXPECT_EQ(Two<TDSPMin>(1.0, 2.0), 1.0);
  // A NaN in operand A gives way to operand B.
  EXPECT_EQ(Two<TDSPMin>(NAN, 2.0), 2.0);
  EXPECT_EQ(Two<TDSPMax>(1.0, 2.0), 2.0);
  // Division by zero yields 0 instead of infinity, so no infinity spreads through the signal.
  EXPECT_EQ(Two<TDSPDivide>(3.0, 0.0), 0.0);
  EXPECT_EQ(Two<TDSPDivide>(3.0, 2.0), 1.5);
  EXPECT_EQ(Two<TDSPPower>(5.0, 0.0), 1.0);
  EXPECT_EQ(Two<TDSPPower>(0.0, 2.5), 0.0);
  EXPECT_EQ(Two<TDSPPower>(2.0, 10.0), 1024.0);
  EXPECT_EQ(Two<TDSPPower>(2.0, -2.0), 0.25);
  EXPECT_NEAR(Two<TDSPPower>(2.0, 0.5), std::sqrt(2.0), 1e-15);
  EXPECT_DOUBLE_EQ(Two<TDSPLogN>(8.0, 2.0), 3.0);
  EXPECT_EQ(Two<TDSPLogN>(8.0, -2.0), 0.0);  // not valid: output stays
  EXPECT_EQ(One<TDSPLn>(-1.0), 0.0);
  EXPECT_EQ(One<TDSPCotan>(0.0), 0.0);
  // 1e-310 lies below the smallest normal double, about 2.2e-308, and is flushed to 0; 1e-300 is
  // still normal and passes unchanged.
  EXPECT_EQ(One<TDSPUnDenormalize>(1e-310), 0.0);
  EXPECT_EQ(One<TDSPUnDenormalize>(1e-300), 1e-300);
  // The input is in cycles, so 0.5 is half a turn with a sine of 0, and 0.25 is the peak. The
  // peaks checked below fall slightly short of 1 because these are polynomial approximations.
  for (double x : {0.0, 0.5, -0.5}) {
    EXPECT_NEAR(One<TDSP4ThOrderSine>(x), 0.0, 1e-12);
    EXPECT_NEAR(One<TDSP6ThOrderSine>(x), 0.0, 1e-12);
    EXPECT_NEAR(One<TDSP8ThOrderSine>(x), 0.0, 1e-12);
  }
  EXPECT_NEAR(One<TDSP6ThOrderSine>(0.25), 0.999999, 5e-7);
  EXPECT_NEAR(One<TDSP6ThOrderSine>(-0.25), -0.999999, 5e-7);
  EXPECT_NEAR(One<TDSP4ThOrderSine>(0.25), 0.999999, 5e-6);
  EXPECT_NEAR(One<TDSP8ThOrderSine>(0.25), 0.999997, 5e-7);
}

TEST(MathControls, StatefulMembers) {
  InitRateContexts();
  TDSPUnDenormalize2 d;
  std::vector<double> got;
  for (int i = 0; i < 3; ++i) {
    d.SetOperandA(0.0);
    d.ProcessSample();
    got.push_back(d.Output);
  }
  // Silence becomes a tiny offset whose sign flips per sample. Setting the operand again does not
  // restart the alternation.
  EXPECT_EQ(got, (std::vector<double>{1e-25, -1e-25, 1e-25}));

  TDSPSampleAndHold sh;
  sh.SetOutput(-7);
  // Operand B is taken when A goes from -1 to 1 and held otherwise: 6 at index 1, still 6 at index
  // 2 although B is 7, then 9 at index 4. Before the first edge the preset -7 stays.
  const double a[] = {-1, 1, 1, -1, 1}, b[] = {5, 6, 7, 8, 9}, want[] = {-7, 6, 6, 6, 9};
  for (int i = 0; i < 5; ++i) {
    sh.OperandA = a[i];
    sh.OperandB = b[i];
    sh.ProcessSample();
    EXPECT_EQ(sh.Output, want[i]) << i;
  }

  // 441 Hz at 44100: +0.01 per sample, wraps at +0.5 to -0.5.
  TDSPPhase ph;
  ph.SetOperandA(441.0);
  double prev = 0;
  int wraps = 0, wrapAt = -1;
  for (int i = 1; i <= 200; ++i) {
    ph.ProcessSample();
    ASSERT_LE(ph.Output, 0.5);
    ASSERT_GE(ph.Output, -0.5);
    if (ph.Output < prev) {
      ++wraps;
      if (wrapAt < 0) wrapAt = i;
      // A wrap is the usual step of +0.01 less a whole cycle.
      EXPECT_NEAR(ph.Output - prev, -0.99, 1e-9);
    }
    prev = ph.Output;
  }
  EXPECT_EQ(wraps, 2);
  // Fifty steps of 0.01 reach 0.5 up to rounding, so the wrap may fall one sample to either side.
  // The second follows 100 samples later, within the 200 run here.
  EXPECT_NEAR(wrapAt, 51, 1);
  ph.SetOperandA(441.0);  // setting an operand restarts the phase
  EXPECT_EQ(ph.State, 0.0);
}

TEST(MathControls, BlockModes) {
  InitRateContexts();
  const int last = AudioRateContext->BlockLast;
  auto div = Buffered<TDSPDivide>();
  auto a = Block(3.0), b = Block(2.0);
  // A single zero divisor shows that the guard against division by zero works per entry, with its
  // neighbours divided as usual.
  b[4] = 0.0;
  div->Inputs[0] = a.data();
  div->Inputs[1] = b.data();
  div->ProcessBlockFrom();
  EXPECT_EQ(div->OutputBuffer[0], 1.5);
  EXPECT_EQ(div->OutputBuffer[4], 0.0);

  // Own buffers: operands A and B from their block buffers.
  auto sub = Buffered<TDSPSubtract>();
  sub->SetOperandAFilled(5.0);
  sub->SetOperandBFilled(1.5);
  sub->ProcessBlock();
  EXPECT_EQ(sub->OutputBuffer[last], 3.5);

  // Unconnected multiplier inputs read ones, adder inputs zeros.
  auto mul = Buffered<TDSPMultiply2>();
  mul->Inputs[0] = a.data();
  mul->ProcessBlockFrom();
  EXPECT_EQ(mul->OutputBuffer[last], 3.0);
  auto add = Buffered<TDSPAdd2>();
  add->Inputs[1] = b.data();
  add->ProcessBlockFrom();
  EXPECT_EQ(add->OutputBuffer[0], 2.0);

  // Voice mode touches only the current entry.
  CurrentVoiceIndex = 3;
  auto sine = Buffered<TDSPSine>();
  auto x = Block(kPi / 2);
  sine->Inputs[0] = x.data();
  sine->ProcessVoiceSample();
  EXPECT_EQ(sine->OutputBuffer[3], 1.0);
  // The neighbouring entry still holds the zero it had before the call.
  EXPECT_EQ(sine->OutputBuffer[2], 0.0);
  CurrentVoiceIndex = 0;
}

TEST(MathControls, ClipperNeverWritesIntoSharedBuffers) {
  InitRateContexts();
  InitSignalTables();
  auto clip = Buffered<TDSPClipper>();
  auto lo = Block(0.25), hi = Block(0.75), in = Block(1.0);
  clip->Inputs[1] = lo.data();
  clip->Inputs[2] = hi.data();
  clip->Inputs[0] = in.data();
  clip->ProcessBlockFrom();
  EXPECT_EQ(clip->OutputBuffer[0], 0.75);
  // The clipper writes its clamped value back into the input buffer, so in changes from 1.0 to
  // 0.75.
  EXPECT_EQ(in[0], 0.75) << "the clamped value goes back to a linked input";
  // The silent buffer is shared by unconnected inputs. Its 0 is clamped to 0.25 for the output,
  // but writing that back would put a signal on other unconnected inputs, so the buffer has to
  // stay at 0.
  clip->Inputs[0] = SilentBuffer();  // unconnected
  clip->ProcessBlockFrom();
  EXPECT_EQ(clip->OutputBuffer[0], 0.25);
  EXPECT_EQ(SilentBuffer()[0], 0.0);
  // The cast is there because Inputs holds non-const pointers; the table must still come out
  // unchanged, this time on the voice path.
  clip->Inputs[0] = const_cast<double*>(ZeroSignal);
  clip->ProcessVoiceSample();
  EXPECT_EQ(ZeroSignal[0], 0.0);

  TDSPClipper value;
  // On the sample path operand A is the lower limit and operand B the upper. Input is clamped
  // along with Output, from 3 to 1.
  value.SetOperandA(-1);
  value.SetOperandB(1);
  value.SetInput(3);
  value.ProcessSample();
  EXPECT_EQ(value.Output, 1.0);
  EXPECT_EQ(value.Input, 1.0);
}

TEST(MathControls, MultiInputs) {
  InitRateContexts();
  auto mm = Buffered<TDSPMultiMultiply>();
  // The count is set before connecting, so that inputs 0 to 2 exist. The result is 2 * 1 * 3 = 6
  // on both block paths.
  mm->SetInputCount(3);
  auto a = Block(2.0), b = Block(3.0);
  mm->ConnectInput(0, a.data());
  mm->ConnectInput(2, b.data());  // input 1 stays unconnected: multiplies by 1
  mm->RunBlock();
  EXPECT_EQ(mm->OutputBuffer[0], 6.0);
  mm->ProcessBlockFrom();
  EXPECT_EQ(mm->OutputBuffer[AudioRateContext->BlockLast], 6.0);

  auto ma = Buffered<TDSPMultiAdd>();
  ma->SetInputCount(4);
  ma->ConnectInput(1, a.data());
  ma->ConnectInput(3, b.data());
  ma->RunBlock();
  // Unconnected inputs of the adder count as zero: 0 + 2 + 0 + 3 = 5.
  EXPECT_EQ(ma->OutputBuffer[0], 5.0);
  // The sample path sums Values and ignores the links.
  ma->Values = {1, 2, 3, 4};
  ma->ProcessSample();
  EXPECT_EQ(ma->Output, 10.0);
  // Changing the count drops the earlier links. Had input 1 kept its link to a, the voice result
  // below would be 4 and not 2.
  ma->SetInputCount(3);
  ma->ConnectInput(0, a.data());
  CurrentVoiceIndex = 5;
  ma->RunVoice();
  EXPECT_EQ(ma->OutputBuffer[5], 2.0);
  CurrentVoiceIndex = 0;
}

TEST(UtilityControls, ConversionsQuantiseAndRelays) {
  InitRateContexts();
  TDSPPitchToFrequency p2f;
  p2f.SetInput(69);
  p2f.ProcessSample();
  EXPECT_NEAR(p2f.Output, 440.0, 1e-3);  // single-precision constants
  // Twelve steps down from 69 halve the frequency.
  p2f.SetInput(57);
  p2f.ProcessSample();
  EXPECT_NEAR(p2f.Output, 220.0, 1e-3);
  TDSPFrequencyToPitch f2p;
  // Zero has no logarithm, so it gives pitch 0 instead of minus infinity.
  f2p.SetInput(0);
  f2p.ProcessSample();
  EXPECT_EQ(f2p.Output, 0.0);
  f2p.SetInput(440);
  f2p.ProcessSample();
  EXPECT_NEAR(f2p.Output, 69.0, 1e-4);

  TDSPQuantize q;
  q.SetOperandB(0.5);
  // The value is divided by the step, rounded with ties to even and multiplied back: 1.25 / 0.5 =
  // 2.5 becomes 2 and gives 1.0, while 1.75 / 0.5 = 3.5 becomes 4 and gives 2.0.
  for (auto [a, want] : {std::pair{1.3, 1.5}, {1.25, 1.0}, {1.75, 2.0}, {-0.3, -0.5}}) {
    q.SetOperandA(a);
    q.ProcessSample();
    EXPECT_EQ(q.Output, want) << a;
  }
  // A step of 0 is raised to 0.0001 so the division stays defined; 0.12346 then becomes 1234.6
  // steps, rounded to 1235.
  q.SetOperandB(0.0);
  EXPECT_EQ(q.OperandB, 0.0001);
  q.SetOperandA(0.12346);
  q.ProcessSample();
  EXPECT_NEAR(q.Output, 0.1235, 1e-12);

  TDSPRelay1 r;
  r.SetOperandA(5);
  r.SetOperandB(0);
  r.ProcessSample();
  EXPECT_EQ(r.Output, 0.0);
  auto r1 = Buffered<TDSPRelay1>();
  auto zero = Block(0.0), val = Block(9.0), one = Block(1.0);
  // Input 0 is the gate: at 0 the output is silent, at 1 the value on input 1 passes. In
  // TDSPRelay2 below, a gate of 0 selects input 2.
  r1->Inputs[0] = zero.data();
  r1->Inputs[1] = val.data();
  r1->ProcessBlockFrom();
  EXPECT_EQ(r1->OutputBuffer[0], 0.0);
  r1->Inputs[0] = one.data();
  r1->ProcessBlockFrom();
  EXPECT_EQ(r1->OutputBuffer[0], 9.0);

  auto r2 = Buffered<TDSPRelay2>();
  auto other = Block(-4.0);
  r2->Inputs[0] = zero.data();
  r2->Inputs[1] = val.data();
  r2->Inputs[2] = other.data();
  r2->ProcessBlockFrom();
  EXPECT_EQ(r2->OutputBuffer[0], -4.0);
}

TEST(UtilityControls, MultiRelayCrossingAndSwitches) {
  InitRateContexts();
  TDSPMultiRelay relay;
  relay.SetOutputCount(2);
  // New outputs copy silence until linked.
  auto x1 = Block(0.0), x2 = Block(0.5);
  relay.Inputs[0] = x1.data();
  relay.Inputs[1] = x2.data();
  relay.ProcessBlockFrom();
  EXPECT_EQ(relay.Outputs[1][0], 0.0);

  auto first = Block(1.0), second = Block(2.0);
  relay.SourceLinks[0] = first.data();
  relay.SourceLinks[1] = second.data();
  const double rising[] = {0, 0.2, 0.6, 0.8};
  for (int i = 0; i < 4; ++i) x1[static_cast<size_t>(i)] = rising[i];
  for (int i = 4; i < AudioRateContext->BlockSize; ++i) x1[static_cast<size_t>(i)] = 0.8;
  // Output 0 takes the first source just on the sample where x1 rises past x2. With x2 at 0.5 that
  // is index 2, from 0.2 to 0.6; the samples before and after take the second source. Holding x1
  // at 0.8 afterwards avoids another crossing.
  relay.ProcessBlockCrossing();
  EXPECT_EQ(relay.Outputs[0][1], 2.0);
  EXPECT_EQ(relay.Outputs[0][2], 1.0);
  EXPECT_EQ(relay.Outputs[0][3], 2.0);

  TDSPMultiSwitch sw;
  sw.SetSize(2, 2);
  sw.Position = 1;
  sw.ProcessBlockFrom();
  EXPECT_EQ(sw.Outputs[0][0], 0.0);
  // Links are numbered position * channels + channel, here 1 * 2 + 1 = 3. Channel 0 of the
  // selected position has no link and stays silent.
  sw.LinkInput(3, second.data());  // position 1, channel 1
  sw.ProcessBlockFrom();
  EXPECT_EQ(sw.Outputs[1][AudioRateContext->BlockLast], 2.0);
  EXPECT_EQ(sw.Outputs[0][0], 0.0);
  // A larger block after a rate change: the outputs grow with it.
  TDSPRateContext big;
  UpdateRateContext(big, 96000, 960);
  sw.ShareRateContext();
  sw.SetRateContext(&big);
  // The input is linked anew because the buffer behind the old link has the length of the smaller
  // block.
  auto wide = std::vector<double>(static_cast<size_t>(big.PaddedBlock), 3.0);
  sw.LinkInput(3, wide.data());
  sw.ProcessBlockFrom();
  EXPECT_EQ(sw.Outputs[1][big.BlockLast], 3.0);
}
