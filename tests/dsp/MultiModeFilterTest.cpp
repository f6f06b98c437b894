/*
 * Exercises TDSPMultiFilter, which builds one concrete filter for a numeric type value and
 * forwards samples to it. The first tests run on one thread and cover the defaults, the mapping
 * from value to index, what a replacement inherits, and equality with a filter driven directly.
 * Two threaded tests then pin how SetFilterType shares the audio lock with rendering: the setter
 * is called without the lock and does its own waiting, while rendering holds it. A pointer from
 * GetFilter goes stale once the type value changes, so it is fetched again after a change.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cmath>
#include <thread>
#include <typeinfo>
#include <vector>

#include "dsp/FilterTypeIndex.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/filters/DSPFiltersAll.h"
#include "dsp/filters/FilterTestSupport.h"
#include "engine/AudioLock.h"

namespace {

// An owner's set-up: a private 96 kHz context.
void UseOwnContext(TDSPMultiFilter& m, int rate) {
  // The context is created and filled before SetRateContext hands it over, and Recalculate comes
  // last so that it works from the new rate. The slice length is an integer quotient: 96000 gives
  // 96 samples, 44100 gives 44.
  m.MakeOwnContext();
  UpdateRateContext(*m.OwnContext, rate, rate / 1000);
  m.SetRateContext(m.OwnContext);
  m.Recalculate();
}

}  // namespace

TEST(MultiModeFilter, NewFilterHoldsTheFirstTypeAtItsDefaults) {
  TDSPMultiFilter m;
  EXPECT_EQ(m.FilterType, 0);
  EXPECT_EQ(m.FilterTypeValue, 0.0);
  EXPECT_TRUE(m.Ready);
  ASSERT_NE(m.GetFilter(), nullptr);
  EXPECT_EQ(typeid(*m.GetFilter()), typeid(TButterworthFilterLP));
  EXPECT_EQ(m.GetFilter()->Cutoff, 8000.0);
  EXPECT_EQ(m.GetFilter()->Resonance, 0.001);
}

TEST(MultiModeFilter, TypeValueIsClampedAndRoundedHalfToEven) {
  struct TCase {
    double Value;
    int Index;
  };
  // 60 and -3 test the clamp to 0..50. The ties 2.5 and 3.5 go to 2 and 4, where rounding halves
  // up would give 3 for the first.
  const TCase cases[] = {{60.0, 50}, {-3.0, 0}, {2.5, 2}, {3.5, 4}, {7.2, 7}, {12.49, 12}};
  for (const TCase& c : cases) {
    TDSPMultiFilter m;
    m.SetFilterType(c.Value);
    EXPECT_EQ(m.FilterType, c.Index) << c.Value;
    auto expected = CreateFilterOfType(c.Index);
    EXPECT_EQ(typeid(*m.GetFilter()), typeid(*expected)) << c.Value;
  }
  TDSPMultiFilter m;
  m.SetFilterType(60.0);
  // The stored value is clamped too, not just the index derived from it.
  EXPECT_EQ(m.FilterTypeValue, 50.0);
}

TEST(MultiModeFilter, ReplacementKeepsParametersAndClearsState) {
  TDSPMultiFilter m;
  m.SetFilterType(7.0);
  TDSPCustomFilter* first = m.GetFilter();
  m.SetFilterType(7.0);  // same value: nothing happens
  EXPECT_EQ(m.GetFilter(), first);

  first->SetCutoff(1000.0);
  first->SetResonance(0.5);
  first->SetBandwidth(0.3);
  // A constant input charges the filter's state first, since a zero out4 after the swap would
  // otherwise prove nothing.
  for (int i = 0; i < 100; ++i) {
    m.Input = 1.0;
    m.ProcessSample();
  }
  m.SetFilterType(7.2);  // same index, other value: a new filter
  TDSPCustomFilter* second = m.GetFilter();
  // From here on first serves only as an address. The two can be relied on to differ only if the
  // new filter is allocated while the old one still exists.
  EXPECT_NE(second, first);
  EXPECT_EQ(m.FilterType, 7);
  EXPECT_EQ(second->Cutoff, 1000.0);
  EXPECT_EQ(second->Resonance, 0.5);
  EXPECT_EQ(second->Bandwidth, 0.3);
  // The cast is unchecked and relies on index 7 building a T24DBResonantFilterLP.
  EXPECT_EQ(static_cast<T24DBResonantFilterLP*>(second)->out4, 0.0);

  m.SetFilterType(20.0);
  m.SetFilterType(13.0);
  EXPECT_EQ(typeid(*m.GetFilter()), typeid(TStateVariableFilterLP));
  EXPECT_EQ(m.GetFilter()->Cutoff, 1000.0);
  EXPECT_EQ(m.GetFilter()->Resonance, 0.5);
  EXPECT_EQ(m.GetFilter()->Bandwidth, 0.3);

  m.SetFilterType(36.0);
  TDSPCustomFilter* pink = m.GetFilter();
  m.SetFilterType(37.0);
  EXPECT_NE(m.GetFilter(), pink);
  EXPECT_EQ(typeid(*m.GetFilter()), typeid(TPinkNoiseFilter));
}

TEST(MultiModeFilter, DispatchEqualsTheFilterAndFollowsTheOwnersRate) {
  TDSPMultiFilter m;
  const int before = AudioRateContext->SampleRate;
  UseOwnContext(m, 96000);
  // The type is set after the context, so the newly built filter has to take over the owner's rate
  // by itself.
  m.SetFilterType(20.0);
  m.GetFilter()->SetCutoff(3000.0);
  m.GetFilter()->SetResonance(0.4);
  EXPECT_EQ(m.GetFilter()->Context->SampleRate, 96000);
  EXPECT_EQ(m.GetFilter()->Context->HalfRate, 48000);
  EXPECT_EQ(AudioRateContext->SampleRate, before);  // the shared record is untouched

  TTestRate rate(96000);
  TRBJFilterLP direct;
  PrepareFilter(direct, rate);
  direct.SetCutoff(3000.0);
  direct.SetResonance(0.4);
  std::vector<double> slice(96);
  // ProcessBuffer receives no length, so the vector must hold one whole slice: 96000 / 1000 = 96
  // samples.
  for (int i = 0; i < 96; ++i) slice[static_cast<size_t>(i)] = std::sin(0.1 * i);
  std::vector<double> viaBuffer = slice;
  m.ProcessBuffer(viaBuffer.data());
  // Drops the state left by the slice run, so the per-sample pass starts level with the fresh
  // direct filter and exact equality can hold.
  m.ClearBuffers();
  for (double x : slice) {
    m.Input = x;
    m.ProcessSample();
    direct.Input = x;
    direct.ProcessSample();
    ASSERT_EQ(m.Output, direct.Output);
  }
  direct.ClearBuffers();
  direct.ProcessBuffer(slice.data());
  EXPECT_EQ(viaBuffer, slice);
}

TEST(MultiModeFilter, BlockRunsThroughTheFilter) {
  TDSPMultiFilter m;
  m.SetUseBuffers(true);
  UseOwnContext(m, 44100);
  m.SetFilterType(38.0);  // passes the signal
  for (int i = 0; i < 44; ++i) m.InputBuffer[i] = 0.01 * i;
  m.ProcessBlock();
  for (int i = 0; i < 44; ++i) ASSERT_EQ(m.OutputBuffer[i], 0.01 * i);
}

// One thread renders under the audio lock (try-locking, as the audio thread
// does) while another keeps changing the type and the parameters. A filter
// read after it was freed or before it was built shows up under the sanitizers.
TEST(MultiModeFilter, TypeChangesWhileAnotherThreadProcesses) {
  TDSPMultiFilter m;
  UseOwnContext(m, 48000);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<bool> allFinite{true};
  std::thread audio([&] {
    std::vector<double> square(48), slice(48);
    long k = 0;
    while (!stop.load()) {
      // A failed try goes back to the loop condition, so stop is still seen while the other thread
      // holds the lock.
      if (!TryEnterAudioLock()) continue;
      // k runs on across slices, giving an unbroken square wave of 54 high and 55 low samples.
      for (double& v : square) v = (k++ % 109) < 54 ? 1.0 : -1.0;
      slice = square;
      m.ProcessBuffer(slice.data());  // the slice path, then the per-sample path
      for (size_t i = 0; i < square.size(); ++i) {
        m.Input = square[i];
        m.ProcessSample();
        if (!std::isfinite(m.Output) || !std::isfinite(slice[i])) allFinite = false;
      }
      LeaveAudioLock();
      ++blocks;
    }
  });
  for (int i = 0; i < 400; ++i) {
    // The added 0, 0.1 or 0.2 stays below a half, so it changes the value without changing the
    // index. The call comes before the guard because the setter waits for the lock itself.
    m.SetFilterType(static_cast<double>((i * 7) % kFilterTypeCount) + (i % 3) * 0.1);
    TAudioLockGuard lock;  // parameter edits from the GUI side take the lock
    m.GetFilter()->SetCutoff(50.0 + 50.0 * (i % 400));
    m.GetFilter()->SetResonance((i % 10) * 0.1);
  }
  while (blocks.load() < 100) std::this_thread::yield();
  // Stopping only after 100 rendered blocks keeps the allFinite check from passing on no work.
  stop = true;
  audio.join();
  EXPECT_TRUE(allFinite.load());
  EXPECT_TRUE(m.Ready);
}

// While the audio side holds the lock the old filter stays in place and
// alive; the swap happens once the lock is free.
TEST(MultiModeFilter, SwapWaitsForTheAudioLock) {
  TDSPMultiFilter m;
  m.SetFilterType(20.0);
  // Taken before the second thread starts, so its type change cannot complete ahead of the loop
  // below.
  EnterAudioLock();
  TDSPCustomFilter* old = m.GetFilter();
  std::atomic<bool> done{false};
  std::thread gui([&] {
    m.SetFilterType(44.0);
    done = true;
  });
  for (int i = 0; i < 2000; ++i) {  // keep rendering with the old filter
    m.Input = (i % 50) < 25 ? 1.0 : -1.0;
    m.ProcessSample();
    ASSERT_EQ(m.GetFilter(), old);
    std::this_thread::yield();
  }
  EXPECT_FALSE(done.load());
  // Has to come before join: the other thread is waiting for this lock, and joining first would
  // never return.
  LeaveAudioLock();
  gui.join();
  EXPECT_NE(m.GetFilter(), old);
  EXPECT_EQ(typeid(*m.GetFilter()), typeid(TMoogFilter));
}

TEST(MultiModeFilter, FilterBuiltInGivenStorageSoundsAsOneOfItsOwn) {
  for (int type : {0, 7, 13, 20, 33, 44}) {
    // The division rounds down and the extra element makes up the rest: with 32-byte elements, 100
    // bytes need 100 / 32 + 1 = 4. Declared before the filters, the storage is also destroyed
    // after them.
    std::vector<std::max_align_t> room(FilterBytesOfType(type) / sizeof(std::max_align_t) + 1);
    TDSPMultiFilter own, given;
    own.SetFilterType(type);
    given.SetFilterTypeIn(type, room.data());
    ASSERT_EQ(static_cast<void*>(given.GetFilter()), static_cast<void*>(room.data())) << type;
    EXPECT_EQ(given.FilterType, type);
    EXPECT_EQ(typeid(*given.GetFilter()), typeid(*own.GetFilter())) << type;
    std::vector<double> a(44), b(44);
    for (int ms = 0; ms < 20; ++ms) {
      for (TDSPMultiFilter* m : {&own, &given}) {
        m->GetFilter()->SetCutoff(500.0 + 200.0 * ms);
        m->GetFilter()->SetResonance(0.3);
      }
      // Adding 44 * ms carries the sine's phase over slice borders, so ms 1 starts at sample 44.
      for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = std::sin(0.3 * static_cast<double>(i + 44 * ms)) * 1000.0;
      own.ProcessBuffer(a.data());
      given.ProcessBuffer(b.data());
      ASSERT_EQ(a, b) << "type " << type << " ms " << ms;
    }
  }
}
