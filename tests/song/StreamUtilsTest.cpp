/*
 * Pins the byte layouts of the stream routines for strings, 80-bit floats, pictures, fonts and
 * project settings, and what their readers do with bad input. A typical test writes into a
 * TMemoryStream, compares the bytes with literals, rewinds with SetPosition(0) and reads back.
 * ReadShortStrFromStream throws on an overlong string, while the font and settings readers report
 * through the UI services, return to position 0 and leave the caller's record as it was. Tests of
 * such failures therefore set up ScopedHeadlessUi before the read and count its error calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "SongTestSupport.h"
#include "base/UiServices.h"
#include "song/xsStreamUtils.h"

namespace {

Bytes Written(void (*fn)(TStream&, const std::string&), const std::string& s) {
  TMemoryStream m;
  fn(m, s);
  return m.Bytes();
}

}  // namespace

TEST(StreamUtilsTest, StringFormsAreByteExact) {
  // A short string is a 16-bit count, a length byte and the characters, and the count includes the
  // length byte: "abc" gives 4, 3 and three characters. Blanks at both ends are dropped before
  // counting, so "  name " is stored with length 4.
  TMemoryStream m;
  EXPECT_EQ(WriteShortStrToStream(m, ""), 3);
  EXPECT_EQ(m.Bytes(), B({1, 0, 0}));
  m.Clear();
  WriteShortStrToStream(m, "abc");
  EXPECT_EQ(m.Bytes(), B({4, 0, 3, 'a', 'b', 'c'}));
  m.Clear();
  WriteShortStrToStream(m, "  name ");
  EXPECT_EQ(m.Bytes(), Cat({B({5, 0, 4}), Bytes{'n', 'a', 'm', 'e'}}));
  m.Clear();
  EXPECT_EQ(WriteAnsiStrToStream(m, ""), 4);
  EXPECT_EQ(m.Bytes(), B({0, 0, 0, 0}));
  m.SetPosition(0);
  // Starts non-empty so that reading a zero length has to overwrite the old text.
  std::string s = "x";
  EXPECT_EQ(ReadAnsiStrFromStream(m, s), 4);
  EXPECT_EQ(s, "");
  m.Clear();
  WriteAudioStrToStream(m, {7, 8, 9});
  // The extra byte marks the end: the reader must stop after the three counted bytes and leave
  // this one for ReadByte.
  WriteByte(m, 0xEE);
  EXPECT_EQ(m.Bytes(), B({3, 0, 0, 0, 7, 8, 9, 0xEE}));
  m.SetPosition(0);
  std::vector<uint8_t> a;
  ReadAudioStrFromStream(m, a);
  EXPECT_EQ(a, (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_EQ(ReadByte(m), 0xEE);
}

TEST(StreamUtilsTest, Windows1252TextsBecomeUtf8AndBack) {
  // "Café €" in Windows-1252: é = E9, € = 80.
  Bytes stored = Cat({I32(6), Bytes{'C', 'a', 'f', 0xE9, ' ', 0x80}});
  TMemoryStream m(stored);
  std::string s;
  ReadAnsiStrFromStream(m, s);
  EXPECT_EQ(s, "Caf\xC3\xA9 \xE2\x82\xAC");
  // WriteAnsiStrToStream returns a count, so a lambda without captures drops it to fit the void
  // function pointer that Written takes.
  EXPECT_EQ(Written([](TStream& t, const std::string& x) { WriteAnsiStrToStream(t, x); }, s), stored);
  // Every byte survives the round trip, the unassigned ones included.
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(StreamUtilsTest, ShortStringReaderHonoursTheStoredCount) {
  std::string s;
  TMemoryStream ok(B({4, 0, 3, 'a', 'b', 'c', 0x55}));
  ReadShortStrFromStream(ok, s);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(ok.GetPosition(), 6);
  // A length byte that claims more than was stored keeps only the stored characters.
  TMemoryStream claim(B({3, 0, 9, 'a', 'b'}));
  ReadShortStrFromStream(claim, s);
  EXPECT_EQ(s, "ab");
  // All 257 bytes are present, so the exception comes from the count itself and not from running
  // out of data. A length byte plus 255 characters makes 256 the largest count that fits.
  TMemoryStream big(Cat({I16(257), Bytes(257, 'a')}));
  EXPECT_THROW(ReadShortStrFromStream(big, s), EStreamError);
}

TEST(StreamUtilsTest, ExtendedFormatKnownEncodings) {
  // Ten bytes, low byte first: a 64-bit mantissa whose top bit is the explicit leading 1, then 15
  // exponent bits (bias 16383) and the sign. 44100 is 0xAC44 and lies between 2^15 and 2^16, so
  // the mantissa starts with 0xAC44 and the exponent is 16383 + 15 = 0x400E.
  struct Case {
    double v;
    Bytes b;
  } cases[] = {
      {1.0, B({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
      {-2.0, B({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0})},
      {0.0, B({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {44100.0, B({0, 0, 0, 0, 0, 0, 0x44, 0xAC, 0x0E, 0x40})},
  };
  for (const auto& c : cases) {
    auto e = EncodeExtended(c.v);
    EXPECT_EQ(Bytes(e.begin(), e.end()), c.b) << c.v;
    EXPECT_EQ(DecodeExtended(c.b.data()), c.v);
  }
}

TEST(StreamUtilsTest, ExtendedFormatRoundTripsEveryDouble) {
  std::mt19937_64 rng(7);
  std::vector<double> values = {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(), -0.0, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1e-310, 0.1, 1.0 / 3.0};
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns reach exponents of every size, which random decimal values would rarely
    // do. NaNs are left out because the loop below demands identical bits; after it, a NaN only
    // has to stay a NaN.
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, 8);
    if (!std::isnan(d)) values.push_back(d);
  }
  for (double v : values) {
    auto e = EncodeExtended(v);
    double back = DecodeExtended(e.data());
    // Compares bits, not values, because -0.0 == 0.0 would hide a lost sign.
    uint64_t a, b;
    std::memcpy(&a, &v, 8);
    std::memcpy(&b, &back, 8);
    ASSERT_EQ(a, b) << v;
  }
  auto n = EncodeExtended(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(DecodeExtended(n.data())));
}

TEST(StreamUtilsTest, ExtendedValuesBeyondDoubleRoundCorrectly) {
  // 1 + 2^-63: rounds to 1.0 (ties and below to even).
  Bytes b = B({1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
  EXPECT_EQ(DecodeExtended(b.data()), 1.0);
  // 1 + 2^-53 exactly half-way: ties to even gives 1.0; 1 + 3*2^-53 rounds up.
  Bytes half = B({0, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
  EXPECT_EQ(DecodeExtended(half.data()), 1.0);
  // 0x0C00 sets mantissa bits 10 and 11, worth 2^-53 + 2^-52. That is one and a half steps of a
  // double above 1.0, again a tie, and the even neighbour is two steps up.
  Bytes up = B({0, 0x0C, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
  EXPECT_EQ(DecodeExtended(up.data()), 1.0 + 2 * std::ldexp(1.0, -52));
  // Exponent far above the double range gives infinity; far below gives zero.
  Bytes huge = B({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F});
  EXPECT_TRUE(std::isinf(DecodeExtended(huge.data())));
  // Exponent field 1 means 2^-16382, far below the smallest subnormal double, 2^-1074. The 0x7FFE
  // above means 2^16383, where doubles end just under 2^1024.
  Bytes tiny = B({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00});
  EXPECT_EQ(DecodeExtended(tiny.data()), 0.0);
}

TEST(StreamUtilsTest, PictureAndFontBlocks) {
  TMemoryStream m;
  // With no picture, only the tag and the name are written, and the blank name shrinks to an empty
  // short string.
  WritePictureToStream(m, {}, "  ");
  EXPECT_EQ(m.Bytes(), Cat({Bytes{'X', 'S', 'P', 'P', 'I', 'C', 'T', 'X'}, B({1, 0, 0})}));
  m.Clear();
  TPictureData pic{{1, 2, 3}};
  WritePictureToStream(m, pic, "back.bmp");
  m.SetPosition(0);
  TPictureData back;
  std::string name;
  ReadPictureFromStream(m, back, name);
  EXPECT_EQ(name, "back.bmp");
  EXPECT_EQ(back.Bytes, pic.Bytes);
  EXPECT_EQ(m.GetPosition(), m.GetSize());

  m.Clear();
  TFontData f{"Arial", 9, 0x112233, fsBold | fsUnderline, 0};
  WriteFontToStream(m, f);
  // The sum walks to the style byte: tag, count, length byte, "Arial", size, colour. In the tagged
  // form the style is shifted left by one, so bold with underline, 0x05, is stored as 0x0A.
  EXPECT_EQ(m.Bytes()[4 + 2 + 1 + 5 + 2 + 4], 0x0A);
  m.SetPosition(0);
  TFontData g;
  ReadFontFromStream(m, g);
  EXPECT_EQ(g.Name, "Arial");
  EXPECT_EQ(g.Style, fsBold | fsUnderline);
  EXPECT_EQ(g.Color, 0x112233u);
  // The older untagged form keeps the style bits unshifted.
  TMemoryStream old(Cat({B({2, 0, 1, 'A'}), I16(10), I32(0), B({0x05})}));
  TFontData h;
  ReadFontFromStream(old, h);
  EXPECT_EQ(h.Name, "A");
  EXPECT_EQ(h.Style, fsBold | fsUnderline);
}

TEST(StreamUtilsTest, ProjectSettingsBlock) {
  TProjectSettings r;
  InitProjectSettings(r);
  r.SetByte(0, 1);
  r.SetByte(44, 7);
  r.SetInt16At(22, 5);
  TMemoryStream m;
  WriteProjectSettings(m, r);
  // Tag, version, record size, then the 55-byte record.
  ASSERT_EQ(m.GetSize(), 4 + 2 + 4 + 55);
  EXPECT_EQ(Bytes(m.Bytes().begin(), m.Bytes().begin() + 10), Cat({Tag("PSET"), I16(2), I32(55)}));
  m.SetPosition(0);
  TProjectSettings back;
  ReadProjectSettings(m, back);
  EXPECT_EQ(back.Byte(0), 1);
  EXPECT_EQ(back.Byte(44), 7);
  // The record does not come back as a plain copy: the 5 set at offset 22 reads as 0, and offset
  // 52 holds 8 although the test never set it.
  EXPECT_EQ(back.Int16At(22), 0);
  EXPECT_EQ(back.Int16At(52), 8);
  // Version 1 forces byte 0 back to 3.
  m.Bytes()[4] = 1;
  // Only the version's low byte was changed, so the stream still holds 7 for byte 44, yet a
  // version 1 read yields 0 there.
  m.SetPosition(0);
  ReadProjectSettings(m, back);
  EXPECT_EQ(back.Byte(0), 3);
  EXPECT_EQ(back.Byte(44), 0);
}

TEST(StreamUtilsTest, HostileProjectSettingsAreRefusedAndKeepTheRecord) {
  ScopedHeadlessUi ui;
  TProjectSettings r;
  InitProjectSettings(r);
  r.SetByte(1, 42);
  // In order: a record size of 56 instead of 55, a record cut after 20 bytes, a header that ends
  // after the version, and too few bytes for a tag.
  const Bytes bad[] = {Cat({Tag("PSET"), I16(2), I32(56), Bytes(56, 0)}), Cat({Tag("PSET"), I16(2), I32(55), Bytes(20, 0)}),
                       Cat({Tag("PSET"), I16(2)}), Bytes{'X', 'Y'}};
  for (const auto& b : bad) {
    TMemoryStream m(b);
    ReadProjectSettings(m, r);
    EXPECT_EQ(r.Byte(1), 42);
    EXPECT_EQ(m.GetPosition(), 0);
  }
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 4u);
}

TEST(StreamUtilsTest, FileStreamNamesTheFileInErrors) {
  ScopedHeadlessUi ui;
  std::string path = ::testing::TempDir() + "/song_stream_test.bin";
  {
    TFileStream f(path, TFileMode::Create);
    // A header without size or record, so the read below has to fail. The writer is closed before
    // the file is opened again.
    WriteTag(f, "PSET");
    WriteInt16(f, 2);
    f.Close();
  }
  TFileStream f(path, TFileMode::OpenRead);
  TProjectSettings r;
  ReadProjectSettings(f, r);
  auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("song_stream_test.bin"), std::string::npos);
  EXPECT_NE(errors[0].find("ReadProjectSettings"), std::string::npos);
}

TEST(StreamUtilsTest, ProjectSettingsRoundTripAndOverlongFontName) {
  TProjectSettings r;
  InitProjectSettings(r);
  r.SetInt32At(48, 123456);
  r.SetByte(47, 1);
  TMemoryStream m;
  WriteProjectSettings(m, r);
  m.SetPosition(0);
  TProjectSettings back;
  ReadProjectSettings(m, back);
  TMemoryStream again;
  WriteProjectSettings(again, back);
  // Saving what was loaded must give the same bytes, which covers the whole record and not just
  // the two fields set above.
  EXPECT_EQ(again.Bytes(), m.Bytes());

  ScopedHeadlessUi ui;
  TFontData keep{"Keep", 9, 1, 0, 0};
  // Everything after the name is present, so the count of 300 alone makes the font unreadable.
  TMemoryStream bad(Cat({Tag("XfNt"), I16(300), Bytes(300, 'a'), I16(9), I32(0), B({0}), I16(0)}));
  ReadFontFromStream(bad, keep);
  EXPECT_EQ(keep.Name, "Keep");
  EXPECT_EQ(bad.GetPosition(), 0);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
}
