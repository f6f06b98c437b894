#pragma once
// Draws a card's editor in each of the five themes, saves the pictures and
// checks each: every shown control has a style, lies inside its panel and is
// not the white placeholder, and some control shows a parameter.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <functional>
#include <string>

#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"

namespace card_editor_pictures {

// Controls of the shown pages, depth first.
inline void WalkShown(TSPThemeGUIPanel& panel, const std::function<void(TSPThemeGUIControl&, TSPThemeGUIPanel&)>& f) {
  for (TSPThemeGUIControl* c : panel.Children) {
    if (!c->IsActive()) continue;
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c)) WalkShown(*p, f);
    f(*c, panel);
  }
}

// True when the rectangle is the plain white of the missing-style placeholder.
inline bool AllWhite(const QImage& image, const QRect& r) {
  const QRect in = r.intersected(image.rect());
  if (in.isEmpty()) return false;
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255) && image.pixel(x, y) != qRgb(0, 0, 0)) return false;
  return true;
}

// The card's editor in the five themes as dir/name-themeN.png; the card's
// theme choice is given back afterwards. Answers the pictures drawn.
inline int DrawInEveryTheme(TDSPPLuginX& card, const QString& dir, const QString& name) {
  const uint8_t choice = card.ThemeIndex;
  int drawn = 0;
  for (int theme = 0; theme < kBuiltInThemeCount; ++theme) {
    SCOPED_TRACE(name.toStdString() + " theme " + std::to_string(theme));
    card.ThemeIndex = static_cast<uint8_t>(theme + 2);  // choices 2..6 are themes 0..4
    std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(card);
    if (!editor) {
      ADD_FAILURE() << "no drawn editor";
      break;
    }
    TDSPEditorPanel panel;
    panel.Attach(*editor);
    const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      ADD_FAILURE() << "no picture";
      break;
    }
    EXPECT_TRUE(shot.save(dir + "/" + name + "-theme" + QString::number(theme) + ".png"));
    TSPThemeGUIBody* body = CardEditorTree(*editor);
    if (!body) {
      ADD_FAILURE() << "no tree";
      break;
    }
    const QRect bodyRect(0, 0, body->Width, body->Height);
    int values = 0;
    WalkShown(*body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel& parent) {
      const std::string what = c.Caption.empty() ? "param " + std::to_string(c.ParamIndex) : c.Caption;
      values += c.ParamIndex >= 0 ? 1 : 0;
      EXPECT_NE(c.fSPThemeControl, nullptr) << what << ": no style";
      const QRect parentRect = &parent == body ? bodyRect : parent.BoundsRect();
      EXPECT_TRUE(parentRect.contains(c.BoundsRect()))
          << what << " outside its panel " << c.Left << "," << c.Top << " " << c.Width << "x" << c.Height << " in "
          << parentRect.x() << "," << parentRect.y() << " " << parentRect.width() << "x" << parentRect.height();
      if (c.HasPainted() && c.Layer >= 0) {
        EXPECT_FALSE(AllWhite(shot, c.PaintedRect)) << what << " placeholder";
      }
    });
    EXPECT_GT(values, 0) << "no parameter controls";
    ++drawn;
  }
  card.ThemeIndex = choice;
  return drawn;
}

}  // namespace card_editor_pictures
