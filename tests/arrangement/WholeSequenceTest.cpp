/*
 * Checks the header's writer and reader against each other, against hand-built headers of earlier
 * versions, and against foreign or damaged input. Sample fills a header for the current writer,
 * while OldHeader writes the fields one by one and lets the version number decide which are
 * present. The tests share no state: each reads from its own memory stream, rewound first if it
 * was just written.
 */
#include "arrangement/WholeSequence.h"

#include <gtest/gtest.h>

#include "song/xsStreamUtils.h"

namespace {

TWholeSequenceHeader Sample() {
  TWholeSequenceHeader h;
  h.SnapGrid = -2;
  h.ClipOffsetSnap = 48;
  h.SelectMode = 2;
  h.ShowTrackList = 0;
  h.HZoom = 300;
  h.VZoom = 150;
  h.HScroll = 1000;
  h.VScroll = 3;
  h.SelectionStart = 384;
  h.SelectionEnd = 1536;
  h.DrawNoteLength = 60;
  h.DrawVelocity = 90;
  h.AdjustOffsetsMode = 1;
  h.Tpqn = 96;
  h.TakeCounter = 7;
  h.AutoSelectTime = 1;
  h.RecordFolder = "/tmp/takes";
  h.RecordSourceIndex = 2;
  h.BankSelectMethod = 3;
  return h;
}

// An older-version header written field by field.
std::vector<uint8_t> OldHeader(uint16_t version) {
  TMemoryStream m;
  WriteTag(m, "TMst");
  WriteInt16(m, static_cast<int16_t>(version));
  if (version < 2) WriteInt32(m, 12345);
  WriteInt32(m, -13);  // snap grid
  if (version >= 7) WriteInt32(m, 24);
  WriteByte(m, 0);
  WriteByte(m, 1);
  // The sixth value, 480, must come back as SelectionEnd although the 960 before it is larger, so
  // the reader may not sort the two.
  for (int32_t v : {200, 100, 5, 6, 960, 480, 30}) WriteInt32(m, v);
  if (version < 5) WriteByte(m, 99);
  WriteInt32(m, 80);
  WriteByte(m, 0);
  WriteInt16(m, 192);
  WriteInt32(m, 4);
  WriteByte(m, 0);
  if (version >= 4) WriteAnsiStrToStream(m, "");
  if (version >= 6) WriteInt32(m, 1);
  if (version >= 3) WriteByte(m, 4);
  return m.Bytes();
}

TEST(WholeSequenceHeader, SaveLoadSaveIsByteIdentical) {
  TMemoryStream a;
  int64_t n = WriteWholeSequenceHeader(a, Sample());
  EXPECT_EQ(n, a.GetSize());
  a.SetPosition(0);
  TWholeSequenceHeader back;
  ASSERT_TRUE(ReadWholeSequenceHeader(a, back));
  EXPECT_EQ(a.Remaining(), 0);
  TMemoryStream b;
  WriteWholeSequenceHeader(b, back);
  EXPECT_EQ(a.Bytes(), b.Bytes());
}

TEST(WholeSequenceHeader, OlderVersionsFollowTheirGates) {
  struct Case {
    uint16_t version;
    int32_t snap, clipOffsetSnap;
    bool folder, source;
    uint8_t bank;
  };
  // Version 1 also stores -13 as snap grid but must load as -1. Below version 7 no clip offset
  // snap is stored and -12 stands in; version 9 lies past the last gate and reads like 7.
  const Case cases[] = {
      {1, -1, -12, false, false, 0}, {3, -13, -12, false, false, 4}, {4, -13, -12, true, false, 4},
      {6, -13, -12, true, true, 4},  {7, -13, 24, true, true, 4},    {9, -13, 24, true, true, 4},
  };
  for (const Case& c : cases) {
    TMemoryStream m(OldHeader(c.version));
    TWholeSequenceHeader h;
    ASSERT_TRUE(ReadWholeSequenceHeader(m, h)) << c.version;
    EXPECT_EQ(m.Remaining(), 0) << c.version;
    EXPECT_EQ(h.SnapGrid, c.snap) << c.version;
    EXPECT_EQ(h.ClipOffsetSnap, c.clipOffsetSnap) << c.version;
    EXPECT_EQ(h.HasRecordFolder, c.folder);
    EXPECT_EQ(h.HasRecordSource, c.source);
    EXPECT_EQ(h.BankSelectMethod, c.bank);
    EXPECT_EQ(h.SelectionEnd, 480);
    EXPECT_EQ(h.DrawVelocity, 80);
    EXPECT_EQ(h.Tpqn, 192);
  }
}

TEST(WholeSequenceHeader, ForeignTagLeavesStreamWhereItWas) {
  TMemoryStream m;
  WriteTag(m, "TrkF");
  m.SetPosition(0);
  TWholeSequenceHeader h = Sample();
  EXPECT_FALSE(ReadWholeSequenceHeader(m, h));
  EXPECT_EQ(m.GetPosition(), 0);
  EXPECT_EQ(h.HZoom, 300);
}

TEST(WholeSequenceHeader, DamagedHeadersFailCleanly) {
  TMemoryStream full;
  WriteWholeSequenceHeader(full, Sample());
  std::vector<std::vector<uint8_t>> bad;
  // The cuts end after tag and version (6), among the 32-bit fields (20), inside the two bytes of
  // Tpqn (50) and right after the folder's length (60).
  for (size_t cut : {6u, 20u, 50u, 60u}) bad.emplace_back(full.Bytes().begin(), full.Bytes().begin() + cut);
  // A record folder length far beyond the data.
  std::vector<uint8_t> huge = full.Bytes();
  const size_t lengthAt = 4 + 2 + 4 * 2 + 2 + 4 * 8 + 1 + 2 + 4 + 1;
  // The sum above gives 56, so this sets byte 59, the top byte of the little-endian length, and
  // asks for about two billion characters.
  huge[lengthAt + 3] = 0x7F;
  bad.push_back(huge);
  for (const auto& bytes : bad) {
    TMemoryStream m(bytes);
    TWholeSequenceHeader h;
    EXPECT_THROW(ReadWholeSequenceHeader(m, h), EStreamError) << bytes.size();
    // A failed read must leave the caller's header at its old values and the stream at its start.
    EXPECT_EQ(h.HZoom, TWholeSequenceHeader{}.HZoom);
    EXPECT_EQ(m.GetPosition(), 0);
  }
}

}  // namespace
