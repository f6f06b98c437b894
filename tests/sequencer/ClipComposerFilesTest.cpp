// The clip composer's parts, grooves and globals and their files: byte-exact
// round trips, older part chunks, damaged counts and cut chunks, the state and
// groove files of the compose folder, the settings section and the preset menus.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "base/GlobalSettings.h"
#include "base/MenuModel.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "sequencer/ClipComposer.h"
#include "support/FileFaults.h"

namespace fs = std::filesystem;
using filefaults::TScratchDir;

namespace {

// Little-endian byte builder for hand-made chunks.
struct TBytes {
  std::vector<uint8_t> B;
  // Copies exactly the four tag characters and leaves out the literal's terminating zero, so a tag
  // shorter than four characters must not be passed. Like the other adders it returns the builder
  // itself, which lets a whole chunk be written as one chain.
  TBytes& Tag(const char* t) {
    B.insert(B.end(), t, t + 4);
    return *this;
  }
  TBytes& U8(int v) {
    B.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Casting to unsigned before the shift makes negative values come out as two's complement, low
  // byte first: -20 becomes EC FF.
  TBytes& I16(int v) {
    for (int i = 0; i < 2; ++i) B.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // The parameter is 64 bits wide so that a count such as 0x80000000LL can be passed without
  // overflowing an int. Only its low four bytes are written, here 00 00 00 80, which reads back as
  // a negative signed count.
  TBytes& I32(int64_t v) {
    for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  TBytes& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return I32(u);
  }
  TBytes& Add(const std::vector<uint8_t>& more) {
    B.insert(B.end(), more.begin(), more.end());
    return *this;
  }
};

std::vector<uint8_t> PartBytes(const TComposePart& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return s.Bytes();
}

std::vector<uint8_t> ListBytes(const TComposeParts& l) {
  TMemoryStream s;
  l.SaveToStream(s);
  return s.Bytes();
}

// A value in every field that differs, in each of its bytes, from the default.
void SetEveryField(TComposePart& p, int salt) {
  // The salt changes this field alone, so two parts filled with salts 0 and 1 hold 7 and 8 and a
  // list that mixed up their order would be noticed.
  p.TieChance = static_cast<uint8_t>(7 + salt);
  p.ChordChance = 9;
  p.OffChance = 11;
  p.VelRange = 13;
  p.RootKey = 48;
  p.RootVel = 90;
  p.KeyRange = -5;
  // Wide fields get a different, nonzero value in each byte where possible, so a swapped, dropped
  // or truncated byte shows up in a comparison, not only a missing field.
  p.ChordIndex = 0x0203;
  p.StepCount = 0x01020304;
  p.Diatonic = false;
  p.DiatonicChance = 33;
  p.StepLength = 9;
  p.LenRange = 66;
  p.LenPercent = 21;
  p.AllowOverlap = true;
  p.FollowFromStep = 0x0405;
  p.FollowForSteps = 0x0506;
  p.FollowChance = 44;
  p.FollowPitchChance = 45;
  p.FollowCCChance = 46;
  p.FollowVelChance = 47;
  p.FollowOffTieChance = 48;
  p.FollowLenChance = 49;
  p.FollowAll = false;
  p.FollowSkip = 0x0708;
  p.FollowHumanizeChance = 51;
  p.HumanizeRange = 52;
  p.HumanizeChance = 53;
  p.HumanizeMode = 2;
  p.FollowStrumChance = 54;
  p.StrumChord = 3;
  p.StrumChance = 55;
  p.StrumItems = 4;
  p.StrumItemsRange = 5;
  p.StrumSpace = 0x0909;
  p.StrumSpaceRange = 0x0A0A;
  p.StrumDiatonicChance = 56;
  p.StrumDownChance = 57;
  for (int i = 0; i < kComposeLaneCount; ++i) {
    // The lane index goes into CCChance, CCKind and CCNumber, so lanes saved or loaded in the
    // wrong order would differ: lane 0 has a CCChance of 60, lane 5 has 65.
    TComposeLane& l = p.Lanes[static_cast<size_t>(i)];
    l.CCChance = static_cast<uint8_t>(60 + i);
    l.CCKind = static_cast<uint8_t>(1 + i % 5);
    l.CCMode = 5;
    l.StepMode = 0;
    l.CCNumber = static_cast<int16_t>(0x0B0B + i);
    l.Center = 0x0C0C;
    l.MaxLevel = 0x0D0D;
    l.MinLevel = 0x0E0E;
    l.ModChance = 70;
    l.ModSpeed = 0x0F0F;
    l.ModKind = 1;
    l.ModPhase = 71;
    l.ResetToCenter = false;
    l.AllowOffs = true;
    l.LenAmount = 72;
    l.LenRange = 73;
    l.ModSpeedRange = 74;
  }
}

// The fields a part chunk holds from version 0 (16 bytes after tag and version).
TBytes Version0Fields(TBytes b) {
  // The order of these calls is the file layout. The tests rely on the values: TieChance 1,
  // RootKey 50, ChordIndex 8 in two bytes, StepCount 9 in four, Diatonic off and StepLength 7
  // last. Later versions append their fields after these.
  return b.U8(1).U8(2).U8(3).U8(4).U8(50).U8(70).U8(7).I16(8).I32(9).U8(0).U8(10).U8(7);
}
// A lane as versions 4 and 6 store it: four single bytes, four 16-bit values, one byte, the 16-bit
// ModSpeed, then six bytes, which makes 4 + 8 + 1 + 2 + 6 = 21. The base becomes CCChance, so a
// caller can number its lanes. There is no byte for ModSpeedRange.
TBytes Lane21(int base) {
  TBytes b;
  b.U8(base).U8(3).U8(1).U8(0).I16(74).I16(-20).I16(30).I16(-40).U8(25).I16(120).U8(0).U8(60).U8(0).U8(1).U8(11).U8(
      22);
  return b;
}

// Gives a test its own settings file for its lifetime. The directory is declared first, so it
// exists before the file is opened and is removed only after it is closed. Declare this ahead of
// any TComposeParts in a test: those write their globals when destroyed, and the settings must
// still be open then.
struct TScopedIni {
  TScratchDir Dir;
  TScopedIni() { OpenGlobalIni(Dir / "Zarvo_L.ini"); }
  ~TScopedIni() { CloseGlobalIni(); }
};

}  // namespace

TEST(ClipComposerFiles, EveryFieldSurvivesSaveLoadSaveByteForByte) {
  TComposeParts list("");
  SetEveryField(*list.AddPart(), 0);
  SetEveryField(*list.AddPart(), 1);
  TComposePart defaults(nullptr);
  const std::vector<uint8_t> one = PartBytes(*list[0]), def = PartBytes(defaults);
  // The 185 bytes are 6 of tag and version, 47 of the part's own fields and 6 lanes of 22 bytes. A
  // new field changes this size and needs a new chunk version, or files already saved would be
  // read out of step.
  ASSERT_EQ(one.size(), 185u);
  ASSERT_EQ(TComposePart::ChunkSize(10), 185);
  // Every byte after tag and version differs from the defaults: no field is left out.
  for (size_t i = 6; i < one.size(); ++i) EXPECT_NE(one[i], def[i]) << "byte " << i;

  const std::vector<uint8_t> first = ListBytes(list);
  // The list header takes 10 bytes: a four-byte tag, a two-byte version and a four-byte count. Two
  // parts bring the total to 380.
  ASSERT_EQ(first.size(), 10u + 2 * 185u);
  TComposeParts again("");
  TMemoryStream in(first);
  // The load returns the number of bytes it consumed, so a match with the full size shows that
  // nothing was left unread.
  EXPECT_EQ(again.LoadFromStream(in), static_cast<int64_t>(first.size()));
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(ListBytes(again), first);
  EXPECT_EQ(again[1]->TieChance, 8);
  EXPECT_EQ(again[0]->Lanes[5].ModKind, 1);
  EXPECT_FALSE(again[0]->Lanes[5].ResetToCenter);
  // Loaded parts must point to the list that read them, not to the one that saved them, since
  // Duplicate and the move methods act on the list around a part.
  EXPECT_EQ(again[0]->Owner, &again);
}

TEST(ClipComposerFiles, OlderPartChunksReadTheirFieldsAndKeepTheRestAtDefaults) {
  TComposePart def(nullptr);
  struct Row {
    int version;
    std::vector<uint8_t> chunk;
    // A std::function is used because the checks capture the default part by reference; that part
    // is declared before the rows and so outlives them.
    std::function<void(const TComposePart&)> check;
  };
  std::vector<Row> rows;
  {  // version 3: up to AllowOverlap, 25 bytes
    TBytes b = Version0Fields(TBytes().Tag("CPrt").I16(3));
    b.U8(33).U8(44).U8(1);
    // The first asserts follow the chunk's byte order; the last three compare with a fresh part,
    // because this version ends at AllowOverlap and has neither follow, strum nor lane data.
    rows.push_back({3, b.B, [&](const TComposePart& p) {
                      EXPECT_EQ(p.TieChance, 1);
                      EXPECT_EQ(p.RootKey, 50);
                      EXPECT_EQ(p.ChordIndex, 8);
                      EXPECT_EQ(p.StepCount, 9);
                      EXPECT_FALSE(p.Diatonic);
                      EXPECT_EQ(p.StepLength, 7);
                      EXPECT_EQ(p.LenRange, 33);
                      EXPECT_EQ(p.LenPercent, 44);
                      EXPECT_TRUE(p.AllowOverlap);
                      EXPECT_EQ(p.FollowForSteps, def.FollowForSteps);
                      EXPECT_EQ(p.StrumSpaceRange, def.StrumSpaceRange);
                      EXPECT_EQ(p.Lanes, def.Lanes);
                    }});
  }
  {  // version 4: lanes of 21 bytes right after AllowOverlap
    TBytes b = Version0Fields(TBytes().Tag("CPrt").I16(4));
    b.U8(33).U8(44).U8(1);
    for (int i = 0; i < 6; ++i) b.Add(Lane21(90 + i).B);
    rows.push_back({4, b.B, [&](const TComposePart& p) {
                      EXPECT_TRUE(p.AllowOverlap);
                      EXPECT_EQ(p.FollowCCChance, def.FollowCCChance);
                      EXPECT_EQ(p.FollowAll, def.FollowAll);
                      EXPECT_EQ(p.Lanes[0].CCChance, 90);
                      EXPECT_EQ(p.Lanes[5].CCChance, 95);
                      EXPECT_EQ(p.Lanes[2].CCNumber, 74);
                      EXPECT_EQ(p.Lanes[2].Center, -20);
                      EXPECT_EQ(p.Lanes[2].MinLevel, -40);
                      EXPECT_EQ(p.Lanes[2].ModSpeed, 120);
                      EXPECT_FALSE(p.Lanes[2].ResetToCenter);
                      EXPECT_TRUE(p.Lanes[2].AllowOffs);
                      EXPECT_EQ(p.Lanes[2].LenRange, 22);
                      // The 21-byte lane has no byte for this field, so the loader has to supply
                      // 100 itself and must not take the next lane's first byte for it.
                      EXPECT_EQ(p.Lanes[2].ModSpeedRange, 100);
                    }});
  }
  {  // version 6: follow fields and FollowSkip, then 21-byte lanes
    TBytes b = Version0Fields(TBytes().Tag("CPrt").I16(6));
    // After the three length bytes come FollowFromStep and FollowForSteps in 16 bits each, six
    // chances from 61 to 66, FollowAll and a 16-bit FollowSkip. With the lanes the chunk has 6 +
    // 16 + 3 + 13 + 126 = 164 bytes. The humanize and strum fields are absent, so lanes must be
    // read straight after FollowSkip.
    b.U8(33).U8(44).U8(0).I16(3).I16(12).U8(61).U8(62).U8(63).U8(64).U8(65).U8(66).U8(0).I16(2);
    for (int i = 0; i < 6; ++i) b.Add(Lane21(80 + i).B);
    rows.push_back({6, b.B, [&](const TComposePart& p) {
                      EXPECT_EQ(p.FollowFromStep, 3);
                      EXPECT_EQ(p.FollowForSteps, 12);
                      EXPECT_EQ(p.FollowChance, 61);
                      EXPECT_EQ(p.FollowPitchChance, 62);
                      EXPECT_EQ(p.FollowCCChance, 63);
                      EXPECT_EQ(p.FollowLenChance, 66);
                      EXPECT_FALSE(p.FollowAll);
                      EXPECT_EQ(p.FollowSkip, 2);
                      EXPECT_EQ(p.FollowHumanizeChance, def.FollowHumanizeChance);
                      EXPECT_EQ(p.HumanizeRange, def.HumanizeRange);
                      EXPECT_EQ(p.StrumItems, def.StrumItems);
                      EXPECT_EQ(p.StrumDownChance, def.StrumDownChance);
                      EXPECT_EQ(p.Lanes[5].CCChance, 85);
                      EXPECT_EQ(p.Lanes[5].LenAmount, 11);
                      EXPECT_EQ(p.Lanes[5].ModSpeedRange, 100);
                    }});
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.version);
    EXPECT_EQ(static_cast<int64_t>(r.chunk.size()), TComposePart::ChunkSize(r.version));
    // Inside a list whose second part follows directly: the sizes must be exact.
    TBytes list;
    // The same chunk is written twice with no gap. If the loader took one byte too many or too few
    // for the first part, it would miss the second part's tag and the count or the values would be
    // wrong.
    list.Tag("Prts").I16(1).I32(2).Add(r.chunk).Add(r.chunk);
    TComposeParts parts("");
    TMemoryStream s(list.B);
    EXPECT_EQ(parts.LoadFromStream(s), static_cast<int64_t>(list.B.size()));
    ASSERT_EQ(parts.Count(), 2);
    r.check(*parts[0]);
    r.check(*parts[1]);
  }
  EXPECT_EQ(rows[0].chunk.size(), 25u);
}

TEST(ClipComposerFiles, DamagedCountsAndCutChunksEndTheListWithoutHarm) {
  TComposeParts src("");
  SetEveryField(*src.AddPart(), 0);
  const std::vector<uint8_t> part = PartBytes(*src[0]);
  TComposeGroove g;
  g.SetCount(3);
  g.Items[1] = {true, false, 0.5f, -0.25f, 99, -3};
  TMemoryStream gs;
  g.SaveToStream(gs);
  const std::vector<uint8_t> groove = gs.Bytes();
  // Each groove item takes 14 bytes, so three items and the 10-byte header make 52.
  ASSERT_EQ(groove.size(), 10u + 3 * 14u);

  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    bool isGroove;
    int32_t wantCount;
  };
  // Keeps 100 of the 185 bytes: tag and version are intact, and the data ends within the fields.
  const std::vector<uint8_t> cutPart(part.begin(), part.begin() + 100);
  // The stored count is only an upper limit. Zero or a negative count gives an empty list even
  // when a whole part follows, and a huge count stops where the data does. An item cut short is
  // dropped: the last groove row keeps 47 of 52 bytes, two items and 9 bytes of the third, and
  // yields two. A part with a foreign tag still counts as one default part but ends the list, so a
  // count of 3 gives 2.
  const Row rows[] = {
      {"count 0", TBytes().Tag("Prts").I16(1).I32(0).Add(part).B, false, 0},
      {"count -1", TBytes().Tag("Prts").I16(1).I32(-1).Add(part).B, false, 0},
      {"count 2^31", TBytes().Tag("Prts").I16(1).I32(0x80000000LL).Add(part).B, false, 0},
      {"count 2^31-1, one part", TBytes().Tag("Prts").I16(1).I32(0x7FFFFFFF).Add(part).B, false, 1},
      {"third part cut", TBytes().Tag("Prts").I16(1).I32(3).Add(part).Add(part).Add(cutPart).B, false, 2},
      {"header cut", TBytes().Tag("Prts").I16(1).B, false, 0},
      {"part tag cut", TBytes().Tag("Prts").I16(1).I32(1).Tag("CPrt").U8(10).B, false, 0},
      {"foreign part: defaults, then the end",
       TBytes().Tag("Prts").I16(1).I32(3).Add(part).Tag("XPrt").Add(std::vector<uint8_t>(60, 0)).B, false, 2},
      {"groove count 0", TBytes().Tag("CGrv").I16(1).I32(0).B, true, 0},
      {"groove count 2^31", TBytes().Tag("CGrv").I16(1).I32(0x80000000LL).B, true, 0},
      {"groove count 2^31-1, three items",
       TBytes().Tag("CGrv").I16(1).I32(0x7FFFFFFF).Add(std::vector<uint8_t>(groove.begin() + 10, groove.end())).B,
       true, 3},
      {"groove cut in the third item", std::vector<uint8_t>(groove.begin(), groove.end() - 5), true, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TMemoryStream s(r.bytes);
    if (r.isGroove) {
      TComposeGroove read;
      // Seven items are put in first so that the expected counts, zero included, can only come
      // from the load replacing them.
      read.SetCount(7);
      read.LoadFromStream(s);
      ASSERT_EQ(read.Count(), r.wantCount);
      // Items[1] is the one item given values of its own, and it can be indexed only when at least
      // two items were read.
      if (r.wantCount >= 2) {
        EXPECT_EQ(read.Items[1], g.Items[1]);
      }
    } else {
      TComposeParts read("");
      read.AddPart();
      read.LoadFromStream(s);
      ASSERT_EQ(read.Count(), r.wantCount);
      // Parts read whole are as saved; one of a foreign tag has the defaults.
      const bool foreign = std::string(r.what).find("foreign") != std::string::npos;
      for (int i = 0; i < read.Count(); ++i)
        EXPECT_EQ(PartBytes(*read[i]), foreign && i == read.Count() - 1 ? PartBytes(TComposePart(nullptr)) : part);
    }
    // However large the count, the read position must not run past the end of the data.
    EXPECT_LE(s.GetPosition(), s.GetSize());
  }
}

TEST(ClipComposerFiles, StoredValuesBeyondTheWindowsRangesAreKeptAsRead) {
  // A step count of 2^31 - 1 and chord index 30000 are stored; composition bounds them.
  TBytes b = TBytes().Tag("CPrt").I16(0).U8(0).U8(0).U8(0).U8(0).U8(60).U8(100).U8(12).I16(30000).I32(0x7FFFFFFF).U8(1)
                 .U8(100).U8(200);
  TComposePart p(nullptr);
  TMemoryStream s(b.B);
  // The size is 22: 6 bytes of tag and version and the 16 bytes of version 0 fields.
  EXPECT_EQ(p.LoadFromStream(s), 22);
  EXPECT_EQ(p.StepCount, 0x7FFFFFFF);
  EXPECT_EQ(p.ChordIndex, 30000);
  EXPECT_EQ(p.StepLength, 200);
  // The code 200 stays in the part as stored; only the conversion to ticks gives it a usable
  // length, the same 10 ticks as code 8.
  EXPECT_EQ(ComposeStepLengthTicks(p.StepLength, 120), 10);
}

TEST(ClipComposerFiles, ForeignTagsRestoreThePositionAndChangeNothing) {
  // As long as a real list or groove header, with a version and a count of 1 in place, so only the
  // tag can make the loads refuse it.
  const std::vector<uint8_t> junk = {'X', 'Y', 'Z', 'W', 1, 0, 1, 0, 0, 0};
  TComposeParts list("");
  list.AddPart();
  TMemoryStream s1(junk);
  EXPECT_EQ(list.LoadFromStream(s1), 0);
  EXPECT_EQ(s1.GetPosition(), 0);
  // The list loses its part although the load returns 0 and restores the position, whereas the
  // groove below keeps its two items. Code that must keep the current parts on a bad file has to
  // check before it loads into them, as LoadPreset is expected to do.
  EXPECT_EQ(list.Count(), 0);
  TComposeGroove g;
  g.SetCount(2);
  TMemoryStream s2(junk);
  EXPECT_EQ(g.LoadFromStream(s2), 0);
  EXPECT_EQ(s2.GetPosition(), 0);
  EXPECT_EQ(g.Count(), 2);
}

TEST(ClipComposerFiles, StepLengthTableAtTpqn120) {
  // Codes index from the longest step to the shortest, in ticks of 120 to the quarter: code 2 is a
  // quarter, 5 a sixteenth of 120 / 4 = 30, and 4 an eighth triplet of 60 * 2 / 3 = 40. Codes past
  // 8 fall back to the 10 ticks of code 8.
  const std::pair<int, int> rows[] = {{0, 480}, {1, 240}, {2, 120}, {3, 60}, {4, 40}, {5, 30},
                                      {6, 20},  {7, 15},  {8, 10},  {9, 10}, {255, 10}};
  for (auto [code, ticks] : rows) EXPECT_EQ(ComposeStepLengthTicks(code, 120), ticks) << "code " << code;
  // Lengths scale with the resolution: a sixteenth at 96 ticks to the quarter is 96 / 4 = 24.
  EXPECT_EQ(ComposeStepLengthTicks(5, 96), 24);
  EXPECT_STREQ(kComposeStepLengthNames[8], "Thirty Second Triplet");
}

TEST(ClipComposerParts, DuplicateInsertsTheCopyRightAfterItsOriginal) {
  TComposeParts list("");
  for (int i = 0; i < 4; ++i) list.AddPart()->StepCount = i + 1;  // first .. fourth
  // A lane value other than the default makes the later comparison cover the lanes too, not just
  // the part's own fields.
  list[1]->Lanes[3].ModKind = 1;
  TComposePart* copy = list[1]->Duplicate();
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.IndexOf(copy), 2);
  std::vector<int32_t> order;
  for (int i = 0; i < list.Count(); ++i) order.push_back(list[i]->StepCount);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 2, 3, 4}));
  EXPECT_TRUE(copy->SameValues(*list[1]));
  EXPECT_EQ(copy->Owner, &list);

  // Moving past either end does nothing; otherwise neighbours exchange.
  list[0]->MoveUp();
  list[4]->MoveDown();
  // The part at index 3 has 3 steps and changes places with the copy at index 2, so 1, 2, 2, 3, 4
  // becomes 1, 2, 3, 2, 4.
  list[3]->MoveUp();
  order.clear();
  for (int i = 0; i < list.Count(); ++i) order.push_back(list[i]->StepCount);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 2, 4}));
}

