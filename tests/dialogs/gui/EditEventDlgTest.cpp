// The edit event dialog through its launcher: an event's values in, OK out,
// insert mode's remembered entries, the controls by kind, Cancel.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "ClipDialogsTestSupport.h"
#include "dialogs/gui/EditEventDlg.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

namespace {

using EditEventDialog = ClipDialogsTest;

// Looks at the widget's own hidden flag, so the answer for a child does not depend on its dialog
// being on screen.
bool Shown(const QWidget* w) { return !w->isHidden(); }

// Edit mode fills the controls from the event passed in and writes the edited values back into the
// same struct on OK.
TEST_F(EditEventDialog, EditingANoteShowsItsValuesAndOkGivesThemBack) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmEditEvent>(d);
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(f.cmKind->currentText(), "Note");
    EXPECT_EQ(f.QuickLabelValule->text(), "Key");
    EXPECT_EQ(f.QuickLabelVelocity->text(), "Velocity");
    EXPECT_TRUE(Shown(f.edtDuration));
    EXPECT_EQ(f.edtVal->text(), "64");
    EXPECT_EQ(f.edtVel->text(), "99");
    EXPECT_EQ(f.edtDuration->text(), "45");
    // The time is split into bar, beat and tick. Beats count from 1 and ticks from 0, so Bar(3) +
    // 10 shows as 3, 1, 10.
    EXPECT_EQ(f.teTime->BarField()->IntValue(), 3);
    EXPECT_EQ(f.teTime->BeatField()->IntValue(), 1);
    EXPECT_EQ(f.teTime->TickField()->IntValue(), 10);
    f.edtVel->setText("101");
    f.teTime->BarField()->SetValue(2);
    f.teTime->BeatField()->SetValue(2);
    f.teTime->TickField()->SetValue(5);
  });
  // In order: insert mode, time, kind, first and second data value, length.
  TEditEventValues v{false, Bar(3) + 10, 0x90, 64, 99, 45};
  ASSERT_TRUE(ExecEditEventDialog(v));
  EXPECT_EQ(Driver.Captions.front(), "edit Event");
  // Bar 2, beat 2, tick 5 is the start of bar 2 plus one beat of 120 ticks plus 5.
  EXPECT_EQ(v.Time, Bar(2) + 120 + 5);
  EXPECT_EQ(v.Kind, 0x90);
  EXPECT_EQ(v.Data1, 64);
  EXPECT_EQ(v.Data2, 101);
  EXPECT_EQ(v.Length, 45);
  EXPECT_EQ(IniText().find("XEVENTDLG"), std::string::npos);  // edit mode remembers nothing
}

// Labels and visibility follow the kind; the kind gives the event type.
TEST_F(EditEventDialog, ControlsFollowTheKind) {
  struct Case {
    const char* Kind;
    // NRPN and RPN are told apart by the codes 21 and 20, which lie below 0x80 and so cannot clash
    // with the MIDI status bytes of the other kinds.
    int Type;
    const char *Value, *Velocity;
    bool ValueShown, DurationShown;
  } cases[] = {
      {"Controller", 0xB0, "Number", "Value", true, false},   {"Pitchbend", 0xE0, "", "Amount", false, false},
      {"NRPN", 21, "Number", "Value", true, false},           {"RPN", 20, "Number", "Value", true, false},
      {"Program Change", 0xC0, "Bank", "Program", true, false}, {"Chan Aft", 0xD0, "", "Amount", false, false},
      {"Key Aft", 0xA0, "Key", "Value", true, false},          {"Note", 0x90, "Key", "Velocity", true, true},
  };
  Driver.Then([&](TSeqDialog& d) {
    auto& f = As<TfrmEditEvent>(d);
    // A failed assertion leaves just this lambda; the driver still closes the dialog afterwards.
    ASSERT_EQ(f.cmKind->count(), 8);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Kind);
      f.cmKind->setCurrentText(c.Kind);
      EXPECT_EQ(f.GetEventType(), c.Type);
      // Where the value edit is hidden, its label text does not matter and is not checked.
      if (c.ValueShown) {
        EXPECT_EQ(f.QuickLabelValule->text(), c.Value);
      }
      EXPECT_EQ(f.QuickLabelVelocity->text(), c.Velocity);
      EXPECT_EQ(Shown(f.edtVal), c.ValueShown);
      EXPECT_EQ(Shown(f.edtDuration), c.DurationShown);
    }
    // The loop ends on Note, the kind the event came in with, so another kind is chosen to show
    // that OK returns the selection.
    f.cmKind->setCurrentText("Pitchbend");
  });
  TEditEventValues v{false, 0, 0x90, 60, 100, 10};
  ASSERT_TRUE(ExecEditEventDialog(v));
  EXPECT_EQ(v.Kind, 0xE0);
}

