// The rack window reached from the real main window: View > Synth opens it,
// the catalogue adds a card, "Plugin Explorer" adds another, a drag on the
// view wires a card to the master, and the card menu's "Panel", "Parameters",
// "Properties", "About" and "Controllers" open their windows; "Replace" goes
// through the chooser, a card's own command and "Help ..." reach their work,
// and a "Custom" design item opens the design in a new card.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <deque>

#include "app/HelpTopics.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/MainWindowTestSupport.h"
#include "base/GlobalSettings.h"
#include "base/Paths.h"
#include "cards/hosts/DesignHostCard.h"
#include "cards/registry/CardRegistry.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/PluginChooserDialog.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "rack/gui/CPUUsageDlg.h"
#include "rack/gui/CardParamWindow.h"
#include "rack/gui/CardProperties.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "rack/gui/RackView.h"
#include "rack/SynthTestSupport.h"
#include "rack/gui/RackWindow.h"
#include "support/DesignFiles.h"
#include "support/FileFaults.h"
#include "views/gui/OscilloscopeWindow.h"
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using mainwindowtest::TMainWindowTest;
using mainwindowtest::TModalAnswers;

// Builds one left-button mouse event and delivers it with sendEvent, so the widget's handler has
// finished when this returns and no event loop pass is needed. The position is in the widget's own
// coordinates; the global one is worked out from it.
void SendMouse(QWidget& w, QEvent::Type type, QPoint at) {
  // Qt wants both the button that caused the event and the buttons held after it: a press is
  // Left/Left, a move None/Left, a release Left/None. A move without the held button would not
  // look like a drag.
  QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

// Depth-first search that tests an item before its children and returns the first exact match in
// column 0, or null. The root itself must not be null.
QTreeWidgetItem* FindItem(QTreeWidgetItem* root, const QString& text) {
  if (root->text(0) == text) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QTreeWidgetItem* f = FindItem(root->child(i), text)) return f;
  return nullptr;
}

// The chooser's answer: Insert on the card of that caption, then the chooser
// closes (by itself when it closes on insert).
void InsertInChooser(QWidget& w, const std::string& caption) {
  // A failed ASSERT returns from this helper only, not from the test, so the tests also check the
  // card count or the modules afterwards.
  auto* chooser = qobject_cast<TAForm_SelectVST*>(&w);
  ASSERT_NE(chooser, nullptr);
  QTreeWidgetItem* node = nullptr;
  // The loop stops at the first top-level item with a match, so a caption found under several of
  // them resolves to the earliest.
  for (int i = 0; i < chooser->Tree()->topLevelItemCount() && !node; ++i)
    node = FindItem(chooser->Tree()->topLevelItem(i), QString::fromStdString(caption));
  ASSERT_NE(node, nullptr);
  chooser->Tree()->setCurrentItem(node);
  chooser->InsertSelected(true);
  if (chooser->isVisible()) chooser->reject();
}

using MainWindowRack = TMainWindowTest;

// The visible rack window, after View > "Synth".
TAForm_Synth* VisibleRack() {
  // A rack window that was closed is only hidden and may still be among the top-level widgets,
  // hence the visibility check. Returns null when none is showing.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* r = qobject_cast<TAForm_Synth*>(w); r && r->isVisible()) return r;
  return nullptr;
}

