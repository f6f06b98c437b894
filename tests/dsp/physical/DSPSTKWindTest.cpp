#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/effects/EffectSupport.h"
#include "dsp/physical/DSPSTKWind.h"
#include "dsp/physical/STKModelProbe.h"

using stkprobe::TRate;

namespace {

struct TDSPSTKWindModel {
  std::string Name;
  std::function<std::unique_ptr<TDSPSTK_Instrmnt>()> Make;
  std::vector<int16_t> Controls;  // numbers that audibly change the sound
};

template <typename M>
std::unique_ptr<TDSPSTK_Instrmnt> DSPSTKWindMake() {
  return std::make_unique<M>();
}

const std::vector<TDSPSTKWindModel>& DSPSTKWindModels() {
  static const std::vector<TDSPSTKWindModel> models = {
      {"Clarinet", DSPSTKWindMake<TDSPSTK_Clarinet>, {2, 4, 8, 128, 1090, 5019}},
      {"Saxofony", DSPSTKWindMake<TDSPSTK_Saxofony>, {2, 4, 26, 128, 1090, 5019, 5020}},
      {"Blowhole", DSPSTKWindMake<TDSPSTK_Blowhole>, {1, 2, 4, 11, 128, 1090, 5019}},
      {"BlowBotl", DSPSTKWindMake<TDSPSTK_BlowBotl>, {2, 4, 128, 5019}},
      {"Flute", DSPSTKWindMake<TDSPSTK_Flute>, {2, 4, 8, 1090, 5019}},
      {"Brass", DSPSTKWindMake<TDSPSTK_Brass>, {2, 4, 8, 128, 5019}},
  };
  return models;
}

std::unique_ptr<TDSPSTK_Instrmnt> DSPSTKWindStart(const TDSPSTKWindModel& m, TRate& rate) {
  auto model = m.Make();
  model->SetRateContext(&rate.Context);
  return model;
}

// Plain white breath noise of about unit size (kind 1, range 48 or so).
void Tame(TDSPSTK_Instrmnt& model) {
  model.ControlChange(1090, 1);
  if (dynamic_cast<TDSPSTK_BlowBotl*>(&model)) model.ControlChange(2, 1);
  if (!dynamic_cast<TDSPSTK_Brass*>(&model)) model.ControlChange(5019, 2);
  // A breath the flute's jet speaks at: at its own 0.2 it barely does (the
  // breath's offset, now blocked at the output, passed for a sound).
  if (dynamic_cast<TDSPSTK_Flute*>(&model)) model.ControlChange(128, 40);
}

}  // namespace

TEST(DSPSTKWind, EachModelSoundsAndFallsSilentAfterNoteOff) {
  TRate rate(44100);
  for (const TDSPSTKWindModel& m : DSPSTKWindModels()) {
    auto model = DSPSTKWindStart(m, rate);
    model->ControlChange(8, 64);  // the clarinet has no bore reflection until told
    Tame(*model);
    model->NoteOn(220.0, 0.8);
    const std::vector<double> on = stkprobe::Render(*model, 22050);
    EXPECT_TRUE(stkprobe::AllFinite(on)) << m.Name;
    EXPECT_GT(stkprobe::Rms(on, 11025), 1e-3) << m.Name;
    EXPECT_LT(stkprobe::Peak(on), 50.0) << m.Name;
    model->NoteOff(1.0);
    // The flute's bore rings on for half a second more: its loop's DC blocker
    // no longer takes a share of the note on every trip.
    const int ring = m.Name == "Flute" ? 66150 : 44100;
    const std::vector<double> off = stkprobe::Render(*model, ring);
    EXPECT_TRUE(stkprobe::AllFinite(off)) << m.Name;
    EXPECT_LT(stkprobe::Rms(off, static_cast<size_t>(ring - 4410)), 1e-4 * stkprobe::Rms(on, 11025)) << m.Name;
  }
}

