// The sampler's small dialogs driven offscreen: bank information, MIDI bank number, sample selection.
#include <QDir>
#include <QListWidget>

#include "ClipDialogsTestSupport.h"
#include "dialogs/gui/SamplerBankDialogs.h"

namespace {

using SamplerBankDialogs = ClipDialogsTest;

// The name is given with its extension, as the helper adds none.
void SamplerBankScreenshot(QWidget& w, const char* name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(w.grab().toImage().save(dir + "/" + name));
}

TEST_F(SamplerBankDialogs, BankInfoShowsAndGivesBackTheFourTexts) {
  TSoundFontInfoFields f{"Strings", "Me", "(c)", "a\nb"};
  Driver.Then([](TSeqDialog& d) {
    auto& w = As<TfrmSoundFontInfo>(d);
    EXPECT_EQ(w.edtBankName->text(), "Strings");
    EXPECT_EQ(w.moComments->toPlainText(), "a\nb");
    EXPECT_EQ(w.edtBankAuthor->maxLength(), 64);
    // Cancel drops this edit, so the second run opens with "Strings" again.
    w.edtBankName->setText("Changed");
  }, false);
  ASSERT_FALSE(ExecSoundFontInfoDlg(f));
  EXPECT_EQ(f.BankName, "Strings");

  Driver.Then([](TSeqDialog& d) {
    auto& w = As<TfrmSoundFontInfo>(d);
    w.edtCopyRight->setText("(c) 2026");
    w.moComments->setPlainText("new notes");
    SamplerBankScreenshot(w, "sampler-bank-info.png");
  });
  ASSERT_TRUE(ExecSoundFontInfoDlg(f));
  EXPECT_EQ(f.Copyright, "(c) 2026");
  EXPECT_EQ(f.Comments, "new notes");
  EXPECT_EQ(Driver.Captions.back(), "Soundfont Info");
}

TEST_F(SamplerBankDialogs, MidiBankChooserNamesUsedNumbersAndAnswersTheRow) {
  // Bank 3 appears twice and its first name wins. The banks -1 and 16384 lie just outside the rows
  // 0 to 16383 and must be ignored without an error. The last value is the bank selected on
  // opening.
  TMidiBankFields f{{{3, "Strings"}, {3, "Later"}, {128, "Drums"}, {-1, "Out of range"}, {16384, "Too high"}}, 3};
  Driver.Then([](TSeqDialog& d) {
    auto& w = As<TfrmSBMidiBank>(d);
    EXPECT_EQ(w.DrawGrid1->model()->rowCount(), 16384);
    EXPECT_EQ(w.RowText(0), "0 -");
    EXPECT_EQ(w.RowText(3), "3 - Strings");
    EXPECT_EQ(w.RowText(128), "128 - Drums");
    EXPECT_EQ(w.RowText(16383), "16383 -");
    EXPECT_EQ(w.Chosen(), 3);
    // The row index is the bank number, so the last row must answer 16383.
    w.DrawGrid1->setCurrentIndex(w.DrawGrid1->model()->index(16383, 0));
    SamplerBankScreenshot(w, "sampler-midi-bank.png");
  });
  ASSERT_TRUE(ExecSBMidiBankDlg(f));
  EXPECT_EQ(f.Bank, 16383);
}

TEST_F(SamplerBankDialogs, SampleChooserNeedsASelection) {
  HeadlessUiServices ui;
  // This test reads the messages from its own services object, so it is installed before the
  // dialog can report anything.
  InstallUiServices(&ui);
  TSelectSamplesFields f{"Select Instruments", {"Piano", "Strings", "Drums"}, {}};
  // Raw is needed because the step tries to close the dialog twice. The first OK is refused with a
  // message, and the second goes through once rows are selected.
  Driver.Raw([](TSeqDialog& d) {
    auto& w = As<TAForm_Samples>(d);
    EXPECT_EQ(w.lbSamples->count(), 3);
    d.SetModalResult(kModalOk);  // nothing selected: stays open
    EXPECT_TRUE(d.Running());
    w.lbSamples->item(0)->setSelected(true);
    w.lbSamples->item(2)->setSelected(true);
    SamplerBankScreenshot(w, "sampler-select-samples.png");
    d.SetModalResult(kModalOk);
  });
  ASSERT_TRUE(ExecSelectSamplesDlg(f));
  // The answer is the row indexes, not the names: "Piano" is 0 and "Drums" is 2.
  EXPECT_EQ(f.Selected, (std::vector<int>{0, 2}));
  EXPECT_EQ(ui.Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Nothing selected !"});
  EXPECT_EQ(Driver.Captions.back(), "Select Instruments");
  // The installed object is local to this test, so the global pointer is cleared before the object
  // is destroyed.
  InstallUiServices(nullptr);
}

}  // namespace
