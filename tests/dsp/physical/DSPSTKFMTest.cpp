/*
 * Plays the FM instruments through their common base class and checks both the sound and the
 * internal state behind it. The list in Models supplies a factory per instrument, so the general
 * tests build a new one for each run, give it a rate context and then send notes and controls.
 * Separate tests recompute the voice model's gain and formant tables by hand, and check ratio
 * indexes out of range and envelope targets sent during the attack.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/effects/EffectSupport.h"
#include "dsp/physical/DSPSTKFM.h"
#include "dsp/physical/STKModelProbe.h"

using stkprobe::TRate;

namespace {

// Name is more than a label for failure messages: the attack test compares it with "FMVoices" to
// skip that model, so the two spellings must agree.
struct TModel {
  std::string Name;
  std::function<std::unique_ptr<TDSPSTK_FM>()> Make;
};

template <typename M>
std::unique_ptr<TDSPSTK_FM> DSPSTKFMMake() {
  return std::make_unique<M>();
}

const std::vector<TModel>& Models() {
  static const std::vector<TModel> models = {
      {"FMVoices", DSPSTKFMMake<TDSPSTK_FMVoices>}, {"Rhodey", DSPSTKFMMake<TDSPSTK_Rhodey>},     {"Wurley", DSPSTKFMMake<TDSPSTK_Wurley>},
      {"TubeBell", DSPSTKFMMake<TDSPSTK_TubeBell>}, {"PercFlut", DSPSTKFMMake<TDSPSTK_PercFlut>}, {"HevyMetl", DSPSTKFMMake<TDSPSTK_HevyMetl>},
      {"BeeThree", DSPSTKFMMake<TDSPSTK_BeeThree>},
  };
  return models;
}

}  // namespace

TEST(DSPSTKFM, EachInstrumentSoundsAndFallsSilentAfterNoteOff) {
  for (int32_t r : {44100, 96000}) {
    TRate rate(r);
    for (const TModel& m : Models()) {
      auto model = m.Make();
      model->SetRateContext(&rate.Context);
      model->NoteOn(220.0, 0.8);
      // A quarter of a second at either rate: 11025 or 24000 samples.
      const std::vector<double> on = stkprobe::Render(*model, r / 4);
      EXPECT_TRUE(stkprobe::AllFinite(on)) << m.Name;
      EXPECT_GT(stkprobe::Rms(on), 1e-3) << m.Name << " at " << r;
      EXPECT_LT(stkprobe::Peak(on), 8.0) << m.Name;  // the sung voice sustains at level 10
      model->NoteOff(0.3);  // the amplitude plays no part
      for (const TDSPSTK_ADSR& a : model->Adsr) EXPECT_EQ(a.GetState(), TDSPSTK_ADSR::kRelease) << m.Name;
      // A full second is rendered, but only its last tenth has to be silent, which leaves 0.9 s
      // for the release.
      const std::vector<double> off = stkprobe::Render(*model, r);
      // Silent: the voices with an output DC blocker leave only its decay, far below any sample format.
      EXPECT_LT(stkprobe::Peak(std::vector<double>(off.end() - r / 10, off.end())), 1e-20) << m.Name << " at " << r;
    }
  }
}

TEST(DSPSTKFM, VoicesGainInterpolationAndVowels) {
  TRate rate(44100);
  TDSPSTK_FMVoices v;
  v.SetRateContext(&rate.Context);
  struct TCase {
    double Raw;
    int Lower;
  };
  // 0.805 x 127 scales to 80.5, halfway between entries 80 and 81. 127 lands just under 100,
  // because the factor is slightly less than 1/127, and 500 is clamped to 100. Both use entry 99
  // as lower and upper neighbour, so the table is not read past its end.
  const TCase cases[] = {{127.0, 99}, {0.805 * 127.0, 80}, {0.0, 0}, {500.0, 99}};
  for (const TCase& c : cases) {
    v.ControlChange(2, c.Raw);
    const double x = std::min(1.0, std::max(0.0, c.Raw * 0.007874015718698502)) * 100.0;
    // The fraction is rounded to float before blending. That can move it by about 3e-8, which the
    // 1e-12 tolerance below would notice wherever two neighbouring gains differ clearly.
    const double t = static_cast<float>(x - c.Lower);
    const double want = (1.0 - t) * v.FmGains[c.Lower] + t * v.FmGains[std::min(c.Lower + 1, 99)];
    EXPECT_NEAR(v.Gains[3], want, 1e-12) << c.Raw;
  }
  v.ControlChange(2, 127.0);
  EXPECT_NEAR(v.Gains[3], 1.0, 1e-6);

  // The expected ratios are formant frequencies divided by this 200 Hz, so it must be set before
  // the vowels are chosen.
  v.SetFrequency(200.0);
  struct TVowel {
    double Raw;
    std::vector<double> Ratios;
  };
  // Row 31 at factor 1.2: 2693, 4000, 6123 Hz over 200 Hz.
  const std::vector<double> row31 = {std::nearbyint(1.2 * 2693 / 200 + 0.5), std::nearbyint(1.2 * 4000 / 200 + 0.5),
                                     std::nearbyint(1.2 * 6123 / 200 + 0.5)};
  // Row 31 gives 17, 24 and 37: 4000 Hz makes exactly 24.5, which nearbyint rounds to the even 24.
  // Value 0 gives 2, 10 and 13. The zero rows come after a sounding vowel, so ratios left over
  // from it would fail.
  const TVowel vowels[] = {{127, row31}, {128, row31}, {129, {0, 0, 0}}, {300, {0, 0, 0}},
                           {0, {std::nearbyint(0.9 * 273 / 200 + 0.5), std::nearbyint(0.9 * 2086 / 200 + 0.5), std::nearbyint(0.9 * 2754 / 200 + 0.5)}}};
  for (const TVowel& w : vowels) {
    v.ControlChange(4, w.Raw);
    EXPECT_EQ(std::vector<double>(v.Ratios, v.Ratios + 3), w.Ratios) << w.Raw;
  }
}

TEST(DSPSTKFM, RatioIndexOutsideTheOperatorsChangesNothing) {
  TDSPSTK_Rhodey r;
  const std::vector<double> before(r.Ratios, r.Ratios + 4);
  // 4 and -1 lie just outside the four operators, one on each side.
  r.SetRatio(4, 3.0);
  r.SetRatio(-1, 3.0);
  EXPECT_EQ(std::vector<double>(r.Ratios, r.Ratios + 4), before);
  // Depth 0: the organ's loop leaves the operator frequencies alone.
  TDSPSTK_BeeThree b;
  b.NoteOn(300.0, 0.5);
  // Written after NoteOn, so a frequency update during rendering would replace the 123.
  b.Waves[0]->SetFrequency(123.0);
  stkprobe::Render(b, 100);
  EXPECT_EQ(b.Waves[0]->Frequency, 123.0);
}

TEST(DSPSTKFM, RandomControlsAndNotesStayFinite) {
  TRate rate(44100);
  for (const TModel& m : Models()) {
    auto model = m.Make();
    model->SetRateContext(&rate.Context);
    // Seeded anew for each model, so each run draws the same numbers and a failure can be
    // repeated.
    fx::TEffectRandom random(5);
    const int16_t numbers[] = {1, 2, 4, 11, 128};
    const double freqs[] = {-100.0, 0.0, 8.0, 440.0, 4000.0, 30000.0, 1e7};
    bool finite = true;
    // 441 blocks of 1000 samples are ten seconds at 44100 Hz.
    for (int block = 0; block < 441; ++block) {
      const double u = random.Next();
      // Every 50th block forces a value at or beyond the edge: -5 at block 0, 128 at block 50, -5
      // at block 100. The others draw whole numbers from 0 to 128.
      const double raw = block % 50 == 0 ? (block % 100 ? 128.0 : -5.0) : std::floor(random.Next() * 129.0);
      model->ControlChange(numbers[static_cast<size_t>(random.Next() * 5)], raw);
      // About 5 % of the blocks start a note and 3 % release one, so most only change a control
      // while the sound goes on.
      if (u < 0.05) {
        model->NoteOn(freqs[static_cast<size_t>(random.Next() * 7)], random.Next() * 1.5);
      } else if (u < 0.08) {
        model->NoteOff(random.Next());
      }
      // After the first bad block the && skips further rendering, and the model is reported once
      // at the end.
      finite = finite && stkprobe::AllFinite(stkprobe::Render(*model, 1000));
    }
    EXPECT_TRUE(finite) << m.Name;
  }
}

// The card sends its modulator target again a moment into a program's first
// note: sent unchanged, the modulators still rise to their peak (the cut
// left the bell's first note nearly bare), then fall to it; a new target in
// the attack still stops the rise there.
TEST(DSPSTKFM, ATargetSentAgainInTheAttackLetsTheModulatorsPeak) {
  TRate rate(44100);
  for (const TModel& m : Models()) {
    if (m.Name == "FMVoices") continue;  // its 128 tilts the formants
    // On the 0 to 127 scale 0.254 is 0.002 and repeats the first target, while 64 is about 0.504
    // and is a new one.
    for (const double again : {0.254, 64.0}) {
      auto model = m.Make();
      model->SetRateContext(&rate.Context);
      model->ControlChange(128, 0.254);
      model->NoteOn(65.4, 1.0);
      double peak[2] = {0, 0};
      for (int i = 0; i < 4410; ++i) {
        // Five samples in, about 0.11 ms after the note starts, the envelopes are still rising.
        if (i == 5) model->ControlChange(128, again);
        model->ProcessSample();
        // Indexes 1 and 3 are the modulators; the failure message counts operators from one and
        // calls them 2 and 4.
        for (int k : {0, 1}) peak[k] = std::max(peak[k], model->Adsr[2 * k + 1].Output);
      }
      for (int k : {0, 1}) {
        // With a sustain of 0.002, a peak near 1 can only come from a completed attack. The limit
        // of 0.6 leaves a little room above 0.504.
        if (again == 0.254) EXPECT_GT(peak[k], 0.999) << m.Name << " modulator " << 2 * k + 2;
        else EXPECT_LT(peak[k], 0.6) << m.Name << " modulator " << 2 * k + 2;
      }
      // The target sent last must be stored in both cases, whether or not the attack went on.
      EXPECT_NEAR(model->Adsr[1].SustainLevel, stk::RawToUnitClamped(again), 1e-12) << m.Name;
    }
  }
}
