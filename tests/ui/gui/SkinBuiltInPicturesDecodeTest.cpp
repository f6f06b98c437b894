/*
 * Decodes the built-in skin pictures as GIF through Qt and checks them against a table of sizes
 * and frame counts, then checks that strip frames progress the right way. Decode finds a picture
 * by name, and TFrameProbe cuts a side-by-side strip into frames and measures their brightness.
 * The last test starts and stops the theme units around installing the picture decoder. That
 * decoder is state shared beyond the test, so the order of calls matters there, and the test
 * clears it at the end.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <map>
#include <string>

#include "../SkinBuiltInPictureTable.h"
#include "ui/SkinBuiltInPictures.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/PictureDecoderQt.h"

namespace {

// Returns a null image both for an unknown name and for bytes that do not decode, so one isNull
// check covers both.
QImage Decode(const std::string& suffix) {
  for (const TBuiltInSkinPicture& p : BuiltInSkinPictures())
    if (p.Name == std::string(kSkinPicturePrefix) + suffix)
      return QImage::fromData(p.Bytes, static_cast<int>(p.Size), "GIF");
  return {};
}

// The integer weights add up to 1000, so the result stays within 0 to 255; white gives 255000 /
// 1000 = 255.
int Lum(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

const QRgb kKey = qRgb(255, 0, 255);

// Pictures drawn with a transparent colour: the strips and the switch faces.
bool KeyedKind(const std::string& suffix) {
  for (const char* kind : {"KNOB", "SLIDER", "LED", "VU", "SWITCH"})
    if (suffix.rfind(kind, 0) == 0) return true;
  return false;
}

struct TFrameProbe {
  QImage Strip;
  int Frames;
  int W() const { return Strip.width() / Frames; }
  int H() const { return Strip.height(); }
  QRgb At(int frame, int x, int y) const { return Strip.pixel(frame * W() + x, y); }
  // Key pixels add nothing to the sum but still count in the area, so the means of frames with
  // different amounts of key colour stay comparable.
  double MeanLum(int frame) const {
    double sum = 0;
    for (int y = 0; y < H(); ++y)
      for (int x = 0; x < W(); ++x) sum += At(frame, x, y) == kKey ? 0 : Lum(At(frame, x, y));
    return sum / (W() * H());
  }
  // Centre of the pixels brighter than `above`, relative to the frame.
  QPointF BrightCentre(int frame, int above) const {
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < H(); ++y)
      for (int x = 0; x < W(); ++x)
        if (At(frame, x, y) != kKey && Lum(At(frame, x, y)) > above) {
          sx += x + 0.5;
          sy += y + 0.5;
          ++n;
        }
    // Without a bright pixel the result is (-1, -1), which avoids dividing by zero.
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
  }
};

}  // namespace

TEST(SkinBuiltInPicturesDecode, EveryPictureDecodesToItsSizeAndKeyedOnesShowTheKeyInEveryFrame) {
  for (const TSkinPictureRow& row : kSkinPictureTable) {
    SCOPED_TRACE(row.Suffix);
    const QImage img = Decode(row.Suffix);
    // The fatal check ends the test here, because the pixel reads below need a decoded image.
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), row.Width);
    EXPECT_EQ(img.height(), row.Height);
    if (!KeyedKind(row.Suffix)) {
      EXPECT_NE(img.pixel(0, img.height() - 1), kKey);
      continue;
    }
    // Frames lie side by side, so f * fw is the left edge of frame f and the probe hits its
    // bottom-left pixel.
    const int fw = row.Width / row.Frames;
    for (int f = 0; f < row.Frames; ++f) EXPECT_EQ(img.pixel(f * fw, row.Height - 1), kKey) << "frame " << f;
  }
}

// Knobs turn clockwise over 300 degrees from lower left; sliders run from the
// bottom (the left) up; LEDs and meters light from dark to full.
TEST(SkinBuiltInPicturesDecode, StripsRunTheirWay) {
  const TFrameProbe knob{Decode("KNOBDEFAULTBIG"), 48};
  for (int f : {0, 14, 24, 47}) {
    const QPointF c = knob.BrightCentre(f, 200) - QPointF(24, 24);
    // Image y grows downwards, so atan2(x, -y) gives 0 for straight up and positive angles
    // clockwise. Frame 0 is expected at -150 degrees, frame 24 near 3.2 and frame 47 at 150, each
    // within 8.
    const double clockwiseFromUp = std::atan2(c.x(), -c.y()) * 180 / M_PI;
    EXPECT_NEAR(clockwiseFromUp, -150 + 300.0 * f / 47, 8) << "frame " << f;
  }
  const TFrameProbe vertical{Decode("SLIDERDEFAULTV"), 48};
  EXPECT_GT(vertical.BrightCentre(0, 150).y(), 0.8 * vertical.H());
  EXPECT_LT(vertical.BrightCentre(47, 150).y(), 0.2 * vertical.H());
  const TFrameProbe horizontal{Decode("SLIDERDEFAULTH"), 48};
  EXPECT_LT(horizontal.BrightCentre(0, 150).x(), 0.2 * horizontal.W());
  EXPECT_GT(horizontal.BrightCentre(47, 150).x(), 0.8 * horizontal.W());

  for (auto [suffix, frames] : std::map<std::string, int>{{"LEDDEFAULT", 10}, {"VUDEFAULTV", 25}, {"VUDEFAULTH", 25}}) {
    const TFrameProbe strip{Decode(suffix), frames};
    // Neighbouring frames may be equally bright; the check after the loop demands a real rise from
    // first to last.
    for (int f = 1; f < frames; ++f) EXPECT_GE(strip.MeanLum(f), strip.MeanLum(f - 1)) << suffix << " frame " << f;
    EXPECT_GT(strip.MeanLum(frames - 1), 1.5 * strip.MeanLum(0)) << suffix;
  }
}

// The work images come from the GUI's decoder: built at start-up when it is
// installed, or by the GUI unit's start when it came later.
TEST(SkinBuiltInPicturesDecode, WorkImagesFollowTheInstalledDecoder) {
  // With no decoder set, starting the theme unit must leave the work bitmap null; it appears after
  // the decoder is installed and the GUI unit starts.
  SetPictureDecoder(nullptr);
  InitSPThemeUnit();
  TSPThemeFader* knob = Themes->GetAItem(2)->Knobs.Get(1);
  EXPECT_EQ(knob->Background.WorkBitmap(), nullptr);
  InstallQtPictureDecoder();
  InitSPThemeGUIUnit();
  ASSERT_NE(knob->Background.WorkBitmap(), nullptr);
  const TPicture& work = *knob->Background.WorkBitmap();
  // The "Default Knob" frame is 30 x 30.
  EXPECT_EQ(work.Width / knob->Background.FrameCount, 30);
  EXPECT_EQ(work.Height, 30);
  EXPECT_EQ(work.Pixel(0, 29) >> 24, 0u);     // the transparent colour
  EXPECT_EQ(work.Pixel(15, 15) >> 24, 0xFFu);  // the cap
  DoneSPThemeUnit();

  // Second round: the decoder is already installed, so InitSPThemeUnit alone must build the work
  // images, and a style without a picture must have none.
  InitSPThemeUnit();
  for (int t = 0; t < Themes->Count(); ++t)
    for (const TSPThemeControlList* list : Themes->GetAItem(t)->ListsInFileOrder())
      for (int i = 0; i < list->Count(); ++i)
        for (const TSPThemeControlStyle* st : {&list->Get(i)->Background, &list->Get(i)->Foreground})
          EXPECT_EQ(st->WorkBitmap() != nullptr, !st->Picture.Empty()) << list->Get(i)->Name;
  DoneSPThemeGUIUnit();
  EXPECT_EQ(Themes.get(), nullptr);
  SetPictureDecoder(nullptr);
}
