// The real-time marker, the lock assertion, and race harnesses for the
// engine's threads. The harnesses assert behaviour in every build; under
// scripts/tsan they also prove the absence of the races they stage.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "base/RealTimeLockWait.h"
#include "base/UiServices.h"
#include "engine/AsioDriver.h"
#include "engine/AudioLock.h"
#include "engine/CallbackLists.h"
#include "engine/EngineClient.h"
#include "engine/MidiInputQueue.h"

namespace {

// ---- the marker ------------------------------------------------------------------

TEST(RealTimeMarker, FlagsTheScopeAndNests) {
  EXPECT_FALSE(IsRealTimeThread());
  {
    ZARVO_REALTIME_SCOPE();
    EXPECT_TRUE(IsRealTimeThread());
    {
      TRealTimeAllocationPermit permit;  // starting a thread allocates
      // The permit lifts the marker itself until its block ends, so the check after the block sees
      // it again.
      EXPECT_FALSE(IsRealTimeThread());
      std::thread other([] { EXPECT_FALSE(IsRealTimeThread()); });  // per thread
      other.join();
    }
    EXPECT_TRUE(IsRealTimeThread());
    {
      TRealTimeScope inner("inner entry");
      EXPECT_STREQ(RealTimeRoutine(), "inner entry");
    }
    // The inner scope has ended: the outer entry's name is back, neither null nor the inner one.
    EXPECT_NE(RealTimeRoutine(), nullptr);
    EXPECT_STRNE(RealTimeRoutine(), "inner entry");
  }
  EXPECT_FALSE(IsRealTimeThread());
}

// A function of its own, because the death test looks for its name in the abort message. The
// vector's storage is a heap allocation inside the marked scope.
void AllocateInsideMarkedEntry() {
  ZARVO_REALTIME_SCOPE();
  auto p = std::make_unique<std::vector<int>>(100);
  (void)p;
}

TEST(RealTimeMarkerDeathTest, AllocationInsideAnEntryAbortsWithItsName) {
  if (!RealTimeChecksEnabled()) GTEST_SKIP() << "checks are off in this build";
  // In this style the child process runs the test program anew instead of going on from a fork,
  // which matters in a program that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(AllocateInsideMarkedEntry(), "real-time violation.*AllocateInsideMarkedEntry");
  // Outside a scope allocation is counted and allowed.
  const uint64_t before = ThreadAllocationCount();
  auto p = std::make_unique<int>(3);
  // Nothing else may allocate on this thread between the two counts; make_unique<int> makes
  // exactly one allocation.
  EXPECT_EQ(ThreadAllocationCount(), before + 1);
}

// Nobody holds the lock here, so it would be free to take: the abort comes from entering by a call
// that could wait, not from an actual wait.
void EnterTheAudioLockInsideMarkedEntry() {
  ZARVO_REALTIME_SCOPE();
  TAudioLockGuard lock;
}

void EnterTheNotifyLockInsideMarkedEntry() {
  ZARVO_REALTIME_SCOPE();
  EnterPluginNotifyLock();
  LeavePluginNotifyLock();
}

TEST(RealTimeMarkerDeathTest, LockWaitInsideAnEntryAbortsWithItsName) {
  if (!RealTimeChecksEnabled()) GTEST_SKIP() << "checks are off in this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(EnterTheAudioLockInsideMarkedEntry(),
               "real-time violation: waiting for the audio lock inside .*EnterTheAudioLockInsideMarkedEntry");
  EXPECT_DEATH(EnterTheNotifyLockInsideMarkedEntry(), "real-time violation: waiting for the plug-in notify lock");
}

// The entries that cannot wait, or may: each passes inside a marked scope.
TEST(RealTimeMarker, LockEntriesThatNeverWaitOrArePermittedPass) {
  const struct {
    const char* Name;
    void (*Enter)();
  } kCases[] = {
      {"try-lock, then re-entry by the holder", [] {
         // The try-lock gives up instead of waiting, and the holder's second entry cannot block on
         // itself. Two entries need two leaves, or the check after the case finds the lock still
         // held.
         ASSERT_TRUE(TryEnterAudioLock());
         EnterAudioLock();
         LeaveAudioLock();
         LeaveAudioLock();
       }},
      {"lock-wait permit", [] {
         TRealTimeLockWaitPermit permit;
         TAudioLockGuard lock;
       }},
      {"foreign-code permit", [] {
         TRealTimeAllocationPermit permit;
         TAudioLockGuard lock;
       }},
  };
  // The program makes the locks at start-up; this test may run first in its program.
  InitAudioLocks();
  for (const auto& c : kCases) {
    // Marked anew for each case, and the marker ends with the loop's body, so a case cannot affect
    // the next one's marking.
    ZARVO_REALTIME_SCOPE();
    c.Enter();
    EXPECT_FALSE(AudioLockHeldByThisThread()) << c.Name;
  }
  // Allocations stay checked under the lock-wait permit.
  if (RealTimeChecksEnabled()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(([] {
                   ZARVO_REALTIME_SCOPE();
                   TRealTimeLockWaitPermit permit;
                   auto p = std::make_unique<std::vector<int>>(10);
                   (void)p;
                 }()),
                 "real-time violation: heap allocation");
  }
}

