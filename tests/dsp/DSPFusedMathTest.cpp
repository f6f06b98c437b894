/*
 * Runs the same controls twice, one by one and through the single routine that the first control
 * offers for the whole run, and compares what lands in their output buffers. Chain builds random
 * wirings and ChainedPair builds two controls with one constant input each; equal seeds give equal
 * data in separate buffers. InitRateContexts has to run before either is built, since buffer sizes
 * come from the rate context. gChainContext picks that context for Make and Chain and must be set
 * before a Chain is constructed. Voice runs also move the global CurrentVoiceIndex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/DSPMathControls.h"

namespace {

using Buffer = std::vector<double>;

// Block geometry of the chains under test (odd sizes exercise the loop tails).
TDSPRateContext* gChainContext = nullptr;

// Builds one buffered control on the context selected at the time of the call. With gChainContext
// set there is no AllocateBuffers call, so that branch relies on SetRateContext to provide the
// buffers that Chain links right afterwards.
std::unique_ptr<TDSPMathControl> Make(char kind) {
  std::unique_ptr<TDSPMathControl> c;
  switch (kind) {
    case 'A': c = std::make_unique<TDSPAdd2>(); break;
    case 'M': c = std::make_unique<TDSPMultiply2>(); break;
    case 'S': c = std::make_unique<TDSPSubtract>(); break;
    case 'B': c = std::make_unique<TDSPAbs>(); break;  // Abs
    case 'R': c = std::make_unique<TDSPRound>(); break;
    // A letter without its own case becomes a TDSPSquare, so a mistyped kind is not reported here.
    default: c = std::make_unique<TDSPSquare>(); break;
  }
  c->SetUseBuffers(true);
  if (gChainContext) {
    c->ShareRateContext();
    c->SetRateContext(gChainContext);
  } else {
    c->AllocateBuffers();
  }
  return c;
}

const TDSPRateContext& Ctx() { return gChainContext ? *gChainContext : *AudioRateContext; }

// A run of controls wired like a compiled design: each control reads either a
// random external buffer or the output of an earlier control of the run.
struct Chain {
  std::vector<std::unique_ptr<TDSPMathControl>> controls;
  std::vector<Buffer> external;
  // Plain pointers in the order of controls, in the form GetFusedRoutine takes; controls keeps the
  // ownership.
  std::vector<TDSPControl*> run;

  // Data and wiring come from one generator in a fixed order of draws, so two chains with the same
  // kinds and seed are identical. Adding or moving a draw changes every case for both chains
  // alike.
  Chain(const std::string& kinds, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-40.0, 40.0);
    std::uniform_int_distribution<int> coin(0, 2);
    const int n = Ctx().PaddedBlock + 8;
    for (char k : kinds) controls.push_back(Make(k));
    external.resize(2 * kinds.size(), Buffer(static_cast<size_t>(n)));
    for (auto& b : external)
      for (double& v : b) v = value(rng);
    // A few hostile values: they must go through fused and unfused paths alike.
    external[0][3] = std::nan("");
    // external[0] and external[1] feed control 0, so the hostile values enter at the head of the
    // run and reach later controls through the links. Index 7 exists at any block size because the
    // buffers are at least 8 entries long.
    external[1][5] = 1e300;
    external[0][7] = -0.5;
    for (size_t k = 0; k < controls.size(); ++k) {
      auto* c = controls[k].get();
      c->Inputs[0] = external[2 * k].data();
      c->Inputs[1] = external[2 * k + 1].data();
      // About two in three controls after the first are linked to an earlier output. For k = 3 the
      // source is control 2, or control 1 when the draw is 2; for k = 1 the test k > 1 keeps the
      // index from going below 0.
      if (k > 0 && coin(rng) != 0) {
        const size_t from = k - 1 - static_cast<size_t>(coin(rng) == 2 && k > 1);
        c->Inputs[coin(rng) == 1 ? 1 : 0] = controls[from]->OutputBuffer;
      }
      run.push_back(c);
    }
  }

  // Block mode finishes a control's whole block before the next control starts, while voice mode
  // takes one voice through the entire run before the next voice. Both keep the order of controls,
  // since a later one may read an earlier one's output. Voice mode leaves CurrentVoiceIndex at
  // BlockLast.
  void RunUnfused(bool block) {
    if (block) {
      for (auto& c : controls) c->RunBlock();
    } else {
      for (int v = 0; v <= Ctx().BlockLast; ++v) {
        CurrentVoiceIndex = static_cast<uint16_t>(v);
        for (auto& c : controls) c->RunVoice();
      }
    }
  }

  // Returns the number of covered controls, 0 when nothing was offered.
  int RunFused(bool block) {
    int32_t absorbed = 0;
    TDSPBlockRoutine routine = nullptr;
    controls[0]->GetFusedRoutine(run.data(), static_cast<int32_t>(run.size()), absorbed, false, block, routine);
    // absorbed counts the controls taken in besides the first and is negative when no routine
    // fits. A six-control run taken whole gives 5, returned as 6.
    if (absorbed < 0) return 0;
    // The routine is a member pointer called on the first control alone; that one call does the
    // work of the covered controls.
    TDSPControl* k0 = controls[0].get();
    if (block) {
      (k0->*routine)();
    } else {
      for (int v = 0; v <= Ctx().BlockLast; ++v) {
        CurrentVoiceIndex = static_cast<uint16_t>(v);
        (k0->*routine)();
      }
    }
    return absorbed + 1;
  }

  // Copies BlockSize values, so whatever a routine writes into the padding behind the block is not
  // compared.
  Buffer Output(size_t k) const {
    const double* o = controls[k]->OutputBuffer;
    return Buffer(o, o + Ctx().BlockSize);
  }
};

// Comparing bytes lets a NaN match the same NaN, which == would reject at the planted entry, and
// it tells 0.0 from -0.0.
bool BitEqual(const Buffer& a, const Buffer& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct RoutineCase {
  std::string kinds;
  bool block;
  int covered;
};

class FusedEqualsUnfused : public ::testing::TestWithParam<RoutineCase> {};

}  // namespace

TEST_P(FusedEqualsUnfused, BitForBitOnRandomBlocks) {
  InitRateContexts();
  const RoutineCase& c = GetParam();
  TDSPRateContext odd;
  UpdateRateContext(odd, 23000, 23);
  for (TDSPRateContext* ctx : {static_cast<TDSPRateContext*>(nullptr), &odd})
    for (bool wide : {true, false}) {
      gChainContext = ctx;
      // The call returns the previous setting, which is put back after the seeds so that later
      // tests run with it.
      const bool was = SetFusedMathWideVectors(wide);
      for (uint32_t seed = 1; seed <= 40; ++seed) {
        Chain unfused(c.kinds, seed), fused(c.kinds, seed);
        unfused.RunUnfused(c.block);
        // The count is checked first because the comparison below is meaningful just for controls
        // the routine has computed.
        ASSERT_EQ(fused.RunFused(c.block), c.covered) << c.kinds;
        for (int k = 0; k < c.covered; ++k)
          ASSERT_TRUE(BitEqual(unfused.Output(static_cast<size_t>(k)), fused.Output(static_cast<size_t>(k))))
              << c.kinds << " seed " << seed << " control " << k << " block " << Ctx().BlockSize
              << (wide ? " wide" : " narrow");
      }
      SetFusedMathWideVectors(was);
      gChainContext = nullptr;
    }
}

// Each case is taken whole, so covered equals the number of letters. Runs taken in part or refused
// are in SelectionRules.
INSTANTIATE_TEST_SUITE_P(
    AllBlockAndVoiceRoutines, FusedEqualsUnfused,
    ::testing::Values(RoutineCase{"AA", true, 2}, RoutineCase{"AM", true, 2}, RoutineCase{"AS", true, 2},
                      RoutineCase{"AMAMAM", true, 6}, RoutineCase{"MAMAMAMA", true, 8},
                      RoutineCase{"MMAMAMAM", true, 8}, RoutineCase{"MBAMB", true, 5}, RoutineCase{"AA", false, 2},
                      RoutineCase{"AM", false, 2}, RoutineCase{"AR", false, 2}, RoutineCase{"AS", false, 2},
                      RoutineCase{"MA", false, 2}, RoutineCase{"MM", false, 2}, RoutineCase{"MS", false, 2},
                      RoutineCase{"ARA", false, 3}, RoutineCase{"ARS", false, 3}, RoutineCase{"MAM", false, 3},
                      RoutineCase{"MMA", false, 3}, RoutineCase{"MMS", false, 3},
                      RoutineCase{"MASMAMA", false, 7}));

namespace {

// K0 and K1 with a constant input each; K1's signal is K0's output.
struct ChainedPair {
  std::unique_ptr<TDSPMathControl> k0, k1;
  Buffer c0, c1, s0, s1;
  std::vector<TDSPControl*> run;

  // Exactly one input of each control is flagged constant, and its buffer holds one value
  // throughout to match the flag. With feed, the other input of k1 is k0's output; without it, k1
  // reads s1 and the two are independent.
  ChainedPair(char a, char b, bool k0ConstIsA, bool k1ConstIsB, bool feed, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    const size_t n = static_cast<size_t>(AudioRateContext->PaddedBlock + 8);
    c0.assign(n, value(rng));
    c1.assign(n, value(rng));
    s0.resize(n);
    s1.resize(n);
    for (double& v : s0) v = value(rng);
    for (double& v : s1) v = value(rng);
    k0 = Make(a);
    k1 = Make(b);
    k0->InputAConstant = k0ConstIsA;
    k0->InputBConstant = !k0ConstIsA;
    k0->Inputs[k0ConstIsA ? 0 : 1] = c0.data();
    k0->Inputs[k0ConstIsA ? 1 : 0] = s0.data();
    // Marks k0's output as having a single reader, which allows a chained routine to leave that
    // buffer unwritten.
    k0->SingleConsumer = true;
    k1->InputBConstant = k1ConstIsB;
    k1->InputAConstant = !k1ConstIsB;
    k1->Inputs[k1ConstIsB ? 1 : 0] = c1.data();
    k1->Inputs[k1ConstIsB ? 0 : 1] = feed ? k0->OutputBuffer : s1.data();
    run = {k0.get(), k1.get()};
  }

  // Returns 1 when k1 is taken in together with k0. The pair is asked for in block mode.
  int Fuse(TDSPBlockRoutine& routine, bool queryOnly = false) {
    int32_t absorbed = 0;
    k0->GetFusedRoutine(run.data(), 2, absorbed, queryOnly, true, routine);
    return absorbed;
  }
};

}  // namespace

TEST(FusedMath, ChainedRoutinesMatchTheChain) {
  InitRateContexts();
  const int last = AudioRateContext->BlockLast;
  for (const char* pair : {"MA", "MM", "MS", "AA", "AM", "AS"}) {
    for (bool k0A : {true, false})
      for (bool k1B : {true, false})
        for (uint32_t seed = 1; seed <= 10; ++seed) {
          ChainedPair ref(pair[0], pair[1], k0A, k1B, true, seed);
          ref.k0->RunBlock();
          ref.k1->RunBlock();
          ChainedPair f(pair[0], pair[1], k0A, k1B, true, seed);
          TDSPBlockRoutine routine = nullptr;
          ASSERT_EQ(f.Fuse(routine), 1) << pair;
          (f.k0.get()->*routine)();
          // Folding the constants (Mul-Mul, Add-Add) may move the last bits only.
          const bool folds = std::string(pair) == "MM" || std::string(pair) == "AA";
          for (int i = 0; i <= last; ++i) {
            // The margin is absolute near zero and relative for large values: at the largest
            // possible Mul-Mul result, 27, it is 1e-12 * 28 = 2.8e-11.
            if (folds) {
              ASSERT_NEAR(f.k1->OutputBuffer[i], ref.k1->OutputBuffer[i], 1e-12 * (1 + std::fabs(ref.k1->OutputBuffer[i])))
                  << pair;
            } else {
              ASSERT_EQ(f.k1->OutputBuffer[i], ref.k1->OutputBuffer[i]) << pair << " " << i;
            }
            // Zero is what the buffer held before the run; k0's value goes straight into k1's
            // calculation.
            ASSERT_EQ(f.k0->OutputBuffer[i], 0.0) << "chained routines skip the intermediate";
          }
        }
  }
}

TEST(FusedMath, SubtractWithConstantFirstGivesConstantMinusProduct) {
  InitRateContexts();
  // With k1ConstIsB false the constant sits on input A of the subtraction, so the operands must
  // not be swapped when the product is folded in.
  ChainedPair f('M', 'S', true, false, true, 7);
  TDSPBlockRoutine routine = nullptr;
  ASSERT_EQ(f.Fuse(routine), 1);
  (f.k0.get()->*routine)();
  EXPECT_EQ(f.k1->OutputBuffer[3], f.c1[0] - f.c0[0] * f.s0[3]);
}

TEST(FusedMath, ConstantsWithoutChainAndQueryOnly) {
  InitRateContexts();
  ChainedPair ref('M', 'A', true, true, false, 3);
  ref.k0->RunBlock();
  ref.k1->RunBlock();
  ChainedPair f('M', 'A', true, true, false, 3);
  f.k0->SingleConsumer = false;  // not chained: both constant
  TDSPBlockRoutine routine = nullptr;
  ASSERT_EQ(f.Fuse(routine, true), 1);
  EXPECT_EQ(f.k0->Fused.Covered, 0) << "query only leaves the context alone";
  ASSERT_EQ(f.Fuse(routine), 1);
  // Covered includes k0 itself, so absorbed 1 becomes 2.
  EXPECT_EQ(f.k0->Fused.Covered, 2);
  (f.k0.get()->*routine)();
  for (int i = 0; i <= AudioRateContext->BlockLast; ++i) {
    ASSERT_EQ(f.k0->OutputBuffer[i], ref.k0->OutputBuffer[i]);
    ASSERT_EQ(f.k1->OutputBuffer[i], ref.k1->OutputBuffer[i]);
  }
}

TEST(FusedMath, SelectionRules) {
  InitRateContexts();
  struct Case {
    std::string kinds;
    bool block;
    int absorbed;
  };
  // A run is taken from its head as far as a routine fits. In block mode AMAMAMA gives 5, leaving
  // the last A over, and in voice mode ARAR gives 2. MA in block mode is refused here because
  // Chain flags no constant inputs, while ChainedPair gets the same pair fused.
  for (const Case& c : {Case{"M", false, -1}, Case{"SA", false, -1}, Case{"BA", true, -1}, Case{"MAM", false, 2},
                        Case{"MAM", true, -1}, Case{"MA", true, -1}, Case{"AR", true, -1}, Case{"AR", false, 1},
                        Case{"MAMAMAMA", true, 7}, Case{"MAMAMAMM", true, -1}, Case{"MASMAMAM", false, 6},
                        Case{"AMAMAMA", true, 5}, Case{"AMAMAM", false, 1}, Case{"ARAR", false, 2}}) {
    Chain chain(c.kinds, 1);
    // Starts at a value no case expects, so a call that leaves it unwritten shows up.
    int32_t absorbed = 99;
    TDSPBlockRoutine routine = nullptr;
    chain.controls[0]->GetFusedRoutine(chain.run.data(), static_cast<int32_t>(chain.run.size()), absorbed, true,
                                       c.block, routine);
    EXPECT_EQ(absorbed, c.absorbed) << c.kinds << (c.block ? " block" : " voice");
    EXPECT_EQ(routine == nullptr, c.absorbed < 0);
  }
}