TEST(ClipComposerParts, SettersLimitAsTheWindowEdits) {
  TComposePart p(nullptr);
  struct Row {
    const char* what;
    void (TComposePart::*set)(int);
    int value;
    std::function<int()> get;
    int want;
  };
  // The setters limit in different ways. A root key or velocity above 127 becomes 0, not 127,
  // while chances and the length range stop at 100. Negative chords, step counts and velocity
  // ranges become 0. Key range and step length are stored as given, so a range of -5 and a code of
  // 12 survive.
  const Row rows[] = {
      {"root -12", &TComposePart::SetRootKey, -12, [&] { return int(p.RootKey); }, 0},
      {"root 128", &TComposePart::SetRootKey, 128, [&] { return int(p.RootKey); }, 0},
      {"root 127", &TComposePart::SetRootKey, 127, [&] { return int(p.RootKey); }, 127},
      {"velocity 200", &TComposePart::SetRootVel, 200, [&] { return int(p.RootVel); }, 0},
      {"velocity range -1", &TComposePart::SetVelRange, -1, [&] { return int(p.VelRange); }, 0},
      {"tie 150", &TComposePart::SetTieChance, 150, [&] { return int(p.TieChance); }, 100},
      {"off 101", &TComposePart::SetOffChance, 101, [&] { return int(p.OffChance); }, 100},
      {"length range 300", &TComposePart::SetLenRange, 300, [&] { return int(p.LenRange); }, 100},
      {"key range -5 kept", &TComposePart::SetKeyRange, -5, [&] { return int(p.KeyRange); }, -5},
      {"chord -3", &TComposePart::SetChordIndex, -3, [&] { return int(p.ChordIndex); }, 0},
      {"steps -1", &TComposePart::SetStepCount, -1, [&] { return int(p.StepCount); }, 0},
      {"steps 4096", &TComposePart::SetStepCount, 4096, [&] { return int(p.StepCount); }, 4096},
      {"step length 12 kept", &TComposePart::SetStepLength, 12, [&] { return int(p.StepLength); }, 12},
  };
  for (const Row& r : rows) {
    (p.*r.set)(r.value);
    EXPECT_EQ(r.get(), r.want) << r.what;
  }
}

