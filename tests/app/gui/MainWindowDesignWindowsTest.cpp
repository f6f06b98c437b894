// The design card's own menu items in the rack window open the designer's
// windows: the structure window ("Vevave Vivezed") and the card's panel
// window ("Show Plugin Panel"), each refused while the other is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>

#include "MainWindowTestSupport.h"
#include "base/DataFolderTree.h"
#include "base/Paths.h"
#include "base/MidiStatus.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/DesignFile.h"
#include "designer/ModuleCodes.h"
#include "designer/SPFader.h"
#include "designer/gui/PanelWindow.h"
#include "designer/gui/ProcessorBlock.h"
#include "designer/gui/StructureEditor.h"
#include "designer/gui/StructureWindow.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "plugin/PluginScan.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"

namespace design_windows_test {

// The headless answers, keeping where each save dialog started.
class TStartsUi : public HeadlessUiServices {
 public:
  std::vector<std::string> Starts;
  bool SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    Starts.push_back(fileName);
    return HeadlessUiServices::SaveFileDialog(title, filter, fileName);
  }
};

class MainWindowDesignWindows : public mainwindowtest::TMainWindowTestOf<TStartsUi> {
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
  SetPluginProbeTimeout(60000);  // the export is tested at once, by the same slow load
  structure->miSavePlugin->trigger();
  SetPluginProbeTimeout(0);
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
  // A design with no caption of its own plays under its file's name.
  EXPECT_EQ(card->GetDisplayName(), "tone");
  EXPECT_EQ(synth->SlotAt(before).Caption, "tone 1");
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

namespace {

QAction* FindText(QMenu* menu, const QString& text) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
    if (QAction* in = FindText(a->menu(), text)) return in;
  }
  return nullptr;
}

void SendTo(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
  QApplication::sendEvent(w, &e);
}

QPoint PortMiddle(TSignalProcessorControl& b, bool input, int index) {
  for (const TSPPortHit& r : b.PortRects())
    if (r.IsInput == input && r.Index == index) return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  ADD_FAILURE() << "no such port";
  return {};
}

}  // namespace

