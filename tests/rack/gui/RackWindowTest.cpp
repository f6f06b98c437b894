// The rack window offscreen on a real rack: panel layout and drawing, wiring
// and moving by mouse events on the view, the wire-gain bar and wire menu, the
// card menu's items per card, the catalogue, deleting and clearing, the lock
// holds of a repaint while a real audio thread renders 64 cards.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <atomic>
#include <map>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/GlobalSettings.h"
#include "rack/SynthTestSupport.h"
#include "rack/gui/CardParamWindow.h"
#include "rack/gui/RackView.h"
#include "rack/gui/RackWindow.h"
#include "cards/hosts/DesignHostCard.h"
#include "plugin/PluginScan.h"
#include "base/Paths.h"
#include "sequencer/SeqTestSupport.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "support/DesignFiles.h"
#include "support/FileFaults.h"
#include "support/WaitFor.h"
#include "ui/CardColors.h"
#include "ui/gui/GraphicsX.h"

namespace {

constexpr const char* kPortlessId = "PORTLESSCARD.DLL";

class TPortlessCard : public TDSPPLuginX {
 public:
  TPortlessCard() {
    DisplayName = "P";
    Category = kCategoryEffect;
    AudioInputCount = AudioOutputCount = MidiInputCount = MidiOutputCount = 0;
    BuildPorts();
    MidiInputs.clear();
    MidiOutputs.clear();
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
};

constexpr const char* kMidiOnlyId = "MIDIONLYCARD.DLL";

// A card of its own kind with MIDI ports only: drawn in the MIDI colours.
class TMidiOnlyCard : public TDSPPLuginX {
 public:
  TMidiOnlyCard() {
    DisplayName = "Arp";
    Category = kCategoryOther;
    AudioInputCount = AudioOutputCount = 0;
    BuildPorts();
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
};

// Sets the window hooks for one test and puts the old ones back.
class TScopedHooks {
 public:
  TScopedHooks() : Saved_(RackWindowHooks()) {}
  ~TScopedHooks() { RackWindowHooks() = Saved_; }

 private:
  TRackWindowHooks Saved_;
};

QAction* ActionNamed(QMenu* menu, const char* name) {
  for (QAction* a : menu->actions())
    if (a->objectName() == name) return a;
  return nullptr;
}

QAction* ActionCaptioned(QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions()) {
    if (a->text() == caption) return a;
    if (a->menu())
      if (QAction* found = ActionCaptioned(a->menu(), caption)) return found;
  }
  return nullptr;
}

class RackWindowTest : public RackTest {
 protected:
  static void SetUpTestSuite() {
    RackTest::SetUpTestSuite();
    RegisterRackCard(kPortlessId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TPortlessCard>();
    });
    RegisterRackCard(kMidiOnlyId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TMidiOnlyCard>();
    });
    RegisterRackCard(kCommandCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TCommandCard>();
    });
  }
  void SetUp() override {
    RackTest::SetUp();
    SetCardColorDefaults();
    Window = std::make_unique<TAForm_Synth>(*Rack);
    Window->resize(738, 499);
  }
  void TearDown() override {
    Window.reset();
    RackTest::TearDown();
    DeliverPostsToGui();
  }
  TRackView& View() { return *Window->View(); }
  const TSynthCardPanel& Panel(int32_t id) {
    View().Refresh();
    const TSynthCardPanel* p = View().PanelOfCard(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
  }
  void Place(int32_t id, int left, int top) {
    Rack->SlotById(id)->PanelLeft = left;
    Rack->SlotById(id)->PanelTop = top;
    View().Refresh();
  }
  // A mouse event straight to the view, in view coordinates.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(View().mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QApplication::sendEvent(&View(), &e);
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, (from + to) / 2);
    Mouse(QEvent::MouseMove, to);
    Mouse(QEvent::MouseButtonRelease, to);
  }
  QPoint OutputPort(int32_t id, int index = 0) {
    const TSynthCardPanel& p = Panel(id);
    for (const TPanelPort& port : p.Ports)
      if (!port.IsInput && port.Index == index && port.Family == 0)
        return QPoint(p.Left + port.Rect.left() + 3, p.Top + port.Rect.top() + 3);
    ADD_FAILURE() << "no output " << index;
    return {};
  }
  QPoint InputPort(int32_t id, int index = 0) {
    const TSynthCardPanel& p = Panel(id);
    for (const TPanelPort& port : p.Ports)
      if (port.IsInput && port.Index == index && port.Family == 0)
        return QPoint(p.Left + port.Rect.left() + 3, p.Top + port.Rect.top() + 3);
    ADD_FAILURE() << "no input " << index;
    return {};
  }
  bool Wired(int32_t from, int32_t to, int toPort = 0) {
    return Rack->CardObject(from)->HasOutputWire(0, toPort, false, Rack->CardObject(to)->RackId);
  }
  // The rack painted into an image of size at a device pixel ratio.
  QImage Paint(QSize size, qreal ratio) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    View().PaintArea(p, QRect(QPoint(0, 0), size));
    return image;
  }
  static QColor Pixel(const QImage& image, int x, int y) {
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * r + r / 2), static_cast<int>(y * r + r / 2));
  }

  std::unique_ptr<TAForm_Synth> Window;
};

