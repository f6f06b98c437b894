/*
 * Checks the processor list: which type codes it creates, how it hands out ids, places and voices,
 * and how it keeps the ports of a custom processor in step with the inputs and outputs inside it.
 * Most tests fill a TProcessorInfo, pass it to CreateProcessor and read the new object back from
 * its Processor field. The list is used on its own, inside a TSPMaster with a recording host, or
 * as the InnerList of a container. The preset test works on hand-built byte records instead,
 * several of them damaged on purpose.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/OneSampleDelay.h"
#include "support/RecordingHost.h"
#include "support/TestModules.h"

using namespace designer_test;

namespace {

TEST(ProcessorList, AFreshListHasItsDefaults) {
  TSPList l;
  EXPECT_EQ(l.VoiceCount(), 1);
  EXPECT_EQ(l.PanelWidth, 500);
  EXPECT_EQ(l.PanelHeight, 250);
  EXPECT_EQ(l.PanelWindowWidth, 544);
  EXPECT_EQ(l.PanelWindowHeight, 355);
  EXPECT_EQ(l.PanelWindowLeft, 155);
  EXPECT_EQ(l.PanelWindowTop, 129);
  EXPECT_EQ(l.StructureWindowLeft, 155);
  EXPECT_EQ(l.StructureWindowTop, 129);
  EXPECT_EQ(l.SkinIndex, 0);
  EXPECT_EQ(l.StyleIndex, -1);
  EXPECT_EQ(l.CurrentPreset, -1);
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test;
  // the rest of the name is left open.
  EXPECT_EQ(l.PresetBankFileName.rfind("SCDPresets", 0), 0u);
}

// A refused code must leave no trace: the call returns false, Processor stays null and the list
// stays empty. The accepted ones get ids of 100 plus their code, so each can be told apart, and
// 270 below is the one made with code 170.
TEST(ProcessorList, TheFactoryMakesOnlyTheCodesItKnows) {
  TSPList l;
  for (int32_t code : {0, 5, 14, 24, 71, 83, 175, -1}) {
    TProcessorInfo info;
    info.TypeCode = code;
    EXPECT_FALSE(l.CreateProcessor(info)) << code;
    EXPECT_EQ(info.Processor, nullptr);
  }
  EXPECT_EQ(l.ProcessorCount(), 0);
  for (int32_t code : {1, 2, 3, 4, 25, 170}) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.Id = 100 + code;
    ASSERT_TRUE(l.CreateProcessor(info)) << code;
    EXPECT_EQ(info.Processor->TypeCode, code);
    EXPECT_EQ(info.Processor->Id, 100 + code);
  }
  EXPECT_NE(dynamic_cast<TSPOneSampleDelay*>(l.FindProcessor(270)), nullptr);
}

TEST(ProcessorList, OneDesignOutputAndAnyNumberOfInputsReachTheHost) {
  RegisterTestModules();
  TRecordingHost host;
  TSPMaster master(&host);
  TSPList& l = *master.List();
  EXPECT_NE(Add(l, 1), nullptr);
  // Code 1 is the design output, and a second one is refused; code 2, the input, may be added
  // again and again.
  EXPECT_EQ(Add(l, 1), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NE(Add(l, 2), nullptr);
  EXPECT_EQ(host.OutputPorts.size(), 1u);
  EXPECT_EQ(host.InputPorts.size(), 3u);
  // The middle input is taken so that a port is removed from between two others, not from an end.
  TSPBase* in = host.InputPorts[1];
  EXPECT_TRUE(l.DeleteProcessor(in->Id, true));
  EXPECT_EQ(host.InputPorts.size(), 2u);
  EXPECT_FALSE(l.DeleteProcessor(123456789, true));
  EXPECT_EQ(host.Depth, 0);
}

TEST(ProcessorList, NewProcessorsGetFreeIdsAndStackDiagonally) {
  TSPList l;
  l.SetTopLevel(true);
  // A fixed seed makes the ids the same on each run.
  l.SeedIds(7);
  std::vector<std::pair<int, int>> places;
  for (int i = 0; i < 3; ++i) {
    TProcessorInfo info;
    info.TypeCode = 170;
    info.New = true;
    ASSERT_TRUE(l.CreateProcessor(info));
    places.emplace_back(info.Processor->PanelX, info.Processor->PanelY);
    EXPECT_GE(info.Id, 0);
    EXPECT_LE(info.Id, TSPList::kMaxId);
  }
  EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{10, 10}, {22, 22}, {34, 34}}));
  // The limit is tested after placing, not before: 481 is still used for this processor, and the
  // one after it goes to x 12 and to y 100 + 12 = 112.
  l.NextPlacementX = 481;
  l.NextPlacementY = 100;
  TProcessorInfo info;
  info.TypeCode = 170;
  info.New = true;
  l.CreateProcessor(info);
  EXPECT_EQ(info.Processor->PanelX, 481);
  EXPECT_EQ(info.Processor->PanelY, 100);
  // The same info is used again and its Processor field is overwritten, so the first object's
  // place had to be checked before this call.
  l.CreateProcessor(info);
  EXPECT_EQ(info.Processor->PanelX, 12);  // x passed 480: back to 12
  EXPECT_EQ(info.Processor->PanelY, 112);
}

TEST(ProcessorList, PastingKeepsAFreeIdAndRemapsATakenOne) {
  TSPList l;
  l.SetTopLevel(true);
  TProcessorInfo a;
  a.TypeCode = 170;
  a.Id = 42;
  l.CreateProcessor(a);
  // In paste mode an id that is still free is kept, as 43 is here, and no remap entry is made. An
  // id in use gets a new one, and the pair of old and new id is recorded.
  l.PasteMode = true;
  TProcessorInfo b;
  b.TypeCode = 170;
  b.Id = 43;
  l.CreateProcessor(b);
  EXPECT_EQ(b.Processor->Id, 43);
  EXPECT_TRUE(l.IdRemap.empty());
  TProcessorInfo c;
  c.TypeCode = 170;
  c.Id = 42;
  c.X = 10;
  l.CreateProcessor(c);
  ASSERT_EQ(l.IdRemap.size(), 1u);
  EXPECT_EQ(l.IdRemap[0].first, 42);
  EXPECT_EQ(l.IdRemap[0].second, c.Processor->Id);
  EXPECT_NE(c.Processor->Id, 42);
  EXPECT_EQ(c.Processor->StructureX, 16);
  EXPECT_TRUE(c.Processor->Selected);
  // Two processors now answer to 42: the first one by its real id, the pasted one through the
  // remap. The remapped lookup must give the pasted one.
  EXPECT_EQ(l.FindProcessorRemapped(42), c.Processor);
}

TEST(ProcessorList, VoiceCountsAreClamped) {
  TSPList l;
  // The count is held between 1 and 10, even at both ends of the int range. The lowest int is
  // written as a subtraction because 2147483648 does not fit an int. The last pair leaves the list
  // at 6, which the nested list below relies on.
  for (auto [n, expected] : {std::pair{0, 1}, {11, 10}, {-2147483647 - 1, 1}, {2147483647, 10}, {6, 6}}) {
    l.SetVoiceCount(n);
    EXPECT_EQ(l.VoiceCount(), expected);
    EXPECT_EQ(l.OwnVoices.MaxVoices(), expected);
  }
  TSPList nested;
  nested.ParentList = &l;
  nested.SetUseParentVoices(true);
  EXPECT_EQ(nested.VoiceCount(), 6);
  EXPECT_EQ(nested.CurrentVoices(), &l.OwnVoices);
}

// Four characters, each from a to x or A to X. The fixed seed makes all 500 draws repeatable.
TEST(ProcessorList, PluginIdsUseOnlyTheFirst24Letters) {
  std::mt19937 rng(3);
  for (int i = 0; i < 500; ++i) {
    const std::string id = TSPList::NewPluginId(rng);
    ASSERT_EQ(id.size(), 4u);
    for (char ch : id) ASSERT_TRUE((ch >= 'a' && ch <= 'x') || (ch >= 'A' && ch <= 'X')) << id;
  }
}

// Builds one preset record: six leading bytes, a name length of 1, the name A, then the given
// words and, if asked, the end marker. Each number is copied as four bytes in the machine's own
// order.
std::vector<uint8_t> Record(const std::vector<int32_t>& words, bool withEnd = true) {
  std::vector<uint8_t> b = {'P', 'c', 'C', 'k', 2, 0};
  auto put = [&](int32_t v) {
    uint8_t x[4];
    std::memcpy(x, &v, 4);
    b.insert(b.end(), x, x + 4);
  };
  put(1);
  b.push_back('A');
  for (int32_t w : words) put(w);
  if (withEnd) put(static_cast<int32_t>(TSPList::kPresetEndMarker));
  return b;
}

struct TRenameCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  int Renamed;
};

// After the name come entries of id, length in bytes and data. In the plain case these are 7 with
// 4 bytes, 9 with none and 7 with none, so two ids are renamed. An entry whose length can't be
// right still has its id renamed, but ends the walk: after -8 the later 7 is not reached.
TEST(ProcessorList, RenamingIdsInPresetsStopsAtTheRecordsEnd) {
  std::vector<uint8_t> cut = Record({7, 4, 0, 9, 4, 0});
  // Six bytes less takes off the end marker and half of the last word, so entry 9 claims 4 bytes
  // where 2 are left.
  cut.resize(cut.size() - 6);
  const std::vector<TRenameCase> cases = {
      {"plain", Record({7, 4, 0, 9, 0, 7, 0}), 2},
      {"noEndMarker", Record({7, 4, 0}, false), 1},
      {"negativeLength", Record({7, -8, 7, 4}), 1},
      {"lengthPastTheEnd", Record({7, 1000}), 1},
      {"cutShort", cut, 1},
      {"nameLengthLies", {'P', 'c', 'C', 'k', 2, 0, 0xFF, 0xFF, 0xFF, 0x7F}, 0},
      {"empty", {}, 0},
  };
  for (const auto& c : cases) {
    TSPList l;
    l.Presets.push_back({"p", c.Bytes});
    EXPECT_EQ(l.RenameIdInPresets(7, 77), c.Renamed) << c.Name;
  }
}

TEST(ProcessorList, CustomInputsAreRenumberedInTheirOrder) {
  TSignalProcessorContainer box;
  TSPList& inner = *box.InnerList;
  std::vector<TSPCustomInput*> ins;
  for (int i = 0; i < 3; ++i) {
    TProcessorInfo info;
    info.TypeCode = 4;
    ASSERT_TRUE(inner.CreateProcessor(info));
    ins.push_back(static_cast<TSPCustomInput*>(info.Processor));
  }
  // The stored numbers have gaps and are out of order. Sorted, 0, 2 and 5 give the second, third
  // and first input, which become ports 0, 1 and 2.
  ins[0]->PortIndex = 5;
  ins[1]->PortIndex = 0;
  ins[2]->PortIndex = 2;
  box.CollectCustomInputs();
  ASSERT_EQ(box.CustomInputs.size(), 3u);
  EXPECT_EQ(box.CustomInputs[0], ins[1]);
  EXPECT_EQ(box.CustomInputs[1], ins[2]);
  EXPECT_EQ(box.CustomInputs[2], ins[0]);
  EXPECT_EQ(ins[0]->PortIndex, 2);
  EXPECT_EQ(box.InputCount(), 3);
}

TEST(ProcessorList, ANewCustomOutputAddsANamedPort) {
  TSignalProcessorContainer box;
  TProcessorInfo a;
  a.TypeCode = 3;
  box.InnerList->CreateProcessor(a);
  TProcessorInfo b;
  b.TypeCode = 3;
  b.Caption = "Mix";
  box.InnerList->CreateProcessor(b);
  ASSERT_EQ(box.OutputCount(), 2);
  EXPECT_EQ(box.Output(1).Name, "Custom Processor Output");
  EXPECT_EQ(box.Output(1).Label, "Mix");
  EXPECT_TRUE(box.Output(1).Visible);
  // Deleting the first custom output removes its port and renumbers the other.
  EXPECT_TRUE(box.InnerList->DeleteProcessor(a.Processor->Id, false));
  ASSERT_EQ(box.OutputCount(), 1);
  // This output was port 1 before the deletion, so it has to move down to stay in step with the
  // container's only port.
  EXPECT_EQ(static_cast<TSPCustomOutput*>(b.Processor)->PortIndex, 0);
}

}  // namespace
