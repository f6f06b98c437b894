// The quantize dialog: settings through a preset record, presets by name, the grid chooser.
#include <QComboBox>
#include <unistd.h>
#include <cstring>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <filesystem>
#include <gtest/gtest.h>

#include "base/UiServices.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/PresetBar.h"
#include "dialogs/gui/QuantizeDialog.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

namespace fs = std::filesystem;

namespace {

// Fixture with a preset root of its own for each process. It resets two pieces of global state
// after each test: the preset root and the grid chooser.
class QuantizeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::path(ZARVO_TEST_OUTPUT) / ("quantize-dlg-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    SetSeqPresetRoot(Root.string());
  }
  void TearDown() override {
    SetSeqPresetRoot("");
    // The chooser test installs a lambda that refers to its local variables. Clearing it here as
    // well covers a test that ends early, when those variables are gone.
    SetQuantizeSnapRangeChooser(nullptr);
    fs::remove_all(Root);
  }
  size_t PresetFiles() const {
    fs::path dir = Root / "SeqPresets/Quantize";
    // The preset folder need not exist before the first save, and directory_iterator throws on a
    // missing folder, so that case counts as zero files.
    if (!fs::exists(dir)) return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  fs::path Root;
  ScopedHeadlessUi Ui_;
};

// Settings with recognisable values throughout, including the bytes no control shows. The reserved
// bytes run from 0xA0 to 0xB2, so a lost or shifted one is noticed.
TQuantizeSettings Odd() {
  TQuantizeSettings s;
  s.Resolution = 60;
  s.Strength = 80;
  s.Swing = 60;
  s.Sensitivity = 50;
  s.Offset = -7;
  s.StartTimes = 1;
  s.Durations = 0;
  s.Limited = 1;
  for (int i = 0; i < 19; ++i) s.Reserved[i] = static_cast<uint8_t>(0xA0 + i);
  s.Filler5 = 0x5A;
  return s;
}

}  // namespace

TEST_F(QuantizeDialogTest, OkHandsBackSettingsAndReservedBytes) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& q = static_cast<TAForm_Quantize&>(d);
    EXPECT_EQ(q.aeResolution->IntValue(), 60);
    EXPECT_EQ(q.lblSwing->text(), "60%");
    EXPECT_FALSE(q.aeOffSet->isEnabled());
    q.tbStrength->setValue(40);
    q.cbxDurations->setChecked(true);
    q.aeResolution->SetValue(15);
  });
  TQuantizeSettings s = Odd();
  EXPECT_TRUE(ExecQuantizeDialog(120, s));
  // The expected result is the input with just the three edited fields changed. The byte
  // comparison thus also covers the offset of -7, whose edit is disabled, and the reserved bytes.
  TQuantizeSettings want = Odd();
  want.Strength = 40;
  want.Durations = 1;
  want.Resolution = 15;
  EXPECT_EQ(std::memcmp(&s, &want, sizeof s), 0);
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Quantize"});
}

TEST_F(QuantizeDialogTest, ResolutionEditHoldsOneTo32767) {
  struct Row { const char* typed; int16_t stored; };
  // Both ends of the range are held: 0 and -5 become 1, and 65536 becomes 32767. Cut to 16 bits,
  // 65536 would have been 0.
  const Row rows[] = {{"0", 1}, {"-5", 1}, {"32767", 32767}, {"65536", 32767}, {"96", 96}};
  for (const Row& r : rows) {
    TDialogDriver driver;
    driver.Then([&](TSeqDialog& d) {
      auto* e = static_cast<TAForm_Quantize&>(d).aeResolution;
      e->Edit()->setText(r.typed);
      // Setting the text from code does not count as finished typing in Qt, so the parse is
      // started by hand.
      e->ParseText();
    });
    TQuantizeSettings s;
    EXPECT_TRUE(ExecQuantizeDialog(96, s));
    EXPECT_EQ(s.Resolution, r.stored) << r.typed;
  }
}

