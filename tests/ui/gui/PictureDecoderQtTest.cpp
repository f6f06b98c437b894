#include <gtest/gtest.h>

#include "ui/SkinThemes.h"
#include "ui/gui/PictureDecoderQt.h"

namespace {

// A 1 x 1 GIF of palette colour 0 (red); with a graphic control block that
// makes colour 0 transparent when asked.
std::vector<uint8_t> Gif1x1(bool transparent) {
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0};
  if (transparent) g.insert(g.end(), {0x21, 0xF9, 4, 1, 0, 0, 0, 0});
  g.insert(g.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B});
  return g;
}

class TQtDecoder {
 public:
  TQtDecoder() { InstallQtPictureDecoder(); }
  ~TQtDecoder() { SetPictureDecoder(nullptr); }
};

}  // namespace

// The built-in skins' pictures are GIFs: with the GUI's decoder a style gets
// its work image, a transparent GIF pixel is laid on white.
TEST(PictureDecoderQt, GifPicturesGiveSkinStylesTheirWorkImage) {
  TQtDecoder qt;
  const struct {
    bool Transparent;
    uint32_t Pixel;
  } cases[] = {{false, 0xFFFF0000u}, {true, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    TSPThemeSwitch sw;
    sw.Background.SetPictureTransparent(false);
    sw.Background.LoadPictureBytes(Gif1x1(c.Transparent), "SPTHEMESILVER_DOT.gif");
    const TPicture* work = sw.Background.WorkBitmap();
    ASSERT_NE(work, nullptr) << c.Transparent;
    EXPECT_EQ(work->Width, 1);
    EXPECT_EQ(work->Pixel(0, 0), c.Pixel) << c.Transparent;
  }
  TPicture none;
  EXPECT_FALSE(DecodePicture("GIF89a broken", none));
}
