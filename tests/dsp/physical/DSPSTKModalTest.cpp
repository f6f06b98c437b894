#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/effects/EffectSupport.h"
#include "dsp/physical/DSPSTKModal.h"
#include "dsp/physical/STKModelProbe.h"

using stkprobe::TRate;

TEST(DSPSTKModal, ModesRingAtTheModelsRate) {
  // The mode filters are tuned on the model's rate, not the default one, and
  // ring as long at every rate.
  for (int32_t r : {44100, 48000, 96000}) {
    TRate rate(r);
    TDSPSTK_ModalBar bar;
    bar.SetRateContext(&rate.Context);
    bar.NoteOn(220.0, 0.8);
    const double radius = std::pow(0.9996f, 22050.0 / r);
    EXPECT_DOUBLE_EQ(bar.Filters[0].A[1], -2.0 * radius * std::cos(dsp::kTwoPiSingle * 220.0 / r)) << r;
    const std::vector<double> out = stkprobe::Render(bar, r / 4);
    EXPECT_TRUE(stkprobe::AllFinite(out));
    EXPECT_GT(stkprobe::Rms(out), 1e-4) << r;
  }
}

// The struck bar is heard at its key from C2 up (autocorrelation, 10 cents):
// its upper modes keep the preset's balance below the key's.
TEST(DSPSTKModal, TheBarIsHeardAtItsKey) {
  TRate rate(44100);
  for (double key : {36.0, 48.0, 60.0, 69.0, 84.0}) {
    TDSPSTK_ModalBar bar;
    bar.SetRateContext(&rate.Context);
    const double hz = 440.0 * std::pow(2.0, (key - 69.0) / 12.0);
    bar.NoteOn(hz, 0.8);
    const std::vector<double> out = stkprobe::Render(bar, 22050);
    const std::vector<double> window(out.end() - 8192, out.end());
    EXPECT_NEAR(1200.0 * std::log2(stkprobe::PitchOf(window, 44100, window.size()) / hz), 0.0, 10.0) << key;
  }
}

TEST(DSPSTKModal, NoteOffDampsTheModesAndControlsChangeTheSound) {
  TRate rate(44100);
  auto play = [&](int16_t number, bool release) {
    TDSPSTK_ModalBar bar;
    bar.SetRateContext(&rate.Context);
    if (number) bar.ControlChange(number, 20);
    bar.NoteOn(330.0, 0.7);
    if (number) bar.ControlChange(number, 20);
    if (release) bar.NoteOff(1.0);
    return stkprobe::Render(bar, 44100);
  };
  const std::vector<double> ringing = play(0, false);
  TDSPSTK_ModalBar bar;
  bar.SetRateContext(&rate.Context);
  bar.NoteOn(330.0, 0.7);
  struct TCase {
    double Amplitude, Factor;
  };
  const TCase cases[] = {{1.0, 0.97}, {0.0, 1.0}, {-5.0, 1.0}};  // never past the undamped radii
  for (const TCase& c : cases) {
    bar.NoteOff(c.Amplitude);
    EXPECT_NEAR(bar.Filters[0].A[2], std::pow(c.Factor * 0.9996f, 2 * 22050.0 / 44100), 1e-12) << c.Amplitude;
  }
  for (int16_t n : {1, 2, 4, 16, 128}) EXPECT_NE(play(n, false), ringing) << "control " << n;
  EXPECT_EQ(play(77, false), ringing);
}

