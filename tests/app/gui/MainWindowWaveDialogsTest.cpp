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
#include "dialogs/WaveEditDialogsModel.h"
#include "dialogs/gui/DialogConventions.h"
#include "sequencer/Sequencer.h"

namespace {

class MainWindowWaveDialogs : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowWaveDialogs, EachDialogOpensByItsNameAndCloseSavesTheOptions) {
  std::vector<std::string> captions;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    captions.push_back(d.Caption());
    d.SetModalResult(kModalCancel);
  });
  const struct {
    const char* name;
    TDialogFields fields;
    const char* caption;
  } rows[] = {
      {kWaveEditorOptionsDialogName, {}, "Configure File Associations"},
      {kWaveEditorAboutDialogName, {}, "About Ondrix..."},
      {kWaveFadeDialogName, {}, "Fade"},
      {kWaveScaleDialogName, {{"Mode", "2"}, {"ChannelCount", "2"}}, "Add noise to waveform data"},
      {kWavePasteOptionsDialogName, {}, "Paste..."},
  };
  for (const auto& r : rows) {
    TDialogFields f = r.fields;
    captions.clear();
    EXPECT_FALSE(Ui().ExecuteDialog(r.name, f)) << r.name;
    ASSERT_EQ(captions.size(), 1u) << r.name;
    EXPECT_EQ(captions[0], r.caption);
  }
  ASSERT_NE(WaveEditorOptions(), nullptr);
  WaveEditorOptions()->SetDefaults();
  CloseWindow();
  TIniFile saved(Home.Path + "System/Ondrix.ini");
  EXPECT_TRUE(saved.ReadBool("MOUSE", "DRAGSELECTION", false));
  EXPECT_EQ(saved.ReadInteger("ADDNOISE", "LEFTPOS", -1), 1000);  // the noise dialog's Cancel stored it
}
