// File filters written as description|patterns pairs reach Qt's dialogs in
// Qt's own form, so the dialog lists the files they name.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "MainWindowTestSupport.h"
#include "app/gui/QtUiServices.h"
#include "support/FileFaults.h"

namespace {

struct TFilterCase {
  const char* Given;
  const char* Shown;
};

TEST(QtFileFilter, PairsBecomeQtFiltersAndQtFiltersStay) {
  const TFilterCase cases[] = {
      {"Soundfonts|*.sf2", "Soundfonts (*.sf2)"},
      {"Vevave Vivezed Modules(*.sci)|*.sci", "Vevave Vivezed Modules (*.sci)"},
      {"Vevave Vivezed Files (*.scd)|*.scd", "Vevave Vivezed Files (*.scd)"},
      {"Pictures|*.bmp;*.png|All files|*.*", "Pictures (*.bmp *.png);;All files (*.*)"},
      {"|*.mnv", "*.mnv (*.mnv)"},
      {"Wave Files (*.wav);;MP3 Files (*.mp3)", "Wave Files (*.wav);;MP3 Files (*.mp3)"},
      {"Text Files (*.txt);;Other Files (*)", "Text Files (*.txt);;Other Files (*)"},
  };
  for (const TFilterCase& c : cases) EXPECT_EQ(QtFileFilter(c.Given).toStdString(), c.Shown) << c.Given;
}

// The save dialog proposes the name it is given in its folder, and a name
// typed without a type gets the type chosen in the list.
TEST(QtFileDialogs, SaveProposesTheGivenNameAndAddsTheChosenType) {
  filefaults::TScratchDir dir;
  const std::string proposed = dir.Path + "/take.wav";
  mainwindowtest::TModalAnswers answers;
  QString shownFolder, shownName;
  answers.Then([&](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr);
    shownFolder = dialog->directory().absolutePath();
    shownName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
    dialog->selectNameFilter("FLAC Files (*.flac)");
    emit dialog->filterSelected("FLAC Files (*.flac)");
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("mix");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
  });
  QtUiServices ui;
  std::string name = proposed;
  ASSERT_TRUE(ui.SaveFileDialog("Save As ...", "Wave Files (*.wav);;FLAC Files (*.flac)", name));
  EXPECT_EQ(shownFolder.toStdString(), std::filesystem::path(dir.Path).lexically_normal().string());
  EXPECT_EQ(shownName.toStdString(), "take.wav");
  EXPECT_EQ(name, dir.Path + "/mix.flac");
}

}  // namespace