// An event of a kind the list does not hold shows no kind and reads as a controller.
TEST_F(EditEventDialog, UnlistedTypeReadsAsController) {
  Driver.Then([](TSeqDialog& d) { EXPECT_EQ(As<TfrmEditEvent>(d).cmKind->currentIndex(), -1); });
  // 0xF0 is none of the eight listed types, and OK still accepts the dialog without a selection.
  TEditEventValues v{false, 0, 0xF0, 1, 2, 0};
  ASSERT_TRUE(ExecEditEventDialog(v));
  EXPECT_EQ(v.Kind, 0xB0);
}

// Inserting remembers the kind and the three texts for the next insert; a
// duration typed as "x" reads 0.
TEST_F(EditEventDialog, InsertRemembersItsEntries) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmEditEvent>(d);
    // Insert mode does not show the passed event, here a note with key 60. With nothing remembered
    // yet it starts at Controller and 0.
    EXPECT_EQ(f.cmKind->currentText(), "Controller");
    EXPECT_EQ(f.edtVal->text(), "0");
    f.cmKind->setCurrentText("Pitchbend");
    // The value and duration edits are hidden for Pitchbend, but their texts are still read: 5
    // comes back as Data1 and is remembered.
    f.edtVal->setText("5");
    // 9000 does not fit in seven data bits, yet it is returned unchanged in Data2.
    f.edtVel->setText("9000");
    f.edtDuration->setText("x");
  });
  TEditEventValues v{true, Bar(2), 0x90, 60, 100, 10};
  ASSERT_TRUE(ExecEditEventDialog(v));
  EXPECT_EQ(v.Kind, 0xE0);
  EXPECT_EQ(v.Data1, 5);
  EXPECT_EQ(v.Data2, 9000);
  EXPECT_EQ(v.Length, 0);
  EXPECT_EQ(v.Time, Bar(2));
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmEditEvent>(d);
    EXPECT_EQ(f.cmKind->currentText(), "Pitchbend");
    EXPECT_EQ(f.edtVal->text(), "5");
    EXPECT_EQ(f.edtVel->text(), "9000");
    // The text is remembered as typed, not as the 0 it was read as.
    EXPECT_EQ(f.edtDuration->text(), "x");
  });
  TEditEventValues second{true, 0, 0x90, 0, 0, 0};
  ASSERT_TRUE(ExecEditEventDialog(second));
}

TEST_F(EditEventDialog, CancelChangesNothing) {
  // An insert closed with OK first puts entries into the settings, so the comparison after the
  // cancelled one has something to work on.
  Driver.Then([](TSeqDialog&) {});
  TEditEventValues first{true, 0, 0x90, 0, 0, 0};
  ASSERT_TRUE(ExecEditEventDialog(first));
  const std::string stored = IniText();
  Driver.Then(
      [](TSeqDialog& d) {
        auto& f = As<TfrmEditEvent>(d);
        f.cmKind->setCurrentText("RPN");
        f.edtVal->setText("300");
        f.teTime->BarField()->SetValue(5);
      },
      false);
  TEditEventValues v{true, 100, 0x90, 1, 2, 3};
  EXPECT_FALSE(ExecEditEventDialog(v));
  EXPECT_EQ(IniText(), stored);
  EXPECT_EQ(v.Time, 100);
  EXPECT_EQ(v.Kind, 0x90);
  EXPECT_EQ(v.Data1, 1);
  // The form's global pointer is null again after a cancelled run.
  EXPECT_EQ(frmEditEvent, nullptr);
}

}  // namespace
