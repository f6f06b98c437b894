// Projects and the project list: engine creation order, ownership, history.
#include <gtest/gtest.h>

#include <filesystem>

#include "../sequencer/SeqTestSupport.h"
#include "app/Project.h"
#include "app/ProjectList.h"

namespace {
std::vector<std::string> g_events;

class TOrderSynth : public TRecordingSynth {
 public:
  TOrderSynth() { g_events.push_back("synth"); }
  ~TOrderSynth() override { g_events.push_back("~synth"); }
  void SetSequencer(TSequencer* s) override {
    g_events.push_back(s && s == CurrentSequencer ? "link sequencer" : "link ?");
  }
  void Init() override { g_events.push_back("init"); }
};
class TOrderSampler : public TSamplerEngineLink {
 public:
  TOrderSampler() { g_events.push_back("sampler"); }
  ~TOrderSampler() override { g_events.push_back("~sampler"); }
  void SetSynth(TSynthRackLink* s) override { g_events.push_back(s ? "sampler synth" : "sampler ?"); }
};

class ProjectTest : public ::testing::Test {
 protected:
  ScopedHeadlessUi ui;
  void SetUp() override {
    g_events.clear();
    ProjectFactories().CreateSynth = [] { return std::make_unique<TOrderSynth>(); };
    ProjectFactories().CreateSampler = [] { return std::make_unique<TOrderSampler>(); };
  }
  void TearDown() override { ProjectFactories() = {}; }
};
}  // namespace

TEST_F(ProjectTest, CreatesEnginesInOrderAndLinksThem) {
  {
    TDeltaProject p(nullptr);
    ASSERT_NE(p.Sequencer(), nullptr);
    EXPECT_EQ(CurrentSequencer, p.Sequencer());
    EXPECT_EQ(p.Sequencer()->Synth, p.Synth());
    EXPECT_EQ(p.Sequencer()->SamplerEngine, p.SamplerEngine());
    EXPECT_EQ(g_events, (std::vector<std::string>{"synth", "sampler", "link sequencer", "sampler synth", "init"}));
    g_events.clear();
  }
  EXPECT_EQ(g_events, (std::vector<std::string>{"~synth", "~sampler"}));
  EXPECT_EQ(CurrentSequencer, nullptr);
}

TEST_F(ProjectTest, DestructorFreesItsOwnSequencerNotTheCurrentOne) {
  auto first = std::make_unique<TDeltaProject>(nullptr);
  auto second = std::make_unique<TDeltaProject>(nullptr);
  TSequencer* current = CurrentSequencer;
  ASSERT_EQ(current, second->Sequencer());
  first.reset();
  EXPECT_EQ(CurrentSequencer, current);
  // The second project's song is still whole and plays.
  second->Sequencer()->TrackMaster->InsertTrackAt(second->Sequencer()->TrackMaster.get());
  EXPECT_EQ(second->Sequencer()->Tracks->Count(), 1);
  second.reset();
  EXPECT_EQ(CurrentSequencer, nullptr);
}

TEST_F(ProjectTest, ListRenumbersAndReportsPlaying) {
  TProjectList list;
  EXPECT_FALSE(list.Playing());
  list.Renumber();
  EXPECT_EQ(list.CurrentIndex, -1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.NewDeltaProject());
  list.CurrentIndex = 7;
  list.Renumber();
  EXPECT_EQ(list.CurrentIndex, 2);
  list.CurrentIndex = -1;
  list.Renumber();
  EXPECT_EQ(list.CurrentIndex, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Get(i)->ProjectHandle, i);
  EXPECT_FALSE(list.Playing());
  list.BroadcastCommand(1526);
  list.Get(0)->Close();
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(ProjectTest, SavingAddsUntitledSongsToTheHistory) {
  auto path = std::filesystem::temp_directory_path() / "zarvo_song_history_test.env";
  std::filesystem::remove(path);
  {
    TProjectList list(path.string());
    ASSERT_TRUE(list.NewDeltaProject());
    auto* p = static_cast<TDeltaProject*>(list.Get(0));
    TSequencer& s = *p->Sequencer();
    s.SaveHandler = [&](bool) {
      s.FileName = "/songs/new.cmc";
      s.Untitled = 0;
      return true;
    };
    ASSERT_TRUE(p->Save());
    ASSERT_EQ(SongHistory->Items.size(), 1u);
    EXPECT_EQ(SongHistory->Items[0], "/songs/new.cmc");
    ASSERT_TRUE(p->Save());  // has a file now: history untouched
    EXPECT_EQ(SongHistory->Items.size(), 1u);
  }
  TSongHistory h;
  ASSERT_TRUE(h.LoadFromFile(path.string()));
  EXPECT_EQ(h.Items, (std::vector<std::string>{"/songs/new.cmc"}));
  std::filesystem::remove(path);
}

TEST(SongHistory, KeepsTwentyThreeNewestWithoutDuplicates) {
  TSongHistory h;
  for (int i = 0; i < 23; ++i) h.Add("f" + std::to_string(i));
  h.Add("new");
  ASSERT_EQ(h.Items.size(), 23u);
  EXPECT_EQ(h.Items.front(), "new");
  EXPECT_EQ(h.Items.back(), "f1");
  h.Add("f10");
  EXPECT_EQ(h.Items.front(), "f10");
  EXPECT_EQ(std::count(h.Items.begin(), h.Items.end(), "f10"), 1);
}