TEST(DSPSTKWind, PlaysThePitchItIsGiven) {
  struct TCase {
    size_t Model;
    double Amplitude;
    std::vector<double> Notes;
    std::vector<int32_t> Rates;
  };
  // The saxophone overblows to the octave at A4 at 44.1 kHz, following its loop
  // formula as given. The blowhole plays in tune with its tone hole closed; the
  // open hole it starts with shortens the bore, as a real one does.
  const TCase cases[] = {
      {0, 0.8, {110.0, 220.0, 440.0}, {44100, 96000}},
      {2, 0.8, {110.0, 220.0, 440.0}, {44100, 96000}},
      {1, 0.6, {110.0, 220.0}, {44100}},
      {4, 0.8, {440.0, 880.0}, {44100, 48000}},
      {3, 0.8, {110.0, 440.0, 1760.0}, {44100, 96000}},
      {5, 0.8, {55.0, 220.0, 880.0, 2637.0}, {44100, 96000}},
  };
  for (const TCase& c : cases) {
    for (int32_t r : c.Rates) {
      TRate rate(r);
      const TDSPSTKWindModel& m = DSPSTKWindModels()[c.Model];
      for (double f : c.Notes) {
        auto model = DSPSTKWindStart(m, rate);
        model->ControlChange(4, 0);   // no breath noise
        model->ControlChange(8, 64);  // clarinet bore reflection
        if (m.Name == "Blowhole") model->ControlChange(11, 0);  // tone hole closed
        if (m.Name == "Flute") model->ControlChange(128, 80);  // breath that makes it speak
        model->NoteOn(f, c.Amplitude);
        const std::vector<double> out = stkprobe::Render(*model, r / 2);
        const double heard = stkprobe::PitchOf(out, r, static_cast<size_t>(r / 8));
        EXPECT_NEAR(heard / f, 1.0, 0.02) << m.Name << " " << f << " Hz at " << r;
        // The bottle and the brass are tuned by the phase their whole loop adds.
        if (c.Model == 3 || c.Model == 5) {
          EXPECT_NEAR(1200.0 * std::log2(heard / f), 0.0, 10.0) << m.Name << " " << f << " Hz at " << r;
        }
      }
    }
  }
}

TEST(DSPSTKWind, ListedControlsChangeTheSound) {
  TRate rate(44100);
  for (const TDSPSTKWindModel& m : DSPSTKWindModels()) {
    auto play = [&](int16_t number) {
      auto model = DSPSTKWindStart(m, rate);
      model->ControlChange(8, 64);
      if (number) model->ControlChange(number, 9);
      model->NoteOn(330.0, 0.7);
      // Another value after the note start: the brass's note keeps its lips
      // and slide when the same value comes again.
      if (number) model->ControlChange(number, 10);
      return stkprobe::Render(*model, 8000);
    };
    const std::vector<double> base = play(0);
    for (int16_t n : m.Controls) EXPECT_NE(play(n), base) << m.Name << " control " << n;
    EXPECT_EQ(play(77), base) << m.Name << " ignores unlisted numbers";
  }
}

