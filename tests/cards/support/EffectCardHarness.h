#pragma once
// Running effect cards with a test source: through the rack (1-ms blocks, the
// card made from the rack's table and wired source → card → master) or
// directly with a rate context of any block length. Either way each block's
// source output and card output are recorded, interleaved stereo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "cards/registry/EffectCards.h"
#include "cards/base/SynthcardEffectBase1.h"
#include "engine/AudioLock.h"
#include "rack/SynthTestSupport.h"

// A source card: noise, a sine of ToneHz, zeros, an impulse or short burst, or no output at all.
class TFxTestSource : public TDSPPLuginX {
 public:
  enum class TMode { Off, Silence, Noise, Tone, Impulse };
  TFxTestSource() {
    DisplayName = "FxTestSource";
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  bool Process() override {
    BeginProcess();
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < BlockFrames(); ++i, ++Frame) {
      double l = 0, r = 0;
      if (Mode == TMode::Noise) {
        l = Next();
        r = Next();
      } else if (Mode == TMode::Tone) {
        l = r = std::sin(2.0 * M_PI * ToneHz * static_cast<double>(Frame) / Context->SampleRate);
      } else if (Mode == TMode::Impulse && Frame >= ImpulseAt && Frame < ImpulseAt + BurstFrames) {
        l = r = Next();
      }
      out[2 * i] = l * Level;
      out[2 * i + 1] = r * Level;
    }
    Sounding = OutputSounding = Mode != TMode::Off;
    EndProcess();
    return Sounding;
  }
  double Next() {
    Seed ^= Seed << 13;
    Seed ^= Seed >> 7;
    Seed ^= Seed << 17;
    return static_cast<double>(Seed >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
  TMode Mode = TMode::Noise;
  uint64_t Seed = 0x9E3779B97F4A7C15ull;
  double Level = 0.5, ToneHz = 262.0;
  int64_t Frame = 0, ImpulseAt = 0, BurstFrames = 64;
};

inline const char* const kFxSourceId = "FXTESTSOURCE.DLL";

// The song's time for cards that follow the tempo.
class TFxTempo : public TCardTimeSource {
 public:
  bool ReadTimeInfo(TCardTimeInfo& info) override {
    info = TCardTimeInfo{};
    info.Tempo = Tempo;
    return true;
  }
  double Tempo = 100.0;
};

inline void InitFxTestServices() {
  static const bool done = [] {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    RegisterRackCard(kFxSourceId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TFxTestSource>();
    });
    return true;
  }();
  (void)done;
}

struct TFxServices {
  TFxServices() { InitFxTestServices(); }
};

class TFxRig : private TFxServices {
 public:
  // blockMs 1: through the rack; otherwise directly.
  TFxRig(const TEffectCardInfo& info, int32_t rate, int32_t blockMs)
      : Info(info), BlockMs(blockMs) {
    if (blockMs == 1) {
      Rack = std::make_unique<TSynth>();
      Rack->Init();
      Rack->SetRates(rate, rate);
      const int32_t s = Rack->NewCardId();
      EXPECT_TRUE(Rack->AddSynthCard(kFxSourceId, -1000, -1000, s, false));
      const int32_t f = Rack->NewCardId();
      EXPECT_TRUE(Rack->AddSynthCard(info.ModuleId, -1000, -1000, f, false)) << info.ModuleId;
      Src = static_cast<TFxTestSource*>(Rack->CardObject(s));
      Card = Rack->CardObject(f);
      // Cards with further inputs (carrier, impulse response) get the source there too.
      for (int32_t port = 0; port < static_cast<int32_t>(Card->AudioInputs.size()); ++port)
        Rack->ConnectCards(s, 0, f, port, 0, false);
      Rack->ConnectCards(f, 0, Rack->MasterSlot->Id, 0, 0, false);
    } else {
      UpdateRateContext(Context, rate, blockMs * (rate / 1000));
      OwnSrc = std::make_unique<TFxTestSource>();
      OwnFx = info.Factory();
      Src = OwnSrc.get();
      Card = OwnFx.get();
      Src->RackId = 1;
      OwnFx->RackId = 2;
      Src->SetRateContext(&Context);
      OwnFx->SetRateContext(&Context);
      OwnFx->HostMessage(kHostIdle, nullptr, 0, 0, 0);
      OwnFx->Initialize();
      OwnFx->Suspend(true);
      OwnFx->ApplyParams(false);
      OwnFx->Resume(true);
      TAudioLockGuard lock;
      for (int32_t port = 0; port < static_cast<int32_t>(OwnFx->AudioInputs.size()); ++port) {
        Src->ConnectOutput(0, port, false, 1.0, OwnFx->GetCardHandle());
        OwnFx->ConnectInput(0, port, false, 1.0, Src->GetCardHandle());
      }
    }
    Fx = dynamic_cast<TSynthcardFX*>(Card);
    Editor = dynamic_cast<TEffectEditorSource*>(Card);
    EXPECT_NE(Card, nullptr);
    EXPECT_NE(Editor, nullptr) << info.Unit << " draws no editor layout";
  }
  ~TFxRig() {
    TAudioLockGuard lock;
    Rack.reset();
    OwnFx.reset();
    OwnSrc.reset();
  }

