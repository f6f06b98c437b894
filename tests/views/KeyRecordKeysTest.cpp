// The key-record keys in the global settings and learned from MIDI input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/GlobalSettings.h"
#include "views/KeyRecordKeys.h"

namespace {

// Checks that the two key-record keys survive a trip through the global settings, and that an
// incoming note can be learned into either of them. The settings are shared by the whole process,
// so each storing test opens a fresh file in its own folder and closes it before the folder is
// removed.
class KeyRecordKeysFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-keyrec-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    OpenGlobalIni(Dir + "/settings.ini");
  }
  void TearDown() override {
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  std::string Dir;
};

TEST_F(KeyRecordKeysFile, SavedKeysLoadBack) {
  TKeyRecordKeys saved{-24, 127};
  SaveKeyRecordKeys(saved);
  TKeyRecordKeys loaded;
  LoadKeyRecordKeys(loaded);
  EXPECT_EQ(loaded.Forward, -24);
  EXPECT_EQ(loaded.Back, 127);
  EXPECT_EQ(ReadGlobalInt("SEQ", "KEYRECORDSTEPKEY", 0), -24);
  EXPECT_EQ(ReadGlobalInt("SEQ", "KEYRECORDPREVKEY", 0), 127);
}

// Stored keys must lie in -24 to 127. Anything else, including text that is no number or does not
// fit 32 bits, leaves the caller's 50 in place instead of being clamped. Back stays 40 because its
// key is absent from the new file.
TEST_F(KeyRecordKeysFile, BadStoredKeysKeepTheCurrentOnes) {
  struct TCase {
    const char* Text;
    int32_t Expected;
  } cases[] = {{"72", 72}, {"-24", -24}, {"-25", 50}, {"128", 50}, {"abc", 50}, {"", 50}, {"99999999999", 50}};
  for (const TCase& c : cases) {
    WriteGlobalString("SEQ", "KEYRECORDSTEPKEY", c.Text);
    TKeyRecordKeys keys{50, 40};
    LoadKeyRecordKeys(keys);
    EXPECT_EQ(keys.Forward, c.Expected) << "'" << c.Text << "'";
    EXPECT_EQ(keys.Back, 40);
  }
}

TEST(KeyRecordKeysLearn, TheFlagInForceTakesTheNote) {
  TKeyRecordKeys keys{62, 60};
  // With neither learn flag set, the note is not taken.
  EXPECT_FALSE(LearnKeyRecordKey(keys, 70));
  keys.LearnBack = true;
  EXPECT_TRUE(LearnKeyRecordKey(keys, 70));
  EXPECT_EQ(keys.Back, 70);
  EXPECT_EQ(keys.Forward, 62);
  // LearnBack is not reset by the test, yet note 71 must go to Forward alone.
  keys.LearnForward = true;
  EXPECT_TRUE(LearnKeyRecordKey(keys, 71));
  EXPECT_EQ(keys.Forward, 71);
  EXPECT_EQ(keys.Back, 70);
  EXPECT_FALSE(LearnKeyRecordKey(keys, 128));
  EXPECT_EQ(keys.Forward, 71);
}

}  // namespace
