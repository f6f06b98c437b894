// The wave editor's options and their file.
#include "audio/WaveEditorOptions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio/WaveFile.h"
#include "base/IniFile.h"

namespace {

// Loads, changes and saves the wave editor's options through an ini file in a temporary directory
// made for each test. A test may write ini text, load it into TWaveEditorOptions and check the
// values that come out, including what replaces those out of range. Where a TWaveEditOptions is
// passed in, it must receive the same values. SetUp creates the directory, but its System folder
// is made only by WriteFile, so a test that skips that call starts with no file.
class WaveEditorOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zarvo-waveopts-XXXXXX";
    Dir = std::string(::mkdtemp(tmpl)) + "/";
    File = Dir + "System/Ondrix.ini";
  }
  // Write permission comes back first: the failed-save test takes it from System, and without it
  // remove_all could not delete the file inside.
  void TearDown() override {
    ::chmod((Dir + "System").c_str(), 0755);
    std::filesystem::remove_all(Dir);
  }
  void WriteFile(const std::string& text) {
    std::filesystem::create_directories(Dir + "System");
    std::ofstream(File, std::ios::binary) << text;
  }
  std::string ReadFile() {
    std::string data;
    ReadWholeFile(File, data);
    return data;
  }
  std::string Dir, File;
};

}  // namespace

TEST_F(WaveEditorOptionsTest, WithoutAFileTheLoadDefaultsHoldAndTheWaveObjectsGetThem) {
  TWaveEditOptions mirror;
  TWaveEditorOptions o(&mirror);
  o.LoadFromIni(File);
  const TWaveEditorValues& v = o.Values();
  EXPECT_EQ(v.RecordMode, 0);  // the defaults command says 1
  EXPECT_FALSE(v.DragSelection);
  EXPECT_EQ(v.BackgroundColor, WaveRGB(17, 19, 89));
  EXPECT_EQ(v.FadeColor, WaveRGB(47, 37, 231));
  EXPECT_EQ(v.MajorLineColor, 0xC0C0C0u);
  EXPECT_EQ(v.OfflineBits, 32);
  EXPECT_EQ(v.PlayInterpolation, 2);
  EXPECT_EQ(v.NewFormat.BlockAlign, 4);
  EXPECT_EQ(v.NewFormat.AvgBytesPerSec, 176400u);
  EXPECT_EQ(mirror.AudioUndoLimit, 3);
  EXPECT_EQ(mirror.OfflineBits, 32);
  EXPECT_EQ(mirror.RecordMode, 0);
  EXPECT_FALSE(std::filesystem::exists(File));  // loading writes nothing

  // The defaults command has its own set of values, apart from the load defaults above, and passes
  // them to the mirror without a load.
  o.SetDefaults();
  EXPECT_EQ(o.Values().RecordMode, 1);
  EXPECT_TRUE(o.Values().DragSelection);
  EXPECT_EQ(mirror.RecordMode, 1);
}

TEST_F(WaveEditorOptionsTest, TheUndoLimitStaysWithinTwoToFifty) {
  // Out-of-range limits move to the nearest end and do not fall back to a default: 1 and -7 give
  // 2, 51 and 99 give 50.
  const struct {
    int stored, loaded;
  } cases[] = {{0, 2}, {1, 2}, {2, 2}, {17, 17}, {50, 50}, {51, 50}, {99, 50}, {-7, 2}};
  for (const auto& c : cases) {
    WriteFile("[Ondrix]\nAUDIOUNDOLIMIT=" + std::to_string(c.stored) + "\n");
    TWaveEditOptions mirror;
    TWaveEditorOptions o(&mirror);
    o.LoadFromIni(File);
    EXPECT_EQ(o.Values().AudioUndoLimit, c.loaded) << c.stored;
    EXPECT_EQ(mirror.AudioUndoLimit, c.loaded) << c.stored;
  }
}

