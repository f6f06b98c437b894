// The "Convert Midi File" answers: what a first run offers, what is
// remembered, what OK refuses, and the record the dialog travels in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "rack/MidiImportToCards.h"

namespace fs = std::filesystem;

namespace {

// Drives the import dialog's model without a window: settings text goes into a temporary ini file,
// a probe stands in for the MIDI output check, and the loaded options are compared with what the
// dialog should offer and what OK should answer. Ini text and probe must both be in place before
// LoadImportMidiSettings runs, since its result depends on them. The last test sends options
// through the headless UI services, where queued edits play the user.
const char* const kSystemGm = "/usr/share/sounds/sf2/default-GM.sf2";

class ImportMidiDialogModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs, with Dir empty.
    if (!fs::exists(kSystemGm)) GTEST_SKIP() << kSystemGm << " is needed (scripts/setup)";
    // The process id keeps test programs running side by side out of each other's directory.
    Dir = fs::temp_directory_path() / ("zarvo-importmidi-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    Ini = (Dir / "settings.ini").string();
  }
  void TearDown() override {
    CloseGlobalIni();
    // ModesTable's probe captures a table row by reference, so it must not outlive the test that
    // installed it.
    SetMidiOutputProbe({});
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  // Closes the settings before rewriting the file, so the next load sees the new text and not
  // values from the previous row. The temporary stream is flushed and closed at the end of its
  // statement, before the file is opened again. Empty text leaves an empty file, which stands for
  // a first run.
  void OpenIni(const std::string& text) {
    CloseGlobalIni();
    std::ofstream(Ini, std::ios::binary) << text;
    OpenGlobalIni(Ini);
  }
  fs::path Dir;
  std::string Ini;
};

TEST_F(ImportMidiDialogModel, ModesTable) {
  struct TCase {
    const char* Name;
    std::string IniText;
    bool MidiOut;
    int32_t How;
    std::string SoundFont;
    bool OptionsShown;
    std::string Refusal;  // what OK says; "" passes
    // Optional extra checks; the empty default lets most rows end at Refusal.
    std::function<void(const TMidiToCardsOptions&)> More = {};
  };
  const std::string gone = "/no/such/folder/gone.sf2";
  const TCase cases[] = {
      {"first run without a MIDI output: one GM card with the system SoundFont", "", false, 0, kSystemGm, true, ""},
      {"first run with a MIDI output: the ports, no SoundFont needed", "", true, 2, kSystemGm, false, ""},
      {"remembered sampler cards", "[IMPORTMIDI]\nHOW=1\nSoundFont=/usr/share/sounds/sf2/TimGM6mb.sf2\n", false, 1,
       "/usr/share/sounds/sf2/TimGM6mb.sf2", true, ""},
      {"remembered ports stay chosen without a MIDI output", "[IMPORTMIDI]\nHOW=2\n", false, 2, kSystemGm, false, ""},
      {"a remembered SoundFont that has gone gives way to the system's", "[IMPORTMIDI]\nHOW=0\nSoundFont=" + gone + "\n",
       false, 0, kSystemGm, true, ""},
      {"out-of-range values are held", "[IMPORTMIDI]\nHOW=7\nDRUMCHANNEL=40\n", false, 2, kSystemGm, false, "",
       [](const TMidiToCardsOptions& o) { EXPECT_EQ(o.DrumChannel, 16); }},
      {"remembered switches", "[IMPORTMIDI]\nConnect=0\nIncludeBlank=1\nClearSynth=0\nRemoveSystemCC=0\n", false, 0,
       kSystemGm, true, "",
       [](const TMidiToCardsOptions& o) {
         EXPECT_FALSE(o.Connect);
         EXPECT_TRUE(o.IncludeBlank);
         EXPECT_FALSE(o.ClearSynth);
         EXPECT_FALSE(o.RemoveSystemCC);
         EXPECT_EQ(o.DrumChannel, 10);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenIni(c.IniText);
    // Has to precede the load: with empty settings the probe alone decides between mode 0 and mode
    // 2, while a remembered HOW wins over it.
    SetMidiOutputProbe([&c] { return c.MidiOut; });
    const TMidiToCardsOptions o = LoadImportMidiSettings();
    EXPECT_EQ(o.How, c.How);
    EXPECT_EQ(o.InstrBank, c.SoundFont);
    EXPECT_EQ(ImportMidiOptionsShown(o.How), c.OptionsShown);
    // The row with the vanished SoundFont passes too, because loading has already put the system's
    // path in its place.
    EXPECT_EQ(ValidateImportMidi(o), c.Refusal);
    if (c.More) c.More(o);
  }
}

TEST_F(ImportMidiDialogModel, OkRefusesAMissingSoundFontExceptForThePorts) {
  TMidiToCardsOptions o;
  o.InstrBank = (Dir / "missing.sf2").string();
  for (int32_t how : {0, 1}) {
    o.How = how;
    EXPECT_EQ(ValidateImportMidi(o), "The specified SoundFont does not exist!") << how;
  }
  o.InstrBank.clear();
  o.How = 0;
  // An empty path is refused as well; its wording is left open here.
  EXPECT_FALSE(ValidateImportMidi(o).empty());
  o.How = 2;
  EXPECT_EQ(ValidateImportMidi(o), "");
}

TEST_F(ImportMidiDialogModel, DefaultsAndTheirRoundTripThroughTheSettings) {
  // The file says mode 2 while the defaults say 0. This shows that ImportMidiDefaults does not
  // read the remembered mode, and that the save below really overwrites it: a lost write would
  // come back as 2.
  OpenIni("[IMPORTMIDI]\nHOW=2\n");
  const TMidiToCardsOptions d = ImportMidiDefaults();
  EXPECT_EQ(d.How, 0);
  EXPECT_EQ(d.InstrBank, kSystemGm);
  EXPECT_TRUE(d.SearchPatches);
  EXPECT_TRUE(d.NoRecreateMT);
  EXPECT_TRUE(d.ClearSynth);
  EXPECT_FALSE(d.NoClearSampler);
  SaveImportMidiSettings(d);
  // Closing and reopening makes the load read the stored file and not values still held in memory.
  CloseGlobalIni();
  OpenGlobalIni(Ini);
  const TMidiToCardsOptions back = LoadImportMidiSettings();
  EXPECT_EQ(back, d);
}

TEST_F(ImportMidiDialogModel, AnswersOutOfRangeAreNamed) {
  TMidiToCardsOptions o = ImportMidiDefaults();
  EXPECT_EQ(CheckImportMidiAnswers(o), "");
  struct TBad {
    const char* Key;
    // Each row breaks one value just outside its range, 0 to 2 for How and 1 to 16 for
    // DrumChannel, and leaves the other valid, so the message can name only the broken one.
    int32_t How, DrumChannel;
  } bad[] = {{"How", 3, 10}, {"How", -1, 10}, {"DrumChannel", 0, 0}, {"DrumChannel", 2, 17}};
  for (const TBad& b : bad) {
    o.How = b.How;
    o.DrumChannel = b.DrumChannel;
    const std::string error = CheckImportMidiAnswers(o);
    EXPECT_NE(error.find(b.Key), std::string::npos) << b.Key << " " << error;
  }
}

TEST_F(ImportMidiDialogModel, TheHintNamesTheSystemSoundFontNotAWindowsFolder) {
  const std::string hint = ImportMidiHint(kSystemGm);
  EXPECT_NE(hint.find(kSystemGm), std::string::npos);
  EXPECT_EQ(hint.find("Windows"), std::string::npos);
  // Looks for the colon and backslash of a drive path.
  EXPECT_EQ(hint.find(":\\"), std::string::npos);
  EXPECT_NE(ImportMidiHint("").find("None was found"), std::string::npos);
}

// The seam the program uses: the options go to the UI services' dialog and
// come back as the answers; answers out of range are refused with an error.
TEST_F(ImportMidiDialogModel, TheDialogSeamCarriesTheAnswersBothWays) {
  ScopedHeadlessUi ui;
  TUiMidiToCardsDialog throughServices;
  TMidiToCardsOptions o = ImportMidiDefaults();
  // Set to the opposite of what the queued edit writes, so a value leaking back from the dialog
  // would show.
  o.OnlyPortTracks = true;
  (*ui).QueueDialogEdit<TImportMidiFields>([](TImportMidiFields& f) {
    f.Options.How = 1;
    f.Options.DrumChannel = 5;
    f.Options.OnlyPortTracks = false;  // not the dialog's to change
  });
  ASSERT_TRUE(throughServices.Execute(o));
  EXPECT_EQ(o.How, 1);
  EXPECT_EQ(o.DrumChannel, 5);
  EXPECT_TRUE(o.OnlyPortTracks);
  EXPECT_EQ((*ui).Texts(HeadlessUiServices::TCallKind::Dialog), std::vector<std::string>{"TImportMidiFields"});
  EXPECT_FALSE(throughServices.Execute(o));  // nothing queued: Cancel

  (*ui).QueueDialogEdit<TImportMidiFields>([](TImportMidiFields& f) { f.Options.How = 9; });
  // A copy to compare with: a refused answer has to leave the caller's options as they were, with
  // no part of the edit applied.
  TMidiToCardsOptions kept = o;
  EXPECT_FALSE(throughServices.Execute(kept));
  EXPECT_EQ(kept, o);
  // One error in total, so the Cancel above reported none.
  EXPECT_EQ((*ui).Count(HeadlessUiServices::TCallKind::Error), 1u);
}

}  // namespace
