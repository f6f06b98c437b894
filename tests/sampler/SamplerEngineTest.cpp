#include "sampler/SamplerEngine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <atomic>
#include <thread>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerTestBanks.h"
#include "support/FileFaults.h"

namespace {

using filefaults::Slurp;
using filefaults::Spit;
using filefaults::TScratchDir;

void WriteBankFile(const std::string& path, const TSamplerBank& bank) {
  std::vector<uint8_t> b = WriteMF2Bytes(bank);
  Spit(path, std::string(b.begin(), b.end()));
}

// A rack stand-in: the banks-changed message stops every voice (under the audio lock).
class TStopSynth : public TSynthRackLink {
 public:
  std::function<void()> OnBanksChanged;
  int Messages = 0;
  TSynthCardLink* CardById(int32_t) override { return nullptr; }
  bool HasCard(const TSynthCardLink*) override { return false; }
  void ResetAllCards() override {}
  void SetClockHook(TClockHook) override {}
  void ClearClockHook() override {}
  void BroadcastHostMessage(int32_t m, int32_t, int32_t, int32_t) override {
    if (m != kHostMessageBanksChanged) return;
    ++Messages;
    if (OnBanksChanged) OnBanksChanged();
  }
  void TriggerClick(bool, double) override {}
};

// A file stream that checks, at every read, that the audio lock is free.
class TLockCheckingStream : public TStream {
 public:
  explicit TLockCheckingStream(const std::string& name) : File_(name, TFileMode::OpenRead) {}
  size_t Read(void* buffer, size_t count) override {
    if (AudioLockHeldByThisThread()) ++ReadsUnderLock;
    return File_.Read(buffer, count);
  }
  size_t Write(const void* buffer, size_t count) override { return File_.Write(buffer, count); }
  int64_t GetPosition() const override { return File_.GetPosition(); }
  void SetPosition(int64_t p) override { File_.SetPosition(p); }
  int64_t GetSize() const override { return File_.GetSize(); }
  std::string Name() const override { return File_.Name(); }
  static inline std::atomic<int> ReadsUnderLock{0};

 private:
  TFileStream File_;
};

class SamplerRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    Engine.SetSynth(&Synth);
    auto bank = MakeTestBank();
    WriteBankFile(Dir / "a.mf2", *bank);
    bank->Samples[1]->Header.Length = 20;  // a shorter sample than in a.mf2
    bank->BankName = "B";
    WriteBankFile(Dir / "b.mf2", *bank);
  }
  TScratchDir Dir;
  TStopSynth Synth;
  TSamplerEngine Engine;
  ScopedHeadlessUi Ui;
};

}  // namespace

TEST_F(SamplerRegistry, NewBankNamesAndNumbers) {
  TSamplerBank* a = Engine.Banks.NewBank(5, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FileName, "Untitled1.mf2");
  EXPECT_EQ(a->Author, "Yendrova");
  EXPECT_TRUE(a->IsNew);
  EXPECT_EQ(a->BankNumber, 5);
  // The extension keeps the candidate free.
  EXPECT_EQ(Engine.Banks.NewBank(6, 1)->FileName, "Untitled1.sf2");
  EXPECT_EQ(Engine.Banks.NewBank(-1, 0), nullptr);
  EXPECT_EQ(Engine.Banks.Count(), 2);
}

TEST_F(SamplerRegistry, OpenReplacesTheBankOfThatNumber) {
  ASSERT_EQ(Engine.Banks.OpenBank(Dir / "a.mf2", 3, false), 3);
  ASSERT_EQ(Engine.Banks.OpenBank(Dir / "b.mf2", 3, false), 3);
  ASSERT_EQ(Engine.Banks.Count(), 1);
  EXPECT_EQ(Engine.Banks.FindById(3)->BankName, "B");
  EXPECT_EQ(Engine.Banks.FindById(3)->Owner, &Engine.Banks);
  EXPECT_GE(Synth.Messages, 2);
}

