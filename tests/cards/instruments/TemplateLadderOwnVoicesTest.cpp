// The two cards beside the template ladder that keep voice records of their
// own: which record a note takes, how many records they use, the one-voice
// card, sleeping, and the output stage at its extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "cards/support/MonoCardSupport.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/INSTRZEviva2.h"
#include "cards/instruments/InstrLiteSynth1Osc.h"

namespace {

using TLite = InstrLiteSynth1Osc::TInstrLiteSynth1Osc;
using TZev = INSTRZEviva2::TINSTRZEviva2;

// Builds a card through its own factory and hands it on as its concrete type, so tests can read
// voice records directly. The downcast is unchecked: T::Create has to return a T.
template <class T>
std::unique_ptr<T> Make() {
  // Static, so the rate context outlives the cards built on it; being inside a template, there is
  // one per card type.
  static TCardRate rate(44100);
  InitCardTestServices();
  std::unique_ptr<TDSPPLuginX> made = T::Create(&rate.Context);
  return std::unique_ptr<T>(static_cast<T*>(made.release()));
}

// Takes the audio lock for a single write of a raw parameter value. Tests that need several writes
// inside one lock call SetParamValue themselves.
void TemplateLadderOwnVoicesSet(TDSPPLuginX& card, int32_t index, double value) {
  TAudioLockGuard lock;
  card.SetParamValue(index, value);
}

// Sends a note-on message (status 0x90) at a fixed velocity of 100 straight to the card, under the
// lock.
void NoteOn(TDSPPLuginX& card, int key) {
  TAudioLockGuard lock;
  card.NoteOn(TSynthCardEventData{0x90, static_cast<int16_t>(key), 100, 0});
}

// Returns just the samples of this call; the card keeps its state, so successive calls continue
// the same sound.
std::vector<double> Render(TDSPPLuginX& card, int blocks) {
  std::vector<double> out;
  monotest::Run(card, blocks, &out);
  return out;
}

// ---- which record a note takes --------------------------------------------------------------

struct TLiteSteal {
  const char* Name;
  int States[3];  // 0 sounding, 1 released
  int Ages[3];
  // Index of the record expected to carry the new note.
  int Taken;
};

class LiteStealing : public ::testing::TestWithParam<TLiteSteal> {};

// Plants states and ages by hand instead of playing notes, so that the outcome depends on nothing
// but the scan over the three records.
TEST_P(LiteStealing, NoteTakesTheRecordTheScanChooses) {
  auto card = Make<TLite>();
  TemplateLadderOwnVoicesSet(*card, 14, 3);
  ASSERT_EQ(card->VoicePoolSize, 3);
  for (int i = 0; i < 3; ++i) {
    card->VoiceRecords[static_cast<size_t>(i)].VoiceState = GetParam().States[i];
    card->VoiceRecords[static_cast<size_t>(i)].VoiceAge = GetParam().Ages[i];
    card->VoiceRecords[static_cast<size_t>(i)].Note = 40 + i;
  }
  // Writing records by hand bypasses the count, so it is brought in line: all three are busy and
  // the note has to take an occupied one.
  card->ActiveVoiceCount = 3;
  NoteOn(*card, 70);
  // The other two must keep their old notes 40 + i, which proves that exactly one record was
  // replaced.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(card->VoiceRecords[static_cast<size_t>(i)].Note, i == GetParam().Taken ? 70 : 40 + i) << i;
  // The taken record sounds again, even where it was planted as released.
  EXPECT_EQ(card->VoiceRecords[static_cast<size_t>(GetParam().Taken)].VoiceState, 0);
}

// The scan runs from record 0 and keeps the largest age so far, a later equal age winning: 300,
// 300, 200 gives record 1. A released record is taken if it is the largest when reached, so record
// 0 with age 100 wins over the 300 still to come. Released record 2 with age 200 comes after 300
// and loses to record 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiteStealing,
    ::testing::Values(TLiteSteal{"LargestAge", {0, 0, 0}, {100, 300, 200}, 1},
                      TLiteSteal{"LargestAgeTieGoesLater", {0, 0, 0}, {300, 300, 200}, 1},
                      TLiteSteal{"ReleasedWhenLargestAtItsScan", {1, 0, 0}, {100, 300, 200}, 0},
                      TLiteSteal{"ReleasedButNeverLargest", {0, 0, 1}, {100, 300, 200}, 1}),
    [](const auto& p) { return std::string(p.param.Name); });

