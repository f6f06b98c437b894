#pragma once
// Shared pieces of the rack tests: the test cards in the rack's card table,
// a rack at a given rate, and rendering through the rack's audio source.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "support/TestInstrument.h"

inline const char* const kTestInstrumentId = "TESTINSTRUMENT.DLL";
inline const char* const kPassCardId = "PASSCARD.DLL";
inline const char* const kSineCardId = "SINECARD.DLL";
inline const char* const kImpulseCardId = "IMPULSECARD.DLL";
inline const char* const kBrokenCardId = "BROKENCARD.DLL";

// Cards append themselves here when they process (reserved: no allocation while rendering).
inline std::vector<const TDSPPLuginX*>& ProcessLog() {
  static std::vector<const TDSPPLuginX*> log = [] {
    std::vector<const TDSPPLuginX*> v;
    v.reserve(1 << 16);
    return v;
  }();
  return log;
}
inline void LogProcess(const TDSPPLuginX* card) {
  if (ProcessLog().size() < ProcessLog().capacity()) ProcessLog().push_back(card);
}

// An effect that passes its first input to both outputs.
class TPassCard : public TDSPPLuginX {
 public:
  TPassCard() {
    DisplayName = "Pass";
    Category = kCategoryEffect;
    AudioOutputCount = 2;
    BuildPorts();
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  bool Process() override {
    LogProcess(this);
    return TDSPPLuginX::Process();
  }
  bool ProcessCore() override { return PassInputToOutput(); }
};

// An instrument that plays a steady sine (amplitude 0.5) at Frequency.
class TSineCard : public TDSPPLuginX {
 public:
  TSineCard() {
    DisplayName = "Sine";
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  bool Process() override {
    LogProcess(this);
    BeginProcess();
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    const double w = 2 * M_PI * Frequency * Context->InvRate;
    for (int32_t i = 0; i < BlockFrames(); ++i) {
      out[2 * i] = out[2 * i + 1] = 0.5 * std::sin(Phase);
      Phase = std::fmod(Phase + w, 2 * M_PI);
    }
    Sounding = OutputSounding = true;
    EndProcess();
    return true;
  }
  double Frequency = 1000.0, Phase = 0.0;
};

// An instrument that sends one 1.0 at the first frame of block FireBlock.
class TImpulseCard : public TDSPPLuginX {
 public:
  TImpulseCard() {
    DisplayName = "Impulse";
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  bool Process() override {
    LogProcess(this);
    BeginProcess();
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < 2 * BlockFrames(); ++i) out[i] = 0.0;
    const bool fire = Blocks++ == FireBlock;
    if (fire) out[0] = out[1] = 1.0;
    Sounding = OutputSounding = fire;
    EndProcess();
    return fire;
  }
  int32_t Blocks = 0, FireBlock = 3;
};

// A card whose start-up fails.
class TBrokenCard : public TDSPPLuginX {
 public:
  TBrokenCard() { SetParameterCount(kBaseParamCount); }
  void Initialize() override { throw std::runtime_error("no wave table"); }
};

inline const char* const kCommandCardId = "COMMANDCARD.DLL";

// An effect with two commands of its own ("A" 7001, "B" 7002); it keeps the
// host messages it gets. Registered by the tests that use it.
class TCommandCard : public TDSPPLuginX {
 public:
  TCommandCard() {
    DisplayName = "Cmd";
    Category = kCategoryEffect;
    BuildPorts();
    SetParameterCount(kBaseParamCount);
    Initialize();
    CardCommands = {{"A", 7001}, {"B", 7002}};
  }
  int32_t HostMessage(int32_t message, void* object, double x, double y, double z) override {
    Messages.push_back(message);
    return TDSPPLuginX::HostMessage(message, object, x, y, z);
  }
  std::vector<int32_t> Messages;
};

inline void RegisterTestCards() {
  RegisterRackCard(kTestInstrumentId, [](TDSPRateContext* c) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TTestInstrument>(c);
  });
  RegisterRackCard(kPassCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TPassCard>();
  });
  RegisterRackCard(kSineCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TSineCard>();
  });
  RegisterRackCard(kImpulseCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TImpulseCard>();
  });
  RegisterRackCard(kBrokenCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TBrokenCard>();
  });
}

class RackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    RegisterTestCards();
  }
  void SetUp() override {
    ProcessLog().clear();
    Rack = std::make_unique<TSynth>();
    Rack->Init();
  }
  void TearDown() override { Rack.reset(); }

  // Adds a card (not interactive: no auto wire) and answers its id.
  int32_t Add(const char* module) {
    const int32_t id = Rack->NewCardId();
    EXPECT_TRUE(Rack->AddSynthCard(module, -1000, -1000, id, false)) << module;
    return id;
  }
  template <class T>
  T& Card(int32_t id) {
    return *static_cast<T*>(Rack->CardObject(id));
  }
  int32_t MasterId() const { return Rack->MasterSlot->Id; }
  void Wire(int32_t from, int32_t to, int32_t toPort = 0, int32_t fromPort = 0) {
    Rack->ConnectCards(from, fromPort, to, toPort, 0, false);
  }
  // Renders ms calls of the audio source at the device rate; appends to out.
  void Render(int ms, std::vector<float>* out = nullptr, int32_t deviceRate = 0) {
    const int32_t rate = deviceRate ? deviceRate : Rack->RateContext().SampleRate;
    std::vector<float> slice(static_cast<size_t>(2 * (rate / 1000)));
    for (int i = 0; i < ms; ++i) {
      {
        TAudioLockGuard lock;
        Rack->RenderAudio(slice.data(), static_cast<int32_t>(slice.size()));
      }
      if (out) out->insert(out->end(), slice.begin(), slice.end());
    }
  }

  ScopedHeadlessUi Ui;
  std::unique_ptr<TSynth> Rack;
};

// Left channel of interleaved values.
inline std::vector<double> LeftOf(const std::vector<float>& v, size_t from = 0) {
  std::vector<double> l;
  for (size_t i = 2 * from; i + 1 < v.size(); i += 2) l.push_back(v[i]);
  return l;
}

// Frequency by rising zero crossings (linear interpolation between samples).
inline double ZeroCrossingHz(const std::vector<double>& x, double rate) {
  double first = -1, last = -1;
  int n = 0;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = (i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0) first = t;
      else ++n;
      last = t;
    }
  return n > 0 ? n * rate / (last - first) : 0.0;
}

inline double Rms(const std::vector<double>& x, size_t from, size_t to) {
  double s = 0;
  to = std::min(to, x.size());
  for (size_t i = from; i < to; ++i) s += x[i] * x[i];
  return to > from ? std::sqrt(s / (to - from)) : 0.0;
}

// A real audio thread on the rack for its lifetime, entering as the driver
// does: try-lock, render one slice, leave.
class TRackAudioThread {
 public:
  explicit TRackAudioThread(TSynth& rack) : Thread_([this, &rack] {
    const int32_t values = 2 * (rack.RateContext().SampleRate / 1000);
    std::vector<float> slice(static_cast<size_t>(values));
    while (!Stop_.load()) {
      if (!TryEnterAudioLock()) {
        std::this_thread::yield();
        continue;
      }
      rack.RenderAudio(slice.data(), values);
      LeaveAudioLock();
      Blocks_.fetch_add(1);
    }
  }) {}
  ~TRackAudioThread() { Stop(); }
  void Stop() {
    Stop_ = true;
    if (Thread_.joinable()) Thread_.join();
  }
  long Blocks() const { return Blocks_.load(); }
  // Returns once n more slices were rendered.
  void AwaitBlocks(long n) const {
    const long target = Blocks_.load() + n;
    while (Blocks_.load() < target) std::this_thread::yield();
  }

 private:
  std::atomic<bool> Stop_{false};
  std::atomic<long> Blocks_{0};
  std::thread Thread_;
};
