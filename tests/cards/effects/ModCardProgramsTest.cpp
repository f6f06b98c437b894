// Programs of older chunk versions: the tick lengths of Flanger3 and Chorus
// become whole numbers (version 9 and below), newer ones and ms lengths stay.
#include <gtest/gtest.h>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXChlanger1.h"
#include "cards/effects/FXChorus1.h"
#include "cards/effects/ModCardTestSupport.h"

namespace {

// UnitParam gets LengthUnit, then the two lengths are written. The cases with 1 at version 9 or
// below expect rounding; those with 0 expect the lengths back as set.
struct TOldCase {
  const char* Unit;
  int16_t Version;
  int32_t LengthUnit;
  int32_t UnitParam, LengthParam, MinDelayParam;
  // Kept apart because FXChorus1 at version 9 rounds its length to 90 yet leaves its minimum delay
  // at 3.6.
  bool Rounded, MinDelayRounded;
};
void PrintTo(const TOldCase& c, std::ostream* os) {
  *os << c.Unit << " version " << c.Version << " unit " << c.LengthUnit;
}
class ModOldPrograms : public ::testing::TestWithParam<TOldCase> {};

TEST_P(ModOldPrograms, ConvertOnLoad) {
  const TOldCase& c = GetParam();
  auto b = ReloadAsVersion(c.Unit, c.Version, [&](TFxRig& a) {
    a.Set(c.UnitParam, c.LengthUnit);
    // One value rounds down and the other up, 90.4 to 90 and 3.6 to 4, so truncation (3) or
    // rounding up (91) would show.
    a.Set(c.LengthParam, 90.4);
    a.Set(c.MinDelayParam, 3.6);
  });
  // The tolerance absorbs small storage errors, yet lies far below the 0.4 between a rounded and
  // an untouched value.
  EXPECT_NEAR(b->Fx->GetParamValue(c.LengthParam), c.Rounded ? 90.0 : 90.4, 2e-3);
  EXPECT_NEAR(b->Fx->GetParamValue(c.MinDelayParam), c.MinDelayRounded ? 4.0 : 3.6, 2e-3);
}

using F = FXChlanger1::TFXChlanger1;
using H = FXChorus1::TFXChorus1;
// Versions 9 and 10 stand on either side of the limit.
INSTANTIATE_TEST_SUITE_P(
    Cards, ModOldPrograms,
    ::testing::Values(TOldCase{"FXChlanger1", 9, 1, F::kUnit, F::kLength, F::kMinDelay, true, true},
                      TOldCase{"FXChlanger1", 3, 1, F::kUnit, F::kLength, F::kMinDelay, true, true},
                      TOldCase{"FXChlanger1", 10, 1, F::kUnit, F::kLength, F::kMinDelay, false, false},
                      TOldCase{"FXChlanger1", 9, 0, F::kUnit, F::kLength, F::kMinDelay, false, false},
                      TOldCase{"FXChorus1", 9, 1, H::kUnit, H::kLength, H::kMinDelay, true, false},
                      TOldCase{"FXChorus1", 10, 1, H::kUnit, H::kLength, H::kMinDelay, false, false},
                      TOldCase{"FXChorus1", 9, 0, H::kUnit, H::kLength, H::kMinDelay, false, false}));

}  // namespace