struct TZevSteal {
  const char* Name;
  int States[3];  // 2 free
  // Planted into LongestVoice; it may point at a free record, which makes the card fall back on
  // another choice.
  int Longest;
  int Taken;
};

class ZevStealing : public ::testing::TestWithParam<TZevSteal> {};

// With Voices at 3 the card counts as full at two notes. A further note then frees one record
// before it starts, so the count ends at 2 again.
TEST_P(ZevStealing, FullCardFreesOneRecordFirst) {
  auto card = Make<TZev>();
  TemplateLadderOwnVoicesSet(*card, 13, 3);
  int active = 0;
  for (int i = 0; i < 3; ++i) {
    card->VoiceRecords[static_cast<size_t>(i)].VoiceState = GetParam().States[i];
    card->VoiceRecords[static_cast<size_t>(i)].Note = 40 + i;
    // Adds 1 for a record that is not free, so the planted count agrees with the planted states.
    active += GetParam().States[i] != 2;
  }
  card->ActiveVoiceCount = active;
  card->LongestVoice = GetParam().Longest;
  NoteOn(*card, 70);
  EXPECT_EQ(card->VoiceRecords[static_cast<size_t>(GetParam().Taken)].Note, 70);
  EXPECT_EQ(card->ActiveVoiceCount, 2);  // Voices 3: at most two notes at once
}

// On a full card the longest voice goes first, released or sounding. If that index is a free
// record (2 here), the first released record goes, and failing that record 0. With one active note
// nothing is freed, and the first free record, 1, is used.
INSTANTIATE_TEST_SUITE_P(Cases, ZevStealing,
                         ::testing::Values(TZevSteal{"LongestReleased", {0, 1, 2}, 1, 1},
                                           TZevSteal{"LongestSounding", {0, 0, 2}, 1, 1},
                                           TZevSteal{"FirstReleased", {1, 0, 2}, 2, 0},
                                           TZevSteal{"RecordZero", {0, 0, 2}, 2, 0},
                                           TZevSteal{"NotFullTakesAFreeRecord", {0, 2, 2}, 0, 1}),
                         [](const auto& p) { return std::string(p.param.Name); });

// ---- records in use -------------------------------------------------------------------------

TEST(OwnVoiceCards, VoiceOverrideStaysWithinTheRecords) {
  auto lite = Make<TLite>();
  auto zev = Make<TZev>();
  // The override is global, so it is in force just for the two writes and is then put back to -1
  // for the tests that follow. At 32 it asks for more than either card has.
  gVoiceOverride = 32;
  TemplateLadderOwnVoicesSet(*lite, 14, 12);
  TemplateLadderOwnVoicesSet(*zev, 13, 14);
  gVoiceOverride = -1;
  EXPECT_EQ(lite->VoicePoolSize, 12);
  EXPECT_EQ(zev->VoicePoolSize, 14);
  // Forty notes overrun both pools, so both cards have to reuse records many times.
  for (int k = 0; k < 40; ++k) {
    NoteOn(*lite, 30 + k);
    NoteOn(*zev, 30 + k);
  }
  for (TDSPPLuginX* c : {static_cast<TDSPPLuginX*>(lite.get()), static_cast<TDSPPLuginX*>(zev.get())})
    for (double x : Render(*c, 5)) ASSERT_TRUE(std::isfinite(x));
  EXPECT_LE(lite->ActiveVoiceCount, 12);
  // One below the pool of 14, because this card keeps one record fewer sounding than its Voices
  // setting.
  EXPECT_LE(zev->ActiveVoiceCount, 13);
}

