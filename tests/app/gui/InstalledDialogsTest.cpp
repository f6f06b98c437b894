// The program's registered windows of the edit and snap dialogs: each fields
// struct opens its own dialog; Cancel hands nothing back. The quantize
// dialog's grid button asks the snap range dialog.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>

#include "app/gui/QtDialogRegistry.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/PresetBar.h"
#include "dialogs/gui/QuantizeDialog.h"
#include "sequencer/EditDialogs.h"
#include "sequencer/SnapDialogs.h"
#include "ui/gui/AudioEdit.h"

namespace {

class InstalledDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSeqPresetRoot(Root.string());
    InstallQtDialogs();
  }
  void TearDown() override {
    SetQuantizeSnapRangeChooser(nullptr);
    SetSeqPresetRoot("");
    std::filesystem::remove_all(Root);
  }
  const std::filesystem::path Root =
      std::filesystem::path(ZARVO_TEST_OUTPUT) / ("installed-dlg-" + std::to_string(::getpid()));
};

// Runs the registered window of the struct over fields.
template <class TFields>
std::function<bool()> Open(TFields fields) {
  return [fields]() mutable { return RunQtTypedDialog(typeid(TFields), &fields, nullptr); };
}

TEST_F(InstalledDialogs, EachFieldsStructOpensItsDialog) {
  struct Row {
    const char* caption;
    std::function<bool()> run;
  };
  TEventLimiterFields limiter{erTranspose, {}};
  InitEventRange(erTranspose, limiter.Range);
  const Row rows[] = {
      {"Event Limiter - Transpose all NOTE events within these limits ...", Open(limiter)},
      {"Scale Velocities", Open(TScaleVelocityFields{})},
      {"Length", Open(TLengthPercentFields{})},
      {"Length Fixed", Open(TFixedLengthFields{})},
      {"Shift Notes", Open(TTimeShiftFields{})},
      {"Transpose Notes", Open(TTransposeFields{})},
      {"Quantize", Open(TQuantizeFields{120, {}})},
      {"Get Time", Open(TEventTimeFields{"&Select the time", 0})},
      {"Harmonizer", Open(THarmonyFields{})},
      {"MIDI Delay Effect", Open(TMidiDelayFields{})},
      {"edit Event", Open(TEditEventFields{})},
      {"Cut/Copy...", Open(TCutCopyFields{})},
      {"Delete...", Open(TDeleteFields{})},
      {"Paste...", Open(TPasteFields{})},
      {"Chop", Open(TAutoChopFields{})},
      {"Timebase ( TPQN )", Open(TTimeBaseFields{})},
      {"Snap To...", Open(TSnapFields{120, 120, 120})},
      {"Resolution", Open(TSnapRangeFields{120, 120})},
      {"Snap To...", Open(TSeqSnapFields{120, 120, 120})},
  };
  for (const Row& r : rows) {
    TDialogDriver driver;  // nothing queued: each dialog is cancelled
    EXPECT_FALSE(r.run()) << r.caption;
    EXPECT_EQ(driver.Captions, std::vector<std::string>{r.caption});
  }
}

// The grid button asks the snap range dialog from TPQN div 4 and takes its answer.
TEST_F(InstalledDialogs, QuantizeGridButtonAsksTheSnapRangeDialog) {
  ScopedHeadlessUi ui;
  ui->QueueDialogEdit<TSnapRangeFields>([](TSnapRangeFields& f) {
    EXPECT_EQ(f.Resolution, 24);
    EXPECT_EQ(f.Tpqn, 96);
    f.Resolution = 12;
  });
  TAForm_Quantize quantize(96);
  ASSERT_TRUE(quantize.btnSnap->isEnabled());
  quantize.btnSnap->click();
  EXPECT_EQ(quantize.aeResolution->IntValue(), 12);
  EXPECT_EQ(ui->Asked<TSnapRangeFields>(), 1u);
}

}  // namespace