// A bank that cannot be read leaves the registry as it was and says why.
TEST_F(SamplerRegistry, DamagedFileChangesNothing) {
  ASSERT_EQ(Engine.Banks.OpenBank(Dir / "a.mf2", 3, false), 3);
  TSamplerBank* before = Engine.Banks.FindById(3);
  std::string bytes = Slurp(Dir / "a.mf2");
  Spit(Dir / "bad.mf2", bytes.substr(0, bytes.size() / 2));
  Spit(Dir / "none.mf2", "RIFF....sfbk");
  for (const char* name : {"bad.mf2", "none.mf2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Engine.Banks.OpenBank(Dir / name, 3, false), -1);
    EXPECT_NE(Engine.Banks.LastError.find(name), std::string::npos) << Engine.Banks.LastError;
    EXPECT_EQ(Engine.Banks.FindById(3), before);
    EXPECT_EQ(Engine.Banks.Count(), 1);
  }
}

TEST_F(SamplerRegistry, AcquireSharesAndReleaseFreesOnTheLast) {
  Engine.Banks.NewBank(0, 0);  // position 0 is never shared
  int32_t n = Engine.Banks.AcquireBank(Dir / "a.mf2");
  ASSERT_GE(n, 0);
  // The same file by another spelling of its path is shared; a file whose
  // name differs only in case is another file, so another bank.
  EXPECT_EQ(Engine.Banks.AcquireBank("  " + Dir.Path + "/./a.mf2 "), n);
  std::filesystem::copy_file(Dir / "a.mf2", Dir / "A.MF2");
  const int32_t upper = Engine.Banks.AcquireBank(Dir / "A.MF2");
  ASSERT_GE(upper, 0);
  EXPECT_NE(upper, n);
  EXPECT_EQ(Engine.Banks.Count(), 3);
  EXPECT_EQ(Engine.Banks.FindById(n)->UseCount, 2);
  EXPECT_TRUE(Engine.Banks.ReleaseBank(upper));
  EXPECT_FALSE(Engine.Banks.ReleaseBank(n));
  EXPECT_TRUE(Engine.Banks.ReleaseBank(n));
  EXPECT_EQ(Engine.Banks.FindById(n), nullptr);
}

TEST_F(SamplerRegistry, PresetLookups) {
  ASSERT_EQ(Engine.Banks.OpenBank(Dir / "a.mf2", 2, false), 2);
  TSamplerBank* bank = Engine.Banks.FindById(2);
  TSBPreset* grand = bank->Presets[0];
  TSBPreset* kit = bank->Presets[1];
  EXPECT_EQ(Engine.Banks.FindPreset(2, 0, false, false, 0), grand);
  EXPECT_EQ(Engine.Banks.FindPreset(2, 0, false, true, 5), kit);  // drum asks the bank's drum table
  EXPECT_EQ(Engine.Banks.FindPreset(2, 0, false, true, 6), nullptr);
  EXPECT_EQ(Engine.Banks.FindPresetByGlobalBank(2, 5, false, true), kit);
  EXPECT_EQ(Engine.Banks.FindPreset(2, 0, true, false, 99), grand);  // fallback to program 0
  EXPECT_EQ(Engine.Banks.FindPreset(2, 0, false, false, 300), nullptr);  // clamped to 127
  EXPECT_EQ(Engine.Banks.GetPresetName(2, 0, false, 0), "Grand");
  std::vector<std::string> lines;
  Engine.FillPresetNames(2, &lines, false);
  ASSERT_EQ(lines.size(), 128u);
  EXPECT_EQ(lines[0], "0-Grand");
  EXPECT_EQ(lines[1], "1-");
  TSamplerEngine empty;
  empty.Banks.NewBank(1, 0)->MidiBanks.Clear();
  empty.Banks.RebuildGlobalMidiBanks();
  EXPECT_EQ(empty.Banks.FindPresetByGlobalBank(0, 0, true, false), nullptr);
}

TEST_F(SamplerRegistry, ConfigurationRoundTripAndDamagedConfiguration) {
  Engine.Banks.OpenBank(Dir / "a.mf2", 1, false);
  Engine.Banks.OpenBank(Dir / "b.mf2", 7, false);
  ASSERT_TRUE(Engine.Banks.WriteConfiguration(Dir / "c.wtf"));
  std::string config = Slurp(Dir / "c.wtf");
  EXPECT_EQ(config.substr(0, 17), "WAVETABLEFILE3.03");
  TSamplerEngine other;
  ASSERT_TRUE(other.Banks.ReadConfiguration(Dir / "c.wtf"));
  EXPECT_EQ(other.Banks.BankReferences(), Engine.Banks.BankReferences());
  // A cut list is refused before any bank is let go.
  Spit(Dir / "cut.wtf", config.substr(0, config.size() - 5));
  EXPECT_FALSE(other.Banks.ReadConfiguration(Dir / "cut.wtf"));
  EXPECT_EQ(other.Banks.Count(), 2);
  Spit(Dir / "foreign.wtf", "something else entirely");
  EXPECT_FALSE(other.Banks.ReadConfiguration(Dir / "foreign.wtf"));
  EXPECT_EQ(other.Banks.Count(), 2);
}

// Saving never truncates the user's file first: a save that cannot be done keeps it.
TEST_F(SamplerRegistry, FailedSaveKeepsTheOldFile) {
  auto bank = MakeTestBank();
  Spit(Dir / "old.xyz", "precious");
  EXPECT_EQ(bank->SaveToFile(Dir / "old.xyz"), 0);
  EXPECT_EQ(Slurp(Dir / "old.xyz"), "precious");
  EXPECT_FALSE(bank->LastError.empty());
  ASSERT_EQ(bank->SaveToFile(Dir / "new.mf2"), 1);
  std::vector<uint8_t> written = WriteMF2Bytes(*bank);
  EXPECT_EQ(Slurp(Dir / "new.mf2"), std::string(written.begin(), written.end()));
}

// A render stand-in reads a bank's zones and sample data every block under the
// audio lock and keeps its voice across blocks, as a voice does, while this
// thread replaces and releases the bank: no voice may read a freed bank (ASan),
// and no bank file is read with the lock held.
TEST_F(SamplerRegistry, ReplacingBanksWhileVoicesPlay) {
  std::atomic<bool> stop{false};
  const int16_t* voiceData = nullptr;  // what the playing voice reads; guarded by the audio lock
  uint32_t voiceLength = 0;
  // The hook writes this frame's locals: it goes before they do (the fixture's banks change again at teardown).
  struct TDropHook {
    TStopSynth& S;
    ~TDropHook() { S.OnBanksChanged = nullptr; }
  } dropHook{Synth};
  Synth.OnBanksChanged = [&] {
    EXPECT_TRUE(AudioLockHeldByThisThread());
    voiceData = nullptr;
  };
  Engine.Banks.OpenStream = [](const std::string& name) { return std::make_unique<TLockCheckingStream>(name); };
  TLockCheckingStream::ReadsUnderLock = 0;
  std::atomic<long> blocks{0};
  std::thread render([&] {
    long sum = 0;
    while (!stop) {
      if (!TryEnterAudioLock()) continue;
      if (!voiceData) {
        if (TSBPreset* p = Engine.Banks.FindPreset(4, 0, false, false, 0)) {
          TSBPresetZone* z = p->Get(1);
          if (z && z->Instrument && z->Instrument->Get(2) && z->Instrument->Get(2)->Sample) {
            voiceData = z->Instrument->Get(2)->Sample->Values();
            voiceLength = z->Instrument->Get(2)->Sample->Header.Length;
          }
        }
      }
      if (voiceData)
        for (uint32_t i = 0; i < voiceLength; i += 7) sum += voiceData[i];
      LeaveAudioLock();
      ++blocks;
    }
    EXPECT_NE(sum, -1);
  });
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(Engine.Banks.OpenBank(Dir / (i % 2 ? "b.mf2" : "a.mf2"), 4, false), 4);
    if (i % 5 == 4) Engine.Banks.DeleteBankById(4);
    while (blocks < 2 * i) std::this_thread::yield();
  }
  ASSERT_EQ(Engine.Banks.AcquireBank(Dir / "a.mf2"), 0);
  Engine.Banks.ReleaseBank(0);
  stop = true;
  render.join();
  EXPECT_EQ(TLockCheckingStream::ReadsUnderLock, 0);
}