// A design built with the mouse in the structure window of a "New Plugin"
// card (palette, then wires dragged port to port), exported as a .so: the
// rack's VST menu lists it and the card it makes plays a note at the device.
TEST_F(MainWindowDesignWindows, ADesignBuiltWithTheMouseIsExportedListedAndPlays) {
  const std::string folder = Home.Path + "Plugins";
  std::filesystem::create_directories(folder);
  ASSERT_NE(GlobalPaths(), nullptr);
  GlobalPaths()->AddExistingFolder(pkVst, folder);
  RegisterDesignerModules();
  TSynth* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  synth->AutoCreateTracks = false;
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  emit rack->pmSynths->aboutToShow();
  QAction* newPlugin = rack->pmSynths->findChild<QAction*>("miNewPlugin");
  ASSERT_TRUE(newPlugin && newPlugin->isEnabled());
  const int32_t cards = synth->CardCount();
  newPlugin->trigger();  // the rack menu's "New Plugin"
  ASSERT_EQ(synth->CardCount(), cards + 1);
  const int32_t id = synth->SlotAt(synth->CardCount() - 1).Id;
  auto* builder = dynamic_cast<TPBPlugin*>(synth->CardObject(id));
  ASSERT_NE(builder, nullptr);
  rack->PrepareCardMenu(id);
  CardItem(*rack, "Vevave Vivezed")->trigger();
  QApplication::processEvents();
  TAForm_SPStructureDlgBase* structure = StructureWindowOf(builder->Master());
  ASSERT_NE(structure, nullptr);
  structure->resize(900, 600);
  structure->show();
  TSPStructureEditor& editor = *structure->Editor;
  TSPList& list = *builder->Master().List();
  auto add = [&](const QString& entry, QPoint at) -> TSPBase* {
    editor.CanvasPress(Qt::RightButton, at, at);
    editor.CanvasRelease();
    QAction* a = FindText(editor.LastPopup, entry);
    EXPECT_NE(a, nullptr) << entry.toStdString();
    const int before = list.ProcessorCount();
    if (a) a->trigger();
    editor.LastPopup->close();
    return list.ProcessorCount() > before ? list.Processor(list.ProcessorCount() - 1) : nullptr;
  };
  TSPBase* pitch = add("Note Pitch", QPoint(40, 100));
  TSPBase* sine = add("Sine", QPoint(200, 100));
  TSPBase* voices = add("Voice Combiner", QPoint(360, 100));
  TSPBase* out = add("Plugin Output", QPoint(540, 100));
  ASSERT_TRUE(pitch && sine && voices && out);
  auto wire = [&](TSPBase* from, TSPBase* to, int input) {
    TSignalProcessorControl& a = *editor.BlockOf(from);
    TSignalProcessorControl& b = *editor.BlockOf(to);
    const QPoint start = PortMiddle(a, false, 0);
    const QPoint target = a.mapFromParent(b.mapToParent(PortMiddle(b, true, input)));
    SendTo(&a, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SendTo(&a, QEvent::MouseMove, target, Qt::LeftButton);
    SendTo(&a, QEvent::MouseButtonRelease, target, Qt::NoButton);
    EXPECT_GT(to->Input(input).ConnectionCount(), 0) << from->Caption << " to " << to->Caption << ":" << input;
  };
  wire(pitch, sine, 0);
  wire(sine, voices, 0);
  wire(voices, out, 0);
  wire(voices, out, 1);
  mainwindowtest::Screenshot(*structure, "designer-by-mouse.png");

  const std::string so = folder + "/mouse.so";
  QtUi.QueueText(so);
  SetPluginProbeTimeout(60000);  // the export is tested at once, by the same slow load
  structure->miSavePlugin->trigger();
  SetPluginProbeTimeout(0);
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Error), std::vector<std::string>{});
  ASSERT_TRUE(std::filesystem::is_regular_file(so));
  structure->close();
  QApplication::processEvents();

  emit rack->pmSynths->aboutToShow();
  QMenu* vst = rack->pmSynths->findChild<QMenu*>("miVST");
  ASSERT_NE(vst, nullptr);
  QAction* item = FindText(vst, "mouse");
  ASSERT_NE(item, nullptr) << "the exported design is not in the VST menu";
  const int before = synth->CardCount();
  SetPluginProbeTimeout(60000);  // the checking build's plug-in core is large and loads slowly on a busy machine
  item->trigger();
  SetPluginProbeTimeout(0);
  ASSERT_EQ(synth->CardCount(), before + 1);
  const int32_t exported = synth->SlotAt(before).Id;
  TDSPPLuginX* card = synth->CardObject(exported);
  ASSERT_NE(card, nullptr);
  synth->DisconnectCards(id, 0, synth->MasterSlot->Id, 0, 0);  // only the exported card may sound
  {
    TAudioLockGuard lock;
    synth->ConnectCards(exported, 0, synth->MasterSlot->Id, 0, 0, false);
  }
  const double quiet = mainwindowtest::PumpedRmsDb(200);
  TSynthCardEventData on;
  on.Status = midi::kNoteOn;
  on.Data1 = 69;
  on.Data2 = 100;
  card->MidiIn(on);
  EXPECT_LT(quiet, -90.0);
  EXPECT_GT(mainwindowtest::PumpedRmsDb(400), -40.0);
}

}  // namespace design_windows_test

namespace design_windows_test {

// "Save Plugin / Export To VST" of a design never saved starts in the program
// folder's plug-in folder, then in the folder a design was last saved to.
TEST_F(MainWindowDesignWindows, SavingADesignStartsInThePluginFolderThenInTheLastOneUsed) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(OpenDesign("knob.scd"));
  Rack->PrepareCardMenu(Id);
  CardItem(*Rack, "Vevave Vivezed")->trigger();
  QApplication::processEvents();
  TAForm_SPStructureDlgBase* structure = StructureWindowOf(Card->Master());
  ASSERT_NE(structure, nullptr);
  const fs::path designs = fs::path(Home.Path + "My Designs").lexically_normal();
  fs::create_directories(designs);
  auto folderOf = [](const std::string& start) { return fs::path(start).parent_path().lexically_normal(); };

  Card->Master().FileName.clear();  // a design never saved
  QtUi.QueueText((designs / "knob2.scd").string());
  structure->miSavePlugin->trigger();
  ASSERT_EQ(QtUi.Starts.size(), 1u);
  EXPECT_EQ(folderOf(QtUi.Starts[0]), fs::path(DataFolders().PluginsFolder).lexically_normal()) << QtUi.Starts[0];
  ASSERT_TRUE(fs::exists(designs / "knob2.scd"));

  Card->Master().FileName.clear();
  QtUi.QueueText("");
  structure->miSavePlugin->trigger();
  ASSERT_EQ(QtUi.Starts.size(), 2u);
  EXPECT_EQ(folderOf(QtUi.Starts[1]), designs) << QtUi.Starts[1];
  structure->close();
  QApplication::processEvents();
}

}  // namespace design_windows_test
