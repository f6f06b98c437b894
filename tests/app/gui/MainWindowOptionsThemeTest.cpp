// The Options menu's theme and option dialogs reached in the running program:
// Edit Theme opens the colour scheme editor over the song's own theme, and a
// Theme item loads its preset into that theme.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "MainWindowTestSupport.h"
#include "../../base/ProgramHome.h"
#include "../StartedSystem.h"
#include "app/AudioImages.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/gui/GlobalOptionsDlg.h"
#include "app/gui/ImagesDlg.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/Paths.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterTheme.h"
#include "dialogs/gui/DialogConventions.h"
#include "dialogs/gui/SequencerColorsDlg.h"
#include "sequencer/Sequencer.h"
#include "ui/SeqTheme.h"
#include "ui/gui/ColorCombo.h"
#include "views/gui/ArrangementWindowAdapter.h"

namespace {

// Opens the colour scheme editor, the options dialog and the images dialog from the running main
// window or by direct call, works their controls, and checks what stays in memory and on disk
// after OK or Cancel. A dialog blocks its caller, so a test sets its hook or queues its answers
// first; these run while the dialog is open and give it a modal result, and the checks follow once
// the call returns. The tests meet in the program's own state: the song's theme, the global
// options, the path list files and the theme folder. They therefore put in known starting values
// before opening anything.
class MainWindowOptionsTheme : public mainwindowtest::TMainWindowTest {
 protected:
  // The hook captures the fixture or a test's locals, so it goes first. The editor outlives its
  // closing and points at the song's theme, so it is freed before the base class tears down.
  void TearDown() override {
    SetDialogOpenedHook(nullptr);
    FreeSeqColorsDialog();
    mainwindowtest::TMainWindowTest::TearDown();
  }
  // Gives null both when the action is not found and when it has no menu, so callers assert on the
  // result.
  QMenu* OptionsMenu() {
    QAction* options = Window->FindAction("Options");
    return options ? options->menu() : nullptr;
  }

  // Queued actions run on each dialog as it opens, with the headless services answering boxes.
  void Drive(std::vector<std::function<void(TSeqDialog&)>> actions) {
    // Replaces what is left of the queue but does not clear Captions, which go on counting over a
    // second call.
    Actions = std::move(actions);
    SetDialogOpenedHook([this](TSeqDialog& d) {
      Captions.push_back(d.Caption());
      // A dialog beyond the queue is cancelled so that it cannot block the test. Its caption is
      // already recorded, so a check on the number of captions still notices it.
      if (Actions.empty()) {
        d.SetModalResult(kModalCancel);
        return;
      }
      // The action leaves the queue before it runs, because it may itself open a dialog and enter
      // this hook again. In the Pictures test the first action opens Images, which must find the
      // second action at the front.
      auto a = std::move(Actions.front());
      Actions.erase(Actions.begin());
      InstallUiServices(&*Headless);
      a(d);
      InstallUiServices(&QtUi);
    });
  }
  void Shoot(QWidget& w, const char* name) { mainwindowtest::Screenshot(w, name, ""); }
  // A snapshot of each path list file: name, bytes and modification time. The time reveals a
  // rewrite with identical bytes, and a missing file ends in "none", which tells it from an empty
  // one.
  std::string PathFiles() {
    std::string all;
    for (int k = 0; k < kPathKindCount; ++k) {
      const std::string f = TPaths::ListFileName(k);
      std::ifstream in(f, std::ios::binary);
      all += f + "=" + std::string(std::istreambuf_iterator<char>(in), {}) + "|" +
             (std::filesystem::exists(f) ? std::to_string(std::filesystem::last_write_time(f).time_since_epoch().count())
                                         : "none") + "\n";
    }
    return all;
  }

