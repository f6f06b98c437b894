// The shared dialog conventions: caption, help, integer input, modal run and launcher protocol.
#include <QBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "dialogs/gui/DialogDriver.h"

namespace {

// The smallest dialog with a button row. Its nonzero help context, 1031, gives it a help button,
// and Refuse lets a test make AcceptOk turn down OK.
class TTestDialog : public TSeqDialog {
 public:
  TTestDialog() : TSeqDialog("040", "Event Limiter", 1031) {
    auto* v = new QVBoxLayout(this);
    AddButtonRow(v);
  }
  bool Refuse = false;

 protected:
  bool AcceptOk() override { return !Refuse; }
};

// The instance pointer that RunDialogLauncher sets for the length of a run and clears afterwards.
TTestDialog* g_instance = nullptr;

}  // namespace

// The number passed beside the title does not appear in the caption, whether it is "040" or empty.
TEST(DialogConventions, CaptionIsThePlainText) {
  EXPECT_EQ(DialogCaption("040", "Event Limiter"), "Event Limiter");
  EXPECT_EQ(DialogCaption("", "Fixed Length"), "Fixed Length");
  TTestDialog d;
  EXPECT_EQ(d.Caption(), "Event Limiter");
}

TEST(DialogConventions, TextToIntAcceptsOnlyWholeIntegers) {
  struct Row { const char* text; bool ok; int32_t value; };
  // Blanks around the number and a leading sign are accepted, while a blank inside or a stray
  // letter is not. The limits are exact: 2147483647 and -2147483648 still fit, and 2147483648 is
  // refused instead of wrapping.
  const Row rows[] = {{"12", true, 12},       {" -5 ", true, -5},  {"+7", true, 7},
                      {"12a", false, 0},      {"a12", false, 0},   {"", false, 0},
                      {"-", false, 0},        {"1 2", false, 0},   {"2147483647", true, 2147483647},
                      {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
                      {"99999999999999999999", false, 0}};
  for (const Row& r : rows) {
    int32_t v = 0;
    EXPECT_EQ(TryTextToInt(r.text, v), r.ok) << r.text;
    EXPECT_EQ(v, r.value) << r.text;
  }
}

TEST(DialogConventions, InputIntegerQueryGivesDefaultOnCancelOrBadText) {
  struct Row { const char* answer; bool ok; int32_t value; };
  // "" cancels the headless input box.
  const Row rows[] = {{"25", true, 25}, {"-3", true, -3}, {"12x", false, 7}, {"", false, 7}, {"x", false, 7}};
  for (const Row& r : rows) {
    // A new headless UI for each row starts the call count at zero, so the count below belongs to
    // this row alone.
    ScopedHeadlessUi ui;
    (*ui).QueueText(r.answer);
    // 99 is neither an answer nor the default 7, so a failing query that left v untouched would
    // show up.
    int32_t v = 99;
    EXPECT_EQ(InputIntegerQuery("Caption", "Prompt", 7, v), r.ok) << r.answer;
    EXPECT_EQ(v, r.value) << r.answer;
    // Bad text is not asked for again: "12x" ends the query after one box with the default.
    ASSERT_EQ((*ui).Count(HeadlessUiServices::TCallKind::Input), 1u);
  }
}

TEST(DialogConventions, HelpButtonAsksForTheDialogsContext) {
  std::vector<int> asked;
  // The hook holds a reference to the local vector, so it has to be removed before this test
  // returns.
  SetSequencerDialogHelp([&](int c) { asked.push_back(c); });
  TTestDialog d;
  ASSERT_NE(d.btnHelp, nullptr);
  d.btnHelp->click();
  SetSequencerDialogHelp(nullptr);
  d.btnHelp->click();  // no hook: nothing happens
  EXPECT_EQ(asked, std::vector<int>{1031});
}

TEST(DialogConventions, NoHelpButtonWithoutContext) {
  // A help context of 0 makes AddButtonRow leave out the help button, and btnHelp stays null.
  TSeqDialog d("", "Fixed Length", 0);
  auto* v = new QVBoxLayout(&d);
  d.AddButtonRow(v);
  EXPECT_EQ(d.btnHelp, nullptr);
  EXPECT_NE(d.btnOK, nullptr);
}

TEST(DialogConventions, LauncherStoresOnlyOnOkAndClearsItsInstance) {
  struct Row { std::function<void(TSeqDialog&)> act; bool ok; };
  const Row rows[] = {
      {[](TSeqDialog& d) { static_cast<TTestDialog&>(d).btnOK->click(); }, true},
      {[](TSeqDialog& d) { static_cast<TTestDialog&>(d).btnCancel->click(); }, false},
      {[](TSeqDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
      {[](TSeqDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, true},
      {[](TSeqDialog& d) { d.close(); }, false},
      // OK refused by the dialog keeps it open; then Cancel.
      {[](TSeqDialog& d) {
         static_cast<TTestDialog&>(d).Refuse = true;
         static_cast<TTestDialog&>(d).btnOK->click();
         EXPECT_TRUE(d.Running());
         static_cast<TTestDialog&>(d).btnCancel->click();
       },
       false},
  };
  int row = 0;
  for (const Row& r : rows) {
    TDialogDriver driver;
    // Each action runs raw, so the result comes from the click, key or close itself and not from
    // the driver pressing OK afterwards.
    driver.Raw(r.act);
    bool seen = false, stored = false;
    // The first callback must find g_instance already pointing at its dialog. The second stands
    // for storing the result and may run only when the dialog ends with OK.
    bool ok = RunDialogLauncher(
        g_instance, [&](TTestDialog& d) { seen = (g_instance == &d); }, [&](TTestDialog&) { stored = true; });
    EXPECT_EQ(ok, r.ok) << row;
    EXPECT_EQ(stored, r.ok) << row;
    EXPECT_TRUE(seen) << row;
    EXPECT_EQ(g_instance, nullptr) << row;
    // An empty queue proves that the dialog really opened and took its action.
    EXPECT_EQ(driver.Pending(), 0u) << row;
    ++row;
  }
}

TEST(DialogConventions, CommandButtonsAreTheLooksButtonsAndAnswerTheKeys) {
  TTestDialog d;
  const TQButtonSet set = QuickButtonSet(1);
  for (QPushButton* b : {static_cast<QPushButton*>(d.btnOK), static_cast<QPushButton*>(d.btnCancel),
                         static_cast<QPushButton*>(d.btnHelp)}) {
    // The cast gives null for a plain QPushButton, so it checks the real class of the button
    // behind the pointer.
    auto* x = qobject_cast<TQuickButtonX*>(b);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Color(), set.Face) << x->objectName().toStdString();
    EXPECT_EQ(x->BorderWidth(), set.BorderWidth);
  }
  EXPECT_TRUE(d.btnOK->Default());
  EXPECT_TRUE(d.btnCancel->Cancel());
  EXPECT_EQ(d.btnOK->ModalResult(), kModalOk);
  EXPECT_EQ(d.btnCancel->ModalResult(), kModalCancel);
  EXPECT_EQ(d.btnHelp->ModalResult(), kModalNone);
  // The keys follow the flags, not the names: with the roles swapped Enter cancels.
  struct Row { Qt::Key key; bool swapped; int result; };
  // Swapped, btnCancel carries the default flag and btnOK the cancel flag, so Return ends in
  // kModalCancel and Escape in kModalOk.
  const Row rows[] = {{Qt::Key_Return, false, kModalOk}, {Qt::Key_Escape, false, kModalCancel},
                      {Qt::Key_Return, true, kModalCancel}, {Qt::Key_Escape, true, kModalOk}};
  for (const Row& r : rows) {
    TTestDialog t;
    t.btnOK->SetDefault(!r.swapped);
    t.btnOK->SetCancel(r.swapped);
    t.btnCancel->SetDefault(r.swapped);
    t.btnCancel->SetCancel(!r.swapped);
    TDialogDriver driver;
    driver.Raw([&](TSeqDialog& s) { QTest::keyClick(&s, r.key); });
    EXPECT_EQ(t.Exec(), r.result) << r.key << " " << r.swapped;
  }
}