// Relies on its caller for the lock. The macro reports the name of the function it stands in,
// which the death test below expects in the message.
void RoutineThatNeedsTheLock() { ZARVO_ASSERT_AUDIO_LOCK_HELD(); }

// ---- the device thread's scheduling ------------------------------------------------

struct TSchedule {
  // Both stay at -1 when the system call fails, which no real policy or priority matches.
  int Policy = -1, Priority = -1;
};
TSchedule ThisThreadsSchedule() {
  TSchedule s;
  sched_param p{};
  if (pthread_getschedparam(pthread_self(), &s.Policy, &p) == 0) s.Priority = p.sched_priority;
  return s;
}

// True when a thread of this process may run real-time at all (its own
// lowest real-time priority).
bool SystemAllowsRealTime() {
  // Tried on a short-lived thread, so the test's own thread keeps its scheduling. The join comes
  // before the result is read.
  bool allowed = false;
  std::thread([&] {
    sched_param p{};
    p.sched_priority = sched_get_priority_min(SCHED_FIFO);
    allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
  }).join();
  return allowed;
}

TEST(DeviceThreadPriority, AThreadAsksOnceAndSaysWhatItGot) {
  const bool allowed = SystemAllowsRealTime();
  bool first = false, second = false;
  TSchedule after, again;
  // The request changes the calling thread's scheduling, so it is made on a thread that ends with
  // the test. The second call must give the same answer and leave policy and priority as they
  // were.
  std::thread([&] {
    first = RaiseDeviceThreadPriority();
    after = ThisThreadsSchedule();
    second = RaiseDeviceThreadPriority();
    again = ThisThreadsSchedule();
  }).join();
  EXPECT_EQ(first, allowed) << "raised wherever the system lets a thread run real-time";
  // Holds in both directions: true needs SCHED_FIFO afterwards, and false needs any other policy.
  EXPECT_EQ(first, after.Policy == SCHED_FIFO) << "the answer says how the thread runs";
  if (first) {
    // The system may cap what a thread can have, so a priority from 1 up to the wanted one passes.
    EXPECT_GE(after.Priority, 1);
    EXPECT_LE(after.Priority, kDeviceThreadPriority);
  }
  EXPECT_EQ(second, first);
  EXPECT_EQ(again.Policy, after.Policy);
  EXPECT_EQ(again.Priority, after.Priority);
}

TEST(DeviceThreadPriority, AThreadRealTimeAlreadyKeepsItsOwnPriority) {
  bool made = false, raised = false;
  TSchedule after;
  std::thread([&] {
    sched_param p{};
    p.sched_priority = 5;
    made = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    // Only leaves the thread's function. GTEST_SKIP has to run in the test body, so the outcome is
    // carried out in made and looked at after the join.
    if (!made) return;
    raised = RaiseDeviceThreadPriority();
    after = ThisThreadsSchedule();
  }).join();
  if (!made) GTEST_SKIP() << "this system lets no thread run real-time";
  EXPECT_TRUE(raised);
  EXPECT_EQ(after.Policy, SCHED_FIFO);
  EXPECT_EQ(after.Priority, 5) << "a JACK client's thread keeps the priority JACK gave it";
}

TEST(AudioLockAssertDeathTest, RoutineRelyingOnTheLockAbortsWithoutIt) {
  if (!RealTimeChecksEnabled()) GTEST_SKIP() << "checks are off in this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Comes before the guard below, while the lock is not held. The same routine must then return
  // normally once the guard has it.
  EXPECT_DEATH(RoutineThatNeedsTheLock(), "audio lock not held in .*RoutineThatNeedsTheLock");
  TAudioLockGuard lock;
  RoutineThatNeedsTheLock();
}