  // The front entry belongs to the next dialog to open.
  std::vector<std::function<void(TSeqDialog&)>> Actions;
  // In order of opening, so a nested dialog comes after the one that opened it.
  std::vector<std::string> Captions;
};

TEST_F(MainWindowOptionsTheme, EditThemeOpensTheEditorOverTheSongsTheme) {
  std::vector<std::string> captions;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    captions.push_back(d.Caption());
    d.SetModalResult(kModalCancel);
  });
  QAction* edit = Window->FindAction("Options/Edit Theme");
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->isEnabled());
  edit->trigger();
  QApplication::processEvents();
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], "Sequencer Colors");
  ASSERT_NE(SeqColorsDialog(), nullptr);
  // Compared by address: the editor must work on the song's theme object itself, and the
  // arrangement must draw from that same object, not from an equal copy.
  EXPECT_EQ(SeqColorsDialog()->Theme(), &TrackMasterTheme(*Seq->TrackMaster));
  EXPECT_EQ(ArrangementTheme(), &TrackMasterTheme(*Seq->TrackMaster));
  // The same editor serves the next call.
  TfrmSeqColors* first = SeqColorsDialog();
  edit->trigger();
  QApplication::processEvents();
  EXPECT_EQ(captions.size(), 2u);
  EXPECT_EQ(SeqColorsDialog(), first);
}

TEST_F(MainWindowOptionsTheme, ThemeItemLoadsItsPreset) {
  TSeqTheme& theme = TrackMasterTheme(*Seq->TrackMaster);
  const std::string folder = theme.ThemeFolder();
  // The file name without its extension is the caption looked up in the Theme menu below.
  const std::string file = folder + "zz_test_theme.sqt";
  {
    TSeqTheme preset("");
    preset.TracksBg = 0x0A0B0C;
    preset.SaveToFile(file);
  }
  QMenu* options = OptionsMenu();
  ASSERT_NE(options, nullptr);
  // The preset was written after the window was built. The signal stands in for the user opening
  // the menu, so that the new file can be listed before its item is looked up.
  emit options->aboutToShow();
  QAction* item = Window->FindAction("Options/Theme/zz_test_theme");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  // Cleared so that the final match can only come from the item loading the preset.
  theme.TracksBg = 0;
  item->trigger();
  std::filesystem::remove(file);
  EXPECT_EQ(theme.TracksBg, 0x0A0B0Cu);
}

// The popup's captions, waited for after a click or hover opened it.
QStringList PopupCaptions(QMenu* menu) {
  // Polls up to 200 times 5 ms, about a second. On a timeout the captions are read all the same,
  // so the caller's check on them decides; the menu must not be null.
  QStringList seen;
  for (int i = 0; i < 200 && !menu->isVisible(); ++i) QTest::qWait(5);
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) seen << a->text();
  return seen;
}

