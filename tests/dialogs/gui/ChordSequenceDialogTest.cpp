// The chord sequence dialog: count, grid, validation, default sequence, the share adjustment.
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/UiServices.h"
#include "dialogs/gui/ChordSequenceDialog.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/PresetBar.h"
#include "sequencer/PresetFiles.h"
#include "ui/gui/AudioEdit.h"

namespace fs = std::filesystem;

namespace {

// Presets go to a folder of the test's own. The process id in its name keeps test processes that
// run side by side apart.
class ChordSequenceDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::path(ZARVO_TEST_OUTPUT) / ("chord-dlg-" + std::to_string(::getpid()));
    // A folder left by an earlier run with the same process id would bring its presets along.
    fs::remove_all(Root);
    fs::create_directories(Root);
    SetSeqPresetRoot(Root.string());
  }
  void TearDown() override {
    SetSeqPresetRoot("");
    fs::remove_all(Root);
  }
  fs::path Root;
  ScopedHeadlessUi Ui_;
};

// Starts from the default sequence, so names and the default notes stay; the shares are replaced
// and one more pitch class is set per chord. The list may not be longer than Entries, as the index
// is not checked.
TChordSequence Chords(std::vector<int16_t> percents) {
  TChordSequence c;
  DefaultChordSequence(c);
  c.Count = static_cast<int32_t>(percents.size());
  for (size_t i = 0; i < percents.size(); ++i) {
    c.Entries[i].Percent = percents[i];
    c.Entries[i].PitchClasses[i % 12] = 1;
  }
  return c;
}

// Lists the used entries alone, so comparing with a literal list checks the number of chords as
// well.
std::vector<int16_t> Percents(const TChordSequence& c) {
  std::vector<int16_t> p;
  for (int i = 0; i < c.UsedCount(); ++i) p.push_back(c.Entries[i].Percent);
  return p;
}

// The cast is unchecked: use it just where the chord sequence dialog is the one being driven.
TAForm_ChordSequence& Dlg(TSeqDialog& d) { return static_cast<TAForm_ChordSequence&>(d); }

}  // namespace

TEST(ChordPercentages, EqualizeWalk) {
  struct Row { std::vector<int16_t> in, out; };
  // The results add up to 100 whatever went in, such as 63 + 13 + 12 + 12, and shares that already
  // do so stay as they are.
  const Row rows[] = {
      {{10, 10, 10, 10}, {63, 13, 12, 12}}, {{60, 60}, {30, 70}}, {{0, 0, 0}, {100, 0, 0}},
      {{25, 25, 25, 25}, {25, 25, 25, 25}},
      // One chord: the walk would repeat its value for ever; it gets the whole range.
      {{50}, {100}}, {{150}, {100}}, {{250}, {100}}, {{100}, {100}}};
  for (const Row& r : rows) {
    TChordSequence c = Chords(r.in);
    EqualizeChordPercentages(c);
    EXPECT_EQ(Percents(c), r.out);
  }
}

TEST_F(ChordSequenceDialogTest, OkHandsBackEditedChordsCancelNothing) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& c = Dlg(d);
    EXPECT_EQ(c.SGChords->rowCount(), 2);
    // Rows and columns count from 0: column 1 is the name, column 2 the share, and the twelve
    // pitch classes start at column 3 with C.
    c.SGChords->item(0, 1)->setText("Tonic");
    c.SGChords->item(0, 2)->setText("40");
    c.SGChords->item(1, 2)->setText("x");  // not a number: ignored
    c.TogglePitchClass(0, 3 + 1);          // C# into chord 1
  });
  TChordSequence s = Chords({50, 50});
  // If "x" were read as 0 the sum would be 40 and OK would be refused, so success also shows that
  // the old share of 60 was kept.
  s.Entries[1].Percent = 60;
  // Sums to 100 only after the edit above: 40 + 60.
  EXPECT_TRUE(ExecChordSequenceDialog(s));
  EXPECT_EQ(s.Entries[0].Name.Get(), "Tonic");
  EXPECT_EQ(Percents(s), (std::vector<int16_t>{40, 60}));
  EXPECT_EQ(s.Entries[0].PitchClasses[1], 1);
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Chord Sequence"});

  driver.Then([](TSeqDialog& d) { Dlg(d).SGChords->item(0, 1)->setText("Gone"); }, false);
  const TChordSequence before = s;
  EXPECT_FALSE(ExecChordSequenceDialog(s));
  // The comparison takes in the entries beyond Count too, so Cancel may not leave a trace anywhere
  // in the caller's record.
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(ChordSequenceDialogTest, ValidationKeepsTheDialogOpen) {
  TDialogDriver driver;
  // The action clicks OK itself, because the dialog has to survive two refusals before the third
  // click closes it.
  driver.Raw([](TSeqDialog& d) {
    auto& c = Dlg(d);
    c.ChangeCount(3);  // 25 % each: 75
    c.btnOK->click();
    EXPECT_TRUE(c.Running());
    // The fourth chord comes back with its 25, so 4 * 25 + 0 is 100 and the sum check passes. That
    // leaves the missing note as the reason for the second refusal.
    c.ChangeCount(5);  // fifth chord 0 %, no pitch class
    c.SGChords->item(4, 1)->setText("Fifth");
    c.SGChords->item(4, 2)->setText("0");
    c.btnOK->click();
    EXPECT_TRUE(c.Running());
    c.TogglePitchClass(4, 3);
    c.btnOK->click();
    EXPECT_FALSE(c.Running());
  });
  TChordSequence s;
  DefaultChordSequence(s);
  EXPECT_TRUE(ExecChordSequenceDialog(s));
  EXPECT_EQ(s.Count, 5);
  EXPECT_EQ(s.Entries[4].PitchClasses[0], 1);
  // Two refused clicks give two messages in this order, and the accepted third click adds none.
  EXPECT_EQ((*Ui_).Texts(HeadlessUiServices::TCallKind::Error),
            (std::vector<std::string>{"The sum of the percentage's of Total duration must be 100 ...",
                                      "You must at least select one note for chord 5 \"Fifth\""}));
}

