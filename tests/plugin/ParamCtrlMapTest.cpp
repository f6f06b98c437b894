/*
 * Checks the controller map: its byte format, editing rules, curves, labels and file dialogs, and
 * how a card takes over a loaded map. Most format tests write a map to bytes, read them into a
 * second map and write again, so a field lost on the way shows as a difference. Reading returns
 * the number of bytes used and leaves any complaint in ReadProblem, so damaged input is judged by
 * both. A card replaces its map only after a good read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "TestCard.h"
#include "base/UiServices.h"
#include "plugin/ParamCtrlMap.h"
#include "song/xsStreamUtils.h"

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Write(const TParamCtrlMap& map) {
  TMemoryStream s;
  map.WriteToStream(s);
  return s.Bytes();
}

// A result of 0 means that the bytes were not recognised as a map; a recognised but damaged one is
// told by ReadProblem.
int64_t Read(TParamCtrlMap& map, const TBytes& bytes) {
  TMemoryStream s(bytes);
  return map.ReadFromStream(s);
}

// A map with every target kind, curves, flags and labels on every controller kind.
void FillEveryKind(TParamCtrlMap& map) {
  // The adds are bracketed as one update, and each returned record is finished with before the
  // next mapping is added.
  map.BeginUpdate();
  TParamCtrl* t = map.AddMapping(176, kTargetParameter, 12, 5);
  t->MapAsInteger = 1;
  t->DisplayMark = 1;
  t = map.AddMapping(176, kTargetInternal, 74, 5);
  t->CurveKind = 6;
  t->Minimum = 100;
  t->Maximum = 3900;
  t->Amount = 40;
  t->Speed = 999;
  map.AddMapping(176, kTargetAlias, 118, 118);
  map.AddMappingEx(176, kTargetInput, 1, 2, 20)->Reserved = 7;
  map.GetMappings(176, 5)->Label = "Filter sweep";
  map.AddMapping(20, kTargetParameter, 11, 3);
  map.AddMapping(21, kTargetParameter, 10, 300)->CurveKind = 9;
  // The blanks around this label are deliberate. The label reads back trimmed and the second write
  // still gives the same bytes, so they are already gone from the first write.
  map.GetMappings(21, 300)->Label = "  NRPN \xC3\xA9t\xC3\xA9 ";
  map.AddMapping(208, kTargetInternal, 128, 0);
  map.AddMapping(160, kTargetInternal, 129, 0);
  map.AddMapping(224, kTargetInternal, 130, 0)->Minimum = 4000;
  map.GetMappings(224, 0)->Label = "Bend";
  map.GetMappings(208, 0)->Label = "Aftertouch";
  map.EndUpdate();
}

TEST(ParamCtrlMapTest, AFreshMapIs36Bytes) {
  TParamCtrlMap map;
  const TBytes b = Write(map);
  // Four signature bytes and a 2-byte version, then three 4-byte counts, three single bytes, three
  // more 4-byte counts and three more single bytes: 4 + 2 + 12 + 3 + 12 + 3 = 36.
  const TBytes expected = {'P', 'c', 'M', 'p', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(b, expected);
}

TEST(ParamCtrlMapTest, DefaultCurveIsOneByte) {
  TParamCtrlMap map;
  map.AddMapping(176, kTargetParameter, 10, 1);
  const TBytes plain = Write(map);
  // Entry: number 4, kind 1, index 4, mark 1, flag 1, sub 4, marker 255.
  EXPECT_EQ(plain.size(), 36u + 16u);
  // The first CC entry starts at 10, after signature, version and count; its sixteenth byte at 25
  // is the marker for a default curve.
  EXPECT_EQ(plain[10 + 15], 255);
  map.GetMappings(176, 1)->Targets[0].Speed = 999;
  const TBytes curved = Write(map);
  // One changed field replaces the single marker byte with a 9-byte curve, hence 8 bytes more.
  ASSERT_EQ(curved.size(), plain.size() + 8);
  const TBytes curve(curved.begin() + 25, curved.begin() + 34);
  // One byte, then four little-endian 16-bit values: 0, 4000, 0 and the changed speed 999.
  EXPECT_EQ(curve, (TBytes{1, 0, 0, 0xA0, 0x0F, 0, 0, 0xE7, 0x03}));
}

TEST(ParamCtrlMapTest, EveryTargetKindSurvivesWriteReadWrite) {
  TParamCtrlMap map;
  FillEveryKind(map);
  const TBytes first = Write(map);
  TParamCtrlMap again;
  // The returned size equals the input, so the reader consumed the chunk to its end.
  ASSERT_EQ(Read(again, first), static_cast<int64_t>(first.size()));
  EXPECT_TRUE(again.ReadProblem().empty()) << again.ReadProblem();
  // Comparing the bytes covers the fields that are not looked at one by one below.
  EXPECT_EQ(Write(again), first);
  const TParamCtrl* t = again.GetMapping(176, 5, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->CurveKind, 6);
  EXPECT_EQ(t->Speed, 999);
  EXPECT_EQ(again.GetMapping(176, 5, 0)->MapAsInteger, 1);
  EXPECT_EQ(again.GetMapping(176, 20, 0)->SubIndex, 2);
  EXPECT_EQ(again.GetMapping(176, 20, 0)->Reserved, 7);
  EXPECT_EQ(again.GetMappings(21, 300)->Label, "NRPN \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(again.GetSlotLabel(again.GetMappings(224, 0)), "Bend");

  // The same as a .ccm file.
  const auto dir = std::filesystem::temp_directory_path() / ("zarvo-ccm-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "map.ccm").string();
  EXPECT_EQ(map.SaveToFile(path), static_cast<int64_t>(first.size()));
  TParamCtrlMap fromFile;
  EXPECT_EQ(fromFile.LoadFromFile(path), static_cast<int64_t>(first.size()));
  const std::string path2 = (dir / "again.ccm").string();
  fromFile.SaveToFile(path2);
  TFileStream a(path, TFileMode::OpenRead), b(path2, TFileMode::OpenRead);
  TBytes ba(static_cast<size_t>(a.GetSize())), bb(static_cast<size_t>(b.GetSize()));
  a.ReadBuffer(ba.data(), ba.size());
  b.ReadBuffer(bb.data(), bb.size());
  EXPECT_EQ(ba, bb);
  std::filesystem::remove_all(dir);
}

TEST(ParamCtrlMapTest, AnEmptyLabelledSlotStillReadsBackToTheSameBytes) {
  TParamCtrlMap map;
  map.AddMapping(176, kTargetParameter, 10, 9);
  map.GetMappings(176, 9)->Label = "gone";
  // The slot and its label outlive the last target. Together with the inactive target -1 below,
  // these are the slots whose labels could go missing between two writes.
  map.DeleteMapping(176, 9, 0);
  map.AddMapping(176, kTargetParameter, -1, 11)->CurveKind = 3;
  map.GetMappings(176, 11)->Label = "inactive";
  map.RebuildIndex(false);
  const TBytes first = Write(map);
  TParamCtrlMap again;
  Read(again, first);
  EXPECT_EQ(Write(again), first);
}

// A version 1 entry is 15 bytes, one fewer than in version 2. Expecting the integer flag would
// shift the sub index and curve marker by a byte, so the reader has to go by the version and leave
// MapAsInteger at 0.
TEST(ParamCtrlMapTest, VersionOneHasNoIntegerFlag) {
  TMemoryStream s;
  s.WriteBuffer("PcMp", 4);
  WriteInt16(s, 1);
  WriteInt32(s, 1);  // one CC entry
  WriteInt32(s, 3);
  WriteByte(s, kTargetParameter);
  WriteInt32(s, 10);
  WriteByte(s, 1);   // mark
  WriteInt32(s, 0);  // sub index (no flag byte before it)
  WriteByte(s, 255);
  // The rest is the empty tail of a fresh map, 26 bytes, which makes 51 with the header and the
  // entry.
  WriteInt32(s, 0);
  WriteInt32(s, 0);
  for (int i = 0; i < 3; ++i) WriteByte(s, 0);
  for (int i = 0; i < 3; ++i) WriteInt32(s, 0);
  for (int i = 0; i < 3; ++i) WriteByte(s, 0);
  TParamCtrlMap map;
  EXPECT_EQ(Read(map, s.Bytes()), static_cast<int64_t>(s.Bytes().size()));
  EXPECT_TRUE(map.ReadProblem().empty());
  const TParamCtrl* t = map.GetMapping(176, 3, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TargetIndex, 10);
  EXPECT_EQ(t->DisplayMark, 1);
  EXPECT_EQ(t->MapAsInteger, 0);
}

TEST(ParamCtrlMapTest, EditingKeepsOrder) {
  TParamCtrlMap map;
  for (int i : {10, 11, 12}) map.AddMapping(176, kTargetParameter, i, 4);
  TParamCtrlMap again;
  Read(again, Write(map));
  EXPECT_EQ(again.GetMapping(176, 4, 0)->TargetIndex, 10);
  EXPECT_EQ(again.GetMapping(176, 4, 2)->TargetIndex, 12);
  map.DeleteMapping(176, 4, 0);
  ASSERT_EQ(map.GetMappings(176, 4)->Targets.size(), 2u);
  // The targets behind a deleted one move up, so positions change while the order stays.
  EXPECT_EQ(map.GetMapping(176, 4, 0)->TargetIndex, 11);
  EXPECT_EQ(map.GetMapping(176, 4, 1)->TargetIndex, 12);
  // A position beyond the list is ignored.
  map.DeleteMapping(176, 4, 5);
  EXPECT_EQ(map.GetMappings(176, 4)->Targets.size(), 2u);
  // Adding what is there keeps the record.
  map.GetMappings(176, 4)->Targets[0].CurveKind = 4;
  // The add returns the existing record with its curve 4 instead of a new one with defaults.
  EXPECT_EQ(map.AddMapping(176, kTargetParameter, 11, 4)->CurveKind, 4);
}

TEST(ParamCtrlMapTest, FreeNumbers) {
  TParamCtrlMap map;
  EXPECT_EQ(map.NextFreeNumber(176), 0);
  // The array length is the room allotted, not the number in use: a map without mappings already
  // has 20 places for CC.
  EXPECT_EQ(map.ArrayLength(176), 20);
  for (int n = 0; n < 128; ++n) map.AddMapping(176, kTargetInternal, 1, n);
  EXPECT_EQ(map.NextFreeNumber(176), -1);
  // The result is the number taken, or the first free one from 0 up. The new mapping also gets its
  // display mark set.
  EXPECT_EQ(map.AddAtFreeNrpn(kTargetParameter, 10), 0);
  EXPECT_EQ(map.GetMapping(21, 0, 0)->DisplayMark, 1);
  for (int n = 1; n < 5; ++n) map.AddMapping(21, kTargetParameter, 10 + n, n);
  EXPECT_EQ(map.ArrayLength(21), 10);
  // Numbers 0 to 4 are in use by now, so 5 is next although the array already has 10 places.
  EXPECT_EQ(map.AddAtFreeNrpn(kTargetParameter, 20), 5);
  // Channel pressure has the single number 0, so one mapping fills it.
  EXPECT_EQ(map.NextFreeNumber(208), 0);
  map.AddMapping(208, kTargetInternal, 128, 0);
  EXPECT_EQ(map.NextFreeNumber(208), -1);
  EXPECT_EQ(map.NextFreeNumber(99), -1);
  // An unknown controller kind or a number out of range gives a null record, so callers must check
  // before using it. For NRPN 16384 is one past the last number.
  EXPECT_EQ(map.AddMapping(99, 0, 1, 1), nullptr);
  EXPECT_EQ(map.AddMapping(21, 0, 1, 16384), nullptr);
  EXPECT_EQ(map.AddMapping(176, 0, 1, -1), nullptr);
}

TEST(ParamCtrlMapTest, Curves) {
  EXPECT_FLOAT_EQ(MapCurveValue(1, 0.25f, 0, 1, 0, 0), 0.25f);
  // Kind 5 bends around the middle: 0.25 gives 2 x 0.0625 = 0.125, and 0.75 mirrors it with 1 -
  // 0.125 = 0.875.
  EXPECT_FLOAT_EQ(MapCurveValue(5, 0.25f, 0, 1, 0, 0), 0.125f);
  EXPECT_FLOAT_EQ(MapCurveValue(5, 0.75f, 0, 1, 0, 0), 0.875f);
  EXPECT_FLOAT_EQ(MapCurveValue(8, 0.25f, 0, 1, 0, 0), 0.375f);
  EXPECT_FLOAT_EQ(MapCurveValue(2, 0.5f, 0, 1, 0, 0), 0.25f);
  EXPECT_FLOAT_EQ(MapCurveValue(0, 0.3f, 0, 1, 0, 0), 0.3f);
  // A curve number outside the known ones behaves like the linear curve, so a loaded map cannot
  // leave a value undefined.
  EXPECT_FLOAT_EQ(MapCurveValue(200, 0.3f, 0, 1, 0, 0), 0.3f);
  // amount 4000 = 1.0, speed 1000 = 0.25: at x = 1/48 the wobble is 1.
  EXPECT_FLOAT_EQ(MapCurveValue(1, 1.0f / 48, 0, 1, 1.0f, 0.25f), 1.0f);
  EXPECT_FLOAT_EQ(MapCurveValue(1, 0.25f, 1, 0, 0, 0), 0.75f);  // inverted
  // NaN passes through unchanged and is not turned into a number.
  EXPECT_TRUE(std::isnan(MapCurveValue(1, NAN, 0, 1, 0, 0)));
  EXPECT_EQ(CurveKindName(5), "Thin Center1");
  EXPECT_EQ(CurveKindName(0), "Linear");
}

TEST(ParamCtrlMapTest, LabelsNeedTheirSlot) {
  TParamCtrlMap source;
  source.AddMapping(21, kTargetParameter, 10, 300);
  source.GetMappings(21, 300)->Label = "Three hundred";
  TBytes bytes = Write(source);
  TParamCtrlMap map;
  Read(map, bytes);
  // Number 300 has no slot in a new map; reading the target creates it, and only then can the
  // label be attached.
  EXPECT_EQ(map.GetMappings(21, 300)->Label, "Three hundred");
  // Label names and lines.
  TParamCtrlMap names;
  names.AddMapping(176, kTargetInternal, 7, 7);
  names.AddMapping(176, kTargetInternal, 200, 8);
  names.AddMapping(176, kTargetAlias, 9, 9);
  names.AddMappingEx(176, kTargetInput, 1, 2, 12);
  // Function 200 has no name of its own, so the label falls back to its number.
  EXPECT_EQ(names.GetSlotLabel(names.GetMappings(176, 8)), "CC 200");
  EXPECT_EQ(names.GetSlotLabel(names.GetMappings(176, 9)), "Alias");
  EXPECT_EQ(names.GetSlotLabel(names.GetMappings(176, 12)), "Input 1:2");
  EXPECT_EQ(names.GetSlotLabel(nullptr), "");
  std::vector<std::string> lines;
  names.ListLabels(176, lines);
  // One line is listed per used slot, 7, 8, 9 and 12, in the form number=label.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "8=CC 200");
  lines.clear();
  names.ListLabels(208, lines);
  // A single-slot kind gives one line even when it has no mapping.
  EXPECT_EQ(lines, std::vector<std::string>{""});
}

TEST(ParamCtrlMapTest, MovingOntoAnOccupiedSlotAsks) {
  ScopedHeadlessUi ui;
  TParamCtrlMap map;
  map.AddMapping(176, kTargetParameter, 10, 1);
  map.AddMapping(176, kTargetParameter, 11, 2);
  // The answer must be queued before the move, which asks as soon as it finds the destination in
  // use.
  ui->QueueYesNo(false);
  EXPECT_FALSE(map.MoveMappings(176, 1, 176, 2));
  EXPECT_EQ(map.GetMapping(176, 2, 0)->TargetIndex, 11);
  ui->QueueYesNo(true);
  // On yes the source replaces the destination's targets instead of joining them, and slot 1 is
  // gone afterwards. The refusal before had left both slots as they were, so the same move can be
  // tried again.
  EXPECT_TRUE(map.MoveMappings(176, 1, 176, 2));
  EXPECT_EQ(map.GetMapping(176, 2, 0)->TargetIndex, 10);
  EXPECT_EQ(map.GetMappings(176, 1), nullptr);
}

TEST(ParamCtrlMapTest, AForeignChunkLeavesTheMap) {
  TParamCtrlMap map;
  map.AddMapping(176, kTargetParameter, 10, 1);
  TMemoryStream s(TBytes{'R', 'I', 'F', 'F', 2, 0, 0, 0});
  s.SetPosition(0);
  EXPECT_EQ(map.ReadFromStream(s), 0);
  // The position is put back, so a caller can offer the same bytes to another reader.
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_NE(map.GetMappings(176, 1), nullptr);
  TParamCtrlMap fresh;
  EXPECT_EQ(Read(fresh, TBytes{'P', 'c'}), 0);
}

// Numbers -1 and 2^31 are skipped, counts past the end stop the read, a cut at
// any offset gives a partial map: never a read outside the tables.
TEST(ParamCtrlMapTest, HostileChunks) {
  // Builds a chunk with exactly one CC entry but with any count in its header, so number and count
  // can be wrong independently.
  auto chunk = [](int32_t number, int32_t count) {
    TMemoryStream s;
    s.WriteBuffer("PcMp", 4);
    WriteInt16(s, 2);
    WriteInt32(s, count);
    WriteInt32(s, number);
    WriteByte(s, kTargetParameter);
    WriteInt32(s, 10);
    WriteByte(s, 0);
    WriteByte(s, 0);
    WriteInt32(s, 0);
    WriteByte(s, 255);
    WriteInt32(s, 0);
    WriteInt32(s, 0);
    for (int i = 0; i < 3; ++i) WriteByte(s, 0);
    for (int i = 0; i < 3; ++i) WriteInt32(s, 0);
    for (int i = 0; i < 3; ++i) WriteByte(s, 0);
    return s.Bytes();
  };
  // 128 is the first number past the CC range. The length check shows that a huge number does not
  // make the table grow.
  for (int32_t number : {-1, INT32_MIN, 128, 1 << 30}) {
    TParamCtrlMap map;
    Read(map, chunk(number, 1));
    EXPECT_FALSE(map.ReadProblem().empty()) << number;
    EXPECT_EQ(map.ActiveCount(176), 0);
    EXPECT_LE(map.ArrayLength(176), 130);
  }
  // A count of 2 is one more than stored, so the second entry has to come out of the 26 tail bytes
  // and the rest runs short.
  for (int32_t count : {-1, 2, 1 << 30, INT32_MAX}) {
    TParamCtrlMap map;
    Read(map, chunk(3, count));
    EXPECT_FALSE(map.ReadProblem().empty()) << count;
  }
  TParamCtrlMap full;
  FillEveryKind(full);
  const TBytes good = Write(full);
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TParamCtrlMap map;
    const int64_t n = Read(map, TBytes(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_LE(n, static_cast<int64_t>(cut));
    // Below 4 bytes the signature is incomplete and the chunk counts as foreign; from 4 on it is a
    // map, and any missing byte must be reported.
    if (cut >= 4) {
      EXPECT_FALSE(map.ReadProblem().empty()) << cut;
    }
  }
  // A label count past the end.
  TBytes bad;
  {
    TMemoryStream s;
    TParamCtrlMap().WriteToStream(s);
    bad = s.Bytes();
    // Offset 21 follows the 6-byte head, three 4-byte counts and three single bytes. The two FF
    // bytes claim 65535 labels with 11 bytes left after the count.
    bad[21] = 0xFF;  // the CC label count
    bad[22] = 0xFF;
  }
  TParamCtrlMap map;
  Read(map, bad);
  EXPECT_FALSE(map.ReadProblem().empty());
}

TEST(ParamCtrlMapTest, ACardSwapsInALoadedMapAndKeepsItsMapOnABadOne) {
  TTestCard card;
  TParamCtrlMap source;
  source.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 7)->DisplayMark = 1;
  TMemoryStream s;
  source.WriteToStream(s);
  // Writing leaves the position at the end, so the stream must be rewound before the card reads
  // it.
  s.SetPosition(0);
  EXPECT_GT(card.LoadControllerMap(s), 0);
  EXPECT_TRUE(card.Cc7DrivesVolume);
  // The display mark is what links the parameter back to its controller; an unmarked mapping
  // leaves Cc at -1.
  EXPECT_EQ(card.GlobalValues[TTestCard::kCutoff].Cc, 7);
  TMemoryStream foreign(TBytes{'X', 'X', 'X', 'X', 0, 0});
  std::string problem;
  EXPECT_EQ(card.LoadControllerMap(foreign, &problem), 0);
  EXPECT_FALSE(problem.empty());
  // The foreign chunk was refused before the swap, so the mapping on CC 7 from the earlier load is
  // still in force.
  EXPECT_NE(card.ControllerMap().GetMappings(176, 7), nullptr);
  card.ResetControllerMap();
  // Going back to the default map must also recompute what was derived from the loaded one, both
  // the volume flag and the parameter's Cc.
  EXPECT_FALSE(card.Cc7DrivesVolume);
  EXPECT_EQ(card.GlobalValues[TTestCard::kCutoff].Cc, -1);
  EXPECT_EQ(card.ControllerMap().GetSlotLabel(card.ControllerMap().GetMappings(176, 118)), "Plugin Program");
}

}  // namespace

namespace {

// A loaded map may name a parameter the card does not have.
TEST(ParamCtrlMapTest, LookupThroughTheMapChecksTheIndex) {
  TTestCard card;
  {
    TAudioLockGuard lock;
    TParamCtrlMap& map = card.ControllerMap();
    map.ClearMappings(176, 50);
    map.AddMapping(176, kTargetParameter, 500, 50);
    map.ClearMappings(176, 51);
    map.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 51);
  }
  int32_t index = -1;
  double value = 0;
  // The mapping exists but names parameter 500, which the card lacks, so the lookup fails instead
  // of returning an index that cannot be used.
  EXPECT_FALSE(card.LookupControllerParam(0, 50, 64, index, value));
  EXPECT_FALSE(card.LookupControllerParam(2, 999, 1, index, value));
  std::string text;
  card.GetParamDisplay(0, 50, 64, text);
  // Without a parameter the display falls back to the raw value with two decimals; with one,
  // below, 127 is shown in the parameter's own form as 1.000.
  EXPECT_EQ(text, "64.00");
  ASSERT_TRUE(card.LookupControllerParam(0, 51, 127, index, value));
  EXPECT_EQ(index, TTestCard::kCutoff);
  EXPECT_EQ(value, 127);
  card.GetParamDisplay(0, 51, 127, text);
  EXPECT_EQ(text, "1.000");
}

}  // namespace

namespace {

TEST(ParamCtrlMapTest, MapFileDialogs) {
  ScopedHeadlessUi ui;
  const auto dir = std::filesystem::temp_directory_path() / ("zarvo-ccm-dlg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TParamCtrlMap map;
  map.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 33);
  ui->QueueText((dir / "saved").string());  // the extension is added
  ASSERT_TRUE(map.SaveMapDialog());
  ASSERT_TRUE(std::filesystem::exists(dir / "saved.ccm"));
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::SaveFile).back(), "Save Controller Map...");

  TTestCard card;
  ui->QueueText("");  // cancelled
  EXPECT_FALSE(card.LoadControllerMapDialog());
  ui->QueueText((dir / "saved.ccm").string());
  ASSERT_TRUE(card.LoadControllerMapDialog());
  EXPECT_EQ(card.GlobalValues[TTestCard::kCutoff].Cc, -1);  // no display mark
  ASSERT_NE(card.ControllerMap().GetMapping(176, 33, 0), nullptr);

  // Five bytes: the signature is right but the 2-byte version is cut in half, so the file is
  // recognised and then fails.
  std::ofstream(dir / "bad.ccm", std::ios::binary) << "PcMp\x02";
  ui->QueueText((dir / "bad.ccm").string());
  // Counted beforehand so that the check demands exactly one new error for the bad file.
  const size_t errors = ui->Count(HeadlessUiServices::TCallKind::Error);
  EXPECT_FALSE(card.LoadControllerMapDialog());
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), errors + 1);
  EXPECT_NE(card.ControllerMap().GetMapping(176, 33, 0), nullptr);  // the map in force stays
  std::filesystem::remove_all(dir);
}

}  // namespace