TEST(AudioLockAssert, HeldIsPerThreadAndCountsDepth) {
  EXPECT_FALSE(AudioLockHeldByThisThread());
  EnterAudioLock();
  // The depth is now 2; one leave brings it to 1, so the lock must still count as held.
  ASSERT_TRUE(TryEnterAudioLock());  // recursive
  LeaveAudioLock();
  EXPECT_TRUE(AudioLockHeldByThisThread());
  std::thread other([] {
    EXPECT_FALSE(AudioLockHeldByThisThread());
    // The first thread still holds the lock, so the try fails, and the check after it makes sure
    // that a failed try does not count as holding.
    EXPECT_FALSE(TryEnterAudioLock());
    EXPECT_FALSE(AudioLockHeldByThisThread());
  });
  // Joined before the last leave; otherwise the other thread could find the lock free and its try
  // would succeed.
  other.join();
  LeaveAudioLock();
  EXPECT_FALSE(AudioLockHeldByThisThread());
}

// ---- dispatch values travel with the call ---------------------------------------

// Two MIDI input ports: while one delivery holds the lock, the other finds it
// busy. The walk that holds the lock must keep handing on its own record.
TEST(DispatchRace, BusyDispatchDoesNotChangeTheRunningWalksValue) {
  TSPMidiDestinations list;
  struct TCtx {
    std::atomic<int> Phase{0};
    void* SecondSaw = nullptr;
  } ctx;
  int recordA = 1, recordB = 2;
  // The first callback stops the walk halfway: it sets Phase to 1 and spins until the other port
  // has tried to deliver. The second callback then notes which value it is handed. If the list
  // kept the value in a shared member, the refused call could have replaced recordA with recordB
  // by then.
  list.Add(1, [](void* arg) {
    auto* c = static_cast<TCtx*>(static_cast<TSPCallbackArg*>(arg)->Context);
    c->Phase = 1;
    while (c->Phase != 2) std::this_thread::yield();  // the other port delivers now
  }, &ctx);
  list.Add(1, [](void* arg) {
    auto* a = static_cast<TSPCallbackArg*>(arg);
    static_cast<TCtx*>(a->Context)->SecondSaw = a->Value;
  }, &ctx);
  std::thread portB([&] {
    while (ctx.Phase != 1) std::this_thread::yield();
    // Must return at once. If it waited for the walk to finish, both threads would hang, as the
    // walk goes on only when Phase becomes 2.
    EXPECT_FALSE(list.DispatchValue(&recordB));  // busy: not delivered
    ctx.Phase = 2;
  });
  EXPECT_TRUE(list.DispatchValue(&recordA));
  portB.join();
  EXPECT_EQ(ctx.SecondSaw, &recordA);
  EXPECT_EQ(list.BusyCount.load(), 1u);
}

// ---- the post queue ------------------------------------------------------------

struct TCounter {
  std::atomic<int> Got{0};
  // Last and InOrder are plain because OnPost runs on the one thread that delivers. Starting at -1
  // lets message 0 count as rising.
  int Last = -1;
  bool InOrder = true;
  void OnPost(const TPostBackRecord* r) {
    ++Got;
    // Ids must rise strictly, though a dropped post may leave a gap. CancelWhileProducing posts
    // the same id throughout and so does not look at InOrder.
    if (r->MessageId <= Last) InOrder = false;
    Last = r->MessageId;
  }
  TPostHandler Handler() { return MakePostHandler<TCounter, &TCounter::OnPost>(this); }
};

// Producers on several threads, the GUI thread delivering: every post is
// delivered once, in each producer's order, or dropped and counted.
TEST(PostQueueRace, ManyProducersLoseNothingUncounted) {
  // Starts from a new queue, so posts left by an earlier test cannot reach these counters.
  FreePostToGui();
  InitPostToGui();
  constexpr int kThreads = 4, kPosts = 20000;
  TCounter kept[kThreads];
  // Compared as a difference below, so drops from earlier tests do not matter.
  const uint64_t droppedBefore = DroppedPostCount();
  std::atomic<int> done{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      ZARVO_REALTIME_SCOPE();  // posting neither allocates nor waits
      for (int i = 0; i < kPosts; ++i) PostToGui(kept[t].Handler(), i, nullptr, 0, 0);
      ++done;
    });
  while (done < kThreads) DeliverPostsToGui();
  for (auto& p : producers) p.join();
  // The producers may have posted after the loop's last delivery; this empties the queue before
  // counting.
  DeliverPostsToGui();
  uint64_t got = 0;
  for (auto& k : kept) {
    got += static_cast<uint64_t>(k.Got.load());
    EXPECT_TRUE(k.InOrder);
  }
  // Delivered and dropped posts together must make 4 x 20000 = 80000.
  EXPECT_EQ(got + (DroppedPostCount() - droppedBefore), static_cast<uint64_t>(kThreads) * kPosts);
  EXPECT_EQ(PendingPostCount(), 0);
}

