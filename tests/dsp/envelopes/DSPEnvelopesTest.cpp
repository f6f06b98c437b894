#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "dsp/envelopes/DSPEnvelopes.h"

namespace {

struct TEnvelopeRate {
  int32_t Hz;
  int32_t S;  // samples per ms
};
const TEnvelopeRate kDSPEnvelopesRates[] = {{44100, 44}, {48000, 48}, {96000, 96}};

// An envelope on its own rate context; attack 10, decay 20, sustain 0.5,
// release 30 ms, break level 0.6 over 10 ms.
template <class T>
std::unique_ptr<T> DSPEnvelopesMake(TDSPRateContext& ctx, int32_t hz) {
  UpdateRateContext(ctx, hz, hz / 1000);
  auto e = std::make_unique<T>();
  e->Context = &ctx;
  e->SetAttack(10);
  e->SetDecay(20);
  e->SetSustain(0.5);
  e->SetRelease(30);
  if constexpr (std::is_base_of_v<TDSPEnvelopeEx, T>) {
    e->SetBreakLevel(0.6);
    e->SetBreakTime(10);
  }
  return e;
}

std::vector<double> RunSamples(TDSPEnvelope& e, int32_t n) {
  std::vector<double> out;
  for (int32_t i = 0; i < n; ++i) {
    e.ProcessSample();
    out.push_back(e.Output);
  }
  return out;
}

struct TCheck {
  int32_t Index;
  double Level;
};

struct TMemberCase {
  std::string Name;
  std::function<std::unique_ptr<TDSPEnvelope>(TDSPRateContext&, int32_t)> Create;
  // Checkpoints of the open contour and of the release (counted from Release).
  std::function<std::vector<TCheck>(int32_t S)> Open;
  std::function<std::vector<TCheck>(int32_t S)> Closed;
  int32_t ReleaseAt;  // ms after the trigger
};

std::vector<TMemberCase> MemberCases() {
  // A = attack samples (10 ms + 2), D = decay samples, R = release samples.
  return {
      {"ADSR", [](TDSPRateContext& c, int32_t hz) { return std::unique_ptr<TDSPEnvelope>(DSPEnvelopesMake<TDSPADSR>(c, hz)); },
       [](int32_t S) {
         const int32_t A = 10 * S + 2, D = 20 * S;
         return std::vector<TCheck>{{0, 0.0}, {A - 1, (A - 1.0) / A}, {A, 1.0},
                                    {A + D - 1, 1.0 - (D - 1.0) / D * 0.5}, {A + D, 0.5}, {A + D + 500, 0.5}};
       },
       [](int32_t S) {
         const int32_t R = 30 * S;
         return std::vector<TCheck>{{0, 0.5}, {R - 1, (1.0 - (R - 1.0) / R) * 0.5}, {R, 0.0}, {R + 9, 0.0}};
       },
       40},
      {"ADR", [](TDSPRateContext& c, int32_t hz) { return std::unique_ptr<TDSPEnvelope>(DSPEnvelopesMake<TDSPADREnvelope>(c, hz)); },
       [](int32_t S) {
         const int32_t A = 10 * S + 2, D = 20 * S;
         return std::vector<TCheck>{{A - 1, (A - 1.0) / A}, {A, 1.0}, {A + D - 1, 1.0 - (D - 1.0) / D}, {A + D, 0.0}};
       },
       [](int32_t S) {
         // Released half-way through the decay: the release starts from there.
         const int32_t R = 30 * S, A = 10 * S + 2, D = 20 * S;
         const int32_t c = 15 * S - A;  // decay samples done at 15 ms
         const double F = 1.0 - (c - 1.0) / D;
         return std::vector<TCheck>{{0, F}, {R - 1, (1.0 - (R - 1.0) / R) * F}, {R, 0.0}};
       },
       15},
      {"AD", [](TDSPRateContext& c, int32_t hz) { return std::unique_ptr<TDSPEnvelope>(DSPEnvelopesMake<TDSPADEnvelope>(c, hz)); },
       [](int32_t S) {
         const int32_t A = 10 * S + 2;
         return std::vector<TCheck>{{A - 1, (A - 1.0) / A}, {A, 1.0}};
       },
       [](int32_t S) {
         // 8 ms whatever the release time says.
         const int32_t R = 8 * S, A = 10 * S + 2, D = 20 * S;
         const double F = 1.0 - (15 * S - A - 1.0) / D;
         return std::vector<TCheck>{{0, F}, {R - 1, (1.0 - (R - 1.0) / R) * F}, {R, 0.0}};
       },
       15},
      {"A", [](TDSPRateContext& c, int32_t hz) { return std::unique_ptr<TDSPEnvelope>(DSPEnvelopesMake<TDSPAEnvelope>(c, hz)); },
       [](int32_t S) {
         const int32_t A = 10 * S + 2;
         return std::vector<TCheck>{{A - 1, (A - 1.0) / A}, {A, 1.0}, {A + 900, 1.0}};
       },
       [](int32_t) { return std::vector<TCheck>{{0, 1.0}, {5000, 1.0}}; }, 40},
      {"D", [](TDSPRateContext& c, int32_t hz) { return std::unique_ptr<TDSPEnvelope>(DSPEnvelopesMake<TDSPDEnvelope>(c, hz)); },
       [](int32_t S) {
         const int32_t D = 20 * S;
         return std::vector<TCheck>{{0, 1.0}, {D - 1, 1.0 - (D - 1.0) / D}, {D, 0.0}};
       },
       [](int32_t S) {
         const int32_t D = 20 * S;
         return std::vector<TCheck>{{0, 1.0 - (10 * S - 1.0) / D}, {3000, 1.0 - (10 * S - 1.0) / D}};
       },
       10},
      {"DR", [](TDSPRateContext& c, int32_t hz) { return std::unique_ptr<TDSPEnvelope>(DSPEnvelopesMake<TDSPDREnvelope>(c, hz)); },
       [](int32_t S) {
         const int32_t D = 20 * S;
         return std::vector<TCheck>{{0, 1.0}, {D - 1, 1.0 - (D - 1.0) / D}, {D, 0.0}};
       },
       [](int32_t S) {
         const int32_t D = 20 * S, R = 30 * S;
         const double F = 1.0 - (10 * S - 1.0) / D;
         return std::vector<TCheck>{{0, F}, {R - 1, (1.0 - (R - 1.0) / R) * F}, {R, 0.0}};
       },
       10},
      {"DSR", [](TDSPRateContext& c, int32_t hz) { return std::unique_ptr<TDSPEnvelope>(DSPEnvelopesMake<TDSPDSREnvelope>(c, hz)); },
       [](int32_t S) {
         const int32_t D = 20 * S;
         return std::vector<TCheck>{{0, 1.0}, {D - 1, 1.0 - (D - 1.0) / D * 0.5}, {D, 0.5}, {D + 777, 0.5}};
       },
       [](int32_t S) {
         const int32_t R = 30 * S;
         return std::vector<TCheck>{{0, 0.5}, {R - 1, (1.0 - (R - 1.0) / R) * 0.5}, {R, 0.0}};
       },
       40},
      {"DBDR",
       [](TDSPRateContext& c, int32_t hz) { return std::unique_ptr<TDSPEnvelope>(DSPEnvelopesMake<TDSPDBDREnvelope>(c, hz)); },
       [](int32_t S) {
         // First decay stops at the break level 0.6, then falls to 0 over 10 ms.
         const int32_t D = 20 * S, BD = 10 * S;
         return std::vector<TCheck>{{0, 1.0}, {D / 2 - 1, 0.6}, {D - 1, 0.6}, {D, 0.6},
                                    {D + BD - 1, (1.0 - (BD - 1.0) / BD) * 0.6}, {D + BD, 0.0}};
       },
       [](int32_t S) {
         const int32_t R = 30 * S;
         return std::vector<TCheck>{{0, 0.0}, {R, 0.0}};
       },
       40},
  };
}

}  // namespace

