// Every effect card's editor drawn in each of the five themes: the pictures
// go to the test output folder, and each is checked for controls without a
// style and controls outside their panels. The other cards' editors are
// drawn in the five themes by CardEditorAllCardsTest.
#include <gtest/gtest.h>

#include <QDir>

#include "CardEditorPictures.h"
#include "cards/registry/EffectCards.h"
#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "ui/SkinBuiltInThemes.h"

namespace {

using card_editor_pictures::DrawInEveryTheme;

TEST(CardEditorScreenshotsTest, EveryBuiltCardEditorInEveryTheme) {
  InitPostToGui();
  InstallPanelRedrawHandOff();
  InitSPThemeUnit();
  InitSPThemeGUIUnit();
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/card-editors";
  QDir().mkpath(dir);
  int drawn = 0;
  for (const TEffectCardInfo& info : EffectCardTable()) {
    std::unique_ptr<TDSPPLuginX> card = info.Factory();
    if (!card->Initialised()) card->Initialize();  // as the rack does
    auto* source = dynamic_cast<TEffectEditorSource*>(card.get());
    if (!source || !source->HasEditor) continue;
    drawn += DrawInEveryTheme(*card, dir, info.Unit);
  }
  EXPECT_GT(drawn, 0);
  DeliverPostsToGui();
}

}  // namespace