TEST(ClipComposerFiles, TheGrooveFileIsWrittenAtEveryDestructionAndReadAtCreation) {
  TScopedIni ini;
  TScratchDir dir;
  const std::string folder = dir.Path + "/compose/";
  {
    // The inner scope matters: the groove file is written when the list is destroyed at its end,
    // even though the groove is empty.
    TComposeParts list(folder);
    EXPECT_EQ(list.LastGroove.Count(), 0);
  }
  // The length of 10 must be given, because the expected bytes contain zeros and a plain literal
  // would end at the first one.
  EXPECT_EQ(filefaults::Slurp(folder + "lastgroove.tmp"), std::string("CGrv\x01\x00\x00\x00\x00\x00", 10));
  {
    TComposeParts list(folder);
    list.LastGroove.SetCount(2);
    list.LastGroove.Items[0] = {false, true, 0.75f, 0.125f, 101, 4};
  }
  EXPECT_EQ(fs::file_size(folder + "lastgroove.tmp"), 10u + 28u);
  TComposeParts list(folder);
  ASSERT_EQ(list.LastGroove.Count(), 2);
  EXPECT_EQ(list.LastGroove.Items[0], (TComposeGrooveItem{false, true, 0.75f, 0.125f, 101, 4}));
}

TEST(ClipComposerFiles, StateFileRoundTripAndAnEmptyStateStillGivesOnePart) {
  TScopedIni ini;
  TScratchDir dir;
  const std::string folder = dir.Path + "/compose/";
  {
    TComposeParts list(folder);
    list.LoadState();  // no file yet: one default part
    ASSERT_EQ(list.Count(), 1);
    list.AddPart()->SetStepCount(7);
    // Saving the state is an explicit call, unlike the groove and the globals, which are written
    // on destruction.
    list.SaveState();
  }
  {
    TComposeParts list(folder);
    list.LoadState();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1]->StepCount, 7);
    list.Clear();
    list.SaveState();
  }
  // With no parts the state file is just the list header. Loading it still has to give one part,
  // as a missing file does.
  EXPECT_EQ(fs::file_size(folder + "CurrentState.fx1"), 10u);
  TComposeParts list(folder);
  list.LoadState();
  EXPECT_EQ(list.Count(), 1);
}

