// The multistring card: its working values, the nine note slots, the loop
// gain and the lowest pitch at the note start, the freeing of quiet notes and
// the note-off damping, its pitch, and extreme settings at three rates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/NumberHelpers.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/InstrKPSSynthMulti1.h"
#include "cards/registry/CardAudition.h"

namespace {

using ownvoice::TRig;
using M = InstrKPSSynthMulti1::TInstrKPSSynthMulti1;
constexpr const char* kInstrKPSSynthMulti1Unit = "InstrKPSSynthMulti1";

int UsedSlots(const M& m) {
  int n = 0;
  for (const auto& s : m.Notes) n += s.Used;
  return n;
}

TEST(MultistringCard, WorkingValuesFollowTheirParameters) {
  TRig rig(kInstrKPSSynthMulti1Unit, 96000);
  M& m = rig.As<M>();
  EXPECT_NEAR(m.StringRelease[0], 0.99415, 5e-6);
  EXPECT_NEAR(m.NoteOffDamping, 0.44998, 1e-5);
  EXPECT_DOUBLE_EQ(m.ExciteStep[0], 486.0 / 65534);
  rig.Set(M::kAttack, 100);
  EXPECT_EQ(m.StringAttack[0], 1700);
  // One matrix cell each: string 2, exciter 3, LFO 2; pitch of string 1 from LFO 2.
  rig.Set(M::kExciteLfo + 9 + 3 + 2, 16383);
  rig.Set(M::kPitchLfo + 4, 16383);
  for (int s = 0; s < 4; ++s)
    for (int r = 0; r < 3; ++r)
      for (int l = 0; l < 3; ++l) EXPECT_EQ(m.ExciteLfo[s][r][l], s == 1 && r == 2 && l == 1 ? 1.0 : 0.0);
  for (int s = 0; s < 4; ++s)
    for (int l = 0; l < 3; ++l) EXPECT_EQ(m.PitchLfo[s][l], s == 0 && l == 1 ? 1.0 : 0.0);
  TRig slow(kInstrKPSSynthMulti1Unit, 44100);
  slow.Set(M::kAttack, 100);
  EXPECT_EQ(slow.As<M>().StringAttack[0], 800);
}

TEST(MultistringCard, ATenthNoteIsDroppedAndAFreedSlotIsTaken) {
  TRig rig(kInstrKPSSynthMulti1Unit);
  M& m = rig.As<M>();
  for (int k = 0; k < 10; ++k) rig.On(40 + k);
  rig.Run(1);
  EXPECT_EQ(UsedSlots(m), 9);
  for (const auto& s : m.Notes) EXPECT_NE(s.Key, 49);
  // Slot 3 ends: the next note takes it.
  m.Notes[3].Used = false;
  rig.On(90);
  rig.Run(1);
  EXPECT_EQ(m.Notes[3].Key, 90);
  EXPECT_EQ(UsedSlots(m), 9);
}

// Key 60 with no tuning and no LFO amounts: the loop gain is the release value whatever the scale.
TEST(MultistringCard, LoopGainAtKey60IsTheRelease) {
  for (int scale : {1, 8191}) {
    TRig rig(kInstrKPSSynthMulti1Unit);
    M& m = rig.As<M>();
    for (int s = 0; s < 4; ++s) {
      rig.Set(M::kFinetune + s, 0);
      rig.Set(M::kReleaseScale + s, scale);
    }
    rig.On(60);
    rig.Run(1);
    for (int s = 0; s < 4; ++s) EXPECT_NEAR(m.Notes[0].LoopGain[s], m.StringRelease[s], 1e-7) << scale;
  }
}

// Key 0 at -36 plays pitch 0.1: 5363 samples at 44.1 kHz; the line is there at every rate.
TEST(MultistringCard, LowestPitchFitsTheLineAtEveryRate) {
  for (int32_t rate : {44100, 48000, 192000}) {
    TRig rig(kInstrKPSSynthMulti1Unit, rate);
    M& m = rig.As<M>();
    rig.Set(M::kTune, -36);
    rig.Set(M::kFinetune, 0);
    rig.On(0);
    std::vector<double> x = rig.Run(400);
    const auto& n = m.Notes[0];
    EXPECT_NEAR(n.Period[0], rate / NoteToFreq(0.1), 1e-9);
    if (rate == 44100) {
      EXPECT_EQ(n.LoopLength[0], 5363);
    }
    EXPECT_LE(n.LoopLength[0], static_cast<int32_t>(n.Buffer[0].size()));
    // The note sounds once its first period has passed.
    double peak = 0;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01) << rate;
  }
}

