// File filters written as description|patterns pairs reach Qt's dialogs in
// Qt's own form, so the dialog lists the files they name.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "app/gui/QtUiServices.h"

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

}  // namespace
