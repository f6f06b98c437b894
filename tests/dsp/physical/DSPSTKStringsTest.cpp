#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/NumberHelpers.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/physical/DSPSTKStrings.h"
#include "dsp/physical/STKModelProbe.h"

using stkprobe::TRate;

namespace {

struct TDSPSTKStringsModel {
  std::string Name;
  std::function<std::unique_ptr<TDSPSTK_Instrmnt>()> Make;
  std::vector<int16_t> Controls;  // numbers that audibly change the sound
  bool Tuned;                     // plays the frequency it is given within 2 %
};

template <typename M>
std::unique_ptr<TDSPSTK_Instrmnt> DSPSTKStringsMake() {
  return std::make_unique<M>();
}

const std::vector<TDSPSTKStringsModel>& DSPSTKStringsModels() {
  static const std::vector<TDSPSTKStringsModel> models = {
      {"Plucked", DSPSTKStringsMake<TDSPSTK_Plucked>, {}, true},
      {"StifKarp", DSPSTKStringsMake<TDSPSTK_StifKarp>, {1, 4, 11, 5019}, true},
      {"Sitar", DSPSTKStringsMake<TDSPSTK_Sitar>, {2, 4, 8, 11, 5019}, true},
      {"Bowed", DSPSTKStringsMake<TDSPSTK_Bowed>, {2, 4, 64, 65, 128}, true},
  };
  return models;
}

std::unique_ptr<TDSPSTK_Instrmnt> Start(const TDSPSTKStringsModel& m, TRate& rate) {
  auto model = m.Make();
  model->SetRateContext(&rate.Context);
  return model;
}

}  // namespace

TEST(DSPSTKStrings, EachModelSoundsAndFallsSilentAfterNoteOff) {
  TRate rate(44100);
  for (const TDSPSTKStringsModel& m : DSPSTKStringsModels()) {
    auto model = Start(m, rate);
    model->NoteOn(220.0, 0.8);
    const std::vector<double> on = stkprobe::Render(*model, 22050);
    EXPECT_TRUE(stkprobe::AllFinite(on)) << m.Name;
    EXPECT_GT(stkprobe::Rms(on, 11025), 1e-3) << m.Name;
    EXPECT_LT(stkprobe::Peak(on), 200.0) << m.Name;  // the default noise kind plucks loud
    model->NoteOff(1.0);
    // The stiffness allpasses ring on for a while after the loop is cut.
    const std::vector<double> off = stkprobe::Render(*model, 2 * 44100);
    EXPECT_TRUE(stkprobe::AllFinite(off)) << m.Name;
    EXPECT_LT(stkprobe::Rms(off, 2 * 44100 - 4410), 1e-3 * stkprobe::Rms(on, 11025)) << m.Name;
  }
}

TEST(DSPSTKStrings, PlaysThePitchItIsGiven) {
  for (int32_t r : {44100, 96000}) {
    TRate rate(r);
    for (const TDSPSTKStringsModel& m : DSPSTKStringsModels()) {
      if (!m.Tuned) continue;
      for (double f : {110.0, 220.0, 440.0}) {
        auto model = Start(m, rate);
        model->NoteOn(f, 0.8);
        const std::vector<double> out = stkprobe::Render(*model, r / 4);
        const double heard = stkprobe::PitchOf(out, r, static_cast<size_t>(r / 8));
        EXPECT_NEAR(heard / f, 1.0, 0.02) << m.Name << " " << f << " Hz at " << r;
      }
    }
  }
}

// The plucked string's loop holds the line, its read and the averaging
// filter: it sounds at the frequency to a few cents, high notes too.
TEST(DSPSTKStrings, PluckedStringIsInTuneToAFewCents) {
  TRate rate(44100);
  for (double f : {130.81, 440.0, 1046.5}) {
    TDSPSTK_Plucked p;
    p.SetRateContext(&rate.Context);
    p.NoteOn(f, 0.8);
    const std::vector<double> out = stkprobe::Render(p, 22050);
    const double heard = stkprobe::PitchOf(out, 44100, 11025);
    EXPECT_NEAR(1200 * std::log2(heard / f), 0.0, 5.0) << f;
  }
}