TEST_F(RackWindowTest, PanelLayoutInMultiplesOfFour) {
  const int32_t none = Add(kPortlessId), pass = Add(kPassCardId);
  const TSynthCardPanel& p = Panel(none);
  const int lh = p.LineHeight;
  EXPECT_EQ(p.Width, 48) << "45 raised to a multiple of 4";
  EXPECT_EQ(p.Height, (lh + 25 + 3) / 4 * 4);
  EXPECT_TRUE(p.Ports.empty());
  const TSynthCardPanel& q = Panel(pass);
  EXPECT_EQ(q.Width % 4, 0);
  EXPECT_EQ(q.Height % 4, 0);
  // Inputs on the left edge, outputs on the right, 12 apart, below the title.
  ASSERT_GE(q.Ports.size(), 3u);
  EXPECT_TRUE(q.Ports[0].IsInput);
  EXPECT_EQ(q.Ports[0].Rect, QRect(0, lh + 7, 7, 7));
  const TPanelPort* out1 = nullptr;
  for (const TPanelPort& port : q.Ports)
    if (!port.IsInput && port.Index == 1 && port.Family == 0) out1 = &port;
  ASSERT_NE(out1, nullptr);
  EXPECT_EQ(out1->Rect, QRect(q.Width - 7, lh + 7 + 12, 7, 7));
  // The edge of a port square is not on the port; its inside is.
  const QRect r = q.Ports[0].Rect;
  EXPECT_EQ(q.HitPort(r.left(), r.top() + 3), nullptr);
  EXPECT_EQ(q.HitPort(r.left() + 3, r.top()), nullptr);
  EXPECT_EQ(q.HitPort(r.left() + 7, r.top() + 3), nullptr);
  EXPECT_EQ(q.HitPort(r.left() + 3, r.top() + 3), &q.Ports[0]);
}

TEST_F(RackWindowTest, DragFromAnOutputToAnInputConnects) {
  const int32_t sine = Add(kSineCardId), pass = Add(kPassCardId);
  Place(sine, 20, 20);
  Place(pass, 200, 20);
  Drag(OutputPort(sine), InputPort(pass));
  EXPECT_TRUE(Wired(sine, pass));
  EXPECT_FALSE(View().Dragging());
  EXPECT_EQ(View().Snapshot().Wires.size(), 1u);
  // Output onto another card's output: refused with the message, no wire.
  const int32_t sine2 = Add(kSineCardId);
  Place(sine2, 20, 150);
  Ui->Clear();
  Drag(OutputPort(sine2), OutputPort(pass));
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"Cannot connect an output to an output."});
  EXPECT_FALSE(Rack->CardObject(sine2)->HasOutputWire(0, 0, false, Rack->CardObject(pass)->RackId));
  // A drop on the same card does nothing.
  Ui->Clear();
  const QPoint self = OutputPort(pass);
  Drag(self, InputPort(pass));
  EXPECT_TRUE(Ui->Calls().empty());
  EXPECT_EQ(View().Snapshot().Wires.size(), 1u);
}

TEST_F(RackWindowTest, InputPortDragMovesThePanelAndTheTopLeftStops) {
  const int32_t sine = Add(kSineCardId);
  Place(sine, 100, 100);
  const QPoint in = InputPort(sine);
  // A press on an input port starts no wire: the panel moves, in steps of 4.
  Drag(in, in + QPoint(31, 17));
  EXPECT_EQ(Rack->SlotById(sine)->PanelLeft, 128);
  EXPECT_EQ(Rack->SlotById(sine)->PanelTop, 116);
  EXPECT_TRUE(View().Snapshot().Wires.empty());
  // Towards the top left it stops at the origin.
  const QPoint body(Panel(sine).Left + 20, Panel(sine).Top + 4);
  Mouse(QEvent::MouseButtonPress, body);
  Mouse(QEvent::MouseMove, QPoint(1, 1));
  Mouse(QEvent::MouseButtonRelease, QPoint(1, 1));
  EXPECT_EQ(Rack->SlotById(sine)->PanelLeft, 0);
  EXPECT_EQ(Rack->SlotById(sine)->PanelTop, 0);
  // A left click without a wire drag makes the card active.
  EXPECT_EQ(Rack->ActiveCardId, sine);
}

TEST_F(RackWindowTest, BarsSetVolumeAndPanFromTheMouse) {
  const int32_t sine = Add(kSineCardId);
  Place(sine, 40, 40);
  const TSynthCardPanel p = Panel(sine);
  Mouse(QEvent::MouseButtonPress, QPoint(p.Left + p.Width / 4, p.Top + p.Height - 4));
  Mouse(QEvent::MouseButtonRelease, QPoint(p.Left + p.Width / 4, p.Top + p.Height - 4));
  EXPECT_NEAR(Rack->CardObject(sine)->GetParamNormalized(1), 0.25, 1.0 / p.Width);
  EXPECT_TRUE(View().LastHint().startsWith("Pan - "));
  Mouse(QEvent::MouseButtonPress, QPoint(p.Left + p.Width / 2, p.Top + p.Height - 12));
  Mouse(QEvent::MouseMove, QPoint(p.Left + p.Width, p.Top + p.Height - 12));
  Mouse(QEvent::MouseButtonRelease, QPoint(p.Left + p.Width, p.Top + p.Height - 12));
  EXPECT_FLOAT_EQ(Rack->CardObject(sine)->GetParamNormalized(0), 1.0f);
  EXPECT_TRUE(View().LastHint().startsWith("Volume - "));
}

