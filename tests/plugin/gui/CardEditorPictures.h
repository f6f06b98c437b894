#pragma once
// Draws a card's editor in each of the five themes, saves the pictures and
// checks each: every shown control has a style, lies inside its panel and is
// not the white placeholder, and some control shows a parameter.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "ui/SkinBuiltInThemes.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "dsp/gui/SPThemeGUIValueArray.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUIPad.h"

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
      // The editors of a card's data draw themselves: no theme style of their own.
      const bool selfDrawn = dynamic_cast<TSPThemeGUIEnvelopeEditor*>(&c) ||
                             dynamic_cast<TSPThemeGUIValueArrayEditor*>(&c) || dynamic_cast<TSPThemeGUITextEditor*>(&c);
      if (!selfDrawn) {
        EXPECT_NE(c.fSPThemeControl, nullptr) << what << ": no style";
      }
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

// What the shown panels' titles cover as drawn: the pixels of each panel
// that change when its title alone is left out (none for a panel without one).
struct TPanelTitle {
  TSPThemeGUIPanel* Panel;
  QRect Rect;
};
inline std::vector<TPanelTitle> ShownTitles(TDSPEditorPanel& host, TSPThemeGUIBody& body) {
  std::vector<TSPThemeGUIPanel*> panels;
  WalkShown(body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel&) {
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(&c); p && p->ShowCaption) panels.push_back(p);
  });
  body.Refresh(false, true, nullptr, false);
  const QImage with = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::vector<TPanelTitle> titles;
  for (TSPThemeGUIPanel* p : panels) {
    p->ShowCaption = false;
    body.Refresh(false, true, nullptr, false);
    const QImage without = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    p->ShowCaption = true;
    const QRect in = p->BoundsRect().intersected(with.rect());
    QRect r;
    for (int y = in.top(); y <= in.bottom(); ++y)
      for (int x = in.left(); x <= in.right(); ++x)
        if (with.pixel(x, y) != without.pixel(x, y)) r |= QRect(x, y, 1, 1);
    if (!r.isEmpty()) titles.push_back({p, r});
  }
  body.Refresh(false, true, nullptr, false);
  return titles;
}

// Every shown control's drawing (its caption with it) lies inside the panel
// it sits in, so no caption is cut at the panel's edge, and clear of every
// shown panel's title.
inline void ExpectCaptionsClear(TDSPEditorPanel& host, TSPThemeGUIBody& body) {
  host.grab();  // every control paints, so its painted rectangle is known
  const std::vector<TPanelTitle> titles = ShownTitles(host, body);
  WalkShown(body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel& parent) {
    if (dynamic_cast<TSPThemeGUIPanel*>(&c) || !c.HasPainted() || &parent == &body) return;
    const std::string what = c.Caption.empty() ? "param " + std::to_string(c.ParamIndex) : c.Caption;
    EXPECT_TRUE(parent.BoundsRect().contains(c.PaintedRect))
        << what << " drawn beyond its panel \"" << parent.Caption << "\" (cut caption): drawn " << c.PaintedRect.x()
        << "," << c.PaintedRect.y() << " " << c.PaintedRect.width() << "x" << c.PaintedRect.height() << " in "
        << parent.BoundsRect().x() << "," << parent.BoundsRect().y() << " " << parent.BoundsRect().width() << "x"
        << parent.BoundsRect().height();
    for (const TPanelTitle& t : titles)
      EXPECT_FALSE(c.PaintedRect.intersects(t.Rect))
          << what << " over the title of \"" << t.Panel->Caption << "\" " << t.Rect.x() << "," << t.Rect.y() << " "
          << t.Rect.width() << "x" << t.Rect.height() << ", drawn " << c.PaintedRect.x() << "," << c.PaintedRect.y()
          << " " << c.PaintedRect.width() << "x" << c.PaintedRect.height();
  });
}

}  // namespace card_editor_pictures
