// The custom sample rate rule: even rates from the edit's text, the multiply
// buttons and OK's limits, in 64 bits.
#include <gtest/gtest.h>

#include "dialogs/CustomSamplerateModel.h"

namespace {

const std::string kMax = "The maximum rate is 10000000 (10 MGhz).";
const std::string kMin = "The minimum rate is 4000 Hz";

TEST(CustomSamplerate, RateRuleButtonsAndLimits) {
  struct Case {
    const char* Text;
    std::string (*Button)(const std::string&);  // null: OK on the text as typed
    const char* Shown;
    int64_t Rate;
    const std::string* Refused;
  } cases[] = {
      {"44101", nullptr, "44101", 44102, nullptr},
      {"11250", &SamplerateHalf, "5625", 5626, nullptr},
      {"8000000", &SamplerateTimes2, "16000000", 16000000, &kMax},
      {"", nullptr, "", 0, &kMin},
      {"10000000", nullptr, "10000000", 10000000, nullptr},
      {"10000001", nullptr, "10000001", 10000002, &kMax},
      {"fast", nullptr, "fast", 0, &kMin},
      {" 48000 ", &SamplerateTimes1_5, "72000", 72000, nullptr},
      // The largest 32-bit value: raising it to even and doubling it do not wrap.
      {"2147483647", nullptr, "2147483647", 2147483648LL, &kMax},
      {"2147483647", &SamplerateTimes2, "4294967296", 4294967296LL, &kMax},
      {"2147483647", &SamplerateTimes1_5, "3221225472", 3221225472LL, &kMax},
      {"9223372036854775807", &SamplerateTimes2, "9223372036854775806", 9223372036854775806LL, &kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::string shown = c.Button ? c.Button(c.Text) : std::string(c.Text);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(SamplerateOfText(shown), c.Rate);
    EXPECT_EQ(SamplerateLimitMessage(SamplerateOfText(shown)), c.Refused ? *c.Refused : std::string());
  }
}

TEST(CustomSamplerate, RateList) {
  const auto& l = SamplerateListItems();
  ASSERT_EQ(l.size(), 44u);
  EXPECT_EQ(l.front(), "4000");
  EXPECT_EQ(l[10], "32075");
  EXPECT_EQ(l[19], "64000");
  EXPECT_EQ(l[20], "88200");
  EXPECT_EQ(l.back(), "1102500");
}

}  // namespace