// Edit Theme shows every colour field whole; a theme saved there with "Save
// As..." is listed at once under Options > Theme, as the mouse opens it.
TEST_F(MainWindowOptionsTheme, ASavedThemeIsListedUnderThemeAndTheColourFieldsShowWhole) {
  mainwindowtest::TModalAnswers answers;
  answers.Then([](QWidget& w) {  // Edit Theme: the colour fields, then Save As...
    auto& dlg = static_cast<TfrmSeqColors&>(w);
    for (TXSColorCombo* c : dlg.findChildren<TXSColorCombo*>()) {
      // Only the fields on the page in view are measured.
      if (!c->isVisible()) continue;
      EXPECT_GE(c->height(), c->List()->sizeHint().height()) << c->objectName().toStdString();
      EXPECT_GE(c->List()->height(), c->List()->sizeHint().height()) << c->objectName().toStdString();
    }
    QTest::mouseClick(dlg.findChild<QPushButton*>("QuickButton2"), Qt::LeftButton);
  });
  answers.Then([](QWidget& w) {  // the theme's name typed, Enter
    auto* input = qobject_cast<QInputDialog*>(&w);
    // A failed ASSERT in this lambda leaves only the lambda; the test itself carries on with the
    // next answer.
    ASSERT_NE(input, nullptr) << w.metaObject()->className();
    QLineEdit* edit = input->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Typing then replaces any suggested name instead of adding to it, which would change the file
    // name expected below.
    edit->selectAll();
    QTest::keyClicks(edit, "Night Blue");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  answers.Then([](QWidget& w) {  // back in Edit Theme: closed
    auto* dlg = qobject_cast<TfrmSeqColors*>(&w);
    ASSERT_NE(dlg, nullptr) << w.metaObject()->className();
    dlg->SetModalResult(kModalCancel);
  });
  Trigger("Options/Edit Theme");
  const std::string file = TrackMasterTheme(*Seq->TrackMaster).ThemeFolder() + "Night Blue.sqt";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;

  QMenuBar* bar = Window->menuBar();
  QAction* optionsItem = Window->FindAction("Options");
  ASSERT_NE(optionsItem, nullptr);
  QMenu* options = optionsItem->menu();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(optionsItem).center());
  ASSERT_TRUE(PopupCaptions(options).contains("Theme"));
  QAction* themeItem = nullptr;
  for (QAction* a : options->actions())
    if (a->text() == "Theme") themeItem = a;
  ASSERT_NE(themeItem, nullptr);
  QTest::mouseMove(options, options->actionGeometry(themeItem).center());
  QTest::mouseClick(options, Qt::LeftButton, {}, options->actionGeometry(themeItem).center());
  const QStringList themes = PopupCaptions(themeItem->menu());
  // Removed before the check, so that a failing expectation does not leave the preset in the theme
  // folder.
  std::filesystem::remove(file);
  EXPECT_TRUE(themes.contains("Night Blue")) << themes.join(", ").toStdString();
  // "Default" gives the program's colours back, whatever preset was loaded.
  ASSERT_FALSE(themes.isEmpty());
  ASSERT_EQ(themes.front(), "Default");
  TSeqTheme& theme = TrackMasterTheme(*Seq->TrackMaster);
  // A colour unlike the default, so that choosing "Default" has something to undo.
  theme.TracksBg = 0x0A0B0C;
  options->close();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(optionsItem).center());
  // The captions are ignored here; the call only waits for the popup before the next click.
  PopupCaptions(options);
  QTest::mouseClick(options, Qt::LeftButton, {}, options->actionGeometry(themeItem).center());
  PopupCaptions(themeItem->menu());
  QAction* defaultItem = themeItem->menu()->actions().front();
  ASSERT_TRUE(defaultItem->isEnabled());
  QTest::mouseClick(themeItem->menu(), Qt::LeftButton, {}, themeItem->menu()->actionGeometry(defaultItem).center());
  QApplication::processEvents();
  // Measured against a newly built theme, so the test need not repeat the default colour.
  EXPECT_EQ(theme.TracksBg, TSeqTheme("").TracksBg);
  options->close();
}

TEST_F(MainWindowOptionsTheme, ApplicationOptionsDefaultsThenCancelKeepEverything) {
  ASSERT_NE(GlobalApp, nullptr);
  // A listed folder in the first kind, so that there is something to delete.
  TPaths paths;
  paths.LoadAll();
  paths.GetList(0)->push_back(Home.Path);
  paths.SaveAll();
  // Taken after the save, so it includes the added folder.
  const std::string before = PathFiles();
  // The dialog's box starts at 1, so a 0 that survives shows that Cancel wrote nothing back.
  GlobalApp->Options.GridSize = 0;
  GlobalApp->Options.Autosave = true;
  // Just under the limit: 7.999 is rounded to "8.00" in the label yet still counts as unsafe,
  // while 8000 in the next test reads as total overload.
  GlobalApp->Options.CPUOverloadRatio = 7999;
  GlobalApp->WriteInteger("APPOPTIONS_PANEL", "PAGEINDEX", 9);
  Drive({[&](TSeqDialog& d) {
    auto& o = static_cast<TAForm_Options&>(d);
    EXPECT_EQ(o.PageControl1->currentIndex(), 3);  // a stored 9 is no page
    EXPECT_EQ(o.lblOverloadRatio->text(), "Ratio = 8.00 : 1 ( unsafe )");
    EXPECT_FALSE(o.ButtonColors->isHidden());
    EXPECT_FALSE(o.ButtonPictures->isHidden());
    const int listed = o.lbPaths->count();
    EXPECT_GE(listed, 1);
    o.lbPaths->setCurrentRow(listed - 1);
    o.ButtonDeleteSelectedClick();
    EXPECT_EQ(o.lbPaths->count(), listed - 1);
    o.ButtonDefaultClick();
    EXPECT_EQ(o.Value("aeSCDGridSize")->value(), 4);
    EXPECT_FALSE(o.Box("cbxAutoSave")->isChecked());
    // The page is remembered even on Cancel, unlike the options: 5 is expected in the settings
    // afterwards.
    o.PageControl1->setCurrentIndex(5);
    d.SetModalResult(kModalCancel);
  }});
  QAction* item = Window->FindAction("Options/Application Options");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Captions.size(), 1u);
  EXPECT_EQ(Captions[0], "ZARVO Global Options");
  EXPECT_TRUE(GlobalApp->Options.Autosave);
  EXPECT_EQ(GlobalApp->Options.GridSize, 0);
  EXPECT_EQ(PathFiles(), before);
  EXPECT_EQ(GlobalApp->ReadInteger("APPOPTIONS_PANEL", "PAGEINDEX", 0), 5);
}

