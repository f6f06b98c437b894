/*
 * Checks a sampler bank's sample and preset lists, and the import, replace and edit functions that
 * work on them, using wave files in a scratch folder. Each test gets a new bank from the fixture,
 * and a headless UI counts the error messages. A fake wave editor reaches the code through the
 * factory in the edit context. The replace test adds a render thread that shares its voice state
 * with the replacing thread under the audio lock.
 */
#include "sampler/BankList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "audio/CodecLibraries.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SampleImport.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerTestBanks.h"
#include "support/FileFaults.h"

namespace {

using filefaults::Spit;
using filefaults::TScratchDir;

// A wave editor double: records what it was asked, "edits" by writing a file.
class TFakeWaveEditor : public TSampleWaveEditor {
 public:
  std::function<bool(std::string& file)> Edit;  // null: cancel
  std::string File;
  // The code under test owns the editor, so the opened names go to a vector that belongs to the
  // test.
  std::vector<std::string>* Opened = nullptr;
  bool NewFile(int, uint32_t, int) override {
    File = "/nonexistent/untitled.wav";
    return true;
  }
  bool OpenFile(const std::string& name) override {
    File = name;
    if (Opened) Opened->push_back(name);
    return true;
  }
  // An empty Edit gives false, which the caller sees as a cancelled dialog. A set one gets File by
  // reference and may change the name that FileName then reports.
  bool EditModal() override { return Edit && Edit(File); }
  std::string FileName() const override { return File; }
};

class BankLists : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    InitCodecLibraries();
    Bank.FileName = "x.mf2";
  }
  TScratchDir Dir;
  TSamplerBank Bank;
  ScopedHeadlessUi Ui;
};

}  // namespace

// A bank whose numbers are all taken gets an error, not an endless search.
TEST_F(BankLists, NewSampleIdFailsWhenEveryNumberIsTaken) {
  // The sample that would be 777 holds 0 instead, so 777 is the one free number until that sample
  // takes it.
  for (int32_t id = 1; id <= 32000; ++id) Bank.Samples.Add()->Header.SampleId = id == 777 ? 0 : id;
  EXPECT_EQ(Bank.Samples.NewSampleId(), 777);
  Bank.Samples.FindById(0)->Header.SampleId = 777;
  EXPECT_THROW(Bank.Samples.NewSampleId(), EStreamError);
  TSBSample* s = AddTestSample(Bank, "x", 10);
  s->SetFormat(1, 44100);
  ASSERT_GT(SaveSampleWaveFile(*s, Dir / "x.wav", false), 0);
  TBankEditContext context;
  // Counted after the test's own sample went in, so an equal count means the failed import added
  // nothing.
  int before = Bank.Samples.Count();
  EXPECT_FALSE(ImportSampleFiles(Bank.Samples, context, {Dir / "x.wav"}));
  EXPECT_EQ(Bank.Samples.Count(), before);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
}

// Eight interleaved values i * 37 make four frames: the left half takes indexes 0, 2, 4, 6 and the
// right 1, 3, 5, 7. The old sample becomes the left half and keeps id 40, the right half is
// appended at index 2, and each links to the other's id. The instrument gains a zone for the right
// half. A mono sample is refused.
TEST_F(BankLists, SplitStereoMakesALinkedPair) {
  TSBSample* s = AddTestSample(Bank, "Piano", 8, 2, 40);
  TSBSample* mono = AddTestSample(Bank, "Mono", 8, 1, 41);
  TSBInstrument* ins = Bank.Instruments.Add();
  ins->AddZoneForSample(s);
  EXPECT_FALSE(Bank.Samples.SplitStereo(mono, true));
  ASSERT_TRUE(Bank.Samples.SplitStereo(s, true));
  TSBSample* r = Bank.Samples[2];
  EXPECT_EQ(s->Name(), "Piano(L)");
  EXPECT_EQ(r->Name(), "Piano(R)");
  EXPECT_EQ(int{s->Header.SampleType}, 4);
  EXPECT_EQ(int{r->Header.SampleType}, 2);
  EXPECT_EQ(int{s->Header.SampleLink}, int{r->Header.SampleId});
  EXPECT_EQ(int{r->Header.SampleLink}, 40);
  EXPECT_EQ(s->Header.Length, 4u);
  EXPECT_EQ(r->Channels(), 1);
  EXPECT_EQ(s->Data[1], static_cast<int16_t>(2 * 37));  // the even values stay left
  EXPECT_EQ(r->Data[1], static_cast<int16_t>(3 * 37));
  ASSERT_EQ(ins->Count(), 2);
  EXPECT_EQ(ins->Get(1)->Sample, r);
}

TEST_F(BankLists, RenumberSortAndImport) {
  for (int i = 0; i < 300; ++i) Bank.Presets.Add();
  for (int i = 0; i < 130; ++i) Bank.Presets.Add()->MidiBank = 128;
  // Melodic banks take 127 presets each, so 300 split into 127 + 127 + 46. The 130 drum presets
  // outnumber the programs, and those at the end share program 127.
  Bank.Presets.Renumber(true);
  int perBank[3] = {};
  for (const auto& p : Bank.Presets)
    if (p->MidiBank < 128) ++perBank[p->MidiBank];
  EXPECT_EQ(perBank[0], 127);
  EXPECT_EQ(perBank[1], 127);
  EXPECT_EQ(perBank[2], 46);
  EXPECT_EQ(Bank.Presets[Bank.Presets.Count() - 1]->Program, 127);
  EXPECT_EQ(Bank.Presets[Bank.Presets.Count() - 3]->Program, 127);

  AddTestSample(Bank, "Cello", 4);
  AddTestSample(Bank, "bass", 4);
  Bank.Samples.SortByName();
  // By character code "Cello" would come first, so the order ignores case.
  EXPECT_EQ(Bank.Samples[0]->Name(), "bass");

  TSamplerBank other;
  TSBSample* same = AddTestSample(other, "bass", 4, 1, 999);
  // A sample already in this list gives null, one equal to a listed sample gives the listed one,
  // and one with different data gives a new copy under another id.
  EXPECT_EQ(Bank.Samples.ImportSample(Bank.Samples[0]), nullptr);
  EXPECT_EQ(Bank.Samples.ImportSample(same), Bank.Samples[0]);
  same->Data[0] = 5;
  TSBSample* copy = Bank.Samples.ImportSample(same);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->Header.SampleId, 999);
  EXPECT_EQ(copy->Data[0], 5);
}

