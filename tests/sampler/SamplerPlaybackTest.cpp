// Sampler playback through the player objects: pitch, loops, release, layers,
// glide, bounds, and no allocation on the render path.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <memory>
#include <numbers>
#include <utility>
#include <set>
#include <vector>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "dsp/FourierTransform.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"
#include "sampler/SamplerTestBanks.h"
#include "sampler/ZoneEval.h"
#include "song/MidiHelpers.h"

namespace {

constexpr int32_t kLoopFrames = 16856;  // 100 whole sine periods: a seamless loop
constexpr int32_t kLoopStart = 1000;
constexpr double kAmplitude = 16000.0;

// A sine of 100 periods per loop (261.63 Hz at 44100 Hz, root 60), loop
// points kLoopStart..kLoopStart + kLoopFrames, data continuing past the loop.
TSBSample* AddSine(TSamplerBank& bank) {
  TSBSample* s = bank.Samples.Add();
  const int32_t frames = kLoopStart + kLoopFrames + 200;
  s->Header.Length = static_cast<uint32_t>(frames);
  s->Header.SampleId = bank.Samples.Count();
  s->Header.Scale = kUnitySampleScale;
  s->Header.RootKey = 60;
  s->Header.LoopStart = kLoopStart;
  s->Header.LoopEnd = kLoopStart + kLoopFrames;
  s->Header.LoopType = 1;
  s->SetName("Sine");
  s->SetFormat(1, 44100);
  s->AllocateData();
  for (int32_t i = 0; i < frames; ++i)
    s->Data[static_cast<size_t>(i)] =
        static_cast<int16_t>(std::lrint(kAmplitude * std::sin(2.0 * std::numbers::pi * 100.0 * i / kLoopFrames)));
  return s;
}

class SamplerPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    InitRateContexts();
    Bank = Engine.Banks.NewBank(7, 0);
    ASSERT_NE(Bank, nullptr);
    Sine = AddSine(*Bank);
    Instrument = Bank->Instruments.Add();
    Zone = Instrument->AddZoneForSample(Sine);
    Zone->Generators.Env1Release = 50;
    Preset = Bank->Presets.Add();
    Preset->SetProgram(0);
    TSBPresetZone* pz = Preset->AddZone();
    pz->SetInstrument(Instrument);
    pz->Changed();
    Bank->Changed();
  }

  std::unique_ptr<TDSPSamplerInstr> MakePlayer(int32_t rate, uint8_t quality = 2, int32_t block = 0) {
    UpdateRateContext(Context, rate, block > 0 ? block : rate / 1000);
    auto p = std::make_unique<TDSPSamplerInstr>();
    p->ShareRateContext();
    p->SetRateContext(&Context);
    p->Engine = &Engine;
    p->UsePresets = false;  // instrument 0 of bank 7
    p->SetInterpolation(quality);
    p->PrepareForBanks();
    p->SetPendingProgram(7, 0, -1, false);
    return p;
  }

  static void Start(TDSPSamplerInstr& p, int key, int velocity = 100) {
    p.ResetContinuation();
    p.Amplitude = 1.0;
    p.ApplyPendingProgram();
    p.SetVelocity(velocity);
    p.SetKey(key);
    p.StartNote();
  }

  // Renders `blocks` blocks at `note`, appending the left channel.
  void Render(TDSPSamplerInstr& p, double note, int blocks, std::vector<double>* left = nullptr) {
    for (int b = 0; b < blocks; ++b) {
      p.SetNote(note);
      p.RenderBlock();
      if (left)
        for (int32_t i = 0; i < Context.BlockSize; ++i) left->push_back(p.OutputBuffer[2 * i]);
    }
  }

  TDSPRateContext Context;
  TSamplerEngine Engine;
  TSamplerBank* Bank = nullptr;
  TSBSample* Sine = nullptr;
  TSBInstrument* Instrument = nullptr;
  TSBInstrumentZone* Zone = nullptr;
  TSBPreset* Preset = nullptr;
};

// Frequency by rising zero crossings (interpolated) from sample `from` on.
double ZeroCrossingHz(const std::vector<double>& x, size_t from, double rate) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = from + 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0 && x[i] >= 0.0) {
      const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      last = t;
      ++count;
    }
  }
  return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

// Zone settings that reach each reader: the plain looped zone (volume
// envelope only) and a zone with both envelopes, filter 1 and LFOs at zero depth.
void MakeFullZone(TSBZoneGenerators& g) {
  g.Env2On = 1;
  g.Filter1On = 1;
  g.Filter1Cutoff = 20000;
  g.Lfo1On = g.Lfo2On = 1;
  g.Lfo1ToPitch = g.Lfo2ToPitch = g.Lfo1ToVolume = g.Lfo2ToVolume = 0;
  g.Lfo1ToPan = g.Lfo2ToPan = 0;
  g.Filter1Lfo1ToCutoff = g.Filter1Env2ToCutoff = 0;
}

}  // namespace

TEST_F(SamplerPlayback, KeyA4SoundsA440WithoutStepsInEveryQuality) {
  struct Case {
    int32_t Rate;
    bool Full;
  };
  const Case cases[] = {{44100, false}, {48000, false}, {44100, true}, {48000, true}};
  for (const Case& c : cases) {
    if (c.Full) MakeFullZone(Zone->Generators);
    for (uint8_t q = 1; q <= 6; ++q) {
      auto p = MakePlayer(c.Rate, q);
      Start(*p, 69);
      ASSERT_EQ(p->SoundingCount(), 1);
      // The reader the quality table picks for the zone's features.
      static constexpr TInterpolation kPlain[7] = {TInterpolation::Linear,     TInterpolation::Linear,
                                                   TInterpolation::Linear,     TInterpolation::CatmullRom,
                                                   TInterpolation::CatmullRom, TInterpolation::CatmullRom,
                                                   TInterpolation::CatmullRom};
      static constexpr TInterpolation kFull[7] = {TInterpolation::Linear,      TInterpolation::Linear,
                                                  TInterpolation::Linear,      TInterpolation::Hermite4,
                                                  TInterpolation::CatmullRom,  TInterpolation::Osculating4,
                                                  TInterpolation::Osculating6};
      EXPECT_EQ(p->SoundingZone(0).Interpolation, c.Full ? kFull[q] : kPlain[q]) << int(q);
      std::vector<double> x;
      Render(*p, 69.0, 10 * 1000, &x);  // 10 s held
      ASSERT_EQ(p->NoteState, kSamplerSounding);
      const double hz = ZeroCrossingHz(x, static_cast<size_t>(c.Rate / 20), c.Rate);
      EXPECT_NEAR(hz, 440.0, 0.44) << "rate " << c.Rate << " quality " << int(q) << " full " << c.Full;
      // No step beyond the sine's own slope: loop wraps and block joins are seamless.
      double peak = 0, jump = 0;
      for (size_t i = static_cast<size_t>(c.Rate / 20); i < x.size(); ++i) {
        ASSERT_TRUE(std::isfinite(x[i]));
        peak = std::max(peak, std::fabs(x[i]));
        jump = std::max(jump, std::fabs(x[i] - x[i - 1]));
      }
      const double slope = peak * 2.0 * std::numbers::pi * 440.0 / c.Rate;
      EXPECT_GT(peak, 0.2);  // half the 0.49 sine on each side at centre pan
      EXPECT_LT(jump, slope * 1.03) << "rate " << c.Rate << " quality " << int(q) << " full " << c.Full;
    }
  }
}

TEST_F(SamplerPlayback, ReleasedNoteFinishes) {
  auto p = MakePlayer(48000);
  Start(*p, 60);
  Render(*p, 60.0, 100);
  EXPECT_EQ(p->NoteState, kSamplerSounding);
  p->Release();
  int blocks = 0;
  while (p->NoteState != kSamplerFinished && blocks < 1000) {
    Render(*p, 60.0, 1);
    ++blocks;
  }
  EXPECT_EQ(p->NoteState, kSamplerFinished);
  EXPECT_GE(blocks, 40);  // the 50 ms release ran
  EXPECT_LE(blocks, 60);
  Render(*p, 60.0, 1);
  for (int32_t i = 0; i < 2 * Context.BlockSize; ++i) EXPECT_EQ(p->OutputBuffer[i], 0.0);
}

// The card's release scale (adjustment 15) and the release-time boost of card
// parameter 221 stretch a 50 ms release only for zones with the
// envelope-time-scaling flag.
TEST_F(SamplerPlayback, ReleaseScalingFollowsTheZoneFlag) {
  struct TCase {
    uint8_t Flag;
    double Boost;         // card parameter 221
    float ReleaseScale;   // adjustment 15
    int MinMs, MaxMs;
  };
  const TCase cases[] = {
      {1, 0.0, 1.0f, 40, 60},      // unscaled
      {1, 0.0, 4.0f, 180, 220},    // 4 x 50 ms
      {0, 0.0, 4.0f, 40, 60},      // no flag: the card's scale is not applied
      {1, 1.0, 1.0f, 1000, 1100},  // boost: (1000 / 50 + 1) x 50 ms
      {0, 1.0, 1.0f, 40, 60},      // no flag: no boost
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("flag " + std::to_string(c.Flag) + " boost " + std::to_string(c.Boost) + " scale " +
                 std::to_string(c.ReleaseScale));
    Zone->Generators.LegacyFlag = c.Flag;
    Bank->Changed();
    std::vector<double> params(256, 0.0);
    params[221] = c.Boost;
    TVoiceParams adjust;
    InitVoiceParams(adjust);
    adjust.ReleaseFactor = c.ReleaseScale;
    auto p = MakePlayer(48000);
    p->SetParamBlock(params.data());
    p->AdjustRecord = &adjust;
    Start(*p, 60);
    Render(*p, 60.0, 100);
    ASSERT_EQ(p->NoteState, kSamplerSounding);
    p->Release();
    int blocks = 0;
    while (p->NoteState != kSamplerFinished && blocks < 5000) {
      Render(*p, 60.0, 1);
      ++blocks;
    }
    EXPECT_GE(blocks, c.MinMs);
    EXPECT_LE(blocks, c.MaxMs);
  }
}

TEST_F(SamplerPlayback, NoteOutsideEveryZoneFinishesAfterOneBlock) {
  Zone->Generators.KeyLow = 70;
  auto p = MakePlayer(44100);
  Start(*p, 60);
  EXPECT_TRUE(p->HasZones);
  EXPECT_EQ(p->SoundingCount(), 0);
  Render(*p, 60.0, 1);
  EXPECT_EQ(p->NoteState, kSamplerFinished);
}

