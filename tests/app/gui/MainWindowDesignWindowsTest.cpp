// The design card's own menu items in the rack window open the designer's
// windows: the structure window ("Vevave Vivezed") and the card's panel
// window ("Show Plugin Panel"), each refused while the other is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <fstream>

#include "MainWindowTestSupport.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/DesignFile.h"
#include "designer/ModuleCodes.h"
#include "designer/SPFader.h"
#include "designer/gui/PanelWindow.h"
#include "designer/gui/StructureEditor.h"
#include "designer/gui/StructureWindow.h"
#include "designer/modules/DesignerModules.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"

namespace design_windows_test {

class MainWindowDesignWindows : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {
 protected:
  // A design of a knob into the output, written to the file and opened as
  // the program opens a design: the rack makes its card; the rack window shows.
  void OpenDesign(const std::string& name) {
    RegisterDesignerModules();
    const std::string designFile = Home.Path + name;
    {
      TSPList design;
      design.SetTopLevel(true);
      TSPBase* out = design.AddNewProcessor(mcOutputChannelSum, 300, 40);
      auto* knob = static_cast<TSPFader*>(design.AddNewProcessor(mcFader, 40, 40));
      knob->MakeKnob();
      out->ConnectInput(0, 0, knob);
      TMemoryStream bytes;
      WriteDesignFile(bytes, design);
      std::ofstream(designFile, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.GetSize()));
    }
    Window->OpenFileByExtension(designFile);
    Synth = dynamic_cast<TSynth*>(Seq->Synth);
    ASSERT_NE(Synth, nullptr);
    for (int32_t i = 0; i < Synth->CardCount() && !Card; ++i)
      if ((Card = dynamic_cast<TPBPlugin*>(Synth->SlotAt(i).Card()))) Id = Synth->SlotAt(i).Id;
    ASSERT_NE(Card, nullptr);
    Trigger("View/Synth");
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* r = qobject_cast<TAForm_Synth*>(w); r && r->isVisible()) Rack = r;
    ASSERT_NE(Rack, nullptr);
  }
  TSynth* Synth = nullptr;
  TPBPlugin* Card = nullptr;
  int32_t Id = -1;
  TAForm_Synth* Rack = nullptr;
};

QAction* CardItem(TAForm_Synth& rack, const QString& text) {
  for (QAction* a : rack.pmSynthCards->actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST_F(MainWindowDesignWindows, TheCardMenuOpensTheStructureWindowAndThePanel) {
  ASSERT_NO_FATAL_FAILURE(OpenDesign("knob.scd"));
  TPBPlugin* card = Card;
  const int32_t id = Id;
  TAForm_Synth* rack = Rack;

  rack->PrepareCardMenu(id);
  ASSERT_NE(CardItem(*rack, "Vevave Vivezed"), nullptr);
  CardItem(*rack, "Vevave Vivezed")->trigger();
  QApplication::processEvents();
  TAForm_SPStructureDlgBase* structure = StructureWindowOf(card->Master());
  ASSERT_NE(structure, nullptr);
  EXPECT_TRUE(structure->isVisible());
  EXPECT_EQ(structure->Editor->BlockCount(), 2);
  mainwindowtest::Screenshot(*structure, "design-structure-window.png");
  rack->PrepareCardMenu(id);
  CardItem(*rack, "Show Plugin Panel")->trigger();
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Info).back(),
            "Not while plugin builder is open! Use the view panel function in the plugin builder instead.");
  structure->close();
  QApplication::processEvents();

  rack->PrepareCardMenu(id);
  CardItem(*rack, "Show Plugin Panel")->trigger();
  QApplication::processEvents();
  TAForm_SPPanelDlg* panel = PanelWindowOf(card->Master());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(panel->btnStructure->isVisibleTo(panel));
  mainwindowtest::Screenshot(*panel, "design-panel-window.png");
  rack->PrepareCardMenu(id);
  CardItem(*rack, "Vevave Vivezed")->trigger();
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Info).back(), "Not while panel is open . Close the panel first ...");
  panel->close();
}

TEST_F(MainWindowDesignWindows, TheCardMenuLinksTheDesignAndItsPanelClearsProgramsAndActivatesTheCard) {
  ASSERT_NO_FATAL_FAILURE(OpenDesign("linked.scd"));
  TPBPlugin* card = Card;
  const int32_t id = Id;
  TAForm_Synth* rack = Rack;
  TSynth* synth = Synth;
  EXPECT_EQ(card->DisplayName, "linked");

  // "Save Plugin In Song": ticked while the design is in the song; leaving asks for a file.
  rack->PrepareCardMenu(id);
  QAction* linked = CardItem(*rack, "Save Plugin In Song");
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->isVisible() && linked->isChecked());
  QtUi.QueueText("");
  linked->trigger();
  EXPECT_TRUE(card->SaveInSong);
  const std::string chosen = Home.Path + "unlinked.scd";
  QtUi.QueueText(chosen);
  rack->PrepareCardMenu(id);
  linked->trigger();
  EXPECT_FALSE(card->SaveInSong);
  EXPECT_EQ(card->Master().FileName, chosen);
  rack->PrepareCardMenu(id);
  EXPECT_FALSE(linked->isChecked());
  CardItem(*rack, "Whats this?")->trigger();
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Info).back().rfind("Vevave vivezed files can be stored", 0), 0u);

  // The panel's "Clear Plugin Programs" and its coming forward.
  card->SetProgramName(1, "Second");
  rack->PrepareCardMenu(id);
  CardItem(*rack, "Show Plugin Panel")->trigger();
  QApplication::processEvents();
  TAForm_SPPanelDlg* panel = PanelWindowOf(card->Master());
  ASSERT_NE(panel, nullptr);
  auto* clear = panel->findChild<QAction*>("ClearPluginPrograms1");
  ASSERT_NE(clear, nullptr);
  QtUi.QueueYesNo(true);
  clear->trigger();
  EXPECT_EQ(card->GetProgramName(0), "Default");
  EXPECT_EQ(card->GetProgramName(1), "");
  // The master active first (the keys go to instruments only, and the design is one).
  EXPECT_EQ(card->GetCategory(), kCategoryInstrument);
  synth->SetActiveInstrumentsOnly(false);
  synth->SetActiveCard(-1);
  synth->SetActiveInstrumentsOnly(true);
  ASSERT_NE(synth->ActiveCardId, id);
  // What the panel runs when it comes forward.
  ASSERT_TRUE(bool(panel->Card.Activate));
  panel->Card.Activate();
  QApplication::processEvents();
  EXPECT_EQ(synth->ActiveCardId, id);
  panel->close();
}

}  // namespace design_windows_test
