#pragma once
// A rack with a project sampler engine that holds one SoundFont as bank 0,
// and the GM card wired to the master; events are fed by the millisecond.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "GMRenderSupport.h"
#include "cards/instruments/MusicThrummer.h"
#include "rack/SynthTestSupport.h"
#include "sampler/SamplerEngine.h"

// A rack that takes its project sampler engine once the test has filled the
// engine's banks; the engine goes after the rack.
class GMEngineRackTest : public RackTest {
 protected:
  void AttachEngine() {
    Rack->SetSamplerEngine(Engine.get());
    // These renders stand in for the live ones, and a checking build (thread
    // sanitizer, valgrind) runs them far over the block's time: the CPU guard
    // would stop every note halfway through the song.
    Rack->CpuGuard.SetEnabled(false);
    Engine->SetSynth(Rack.get());
  }
  void TearDown() override {
    if (Engine) Engine->SetSynth(nullptr);
    RackTest::TearDown();
    Engine.reset();
  }
  std::unique_ptr<TSamplerEngine> Engine;
  int32_t GMId = 0;
};

class GMCardTest : public GMEngineRackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    if (!std::filesystem::exists(kTimGM)) GTEST_SKIP() << "TimGM6mb (scripts/setup) is needed";
    Engine = std::make_unique<TSamplerEngine>();
    ASSERT_EQ(Engine->Banks.OpenBank(kTimGM, 0, false), 0) << Engine->Banks.LastError;
    AttachEngine();
  }
  TMusicThrummer& AddGM() {
    GMId = Add(kMusicThrummerModuleId);
    Wire(GMId, MasterId());
    return Card<TMusicThrummer>(GMId);
  }
  // Feeds each event when its millisecond comes and renders totalMs;
  // beforeBlock(ms), when given, runs before each block.
  std::vector<float> Play(TMusicThrummer& card, const std::vector<TTimedEvent>& events, int totalMs,
                          int channel = -1, const std::function<void(int)>& beforeBlock = {}) {
    std::vector<float> out;
    out.reserve(static_cast<size_t>(totalMs) * 2 * static_cast<size_t>(Rack->RateContext().SampleRate / 1000));
    size_t next = 0;
    const double rate = Rack->RateContext().SampleRate;
    for (int ms = 0; ms < totalMs; ++ms) {
      // Due by the frames rendered so far (a call renders rate / 1000 frames, not always a millisecond).
      const double now = 1000.0 * static_cast<double>(out.size() / 2) / rate;
      for (; next < events.size() && events[next].Ms < now + 0.5; ++next)
        if (channel < 0 || events[next].Event.Channel == channel) card.MidiIn(events[next].Event);
      if (beforeBlock) beforeBlock(ms);
      Render(1, &out);
    }
    return out;
  }
};
