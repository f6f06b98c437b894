// The master's process order, its slices and its basic effects.
#include <algorithm>

#include "SynthTestSupport.h"
#include "base/RealTime.h"

namespace {

// Index of a card in the master's process order (-1 when absent).
int OrderOf(const TSynthCardMaster& m, const TDSPPLuginX* card) {
  const auto& p = m.ProcessOrder();
  auto it = std::find(p.begin(), p.end(), card);
  return it == p.end() ? -1 : static_cast<int>(it - p.begin());
}

// Idle cards sleep and the master still hears a note in the slice it arrives in.
TEST_F(RackTest, ASleepingCardIsHeardInTheSliceOfItsNote) {
  const int32_t a = Add(kTestInstrumentId), b = Add(kTestInstrumentId);
  Wire(a, MasterId(), 0);
  Wire(b, MasterId(), 1);
  std::vector<float> idle;
  // Twice the silence limit, so both instruments have had time to fall asleep before the flags are
  // read.
  Render(2 * kSilenceLimit, &idle);
  EXPECT_TRUE(std::all_of(idle.begin(), idle.end(), [](float x) { return x == 0.0f; }));
  auto& card = Card<TTestInstrument>(a);
  ASSERT_TRUE(card.Asleep);
  ASSERT_TRUE(Card<TTestInstrument>(b).Asleep);
  // Note on, key 69, velocity 100. It goes straight to the card between two slices, so the single
  // slice rendered next must already contain it.
  card.MidiIn(TSynthCardEventData{0x90, 69, 100, 0});
  std::vector<float> slice;
  Render(1, &slice);
  EXPECT_TRUE(std::any_of(slice.begin(), slice.end(), [](float x) { return x != 0.0f; }));
  EXPECT_FALSE(card.Asleep);
  // Waking is per card: the neighbour that got no note stays asleep.
  EXPECT_TRUE(Card<TTestInstrument>(b).Asleep);
}

TEST_F(RackTest, ChainRunsEachCardAfterItsSource) {
  const int32_t a = Add(kTestInstrumentId), b = Add(kPassCardId);
  Wire(a, b);
  Wire(b, MasterId());
  Render(1);
  const TSynthCardMaster& m = *Rack->MasterCard;
  // Checked before the order, because OrderOf gives -1 for an absent card and a missing source
  // would then pass the comparison below.
  ASSERT_EQ(m.ProcessOrder().size(), 2u);
  EXPECT_LT(OrderOf(m, Rack->CardObject(a)), OrderOf(m, Rack->CardObject(b)));
}

TEST_F(RackTest, DiamondPathsArriveInTheSameBlock) {
  // C feeds the master directly and through D; the impulse must not arrive twice.
  const int32_t c = Add(kImpulseCardId), d = Add(kPassCardId);
  Wire(c, MasterId(), 0);
  Wire(c, d);
  Wire(d, MasterId(), 1);
  std::vector<float> out;
  Render(12, &out);
  const TSynthCardMaster& m = *Rack->MasterCard;
  EXPECT_LT(OrderOf(m, Rack->CardObject(c)), OrderOf(m, Rack->CardObject(d)));
  // The output is interleaved stereo, so one slice takes two floats per frame: 44 frames make 88
  // floats.
  const size_t block = 2 * static_cast<size_t>(Rack->RateContext().SamplesPerMs);
  std::vector<double> energy;
  for (size_t k = 0; k + block <= out.size(); k += block) {
    double e = 0;
    for (size_t i = k; i < k + block; ++i) e += std::fabs(out[i]);
    energy.push_back(e);
  }
  const auto loudest = std::max_element(energy.begin(), energy.end());
  // Makes sure the impulse was heard at all before the remainder is compared with it.
  ASSERT_GT(*loudest, 0.5);
  double rest = 0;
  for (auto it = energy.begin(); it != energy.end(); ++it)
    if (it != loudest) rest += *it;
  // If the path through D came a slice late, its copy would land in another block and count as
  // rest. With a loudest block of 2.0, the others together must stay below 0.02.
  EXPECT_LT(rest, 0.01 * *loudest);
}

TEST_F(RackTest, FeedbackCycleKeepsEveryCardOnce) {
  const int32_t a = Add(kPassCardId), b = Add(kPassCardId), src = Add(kImpulseCardId);
  Wire(src, a);
  Wire(a, b);
  Wire(b, a, 0, 1);  // b's second output back into a
  Wire(b, MasterId());
  Render(4);
  const TSynthCardMaster& m = *Rack->MasterCard;
  // The loop between a and b must neither repeat a card nor drop one. The wire back into a is the
  // one that gives way, so src, a, b remains the order.
  EXPECT_EQ(m.ProcessOrder().size(), 3u);
  EXPECT_LT(OrderOf(m, Rack->CardObject(src)), OrderOf(m, Rack->CardObject(a)));
  EXPECT_LT(OrderOf(m, Rack->CardObject(a)), OrderOf(m, Rack->CardObject(b)));
}

TEST_F(RackTest, UnwiredCardIsNeverProcessed) {
  const int32_t lone = Add(kSineCardId), wired = Add(kSineCardId);
  Wire(wired, MasterId());
  Render(5);
  const auto& log = ProcessLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), Rack->CardObject(lone)), 0);
  // One log entry per slice, five slices rendered.
  EXPECT_EQ(std::count(log.begin(), log.end(), Rack->CardObject(wired)), 5);
}