TEST(DSPSTKWind, FrequencyFloorsAndShortDelays) {
  TRate rate(44100);
  TDSPSTK_Clarinet clarinet;
  clarinet.SetRateContext(&rate.Context);
  TDSPSTK_Saxofony sax;
  sax.SetRateContext(&rate.Context);
  TDSPSTK_Blowhole blowhole;
  blowhole.SetRateContext(&rate.Context);
  TDSPSTK_Flute flute;
  flute.SetRateContext(&rate.Context);
  TDSPSTK_Brass brass;
  brass.SetRateContext(&rate.Context);
  TDSPSTK_BlowBotl bottle;
  bottle.SetRateContext(&rate.Context);

  for (double f : {0.0, -50.0}) {
    clarinet.SetFrequency(f);
    EXPECT_DOUBLE_EQ(clarinet.Bore.GetDelay(), 44100 / 10.0 * 0.5 - 1.5);
    sax.SetFrequency(f);
    EXPECT_DOUBLE_EQ(sax.Delay0.GetDelay() + sax.Delay1.GetDelay(), 44100 / 10.0 - 2.5);
    blowhole.SetFrequency(f);  // 5 Hz is longer than the bore: held at its length
    EXPECT_DOUBLE_EQ(blowhole.Delay1.GetDelay(), blowhole.L);
    flute.SetFrequency(f);
    EXPECT_EQ(flute.LastFrequency, 12.0);
    EXPECT_NEAR(flute.BoreDelay.GetDelay(), 44100 / (12.0 * 2.0 / 3.0), 0.01 * 5512.5);  // a bore of 1.5 periods
    EXPECT_LE(flute.BoreDelay.GetDelay(), flute.L);
    brass.SetFrequency(f);
    EXPECT_EQ(brass.LipTarget, 12.0);
    EXPECT_NEAR(brass.SlideTarget / (44100 / 12.0 * 2.0), 1.0, 0.15);  // two periods and what the lips add
    bottle.SetFrequency(f);
    const TDSPSTK_BiQuad& b = bottle.Resonator;
    // Its band is held at least kLeastBandHz wide, so the lead it gives the
    // loop moves its centre a little below 10 Hz.
    EXPECT_NEAR(std::acos(-b.A[1] / (2.0 * std::sqrt(b.A[2]))) * 44100 / dsp::kTwoPiSingle, 10.0, 0.25);
  }
  // So high that the delay would not be positive: 0.3 samples.
  clarinet.SetFrequency(1e6);
  EXPECT_DOUBLE_EQ(clarinet.Bore.GetDelay(), 0.3);
  sax.SetFrequency(1e6);
  EXPECT_DOUBLE_EQ(sax.Delay0.GetDelay() + sax.Delay1.GetDelay(), 0.3);
  flute.SetFrequency(1e6);
  EXPECT_DOUBLE_EQ(flute.BoreDelay.GetDelay(), 0.3);
  blowhole.SetFrequency(1e6);
  EXPECT_DOUBLE_EQ(blowhole.Delay1.GetDelay(), 0.3);
  // The vent and bell sections come off the bore: 441 Hz asks for 50 - the loop's lag - 10 - 8 samples.
  blowhole.SetFrequency(441.0);
  EXPECT_NEAR(blowhole.Delay1.GetDelay(), 50.0 - TDSPSTK_Blowhole::kLoopLag - 10.0 - 8.0, 1e-9);
}

TEST(DSPSTKWind, BrassLipFollowsControlTwo) {
  TRate rate(44100);
  TDSPSTK_Brass brass;
  brass.SetRateContext(&rate.Context);
  brass.NoteOn(300.0, 0.5);
  struct TCase {
    double Raw, Factor;
  };
  const TCase cases[] = {{0.0, 0.25}, {63.5, 1.0}, {127.0, 4.0}};
  for (const TCase& c : cases) {
    brass.ControlChange(2, c.Raw);
    EXPECT_NEAR(brass.Lip.A[1], -2.0 * brass.LipRadius * std::cos(dsp::kTwoPiSingle * 300.0 * c.Factor / 44100), 1e-7)
        << c.Raw;
  }
  // A new note puts the slide back in the middle.
  brass.ControlChange(4, 10);
  brass.NoteOn(300.0, 0.5);
  EXPECT_EQ(brass.SlideControl, 0.5);
}

TEST(DSPSTKWind, RandomControlsAndNotesStayFinite) {
  for (int32_t r : {44100, 192000}) {
    TRate rate(r);
    for (const TDSPSTKWindModel& m : DSPSTKWindModels()) {
      auto model = DSPSTKWindStart(m, rate);
      fx::TEffectRandom random(7);
      std::vector<int16_t> numbers = {1, 2, 4, 8, 11, 26, 128, 1090, 5019, 5020};
      const double freqs[] = {-100.0, 0.0, 8.0, 440.0, 4000.0, 30000.0, 1e7};
      model->NoteOn(440.0, 1.0);
      bool finite = true;
      for (int block = 0; block < 441; ++block) {
        const double u = random.Next();
        const int16_t n = numbers[static_cast<size_t>(random.Next() * numbers.size())];
        const double raw = block % 50 == 0 ? (block % 100 ? 128.0 : -5.0) : std::floor(random.Next() * 128.0);
        model->ControlChange(n, raw);
        if (u < 0.05) model->NoteOn(freqs[static_cast<size_t>(random.Next() * 7)], random.Next() * 1.5);
        else if (u < 0.08) model->NoteOff(random.Next());
        else if (u < 0.1) model->SetFrequency(freqs[static_cast<size_t>(random.Next() * 7)]);
        finite = finite && stkprobe::AllFinite(stkprobe::Render(*model, r / 44));
      }
      EXPECT_TRUE(finite) << m.Name << " at " << r;
    }
  }
}