// One rack is carried through all the steps: the card added first is later wired, gets the card
// menu and owns the windows, so the steps depend on their order.
TEST_F(MainWindowRack, TheRackWindowAddsWiresAndOpensCardWindows) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  EXPECT_EQ(rack->windowTitle(), "Synth");
  synth->AutoCreateTracks = false;  // no track dialog for each new card

  // Two effects with an editor from the catalogue: the first by its menu item, the second through the chooser.
  std::vector<const TCatalogueEntry*> effects;
  // The addresses of the entries are kept after the loop, so the catalogue must be a lasting list
  // that is not rebuilt while the test runs.
  for (const TCatalogueEntry& e : RackCatalogue()) {
    if (e.Family != "Effects") continue;
    // The tests run left to right, so a module without a registered card or without an identity is
    // skipped before its editor width is read. "Panel" below needs a card that has an editor.
    auto made = FindRegisteredCard(e.ModuleId);
    if (made && made->Identity && made->Identity->EditorWidth > 0) effects.push_back(&e);
  }
  ASSERT_GE(effects.size(), 2u);
  const int before = synth->CardCount();
  rack->SetNewCardPlace(20, 20);
  QAction* item = nullptr;
  // A std::function rather than a plain lambda, because the search calls itself for each submenu.
  std::function<void(QMenu*)> find = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      // Qt takes a single "&" in a menu text as a shortcut mark, so a caption such as "A & B"
      // stands in the menu as "A && B" and must be doubled before comparing.
      if (a->text() == QString::fromStdString(effects[0]->Caption).replace("&", "&&")) item = a;
      if (a->menu()) find(a->menu());
    }
  };
  find(rack->pmSynths);
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_EQ(synth->CardCount(), before + 1);
  // New cards go to the end of the slot list, so the old count is the new card's index: with 1
  // card before, it is slot 1. The id is kept because the later lookups go by id.
  const int32_t first = synth->SlotAt(before).Id;

  TModalAnswers modals;
  // The answer has to be queued before the trigger, because the chooser is modal and the trigger
  // does not return until it closes.
  modals.Then([&](QWidget& w) { InsertInChooser(w, effects[1]->Caption); });
  rack->SetNewCardPlace(20, 200);
  QAction* explorer = nullptr;
  for (QAction* a : rack->pmSynths->actions())
    if (a->objectName() == "miPluginExplorer") explorer = a;
  ASSERT_NE(explorer, nullptr);
  // The menu is not popped up here, so its signal is emitted by hand to let the items be brought
  // up to date before the enabled state is read.
  emit rack->pmSynths->aboutToShow();
  ASSERT_TRUE(explorer->isEnabled());
  explorer->trigger();
  ASSERT_EQ(synth->CardCount(), before + 2);
  EXPECT_EQ(synth->SlotAt(before + 1).ModuleName, effects[1]->ModuleId);

  // A drag from the first card's output to the master's input wires them.
  synth->SlotById(first)->PanelLeft = 20;
  synth->SlotById(first)->PanelTop = 20;
  synth->MasterSlot->PanelLeft = 300;
  synth->MasterSlot->PanelTop = 240;
  TRackView& view = *rack->View();
  // The panel places were written straight into the slots, so the view must be refreshed before
  // the port positions are asked for, or they would belong to the old layout.
  view.Refresh();
  QPoint from, to;
  // The second argument picks the side: false asks for an output, true for an input. The point is
  // filled in only for a port that exists, so a failure must stop the test before the drag.
  ASSERT_TRUE(view.PanelOfCard(first)->PortAnchor(0, false, 0, from));
  ASSERT_TRUE(view.PanelOfCard(synth->MasterSlot->Id)->PortAnchor(0, true, 0, to));
  from += QPoint(-3, 0);
  to += QPoint(3, 0);
  SendMouse(view, QEvent::MouseButtonPress, from);
  SendMouse(view, QEvent::MouseMove, to);
  SendMouse(view, QEvent::MouseButtonRelease, to);
  // The wire's target is named by the master card's RackId here, while ConnectCards takes the
  // slot's id.
  EXPECT_TRUE(synth->CardObject(first)->HasOutputWire(0, 0, false, synth->MasterCard->RackId));
  mainwindowtest::Screenshot(*rack, "rack-window.png");

  // The card menu's windows.
  TDSPPLuginX* card = synth->CardObject(first);
  auto run = [&](const char* name) {
    // The rack has one card menu for all cards, so it is prepared for this card before each item
    // is triggered. A name that matches no item triggers nothing, which only the checks after the
    // call can notice.
    rack->PrepareCardMenu(first);
    for (QAction* a : rack->pmSynthCards->actions())
      if (a->objectName() == name) {
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << name;
        a->trigger();
      }
    QApplication::processEvents();
  };
  run("miSynthCardPanel");
  EXPECT_NE(CardWindowOf(*card), nullptr);
  rack->ShowParameters(first);  // "Parameters" shows where the card has no editor of its own
  ASSERT_NE(rack->ExistingParamWindow(), nullptr);
  EXPECT_TRUE(rack->ExistingParamWindow()->isVisible());
  EXPECT_EQ(rack->ExistingParamWindow()->Card(), card);
  modals.Then([](QWidget& w) {
    EXPECT_NE(qobject_cast<TAForm_SynthCardProperties*>(&w), nullptr);
    // The type check above is an EXPECT, so a wrong dialog is still closed; an ASSERT would return
    // first and leave the modal dialog open.
    static_cast<QDialog&>(w).reject();
  });
  run("miProperties");
  modals.Then([](QWidget& w) {
    EXPECT_NE(qobject_cast<TAForm_AboutCard*>(&w), nullptr);
    static_cast<QDialog&>(w).reject();
  });
  run("miAbout");
  // No answer is queued for this one: the controller map is not answered as a modal dialog but
  // looked up as an open window of the card.
  run("miControllers");
  EXPECT_NE(ControllerMapWindowOf(*card), nullptr);
  // The checks inside the answers run only if a dialog appears, so the list of seen dialogs proves
  // that each one did.
  EXPECT_TRUE(modals.Seen.contains("TAForm_SelectVST"));
  EXPECT_TRUE(modals.Seen.contains("TAForm_SynthCardProperties"));
  EXPECT_TRUE(modals.Seen.contains("TAForm_AboutCard"));

  // "Scope" watches the master's output.
  ASSERT_TRUE(rack->QuickButton3->isEnabled());
  rack->QuickButton3->click();
  QApplication::processEvents();
  ASSERT_NE(OscilloscopeWindow(), nullptr);
  EXPECT_TRUE(OscilloscopeWindow()->Attached());
  EXPECT_NE(OscilloscopeWindow()->windowTitle().indexOf(QString::fromStdString(synth->MasterSlot->Caption)), -1)
      << OscilloscopeWindow()->windowTitle().toStdString();
  OscilloscopeWindow()->close();
  QApplication::processEvents();

  // Closing hides the window; View > Synth shows the same one again.
  rack->close();
  // The same pointer is used after closing, which holds only as long as closing does not delete
  // the window.
  EXPECT_FALSE(rack->isVisible());
  Trigger("View/Synth");
  EXPECT_TRUE(rack->isVisible());
}

