// The design card's own menu items in the rack window open the designer's
// windows: the structure window ("Vevave Vivezed") and the card's panel
// window ("Show Plugin Panel"), each refused while the other is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <filesystem>
#include <fstream>

#include "MainWindowTestSupport.h"
#include "base/Paths.h"
#include "base/MidiStatus.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/DesignFile.h"
#include "designer/ModuleCodes.h"
#include "designer/SPFader.h"
#include "designer/gui/PanelWindow.h"
#include "designer/gui/StructureEditor.h"
#include "designer/gui/StructureWindow.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "plugin/PluginScan.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"

namespace design_windows_test {

class MainWindowDesignWindows : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {
 protected:
  // A design of a knob into the output (or, playing, note pitch into a sine
  // over the voices), written to the file and opened as the program opens a
  // design: the rack makes its card; the rack window shows.
  void OpenDesign(const std::string& name, bool playing = false) {
    RegisterDesignerModules();
    const std::string designFile = Home.Path + name;
    {
      TSPList design;
      design.SetTopLevel(true);
      TSPBase* out = design.AddNewProcessor(mcOutputChannelSum, 300, 40);
      if (playing) {
        TSPBase* sine = design.AddNewProcessor(mcSineOscillator, 120, 40);
        TSPBase* voices = design.AddNewProcessor(TSPVoiceCombiner::kModule.Code, 200, 40);
        sine->ConnectInput(0, 0, design.AddNewProcessor(mcNotePitch, 40, 40));
        voices->ConnectInput(0, 0, sine);
        out->ConnectInput(0, 0, voices);
        out->ConnectInput(1, 0, voices);
      } else {
        auto* knob = static_cast<TSPFader*>(design.AddNewProcessor(mcFader, 40, 40));
        knob->MakeKnob();
        out->ConnectInput(0, 0, knob);
      }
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


// "Save Plugin / Export To VST" in the structure window writes a .so into the
// plug-in folder; the rack's VST menu lists it when next opened, and the card
// it makes plays the design.
TEST_F(MainWindowDesignWindows, AnExportedDesignIsListedByTheRackAndPlays) {
  const std::string folder = Home.Path + "Plugins";
  std::filesystem::create_directories(folder);
  ASSERT_NE(GlobalPaths(), nullptr);
  GlobalPaths()->AddExistingFolder(pkVst, folder);
  ASSERT_NO_FATAL_FAILURE(OpenDesign("tone.scd", true));
  TAForm_Synth* rack = Rack;
  TSynth* synth = Synth;
  auto vstItem = [&]() -> QAction* {
    emit rack->pmSynths->aboutToShow();
    QMenu* vst = rack->pmSynths->findChild<QMenu*>("miVST");
    if (!vst || !vst->menuAction()->isVisible()) return nullptr;
    for (QAction* a : vst->actions())
      if (a->text() == "tone") return a;
    return nullptr;
  };
  EXPECT_EQ(vstItem(), nullptr);

  rack->PrepareCardMenu(Id);
  CardItem(*rack, "Vevave Vivezed")->trigger();
  QApplication::processEvents();
  TAForm_SPStructureDlgBase* structure = StructureWindowOf(Card->Master());
  ASSERT_NE(structure, nullptr);
  const std::string so = folder + "/tone.so";
  QtUi.QueueText(so);
  structure->miSavePlugin->trigger();
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Error), std::vector<std::string>{});
  ASSERT_TRUE(std::filesystem::is_regular_file(so));
  structure->close();
  QApplication::processEvents();

  QAction* item = vstItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->statusTip().toStdString(), so);
  synth->AutoCreateTracks = false;
  const int before = synth->CardCount();
  SetPluginProbeTimeout(60000);  // the checking build's plug-in core is large and loads slowly on a busy machine
  item->trigger();
  SetPluginProbeTimeout(0);
  ASSERT_EQ(synth->CardCount(), before + 1);
  const int32_t id = synth->SlotAt(before).Id;
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetCategory(), kCategoryInstrument);
  {
    TAudioLockGuard lock;
    synth->ConnectCards(id, 0, synth->MasterSlot->Id, 0, 0, false);
  }
  // The builder card is not wired: only the exported one can sound.
  const double quiet = mainwindowtest::PumpedRmsDb(200);
  TSynthCardEventData on;
  on.Status = midi::kNoteOn;
  on.Data1 = 69;
  on.Data2 = 100;
  card->MidiIn(on);
  const double playing = mainwindowtest::PumpedRmsDb(400);
  EXPECT_LT(quiet, -90.0);
  EXPECT_GT(playing, -40.0);
}

}  // namespace design_windows_test
