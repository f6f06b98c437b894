// Panel presets and the design's skin: records, saving into slots, re-saving,
// deleting, the "SpPs" block through a design file, and the "INLSPT" skin.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "designer/CardSums.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "designer/PanelRecord.h"
#include "designer/SPSwitches.h"
#include "designer/modules/DesignerModules.h"
#include "song/xsStreamUtils.h"
#include "support/RecordingHost.h"
#include "ui/SkinThemes.h"

using namespace designer_test;

namespace {

// Drives a real TSPMaster over a recording host and checks how presets and the skin survive being
// written, read back and edited. Each test builds its own rig, moves the faders to known values,
// saves, disturbs those values and then reads or selects, so that a result can only come from the
// stored bytes. Members are destroyed in reverse order, which lets Master go before the Host and
// Context it was built on. Faders holds plain pointers into the master's current list and owns
// nothing.
struct TPresetRig {
  TDSPRateContext Context;
  TRecordingHost Host;
  std::unique_ptr<TSPMaster> Master;
  std::vector<TSPFader*> Faders;

  explicit TPresetRig(int faders = 2) {
    RegisterDesignerModules();
    UpdateRateContext(Context, 44100, 44);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
    for (int i = 0; i < faders; ++i) {
      TProcessorInfo info;
      info.TypeCode = mcFader;
      info.New = true;
      Master->List()->CreateProcessor(info);
      auto* f = static_cast<TSPFader*>(info.Processor);
      // The tests set values from 0 to 9, so a maximum of 10 leaves room for all of them.
      f->SetMaxText("10");
      Faders.push_back(f);
    }
    Master->Recompile();
  }
  TSPList& List() { return *Master->List(); }
  // Needs a rig with at least two faders; with TPresetRig(0) the indexing would run past the empty
  // vector.
  void Set(float a, float b) {
    Faders[0]->SetValue(-1, a);
    Faders[1]->SetValue(-1, b);
  }
};

TEST(PanelPresets, SavingTwiceIntoASlotKeepsTheSecondThroughTheDesignFile) {
  TPresetRig rig;
  rig.Set(1, 2);
  EXPECT_EQ(rig.List().SavePreset(-1, "First", false), 0);
  rig.Set(3, 4);
  // Slot 0 exists by now, so this overwrites it: 3 and 4 replace 1 and 2, and the size stays 1.
  EXPECT_EQ(rig.List().SavePreset(0, "Again", false), 0);
  ASSERT_EQ(rig.List().Presets.size(), 1u);
  TMemoryStream file;
  WriteDesignFile(file, rig.List());
  auto back = std::make_unique<TSPList>();
  back->Master = rig.Master.get();
  back->SetTopLevel(true);
  std::string version, why;
  ASSERT_TRUE(ReadDesignFileBytes(file.Bytes(), *back, TDesignFileKind::Design, version, &why)) << why;
  rig.Master->ReplaceList(std::move(back));
  TSPList& l = rig.List();
  ASSERT_EQ(l.Presets.size(), 1u);
  EXPECT_EQ(l.Presets[0].Name, "Again");
  // The rig's Faders came from the list that was just replaced, so the controls are gathered again
  // from the new one.
  std::vector<TSPGuiController*> c;
  CollectParamControls(l, c);
  ASSERT_EQ(c.size(), 2u);
  // Moves the first control away from the stored 3, so SelectPreset has to bring it back.
  c[0]->SetValue(-1, 9);
  EXPECT_TRUE(l.SelectPreset(0));
  EXPECT_FLOAT_EQ(c[0]->GetValue(-1), 3.0f);
  EXPECT_FLOAT_EQ(c[1]->GetValue(-1), 4.0f);
}

TEST(PanelPresets, ARecordWithoutControlsHoldsTagVersionNameAndEndMarker) {
  TPresetRig rig(0);
  TMemoryStream s;
  // PresetSlot is shared by all lists, so it is set here instead of taking over what an earlier
  // test left.
  TSPList::PresetSlot = -10000;
  // Tag 4, version 2, name length 4, the 8 letters of "Untitled" and end marker 4 make 22 bytes.
  EXPECT_EQ(rig.List().WritePresetRecord(s, -1, false), 4 + 2 + 4 + 8 + 4);
  s.SetPosition(0);
  TPanelRecord r;
  ASSERT_TRUE(ParsePanelRecord(s, r, true));
  EXPECT_EQ(r.Name, "Untitled");
  EXPECT_TRUE(r.Entries.empty());
}

TEST(PanelPresets, EntriesOfLengthZeroChangeNothingAndReadToTheEnd) {
  TPresetRig rig;
  rig.Set(5, 6);
  TMemoryStream s;
  WriteTag(s, "PcCk");
  WriteInt16(s, 2);
  WriteInt32(s, 0);  // empty name
  // A fader's entry is its id and a byte count; with a count of 0 no value follows, so 5 and 6
  // must stay.
  for (TSPFader* f : rig.Faders) {
    WriteInt32(s, f->Id);
    WriteInt32(s, 0);
  }
  WriteInt32(s, 12345);  // a processor that does not exist, with 6 bytes
  WriteInt32(s, 6);
  const float v = 1.0f;
  s.WriteBuffer(&v, 4);
  WriteInt16(s, 0);
  WriteInt32(s, static_cast<int32_t>(TSPList::kPresetEndMarker));
  s.SetPosition(0);
  // The result is the number of bytes consumed: 10 for the head, 16 for two empty entries, 14 for
  // the unknown one and 4 for the marker, 44 in all. The unknown entry has to be skipped by its
  // stated length for the marker to be found.
  EXPECT_EQ(rig.List().ReadPresetRecord(s, 0, false), s.GetSize());
  EXPECT_FLOAT_EQ(rig.Faders[0]->GetValue(-1), 5.0f);
  EXPECT_FLOAT_EQ(rig.Faders[1]->GetValue(-1), 6.0f);
  // No tag: nothing read, the stream stays.
  TMemoryStream other;
  WriteInt32(other, 7);
  other.SetPosition(0);
  EXPECT_EQ(rig.List().ReadPresetRecord(other, 0, false), 0);
  EXPECT_EQ(other.GetPosition(), 0);
}

TEST(PanelPresets, SavingToAnIndexBeyondTheLastAddsAtTheEnd) {
  TPresetRig rig;
  rig.List().SavePreset(-1, "A", false);
  EXPECT_EQ(rig.List().SavePreset(7, "", false), 1);
  EXPECT_EQ(rig.List().Presets[1].Name, "Untitled");
  // With true as the last argument the valid slot 0 is ignored and the preset is appended as
  // number 2, which also becomes the current one.
  EXPECT_EQ(rig.List().SavePreset(0, "B", true), 2);
  EXPECT_EQ(rig.List().CurrentPreset, 2);
}

TEST(PanelPresets, DeletingTheCurrentPresetKeepsTheIndex) {
  ScopedHeadlessUi ui;
  TPresetRig rig;
  rig.List().SavePreset(-1, "A", false);
  rig.List().SavePreset(-1, "B", false);
  rig.List().SavePreset(-1, "", false);
  // SavePreset turns an empty name into "Untitled", so the name is cleared by hand to get a truly
  // unnamed preset.
  rig.List().Presets[2].Name.clear();
  rig.List().CurrentPreset = 1;
  ui->QueueYesNo(false);
  EXPECT_EQ(rig.List().DeletePreset(1), 1);  // refused
  EXPECT_EQ(rig.List().Presets.size(), 3u);
  ui->QueueYesNo(true);
  EXPECT_EQ(rig.List().DeletePreset(1), 1);
  EXPECT_EQ(rig.List().Presets.size(), 2u);
  EXPECT_EQ(rig.List().CurrentPreset, 1);
  // The unnamed preset moved from 2 to 1 when "B" went. Only "A" is left afterwards, so the
  // returned 1 is then one past the last preset.
  EXPECT_EQ(rig.List().DeletePreset(1), 1);  // no name: no question
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Confirm), 2u);
  EXPECT_EQ(rig.List().DeletePreset(5), 0);
  EXPECT_EQ(rig.List().PresetNames(), std::vector<std::string>{"  0-A"});
}