TEST(ClipComposerFiles, ReadOnlyPresetsAndGroovesLoad) {
  TScratchDir dir;
  ::chmod(dir.Path.c_str(), 0755);
  const std::string preset = dir / "shipped.ccm", groove = dir / "shipped.cgv";
  {
    TComposeParts list("");
    list.AddPart()->SetStepCount(5);
    list.SaveToFile(preset);
    list.LastGroove.SetCount(4);
    list.LastGroove.SaveToFile(groove);
  }
  ::chmod(preset.c_str(), 0444);
  ::chmod(groove.c_str(), 0444);
  // The callback reports through one string: the counts, a note that a file was not found, or the
  // exception's text. A load that needed write access to the 0444 files would thus show its reason
  // in the failed comparison.
  const std::string answer = filefaults::RunAsNobody([&]() -> std::string {
    try {
      TComposeParts list("");
      TComposeGroove g;
      if (!list.LoadFromFile(preset) || !g.LoadFromFile(groove)) return "not found";
      return std::to_string(list.Count()) + "/" + std::to_string(list[0]->StepCount) + "/" +
             std::to_string(g.Count());
    } catch (const std::exception& e) {
      return e.what();
    }
  });
  EXPECT_EQ(answer, "1/5/4");

  TComposeParts list("");
  list.AddPart();
  // A missing file gives false, not an exception, and leaves the existing part in place.
  EXPECT_FALSE(list.LoadFromFile(dir / "missing.ccm"));
  EXPECT_EQ(list.Count(), 1);
}