// Each member's segments at the three rates, per sample: first and last
// sample of every segment with its level, then the release; and the same
// contour ticked per millisecond.
TEST(GateEnvelopes, SegmentTimingPerMemberAndRate) {
  for (const TMemberCase& m : MemberCases()) {
    for (const TEnvelopeRate& r : kDSPEnvelopesRates) {
      SCOPED_TRACE(m.Name + " at " + std::to_string(r.Hz));
      TDSPRateContext ctx;
      auto e = m.Create(ctx, r.Hz);
      e->Trigger(1.0);
      const std::vector<double> open = RunSamples(*e, m.ReleaseAt * r.S);
      for (const TCheck& c : m.Open(r.S))
        if (c.Index < static_cast<int32_t>(open.size())) {
          EXPECT_NEAR(open[static_cast<size_t>(c.Index)], c.Level, 1e-12) << c.Index;
        }
      e->Release();
      const std::vector<double> closed = RunSamples(*e, 6000);
      for (const TCheck& c : m.Closed(r.S)) EXPECT_NEAR(closed[static_cast<size_t>(c.Index)], c.Level, 1e-12) << c.Index;
      // Ticked once per millisecond, each tick lands on the sample the
      // per-sample run reached at the start of that millisecond.
      TDSPRateContext tickCtx;
      auto t = m.Create(tickCtx, r.Hz);
      t->Trigger(1.0);
      for (int32_t ms = 0; ms < m.ReleaseAt; ++ms) {
        t->TickMillisecond();
        ASSERT_NEAR(t->Output, open[static_cast<size_t>(ms * r.S)], 1e-12) << "open tick " << ms;
      }
      // The release falls from the level of the last tick, so compare shapes.
      t->Release();
      double from = 0.0;
      for (int32_t ms = 0; ms * r.S < 6000; ++ms) {
        t->TickMillisecond();
        if (ms == 0) from = t->Output;
        const double expected = closed[0] == 0.0 ? 0.0 : closed[static_cast<size_t>(ms * r.S)] / closed[0] * from;
        ASSERT_NEAR(t->Output, expected, 1e-12) << "release tick " << ms;
      }
    }
  }
}