TEST_F(QuantizeDialogTest, GridChooserStartsFromASixteenth) {
  struct Row { int32_t tpqn; int32_t offered; };
  // The offer is a quarter of the TPQN in whole ticks: 120 gives 30, 96 gives 24, and 97 also
  // gives 24 because the remainder is dropped.
  const Row rows[] = {{120, 30}, {96, 24}, {97, 24}};
  for (const Row& r : rows) {
    int32_t offered = -1, askedTpqn = -1;
    // The reference carries the offer in and the answer out; returning true accepts the answer. A
    // third of the TPQN (40, 32, 32) differs from the offer in every row, so the stored resolution
    // must be the chooser's.
    SetQuantizeSnapRangeChooser([&](int32_t tpqn, int32_t& res) {
      askedTpqn = tpqn;
      offered = res;
      res = tpqn / 3;  // an eighth triplet
      return true;
    });
    TDialogDriver driver;
    driver.Then([](TSeqDialog& d) { static_cast<TAForm_Quantize&>(d).btnSnap->click(); });
    TQuantizeSettings s;
    EXPECT_TRUE(ExecQuantizeDialog(r.tpqn, s));
    EXPECT_EQ(askedTpqn, r.tpqn);
    EXPECT_EQ(offered, r.offered);
    EXPECT_EQ(s.Resolution, r.tpqn / 3);
  }
  // Without a chooser the button has nothing to run, so it must be disabled.
  SetQuantizeSnapRangeChooser(nullptr);
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) { EXPECT_FALSE(static_cast<TAForm_Quantize&>(d).btnSnap->isEnabled()); }, false);
  TQuantizeSettings s;
  ExecQuantizeDialog(120, s);
}

TEST_F(QuantizeDialogTest, PresetsSaveOnceByNameAndReachFilesOnlyOnOk) {
  TDialogDriver driver;
  // Save "Tight" twice with different strengths; Cancel: no file.
  driver.Then([](TSeqDialog& d) {
    auto& q = static_cast<TAForm_Quantize&>(d);
    // Names are compared without outer spaces and without regard to case, so "  Tight " and
    // "TIGHT" are one preset and the second save replaces the first.
    q.cmbxPresets->setEditText("  Tight ");
    q.tbStrength->setValue(70);
    q.btnSaveNoteTable->click();
    q.cmbxPresets->setEditText("TIGHT");
    q.tbStrength->setValue(90);
    q.btnSaveNoteTable->click();
    EXPECT_EQ(q.Presets->File.Records.size(), 1u);
  }, false);
  TQuantizeSettings s = Odd();
  EXPECT_FALSE(ExecQuantizeDialog(120, s));
  // Saving changes the list in memory; with Cancel nothing of it reaches the disk.
  EXPECT_EQ(PresetFiles(), 0u);
  const TQuantizeSettings odd = Odd();
  EXPECT_EQ(std::memcmp(&s, &odd, sizeof s), 0);

  // Again with OK: one file; a later run lists it and choosing it loads it; Cancel keeps the settings.
  driver.Then([](TSeqDialog& d) {
    auto& q = static_cast<TAForm_Quantize&>(d);
    q.cmbxPresets->setEditText("Tight");
    q.tbStrength->setValue(70);
    q.btnSaveNoteTable->click();
    q.tbStrength->setValue(90);
    q.btnSaveNoteTable->click();
  });
  s = Odd();
  EXPECT_TRUE(ExecQuantizeDialog(120, s));
  EXPECT_EQ(PresetFiles(), 1u);
  driver.Then([](TSeqDialog& d) {
    auto& q = static_cast<TAForm_Quantize&>(d);
    ASSERT_EQ(q.cmbxPresets->count(), 1);
    EXPECT_EQ(q.cmbxPresets->itemText(0), "Tight");
    q.cmbxPresets->setEditText("tight");
    // 90 is the strength of the second save. It is neither the 70 of the first nor the 80 the
    // dialog was opened with, so the value can only come from the replaced preset.
    EXPECT_EQ(q.tbStrength->value(), 90);
  }, false);
  TQuantizeSettings kept = Odd();
  EXPECT_FALSE(ExecQuantizeDialog(120, kept));
  // Loading a preset moves the controls, but the caller's settings change only with OK.
  EXPECT_EQ(std::memcmp(&kept, &odd, sizeof kept), 0);
}

TEST_F(QuantizeDialogTest, SaveWithoutNameSaysSoAndSavesNothing) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& q = static_cast<TAForm_Quantize&>(d);
    // Spaces alone count as no name. Here this gives a message, while the note table dialog stays
    // silent in the same case.
    q.cmbxPresets->setEditText("   ");
    q.btnSaveNoteTable->click();
    EXPECT_TRUE(q.Presets->File.Records.empty());
  });
  TQuantizeSettings s;
  EXPECT_TRUE(ExecQuantizeDialog(120, s));
  EXPECT_EQ((*Ui_).Texts(HeadlessUiServices::TCallKind::Error),
            std::vector<std::string>{"Must have a name for the sequence ..."});
  EXPECT_EQ(PresetFiles(), 0u);
}
