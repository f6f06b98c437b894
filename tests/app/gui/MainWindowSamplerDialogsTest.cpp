// The sampler's bank information editor and MIDI bank number chooser in the
// running program: no menu command reaches them yet, so the test drives the
// model calls that will (a new bank without a number, a bank's EditInfo) with
// the real main window up, through the program's own dialog services.
#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "dialogs/gui/SamplerBankDialogs.h"
#include "sampler/SamplerEngine.h"

namespace {

using mainwindowtest::Screenshot;

class MainWindowSamplerDialogs : public mainwindowtest::TMainWindowAnswersTest {};

}  // namespace

TEST_F(MainWindowSamplerDialogs, NewBankAsksForItsNumberAndEditInfoOpensTheEditor) {
  TSamplerEngine* engine = ProgramSamplerEngine();
  ASSERT_NE(engine, nullptr);
  Answers.Then([](TSeqDialog& d) {
    auto* w = qobject_cast<TfrmSBMidiBank*>(&d);
    ASSERT_NE(w, nullptr);
    w->DrawGrid1->setCurrentIndex(w->DrawGrid1->model()->index(77, 0));
    Screenshot(*w, "sampler_midi_bank_in_program.png");
    w->SetModalResult(kModalOk);
  });
  TSamplerBank* bank = engine->Banks.NewBank(-1, 0);
  ExpectAllAnswered();
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->BankNumber, 77);

  Answers.Then([](TSeqDialog& d) {
    auto* w = qobject_cast<TfrmSoundFontInfo*>(&d);
    ASSERT_NE(w, nullptr);
    w->edtBankName->setText("Edited");
    w->moComments->setPlainText("two\nlines");
    Screenshot(*w, "sampler_bank_info_in_program.png");
    w->SetModalResult(kModalOk);
  });
  ASSERT_TRUE(bank->EditInfo());
  ExpectAllAnswered();
  EXPECT_EQ(bank->BankName, "Edited");
  EXPECT_EQ(bank->Comments, "two\nlines");
  EXPECT_TRUE(bank->Modified);

  // Cancel in the chooser makes no bank.
  const int count = engine->Banks.Count();
  Answers.Then([](TSeqDialog& d) { d.SetModalResult(kModalCancel); });
  EXPECT_EQ(engine->Banks.NewBank(-1, 0), nullptr);
  ExpectAllAnswered();
  EXPECT_EQ(engine->Banks.Count(), count);
}