TEST_F(RackWindowTest, WireClickShowsTheGainBarAndTheWireMenuDeletes) {
  const int32_t sine = Add(kSineCardId);
  Place(sine, 20, 20);
  Place(MasterId(), 300, 220);
  Wire(sine, MasterId());
  View().Refresh();
  ASSERT_EQ(View().Snapshot().Wires.size(), 1u);
  const TRackWire w = View().Snapshot().Wires[0];
  // The arrowhead's centre finds its wire; so does a point on the line (its run
  // between the level ends at the ports) and one on a level end.
  const QPoint arrow = (w.Arrow[0] + w.Arrow[1] + w.Arrow[2]) / 3;
  EXPECT_EQ(View().WireAt(arrow.x(), arrow.y()).ToId, MasterId());
  EXPECT_EQ(View().WireAt(w.End.x() - 4, w.End.y()).ToId, MasterId());
  ASSERT_EQ(w.PathCount, 4);  // the master is right of the card: out, across, in
  const QPoint quarter = w.Path[1] + (w.Path[2] - w.Path[1]) / 4;
  EXPECT_TRUE(View().WireAt(quarter.x(), quarter.y()).Valid());
  EXPECT_FALSE(View().WireAt(quarter.x() + 40, quarter.y() - 40).Valid());
  // A click on the wire shows the bar at unity; position 0 is gain 2, 254 silence.
  Mouse(QEvent::MouseButtonPress, quarter);
  Mouse(QEvent::MouseButtonRelease, quarter);
  ASSERT_TRUE(View().WireGainBar()->isVisibleTo(&View()));
  EXPECT_EQ(View().WireGainBar()->value(), 127);
  TCardWire* in = Rack->CardObject(MasterId())->FindInputWire(0, 0, false, Rack->CardObject(sine)->RackId);
  ASSERT_NE(in, nullptr);
  // Showing the bar on a gain between its steps leaves the gain alone.
  in->Gain = 1.3;
  View().ShowWireGain(w, quarter.x(), quarter.y());
  EXPECT_EQ(View().WireGainBar()->value(), 89);
  EXPECT_DOUBLE_EQ(in->Gain, 1.3);
  View().WireGainBar()->setValue(0);
  EXPECT_DOUBLE_EQ(in->Gain, 2.0);
  EXPECT_DOUBLE_EQ(Rack->CardObject(sine)->FindOutputWire(0, 0, false, Rack->CardObject(MasterId())->RackId)->Gain, 2.0);
  // A click elsewhere hides it; "Delete Connection" at the wire removes it.
  Mouse(QEvent::MouseButtonPress, QPoint(5, 400));
  Mouse(QEvent::MouseButtonRelease, QPoint(5, 400));
  EXPECT_FALSE(View().WireGainBar()->isVisibleTo(&View()));
  EXPECT_FALSE(Window->DeleteConnectionAt(QPoint(5, 400)));
  EXPECT_TRUE(Window->DeleteConnectionAt(arrow));
  EXPECT_FALSE(Wired(sine, MasterId()));
  EXPECT_TRUE(View().Snapshot().Wires.empty());
}

TEST_F(RackWindowTest, CardMenuItemsPerCard) {
  const int32_t sine = Add(kSineCardId);
  struct TRow {
    int32_t Id;
    bool Master;
  };
  for (const TRow& r : {TRow{MasterId(), true}, TRow{sine, false}}) {
    Window->PrepareCardMenu(r.Id);
    SCOPED_TRACE(r.Master);
    EXPECT_EQ(ActionNamed(Window->pmSynthCards, "miOscilloscope1")->isVisible(), r.Master);
    EXPECT_EQ(ActionNamed(Window->pmSynthCards, "miStreamToDisk1")->isVisible(), r.Master);
    EXPECT_EQ(ActionNamed(Window->pmSynthCards, "miDeleteSynthCard")->isEnabled(), !r.Master);
    EXPECT_FALSE(ActionNamed(Window->pmSynthCards, "miLinkedSCD")->isVisible());
    QAction* pc = ActionNamed(Window->pmSynthCards, "miProgramChangeToPresets");
    EXPECT_FALSE(pc->isVisible());  // only sampler and VST cards have the switch
    EXPECT_FALSE(pc->isEnabled());
    EXPECT_FALSE(pc->isCheckable());
  }
  // Mute ticks and crosses; the menu's tag is the card.
  Window->PrepareCardMenu(sine);
  EXPECT_EQ(Window->MenuCardId(), sine);
  ActionNamed(Window->pmSynthCards, "miMute")->trigger();
  EXPECT_FALSE(Rack->CardObject(sine)->Active);
  Window->PrepareCardMenu(sine);
  EXPECT_TRUE(ActionNamed(Window->pmSynthCards, "miMute")->isChecked());
  // "Random Pan" draws from the window's own generator: one seed, one pan.
  Window->SetRandomSeed(7);
  Window->RandomPan(sine);
  const float first = Rack->CardObject(sine)->GetParamNormalized(1);
  Window->SetRandomSeed(7);
  Window->RandomPan(sine);
  EXPECT_FLOAT_EQ(Rack->CardObject(sine)->GetParamNormalized(1), first);
  Window->CenterPan(sine);
  EXPECT_FLOAT_EQ(Rack->CardObject(sine)->GetParamNormalized(1), 0.5f);
}