TEST_F(SamplerPlayback, LayeredZonesSoundTogetherInZoneOrder) {
  TSBInstrumentZone* second = Instrument->AddZoneForSample(Sine);
  second->Generators.Pan = 1.0f;  // all right
  Zone->Generators.Pan = 0.0f;    // all left
  auto p = MakePlayer(44100);
  EXPECT_GE(p->Capacity(), 2);
  Start(*p, 60);
  ASSERT_EQ(p->SoundingCount(), 2);
  EXPECT_EQ(p->SoundingZone(0).InstrumentZone, Zone);
  EXPECT_EQ(p->SoundingZone(1).InstrumentZone, second);
  std::vector<double> left;
  Render(*p, 60.0, 20, &left);
  EXPECT_EQ(p->SoundingZone(0).RightGain, 0.0f);
  EXPECT_EQ(p->SoundingZone(1).LeftGain, 0.0f);
  EXPECT_GT(p->SoundingZone(1).RightGain, 0.0f);
}

// Zones past the first two have their state laid out apart from the first
// two: four equal layered zones, filtered and released, sound as four times one.
TEST_F(SamplerPlayback, FourEqualLayeredZonesSoundAsFourTimesOne) {
  Zone->Generators.Filter1On = 1;
  Zone->Generators.Filter1Cutoff = 2000.0f;
  auto render = [&](TDSPSamplerInstr& p) {
    std::vector<double> left;
    Start(p, 64);
    Render(p, 64.0, 30, &left);
    p.Release();
    Render(p, 64.0, 40, &left);
    return left;
  };
  auto one = MakePlayer(44100);
  const std::vector<double> single = render(*one);
  for (int k = 0; k < 3; ++k) Instrument->AddZoneForSample(Sine)->Generators = Zone->Generators;
  auto four = MakePlayer(44100);
  ASSERT_GE(four->Capacity(), 4);
  const std::vector<double> layered = render(*four);
  ASSERT_EQ(four->SoundingCount(), 4);
  ASSERT_EQ(layered.size(), single.size());
  double peak = 0.0;
  for (double v : single) peak = std::max(peak, std::abs(v));
  ASSERT_GT(peak, 0.01);
  for (size_t i = 0; i < single.size(); ++i) ASSERT_NEAR(layered[i], 4.0 * single[i], 1e-9 * peak) << "value " << i;
}

// The two sides of a stereo sample (zones that differ only in their sample
// and pan) run as one: the pair sounds, to the bit, as each zone alone added,
// through a filter swept by the modulation envelope, vibrato, attack and
// release (their filters in one pass). Zones that differ in more run apart
// and sound the same way.
TEST_F(SamplerPlayback, StereoSidesRunAsTwinsAndSoundAsEachSideAlone) {
  Bank->SetFileName("twins.sf2");  // SoundFont rules: the note's values are its own
  TSBSample* other = AddSine(*Bank);
  for (int16_t& v : other->Data) v = static_cast<int16_t>(-v / 3);
  TSBZoneGenerators& g = Zone->Generators;
  g.Pan = 0.0f;
  g.Env1Attack = 20;
  g.Env1Release = 30;
  g.Env2On = 1;
  g.Env2Attack = 10;
  g.Env2Decay = 40;
  g.Env2Sustain = 0.3f;
  g.Filter1On = 1;
  g.Filter1Cutoff = 3000.0f;
  g.Filter1Q = 0.2f;
  g.Filter1Env2ToCutoff = 50.0f;
  g.Lfo1On = 1;
  g.Lfo1Wave = 3;
  g.Lfo1Reset = 1;
  g.Lfo1Rate = 60.0f;
  g.Lfo1ToPitch = 0.3f;
  g.Lfo1ToPan = 0.2f;
  TSBInstrumentZone* right = Instrument->AddZoneForSample(other);
  struct Case {
    const char* Name;
    int32_t ReleaseDelta;
    bool Twins;
  };
  const Case cases[] = {{"equal but sample and pan", 0, true}, {"different release", 15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t id = right->Generators.ZoneSampleId;
    right->Generators = g;
    right->Generators.ZoneSampleId = id;
    right->Generators.Pan = 1.0f;
    right->Generators.Env1Release = g.Env1Release + c.ReleaseDelta;
    Bank->Changed();
    auto render = [&](uint8_t leftKeys, uint8_t rightKeys, bool expectTwins) {
      g.KeyHigh = leftKeys;
      right->Generators.KeyHigh = rightKeys;
      Bank->Changed();
      auto p = MakePlayer(44100);
      p->UsePresets = true;
      std::vector<double> out;
      Start(*p, 64);
      if (expectTwins) {
        EXPECT_EQ(p->SoundingCount(), 2);
        // Twins' filters run in one pass over the two sides.
        EXPECT_EQ(p->SoundingZone(0).Twinned, c.Twins ? kTwinned | kTwinFilter1Pass : 0);
        EXPECT_EQ(p->SoundingZone(1).Follows, c.Twins);
      }
      for (int b = 0; b < 120; ++b) {
        if (b == 60) p->Release();
        p->SetNote(64.0);
        p->RenderBlock();
        out.insert(out.end(), p->OutputBuffer, p->OutputBuffer + 2 * Context.BlockSize);
      }
      return out;
    };
    const std::vector<double> both = render(127, 127, true);
    const std::vector<double> leftAlone = render(127, 0, false);
    const std::vector<double> rightAlone = render(0, 127, false);
    g.KeyHigh = right->Generators.KeyHigh = 127;
    ASSERT_EQ(both.size(), leftAlone.size());
    ASSERT_EQ(both.size(), rightAlone.size());
    double peakLeft = 0.0, peakRight = 0.0;
    for (size_t i = 0; i < both.size(); ++i) {
      ASSERT_EQ(both[i], leftAlone[i] + rightAlone[i]) << "value " << i;
      (i % 2 ? peakRight : peakLeft) = std::max(i % 2 ? peakRight : peakLeft, std::abs(both[i]));
    }
    EXPECT_GT(peakLeft, 0.01);
    EXPECT_GT(peakRight, 0.01);
  }
}

// A player keeps its zones' objects from note to note and sets up only what
// a note changes: whatever its slots played before (other envelope times,
// scalings and sustains, a twin that ran on its zone's envelopes, envelopes
// ignored, a mono note before a stereo one), a note sounds as on a new player.
TEST_F(SamplerPlayback, ANoteSoundsAsOnANewPlayerWhateverTheSlotsPlayedBefore) {
  TSBZoneGenerators& g = Zone->Generators;
  g.Env1Attack = 20;
  g.Env1Hold = 5;
  g.Env1Decay = 30;
  g.Env1Sustain = 0.5f;
  g.Env2On = 1;
  g.Env2Attack = 10;
  g.Env2Decay = 40;
  g.Env2Sustain = 0.3f;
  g.Filter1On = 1;
  g.Filter1Cutoff = 3000.0f;
  g.Filter1Q = 0.2f;
  g.Filter1Env2ToCutoff = 50.0f;
  TSBSample* other = AddSine(*Bank);
  for (int16_t& v : other->Data) v = static_cast<int16_t>(-v / 3);
  TSBInstrumentZone* layer = Instrument->AddZoneForSample(other);
  TSBInstrumentZone* stereo = Instrument->AddZoneForSample(AddTestSample(*Bank, "Stereo", 40000, 2));
  auto copyInto = [&](TSBInstrumentZone* z, float pan, uint8_t keyHigh) {
    const int32_t id = z->Generators.ZoneSampleId;
    z->Generators = g;
    z->Generators.ZoneSampleId = id;
    z->Generators.Pan = pan;
    z->Generators.KeyHigh = keyHigh;
  };
  const TSBZoneGenerators base = g;
  struct TNote {
    std::function<void()> Edit;
    int Key = 64, Velocity = 100;
    bool Ignore = false;
  };
  // Only the first zone, the first with an equal layer (twins), or with
  // a layer that differs in its release (two zones of their own).
  auto alone = [&] { copyInto(layer, 1.0f, 0); copyInto(stereo, 0.5f, 0); };
  auto twins = [&] { copyInto(layer, 1.0f, 127); copyInto(stereo, 0.5f, 0); };
  auto layered = [&](int32_t release) {
    copyInto(layer, 1.0f, 127);
    layer->Generators.Env1Release = release;
    copyInto(stereo, 0.5f, 0);
  };
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
  } cases[] = {
      {"other envelope times",
       {{[&] { alone(); }}, {[&] { g.Env1Attack = 3; g.Env1Hold2 = 12; g.Env1Decay2 = 25; g.Env2Decay = 7; alone(); }}}},
      {"the same times again after others",
       {{[&] { alone(); }}, {[&] { g.Env1Attack = 60; alone(); }}, {[&] { g.Env1Attack = 20; alone(); }}}},
      {"time scaling by key", {{[&] { alone(); }, 60}, {[&] { g.KeyToEnv1Decay = 40.0f; g.KeyToEnv2Hold = 30.0f; alone(); }, 76}}},
      {"time scaling switched off", {{[&] { g.KeyToEnv1Decay = 40.0f; alone(); }, 76}, {[&] { g.LegacyFlag = 0; alone(); }, 76}}},
      {"sustain stage switched", {{[&] { alone(); }}, {[&] { g.Env1SustainOn = 0; g.Env2SustainOn = 0; alone(); }}}},
      {"a twin's slot leads again", {{[&] { layered(90); }}, {[&] { twins(); }}, {[&] { layered(90); }}}},
      {"a twin's slot leads with other times", {{[&] { twins(); }}, {[&] { g.Env2Attack = 33; layered(45); }}}},
      {"envelopes ignored, then run", {{[&] { alone(); }}, {[&] { alone(); }, 64, 100, true}, {[&] { alone(); }}}},
      {"a mono note before a stereo one",
       {{[&] { copyInto(stereo, 0.5f, 127); g.KeyHigh = 0; layer->Generators.KeyHigh = 0; }},
        {[&] { g.KeyHigh = 127; g.Filter1Q = 0.6f; alone(); }},
        {[&] { g.Filter1Q = 0.2f; copyInto(stereo, 0.5f, 127); g.KeyHigh = 0; layer->Generators.KeyHigh = 0; }}}},
  };
  auto play = [&](TDSPSamplerInstr& p, const TNote& n) {
    p.SetIgnoreEnvelopes(n.Ignore);
    Start(p, n.Key, n.Velocity);
    std::vector<double> out;
    for (int b = 0; b < 80; ++b) {
      if (b == 40) p.Release();
      p.SetNote(n.Key);
      p.RenderBlock();
      out.insert(out.end(), p.OutputBuffer, p.OutputBuffer + 2 * Context.BlockSize);
    }
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    g = base;
    alone();
    Bank->Changed();
    auto kept = MakePlayer(44100);
    std::vector<double> last;
    for (const TNote& n : c.Notes) {
      n.Edit();
      last = play(*kept, n);
    }
    auto fresh = MakePlayer(44100);
    const std::vector<double> want = play(*fresh, c.Notes.back());
    ASSERT_EQ(last.size(), want.size());
    double peak = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(last[i], want[i]) << "value " << i;
      peak = std::max(peak, std::abs(want[i]));
    }
    EXPECT_GT(peak, 0.01);
  }
}

