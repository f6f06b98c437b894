#include "sampler/SamplerBank.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SamplerBankModel, NewBankHasOneMidiBankAfterChanged) {
  TSamplerBank bank;
  bank.Changed();
  ASSERT_EQ(bank.MidiBanks.Count(), 1);
  EXPECT_EQ(bank.VersionText(), "2,11,0,0");
}