TEST_F(RackWindowTest, CatalogueAddsEveryCaptionAndDropsAmpersands) {
  ASSERT_FALSE(RackCatalogue().empty());
  for (const TCatalogueEntry& e : RackCatalogue()) EXPECT_EQ(CatalogueModuleId(e.Caption), e.ModuleId) << e.Caption;
  const std::string caption = RackCatalogue().front().Caption;
  const int before = Rack->CardCount();
  EXPECT_TRUE(Window->AddCatalogueCard("&" + caption));
  ASSERT_EQ(Rack->CardCount(), before + 1);
  EXPECT_EQ(Rack->SlotAt(before).ModuleName, RackCatalogue().front().ModuleId);
  EXPECT_FALSE(Window->AddCatalogueCard("No such card"));
  EXPECT_EQ(Rack->CardCount(), before + 1);
  // Every catalogue entry is an item of the view menu.
  EXPECT_NE(ActionCaptioned(Window->pmSynths, QString::fromStdString(caption).replace("&", "&&")), nullptr);
}

// Cards added one after another from the same place never cover each other.
TEST_F(RackWindowTest, NewCardsAreNotDroppedOnTopOfOthers) {
  const std::string caption = RackCatalogue().front().Caption;
  const int before = Rack->CardCount();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Window->AddCatalogueCard(caption));
  ASSERT_EQ(Rack->CardCount(), before + 4);
  Window->View()->UpdatePanels();
  auto bounds = [&](int i) {
    const TSynthCardSlot& slot = Rack->SlotAt(i);
    const TSynthCardPanel* p = Window->View()->PanelOfCard(slot.Id);
    return QRect(slot.PanelLeft, slot.PanelTop, p ? p->Width : 62, p ? p->Height : 38);
  };
  for (int i = 0; i < Rack->CardCount(); ++i)
    for (int j = i + 1; j < Rack->CardCount(); ++j)
      EXPECT_FALSE(bounds(i).intersects(bounds(j))) << "cards " << i << " and " << j << " overlap";
}

// "New Plugin" makes a builder card with an empty design, through the catalogue's handler.
TEST_F(RackWindowTest, NewPluginMakesABuilderCard) {
  QAction* item = ActionNamed(Window->pmSynths, "miNewPlugin");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isVisible());
  const int before = Rack->CardCount();
  item->trigger();
  ASSERT_EQ(Rack->CardCount(), before + 1);
  EXPECT_EQ(Rack->SlotAt(before).ModuleName, kDesignCardModuleId);
  EXPECT_NE(dynamic_cast<TPBPlugin*>(Rack->SlotAt(before).Card()), nullptr);
}

// The VST menu follows the plug-in folders each time it is filled: a library
// written there since is offered once a scan (or its export) has tested it.
TEST_F(RackWindowTest, NoVstFilesShowsTheHelpEntry) {
  const bool hadPaths = GlobalPaths() != nullptr;
  if (!hadPaths) CreateGlobalPaths();
  std::vector<std::string>& folders = *GlobalPaths()->GetList(pkVst);
  const std::vector<std::string> kept = folders;
  filefaults::TScratchDir dir;
  folders = {dir.Path};
  Window->UpdateMenus();
  QAction* noVst = nullptr;
  QAction* vst = nullptr;
  for (QAction* a : Window->pmSynths->actions()) {
    if (a->menu() && a->menu()->objectName() == "miNoVST") noVst = a;
    if (a->menu() && a->menu()->objectName() == "miVST") vst = a;
  }
  ASSERT_TRUE(noVst && vst);
  EXPECT_TRUE(noVst->isVisible());
  EXPECT_FALSE(vst->isVisible());
  Ui->Clear();
  noVst->menu()->actions().front()->trigger();
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"Open Application \"Options\" and click to the paths tab to edit the VST paths."});
  std::ofstream(dir / "Thing.so") << "x";
  std::filesystem::create_directories(dir / "suite");
  std::ofstream(dir / "suite/Other.so") << "x";
  // Libraries not probed yet are not offered before a scan.
  Window->UpdateMenus();
  EXPECT_TRUE(noVst->isVisible());
  EXPECT_FALSE(vst->isVisible());

  // The scan probes each in a child: neither is a VST plug-in, so neither is offered.
  SetPluginProbeProgram(ZARVO_BATCH_EXE);
  SetPluginInfoFolder(dir / "pli/");
  ActionNamed(noVst->menu(), "miScanVST")->trigger();
  EXPECT_TRUE(noVst->isVisible());
  EXPECT_FALSE(vst->isVisible());
  EXPECT_NE(ActionNamed(noVst->menu(), "miScanVST"), nullptr);
  SetPluginInfoFolder("");
  SetPluginProbeProgram("");
  folders = kept;
  if (!hadPaths) FreeGlobalPaths();
}

