#include "engine/AudioLock.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/RealTime.h"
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

std::atomic<int> g_wakes{0};
void CountWake() { g_wakes.fetch_add(1); }

struct TWakeCounter {
  TWakeCounter() {
    g_wakes = 0;
    SetPostToGuiWakeup(CountWake);
  }
  ~TWakeCounter() { SetPostToGuiWakeup(nullptr); }
};

TEST_F(PostToGuiTest, TheHostIsWokenOnceUntilItsNextDelivery) {
  TWakeCounter wakes;
  TReceiver r;
  TGuiFlag flag;
  flag.Handler = r.Handler();
  ASSERT_TRUE(WatchGuiFlag(&flag));
  for (int i = 1; i <= 3; ++i) PostToGui(r.Handler(), i, nullptr, 0, 0);
  RaiseGuiFlag(flag);
  EXPECT_EQ(g_wakes.load(), 1);
  EXPECT_EQ(DeliverPostsToGui(), 4);
  PostToGui(r.Handler(), 4, nullptr, 0, 0);
  EXPECT_EQ(g_wakes.load(), 2);
  // A post made while the delivery runs wakes the host again.
  struct TRepost {
    int Seen = 0;
    void OnPost(const TPostBackRecord*) {
      if (++Seen == 1) PostToGui(MakePostHandler<TRepost, &TRepost::OnPost>(this), 5, nullptr, 0, 0);
    }
  } repost;
  PostToGui(MakePostHandler<TRepost, &TRepost::OnPost>(&repost), 5, nullptr, 0, 0);
  EXPECT_EQ(g_wakes.load(), 2);
  EXPECT_EQ(DeliverPostsToGui(), 3);  // r's 4, repost's first, and the one it made
  EXPECT_EQ(repost.Seen, 2);
  EXPECT_EQ(g_wakes.load(), 3);
  UnwatchGuiFlag(&flag);
}

TEST_F(PostToGuiTest, PostsFromManyThreadsAreNeverLeftWithoutAWakeUp) {
  TWakeCounter wakes;
  const uint64_t droppedBefore = DroppedPostCount();
  constexpr int kThreads = 4, kEach = 20000;
  std::atomic<int> got{0};
  struct TCount {
    std::atomic<int>* Got;
    void OnPost(const TPostBackRecord*) { Got->fetch_add(1); }
  } count{&got};
  std::atomic<bool> done{false};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        while (PendingPostCount() > kPostQueueCapacity / 2) std::this_thread::yield();
        PostToGui(MakePostHandler<TCount, &TCount::OnPost>(&count), i, nullptr, 0, 0);
      }
    });
  // The host delivers only when woken, as the event loop does.
  std::thread gui([&] {
    int seen = 0;
    while (!done.load()) {
      if (g_wakes.load() != seen) {
        seen = g_wakes.load();
        DeliverPostsToGui();
      } else {
        std::this_thread::yield();
      }
    }
  });
  for (std::thread& p : producers) p.join();
  const bool all = WaitFor([&] { return got.load() == kThreads * kEach; });
  done = true;
  gui.join();
  EXPECT_TRUE(all) << got.load() << " of " << kThreads * kEach << " delivered";
  EXPECT_EQ(DroppedPostCount(), droppedBefore);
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

// Holds the audio lock on a thread of its own, as an audio-side thread (the
// timer's tick) or as the GUI does, until told to let go.
class THolder {
 public:
  explicit THolder(bool realTime) {
    Thread_ = std::thread([this, realTime] {
      if (realTime) {
        TRealTimeScope scope("test tick");
        if (!TryEnterAudioLock()) return;
        Hold();
      } else {
        EnterAudioLock();
        Hold();
      }
    });
    EXPECT_TRUE(WaitFor([this] { return Held_.load(); }));
  }
  ~THolder() {
    Release();
    Thread_.join();
  }
  void Release() { Release_ = true; }

 private:
  void Hold() {
    Held_ = true;
    while (!Release_) std::this_thread::yield();
    LeaveAudioLock();
  }
  std::atomic<bool> Held_{false}, Release_{false};
  std::thread Thread_;
};

// The callback's entry waits out a short hold of an audio-side thread and
// gets the lock once it ends.
TEST(AudioLockTest, BriefEntryWaitsOutAShortRealTimeHold) {
  const TBriefWait wait(60'000'000'000);  // far longer than the test: the hold ends first
  ResetBriefAudioLockFigures();
  THolder holder(true);
  std::atomic<int> got{-1};
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const bool entered = TryEnterAudioLockBriefly();
    if (entered) LeaveAudioLock();
    got = entered ? 1 : 0;
  });
  ASSERT_TRUE(WaitFor([] { return BriefAudioLockFigures().Waits == 1; }));
  EXPECT_EQ(got.load(), -1);  // still waiting while the hold lasts
  holder.Release();
  audio.join();
  EXPECT_EQ(got.load(), 1);
  const TBriefAudioLockFigures f = BriefAudioLockFigures();
  EXPECT_EQ(f.Won, 1u);
  EXPECT_GT(f.LongestNs, 0);
  EXPECT_EQ(f.BusyBehindRealTime + f.BusyBehindOther, 0u);
}

