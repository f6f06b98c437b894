// The wave editor's dialogs reached through the running program's dialog seam,
// and its options saved by the main window's close.
#include <gtest/gtest.h>

#include <QApplication>

#include "MainWindowTestSupport.h"
#include "../../base/ProgramHome.h"
#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "audio/WaveEditorOptions.h"
#include "base/IniFile.h"
#include "audio/WaveDialogs.h"
#include "dialogs/gui/DialogConventions.h"
#include "sequencer/Sequencer.h"

namespace {

class MainWindowWaveDialogs : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowWaveDialogs, EachDialogOpensByItsFieldsAndCloseSavesTheOptions) {
  std::vector<std::string> captions;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    captions.push_back(d.Caption());
    d.SetModalResult(kModalCancel);
  });
  auto open = [&](auto fields, const char* caption) {
    captions.clear();
    EXPECT_FALSE(Ui().Ask(fields)) << caption;
    ASSERT_EQ(captions.size(), 1u) << caption;
    EXPECT_EQ(captions[0], caption);
  };
  open(TWaveEditorOptionsFields{}, "Configure File Associations");
  open(TWaveEditorAboutFields{}, "About Ondrix...");
  open(TWaveFadeFields{}, "Fade");
  open(TWaveScaleFields{2, 2}, "Add noise to waveform data");
  open(TWavePasteOptionsFields{}, "Paste...");
  ASSERT_NE(WaveEditorOptions(), nullptr);
  WaveEditorOptions()->SetDefaults();
  CloseWindow();
  TIniFile saved(Home.Path + "System/Ondrix.ini");
  EXPECT_TRUE(saved.ReadBool("MOUSE", "DRAGSELECTION", false));
  EXPECT_EQ(saved.ReadInteger("ADDNOISE", "LEFTPOS", -1), 1000);  // the noise dialog's Cancel stored it
}
