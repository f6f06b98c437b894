// "RezFilter", "RezFilter2" and the scream filter: the recursions over past
// outputs, their windows, and what a block without a source does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXVuskFilter1.h"
#include "cards/effects/FXVuskFilter2.h"
#include "cards/effects/FXXScreamer1.h"

namespace {

// A fresh RezFilter has c1 = c2 = 0 (their defaults lie below their ranges),
// c3 = 0.09 and c4 = 0.1715: an impulse gives 1, 0, c3, c3 + c4, ...
TEST(RezFilter, FreshProgramImpulseResponse) {
  TDirectRig rig(std::make_unique<FXVuskFilter1::TFXVuskFilter1>(), 44100, 1);
  auto& card = dynamic_cast<FXVuskFilter1::TFXVuskFilter1&>(*rig.Card);
  EXPECT_EQ(card.C[0], 0.0);
  EXPECT_EQ(card.C[1], 0.0);
  const double c3 = 900 / 10000.0, c4 = 310 / 1808.0;
  rig.A->Fn = [](int64_t n) { return n == 0 ? 1.0 : 0.0; };
  std::vector<double> out;
  rig.Run(1, out);
  const double r[] = {1.0, 0.0, c3, c3 + c4};
  // r4 = c3·(y2 + y3) − c4·(y4 − y3) with y2 = r2, y3 = r1, y4 = r0.
  const double r4 = c3 * (r[2] + r[1]) - c4 * (r[0] - r[1]);
  EXPECT_DOUBLE_EQ(out[0], 1.0 * (0.65 + 0.35));
  EXPECT_DOUBLE_EQ(out[1], 0.0);
  EXPECT_DOUBLE_EQ(out[2], 0.65 * r[2]);
  EXPECT_DOUBLE_EQ(out[3], 0.65 * r[3]);
  EXPECT_DOUBLE_EQ(out[4], 0.65 * r4);
}

// RezFilter2's defaults, and a loop driven past its window saturates at full
// scale in the wet path while the dry path stays linear.
TEST(RezFilter2, DefaultWeightsAndSaturation) {
  TDirectRig rig(std::make_unique<FXVuskFilter2::TFXVuskFilter2>(), 44100, 4);
  auto& card = dynamic_cast<FXVuskFilter2::TFXVuskFilter2&>(*rig.Card);
  const double want[] = {0.1133, 1.2153, 0.1805, 0.8916, 0.1596, 0.8894, 0.0914, 0.5788};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(card.C[k], want[k], 5e-5) << k;
  rig.A->Fn = [](int64_t) { return 5.0; };
  std::vector<double> out;
  rig.Run(20, out);
  EXPECT_NEAR(out.back(), FXVuskFilter2::TFXVuskFilter2::kWindow * 65 / 127 + 5.0 * 35 / 127, 1e-9);
}

// RezFilter keeps its history through a block without a source and goes on
// from it; the scream filter clears it.
TEST(ToneFilters, SourcelessBlockKeepsOrClearsTheHistory) {
  struct TCase {
    const char* Unit;
    bool Keeps;
  };
  for (const TCase c : {TCase{"FXVuskFilter1", true}, TCase{"FXVuskFilter2", true}, TCase{"FXXScreamer1", false}}) {
    TFxRig rig(EffectInfo(c.Unit), 44100, 4);
    rig.Set(0, 127);
    rig.Src->Level = 0.01;
    rig.RunMs(8);
    const double* y = nullptr;  // the left channel's last output
    if (auto* a = dynamic_cast<FXVuskFilter1::TFXVuskFilter1*>(rig.Card)) y = &a->Y[0][0];
    if (auto* b = dynamic_cast<FXVuskFilter2::TFXVuskFilter2*>(rig.Card)) y = &b->Y[0][0];
    if (auto* d = dynamic_cast<FXXScreamer1::TFXXScreamer1*>(rig.Card)) y = &d->Y[0][0];
    ASSERT_NE(y, nullptr);
    const double before = *y;
    ASSERT_NE(before, 0.0) << c.Unit;
    rig.Src->Mode = TFxTestSource::TMode::Off;
    std::vector<double> out;
    rig.RunMs(8, nullptr, &out);
    for (double x : out) ASSERT_EQ(x, 0.0) << c.Unit;
    EXPECT_EQ(*y, c.Keeps ? before : 0.0) << c.Unit;
  }
}

// At its defaults the scream filter's loop weighs the last output by about
// 1.15: from silence its constant term would build up to the window. A
// reporting source that plays exact zeros counts as no source.
TEST(ScreamFilter, SilenceFromAReportingSourceStaysSilent) {
  TDirectRig rig(std::make_unique<FXXScreamer1::TFXXScreamer1>(), 48000, 4);
  rig.A->Fn = [](int64_t) { return 0.0; };
  std::vector<double> out;
  rig.Run(500, out);
  for (double x : out) ASSERT_EQ(x, 0.0);
  // A signal is processed (and bounded by the window).
  rig.A->Fn = [](int64_t n) { return 0.2 * std::sin(0.05 * n); };
  out.clear();
  rig.Run(50, out);
  double peak = 0;
  for (double x : out) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.01);
  EXPECT_LE(peak, FXXScreamer1::TFXXScreamer1::kWindow * 0.65 + 0.2 * 0.35 + 1e-9);
}

}  // namespace