TEST_F(RackWindowTest, DesignFoundInTheFirstFolderThatHoldsIt) {
  filefaults::TScratchDir dir;
  const std::string a = dir / "a", b = dir / "b";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  std::ofstream(b + "/Pad.scd") << "x";
  EXPECT_EQ(FindDesignFile({a, b}, "Pad"), b + "/Pad.scd");
  std::ofstream(a + "/Pad.scd") << "x";
  EXPECT_EQ(FindDesignFile({a, b}, "Pad"), a + "/Pad.scd");
  EXPECT_EQ(FindDesignFile({a, b}, "Lead"), "");
}

TEST_F(RackWindowTest, DeleteAsksOnlyWhenTheSettingSaysSo) {
  filefaults::TScratchDir dir;
  OpenGlobalIni(dir / "settings.ini");
  const int32_t a = Add(kSineCardId), b = Add(kSineCardId);
  Ui->QueueYesNo(false);
  Window->DeleteCardCommand(a);
  EXPECT_NE(Rack->SlotById(a), nullptr);
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Confirm), std::vector<std::string>{"Delete plugin?"});
  WriteGlobalBool("SYNTH", "CONFIRMPLUGDELETE", false);
  Ui->Clear();
  Window->DeleteCardCommand(b);
  EXPECT_EQ(Rack->SlotById(b), nullptr);
  EXPECT_TRUE(Ui->Calls().empty());
  EXPECT_EQ(View().PanelOfCard(b), nullptr);
  CloseGlobalIni();
}

TEST_F(RackWindowTest, ClearPluginsIsRefusedDuringPlayback) {
  auto seq = std::make_unique<TSequencer>();
  Rack->Sequencer = seq.get();
  Add(kSineCardId);
  const int before = Rack->CardCount();
  seq->Playing = 1;
  Window->ClearPlugins();
  EXPECT_EQ(Rack->CardCount(), before);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Confirm), 0u);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Info), 1u);
  seq->Playing = 0;
  Ui->QueueYesNo(true);
  Window->ClearPlugins();
  EXPECT_EQ(Rack->CardCount(), 1);  // the master stays
  Rack->Sequencer = nullptr;
}

TEST_F(RackWindowTest, PluginsSetupAndOpenVstWorkThroughTheRackMenu) {
  filefaults::TScratchDir dir;
  OpenGlobalIni(dir / "settings.ini");
  auto* save = Window->findChild<QAction*>("miSavePluginsSetup");
  auto* load = Window->findChild<QAction*>("miLoadPluginsSetup");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(load, nullptr);
  const int32_t sine = Add(kSineCardId);
  Wire(sine, MasterId());
  const int cards = Rack->CardCount();
  // No extension given: the file gets ".dsc"; its folder is kept for the next dialog.
  Ui->QueueText(dir / "Setup");
  save->trigger();
  ASSERT_TRUE(std::filesystem::exists(dir / "Setup.dsc"));
  EXPECT_EQ(ReadGlobalString("PATHS", "SYNTHCONFIG", ""), dir.Path);
  Ui->QueueYesNo(true);
  Window->ClearPlugins();
  ASSERT_EQ(Rack->CardCount(), 1);
  Ui->Clear();
  // A cancelled dialog leaves the parameter window on its card.
  Window->ParamWindow()->ShowCard(Rack->SlotById(MasterId()));
  load->trigger();
  EXPECT_EQ(Window->ParamWindow()->Slot(), Rack->SlotById(MasterId()));
  Ui->QueueText(dir / "Setup.txt");
  load->trigger();
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Error), std::vector<std::string>{"That is not a valid file !"});
  EXPECT_EQ(Rack->CardCount(), 1);
  Ui->QueueText(dir / "Setup.dsc");
  load->trigger();
  EXPECT_EQ(Window->ParamWindow()->Slot(), nullptr);  // its card was replaced
  EXPECT_EQ(Rack->CardCount(), cards);
  EXPECT_NE(View().PanelOfCard(MasterId()), nullptr);
  // "Open VST..." takes a design file as well; its folder is kept for the next time.
  WriteOutputOnlyDesign(dir / "Pad.scd");
  Ui->QueueText(dir / "Pad.scd");
  Window->findChild<QAction*>("miOpenVST")->trigger();
  ASSERT_EQ(Rack->CardCount(), cards + 1);
  EXPECT_NE(dynamic_cast<TPBPlugin*>(Rack->SlotAt(cards).Card()), nullptr);
  EXPECT_EQ(ReadGlobalString("PATHS", "BROWSEVSTPLUGINPATH", ""), dir.Path);
  // Refused while the song plays: no dialog opens.
  auto seq = std::make_unique<TSequencer>();
  Rack->Sequencer = seq.get();
  seq->Playing = 1;
  Ui->Clear();
  load->trigger();
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::OpenFile), 0u);
  Rack->Sequencer = nullptr;
  CloseGlobalIni();
}

