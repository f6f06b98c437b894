// The blown and bowed physical-model cards across their keys: notes held 600 ms, one
// after another 400 ms apart on one card, each measured as a player hears
// it: its first half second at a sane level, in tune from 150 ms on, without
// an offset over its held part.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cards/registry/CardAudition.h"
#include "cards/support/XSPCardRig.h"

namespace blownrange {

struct TRangeCase {
  const char* Unit;
  const char* Why;
  std::vector<std::pair<int, int>> Notes;  // key, velocity
  bool ProgramAfterFirstNote = false;  // a render takes up the card's program just after its first note starts
};

// Keys C2 to C7 in steps of three, each an octave and a half from the one before.
std::vector<std::pair<int, int>> Range(int velocity) {
  std::vector<std::pair<int, int>> notes;
  for (int i = 0; i < 21; ++i) notes.emplace_back(36 + 3 * ((i * 8) % 21), velocity);
  return notes;
}

class BlownModelRange : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(BlownModelRange, EveryNoteSpeaksInTuneWithoutAnOffset) {
  const TRangeCase& c = GetParam();
  xsptest::TRig r(c.Unit);
  const auto ms = [](double t) { return static_cast<size_t>(t * 44.1); };
  for (size_t n = 0; n < c.Notes.size(); ++n) {
    const auto [key, velocity] = c.Notes[n];
    std::vector<double> l, rr;
    r.Note(key, velocity);
    if (n == 0 && c.ProgramAfterFirstNote) {
      r.Render(ms(1), l, &rr);
      r.Made->SetProgram(r.Made->GetCurrentProgram());
    }
    r.Render(ms(600) - l.size(), l, &rr);
    r.Note(key, 0);
    std::vector<double> after;
    r.Render(ms(400), after);
    std::vector<double> mono(l.size());
    double e = 0;
    for (size_t i = 0; i < l.size(); ++i) {
      mono[i] = 0.5 * (l[i] + rr[i]);
      if (i < ms(500)) e += 0.5 * (l[i] * l[i] + rr[i] * rr[i]);
    }
    const std::string at = std::string(c.Unit) + " key " + std::to_string(key) + " velocity " +
                           std::to_string(velocity) + " (note " + std::to_string(n) + "): " + c.Why;
    const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    if (velocity >= 64) {
      EXPECT_GT(10 * std::log10(e / static_cast<double>(ms(500)) + 1e-30), -45.0) << at;
    }
    const std::vector<double> held(mono.begin() + static_cast<long>(ms(150)), mono.end());
    EXPECT_NEAR(1200 * std::log2(audition::FundamentalHz(held) / hz), 0.0, 10.0) << at;
    // The offset over whole periods of the held part, from 200 ms.
    const auto periods = static_cast<size_t>(std::floor(static_cast<double>(ms(400)) / (44100.0 / hz)) * (44100.0 / hz));
    double mean = 0;
    for (size_t i = ms(200); i < ms(200) + periods; ++i) mean += mono[i];
    EXPECT_LT(20 * std::log10(std::fabs(mean) / static_cast<double>(periods) + 1e-30), -50.0) << at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, BlownModelRange,
    ::testing::Values(
        TRangeCase{"InstrBrass1", "the loop's blocker three octaves down left a loud C2 an offset",
                   {{60, 100}, {36, 127}, {87, 127}, {36, 127}}},
        TRangeCase{"InstrFlute1", "the bore kept the loud high notes' breath offset", {{60, 100}, {96, 127}, {87, 127}}},
        TRangeCase{"InstrFlute1", "a low note rang up at the sub-octave for some 200 ms",
                   {{60, 100}, {40, 64}, {43, 64}, {46, 64}, {48, 64}, {36, 127}, {38, 100}}},
        TRangeCase{"InstrBlowBotl1", "a low note's narrow resonator rang up too slowly to be heard",
                   {{60, 100}, {36, 64}, {54, 64}, {39, 64}, {47, 64}}},
        TRangeCase{"InstrSaxofony1", "the program taken up again stopped the first note's breath", {{90, 127}}, true},
        TRangeCase{"InstrSaxofony1", "a voice taken again started on what its bore held (a high mode)", Range(127)},
        TRangeCase{"InstrBlowHole1", "a voice taken again started on what its bore held (a high mode)", Range(127)},
        TRangeCase{"InstrBowed1", "the low strings lay under the body's band; the bow's grip left the top sharp",
                   {{60, 100}, {36, 64}, {96, 40}, {39, 64}, {90, 40}}}),
    [](const auto& p) { return std::string(p.param.Unit) + "_" + std::to_string(p.index); });

// A low flute note swelled for some 300 ms some 10 cents flat, and the held
// notes leaned from 4 cents flat at C2 to 6 sharp at the top: each key here,
// one after another, within 5 cents from 150 ms on.
TEST(BlownModelRange, FluteLowAndHighKeysHoldTheirPitch) {
  xsptest::TRig r("InstrFlute1");
  const auto ms = [](double t) { return static_cast<size_t>(t * 44.1); };
  const std::pair<int, int> notes[] = {{60, 100}, {36, 64}, {38, 40}, {37, 64}, {39, 40}, {36, 40},
                                       {84, 64}, {38, 64}, {90, 127}, {36, 127}, {82, 100}, {96, 64}};
  for (const auto& [key, velocity] : notes) {
    std::vector<double> l, rr;
    r.Note(key, velocity);
    r.Render(ms(600), l, &rr);
    r.Note(key, 0);
    std::vector<double> after;
    r.Render(ms(400), after);
    std::vector<double> held;
    for (size_t i = ms(150); i < l.size(); ++i) held.push_back(0.5 * (l[i] + rr[i]));
    const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    EXPECT_NEAR(1200 * std::log2(audition::FundamentalHz(held) / hz), 0.0, 5.0)
        << "key " << key << " velocity " << velocity;
  }
}

}  // namespace blownrange