// Values that size the new-file format or index a table: one outside its set
// gets its load default, one inside is kept.
TEST_F(WaveEditorOptionsTest, AValueOutsideItsSetLoadsAsItsDefault) {
  // INTERPOLATE stands in two sections with different sets: under WAVEGRAPHIC a 2 is replaced by
  // 1, while under WAVEPLAY a 3 is kept and a 4 becomes 2.
  const struct {
    const char* section;
    const char* key;
    const char* stored;
    int32_t TWaveEditorValues::*field;  // null: a NEW_FORMAT value
    int expected;
  } cases[] = {
      {"WAVEGRAPHIC", "INTERPOLATE", "2", &TWaveEditorValues::DrawInterpolation, 1},
      {"WAVEGRAPHIC", "INTERPOLATE", "0", &TWaveEditorValues::DrawInterpolation, 0},
      {"WAVEPLAY", "INTERPOLATE", "4", &TWaveEditorValues::PlayInterpolation, 2},
      {"WAVEPLAY", "INTERPOLATE", "-1", &TWaveEditorValues::PlayInterpolation, 2},
      {"WAVEPLAY", "INTERPOLATE", "3", &TWaveEditorValues::PlayInterpolation, 3},
      {"WAVEPLAY", "RECORDMODE", "3", &TWaveEditorValues::RecordMode, 0},
      {"WAVEPLAY", "RECORDMODE", "2", &TWaveEditorValues::RecordMode, 2},
      {"Ondrix", "OfflineBits", "24", &TWaveEditorValues::OfflineBits, 32},
      {"Ondrix", "OfflineBits", "16", &TWaveEditorValues::OfflineBits, 16},
      {"Ondrix", "OfflineBits", "0", &TWaveEditorValues::OfflineBits, 0},
  };
  for (const auto& c : cases) {
    WriteFile(std::string("[") + c.section + "]\n" + c.key + "=" + c.stored + "\n");
    TWaveEditorOptions o;
    o.LoadFromIni(File);
    EXPECT_EQ(o.Values().*c.field, c.expected) << c.section << " " << c.key << "=" << c.stored;
  }
}

TEST_F(WaveEditorOptionsTest, ABadNewFileFormatLoadsAsTheDefaultFormat) {
  const struct {
    const char* text;
    // Block size and byte rate are not in the ini text but follow from the rest: 2 channels of 24
    // bits are 6 bytes, and at 1000 frames per second that is 6000.
    uint16_t channels, bits, align;
    uint32_t rate, avg;
  } cases[] = {
      {"NCHANNELS=0\nWBITSPERSAMPLE=0\nNSAMPLESPERSEC=0\n", 2, 16, 4, 44100, 176400},
      {"NCHANNELS=3\nWBITSPERSAMPLE=12\nNSAMPLESPERSEC=999\n", 2, 16, 4, 44100, 176400},
      {"NCHANNELS=-1\nWBITSPERSAMPLE=64\nNSAMPLESPERSEC=384001\n", 2, 16, 4, 44100, 176400},
      {"NCHANNELS=1\nWBITSPERSAMPLE=8\nNSAMPLESPERSEC=22050\n", 1, 8, 1, 22050, 22050},
      {"NCHANNELS=2\nWBITSPERSAMPLE=24\nNSAMPLESPERSEC=1000\n", 2, 24, 6, 1000, 6000},
      {"NCHANNELS=1\nWBITSPERSAMPLE=32\nNSAMPLESPERSEC=384000\n", 1, 32, 4, 384000, 1536000},
  };
  for (const auto& c : cases) {
    WriteFile(std::string("[NEW_FORMAT]\n") + c.text);
    TWaveEditOptions mirror;
    TWaveEditorOptions o(&mirror);
    o.LoadFromIni(File);
    const TWaveFormatEx& f = o.Values().NewFormat;
    EXPECT_EQ(f.FormatTag, 1) << c.text;
    EXPECT_EQ(f.Channels, c.channels) << c.text;
    EXPECT_EQ(f.BitsPerSample, c.bits) << c.text;
    EXPECT_EQ(f.BlockAlign, c.align) << c.text;
    EXPECT_EQ(f.SamplesPerSec, c.rate) << c.text;
    EXPECT_EQ(f.AvgBytesPerSec, c.avg) << c.text;
    EXPECT_EQ(mirror.NewFileFormat.BlockAlign, c.align) << c.text;
  }
}

TEST_F(WaveEditorOptionsTest, DragSelectionStartsOffAndTheDefaultsCommandStoresIt) {
  WriteFile("[MOUSE]\nDRAGSELECTION=1\n");
  TWaveEditorOptions o;
  o.LoadFromIni(File);
  EXPECT_FALSE(o.Values().DragSelection);
  o.SetDefaults();
  ASSERT_TRUE(o.SaveToIni(File));
  // Reads the file directly, because a load gives false for this key even when 1 is stored. The
  // fallbacks false and -1 differ from the expected values, so a missing key would fail.
  TIniFile ini(File);
  EXPECT_TRUE(ini.ReadBool("MOUSE", "DRAGSELECTION", false));
  EXPECT_EQ(ini.ReadInteger("WAVEPLAY", "RECORDMODE", -1), 1);
}