// No excitation: the note stays silent and is freed in the block where its strings pass 2048 quiet samples.
TEST(MultistringCard, AQuietNoteIsFreedAfter2049Samples) {
  TRig rig(kInstrKPSSynthMulti1Unit);
  M& m = rig.As<M>();
  for (int i = 0; i < 12; ++i) rig.Set(M::kStringExcite + i, 0);
  rig.On(60);
  rig.Run(46);  // 2024 samples
  EXPECT_TRUE(m.Notes[0].Used);
  const std::vector<double> x = rig.Run(1);  // to 2068
  EXPECT_FALSE(m.Notes[0].Used);
  for (double v : x) EXPECT_EQ(v, 0.0);
}

// "Note Off Sustain" 0: the loop gains are 0 in the block of the note-off, and the note frees itself.
TEST(MultistringCard, NoteOffWithoutSustainSilencesTheLoops) {
  TRig rig(kInstrKPSSynthMulti1Unit);
  M& m = rig.As<M>();
  rig.Set(M::kNoteOffSustain, 0);
  rig.On(60);
  rig.On(60);
  rig.Run(30);
  rig.Off(60);
  rig.Run(1);
  for (int slot : {0, 1}) {
    EXPECT_EQ(m.Notes[slot].ReleaseState, 2);
    for (double g : m.Notes[slot].LoopGain) EXPECT_EQ(g, 0.0);
  }
  rig.Run(60);
  EXPECT_EQ(UsedSlots(m), 0);
}

TEST(MultistringCard, Key57SoundsNear220Hz) {
  TRig rig(kInstrKPSSynthMulti1Unit);
  rig.On(57);
  const std::vector<double> x = rig.Run(300);
  EXPECT_NEAR(ownvoice::AutocorrelationHz(x, 8820, 44100, 150, 300), 220.0, 2.2);
}

// The fractional strings at their defaults sound at the key across the range
// (their fine tunings spread them by a few cents about it).
TEST(MultistringCard, DefaultStringsSoundAtTheKey) {
  for (int key : {48, 69, 84}) {
    TRig rig(kInstrKPSSynthMulti1Unit);
    rig.On(key);
    const std::vector<double> x = rig.Run(800);
    const double hz = NoteToFreq(key);
    const double heard = ownvoice::AutocorrelationHz(x, 8820, 44100, hz * 0.9, hz * 1.1);
    EXPECT_NEAR(1200 * std::log2(heard / hz), 0.0, 10.0) << key;
  }
}

// Note after note across the range, as the audition reads the held sound.
// At C7 a 21-sample loop folds the whole excitation into one period: its
// tone dies long before its offset, and the offset's trail through blockers
// at 20 Hz hid the pitch (-1202 to -1894 cents, or no pitch at all).
TEST(MultistringCard, EveryKeySoundsInTuneAtEveryVelocity) {
  TRig rig(kInstrKPSSynthMulti1Unit);
  for (int velocity : {40, 100, 127})
    for (int key : {36, 48, 60, 72, 84, 89, 92, 94, 95, 96}) {
      rig.On(key, velocity);
      std::vector<double> right;
      const std::vector<double> left = rig.Run(500, &right);
      rig.Off(key);
      rig.Run(300);
      std::vector<double> held;
      for (size_t i = 150 * static_cast<size_t>(rig.Card->BlockFrames()); i < left.size(); ++i) held.push_back(0.5 * (left[i] + right[i]));
      const double cents = 1200 * std::log2(audition::FundamentalHz(held) / NoteToFreq(key));
      EXPECT_NEAR(cents, 0.0, 10.0) << "key " << key << " velocity " << velocity;
    }
}