TEST_F(SamplerPlayback, ZoneGlideStartsFromThePreviousPitch) {
  Zone->Generators.GlideOn = 1;
  Zone->Generators.GlideLength = 100;
  auto p = MakePlayer(44100);
  Start(*p, 60);
  Render(*p, 60.0, 5);
  Start(*p, 72);
  Render(*p, 72.0, 1);
  // First block: pitch = 0.5 x (60 + 0) + 0.5 x 72 = 66, six semitones up.
  ASSERT_EQ(p->SoundingCount(), 1);
  EXPECT_NEAR(p->SoundingZone(0).Step, std::exp2(6.0 / 12.0), 1e-4);
  // A legato start glides from the pitch of the player it takes over.
  auto q = MakePlayer(44100);
  q->ContinueFrom(*p);  // p last sounded 72
  q->Amplitude = 1.0;
  q->ApplyPendingProgram();
  q->SetVelocity(100);
  q->SetKey(48);
  q->StartNote();
  Render(*q, 48.0, 1);
  ASSERT_EQ(q->SoundingCount(), 1);
  EXPECT_NEAR(q->SoundingZone(0).Step, std::exp2(0.0 / 12.0), 1e-4);  // 0.5 x 72 + 0.5 x 48 = 60
}

TEST_F(SamplerPlayback, DamagedLoopPointsAndOffsetsPlayInsideTheData) {
  struct Case {
    const char* Name;
    uint32_t LoopStart, LoopEnd;
    uint8_t LoopType;
    int32_t StartOffset, EndTrim;
    uint32_t Length;
    uint16_t Channels;
  };
  const uint32_t frames = Sine->Header.Length;
  const Case cases[] = {
      {"loop start after end", 9000, 4000, 1, 0, 0, frames, 1},
      {"loop start = end", 4000, 4000, 3, 0, 0, frames, 1},
      {"loop end past data", 100, 900000, 2, 0, 0, frames, 1},
      {"negative start", 100, 200, 1, -5000, 0, frames, 1},
      {"start past end", 100, 200, 1, 9000000, 0, frames, 1},
      {"trim past start", 100, 200, 0, 10, 9000000, frames, 1},
      {"length past data", 100, 200, 1, 0, 0, 50 * frames, 1},
      {"zero channels", 100, 200, 1, 0, 0, frames, 0},
      {"one frame", 0, 1, 1, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    Sine->Header.LoopStart = c.LoopStart;
    Sine->Header.LoopEnd = c.LoopEnd;
    Sine->Header.LoopType = c.LoopType;
    Sine->Header.Length = c.Length;
    Sine->WaveHeader[22] = static_cast<uint8_t>(c.Channels);
    Zone->Generators.OwnSampleOffsets = 1;
    Zone->Generators.SampleStartOffset = c.StartOffset;
    Zone->Generators.SampleEndOffset = c.EndTrim;
    for (uint8_t q : {1, 4, 6}) {
      auto p = MakePlayer(48000, q);
      Start(*p, 100);  // a high note: large steps
      std::vector<double> x;
      Render(*p, 127.0, 200, &x);
      for (double v : x) ASSERT_TRUE(std::isfinite(v)) << c.Name;
      for (int32_t i = 0; i < p->SoundingCount(); ++i) {
        const TSampleBounds& b = p->SoundingZone(i).Bounds;
        EXPECT_GE(b.Start, 0) << c.Name;
        EXPECT_LE(b.End, p->SoundingZone(i).Frames) << c.Name;
        if (b.LoopMode != lmNone) {
          EXPECT_LT(b.LoopStart, b.LoopEnd) << c.Name;
        }
      }
    }
  }
}

// A caller that asks for a player's state ahead of its block gets the same
// block to the bit: through layered zones, a release and a new note on other keys.
TEST_F(SamplerPlayback, AskingAheadLeavesTheBlocksAsTheyWere) {
  TSBInstrumentZone* second = Instrument->AddZoneForSample(Sine);
  second->Generators.Pan = 0.8f;
  second->Generators.KeyLow = 62;
  auto plain = MakePlayer(44100, 4);
  auto asked = MakePlayer(44100, 4);
  asked->PrefetchZones();  // before any note: nothing sounds yet
  for (int key : {60, 64}) {
    Start(*plain, key);
    Start(*asked, key);
    ASSERT_EQ(asked->SoundingCount(), key >= 62 ? 2 : 1);
    for (int b = 0; b < 60; ++b) {
      if (b == 40) {
        plain->Release();
        asked->Release();
      }
      asked->PrefetchPlayer();
      asked->PrefetchZones();
      for (auto* p : {plain.get(), asked.get()}) {
        p->SetNote(key);
        p->RenderBlock();
      }
      for (int32_t i = 0; i < 2 * Context.BlockSize; ++i)
        ASSERT_EQ(asked->OutputBuffer[i], plain->OutputBuffer[i]) << "key " << key << " block " << b << " value " << i;
      ASSERT_EQ(asked->NoteState, plain->NoteState);
    }
  }
}

// A block rendered into the caller's buffer holds the values RenderBlock
// gives, through layered zones, the release, the end and a silent note, and
// the player's own buffer keeps what it held.
TEST_F(SamplerPlayback, RenderingIntoTheCallersBlockGivesTheSameValues) {
  TSBInstrumentZone* second = Instrument->AddZoneForSample(Sine);
  second->Generators.Pan = 0.8f;
  second->Generators.KeyLow = 62;
  second->Generators.KeyHigh = 70;
  Zone->Generators.KeyHigh = 70;
  MakeFullZone(second->Generators);
  auto plain = MakePlayer(44100, 4);
  auto into = MakePlayer(44100, 4);
  const size_t values = 2 * static_cast<size_t>(Context.BlockSize);
  std::vector<double> block(values);
  const double kept = 12345.0;
  std::fill(into->OutputBuffer, into->OutputBuffer + values, kept);
  for (int key : {60, 64, 80}) {  // one zone, two (the second with both envelopes and filter 1), none
    SCOPED_TRACE(key);
    Start(*plain, key);
    Start(*into, key);
    bool finished = false;
    for (int b = 0; b < 200 && !finished; ++b) {
      if (b == 30) {
        plain->Release();
        into->Release();
      }
      plain->SetNote(key);
      plain->RenderBlock();
      into->SetNote(key);
      std::fill(block.begin(), block.end(), std::nan(""));
      into->RenderBlockInto(block.data());
      for (size_t i = 0; i < values; ++i) ASSERT_EQ(block[i], plain->OutputBuffer[i]) << "block " << b << " value " << i;
      ASSERT_EQ(into->NoteState, plain->NoteState);
      finished = plain->NoteState == kSamplerFinished;
    }
    EXPECT_TRUE(finished);
  }
  EXPECT_EQ(std::count(into->OutputBuffer, into->OutputBuffer + values, kept), static_cast<std::ptrdiff_t>(values));
}

// A block added straight into a pair of sums gives them, to the bit, what
// the interleaved block and a split add (sum += value x gain) give: one zone,
// layered zones (one with both envelopes and filter 1), twins, a silent key,
// blocks of several slices, through the release and the end; the player's own
// buffer keeps what it held. Runs of blocks in one call add the same.
TEST_F(SamplerPlayback, AddingABlockIntoSumsGivesWhatItsSplitAddGives) {
  TSBInstrumentZone* second = Instrument->AddZoneForSample(Sine);
  second->Generators.Pan = 0.8f;
  second->Generators.KeyLow = 62;
  second->Generators.KeyHigh = 70;
  Zone->Generators.KeyHigh = 70;
  MakeFullZone(second->Generators);
  // Keys 90 and up: a stereo pair of samples that runs as twins.
  TSBSample* other = AddSine(*Bank);
  for (int16_t& v : other->Data) v = static_cast<int16_t>(-v / 3);
  TSBInstrument* pair = Bank->Instruments.Add();
  TSBInstrumentZone* sides[2] = {pair->AddZoneForSample(Sine), pair->AddZoneForSample(other)};
  for (int k = 0; k < 2; ++k) {
    TSBZoneGenerators& g = sides[k]->Generators;
    const int32_t id = g.ZoneSampleId;
    MakeFullZone(g);
    g.Lfo1On = g.Lfo2On = 0;  // free-running LFOs keep zones apart
    g.Filter1Cutoff = 3000.0f;
    g.Filter1Env2ToCutoff = 50.0f;
    g.Env2Decay = 40;
    g.Env2Sustain = 0.3f;
    g.Env1Release = 30;
    g.ZoneSampleId = id;
    g.Pan = static_cast<float>(k);
  }
  TSBPresetZone* low = (*Preset)[0];
  low->Generators.KeyHigh = 89;
  low->Changed();
  TSBPresetZone* high = Preset->AddZone();
  high->SetInstrument(pair);
  high->Generators.KeyLow = 90;
  high->Changed();
  Bank->SetFileName("twins.sf2");
  Bank->Changed();
  struct Case {
    int Key;
    int32_t Block;  // 0: one slice (else whole slices)
    double Gain;
    int32_t Zones;
    bool Twins;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{60, 0, 0.7, 1, false}, {64, 0, 0.7, 2, false}, {95, 0, 1.3, 2, true},
                        {80, 0, 0.7, 0, false}, {64, 88, 0.7, 2, false}, {95, 88, 1.3, 2, true},
                        {60, 0, inf, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.Key << " block " << c.Block << " gain " << c.Gain);
    auto plain = MakePlayer(44100, 2, c.Block);
    auto added = MakePlayer(44100, 2, c.Block);
    plain->UsePresets = added->UsePresets = true;
    const auto n = static_cast<size_t>(Context.BlockSize);
    const double kept = 12345.0;
    std::fill(added->OutputBuffer, added->OutputBuffer + 2 * n, kept);
    // Sums that already hold values, so that the order of the additions tells.
    std::vector<double> left(n), right(n), scratch(2 * n, std::nan(""));
    for (size_t i = 0; i < n; ++i) {
      left[i] = 0.1 * static_cast<double>(i) + 1e-3;
      right[i] = -0.3 * static_cast<double>(i) - 7e-4;
    }
    std::vector<double> wantLeft = left, wantRight = right;
    Start(*plain, c.Key);
    Start(*added, c.Key);
    ASSERT_EQ(added->SoundingCount(), c.Zones);
    if (c.Twins) {
      ASSERT_TRUE(added->SoundingZone(1).Follows);
    }
    bool finished = false;
    int blocks = 0;
    for (; blocks < 400 && !finished; ++blocks) {
      if (blocks == 30) {
        plain->Release();
        added->Release();
      }
      plain->SetNote(c.Key);
      plain->RenderBlock();
      for (size_t i = 0; i < n; ++i) {
        wantLeft[i] += plain->OutputBuffer[2 * i] * c.Gain;
        wantRight[i] += plain->OutputBuffer[2 * i + 1] * c.Gain;
      }
      added->SetNote(c.Key);
      added->RenderBlockAdded(left.data(), right.data(), c.Gain, scratch.data());
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(left[i]), std::bit_cast<uint64_t>(wantLeft[i])) << "block " << blocks << " frame " << i;
        ASSERT_EQ(std::bit_cast<uint64_t>(right[i]), std::bit_cast<uint64_t>(wantRight[i])) << "block " << blocks << " frame " << i;
      }
      ASSERT_EQ(added->NoteState, plain->NoteState);
      finished = plain->NoteState == kSamplerFinished;
    }
    EXPECT_TRUE(finished);
    if (c.Zones > 0) {
      EXPECT_GT(blocks, 30);
    }
    EXPECT_EQ(std::count(added->OutputBuffer, added->OutputBuffer + 2 * n, kept), static_cast<std::ptrdiff_t>(2 * n));

    // The same note through RenderBlocksAdded in runs (block b's sums b x n on),
    // the release and pitches between them: each block the same sums to the bit, and
    // the run that the note's end cuts short says so.
    auto alone = MakePlayer(44100, 2, c.Block);
    auto runs = MakePlayer(44100, 2, c.Block);
    alone->UsePresets = runs->UsePresets = true;
    Start(*alone, c.Key);
    Start(*runs, c.Key);
    constexpr int32_t kRun = 50;
    std::vector<double> runLeft(kRun * n), runRight(kRun * n);
    auto held = [&](size_t at, bool leftSide) {
      const double i = static_cast<double>(at % n), b = static_cast<double>(at / n);
      return leftSide ? 0.1 * i + 1e-3 * (b + 1) : -0.3 * i - 7e-4 * (b + 1);
    };
    int32_t done = 0, run = 0;
    bool over = false;
    while (!over && done < 400) {
      if (done == 30) {
        alone->Release();
        runs->Release();
      }
      const int32_t length = done < 15 ? 15 - done : done < 30 ? 30 - done : kRun;
      for (size_t at = 0; at < runLeft.size(); ++at) {
        runLeft[at] = held(at, true);
        runRight[at] = held(at, false);
      }
      // Each run at a pitch of its own: the first block of a run sees it move.
      const double note = c.Key + 0.25 * (run++ % 2);
      runs->SetNote(note);
      const int32_t got = runs->RenderBlocksAdded(runLeft.data(), runRight.data(), n, c.Gain, scratch.data(), length);
      ASSERT_GE(got, 1);
      for (int32_t b = 0; b < got; ++b) {
        ASSERT_FALSE(over) << "the run went on past the note's end at block " << done + b;
        alone->SetNote(note);
        alone->RenderBlock();
        for (size_t i = 0; i < n; ++i) {
          const size_t at = static_cast<size_t>(b) * n + i;
          const double wl = held(at, true) + alone->OutputBuffer[2 * i] * c.Gain;
          const double wr = held(at, false) + alone->OutputBuffer[2 * i + 1] * c.Gain;
          ASSERT_EQ(std::bit_cast<uint64_t>(runLeft[at]), std::bit_cast<uint64_t>(wl)) << "block " << done + b;
          ASSERT_EQ(std::bit_cast<uint64_t>(runRight[at]), std::bit_cast<uint64_t>(wr)) << "block " << done + b;
        }
        over = alone->NoteState == kSamplerFinished;
      }
      ASSERT_EQ(runs->NoteState, alone->NoteState);
      ASSERT_TRUE(got == length || over);
      done += got;
    }
    EXPECT_TRUE(over);
  }
}

