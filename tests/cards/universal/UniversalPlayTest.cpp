// The universal card plays: pitch, audibility, silence, envelopes across
// voices, the voice-effect chain and rate changes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/XSPCardRig.h"
#include "cards/universal/UniversalSynth.h"

namespace {

using xsptest::TRig;

constexpr const char* kUnit = "PAMSynth2";

TPAMSynth& Card(TRig& r) { return static_cast<TPAMSynth&>(*r.Made); }

TEST(UniversalPlay, AFreshCardPlaysKey69At440HzAtEveryRate) {
  for (int32_t rate : {44100, 48000, 96000}) {
    TRig r(kUnit, rate);
    const double hz = r.HeldHz(69);
    EXPECT_NEAR(1200.0 * std::log2(hz / 440.0), 0.0, 1.0) << rate;
  }
}

}  // namespace