  int32_t Rate() const { return Card->Context->SampleRate; }
  int32_t Frames() const { return Card->Context->BlockSize; }

  // Runs n blocks; appends source and card output when asked.
  void Run(int64_t blocks, std::vector<double>* in = nullptr, std::vector<double>* out = nullptr) {
    for (int64_t b = 0; b < blocks; ++b) {
      Block();
      const int32_t n = 2 * Frames();
      const double* si = Src->AudioOutputs[0]->OutputSum->OutputBlock();
      const double* fo = Card->AudioOutputs[0]->OutputSum->OutputBlock();
      if (in) in->insert(in->end(), si, si + n);
      if (out) out->insert(out->end(), fo, fo + n);
    }
  }
  // Blocks for a duration in ms (rounded up to whole blocks).
  int64_t BlocksFor(double ms) const { return static_cast<int64_t>(std::ceil(ms / BlockMs)); }
  void RunMs(double ms, std::vector<double>* in = nullptr, std::vector<double>* out = nullptr) {
    Run(BlocksFor(ms), in, out);
  }

  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Card->SetParamValue(index, value);
  }
  // A new sample rate for the rack or the card.
  void SetRate(int32_t rate) {
    if (Rack) {
      Rack->SetRates(rate, rate);
    } else {
      TAudioLockGuard lock;
      UpdateRateContext(Context, rate, BlockMs * (rate / 1000));
      Src->SetRateContext(&Context);
      Card->SetRateContext(&Context);
    }
  }
  void FollowTempo(TFxTempo& t) { Card->SequencerLink = &t; }

  ScopedHeadlessUi Ui;
  const TEffectCardInfo& Info;
  int32_t BlockMs;
  std::unique_ptr<TSynth> Rack;
  TDSPRateContext Context{};
  std::unique_ptr<TFxTestSource> OwnSrc;
  std::unique_ptr<TDSPPLuginX> OwnFx;
  TFxTestSource* Src = nullptr;
  TDSPPLuginX* Card = nullptr;  // every registered card
  TSynthcardFX* Fx = nullptr;   // the cards on the effect base (all but the multi-effect card)
  TEffectEditorSource* Editor = nullptr;

 private:
  void Block() {
    TAudioLockGuard lock;
    if (Rack) {
      Slice.resize(static_cast<size_t>(2 * Rack->RateContext().SamplesPerMs));
      Rack->RenderAudio(Slice.data(), static_cast<int32_t>(Slice.size()));
    } else {
      Src->Process();
      Card->Process();
    }
  }
  std::vector<float> Slice;
};

inline bool AllFinite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}
inline double Energy(const std::vector<double>& v, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to && i < v.size(); ++i) e += v[i] * v[i];
  return e;
}
inline const TEffectCardInfo& EffectInfo(const std::string& unit) {
  for (const auto& e : EffectCardTable())
    if (unit == e.Unit) return e;
  throw std::runtime_error("no effect card " + unit);
}