TEST(ClipComposerGlobals, ReadAsStoredWrittenOnDestructionAndReset) {
  TScopedIni ini;
  // The values must be stored before the list is constructed, since its constructor reads them.
  // They are unusual on purpose: 32767 and 0 must arrive without being limited.
  WriteGlobalInt("SEQUENCERCOMPOSE", "GREPEAT", 32767);
  WriteGlobalInt("SEQUENCERCOMPOSE", "GCCPRECISION", 0);
  WriteGlobalInt("SEQUENCERCOMPOSE", "KEYADD", -12);
  {
    TComposeParts list("");
    EXPECT_EQ(list.Repeats, 32767);
    EXPECT_EQ(list.CCPrecision, 0);
    EXPECT_EQ(list.KeyAdd, -12);
    EXPECT_EQ(list.KeySignature, 0);
    EXPECT_EQ(list.GrooveChance, 100);
    list.KeySignature = 8;
    list.GrooveChance = 30;
  }
  // The fallback of -1 is no value the test stores, so a key that was never written cannot pass
  // for a correct one.
  EXPECT_EQ(ReadGlobalInt("SEQUENCERCOMPOSE", "GKEYSIG", -1), 8);
  EXPECT_EQ(ReadGlobalInt("SEQUENCERCOMPOSE", "GGROOVECHANCE", -1), 30);
  TComposeParts list("");
  list.ResetGlobals();
  EXPECT_EQ(list.Repeats, 1);
  EXPECT_EQ(list.CCPrecision, 4);
  EXPECT_EQ(list.KeyAdd, 0);
}

