// A random patch drawn from a card panel's "Auto" menu in the running program
// is one step of the song's history: Edit › Undo gives the card its program
// back, Edit › Redo the patch again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <vector>

#include "MainWindowTestSupport.h"
#include "base/MenuModel.h"
#include "base/UndoManager.h"
#include "cards/base/CardRegistrar.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "rack/Synth.h"
#include "ui/gui/SPThemeGUIControls.h"

namespace {

// Both tests follow one path: find the "Auto" control in the panel's tree, click it with synthetic
// mouse events, let the MenuShown hook choose the entry, then compare parameter snapshots taken
// before and after.
class MainWindowCardRandomPatch : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {
 protected:
  void TearDown() override {
    // The hook is static and the tests store lambdas in it that capture their locals by reference.
    // Cleared here, it cannot be called by a later menu after those locals are gone.
    TSPThemeGUIBody::MenuShown = nullptr;
    TMainWindowTestOf::TearDown();
  }
  // Snapshot of every parameter's normalized value in index order. The tests compare snapshots
  // with exact float equality, so an undo has to restore the very same values, not close ones.
  static std::vector<float> Program(TDSPPLuginX& card) {
    std::vector<float> values;
    for (int32_t i = 0; i < card.ParamCount(); ++i) values.push_back(card.GetParamNormalized(i));
    return values;
  }
  // Depth-first search that tests a control before its children, so the outermost, earliest match
  // wins. Only panels are descended into; nullptr means no control has the caption.
  static TSPThemeGUIControl* Captioned(TSPThemeGUIControl& c, const std::string& caption) {
    if (c.Caption == caption) return &c;
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(&c))
      for (TSPThemeGUIControl* child : p->Children)
        if (TSPThemeGUIControl* found = Captioned(*child, caption)) return found;
    return nullptr;
  }
  // Delivers press and release synchronously to the widget, with the point in its own coordinates.
  // The buttons argument is the state after the event, hence NoButton on release.
  static void Click(QWidget& w, QPoint at) {
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton,
                    t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&w, &e);
    }
  }
};

TEST_F(MainWindowCardRandomPatch, EditUndoGivesTheCardItsProgramBack) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  const int32_t id = synth->NewCardId();
  ASSERT_TRUE(synth->AddSynthCard("KT719.DLL", 0, 0, id, false));
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);
  std::string problem;
  ASSERT_TRUE(ShowCardEditor(*card, problem)) << problem;
  TAAForm_InternalPlugin* w = CardWindowOf(*card);
  ASSERT_NE(w, nullptr);
  TDSPEditorPanel& panel = *w->EditorPanel();
  ASSERT_NE(panel.Body(), nullptr);
  TSPThemeGUIBody* body = CardEditorTree(*panel.Body());
  ASSERT_NE(body, nullptr);
  TSPThemeGUIControl* autoButton = Captioned(*body, "Auto");
  ASSERT_NE(autoButton, nullptr);

  const std::vector<float> before = Program(*card);
  const int steps = Steps();
  bool chosen = false;
  // Set before the click, since the click is what opens the menu. The result goes into a local so
  // that a missing entry fails the test below.
  TSPThemeGUIBody::MenuShown = [&](TSPThemeGUIBody& b, const QPoint&) { chosen = b.PopupMenu->Trigger({"Instr1"}); };
  Click(panel, autoButton->BoundsRect().center());
  QApplication::processEvents();
  ASSERT_TRUE(chosen);
  const std::vector<float> patch = Program(*card);
  // Without a real change here, the undo comparison below would pass even if undo did nothing.
  ASSERT_NE(patch, before);
  // The patch may change many parameters but must add just one step.
  ASSERT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Seq->UndoManager->GetStep(Seq->UndoManager->CurrentIndex)->Caption, "Random Patch");

  Trigger("Edit/Undo Random Patch");
  EXPECT_EQ(Program(*card), before);
  Trigger("Edit/Redo Random Patch");
  EXPECT_EQ(Program(*card), patch);

  // A card taken out of the rack since: undo leaves the rest alone and says why.
  Trigger("Edit/Undo Random Patch");
  // Undo and redo leave the step applied, so there is something to undo once the card is gone.
  Trigger("Edit/Redo Random Patch");
  w->close();
  QApplication::processEvents();
  ASSERT_TRUE(synth->DeleteCard(id));
  Trigger("Edit/Undo Random Patch");
  // Searches all the messages told, so the order of other notices does not matter.
  const std::vector<std::string> told = QtUi.Texts(HeadlessUiServices::TCallKind::Info);
  EXPECT_NE(std::find(told.begin(), told.end(), "The card of \"Random Patch\" is no longer in the rack."), told.end());
}

// An XSP card's panel reaches its generated patches the same way: "Auto" ›
// "Instr1" draws a new program through the card's generator, one step of the
// history that Edit › Undo takes back.
TEST_F(MainWindowCardRandomPatch, AnXspCardsAutoMenuGeneratesAPatch) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  const int32_t id = synth->NewCardId();
  ASSERT_TRUE(synth->AddSynthCard(CardModuleIdOf("Brunox"), 0, 0, id, false));
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);
  std::string problem;
  ASSERT_TRUE(ShowCardEditor(*card, problem)) << problem;
  TAAForm_InternalPlugin* w = CardWindowOf(*card);
  ASSERT_NE(w, nullptr);
  TDSPEditorPanel& panel = *w->EditorPanel();
  // Body() may be null and is dereferenced for the lookup, so the null case is passed on to the
  // assertion.
  TSPThemeGUIBody* body = panel.Body() ? CardEditorTree(*panel.Body()) : nullptr;
  ASSERT_NE(body, nullptr);
  for (const char* selector : {"Preset", "Auto"}) EXPECT_NE(Captioned(*body, selector), nullptr) << selector;
  TSPThemeGUIControl* autoButton = Captioned(*body, "Auto");
  ASSERT_NE(autoButton, nullptr);
  const std::vector<float> before = Program(*card);
  bool chosen = false;
  TSPThemeGUIBody::MenuShown = [&](TSPThemeGUIBody& b, const QPoint&) { chosen = b.PopupMenu->Trigger({"Instr1"}); };
  Click(panel, autoButton->BoundsRect().center());
  QApplication::processEvents();
  ASSERT_TRUE(chosen);
  EXPECT_NE(Program(*card), before);
  Trigger("Edit/Undo Random Patch");
  // One undo has to restore the whole program, which also shows that the patch was a single step.
  EXPECT_EQ(Program(*card), before);
  w->close();
}

}  // namespace