// Work a card leaves under the notice of a bank routine runs once, with the
// audio lock free, when the routine has changed the banks; a notice sent
// under a caller's own hold leaves it waiting; work that ends first leaves
// no trace behind.
TEST_F(SamplerRegistry, WorkLeftUnderTheNoticeRunsOnceAfterTheChange) {
  int runs = 0;
  bool lockFree = false;
  auto work = std::make_unique<TBanksChangedWork>([&] {
    ++runs;
    lockFree = !AudioLockHeldByThisThread() && Engine.Banks.Count() == 1;
  });
  Synth.OnBanksChanged = [&] {
    if (work) {
      work->LeaveWith(Engine);
      work->LeaveWith(Engine);
    }
  };
  Engine.Banks.InstallBank(MakeTestBank());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(lockFree);
  EXPECT_EQ(Engine.LeftBanksChangedWork(), 0);
  {
    TAudioLockGuard lock;
    Engine.StopVoices();
  }
  EXPECT_EQ(Engine.LeftBanksChangedWork(), 1);
  EXPECT_EQ(runs, 1);
  work.reset();
  EXPECT_EQ(Engine.LeftBanksChangedWork(), 0);
  Engine.Banks.Clear();
  EXPECT_EQ(runs, 1);

  // An engine's end empties its registry: what was left with it runs then,
  // and the work no longer names it.
  auto other = std::make_unique<TSamplerEngine>();
  TBanksChangedWork left([&] { ++runs; });
  left.LeaveWith(*other);
  other.reset();
  EXPECT_EQ(runs, 2);
  left.Withdraw();
}
