// Knob captions in a card's drawn editor: a name that fits its place is shown
// whole; one too wide for the room up to its neighbour keeps its leading
// words, and the hint names it whole.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>

#include "cards/registry/CardRegistry.h"
#include "support/CardEditorWindows.h"
#include "ui/gui/SPThemeGUIValue.h"
#include "ui/gui/SkinDraw.h"

namespace {

struct CardEditorCaptions : TCardEditorWindowTest {};

TSPThemeGUIControl* ControlOf(TSPThemeGUIControl* root, int32_t param) {
  for (TSPThemeGUIFader* f : AllControls<TSPThemeGUIFader>(root))
    if (f->ParamIndex == param) return f;
  return nullptr;
}

TEST_F(CardEditorCaptions, NamesAreShownWholeWhereTheyFit) {
  struct TCase {
    const char* Unit;
    const char* Name;   // the parameter's name
    const char* Shown;  // its caption on the knob
  };
  const TCase kCases[] = {
      {"MonoSynth1Osc", "Distortion", "Distortion"},
      {"MonoSynth1Osc", "Pitchbend Range", "Pitchbend"},
      {"MonoSynth1Osc", "Cutoff", "Cutoff"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Unit) + " " + c.Name);
    const TCardEntry* entry = FindRegisteredCard(c.Unit);
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<TDSPPLuginX> card = entry->New();
    if (!card->Initialised()) card->Initialize();
    int32_t param = -1;
    for (int32_t i = 0; i < card->ParamCount() && param < 0; ++i)
      if (card->Descriptor(i).ShortName == c.Name) param = i;
    ASSERT_GE(param, 0);
    TSPThemeGUIBody* body = OpenEditor(*card);
    ASSERT_NE(body, nullptr);
    TSPThemeGUIControl* knob = ControlOf(body, param);
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(knob->fSPThemeControl, nullptr);
    EXPECT_EQ(knob->ShownCaption(), c.Shown);
    // It fits the room up to the next knob of its row, so it meets no other caption.
    ASSERT_GT(knob->CaptionRoom, 0);
    EXPECT_LE(CaptionWidth(knob->fSPThemeControl->Background, knob->ShownCaption()), knob->CaptionRoom);
    // The hint gives the whole name.
    QWidget* panel = CardWindowOf(*card)->EditorPanel();
    panel->grab();  // drawn once: the body knows its window
    TSPThemeGUIControl::SetHintShownForTest(false);
    knob->ShowHint();
    EXPECT_TRUE(panel->toolTip().startsWith(c.Name)) << panel->toolTip().toStdString();
    TSPThemeGUIControl::SetHintShownForTest(false);
    CloseAllCardWindows();
    DeliverPostsToGui();
  }
}

}  // namespace
