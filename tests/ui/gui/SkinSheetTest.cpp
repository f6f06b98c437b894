// Every style of every built-in theme drawn on one sheet per theme, saved
// under the test output folder for a look, and checked by pixel probes.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <string>

#include "ui/ColorMath.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/SkinThemes.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/PictureDecoderQt.h"
#include "ui/gui/SkinDraw.h"

namespace {

constexpr QRgb kSheet = 0xFF204060;
constexpr int kCellW = 360, kCellH = 250, kColumns = 5;

// An opaque pixel of `src` near the middle of `area` (its coordinates), or none.
bool OpaqueNearMiddle(const QImage& src, const QRect& area, QPoint& at) {
  const QPoint mid = area.center();
  for (int d = 0; d < std::max(area.width(), area.height()); ++d)
    for (const QPoint p : {mid + QPoint(d, 0), mid - QPoint(d, 0), mid + QPoint(0, d), mid - QPoint(0, d)})
      if (area.contains(p) && qAlpha(src.pixel(p)) == 255) {
        at = p;
        return true;
      }
  return false;
}

struct TSheetChecks {
  int Strips = 0, Pictures = 0, Tiles = 0, ShadedBorders = 0;
};

class TSheet {
 public:
  explicit TSheet(int styles) : Image(kCellW * kColumns, kCellH * ((styles + kColumns - 1) / kColumns), QImage::Format_RGB32) {
    Image.fill(kSheet);
  }
  QImage Image;
  TSheetChecks Checks;

  void Draw(const TSPThemeControl& c, const std::string& kind) {
    SCOPED_TRACE(kind + " \"" + c.Name + "\"");
    const QPoint origin((Cell_ % kColumns) * kCellW + 110, (Cell_ / kColumns) * kCellH + 30);
    ++Cell_;
    QPainter p(&Image);
    QRect r(origin, QSize(150, 90)), total;
    const QImage before = Image.copy(QRect(origin - QPoint(110, 30), QSize(kCellW, kCellH)));
    switch (c.Kind()) {
      case TSPThemeKind::Fader: {
        const auto& f = dynamic_cast<const TSPThemeFader&>(c);
        QRect thumb;
        DrawFader(f, p, r, thumb, 0.5f, c.Name, "0.50", total);
        CheckStrip(c.Background, r, 0.5f);
        break;
      }
      case TSPThemeKind::VUMeter: {
        const auto& m = dynamic_cast<const TSPThemeVUMeter&>(c);
        DrawMeter(m, p, r, total, c.Name, 0.5f);
        CheckStrip(c.Background, r, 0.5f);
        break;
      }
      case TSPThemeKind::Switch:
      case TSPThemeKind::ValueEdit:
      case TSPThemeKind::Button: {
        QRect off = r;
        DrawState(c, p, off, false, c.Name, "Off", total);
        QRect on(origin + QPoint(0, off.height() + 40), r.size());
        DrawState(c, p, on, true, "", "On", total);
        CheckPicture(c.Foreground, on);
        CheckShadedBorder(c.Background, off);
        break;
      }
      case TSPThemeKind::Label: {
        r.setSize(QSize(150, 130));  // room for a second row of the tallest tile
        DrawButtonFace(c, p, r, c.Name);
        CheckTiles(c.Background, r);
        break;
      }
      default: {
        r.setSize(QSize(200, 180));
        DrawCaption(c, p, r, c.Name);
        CheckTiles(c.Background, r);
        CheckShadedBorder(c.Background, r);
        break;
      }
    }
    p.end();
    EXPECT_NE(Image.copy(QRect(origin - QPoint(110, 30), QSize(kCellW, kCellH))), before) << "nothing drawn";
  }

