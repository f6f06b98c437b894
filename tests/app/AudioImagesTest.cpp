/*
 * Tests the decoding of bitmap files and the loading, saving and seeding of the background
 * picture's settings. Checker makes a picture with known pixels, PalettedBmp builds the same
 * pattern as a paletted file, and Settings writes the text of a settings file. The tests that
 * touch files each work in a TProgramHome of their own, and the last one runs a whole start-up
 * with a decoder that throws.
 */
#include <gtest/gtest.h>

#include "../base/ProgramHome.h"
#include "StartedSystem.h"
#include "app/AudioImages.h"
#include "app/DeltaApplication.h"
#include "base/UiServices.h"

namespace {

// Neighbouring pixels differ, so swapped rows or columns show up even in a 2 x 2 picture: its rows
// are light-dark, then dark-light.
TPicture Checker(int w, int h) {
  TPicture p;
  p.Width = w;
  p.Height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Pixels.push_back((x + y) % 2 ? 0xFF102030u : 0xFFF0E0D0u);
  return p;
}

std::string Settings(const std::string& file, bool tile, bool stretch, bool allForms) {
  return "[BACKGROUND]\r\nFileName=" + file + "\r\nTile=" + (tile ? "1" : "0") + "\r\nStretch=" +
         (stretch ? "1" : "0") + "\r\nAllForms=" + (allForms ? "1" : "0") + "\r\n";
}

// The checker pattern as a 2 x 2 bitmap with a palette of bpp bits.
std::string PalettedBmp(int bpp, bool topDown) {
  // The first 54 bytes are the file header (14) and the info header (40); the fields that differ
  // are patched in place below.
  std::string b = EncodeBmp24(Checker(2, 2)).substr(0, 54);
  const uint32_t colors = 1u << bpp;
  const uint32_t offset = 54 + 4 * colors;
  // The pixel offset is stored low byte first, and two bytes are enough: with 8 bits it is 54 + 4
  // * 256 = 1078, which gives the bytes 0x36 and 0x04.
  b[10] = static_cast<char>(offset & 0xFF);
  b[11] = static_cast<char>(offset >> 8);
  b[28] = static_cast<char>(bpp);
  if (topDown) b.replace(22, 4, std::string("\xFE\xFF\xFF\xFF", 4));  // height -2
  b.replace(46, 4, std::string(4, '\0'));                              // every palette entry
  // Entries are stored as blue, green, red and zero. Index 1 is the dark colour and the others are
  // the light one; the explicit length keeps the closing zero byte.
  for (uint32_t i = 0; i < colors; ++i)
    b += i == 1 ? std::string("\x30\x20\x10\x00", 4) : std::string("\xD0\xE0\xF0\x00", 4);
  // One row of two pixels, indices packed from the high bits, padded to 4 bytes.
  auto row = [bpp](int first, int second) {
    std::string r(4, '\0');
    const int idx[2] = {first, second};
    for (int x = 0; x < 2; ++x) {
      int bit = x * bpp;
      // With 1 bit the second pixel is shifted by 8 - 1 - 1 = 6, so row(0, 1) starts with 0x40;
      // with 4 bits the shift is 0, giving 0x01; with 8 bits the pixel goes into the second byte.
      r[static_cast<size_t>(bit / 8)] |= static_cast<char>(idx[x] << (8 - bpp - bit % 8));
    }
    return r;
  };
  // Rows top first are (0, 1) then (1, 0); a bottom-up file stores the last first.
  b += topDown ? row(0, 1) + row(1, 0) : row(1, 0) + row(0, 1);
  return b;
}

}  // namespace

TEST(AudioImages, BitmapsDecodeOrAreRefused) {
  TPicture p;
  ASSERT_TRUE(DecodeBmp(EncodeBmp24(Checker(3, 2)), p));
  EXPECT_EQ(p.Width, 3);
  EXPECT_EQ(p.Pixels, Checker(3, 2).Pixels);
  for (int bpp : {1, 4, 8})
    for (bool topDown : {false, true}) {
      TPicture q;
      ASSERT_TRUE(DecodeBmp(PalettedBmp(bpp, topDown), q)) << bpp;
      EXPECT_EQ(q.Pixels, Checker(2, 2).Pixels) << bpp << " " << topDown;
    }
  std::string good = EncodeBmp24(Checker(4, 4));
  std::string badMagic = good, truncated = good.substr(0, good.size() - 1), huge = good, rle = good, zero = good;
  badMagic[0] = 'X';
  huge[21] = '\x7F';  // width far beyond the bytes
  rle[30] = 1;
  // The width is 4, so its two upper bytes are zero already.
  zero[18] = zero[19] = 0;
  const struct {
    const char* Name;
    std::string Bytes;
  } bad[] = {{"magic", badMagic}, {"truncated", truncated}, {"huge", huge}, {"rle", rle},
             {"zero width", zero}, {"empty", ""}, {"text", "BM just some text"}};
  // The last entry begins with the right magic, so a later check has to refuse it.
  for (const auto& c : bad) {
    TPicture q = Checker(1, 1);
    EXPECT_FALSE(DecodeBmp(c.Bytes, q)) << c.Name;
    EXPECT_EQ(q.Width, 1) << c.Name;  // the picture is left as it was
  }
}