// The ADSR's attack length and sustain landing through all four routines.
TEST(GateEnvelopes, AdsrRoutinesAgreeOnAttackAndSustain) {
  enum { kSample, kBuffer, kLevelBuffer, kTick };
  for (const TEnvelopeRate& r : kDSPEnvelopesRates) {
    for (int mode : {kSample, kBuffer, kLevelBuffer, kTick}) {
      SCOPED_TRACE(std::to_string(r.Hz) + " mode " + std::to_string(mode));
      TDSPRateContext ctx;
      auto e = DSPEnvelopesMake<TDSPADSR>(ctx, r.Hz);
      e->Trigger(0.8);
      const int32_t A = 10 * r.S + 2;
      std::vector<double> v;  // one value per sample (per ms for ticks)
      std::vector<double> buf(static_cast<size_t>(r.S));
      for (int ms = 0; ms < 60; ++ms) {
        if (mode == kSample) {
          for (int32_t i = 0; i < r.S; ++i) {
            e->ProcessSample();
            v.push_back(e->Output / 0.8);
          }
        } else if (mode == kTick) {
          e->TickMillisecond();
          v.push_back(e->Output / 0.8);
        } else {
          if (mode == kBuffer)
            e->ProcessBuffer(buf.data());
          else
            e->ProcessLevelBuffer(buf.data());
          for (double x : buf) v.push_back(mode == kBuffer ? x / 0.8 : x);
        }
      }
      if (mode == kTick) {
        // Whole ms of S samples: the attack covers the ticks that start below A.
        const int32_t ticks = (A + r.S - 1) / r.S;
        for (int32_t m = 0; m < ticks; ++m) EXPECT_NEAR(v[static_cast<size_t>(m)], m * r.S / static_cast<double>(A), 1e-12);
        EXPECT_GT(v[static_cast<size_t>(ticks)], 0.5);
        EXPECT_LT(v[static_cast<size_t>(ticks)], 1.0);
      } else {
        int32_t rising = 0;
        while (v[static_cast<size_t>(rising)] < 1.0 - 1e-12) {
          EXPECT_NEAR(v[static_cast<size_t>(rising)], rising / static_cast<double>(A), 1e-12);
          ++rising;
        }
        EXPECT_EQ(rising, A);  // 442 / 482 / 962
      }
      EXPECT_EQ(v.back(), 0.5);  // lands exactly on the sustain
      e->Release();
      double last = 1.0;
      for (int ms = 0; ms < 40; ++ms) {
        if (mode == kTick) {
          e->TickMillisecond();
          last = e->Output;
        } else if (mode == kSample) {
          for (int32_t i = 0; i < r.S; ++i) e->ProcessSample();
          last = e->Output;
        } else {
          mode == kBuffer ? e->ProcessBuffer(buf.data()) : e->ProcessLevelBuffer(buf.data());
          for (double x : buf) EXPECT_GE(x, 0.0);
          last = buf.back();
        }
      }
      EXPECT_EQ(last, 0.0);
      EXPECT_TRUE(e->Finished);
    }
  }
}