TEST(DSPSTKModal, PresetsFixedModesAndHalving) {
  TRate rate(44100);
  TDSPSTK_ModalBar bar;
  bar.SetRateContext(&rate.Context);
  bar.SetPreset(10);  // row 1
  EXPECT_EQ(bar.VibratoGain, 0.2);
  EXPECT_EQ(bar.Ratios[3], 14.37f);
  bar.SetPreset(-8);  // floor modulo: row 1 as well
  EXPECT_EQ(bar.Ratios[3], 14.37f);
  bar.SetPreset(0);
  EXPECT_EQ(bar.VibratoGain, 0.0);
  // Ratio -2443 is a fixed 2443 Hz whatever the note.
  for (double f : {100.0, 700.0}) {
    bar.SetFrequency(f);
    EXPECT_DOUBLE_EQ(bar.Filters[3].A[1], -2.0 * std::pow(0.999f, 0.5) * std::cos(dsp::kTwoPiSingle * 2443.0 / 44100));
  }
  // 10.65 x 3000 Hz is past 22050: the stored ratio halves until it fits,
  // while this call still tunes the filter to the unhalved frequency.
  bar.SetFrequency(3000.0);
  EXPECT_DOUBLE_EQ(bar.Ratios[2], 10.65f / 2.0);
  EXPECT_DOUBLE_EQ(bar.Filters[2].A[1], -2.0 * std::pow(0.9994f, 0.5) * std::cos(dsp::kTwoPiSingle * 10.65f * 3000.0 / 44100));
}

// A top key halves the third mode for itself only: the low note after it
// rings that mode at 10.65 times its key, as a fresh bar does (it rang at
// 5.325 times, 25 dB under the key, and C2 to E2 read 13 cents sharp).
TEST(DSPSTKModal, ALowNoteAfterATopKeyKeepsItsModes) {
  TRate rate(44100);
  const double low = 440.0 * std::pow(2.0, (39 - 69) / 12.0);
  // The level at hz of the note's held part (150 ms on), Hann-windowed.
  const auto levelAt = [](const std::vector<double>& x, double hz) {
    const size_t from = 6615, n = x.size() - from;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
      const double a = 2.0 * M_PI * hz * static_cast<double>(i) / 44100.0;
      re += w * x[from + i] * std::cos(a);
      im -= w * x[from + i] * std::sin(a);
    }
    return 10.0 * std::log10(re * re + im * im + 1e-300);
  };
  TDSPSTK_ModalBar fresh, after;
  for (TDSPSTK_ModalBar* bar : {&fresh, &after}) bar->SetRateContext(&rate.Context);
  after.NoteOn(440.0 * std::pow(2.0, (96 - 69) / 12.0), 1.0);
  stkprobe::Render(after, 26460);
  after.NoteOff(0.5);
  stkprobe::Render(after, 17640);
  std::vector<double> heard[2];
  for (int n = 0; n < 2; ++n) {
    TDSPSTK_ModalBar& bar = n == 0 ? fresh : after;
    bar.NoteOn(440.0, 1.0);  // as the voice strikes, then tunes
    bar.SetFrequency(low);
    heard[n] = stkprobe::Render(bar, 26460);
  }
  const double third = levelAt(heard[0], 10.65f * low);
  EXPECT_NEAR(levelAt(heard[1], 10.65f * low), third, 1.0);
  EXPECT_LT(levelAt(heard[1], 10.65f / 2.0 * low), third - 40.0);
  EXPECT_DOUBLE_EQ(after.Ratios[2], 10.65f);
}

TEST(DSPSTKModal, RandomControlsAndNotesStayFinite) {
  TRate rate(44100);
  TDSPSTK_ModalBar bar;
  bar.SetRateContext(&rate.Context);
  fx::TEffectRandom random(3);
  const int16_t numbers[] = {1, 2, 3, 4, 11, 16, 128};
  const double freqs[] = {-100.0, 0.0, 8.0, 440.0, 4000.0, 30000.0, 1e7};
  bool finite = true;
  for (int block = 0; block < 441; ++block) {
    const double u = random.Next();
    const double raw = block % 50 == 0 ? (block % 100 ? 128.0 : -5.0) : std::floor(random.Next() * 128.0);
    bar.ControlChange(numbers[static_cast<size_t>(random.Next() * 7)], raw);
    if (u < 0.05) {
      bar.NoteOn(freqs[static_cast<size_t>(random.Next() * 7)], random.Next() * 1.5);
    } else if (u < 0.08) {
      bar.NoteOff(2.0 * random.Next() - 1.0);
    }
    finite = finite && stkprobe::AllFinite(stkprobe::Render(bar, 1000));
  }
  EXPECT_TRUE(finite);
}