TEST_F(MainWindowOptionsTheme, ApplicationOptionsOkStoresClampedValues) {
  ASSERT_NE(GlobalApp, nullptr);
  // Nobody touches the grid box, yet OK stores 1: the box raises 0 to its minimum and that value
  // is written back.
  GlobalApp->Options.GridSize = 0;
  GlobalApp->Options.AtMid = false;
  GlobalApp->WriteInteger("APPOPTIONS_PANEL", "PAGEINDEX", 5);
  Drive({[&](TSeqDialog& d) {
    auto& o = static_cast<TAForm_Options&>(d);
    EXPECT_EQ(o.PageControl1->currentIndex(), 5);  // the page open when it last closed
    EXPECT_EQ(o.Value("aeSCDGridSize")->value(), 1);  // the box cannot show 0
    o.tbCPUOverloadRatio->setValue(8000);
    EXPECT_EQ(o.lblOverloadRatio->text(), "Ratio = 8.00 : 1 ( total overload )");
    o.Box("cbxATMID")->setChecked(true);
    // The message box is answered and recorded by the headless services, which are installed only
    // while the action runs.
    o.QuickButton1Click();
    EXPECT_EQ((*Headless).Texts(HeadlessUiServices::TCallKind::Info),
              std::vector<std::string>{"Function disabled for Zarvo_Portable."});
    o.Value("aeMinLoopQn")->setValue(7);
    o.PageControl1->setCurrentIndex(4);
    Shoot(d, "AForm_Options.png");
    d.SetModalResult(kModalOk);
  }});
  EXPECT_TRUE(ExecOptionsDlg());
  EXPECT_EQ(GlobalApp->Options.GridSize, 1);
  EXPECT_TRUE(GlobalApp->Options.AtMid);
  EXPECT_EQ(GlobalApp->Options.CPUOverloadRatio, 8000);
  // This value is kept in the global settings, not in the Options structure, so it is read from
  // there.
  EXPECT_EQ(ReadGlobalInt("SEQX", "MINLOOPQN", 0), 7);
  EXPECT_EQ(GlobalApp->ReadInteger("APPOPTIONS_PANEL", "PAGEINDEX", 0), 4);
}

// A path list edited under "File Paths" is what the program searches at once:
// the rack's VST menu follows it without a restart.
TEST_F(MainWindowOptionsTheme, EditedPathsApplyWithoutARestart) {
  TPaths* global = GlobalPaths();
  ASSERT_NE(global, nullptr);
  const std::string gone = Home.Path + "/vst-gone";
  std::filesystem::create_directories(gone);
  global->GetList(pkVst)->push_back(gone);
  global->SaveAll();
  Drive({[&](TSeqDialog& d) {
    auto& o = static_cast<TAForm_Options&>(d);
    // The list shows one kind of path at a time, so the VST kind is chosen before the folder is
    // searched for.
    o.cbxPaths->button(pkVst)->click();
    for (int row = 0; row < o.lbPaths->count(); ++row)
      if (o.lbPaths->item(row)->text().toStdString() == gone) o.lbPaths->setCurrentRow(row);
    o.ButtonDeleteSelectedClick();
    d.SetModalResult(kModalOk);
  }});
  EXPECT_TRUE(ExecOptionsDlg());
  // Read through the pointer taken before the dialog, with no reload in between, so the dialog
  // itself must have updated the live lists.
  const std::vector<std::string>& vst = *global->GetList(pkVst);
  EXPECT_EQ(std::find(vst.begin(), vst.end(), gone), vst.end());
}

