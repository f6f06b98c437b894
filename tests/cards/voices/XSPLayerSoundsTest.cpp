// The synthesizer layer's envelope scaling, hold-2 pedal and glide tracking:
// each changes what a voice does as the layer's kinds say.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/support/XSPCardRig.h"

namespace {

using namespace xsp;

// Plays single notes on cards, then reads the state of the sounding voice or the rendered level to
// check how layer parameters change timing. The helper returns the first voice that is not free,
// which is unambiguous because one note plays at a time, or null once none is left. A note must be
// rendered before its voice is inspected, and parameters are set before the note except in the
// glide test, which rewrites a live voice.
TDSPSynthVoice* XspSoundingVoice(xsptest::TRig& r) {
  for (auto& p : r.Card->Voices)
    if (p->State != kVoiceFree) return static_cast<TDSPSynthVoice*>(p.get());
  return nullptr;
}

struct TEnvelopeScaleCase {
  int32_t By, To, Key, Velocity;
  double Expected;  // envelope 1's time scale
};

class EnvelopeScaling : public ::testing::TestWithParam<TEnvelopeScaleCase> {};

TEST_P(EnvelopeScaling, TheSourceShortensTheEnvelope) {
  const TEnvelopeScaleCase& c = GetParam();
  xsptest::TRig r("Sorvane1");
  auto& k = *r.Card;
  r.Set(k.XspParam(kEnv1ScaleBy), c.By);
  r.Set(k.XspParam(kEnv1ScaleTo), c.To);
  r.Note(c.Key, c.Velocity);
  std::vector<double> l;
  r.Render(441, l);
  TDSPSynthVoice* v = XspSoundingVoice(r);
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->Env1.TimeScale2, c.Expected, 1e-3);
  EXPECT_NEAR(v->Env2.TimeScale2, 1.0, 1e-12);  // envelope 2 keeps its own (none)
}

// The expected values fit 1 - To/1000 * source, with a floor of 0.01: row {7, 500, 30, 127} gives
// 0.75, so its source stands at 0.5, and a full source at 1000 gives 0.01 rather than 0.
INSTANTIATE_TEST_SUITE_P(Sources, EnvelopeScaling,
                         ::testing::Values(TEnvelopeScaleCase{0, 1000, 60, 127, 1.0}, TEnvelopeScaleCase{2, 0, 60, 127, 1.0},
                                           TEnvelopeScaleCase{2, 500, 60, 127, 0.5}, TEnvelopeScaleCase{2, 1000, 60, 127, 0.01},
                                           TEnvelopeScaleCase{1, 1000, 127, 64, 0.01}, TEnvelopeScaleCase{4, 500, 0, 64, 0.5},
                                           TEnvelopeScaleCase{6, 1000, 60, 127, 1.0}, TEnvelopeScaleCase{7, 500, 30, 127, 0.75}));

TEST(XspLayerSounds, AShortenedEnvelopeEndsTheNoteSooner) {
  const auto tail = [](int32_t to) {
    xsptest::TRig r("Sorvane1");
    auto& k = *r.Card;
    r.Set(k.XspParam(kEnv1Release), 2000);
    r.Set(k.XspParam(kEnv1ScaleBy), 2);
    r.Set(k.XspParam(kEnv1ScaleTo), to);
    r.Note(60);
    std::vector<double> l;
    r.Render(4410, l);
    r.Note(60, 0);
    // Drops the held part, so the level is measured on the release alone.
    l.clear();
    r.Render(44100, l);
    return monotest::Rms(l, 22050);
  };
  EXPECT_GT(tail(0), 10.0 * tail(900));
}

TEST(XspLayerSounds, TheHoldTwoPedalStretchesTheReleaseUntilLifted) {
  struct TCase {
    int32_t Amount;
    double Scale;
  };
  // The scale is 1 + 4 * Amount/100, so 50 gives 3.
  for (const TCase& c : {TCase{100, 5.0}, {50, 3.0}, {0, 1.0}}) {
    xsptest::TRig r("Sorvane2");
    auto& k = *r.Card;
    r.Set(k.XspParam(kHold2), c.Amount);
    r.Made->MidiIn(TSynthCardEventData{0xB0, 69, 127, 0});
    r.Note(64);
    std::vector<double> l;
    r.Render(441, l);
    r.Note(64, 0);
    r.Render(441, l);
    TDSPSynthVoice* v = XspSoundingVoice(r);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->Env1.TimeScale2, c.Scale, 1e-9) << c.Amount;
    EXPECT_NEAR(v->Env2.TimeScale2, c.Scale, 1e-9) << c.Amount;
    r.Made->MidiIn(TSynthCardEventData{0xB0, 69, 0, 0});
    r.Render(441, l);
    // The voice is looked up again because the release, back at normal speed, may already have
    // freed it.
    if ((v = XspSoundingVoice(r))) {
      EXPECT_NEAR(v->Env1.TimeScale2, 1.0, 1e-9) << c.Amount;
    }
  }
}

TEST(XspLayerSounds, GlideTimeFollowsKeyAndVelocity) {
  struct TCase {
    int32_t PortaKey, PortaVel, Key;
    double Velocity, Expected;  // the glide's note half a glide time after the start, from note 60
  };
  xsptest::TRig r("Sorvane1");
  auto& k = *r.Card;
  r.Set(k.XspParam(kGlide), 100);
  r.Note(72);
  std::vector<double> l;
  r.Render(441, l);
  TDSPSynthVoice* v = XspSoundingVoice(r);
  ASSERT_NE(v, nullptr);
  const double half = 0.5 * 100 * r.Context.SamplesPerMs;
  // Key 60 and velocity 0.5 leave the 100 ms glide unchanged. PortaKey 100 at key 120 doubles it,
  // so 50 ms covers a quarter of the way: 60 + 60/4 = 75. PortaVel 100 at velocity 0.75 makes it
  // 150 ms, giving 60 + 60/3 = 80. In the last row the time shrinks to nothing and the target is
  // reached at once.
  for (const TCase& c : {TCase{0, 0, 120, 1.0, 90.0}, {100, 0, 120, 1.0, 75.0}, {-50, 0, 120, 1.0, 120.0},
                         {0, 100, 120, 0.75, 80.0}, {0, -100, 120, 0.5, 90.0}, {100, 100, 0, 0.0, 0.0}}) {
    r.Set(k.XspParam(kPortaKey), c.PortaKey);
    r.Set(k.XspParam(kPortaVel), c.PortaVel);
    v->GlideFrom = 60;
    v->Note = c.Key;
    v->Velocity = c.Velocity;
    v->Age = static_cast<int32_t>(half);
    EXPECT_NEAR(k.GlideNote(*v), c.Expected, 1e-9) << c.PortaKey << " " << c.PortaVel << " " << c.Key;
  }
}

}  // namespace
