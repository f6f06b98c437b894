// Transpose: values in, OK out, a zero amount cancels, Cancel changes nothing.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/TransposeDialog.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

namespace {
// The text becomes a value, held in the edit's range, only when it is parsed.
void TransposeType(TAudioEdit* e, const char* text) {
  e->Edit()->setText(text);
  e->ParseText();
}
}  // namespace

TEST(TransposeDialog, OkHandsBackAmountAndFlags) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& t = static_cast<TAForm_Transpose&>(d);
    EXPECT_EQ(t.aeTransposeBy->IntValue(), 5);
    EXPECT_TRUE(t.cbxDiatonic->isChecked());
    TransposeType(t.aeTransposeBy, "-12");
    t.cbxLimited->setChecked(true);
    t.cbxDiatonic->setChecked(false);
  });
  // The fields are the amount, the limit and the key signature flag. The action changes all three,
  // so a value that was not handed back would still show its old state.
  TTransposeValues v{5, false, true};
  EXPECT_TRUE(ExecTransposeDialog(v));
  EXPECT_EQ(v.Amount, -12);
  EXPECT_TRUE(v.Limit);
  EXPECT_FALSE(v.ToKeySignature);
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Transpose Notes"});
}

// The limit box is ticked in every case, also in those that answer false, where neither the amount
// nor the flag may reach the caller.
TEST(TransposeDialog, ZeroCancelAndClampedTyping) {
  struct Row { const char* typed; bool ok; bool cancel; int32_t amount; };
  const Row rows[] = {
      {"0", false, false, 7},      // a zero amount closes like Cancel
      {"300", true, false, 255},   // the edit holds -256..255
      {"-999", true, false, -256},
      {"9", false, true, 7},       // Cancel keeps the old values
  };
  for (const Row& r : rows) {
    TDialogDriver driver;
    driver.Then([&](TSeqDialog& d) {
      auto& t = static_cast<TAForm_Transpose&>(d);
      TransposeType(t.aeTransposeBy, r.typed);
      t.cbxLimited->setChecked(true);
    }, !r.cancel);
    // 7 appears in no typed text, so finding it afterwards means the caller's amount was left
    // alone.
    TTransposeValues v{7, false, false};
    EXPECT_EQ(ExecTransposeDialog(v), r.ok) << r.typed;
    EXPECT_EQ(v.Amount, r.amount) << r.typed;
    EXPECT_EQ(v.Limit, r.ok) << r.typed;
  }
}