TEST_F(RackWindowTest, ScreenshotsShowLampsCrossesAndTheActivePanel) {
  const int32_t sine = Add(kSineCardId), pass = Add(kPassCardId), muted = Add(kSineCardId);
  const int32_t midi = Add(kMidiOnlyId);
  Place(sine, 20, 20);
  Place(pass, 160, 20);
  Place(muted, 20, 160);
  Place(MasterId(), 300, 160);
  Place(midi, 460, 20);
  Rack->ConnectCards(midi, 0, sine, 0, 1, false);
  Wire(sine, pass);
  Wire(pass, MasterId());
  Wire(muted, MasterId());
  {
    TAudioLockGuard lock;
    Rack->CardObject(muted)->SetParamNormalized(2, 1.0);
    Rack->CardObject(muted)->UpdateActive();
    Rack->CardObject(sine)->Sounding = true;
  }
  Rack->SetActiveCard(sine);
  ASSERT_EQ(Rack->ActiveCardId, sine);
  View().Refresh();
  for (qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const QImage shot = Paint(QSize(640, 300), ratio);
    const QString dir = QString(ZARVO_TEST_OUTPUT) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QString("/rack-window-%1x.png").arg(ratio)));
    auto lamp = [&](int32_t id) {
      const TSynthCardPanel& p = *View().PanelOfCard(id);
      return Pixel(shot, p.Left + p.Width - 7, p.Top + 7);
    };
    EXPECT_EQ(lamp(muted), QColor(Qt::red));
    EXPECT_EQ(lamp(sine), QColor(Qt::green));
    EXPECT_EQ(lamp(MasterId()), QColor(Qt::black));
    // The muted card's input port is crossed out in red: the cross's centre.
    const TSynthCardPanel& m = *View().PanelOfCard(muted);
    const TPanelPort& in = m.Ports.front();
    EXPECT_EQ(Pixel(shot, m.Left + 4, m.Top + in.Rect.top() + 4), QColor(Qt::red));
    // The active panel is inverted: the instrument background (white) shows black;
    // the other instrument and the effect keep theirs.
    const TSynthCardPanel& a = *View().PanelOfCard(sine);
    EXPECT_EQ(Pixel(shot, a.Left + a.Width / 2, a.Top + a.LineHeight + 10), QColor(Qt::black));
    const TSynthCardPanel& e = *View().PanelOfCard(pass);
    EXPECT_EQ(Pixel(shot, e.Left + e.Width / 2, e.Top + e.LineHeight + 10), ToQColor(QCEffectBK));
    const TSynthCardPanel& mp = *View().PanelOfCard(midi);
    EXPECT_TRUE(mp.MidiCard);
    EXPECT_EQ(Pixel(shot, mp.Left + mp.Width / 2, mp.Top + mp.LineHeight + 10), ToQColor(QCMIDIBK));
  }
}

