/*
 * Drives the mixer's source list and the timer's list by calling DispatchValue directly, with the
 * output request built by hand instead of by a device. A source is registered with a context
 * pointer, the dispatch hands it slices to fill, and the test reads back the mixed buffer, the
 * call counts and the meters. Gain, levels and peaks are process-wide, so the fixture resets them
 * before each mixer test. Two tests add a second thread, one to hold the audio lock and one to
 * dispatch during edits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "engine/CallbackLists.h"

namespace {

// Context of one source. The list is given its address, so it has to stay in place while it is
// registered.
struct TConst {
  float Value;
  int Calls = 0;
};

// Overwrites the slice instead of adding to it. The sums expected below therefore come from the
// list's own mixing, not from the sources.
void ConstSource(void* arg) {
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* src = static_cast<TConst*>(a->Context);
  auto* slice = static_cast<TSPSliceRecord*>(a->Value);
  ++src->Calls;
  for (int32_t k = 0; k < slice->ValueCount; ++k) slice->Buffer[k] = src->Value;
}

// Reads the context alone and never the value, which is why the timer list below can be dispatched
// with nullptr.
void Counter(void* arg) { ++*static_cast<int*>(static_cast<TSPCallbackArg*>(arg)->Context); }

// An output request with its own interleaved stereo buffer. At 44100 a slice is 2 * (44100 / 1000)
// = 88 values, or 44 frames. The 9.0 prefill makes a value the mixer failed to write stand out,
// even where silence is expected. Request points into this object's Buffer, so a copy's request
// would still write to the original.
struct TMix {
  std::vector<float> Buffer;
  TSPOutputRequest Request;
  TMix(int32_t slices, int32_t rate = 44100) : Buffer(static_cast<size_t>(2 * (rate / 1000) * slices), 9.0f) {
    Request.Buffer = Buffer.data();
    Request.ValuesPerSlice = 2 * (rate / 1000);
    Request.SliceCount = slices;
  }
};

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MasterGain = 1.0f;
    OutputPeakLeft = 0.0f;
    OutputPeakRight = 0.0f;
    ResetOutputLevels();
  }
  void TearDown() override { MasterGain = 1.0f; }
  TSPAudioSources Sources;
};

TEST_F(MixerTest, SumsSourcesAppliesGainAndMeters) {
  TConst a{0.3f}, b{0.2f};
  Sources.Add(1, &ConstSource, &a);
  Sources.Add(2, &ConstSource, &b);
  // (0.3 + 0.2) x 0.5 gives the 0.25 checked in the buffer.
  MasterGain = 0.5f;
  TMix mix(2);
  ASSERT_TRUE(Sources.DispatchValue(&mix.Request));
  EXPECT_EQ(a.Calls, 2);  // once per slice
  for (float v : mix.Buffer) EXPECT_NEAR(v, 0.25f, 1e-6);
  const float expected = ToMeter(std::nearbyint(0.25 * 65536.0));
  EXPECT_EQ(OutputLevelLeft.load(), expected);
  EXPECT_EQ(OutputLevelRight.load(), expected);
  EXPECT_EQ(OutputPeakLeft.load(), expected);
  // The meter holds whole steps of 200 log10, and one step is a factor of 10^(1/200), about
  // 1.0116. A tolerance of 1.2 % thus leaves room for one step of rounding.
  EXPECT_NEAR(MeterLevelToAmplitude(OutputLevelLeft.load()), 0.25, 0.25 * 0.012);
}

// Each slice tells its source where it lies among the slices the device
// renders for one period: the request's own, from where the device says the
// request's first lies.
void PlaceSource(void* arg) {
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* slice = static_cast<TSPSliceRecord*>(a->Value);
  static_cast<std::vector<std::pair<int32_t, int32_t>>*>(a->Context)->push_back({slice->PeriodSlice, slice->PeriodSlices});
}

TEST_F(MixerTest, EachSliceHearsItsPlaceInTheDevicesPeriod) {
  using TPlaces = std::vector<std::pair<int32_t, int32_t>>;
  struct TCase {
    int32_t Slices, First, Count;
    TPlaces Heard;
  };
  // The last row starts at slice 1 and renders two, so the period must hold at least 1 + 2 = 3
  // slices and the count of 1 becomes 3.
  const TCase cases[] = {
      {1, 0, 1, {{0, 1}}},                  // a request as every device made it before
      {2, 0, 1, {{0, 2}, {1, 2}}},          // a request of a whole period
      {1, 1, 2, {{1, 2}}},                  // the second of two one-slice requests
      {2, 2, 4, {{2, 4}, {3, 4}}},          // the second of two two-slice requests
      {2, 1, 1, {{1, 3}, {2, 3}}},          // a count too small for the slices is raised
  };
  for (const TCase& c : cases) {
    TPlaces heard;
    heard.reserve(8);  // the source runs where nothing may allocate
    TSPAudioSources sources;
    sources.Add(1, &PlaceSource, &heard);
    TMix mix(c.Slices);
    mix.Request.PeriodSlice = c.First;
    mix.Request.PeriodSlices = c.Count;
    ASSERT_TRUE(sources.DispatchValue(&mix.Request));
    EXPECT_EQ(heard, c.Heard) << c.Slices << " slices from " << c.First << " of " << c.Count;
  }
}

TEST_F(MixerTest, DisabledSourceIsSkippedButKept) {
  TConst a{0.5f}, b{0.1f};
  Sources.Add(1, &ConstSource, &a);
  Sources.Add(2, &ConstSource, &b);
  // Disable takes the owner given to Add, not the id that Add returns.
  Sources.Disable(1);
  TMix mix(1);
  Sources.DispatchValue(&mix.Request);
  EXPECT_EQ(a.Calls, 0);
  EXPECT_EQ(Sources.Count(), 2);
  EXPECT_NEAR(mix.Buffer[0], 0.1f, 1e-7);
  Sources.Enable(1);
  Sources.DispatchValue(&mix.Request);
  // 0.5 + 0.1: the second dispatch starts from a clean buffer and does not add to the 0.1 left by
  // the first.
  EXPECT_NEAR(mix.Buffer[0], 0.6f, 1e-6);
}

// With no slices there is no sound to measure, so each such request halves the levels instead of
// leaving the meters standing.
TEST_F(MixerTest, ZeroSlicesHalveLevels) {
  OutputLevelLeft = 800.0f;
  OutputLevelRight = 400.0f;
  TMix mix(0);
  Sources.DispatchValue(&mix.Request);
  EXPECT_EQ(OutputLevelLeft.load(), 400.0f);
  EXPECT_EQ(OutputLevelRight.load(), 200.0f);
}

TEST_F(MixerTest, FullScaleSquareReadsPerChannelRms) {
  TConst a{1.0f};
  Sources.Add(1, &ConstSource, &a);
  TMix mix(1);
  Sources.DispatchValue(&mix.Request);
  EXPECT_EQ(OutputLevelLeft.load(), 1024.0f);  // round(200 log10(2 * 65536))
}

TEST_F(MixerTest, LevelsGoToTheMainWindowEveryFewMillisecondsOfSound) {
  // Static because the handler below is a plain function without captures; reset by hand so that a
  // repeated run starts from zero.
  static int received;
  received = 0;
  SetOutputLevelReceiver(TPostHandler{[](void*, const TPostBackRecord* r) {
                                        EXPECT_EQ(r->MessageId, kMsgOutputLevels);
                                        ++received;
                                      },
                                      nullptr});
  // Clears out posts still queued from earlier, so that the count below holds this test's posts
  // alone.
  DeliverPostsToGui();
  TConst a{0.5f};
  Sources.Add(1, &ConstSource, &a);
  TMix slice(1);  // 44 frames
  int delivered = 0;
  for (int mix = 0; mix < 24; ++mix) {
    Sources.DispatchValue(&slice.Request);
    delivered += DeliverPostsToGui();
    // The first mix posts at once, then one in every six 44-frame mixes (264 frames).
    EXPECT_EQ(received, 1 + mix / 6) << "after mix " << mix;
  }
  EXPECT_EQ(delivered, received);
  // Undelivered, a post is not repeated.
  for (int mix = 0; mix < 12; ++mix) Sources.DispatchValue(&slice.Request);
  // Level posts fall due at the first and the seventh of these twelve mixes, but the first is
  // still queued when the second is due, so one arrives.
  EXPECT_EQ(DeliverPostsToGui(), 1);
  // The receiver is global and would otherwise go on getting posts from later tests.
  SetOutputLevelReceiver(TPostHandler{});
}

TEST_F(MixerTest, BusyLockRendersSilenceAndCountsDropout) {
  TConst a{0.5f};
  Sources.Add(1, &ConstSource, &a);
  TMix mix(1);
  std::atomic<bool> held{false}, release{false};
  // The holder must be another thread: the audio lock lets its owner enter again, so a hold on the
  // test's own thread would not make it busy.
  std::thread gui([&] {
    EnterAudioLock();
    held = true;
    while (!release) std::this_thread::yield();
    LeaveAudioLock();
  });
  while (!held) std::this_thread::yield();
  // The lock is let go only after this returns, so a dispatch that waited for it without limit
  // would hang here.
  EXPECT_FALSE(Sources.DispatchValue(&mix.Request));
  release = true;
  gui.join();
  EXPECT_EQ(a.Calls, 0);
  EXPECT_EQ(Sources.DropoutCount.load(), 1u);
  for (float v : mix.Buffer) EXPECT_EQ(v, 0.0f);
}

TEST_F(MixerTest, TestToneReplacesTheMix) {
  TConst a{0.9f};
  Sources.Add(1, &ConstSource, &a);
  Sources.TestTone.ToneOnOutput = true;
  MasterGain = 0.5f;
  TMix mix(1000);  // one second at 44100
  Sources.DispatchValue(&mix.Request);
  // Left equals right; amplitude 0.66 x gain; 997 Hz measured from upward zero crossings.
  int crossings = 0;
  int first = -1, last = -1;
  float peak = 0.0f;
  // Stops one frame early because each step also looks at the left value of the next frame, 2 * f
  // + 2.
  for (size_t f = 0; f + 1 < mix.Buffer.size() / 2; ++f) {
    ASSERT_EQ(mix.Buffer[2 * f], mix.Buffer[2 * f + 1]);
    peak = std::max(peak, std::fabs(mix.Buffer[2 * f]));
    if (mix.Buffer[2 * f] < 0.0f && mix.Buffer[2 * f + 2] >= 0.0f) {
      if (first < 0) first = static_cast<int>(f);
      last = static_cast<int>(f);
      ++crossings;
    }
  }
  // n crossings enclose n - 1 whole periods. Each crossing is known to within a frame, which over
  // nearly a second shifts the result by a few hundredths of a hertz, well inside the 0.5 allowed.
  const double hz = (crossings - 1) * 44100.0 / (last - first);
  EXPECT_NEAR(hz, 997.0, 0.5);
  // 0.66 x 0.5. Had the source's 0.9 been mixed in, the peak would be higher.
  EXPECT_NEAR(peak, 0.33f, 0.001f);

  Sources.Disable(1);  // no enabled source: silence, tone or not
  Sources.DispatchValue(&mix.Request);
  for (float v : mix.Buffer) ASSERT_EQ(v, 0.0f);
}

TEST(CallbackList, AddRemoveAndDispatch) {
  TSPTimerCallbacks list;
  int a = 0, b = 0;
  const int32_t idA = list.Add(7, &Counter, &a);
  EXPECT_GE(idA, 10);
  EXPECT_LE(idA, 65009);
  // The same owner, routine and context yield the existing id, and no second entry is made.
  EXPECT_EQ(list.Add(7, &Counter, &a), idA);
  EXPECT_EQ(list.Count(), 1);
  const int32_t idB = list.Add(8, &Counter, &b);
  EXPECT_NE(idA, idB);
  list.Disable(7);  // only the mixer honours it
  list.DispatchValue(nullptr);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(list.Remove(8, idA), 0);  // the owner is not compared
  // The id is gone by now: 0 means removed, 1 means not found.
  EXPECT_EQ(list.Remove(8, idA), 1);
  EXPECT_EQ(list.Count(), 1);
  list.DispatchValue(nullptr);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

// Edits on one thread while another dispatches: under the sanitizers any walk
// of a list being reallocated shows up.
TEST(CallbackList, EditsWhileDispatching) {
  TSPAudioSources sources;
  // Sized once and never grown, as the list keeps pointers to the elements.
  std::vector<TConst> consts(64, TConst{0.01f});
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    TMix mix(2);
    while (!stop) {
      sources.DispatchValue(&mix.Request);
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 20; ++round) {
    std::vector<int32_t> ids;
    for (auto& c : consts) ids.push_back(sources.Add(1, &ConstSource, &c));
    for (int32_t id : ids) ASSERT_EQ(sources.Remove(1, id), 0);
  }
  stop = true;
  audio.join();
  EXPECT_EQ(sources.Count(), 0);
}

TEST(Meter, ValueToText) {
  // Ten meter steps make one decibel and 960 reads as zero: (835 - 960) / 10 = -12.5, written with
  // a decimal comma.
  struct { double V; const char* Text; } cases[] = {{960, "0,0"}, {835, "-12,5"}, {972, "1,2"}, {955, "-0,5"}};
  for (const auto& c : cases) EXPECT_EQ(MeterValueToText(c.V), c.Text) << c.V;
  EXPECT_EQ(ToMeter(0.0), 0.0f);
}

TEST(TestTone, SampleForms) {
  TTestToneGenerator t;
  float pairs[4];
  // The count is in values, not frames: 4 fills two stereo pairs.
  t.FillStereoSingles(pairs, 4);
  EXPECT_EQ(pairs[0], 0.0f);
  EXPECT_EQ(pairs[0], pairs[1]);
  EXPECT_EQ(pairs[2], pairs[3]);
  // 6264.3359 is 2 pi x 997, so this is the tone's second sample, one 44100th of a second in.
  EXPECT_NEAR(pairs[2], std::sin(6264.3359 / 44100.0) * 0.66, 1e-6);
  TTestToneGenerator t16;
  // Skips the first sample, which is zero at any scale and would prove nothing. The 16-bit form
  // uses the full 32767, without the 0.66.
  t16.NextSample16();
  EXPECT_EQ(t16.NextSample16(), static_cast<int16_t>(std::nearbyint(std::sin(6264.3359f / 44100.0) * 32767)));
}

}  // namespace
