#include "engine/AudioLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/WaitFor.h"

namespace {

struct TReceiver {
  std::vector<int> Got;
  std::thread::id Thread;
  void OnPost(const TPostBackRecord* r) {
    Got.push_back(r->MessageId);
    Thread = std::this_thread::get_id();
  }
  TPostHandler Handler() { return MakePostHandler<TReceiver, &TReceiver::OnPost>(this); }
};

class PostToGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreePostToGui();
    InitPostToGui();
  }
  void TearDown() override {
    FreePostToGui();
    InitPostToGui();
  }
};

TEST_F(PostToGuiTest, PostFromWorkerRunsOnDeliveringThread) {
  TReceiver r;
  std::thread worker([&] { PostToGui(r.Handler(), 7, nullptr, 1.0f, 2.0f); });
  worker.join();
  EXPECT_TRUE(r.Got.empty());
  EXPECT_EQ(DeliverPostsToGui(), 1);
  ASSERT_EQ(r.Got.size(), 1u);
  EXPECT_EQ(r.Got[0], 7);
  EXPECT_EQ(r.Thread, std::this_thread::get_id());
}

TEST_F(PostToGuiTest, CancelDropsOnlyThatSendersPosts) {
  TReceiver a, b;
  PostToGui(a.Handler(), 1, nullptr, 0, 0);
  PostToGui(b.Handler(), 2, nullptr, 0, 0);
  PostToGui(a.Handler(), 3, nullptr, 0, 0);
  CancelPostsOf(a.Handler());
  DeliverPostsToGui();
  EXPECT_TRUE(a.Got.empty());
  EXPECT_EQ(b.Got, std::vector<int>{2});
}

TEST_F(PostToGuiTest, PostsAfterFreeAreDropped) {
  TReceiver r;
  FreePostToGui();
  PostToGui(r.Handler(), 1, nullptr, 0, 0);
  InitPostToGui();
  EXPECT_EQ(DeliverPostsToGui(), 0);
  EXPECT_TRUE(r.Got.empty());
}

TEST_F(PostToGuiTest, FullQueueDropsAndCounts) {
  TReceiver r;
  uint64_t before = DroppedPostCount();
  for (int i = 0; i < kPostQueueCapacity + 5; ++i) PostToGui(r.Handler(), i, nullptr, 0, 0);
  EXPECT_EQ(DroppedPostCount() - before, 5u);
  EXPECT_EQ(DeliverPostsToGui(), kPostQueueCapacity);
  EXPECT_EQ(r.Got.back(), kPostQueueCapacity - 1);
}

TEST(AudioLockTest, EnterBeforeInitCreatesLockAndInitKeepsIt) {
  FreeAudioLocks();
  EnterAudioLock();  // created on the spot
  EXPECT_TRUE(AudioLocksExist());
  InitAudioLocks();  // must not replace the held lock
  std::thread other([] { EXPECT_FALSE(TryEnterAudioLock()); });
  other.join();
  LeaveAudioLock();
  std::thread again([] {
    EXPECT_TRUE(TryEnterAudioLock());
    LeaveAudioLock();
  });
  again.join();
}

// The brief wait for the length of one test.
class TBriefWait {
 public:
  explicit TBriefWait(int64_t ns) : Saved_(SetBriefAudioLockWait(ns)) {}
  ~TBriefWait() { SetBriefAudioLockWait(Saved_); }

 private:
  int64_t Saved_;
};

// The callback's entry waits out a short hold and gets the lock once it ends.
TEST(AudioLockTest, BriefEntryWaitsOutAShortHold) {
  const TBriefWait wait(60'000'000'000);  // far longer than the test: the hold ends first
  ResetBriefAudioLockFigures();
  EnterAudioLock();
  std::atomic<int> got{-1};
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const bool entered = TryEnterAudioLockBriefly();
    if (entered) LeaveAudioLock();
    got = entered ? 1 : 0;
  });
  ASSERT_TRUE(WaitFor([] { return BriefAudioLockFigures().Waits == 1; }));
  EXPECT_EQ(got.load(), -1);  // still waiting while the hold lasts
  LeaveAudioLock();
  audio.join();
  EXPECT_EQ(got.load(), 1);
  const TBriefAudioLockFigures f = BriefAudioLockFigures();
  EXPECT_EQ(f.Won, 1u);
  EXPECT_GT(f.LongestNs, 0);
  EXPECT_EQ(f.BusyBehindRealTime + f.BusyBehindOther, 0u);
}

// A hold that has lasted the wait is not waited for: the entry gives up at
// once and says what kind of thread held the lock.
TEST(AudioLockTest, BriefEntryGivesUpAtOnceBehindALongHold) {
  const TBriefWait wait(1);
  for (const bool realTimeHolder : {false, true}) {
    SCOPED_TRACE(realTimeHolder ? "audio-side holder" : "GUI holder");
    ResetBriefAudioLockFigures();
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
      const auto hold = [&] {
        held = true;
        while (!release) std::this_thread::yield();
        LeaveAudioLock();
      };
      if (realTimeHolder) {
        TRealTimeScope scope("test tick");
        if (TryEnterAudioLock()) hold();
      } else {
        EnterAudioLock();
        hold();
      }
    });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    std::thread audio([] {
      ZARVO_REALTIME_SCOPE();
      EXPECT_FALSE(TryEnterAudioLockBriefly());
    });
    audio.join();
    release = true;
    holder.join();
    const TBriefAudioLockFigures f = BriefAudioLockFigures();
    EXPECT_EQ(f.Waits, 0u);
    EXPECT_EQ(f.BusyBehindRealTime, realTimeHolder ? 1u : 0u);
    EXPECT_EQ(f.BusyBehindOther, realTimeHolder ? 0u : 1u);
  }
}

}  // namespace