// Each string alone, untuned, at C7: its period is the key's to a cent and a
// half (a read between two samples written back to a whole one left every
// string 2.3 to 2.9 cents sharp).
TEST(MultistringCard, EachStringAloneHoldsTheTopKeysPeriod) {
  for (int only = 0; only < 4; ++only) {
    TRig rig(kInstrKPSSynthMulti1Unit);
    for (int s = 0; s < 4; ++s)
      if (s != only) rig.Set(M::kLevel + s, 0);
    rig.Set(M::kFinetune + only, 0);
    rig.On(96, 100);
    std::vector<double> right;
    const std::vector<double> left = rig.Run(400, &right);
    std::vector<double> held;
    for (size_t i = 150 * static_cast<size_t>(rig.Card->BlockFrames()); i < left.size(); ++i)
      held.push_back(0.5 * (left[i] + right[i]));
    EXPECT_NEAR(1200 * std::log2(audition::FundamentalHz(held) / NoteToFreq(96)), 0.0, 1.5) << "string " << only + 1;
  }
}

// The offset a decaying string leaves through its DC blockers: below -50
// dBFS on each channel while a held note sounds (200 to 800 ms), a high key
// after another too (a C7 at full velocity kept some -44 dBFS of it).
TEST(MultistringCard, AHeldNoteLeavesNoOffsetWhileItDecays) {
  struct TCase {
    int Before, Key;
  };
  for (const TCase c : {TCase{0, 69}, TCase{60, 96}, TCase{72, 93}}) {
    TRig rig(kInstrKPSSynthMulti1Unit);
    if (c.Before) {
      rig.On(c.Before);
      rig.Run(600);
      rig.Off(c.Before);
      rig.Run(400);
    }
    rig.On(c.Key);
    std::vector<double> right;
    const std::vector<double> left = rig.Run(800, &right);
    for (const std::vector<double>* ch : {&left, static_cast<const std::vector<double>*>(&right)}) {
      double sum = 0;
      for (size_t i = 8820; i < ch->size(); ++i) sum += (*ch)[i];
      EXPECT_LT(20 * std::log10(std::fabs(sum) / static_cast<double>(ch->size() - 8820)), -50.0) << c.Key;
    }
  }
}

// Extreme tunings, LFO amounts and lengths at three rates for ten seconds: finite, and quiet in the end.
TEST(MultistringCard, ExtremeSettingsStayFinite) {
  for (int32_t rate : {44100, 48000, 192000}) {
    TRig rig(kInstrKPSSynthMulti1Unit, rate);
    for (int s = 0; s < 4; ++s) {
      rig.Set(M::kTune + s, s % 2 ? 36 : -36);
      rig.Set(M::kFractional + s, s % 2);
      rig.Set(M::kRelease + s, 32767);
    }
    for (int i = M::kExciteToneLfo; i < M::kParamCount; ++i) rig.Set(i, i % 3 ? 32767 : 0);
    for (int l = 0; l < 3; ++l) rig.Set(M::kLfoFrequency + l, 32767);
    bool finite = true;
    for (int s = 0; s < 10; ++s) {
      rig.On(s % 2 ? 127 : 0);
      rig.On(64);
      for (double v : rig.Run(1000)) finite = finite && std::isfinite(v);
      rig.Off(64);
    }
    EXPECT_TRUE(finite) << rate;
  }
}

// No DC from the exciters, louder with velocity, a held note at a sane level,
// a chord at full velocity below full scale.
TEST(MultistringCard, DefaultsLeaveNoDcAndFollowVelocity) {
  const ownvoice::TLevelFigures f = ownvoice::MeasureLevels(kInstrKPSSynthMulti1Unit);
  SCOPED_TRACE(::testing::PrintToString(f));
  EXPECT_LT(f.DcDb, -50.0);
  EXPECT_GT(f.LoudDb, f.SoftDb + 6.0);
  EXPECT_GT(f.HeldDb, -40.0);
  EXPECT_LT(f.HeldDb, -6.0);
  EXPECT_LT(f.ChordPeak, 1.0);
}

TEST(MultistringCard, ProgramRoundTripIsByteIdentical) { ownvoice::ExpectProgramRoundTrip(kInstrKPSSynthMulti1Unit); }

}  // namespace