TEST_F(WaveEditorOptionsTest, SaveLoadSaveIsByteIdenticalAndKeepsOtherSections) {
  WriteFile("[SCALE]\nLEFTPOS=250\n");
  TWaveEditorOptions o;
  // The scheme has to come before the copy of the values, since it also sets GraphicRes, which is
  // then changed to 9.
  o.SetScheme(wcsGray);
  TWaveEditorValues v = o.Values();
  v.DragSelection = false;  // what every load gives
  v.GraphicRes = 9;
  v.AllowFade = false;
  v.PCMDirect = true;
  v.OfflineBits = 16;
  v.PlayInterpolation = 3;
  v.RecordMode = 2;
  v.AudioUndoLimit = 12;
  MakePCMWaveFormat(1, 96000, 24, v.NewFormat);
  o.SetValues(v);
  ASSERT_TRUE(o.SaveToIni(File));
  const std::string first = ReadFile();

  TWaveEditorOptions loaded;
  loaded.LoadFromIni(File);
  // SetScheme was never called on this object, so its colours come from the load and not from a
  // scheme.
  EXPECT_EQ(loaded.Values().MarkerLineColor, WaveRGB(255, 255, 244));
  EXPECT_EQ(loaded.Values().NewFormat.SamplesPerSec, 96000u);
  EXPECT_EQ(loaded.Values().AudioUndoLimit, 12);
  ASSERT_TRUE(loaded.SaveToIni(File));
  EXPECT_EQ(ReadFile(), first);
  EXPECT_EQ(TIniFile(File).ReadInteger("SCALE", "LEFTPOS", 0), 250);
}

TEST_F(WaveEditorOptionsTest, ASaveThatCannotWriteNamesTheFileAndKeepsTheOldOne) {
  WriteFile("[WAVEPLAY]\nRECORDMODE=2\n");
  ::chmod((Dir + "System").c_str(), 0555);
  TWaveEditorOptions o;
  std::string error;
  // Only the directory is read-only, not the file, so the save fails on needing to write in the
  // directory. Root ignores these permission bits, so the test depends on an ordinary user.
  EXPECT_FALSE(o.SaveToIni(File, &error));
  EXPECT_NE(error.find(File), std::string::npos) << error;
  EXPECT_EQ(ReadFile(), "[WAVEPLAY]\nRECORDMODE=2\n");
}

TEST_F(WaveEditorOptionsTest, SchemesByMenuTag) {
  const struct {
    int tag;
    uint32_t wave, background, font;
  } cases[] = {{wcsBlue, 0xFFFFFF, WaveRGB(17, 19, 89), 0xFFFFFF},
               {wcsGreen, 0xFFFFFF, 0, 0xFFFFFF},
               {wcsGray, 0, WaveRGB(90, 90, 90), 0xFFFFFF},
               {wcsWhite, WaveRGB(80, 80, 80), WaveRGB(245, 245, 245), 0}};
  for (const auto& c : cases) {
    TWaveEditorOptions o;
    TWaveEditorValues v = o.Values();
    // Set to something other than 5, so the 5 checked below must come from SetScheme.
    v.GraphicRes = 1;
    o.SetValues(v);
    ASSERT_TRUE(o.SetScheme(c.tag));
    EXPECT_EQ(o.Values().WaveColor, c.wave) << c.tag;
    EXPECT_EQ(o.Values().BackgroundColor, c.background) << c.tag;
    EXPECT_EQ(o.Values().FontColor, c.font) << c.tag;
    EXPECT_EQ(o.Values().GraphicRes, 5) << c.tag;
    // The menu marks the scheme the colours are; a colour of the user's own leaves none marked.
    EXPECT_EQ(o.CurrentScheme(), c.tag);
    v = o.Values();
    // Flipping the lowest bit always changes the colour, and this one difference is enough to
    // match no scheme.
    v.MinorLineColor ^= 1;
    o.SetValues(v);
    EXPECT_EQ(o.CurrentScheme(), -1) << c.tag;
  }
  TWaveEditorOptions o;
  o.SetScheme(wcsWhite);
  // -1 is also what CurrentScheme returns for no match, so passing that back must be refused and
  // leave the white scheme in place.
  for (int tag : {-1, 4}) {
    EXPECT_FALSE(o.SetScheme(tag));
    EXPECT_EQ(o.Values().BackgroundColor, WaveRGB(245, 245, 245));
  }
}
