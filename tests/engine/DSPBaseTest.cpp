/*
 * Checks the records of figures derived from sample rate and block size, and the signal objects
 * that read them through their Context pointer. An object may use the process-wide record, share
 * another one or own a copy, and that decides what a rate change may touch. SetGlobalSampleRate
 * rewrites the process-wide records, so tests that change the rate put 44100 back for those that
 * follow. Further tests cover buffers, smoothing and counters, and the last sets a rate change
 * against a held audio lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "support/WaitFor.h"

namespace {

// Rate and Block are what is passed in; the fields after them are the expected results, which
// differ from the input where a zero is replaced.
struct TContextCase {
  int32_t Rate, Block;
  int32_t SampleRate, BlockSize, SamplesPerMs, QuarterMs, QuarterMsRest, WholeMsPerBlock, PaddedBlock,
      PaddedBlockBytes;
  double MsPerBlock;
};

class RateContextTest : public ::testing::TestWithParam<TContextCase> {};

TEST_P(RateContextTest, FieldsFollowRateAndBlock) {
  const TContextCase& k = GetParam();
  TDSPRateContext c;
  UpdateRateContext(c, k.Rate, k.Block);
  EXPECT_EQ(c.SampleRate, k.SampleRate);
  EXPECT_EQ(c.BlockSize, k.BlockSize);
  // Fields ending in Last hold the highest index, one less than the count.
  EXPECT_EQ(c.BlockLast, k.BlockSize - 1);
  EXPECT_EQ(c.SamplesPerMs, k.SamplesPerMs);
  EXPECT_EQ(c.SamplesPerMsLast, k.SamplesPerMs - 1);
  EXPECT_EQ(c.MsSamples, k.SamplesPerMs);
  EXPECT_EQ(c.QuarterMs, k.QuarterMs);
  EXPECT_EQ(c.QuarterMsRest, k.QuarterMsRest);
  EXPECT_EQ(c.WholeMsPerBlock, k.WholeMsPerBlock);
  EXPECT_EQ(c.PaddedBlock, k.PaddedBlock);
  EXPECT_EQ(c.PaddedBlockBytes, k.PaddedBlockBytes);
  EXPECT_EQ(c.PaddedBufferBytes, k.PaddedBlockBytes);
  // 16 bytes per frame: two channels of 8-byte doubles.
  EXPECT_EQ(c.PaddedStereoBytes, k.PaddedBlock * 16);
  EXPECT_EQ(c.DoubleBlockLast, 2 * k.BlockSize - 1);
  EXPECT_EQ(c.QuadMsLast, 4 * k.SamplesPerMs - 1);
  EXPECT_DOUBLE_EQ(c.MsPerBlock, k.MsPerBlock);
  EXPECT_DOUBLE_EQ(c.RateRatio, k.SampleRate / 44100.0);
  EXPECT_DOUBLE_EQ(c.InvRate, 1.0 / k.SampleRate);
  EXPECT_EQ(c.ControlRate, 10000);
  EXPECT_EQ(c.HalfRate, k.SampleRate / 2);
}

// The first row shows the fallbacks: rate 0 becomes 44100 and block 0 becomes 1. Padding adds 48
// samples, so 1 + 48 = 49 samples or 392 bytes. At 22050 a millisecond is 22 samples, whose
// quarter is 5 with a rest of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateContextTest,
    ::testing::Values(TContextCase{0, 0, 44100, 1, 44, 11, 0, 0, 49, 392, 1.0 / 44},
                      TContextCase{48000, 48, 48000, 48, 48, 12, 0, 1, 96, 768, 1.0},
                      TContextCase{22050, 22, 22050, 22, 22, 5, 2, 1, 70, 560, 1.0},
                      TContextCase{96000, 192, 96000, 192, 96, 24, 0, 2, 240, 1920, 2.0}),
    [](const auto& info) { return "Rate" + std::to_string(info.param.Rate) + "Block" + std::to_string(info.param.Block); });

// Overrides the per-sample step alone. Doubling lets each result below show which input value it
// came from, such as 14 from the 7 at index 7.
class TDoubler : public TDSPControl {
 public:
  void ProcessSample() override { Output = 2.0 * Input; }
};

TEST(DSPBase, SharedContextsAndGlobalRate) {
  InitRateContexts();
  ASSERT_NE(AudioRateContext, nullptr);
  EXPECT_EQ(ControlRateContext->SampleRate, 10000);
  EXPECT_EQ(ControlRateContext->BlockSize, 44);
  TDSPControl obj;
  EXPECT_EQ(obj.Context, AudioRateContext);
  EXPECT_EQ(obj.RateStamp, -1);
  // An input that nothing is connected to points at the common silent buffer.
  EXPECT_EQ(obj.Inputs[15], SilentBuffer());

  SetGlobalSampleRate(48000, -1);
  EXPECT_EQ(AudioRateContext->BlockSize, 48);
  EXPECT_EQ(CardRateContext->PaddedBlock, 96);
  EXPECT_EQ(CardRateContext->PaddedBlockBytes, 768);
  EXPECT_EQ(ControlRateContext->SampleRate, 10000);
  // The second argument is the block length in milliseconds: 4 x 48 samples = 192.
  SetGlobalSampleRate(48000, 4);
  EXPECT_EQ(AudioRateContext->BlockSize, 192);
  // -1 stands for one millisecond and does not keep the last length: after the 4 above, the block
  // is 44, not 176.
  SetGlobalSampleRate(44100, -1);
  EXPECT_EQ(AudioRateContext->BlockSize, 44);
}

TEST(DSPBase, SetRateContextOwnsSharesOrOnlyTakesTheRate) {
  TDSPRateContext other;
  UpdateRateContext(other, 96000, 96);
  TDSPRateContext mine;
  UpdateRateContext(mine, 44100, 44);

  TDSPControl plain;  // neither owns nor shares
  plain.Context = &mine;
  // Any value other than -1 will do; it shows that taking a new rate resets the stamp.
  plain.RateStamp = 5;
  plain.SetRateContext(&other);
  EXPECT_EQ(plain.Context, &mine);
  EXPECT_EQ(mine.SampleRate, 96000);
  // The rate is taken over but the block length stays, so the record now pairs 96000 with 44
  // samples.
  EXPECT_EQ(mine.BlockSize, 44);
  EXPECT_EQ(plain.RateStamp, -1);

  TDSPControl fresh;  // still on the process-wide record, which no control may rewrite
  const int32_t before = AudioRateContext->SampleRate;
  fresh.SetRateContext(&other);
  EXPECT_EQ(fresh.Context, AudioRateContext);
  EXPECT_EQ(AudioRateContext->SampleRate, before);

  TDSPControl sharer;
  sharer.ShareRateContext();
  sharer.SetRateContext(&other);
  // A sharer adopts the pointer itself, so the record must outlive it and later changes to the
  // record reach it.
  EXPECT_EQ(sharer.Context, &other);

  TDSPControl owner;
  owner.MakeOwnContext();
  ASSERT_TRUE(owner.HasOwnContext());
  EXPECT_EQ(owner.Context->SampleRate, 44100);
  owner.SetRateContext(&other);
  // An owner copies the figures into its own record, which is why the change to 48000 below leaves
  // other at 96 samples.
  EXPECT_NE(owner.Context, &other);
  EXPECT_EQ(owner.Context->BlockSize, 96);
  owner.SetSampleRate(48000, -1);
  EXPECT_EQ(owner.Context->BlockSize, 48);
  EXPECT_EQ(other.BlockSize, 96);
}

TEST(DSPBase, BuffersAndBlockProcessing) {
  TDoubler d;
  d.MakeOwnContext();
  d.SetUseBuffers(true);
  // One millisecond at 8 kHz is 8 samples, so here a block and a millisecond are the same length.
  d.SetSampleRate(8000, 8);
  ASSERT_NE(d.InputBuffer, nullptr);
  ASSERT_NE(d.OutputBuffer, nullptr);
  for (int i = 0; i < d.Context->PaddedBlock; ++i) EXPECT_EQ(d.InputBuffer[i], 0.0);
  for (int i = 0; i < 8; ++i) d.InputBuffer[i] = i;
  d.ProcessBlock();
  EXPECT_EQ(d.OutputBuffer[7], 14.0);
  EXPECT_EQ(d.OutputBuffer[8], 0.0);  // padding untouched

  // Has the padded length of 8 + 48, the same as the object's own buffers.
  double src[8 + 48] = {1, 2, 3};
  d.Inputs[0] = src;
  d.RunBlock();
  EXPECT_EQ(d.OutputBuffer[2], 6.0);

  CurrentVoiceIndex = 1;
  d.RunVoice();
  EXPECT_EQ(d.OutputBuffer[1], 4.0);
  // The voice index is global, so it is set back for whatever runs next.
  CurrentVoiceIndex = 0;

  d.StoreInput(5.0, 3);
  d.ProcessBufferedSample(3);
  EXPECT_EQ(d.Output, 10.0);
  // Processing a stored sample also clears its slot, so the same input is not heard again in the
  // next block.
  EXPECT_EQ(d.InputBuffer[3], 0.0);

  double slice[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  d.ProcessBuffer(slice);  // one millisecond: 8 values at 8 kHz
  EXPECT_EQ(slice[7], 2.0);

  double v = 3.0;
  d.ProcessValue(v);
  EXPECT_EQ(v, 6.0);
  d.ClearBuffers();
  EXPECT_EQ(d.Output, 0.0);
  EXPECT_EQ(d.OutputBuffer[0], 0.0);
}

TEST(DSPBase, SmoothParameterSteps) {
  // A gap of 0.005 is closed at once with no ramp. A gap of 0.5 moves by half, to 0.25, while a
  // gap of 1.0 moves by a fifth, to 0.2. The step is that move spread over 44 samples, negative
  // when falling.
  struct Case { double From, Target, Expected, Step; } cases[] = {
      {0.0, 0.005, 0.005, 0.0}, {0.0, 0.5, 0.25, 0.25 / 44}, {0.0, 1.0, 0.2, 0.2 / 44}, {1.0, 0.0, 0.8, -0.2 / 44}};
  TDSPControl obj;
  obj.MakeOwnContext();
  for (const Case& c : cases) {
    double cur = c.From, prev = -1.0;
    const double step = obj.SmoothParameter(cur, prev, c.Target);
    EXPECT_DOUBLE_EQ(cur, c.Expected);
    EXPECT_DOUBLE_EQ(step, c.Step);
    // prev gets the value the ramp starts from, or the target when there is no ramp. Its initial
    // -1 fits neither, so a missing write shows.
    EXPECT_DOUBLE_EQ(prev, c.Step == 0.0 ? c.Target : c.From);
  }
}

TEST(DSPBase, CountersAndConversions) {
  TDSPControl obj;
  obj.SetCounterCount(1);
  // second is the limit and first the running count: the third tick reaches 3 and wraps to 0.
  obj.Counters[0].second = 3;
  for (int i = 0; i < 3; ++i) obj.TickDivider(0);
  EXPECT_EQ(obj.Counters[0].first, 0);
  obj.LimitA = 2;
  obj.AdvanceCounterA();
  EXPECT_EQ(obj.CounterA, 1);
  obj.AdvanceCounterA();
  EXPECT_EQ(obj.CounterA, 0);
  EXPECT_NEAR(obj.NoteToFrequency(69), 440.0, 1e-9);
  EXPECT_NEAR(obj.FrequencyToNote(440.0), 69.0, 1e-9);
  // Zero has no logarithm, so it is given note 0 instead.
  EXPECT_EQ(obj.FrequencyToNote(0.0), 0.0);
  // Both arguments start out filled in, so the base class has to overwrite them to say that it
  // offers no fusion.
  int32_t kind = 7;
  TDSPBlockRoutine r = &TDSPControl::ProcessBlock;
  obj.QueryFusion(kind, r);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(r, nullptr);

  TCustomSynthMaster master;
  std::vector<std::string> names{"x"};
  master.CardName(names);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(master.CanStop());
  EXPECT_EQ(master.CardById(1), nullptr);
}

}  // namespace

namespace {

// A rate change never rewrites the shared context while a render holds the audio lock.
TEST(DSPBase, GlobalRateChangeWaitsForTheRender) {
  InitRateContexts();
  SetGlobalSampleRate(44100, -1);
  std::promise<void> held, release;
  std::thread render([&, go = release.get_future()] {
    EnterAudioLock();
    held.set_value();
    go.wait();
    LeaveAudioLock();
  });
  // The rate change must not start before the render thread has the lock, or it could go through
  // unhindered.
  held.get_future().wait();
  std::atomic<pid_t> guiThread{0};
  std::thread gui([&] {
    // Stored before the call that blocks, as the test needs this id to see the thread waiting.
    guiThread = ThisThreadId();
    SetGlobalSampleRate(96000, -1);
  });
  // The change waits on the lock (or, wrongly, has been made).
  EXPECT_TRUE(WaitFor([&] { return guiThread.load() != 0; }) && WaitUntilBlocked(guiThread.load()));
  EXPECT_EQ(AudioRateContext->SampleRate, 44100);  // still mid-block
  // Has to come before the joins: the render thread waits for it, and the rate change waits for
  // the render thread to leave the lock.
  release.set_value();
  render.join();
  gui.join();
  EXPECT_EQ(AudioRateContext->SampleRate, 96000);
  EXPECT_EQ(CardRateContext->BlockSize, 96);
  SetGlobalSampleRate(44100, -1);
}

}  // namespace
