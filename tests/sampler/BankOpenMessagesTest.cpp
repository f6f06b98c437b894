// A file no bank reader takes is refused with a message naming it and why,
// both by the bank and on the batch driver's one failure line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/AudioTestSupport.h"
#include "base/UiServices.h"
#include "sampler/SamplerBank.h"
#include "support/BatchRun.h"

TEST(BankOpenMessages, UnreadableBanksSayWhy) {
  struct TCase {
    std::string Fixture, Why;
  };
  const TCase cases[] = {
      {"bank-empty.sf2", "the file is empty"},
      {"bank-short.mf2", "too short for a sound bank (2 bytes)"},
      {"bank-rifx.sf2", "big-endian RIFF file (\"RIFX\")"},
      {"bank-no-header.dls", "no sound bank header"},
      {"bank-riff-named-mf2.mf2", "only .sf2 and .dls files are read as RIFF banks"},
  };
  ScopedHeadlessUi ui;
  audiotest::TTempDir dir;
  for (const TCase& c : cases) {
    const std::string file = std::string(ZARVO_TEST_DATA) + "/fuzz/" + c.Fixture;
    TSamplerBank bank;
    EXPECT_EQ(bank.LoadFromFile(file), 0) << c.Fixture;
    EXPECT_NE(bank.LastError.find("\"" + file + "\""), std::string::npos) << bank.LastError;
    EXPECT_NE(bank.LastError.find(c.Why), std::string::npos) << bank.LastError;
  }
  // The batch driver's failure line is the bank's message.
  const std::string file = std::string(ZARVO_TEST_DATA) + "/fuzz/bank-rifx.sf2";
  const auto r = batchrun::Batch(dir.Path(), "info '" + file + "'");
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("zarvo-batch info: \"" + file + "\": a big-endian RIFF file"), std::string::npos) << r.Err;
}
