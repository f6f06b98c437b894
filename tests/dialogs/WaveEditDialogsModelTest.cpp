// The wave editor's small dialogs without widgets.
#include "dialogs/WaveEditDialogsModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/GlobalSettings.h"
#include "base/IniFile.h"

namespace {

// Checks the models behind the wave editor's small dialogs: fades, scaling, paste options, file
// associations and the about text. Each test gets a fresh temporary folder. The scale model is
// given the path of its options file, while paste options and associations use the global
// settings, which a test has to open first. What was saved is read back through a new model or a
// separate TIniFile.
class WaveEditDialogsModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-wavedlg-XXXXXX";
    // mkdtemp writes the generated name into its argument, so the template is a writable array.
    // The slash at the end lets file names be appended directly.
    Dir = std::string(::mkdtemp(tmpl)) + "/";
    Options = Dir + "Ondrix.ini";
  }
  void TearDown() override {
    // Also covers a test that stopped at a failed ASSERT with the settings open, so they do not
    // carry over into the next test.
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // a model loads it. Earlier content is replaced.
  void WriteOptions(const std::string& text) { std::ofstream(Options, std::ios::binary) << text; }
  std::string Dir, Options;
};

}  // namespace

TEST_F(WaveEditDialogsModelTest, FadeLabelsAndPresets) {
  const struct {
    // Positions count tenths of a percent: 1234 reads 123.40 %.
    int32_t pos;
    const char* text;
  } cases[] = {{1000, "100.00 %"}, {0, "0.00 %"}, {1234, "123.40 %"}, {10000, "1000.00 %"}, {5, "0.50 %"}};
  for (const auto& c : cases) EXPECT_EQ(TFadeModel::Label(c.pos), c.text) << c.pos;
  TFadeModel f;
  f.FadeIn();
  // A fade in rises from silence to full level and a fade out is its mirror. Each preset is
  // sampled at the start of one channel and the end of the other.
  EXPECT_EQ(TFadeModel::Gain(f.LeftStart), 0.0f);
  EXPECT_EQ(TFadeModel::Gain(f.RightEnd), 1.0f);
  f.FadeOut();
  EXPECT_EQ(TFadeModel::Gain(f.RightStart), 1.0f);
  EXPECT_EQ(TFadeModel::Gain(f.LeftEnd), 0.0f);
}

TEST_F(WaveEditDialogsModelTest, ScaleLabelsCaptionsAndSectionsByMode) {
  const struct {
    int mode;
    // The mode decides the unit: scaling shows the position divided by 10 as a percentage, the
    // other two show thousandths, so 7 reads 0.007.
    int32_t pos;
    const char* label;
    const char* caption;
    int help;
    const char* section;
  } cases[] = {
      {smQuantize, 1000, "1.000", "Quantize waveform data", 1290, "QUANTIZE"},
      {smQuantize, 7, "0.007", "Quantize waveform data", 1290, "QUANTIZE"},
      {smScale, 1000, "100.00 %", "Scale waveform data", 1292, "SCALE"},
      {smScale, 10000, "1000.00 %", "Scale waveform data", 1292, "SCALE"},
      {smAddNoise, 2500, "2.500", "Add noise to waveform data", 1286, "ADDNOISE"},
  };
  for (const auto& c : cases) {
    TScaleModel m(c.mode, 2);
    EXPECT_EQ(m.Label(c.pos), c.label) << c.mode << " " << c.pos;
    EXPECT_EQ(m.Caption(), c.caption);
    EXPECT_EQ(m.HelpContext(), c.help);
    EXPECT_EQ(m.Section(), c.section);
  }
}

TEST_F(WaveEditDialogsModelTest, TheLockKeepsBothStrengthsEqual) {
  TScaleModel m(smScale, 2);
  m.MoveLeft(300);
  // Without the lock each bar moves alone, so the left one stays at 300.
  m.MoveRight(800);
  EXPECT_EQ(m.LeftPos(), 300);
  m.SetLock(true);  // copies left to right
  EXPECT_EQ(m.RightPos(), 300);
  // Under the lock the right bar leads as well: the left one follows it to 1500.
  m.MoveRight(1500);
  EXPECT_EQ(m.LeftPos(), 1500);
  m.MoveLeft(20000);  // held to the bar's range
  EXPECT_EQ(m.LeftPos(), 10000);
  EXPECT_EQ(m.RightPos(), 10000);
  // A position of 1000 is factor 1, so 10000 gives 10.
  EXPECT_FLOAT_EQ(m.RightFactor(), 10.0f);
}

