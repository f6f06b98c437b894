#pragma once
// A card of the synthesizer layer made for the tests at a chosen rate and
// block length, with the helpers the layer and card tests share: notes,
// parameter changes under the audio lock, blocks rendered into left and
// right sample lists.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cards/support/MonoCardSupport.h"
#include "cards/instruments/Sorvane.h"
#include "cards/instruments/instrXSPSynthDist1.h"
#include "cards/registry/CardRegistry.h"
#include "base/RealTime.h"
#include "base/Streams.h"
#include "engine/AudioLock.h"

namespace xsptest {

struct TRig {
  TDSPRateContext Context;
  std::unique_ptr<TDSPPLuginX> Made;
  xsp1osc::TXSPOneOscLevel* Level = nullptr;
  sorvane::TSorvaneCore* Card = nullptr;  // null for a card outside the numbered family

  explicit TRig(const std::string& unit, int32_t rate = 44100, int32_t blockMs = 1) {
    InitCardTestServices();
    UpdateRateContext(Context, rate, rate / 1000 * blockMs);
    Made = FindRegisteredCard(unit)->Make(&Context);
    Level = dynamic_cast<xsp1osc::TXSPOneOscLevel*>(Made.get());
    Card = dynamic_cast<sorvane::TSorvaneCore*>(Made.get());
    // The output gain ramps over the first three sounding blocks, whatever
    // their length: start from the settled gain so block lengths compare.
    Made->RampCount = 0;
    Made->GainL = Made->TargetL;
    Made->GainR = Made->TargetR;
  }
  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Made->SetParamValue(index, value);
  }
  void Note(int key, int velocity = 127) { monotest::Note(*Made, key, velocity); }
  // Renders until n samples were added to l (and r).
  void Render(size_t n, std::vector<double>& l, std::vector<double>* r = nullptr) {
    const size_t end = l.size() + n;
    while (l.size() < end) {
      {
        TAudioLockGuard lock;
        Made->Process();
      }
      DeliverPostsToGui();
      const double* b = Made->AudioOutputs[0]->OutputSum->OutputBlock();
      for (int32_t f = 0; f < Made->BlockFrames(); ++f) {
        l.push_back(b[2 * f]);
        if (r) r->push_back(b[2 * f + 1]);
      }
    }
  }
  // The pitch of a held key from 30 ms on, over 0.4 s.
  double HeldHz(int key = 69) {
    Note(key);
    std::vector<double> l;
    const double rate = Context.SampleRate;
    Render(static_cast<size_t>(0.45 * rate), l);
    const std::vector<double> tail(l.begin() + static_cast<long>(0.03 * rate), l.end());
    return monotest::ZeroCrossingHz(tail, rate);
  }
};

// The program bytes of a card with every parameter from 10 on moved off its
// default, and those bytes saved again after loading them into a new card.
inline std::pair<std::vector<uint8_t>, std::vector<uint8_t>> RoundTrip(const std::string& unit) {
  TRig a(unit), b(unit);
  for (int32_t i = 10; i < a.Made->ParamCount(); ++i) {
    const TParamDescriptor& d = a.Made->Descriptor(i);
    if (d.MaxValue > d.MinValue) a.Set(i, d.MinValue + (d.MaxValue - d.MinValue) * (0.25 + 0.05 * (i % 10)));
  }
  TMemoryStream first, second;
  a.Made->SavePluginChunk(first);
  first.SetPosition(0);
  b.Made->LoadPluginChunk(first);
  b.Made->SavePluginChunk(second);
  return {first.Bytes(), second.Bytes()};
}

inline const char* const kUnits[] = {"Sorvane1", "Sorvane2", "Sorvane3", "Sorvane6"};

// The largest difference of two renders, sample by sample.
inline double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// Parameters first..end-1 set to random values on the audio thread (as
// automation does), a block now and then; the checking build aborts on any
// allocation there.
inline void AutomateOnAudioThread(TDSPPLuginX& card, int32_t first, int32_t end, std::mt19937& random) {
  for (int32_t i = first; i < end; ++i) {
    const TParamDescriptor& d = card.Descriptor(i);
    if (!(d.MaxValue > d.MinValue)) continue;
    const double x = d.MinValue + (d.MaxValue - d.MinValue) * std::uniform_real_distribution<double>(0, 1)(random);
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    card.SetParamValue(i, x);
    if (i % 16 == 0) card.Process();
  }
}

// Every parameter from 10 on automated while a chord plays. Returns the 0.1 s that follow.
inline std::vector<double> AutomateEveryParameter(const std::string& unit, uint32_t seed) {
  TRig r(unit);
  for (int key : {60, 64, 67}) r.Note(key);
  std::vector<double> l;
  r.Render(441, l);
  std::mt19937 random(seed);
  AutomateOnAudioThread(*r.Made, 10, r.Made->ParamCount(), random);
  DeliverPostsToGui();
  l.clear();
  r.Render(4410, l);
  return l;
}

// A random walk over params: steps of 20 ms, each after 20 random changes,
// a new note every tenth step; the loudest sample, or infinity at the first
// sample that is no number.
inline double RandomWalkPeak(TRig& r, const std::vector<int32_t>& params, uint32_t seed, int steps) {
  std::mt19937 random(seed);
  const int32_t rate = r.Context.SampleRate;
  std::vector<double> l;
  double peak = 0.0;
  for (int step = 0; step < steps; ++step) {
    for (int j = 0; j < 20; ++j) {
      const int32_t i = params[random() % params.size()];
      const TParamDescriptor& d = r.Made->Descriptor(i);
      r.Set(i, d.MinValue + (d.MaxValue - d.MinValue) * std::uniform_real_distribution<double>(0, 1)(random));
    }
    if (step % 10 == 0) r.Note(40 + step % 40);
    l.clear();
    r.Render(static_cast<size_t>(rate / 50), l);
    for (double x : l) {
      if (!std::isfinite(x)) return std::numeric_limits<double>::infinity();
      peak = std::max(peak, std::fabs(x));
    }
  }
  return peak;
}

}  // namespace xsptest
