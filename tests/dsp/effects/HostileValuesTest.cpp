// Hostile settings for every block and kernel (zero, negative, huge and NaN
// lengths, pitches, offsets and indices; extreme feedback and drive): output
// stays finite and every access stays in its line (the sanitizer build checks
// the bounds); and no render path allocates, also after the reverb rebuilds.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "EffectTestSupport.h"
#include "dsp/effects/Chorus.h"
#include "dsp/effects/Crossfade.h"
#include "dsp/effects/DelayBlock.h"
#include "dsp/effects/DelayLines.h"
#include "dsp/effects/Distortion.h"
#include "dsp/effects/Phaser.h"
#include "dsp/effects/ReverbBlock.h"
#include "dsp/effects/ReverbKernels.h"
#include "dsp/effects/Saturators.h"
#include "dsp/effects/ThreeBandEQ.h"
#include "dsp/effects/XFilter.h"

namespace {

// Puts blocks and kernels into extreme states through their setters, then runs audio through them
// and checks that the output is finite and the write index is inside the line. Blocks go through
// one shared routine that takes a table of settings and builds a new block for each, so no setting
// inherits state from another. Kernels are built by type-erased makers and crossed with one common
// table of settings. The last tests compare a per-thread allocation count before and after
// processing, so all building must be done before the first reading.
constexpr double kHostileValuesNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHostileValuesInf = std::numeric_limits<double>::infinity();
// Several block setters are called with float values, so the special values exist in that type
// too.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

// A setting is stored as a function on T&, so the tables can use lambdas with an auto& parameter;
// the conversion fixes their type to T.
template <class T>
using TSetting = std::function<void(T&)>;

// Each setting on a fresh block at each rate: impulse, then a loud sine.
template <class T>
void ExpectFinite(const char* name, const std::vector<TSetting<T>>& settings, std::function<void(T&)> prepare = {}) {
  for (int hz : {44100, 96000}) {
    TFxRate rate(hz);
    for (size_t s = 0; s < settings.size(); ++s) {
      SCOPED_TRACE(testing::Message() << name << " setting " << s << " at " << hz);
      // Interleaved buffers are asked for here because ProcessInterleaved is called below.
      auto b = MakeBlock<T>(rate, true);
      // The order matters: the preparation gives a common start, the mix lets both dry and wet
      // signal through, and the setting comes last so that nothing here overwrites it.
      if (prepare) prepare(*b);
      b->SetMix(0.7);
      settings[s](*b);
      // The impulse has opposite signs on the two sides, then both get the same sine of 0.9 for
      // the rest of the 60 slices. A failed assertion leaves this function, so the remaining
      // settings of the block are not run.
      const TStereo out = RunBlock(*b, 60, 1.0, -1.0, [](int64_t g) { return 0.9 * std::sin(0.07 * g); });
      ASSERT_TRUE(AllFinite(out.Left));
      ASSERT_TRUE(AllFinite(out.Right));
      std::vector<double> frames(2 * static_cast<size_t>(b->Frames()), 0.25);
      // The same block continues with what the hostile setting left in it. Input and output are
      // one buffer, so processing in place is covered as well.
      b->ProcessInterleaved(frames.data(), frames.data());
      ASSERT_TRUE(AllFinite(frames));
    }
  }
}

TEST(HostileValues, Reverb) {
  ExpectFinite<TDSPReverbX>(
      "reverb",
      {
          [](auto& b) { b.SetTime(kHostileValuesNaN); },
          [](auto& b) { b.SetTime(-1e9); },
          [](auto& b) { b.SetTime(1e300); },
          [](auto& b) { b.SetSize(-1.0); },
          [](auto& b) { b.SetSize(1e300); },
          [](auto& b) { b.SetSize(kHostileValuesNaN); },
          [](auto& b) { b.SetPreDelay(-kHostileValuesInf); },
          [](auto& b) { b.SetPreDelay(kHostileValuesInf); },
          [](auto& b) { b.SetMode(255); },
          [](auto& b) {
            b.SetDepth1(255);
            b.SetDepth2(255);
          },
          [](auto& b) { b.SetFeedback(kHostileValuesInf); },
          [](auto& b) { b.SetFeedback(-1e9); },
          [](auto& b) { b.SetDamp(kHostileValuesNaN); },
          [](auto& b) {
            // The filters are switched on first, so the odd filter types are met while processing
            // and not just stored.
            b.SetFilter1On(true);
            b.SetFilter2On(true);
            b.Filter1->SetFilterType(1e9);
            b.Filter2->SetFilterType(kHostileValuesNaN);
          },
          [](auto& b) { b.SetInputAmount(1e300); },
      },
      [](TDSPReverbX& b) {
        // This runs before each setting, so a setting that changes only one value meets a reverb
        // in mode 2 with a time of 60 and a damp of 100.
        b.SetMode(2);
        b.SetTime(60);
        b.SetDamp(100);
      });
}

TEST(HostileValues, Chorus) {
  ExpectFinite<TChorus>("chorus", {
                                          [](auto& b) { b.SetLengthLeft(0.0f); },
                                          [](auto& b) { b.SetLengthLeft(-1e30f); },
                                          [](auto& b) { b.SetLengthRight(1e30f); },
                                          [](auto& b) { b.SetLengthRight(kNaNf); },
                                          [](auto& b) {
                                            b.SetSizeLeft(-1e30f);
                                            b.SetSizeRight(1e30f);
                                          },
                                          [](auto& b) {
                                            b.SetFeedbackLeft(kInff);
                                            b.SetFeedbackRight(-kInff);
                                            b.SetCrossFeedbackLR(kNaNf);
                                          },
                                          [](auto& b) {
                                            // The amplitudes are huge in both directions, so a
                                            // read position that follows the LFO would leave the
                                            // line at either end if it were not limited.
                                            b.Lfo(0).SetAmplitude(1e300);
                                            b.Lfo(2).SetAmplitude(-1e300);
                                            b.Lfo(1).SetFrequency(1e9);
                                          },
                                          [](auto& b) {
                                            b.SetTimeUnit(1);
                                            b.SetTempo(1e-30f);
                                          },
                                          [](auto& b) {
                                            b.SetTimeUnit(1);
                                            b.SetTempo(-5.0f);
                                          },
                                          [](auto& b) {
                                            b.SetTimeUnit(1);
                                            // Zero follows NaN on the same block, so the second
                                            // call also has to cope with whatever the first one
                                            // left behind.
                                            b.SetTempo(kNaNf);
                                            b.SetTempo(0.0f);
                                          },
                                      });
}

TEST(HostileValues, Delay) {
  ExpectFinite<TStereoDelay>("delay", {
                                        [](auto& b) { b.SetLengthLeft(INT32_MIN); },
                                        [](auto& b) { b.SetLengthRight(INT32_MAX); },
                                        [](auto& b) {
                                          // In unit 0 the length is in milliseconds, and INT32_MAX
                                          // times 44 samples does not fit in 32 bits.
                                          b.SetTimeUnit(0);
                                          b.SetLengthLeft(INT32_MAX);
                                          b.SetLengthRight(0);
                                        },
                                        [](auto& b) {
                                          b.SetFeedbackLeft(1e30f);
                                          b.SetFeedbackRight(-1e30f);
                                          b.SetCrossLeftRight(1e30f);
                                          b.SetCrossRightLeft(kNaNf);
                                        },
                                        [](auto& b) {
                                          // A block starts in time unit 1, where the length in
                                          // samples grows as the tempo falls. A million ticks at
                                          // this tempo is far beyond any integer, so the limit has
                                          // to come before the conversion.
                                          b.SetTempo(1e-30f);
                                          b.SetLengthLeft(1000000);
                                        },
                                        [](auto& b) {
                                          b.SetLeftFilterOn(true);
                                          b.SetRightFilterOn(true);
                                          b.FilterLeft->SetFilterType(7);
                                          b.SetFeedbackLeft(1.0f);
                                          b.SetLengthLeft(1);
                                        },
                                    });
}

TEST(HostileValues, Phaser) {
  ExpectFinite<TPhaser>("phaser", {
                                          [](auto& b) {
                                            // One side gets a stage count far above the usual and
                                            // the other gets none, in the same block.
                                            b.SetStagesLeft(255);
                                            b.SetStagesRight(0);
                                          },
                                          [](auto& b) { b.SetRightShift(1e30f); },
                                          [](auto& b) { b.SetRightShift(-1e30f); },
                                          [](auto& b) { b.SetRightShift(kNaNf); },
                                          [](auto& b) {
                                            // Both depths are set to 1 so that the huge LFO swings
                                            // are not scaled away before they reach the stages.
                                            b.LfoLeft().SetAmplitude(1e300);
                                            b.LfoRight().SetAmplitude(-1e300);
                                            b.SetDepthLeft(1.0f);
                                            b.SetDepthRight(1.0f);
                                          },
                                          [](auto& b) {
                                            b.SetPhaseLeft(kNaNf);
                                            b.SetDepthLeft(kInff);
                                            b.SetFeedbackLeft(-kInff);
                                          },
                                      });
}

TEST(HostileValues, Distortion) {
  // The table has a name here because the loop below adds to it before it is run.
  std::vector<TSetting<TDistortion>> settings = {
      [](auto& b) {
        b.SetDriveLeft(kHostileValuesNaN);
        b.SetDriveRight(1e300);
      },
      [](auto& b) {
        // Clip mode 3 puts the clip level in place of the sample, so an infinite level would go
        // straight to the output if it were stored as given.
        b.SetClipThreshold(kHostileValuesNaN);
        b.SetClipLevel(kHostileValuesInf);
        b.SetClipMode(3);
      },
      [](auto& b) {
        // The magnitude of a sample is never below a threshold of -1, so even silence counts as
        // past it.
        b.SetClipThreshold(-1.0);
        b.SetClipMode(1);
      },
      [](auto& b) {
        // Curve 7 raises 5 to the square of its parameter; here it gets an enormous input as well.
        b.SetInputAmount(1e300);
        b.SetTypeLeft(7);
      },
  };
  // Steps of 15 from 0 to 255 give 18 settings that include both ends. The right side gets the
  // mirrored number, for example 240 when the left has 15.
  for (int type = 0; type < 256; type += 15)
    settings.push_back([type](auto& b) {
      b.SetVolumeTrackType(type);
      b.SetVolumeTrackAmount(1.0);
      b.SetTypeLeft(type);
      b.SetTypeRight(255 - type);
      b.SetDriveLeft(1.0);
      b.SetClipMode(static_cast<uint8_t>(type));
    });
  ExpectFinite<TDistortion>("distortion", settings);
}

TEST(HostileValues, FilterBank) {
  ExpectFinite<TRotatingFilterBank>("filter bank", {
                                                [](auto& b) { b.SetCount(-5); },
                                                [](auto& b) { b.SetCount(INT32_MAX); },
                                                [](auto& b) {
                                                  // Four stages of INT32_MAX add up to 8589934588, so
                                                  // a total kept in 32 bits would overflow.
                                                  for (int k = 0; k < 4; ++k) b.SetStageLength(0, k, INT32_MAX);
                                                },
                                                [](auto& b) {
                                                  for (int k = 0; k < 4; ++k) b.SetStageLength(1, k, INT32_MIN);
                                                },
                                                [](auto& b) {
                                                  // Neither of the first two stages has a positive
                                                  // length and the count is 2, so a cycle over them
                                                  // would have no length without a lower limit.
                                                  b.SetStageLength(0, 0, 0);
                                                  b.SetStageLength(0, 1, -3);
                                                  b.SetCount(2);
                                                },
                                                [](auto& b) { b.SetRightShift(1e300); },
                                                [](auto& b) { b.SetRightShift(-kHostileValuesInf); },
                                                [](auto& b) { b.SetInterpolation(INT32_MIN); },
                                                [](auto& b) {
                                                  b.SetTimeUnit(1);
                                                  b.SetTempo(1e-30f);
                                                },
                                            });
}

TEST(HostileValues, Equaliser) {
  ExpectFinite<TThreeBandEq>("equaliser", {
                                         [](auto& b) {
                                           // The gains are set on the equalisers themselves, so no
                                           // setter of the block can filter the values first.
                                           b.EqLeft->SetLowGain(kHostileValuesNaN);
                                           b.EqLeft->SetHighGain(1e300);
                                           b.EqRight->SetMidGain(-kHostileValuesInf);
                                         },
                                         [](auto& b) {
                                           b.EqLeft->SetFrequency(kHostileValuesInf);
                                           b.EqRight->SetFrequency(-1.0);
                                           b.EqLeft->SetQ(kHostileValuesNaN);
                                           b.EqRight->SetQ(1e9);
                                         },
                                     });
}

// ---- kernels ----------------------------------------------------------------------

using TKernelMaker = std::function<std::unique_ptr<TDSPDelay>(TFxRate&)>;

// Gives each kernel type the same signature, which lets them share one table. The line is made for
// 200 ms, or 9600 samples at 48000 Hz, rather than the default 2048 ms.
template <class T>
TKernelMaker Maker() {
  return [](TFxRate& r) { return std::unique_ptr<TDSPDelay>(MakeKernel<T>(r, 200)); };
}

TEST(HostileValues, DelayKernels) {
  const std::pair<const char*, TKernelMaker> kinds[] = {
      {"delay", Maker<TDSPDelay>()},
      {"set length", Maker<TDSPDelaySetLength>()},
      {"loop", Maker<TDSPLoopDelay>()},
      {"fractional", Maker<TDSPFractionalDelay>()},
      {"fractional loop", Maker<TDSPFractionalLoopDelay>()},
      {"comb", Maker<TDSPCombFilter>()},
      {"comb2", Maker<TDSPCombFilter2>()},
      {"comb frac", Maker<TDSPCombFilterFrac>()},
      {"comb2 frac", Maker<TDSPCombFilter2Frac>()},
      {"all-pass", Maker<TDSPAllPassFilter>()},
      {"all-pass2", Maker<TDSPAllPassFilter2>()},
      {"all-pass frac", Maker<TDSPAllPassFilterFrac>()},
      {"all-pass2 frac", Maker<TDSPAllPassFilter2Frac>()},
      {"waveguide", Maker<TDSPWaveguideDelay>()},
      {"waveguide2", Maker<TDSPWaveGuideDelay2>()},
      {"waveguide FM1", Maker<TDSPWaveGuideDelayFM1>()},
      {"waveguide FM2", Maker<TDSPWaveGuideDelayFM2>()},
  };
  // The setters are called through TDSPDelay, so every setting can be applied to every kernel in
  // the table, whatever that kernel makes of it.
  const std::vector<std::function<void(TDSPDelay&)>> settings = {
      [](TDSPDelay& k) { k.SetDelayTime(kHostileValuesNaN); },
      [](TDSPDelay& k) { k.SetDelayTime(-kHostileValuesInf); },
      [](TDSPDelay& k) { k.SetDelayTime(kHostileValuesInf); },
      [](TDSPDelay& k) { k.SetDelayTime(0.0); },
      [](TDSPDelay& k) {
        k.SetTimeUnit(1);
        k.SetDelayTime(1e300);
      },
      [](TDSPDelay& k) {
        // The second call starts from what NaN left behind, so a NaN that had been stored could
        // show up here.
        k.SetFeedback(kHostileValuesNaN);
        k.SetFeedback(kHostileValuesInf);
      },
      [](TDSPDelay& k) { k.SetPitch(1e300); },
      [](TDSPDelay& k) { k.SetPitch(-1e300); },
      [](TDSPDelay& k) {
        // 0.001 ms is 0.048 samples at 48 per millisecond, less than one step of the ring. The
        // finite pitch after the NaN must still work on that tiny loop.
        k.SetDelayTime(0.001);
        k.SetPitch(kHostileValuesNaN);
        k.SetPitch(200.0);
      },
      [](TDSPDelay& k) { k.SetOffset(1e300); },
      [](TDSPDelay& k) { k.SetOffset(-kHostileValuesInf); },
      [](TDSPDelay& k) { k.SetOffset(kHostileValuesNaN); },
      [](TDSPDelay& k) { k.SetMaxLength(0); },
      [](TDSPDelay& k) { k.SetMaxLength(-100); },
      [](TDSPDelay& k) {
        // The longest line is requested first, so the excessive delay time is limited against that
        // line and not the 200 ms one.
        k.SetMaxLength(INT32_MAX);
        k.SetDelayTime(1e9);
      },
      [](TDSPDelay& k) {
        k.SetDamping(kHostileValuesNaN);
        k.SetProbability(kHostileValuesNaN);
        k.SetDamping(-3);
      },
      [](TDSPDelay& k) { k.FreeLine(); },
  };
  TFxRate rate(48000);
  for (const auto& [name, make] : kinds)
    for (size_t s = 0; s < settings.size(); ++s) {
      SCOPED_TRACE(testing::Message() << name << " setting " << s);
      auto k = make(rate);
      // Set before the hostile setting, so a bad value that enters the line keeps going round;
      // settings for feedback itself replace it.
      k->SetFeedback(0.99);
      settings[s](*k);
      // This also runs after FreeLine, so a kernel must accept samples when its line has been
      // given up.
      for (int i = 0; i < 3000; ++i) {
        k->Input = i == 0 ? 1.0 : std::sin(0.1 * i);
        k->ProcessSample();
        ASSERT_TRUE(std::isfinite(k->Output)) << i;
      }
      // Together the two bounds require a LineLength of at least 1, even after the line is freed.
      EXPECT_GE(k->WriteIndex, 0);
      EXPECT_LT(k->WriteIndex, k->LineLength);
    }
}

// Port values change on every sample, NaN and infinities included.
TEST(HostileValues, PortRoutines) {
  TFxRate rate(44100);
  const int n = rate.Slice();
  std::vector<double> ports[6];
  // The ports are 64 values longer than a block, so both loops below stay inside them.
  for (auto& p : ports) p.resize(static_cast<size_t>(n) + 64);
  const double hostile[] = {kHostileValuesNaN, kHostileValuesInf, -kHostileValuesInf, 0.0, -1.0, 1e300, -1e300, 5000.0, 0.37};
  // Each port walks the nine values with its own step. Port 0 moves by 2 and reads NaN, -inf, -1,
  // -1e300, 0.37, inf and so on; steps that share no factor with 9 reach all nine, steps 3 and 6
  // reach three. At i = 0 every port reads NaN.
  for (int i = 0; i < n + 64; ++i)
    for (int p = 0; p < 6; ++p) ports[p][static_cast<size_t>(i)] = hostile[(i * (p + 2)) % 9];
  for (TDelayPorts routine : {TDelayPorts::Delay, TDelayPorts::DelayFeedback, TDelayPorts::Feedback,
                              TDelayPorts::DelayFeedbackPitch, TDelayPorts::DelayFeedbackDamping,
                              TDelayPorts::AllControls}) {
    for (auto make : {Maker<TDSPWaveGuideDelayFM2>(), Maker<TDSPCombFilter2Frac>(), Maker<TDSPAllPassFilter>()}) {
      auto k = make(rate);
      k->SetUseBuffers(true);
      k->SetRateContext(&rate.Context);
      // All six ports are connected for every routine, so none depends on how many a routine
      // reads. The kernel holds plain pointers, so the vectors must outlive it.
      for (int p = 0; p < 6; ++p) k->Inputs[p] = ports[p].data();
      k->UsePortRoutines(routine);
      for (int block = 0; block < 20; ++block) k->RunBlock();
      for (int i = 0; i < n; ++i) {
        // RunVoice takes its position from this global index rather than from an argument, so it
        // is set before each call.
        CurrentVoiceIndex = static_cast<uint16_t>(i);
        k->RunVoice();
      }
      // The index is shared by everything that runs later, so it goes back to 0 before the next
      // kernel.
      CurrentVoiceIndex = 0;
      EXPECT_LT(k->WriteIndex, k->LineLength);
    }
  }
}

TEST(HostileValues, ReverbKernels) {
  TFxRate rate(96000);
  TDSPSchroederReverb s;
  s.ShareRateContext();
  s.SetRateContext(&rate.Context);
  s.Recalculate();
  // The reverb is in time unit 1 when it gets a negative maximum length, and the comb times are
  // set only after that, against whatever lines resulted.
  s.SetTimeUnit(1);
  s.SetMaxLength(-7);
  for (int k = 0; k < 4; ++k) {
    s.Comb(k).SetDelayTime(kHostileValuesNaN);
    s.Comb(k).SetFeedback(kHostileValuesInf);
  }
  s.Allpass(0).SetPitch(1e300);
  TSchroederReverb xs;
  xs.ShareRateContext();
  xs.SetRateContext(&rate.Context);
  xs.Recalculate();
  xs.SetAbsorb(kHostileValuesNaN);
  xs.SetSize(kHostileValuesInf);
  xs.SetFeedback(-kHostileValuesInf);
  for (int i = 0; i < 20000; ++i) {
    // One sample of 1e6 is followed by a constant 0.5. A constant never cancels itself in a comb,
    // so a loop gain left too high would build up over the 20000 samples, about 0.2 s.
    s.Input = xs.Input = i == 0 ? 1e6 : 0.5;
    s.ProcessSample();
    xs.ProcessSample();
    ASSERT_TRUE(std::isfinite(s.Output));
    ASSERT_TRUE(std::isfinite(xs.Output));
  }
}

// ---- allocation ---------------------------------------------------------------------

template <class T>
uint64_t AllocationsWhileProcessing(T& b) {
  // The buffers are created before the first reading, so their own allocations are not counted.
  // Each round works in place on the output of the round before.
  std::vector<double> l(static_cast<size_t>(b.BufferLength()), 0.1), r(l.size(), -0.1);
  std::vector<double> frames(2 * l.size(), 0.2);
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 20; ++i) {
    b.ProcessStereo(l.data(), r.data());
    b.ProcessInterleaved(frames.data(), frames.data());
  }
  // The difference is taken while the buffers still exist, so their release plays no part in it.
  return ThreadAllocationCount() - before;
}