TEST_F(SamplerPlayback, RenderPathAllocatesNothingThroughNotesAndProgramChanges) {
  // A second preset with two layers, reached by a program change.
  TSBInstrument* layered = Bank->Instruments.Add();
  layered->AddZoneForSample(Sine);
  MakeFullZone(layered->AddZoneForSample(Sine)->Generators);
  TSBPreset* other = Bank->Presets.Add();
  other->SetProgram(1);
  TSBPresetZone* pz = other->AddZone();
  pz->SetInstrument(layered);
  pz->Changed();
  Bank->Changed();
  auto p = MakePlayer(44100, 4);
  p->UsePresets = true;
  p->SetPendingProgram(0, 0, 7, false);
  const uint64_t before = ThreadAllocationCount();
  {
    ZARVO_REALTIME_SCOPE();
    for (int round = 0; round < 4; ++round) {
      p->SetProgramIfChanged(0, round % 2, 7, false, false);
      Start(*p, 60 + round);
      Render(*p, 60.0 + round, 30);
      p->Release();
      Render(*p, 60.0 + round, 30);
    }
  }
  EXPECT_EQ(ThreadAllocationCount() - before, 0u);
  EXPECT_EQ(p->SelectedProgram, 1);
  EXPECT_EQ(p->SoundingCount(), 2);
}

TEST_F(SamplerPlayback, SamplePlayerPlaysOneBankSampleAtPitch) {
  UpdateRateContext(Context, 48000, 48);
  TDSPSamplerSample p;
  p.ShareRateContext();
  p.SetRateContext(&Context);
  p.Engine = &Engine;
  p.SetPendingProgram(7, 0, -1, false);
  p.ResetContinuation();
  p.SetKey(69);
  p.StartNote();
  ASSERT_TRUE(p.HasZones);
  std::vector<double> x;
  for (int b = 0; b < 2000; ++b) {
    p.SetNote(69.0);
    p.RenderBlock();
    for (int32_t i = 0; i < 48; ++i) x.push_back(p.OutputBuffer[2 * i]);
  }
  EXPECT_NEAR(ZeroCrossingHz(x, 0, 48000), 440.0, 0.44);
  // A sample index outside the bank selects nothing and renders silence.
  p.SetPendingProgram(7, 5, -1, false);
  p.StartNote();
  EXPECT_FALSE(p.HasZones);
  p.RenderBlock();
  for (int32_t i = 0; i < 96; ++i) EXPECT_EQ(p.OutputBuffer[i], 0.0);
}

// The one-sample player is an oscillator: a sample marked unlooped (as a
// SoundFont's samples are) cycles through its loop points, or through all of
// it when it has none, and keeps sounding far past its length.
TEST_F(SamplerPlayback, SamplePlayerCyclesAnUnloopedSample) {
  struct TCase {
    uint32_t LoopStart, LoopEnd;
  };
  for (const TCase c : {TCase{kLoopStart, kLoopStart + kLoopFrames}, TCase{0, 0}}) {
    SCOPED_TRACE(c.LoopEnd);
    Sine->Header.LoopType = 0;
    Sine->Header.LoopStart = c.LoopStart;
    Sine->Header.LoopEnd = c.LoopEnd;
    UpdateRateContext(Context, 44100, 44);
    TDSPSamplerSample p;
    p.ShareRateContext();
    p.SetRateContext(&Context);
    p.Engine = &Engine;
    p.SetPendingProgram(7, 0, -1, false);
    p.ResetContinuation();
    p.SetKey(72);
    p.StartNote();
    ASSERT_TRUE(p.HasZones);
    std::vector<double> x;
    for (int b = 0; b < 3000; ++b) {  // 3 s: the sample lasts 0.2 s at this key
      p.SetNote(72.0);
      p.RenderBlock();
      for (int32_t i = 0; i < 44; ++i) x.push_back(p.OutputBuffer[2 * i]);
    }
    EXPECT_NE(p.NoteState, kSamplerFinished);
    double e = 0;
    for (size_t i = x.size() - 44100; i < x.size(); ++i) e += x[i] * x[i];
    EXPECT_GT(std::sqrt(e / 44100), 0.1);
    if (c.LoopEnd > 0) {
      EXPECT_NEAR(ZeroCrossingHz(x, x.size() - 44100, 44100), 523.25, 0.6);
    }
  }
}

// A stereo sample's loop end counts frames: one stored past the last frame
// (a count of values) is held to the frames when the sample is chosen.
TEST_F(SamplerPlayback, SamplePlayerHoldsALoopEndPastTheFramesToTheSample) {
  TSBSample* s = Bank->Samples.Add();
  s->Header.Length = 1000;
  s->Header.LoopStart = 100;
  s->Header.LoopEnd = 900;
  s->Header.LoopType = 1;
  s->SetFormat(2, 44100);
  s->AllocateData();
  TDSPSamplerSample p;
  p.Engine = &Engine;
  p.SelectProgram(7, Bank->Samples.IndexOf(s));
  ASSERT_TRUE(p.HasZones);
  EXPECT_LE(p.FrameCount, 500);
  EXPECT_EQ(p.LoopEnd, p.FrameCount - 1);
  EXPECT_EQ(p.LoopStart, 100);
}

TEST_F(SamplerPlayback, FuzzFindingsPlayEveryZoneSafely) {
  // Own bank files the playback fuzz target found faults with, played as it
  // plays them (its mode byte first: key, bend, rate and quality): zone bounds
  // past 127 indexed the grid that sizes the zone pool out of its bounds; an
  // LFO delay of 1.9e34 ms was turned into an int; a side gain past what a
  // float holds became infinity, and NaN on the sample's zeros.
  const char* files[] = {"sampler-zone-ranges-past-127.bin", "sampler-lfo-delay-past-int.bin",
                         "sampler-side-gain-past-float.bin"};
  for (const char* name : files) {
    std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/" + name, std::ios::binary);
    ASSERT_TRUE(f) << name;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1u);
    const uint8_t mode = bytes[0];
    const int key = 12 + (mode & 0x0F) * 7;
    const double note = key + ((mode >> 4) & 3) * 5.3;
    auto bank = std::make_unique<TSamplerBank>();
    bank->FileName = "finding.mf2";
    TMemoryStream in(std::vector<uint8_t>(bytes.begin() + 1, bytes.end()));
    ASSERT_GT(bank->ReadMF2(in), 0) << name;
    bank->BankNumber = 9;
    Engine.Banks.InstallBank(std::move(bank));
    Engine.Banks.UpdateAll();
    TSamplerBank* installed = Engine.Banks.FindById(9);
    auto p = MakePlayer(mode & 0x80 ? 44100 : 48000, mode % 7);
    EXPECT_GE(p->Capacity(), 1);
    p->ByPresetIndex = true;
    for (int kind = 0; kind < 2; ++kind) {
      p->UsePresets = kind == 0;
      const int32_t count = kind == 0 ? installed->Presets.Count() : installed->Instruments.Count();
      for (int32_t i = 0; i < count; ++i) {
        p->SetPendingProgram(9, i, -1, false);
        Start(*p, key);
        for (int32_t z = 0; z < p->SoundingCount(); ++z) EXPECT_GE(p->SoundingZone(z).ModLfoDelay, 0) << name;
        for (int b = 0; b < 20; ++b) {
          p->SetNote(note);
          p->RenderBlock();
          for (int32_t k = 0; k < 2 * Context.BlockSize; ++k)
            ASSERT_TRUE(std::isfinite(p->OutputBuffer[k])) << name << " program " << i << " block " << b;
        }
      }
    }
  }
}