TEST(GateEnvelopes, LoopingDelayHoldTicksWholeMilliseconds) {
  for (const TEnvelopeRate& r : kDSPEnvelopesRates) {
    SCOPED_TRACE(r.Hz);
    TDSPRateContext ctx;
    UpdateRateContext(ctx, r.Hz, r.S);
    TDSPADHADSR e;
    e.Context = &ctx;
    e.SetAttack(10);
    e.SetHoldTime(5);
    e.SetDecay1Time(10);
    e.SetAttack2Time(5);
    e.SetDecay(10);
    e.SetSustain(0.5);
    e.SetRelease(20);
    e.Trigger(1.0);
    const int32_t A = 10 * r.S + 1;  // 441 / 481 / 961
    EXPECT_EQ(e.AttackCount, A);
    EXPECT_EQ(e.Attack2Count, 5 * r.S + 2);
    std::vector<double> lv;
    for (int t = 0; t < 60; ++t) {
      e.ProcessSample();
      lv.push_back(e.Level);
    }
    for (int t = 0; t * r.S < A; ++t) EXPECT_NEAR(lv[static_cast<size_t>(t)], t * r.S / static_cast<double>(A), 1e-12);
    const int32_t holdTick = (A + r.S - 1) / r.S;
    EXPECT_EQ(lv[static_cast<size_t>(holdTick)], 1.0);
    EXPECT_EQ(lv.back(), 0.5);
    EXPECT_EQ(e.Output, 0.0);  // only the level moves
  }
}

// Retriggering by the gate glides from the old level: 6 ms on a new envelope,
// 8 ms once Trigger has run.
TEST(GateEnvelopes, RetriggerGlideLengths) {
  for (const TEnvelopeRate& r : kDSPEnvelopesRates) {
    for (bool triggered : {false, true}) {
      SCOPED_TRACE(std::to_string(r.Hz) + (triggered ? " after Trigger" : " new"));
      TDSPRateContext ctx;
      auto e = DSPEnvelopesMake<TDSPADSR>(ctx, r.Hz);
      e->SetDecay(0);
      e->SetSustain(1.0);
      e->SetRelease(1000);
      if (triggered) {
        e->Trigger(1.0);
        e->Release();
      }
      e->SetGate(1.0);
      RunSamples(*e, 20 * r.S);
      e->SetGate(0.0);
      RunSamples(*e, 10);
      const double old = e->Level;
      ASSERT_GT(old, 0.9);
      e->SetGate(1.0);
      const int32_t glide = (triggered ? 8 : 6) * r.S;
      int32_t n = 0;
      e->ProcessSample();
      EXPECT_NEAR(e->Level, old, 1e-6);  // starts at the old level
      ++n;
      while (e->GlideOn && n < 100000) {
        e->ProcessSample();
        ++n;
      }
      EXPECT_EQ(n, glide + 1);
    }
  }
}