// One voice is the exception to the rule of one note fewer than Voices, which would leave none.
// The second key has to replace the first in record 0 and still be heard.
TEST(OwnVoiceCards, OneVoiceCardPlaysEachNewNote) {
  auto card = Make<TZev>();
  TemplateLadderOwnVoicesSet(*card, 13, 1);
  for (int key : {60, 67}) {
    NoteOn(*card, key);
    EXPECT_EQ(card->VoiceRecords[0].Note, key);
    EXPECT_EQ(card->ActiveVoiceCount, 1);
    EXPECT_GT(monotest::Rms(Render(*card, 40)), 0.01) << key;
  }
}

TEST(OwnVoiceCards, NewCardSoundsAtPitch) {
  auto zev = Make<TZev>();
  auto lite = Make<TLite>();
  for (TDSPPLuginX* c : {static_cast<TDSPPLuginX*>(zev.get()), static_cast<TDSPPLuginX*>(lite.get())}) {
    monotest::Note(*c, 69);
    const std::vector<double> s = Render(*c, 300);
    // 0.9 Hz at 440 Hz is about 3.5 cents.
    EXPECT_NEAR(monotest::ZeroCrossingHz(s, 44100), 440.0, 0.9) << c->GetDisplayName();
  }
}

// At their defaults: a held note at a sane level, louder with velocity (the
// fourteen-record card had none), a chord at full velocity below full scale.
TEST(OwnVoiceCards, DefaultsSoundAtSaneLevels) {
  for (const char* unit : {"InstrLiteSynth1Osc", "INSTRZEviva2"}) ownvoice::ExpectSaneLevels(unit);
}

TEST(OwnVoiceCards, StayAwakeWhileARecordIsBusy) {
  auto lite = Make<TLite>();
  auto zev = Make<TZev>();
  TemplateLadderOwnVoicesSet(*lite, 10, 0);  // silent notes still hold their records
  TemplateLadderOwnVoicesSet(*zev, 10, 0);
  // Shows that an idle card may sleep, so the refusal further down can only come from the note.
  EXPECT_TRUE(lite->MaySleep());
  EXPECT_TRUE(zev->MaySleep());
  NoteOn(*lite, 60);
  NoteOn(*zev, 60);
  Render(*lite, 2);
  Render(*zev, 2);
  EXPECT_FALSE(lite->MaySleep());
  EXPECT_FALSE(zev->MaySleep());
  {
    // The lock is confined to this block and is released before MaySleep is asked. No block is
    // rendered after the kill, so the records have to be free at once.
    TAudioLockGuard lock;
    lite->KillAllVoices();
    zev->KillAllVoices();
  }
  EXPECT_TRUE(lite->MaySleep());
  EXPECT_TRUE(zev->MaySleep());
}

// The fields go to parameters 68 to 72 in this order.
struct TCompression {
  int Amount, Repeat, Multiply, Function, Threshold;
};

class Compression : public ::testing::TestWithParam<TCompression> {};

