// Time shift: values in, OK out, a zero shift cancels, no help topic.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/TimeShiftDialog.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

namespace {
// Setting the line's text does not by itself turn it into a value; ParseText does what leaving the
// field would do.
void TimeShiftType(TAudioEdit* e, const char* text) {
  e->Edit()->setText(text);
  e->ParseText();
}
}  // namespace

TEST(TimeShiftDialog, ZeroCancelsAndAnyThirtyTwoBitShiftPasses) {
  struct Row { const char* typed; bool ok; int32_t ticks; };
  // Zero answers false and leaves the 40 in place. The lowest 32-bit number is held one higher, at
  // -2147483647, so every shift that passes can also be negated without overflow.
  const Row rows[] = {{"0", false, 40}, {"-480", true, -480}, {"2147483647", true, 2147483647},
                      {"-2147483647", true, -2147483647}, {"-2147483648", true, -2147483647}};
  for (const Row& r : rows) {
    TDialogDriver driver;
    driver.Then([&](TSeqDialog& d) {
      auto& t = static_cast<TAForm_TimeShift&>(d);
      EXPECT_EQ(t.aeTimeShift->IntValue(), 40);
      TimeShiftType(t.aeTimeShift, r.typed);
      t.cbxLimited->setChecked(true);
    });
    TTimeShiftValues v{40, false};
    EXPECT_EQ(ExecTimeShiftDialog(v), r.ok) << r.typed;
    EXPECT_EQ(v.Ticks, r.ticks) << r.typed;
    // The box is ticked in each case, so the flag comes back true only where the dialog answered
    // OK: a zero shift drops it together with the amount.
    EXPECT_EQ(v.Limit, r.ok) << r.typed;
  }
}

TEST(TimeShiftDialog, HasNoHelpTopic) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    EXPECT_EQ(d.HelpContext(), 0);
    EXPECT_EQ(d.btnHelp, nullptr);
    EXPECT_EQ(d.Caption(), "Shift Notes");
  }, false);
  // Both values differ from zero and false, so a Cancel that reset them would show.
  TTimeShiftValues v{40, true};
  EXPECT_FALSE(ExecTimeShiftDialog(v));
  EXPECT_EQ(v.Ticks, 40);
  EXPECT_TRUE(v.Limit);
}