TEST_F(ChordSequenceDialogTest, StoredCountIsReadAsOneToThirtyTwo) {
  struct Row { int32_t stored; int rows; };
  // Both ends are covered: 0 and -7 become 1, 32 is kept, 33 and 1000000 become 32.
  const Row rows[] = {{0, 1}, {-7, 1}, {32, 32}, {33, 32}, {1000000, 32}};
  for (const Row& r : rows) {
    // A preset file with a lying count, chosen in the dialog.
    TPresetFile file(kChordPresets, SeqPresetFolder(kChordPresets));
    TChordPresetRecord rec;
    rec.Name.Set("Odd");
    DefaultChordSequence(rec.Chords);
    rec.Chords.Count = r.stored;
    // The record is copied in as raw bytes, so the bad count reaches the file unchanged and
    // reading has to deal with it.
    file.Records.assign(1, std::vector<uint8_t>(sizeof rec));
    std::memcpy(file.Records[0].data(), &rec, sizeof rec);
    file.SaveFolder();
    TDialogDriver driver;
    driver.Then([&](TSeqDialog& d) {
      // The preset was stored as "Odd"; it is found here although the case differs.
      Dlg(d).cmbxPresets->setEditText("odd");
      EXPECT_EQ(Dlg(d).SGChords->rowCount(), r.rows) << r.stored;
      EXPECT_EQ(Dlg(d).aeChangeCount->IntValue(), r.rows) << r.stored;
    }, false);
    TChordSequence s;
    DefaultChordSequence(s);
    ExecChordSequenceDialog(s);
  }
}

TEST_F(ChordSequenceDialogTest, DefaultSequenceAndUnknownPreset) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& c = Dlg(d);
    // A name that matches no preset leaves the seven chords in the grid alone.
    c.cmbxPresets->setEditText("no such preset");
    EXPECT_EQ(c.SGChords->rowCount(), 7);
    EXPECT_EQ(c.SGChords->item(0, 2)->text(), "10");
    c.btnDefault->click();
    EXPECT_EQ(c.SGChords->rowCount(), 4);
  });
  TChordSequence s = Chords({10, 10, 10, 10, 20, 20, 20});
  EXPECT_TRUE(ExecChordSequenceDialog(s));
  TChordSequence want;
  DefaultChordSequence(want);
  EXPECT_EQ(s.Count, 4);
  EXPECT_EQ(Percents(s), (std::vector<int16_t>{25, 25, 25, 25}));
  // Chords() also filled entries 4 to 6, which are unused once the count is 4. Comparing the whole
  // array shows that the default button resets those as well.
  EXPECT_EQ(std::memcmp(s.Entries, want.Entries, sizeof want.Entries), 0);
}

TEST_F(ChordSequenceDialogTest, SavedPresetReachesItsFileOnOkOnly) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    Dlg(d).cmbxPresets->setEditText("Blues");
    Dlg(d).btnSaveCriteria->click();
  }, false);
  TChordSequence s;
  DefaultChordSequence(s);
  EXPECT_FALSE(ExecChordSequenceDialog(s));
  {
    // A new object loads the folder from disk, so it shows what was written and not what the
    // dialog held in memory.
    TPresetFile none(kChordPresets, SeqPresetFolder(kChordPresets));
    none.LoadFolder();
    EXPECT_TRUE(none.Records.empty());
  }
  driver.Then([](TSeqDialog& d) {
    Dlg(d).cmbxPresets->setEditText("Blues");
    Dlg(d).btnSaveCriteria->click();
  });
  EXPECT_TRUE(ExecChordSequenceDialog(s));
  TPresetFile file(kChordPresets, SeqPresetFolder(kChordPresets));
  file.LoadFolder();
  ASSERT_EQ(file.Records.size(), 1u);
  EXPECT_EQ(file.Name(0), "Blues");
}

TEST_F(ChordSequenceDialogTest, ClickOrEnterTogglesAPitchClassOnly) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& c = Dlg(d);
    c.SGChords->setCurrentCell(1, 3 + 2);  // chord 2, D
    // Enter has to be used up by the grid; if it reached the dialog's OK button, the dialog would
    // close here.
    QTest::keyClick(c.SGChords, Qt::Key_Return);
    EXPECT_TRUE(c.Running());
    c.SGChords->setCurrentCell(1, 3 + 4);  // E: set in the default chord, cleared by Enter
    QTest::keyClick(c.SGChords, Qt::Key_Enter);
    c.TogglePitchClass(1, 1);              // the name column is no pitch class
    c.TogglePitchClass(2, 3 + 11);         // a click on chord 3, B
    EXPECT_EQ(c.SGChords->item(2, 3 + 11)->text(), QString::fromUtf8("\u2714"));
  });
  TChordSequence s;
  DefaultChordSequence(s);
  EXPECT_TRUE(ExecChordSequenceDialog(s));
  // The indices are the grid columns less 3: D is 2, E is 4 and B is 11.
  EXPECT_EQ(s.Entries[1].PitchClasses[2], 1);
  EXPECT_EQ(s.Entries[1].PitchClasses[4], 0);
  EXPECT_EQ(s.Entries[2].PitchClasses[11], 1);
  // The toggle on column 1 left the name as it was.
  EXPECT_EQ(s.Entries[1].Name.Get(), "C Major");
}