TEST(PanelPresets, ResaveAllKeepsEachPresetsOwnValuesOnAnyProgram) {
  TPresetRig rig;
  for (TSPFader* f : rig.Faders) f->EnsurePrograms(7);
  rig.Host.Program = 3;
  rig.Set(1, 2);
  rig.List().SavePreset(-1, "One", false);
  rig.Set(7, 8);
  rig.List().SavePreset(-1, "Two", false);
  rig.List().CurrentPreset = 1;
  // The controls still show 7 and 8 here. Resaving from them without first loading each preset
  // would put 7 and 8 into "One" as well.
  rig.List().ResaveAllPresets();
  for (int i = 0; i < 2; ++i) {
    rig.Set(0, 0);
    rig.List().SelectPreset(i);
    EXPECT_FLOAT_EQ(rig.Faders[0]->GetValue(-1), i == 0 ? 1.0f : 7.0f) << i;
    EXPECT_FLOAT_EQ(rig.Faders[1]->GetValue(-1), i == 0 ? 2.0f : 8.0f) << i;
  }
}

TEST(PanelPresets, TheSaveDialogNamesTheSlot) {
  ScopedHeadlessUi ui;
  TPresetRig rig;
  ui->QueueDialogCancel<TSavePanelPresetFields>();
  EXPECT_FALSE(rig.List().SavePresetDialog(-1));
  EXPECT_TRUE(rig.List().Presets.empty());
  // The lambda plays the user filling in the dialog; index -1 without SaveNew appends, as it does
  // in SavePreset.
  ui->QueueDialogEdit<TSavePanelPresetFields>([](TSavePanelPresetFields& f) {
    f.Name = "Warm";
    f.Index = -1;
    f.SaveNew = false;
  });
  EXPECT_TRUE(rig.List().SavePresetDialog(-1));
  ASSERT_EQ(rig.List().Presets.size(), 1u);
  EXPECT_EQ(rig.List().Presets[0].Name, "Warm");
}