// A held note's level in dB against the level its volume envelope asks for.
// SoundFont banks fall in dB: the decay time is for 100 dB, the sustain an
// attenuation in centibels, the release time for 100 dB; other banks keep
// their linear levels. 1 ms blocks; the decay starts after a 100 ms hold.
TEST_F(SamplerPlayback, VolumeEnvelopeLevelsFollowTheBankKind) {
  struct TCase {
    const char* FileName;
    int SustainCb;
    int DecayMs;      // ms into the decay where the level is taken
    int ReleasedMs;   // when not 0: ms after a release at 1000 ms into the decay
    double ExpectDb;  // against the level in the hold
  };
  const TCase cases[] = {
      {"gm.sf2", 300, 100, 0, -10.0},  // 100 dB per second of decay time
      {"gm.sf2", 300, 200, 0, -20.0},
      {"gm.sf2", 300, 800, 0, -30.0},  // the sustain, reached at 300 ms
      {"gm.sf2", 0, 800, 0, 0.0},      // no attenuation: no decay
      {"gm.sf2", 300, 1000, 200, -50.0},  // 20 dB more in 200 ms of a 1 s release
      {"own.mf2", 300, 1100, 0, 20 * std::log10(0.7)},  // other banks: a linear level
  };
  constexpr int kHoldMs = 100;
  constexpr size_t kWindow = 917;  // five periods of the sine at key 60
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.FileName) + " sustain " + std::to_string(c.SustainCb) + " at " +
                 std::to_string(c.DecayMs) + "+" + std::to_string(c.ReleasedMs));
    Bank->SetFileName(c.FileName);
    Bank->Changed();
    TSBZoneGenerators& g = Zone->Generators;
    g.Env1Attack = 1;
    g.Env1Hold = kHoldMs;
    g.Env1Decay = 1000;
    g.Env1Release = 1000;
    g.Env1Sustain = 1.0f - static_cast<float>(c.SustainCb) / 1000.0f;
    auto p = MakePlayer(48000);
    ASSERT_EQ(Context.BlockSize, 48);
    Start(*p, 60);
    std::vector<double> left;
    // dB of the window centred `ms` after the note starts.
    auto levelAt = [&](int ms) {
      const size_t from = static_cast<size_t>(ms) * 48 - kWindow / 2;
      double e = 0;
      for (size_t i = from; i < from + kWindow; ++i) e += left[i] * left[i];
      return 10 * std::log10(e / kWindow + 1e-30);
    };
    const int decayStart = 1 + kHoldMs;
    if (c.ReleasedMs == 0) {
      Render(*p, 60.0, decayStart + c.DecayMs + 20, &left);
    } else {
      Render(*p, 60.0, decayStart + c.DecayMs, &left);
      p->Release();
      Render(*p, 60.0, c.ReleasedMs + 20, &left);
    }
    const double reference = levelAt(decayStart / 2);
    EXPECT_NEAR(levelAt(decayStart + c.DecayMs + c.ReleasedMs) - reference, c.ExpectDb, 1.0);
  }
}


// The modulation envelope falls to 0 in 100 ms: a SoundFont zone keeps its
// level (the envelope only reaches pitch and filter there), a zone of
// another bank is scaled by it.
TEST_F(SamplerPlayback, ModulationEnvelopeScalesTheLevelOfOwnBanksOnly) {
  const struct {
    const char* FileName;
    bool Falls;
  } cases[] = {{"gm.sf2", false}, {"own.mf2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName);
    Bank->SetFileName(c.FileName);
    Bank->Changed();
    TSBZoneGenerators& g = Zone->Generators;
    g.Env2On = 1;
    g.Env2Attack = 1;
    g.Env2Hold = 1;
    g.Env2Decay = 100;
    g.Env2Sustain = 0.0f;
    auto p = MakePlayer(48000);
    Start(*p, 60);
    std::vector<double> left;
    Render(*p, 60.0, 300, &left);
    auto rms = [&](size_t from) {
      double e = 0;
      for (size_t i = from; i < from + 917; ++i) e += left[i] * left[i];
      return std::sqrt(e / 917);
    };
    const double early = rms(48 * 20), late = rms(48 * 250);
    ASSERT_GT(early, 0.0);
    if (c.Falls)
      EXPECT_LT(late, 0.01 * early);
    else
      EXPECT_NEAR(late / early, 1.0, 0.01);
  }
}

// Velocity 40 lowers the cutoff of an own bank's zone by 750 cents; a
// SoundFont zone keeps the cutoff its generators give.
TEST_F(SamplerPlayback, VelocityMovesTheCutoffOfOwnBanksOnly) {
  const struct {
    const char* FileName;
    double Cents;
  } cases[] = {{"gm.sf2", 0.0}, {"own.mf2", -750.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName);
    Bank->SetFileName(c.FileName);
    Bank->Changed();
    auto p = MakePlayer(48000);
    Start(*p, 60, 40);
    ASSERT_EQ(p->SoundingCount(), 1);
    EXPECT_NEAR(p->SoundingZone(0).VelocityCutoffFactor, std::exp2(c.Cents / 1200) / 6.875, 1e-6);
  }
}

// A zone panned hard left: SoundFont banks pan with equal power (3 dB up on
// the left, against the centre's 0.5 a side), other banks linearly (6 dB up).
TEST_F(SamplerPlayback, ZonePanFollowsTheBankKind) {
  const struct {
    const char* FileName;
    double LeftDb;
  } cases[] = {{"gm.sf2", 10 * std::log10(2.0)}, {"own.mf2", 20 * std::log10(2.0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName);
    Bank->SetFileName(c.FileName);
    Bank->Changed();
    double left[2] = {0, 0}, right[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      Zone->Generators.Pan = k == 0 ? 0.5f : 0.0f;
      auto p = MakePlayer(48000);
      Start(*p, 60);
      for (int b = 0; b < 40; ++b) {
        p->SetNote(60.0);
        p->RenderBlock();
        if (b < 20) continue;
        for (int32_t i = 0; i < Context.BlockSize; ++i) {
          left[k] += p->OutputBuffer[2 * i] * p->OutputBuffer[2 * i];
          right[k] += p->OutputBuffer[2 * i + 1] * p->OutputBuffer[2 * i + 1];
        }
      }
    }
    EXPECT_NEAR(right[0], left[0], 1e-6 * left[0]);
    EXPECT_NEAR(10 * std::log10(left[1] / left[0]), c.LeftDb, 0.05);
    EXPECT_LT(right[1], 1e-12 * left[1]);
  }
}

// initialFilterQ of a SoundFont zone: the pass band drops by half the
// resonance (a sine far below the cutoff) and the peak (a sine at the cutoff)
// stands about the resonance above it: within 1 dB of what fluidsynth gives
// (9.3 and 17.5 dB for 10 and 20 dB). Other banks keep their level.
TEST_F(SamplerPlayback, SoundFontResonanceRaisesThePeakAndLowersThePassBand) {
  const struct {
    const char* FileName;
    int QCb;
    double PassDb;  // against the same zone without resonance
    double PeakDb;  // at the cutoff, against the zone's own pass band
  } cases[] = {
      {"gm.sf2", 0, 0.0, -2.0},  // the plain two-pole filter
      {"gm.sf2", 100, -5.0, 9.3},
      {"gm.sf2", 200, -10.0, 17.5},
      {"own.mf2", 200, 0.0, 1e9},
  };
  const double sineHz = 440.0 * std::exp2((60 - 69) / 12.0);
  // Left-channel level of key 60 with the cutoff at `cutoff` Hz.
  auto level = [&](int qCb, double cutoff) {
    TSBZoneGenerators& g = Zone->Generators;
    g.Filter1On = 1;
    g.Filter1Type = 0;
    g.Filter1Cutoff = static_cast<float>(cutoff);
    g.Filter1Q = static_cast<float>(qCb / 960.0);
    Bank->Changed();
    auto p = MakePlayer(44100);
    Start(*p, 60);
    std::vector<double> left;
    Render(*p, 60.0, 400, &left);
    double e = 0;
    for (size_t i = 200 * 44; i < left.size(); ++i) e += left[i] * left[i];
    return 10 * std::log10(e / static_cast<double>(left.size() - 200 * 44));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.FileName) + " Q " + std::to_string(c.QCb));
    Bank->SetFileName(c.FileName);
    Bank->Changed();
    const double plain = level(0, 16 * sineHz);
    const double pass = level(c.QCb, 16 * sineHz);
    EXPECT_NEAR(pass - plain, c.PassDb, 0.5);
    if (c.PeakDb < 1e8) {
      EXPECT_NEAR(level(c.QCb, sineHz) - pass, c.PeakDb, 1.0);
    }
  }
}

// A SoundFont zone's own modulators for the note: an instrument's velocity
// curve at half the default's depth gives velocity 40 back half of the 20 dB
// the card takes off; a key modulator lowers the level further. Banks of
// other kinds play their zones unmodulated.
TEST_F(SamplerPlayback, ZoneModulatorsSetTheNoteLevelOfSoundFontZones) {
  const double c40 = -(20.0 / 96.0) * std::log10((40.0 / 127) * (40.0 / 127));
  const struct {
    const char* FileName;
    std::vector<TSBModulator> Mods;
    int Velocity;
    double Db;  // against the zone without modulators
  } cases[] = {
      {"gm.sf2", {{0x0502, 48, 480, 0, 0}}, 40, 48 * c40},
      {"gm.sf2", {{0x0502, 48, 480, 0, 0}}, 127, 0.0},
      {"gm.sf2", {{0x0003, 48, 256, 0, 0}}, 100, -12.0},  // key 60: 120 cB
      {"own.mf2", {{0x0003, 48, 256, 0, 0}}, 100, 0.0},
  };
  auto level = [&](int velocity) {
    auto p = MakePlayer(48000);
    Start(*p, 60, velocity);
    std::vector<double> left;
    Render(*p, 60.0, 100, &left);
    double e = 0;
    for (size_t i = 48 * 20; i < left.size(); ++i) e += left[i] * left[i];
    return 10 * std::log10(e);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.FileName) + " velocity " + std::to_string(c.Velocity));
    Bank->SetFileName(c.FileName);
    Zone->Modulators.clear();
    Bank->Changed();
    const double plain = level(c.Velocity);
    Zone->Modulators = c.Mods;
    EXPECT_NEAR(level(c.Velocity) - plain, c.Db, 0.05);
  }
}