TEST(ClipComposerFiles, PresetMenuWalksTheUserAndShippedTreesAndLoadsTheChoice) {
  TScratchDir user, shipped;
  TComposeParts preset("");
  preset.AddPart()->SetStepCount(3);
  fs::create_directories(user / "Bass");
  fs::create_directories(user / "Empty");
  fs::create_directories(shipped / "Bass");
  // The upper-case extension checks that the filter ignores case: the outline must still list
  // Lead.
  preset.SaveToFile(user / "Lead.CCM");
  preset.SaveToFile(user / "Bass/Walk.ccm");
  preset.SaveToFile(shipped / "Bass/Walk.ccm");  // the user's copy wins
  preset.SaveToFile(shipped / "Bass/Octaves.ccm");
  preset.SaveToFile(shipped / "Pad.ccm");
  filefaults::Spit(user / "notes.txt", "x");

  TMenuModel menu;
  std::vector<std::string> chosen;
  // The order of the folders decides which file wins when two share a relative path, so the user's
  // tree comes first. Both Bass folders merge into one submenu with the user's entries ahead of
  // the shipped ones. The folder without presets and the text file do not appear.
  AddComposeFileItems(menu, {user.Path + "/", shipped.Path + "/"}, ".ccm",
                      [&](const std::string& p) { chosen.push_back(p); });
  EXPECT_EQ(menu.Outline(),
            (std::vector<std::string>{"Bass>", "  Walk", "  Octaves", "Lead", "Pad"}));
  ASSERT_TRUE(menu.Trigger({"Bass", "Walk"}));
  ASSERT_TRUE(menu.Trigger({"Bass", "Octaves"}));
  EXPECT_EQ(chosen, (std::vector<std::string>{user / "Bass/Walk.ccm", shipped / "Bass/Octaves.ccm"}));

  // The list's own menu loads the choice and tells the window.
  const std::vector<std::string> before = ShippedComposeFolders();
  SetShippedComposeFolders({shipped.Path});
  TComposeParts list("");
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  TMenuModel own;
  list.BuildPresetMenu(own);
  ASSERT_TRUE(own.Trigger({"Pad"}));
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0]->StepCount, 3);
  SetShippedComposeFolders(before);
}

