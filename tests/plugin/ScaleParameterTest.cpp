// Scaling one parameter across the programs: one short hold of the lock for a
// 128-program card, no program selected on the way, a global value scaled once.

#include <gtest/gtest.h>

#include "base/UiServices.h"
#include "plugin/ParamDetails.h"
#include "plugin/ProgramTestCard.h"

namespace {

// Counts lock calls, and control changes that arrive while the calling thread holds the audio
// lock. Both overrides still call the base, so the card behaves as usual.
class TLockCountingCard : public TProgramTestCard {
 public:
  void Lock() override {
    ++Locks;
    TProgramTestCard::Lock();
  }
  void CtrlChanged(int32_t index) override {
    if (AudioLockHeldByThisThread()) ++ChangesUnderLock;
    TProgramTestCard::CtrlChanged(index);
  }
  int Locks = 0, ChangesUnderLock = 0;
};

TEST(ScaleParameterTest, OneHoldForAllProgramsWithoutSelectingThem) {
  TLockCountingCard card;
  card.Fill();
  ASSERT_EQ(card.Programs.size(), 128u);
  const TProgramState before = StateOf(card);
  // Setup may already have raised both counters, so they restart from zero and the expectations
  // below see ScaleParameter alone.
  card.Locks = card.ChangesUnderLock = 0;
  card.ScaleParameter(TProgramTestCard::kFreq, 0.5);
  EXPECT_EQ(card.Locks, 1);
  EXPECT_EQ(card.ChangesUnderLock, 0);  // no program was applied inside the hold
  EXPECT_TRUE(card.ProgramChangePending());  // the current one re-applies at the next block
  EXPECT_EQ(card.CurrentProgram, 3);
  // The current program is in this loop too: its stored value must be halved at once, although it
  // is applied later.
  for (int p = 0; p < 128; ++p)
    EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(p, TProgramTestCard::kFreq),
                    before.Values[static_cast<size_t>(p)][TProgramTestCard::kFreq] * 0.5f);
}

TEST(ScaleParameterTest, AGlobalValueIsScaledOnceAndOutOfRangeIndexDoesNothing) {
  TLockCountingCard card;
  card.Fill();
  card.ScaleParameter(TProgramTestCard::kGlobal, 2.0);
  // Doubling 0.25 gives the 0.5 expected here; doubling it again for a second program would
  // already give 1.0.
  EXPECT_FLOAT_EQ(card.GlobalValues[TProgramTestCard::kGlobal].Value, 0.5f);
  const TProgramState before = StateOf(card);
  card.Locks = 0;
  // kParamCount is one past the last index and -1 lies before the first; both must be turned away
  // before the lock is taken.
  card.ScaleParameter(TProgramTestCard::kParamCount, 2.0);
  card.ScaleParameter(-1, 2.0);
  EXPECT_EQ(card.Locks, 0);
  EXPECT_EQ(StateOf(card), before);
}

// The command's answers as the headless services give them.
TEST(ScaleParameterTest, CommandTakesTheDialogsChoice) {
  struct TCase {
    bool Ok;
    int32_t Index;
    const char* Percent;
    bool Scaled;
  };
  // 999 percent passes and 1000 is refused. In the last row the dialog is cancelled, so its index
  // and percentage are not handed over.
  const TCase cases[] = {{true, 10, "999", true}, {true, 10, "1000", false}, {true, 10, "abc", false},
                         {true, -1, "50", false}, {true, 99, "50", false},   {false, 10, "50", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Index) + " " + c.Percent);
    ScopedHeadlessUi ui;
    TProgramTestCard card;
    card.Fill();
    const float before = card.GetProgramParamNormalized(0, TProgramTestCard::kCutoff);
    if (c.Ok)
      ui->QueueDialogEdit<TScaleParameterFields>([&c](TScaleParameterFields& f) {
        f.Index = c.Index;
        f.Percent = c.Percent;
      });
    else
      ui->QueueDialogCancel<TScaleParameterFields>();
    EXPECT_EQ(card.ScaleParameterDialog(), c.Scaled);
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Dialog), std::vector<std::string>{"TScaleParameterFields"});
    // 999 percent is a factor of 9.99, and the result stops at 1.0: 0.05 would become 0.4995, but
    // 0.2 would become 1.0 and not 1.998.
    EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(0, TProgramTestCard::kCutoff),
                    c.Scaled ? std::min(1.0f, before * 9.99f) : before);
  }
}

}  // namespace