TEST(DSPSTKStrings, ListedControlsChangeTheSound) {
  TRate rate(44100);
  for (const TDSPSTKStringsModel& m : DSPSTKStringsModels()) {
    auto play = [&](int16_t number) {
      auto model = Start(m, rate);
      if (number) model->ControlChange(number, 9);
      model->NoteOn(330.0, 0.7);
      if (number) model->ControlChange(number, 9);
      return stkprobe::Render(*model, 8000);
    };
    const std::vector<double> base = play(0);
    for (int16_t n : m.Controls) EXPECT_NE(play(n), base) << m.Name << " control " << n;
    EXPECT_EQ(play(77), base) << m.Name << " ignores unlisted numbers";
  }
}

TEST(DSPSTKStrings, PluckedNoteOffSetsTheLoopGain) {
  TRate rate(44100);
  TDSPSTK_Plucked p;
  p.SetRateContext(&rate.Context);
  struct TCase {
    double Amplitude, Gain;
  };
  const TCase cases[] = {{0.0, 1.0}, {2.0, 0.0}, {-0.5, 0.999}, {0.25, 0.75}};
  for (const TCase& c : cases) {
    p.NoteOff(c.Amplitude);
    EXPECT_EQ(p.LoopGain, c.Gain) << c.Amplitude;
  }
  // Frequency floors and the shortest delay.
  p.SetFrequency(0.0);
  EXPECT_DOUBLE_EQ(p.Delay.GetDelay(), 44100 / 10.0 - 1.5);
  p.SetFrequency(1e6);
  EXPECT_DOUBLE_EQ(p.Delay.GetDelay(), 0.5);  // 0.3 asked; the allpass line holds 0.5
  // Two strings with their own seeds pluck differently; equal seeds alike.
  TDSPSTK_Plucked a(1), b(1), c(2);
  for (TDSPSTK_Plucked* s : {&a, &b, &c}) {
    s->SetRateContext(&rate.Context);
    s->NoteOn(220.0, 1.0);
  }
  const std::vector<double> ra = stkprobe::Render(a, 500);
  EXPECT_EQ(ra, stkprobe::Render(b, 500));
  EXPECT_NE(ra, stkprobe::Render(c, 500));
}

TEST(DSPSTKStrings, StiffStringStretchPickupAndPluck) {
  TRate rate(44100);
  TDSPSTK_StifKarp s;
  s.SetRateContext(&rate.Context);
  s.SetStretch(1.0);
  EXPECT_DOUBLE_EQ(s.Stiff[0].A[2], 0.9999 * 0.9999);
  EXPECT_DOUBLE_EQ(s.Stiff[3].B[0], 0.9999 * 0.9999);
  s.NoteOn(220.0, 0.8);
  EXPECT_DOUBLE_EQ(s.PluckAmplitude, 0.4);
  EXPECT_DOUBLE_EQ(s.Comb.GetDelay(), 0.4 * 44100 / 220.0);
  s.SetPickupPosition(3.0);
  EXPECT_DOUBLE_EQ(s.Comb.GetDelay(), 44100 / 220.0);
  s.NoteOff(0.4);
  EXPECT_DOUBLE_EQ(s.LoopGain, 0.3);
  // A refused frequency takes 220 Hz, and the gain stays below 1.
  s.SetFrequency(-1e9);
  EXPECT_EQ(s.LastFrequency, 220.0);
  EXPECT_LT(s.LoopGain, 1.0);
}

TEST(DSPSTKStrings, SitarPolarityAndBowedVibrato) {
  TRate rate(44100);
  TDSPSTK_Sitar sitar;
  sitar.SetRateContext(&rate.Context);
  struct TCase {
    double Raw;
    int8_t Polarity;
  };
  const TCase cases[] = {{0.4, 1}, {0.6, -1}, {0.0, 1}, {127.0, -1}};
  for (const TCase& c : cases) {
    sitar.ControlChange(8, c.Raw);
    EXPECT_EQ(sitar.Polarity, c.Polarity) << c.Raw;
  }
  sitar.ControlChange(1, 127);  // numbers below 2 are ignored
  EXPECT_EQ(sitar.Polarity, -1);

  TDSPSTK_Bowed bowed;
  bowed.SetRateContext(&rate.Context);
  bowed.NoteOn(220.0, 0.8);
  const double neck = bowed.Neck.GetDelay();
  // The lines take the period less their two reads and the string filter's
  // phase delay, plus what the bow's grip takes back.
  const double w = dsp::kTwoPiSingle * 220.0 / 44100;
  const double lag = std::arg(1.0 + bowed.StringFilter.A[1] * std::polar(1.0, -w)) / w;
  EXPECT_NEAR(neck, (44100 / 220.0 - 2.0 - lag + TDSPSTK_Bowed::kBowLag) * (1.0 - 0.127236), 1e-9);
  stkprobe::Render(bowed, 1000);
  EXPECT_EQ(bowed.Neck.GetDelay(), neck);
}