TEST_F(MainWindowRack, TheRacksKeyMapButtonAndCpuItemOpenTheirWindows) {
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  auto* keyMap = rack->findChild<QToolButton*>("SpeedButton1");
  ASSERT_NE(keyMap, nullptr);
  ASSERT_TRUE(keyMap->isEnabled());
  keyMap->click();
  QApplication::processEvents();
  auto* cpu = rack->findChild<QAction*>("miCPUMonitor");
  ASSERT_NE(cpu, nullptr);
  cpu->trigger();
  QApplication::processEvents();
  bool map = false, monitor = false;
  // Both type and visibility count, since a window that exists but is hidden has not been opened.
  // One loop looks for both windows.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<TfrmPCKeyMap*>(w) && w->isVisible()) map = true;
    if (qobject_cast<TAForm_CPUUsage*>(w) && w->isVisible()) monitor = true;
  }
  EXPECT_TRUE(map);
  EXPECT_TRUE(monitor);
  // topLevelWidgets() returns its own list, so closing windows inside the loop does not disturb
  // the iteration.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmPCKeyMap*>(w) || qobject_cast<TAForm_CPUUsage*>(w)) w->close();
}

TEST_F(MainWindowRack, TheTransportButtonOpensTheRack) {
  QWidget* button = Window->findChild<QWidget*>("btnEditSynth");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  // The button is known here only as a QWidget, which has no click(), so a press and a release at
  // the same point stand in for one.
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) SendMouse(*button, t, QPoint(3, 3));
  QApplication::processEvents();
  bool shown = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TAForm_Synth*>(w) && w->isVisible()) shown = true;
  EXPECT_TRUE(shown);
}

