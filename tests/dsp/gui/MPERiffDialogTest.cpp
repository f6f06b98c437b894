/*
 * Drives the riff dialog through its own controls and checks the defaults, the preset files, the
 * clamping and the answers of its buttons. The fixture points ZARVO_HOME at a new temporary folder
 * before each test and puts the old value back afterwards, so what one test saves is not there for
 * the next. Within a test the saved files are the shared state: a second dialog, once prepared,
 * shows what the first one stored. Prepare has to run before the controls are read. The last test
 * opens the window through ExecMultiPointRiffDialog instead and answers it from a timer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/gui/MPERiffDialog.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/XPControls.h"

namespace fs = std::filesystem;

namespace {

// A program folder of its own for each test.
class MPERiffDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/zarvo-riff-XXXXXX";
    Home_ = ::mkdtemp(tmpl);
    const char* old = std::getenv("ZARVO_HOME");
    // Remembers whether the variable existed at all, which an empty Old_ could not tell. The text
    // is copied before setenv, which may invalidate the pointer from getenv.
    Had_ = old != nullptr;
    if (old) Old_ = old;
    ::setenv("ZARVO_HOME", Home_.c_str(), 1);
  }
  void TearDown() override {
    if (Had_)
      ::setenv("ZARVO_HOME", Old_.c_str(), 1);
    else
      ::unsetenv("ZARVO_HOME");
    // With an error_code, remove_all reports a failure there and does not throw out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(Home_, ec);
  }
  // The name must be that of an existing label: findChild returns null for an unknown one, and the
  // result is used unchecked.
  static QString Label(TfrmMPERiff& d, const char* name) { return d.findChild<QLabel*>(name)->text(); }
  static std::vector<std::string> Items(TfrmMPERiff& d) {
    std::vector<std::string> r;
    for (int i = 0; i < d.cmbxPresets->count(); ++i) r.push_back(d.cmbxPresets->itemText(i).toStdString());
    return r;
  }
  std::string Home_, Old_;
  bool Had_ = false;
};

std::string ReadAll(const std::string& f) {
  // Binary mode keeps line ends as they are stored. A file that cannot be opened yields an empty
  // string.
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(MPERiffDialog, FirstOpeningShowsTheDefaults) {
  TfrmMPERiff d;
  d.Prepare();
  EXPECT_TRUE(d.windowTitle().endsWith("Compose Riff"));
  EXPECT_EQ(d.TrackBar("tbBeats")->value(), 16);
  EXPECT_EQ(d.BeatLength(), 30);
  EXPECT_EQ(d.cmbxFixed->currentText(), "30 - Sixteenth");
  EXPECT_TRUE(d.cbxSynchTempo->isChecked());
  EXPECT_TRUE(d.cbxLoop->isChecked());
  EXPECT_FALSE(d.cbxSigned->isChecked());
  EXPECT_EQ(Label(d, "lblAttack"), "0.20");
  EXPECT_EQ(Label(d, "lblDecay"), "0.20");
  EXPECT_EQ(Label(d, "lblAttackCurve"), "0.50");
  EXPECT_EQ(Label(d, "lblStartLevel"), "1.00");
  EXPECT_EQ(Label(d, "lblEndLevel"), "1.00");
  EXPECT_EQ(Label(d, "lblBeatLength"), "30 ticks");
  // Only the unit changes from ticks to ms; the number 30 stays.
  d.cbxSynchTempo->setChecked(false);
  EXPECT_EQ(Label(d, "lblBeatLength"), "30 ms");
  d.cmbxFixed->setCurrentIndex(2);
  EXPECT_EQ(d.BeatLength(), 120);
  // The track bar counts in hundredths, so -100 reads as -1.00.
  d.TrackBar("tbEmphasizeAmt")->setValue(-100);
  EXPECT_EQ(Label(d, "lblEmphasizeAmt"), "-1.00");
}

TEST_F(MPERiffDialog, SaveWritesThirtyKeysInOrderUnderASanitisedName) {
  TfrmMPERiff d;
  d.Prepare();
  d.TrackBar("tbBeats")->setValue(7);
  // The blanks around the name are dropped and the slash becomes an underscore, which keeps the
  // name from pointing into a subfolder.
  d.cmbxPresets->setEditText(" My/Riff ");
  d.QuickButtonX1->Click();
  const std::string file = TfrmMPERiff::PresetFolder() + "My_Riff.epc";
  ASSERT_TRUE(fs::exists(file));
  std::istringstream text(ReadAll(file));
  std::vector<std::string> keys;
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line.substr(0, 5), "[MPE]");
  while (std::getline(text, line)) {
    // getline leaves the carriage return of a CRLF line end in place, so it is removed before the
    // line is examined.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
  }
  const std::vector<std::string> expected = {
      "BEATS",        "BEATLENGTH",    "LENGTHRND",    "TIECHANCE",     "OFFCHANCE",    "ATTACK",
      "ATTACKRND",    "ATTACKCURVE",   "ATTACKCURVERND", "DECAY",       "DECAYRND",     "DECAYCURVE",
      "DECAYCURVERND", "PEAKCURVE",    "PEAKCURVERND", "RANGE",         "SIGNED",       "LOOP",
      "SYNCHTEMPO",   "BEATVARY",      "BASELEVEL",    "BASELEVELRND",  "STARTLEVEL",   "STARTLEVELRND",
      "ENDLEVEL",     "ENDLEVELRND",   "EMPHASIZEAMT", "EMPHASIZERND",  "EMPHASIZE",    "EMPHASIZEOFFSET"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(Items(d), std::vector<std::string>{"My_Riff"});
  // Blank names are not saved; "Current Settings" is saved but never listed.
  d.cmbxPresets->setEditText("   ");
  d.QuickButtonX1->Click();
  d.cmbxPresets->setEditText("Current Settings");
  d.QuickButtonX1->Click();
  EXPECT_TRUE(fs::exists(TfrmMPERiff::PresetFolder() + "Current Settings.epc"));
  EXPECT_EQ(Items(d), std::vector<std::string>{"My_Riff"});
  // Typing a stored name loads it.
  TfrmMPERiff again;
  again.Prepare();
  // Setting the text is enough to load the preset; no button is clicked.
  again.cmbxPresets->setEditText("My_Riff");
  EXPECT_EQ(again.TrackBar("tbBeats")->value(), 7);
}

// Stored values beyond a control's range, and names with path characters.
TEST_F(MPERiffDialog, StoredValuesAreClampedAndNamesStayInTheFolder) {
  TfrmMPERiff d;
  d.Prepare();
  fs::create_directories(TfrmMPERiff::PresetFolder());
  // The temporary stream closes at the end of the statement, so the file is complete before
  // LoadPreset reads it.
  std::ofstream(TfrmMPERiff::PresetFolder() + "wild.epc")
      << "[MPE]\nBEATS=100000\nBEATLENGTH=-5\nRANGE=99\nEMPHASIZE=-1\nEMPHASIZEOFFSET=400\nEMPHASIZEAMT=-999\n";
  d.LoadPreset("wild");
  EXPECT_EQ(d.TrackBar("tbBeats")->value(), 512);
  EXPECT_EQ(d.BeatLength(), 0);
  EXPECT_EQ(d.cmbxRange->currentIndex(), 31);
  EXPECT_EQ(d.cmbxEmphasize->currentIndex(), 0);
  EXPECT_EQ(d.cmbxEmphasizeOffset->currentIndex(), 16);
  EXPECT_EQ(d.TrackBar("tbEmphasizeAmt")->value(), -100);
  const TMultiPointRiffSettings s = d.Settings();
  EXPECT_EQ(s.Emphasize, 0);
  // "Del" and typed names never reach outside the preset folder.
  const std::string outside = TfrmMPERiff::PresetFolder() + "../keep.epc";
  std::ofstream(outside) << "[MPE]\nBEATS=3\n";
  d.cmbxPresets->setEditText("../keep");
  EXPECT_EQ(d.TrackBar("tbBeats")->value(), 512);
  d.QuickButtonX2->Click();
  EXPECT_TRUE(fs::exists(outside));
  // "Del" removes the named file and leaves the list until it is filled again.
  d.cmbxPresets->setEditText("wild");
  d.FillPresetList();
  d.QuickButtonX2->Click();
  EXPECT_FALSE(fs::exists(TfrmMPERiff::PresetFolder() + "wild.epc"));
  // Index 0 means the deleted name is still the first entry; findText would return -1 had it gone.
  EXPECT_EQ(d.cmbxPresets->findText("wild"), 0);
}

TEST_F(MPERiffDialog, OkSavesCurrentSettingsAndReturnsOne) {
  {
    TfrmMPERiff d;
    d.Prepare();
    d.TrackBar("tbBeats")->setValue(9);
    d.QuickButton1->Click();
    EXPECT_EQ(d.result(), 1);
  }
  TfrmMPERiff next;
  next.Prepare();
  EXPECT_EQ(next.TrackBar("tbBeats")->value(), 9);
  next.TrackBar("tbBeats")->setValue(11);
  // Cancel ends with 2 and must not store the 11: the third dialog still opens with the 9 saved by
  // OK.
  next.QuickButton2->Click();
  EXPECT_EQ(next.result(), 2);
  TfrmMPERiff third;
  third.Prepare();
  EXPECT_EQ(third.TrackBar("tbBeats")->value(), 9);
  // This button puts the default of 16 back into the controls.
  third.QuickButton3->Click();
  EXPECT_EQ(third.TrackBar("tbBeats")->value(), 16);
}

// The window ComposeRiff's settings are asked through: OK hands back what the
// controls hold, Cancel leaves the fields as they were.
TEST_F(MPERiffDialog, TheRegisteredWindowAnswersItsSettingsOnOkOnly) {
  auto endNext = [](bool ok, int beats) {
    // The timer is queued before the modal window opens and fires once that window's event loop
    // runs. The values are captured by copy because the inner lambda outlives the call to endNext.
    QTimer::singleShot(0, [ok, beats] {
      auto* d = qobject_cast<TfrmMPERiff*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->TrackBar("tbBeats")->setValue(beats);
      (ok ? d->QuickButton1 : d->QuickButton2)->Click();
    });
  };
  TMultiPointRiffSettings fields;
  fields.Beats = 5;
  endNext(false, 11);
  EXPECT_FALSE(ExecMultiPointRiffDialog(fields, nullptr));
  EXPECT_EQ(fields.Beats, 5);
  endNext(true, 9);
  EXPECT_TRUE(ExecMultiPointRiffDialog(fields, nullptr));
  EXPECT_EQ(fields.Beats, 9);
  // A field the user did not touch has to come back unchanged from the trip through the controls.
  EXPECT_EQ(fields.BeatLength, TMultiPointRiffSettings{}.BeatLength);
}
