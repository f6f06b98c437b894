// Cards whose default setting once turned ordinary noise into a blast: at
// their defaults each must stay within 12 dB of its input, at the peak and
// in RMS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/EffectCardHarness.h"

namespace {

struct TLevel {
  double Peak = 0, Rms = 0;
};

TLevel Measure(const std::vector<double>& v) {
  TLevel l;
  for (double x : v) l.Peak = std::max(l.Peak, std::fabs(x));
  l.Rms = std::sqrt(Energy(v, 0, v.size()) / static_cast<double>(v.size()));
  return l;
}

double Db(double a, double b) { return 20.0 * std::log10(a / b); }

TEST(EffectCardLevels, DefaultsKeepNoiseWithinTwelveDecibels) {
  for (const char* unit : {"FXXScreamer1", "FXFreeverb1", "FXVuskFilter2"}) {
    SCOPED_TRACE(unit);
    TFxRig rig(EffectInfo(unit), 44100, 4);
    // The source's default: seeded uniform noise of ±0.5, −10.8 dB RMS.
    std::vector<double> in, out;
    rig.RunMs(3000, &in, &out);
    ASSERT_TRUE(AllFinite(out));
    const TLevel i = Measure(in), o = Measure(out);
    ASSERT_NEAR(Db(i.Rms, 1.0), -10.8, 0.1);
    EXPECT_LE(std::fabs(Db(o.Peak, i.Peak)), 12.0) << "peak " << o.Peak;
    EXPECT_LE(std::fabs(Db(o.Rms, i.Rms)), 12.0) << "rms " << o.Rms;
  }
}

}  // namespace