TEST(DSPSTKStrings, RandomControlsAndNotesStayFinite) {
  for (int32_t r : {44100, 192000}) {
    TRate rate(r);
    for (const TDSPSTKStringsModel& m : DSPSTKStringsModels()) {
      auto model = Start(m, rate);
      fx::TEffectRandom random(11);
      const std::vector<int16_t> numbers = {1, 2, 4, 8, 11, 64, 65, 128, 5019};
      const double freqs[] = {-100.0, 0.0, 8.0, 440.0, 4000.0, 30000.0, 1e7};
      model->NoteOn(440.0, 1.0);
      bool finite = true;
      for (int block = 0; block < 441; ++block) {
        const double u = random.Next();
        const int16_t n = numbers[static_cast<size_t>(random.Next() * numbers.size())];
        const double raw = block % 50 == 0 ? (block % 100 ? 128.0 : -5.0) : std::floor(random.Next() * 128.0);
        model->ControlChange(n, raw);
        if (u < 0.05) {
          model->NoteOn(freqs[static_cast<size_t>(random.Next() * 7)], random.Next() * 1.5);
        } else if (u < 0.08) {
          model->NoteOff(random.Next());
        } else if (u < 0.1) {
          model->SetFrequency(freqs[static_cast<size_t>(random.Next() * 7)]);
        }
        finite = finite && stkprobe::AllFinite(stkprobe::Render(*model, r / 44));
      }
      EXPECT_TRUE(finite) << m.Name << " at " << r;
    }
  }
}

// A voice plucks at 440 Hz and then takes its key. The first half second of
// a pluck keeps one level from key to key and note to note (a short loop's
// burst drew it at random and a high key's sank 30 dB), and a moderate touch
// sounds within a few dB of a full one.
TEST(DSPSTKStrings, APluckHoldsItsLevelAcrossTheKeysAndFromNoteToNote) {
  TRate rate(44100);
  for (const char* name : {"Plucked", "StifKarp"}) {
    const TDSPSTKStringsModel& m = *std::find_if(DSPSTKStringsModels().begin(), DSPSTKStringsModels().end(),
                                                 [&](const TDSPSTKStringsModel& x) { return x.Name == name; });
    auto model = Start(m, rate);
    const auto halfSecondDb = [&](int key, double a) {
      model->NoteOn(440.0, a);
      model->SetFrequency(NoteToFreq(key));
      return 20 * std::log10(stkprobe::Rms(stkprobe::Render(*model, 22050)) + 1e-30);
    };
    double lowest = 0.0, highest = -400.0;
    for (int key = 36; key <= 96; key += 6) {
      double soft = 0.0, loud = 0.0;
      for (int note = 0; note < 3; ++note) {
        const double db = halfSecondDb(key, 64 / 127.0);
        lowest = std::min(lowest, db);
        highest = std::max(highest, db);
        soft += db / 3;
        loud += halfSecondDb(key, 1.0) / 3;
      }
      EXPECT_LT(loud - soft, 5.0) << name << " key " << key;
    }
    EXPECT_LT(highest - lowest, 10.0) << name;
  }
}

// The sitar's burst drew a weak first harmonic now and then: that note
// sounded an octave up.
TEST(DSPSTKStrings, EverySitarNoteSoundsAtItsKey) {
  TRate rate(44100);
  TDSPSTK_Sitar sitar;
  sitar.SetRateContext(&rate.Context);
  // The card's defaults: noise adjust, damping, force, noise type.
  for (auto [number, raw] : {std::pair<int16_t, double>{5019, 40}, {11, 6}, {4, 70}, {2, 1}})
    sitar.ControlChange(number, raw);
  for (int key : {51, 60, 66, 72, 78, 84})
    for (int note = 0; note < 20; ++note) {
      const double hz = NoteToFreq(key);
      sitar.NoteOn(hz, 100 / 127.0);
      const std::vector<double> out = stkprobe::Render(sitar, 26460);
      EXPECT_NEAR(1200 * std::log2(stkprobe::PitchOf(out, 44100, 17000) / hz), 0.0, 10.0) << key << " note " << note;
    }
}
