/*
 * Plays the whole voice design through a real master and judges it by the samples that come out.
 * TPlayer builds and compiles the design, then moves a fake clock on and collects the left channel
 * block by block. Tests send notes between calls to Run, then find pitches by the magnitude of
 * single frequencies, segment times by a sliding peak, and the end of voices by their Finished
 * flags. The clock is shared by the players and is not reset between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "designer/DesignVoices.h"
#include "designer/modules/VoiceCombinerDesign.h"
#include "designer/support/RecordingHost.h"

using namespace modules_test;

namespace {

// The master takes its clock as the address of a plain function, so the time lives outside
// TPlayer. It only moves forward, and a new player starts where the last one stopped.
std::chrono::steady_clock::time_point gNow{};
std::chrono::steady_clock::time_point VoiceCombinerDesignFakeNow() { return gNow; }

struct TPlayer {
  // The order of these members matters: the host points at the context and the master is given the
  // host, so both are declared first and outlive the master.
  TDSPRateContext Context;
  designer_test::TRecordingHost Host;
  std::unique_ptr<TSPMaster> Master;
  TVoiceDesign D;

  TPlayer(int voices, double a, double d, double s, double r, const std::string& max = "") {
    // The rate must be in the context, and the context in the host, before the master is made and
    // compiled.
    UpdateRateContext(Context, 44100, 44);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host, &VoiceCombinerDesignFakeNow);
    D = BuildVoiceDesign(*Master->List(), voices, a, d, s, r, max);
    Master->Recompile();
  }
  TSPVoices& Voices() { return *Master->List()->CurrentVoices(); }
  // Plays blocks (the idle check may run after each) and appends the left channel.
  void Run(int blocks, std::vector<double>& out) {
    for (int b = 0; b < blocks; ++b) {
      // A block of 44 samples lasts about 1 ms of sound, but the clock moves 50 ms. Twenty blocks
      // are thus 20 ms for the envelope and a full second for anything that waits on the clock.
      gNow += std::chrono::milliseconds(50);
      Master->ProcessBlock(44);
      for (int k = 0; k < 44; ++k) out.push_back(D.Out->OutputBlock()[2 * k]);
    }
  }
  int Unfinished() {
    int n = 0;
    for (int i = 0; i < Voices().VoiceCount(); ++i) n += Voices().Voice(i).Finished ? 0 : 1;
    return n;
  }
};

// Magnitude of one frequency over a stretch of samples (Goertzel, Hann window).
double Magnitude(const std::vector<double>& x, size_t from, size_t to, double hz) {
  // Needs from < to. The window keeps neighbouring notes from leaking into each other. It also
  // halves the mean, so a steady sine of amplitude A reads about A / 4: the 0.1 asked for below
  // means an amplitude near 0.4.
  const double w = 2.0 * M_PI * hz / 44100.0, c = 2.0 * std::cos(w);
  const double n = static_cast<double>(to - from);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = from; i < to; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i - from) / n);
    const double s0 = hann * x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / static_cast<double>(to - from);
}

// Equal temperament from note 69 at 440 Hz: note 105 is 36 semitones, three octaves, higher and
// gives 3520 Hz.
double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

TEST(VoiceDesign, ThreeNotesTogetherGiveThreePitches) {
  TPlayer p(8, 5, 20, 0.8, 30);
  p.Master->NoteOn(60, 100, 0);
  p.Master->NoteOn(64, 100, 0);
  p.Master->NoteOn(67, 100, 0);
  std::vector<double> out;
  p.Run(200, out);
  for (double v : out) ASSERT_TRUE(std::isfinite(v));
  // Attack and decay take 25 ms, about 1103 samples, so from 2000 on only the sustain is measured.
  // 200 Hz lies well below the lowest note (about 262 Hz) and serves as the background level.
  const size_t from = 2000, to = out.size();
  const double off = Magnitude(out, from, to, 200.0);
  for (int note : {60, 64, 67}) {
    const double m = Magnitude(out, from, to, NoteHz(note));
    EXPECT_GT(m, 0.1) << note;
    EXPECT_GT(m, 20.0 * off) << note;
  }
  EXPECT_EQ(p.Unfinished(), 3);
}

// The envelope of one high note, as the largest magnitude within a sine period around each sample.
std::vector<double> Envelope(const std::vector<double>& x, int half) {
  std::vector<double> e(x.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (int k = -half; k <= half; ++k) {
      // Signed, so that a window reaching before the first sample gives a negative index that can
      // be skipped instead of wrapping round.
      const long j = static_cast<long>(i) + k;
      if (j >= 0 && j < static_cast<long>(x.size())) e[i] = std::max(e[i], std::fabs(x[static_cast<size_t>(j)]));
    }
  return e;
}

TEST(VoiceDesign, EnvelopeSegmentsKeepTheirTimesWithinOneBlock) {
  const double a = 10, d = 20, s = 0.5, r = 30;  // ms
  TPlayer p(4, a, d, s, r);
  std::vector<double> out;
  p.Master->NoteOn(105, 127, 0);  // about 3.5 kHz: a period of 12.5 samples
  p.Run(100, out);
  const size_t offAt = out.size();
  p.Master->NoteOff(105, 0);
  p.Run(100, out);
  const std::vector<double> e = Envelope(out, 7);
  const double peak = *std::max_element(e.begin(), e.end());
  ASSERT_GT(peak, 0.1);
  const auto firstFrom = [&](size_t from, auto pred) {
    for (size_t i = from; i < e.size(); ++i)
      if (pred(e[i])) return static_cast<double>(i);
    return -1.0;
  };
  // One block for the note's start plus 8 samples for the 7 by which the sliding peak can shift an
  // edge: 52 samples, about 1.2 ms. The attack is expected at sample 441 and the end of the decay
  // at 1323.
  const double block = 44, slack = block + 8;
  const double attackEnd = firstFrom(0, [&](double v) { return v >= 0.98 * peak; });
  EXPECT_NEAR(attackEnd, a * 44.1, slack);
  const double decayEnd = firstFrom(static_cast<size_t>(attackEnd), [&](double v) { return v <= s * peak * 1.02; });
  EXPECT_NEAR(decayEnd, (a + d) * 44.1, slack);
  EXPECT_NEAR(e[offAt - 50], s * peak, 0.02 * peak);
  const double releaseEnd = firstFrom(offAt, [&](double v) { return v <= 0.02 * peak; });
  EXPECT_NEAR(releaseEnd - static_cast<double>(offAt), r * 44.1, slack);
}

// The second round plays on the design recompiled at the end of the first, so the reducer must
// still work after its registration is renewed. The 40 blocks after the release cover its 10 ms
// several times over.
TEST(VoiceDesign, ReleasedVoicesFinishAlsoAfterARecompile) {
  TPlayer p(8, 2, 5, 0.7, 10);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    p.Master->NoteOn(60, 100, 0);
    p.Master->NoteOn(72, 100, 0);
    std::vector<double> out;
    p.Run(20, out);
    EXPECT_EQ(p.Unfinished(), 2);
    p.Master->NoteOff(60, 0);
    p.Master->NoteOff(72, 0);
    p.Run(40, out);
    EXPECT_EQ(p.Unfinished(), 0);
    // Finished voices cost nothing and add nothing.
    for (size_t i = out.size() - 44; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0);
    p.Master->Recompile();
  }
}

// The limit rounds to three, so the fourth note has to take a voice. Note 60, the first one
// played, must be the one that goes silent, and note 65 must sound.
TEST(VoiceDesign, MaxOfTwoPointSixPlaysThreeVoices) {
  TPlayer p(8, 2, 5, 0.7, 10, "2.6");
  EXPECT_EQ(p.D.Combiner->MaxVoices, 3);
  EXPECT_EQ(p.Voices().VoiceCount(), 3);
  for (int note : {60, 62, 64, 65}) p.Master->NoteOn(static_cast<int16_t>(note), 100, 0);
  std::vector<double> out;
  p.Run(100, out);
  EXPECT_EQ(p.Unfinished(), 3);
  const double kept = Magnitude(out, 1000, out.size(), NoteHz(65));
  const double stolen = Magnitude(out, 1000, out.size(), NoteHz(60));
  EXPECT_GT(kept, 20.0 * stolen);
}

}  // namespace