// A note held for hours: the millisecond tick stops counting in the sustain,
// so the 32-bit counter never wraps back into the attack.
TEST(GateEnvelopes, HeldSustainSurvivesCounterNearLimit) {
  TDSPRateContext ctx;
  auto e = DSPEnvelopesMake<TDSPADSR>(ctx, 96000);
  e->Trigger(1.0);
  for (int ms = 0; ms < 100; ++ms) e->TickMillisecond();
  ASSERT_EQ(e->Output, 0.5);
  e->Counter = INT32_MAX - 50;
  for (int ms = 0; ms < 10; ++ms) {
    e->TickMillisecond();
    EXPECT_EQ(e->Output, 0.5);
    EXPECT_GE(e->Counter, 0);
  }
}

TEST(GateEnvelopes, GateAndLegatoRules) {
  TDSPRateContext ctx;
  auto e = DSPEnvelopesMake<TDSPADSR>(ctx, 44100);
  // A second open value while open changes nothing.
  e->SetGate(0.5);
  e->SetGate(0.8);
  EXPECT_EQ(e->GateLevel, 0.5);
  EXPECT_EQ(e->Gate, 0.5);
  // Attack 0 skips straight into the decay at 1.
  auto z = DSPEnvelopesMake<TDSPADSR>(ctx, 44100);
  z->SetAttack(0);
  z->Trigger(1.0);
  z->ProcessSample();
  EXPECT_EQ(z->Level, 1.0);
  // Time scale limits.
  e->SetTimeScale(10);
  EXPECT_EQ(e->TimeScale2, 5.0);
  e->SetTimeScale(0);
  EXPECT_EQ(e->TimeScale2, 0.01);
  // Log output: a level of 0.5 gives -log10(0.55) times the gate level.
  auto l = DSPEnvelopesMake<TDSPDSREnvelope>(ctx, 44100);
  l->SetDecay(0);
  l->Trigger(0.5);
  l->TickLog();
  EXPECT_NEAR(l->Output, 0.2596 * 0.5, 1e-4);

  // Legato start: the attack begins at the other level times the start factor.
  auto a = DSPEnvelopesMake<TDSPADSR>(ctx, 44100);
  auto b = DSPEnvelopesMake<TDSPADSR>(ctx, 44100);
  a->Trigger(1.0);
  RunSamples(*a, 44 * 40);
  TVoiceNoteStart note;
  note.ContinueLevel = 0.5f;
  note.EnvContXFadeLen = 0.0f;
  b->LegatoStart(*a, note, 1.0);
  EXPECT_FLOAT_EQ(b->LegatoStartLevel, 0.25f);
  // Taking over a closed envelope is a legato start.
  auto c = DSPEnvelopesMake<TDSPADSR>(ctx, 44100);
  a->Release();
  c->TakeOverFrom(*a, note, 1.0);
  EXPECT_TRUE(c->LegatoStartOn);
  // Release during a release restarts from the level the gate closed at.
  auto d = DSPEnvelopesMake<TDSPADSR>(ctx, 44100);
  d->Trigger(1.0);
  RunSamples(*d, 44 * 40);
  d->Release();
  RunSamples(*d, 100);
  d->Release();
  d->ProcessSample();
  EXPECT_EQ(d->Level, 0.5);
  // Only the delay-hold envelope keeps a delay gate shut.
  EXPECT_TRUE(d->DelayPassed());
  TDSPADHADSR h;
  h.Context = &ctx;
  h.SetDelayTime(10);
  h.SetDelayGateFraction(1.0f);
  h.SetDelayGateMode(1);
  h.Trigger(1.0);
  EXPECT_FALSE(h.DelayPassed());
  for (int t = 0; t < 10; ++t) h.ProcessSample();
  EXPECT_TRUE(h.DelayPassed());
}