TEST(RealTime, NoBlockAllocatesWhileProcessing) {
  TFxRate rate(48000);
  auto reverb = MakeBlock<TDSPReverbX>(rate, true);
  reverb->SetMode(1);
  reverb->SetFilter1On(true);
  EXPECT_EQ(AllocationsWhileProcessing(*reverb), 0u);
  // Rebuilding the set and moving the pre-delay happen in the setters.
  reverb->SetMode(4);
  reverb->SetSize(100);
  reverb->SetPreDelay(120);
  EXPECT_EQ(AllocationsWhileProcessing(*reverb), 0u);
  // Going back to smaller settings is checked too, since shrinking must leave no work for the
  // first block any more than growing does.
  reverb->SetSize(20);
  reverb->SetMode(0);
  reverb->SetPreDelay(3);
  EXPECT_EQ(AllocationsWhileProcessing(*reverb), 0u);

  auto chorus = MakeBlock<TChorus>(rate, true);
  EXPECT_EQ(AllocationsWhileProcessing(*chorus), 0u);
  auto delay = MakeBlock<TStereoDelay>(rate, true);
  // The filter is on so that its part of the path is included in the count.
  delay->SetLeftFilterOn(true);
  EXPECT_EQ(AllocationsWhileProcessing(*delay), 0u);
  auto phaser = MakeBlock<TPhaser>(rate, true);
  EXPECT_EQ(AllocationsWhileProcessing(*phaser), 0u);
  auto distortion = MakeBlock<TDistortion>(rate, true);
  distortion->SetLeftFilter1On(true);
  EXPECT_EQ(AllocationsWhileProcessing(*distortion), 0u);
  auto bank = MakeBlock<TRotatingFilterBank>(rate, true);
  EXPECT_EQ(AllocationsWhileProcessing(*bank), 0u);
  auto eq = MakeBlock<TThreeBandEq>(rate, true);
  EXPECT_EQ(AllocationsWhileProcessing(*eq), 0u);
}

TEST(RealTime, NoKernelAllocatesWhileProcessing) {
  TFxRate rate(48000);
  auto wg = MakeKernel<TDSPWaveGuideDelayFM2>(rate);
  auto comb = MakeKernel<TDSPCombFilter2Frac>(rate);
  TDSPSchroederReverb s;
  TSchroederReverb xs;
  TDSPParabolicSaturator sat;
  sat.SetLevel(1);
  TCrossfade fade;
  // Read after every kernel is built, so constructors and line buffers stay out of the count.
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 1000; ++i) {
    // The list type is written out because the pointers have different types. Its elements need no
    // heap memory, so the loop itself adds nothing to the count.
    for (TDSPControl* k : std::initializer_list<TDSPControl*>{wg.get(), comb.get(), &s, &xs, &sat, &fade}) {
      k->Input = std::sin(0.01 * i);
      k->ProcessSample();
    }
    // Pitch moves through 60 to 71 and the delay through 1 to 7 ms while audio runs. These calls
    // are inside the counted part, so the two setters must not allocate either.
    wg->SetPitch(60 + i % 12);
    comb->SetDelayTime(1 + i % 7);
  }
  EXPECT_EQ(ThreadAllocationCount() - before, 0u);
}

}  // namespace