// Each part leaves the rack usable for the next, and counts and indexes are taken afresh, so no
// part relies on a fixed number of cards.
TEST_F(MainWindowRack, ReplaceCommandsHelpAndDesignItemsReachTheirWork) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  Trigger("View/Synth");
  TAForm_Synth* rack = VisibleRack();
  ASSERT_NE(rack, nullptr);
  synth->AutoCreateTracks = false;
  std::vector<const TCatalogueEntry*> effects;
  for (const TCatalogueEntry& e : RackCatalogue())
    if (e.Family == "Effects") effects.push_back(&e);
  ASSERT_GE(effects.size(), 2u);

  // "Replace": the chooser's card takes the old card's wires; the old card goes.
  ASSERT_TRUE(rack->AddCatalogueCard(effects[0]->Caption));
  const int32_t old = synth->SlotAt(synth->CardCount() - 1).Id;
  synth->ConnectCards(old, 0, synth->MasterSlot->Id, 0, 0, false);
  TModalAnswers modals;
  modals.Then([&](QWidget& w) { InsertInChooser(w, effects[1]->Caption); });
  rack->PrepareCardMenu(old);
  QAction* replace = rack->findChild<QAction*>("miReplace");
  ASSERT_NE(replace, nullptr);
  ASSERT_TRUE(replace->isEnabled());
  replace->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(modals.Seen.contains("TAForm_SelectVST"));
  // The old id must find nothing, so the replacement has to come with an id of its own rather than
  // take over the old one.
  EXPECT_EQ(synth->SlotById(old), nullptr);
  const TSynthCardSlot& fresh = synth->SlotAt(synth->CardCount() - 1);
  EXPECT_EQ(fresh.ModuleName, effects[1]->ModuleId);
  EXPECT_TRUE(fresh.Card()->HasOutputWire(0, 0, false, synth->MasterCard->RackId));

  // A card's own command, picked from the panel's pop-up menu, reaches the card.
  RegisterRackCard(kCommandCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TCommandCard>();
  });
  const int32_t id = synth->NewCardId();
  ASSERT_TRUE(synth->AddSynthCard(kCommandCardId, 150, 150, id, false));
  // Messages received while the card was being added are dropped, because the check below expects
  // exactly one. The cast is valid since the factory registered above makes this type.
  static_cast<TCommandCard*>(synth->CardObject(id))->Messages.clear();
  TRackView& view = *rack->View();
  view.Refresh();
  const TSynthCardPanel* panel = view.PanelOfCard(id);
  ASSERT_NE(panel, nullptr);
  // Half the width across, and one text line plus 4 pixels down from the panel's top: a panel at
  // 150, 150 with width 100 and line height 16 gives 200, 170.
  const QPoint inside(panel->Left + panel->Width / 2, panel->Top + panel->LineHeight + 4);
  QString seen;
  EXPECT_TRUE(mainwindowtest::ChooseFromPopup(&view, inside, {"A"}, seen)) << seen.toStdString();
  // The captions are listed in menu order, so this also checks that the card's commands follow
  // "Delete" and that B comes before A.
  EXPECT_TRUE(seen.contains("&Delete, B, A, ")) << seen.toStdString();
  EXPECT_EQ(static_cast<TCommandCard*>(synth->CardObject(id))->Messages, std::vector<int32_t>{7001});

  // "Help ..." opens the card's help topic in the help window.
  rack->PrepareCardMenu(id);
  QAction* help = rack->findChild<QAction*>("miSCHelp");
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->isEnabled());
  help->trigger();
  QApplication::processEvents();
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_FALSE(HelpWindow()->PageFile().isEmpty());
  HelpWindow()->close();
  // The card is deleted before its type is unregistered, so no card of an unknown type stays on
  // the rack.
  synth->DeleteCard(id);
  UnregisterRackCard(kCommandCardId);

  // A "Custom" design item opens its design in a new design card.
  filefaults::TScratchDir dir;
  const std::string folder = dir / "Pads";
  std::filesystem::create_directories(folder);
  WriteOutputOnlyDesign(folder + "/Warm.scd");
  ASSERT_NE(GlobalPaths(), nullptr);
  // This is a reference to the program's own folder list, so assigning to it changes the setting
  // itself; the copy below is what restores it.
  std::vector<std::string>& folders = *GlobalPaths()->GetList(pkScdInstr);
  const std::vector<std::string> saved = folders;
  folders = {folder};
  // Emitted after the folder list was changed, so that the menu is filled from the scratch folder.
  emit rack->pmSynths->aboutToShow();
  QAction* warm = nullptr;
  std::function<void(QMenu*)> find = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      // The item bears the file's name without its extension: Warm.scd is offered as "Warm".
      if (a->text() == "Warm") warm = a;
      if (a->menu()) find(a->menu());
    }
  };
  find(rack->pmSynths);
  ASSERT_NE(warm, nullptr);
  ASSERT_TRUE(warm->isEnabled());
  const int cards = synth->CardCount();
  warm->trigger();
  // Restored right after the trigger, ahead of the checks below, which may end the test early.
  folders = saved;
  ASSERT_EQ(synth->CardCount(), cards + 1);
  auto* design = dynamic_cast<TPBPlugin*>(synth->SlotAt(cards).Card());
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(design->Master().FileName, folder + "/Warm.scd");
}

}  // namespace

