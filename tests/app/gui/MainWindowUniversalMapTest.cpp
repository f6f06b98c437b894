// The universal card's twenty modulation maps in the running program: the
// rack window's "Panel" opens its editor, "Maps" and a map's number show that
// map's drawn table over its source and amount knobs, and the mouse draws
// the table the voices read.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "app/MenuCommands.h"
#include "cards/universal/UniversalSynth.h"
#include "cards/voices/XSPKinds.h"
#include "dsp/gui/SPThemeGUIValueArray.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"

// Named: the test files of a folder are compiled together.
namespace universalmaptest {

// Draws one map's table with synthetic mouse events and reads the result back from the card.
// ShownControls finds the buttons, the knobs and the table editor on the visible page, and
// SendMouse delivers the strokes to the panel. The page must be chosen before the editor is looked
// up, and the panel drawn before its graph rectangle is used. Maps count from 0 in the card and
// from 1 on the buttons, so page "3" is map index 2.
class MainWindowUniversalMap : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {};

// Walks the tree depth first, listing a parent before its children. An inactive control ends its
// branch, so nothing on a hidden page is found. The cast also accepts classes derived from T, and
// without a caption it takes each control of that kind.
template <class T>
std::vector<T*> ShownControls(TSPThemeGUIControl* root, const char* caption = nullptr) {
  std::vector<T*> out;
  std::function<void(TSPThemeGUIControl*)> walk = [&](TSPThemeGUIControl* c) {
    if (!c->IsActive()) return;
    if (auto* t = dynamic_cast<T*>(c); t && (!caption || c->Caption == caption)) out.push_back(t);
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
      for (int i = 0; i < p->Children.Count(); ++i) walk(p->Children[i]);
  };
  walk(root);
  return out;
}

// Follows Qt's convention: a move names no button of its own but reports the left one as held,
// while a release names the left button and reports none held. sendEvent returns after delivery,
// so the effect can be checked at once.
void SendMouse(QWidget* panel, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), panel->mapToGlobal(QPointF(at)),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(panel, &e);
}

TEST_F(MainWindowUniversalMap, EachMapsPageDrawsItsTableWithTheMouse) {
  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  Trigger("Track/Universal");
  TPAMSynth2* card = nullptr;
  int32_t id = -1;
  // Card and id are taken from the same slot, so the menu prepared below belongs to the card being
  // checked; with several such cards the last one counts.
  for (int32_t k = 0; k < synth->CardCount(); ++k)
    if (auto* c = dynamic_cast<TPAMSynth2*>(synth->SlotAt(k).Card())) card = c, id = synth->SlotAt(k).Id;
  ASSERT_NE(card, nullptr);
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  rack->PrepareCardMenu(id);
  for (QAction* a : rack->pmSynthCards->actions())
    if (a->objectName() == "miSynthCardPanel") a->trigger();
  QApplication::processEvents();
  TAAForm_InternalPlugin* w = CardWindowOf(*card);
  ASSERT_NE(w, nullptr);
  QWidget* panel = w->EditorPanel();
  TSPThemeGUIBody* body = CardEditorTree(*w->EditorPanel()->Body());
  ASSERT_NE(body, nullptr);
  // An ASSERT inside the lambda leaves only the lambda, not the test.
  auto press = [&](const char* caption) {
    const auto b = ShownControls<TSPThemeGUINotebookButton>(body, caption);
    ASSERT_EQ(b.size(), 1u) << caption;
    b[0]->Click(Qt::LeftButton, Qt::NoModifier);
  };
  press("Maps");
  EXPECT_EQ(ShownControls<TSPThemeGUINotebookButton>(body, "20").size(), 1u) << "a page for each of the 20 maps";

  // Map 3: its table and its two knobs on one page; drawn as a rising line.
  press("3");
  const auto editors = ShownControls<TSPThemeGUIValueArrayEditor>(body);
  ASSERT_EQ(editors.size(), 1u);
  TSPThemeGUIValueArrayEditor* e = editors[0];
  EXPECT_EQ(e->Caption, "Map 3");
  // Each map has two parameters in a row, so index 2 starts at 2 * 2 = 4: source at 4, amount at
  // 5.
  const int32_t source = card->XspParam(xsp::kMap + 4), amount = card->XspParam(xsp::kMap + 5);
  bool sourceShown = false, amountShown = false;
  for (auto* c : ShownControls<TSPThemeGUIControl>(body)) {
    sourceShown = sourceShown || c->ParamIndex == source;
    amountShown = amountShown || c->ParamIndex == amount;
  }
  EXPECT_TRUE(sourceShown && amountShown);
  // Asking with false gives null for a map not drawn yet, which lets the later check show that the
  // stroke made it.
  EXPECT_EQ(card->XspMap(2, false), nullptr);
  panel->grab();  // the editor lays out its graph when drawn
  const TEdgeRect g = e->GraphRect;
  ASSERT_GT(g.Width(), 100);
  // One move spans the whole graph, so the entries between the ends must be filled in along the
  // line. From bottom left to top right, entry 64 of 0..127 should be about 64 / 127 = 0.504,
  // within the 0.03 allowed around 0.5.
  SendMouse(panel, QEvent::MouseButtonPress, QPoint(g.L, g.B));
  SendMouse(panel, QEvent::MouseMove, QPoint(g.R - 1, g.T));
  SendMouse(panel, QEvent::MouseButtonRelease, QPoint(g.R - 1, g.T));
  const TValueMap* map = card->XspMap(2, false);
  ASSERT_NE(map, nullptr) << "drawing made no map";
  ASSERT_EQ(map->Count, 128);
  EXPECT_NEAR(map->GetValue(0), 0.0, 0.02);
  EXPECT_NEAR(map->GetValue(127), 1.0, 0.02);
  EXPECT_NEAR(map->GetValue(64), 0.5, 0.03);
  // Index 0 is the map of page "1", which was not drawn on and so must still be null.
  EXPECT_EQ(card->XspMap(0, false), nullptr) << "another map changed";
  mainwindowtest::Screenshot(*w, "universal-editor-map3.png");
  w->close();
  QApplication::processEvents();
  // Clearing Modified marks the project as unchanged before File/New replaces it.
  Seq->Modified = 0;
  Trigger("File/New");
}

}  // namespace universalmaptest