TEST(ClipComposerFiles, ShippedPresetsAndGroovesLoadAndReproduceThemselves) {
  int presets = 0, grooves = 0;
  TMenuModel menu;
  AddComposeFileItems(menu, ShippedComposeFolders(), ".ccm", [&](const std::string& path) {
    TComposeParts list("");
    // A failed assertion here leaves only the callback, so the remaining files are still tried and
    // the failed one is not counted.
    ASSERT_TRUE(list.LoadFromFile(path));
    EXPECT_GT(list.Count(), 0) << path;
    TMemoryStream s;
    list.SaveToStream(s);
    EXPECT_EQ(filefaults::Slurp(path), std::string(s.Bytes().begin(), s.Bytes().end())) << path;
    ++presets;
  });
  AddComposeFileItems(menu, ShippedComposeFolders(), ".cgv", [&](const std::string& path) {
    TComposeGroove g;
    ASSERT_TRUE(g.LoadFromFile(path));
    EXPECT_GT(g.Count(), 0) << path;
    ++grooves;
  });
  // Building the menu only stores the callbacks; the files are loaded by these clicks. They reach
  // the top level of the menu, not the entries of submenus.
  for (const TMenuModelItem& item : menu.Items) item.OnClick();
  // The minimum counts keep the test from passing when the folders are missing or empty and no
  // callback has run.
  EXPECT_GE(presets, 4);
  EXPECT_GE(grooves, 1);
}

