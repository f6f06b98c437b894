/*
 * Drives the colour scheme dialog through its handlers and checks the global scheme after each
 * action. Picks go straight into the global colours, so the main window can show them while the
 * dialog is open; OK leaves them there and Cancel goes back to the scheme stored on disk. The
 * second test covers the conversion between scheme values and Qt colours.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QTableWidget>

#include "../../base/ProgramHome.h"
#include "app/gui/ColorsDialog.h"
#include "app/gui/MainWindow.h"
#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "ui/DeltaColors.h"
#include "ui/gui/SchemeColors.h"

namespace {

// The palette grid lists the named colours in this order, so the index is also the row. An unknown
// name gives -1, the value MarkerRow has for no marker.
int PaletteRow(const std::string& name) {
  const auto& names = NamedColors();
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i].Name) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(ColorsDialog, PickRecoloursAtOnceAndCancelRestoresTheStoredScheme) {
  TProgramHome home;
  // The stored scheme: defaults with a blue "Selection".
  TDeltaColors stored;
  // Scheme values keep red in the lowest byte and blue in the third, so 0xFF0000 is blue and
  // 0x0000FF is red.
  stored.Colors[7] = 0xFF0000;
  home.Write("System/Config/envColor.ecl", stored.SaveToBytes());
  InitPaths();
  ScopedHeadlessUi ui;
  TAAForm_Main main;
  RecreateGlobalColors();
  GlobalColors()->Colors[1] = 0x00FFFF;  // in use before the dialog: a yellow "Note"
  {
    TModalForm_Colors d;
    EXPECT_EQ(d.windowTitle(), "Environment Colors");
    // Grid rows do not follow the order of the colour fields: row 1, "Selection", is Colors[7],
    // and row 2, "Note", is Colors[1].
    ASSERT_EQ(d.FacetGrid()->rowCount(), 25);
    EXPECT_EQ(d.FacetGrid()->item(1, 0)->text(), "Selection");
    // Row 0, the default background, has no name: no marker.
    EXPECT_EQ(d.CurrentColorName(), "$00FCF7F7");
    EXPECT_EQ(d.MarkerRow(), -1);
    d.facetgridSelectCell(2);  // "Note"
    EXPECT_EQ(d.CurrentColorName(), "Yellow");
    EXPECT_EQ(d.MarkerRow(), PaletteRow("Yellow"));
    EXPECT_EQ(d.PaletteGrid()->currentRow(), PaletteRow("Yellow"));
    // A pick goes into the scheme at once and the main window repaints.
    d.facetgridSelectCell(1);  // "Selection", field 8
    const int before = main.DisplayRefreshCount;
    // Moves the grid's current cell instead of calling the handler, so the grid's signal
    // connection is tested too.
    d.PaletteGrid()->setCurrentCell(PaletteRow("Red"), 2);
    EXPECT_EQ(GlobalColors()->Colors[7], 0x0000FF);
    EXPECT_EQ(main.DisplayRefreshCount, before + 1);
    EXPECT_EQ(d.MarkerRow(), PaletteRow("Red"));
    d.CancelBtnClick();
  }
  // Cancel gives the stored colours, not those in use when the dialog opened.
  EXPECT_EQ(GlobalColors()->Colors[7], 0xFF0000);
  // The yellow was never stored, so "Note" falls back to the 0 in the file.
  EXPECT_EQ(GlobalColors()->Colors[1], 0);
  {
    TModalForm_Colors d;
    d.facetgridSelectCell(0);
    d.sg1SelectCell(PaletteRow("White"));
    EXPECT_EQ(GlobalColors()->Colors[0], 0xFFFFFF);
    d.SetDefaultsBtnClick();
    // The defaults also reach the global scheme at once, before OK.
    EXPECT_EQ(GlobalColors()->Colors[0], 0x00FCF7F7);
    d.sg1SelectCell(PaletteRow("Gray"));
    d.OkBtnClick();
  }
  EXPECT_EQ(GlobalColors()->Colors[0], 0x808080);  // OK keeps the picks
  // Both are global to the process and would otherwise carry over into later tests.
  FreeGlobalColors();
  DoneDataFolderTreeUnit();
}

TEST(ColorsDialog, SystemColoursComeFromThePalette) {
  QPalette p;
  p.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
  p.setColor(QPalette::Active, QPalette::ButtonText, QColor(4, 5, 6));
  p.setColor(QPalette::Active, QPalette::Highlight, QColor(7, 8, 9));
  const struct {
    // Values with the top bit set are looked up in the palette; the others are plain colours.
    // 0x00FCF7F7 splits into blue FC, green F7 and red F7.
    int32_t Value;
    QColor Expected;
  } cases[] = {{static_cast<int32_t>(0x8000000F), QColor(1, 2, 3)},
               {static_cast<int32_t>(0x80000012), QColor(4, 5, 6)},
               {static_cast<int32_t>(0x8000000D), QColor(7, 8, 9)},
               {0x0000FF, QColor(255, 0, 0)},
               {0x00FCF7F7, QColor(0xF7, 0xF7, 0xFC)}};
  for (const auto& c : cases) EXPECT_EQ(SchemeColorToQColor(c.Value, p), c.Expected) << std::hex << c.Value;
  EXPECT_EQ(QColorToSchemeColor(QColor(0xF7, 0xF7, 0xFC)), 0x00FCF7F7);
}
