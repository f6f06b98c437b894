#include "engine/AudioLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

}  // namespace
