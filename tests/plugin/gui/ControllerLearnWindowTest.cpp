// Learning on the real card window: "Pick Controller", a click on a knob,
// the number chosen in the entry editor, and that controller moves the knob.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/TestCard.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/MapControllerDialog.h"
#include "support/CardEditorWindows.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"

namespace {

// A card that supplies its own drawn editor: DeclareParams places the cutoff control on page 1,
// and BuildEditorLayout makes the panel for it.
struct TKnobCard : TTestCard, TEffectEditorSource {
  TKnobCard() {
    HasEditor = true;
    EditorWidth = 200;
    EditorHeight = 140;
    // Called from the constructor body, where virtual calls already reach TKnobCard's overrides,
    // but not yet those of a class derived from it.
    Initialize();
  }
  void DeclareParams() override {
    TTestCard::DeclareParams();
    // Must follow the base call, because it places a control on a descriptor that the base has
    // declared.
    PlaceControl(Descriptor(kCutoff), 1, 2, 10, 20, 1, "Cut", 0);
  }
  TEffectEditorLayout BuildEditorLayout() override {
    TEffectEditorLayout layout = StartLayout("Knob Card", EditorWidth, EditorHeight);
    const int32_t p = layout.AddPanel("Main");
    layout.SetPanelRect(p, 1, 35, EditorWidth - 4, 100);
    return layout;
  }
};

// sendEvent delivers at once and leaves ownership here, so the event can live on the stack. Its
// call returns after the handler has finished, including any modal dialog the handler runs. A
// release reports no buttons held, as Qt does for a real one.
void ControllerLearnSend(QWidget& w, QEvent::Type type, QPoint at) {
  QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

struct ControllerLearnWindowTest : TCardEditorWindowTest {
  void SetUp() override {
    TCardEditorWindowTest::SetUp();
    InstallControllerMapWindow();
  }
  void TearDown() override {
    TCardEditorWindowTest::TearDown();
    // These hooks are static and so shared by all cards in the process; left set, they would carry
    // over into the next test.
    TDSPBasePlugin::ControllerMapWindowShow = nullptr;
    TDSPBasePlugin::ControllerMapWindowClose = nullptr;
  }
  ScopedHeadlessUi Ui;
};

TEST_F(ControllerLearnWindowTest, PickControllerClickAKnobAndTheControllerMovesIt) {
  TKnobCard card;
  std::string problem;
  ASSERT_TRUE(card.ShowEditor(problem)) << problem;
  TAAForm_InternalPlugin* w = CardWindowOf(card);
  ASSERT_NE(w, nullptr);
  w->show();
  QApplication::processEvents();
  TDSPEditorPanel& panel = *w->EditorPanel();
  panel.grab();  // the first paint places the controls
  auto* knob = static_cast<TSPThemeGUIControl*>(card.GlobalValues[TTestCard::kCutoff].Control);
  ASSERT_NE(knob, nullptr);

  TMenuModel menu;
  card.BuildPopupMenu(menu, 0);
  ASSERT_TRUE(menu.Trigger({"Pick MIDI", "Pick Controller"}));
  EXPECT_EQ(card.LearnMode, 176);

  bool asked = false;
  // Queued before the click, because the click blocks in the editor's modal loop and the timer
  // fires inside that loop. An ASSERT in here leaves just the lambda, so asked shows the test body
  // that the editor was found.
  QTimer::singleShot(0, [&asked] {
    auto* editor = qobject_cast<TfrmMapController*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    asked = true;
    EXPECT_EQ(editor->GetStatus(), 176);
    EXPECT_EQ(editor->GetTarget(), TTestCard::kCutoff);
    editor->cmbxNumber->setCurrentIndex(74);
    editor->btnOk->click();
  });
  const QPoint centre = knob->BoundsRect().center();
  ControllerLearnSend(panel, QEvent::MouseButtonPress, centre);
  ControllerLearnSend(panel, QEvent::MouseButtonRelease, centre);
  EXPECT_TRUE(asked);
  ASSERT_NE(ControllerMapWindowOf(card), nullptr);
  ASSERT_NE(card.ControllerMap().GetMapping(176, 74, 0), nullptr);

  // Both ends and the middle: through the untouched curve of a new mapping, the controller value
  // arrives unchanged in the parameter.
  for (int16_t value : {0, 127, 64}) {
    card.MidiIn(Ev(176, 74, value));
    RunBlock(card);
    EXPECT_EQ(card.GetParamInt(TTestCard::kCutoff), value);
  }
  CloseControllerMapWindow(card);
}

}  // namespace
