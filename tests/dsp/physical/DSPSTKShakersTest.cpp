#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/effects/EffectSupport.h"
#include "dsp/physical/DSPSTKShakers.h"
#include "dsp/physical/STKModelProbe.h"

using stkprobe::TRate;

namespace {

// A note frequency that selects instrument n (n + 64 semitones above A -57).
double NoteFor(int n) { return 220.0 * std::pow(2.0, (n + 64 - 57) / 12.0); }

}  // namespace

TEST(DSPSTKShakers, NoteFrequencyChoosesTheInstrument) {
  TDSPSTK_Shakers s;
  struct TCase {
    double Frequency;
    int16_t Instrument;
  };
  const TCase cases[] = {{220.0, 0}, {110.0, 13}, {NoteFor(4), 4}, {NoteFor(22), 22}, {0.0, 0}, {-5.0, 0}, {1e9, 2}};
  for (const TCase& c : cases) {
    s.NoteOn(c.Frequency, 1.0);
    EXPECT_EQ(s.Instrument, c.Instrument) << c.Frequency;
  }
  // Before any control: 1.1 objects, gains scaled by 1.64 (decay 0, objects 0).
  s.NoteOn(110.0, 1.0);
  EXPECT_DOUBLE_EQ(s.NumObjects, 1.1);
  EXPECT_NEAR(s.Gains[0], 0.8 * std::log2(1.1) / 1.1 * 1.64, 1e-12);
  EXPECT_DOUBLE_EQ(s.CenterFreqs[0], 2123 * std::pow(1.015, -64.0));
}

TEST(DSPSTKShakers, EveryInstrumentSoundsBoundedAndDiesAway) {
  TRate rate(44100);
  for (int n = 0; n <= 22; ++n) {
    TDSPSTK_Shakers s;
    s.SetRateContext(&rate.Context);
    for (int i = 0; i < 20; ++i) s.ControlChange(128, 127);  // energy stops at 2000
    EXPECT_EQ(s.ShakeEnergy, 2000.0);
    s.ControlChange(4, 127);   // many objects
    s.ControlChange(11, 127);  // slow decay: the dripping needs its few collisions
    s.ControlChange(1, 64);
    s.NoteOn(NoteFor(n), 1.0);
    EXPECT_LE(s.ShakeEnergy, 2000.0);
    const std::vector<double> out = stkprobe::Render(s, 3 * 44100);
    EXPECT_TRUE(stkprobe::AllFinite(out)) << n;
    EXPECT_LE(stkprobe::Peak(out), 1.0) << n;
    EXPECT_GT(stkprobe::Peak(out), 0.0) << n;
    // Ten more seconds: the shake energy has run out (ratchets run down their positions).
    std::vector<double> tail = stkprobe::Render(s, 10 * 44100);
    tail.erase(tail.begin(), tail.end() - 4410);
    EXPECT_LT(stkprobe::Peak(tail), 1e-3 * stkprobe::Peak(out) + 1e-12) << n;
  }
}

TEST(DSPSTKShakers, RatchetDripAndChimeAreSilentWithoutEnergy) {
  TRate rate(44100);
  for (int n : {3, 4, 10, 22}) {
    TDSPSTK_Shakers s;
    s.SetRateContext(&rate.Context);
    s.NoteOn(NoteFor(n), 1.0);
    s.NoteOff(1.0);
    EXPECT_EQ(stkprobe::Peak(stkprobe::Render(s, 4410)), 0.0) << n;
  }
  // A ratchet sounds only while positions are left; each note adds one.
  TDSPSTK_Shakers r;
  r.SetRateContext(&rate.Context);
  r.NoteOn(NoteFor(3), 1.0);
  EXPECT_EQ(r.RatchetPos, 1);
  r.ControlChange(128, 127);  // a pressure swing of 127 positions
  EXPECT_EQ(r.RatchetPos, 127);
  EXPECT_GT(stkprobe::Peak(stkprobe::Render(r, 44100)), 0.0);
}

TEST(DSPSTKShakers, SeedsRepeatAndRandomControlsStayFinite) {
  TRate rate(44100);
  TDSPSTK_Shakers a(4), b(4), c(5);
  for (TDSPSTK_Shakers* s : {&a, &b, &c}) {
    s->SetRateContext(&rate.Context);
    s->NoteOn(110.0, 1.0);
  }
  const std::vector<double> ra = stkprobe::Render(a, 4000);
  EXPECT_EQ(ra, stkprobe::Render(b, 4000));
  EXPECT_NE(ra, stkprobe::Render(c, 4000));

  fx::TEffectRandom random(13);
  const int16_t numbers[] = {1, 2, 4, 11, 128};
  bool finite = true;
  double peak = 0.0;
  for (int block = 0; block < 441; ++block) {
    a.ControlChange(numbers[static_cast<size_t>(random.Next() * 5)], std::floor(random.Next() * 140.0) - 5.0);
    if (random.Next() < 0.1) a.NoteOn(20.0 + random.Next() * 5000.0, random.Next() * 2.0);
    const std::vector<double> out = stkprobe::Render(a, 1000);
    finite = finite && stkprobe::AllFinite(out);
    peak = std::max(peak, stkprobe::Peak(out));
  }
  EXPECT_TRUE(finite);
  EXPECT_LE(peak, 1.0);
}

// The block form takes the same steps with its own output scales: the same
// seed gives the per-sample values times the instrument's block factor.
TEST(DSPSTKShakers, BlockFormScalesEachInstrument) {
  TRate rate(44100);
  const struct {
    int Instrument;
    double Factor;  // 0: the instrument's block scale over 0.0001
  } kCases[] = {{0, 0}, {7, 0}, {4, 0.065}, {22, 0.1}, {3, 0.15}};
  for (const auto& c : kCases) {
    TDSPSTK_Shakers a, b;
    for (TDSPSTK_Shakers* s : {&a, &b}) {
      s->SetUseBuffers(true);
      s->SetRateContext(&rate.Context);
      for (int i = 0; i < 20; ++i) s->ControlChange(128, 127);
      s->ControlChange(4, 127);
      s->ControlChange(11, 127);
      s->NoteOn(NoteFor(c.Instrument), 1.0);
    }
    const double factor = c.Factor > 0 ? c.Factor : b.BlockScale / 0.0001;
    const int32_t n = rate.Context.BlockSize;
    double heard = 0;
    for (int k = 0; k < 2000; ++k) {
      const std::vector<double> x = stkprobe::Render(a, n);
      b.ProcessBlock();
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_NEAR(b.OutputBuffer[i], x[i] * factor, 1e-12 + 1e-9 * std::fabs(x[i] * factor)) << c.Instrument;
        heard = std::max(heard, std::fabs(x[i]));
      }
    }
    EXPECT_GT(heard, 0.0) << c.Instrument;
  }
}