TEST_F(RackTest, MutedMasterProcessesNothingAndIsSilent) {
  const int32_t s = Add(kSineCardId);
  Wire(s, MasterId());
  Rack->MuteAll(false);
  {
    TAudioLockGuard lock;
    Rack->MasterCard->SetParamValue(2, 1.0f);
    // Follows the parameter change under the same lock, so the next slice starts with the new
    // state.
    Rack->MasterCard->UpdateActive();
  }
  std::vector<float> out;
  Render(5, &out);
  // Stronger than silence: the wired sine was not even run.
  EXPECT_TRUE(ProcessLog().empty());
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(RackTest, NewWireIsHeardWithoutAPanel) {
  // Wiring a card to a rendering rack must reach the process order headless.
  const int32_t s = Add(kSineCardId);
  // Gives the rack a process order without the sine first, so the wire has to change an order
  // already in use.
  Render(2);
  Wire(s, MasterId());
  std::vector<float> out;
  Render(3, &out);
  EXPECT_GT(Rms(LeftOf(out), 0, out.size() / 2), 0.05);
  ASSERT_TRUE(Rack->DeleteCard(s));
  Render(1);
  // The order holds card pointers, so a deleted card left in it would be a dangling one.
  EXPECT_TRUE(Rack->MasterCard->ProcessOrder().empty());
}

TEST_F(RackTest, BlockOfTwoSlicesIsPulledOncePerBlock) {
  TSynthCardMaster& m = *Rack->MasterCard;
  const int32_t s = Add(kSineCardId);
  Wire(s, MasterId());
  TDSPRateContext twoMs;
  // 88 frames at 44100 Hz are two slices of 44.
  UpdateRateContext(twoMs, 44100, 88);
  {
    TAudioLockGuard lock;
    // Every card gets the same context under one lock, so no slice can mix two block sizes.
    for (int i = 0; i < Rack->CardCount(); ++i) Rack->SlotAt(i).Card()->SetRateContext(&twoMs);
  }
  Render(6);
  // Six slices of half a block each make three pulls; a pull per slice would log six.
  EXPECT_EQ(std::count(ProcessLog().begin(), ProcessLog().end(), Rack->CardObject(s)), 3);
  // An even number of slices ends exactly on a block boundary.
  EXPECT_EQ(m.BlockPosition, 0);
}

TEST_F(RackTest, MonoAndQuantizeSettings) {
  const int32_t s = Add(kSineCardId);
  Wire(s, MasterId());
  auto set = [&](int32_t index, double v) {
    TAudioLockGuard lock;
    Rack->MasterCard->SetParamValue(index, v);
    // Storing the value is not the whole change: CtrlChanged follows it so that derived state such
    // as QuantizeStep is brought up to date.
    Rack->MasterCard->CtrlChanged(index);
  };
  set(TSynthCardMaster::kFxOn, 1);
  // Mono: both sides equal.
  set(TSynthCardMaster::kMono, 1);
  std::vector<float> out;
  Render(3, &out);
  for (size_t i = 0; i + 1 < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]);
  // Quantize 1000: a step of 1.0 turns the 0.5 sine into whole numbers before the output stage.
  set(TSynthCardMaster::kQuantize, 1000);
  EXPECT_DOUBLE_EQ(Rack->MasterCard->QuantizeStep, 1.0);
  set(TSynthCardMaster::kQuantize, 0);
  EXPECT_EQ(Rack->MasterCard->QuantizeStep, 0.0);
}

TEST_F(RackTest, ExtraBuffersAreMadeAheadAndAddedOnce) {
  TSynthCardMaster& m = *Rack->MasterCard;
  double* l = nullptr;
  double* r = nullptr;
  uint64_t before;
  bool first, second;
  {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    before = ThreadAllocationCount();
    // The first request for buffer 5 in a block reports true and the repeat false, so a caller can
    // tell whether it is the first to use it. Neither call may allocate, as both can run in the
    // audio thread.
    first = m.GetBuffers(5, l, r);
    second = m.GetBuffers(5, l, r);
    EXPECT_EQ(ThreadAllocationCount(), before);
  }
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  ASSERT_NE(l, nullptr);
  // Fills both sides for a whole block, at a level that is easy to tell from silence.
  for (int i = 0; i < m.BlockFrames(); ++i) l[i] = r[i] = 0.25;
  std::vector<float> out;
  Render(2, &out);
  // This is the length of the left channel, and its midpoint separates the two slices. With 44
  // frames a slice, out has 176 floats and half is 88: samples 0 to 43 are the first slice, 44 to
  // 87 the second.
  const size_t half = out.size() / 2;
  EXPECT_GT(Rms(LeftOf(out), 0, half / 2), 0.01);
  // Exactly zero, since the buffers are added to one block and must not sound again in the next.
  EXPECT_EQ(Rms(LeftOf(out), half / 2, half), 0.0);
}

}  // namespace