TEST_F(RackWindowTest, RepaintsHoldTheLockBrieflyWhileSixtyFourCardsRender) {
  for (int i = 0; i < 63; ++i) Wire(Add(kSineCardId), MasterId());
  ASSERT_GE(Rack->CardCount(), 64);
  TRackAudioThread audio(*Rack);
  QImage image(800, 600, QImage::Format_RGB32);
  // Per card, the shortest of its holds over the rounds: the snapshot's own
  // work under the lock, without the time a busy machine took the processor away.
  std::map<int32_t, int64_t> shortest;
  for (int round = 0; round < 20; ++round) {
    View().Refresh();
    QPainter p(&image);
    View().PaintArea(p, image.rect());
    for (const TSynthCardPanel& panel : View().Snapshot().Panels) {
      auto [it, made] = shortest.emplace(panel.Id, panel.HoldNs);
      if (!made) it->second = std::min(it->second, panel.HoldNs);
    }
    // Cards added and deleted from the window while the audio thread renders.
    if (round % 5 == 0) {
      ASSERT_TRUE(Window->AddCatalogueCard(RackCatalogue().front().Caption));
      const int32_t added = Rack->SlotAt(Rack->CardCount() - 1).Id;
      audio.AwaitBlocks(2);
      Ui->QueueYesNo(true);
      Window->DeleteCardCommand(added);
    }
  }
  int64_t longest = 0;
  for (const auto& [id, ns] : shortest) longest = std::max(longest, ns);
  audio.Stop();
  EXPECT_GT(audio.Blocks(), 0);
  EXPECT_LE(longest, 50'000) << "ns";
}

// The panels' refresh, the volume and pan bars and the mute item read and set
// a card while another thread holds the audio lock, as a long block does,
// without waiting for it: the values show at once and the card's next block
// takes them up.
TEST_F(RackWindowTest, PanelsAndBarsDoNotWaitForTheAudioLock) {
  const int32_t sine = Add(kSineCardId);
  Wire(sine, MasterId());
  Render(2);  // the card's blocks run
  TDSPPLuginX& card = *Rack->CardObject(sine);
  ASSERT_TRUE(card.BlocksRunning());
  std::atomic<bool> held{false}, done{false}, released{false};
  std::thread holder([&] {
    TAudioLockGuard lock;
    held = true;
    WaitFor([&] { return done.load(); });
    released = true;
  });
  ASSERT_TRUE(WaitFor([&] { return held.load(); }));
  View().Refresh();
  Window->CenterPan(sine);
  Window->ToggleMute(sine);
  const bool returnedWhileHeld = !released;
  done = true;
  holder.join();
  EXPECT_TRUE(returnedWhileHeld);
  EXPECT_FLOAT_EQ(card.GetParamNormalized(1), 0.5f);
  EXPECT_FLOAT_EQ(card.GetParamNormalized(2), 1.0f);
  Render(1);
  EXPECT_FALSE(card.Active) << "the next block mutes the card";
}

TEST_F(RackWindowTest, CardCommandsFollowDeleteInReverseOrderAndReachTheCard) {
  const int32_t id = Add(kCommandCardId), sine = Add(kSineCardId);
  auto commandItems = [&] {
    std::vector<std::string> seen;
    const QList<QAction*> items = Window->pmSynthCards->actions();
    for (qsizetype i = 0; i < items.size(); ++i)
      if (items[i]->statusTip().startsWith("COMMAND : ")) {
        EXPECT_EQ(items[i - 1 - qsizetype(seen.size())]->objectName(), "miDeleteSynthCard");
        seen.push_back(items[i]->text().toStdString());
      }
    return seen;
  };
  // Prepared twice: the items of the first time are gone.
  Window->PrepareCardMenu(id);
  Window->PrepareCardMenu(id);
  EXPECT_EQ(commandItems(), (std::vector<std::string>{"B", "A"}));
  QAction* b = ActionCaptioned(Window->pmSynthCards, "B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->statusTip(), "COMMAND : B");
  Card<TCommandCard>(id).Messages.clear();
  b->trigger();
  EXPECT_EQ(Card<TCommandCard>(id).Messages, std::vector<int32_t>{7002});
  // Another card's menu has none of them.
  Window->PrepareCardMenu(sine);
  EXPECT_TRUE(commandItems().empty());
}

TEST_F(RackWindowTest, HelpOpensTheCardsTopicThroughTheHook) {
  TScopedHooks hooks;
  const int32_t sine = Add(kSineCardId);
  Rack->CardObject(sine)->HelpContext = 1215;
  RackWindowHooks().ShowHelp = nullptr;
  Window->PrepareCardMenu(sine);
  QAction* help = ActionNamed(Window->pmSynthCards, "miSCHelp");
  EXPECT_FALSE(help->isEnabled());
  EXPECT_FALSE(help->statusTip().isEmpty());
  std::vector<int32_t> asked;
  RackWindowHooks().ShowHelp = [&](int32_t context) { asked.push_back(context); };
  Window->PrepareCardMenu(sine);
  ASSERT_TRUE(help->isEnabled());
  help->trigger();
  EXPECT_EQ(asked, std::vector<int32_t>{1215});
}

// The chooser commands, with a chooser that picks one card of a module at the place it is given.
class RackWindowChooserTest : public RackWindowTest {
 protected:
  void SetUp() override {
    RackWindowTest::SetUp();
    RackWindowHooks().ChooseOneCard = [this](QWidget&, int left, int top) {
      ++Opened;
      if (Chosen.empty()) return false;
      return Rack->AddSynthCard(Chosen, top, left, Rack->NewCardId(), true);
    };
  }
  int32_t Newest() const { return Rack->SlotAt(Rack->CardCount() - 1).Id; }
  TScopedHooks Hooks;
  std::string Chosen = kPassCardId;
  int Opened = 0;
};

TEST_F(RackWindowChooserTest, CloneFxTakesTheSameWiresInAndOut) {
  const int32_t sine = Add(kSineCardId), fx = Add(kPassCardId);
  Wire(sine, fx);
  Wire(fx, MasterId());
  Place(fx, 200, 40);
  Window->PrepareCardMenu(fx);
  ASSERT_TRUE(ActionNamed(Window->pmSynthCards, "miCloneFX")->isEnabled());
  ActionNamed(Window->pmSynthCards, "miCloneFX")->trigger();
  const int32_t clone = Newest();
  ASSERT_NE(clone, fx);
  EXPECT_TRUE(Wired(sine, clone));
  EXPECT_TRUE(Wired(clone, MasterId()));
  EXPECT_TRUE(Wired(sine, fx));
  EXPECT_TRUE(Wired(fx, MasterId()));
  EXPECT_EQ(Rack->SlotById(clone)->PanelLeft, 208);
  EXPECT_EQ(Rack->SlotById(clone)->PanelTop, 48);
  EXPECT_NE(View().PanelOfCard(clone), nullptr);
}

TEST_F(RackWindowChooserTest, InsertBeforeTakesOverTheInputsAndFeedsTheOldCard) {
  const int32_t sine = Add(kSineCardId), fx = Add(kPassCardId);
  Wire(sine, fx);
  Wire(fx, MasterId());
  Window->InsertBeforeCard(fx);
  const int32_t before = Newest();
  ASSERT_NE(before, fx);
  EXPECT_TRUE(Wired(sine, before));
  EXPECT_FALSE(Wired(sine, fx));
  EXPECT_TRUE(Wired(before, fx));
  EXPECT_FALSE(Wired(before, MasterId()));
  EXPECT_TRUE(Wired(fx, MasterId()));
  // What the chain sounds like: the sine through both effects reaches the master.
  std::vector<float> out;
  Render(20, &out);
  const std::vector<double> left = LeftOf(out);
  EXPECT_GT(Rms(left, left.size() / 2, left.size()), 0.1);
}

TEST_F(RackWindowChooserTest, ReplaceKeepsWiresAndTracksAndDeletesTheOldCard) {
  TSongHarness song;
  song.Seq->Synth = Rack.get();
  Rack->SetSequencer(song.Seq.get());
  const int32_t sine = Add(kSineCardId), fx = Add(kPassCardId);
  Wire(sine, fx);
  Wire(fx, MasterId());
  TSequencerTrack* track = song.AddTrack(ttSynth, static_cast<int16_t>(fx), 0);
  track->RefreshOutput();
  ASSERT_EQ(track->OutputCard, &Rack->SlotById(fx)->Link);
  const int tracksBefore = song.Seq->Tracks->Count();
  Window->ReplaceCard(fx);
  EXPECT_EQ(Rack->SlotById(fx), nullptr);
  const int32_t fresh = Newest();
  EXPECT_TRUE(Wired(sine, fresh));
  EXPECT_TRUE(Wired(fresh, MasterId()));
  EXPECT_EQ(track->Port, fresh);
  EXPECT_EQ(track->OutputCard, &Rack->SlotById(fresh)->Link);
  // The replacing card was offered no track of its own.
  EXPECT_EQ(song.Seq->Tracks->Count(), tracksBefore);
  EXPECT_TRUE(Rack->AutoCreateTracks);
  Rack->SetSequencer(nullptr);
}

TEST_F(RackWindowChooserTest, RefusalsAndACancelledChooserLeaveTheRack) {
  const int32_t sine = Add(kSineCardId), fx = Add(kPassCardId);
  Wire(sine, fx);
  struct TRow {
    const char* Item;
    int32_t Card;
    const char* Message;  // null: no refusal
  };
  const TRow rows[] = {{"miReplace", MasterId(), "Cannot replace master card. Try insert before or clone FX"},
                       {"miInsertBefore", sine, "Cannot insert before an instrument. Insert before effects only."}};
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Item);
    Ui->Clear();
    const int cards = Rack->CardCount();
    Window->PrepareCardMenu(r.Card);
    ActionNamed(Window->pmSynthCards, r.Item)->trigger();
    EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{r.Message});
    EXPECT_EQ(Rack->CardCount(), cards);
  }
  EXPECT_EQ(Opened, 0);
  // During playback nothing opens.
  auto seq = std::make_unique<TSequencer>();
  Rack->Sequencer = seq.get();
  seq->Playing = 1;
  Ui->Clear();
  Window->CloneCard(fx);
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Not during playback or recording."});
  seq->Playing = 0;
  Rack->Sequencer = nullptr;
  EXPECT_EQ(Opened, 0);
  // Closed without a card: the wires stay as they were.
  Chosen.clear();
  const int cards = Rack->CardCount();
  Window->ReplaceCard(fx);
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(Rack->CardCount(), cards);
  EXPECT_TRUE(Wired(sine, fx));
  // Without a chooser the items are off, with a tip.
  RackWindowHooks().ChooseOneCard = nullptr;
  Window->PrepareCardMenu(fx);
  for (const char* name : {"miReplace", "miInsertBefore", "miCloneFX"}) {
    EXPECT_FALSE(ActionNamed(Window->pmSynthCards, name)->isEnabled()) << name;
    EXPECT_FALSE(ActionNamed(Window->pmSynthCards, name)->statusTip().isEmpty()) << name;
  }
}

