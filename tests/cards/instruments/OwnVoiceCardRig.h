#pragma once
// A card with voice records of its own, made through the registry as the rack
// makes it, at a rate: parameters applied as the framework applies them,
// notes, bend, and blocks run under the audio lock with both channels kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "cards/support/CardTestSupport.h"
#include "cards/support/MonoCardSupport.h"
#include "cards/registry/CardRegistry.h"

namespace ownvoice {

struct TRig {
  TCardRate Rate;
  std::unique_ptr<TDSPPLuginX> Card;
  explicit TRig(const char* unit, int32_t rate = 44100) : Rate(rate) {
    InitCardTestServices();
    const TCardEntry* e = FindRegisteredCard(unit);
    if (!e) throw std::runtime_error(unit);
    Card = e->Make(&Rate.Context);
    {
      TAudioLockGuard lock;
      Card->SetRateContext(&Rate.Context);
    }
    if (!Card->Initialised()) Card->Initialize();
    Card->ApplyParams(false);
    DeliverPostsToGui();
  }
  ~TRig() {
    Card.reset();
    DeliverPostsToGui();
  }
  template <class T>
  T& As() {
    return dynamic_cast<T&>(*Card);
  }
  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Card->SetParamValue(index, value);
    Card->CtrlChanged(index);
  }
  void Midi(int16_t status, int16_t a, int16_t b) { Card->MidiIn(TSynthCardEventData{status, a, b, 0}); }
  void On(int key, int velocity = 127) { Midi(144, static_cast<int16_t>(key), static_cast<int16_t>(velocity)); }
  void Off(int key) { Midi(128, static_cast<int16_t>(key), 0); }
  void Bend(int value) { Midi(224, 0, static_cast<int16_t>(value)); }
  // Runs blocks of one millisecond; left (and right) samples appended.
  std::vector<double> Run(int ms, std::vector<double>* right = nullptr) {
    std::vector<double> left;
    const int32_t n = Card->BlockFrames();
    for (int b = 0; b < ms; ++b) {
      {
        TAudioLockGuard lock;
        Card->Process();
      }
      const double* out = Card->AudioOutputs[0]->OutputSum->OutputBlock();
      for (int32_t i = 0; i < n; ++i) {
        left.push_back(out[2 * i]);
        if (right) right->push_back(out[2 * i + 1]);
      }
    }
    return left;
  }
};

// The strongest period of x[from..] between the lags of maxHz and minHz, by
// autocorrelation refined with a parabola through the peak, as a frequency.
inline double AutocorrelationHz(const std::vector<double>& x, size_t from, double rate, double minHz, double maxHz) {
  auto r = [&](size_t lag) {
    double s = 0;
    for (size_t i = from; i + lag < x.size(); ++i) s += x[i] * x[i + lag];
    return s;
  };
  const size_t lo = static_cast<size_t>(rate / maxHz), hi = static_cast<size_t>(rate / minHz) + 1;
  size_t best = lo;
  double top = -1e300;
  for (size_t lag = lo; lag <= hi; ++lag)
    if (const double v = r(lag); v > top) top = v, best = lag;
  const double a = r(best - 1), c = r(best + 1), den = a - 2 * top + c;
  return rate / (best + (den != 0 ? 0.5 * (a - c) / den : 0.0));
}

// Every own parameter away from its default; the program survives save, load and save byte for byte.
inline void ExpectProgramRoundTrip(const char* unit) {
  TRig a(unit), b(unit);
  for (int32_t i = 10; i < a.Card->ParamCount(); ++i) {
    const TParamDescriptor& d = a.Card->Descriptor(i);
    a.Set(i, d.MinValue + (d.MaxValue - d.MinValue) * (0.25 + 0.5 * ((i * 7) % 10) / 10.0));
  }
  TMemoryStream first, second;
  a.Card->SavePluginChunk(first);
  first.SetPosition(0);
  b.Card->LoadPluginChunk(first);
  b.Card->SavePluginChunk(second);
  EXPECT_EQ(first.Bytes(), second.Bytes()) << unit;
  for (int32_t i = 10; i < a.Card->ParamCount(); ++i) EXPECT_EQ(b.Card->GetParamInt(i), a.Card->GetParamInt(i)) << i;
}

// A card's level figures at its defaults (both channels): a held A4 at
// velocity 100 (RMS and DC in dBFS, after its first 300 ms), the RMS of the
// same key at velocities 40 and 127, and the peak of a four-note chord at
// velocity 127.
struct TLevelFigures {
  double HeldDb, DcDb, SoftDb, LoudDb, ChordPeak;
};
inline void PrintTo(const TLevelFigures& f, std::ostream* os) {
  *os << "held " << f.HeldDb << " dBFS, DC " << f.DcDb << " dBFS, velocity 40 " << f.SoftDb << " dBFS, 127 " << f.LoudDb
      << " dBFS, chord peak " << f.ChordPeak;
}
inline TLevelFigures MeasureLevels(const char* unit) {
  const auto db = [](double x) { return 20.0 * std::log10(std::max(x, 1e-12)); };
  const auto play = [&](std::initializer_list<int> keys, int velocity, double* rms, double* dc, double* peak) {
    TRig r(unit);
    for (int k : keys) r.On(k, velocity);
    std::vector<double> right;
    const std::vector<double> left = r.Run(1500, &right);
    const size_t from = static_cast<size_t>(r.Rate.Context.SampleRate * 3 / 10);
    double e = 0, sl = 0, sr = 0, top = 0;
    for (size_t i = from; i < left.size(); ++i) {
      e += left[i] * left[i] + right[i] * right[i];
      sl += left[i];
      sr += right[i];
    }
    for (size_t i = 0; i < left.size(); ++i) top = std::max({top, std::fabs(left[i]), std::fabs(right[i])});
    const double n = static_cast<double>(left.size() - from);
    if (rms) *rms = db(std::sqrt(e / (2 * n)));
    if (dc) *dc = db(std::max(std::fabs(sl), std::fabs(sr)) / n);
    if (peak) *peak = top;
  };
  TLevelFigures f{};
  play({69}, 100, &f.HeldDb, &f.DcDb, nullptr);
  play({69}, 40, &f.SoftDb, nullptr, nullptr);
  play({69}, 127, &f.LoudDb, nullptr, nullptr);
  play({60, 64, 67, 72}, 127, nullptr, nullptr, &f.ChordPeak);
  return f;
}

// What a card at its defaults must give: a held note between -40 and -6 dBFS,
// louder with velocity, a chord at full velocity below full scale and no DC
// (below -50 dBFS).
inline void ExpectSaneLevels(const char* unit) {
  const TLevelFigures f = MeasureLevels(unit);
  SCOPED_TRACE(::testing::PrintToString(f));
  EXPECT_GT(f.HeldDb, -40.0) << unit;
  EXPECT_LT(f.HeldDb, -6.0) << unit;
  EXPECT_GT(f.LoudDb, f.SoftDb + 3.0) << unit;
  EXPECT_LT(f.ChordPeak, 1.0) << unit;
  EXPECT_LT(f.DcDb, -50.0) << unit;
}

}  // namespace ownvoice