// A cancel while the producer keeps posting: nothing posted before the cancel
// began is delivered afterwards.
TEST(PostQueueRace, CancelWhileProducing) {
  FreePostToGui();
  InitPostToGui();
  for (int round = 0; round < 20; ++round) {
    TCounter target;
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread producer([&] {
      ZARVO_REALTIME_SCOPE();
      while (!stop) {
        PostToGui(target.Handler(), 1, nullptr, 0, 0);
        // Counted after the post, so all posts counted when before is read are already made when
        // the cancel begins. One still uncounted only makes the limit below looser.
        posted.fetch_add(1);
      }
    });
    while (posted < 200) std::this_thread::yield();
    const int before = posted.load();
    CancelPostsOf(target.Handler());
    stop = true;
    producer.join();
    DeliverPostsToGui();
    // With before = 200 and 230 posts at the end, at most 30 may arrive. Nothing was delivered
    // earlier, because this thread does all the delivering.
    EXPECT_LE(target.Got.load(), posted.load() - before);
  }
}

TEST(GuiFlag, RaisedOnAnyThreadRunsOnceOnThePump) {
  FreePostToGui();
  InitPostToGui();
  TGuiFlag flag;
  TCounter counter;
  flag.Handler = counter.Handler();
  ASSERT_TRUE(WatchGuiFlag(&flag));
  std::thread t([&] {
    ZARVO_REALTIME_SCOPE();
    RaiseGuiFlag(flag);
    RaiseGuiFlag(flag);
  });
  t.join();
  // Raising does not run the handler on the raising thread; it waits for the next delivery, where
  // the two raises count as one.
  EXPECT_EQ(counter.Got.load(), 0);
  EXPECT_EQ(DeliverPostsToGui(), 1);
  EXPECT_EQ(counter.Got.load(), 1);
  EXPECT_EQ(DeliverPostsToGui(), 0);
  RaiseGuiFlag(flag);
  // Raised but unwatched before the delivery, so the handler does not run again. The watch was
  // given the flag's address, so it must end before the flag goes out of scope.
  UnwatchGuiFlag(&flag);
  DeliverPostsToGui();
  EXPECT_EQ(counter.Got.load(), 1);
}

// ---- ASIO input pairs ------------------------------------------------------------

// The JACK thread walks the input pairs while the GUI rebuilds them.
TEST(AsioRace, InputPairsRebuiltWhileTheBufferSwitchRuns) {
  InitRateContexts();
  TSPASIODriver d(nullptr);
  // The 64 frames match the buffers handed to BufferSwitch, and the four inputs make the two
  // stereo pairs expected at the end.
  d.SetHostForTest(64, 48000, 4, 2);
  std::atomic<uint64_t> blocks{0};
  d.OnInput = [&](void*) { blocks.fetch_add(1, std::memory_order_relaxed); };
  d.OnOutput = [](void*) {};
  d.SetInputActive(true);
  std::vector<float> a(64, 0.1f), b(64, 0.2f), c(64, 0.3f), e(64, 0.4f);
  const float* ins[4] = {a.data(), b.data(), c.data(), e.data()};
  std::atomic<bool> stop{false};
  std::thread jack([&] {
    while (!stop) d.BufferSwitch(ins, nullptr, 64);
  });
  // Each round replaces the pairs and attaches again while the other thread keeps calling
  // BufferSwitch, so a walk can meet a rebuild at any point.
  for (int i = 0; i < 300; ++i) {
    d.RebuildInputPairs();
    d.AttachDevices();
  }
  while (blocks < 20 && d.InputDropouts < 1000000) std::this_thread::yield();
  // The wait above ends at 20 blocks or at a million dropouts, so a driver that counts dropouts
  // but delivers nothing fails the check below instead of hanging.
  stop = true;
  jack.join();
  EXPECT_GT(blocks.load(), 0u);
  // Read after the join, when no other thread walks the pairs.
  EXPECT_EQ(d.InputPairs.size(), 2u);
}

}  // namespace