TEST(DSPSTKModal, MeshRingsFromItsImpulseAndDecays) {
  TRate rate(44100);
  TDSPSTK_Mesh2D mesh;
  mesh.SetRateContext(&rate.Context);
  mesh.NoteOn(440.0, 0.0);  // nothing to ring
  EXPECT_EQ(stkprobe::Peak(stkprobe::Render(mesh, 200)), 0.0);
  mesh.NoteOn(440.0, 1.0);
  const std::vector<double> out = stkprobe::Render(mesh, 44100);
  EXPECT_TRUE(stkprobe::AllFinite(out));
  EXPECT_GT(stkprobe::Rms(std::vector<double>(out.begin(), out.begin() + 2000)), 1e-3);
  EXPECT_LT(stkprobe::Rms(out, 40000), 1e-3 * stkprobe::Rms(std::vector<double>(out.begin(), out.begin() + 2000)));

  struct TCase {
    int16_t Number;
    double Raw;
    int32_t NX, NY;
  };
  const TCase cases[] = {{2, 127, 12, 4}, {2, 0, 2, 4}, {4, 127, 2, 12}, {2, 300, 12, 12}, {4, -3, 12, 2}};
  for (const TCase& c : cases) {
    mesh.ControlChange(c.Number, c.Raw);
    EXPECT_EQ(mesh.NX, c.NX) << c.Number << " " << c.Raw;
    EXPECT_EQ(mesh.NY, c.NY) << c.Number << " " << c.Raw;
  }
  mesh.ControlChange(1, 127);
  EXPECT_EQ(mesh.InputX, 11);
  EXPECT_EQ(mesh.InputY, 1);
  mesh.ControlChange(4, 127);  // a bigger mesh and repeated strikes stay finite
  for (int i = 0; i < 20; ++i) {
    mesh.ControlChange(11, i * 7);
    mesh.NoteOn(0.0, 1.0);
    EXPECT_TRUE(stkprobe::AllFinite(stkprobe::Render(mesh, 2000)));
  }
}

TEST(DSPSTKModal, BandedWaveguidePresetsModesAndBowing) {
  TRate rate(44100);
  TDSPSTK_BandedWG wg;
  wg.SetRateContext(&rate.Context);
  struct TCase {
    int32_t Preset;
    int16_t Modes;
  };
  const TCase presets[] = {{0, 4}, {1, 4}, {2, 5}, {3, 17}, {-7, 4}};
  for (const TCase& c : presets) {
    wg.SetPreset(c.Preset);
    EXPECT_EQ(wg.NModes, c.Modes) << c.Preset;
  }
  // 2000 Hz plays at its key (the limit is C8); the glass's upper modes no
  // longer fit, and a lower note has them all again.
  wg.SetPreset(3);
  wg.SetFrequency(2000.0);
  EXPECT_DOUBLE_EQ(wg.Delays[0].GetDelay(), 44100 / 2000.0 - 1.0);  // the loop, line and read, is the period
  EXPECT_EQ(wg.NModes, 7);  // mode 8 (ratio 9.689) would be under 3 samples
  wg.SetFrequency(100.0);
  EXPECT_EQ(wg.NModes, 17);
  wg.SetFrequency(9000.0);
  EXPECT_DOUBLE_EQ(wg.Delays[0].GetDelay(), 44100 / 4186.0 - 1.0);

  // Plucked, then bowed: both sound; the bow stops after NoteOff.
  wg.SetPreset(0);
  wg.NoteOn(220.0, 0.9);
  const std::vector<double> plucked = stkprobe::Render(wg, 4410);
  EXPECT_TRUE(stkprobe::AllFinite(plucked));
  EXPECT_GT(stkprobe::Rms(plucked), 1e-4);
  wg.ControlChange(2, 100);
  EXPECT_FALSE(wg.PluckMode);
  wg.NoteOn(220.0, 0.9);
  const std::vector<double> bowed = stkprobe::Render(wg, 22050);
  EXPECT_TRUE(stkprobe::AllFinite(bowed));
  EXPECT_GT(stkprobe::Rms(bowed, 11025), 0.0);  // the bowed bands speak softly
  wg.NoteOff(1.0);
  const std::vector<double> after = stkprobe::Render(wg, 5 * 44100);
  EXPECT_LT(stkprobe::Rms(after, after.size() - 4410), 1e-2 * stkprobe::Rms(bowed, 11025));

  fx::TEffectRandom random(9);
  const int16_t numbers[] = {1, 2, 4, 11, 16, 64, 65, 128};
  bool finite = true;
  for (int block = 0; block < 300; ++block) {
    wg.ControlChange(numbers[static_cast<size_t>(random.Next() * 8)], std::floor(random.Next() * 140.0) - 5.0);
    if (random.Next() < 0.1) wg.NoteOn(random.Next() * 3000.0 - 100.0, random.Next());
    finite = finite && stkprobe::AllFinite(stkprobe::Render(wg, 1000));
  }
  EXPECT_TRUE(finite);
}

