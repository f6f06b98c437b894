// The selection commands' snap dialog: bars and beats first, then the note values.
#include <QListWidget>
#include <QSpinBox>

#include "ClipDialogsTestSupport.h"
#include "dialogs/gui/SequencerSnapDlg1.h"

namespace {

using SeqSnapDialog = ClipDialogsTest;

// "Nearest Bar", "Nearest Beat" and "---" carry no ticks: the resolution stays;
// the note values follow them at TPQN 96.
TEST_F(SeqSnapDialog, EntriesAtTpqn96) {
  struct Case {
    int Row;
    const char* Entry;
    int32_t Ticks;
  } cases[] = {
      {0, "Nearest Bar", 77}, {1, "Nearest Beat", 77}, {2, "---", 77},
      {3, "Whole", 384},      {7, "EighthTriplet", 32}, {11, "32nd Triplet", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Entry);
    Driver.Then([&](TSeqDialog& d) {
      auto& f = As<TfrmSeqSnap>(d);
      ASSERT_EQ(f.SnapLB->count(), 12);
      EXPECT_EQ(f.SnapLB->item(c.Row)->text(), c.Entry);
      f.SnapLB->setCurrentRow(c.Row);
      emit f.SnapLB->itemClicked(f.SnapLB->item(c.Row));
    });
    int32_t out = 0;
    ASSERT_TRUE(ExecSeqSnapDlg(77, out, 96));
    EXPECT_EQ(out, c.Ticks);
  }
  EXPECT_EQ(Driver.Captions.front(), "Snap To...");
}

TEST_F(SeqSnapDialog, CancelKeepsTheValue) {
  Driver.Then([](TSeqDialog& d) { As<TfrmSeqSnap>(d).SnapLB->setCurrentRow(3); }, false);
  int32_t out = 12;
  EXPECT_FALSE(ExecSeqSnapDlg(120, out, 120));
  EXPECT_EQ(out, 12);
  EXPECT_EQ(frmSeqSnap, nullptr);
}

}  // namespace
