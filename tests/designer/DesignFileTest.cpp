/*
 * Checks that designs, bare streams and modules survive writing and reading, that older layouts
 * open, and that damaged input is refused with a message. Most tests build a rich design in
 * memory, serialise it, change the bytes or the list, and read into a fresh TSPList. Stability is
 * judged by writing the result again and comparing bytes, because a list has no comparison of its
 * own here. Older layouts come from OldStream, which writes them field by field. The master tests
 * go through real files and a recording host that counts locks and connection saves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "support/DesignBuilders.h"
#include "support/RecordingHost.h"

using namespace designer_test;

namespace {

// Gives the complete design file with its head, whereas StreamOf gives the bare stream. The reader
// has to be told which one it gets through TDesignFileKind.
std::vector<uint8_t> DesignFileOf(TSPList& l) {
  TMemoryStream s;
  WriteDesignFile(s, l);
  return s.Bytes();
}

std::vector<uint8_t> StreamOf(TSPList& l) {
  TMemoryStream s;
  WriteDesign(s, l);
  return s.Bytes();
}

// Returns the first match at or after from, or npos. A text that also occurs in a nested list is
// found there first, so tests that want a later one pass a starting point. from must not exceed
// the size of b.
size_t Find(const std::vector<uint8_t>& b, const std::string& what, size_t from = 0) {
  auto it = std::search(b.begin() + static_cast<long>(from), b.end(), what.begin(), what.end());
  return it == b.end() ? std::string::npos : static_cast<size_t>(it - b.begin());
}

TEST(DesignFile, ADesignFileSavesLoadsAndSavesTheSameBytes) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  const auto first = DesignFileOf(l);
  TSPList back;
  back.SetTopLevel(true);
  std::string version, error;
  ASSERT_TRUE(ReadDesignFileBytes(first, back, TDesignFileKind::Design, version, &error)) << error;
  EXPECT_EQ(version, "3.03");
  // Equal bytes alone would also pass if writer and reader both dropped the same field, which is
  // why single values are checked below as well.
  EXPECT_EQ(DesignFileOf(back), first);
  // What came back.
  EXPECT_EQ(back.ProcessorCount(), 6);
  EXPECT_EQ(back.VoiceCount(), 4);
  // 300 characters are more than a one-byte length can count, so this text has to travel with a
  // wider length.
  EXPECT_EQ(back.Info, std::string(300, 'i'));
  EXPECT_EQ(back.PluginId, "abCD");
  EXPECT_EQ(back.HeaderBlock[25], l.HeaderBlock[25]);
  ASSERT_EQ(back.Presets.size(), 2u);
  EXPECT_EQ(back.Presets[0].Record, l.Presets[0].Record);
  EXPECT_EQ(back.SkinBlock, l.SkinBlock);
  auto* box = dynamic_cast<TSignalProcessorContainer*>(back.FindProcessor(200));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Picture.Bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(box->InParentPanel);
  EXPECT_EQ(box->InputCount(), 1);
  EXPECT_EQ(box->OutputCount(), 1);
  auto* inner = dynamic_cast<TSignalProcessorContainer*>(back.FindProcessor(300));
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->InnerList->UseParentVoices);
  EXPECT_EQ(inner->InnerList->Presets.size(), 1u);
  auto* delay = dynamic_cast<TSPOneSampleDelay*>(back.FindProcessor(104));
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->InitialValueText, "0.125");
  EXPECT_TRUE(delay->ResetOnNoteOn);
  EXPECT_EQ(back.FindProcessor(100)->Input(0).Reserved[3], 0xAB);
  ASSERT_EQ(back.FindProcessor(100)->Input(0).ConnectionCount(), 1);
  // Wires are stored as processor ids, so the pointer must lead to the container created by this
  // read and not to the one in l.
  EXPECT_EQ(back.FindProcessor(100)->Input(0).Connections[0].Processor, box);
}

TEST(DesignFile, ABareStreamAndAModuleFileRoundTrip) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  const auto stream = StreamOf(l);
  TSPList back;
  back.SetTopLevel(true);
  std::string version, error;
  ASSERT_TRUE(ReadDesignFileBytes(stream, back, TDesignFileKind::Stream, version, &error)) << error;
  EXPECT_EQ(StreamOf(back), stream);

  // The custom processor alone as a module.
  TSPList holder;
  holder.SetTopLevel(true);
  // The move leaves an empty pointer at index 5 of l. That is harmless here only because l isn't
  // walked or written again.
  auto owned = std::move(l.Processors[5]);
  ASSERT_EQ(owned->Id, 200);
  holder.Processors.push_back(std::move(owned));
  // The processor still refers to l as its owner after the move, so it has to be pointed at the
  // list that now holds it.
  holder.Processors.back()->SetOwner(nullptr, &holder);
  TMemoryStream m;
  WriteModuleFile(m, holder);
  const auto module = m.Bytes();
  TSPList opened;
  opened.SetTopLevel(true);
  ASSERT_TRUE(ReadDesignFileBytes(module, opened, TDesignFileKind::Module, version, &error)) << error;
  ASSERT_EQ(opened.ProcessorCount(), 1);
  TSPBase* p = opened.Processor(0);
  EXPECT_NE(p->Id, 200);  // a module gets a fresh id
  // The id is part of the written bytes. Without restoring 200, the comparison would fail on the
  // fresh id alone.
  p->Id = 200;
  TMemoryStream again;
  WriteModuleFile(again, opened);
  EXPECT_EQ(again.Bytes(), module);
}

TEST(DesignFile, AModuleOpenedIntoADesignGetsFreshIdsWhereTheyClash) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  TSPList holder;
  holder.SetTopLevel(true);
  holder.Processors.push_back(std::move(l.Processors[5]));
  holder.Processors.back()->SetOwner(nullptr, &holder);
  // Removes the empty pointer that the move left behind, so l holds only real processors.
  l.Processors.erase(l.Processors.begin() + 5);
  TMemoryStream m;
  WriteModuleFile(m, holder);
  // The design already uses ids 201 and 302.
  TSPList design;
  design.SetTopLevel(true);
  for (int32_t id : {201, 302}) {
    TProcessorInfo info;
    info.TypeCode = 170;
    info.Id = id;
    design.CreateProcessor(info);
  }
  std::string version, error;
  ASSERT_TRUE(ReadDesignFileBytes(m.Bytes(), design, TDesignFileKind::Module, version, &error)) << error;
  // Two delays plus the opened module. Processors inside the module don't count here, as
  // ProcessorCount covers one level only.
  ASSERT_EQ(design.ProcessorCount(), 3);
  int count201 = 0, count302 = 0, count203 = 0;
  // This walk does go into nested lists, so it sees the module's inner processors. Had the module
  // kept its own 201 or 302, the count for that id would be 2.
  design.ForEachProcessor([&](TSPBase* p) {
    count201 += p->Id == 201;
    count302 += p->Id == 302;
    count203 += p->Id == 203;
  });
  EXPECT_EQ(count201, 1);
  EXPECT_EQ(count302, 1);
  EXPECT_EQ(count203, 1);  // not used elsewhere: kept
}

TEST(DesignFile, TheInfoBlockLengthCountsItselfToTheSkinFileName) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  const auto b = StreamOf(l);
  // The length field stands directly before the tag, so its position is the tag's minus four
  // bytes.
  const size_t info = Find(b, "SCDINFO") - 4;
  int32_t length;
  std::memcpy(&length, b.data() + info, 4);
  const size_t name = Find(b, "own.pbs");
  // The length runs from its own first byte through the seven letters of the file name: with the
  // field at 100 and the name at 500 it must be 407.
  EXPECT_EQ(static_cast<size_t>(length), name + 7 - info);
}

TEST(DesignFile, AnInfoBlockWithoutItsTagIsSkippedByItsLength) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  auto b = StreamOf(l);
  const size_t tag = Find(b, "SCDINFO");
  // Only the tag is spoiled and the length stays right. The reader then leaves the info fields at
  // their defaults, hence the empty author, yet still lands on the processor count.
  b[tag] = 'X';
  TSPList back;
  back.SetTopLevel(true);
  std::string version, error;
  ASSERT_TRUE(ReadDesignFileBytes(b, back, TDesignFileKind::Stream, version, &error)) << error;
  EXPECT_EQ(back.Author, "");
  EXPECT_EQ(back.ProcessorCount(), 6);
}

TEST(DesignFile, CopyingASelectionWritesTheCountOfItsRecords) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  l.FindProcessor(101)->Selected = true;
  l.FindProcessor(103)->Selected = true;
  TMemoryStream s;
  // With true, only selected processors are written, and the count in front has to match them: 2,
  // not the 6 in the list. A wrong count would make the reader run into the wires.
  WriteProcessors(s, l, true);
  WriteConnections(s, l, true);
  s.SetPosition(0);
  EXPECT_EQ(ReadInt32(s), 2);
  TSPList paste;
  paste.SetTopLevel(true);
  s.SetPosition(0);
  // Processors must be read before connections, because a wire record names its two ends by id and
  // is dropped if one of them isn't in the list yet.
  ReadProcessors(s, paste, kDesignWriterVersion, 0);
  ReadConnections(s, paste);
  EXPECT_EQ(paste.ProcessorCount(), 2);
  EXPECT_EQ(s.Remaining(), 0);
  // The wire from the sine survived; the one from the level (not copied) did not.
  EXPECT_EQ(paste.FindProcessor(103)->Input(0).ConnectionCount(), 1);
  EXPECT_EQ(paste.FindProcessor(103)->Input(1).ConnectionCount(), 0);
}

// ---- older layouts ----------------------------------------------------------------------

// Writes a design stream in the layout a given version text selects.
std::vector<uint8_t> OldStream(const std::string& stored, const std::string& gates) {
  // The layout follows gates, while stored is only the text put into the stream. They differ for
  // "1.0x", which the reader is expected to treat as 1.04.
  auto at = [&](const char* v) { return VersionAtLeast(gates, v); };
  TMemoryStream s;
  // The values differ so that a misplaced read shows: the 6 comes back as PanelLeft and the last 3
  // as the voice count.
  for (int32_t v : {5, 6, 300, 600, 3}) WriteInt32(s, v);
  WriteByte(s, 0);
  WriteShortStrToStream(s, "bank.pch");
  s.WriteBuffer(stored.data(), 4);
  // Eight distinct numbers, the first of which is expected as PanelWindowTop from 1.08 on.
  for (int32_t v = 11; v <= 18; ++v) WriteInt32(s, v);
  WriteByte(s, 2);
  WriteByte(s, 0);
  for (int i = 1; i <= 26; ++i) WriteByte(s, static_cast<uint8_t>(i));
  // Remembers where the info block's length belongs. A zero holds the place until the end of the
  // block is known.
  const int64_t p = s.GetPosition();
  WriteInt32(s, 0);
  s.WriteBuffer("SCDINFO", 7);
  for (const char* t : {"Ann", "ann@x", "x.org", "Cap"}) WriteShortStrToStream(s, t);
  if (at("1.48")) WriteAnsiStrToStream(s, "Info");
  else WriteShortStrToStream(s, "Info");
  WriteShortStrToStream(s, "7");
  if (at("1.64")) WriteShortStrToStream(s, "abCD");
  s.WriteBuffer("SPLISTX", 7);
  WriteByte(s, 0);
  // From 1.63 a skin index and file name close the info block. Older files carry a picture and
  // some flags here, and the reader has to get past them, leaving index 0 and no file name.
  if (at("1.63")) {
    WriteInt32(s, 3);
    WriteInt32(s, 1);
    WriteByte(s, 0);
    WriteAnsiStrToStream(s, "skin.pbs");
  } else {
    WriteByte(s, 1);
    WriteByte(s, 1);
    WriteByte(s, 1);
    WriteShortStrToStream(s, "legacy");
    WriteByte(s, 0);
    for (int i = 0; i < 15; ++i) WriteByte(s, 0);
    TPictureData pic;
    pic.Bytes = {9, 9};
    WritePictureToStream(s, pic, "old.bmp");
  }
  const int64_t e = s.GetPosition();
  // Goes back to fill in the length, which includes its own four bytes since p is the position of
  // the field. The return to e matters: without it the processors would overwrite the info block.
  s.SetPosition(p);
  WriteInt32(s, static_cast<int32_t>(e - p));
  s.SetPosition(e);
  // Processors: an output sum and a delay.
  WriteInt32(s, 2);
  for (int32_t code : {1, 170}) {
    const int32_t id = code == 1 ? 10 : 11;
    // The type code is the fifth integer, so it stands 16 bytes into the record. The test for
    // unknown codes relies on the same place.
    for (int32_t v : {1, 2, 3, 4, code}) WriteInt32(s, v);
    if (at("1.48")) WriteAnsiStrToStream(s, "desc");
    else WriteShortStrToStream(s, "desc");
    WriteShortStrToStream(s, code == 1 ? "Out" : "Z");
    WriteInt32(s, id);
    for (int i = 0; i < 16; ++i) WriteByte(s, 0);
    WriteInt32(s, 3);  // an extension of three bytes
    WriteByte(s, 1);
    WriteByte(s, 2);
    WriteByte(s, 3);
    WriteByte(s, 0);
    WriteByte(s, 0);
    // Layouts before 1.63 hold one more counted entry between the extension and the ports. A
    // reader that missed it would take its count for the number of inputs.
    if (!at("1.63")) {
      WriteInt32(s, 1);
      WriteShortStrToStream(s, "p");
      WriteShortStrToStream(s, "q");
      WriteInt16(s, 3);
      WriteDouble(s, 1.5);
      for (int i = 0; i < 12; ++i) WriteByte(s, 0);
      WriteInt32(s, 0);
    }
    for (int dir = 0; dir < 2; ++dir) {
      // The sum has two inputs and one output, the delay one of each. dir 0 writes the inputs and
      // dir 1 the outputs.
      const int n = code == 1 ? (dir == 0 ? 2 : 1) : 1;
      WriteInt32(s, n);
      for (int k = 0; k < n; ++k) {
        WriteShortStrToStream(s, "N");
        WriteShortStrToStream(s, "L");
        if (at("1.48")) WriteAnsiStrToStream(s, "port");
        else WriteShortStrToStream(s, "port");
        WriteByte(s, 0);
        WriteByte(s, dir == 0);
        WriteByte(s, 1);
        for (double v : {-1.0, 1.0, 0.0, 0.5}) WriteExtended(s, v);
        WriteInt16(s, 8);
        for (int i = 0; i < 12; ++i) WriteByte(s, 0);
        WriteInt32(s, 0);
      }
    }
    // The delay's initial value is a text from 1.72, a four-byte float from 1.63 and absent before
    // that, so the oldest layouts are expected to open with 0 and with the reset flag off.
    if (code == 170) {
      if (at("1.72")) WriteByteStrToStream(s, "0.5");
      else if (at("1.63")) {
        const float f = 0.5f;
        s.WriteBuffer(&f, 4);
      }
      if (at("1.63")) {
        WriteByte(s, 1);
        WriteInt16(s, 0);
      }
    }
    WriteInt32(s, 0);
  }
  WriteInt32(s, 1);
  // One wire, as target id, input index, source id and output index: input 0 of the sum is fed by
  // output 0 of the delay.
  for (int32_t v : {10, 0, 11, 0}) WriteInt32(s, v);
  if (at("2.03")) {
    WriteTag(s, "SpPs");
    WriteInt16(s, 1);
    WriteInt32(s, 0);
  } else if (at("1.63")) {
    WriteInt32(s, 2);
    // Two entries with the same padded name and the same value. The test expects a single preset
    // from them, named "Warm" without the spaces.
    for (int32_t slot : {4, 200}) {
      WriteInt32(s, slot);
      WriteShortStrToStream(s, " Warm ");
      WriteInt32(s, 1);
      WriteInt32(s, 11);
      const float f = 0.75f;
      s.WriteBuffer(&f, 4);
    }
  } else {
    WriteInt32(s, 1);
    WriteShortStrToStream(s, "Warm");
    // Two values for the same processor, 0.25 and then 0.75. Only the later one may remain in the
    // converted record.
    WriteInt32(s, 2);
    WriteInt32(s, 11);
    WriteDouble(s, 0.25);
    WriteInt32(s, 11);
    WriteDouble(s, 0.75);
    WriteInt32(s, 0);
  }
  // Streams before 1.46 end with these extra bytes, the last three with their count in front.
  if (!at("1.46")) {
    for (int i = 0; i < 80; ++i) WriteByte(s, 0);
    WriteInt32(s, 3);
    WriteByte(s, 1);
    WriteByte(s, 2);
    WriteByte(s, 3);
  }
  if (at("1.63")) {
    s.WriteBuffer("INLSPT", 6);
    WriteByte(s, 42);
  }
  return s.Bytes();
}

// Pairs the version text stored in the stream with the version whose layout and rules apply to it.
struct TOldCase {
  const char* Stored;
  const char* Gates;
};

class OldLayouts : public ::testing::TestWithParam<TOldCase> {};

TEST_P(OldLayouts, OpenUnderTheirGates) {
  const TOldCase& c = GetParam();
  const std::string g = c.Gates;
  auto at = [&](const char* v) { return VersionAtLeast(g, v); };
  const auto bytes = OldStream(c.Stored, c.Gates);
  TSPList l;
  l.SetTopLevel(true);
  std::string version, error;
  ASSERT_TRUE(ReadDesignFileBytes(bytes, l, TDesignFileKind::Stream, version, &error)) << error;
  // The reported version is the effective one, so a stream that stores "1.0x" reports 1.04.
  EXPECT_EQ(version, g);
  EXPECT_EQ(l.VoiceCount(), 3);
  EXPECT_EQ(l.PanelWindowTop, at("1.08") ? 11 : 129);
  EXPECT_EQ(l.StructureWindowState, at("1.46") ? 2 : 0);
  EXPECT_EQ(l.PanelLocked, !at("1.47"));
  EXPECT_EQ(l.PanelLeft, at("1.46") ? 6 : 0);
  EXPECT_EQ(l.Info, "Info");
  // From 1.64 the stored id must come back. Before that both sides are the same id unless it is
  // empty, when "none" is compared with an empty text and fails. Old files therefore have to end
  // up with some id.
  EXPECT_EQ(l.PluginId.empty() ? std::string("none") : l.PluginId, at("1.64") ? "abCD" : l.PluginId);
  EXPECT_EQ(l.SkinIndex, at("1.63") ? 3 : 0);
  EXPECT_EQ(l.SkinFileName, at("1.63") ? "skin.pbs" : "");
  EXPECT_EQ(l.HasSkinBlock, at("1.63"));
  ASSERT_EQ(l.ProcessorCount(), 2);
  auto* delay = dynamic_cast<TSPOneSampleDelay*>(l.FindProcessor(11));
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->InitialValue, at("1.63") ? 0.5f : 0.0f);
  EXPECT_EQ(delay->ResetOnNoteOn, at("1.63"));
  EXPECT_EQ(l.FindProcessor(10)->Input(0).ConnectionCount(), 1);
  EXPECT_EQ(l.FindProcessor(10)->Input(0).Description, "port");
  if (at("2.03")) {
    EXPECT_TRUE(l.Presets.empty());
  } else {
    // One named preset, converted to a version-1 record; duplicates cleaned before 1.65.
    ASSERT_EQ(l.Presets.size(), 1u);
    EXPECT_EQ(l.Presets[0].Name, "Warm");
    const auto& r = l.Presets[0].Record;
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "PcCk");
    EXPECT_EQ(r[4], 1);
    // The record is 30 bytes long with room for a single value, which starts at byte 22. A second
    // entry for the delay would make it longer.
    EXPECT_EQ(r.size(), 6u + 4 + 4 + 12 + 4);
    float v;
    std::memcpy(&v, r.data() + 6 + 4 + 4 + 8, 4);
    EXPECT_EQ(v, 0.75f);
  }
  // Written again it reads back the same.
  const auto once = StreamOf(l);
  TSPList again;
  again.SetTopLevel(true);
  ASSERT_TRUE(ReadDesignFileBytes(once, again, TDesignFileKind::Stream, version, &error)) << error;
  EXPECT_EQ(StreamOf(again), once);
}

// The versions sit around the layout changes: 1.62 is just below 1.63, and 2.02 is just below
// 2.03. Test names may hold only letters, digits and underscores, so the name function leaves out
// the dot and turns "1.04" into "v104".
INSTANTIATE_TEST_SUITE_P(DesignFile, OldLayouts,
                         ::testing::Values(TOldCase{"1.0x", "1.04"}, TOldCase{"1.47", "1.47"},
                                           TOldCase{"1.62", "1.62"}, TOldCase{"2.02", "2.02"},
                                           TOldCase{"3.03", "3.03"}),
                         [](const auto& info) { return std::string("v") + info.param.Gates[0] + info.param.Gates[2] + info.param.Gates[3]; });

TEST(DesignFile, OpeningAnOldDesignRaisesTheLoadedNotification) {
  RegisterTestModules();
  const std::string dir = ::testing::TempDir();
  TRecordingHost host;
  TSPMaster master(&host);
  int raised = 0;
  master.OnDesignLoaded = [&](TSPMaster&) { ++raised; };
  for (const char* v : {"2.02", "2.03", "1.47"}) {
    const std::string name = dir + "/designer_old_" + v + ".scd";
    TMemoryStream file;
    file.WriteBuffer(kDesignSignature, 8);
    // The head says 3.03 for each file while the stream inside carries the older version.
    // LoadedVersion must come from the stream. Signature, version and zeros make up the 1012 bytes
    // of the head.
    file.WriteBuffer("3.03", 4);
    const std::vector<uint8_t> zeros(1000, 0);
    file.WriteBuffer(zeros.data(), zeros.size());
    const auto body = OldStream(v, v);
    file.WriteBuffer(body.data(), body.size());
    TFileStream f(name, TFileMode::Create);
    f.WriteBuffer(file.Bytes().data(), file.Bytes().size());
    f.Close();
    std::string error;
    ASSERT_TRUE(master.OpenDesign(name, &error)) << error;
    EXPECT_EQ(master.LoadedVersion, v);
  }
  // Three designs are opened but only 2.02 and 1.47 notify. 2.03, the first version with the
  // tagged preset block, does not.
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(host.Depth, 0);
}

// ---- damaged files ----------------------------------------------------------------------------

TEST(DesignFile, EveryCutIsAnErrorExceptAtAnAbsentBlockAtTheEnd) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  const auto full = DesignFileOf(l);
  // The search starts in the last 200 bytes to get the top list's preset block, not one that a
  // nested list wrote earlier.
  const size_t presets = Find(full, "SpPs", full.size() - 200);
  const size_t skin = Find(full, "INLSPT", presets);
  ASSERT_NE(presets, std::string::npos);
  ASSERT_NE(skin, std::string::npos);
  for (size_t cut = 0; cut < full.size(); ++cut) {
    std::vector<uint8_t> b(full.begin(), full.begin() + static_cast<long>(cut));
    TSPList back;
    back.SetTopLevel(true);
    std::string version, error;
    const bool ok = ReadDesignFileBytes(b, back, TDesignFileKind::Design, version, &error);
    // The preset and skin blocks may be absent, so a file that stops exactly before one is
    // complete. A partly written tag is not: with skin at 5000, cuts at 5001 to 5005 fail, while
    // 5000 and those from 5006 on are accepted.
    if (cut == presets || cut == skin || cut >= skin + 6) {
      EXPECT_TRUE(ok) << cut << " " << error;
    }
    else ASSERT_FALSE(ok) << "cut at " << cut;
    if (!ok) {
      EXPECT_FALSE(error.empty());
    }
  }
}

struct TDamage {
  const char* Name;
  std::string Anchor;  // bytes found in the file
  int Offset;          // from the anchor
  int32_t Value;       // written as int32 there
  const char* Message; // part of the error
};

TEST(DesignFile, LyingCountsAndLengthsAreRefused) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  const auto full = DesignFileOf(l);
  // Close to the largest int32: adding 16 already overflows 32 bits, so a check that adds the
  // count to a position in that width would be fooled.
  const int32_t big = 0x7FFFFFF0;
  // Offsets count from the first byte of the anchor. "own.pbs" has seven letters, so 7 reaches the
  // processor count behind it. After "SpPs" come a two-byte version, the count at 6 and the first
  // name length at 10. An info length of 2 is too small even for its own field.
  const std::vector<TDamage> cases = {
      {"infoLength", "SCDINFO", -4, big, "info block"},
      {"infoLengthSmall", "SCDINFO", -4, 2, "info block"},
      {"processorCount", "own.pbs", 7, big, "processor count"},
      {"processorCountNegative", "own.pbs", 7, -1, "processor count"},
      {"presetCount", "SpPs", 6, big, "preset count"},
      {"presetNameLength", "SpPs", 10, -5, "preset name length"},
      {"descriptionLength", "processor 100", -4, big, "text length"},
      {"pictureSize", "a.png", 5, big, "picture size"},
  };
  for (const auto& c : cases) {
    auto b = full;
    const size_t at = Find(b, c.Anchor);
    ASSERT_NE(at, std::string::npos) << c.Name;
    // Overwrites in place, so the file keeps its size and only the one number is false.
    std::memcpy(b.data() + at + c.Offset, &c.Value, 4);
    TSPList back;
    back.SetTopLevel(true);
    std::string version, error;
    EXPECT_FALSE(ReadDesignFileBytes(b, back, TDesignFileKind::Design, version, &error)) << c.Name;
    EXPECT_NE(error.find(c.Message), std::string::npos) << c.Name << ": " << error;
  }
}

TEST(DesignFile, AnUnknownTypeCodeFailsTheReadNamingIt) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  auto b = StreamOf(l);
  // The delay's record: its type code stands 16 bytes into the record.
  const size_t desc = Find(b, "processor 104");
  const int32_t unknown = 83;
  // From the text, four bytes back is the description's length and four more is the type code.
  std::memcpy(b.data() + desc - 4 - 4, &unknown, 4);
  TSPList back;
  back.SetTopLevel(true);
  std::string version, error;
  EXPECT_FALSE(ReadDesignFileBytes(b, back, TDesignFileKind::Stream, version, &error));
  EXPECT_NE(error.find("unknown processor type code 83"), std::string::npos) << error;
}

TEST(DesignFile, NestingBeyondTheLimitIsRefused) {
  // Builds a chain in which each container holds the next: depth 3 gives containers 1, 2 and 3,
  // one inside the other. Returning the top list keeps the whole chain alive.
  auto nest = [](int depth) {
    auto top = std::make_unique<TSPList>();
    top->SetTopLevel(true);
    TSPList* l = top.get();
    for (int i = 0; i < depth; ++i) {
      TProcessorInfo info;
      info.TypeCode = 25;
      info.Id = i + 1;
      l->CreateProcessor(info);
      // The cast holds only because type code 25 creates a container. Another code here would make
      // it undefined behaviour.
      l = static_cast<TSignalProcessorContainer*>(info.Processor)->InnerList.get();
    }
    return top;
  };
  for (int depth : {kMaxDesignNesting, kMaxDesignNesting + 1, 40}) {
    auto l = nest(depth);
    // Writing accepts a depth beyond the limit, so the refusal is left to the reader and can be
    // tested with real bytes.
    const auto b = DesignFileOf(*l);
    TSPList back;
    back.SetTopLevel(true);
    std::string version, error;
    const bool ok = ReadDesignFileBytes(b, back, TDesignFileKind::Design, version, &error);
    EXPECT_EQ(ok, depth <= kMaxDesignNesting) << depth << " " << error;
    if (!ok) {
      EXPECT_NE(error.find("nest deeper"), std::string::npos);
    }
  }
}

TEST(DesignFile, AWrongSignatureIsNotADesign) {
  TSPList l;
  l.SetTopLevel(true);
  auto b = DesignFileOf(l);
  TSPList back;
  std::string version, error;
  // The bytes are intact but belong to a design, so asking for a module must fail on the
  // signature. The second call asks for the right kind with a damaged first letter.
  EXPECT_FALSE(ReadDesignFileBytes(b, back, TDesignFileKind::Module, version, &error));
  EXPECT_NE(error.find("signature"), std::string::npos);
  b[0] = 'X';
  EXPECT_FALSE(ReadDesignFileBytes(b, back, TDesignFileKind::Design, version, &error));
}

TEST(DesignFile, AWireToAMissingPortOrProcessorIsSkipped) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  TMemoryStream s;
  WriteInt32(s, 3);
  for (int32_t v : {103, 0, 999, 0}) WriteInt32(s, v);   // unknown source
  for (int32_t v : {103, 0, 101, 7}) WriteInt32(s, v);   // missing source output
  for (int32_t v : {103, 9, 101, 0}) WriteInt32(s, v);   // missing input
  s.SetPosition(0);
  TSPBase* mul = l.FindProcessor(103);
  ReadConnections(s, l);
  // Input 0 already has its wire from 101 through BuildRichDesign. The count of 1 shows that none
  // of the three records added or replaced anything, and the source's output is checked for the
  // same reason.
  EXPECT_EQ(mul->Input(0).ConnectionCount(), 1);
  EXPECT_EQ(mul->Input(0).Connections[0].Processor, l.FindProcessor(101));
  EXPECT_EQ(l.FindProcessor(101)->Output(0).ConnectionCount(), 1);
}

// ---- the master's open and save ------------------------------------------------------------

TEST(DesignFile, TheMasterOpensOutsideTheLockAndSavesSafely) {
  RegisterTestModules();
  const std::string dir = ::testing::TempDir();
  const std::string good = dir + "/designer_good.scd";
  const std::string bad = dir + "/designer_bad.scd";
  {
    TSPList l;
    l.SetTopLevel(true);
    BuildRichDesign(l);
    const auto b = DesignFileOf(l);
    TFileStream f(good, TFileMode::Create);
    f.WriteBuffer(b.data(), b.size());
    f.Close();
    TFileStream g(bad, TFileMode::Create);
    // Half of a valid file: the signature is right, so the read starts and fails only further in.
    g.WriteBuffer(b.data(), b.size() / 2);
    g.Close();
  }
  TRecordingHost host;
  TSPMaster master(&host);
  ASSERT_TRUE(master.OpenDesign(good));
  EXPECT_EQ(host.Depth, 0);
  EXPECT_EQ(host.OutputPorts.size(), 1u);
  EXPECT_EQ(master.List()->ProcessorCount(), 6);
  EXPECT_FALSE(master.Untitled);
  // The host's connections are saved and loaded once around the replacement of the design.
  EXPECT_EQ(host.ConnectionSaves, 1);
  EXPECT_EQ(host.ConnectionLoads, 1);
  const int lockedBefore = host.Locks;
  std::string error;
  EXPECT_FALSE(master.OpenDesign(bad, &error));
  EXPECT_NE(error.find("designer_bad.scd"), std::string::npos);
  EXPECT_EQ(host.Locks, lockedBefore);  // a failed read never took the lock
  EXPECT_EQ(master.List()->ProcessorCount(), 6);  // the design stays
  // Playing after the open: the graph compiled.
  EXPECT_TRUE(master.ProcessBlock(44));
  const std::string saved = dir + "/designer_saved.scd";
  ASSERT_TRUE(master.SaveDesign(saved, false, &error)) << error;
  EXPECT_EQ(master.FileName, saved);
  EXPECT_EQ(host.Depth, 0);
  TFileStream f(saved, TFileMode::OpenRead);
  std::vector<uint8_t> b(static_cast<size_t>(f.GetSize()));
  f.ReadBuffer(b.data(), b.size());
  TFileStream g(good, TFileMode::OpenRead);
  std::vector<uint8_t> original(static_cast<size_t>(g.GetSize()));
  g.ReadBuffer(original.data(), original.size());
  EXPECT_EQ(b, original);
  EXPECT_FALSE(master.SaveDesign(dir + "/no/such/folder/x.scd", false, &error));
  // A failed save must leave the file name of the last good one, or the next plain save would go
  // to a path that can't be written.
  EXPECT_EQ(master.FileName, saved);
}

}  // namespace

namespace {

TEST(DesignFile, FuzzFindingsStayFixed) {
  // custom-output-feeds-itself: binding a self-wired custom output's getter recursed without end.
  // wire-into-nested-list: a top-level wire to a nested processor was written with the nested
  // list's wires and lost on the next read.
  for (const char* name : {"design-custom-output-feeds-itself.stream", "design-wire-into-nested-list.stream"}) {
    SCOPED_TRACE(name);
    std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/" + name, std::ios::binary);
    ASSERT_TRUE(f.good());
    // The extra parentheses keep the compiler from taking this line for a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    TSPList l;
    l.SetTopLevel(true);
    std::string version, error;
    // A refusal is an accepted outcome for these inputs. A stream that does open has to stay the
    // same when written and read again.
    if (!ReadDesignFileBytes(bytes, l, TDesignFileKind::Stream, version, &error)) continue;
    const auto once = StreamOf(l);
    TSPList again;
    again.SetTopLevel(true);
    ASSERT_TRUE(ReadDesignFileBytes(once, again, TDesignFileKind::Stream, version, &error)) << error;
    EXPECT_EQ(StreamOf(again), once);
  }
}

// Found by fuzzing: a module file whose version text reads as one before the
// ramp oscillator's settings were stored left the oscillator's ports as the
// file had them; the next save and open rebuilt them from its ramp count. Its
// ports follow its settings on every read.
TEST(DesignFile, OldRampOscillatorModuleKeepsItsPortsOverSaveAndOpen) {
  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/design-ramp-module-old-version.sci", std::ios::binary);
  ASSERT_TRUE(f.good());
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string version, error;
  TSPList first;
  first.SetTopLevel(false);
  ASSERT_TRUE(ReadDesignFileBytes(bytes, first, TDesignFileKind::Module, version, &error)) << error;
  ASSERT_EQ(first.ProcessorCount(), 1);
  EXPECT_EQ(first.Processor(0)->InputCount(), 8);  // five plus three for its one ramp
  TMemoryStream once;
  WriteModuleFile(once, first);
  TSPList again;
  again.SetTopLevel(false);
  ASSERT_TRUE(ReadDesignFileBytes(once.Bytes(), again, TDesignFileKind::Module, version, &error)) << error;
  ASSERT_EQ(again.ProcessorCount(), 1);
  // A module may get a new id on each open, and the id is in the bytes, so it is aligned before
  // the second write.
  again.Processor(0)->Id = first.Processor(0)->Id;
  TMemoryStream twice;
  WriteModuleFile(twice, again);
  EXPECT_EQ(twice.Bytes(), once.Bytes());
}

TEST(DesignFile, AWireRecordNamingANestedProcessorIsSkipped) {
  TSPList l;
  l.SetTopLevel(true);
  BuildRichDesign(l);
  TMemoryStream s;
  WriteInt32(s, 2);
  for (int32_t v : {203, 1, 101, 0}) WriteInt32(s, v);  // target inside custom processor 200
  for (int32_t v : {103, 1, 302, 0}) WriteInt32(s, v);  // source two levels down
  s.SetPosition(0);
  // Copied before the read, since the list may change under it. FindProcessor reaches nested
  // processors, but a wire record may join only processors of the list being read, so both records
  // must leave the existing wires alone.
  const auto before = l.FindProcessor(203)->Input(1).Connections;
  ReadConnections(s, l);
  ASSERT_EQ(l.FindProcessor(203)->Input(1).ConnectionCount(), 1);
  EXPECT_EQ(l.FindProcessor(203)->Input(1).Connections[0].Processor, before[0].Processor);
  EXPECT_EQ(l.FindProcessor(103)->Input(1).Connections[0].Processor, l.FindProcessor(102));
}

}  // namespace

namespace {

TEST(DesignFile, LongTextsAreCutByCharactersNotBytes) {
  TSPList l;
  l.SetTopLevel(true);
  TProcessorInfo info;
  info.TypeCode = 170;
  info.Id = 5;
  info.Caption = std::string(300, 'a');
  // Each step replaces two letters with one two-byte character. From i = 150 the position equals
  // the current end, so the text grows by two bytes a step to 400 bytes, or 200 characters.
  for (int i = 0; i < 200; ++i) info.Caption.replace(static_cast<size_t>(i) * 2, 2, "\xC3\xA9");  // e acute
  ASSERT_TRUE(l.CreateProcessor(info));
  auto* d = static_cast<TSPOneSampleDelay*>(info.Processor);
  std::string text;
  // 40 characters take 80 bytes. A limit of 36 counted in bytes would keep only 18 of them.
  for (int i = 0; i < 40; ++i) text += "\xC3\xA9";
  d->SetInitialValueText(text);
  EXPECT_EQ(d->InitialValueText.size(), 72u);  // 36 characters of two bytes
  const auto once = StreamOf(l);
  TSPList back;
  back.SetTopLevel(true);
  std::string version, error;
  ASSERT_TRUE(ReadDesignFileBytes(once, back, TDesignFileKind::Stream, version, &error)) << error;
  EXPECT_EQ(StreamOf(back), once);
  // Compares with the caption the processor holds in memory, so any shortening has to happen when
  // it is created and not first when it is written.
  EXPECT_EQ(back.FindProcessor(5)->Caption, d->Caption);
}

}  // namespace