TEST(AudioImages, LoadTakesTheSettingsOrClearsThemForAMissingPicture) {
  const std::string def = kDefaultBackgroundPicture;
  const struct {
    const char* Name;
    std::string SettingsFile;  // empty: none
    std::string PictureName;   // written below the System folder; empty: none
    std::string PictureBytes;
    std::string FileName;      // expected, below the System folder; "" for empty
    // Expected values. Tile on with the other two off is what remains when no settings are taken,
    // so the settings that should be kept differ from it.
    bool Tile, Stretch, AllForms, HasPicture;
  } cases[] = {
      {"nothing there", "", "", "", "", true, false, false, false},
      {"default picture only", "", def, EncodeBmp24(Checker(2, 2)), def, true, false, false, true},
      {"settings kept", Settings("Pics/own.bmp", false, true, true), "Pics/own.bmp", EncodeBmp24(Checker(2, 2)),
       "Pics/own.bmp", false, true, true, true},
      {"stored Windows name, other case", Settings("Pics\\OWN.BMP", false, true, false), "Pics/own.bmp",
       EncodeBmp24(Checker(2, 2)), "Pics/OWN.BMP", false, true, false, true},
      {"picture missing", Settings("Pics/gone.bmp", false, true, true), "", "", "", true, false, false, false},
      {"picture undecodable", Settings("Pics/bad.bmp", false, true, true), "Pics/bad.bmp", "not a picture", "", true,
       false, false, false},
      {"older layout", std::string("\x05\x00\x00\x00zz\x01", 7), def, EncodeBmp24(Checker(2, 2)), def, true, false,
       false, true},
  };
  for (const auto& c : cases) {
    // A fresh home for each case keeps the files of one case out of the next.
    TProgramHome home;
    const std::string sys = home.Path + "System/";
    if (!c.SettingsFile.empty()) home.Write("System/Config/envImages.env", c.SettingsFile);
    if (!c.PictureName.empty()) home.Write("System/" + c.PictureName, c.PictureBytes);
    TAudioImages images(sys);
    // One pixel wide, while the pictures written to disk are two, so the width tells which one is
    // held.
    images.Picture = Checker(1, 1);
    images.Load();
    // For the stored Windows name the backslash becomes a slash but the letters keep their stored
    // case, though the file on disk is in lower case.
    EXPECT_EQ(images.FileName, c.FileName.empty() ? "" : sys + c.FileName) << c.Name;
    EXPECT_EQ(images.Tile, c.Tile) << c.Name;
    EXPECT_EQ(images.Stretch, c.Stretch) << c.Name;
    EXPECT_EQ(images.AllForms, c.AllForms) << c.Name;
    // Without a picture the old one stays.
    EXPECT_EQ(images.Picture.Width, c.HasPicture ? 2 : 1) << c.Name;
  }
}

TEST(AudioImages, SaveWritesOnlyAnExistingSettingsFile) {
  TProgramHome home;
  TAudioImages images(home.Path + "System/");
  images.FileName = home.Path + "System/x.bmp";
  images.Save();
  EXPECT_FALSE(home.Exists("System/Config/envImages.env"));
}

TEST(AudioImages, SeededSettingsRoundTrip) {
  TProgramHome home;
  const std::string sys = home.Path + "System/";
  std::filesystem::create_directories(sys);
  SeedProgramFolder(sys);
  const std::string seeded = home.Read("System/Config/envImages.env");
  const std::string picture = home.Read(std::string("System/") + kDefaultBackgroundPicture);
  ASSERT_FALSE(seeded.empty());
  EXPECT_EQ(picture, EncodeBmp24(DefaultBackgroundPicture()));
  TAudioImages images(sys);
  images.Load();
  EXPECT_EQ(images.FileName, sys + kDefaultBackgroundPicture);
  EXPECT_TRUE(images.Tile);
  EXPECT_EQ(images.Picture.Width, 128);
  images.Save();
  // Saving unchanged settings must give the seeded file byte for byte.
  EXPECT_EQ(home.Read("System/Config/envImages.env"), seeded);
  images.Tile = false;
  images.Stretch = true;
  images.AllForms = true;
  images.Save();
  TAudioImages again(sys);
  again.Load();
  EXPECT_EQ(again.FileName, images.FileName);
  EXPECT_FALSE(again.Tile);
  EXPECT_TRUE(again.Stretch);
  EXPECT_TRUE(again.AllForms);
  // The seed never replaces what the user has.
  const std::string saved = home.Read("System/Config/envImages.env");
  // Without this difference the check after the second seeding would prove nothing.
  EXPECT_NE(saved, seeded);
  SeedProgramFolder(sys);
  EXPECT_EQ(home.Read("System/Config/envImages.env"), saved);
}

// A picture that the decoder chokes on does not stop the start-up: it counts as missing.
TEST(AudioImages, UndecodablePictureDoesNotStopTheStartUp) {
  TProgramHome home;
  home.Write("System/Config/envImages.env", Settings("wall.png", false, true, false));
  home.Write("System/wall.png", "\x89PNG broken");
  SetPictureDecoder([](const std::string&, TPicture&) -> bool { throw std::runtime_error("bad picture"); });
  ScopedHeadlessUi ui;
  {
    TStartedSystem system;
    ASSERT_TRUE(system.Started);
    ASSERT_NE(GlobalApp, nullptr);
    ASSERT_NE(GlobalApp->BackgroundImages, nullptr);
    EXPECT_EQ(GlobalApp->BackgroundImages->FileName, "");
    EXPECT_TRUE(GlobalApp->BackgroundImages->Tile);
    EXPECT_FALSE(GlobalApp->BackgroundImages->Stretch);
    ASSERT_NE(GlobalApp->GetColors(), nullptr);
    EXPECT_NE(GlobalApp->EnvelopeTools, nullptr);
  }
  // The decoder outlives the test that sets it and would otherwise throw in later tests of the
  // same process; the started system has already ended here.
  SetPictureDecoder(nullptr);
}