TEST_P(Compression, ExtremesStayFinite) {
  auto card = Make<TZev>();
  const TCompression& c = GetParam();
  TemplateLadderOwnVoicesSet(*card, 10, 1000);
  for (int g = 0; g < 3; ++g) {
    TemplateLadderOwnVoicesSet(*card, 19 + g, 200);
    TemplateLadderOwnVoicesSet(*card, 40 + g, 1);
    TemplateLadderOwnVoicesSet(*card, 49 + g, 1);
  }
  TemplateLadderOwnVoicesSet(*card, 68, c.Amount);
  TemplateLadderOwnVoicesSet(*card, 69, c.Repeat);
  TemplateLadderOwnVoicesSet(*card, 70, c.Multiply);
  TemplateLadderOwnVoicesSet(*card, 71, c.Function);
  TemplateLadderOwnVoicesSet(*card, 72, c.Threshold);
  TemplateLadderOwnVoicesSet(*card, 58, 1);
  TemplateLadderOwnVoicesSet(*card, 63, 1);
  for (int key : {30, 60, 90}) NoteOn(*card, key);
  double peak = 0;
  for (double x : Render(*card, 100)) {
    // Has to come before the maximum: std::max(peak, NaN) returns peak, so a NaN would vanish from
    // the result.
    ASSERT_TRUE(std::isfinite(x));
    peak = std::max(peak, std::fabs(x));
  }
  // Silence is finite too; this shows that sound really came through the stage.
  EXPECT_GT(peak, 0.0);
}

// The first four cases hold the large numbers and step Function from 0 to 3. The last two take the
// small ends: Amount and Multiply at 1, then a single Repeat with Threshold at 1.
INSTANTIATE_TEST_SUITE_P(Extremes, Compression,
                         ::testing::Values(TCompression{127, 12, 64, 0, 1000}, TCompression{127, 12, 64, 1, 1000},
                                           TCompression{127, 12, 64, 2, 1000}, TCompression{127, 12, 64, 3, 1000},
                                           TCompression{1, 12, 1, 1, 1000}, TCompression{127, 1, 1, 2, 1}));

// A type written on the audio thread is merely noted. The filters keep type 0 until the posted
// work is delivered, which here stands for the GUI thread's turn.
TEST(OwnVoiceCards, OutputFilterTypeFromTheAudioThreadIsBuiltOnTheGuiThread) {
  auto zev = Make<TZev>();
  auto lite = Make<TLite>();
  {
    // Both guards end with this block, because building the filters on delivery may allocate.
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();  // an allocation here aborts the checking build
    zev->SetParamValue(64, 5);
    lite->SetParamValue(26, 6);
  }
  EXPECT_EQ(zev->FilterBL.FilterType, 0);
  EXPECT_EQ(lite->VoiceRecords[0].Filter1.FilterType, 0);
  DeliverPostsToGui();
  EXPECT_EQ(zev->FilterBL.FilterType, 5);
  EXPECT_EQ(zev->FilterBR.FilterType, 5);
  // Record 11 is the last one a pool of 12 can use, so the new type has to reach beyond the first
  // records.
  EXPECT_EQ(lite->VoiceRecords[11].Filter1.FilterType, 6);
}

// Saves, loads into a fresh card and saves again; the two streams must match byte for byte.
template <class T>
void RoundTrip() {
  auto card = Make<T>();
  card->SetProgramName(0, "stored");  // an unnamed program stores no values
  // Cycles through 0.30 to 0.70 in steps of 0.05, index 10 getting 0.35, so neighbours differ and
  // a shifted or swapped value shows.
  for (int32_t i = 10; i < card->ParamCount(); ++i) card->SetParamNormalized(i, 0.3 + 0.05 * (i % 9));
  TMemoryStream first, second;
  card->SaveProgram(first, true);
  auto reader = Make<T>();
  // Saving leaves the position at the end of the stream, and loading reads from the current
  // position.
  first.SetPosition(0);
  reader->LoadProgram(first, true);
  reader->SaveProgram(second, true);
  EXPECT_EQ(first.Bytes(), second.Bytes()) << card->GetDisplayName();
  // Two saves that both dropped the values would still be equal; a parameter near the end shows
  // that they were really carried over.
  EXPECT_EQ(reader->GetParamInt(card->ParamCount() - 2), card->GetParamInt(card->ParamCount() - 2));
}

TEST(OwnVoiceCards, ProgramsSaveAsTheyLoad) {
  RoundTrip<TLite>();
  RoundTrip<TZev>();
}

}  // namespace