namespace {

// Each track's card id and whether it plays that card.
std::map<const TSequencerTrack*, int32_t> TrackOutputs(TSequencer& seq, TSynth& synth, bool& allLinked) {
  // Tracks of other types are left out of both the map and the link check. With no synth track at
  // all the flag stays true, so callers check the map's size as well.
  std::map<const TSequencerTrack*, int32_t> outs;
  allLinked = true;
  for (int i = 0; i < seq.Tracks->Count(); ++i) {
    const TSequencerTrack* t = seq.Tracks->GetTrack(i);
    if (t->TrackType != ttSynth) continue;
    outs[t] = t->Port;
    // Once false, the flag stays false. The null test matters: a track without a card whose port
    // finds no card would otherwise compare null with null and pass.
    allLinked = allLinked && t->OutputCard && t->OutputCard == synth.CardById(t->Port);
  }
  return outs;
}

// Cards added from the rack (synths, an effect, the Arpeggiator) leave the
// other tracks on their cards, and a rack saved, cleared and loaded again
// gives every track its card back.
class MainWindowRackTracks : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {};

TEST_F(MainWindowRackTracks, AddingCardsAndReloadingTheRackKeepTheTracksOnTheirCards) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  WriteGlobalBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false);  // each new card gets its track unasked
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  Trigger("Track/Universal");
  bool linked = false;
  std::map<const TSequencerTrack*, int32_t> outs = TrackOutputs(*Seq, *synth, linked);
  ASSERT_EQ(outs.size(), 1u);
  ASSERT_TRUE(linked);
  std::vector<std::string> captions;
  // "Synths" stands twice on purpose: the second pass skips the caption already taken and picks
  // the next synth. The break leaves only the catalogue loop, so each pass adds at most one card.
  for (const char* family : {"Synths", "Synths", "Effects"})
    for (const TCatalogueEntry& e : RackCatalogue())
      if (e.Family == family && std::find(captions.begin(), captions.end(), e.Caption) == captions.end()) {
        captions.push_back(e.Caption);
        break;
      }
  captions.push_back("Arpeggiator");
  for (const std::string& caption : captions) {
    SCOPED_TRACE(caption);
    ASSERT_TRUE(rack->AddCatalogueCard(caption));
    QApplication::processEvents();
    const std::map<const TSequencerTrack*, int32_t> now = TrackOutputs(*Seq, *synth, linked);
    EXPECT_TRUE(linked);
    // Only the tracks known before this card are compared, as the new card may bring a track of
    // its own. That track joins the map afterwards and is checked from the next card on.
    for (const auto& [track, card] : outs) {
      ASSERT_TRUE(now.count(track));
      EXPECT_EQ(now.at(track), card) << "track " << track->TrackId();
    }
    outs = now;
  }
  ASSERT_GE(outs.size(), 3u);
  SaveClearAndReloadRack(*rack, *synth, "tracks.dsc");
  const std::map<const TSequencerTrack*, int32_t> reloaded = TrackOutputs(*Seq, *synth, linked);
  // The keys are track pointers, so equality needs the same track objects with the same card ids.
  // The link check then shows that each track points to the card now on the rack, which equal ids
  // alone would not prove.
  EXPECT_EQ(reloaded, outs);
  EXPECT_TRUE(linked);
}

}  // namespace
