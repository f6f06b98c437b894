/*
 * Checks that each built-in picture is a complete GIF whose size agrees with the table row of the
 * same name. The pictures are first collected by name, then every row looks up its picture, parses
 * the header and compares.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "SkinBuiltInPictureTable.h"
#include "ui/SkinBuiltInPictures.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct TGifFrame {
  int ScreenWidth = 0, ScreenHeight = 0;
  // Left and Top start at -1 because 0 is the expected answer.
  int ImageLeft = -1, ImageTop = -1, ImageWidth = 0, ImageHeight = 0;
};

// The logical screen and the first image descriptor; empty on anything unexpected.
bool ParseGifHeader(const uint8_t* b, size_t n, TGifFrame& f) {
  if (n < 13 || std::memcmp(b, "GIF89a", 6) != 0) return false;
  f.ScreenWidth = U16(b + 6);
  f.ScreenHeight = U16(b + 8);
  size_t p = 13;
  // A global palette has 2 << n colours of 3 bytes: n = 7 gives 256 colours, 768 bytes to skip.
  if (b[10] & 0x80) p += 3u * (2u << (b[10] & 7));
  while (p < n && b[p] == 0x21) {  // extensions: label, then sub-blocks
    p += 2;
    while (p < n && b[p] != 0) p += 1u + b[p];
    // Steps over the zero byte that closes the sub-blocks.
    ++p;
  }
  // The descriptor takes 10 bytes, so its end is checked before it is read.
  if (p + 10 > n || b[p] != 0x2C) return false;
  f.ImageLeft = U16(b + p + 1);
  f.ImageTop = U16(b + p + 3);
  f.ImageWidth = U16(b + p + 5);
  f.ImageHeight = U16(b + p + 7);
  return b[n - 1] == 0x3B;  // the trailer
}

}  // namespace

TEST(SkinBuiltInPictures, EveryPictureIsAWholeGifOfItsListedSize) {
  std::map<std::string, TBuiltInSkinPicture> byName;
  for (const TBuiltInSkinPicture& p : BuiltInSkinPictures()) byName[p.Name] = p;
  EXPECT_EQ(BuiltInSkinPictures().size(), 48u);
  // Duplicate names would merge into one map entry and lower this count.
  ASSERT_EQ(byName.size(), 48u) << "names are not unique";
  for (const TSkinPictureRow& row : kSkinPictureTable) {
    const std::string name = std::string(kSkinPicturePrefix) + row.Suffix;
    SCOPED_TRACE(name);
    auto it = byName.find(name);
    ASSERT_NE(it, byName.end());
    TGifFrame f;
    ASSERT_TRUE(ParseGifHeader(it->second.Bytes, it->second.Size, f));
    EXPECT_EQ(f.ScreenWidth, row.Width);
    EXPECT_EQ(f.ScreenHeight, row.Height);
    EXPECT_EQ(f.ImageLeft, 0);
    EXPECT_EQ(f.ImageTop, 0);
    EXPECT_EQ(f.ImageWidth, row.Width);
    EXPECT_EQ(f.ImageHeight, row.Height);
    EXPECT_EQ(row.Width % row.Frames, 0) << "frames of whole pixels";
  }
}