TEST_F(SamplerPlayback, ZoneUpdateCases) {
  struct Case {
    const char* Name;
    void (*Setup)(TSBZoneGenerators&, TDSPSamplerInstr&);
    double Note;
    int Velocity;
    void (*Check)(const TInstrXSampleData&);
  };
  const Case cases[] = {
      {"root key plays one frame per output sample",
       [](TSBZoneGenerators&, TDSPSamplerInstr&) {}, 60.0, 100,
       [](const TInstrXSampleData& z) { EXPECT_NEAR(z.Step, 1.0f, 1e-6); }},
      {"a very high note is limited to end - 8 frames",
       [](TSBZoneGenerators&, TDSPSamplerInstr&) {}, 400.0, 100,
       [](const TInstrXSampleData& z) { EXPECT_EQ(z.Step, static_cast<float>(z.Bounds.End - 8)); }},
      {"pan 1 sends the zone right",
       [](TSBZoneGenerators& g, TDSPSamplerInstr&) { g.Pan = 1.0f; }, 60.0, 100,
       [](const TInstrXSampleData& z) {
         EXPECT_EQ(z.LeftGain, 0.0f);
         EXPECT_GT(z.RightGain, 0.9f);
       }},
      {"mono output halves the gain on both sides whatever the pan",
       [](TSBZoneGenerators& g, TDSPSamplerInstr& p) {
         g.Pan = 1.0f;
         p.SetMonoOutput(true);
       },
       60.0, 100,
       [](const TInstrXSampleData& z) {
         EXPECT_EQ(z.LeftGain, z.RightGain);
         EXPECT_NEAR(z.LeftGain, 0.5f, 1e-6);
       }},
      {"note-mode cutoff 1000 Hz at velocity 64",
       [](TSBZoneGenerators& g, TDSPSamplerInstr& p) {
         g.Filter1On = 1;
         g.Filter1Cutoff = 1000;
         // No modulation: the default record adds the modulation envelope
         // (1 when off) to the cutoff in semitones.
         static TVoiceParams adjust = [] {
           TVoiceParams a;
           InitVoiceParams(a);
           a.FilterEnvAmount = 0.0f;  // value 5
           return a;
         }();
         p.AdjustRecord = &adjust;
       },
       60.0, 64,
       [](const TInstrXSampleData& z) {
         ASSERT_NE(z.Kernel1[0], nullptr);
         EXPECT_NEAR(z.Kernel1[0]->Cutoff, 1000.0, 0.01);
       }},
      {"scale tuning 50 halves the pitch distance to the root",
       [](TSBZoneGenerators& g, TDSPSamplerInstr&) { g.ScaleTuning = 50; }, 72.0, 100,
       [](const TInstrXSampleData& z) { EXPECT_NEAR(z.Step, std::exp2(6.0 / 12.0), 1e-4); }},
  };
  for (const Case& c : cases) {
    TSBZoneGenerators saved = Zone->Generators;
    auto p = MakePlayer(44100);
    c.Setup(Zone->Generators, *p);
    Start(*p, 60, c.Velocity);
    Render(*p, c.Note, 1);
    ASSERT_EQ(p->SoundingCount(), 1) << c.Name;
    SCOPED_TRACE(c.Name);
    c.Check(p->SoundingZone(0));
    Zone->Generators = saved;
  }
}

// A held zone whose step and gains stay the same from block to block keeps
// them without a new update, until something its update reads changes: each
// change below still reaches the next block.
TEST_F(SamplerPlayback, AHeldZoneFollowsEveryChangeOfWhatItsUpdateReads) {
  struct Case {
    const char* Name;
    void (*Change)(TDSPSamplerInstr&, TVoiceParams&, double& note);
    double StepRatio, GainRatio;
  };
  const Case cases[] = {
      {"the card's pitch factor", [](TDSPSamplerInstr&, TVoiceParams& a, double&) { a.PitchFactor *= 2.0f; }, 2.0, 1.0},
      {"the card's volume", [](TDSPSamplerInstr&, TVoiceParams& a, double&) { a.Volume *= 0.5f; }, 1.0, 0.5},
      {"the note's pitch", [](TDSPSamplerInstr&, TVoiceParams&, double& note) { note += 12.0; }, 2.0, 1.0},
      {"the note's amplitude", [](TDSPSamplerInstr& p, TVoiceParams&, double&) { p.Amplitude = 0.25; }, 1.0, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVoiceParams adjust;
    InitVoiceParams(adjust);
    auto p = MakePlayer(44100);
    p->UsePresets = true;  // the preset zone's values become the note's own
    p->AdjustRecord = &adjust;
    Start(*p, 60);
    double note = 60.0;
    Render(*p, note, 300);
    ASSERT_EQ(p->SoundingCount(), 1);
    const TInstrXSampleData& z = p->SoundingZone(0);
    ASSERT_TRUE(z.Steady);
    const float step = z.Step, left = z.LeftGain, right = z.RightGain;
    Render(*p, note, 1);
    EXPECT_EQ(z.Step, step);
    c.Change(*p, adjust, note);
    Render(*p, note, 1);
    EXPECT_NEAR(z.Step / step, c.StepRatio, 1e-5);
    EXPECT_NEAR(z.LeftGain / left, c.GainRatio, 1e-5);
    EXPECT_NEAR(z.RightGain / right, c.GainRatio, 1e-5);
  }
}

// The same for a change of any card value: after it, a held zone (filter on)
// has what a fresh update of its state gives.
TEST_F(SamplerPlayback, AHeldZoneAfterAnyCardValueChangeHasWhatAFreshUpdateGives) {
  Zone->Generators.Filter1On = 1;
  Zone->Generators.Filter1Cutoff = 2000.0f;
  Zone->Generators.Filter1Q = 0.3f;
  Bank->Changed();
  for (int n = 0; n < kVoiceParamFloats; ++n) {
    SCOPED_TRACE("card value " + std::to_string(n + 1));
    TVoiceParams adjust;
    InitVoiceParams(adjust);
    auto p = MakePlayer(44100);
    p->UsePresets = true;
    p->AdjustRecord = &adjust;
    Start(*p, 60);
    Render(*p, 60.0, 300);
    ASSERT_EQ(p->SoundingCount(), 1);
    const TInstrXSampleData& z = p->SoundingZone(0);
    ASSERT_TRUE(z.Steady);
    int k = 0;
    ForEachVoiceParamFloat(adjust, [&](float& x) {
      if (k++ == n) x = x * 0.75f + 0.125f;
    });
    const TZoneUpdateInputs in = p->UpdateInputs();
    Render(*p, 60.0, 1);
    TInstrXSampleData fresh = z;  // its Values still point at the held zone's own
    UpdateZoneFull(in, fresh);
    EXPECT_EQ(z.Step, fresh.Step);
    EXPECT_EQ(z.LeftGain, fresh.LeftGain);
    EXPECT_EQ(z.RightGain, fresh.RightGain);
    EXPECT_EQ(z.Filter1Cutoff, fresh.Filter1Cutoff);
    EXPECT_EQ(z.Filter1Resonance, fresh.Filter1Resonance);
  }
}

// A zone whose update is skipped while what it reads holds (or cut to the
// cutoff's part while the modulation envelope alone moves) sounds, to the
// bit, as one whose whole update runs on every block: a held note, a change
// between its halves, then a second note and its release.
TEST_F(SamplerPlayback, ZoneUpdatesSkippedWhileTheirInputsHoldSoundAsUpdatesOnEveryBlock) {
  enum TBetween { kNothing, kCardValues, kFilterType, kRate };
  enum TSkip { kHeld, kCutoffMoves, kWaitsForItsLfo, kRuns };
  struct Case {
    const char* Name;
    const char* FileName;
    void (*Setup)(TSBZoneGenerators&);
    TBetween Between;
    TSkip Skip;  // what the skipping player is seen doing in the first half
  };
  static constexpr auto settled = [](TSBZoneGenerators& g) {
    g.Filter1On = 1;
    g.Filter1Cutoff = 2000.0f;
    g.Filter1Q = 0.3f;
  };
  static constexpr auto sweep = [](TSBZoneGenerators& g, float cutoff) {
    g.Env2On = 1;
    g.Env2Attack = 20;
    g.Env2Hold = 10;
    g.Env2Decay = 300;
    g.Env2Sustain = 0.0f;
    g.Env2Release = 100;
    g.Filter1On = 1;
    g.Filter1Cutoff = cutoff;
    g.Filter1Q = 0.2f;
    g.Filter1Env2ToCutoff = 36.0f;
  };
  const Case cases[] = {
      {"settled", "own.mf2", settled, kNothing, kHeld},
      {"settled, then card values change", "own.mf2", settled, kCardValues, kHeld},
      {"settled, then the card's filter type", "own.mf2", settled, kFilterType, kHeld},
      {"settled, then a new rate", "own.mf2", settled, kRate, kHeld},
      {"modulation envelope sweeps the cutoff", "gm.sf2", [](TSBZoneGenerators& g) { sweep(g, 1500.0f); },
       kNothing, kCutoffMoves},
      {"swept from above the top of the band", "gm.sf2", [](TSBZoneGenerators& g) { sweep(g, 15000.0f); },
       kCardValues, kCutoffMoves},
      {"swept in an own bank", "own.mf2", [](TSBZoneGenerators& g) { sweep(g, 1500.0f); }, kRate, kCutoffMoves},
      {"an LFO after its delay", "gm.sf2",
       [](TSBZoneGenerators& g) {
         sweep(g, 3000.0f);
         g.Lfo2On = 1;
         g.Lfo2Delay = 150.5f;
         g.Lfo2ToPitch = 0.5f;
         g.Filter1Lfo2ToCutoff = 3.0f;
       },
       kFilterType, kWaitsForItsLfo},
      {"an LFO from the start", "gm.sf2",
       [](TSBZoneGenerators& g) {
         settled(g);
         g.Lfo1On = 1;
         g.Lfo1ToVolume = 0.3f;
         g.Filter1Lfo1ToCutoff = 4.0f;
       },
       kNothing, kRuns},
  };
  const TSBZoneGenerators saved = Zone->Generators;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Zone->Generators = saved;
    c.Setup(Zone->Generators);
    Bank->SetFileName(c.FileName);
    Bank->Changed();
    int skippedBlocks = 0;  // of the skipping player, in the first half, by what c.Skip names
    auto run = [&](bool everyBlock) {
      TVoiceParams adjust;
      InitVoiceParams(adjust);
      auto p = MakePlayer(44100, 4);
      p->UsePresets = true;  // the preset zone's values become the note's own
      p->AdjustRecord = &adjust;
      p->SetUpdateEveryBlock(everyBlock);
      std::vector<double> out;
      auto blocks = [&](int count, bool firstHalf) {
        for (int b = 0; b < count; ++b) {
          const double cutoff = p->SoundingCount() ? p->SoundingZone(0).Filter1Cutoff : 0.0;
          p->SetNote(60.0);
          p->RenderBlock();
          out.insert(out.end(), p->OutputBuffer, p->OutputBuffer + 2 * Context.BlockSize);
          if (!firstHalf || everyBlock || p->SoundingCount() == 0) continue;
          const TInstrXSampleData& z = p->SoundingZone(0);
          const bool seen = c.Skip == kHeld           ? z.Steady
                            : c.Skip == kCutoffMoves  ? z.Steady && z.Filter1Cutoff != cutoff
                            : c.Skip == kWaitsForItsLfo ? z.Steady && b < 150
                                                        : !z.Steady;
          skippedBlocks += seen;
        }
      };
      Start(*p, 60);
      blocks(400, true);
      switch (c.Between) {
        case kNothing: break;
        case kCardValues:
          adjust.CutoffFactor = 0.7f;
          adjust.Volume *= 0.8f;
          adjust.FilterEnvAmount = 2.0f;
          break;
        case kFilterType: adjust.FilterType = 3; break;
        case kRate:
          UpdateRateContext(Context, 48000, 48);
          p->SetRateContext(&Context);
          break;
      }
      blocks(200, false);
      p->Release();
      Start(*p, 67, 80);
      blocks(300, false);
      p->Release();
      blocks(200, false);
      return out;
    };
    const std::vector<double> everyBlock = run(true), skipping = run(false);
    EXPECT_GT(skippedBlocks, 20);
    ASSERT_EQ(skipping.size(), everyBlock.size());
    const auto differ = std::mismatch(skipping.begin(), skipping.end(), everyBlock.begin(),
                                      [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); });
    EXPECT_EQ(differ.first, skipping.end()) << "first different value at " << (differ.first - skipping.begin());
  }
  Zone->Generators = saved;
}

