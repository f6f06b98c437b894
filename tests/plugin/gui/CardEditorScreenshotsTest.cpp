// Every built card's editor drawn in each of the five themes: the pictures
// go to the test output folder, and each is checked for controls without a
// style and controls outside their panels.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <functional>

#include "cards/registry/EffectCards.h"
#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"

namespace {

// Controls of the shown pages, depth first.
void Walk(TSPThemeGUIPanel& panel, const std::function<void(TSPThemeGUIControl&, TSPThemeGUIPanel&)>& f) {
  for (TSPThemeGUIControl* c : panel.Children) {
    if (!c->IsActive()) continue;
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c)) Walk(*p, f);
    f(*c, panel);
  }
}

// True when the rectangle is the plain white of the missing-style placeholder.
bool AllWhite(const QImage& image, const QRect& r) {
  const QRect in = r.intersected(image.rect());
  if (in.isEmpty()) return false;
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255) && image.pixel(x, y) != qRgb(0, 0, 0)) return false;
  return true;
}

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
    for (int theme = 0; theme < kBuiltInThemeCount; ++theme) {
      SCOPED_TRACE(std::string(info.Unit) + " theme " + std::to_string(theme));
      card->ThemeIndex = static_cast<uint8_t>(theme + 2);  // choices 2..6 are themes 0..4
      std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
      ASSERT_NE(editor, nullptr);
      TDSPEditorPanel panel;
      panel.Attach(*editor);
      const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_FALSE(shot.isNull());
      EXPECT_TRUE(shot.save(dir + "/" + info.Unit + "-theme" + QString::number(theme) + ".png"));
      TSPThemeGUIBody* body = CardEditorTree(*editor);
      ASSERT_NE(body, nullptr);
      const QRect bodyRect(0, 0, body->Width, body->Height);
      Walk(*body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel& parent) {
        const std::string what = c.Caption.empty() ? "param " + std::to_string(c.ParamIndex) : c.Caption;
        EXPECT_NE(c.fSPThemeControl, nullptr) << what << ": no style";
        const QRect parentRect = &parent == body ? bodyRect : parent.BoundsRect();
        EXPECT_TRUE(parentRect.contains(c.BoundsRect())) << what << " outside its panel " << c.Left << "," << c.Top << " " << c.Width << "x" << c.Height << " in " << parentRect.x() << "," << parentRect.y() << " " << parentRect.width() << "x" << parentRect.height();
        if (c.HasPainted() && c.Layer >= 0) {
          EXPECT_FALSE(AllWhite(shot, c.PaintedRect)) << what << " placeholder";
        }
      });
      int values = 0;
      Walk(*body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel&) { values += c.ParamIndex >= 0 ? 1 : 0; });
      EXPECT_GT(values, 0) << "no parameter controls";
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 0);
  DeliverPostsToGui();
}

}  // namespace
