// A new sequencer reads the record settings the recording tracks use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "SeqTestSupport.h"
#include "base/GlobalSettings.h"
#include "song/RecordSettings.h"

// Writes a settings section to a temporary ini file, builds a sequencer and checks that the shared
// record settings took the values over, with a channel setting outside the accepted list ending up
// as 0.
TEST(RecordSettingsLoad, ANewSequencerReadsTheSection) {
  char tmpl[] = "/tmp/zarvo-recload-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  OpenGlobalIni(dir + "/Zarvo_L.ini");
  RecordSettings() = TRecordSettings{};
  WriteGlobalInt("SEQRECORD", "BITS", 4);
  WriteGlobalInt("SEQRECORD", "CHANNELS", 7);  // not in its list
  WriteGlobalInt("SEQRECORD", "PREFIXOPTION", 1);
  WriteGlobalString("SEQRECORD", "FILENAMEPREFIX", "Vocal");
  WriteGlobalBool("SEQRECORD", "NORMALIZE", false);
  {
    TSongHarness song;
    const TRecordSettings& s = RecordSettings();
    EXPECT_EQ(s.Bits, 4);
    EXPECT_EQ(s.Channels, 0);
    EXPECT_EQ(s.PrefixOption, 1);
    EXPECT_EQ(s.FilePrefix, "Vocal");
    EXPECT_FALSE(s.Normalize);
  }
  // The settings outlive the sequencer, so they are reset for tests that run later in the same
  // process.
  RecordSettings() = TRecordSettings{};
  CloseGlobalIni();
  std::filesystem::remove_all(dir);
}
