/*
 * Runs bank samples through the wave editor adapter with a callback standing in for the editor
 * window. The callback receives the wave, may change it, and answers whether the edit is accepted;
 * just an accepted edit is copied to the bank. The fixture sets up scratch folders, a bank and the
 * context that makes adapters, while the last test drives an adapter directly.
 */
#include "sampler/WaveEditorAdapter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/CodecLibraries.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerTestBanks.h"
#include "support/FileFaults.h"

namespace {

class WaveEditorAdapters : public ::testing::Test {
protected:
  void SetUp() override {
    InitAudioLocks();
    InitCodecLibraries();
    // The temporary folder is made before its path is handed over, so that wave files can be
    // created in it.
    std::filesystem::create_directories(Dir / "temp");
    SetWaveFileFolders({Dir / "", Dir / "temp/", Dir / "clipbfile.wav"});
    Bank.FileName = "x.mf2";
    Context.TempFolder = Dir.Path + "/";
    Context.NewWaveEditor = [] {
      return std::make_unique<TWaveEditorAdapter>();
    };
  }
  // The callback is static and the tests' lambdas capture locals by reference, so it must not
  // outlive the test. The cancel test also relies on starting without one.
  void TearDown() override { TWaveEditorAdapter::ShowEditor = nullptr; }
  filefaults::TScratchDir Dir;
  TSamplerBank Bank;
  TBankEditContext Context;
  ScopedHeadlessUi Ui;
};

} // namespace

// An edit made in the wave editor reaches the bank sample; the temporary file
// goes.
TEST_F(WaveEditorAdapters, BankSampleTakesTheEditMadeOnTheWave) {
  TSBSample *s = AddTestSample(Bank, "Kick", 1000, 1, 8);
  uint32_t editedFrames = 0;
  std::string shown;
  TWaveEditorAdapter::ShowEditor = [&](TWaveFileObject &w) {
    // The name is noted while the editor is open, because the file is gone once the call returns.
    shown = w.Filename;
    EXPECT_EQ(w.FrameCount(), 1000u);
    if (!w.Delete(0, 399, false))
      return false;
    editedFrames = w.FrameCount();
    return true;
  };
  ASSERT_TRUE(EditSampleInWaveEditor(Bank.Samples, 0, Context));
  // The new length is only bounded here, then compared with the sample, so the test does not
  // depend on whether frame 399 itself is deleted.
  ASSERT_GT(editedFrames, 0u);
  ASSERT_LT(editedFrames, 1000u);
  EXPECT_EQ(s->Header.Length, editedFrames);
  EXPECT_EQ(s->Header.SampleId, 8);
  EXPECT_TRUE(Bank.Modified);
  // An empty name would make the next check pass without proving anything.
  EXPECT_FALSE(shown.empty());
  EXPECT_FALSE(std::filesystem::exists(shown));
}

// Cancel, or no editor window at all, leaves the sample as it was.
TEST_F(WaveEditorAdapters, CancelledEditChangesNothing) {
  TSBSample *s = AddTestSample(Bank, "Kick", 1000, 1, 8);
  EXPECT_FALSE(EditSampleInWaveEditor(Bank.Samples, 0, Context));
  TWaveEditorAdapter::ShowEditor = [](TWaveFileObject &w) {
    // The wave really is changed before the refusal, so the unchanged length below shows that the
    // answer decides and not the state of the wave.
    w.Delete(0, 399, false);
    return false;
  };
  EXPECT_FALSE(EditSampleInWaveEditor(Bank.Samples, 0, Context));
  EXPECT_EQ(s->Header.Length, 1000u);
  EXPECT_FALSE(Bank.Modified);
  // The refusing callback is still set, so no sample is added.
  EXPECT_FALSE(NewSampleFromWaveEditor(Bank.Samples, Context));
  EXPECT_EQ(Bank.Samples.Count(), 1);
}

// A new file asks for its settings the editor can make; bad ones are refused.
TEST(WaveEditorAdapter, NewFileRefusesFormatsItCannotMake) {
  filefaults::TScratchDir dir;
  std::filesystem::create_directories(dir / "temp");
  SetWaveFileFolders({dir / "", dir / "temp/", dir / "clipbfile.wav"});
  TWaveEditorAdapter a;
  EXPECT_FALSE(a.NewFile(0, 44100, 16));
  EXPECT_FALSE(a.NewFile(1, 44100, 12));
  // The same adapter is used after two refusals, which must not keep it from making a valid file.
  // The file is on disk as soon as the call returns.
  ASSERT_TRUE(a.NewFile(1, 22050, 16));
  EXPECT_EQ(a.Wave().Info.Format.SamplesPerSec, 22050u);
  EXPECT_EQ(a.Wave().Info.Format.Channels, 1);
  EXPECT_TRUE(std::filesystem::exists(a.FileName()));
}
