// The universal card's editor in the running program: the rack window's
// "Panel" opens it; "Osc1".."Osc8" and "XSyn" switch the pages; an
// oscillator's "Cmd" copies and pastes it, and the PAM row's menus act on
// their own oscillator.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "cards/base/CardRegistrar.h"
#include "cards/universal/UniversalSynth.h"
#include "engine/AudioLock.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

// Works the editor through its shown controls and checks the results in the card's own parameters.
// MenuOf finds a popup button on the visible page and has it build its menu, which the test then
// triggers by caption path. Since lookups see shown controls only, the page clicked last decides
// which "Cmd" is meant. The steps therefore depend on their order: oscillator 2 is copied before
// oscillator 6 is shown, and oscillator 6 stays selected from the paste through the checks of its
// PAM row.
class MainWindowUniversalEditor : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {};

// Builds the menu anew on each call, so the model reflects the card and clipboard at that moment.
// Unless exactly one shown button has the caption, the expectation fails and an empty model comes
// back.
TMenuModel MenuOf(TSPThemeGUIBody* body, const char* caption) {
  TMenuModel m;
  const auto buttons = mainwindowtest::ShownControls<TSPThemeGUIPopupButton>(body, caption);
  EXPECT_EQ(buttons.size(), 1u) << caption;
  if (buttons.size() == 1) buttons[0]->OnBuildMenu(buttons[0], m, false);
  return m;
}

TEST_F(MainWindowUniversalEditor, TheRackWindowsPanelOpensTheEditorWhosePagesAndMenusAct) {
  // The folder is a static setting rather than part of a card, so it is set before a preset menu
  // is built and set again at the end of the test.
  TPAMSynth2::SetOscPresetFolder(Home.Path + "mosc-test/");
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  const int32_t id = synth->NewCardId();
  {
    // The lock covers just the change to the rack; the inner block releases it before windows open
    // and events run.
    TAudioLockGuard lock;
    ASSERT_TRUE(synth->AddSynthCard(CardModuleIdOf("PAMSynth2"), 0, 0, id, false));
  }
  auto* card = dynamic_cast<TPAMSynth2*>(synth->CardObject(id));
  ASSERT_NE(card, nullptr);
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  rack->PrepareCardMenu(id);
  for (QAction* a : rack->pmSynthCards->actions())
    if (a->objectName() == "miSynthCardPanel") {
      EXPECT_TRUE(a->isEnabled());
      a->trigger();
    }
  // Pending events are handled before the card's window is looked up.
  QApplication::processEvents();
  TAAForm_InternalPlugin* w = CardWindowOf(*card);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->EditorPanel()->Body(), nullptr);
  TSPThemeGUIBody* body = CardEditorTree(*w->EditorPanel()->Body());
  ASSERT_NE(body, nullptr);

  // Each top button shows its own page: the oscillator's "Cmd" button is shown only on its page.
  for (int32_t n = 1; n <= 8; ++n) {
    const auto b = mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, "Osc" + std::to_string(n));
    ASSERT_EQ(b.size(), 1u) << n;
    b[0]->Click(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(mainwindowtest::ShownControls<TSPThemeGUIPopupButton>(body, "Cmd").size(), 1u) << n;
    EXPECT_EQ(mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, "Filters").size(), 1u) << n;
  }
  mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, "XSyn").at(0)->Click(Qt::LeftButton, Qt::NoModifier);
  // With "Filters" gone the oscillator pages are hidden, so the single "Cmd" found next cannot be
  // an oscillator's.
  EXPECT_TRUE(mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, "Filters").empty());
  EXPECT_EQ(mainwindowtest::ShownControls<TSPThemeGUIPopupButton>(body, "Cmd").size(), 1u);  // the FM matrix's
  const TMenuModel matrix = MenuOf(body, "Cmd");
  ASSERT_TRUE(matrix.Trigger({"6x6 Algorithm", "32"}));
  EXPECT_EQ(card->GetParamInt(TPAMSynth2::MatrixCell(0, 6, 6)), 100);
  mainwindowtest::Screenshot(*w, "universal-editor-xsyn.png");

  // Oscillator 2's values copied and pasted onto oscillator 6.
  card->SetParamNormalized(universal::OscParamIndex(2, 200), 0.3);
  // OscParamIndex counts oscillators from 1, so the value just set under 2 belongs to the page
  // "Osc2".
  mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, "Osc2").at(0)->Click(Qt::LeftButton, Qt::NoModifier);
  ASSERT_TRUE(MenuOf(body, "Cmd").Trigger({"Copy"}));
  mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, "Osc6").at(0)->Click(Qt::LeftButton, Qt::NoModifier);
  // Built after the switch to "Osc6", so its "Paste" writes to oscillator 6 although the copy came
  // from oscillator 2.
  const TMenuModel presets = MenuOf(body, "Cmd");
  ASSERT_NE(presets.Find({"Paste"}), nullptr);
  EXPECT_TRUE(presets.Find({"Paste"})->Enabled);
  ASSERT_TRUE(presets.Trigger({"Paste"}));
  EXPECT_FLOAT_EQ(card->GetParamNormalized(universal::OscParamIndex(6, 200)), 0.3f);

  // The PAM row of oscillator 6: "Reset" and "Wave" act on it.
  mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, "Wave").at(0)->Click(Qt::LeftButton, Qt::NoModifier);
  mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, "PAM").at(0)->Click(Qt::LeftButton, Qt::NoModifier);
  // "Wave" names both a notebook button and a popup button; MenuOf looks for the popup kind only.
  // The inner call supplies the caption of item 4, counted from 0, and choosing it stores 4 in
  // parameter 650.
  ASSERT_TRUE(MenuOf(body, "Wave").Trigger({MenuOf(body, "Wave").Items[4].Caption}));
  EXPECT_EQ(card->GetParamInt(universal::OscParamIndex(6, 650)), 4);
  ASSERT_TRUE(MenuOf(body, "Reset").Trigger({"Wave"}));
  EXPECT_NE(card->GetParamInt(universal::OscParamIndex(6, 643)), 4);
  EXPECT_EQ(card->GetParamInt(universal::OscParamIndex(6, 650)), 4);  // peak 8 keeps it
  // Read before composing, because the test expects a different value and not a particular one.
  const float frq = card->GetParamNormalized(universal::OscParamIndex(6, 651));
  ASSERT_TRUE(MenuOf(body, "Compose").Trigger({"Frq Coarse"}));
  EXPECT_NE(card->GetParamNormalized(universal::OscParamIndex(6, 651)), frq);
  mainwindowtest::Screenshot(*w, "universal-editor-pam.png");
  w->close();
  QApplication::processEvents();
  Seq->Modified = 0;
  Trigger("File/New");
  TPAMSynth2::SetOscPresetFolder("");
}

}  // namespace