TEST_F(RackWindowTest, ACustomDesignItemOpensTheDesignInANewCard) {
  filefaults::TScratchDir dir;
  const std::string first = dir / "First", second = dir / "Second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  WriteOutputOnlyDesign(second + "/Pad.scd");
  std::ofstream(first + "/Broken.scd") << "not a design";
  const bool hadPaths = GlobalPaths() != nullptr;
  if (!hadPaths) CreateGlobalPaths();
  std::vector<std::string>& folders = *GlobalPaths()->GetList(pkScdInstr);
  const std::vector<std::string> saved = folders;
  folders = {first, second};
  Window->UpdateMenus();
  // The item sits under its folder's last name and is enabled.
  QAction* pad = ActionCaptioned(Window->pmSynths, "Pad");
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(pad->isEnabled());
  Window->SetNewCardPlace(40, 60);
  const int cards = Rack->CardCount();
  pad->trigger();
  ASSERT_EQ(Rack->CardCount(), cards + 1);
  const TSynthCardSlot& slot = Rack->SlotAt(cards);
  auto* card = dynamic_cast<TPBPlugin*>(slot.Card());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Master().FileName, second + "/Pad.scd");
  EXPECT_EQ(slot.PanelLeft, 40);
  EXPECT_EQ(slot.PanelTop, 60);
  // A design that does not read: said plainly, and no card is left behind.
  Ui->Clear();
  EXPECT_FALSE(Window->AddDesignItem(pkScdInstr, "Broken"));
  EXPECT_EQ(Rack->CardCount(), cards + 1);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_FALSE(Window->AddDesignItem(pkScdInstr, "Missing"));
  folders = saved;
  if (!hadPaths) FreeGlobalPaths();
}

}  // namespace