TEST(GateEnvelopes, DelayHoldLoopsAndRelease) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  auto make = [&](int16_t mode) {
    auto h = std::make_unique<TDSPADHADSR>();
    h->Context = &ctx;
    h->SetAttack(2);
    h->SetHoldTime(2);
    h->SetDecay1Time(2);
    h->SetAttack2Time(2);
    h->SetDecay(2);
    h->SetSustain(0.5);
    h->SetDelayTime(0.5);  // under 1 ms: no delay
    h->SetLoopMode(mode);
    return h;
  };
  // Mode 1 loops second attack and decay for as long as the gate is open.
  auto endless = make(1);
  endless->Trigger(1.0);
  EXPECT_EQ(endless->DelayCount, 0);
  double lo = 1.0, hi = 0.0;
  for (int t = 0; t < 400; ++t) {
    endless->ProcessSample();
    if (t >= 380) {
      lo = std::min(lo, endless->Level);
      hi = std::max(hi, endless->Level);
    }
  }
  EXPECT_GT(hi - lo, 0.2);  // still moving between the sustain and the peak
  // Mode 5 loops once per note; a second note loops again.
  auto once = make(5);
  for (int note = 0; note < 2; ++note) {
    SCOPED_TRACE(note);
    once->Trigger(1.0);
    int holds = 0;
    for (int t = 0; t < 200; ++t) {
      once->ProcessSample();
      if (once->Level == 1.0) ++holds;
    }
    EXPECT_GE(holds, 4);  // the hold ran twice
    EXPECT_EQ(once->Level, 0.5);
    once->Release();
    for (int t = 0; t < 50; ++t) once->ProcessSample();
  }
  // Release blend 1: the release lasts the target in samples.
  auto blend = make(0);
  blend->SetRelease(1000);
  blend->SetReleaseBlend(1.0);
  blend->SetReleaseTarget(440);
  blend->Trigger(1.0);
  blend->Recalculate();
  EXPECT_EQ(blend->ReleaseCount, 440);
}

TEST(GateEnvelopes, RenderRoutinesAllocateNothing) {
  TDSPRateContext ctx;
  auto e = DSPEnvelopesMake<TDSPADSR>(ctx, 48000);
  e->Trigger(1.0);
  std::vector<double> buf(48);
  const uint64_t before = ThreadAllocationCount();
  {
    ZARVO_REALTIME_SCOPE();
    for (int ms = 0; ms < 50; ++ms) {
      e->ProcessBuffer(buf.data());
      e->ProcessLevelBuffer(buf.data());
      e->TickMillisecond();
    }
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

TEST(GateEnvelopes, BlockRoutinesFillTheOwnOutputBuffer) {
  TDSPRateContext ctx;
  auto e = DSPEnvelopesMake<TDSPADSR>(ctx, 44100);
  e->SetUseBuffers(true);
  e->AllocateBuffers();
  ASSERT_NE(e->OutputBuffer, nullptr);
  EXPECT_EQ(e->InputBuffer, nullptr);  // an output buffer only
  e->Trigger(1.0);
  e->ProcessBlock();
  EXPECT_EQ(e->OutputBuffer[0], 0.0);
  EXPECT_NEAR(e->OutputBuffer[43], 43.0 / 442, 1e-12);
  e->ProcessBlockLog();
  EXPECT_GT(e->OutputBuffer[43], 0.0);
  e->FreeBuffers();
  EXPECT_EQ(e->OutputBuffer, nullptr);
  e->AllocateBuffers();  // freed again by the destructor
}