TEST(ClipComposerFiles, PresetDialogsRememberTheFolderAndAddTheExtension) {
  TScopedIni ini;
  TScratchDir dir;
  ScopedHeadlessUi ui;
  TComposeParts list("");
  list.AddPart()->SetStepCount(9);
  // The queued text is the dialog's answer. It has no extension, so the saved name shows that the
  // dialog added one.
  ui->QueueText(dir / "mine");
  ASSERT_TRUE(list.SavePresetDialog());
  EXPECT_TRUE(fs::exists(dir / "mine.ccm"));
  EXPECT_EQ(ReadGlobalString("SEQUENCER", "CLIPCOMPOSEXDIR", ""), dir.Path + "/");
  list.LastGroove.SetCount(1);
  ui->QueueText(dir / "beat");
  ASSERT_TRUE(list.LastGroove.SaveDialog());
  // One item of 14 bytes after the 10-byte header gives 24.
  EXPECT_EQ(fs::file_size(dir / "beat.cgv"), 24u);

  TComposeParts other("");
  ui->QueueText(dir / "mine.ccm");
  ASSERT_TRUE(other.OpenPresetDialog());
  ASSERT_EQ(other.Count(), 1);
  EXPECT_EQ(other[0]->StepCount, 9);
  // With no answer queued the dialog counts as cancelled: it returns false and the part loaded
  // before stays. The call is still recorded, which is why two titles are expected below.
  EXPECT_FALSE(other.OpenPresetDialog());  // cancelled: nothing queued
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::OpenFile),
            (std::vector<std::string>{"Open Preset", "Open Preset"}));
}

TEST(ClipComposerFiles, ABadPresetIsReportedAndKeepsThePartsInUse) {
  TScratchDir dir;
  ScopedHeadlessUi ui;
  filefaults::Spit(dir / "song.ccm", "KVRMSONG3.03 not a part list");
  filefaults::Spit(dir / "empty.ccm", std::string("Prts\x01\x00\x00\x00\x00\x00", 10));
  struct Row {
    const char* file;
    bool ok;
    int32_t wantCount;
    int32_t wantSteps;  // of the first part
    const char* error;
  };
  // Every row starts from a list of two parts, the first with 7 steps, so 2 and 7 mean the list
  // was left alone. A file with the right tag but no parts is accepted and gives one default part
  // with 16 steps.
  const Row rows[] = {
      {"missing.ccm", false, 2, 7, "File not found"},
      {"song.ccm", false, 2, 7, "Not a clip compose file"},
      {"empty.ccm", true, 1, 16, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    // Clears the messages of the previous row, which would otherwise be counted among this row's
    // errors.
    ui->Clear();
    TComposeParts list("");
    list.AddPart()->SetStepCount(7);
    list.AddPart();
    EXPECT_EQ(list.LoadPreset(dir / r.file), r.ok);
    ASSERT_EQ(list.Count(), r.wantCount);
    EXPECT_EQ(list[0]->StepCount, r.wantSteps);
    EXPECT_EQ(list[0]->Owner, &list);
    const auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
    if (*r.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(r.error), std::string::npos) << errors[0];
    } else {
      EXPECT_TRUE(errors.empty());
    }
  }
}