namespace {

// The zone pool holds the most zones one key and velocity sound at once:
// ranges that touch at a key or velocity overlap there, ranges side by side
// do not, bounds past 127 count as 127.
TEST_F(SamplerPlayback, ZonePoolHoldsTheMostZonesOneNoteSounds) {
  struct Range {
    uint8_t KeyLow, KeyHigh, VelocityLow, VelocityHigh;
  };
  struct Case {
    const char* Name;
    std::vector<Range> Zones;  // besides the fixture's zone, which is moved to key 0
    size_t Want;
  };
  const Case cases[] = {
      {"side by side", {{10, 20, 0, 127}, {21, 30, 0, 127}, {31, 40, 0, 127}}, 1},
      {"velocity layers", {{10, 20, 0, 63}, {10, 20, 64, 127}}, 1},
      {"touching at a key", {{10, 20, 0, 127}, {20, 30, 0, 127}, {21, 25, 0, 127}}, 2},
      {"touching at a velocity", {{10, 20, 0, 64}, {10, 20, 64, 127}, {15, 15, 64, 64}}, 3},
      {"crossing corners", {{10, 30, 10, 30}, {20, 40, 20, 40}, {25, 50, 0, 25}, {0, 24, 29, 127}}, 3},
      {"past 127", {{100, 200, 0, 255}, {120, 127, 100, 127}}, 2},
  };
  for (const Case& c : cases) {
    while (Instrument->Count() > 1) Instrument->DeleteZone(1);
    Zone->Generators.KeyLow = Zone->Generators.KeyHigh = 0;
    for (const Range& r : c.Zones) {
      TSBInstrumentZone* z = Instrument->AddZoneForSample(Sine);
      z->Generators.KeyLow = r.KeyLow;
      z->Generators.KeyHigh = r.KeyHigh;
      z->Generators.VelocityLow = r.VelocityLow;
      z->Generators.VelocityHigh = r.VelocityHigh;
    }
    auto p = MakePlayer(44100);
    // A zone player (with its objects) per zone one note sounds, not one per
    // zone of the instrument.
    EXPECT_EQ(static_cast<size_t>(p->Capacity()), c.Want) << c.Name;
  }
}

// A note start reads only the preset's zone pairs whose key ranges hold the
// key (the table made with the sizing): after ranges, zones or the preset
// zone change and the banks are sized again, a player sized before sounds the
// zones a fresh player sounds, to the bit, and a program change reaches the
// other preset's zones the same way.
TEST_F(SamplerPlayback, PresetZonesOfAKeyFollowEveryChangeAfterTheNextSizing) {
  TSBInstrumentZone* upper = Instrument->AddZoneForSample(Sine);
  Zone->Generators.KeyHigh = 59;
  upper->Generators.KeyLow = 60;
  upper->Generators.Pan = 1.0f;
  TSBPresetZone* pz = Preset->Get(0);
  ASSERT_NE(pz, nullptr);
  auto preset = [&](int program) {
    auto p = MakePlayer(44100);
    p->UsePresets = true;
    p->SetPendingProgram(0, program, 7, false);
    return p;
  };
  auto play = [&](TDSPSamplerInstr& p, int key, std::vector<const TSBInstrumentZone*>* zones) {
    std::vector<double> left;
    Start(p, key);
    zones->clear();
    for (int32_t i = 0; i < p.SoundingCount(); ++i) zones->push_back(p.SoundingZone(i).InstrumentZone);
    Render(p, key, 12, &left);
    return left;
  };
  TSBInstrumentZone* added = nullptr;
  struct Step {
    const char* Name;
    std::function<void()> Change;
    int Key;
    std::function<std::vector<const TSBInstrumentZone*>()> Want;
  };
  const Step steps[] = {
      {"as made", [] {}, 70, [&] { return std::vector<const TSBInstrumentZone*>{upper}; }},
      {"lower zone widened", [&] { Zone->Generators.KeyHigh = 127; }, 70,
       [&] { return std::vector<const TSBInstrumentZone*>{Zone, upper}; }},
      {"upper zone narrowed", [&] { upper->Generators.KeyHigh = 65; }, 70,
       [&] { return std::vector<const TSBInstrumentZone*>{Zone}; }},
      {"zone added", [&] { added = Instrument->AddZoneForSample(Sine); }, 70,
       [&] { return std::vector<const TSBInstrumentZone*>{Zone, added}; }},
      {"zone moved to the front",
       [&] {
         Instrument->MoveZone(2, 1);
         Instrument->MoveZone(1, 1);
       },
       70, [&] { return std::vector<const TSBInstrumentZone*>{added, Zone}; }},
      {"preset zone narrowed",
       [&] {
         pz->Generators.KeyLow = 72;
         pz->Generators.KeyHigh = 90;
       },
       75, [&] { return std::vector<const TSBInstrumentZone*>{added, Zone}; }},
      {"key outside the preset zone", [] {}, 70, [] { return std::vector<const TSBInstrumentZone*>{}; }},
  };
  auto old = preset(0);
  std::vector<const TSBInstrumentZone*> zones, freshZones;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Change();
    old->PrepareForBanks();
    old->SetPendingProgram(0, 0, 7, false);
    const std::vector<double> heard = play(*old, s.Key, &zones);
    auto fresh = preset(0);
    EXPECT_EQ(heard, play(*fresh, s.Key, &freshZones));
    EXPECT_EQ(zones, s.Want());
    EXPECT_EQ(freshZones, s.Want());
  }
  // Program 1: a preset of its own zone, reached by a program change.
  TSBInstrument* other = Bank->Instruments.Add();
  TSBInstrumentZone* only = other->AddZoneForSample(Sine);
  only->Generators.KeyLow = 40;
  only->Generators.Pan = 0.25f;
  TSBPreset* second = Bank->Presets.Add();
  second->SetProgram(1);
  TSBPresetZone* spz = second->AddZone();
  spz->SetInstrument(other);
  spz->Changed();
  Bank->Changed();
  old->PrepareForBanks();
  old->SetProgramIfChanged(0, 1, 7, false, false);
  const std::vector<double> heard = play(*old, 50, &zones);
  auto fresh = preset(1);
  EXPECT_EQ(heard, play(*fresh, 50, &freshZones));
  EXPECT_EQ(zones, std::vector<const TSBInstrumentZone*>{only});
}

// A note start copies each pair's combination made with the players' sizing:
// blocks edited since (no new sizing: the edit moves no range) give their own
// combination at the next note, as a player made afterwards plays it.
TEST_F(SamplerPlayback, ZoneValuesEditedAfterTheSizingSoundAtTheNextNote) {
  TSBPresetZone* pz = Preset->Get(0);
  ASSERT_NE(pz, nullptr);
  pz->Generators.Volume = -0.2f;  // preset values move the instrument zone's
  pz->Generators.Env1Release = 1500;
  auto p = MakePlayer(44100);
  p->UsePresets = true;
  p->SetPendingProgram(0, 0, 7, false);
  auto sounding = [&](const char* step) {
    SCOPED_TRACE(step);
    Start(*p, 64);
    ASSERT_EQ(p->SoundingCount(), 1);
    TSBZoneGenerators want;
    CombineGenerators(pz->Generators, Zone->Generators, Bank->DoubleVolume, want);
    EXPECT_EQ(std::memcmp(&p->SoundingZone(0).NoteValues, &want, sizeof want), 0);
    Render(*p, 64, 4);
  };
  sounding("as sized");
  const struct {
    const char* Name;
    std::function<void()> Edit;
  } edits[] = {
      {"instrument zone volume", [&] { Zone->Generators.Volume = 0.3f; }},
      {"instrument zone cutoff", [&] { Zone->Generators.Filter1Cutoff = 900.0f; }},
      {"preset zone tuning", [&] { pz->Generators.CoarseTune = 5; }},
      {"preset zone release", [&] { pz->Generators.Env1Release = 400; }},
      {"back as sized",
       [&] {
         Zone->Generators.Volume = 1.0f;
         Zone->Generators.Filter1Cutoff = 20000.0f;
         pz->Generators.CoarseTune = NotSetGenerators().CoarseTune;
         pz->Generators.Env1Release = 1500;
       }},
  };
  for (const auto& e : edits) {
    e.Edit();
    sounding(e.Name);
  }
}

// A card makes its voices before its banks arrive: their players keep no
// zone state until a bank is there (the banks' sizing would drop it unused),
// start notes in silence meanwhile and sound once sized for the bank.
TEST_F(SamplerPlayback, PlayerMadeBeforeAnyBankKeepsNoZoneStateUntilOneArrives) {
  TSamplerEngine empty;
  auto p = MakePlayer(44100);
  const size_t sized = p->StateBytes();
  ASSERT_EQ(p->Capacity(), 1);
  for (TSamplerEngine* none : {static_cast<TSamplerEngine*>(nullptr), &empty}) {
    p->Engine = none;
    p->PrepareForBanks();
    EXPECT_EQ(p->Capacity(), 0);
    EXPECT_LT(p->StateBytes(), sized);
    std::vector<double> left;
    Start(*p, 60);
    Render(*p, 60.0, 4, &left);
    EXPECT_EQ(p->SoundingCount(), 0);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](double x) { return x == 0.0; }));
  }
  p->Engine = &Engine;
  p->PrepareForBanks();
  EXPECT_EQ(p->Capacity(), 1);
  EXPECT_EQ(p->StateBytes(), sized);
  p->SetPendingProgram(7, 0, -1, false);
  std::vector<double> left, fresh;
  Start(*p, 60);
  Render(*p, 60.0, 8, &left);
  EXPECT_EQ(p->SoundingCount(), 1);
  auto q = MakePlayer(44100);
  Start(*q, 60);
  Render(*q, 60.0, 8, &fresh);
  EXPECT_GT(*std::max_element(fresh.begin(), fresh.end()), 0.0);
  EXPECT_EQ(left, fresh);
}

