// The project settings dialog's record copy: every control held to its
// field's range, the buttons that change only the controls, and the stored
// defaults file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogs/ProjectSettingsModel.h"
#include "sequencer/SeqTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class ProjectSettingsModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process: the shards of this program run at once.
    Dir = fs::path(::testing::TempDir()) / ("projsettings-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Song.Seq->ConfigFolder = Dir.string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path File() const { return Dir / "envProjSettings.env"; }
  size_t IndexOf(const char* name) const {
    const auto& f = ProjSettingsFields();
    for (size_t i = 0; i < f.size(); ++i)
      if (std::string(f[i].Name) == name) return i;
    ADD_FAILURE() << name;
    return 0;
  }
  fs::path Dir;
  TSongHarness Song;
};

// Values the record's width cannot hold are held to it instead of wrapping.
TEST_F(ProjectSettingsModel, EachFieldRoundTripsWithinItsRange) {
  struct Case {
    const char* Field;
    int64_t Typed;
    int32_t Shown;
  } cases[] = {
      {"aeSPPOffset", 40000, 32767},           {"aeSPPOffset", -100000000, -32768},
      {"aeSPPOffset", -1200, -1200},           {"aeMMCUnitID", 32768, 32767},
      {"aeManualEchoTranspose", 200, 127},     {"aeManualEchoTranspose", -12, -12},
      {"aeManualEchoVelocity", -300, -128},    {"aeLocalDElay", 2000, 1024},
      {"aeOutputPort", 0, 1},                  {"aeManualEchoPort", 17, 16},
      {"aeManualEchoChannel", 0, 1},           {"aeSMPTEOffset", 100000001, 100000000},
      {"aeSMPTEOffset", -99999999, -99999999}, {"cbxMidiInMode", 7, 3},
      {"cbxClockSource", 1, 1},                {"cbxMidiThru", 1, 1},
      {"cbxChaseEverything", 1, 1},            {"cbxSMPTEFormat", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " " + std::to_string(c.Typed));
    TProjectSettings r;
    InitProjectSettings(r);
    r.SetInt32At(psSampleRate, 96000);
    const TProjectSettings before = r;
    const TProjSettingsField* f = FindProjSettingsField(c.Field);
    ASSERT_NE(f, nullptr);
    ProjSettingsStoreValue(r, *f, c.Typed);
    EXPECT_EQ(ProjSettingsShowValue(r, *f), c.Shown);
    // Only the field's own bytes change.
    for (int i = 0; i < kProjectSettingsSize; ++i) {
      if (i < f->Offset || i >= f->Offset + f->Width) {
        EXPECT_EQ(r.Bytes[i], before.Bytes[i]) << "byte " << i;
      }
    }
  }
  // Every field: both ends of its range come back unchanged.
  for (const TProjSettingsField& f : ProjSettingsFields())
    for (int32_t v : {f.Min, f.Max}) {
      TProjectSettings r;
      InitProjectSettings(r);
      ProjSettingsStoreValue(r, f, v);
      EXPECT_EQ(ProjSettingsShowValue(r, f), v) << f.Name;
    }
  // Shown and stored back, a record keeps every byte.
  TProjectSettings r;
  InitProjectSettings(r);
  const TProjectSettings before = r;
  StoreProjSettings(ShowProjSettings(before), r);
  EXPECT_EQ(r.Bytes, before.Bytes);
}

TEST_F(ProjectSettingsModel, OriginalShowsTheCodedDefaults) {
  const TProjSettingsValues v = OriginalProjSettings();
  EXPECT_EQ(v[IndexOf("cbxMidiInMode")], 3);
  EXPECT_EQ(v[IndexOf("cbxMidiThru")], 2);
  EXPECT_EQ(v[IndexOf("aeLocalDElay")], 1);
  EXPECT_EQ(v[IndexOf("cbxChaseMIDITracks")], 1);
  EXPECT_EQ(v[IndexOf("cbxChaseEverything")], 0);
  EXPECT_EQ(v[IndexOf("cbxSMPTEFormat")], 2);
  EXPECT_EQ(v[IndexOf("aeManualEchoChannel")], 1);
}

// "Set As Default" writes at once and leaves the song's record alone (so Cancel
// keeps the file); the file reloads and saves again byte for byte.
TEST_F(ProjectSettingsModel, SetAsDefaultWritesOnlyTheFile) {
  const TProjectSettings song = Song.Seq->ProjectSettings;
  TProjSettingsValues v = ShowProjSettings(song);
  v[IndexOf("cbxMidiInMode")] = 1;
  v[IndexOf("aeSPPOffset")] = -480;
  SaveProjSettingsAsDefault(*Song.Seq, v);
  EXPECT_EQ(Song.Seq->ProjectSettings.Bytes, song.Bytes);
  const std::string first = Slurp(File());
  ASSERT_EQ(first.substr(0, 8), "DEFPSETT");
  const TProjSettingsValues loaded = LoadDefaultProjSettings(*Song.Seq);
  EXPECT_EQ(loaded[IndexOf("cbxMidiInMode")], 1);
  EXPECT_EQ(loaded[IndexOf("aeSPPOffset")], -480);
  SaveProjSettingsAsDefault(*Song.Seq, loaded);
  EXPECT_EQ(Slurp(File()), first);
}

// A defaults file of another kind is not read and stays where it is.
TEST_F(ProjectSettingsModel, LoadDefaultKeepsAForeignFile) {
  const std::string foreign = "DEFAUTHR\x05Title";
  Spit(File(), foreign);
  EXPECT_EQ(LoadDefaultProjSettings(*Song.Seq), OriginalProjSettings());
  ASSERT_TRUE(fs::exists(File()));
  EXPECT_EQ(Slurp(File()), foreign);
  fs::remove(File());
  EXPECT_EQ(LoadDefaultProjSettings(*Song.Seq), OriginalProjSettings());
}

TEST(TimeBaseChoice, ListPositionsAndAnswers) {
  EXPECT_EQ(TimeBaseIndexOf(48), 0);
  EXPECT_EQ(TimeBaseIndexOf(120), 3);
  EXPECT_EQ(TimeBaseIndexOf(480), 11);
  EXPECT_EQ(TimeBaseIndexOf(100), -1);
  EXPECT_EQ(TimeBaseChoice(3, 120), std::nullopt);   // the current one
  EXPECT_EQ(TimeBaseChoice(-1, 100), std::nullopt);  // nothing chosen
  EXPECT_EQ(TimeBaseChoice(12, 100), std::nullopt);
  EXPECT_EQ(TimeBaseChoice(11, 120), std::optional<int16_t>(480));
}

}  // namespace