 private:
  // A strip shows the frame of the value: an opaque pixel of that frame lands unchanged.
  void CheckStrip(const TSPThemeControlStyle& s, const QRect& drawn, float value) {
    const QImage src = WorkImage(s);
    if (src.isNull() || s.FrameCount < 2) return;
    const bool side = src.width() > src.height();
    const int n = s.FrameCount;
    const int i = StripFrameIndex(n, side ? src.width() : src.height(), value);
    const QRect frame = side ? QRect(src.width() / n * i, 0, src.width() / n, src.height())
                             : QRect(0, src.height() / n * i, src.width(), src.height() / n);
    EXPECT_EQ(drawn.size(), frame.size());
    QPoint at;
    if (!OpaqueNearMiddle(src, frame, at)) return;
    EXPECT_EQ(Image.pixel(drawn.topLeft() + (at - frame.topLeft())) | 0xFF000000u, src.pixel(at) | 0xFF000000u);
    ++Checks.Strips;
  }
  // A state drawn from its picture shows it at the rectangle's corner.
  void CheckPicture(const TSPThemeControlStyle& s, const QRect& drawn) {
    const QImage src = WorkImage(s);
    if (src.isNull() || s.IgnorePicture) return;
    QPoint at;
    // Near the corner, away from the value text.
    if (!OpaqueNearMiddle(src, QRect(1, 1, 3, 3), at)) return;
    EXPECT_EQ(Image.pixel(drawn.topLeft() + at), src.pixel(at) | 0xFF000000u);
    ++Checks.Pictures;
  }
  // A picture tiled both ways repeats one tile further right and down.
  void CheckTiles(const TSPThemeControlStyle& s, const QRect& drawn) {
    const QImage src = WorkImage(s);
    if (src.isNull() || !s.RepeatX || !s.RepeatY || s.Transparent) return;
    const QPoint inTile(3, 3);
    const QPoint next = drawn.topLeft() + QPoint(src.width(), src.height()) + inTile;
    if (!drawn.adjusted(s.BorderWidth, s.BorderWidth, -s.BorderWidth, -s.BorderWidth).contains(next)) return;
    EXPECT_EQ(Image.pixel(next), src.pixel(inTile) | 0xFF000000u);
    ++Checks.Tiles;
  }
  // A border shade takes both edge colours from the fill colour.
  void CheckShadedBorder(const TSPThemeControlStyle& s, const QRect& drawn) {
    if (s.BorderShade == 0 || s.BorderWidth < 1) return;
    const TColor light = ScaleColor(s.Color, 1.0f + s.BorderShade / 100.0f);
    const TColor dark = ScaleColor(s.Color, 1.0f - s.BorderShade / 100.0f);
    EXPECT_EQ(FromQColor(Image.pixelColor(drawn.topLeft())), light);
    EXPECT_EQ(FromQColor(Image.pixelColor(drawn.bottomRight())), dark);
    ++Checks.ShadedBorders;
  }

  int Cell_ = 0;
};

const char* KindName(TSPThemeKind k) {
  switch (k) {
    case TSPThemeKind::Fader: return "fader";
    case TSPThemeKind::VUMeter: return "meter";
    case TSPThemeKind::Switch: return "switch";
    case TSPThemeKind::Label: return "label";
    case TSPThemeKind::Button: return "button";
    case TSPThemeKind::ValueEdit: return "value display";
    case TSPThemeKind::Surface: return "surface";
    default: return "other";
  }
}

}  // namespace

TEST(SkinSheet, EveryStyleOfEveryBuiltInTheme) {
  InstallQtPictureDecoder();
  RegisterBuiltInSkinPictures();
  TSPThemes themes;
  AddBuiltInThemes(themes);
  ASSERT_EQ(themes.Count(), kBuiltInThemeCount);
  const QString folder = QStringLiteral(ZARVO_TEST_OUTPUT) + "/skin-sheets";
  ASSERT_TRUE(QDir().mkpath(folder));
  TSheetChecks all;
  for (int t = 0; t < themes.Count(); ++t) {
    const TSPTheme& theme = *themes.GetAItem(t);
    SCOPED_TRACE(theme.Name);
    int styles = 0;
    for (const TSPThemeControlList* list : theme.ListsInFileOrder()) styles += list->Count();
    TSheet sheet(styles);
    for (const TSPThemeControlList* list : theme.ListsInFileOrder())
      for (int i = 0; i < list->Count(); ++i) sheet.Draw(*list->Get(i), KindName(list->Kind()));
    const QString file = folder + "/" + QString::fromStdString(theme.Name).replace(' ', '_') + ".png";
    EXPECT_TRUE(sheet.Image.save(file)) << file.toStdString();
    all.Strips += sheet.Checks.Strips;
    all.Pictures += sheet.Checks.Pictures;
    all.Tiles += sheet.Checks.Tiles;
    all.ShadedBorders += sheet.Checks.ShadedBorders;
  }
  // Every kind of probe found its styles: 18 strips (knobs, sliders, LEDs,
  // meters) per theme, the pictured switches and value displays, the tiles,
  // and the shaded borders of the later themes.
  EXPECT_EQ(all.Strips, 5 * 18);
  EXPECT_GE(all.Pictures, 5 * 3);
  EXPECT_GE(all.Tiles, 5 * 3 + 5);  // labels, and the tiled surfaces of Legacy and Gray 2
  EXPECT_GE(all.ShadedBorders, 4 * 3);
}