// A plucked plate rings at its key from C2 to its top, G6 (autocorrelation, 5 cents)
// and for a second; its preset sent again during the note keeps it sounding,
// and a new preset keeps the note's key (it went back to 220 Hz).
TEST(DSPSTKModal, BandedWaveguideRingsAtItsKeyThroughAPresetSentAgain) {
  TRate rate(44100);
  for (double key : {36.0, 48.0, 60.0, 69.0, 84.0, 91.0}) {
    TDSPSTK_BandedWG wg;
    wg.SetRateContext(&rate.Context);
    wg.ControlChange(1, 122);
    const double hz = 440.0 * std::pow(2.0, (key - 69.0) / 12.0);
    wg.NoteOn(hz, 0.8);
    const std::vector<double> early = stkprobe::Render(wg, 22050);
    const std::vector<double> window(early.end() - 8192, early.end());
    EXPECT_NEAR(1200.0 * std::log2(stkprobe::PitchOf(window, 44100, window.size()) / hz), 0.0, 5.0) << key;
    wg.ControlChange(16, 0);
    const std::vector<double> late = stkprobe::Render(wg, 22050);
    EXPECT_GT(stkprobe::Rms(late), 0.05 * stkprobe::Rms(early)) << key;  // cleared, it was 0
  }
  TDSPSTK_BandedWG wg;
  wg.SetRateContext(&rate.Context);
  wg.NoteOn(440.0, 0.8);
  wg.ControlChange(16, 2);
  EXPECT_NEAR(wg.Delays[0].GetDelay(), 44100 / 440.0 - 1.0, 1e-9);
}

// The block forms: the mesh and a plucked band give the per-sample values;
// a bowed band with an integration constant starts its bow sum from it.
TEST(DSPSTKModal, BlockFormsFollowTheSampleSteps) {
  TRate rate(44100);
  auto blocks = [&](TDSPControl& m, int n) {
    std::vector<double> out;
    for (int b = 0; b < n; ++b) {
      m.ProcessBlock();
      out.insert(out.end(), m.OutputBuffer, m.OutputBuffer + rate.Context.BlockSize);
    }
    return out;
  };
  const struct {
    bool Mesh, Bowed;
    double Integration;
    bool Same;
  } kCases[] = {{true, false, 0, true}, {false, false, 0, true}, {false, true, 0, true}, {false, true, 100, false}};
  for (const auto& c : kCases) {
    auto make = [&]() -> std::unique_ptr<TDSPSTK_Instrmnt> {
      std::unique_ptr<TDSPSTK_Instrmnt> m;
      if (c.Mesh) m = std::make_unique<TDSPSTK_Mesh2D>();
      else m = std::make_unique<TDSPSTK_BandedWG>();
      m->SetUseBuffers(true);
      m->SetRateContext(&rate.Context);
      if (c.Bowed) m->ControlChange(2, 64);
      m->ControlChange(11, c.Integration);
      m->NoteOn(220.0, 0.9);
      return m;
    };
    auto a = make(), b = make();
    const std::vector<double> bySample = stkprobe::Render(*a, 20 * rate.Context.BlockSize);
    const std::vector<double> byBlock = blocks(*b, 20);
    EXPECT_GT(stkprobe::Rms(byBlock), 0.0) << c.Mesh << c.Bowed;
    EXPECT_EQ(bySample == byBlock, c.Same) << c.Mesh << " " << c.Bowed << " " << c.Integration;
  }
}