TEST_F(MainWindowOptionsTheme, PathListsSaveLoadSaveByteIdentical) {
  TPaths paths;
  paths.LoadAll();
  for (int k = 0; k < kPathKindCount; ++k) {
    paths.GetList(k)->clear();
    paths.GetList(k)->push_back(Home.Path + "System");
    // Odd kinds get two folders and even kinds one, so both list lengths make the round trip.
    if (k % 2) paths.GetList(k)->push_back(Home.Path);
  }
  paths.SaveAll();
  std::vector<std::string> first;
  // Home.Read takes a path relative to the test's home, so the leading home folder is cut from the
  // full name.
  for (int k = 0; k < kPathKindCount; ++k) first.push_back(Home.Read(TPaths::ListFileName(k).substr(Home.Path.size())));
  TPaths again;
  again.LoadAll();
  again.SaveAll();
  for (int k = 0; k < kPathKindCount; ++k) {
    // Without this, two failed reads would compare equal and pass.
    EXPECT_FALSE(first[k].empty()) << k;
    EXPECT_EQ(Home.Read(TPaths::ListFileName(k).substr(Home.Path.size())), first[k]) << k;
  }
}

TEST_F(MainWindowOptionsTheme, PicturesOpensTheImagesDialog) {
  ASSERT_NE(GlobalApp, nullptr);
  TAudioImages images;
  const std::string settings = images.SettingsFileName();
  // The settings file must start with the test's home path: it is overwritten next, and that
  // prefix is cut off further down.
  ASSERT_EQ(settings.rfind(Home.Path, 0), 0u) << settings;
  { std::ofstream(settings, std::ios::binary) << ""; }
  TPicture pic;
  pic.Width = pic.Height = 2;
  pic.Pixels.assign(4, 0xFF336699u);
  Home.Write("pic.bmp", EncodeBmp24(pic));
  Drive({[&](TSeqDialog& d) {
           // Images opens and closes inside this call, so its OK is stored although the options
           // dialog is cancelled afterwards.
           static_cast<TAForm_Options&>(d).ButtonPicturesClick();
           d.SetModalResult(kModalCancel);
         },
         [&](TSeqDialog& d) {
           auto& i = static_cast<TAForm_Images&>(d);
           i.ButtonClearClick();
           EXPECT_TRUE(i.edtFilename->text().isEmpty());
           (*Headless).QueueText(Home.Path + "pic.bmp");
           i.btnBrowseClick();
           EXPECT_EQ(i.edtFilename->text().toStdString(), Home.Path + "pic.bmp");
           i.cbxTile->setChecked(true);
           // In Qt, setChecked does not emit clicked, so the click handlers are called by hand.
           // Ticking Stretch after Tile must clear Tile.
           i.cbxTileClick();
           i.cbxStretch->setChecked(true);
           i.cbxStretchClick();
           EXPECT_FALSE(i.cbxTile->isChecked());
           EXPECT_TRUE(i.cbxStretch->isChecked());
           Shoot(d, "AForm_Images.png");
           d.SetModalResult(kModalOk);
         }});
  Window->FindAction("Options/Application Options")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Captions.size(), 2u);
  EXPECT_EQ(Captions[1], "Images");
  // Stored on OK; the file reloads and saves back to the same bytes.
  const std::string rel = settings.substr(Home.Path.size());
  // Read before the second save, which writes to the same file.
  const std::string first = Home.Read(rel);
  TAudioImages again;
  again.Load();
  EXPECT_EQ(again.FileName, Home.Path + "pic.bmp");
  EXPECT_TRUE(again.Stretch);
  EXPECT_FALSE(again.Tile);
  again.Save();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(Home.Read(rel), first);
}

}  // namespace
