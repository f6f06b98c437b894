#pragma once
// Designs built in code for the file tests, the fuzz seeds and the benchmark.

#include <cstring>
#include <string>
#include <vector>

#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/OneSampleDelay.h"
#include "designer/VersionText.h"
#include "song/xsStreamUtils.h"
#include "TestModules.h"

namespace designer_test {

// Lays out one preset as tag, number 2, name length, name, items and end marker. An item is 12
// bytes: id, the size 4, and the float as it lies in memory. No item count is written; the marker
// stands where the next id would be, so an empty list is just header and marker.
inline std::vector<uint8_t> PresetRecord(const std::string& name, const std::vector<std::pair<int32_t, float>>& items) {
  TMemoryStream s;
  WriteTag(s, "PcCk");
  WriteInt16(s, 2);
  WriteInt32(s, static_cast<int32_t>(name.size()));
  s.WriteBuffer(name.data(), name.size());
  for (const auto& [id, v] : items) {
    WriteInt32(s, id);
    WriteInt32(s, 4);
    s.WriteBuffer(&v, 4);
  }
  WriteInt32(s, static_cast<int32_t>(TSPList::kPresetEndMarker));
  return s.Bytes();
}

// A design with custom processors nested two deep, a loop through a delay,
// presets, information texts and an own skin block. Ids are fixed.
inline void BuildRichDesign(TSPList& top) {
  RegisterTestModules();
  // Positions are remainders of the id, so they are repeatable yet differ between fields: id 101
  // gives X 4, Y 12, PanelX 10 and PanelY 3.
  auto add = [](TSPList& l, int32_t code, int32_t id) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.Id = id;
    info.X = id % 97;
    info.Y = id % 89;
    info.PanelX = id % 13;
    info.PanelY = id % 7;
    info.Caption = "P" + std::to_string(id);
    info.Description = "processor " + std::to_string(id);
    l.CreateProcessor(info);
    return info.Processor;
  };
  top.Author = "Ann Example";
  top.EMail = "ann@example.org";
  top.WebSite = "example.org";
  top.CaptionText = "Rich";
  top.Info = std::string(300, 'i');
  top.VersionNumber = "12";
  top.PluginId = "abCD";
  top.SkinFileName = "own.pbs";
  top.SetVoiceCount(4);
  // Gives 26 different bytes, from 1 up to 25 * 7 + 1 = 176, so a shifted or shortened header
  // block is noticed.
  for (int i = 0; i < 26; ++i) top.HeaderBlock[i] = static_cast<uint8_t>(i * 7 + 1);
  auto* out = add(top, 1, 100);
  auto* sine = static_cast<TTestSine*>(add(top, kSineCode, 101));
  sine->Frequency = 220.0;
  auto* level = static_cast<TTestLevel*>(add(top, kLevelCode, 102));
  level->Value = 0.5;
  auto* mul = add(top, kMultiplyCode, 103);
  auto* delay = static_cast<TSPOneSampleDelay*>(add(top, 170, 104));
  delay->SetInitialValueText("0.125");
  delay->Mode = 0;
  delay->ResetOnNoteOn = true;
  auto* boxA = static_cast<TSignalProcessorContainer*>(add(top, 25, 200));
  boxA->PictureFileName = "a.png";
  boxA->Picture.Bytes = {1, 2, 3, 4, 5};
  boxA->InParentPanel = false;
  TSPList& a = *boxA->InnerList;
  a.CaptionText = "Inner A";
  a.SetVoiceCount(2);
  auto* aIn = add(a, 4, 201);
  auto* aOut = add(a, 3, 202);
  auto* aAdd = add(a, kAddCode, 203);
  auto* boxB = static_cast<TSignalProcessorContainer*>(add(a, 25, 300));
  TSPList& b = *boxB->InnerList;
  // The three lists differ in their voices: four at the top, two in the first box, and the
  // parent's in the second.
  b.UseParentVoices = true;
  auto* bOut = add(b, 3, 301);
  auto* bSine = add(b, kSineCode, 302);
  bOut->ConnectInput(0, 0, bSine);
  b.Presets.push_back({"inner", PresetRecord("inner", {{302, 1.0f}})});
  aAdd->ConnectInput(0, 0, aIn);
  aAdd->ConnectInput(1, 0, boxB);
  aOut->ConnectInput(0, 0, aAdd);
  mul->ConnectInput(0, 0, sine);
  mul->ConnectInput(1, 0, level);
  delay->ConnectInput(0, 0, mul);
  boxA->ConnectInput(0, 0, delay);
  out->ConnectInput(0, 0, boxA);
  out->ConnectInput(1, 0, mul);
  // A reserved byte and an input's text get values of their own, so losing either in a save and
  // load can be seen.
  out->Input(0).Reserved[3] = 0xAB;
  mul->Input(1).Description = "gain";
  top.Presets.push_back({"Soft", PresetRecord("Soft", {{102, 0.25f}, {104, 2.0f}})});
  // The edge case of a preset with neither name nor items.
  top.Presets.push_back({"", PresetRecord("", {})});
  top.SkinBlock = {'S', 'P', 'T', 'T', 9, 8, 7, 6, 5};
  top.HasSkinBlock = true;
}

}  // namespace designer_test
