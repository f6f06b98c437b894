// The program's dialogs once installed: each launcher of the limiter, quantize
// and value block opens its own dialog; Cancel hands nothing back.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/EventLimiterDialog.h"
#include "dialogs/gui/PresetBar.h"
#include "dialogs/gui/QtSequencerDialogs.h"

// Installs the Qt dialogs and calls each launcher in the table through the SequencerDialogs
// interface, checking by caption that the right dialog opened and that its cancel comes back as
// false. The rows capture the value records by reference, so these must outlive the loop. The
// installation has to come before the launchers are fetched, and the dialogs and preset root are
// reset at the end, since both are shared by the whole process.
TEST(InstalledDialogs, EachLauncherOpensItsDialog) {
  const auto root = std::filesystem::path(ZARVO_TEST_OUTPUT) / ("installed-dlg-" + std::to_string(::getpid()));
  SetSeqPresetRoot(root.string());
  InstallQtSequencerDialogs();
  TSequencerDialogs& s = SequencerDialogs();
  struct Row { const char* caption; std::function<bool()> run; };
  TEventRangeRecord range;
  // The range is set up for the same event kind the launcher is given, which also decides the
  // caption expected in the first row.
  InitEventRange(erTranspose, range);
  TScaleVelocityValues sv;
  TLengthPercentValues lp;
  TFixedLengthValues lf;
  TTimeShiftValues ts;
  TTransposeValues tr;
  TQuantizeSettings qs;
  int64_t ticks = 0;
  THarmonyParams h;
  const Row rows[] = {
      {"Event Limiter - Transpose all NOTE events within these limits ...",
       [&] { return s.ExecEventLimiterDlg(erTranspose, range); }},
      {"Scale Velocities", [&] { return s.ExecScaleVelocityDlg(sv); }},
      {"Length", [&] { return s.ExecLengthPctDlg(lp); }},
      {"Length Fixed", [&] { return s.ExecLengthFixedDlg(lf); }},
      {"Shift Notes", [&] { return s.ExecTimeShiftDlg(ts); }},
      {"Transpose Notes", [&] { return s.ExecTransposeDlg(tr); }},
      {"Quantize", [&] { return s.ExecQuantizeDlg(120, qs); }},
      {"Get Time", [&] { return s.ExecGetTicksDlg("&Select the time", ticks); }},
      {"Harmonizer", [&] { return s.ExecHarmonyDlg(h); }},
  };
  for (const Row& r : rows) {
    // A fresh driver for each row keeps Captions down to the one dialog that row opened.
    TDialogDriver driver;  // nothing queued: each dialog is cancelled
    EXPECT_FALSE(r.run()) << r.caption;
    EXPECT_EQ(driver.Captions, std::vector<std::string>{r.caption});
  }
  SetSequencerDialogs(nullptr);
  SetSeqPresetRoot("");
  std::filesystem::remove_all(root);
}
