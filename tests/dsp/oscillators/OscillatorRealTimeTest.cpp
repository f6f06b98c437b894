#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "OscillatorTestSupport.h"
#include "base/RealTime.h"
#include "dsp/oscillators/BankWaveCache.h"
#include "engine/AudioLock.h"

using namespace osctest;

// Everything the audio thread calls on an oscillator allocates nothing: pitch,
// frequency, note start, every wave change, bank change and each render path.
TEST(OscillatorRealTime, AudioPathAllocatesNothing) {
  TRate rate(48000);
  TDSPOscillator osc;
  osc.SetUseBuffers(true);
  osc.SetRateContext(&rate.Context);
  std::vector<double> slice(64);
  TVoiceNoteStart ns;
  ZARVO_REALTIME_SCOPE();
  const uint64_t before = ThreadAllocationCount();
  for (int wave = 0; wave < kOscillatorWaveCount; ++wave) {
    osc.SetWave(wave);
    osc.SetPitch(60.0 + wave % 24);
    osc.SetFrequency(220.0 + wave);
    osc.SetAmplitude(0.7);
    osc.KeySync(ns);
    osc.ResetPhase();
    osc.ProcessSample();
    osc.TickWithPhaseOffset();
    osc.ProcessBuffer(slice.data());
    osc.SetPitchAll(64.0);
    osc.ProcessBlock();
  }
  osc.SetBank(2);
  osc.SetWave(3.0);
  osc.SetBank(0);
  EXPECT_EQ(ThreadAllocationCount(), before);
}

// Block buffers switched on after the rate is known (an oscillator stepped
// sample by sample keeps no block store until then): wave changes on the
// audio thread that follow still find room in both slots.
TEST(OscillatorRealTime, BuffersSwitchedOnLateLeaveTheAudioPathAllocationFree) {
  TRate rate(48000);
  TDSPOscillator osc;
  osc.SetRateContext(&rate.Context);
  osc.SetUseBuffers(true);
  std::vector<double> slice(64);
  ZARVO_REALTIME_SCOPE();
  const uint64_t before = ThreadAllocationCount();
  for (int wave = 0; wave < kOscillatorWaveCount; ++wave) {
    osc.SetWave(wave);
    osc.SetPitch(60.0);
    osc.ProcessSample();
    osc.ProcessBuffer(slice.data());
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

// The GUI changes the wave while another thread renders under the audio lock:
// the swap waits for the lock, so no render sees a half-built or freed oscillator.
TEST(OscillatorRealTime, WaveChangeDuringRender) {
  TRate rate(44100);
  TDSPOscillator osc;
  osc.SetRateContext(&rate.Context);
  osc.SetPitch(60.0);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    std::vector<double> slice(64);
    while (!stop.load(std::memory_order_acquire)) {
      ZARVO_REALTIME_SCOPE();
      if (!TryEnterAudioLock()) continue;
      osc.ProcessBuffer(slice.data());
      osc.ProcessSample();
      LeaveAudioLock();
      for (int k = 0; k < 44; ++k)
        if (!std::isfinite(slice[static_cast<size_t>(k)])) finite = false;
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  });
  for (int round = 0; round < 3; ++round)
    for (int wave = 0; wave < kOscillatorWaveCount; ++wave) {
      osc.SetWave(wave);
      if (wave % 16 == 0) osc.SetRateContext(&rate.Context);
      std::this_thread::yield();
    }
  while (blocks.load() < 50) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_TRUE(finite.load());
  EXPECT_GE(blocks.load(), 50);
}

// A wave change builds the new oscillator where the old one was: it takes over
// the amplitude and the pitch, and sounds as one made with that wave.
TEST(OscillatorRealTime, AWaveChangeKeepsAmplitudeAndPitch) {
  TRate rate(44100);
  TDSPOscillator changed, fresh;
  for (TDSPOscillator* o : {&changed, &fresh}) o->SetRateContext(&rate.Context);
  changed.SetAmplitude(0.5);
  changed.SetPitch(67.0);
  for (int wave : {3, 38, 0, 6}) changed.SetWave(wave);
  fresh.SetWave(6);
  fresh.SetAmplitude(0.5);
  fresh.SetPitch(67.0);
  double peak = 0.0;
  for (int i = 0; i < 2000; ++i) {
    changed.ProcessSample();
    fresh.ProcessSample();
    ASSERT_EQ(changed.Output, fresh.Output) << "sample " << i;
    peak = std::max(peak, std::abs(fresh.Output));
  }
  EXPECT_NEAR(peak, 0.5, 0.01);
}