// A voice keeps reading the sample it started while the file replaces it with
// a shorter one: the voices stop before the data changes (ASan would see it).
TEST_F(BankLists, ReplacingASampleWhileAVoicePlaysIt) {
  class TSynth : public TSynthRackLink {
   public:
    std::function<void()> Stop;
    TSynthCardLink* CardById(int32_t) override { return nullptr; }
    bool HasCard(const TSynthCardLink*) override { return false; }
    void ResetAllCards() override {}
    void SetClockHook(TClockHook) override {}
    void ClearClockHook() override {}
    void BroadcastHostMessage(int32_t, int32_t, int32_t, int32_t) override {
      // Stop clears a pointer the render thread reads, so it runs only if the sender holds the
      // audio lock. A message sent without the lock leaves the voice on the old data.
      if (AudioLockHeldByThisThread()) Stop();
    }
    void TriggerClick(bool, double) override {}
  } synth;
  TSamplerEngine engine;
  engine.SetSynth(&synth);
  TSBSample* s = AddTestSample(Bank, "Long", 50000, 1, 21);
  TSBSample* shortOne = AddTestSample(Bank, "Short", 100, 1, 22);
  // Both files are written before the first replacement, because s supplies the long one and soon
  // holds only 100 values.
  ASSERT_GT(SaveSampleWaveFile(*shortOne, Dir / "short.wav", false), 0);
  ASSERT_GT(SaveSampleWaveFile(*s, Dir / "long.wav", false), 0);
  const int16_t* voice = nullptr;
  uint32_t voiceLength = 0;
  synth.Stop = [&] { voice = nullptr; };
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::thread render([&] {
    long sum = 0;
    while (!stop) {
      if (!TryEnterAudioLock()) continue;
      if (!voice) {
        voice = s->Values();
        voiceLength = s->Header.Length;
      }
      // Reads up to the length the voice started with, so a voice that was not stopped would run
      // past the 100 values of the short file.
      for (uint32_t i = 0; i < voiceLength; i += 97) sum += voice[i];
      LeaveAudioLock();
      ++blocks;
    }
    EXPECT_NE(sum, -1);
  });
  TBankEditContext context;
  context.Engine = &engine;
  // Even rounds load the short file and odd ones the long, so round 19 ends at 50000 values. By
  // the end of round i at least 3 * i blocks have run, which keeps rendering and replacing
  // interleaved.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(ReplaceSampleFromFile(Bank.Samples, s, context, Dir / (i % 2 ? "long.wav" : "short.wav")));
    while (blocks < 3 * i) std::this_thread::yield();
  }
  stop = true;
  render.join();
  EXPECT_EQ(s->Header.SampleId, 21);
  EXPECT_EQ(s->Header.Length, 50000u);
  // A file that cannot be read leaves the sample as it was.
  EXPECT_FALSE(ReplaceSampleFromFile(Bank.Samples, s, context, Dir / "missing.wav"));
  EXPECT_EQ(s->Header.Length, 50000u);
}

TEST_F(BankLists, EditInWaveEditorUsesAFreeTemporaryNameAndReloads) {
  TSBSample* s = AddTestSample(Bank, "Kick", 100, 1, 8);
  Spit(Dir / "Kick.wav", "taken");
  Spit(Dir / "Kick1.wav", "taken");
  std::vector<std::string> opened;
  TBankEditContext context;
  context.TempFolder = Dir.Path + "/";
  TSBSample* longer = AddTestSample(Bank, "Other", 300, 1, 9);
  context.NewWaveEditor = [&]() -> std::unique_ptr<TSampleWaveEditor> {
    auto e = std::make_unique<TFakeWaveEditor>();
    e->Opened = &opened;
    // Saves the 300-value sample over the temporary file, so the new length of s proves that the
    // file was read back.
    e->Edit = [&](std::string& file) { return SaveSampleWaveFile(*longer, file, false) > 0; };
    return e;
  };
  ASSERT_TRUE(EditSampleInWaveEditor(Bank.Samples, 0, context));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], Dir / "Kick2.wav");
  EXPECT_EQ(s->Header.Length, 300u);
  EXPECT_EQ(s->Header.SampleId, 8);
  EXPECT_TRUE(Bank.Modified);
  EXPECT_FALSE(std::filesystem::exists(Dir / "Kick2.wav"));
  // Cancelled editors change nothing.
  context.NewWaveEditor = [] { return std::make_unique<TFakeWaveEditor>(); };
  EXPECT_FALSE(EditSampleInWaveEditor(Bank.Samples, 0, context));
  EXPECT_FALSE(NewSampleFromWaveEditor(Bank.Samples, context));
  EXPECT_EQ(Bank.Samples.Count(), 2);
  context.CheckStopped = [] { return false; };
  EXPECT_FALSE(EditSampleInWaveEditor(Bank.Samples, 0, context));
}
