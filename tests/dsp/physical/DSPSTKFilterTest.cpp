/*
 * Runs single impulses and steps through the plain, linear and allpass delay lines and checks
 * where they come out and how a fractional delay is split. Each test sets a delay, feeds Input,
 * calls ProcessSample and reads Output, or inspects state such as ReadPos and Alpha directly. The
 * rest covers coefficient scaling, clearing and storage reuse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/physical/DSPSTKFilter.h"

namespace {

// Feeds an impulse at sample 0 and answers n output samples.
std::vector<double> Impulse(TDSPSTK_Filter& line, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    line.Input = i == 0 ? 1.0 : 0.0;
    line.ProcessSample();
    out.push_back(line.Output);
  }
  return out;
}

int PeakAt(const std::vector<double>& v) {
  // Finds the first nonzero sample, not the largest. That is enough for the integer line, which
  // emits a lone 1.0; silence gives -1.
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] != 0.0) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(DSPSTKFilter, IntegerLineDelays) {
  struct TCase {
    int Max;
    double Request;
    int PeakAt;
    double Reported;
  };
  // Ties round to the even neighbour when reading (2.5 peaks at 2, 3.5 at 4), yet GetDelay reports
  // the fraction as requested. Requests outside 0 to Max are clamped.
  const TCase cases[] = {
      {10, 3.0, 3, 3.0},  {10, 0.0, 0, 0.0},  {10, 50.0, 10, 10.0}, {10, 2.5, 2, 2.5},
      {10, 3.5, 4, 3.5},  {10, -4.0, 0, 0.0}, {-5, 3.0, 0, 0.0},  // a maximum below 0 is 0
  };
  for (const TCase& c : cases) {
    TDSPSTK_DElay line;
    line.SetMaxDelay(c.Max, c.Request);
    const std::vector<double> out = Impulse(line, 16);
    EXPECT_EQ(PeakAt(out), c.PeakAt) << "max " << c.Max << " request " << c.Request;
    EXPECT_EQ(out[c.PeakAt], 1.0);
    EXPECT_EQ(line.GetDelay(), c.Reported) << "request " << c.Request;
  }
}

TEST(DSPSTKFilter, LinearLineInterpolatesAndSkipsRepeatedRequests) {
  TDSPSTK_DelayL line;
  line.SetMaxDelay(10, 2.25);
  const std::vector<double> out = Impulse(line, 6);
  // A delay of 2.25 splits the impulse between samples 2 and 3 with weights 1 - 0.25 and 0.25.
  EXPECT_DOUBLE_EQ(out[2], 0.75);
  EXPECT_DOUBLE_EQ(out[3], 0.25);
  EXPECT_EQ(out[0] + out[1] + out[4] + out[5], 0.0);

  line.SetDelay(4.5);
  Impulse(line, 3);
  const int32_t before = line.ReadPos;
  line.SetDelay(4.5);
  EXPECT_EQ(line.ReadPos, before);
  line.SetDelay(4.25);
  EXPECT_NE(line.ReadPos + line.Alpha, before + 0.5);
}

TEST(DSPSTKFilter, AllpassLineKeepsItsFractionInRange) {
  TDSPSTK_DElayA line;
  EXPECT_EQ(line.Length, 201);
  line.SetDelay(0.2);
  EXPECT_EQ(line.GetDelay(), 0.5);
  for (double d : {0.2, 0.5, 0.7, 1.0, 1.49, 1.5, 2.3, 57.9, 199.99, 200.0, 400.0}) {
    line.SetDelay(d);
    EXPECT_GE(line.Alpha, 0.5) << d;
    EXPECT_LE(line.Alpha, 1.5) << d;
    EXPECT_GE(line.ReadPos, 0);
    EXPECT_LT(line.ReadPos, line.Length);
  }
  // An integer delay passes an impulse unchanged, n samples late.
  line.SetMaxDelay(20, 5.0);
  const std::vector<double> out = Impulse(line, 12);
  // A whole delay gives Alpha 1, which makes the allpass coefficient (1 - Alpha) / (1 + Alpha)
  // zero.
  EXPECT_NEAR(out[5], 1.0, 1e-12);
  EXPECT_NEAR(out[4] + out[6], 0.0, 1e-12);
}

TEST(DSPSTKFilter, CoefficientsNormaliseByA0) {
  struct TCase {
    std::vector<double> B, A, WantB, WantA;
  };
  const TCase cases[] = {
      {{4.0}, {2.0, 1.0}, {2.0}, {1.0, 0.5}},
      {{1.0, 2.0, 3.0}, {1.0, -0.5, 0.25}, {1.0, 2.0, 3.0}, {1.0, -0.5, 0.25}},
      {{3.0, 6.0}, {-3.0}, {-1.0, -2.0}, {1.0}},
  };
  for (const TCase& c : cases) {
    TDSPSTK_DElay f;
    // Both arrays are divided by A[0], sign included: {3, 6} over -3 becomes {-1, -2}.
    f.SetCoefficients(static_cast<int32_t>(c.B.size()), c.B.data(), static_cast<int32_t>(c.A.size()), c.A.data());
    EXPECT_EQ(f.B, c.WantB);
    EXPECT_EQ(f.A, c.WantA);
    EXPECT_EQ(f.NB, static_cast<int32_t>(c.B.size()));
    EXPECT_EQ(f.Outputs.size(), c.A.size());
  }
}

TEST(DSPSTKFilter, SetMaxDelayClearsLineAndOutput) {
  TDSPSTK_DElay line;
  line.SetMaxDelay(8, 2.0);
  for (int i = 0; i < 5; ++i) {
    line.Input = 1.0;
    line.ProcessSample();
  }
  ASSERT_EQ(line.Output, 1.0);
  line.SetMaxDelay(8, 2.0);
  EXPECT_EQ(line.Output, 0.0);
  for (double x : line.Inputs) EXPECT_EQ(x, 0.0);
  EXPECT_EQ(line.WritePos, 0);
}

TEST(DSPSTKFilter, ReservedLineReLengthsWithoutAllocating) {
  TDSPSTK_DElay line;
  line.Reserve(9000);
  const double* data = line.Inputs.data();
  // Going down and up again shows that a short length does not give up the reserved storage.
  for (int max : {8000, 100, 9000, 1})
    line.SetMaxDelay(max, max);
  EXPECT_EQ(line.Inputs.data(), data);
}
