// The program-wide record settings: what the settings file gives, what the
// dialog's opening and its "Record" make of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/GlobalSettings.h"
#include "song/RecordSettings.h"

namespace {

// Gives each test its own settings file in a new temporary folder. RecordSettings() is one object
// for the whole program, so it is reset both before and after a test, or values would leak into
// the next one.
class RecordSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/zarvo-recset-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    OpenGlobalIni(Dir + "/Zarvo_L.ini");
    RecordSettings() = TRecordSettings{};
  }
  void TearDown() override {
    RecordSettings() = TRecordSettings{};
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  std::string Dir;
};

// Choice numbers are one higher than positions in this list: 0 means MIDI only, 1 is the line
// input and 2 the synth output with Index 7.
TXRecordSources TwoSources() {
  TXRecordSources s(2);
  s[0].Name = "Line In";
  s[0].Kind = kRecordSourceAudioIn;
  s[1].Name = "Sound In";
  s[1].Kind = kRecordSourceSynthOut;
  s[1].Index = 7;
  return s;
}

}  // namespace

TEST_F(RecordSettingsTest, StoredListIndicesOutsideTheirListsGiveZero) {
  struct Row { const char* key; int stored; int bits, channels, prefix; };
  // The highest accepted indices are 4 for BITS, 2 for CHANNELS and 2 for PREFIXOPTION; one more,
  // or -1, loads as 0.
  const Row rows[] = {{"BITS", 4, 4, 0, 0}, {"BITS", 5, 0, 0, 0},      {"BITS", -1, 0, 0, 0},
                      {"CHANNELS", 2, 0, 2, 0}, {"CHANNELS", 3, 0, 0, 0}, {"PREFIXOPTION", 2, 0, 0, 2},
                      {"PREFIXOPTION", 9, 0, 0, 0}};
  for (const Row& r : rows) {
    RecordSettings() = TRecordSettings{};
    // The settings file outlives a row, so all three keys are zeroed first. Otherwise the value
    // stored by the row before would be loaded again.
    WriteGlobalInt("SEQRECORD", "BITS", 0);
    WriteGlobalInt("SEQRECORD", "CHANNELS", 0);
    WriteGlobalInt("SEQRECORD", "PREFIXOPTION", 0);
    WriteGlobalInt("SEQRECORD", r.key, r.stored);
    LoadRecordSettings();
    EXPECT_EQ(RecordSettings().Bits, r.bits) << r.key << " " << r.stored;
    EXPECT_EQ(RecordSettings().Channels, r.channels) << r.key << " " << r.stored;
    EXPECT_EQ(RecordSettings().PrefixOption, r.prefix) << r.key << " " << r.stored;
  }
}

TEST_F(RecordSettingsTest, AbsentKeysKeepTheCurrentValuesAndSaveLoadsBack) {
  // Nothing has been stored yet, so loading must leave the defaults of TRecordSettings as they
  // are.
  LoadRecordSettings();
  EXPECT_TRUE(RecordSettings().Normalize);  // on at program start
  EXPECT_EQ(RecordSettings().FilePrefix, "Take");
  TRecordSettings& s = RecordSettings();
  s.FilePrefix = "Vocal";
  s.Bits = 4;
  s.Channels = 1;
  s.PrefixOption = 2;
  s.Normalize = false;
  s.AdjustLatency = true;
  s.ResetSource = true;
  SaveRecordSettings();
  // This has to be a copy: s refers to the program-wide object, which the next assignment resets.
  const TRecordSettings saved = s;
  RecordSettings() = TRecordSettings{};
  LoadRecordSettings();
  EXPECT_EQ(RecordSettings().FilePrefix, "Vocal");
  EXPECT_EQ(RecordSettings().Bits, saved.Bits);
  EXPECT_EQ(RecordSettings().Channels, saved.Channels);
  EXPECT_EQ(RecordSettings().PrefixOption, saved.PrefixOption);
  EXPECT_FALSE(RecordSettings().Normalize);
  EXPECT_TRUE(RecordSettings().AdjustLatency);
  EXPECT_TRUE(RecordSettings().ResetSource);
}

TEST_F(RecordSettingsTest, SourceClampTakeAndTheLatencyBox) {
  const TXRecordSources sources = TwoSources();
  struct Row { int32_t index; int32_t after; };
  // With two sources 0 to 2 are valid. Anything outside becomes 0, not the nearest valid choice,
  // so 3 gives 0 and not 2.
  for (const Row& r : {Row{-1, 0}, Row{0, 0}, Row{2, 2}, Row{3, 0}, Row{40, 0}}) {
    TRecordSettings s;
    s.SourceIndex = r.index;
    ClampRecordSource(s, sources.size());
    EXPECT_EQ(s.SourceIndex, r.after) << r.index;
  }
  // The latency box: a sound-in card present and a synth output chosen; never from the menu.
  EXPECT_TRUE(RecordLatencyOptionShown(true, 2, sources));
  EXPECT_FALSE(RecordLatencyOptionShown(false, 2, sources));
  EXPECT_FALSE(RecordLatencyOptionShown(true, 1, sources));
  EXPECT_FALSE(RecordLatencyOptionShown(true, 0, sources));
  EXPECT_FALSE(RecordLatencyOptionShown(true, 3, sources));

  TRecordSettings s;
  // A prefix of blanks only counts as empty and is replaced by the default name.
  s.FilePrefix = "   ";
  s.AdjustLatency = true;
  StoreRecordChoice(s, 2, sources, false);
  EXPECT_EQ(s.FilePrefix, "Take");
  EXPECT_FALSE(s.AdjustLatency);  // hidden: off
  // Choice 2 copies sources[1], the entry with Index 7.
  EXPECT_EQ(s.Source.Index, 7);
  StoreRecordChoice(s, 0, sources, false);  // MIDI only: an all-zero source
  EXPECT_EQ(s.Source.Kind, 0);
  EXPECT_TRUE(s.Source.Name.empty());
}