// The stored channel choice is a radio index: outside 0..2 it reads as both,
// and a mono file answers both whatever is stored.
TEST_F(WaveEditDialogsModelTest, TheChannelChoiceIsHeldToItsItemsAndMonoAnswersBoth) {
  const struct {
    int channelCount;
    const char* stored;
    int answer;
  } cases[] = {{2, "2", 2}, {2, "1", 1}, {2, "3", 0}, {2, "-1", 0}, {2, "255", 0}, {1, "2", 0}, {1, "1", 0}};
  for (const auto& c : cases) {
    WriteOptions(std::string("[SCALE]\nCHANNELS=") + c.stored + "\nRIGHTPOS=400\nLOCKLEFTRIGHT=1\n");
    TScaleModel m(smScale, c.channelCount);
    m.Load(Options);
    EXPECT_EQ(m.ChannelChoice(), c.answer) << c.channelCount << " " << c.stored;
  }
  // Mono: the right bar keeps its loaded position and the stored lock does not move it.
  TScaleModel m(smScale, 1);
  // Loads the file left by the loop's last pass: right position 400 with the lock on.
  m.Load(Options);
  m.MoveLeft(900);
  m.MoveRight(50);
  // Neither the locked move to 900 nor the direct move to 50 reaches the right bar.
  EXPECT_EQ(m.RightPos(), 400);
  EXPECT_EQ(m.LeftPos(), 900);
}

TEST_F(WaveEditDialogsModelTest, ScaleSettingsLiveInTheModesSection) {
  WriteOptions("[WAVEPLAY]\nRECORDMODE=2\n");
  TScaleModel q(smQuantize, 2);
  q.Load(Options);
  EXPECT_EQ(q.LeftPos(), 1000);  // defaults without a section
  q.MoveLeft(250);
  q.SetChannels(2);
  ASSERT_TRUE(q.Save(Options));
  // The scale mode reads its own section, which nobody has written, so it shows the default 1000
  // and not the 250 saved for quantizing.
  TScaleModel s(smScale, 2);
  s.Load(Options);
  EXPECT_EQ(s.LeftPos(), 1000);
  TScaleModel again(smQuantize, 2);
  again.Load(Options);
  EXPECT_EQ(again.LeftPos(), 250);
  EXPECT_EQ(again.ChannelChoice(), 2);
  // Saving must keep the sections of others in the same file.
  EXPECT_EQ(TIniFile(Options).ReadInteger("WAVEPLAY", "RECORDMODE", -1), 2);
}

TEST_F(WaveEditDialogsModelTest, PasteModeDefaultsToReplaceAndIsHeldToItsItems) {
  OpenGlobalIni(Dir + "Zarvo_L.ini");
  const struct {
    const char* stored;  // null: no key
    // Values outside 0..2 go to replace and are not moved to the nearest item: 3 does not become
    // pmMix.
    int mode;
  } cases[] = {{nullptr, pmReplace}, {"0", pmInsert}, {"2", pmMix}, {"3", pmReplace}, {"-4", pmReplace}};
  for (const auto& c : cases) {
    if (c.stored)
      WriteGlobalString("ONDRIXPASTEOPTIONS", "MODE", c.stored);
    else
      GlobalIni()->DeleteKey("ONDRIXPASTEOPTIONS", "MODE");
    TPasteOptions p;
    p.Load();
    EXPECT_EQ(p.Mode, c.mode) << (c.stored ? c.stored : "none");
  }
  TPasteOptions p;
  p.Mode = pmInsert;
  p.Normalize = true;
  p.Save();
  // Closed before the file is read separately, so the check sees what was stored and not the open
  // settings.
  CloseGlobalIni();
  TIniFile saved(Dir + "Zarvo_L.ini");
  EXPECT_EQ(saved.ReadInteger("ONDRIXPASTEOPTIONS", "MODE", -1), 0);
  EXPECT_TRUE(saved.ReadBool("ONDRIXPASTEOPTIONS", "NORMALIZE", false));
}

TEST_F(WaveEditDialogsModelTest, AssociationFlagsAreStoredUnderTheirSectionOnlyWhileTheSettingsAreOpen) {
  TWaveAssociations a;
  a.Flags = {true, false, true, false, false, true};
  a.Save();  // closed: nothing
  EXPECT_FALSE(std::filesystem::exists(Dir + "Zarvo_L.ini"));

  OpenGlobalIni(Dir + "Zarvo_L.ini");
  TWaveAssociations fresh;
  // One flag is set beforehand, so that keeping the state can be told apart from clearing it.
  fresh.Flags[3] = true;
  fresh.Load();  // no section: the flags keep their state
  EXPECT_EQ(fresh.Flags, (std::array<bool, 6>{false, false, false, true, false, false}));
  a.Save();
  TWaveAssociations loaded;
  loaded.Load();
  EXPECT_EQ(loaded.Flags, a.Flags);
  CloseGlobalIni();
  TIniFile saved(Dir + "Zarvo_L.ini");
  // The keys stand in the order of the flags: index 5, set to true above, is OTHER.
  EXPECT_EQ(saved.ReadSection("ONDRIXFILES"), (std::vector<std::string>{"WAV", "MP3", "OGG", "AIFF", "AU", "OTHER"}));
  EXPECT_TRUE(saved.ReadBool("ONDRIXFILES", "OTHER", false));
}

TEST_F(WaveEditDialogsModelTest, TheAboutBoxNamesTheBuildsWidthAndNoLibraryItLacks) {
  // The width comes from the pointer size: 8 bytes give "64 bit version".
  EXPECT_EQ(WaveEditorBitsText(), std::to_string(sizeof(void*) * 8) + " bit version");
  for (const std::string& line : WaveEditorCredits()) {
    EXPECT_EQ(line.find("BladeEnc"), std::string::npos);
    EXPECT_EQ(line.find("ASIO"), std::string::npos);
  }
}
