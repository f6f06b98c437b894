// Audio taps, record sources and input port buffers.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "SynthTestSupport.h"
#include "audio/Recorders.h"
#include "base/DataFolderTree.h"
#include "rack/SynthDiagnostics.h"
#include "rack/SynthRecordSources.h"

namespace {

// ---- taps, record sources, port buffers --------------------------------------------------

struct TTapLog {
  int Calls = 0;
  int32_t Values = 0, Source = -1;
  float First = 0;
};
// context is the TTapLog handed to AddAudioTap, so taps that share this function still count
// apart. Only Calls adds up; the other fields hold the latest block.
void LogTap(void* context, const TSynthTapBlock& block) {
  auto* log = static_cast<TTapLog*>(context);
  ++log->Calls;
  log->Values = block.ValueCount;
  log->Source = block.SourceId;
  log->First = block.Data[0];
}

TEST_F(RackTest, TapsHearTheirSourceAndGoByTheirOwnId) {
  const int32_t s = Add(kSineCardId);
  Wire(s, MasterId());
  TTapLog master, card, beyond;
  // Sources are numbered across the rack: 0 is the master, 1 the sine card's output, and 40
  // matches no output, so its tap is accepted but not called.
  const int32_t t1 = Rack->AddAudioTap(&LogTap, &master, 0);
  const int32_t t2 = Rack->AddAudioTap(&LogTap, &card, 1);
  const int32_t t3 = Rack->AddAudioTap(&LogTap, &beyond, 40);
  ASSERT_TRUE(t1 && t2 && t3);
  Render(3);
  EXPECT_EQ(master.Calls, 3);
  // 44 stereo frames: 44100 / 1000 rounded down, times two channels.
  EXPECT_EQ(master.Values, 88);
  EXPECT_EQ(card.Calls, 3);
  EXPECT_EQ(card.Source, 1);
  EXPECT_EQ(beyond.Calls, 0);
  Rack->RemoveAudioTap(t1);
  Render(1);
  EXPECT_EQ(master.Calls, 3);
  EXPECT_EQ(card.Calls, 4);
}

TEST_F(RackTest, RecordSourcesNameEveryExistingOutput) {
  const int32_t p = Add(kPassCardId);  // two outputs
  Rack->SlotById(p)->Caption = "Bass";
  Rack->SlotById(p)->Card()->AudioOutputs[1]->Valid = true;
  TXRecordSources sources;
  ListRackRecordSources(*Rack, sources);
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0].Name, "Master FX - Out1");
  EXPECT_EQ(sources[1].Name, "Bass - Out1");
  EXPECT_EQ(sources[2].Name, "Bass - Out2");
  // Index counts through the whole list, so the card's second output is 2, not 1.
  EXPECT_EQ(sources[2].Index, 2);
  EXPECT_EQ(sources[2].Kind, kRecordSourceSynthOut);
}

TEST_F(RackTest, PortBuffersWithoutPortsReadSilence) {
  // Ones, so that silence must really be written: a call that left the values alone would fail.
  float values[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  Rack->ReadInputPort(TSPPortReadRequest{values, 8, 32, 3});
  EXPECT_TRUE(std::all_of(values, values + 8, [](float v) { return v == 0.0f; }));
  Rack->SetPortBuffersOn(true);
  std::fill(values, values + 8, 1.0f);
  Rack->ReadInputPort(TSPPortReadRequest{values, 8, 32, 0});
  EXPECT_TRUE(std::all_of(values, values + 8, [](float v) { return v == 0.0f; }));
  Render(2);  // the buffers advance with the render
  Rack->SetPortBuffersOn(false);
  EXPECT_EQ(Rack->PortBuffers(), nullptr);
}

}  // namespace

// Tools and tests run without a configuration folder: a rack then leaves no
// settings file behind in the working folder.
TEST_F(RackTest, NoConfigurationFolderLeavesNoSettingsFile) {
  ASSERT_TRUE(DataFolders().ConfigFolder.empty());
  // The working folder belongs to the whole process, so it is kept here and put back before the
  // check; the process id keeps parallel runs apart.
  const auto keep = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("zarvo-nodiag-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  {
    // The inner block destroys the rack before the check, so a file left by start-up or by
    // shutdown would be found.
    TSynth rack;
    rack.Init();
  }
  std::filesystem::current_path(keep);
  EXPECT_FALSE(std::filesystem::exists(dir / kDiagFileName));
  std::filesystem::remove_all(dir);
}