// ---- the design's own skin --------------------------------------------------------------------------

std::vector<uint8_t> SkinRecord(const std::string& name) {
  TSPTheme skin;
  skin.SetName(name);
  skin.Knobs.Add()->SetName("Big");
  skin.Surfaces.Add()->SetName("Plate");
  TMemoryStream s;
  skin.WriteToStream(s);
  return s.Bytes();
}

TEST(PanelSkins, AnOwnSkinIsReadKeptByteForByteAndDroppedForASystemSkin) {
  TPresetRig rig;
  TSPList& l = rig.List();
  const std::vector<uint8_t> record = SkinRecord("Mine");
  TMemoryStream s;
  // The block is six tag characters followed directly by the skin record, with no length and no
  // terminating zero.
  s.WriteBuffer("INLSPT", 6);
  s.WriteBuffer(record.data(), record.size());
  s.SetPosition(0);
  ASSERT_TRUE(l.ReadSkinBlock(s));
  EXPECT_TRUE(l.UsesOwnSkin());
  EXPECT_EQ(l.SkinIndex, -1);
  ASSERT_NE(l.CurrentSkin(), nullptr);
  EXPECT_EQ(l.CurrentSkin()->Name, "Mine");
  ASSERT_NE(l.CurrentStyle(), nullptr);
  EXPECT_EQ(l.CurrentStyle()->Name, "Plate");
  TMemoryStream out;
  l.WriteSkinBlock(out, false, false);
  EXPECT_EQ(out.Bytes(), s.Bytes());
  // Choosing a system skin discards the kept bytes too, so the next write produces nothing at all.
  l.SetSkinIndex(0);
  EXPECT_FALSE(l.UsesOwnSkin());
  EXPECT_FALSE(l.HasSkinBlock);
  TMemoryStream none;
  l.WriteSkinBlock(none, false, false);
  EXPECT_EQ(none.GetSize(), 0);
}

TEST(PanelSkins, ARecordThatDoesNotParseIsKeptAsBytes) {
  TPresetRig rig;
  TSPList& l = rig.List();
  TMemoryStream s;
  // Six characters of block tag and four that open the skin record. The name length written below,
  // 1073741824, far exceeds the 18 bytes in the stream, so parsing fails, yet ReadSkinBlock still
  // returns true because the block tag matched.
  s.WriteBuffer("INLSPTSPTT", 10);
  WriteInt32(s, 3);
  WriteInt32(s, 1 << 30);  // a name longer than the stream
  s.SetPosition(0);
  ASSERT_TRUE(l.ReadSkinBlock(s));
  EXPECT_FALSE(l.UsesOwnSkin());
  TMemoryStream out;
  l.WriteSkinBlock(out, false, false);
  EXPECT_EQ(out.Bytes(), s.Bytes());
  TMemoryStream other;
  WriteInt32(other, 1);
  other.SetPosition(0);
  EXPECT_FALSE(l.ReadSkinBlock(other));
  EXPECT_EQ(other.GetPosition(), 0);
}

TEST(PanelSkins, OpeningASkinFileSelectsTheOwnSkin) {
  ScopedHeadlessUi ui;
  TPresetRig rig;
  const std::string file = (std::filesystem::temp_directory_path() / "zarvo-own-skin.pbs").string();
  {
    TSPTheme skin;
    skin.SetName("FromFile");
    skin.SaveToFile(file);
  }
  // Queues the path as the answer to the file question that OpenSkinFile asks, so it must come
  // before the call.
  ui->QueueText(file);
  EXPECT_TRUE(rig.List().OpenSkinFile());
  EXPECT_EQ(rig.List().SkinIndex, -1);
  EXPECT_TRUE(rig.List().UsesOwnSkin());
  EXPECT_EQ(rig.List().CurrentSkin()->Name, "FromFile");
  rig.List().SetSkinIndex(1);
  EXPECT_FALSE(rig.List().UsesOwnSkin());
  std::filesystem::remove(file);
}

}  // namespace
