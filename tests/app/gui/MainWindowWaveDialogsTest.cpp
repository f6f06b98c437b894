// The wave editor's dialogs reached through the running program's dialog seam,
// and its options saved by the main window's close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>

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

// Sends typed field structs to the running window's dialog seam and checks which dialog answers,
// what comes back in the fields and what closing the window writes to the ini file. The fixture
// adds nothing to the shared main-window one. The program's own dialogs are answered by a hook as
// they open, Qt's colour dialog by an answer queued beforehand.
class MainWindowWaveDialogs : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowWaveDialogs, EachDialogOpensByItsFieldsAndCloseSavesTheOptions) {
  std::vector<std::string> captions;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    captions.push_back(d.Caption());
    d.SetModalResult(kModalCancel);
  });
  auto open = [&](auto fields, const char* caption) {
    // Emptied per call, so a size of one proves that this Ask opened exactly one dialog. A failed
    // ASSERT here leaves just the lambda, and the remaining dialogs are still tried.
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
  // The fallbacks, false here and -1 below, differ from the expected values, so a key absent from
  // the file fails the test.
  EXPECT_TRUE(saved.ReadBool("MOUSE", "DRAGSELECTION", false));
  EXPECT_EQ(saved.ReadInteger("ADDNOISE", "LEFTPOS", -1), 1000);  // the noise dialog's Cancel stored it
}

TEST_F(MainWindowWaveDialogs, ColourFieldsOpenTheColourDialogUnderTheirTitle) {
  mainwindowtest::TModalAnswers answers;
  QString title;
  answers.Then([&title](QWidget& modal) {
    title = modal.windowTitle();
    auto* d = qobject_cast<QColorDialog*>(&modal);
    ASSERT_NE(d, nullptr) << modal.metaObject()->className();
    d->setCurrentColor(QColor(0x56, 0x34, 0x12));
    d->accept();
  });
  TWaveColorFields fields{"Waves", 0x0000FF00};
  EXPECT_TRUE(Ui().Ask(fields));
  EXPECT_EQ(title, "Waves");
  // QColor takes red, green, blue: 0x56 stays in the low byte, 0x34 moves up 8 bits and 0x12 up
  // 16, which gives 0x00123456.
  EXPECT_EQ(fields.Color, 0x00123456u);  // red in the low byte
}
