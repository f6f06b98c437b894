// The rack window reached from the real main window: View > Synth opens it,
// the catalogue adds a card, "Plugin Explorer" adds another, a drag on the
// view wires a card to the master, and the card menu's "Panel", "Parameters",
// "Properties", "About" and "Controllers" open their windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <deque>

#include "app/gui/MainWindowTestSupport.h"
#include "cards/registry/CardRegistry.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/PluginChooserDialog.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "rack/gui/CPUUsageDlg.h"
#include "rack/gui/CardParamWindow.h"
#include "rack/gui/CardProperties.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "rack/gui/RackView.h"
#include "rack/gui/RackWindow.h"
#include "views/gui/OscilloscopeWindow.h"
#include <QToolButton>

namespace {

using mainwindowtest::TMainWindowTest;
using mainwindowtest::TModalAnswers;

void SendMouse(QWidget& w, QEvent::Type type, QPoint at) {
  QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

QTreeWidgetItem* FindItem(QTreeWidgetItem* root, const QString& text) {
  if (root->text(0) == text) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QTreeWidgetItem* f = FindItem(root->child(i), text)) return f;
  return nullptr;
}

using MainWindowRack = TMainWindowTest;

TEST_F(MainWindowRack, TheRackWindowAddsWiresAndOpensCardWindows) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  Trigger("View/Synth");
  TAForm_Synth* rack = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* r = qobject_cast<TAForm_Synth*>(w); r && r->isVisible()) rack = r;
  ASSERT_NE(rack, nullptr);
  EXPECT_EQ(rack->windowTitle(), "Synth");
  synth->AutoCreateTracks = false;  // no track dialog for each new card

  // Two effects with an editor from the catalogue: the first by its menu item, the second through the chooser.
  std::vector<const TCatalogueEntry*> effects;
  for (const TCatalogueEntry& e : RackCatalogue()) {
    if (e.Family != "Effects") continue;
    auto made = FindRegisteredCard(e.ModuleId);
    if (made && made->Identity && made->Identity->EditorWidth > 0) effects.push_back(&e);
  }
  ASSERT_GE(effects.size(), 2u);
  const int before = synth->CardCount();
  rack->SetNewCardPlace(20, 20);
  QAction* item = nullptr;
  std::function<void(QMenu*)> find = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->text() == QString::fromStdString(effects[0]->Caption).replace("&", "&&")) item = a;
      if (a->menu()) find(a->menu());
    }
  };
  find(rack->pmSynths);
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_EQ(synth->CardCount(), before + 1);
  const int32_t first = synth->SlotAt(before).Id;

  TModalAnswers modals;
  modals.Then([&](QWidget& w) {
    auto* chooser = qobject_cast<TAForm_SelectVST*>(&w);
    ASSERT_NE(chooser, nullptr);
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < chooser->Tree()->topLevelItemCount() && !node; ++i)
      node = FindItem(chooser->Tree()->topLevelItem(i), QString::fromStdString(effects[1]->Caption));
    ASSERT_NE(node, nullptr);
    chooser->Tree()->setCurrentItem(node);
    chooser->InsertSelected(true);
    chooser->reject();
  });
  rack->SetNewCardPlace(20, 200);
  QAction* explorer = nullptr;
  for (QAction* a : rack->pmSynths->actions())
    if (a->objectName() == "miPluginExplorer") explorer = a;
  ASSERT_NE(explorer, nullptr);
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
  view.Refresh();
  QPoint from, to;
  ASSERT_TRUE(view.PanelOfCard(first)->PortAnchor(0, false, 0, from));
  ASSERT_TRUE(view.PanelOfCard(synth->MasterSlot->Id)->PortAnchor(0, true, 0, to));
  from += QPoint(-3, 0);
  to += QPoint(3, 0);
  SendMouse(view, QEvent::MouseButtonPress, from);
  SendMouse(view, QEvent::MouseMove, to);
  SendMouse(view, QEvent::MouseButtonRelease, to);
  EXPECT_TRUE(synth->CardObject(first)->HasOutputWire(0, 0, false, synth->MasterCard->RackId));
  mainwindowtest::Screenshot(*rack, "rack-window.png");

  // The card menu's windows.
  TDSPPLuginX* card = synth->CardObject(first);
  auto run = [&](const char* name) {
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
    static_cast<QDialog&>(w).reject();
  });
  run("miProperties");
  modals.Then([](QWidget& w) {
    EXPECT_NE(qobject_cast<TAForm_AboutCard*>(&w), nullptr);
    static_cast<QDialog&>(w).reject();
  });
  run("miAbout");
  run("miControllers");
  EXPECT_NE(ControllerMapWindowOf(*card), nullptr);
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
  EXPECT_FALSE(rack->isVisible());
  Trigger("View/Synth");
  EXPECT_TRUE(rack->isVisible());
}

TEST_F(MainWindowRack, TheRacksKeyMapButtonAndCpuItemOpenTheirWindows) {
  Trigger("View/Synth");
  TAForm_Synth* rack = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* r = qobject_cast<TAForm_Synth*>(w); r && r->isVisible()) rack = r;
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
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<TfrmPCKeyMap*>(w) && w->isVisible()) map = true;
    if (qobject_cast<TAForm_CPUUsage*>(w) && w->isVisible()) monitor = true;
  }
  EXPECT_TRUE(map);
  EXPECT_TRUE(monitor);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmPCKeyMap*>(w) || qobject_cast<TAForm_CPUUsage*>(w)) w->close();
}

TEST_F(MainWindowRack, TheTransportButtonOpensTheRack) {
  QWidget* button = Window->findChild<QWidget*>("btnEditSynth");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) SendMouse(*button, t, QPoint(3, 3));
  QApplication::processEvents();
  bool shown = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TAForm_Synth*>(w) && w->isVisible()) shown = true;
  EXPECT_TRUE(shown);
}

}  // namespace
