// The snap resolution dialog through its launchers: note values, multipliers, OK and Cancel.
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "ClipDialogsTestSupport.h"
#include "dialogs/gui/SequencerSnapDlg2.h"
#include "ui/gui/AudioEdit.h"

namespace {

using SnapDialog = ClipDialogsTest;

// A list entry puts its note value at the song's TPQN into the edit; OK answers it.
TEST_F(SnapDialog, NoteValuesAtTheSongsTimeBase) {
  struct Case {
    int32_t Tpqn;
    const char* Entry;
    int32_t Ticks;
  } cases[] = {
      {120, "Whole", 480}, {120, "EighthTriplet", 40}, {120, "32nd Triplet", 10}, {120, "Sixteenth", 30},
      {96, "32nd Triplet", 8}, {96, "EighthTriplet", 32}, {96, "Whole", 384}, {96, "Sixteenth Triplet", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Entry << " at " << c.Tpqn);
    Driver.Then([&](TSeqDialog& d) {
      auto& f = As<TAForm_Snap>(d);
      const auto items = f.SnapLB->findItems(c.Entry, Qt::MatchExactly);
      ASSERT_EQ(items.size(), 1);
      f.SnapLB->setCurrentItem(items[0]);
      EXPECT_EQ(f.SnapEdit->value(), c.Ticks);
    });
    int32_t out = 1;
    ASSERT_TRUE(ExecSnapDlg(120, out, c.Tpqn));
    EXPECT_EQ(out, c.Ticks);
  }
  EXPECT_EQ(Driver.Captions.front(), "Snap To...");
}

// The multipliers round and the edit holds 1..32767.
TEST_F(SnapDialog, MultipliersAreHeldInTheRange) {
  struct Case {
    int32_t Start;
    const char* Button;
    int32_t Ticks;
  } cases[] = {
      {10000, "4x", 32767}, {1, "0.25", 1}, {120, "2x", 240}, {120, "0.5", 60}, {3, "0.5", 2}, {30, "0.25", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Button << " on " << c.Start);
    Driver.Then([&](TSeqDialog& d) {
      auto& f = As<TAForm_Snap>(d);
      for (QPushButton* b : {f.QuickButtonX1, f.QuickButtonX2, f.QuickButtonX3, f.QuickButtonX4})
        if (b->text() == c.Button) QTest::mouseClick(b, Qt::LeftButton);
    });
    int32_t out = 0;
    ASSERT_TRUE(ExecSnapDlg(c.Start, out, 120));
    EXPECT_EQ(out, c.Ticks);
  }
}

// Cancel leaves the caller's value whatever was changed; the range form keeps it too.
TEST_F(SnapDialog, CancelKeepsTheValue) {
  Driver.Then([](TSeqDialog& d) { As<TAForm_Snap>(d).SnapEdit->setValue(999); }, false);
  int32_t out = 55;
  EXPECT_FALSE(ExecSnapDlg(120, out, 120));
  EXPECT_EQ(out, 55);
  Driver.Then([](TSeqDialog& d) { As<TAForm_Snap>(d).QuickButtonX1->click(); }, false);
  int32_t range = 30;
  EXPECT_FALSE(ExecSnapRangeDlg(range, 120));
  EXPECT_EQ(range, 30);
  EXPECT_EQ(AForm_Snap, nullptr);
}

// The range launcher: titled "Resolution", one value in and out.
TEST_F(SnapDialog, RangeFormIsTitledResolution) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TAForm_Snap>(d);
    EXPECT_EQ(f.SnapEdit->value(), 30);
    EXPECT_EQ(AForm_Snap, &f);
    f.QuickButtonX1->click();
  });
  int32_t range = 30;
  ASSERT_TRUE(ExecSnapRangeDlg(range, 120));
  EXPECT_EQ(range, 60);
  EXPECT_EQ(Driver.Captions.back(), "Resolution");
}

// A double click on an entry takes it and closes with OK; Help asks for 1058.
TEST_F(SnapDialog, DoubleClickTakesTheEntryAndHelpHasItsContext) {
  std::vector<int> help;
  SetSequencerDialogHelp([&](int c) { help.push_back(c); });
  Driver.Raw([](TSeqDialog& d) {
    auto& f = As<TAForm_Snap>(d);
    f.HelpBtn->click();
    QListWidgetItem* quarter = f.SnapLB->item(2);
    f.SnapLB->setCurrentItem(quarter);
    emit f.SnapLB->itemDoubleClicked(quarter);
  });
  int32_t out = 0;
  ASSERT_TRUE(ExecSnapDlg(7, out, 96));
  SetSequencerDialogHelp(nullptr);
  EXPECT_EQ(out, 96);
  EXPECT_EQ(help, std::vector<int>{1058});
}

}  // namespace