// The GUI's hold is never waited for, however young, nor an audio-side hold
// that has lasted the wait: the entry gives up at once and says what kind of
// thread held the lock.
TEST(AudioLockTest, BriefEntryGivesUpAtOnceBehindTheGuiOrALongHold) {
  struct TCase {
    const char* Name;
    bool RealTimeHolder;
    int64_t WaitNs;
  };
  const TCase cases[] = {
      {"GUI holder, a wait longer than the test", false, 60'000'000'000},
      {"GUI holder, a wait the hold has outlasted", false, 1},
      {"audio-side holder, a wait the hold has outlasted", true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBriefWait wait(c.WaitNs);
    ResetBriefAudioLockFigures();
    THolder holder(c.RealTimeHolder);
    std::thread audio([] {
      ZARVO_REALTIME_SCOPE();
      EXPECT_FALSE(TryEnterAudioLockBriefly());
    });
    audio.join();
    const TBriefAudioLockFigures f = BriefAudioLockFigures();
    EXPECT_EQ(f.Waits, 0u);
    EXPECT_EQ(f.BusyBehindRealTime, c.RealTimeHolder ? 1u : 0u);
    EXPECT_EQ(f.BusyBehindOther, c.RealTimeHolder ? 0u : 1u);
  }
}

// Each thread counts its own holds, an audio-side thread none: from the first
// entry to the last leave, re-entries and try-entries alike, each as long as it lasted.
TEST(AudioLockTest, EachThreadCountsItsOwnHoldsAndAnAudioSideThreadNone) {
  InitAudioLocks();
  ResetThisThreadAudioLockHolds();
  {
    TAudioLockGuard outer;
    TAudioLockGuard inner;
  }
  ASSERT_TRUE(TryEnterAudioLock());
  LeaveAudioLock();
  TAudioLockHolds mine = ThisThreadAudioLockHolds();
  EXPECT_EQ(mine.Holds, 2u);
  EXPECT_GT(mine.LongestNs, 0);
  EXPECT_GE(mine.TotalNs, mine.LongestNs);
  std::thread([] {
    TAudioLockGuard hold;  // another thread's hold is its own
  }).join();
  std::thread([] {
    TRealTimeScope scope("test tick");
    ASSERT_TRUE(TryEnterAudioLock());
    LeaveAudioLock();
    EXPECT_EQ(ThisThreadAudioLockHolds().Holds, 0u);
  }).join();
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, mine.Holds);
  ResetThisThreadAudioLockHolds();
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, 0u);
}

// What a holder leaves runs under the lock at the next first entry, before
// the entrant's own work and on its thread: the audio callback's try-entry,
// another thread's entry or the holder's own next one; never at a re-entry.
TEST(AudioLockTest, WorkLeftForTheNextHolderRunsFirstAtItsEntry) {
  // Kept in place: the callback's thread must not allocate.
  struct TLog {
    std::array<char, 4> Steps{};
    int Count = 0;
    std::thread::id Thread;
    std::string Text() const { return std::string(Steps.data(), static_cast<size_t>(Count)); }
  };
  const auto work = [](void* o) {
    auto* log = static_cast<TLog*>(o);
    log->Steps[static_cast<size_t>(log->Count++)] = 'L';
    log->Thread = std::this_thread::get_id();
  };
  struct TCase {
    const char* Name;
    bool OtherThread, Try;
  };
  const TCase cases[] = {{"audio callback's try-entry", true, true},
                         {"another thread's entry", true, false},
                         {"the holder's own next entry", false, false}};
  InitAudioLocks();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLog log;
    {
      TAudioLockGuard hold;
      LeaveForNextAudioLockHolder(work, &log);
      TAudioLockGuard reentry;
    }
    EXPECT_EQ(log.Count, 0);
    EXPECT_EQ(LeftAudioLockWorkCount(), 1);
    std::thread::id entrant;
    const auto enter = [&] {
      if (c.Try) {
        ZARVO_REALTIME_SCOPE();
        ASSERT_TRUE(TryEnterAudioLock());
      } else {
        EnterAudioLock();
      }
      log.Steps[static_cast<size_t>(log.Count++)] = 'O';
      entrant = std::this_thread::get_id();
      LeaveAudioLock();
    };
    if (c.OtherThread)
      std::thread(enter).join();
    else
      enter();
    EXPECT_EQ(log.Text(), "LO");
    EXPECT_EQ(log.Thread, entrant);
    EXPECT_EQ(LeftAudioLockWorkCount(), 0);
  }
}

// While lent work is out only the entry that settles it runs what was left,
// after it; with every slot taken, what was left and the new work run at once, in order.
TEST(AudioLockTest, WorkLeftWaitsForLentWorkAndRunsInOrderWhenTheSlotsAreFull) {
  InitAudioLocks();
  std::vector<int> order;
  int settled = 0;
  const auto note = [](void* o) { static_cast<std::vector<int>*>(o)->push_back(0); };
  {
    TAudioLockGuard hold;
    SetAudioLockSettle([](void* o) { ++*static_cast<int*>(o); }, &settled);
    LeaveForNextAudioLockHolder(note, &order);
  }
  std::thread([] {
    ZARVO_REALTIME_SCOPE();
    ASSERT_TRUE(TryEnterAudioLock());
    LeaveAudioLock();
  }).join();
  {
    TAudioLockGuard ownerAgain;  // the lender itself does not settle its own work
  }
  EXPECT_TRUE(order.empty());
  std::thread([] { TAudioLockGuard settles; }).join();
  EXPECT_EQ(settled, 1);
  EXPECT_EQ(order, std::vector<int>{0});

  order.clear();
  static std::vector<int>* s_order = nullptr;
  s_order = &order;
  {
    TAudioLockGuard hold;
    for (int i = 0; i <= kLeftWorkCapacity; ++i)
      LeaveForNextAudioLockHolder([](void* o) { s_order->push_back(static_cast<int>(reinterpret_cast<intptr_t>(o))); },
                                  reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    std::vector<int> all(kLeftWorkCapacity + 1);
    for (int i = 0; i <= kLeftWorkCapacity; ++i) all[static_cast<size_t>(i)] = i;
    EXPECT_EQ(order, all);
    EXPECT_EQ(LeftAudioLockWorkCount(), 0);
  }
}

}  // namespace