// Objects are built only for what some zone switches on: an insert, a
// second filter or an LFO switched on after the player was sized sounds once
// the banks change again, as in a player sized with it from the start.
TEST_F(SamplerPlayback, InsertsSwitchedOnLaterSoundAfterTheNextSizing) {
  auto render = [&](TDSPSamplerInstr& p) {
    std::vector<double> left;
    Start(p, 60);
    Render(p, 60.0, 20, &left);
    return left;
  };
  struct Case {
    const char* Name;
    void (*SwitchOn)(TSBZoneGenerators&);
  };
  const Case cases[] = {
      {"distortion",
       [](TSBZoneGenerators& g) {
         g.DistOn = 1;
         g.DistAmount = 1.0f;
         g.DistPosThreshold = g.DistPosClamp = 0.05f;
         g.DistNegThreshold = g.DistNegClamp = -0.05f;
       }},
      {"second filter",
       [](TSBZoneGenerators& g) {
         g.Filter2On = 1;
         g.Filter2Type = 1;  // high-pass
         g.Filter2Cutoff = 5000;
       }},
      {"first LFO on the pitch",
       [](TSBZoneGenerators& g) {
         g.Lfo1On = 1;
         g.Lfo1Rate = 60.0f;
         g.Lfo1ToPitch = 2.0f;
       }},
      {"third LFO on the volume",
       [](TSBZoneGenerators& g) {
         g.Lfo3On = 1;
         g.Lfo3Rate = 70.0f;
         g.Lfo3ToVolume = 0.5f;
       }},
  };
  for (const Case& c : cases) {
    const TSBZoneGenerators plain = Zone->Generators;
    auto p = MakePlayer(44100);
    const std::vector<double> before = render(*p);
    c.SwitchOn(Zone->Generators);
    p->PrepareForBanks();
    const std::vector<double> after = render(*p);
    auto fresh = MakePlayer(44100);
    EXPECT_EQ(after, render(*fresh)) << c.Name;
    EXPECT_NE(after, before) << c.Name;
    Zone->Generators = plain;
  }
}

// Prepared aside for changed banks, a player is held up only for the swap:
// until taken in it keeps what it had and plays on; once taken in it plays as
// one prepared in place, and the zones it replaced go with the preparation. A
// filter override the card set in between is met by preparing in place.
TEST_F(SamplerPlayback, PreparedAsideThePlayerChangesOnlyWhenTakenIn) {
  auto render = [&](TDSPSamplerInstr& p) {
    std::vector<double> left;
    Start(p, 60);
    Render(p, 60.0, 20, &left);
    return left;
  };
  TVoiceParams params;
  InitVoiceParams(params);
  struct Case {
    const char* Name;
    std::function<void()> BanksChange, Meanwhile;
    bool NewLayout;
  };
  TSBInstrumentZone* layer = nullptr;
  const Case cases[] = {
      {"banks as they were", [] {}, [] {}, false},
      {"a second filter switched on",
       [&] {
         Zone->Generators.Filter2On = 1;
         Zone->Generators.Filter2Type = 1;
         Zone->Generators.Filter2Cutoff = 5000;
       },
       [] {}, true},
      {"a second layer", [&] { layer = Instrument->AddZoneForSample(Sine); }, [] {}, true},
      {"a filter override set meanwhile", [] {}, [&] { params.FilterType = 3; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSBZoneGenerators plain = Zone->Generators;
    auto p = MakePlayer(44100);
    p->AdjustRecord = &params;
    p->PrepareForBanks();
    Start(*p, 60);
    Render(*p, 60.0, 2);
    const size_t bytes = p->StateBytes();
    const int32_t capacity = p->Capacity();
    c.BanksChange();
    Bank->Changed();
    std::unique_ptr<TSamplerPreparation> prepared = p->PrepareAside();
    EXPECT_EQ(p->StateBytes(), bytes);
    EXPECT_EQ(p->Capacity(), capacity);
    EXPECT_EQ(p->SoundingCount(), 1);
    c.Meanwhile();
    p->TakePrepared(prepared);
    EXPECT_EQ(p->SoundingCount(), 0);  // the selection is applied again at the next note
    EXPECT_EQ(p->StateBytes() != bytes, c.NewLayout);
    prepared.reset();  // what was replaced goes here, not with the player
    const std::vector<double> heard = render(*p);
    auto fresh = MakePlayer(44100);
    fresh->AdjustRecord = &params;
    fresh->PrepareForBanks();
    EXPECT_EQ(heard, render(*fresh));
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.0);
    Zone->Generators = plain;
    if (layer) Instrument->RemoveZone(std::exchange(layer, nullptr));
    InitVoiceParams(params);
    Bank->Changed();
  }
}

TEST_F(SamplerPlayback, ASizingPassSizesItsVoicesAlikeAndTheNextPassSeesChangedBanks) {
  auto sized = [&] {
    auto p = MakePlayer(44100);
    p->PrepareForBanks();
    return p->Capacity();
  };
  const int32_t alone = sized();
  {
    const TSamplerSizingPass pass;
    EXPECT_EQ(sized(), alone);
    EXPECT_EQ(sized(), alone);
  }
  TSBInstrumentZone* layer = Instrument->AddZoneForSample(Sine);
  Bank->Changed();
  int32_t layered = 0;
  {
    const TSamplerSizingPass pass;
    layered = sized();
    EXPECT_GT(layered, alone);
    EXPECT_EQ(sized(), layered);
  }
  Instrument->RemoveZone(layer);
  Bank->Changed();
  EXPECT_EQ(sized(), alone);
}

// The zones' LFOs are built with the wave most of the banks' zones name, so
// that their notes start without rebuilding them; a zone naming another wave
// still plays its own.
TEST_F(SamplerPlayback, ZoneLfosAreBuiltWithTheWaveMostZonesNameAndEachZonePlaysItsOwn) {
  const uint8_t waves[] = {3, 5, 3};
  Zone->Generators.Lfo1On = 1;
  Zone->Generators.Lfo1Wave = waves[0];
  for (int k = 1; k < 3; ++k) {
    TSBInstrumentZone* z = Instrument->AddZoneForSample(Sine);
    z->Generators = Zone->Generators;
    z->Generators.Lfo1Wave = waves[k];
  }
  Bank->Changed();
  auto p = MakePlayer(44100);
  ASSERT_TRUE(p->ZoneShape().Lfo[0]);
  EXPECT_EQ(int{p->ZoneShape().LfoWave[0]}, 3);
  Start(*p, 60);
  ASSERT_EQ(p->SoundingCount(), 3);
  std::multiset<int> played;
  for (int32_t i = 0; i < p->SoundingCount(); ++i) played.insert(p->SoundingZone(i).Objects->Lfo[0]->WaveNumber());
  EXPECT_EQ(played, (std::multiset<int>{3, 3, 5}));
}

}  // namespace

// A zone filter with a strong resonance whose modulation envelope carries the
// cutoff far past the top of the band plays the sine with nothing near half
// the rate: a low-pass at the very top rings there for thousands of samples
// whenever its setting moves.
TEST_F(SamplerPlayback, ResonantCutoffSweptPastTheTopOfTheBandLeavesNoToneAtHalfTheRate) {
  const struct {
    const char* FileName;
    float Q;
    int Rate;
  } cases[] = {{"gm.sf2", 0.18f, 44100}, {"gm.sf2", 0.18f, 48000}, {"own.mf2", 0.5f, 44100}, {"own.mf2", 0.9f, 48000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.FileName) + " at " + std::to_string(c.Rate));
    Bank->SetFileName(c.FileName);
    TSBZoneGenerators& g = Zone->Generators;
    g.Filter1On = 1;
    g.Filter1Type = 0;
    g.Filter1Cutoff = 2000;
    g.Filter1Q = c.Q;
    g.Env2On = 1;
    g.Env2Attack = 50;
    g.Env2Decay = 1000;
    g.Env2Sustain = 0.0f;
    g.Filter1Env2ToCutoff = 60;  // five octaves: about 64 kHz at the peak
    Bank->Changed();
    auto p = MakePlayer(c.Rate);
    Start(*p, 60);
    std::vector<double> left;
    Render(*p, 60.0, 600, &left);
    // The second difference passes half the rate 16-fold in power and the
    // 262 Hz sine about 70 dB down.
    double all = 0, top = 0;
    for (size_t i = static_cast<size_t>(c.Rate / 50); i < left.size(); ++i) {
      const double d = left[i] - 2 * left[i - 1] + left[i - 2];
      all += left[i] * left[i];
      top += d * d / 16;
    }
    ASSERT_GT(all, 0.0);
    EXPECT_LT(10 * std::log10(top / all), -60.0);
  }
}

// A resonant zone asked for a cutoff at the top of the band (20 kHz, the
// bank's default) puts its peak at 0.45 of the rate at most: above that the
// peak shapes nothing audible and rings near half the rate.
TEST_F(SamplerPlayback, ResonantZoneFilterPeaksNoHigherThanFortyFiveHundredthsOfTheRate) {
  // White noise (a fixed generator) in place of the sine, unlooped and long.
  TSBSample* noise = Bank->Samples.Add();
  constexpr int32_t kFrames = 3 * 44100;
  noise->Header.Length = kFrames;
  noise->Header.SampleId = Bank->Samples.Count();
  noise->Header.Scale = kUnitySampleScale;
  noise->Header.RootKey = 60;
  noise->SetName("Noise");
  noise->SetFormat(1, 44100);
  noise->AllocateData();
  uint32_t seed = 12345;
  for (int32_t i = 0; i < kFrames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise->Data[static_cast<size_t>(i)] = static_cast<int16_t>((static_cast<int32_t>(seed >> 16) - 32768) / 4);
  }
  Zone->SetSample(noise);
  constexpr int32_t kFft = 8192;
  for (const int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    TSBZoneGenerators& g = Zone->Generators;
    g.Filter1On = 1;
    g.Filter1Type = 0;
    g.Filter1Cutoff = 20000;
    g.Filter1Q = 0.99f;
    Bank->Changed();
    auto p = MakePlayer(rate);
    Start(*p, 60);
    std::vector<double> left;
    Render(*p, 60.0, 2000, &left);
    // Averaged power spectrum; the strongest bin above a quarter of the rate.
    std::vector<double> power(kFft / 2 + 1, 0.0), re(kFft), im(kFft, 0.0), outRe(kFft), outIm(kFft);
    for (size_t start = static_cast<size_t>(rate / 10); start + kFft <= left.size(); start += kFft / 2) {
      for (int32_t i = 0; i < kFft; ++i)
        re[i] = left[start + static_cast<size_t>(i)] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kFft));
      std::fill(im.begin(), im.end(), 0.0);
      ASSERT_TRUE(ForwardFFT(kFft, re.data(), im.data(), outRe.data(), outIm.data()));
      for (int32_t k = 0; k <= kFft / 2; ++k) power[k] += outRe[k] * outRe[k] + outIm[k] * outIm[k];
    }
    int32_t peak = kFft / 4;
    for (int32_t k = kFft / 4; k <= kFft / 2; ++k)
      if (power[k] > power[peak]) peak = k;
    const double binHz = static_cast<double>(rate) / kFft;
    EXPECT_LE(peak * binHz, 0.45 * rate + 2 * binHz);  // 20 kHz at 44.1 kHz sits 14 bins above
    EXPECT_GT(peak * binHz, 0.43 * rate);  // the resonance is there, just below
  }
}
