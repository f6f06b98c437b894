// The synthesizer layer's second stage at run time: envelope shapes over
// time, maps, "VMod2" sums, pads, drawn shapes bound and freed while notes
// play, and the unchanged sound of a card whose second stage is off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cards/support/XSPCardRig.h"
#include "cards/instruments/instrXSPSynthDist1.h"
#include "cards/voices/PooledCardMaker.h"

namespace xspstage2test {
using namespace xsp;

// A one-oscillator layer card with every second-stage group placed after its own parameters.
class TStage2Card : public instrXSPSynthDist1::TInstrXSPSynthDist1 {
 public:
  static constexpr int32_t kPads = 700, kVEnv = 750, kMEnv = 1010, kMaps = 1520, kVMod2 = 1570, kCount = 1710;
  TStage2Card() {
    SetParameterCount(kCount);
    AddNamedModTarget2(10, "Gain");
    AddNamedModTarget2(kPads + 1, "X1");
  }
  void AssignParamIndices() override {
    PlaceKinds(kXY, kVoiceEnv - kXY, kPads);
    PlaceKinds(kVoiceEnv, kVoiceEnvs * kEnvEntries, kVEnv);
    PlaceKinds(kModEnv, kModEnvs * kEnvEntries, kMEnv);
    PlaceKinds(kMap, 2 * xsp::kMaps, kMaps);
    PlaceKinds(kMatrix2, kXnn - kMatrix2, kVMod2);
    TInstrXSPSynthDist1::AssignParamIndices();
  }
  static int32_t Env(int32_t n, int32_t entry) { return kVEnv + kEnvEntries * n + entry; }
};

struct TStage2Rig {
  TDSPRateContext Context;
  std::unique_ptr<TDSPPLuginX> Made;
  TStage2Card* Card = nullptr;
  explicit TStage2Rig(int32_t rate = 44100) {
    InitCardTestServices();
    UpdateRateContext(Context, rate, rate / 1000);
    Made = MakePooledCard<TStage2Card>(&Context);
    Card = static_cast<TStage2Card*>(Made.get());
  }
  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Made->SetParamValue(index, value);
  }
  void Note(int key, int velocity = 127) { monotest::Note(*Made, key, velocity); }
  void Run(int blocks) { monotest::Run(*Made, blocks); }
  // The voice playing key (its layer state), or null.
  std::pair<TDSPSynthVoice*, TXSPVoiceState*> Voice(int key) {
    for (auto& v : Card->Voices)
      if (v->State != kVoiceFree && v->Note == key)
        return {static_cast<TDSPSynthVoice*>(v.get()), dynamic_cast<TXSPVoiceState*>(v.get())};
    return {nullptr, nullptr};
  }
  double Source(int key, int32_t source) {
    auto [v, x] = Voice(key);
    return v ? Card->TrackSourceValue(*v, *x, source) : -1.0;
  }
  // Voice envelope 1 of key, one value per 1-ms block over n blocks.
  std::vector<double> EnvelopeRun(int key, int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
      Run(1);
      auto [v, x] = Voice(key);
      out.push_back(x ? TSynthCardXSPSynth::VoiceEnvelopeValue(*x, 0) : 0.0);
    }
    return out;
  }
  void EnvelopeOne(double delay, double attack, double decay, double sustain, double release) {
    Set(TStage2Card::Env(0, kEOn), 1);
    Set(TStage2Card::Env(0, kEDelay), delay);
    Set(TStage2Card::Env(0, kEAttack), attack);
    Set(TStage2Card::Env(0, kEDecay), decay);
    Set(TStage2Card::Env(0, kESustain), sustain);
    Set(TStage2Card::Env(0, kERelease), release);
  }
};

// The first block index at which the run reaches level (within 1e-9), or -1.
int FirstAt(const std::vector<double>& run, double level) {
  for (size_t i = 0; i < run.size(); ++i)
    if (std::fabs(run[i] - level) < 1e-9) return static_cast<int>(i);
  return -1;
}

TEST(XSPStage2, AVoiceEnvelopeRunsDelayAttackDecaySustainAndRelease) {
  TStage2Rig r;
  r.EnvelopeOne(10, 20, 40, 64, 30);
  r.Note(60);
  const std::vector<double> held = r.EnvelopeRun(60, 120);
  const int top = FirstAt(held, 1.0), floor = FirstAt(held, 64.0 / 127.0);
  // Silent through the delay, a straight attack to 1 at 30 ms, a straight decay to the sustain at 70 ms.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(held[static_cast<size_t>(i)], 0.0) << i;
  EXPECT_NEAR(top, 30, 2);
  EXPECT_NEAR(floor, 70, 2);
  EXPECT_NEAR(held[static_cast<size_t>(top - 10)], 0.5, 0.03);
  EXPECT_NEAR(held[static_cast<size_t>(top + 20)], 1.0 - 0.5 * (1.0 - 64.0 / 127.0), 0.03);
  EXPECT_DOUBLE_EQ(held.back(), 64.0 / 127.0);
  r.Note(60, 0);
  const std::vector<double> released = r.EnvelopeRun(60, 40);
  EXPECT_NEAR(released[14], 0.5 * 64.0 / 127.0, 0.03);
  EXPECT_NEAR(FirstAt(released, 0.0), 30, 2);
}

TEST(XSPStage2, SpeedLoopLevelAndCurveShapeTheEnvelope) {
  struct TCase {
    const char* Name;
    int32_t Entry;
    double Value;
    int Top;          // ms to the peak of the attack (-1: not asked)
    double AtTen;     // the value 10 ms into the note
  };
  // Attack 40 ms, decay 40 ms to 0, level 100 unless the case changes it.
  const TCase cases[] = {
      {"plain", kELevel, 100, 40, 0.25},
      {"speed 200 %", kESpeed, 200, 20, 0.5},
      {"key speed +1 two octaves up", kEKeySpd, 1000, 20, 0.5},
      {"level -50", kELevel, -50, 40, -0.125},
      {"decibel curve", kEDB, 1, 40, (std::pow(10.0, 2.4 * 0.25) - 1.0) / (std::pow(10.0, 2.4) - 1.0)},
  };
  for (const TCase& c : cases) {
    TStage2Rig r;
    r.EnvelopeOne(0, 40, 40, 0, 30);
    r.Set(TStage2Card::Env(0, c.Entry), c.Value);
    const int key = c.Entry == kEKeySpd ? 84 : 60;
    r.Note(key);
    const std::vector<double> run = r.EnvelopeRun(key, 200);
    const double peak = c.Value < 0 ? -0.5 : 1.0;
    EXPECT_NEAR(FirstAt(run, peak), c.Top, 2) << c.Name;
    EXPECT_NEAR(run[9], c.AtTen, 0.04) << c.Name;
    EXPECT_DOUBLE_EQ(run.back(), 0.0) << c.Name;
  }
  // Loop: a held note with sustain 0 pulses attack, decay, attack...
  TStage2Rig r;
  r.EnvelopeOne(0, 40, 40, 0, 30);
  r.Set(TStage2Card::Env(0, kELoop), 1);
  r.Note(60);
  const std::vector<double> run = r.EnvelopeRun(60, 200);
  int peaks = 0;
  for (double v : run) peaks += std::fabs(v - 1.0) < 1e-9;
  EXPECT_GE(peaks, 2);
  EXPECT_NEAR(run[119], 1.0, 0.05);  // the second peak, 80 ms after the first
}

TEST(XSPStage2, AHeldNoteKeepsItsEnvelopeWhenAnotherKeyStarts) {
  TStage2Rig r;
  r.EnvelopeOne(0, 30, 30, 100, 200);
  r.Note(60);
  r.EnvelopeRun(60, 100);
  const double held = r.EnvelopeRun(60, 1).back();
  r.Note(64);
  std::vector<double> first;
  for (int i = 0; i < 5; ++i) first.push_back(r.EnvelopeRun(60, 1).back());
  for (double v : first) EXPECT_DOUBLE_EQ(v, held);
  auto [v, x] = r.Voice(64);
  ASSERT_NE(x, nullptr);
  EXPECT_LT(TSynthCardXSPSynth::VoiceEnvelopeValue(*x, 0), 0.3);  // the new key attacks on its own
}

TEST(XSPStage2, AMapShapesItsSourceAndADrawnMapReplacesTheIdentity) {
  TStage2Rig r;
  r.Set(TStage2Card::kMaps, kTsVelocity);  // Map1 Src
  r.Note(60, 64);
  r.Run(3);
  const double velocity = 64.0 / 127.0;
  EXPECT_NEAR(r.Source(60, kTsMap1), velocity, 1e-6);
  r.Set(TStage2Card::kMaps + 1, 500);  // Map1 Amt: fader 0.5 is -30 dB
  r.Run(1);
  EXPECT_NEAR(r.Source(60, kTsMap1), velocity * std::pow(10.0, -1.5), 1e-6);
  r.Set(TStage2Card::kMaps + 1, 1000);
  TValueMap* map = r.Card->XspMap(0, true);
  ASSERT_NE(map, nullptr);
  {
    TAudioLockGuard lock;
    for (int32_t i = 0; i < map->Count; ++i) map->Values[static_cast<size_t>(i)] = static_cast<float>((i / 127.0) * (i / 127.0));
  }
  r.Run(1);
  const double at = std::round(velocity * 127.0) / 127.0;
  EXPECT_NEAR(r.Source(60, kTsMap1), at * at, 1e-6);
  r.Card->FreeXspMap(0);
  r.Run(1);
  EXPECT_NEAR(r.Source(60, kTsMap1), velocity, 1e-6);
}

// "VMod2" row 1's source, amount and target entries; the row set to half the velocity on "Gain".
constexpr int32_t kRowsOn = TStage2Card::kVMod2, kRow1Src = kRowsOn + 1, kRow1Amt = kRow1Src + kMatrix2Rows,
                  kRow1Dst = kRow1Amt + kMatrix2Rows;
void HalfVelocityOnGain(TStage2Rig& r) {
  r.Set(kRowsOn, 1);
  r.Set(kRow1Src, kTsVelocity);
  r.Set(kRow1Amt, 500);
  r.Set(kRow1Dst, 1);  // "Gain"
}

TEST(XSPStage2, VMod2SumsReachTheirTargetAndMoveAPad) {
  TStage2Rig r;
  const int32_t src1 = kRow1Src, amt1 = kRow1Amt, dst1 = kRow1Dst;
  HalfVelocityOnGain(r);
  r.Note(60, 127);
  r.Run(5);
  EXPECT_NEAR(r.Card->M[10], 0.5, 1e-6);  // the same sum on every update, not a growing one
  // A second row on pad X1; the pad at X 0.2 also follows the mod wheel.
  r.Set(src1 + 1, kTsVelocity);
  r.Set(amt1 + 1, 250);
  r.Set(dst1 + 1, 2);  // "X1"
  r.Set(TStage2Card::kPads, 1);
  r.Set(TStage2Card::kPads + 1, 200);
  r.Set(TStage2Card::kPads + 2, kTsModWheel);
  r.Run(2);
  EXPECT_NEAR(r.Source(60, kTsX1), 0.2 + 0.25, 1e-6);
  EXPECT_NEAR(r.Source(60, kTsY1), 0.5, 1e-6);
  r.Made->MidiIn(TSynthCardEventData{0xB0, 1, 127, 0});
  r.Run(2);
  EXPECT_DOUBLE_EQ(r.Source(60, kTsX1), 1.0);  // held to the pad
  r.Set(TStage2Card::kPads, 0);
  r.Run(1);
  EXPECT_DOUBLE_EQ(r.Source(60, kTsX1), 0.0);
}

// A sum whose row moves elsewhere or goes off, and an envelope switched off
// mid-note, leave zero behind at the next update.
TEST(XSPStage2, ARowMovedOrSwitchedOffAndAnEnvelopeSwitchedOffLeaveZero) {
  TStage2Rig r;
  HalfVelocityOnGain(r);
  r.EnvelopeOne(0, 1, 1, 64, 100);
  r.Note(60, 127);
  r.Run(5);
  EXPECT_NEAR(r.Card->M[10], 0.5, 1e-6);
  r.Set(kRow1Dst, 2);  // "X1"
  r.Run(1);
  EXPECT_EQ(r.Card->M[10], 0.0);
  EXPECT_NEAR(r.Card->M[TStage2Card::kPads + 1], 0.5, 1e-6);
  r.Set(kRowsOn, 0);
  r.Run(1);
  EXPECT_EQ(r.Card->M[TStage2Card::kPads + 1], 0.0);
  EXPECT_NEAR(r.EnvelopeRun(60, 1).back(), 64 / 127.0, 1e-9);
  r.Set(TStage2Card::Env(0, kEOn), 0);
  EXPECT_EQ(r.EnvelopeRun(60, 1).back(), 0.0);
  EXPECT_EQ(r.Source(60, kTsVEnv1), 0.0);
  r.Set(TStage2Card::Env(0, kEOn), 1);
  EXPECT_NEAR(r.EnvelopeRun(60, 1).back(), 64 / 127.0, 1e-9);  // on again where it stood
}

TEST(XSPStage2, ADrawnShapePlaysInMultiModeAndCanBeFreedWhileItPlays) {
  TStage2Rig r;
  r.EnvelopeOne(0, 1, 1, 127, 100);
  r.Set(TStage2Card::Env(0, kEMulti), 1);
  TMultiPointEnvelopeData* shape = r.Card->XspEnvelope(0, true);
  ASSERT_NE(shape, nullptr);
  {
    TAudioLockGuard lock;
    shape->SetAllLevels(0.25f);
  }
  for (int key : {60, 64, 67}) r.Note(key);
  EXPECT_NEAR(r.EnvelopeRun(64, 20).back(), 0.25, 1e-6);
  {
    TAudioLockGuard lock;
    shape->KeyMax = 63;  // drawn for the keys below 64 only
  }
  EXPECT_DOUBLE_EQ(r.EnvelopeRun(64, 1).back(), 0.0);
  EXPECT_NEAR(r.EnvelopeRun(60, 1).back(), 0.25, 1e-6);
  r.Card->FreeXspEnvelope(0);
  EXPECT_DOUBLE_EQ(r.EnvelopeRun(64, 2).back(), 1.0);  // the contour again
  // Drawn again, cleared with the program while the chord sounds.
  r.Card->XspEnvelope(0, true);
  r.EnvelopeRun(64, 5);
  r.Card->ClearProgramData(r.Card->GetCurrentProgram());
  EXPECT_DOUBLE_EQ(r.EnvelopeRun(64, 2).back(), 1.0);
  EXPECT_EQ(r.Card->XspEnvelope(0, false), nullptr);
}

TEST(XSPStage2, TheSoundIsUnchangedWhileTheSecondStageIsOff) {
  // The same notes on the plain card and on the card with every second-stage group placed.
  xsptest::TRig plain("instrXSPSynthDist1");
  TStage2Rig staged;
  for (int32_t i = 10; i < instrXSPSynthDist1::TInstrXSPSynthDist1::kParamCount; ++i)
    EXPECT_EQ(plain.Made->GetParamValue(i), staged.Made->GetParamValue(i)) << i;
  staged.Made->RampCount = 0;
  staged.Made->GainL = staged.Made->TargetL;
  staged.Made->GainR = staged.Made->TargetR;
  std::vector<double> a, b;
  for (int key : {48, 60, 67}) {
    plain.Note(key, 90);
    staged.Note(key, 90);
  }
  plain.Render(8820, a);
  monotest::Run(*staged.Made, static_cast<int>(a.size()) / staged.Made->BlockFrames(), &b);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a, b);
  EXPECT_GT(monotest::Rms(a), 0.01);
}

TEST(XSPStage2, AutomatingTheSecondStageOnTheAudioThreadStaysFiniteAndAllocatesNothing) {
  TStage2Rig r;
  for (int key : {48, 55, 60, 64}) r.Note(key);
  r.Run(10);
  r.Card->XspEnvelope(3, true);
  r.Card->XspMap(2, true);
  std::mt19937 random(78);
  for (int round = 0; round < 2; ++round)
    xsptest::AutomateOnAudioThread(*r.Made, TStage2Card::kPads, TStage2Card::kVMod2 + kXnn - kMatrix2, random);
  r.Card->FreeXspEnvelope(3);
  std::vector<double> out;
  monotest::Run(*r.Made, 200, &out);
  for (double s : out) ASSERT_TRUE(std::isfinite(s));
  for (double m : r.Card->M) ASSERT_TRUE(std::isfinite(m));
}

// The bytes an envelope or map saves.
template <class T>
std::vector<uint8_t> Saved(const T* object) {
  TMemoryStream s;
  if (object) object->SaveToStream(s);
  return s.Bytes();
}

TEST(XSPStage2, ANamedProgramKeepsItsShapesAndMapsThroughSaveAndLoad) {
  TStage2Rig a;
  TMultiPointEnvelopeData* shape = a.Card->XspEnvelope(17, true);
  shape->AddPoint(300.0f, 0.4f);
  TValueMap* map = a.Card->XspMap(5, true);
  map->Values[9] = 0.75f;
  a.Card->SetProgramName(0, "Lead");
  TMemoryStream first;
  a.Made->SavePluginChunk(first);

  TStage2Rig b;
  first.SetPosition(0);
  b.Made->LoadPluginChunk(first);
  EXPECT_EQ(Saved(b.Card->XspEnvelope(17, false)), Saved(shape));
  EXPECT_EQ(Saved(b.Card->XspMap(5, false)), Saved(map));
  EXPECT_EQ(b.Card->XspEnvelope(16, false), nullptr);
  TMemoryStream second;
  b.Made->SavePluginChunk(second);
  EXPECT_EQ(first.Bytes(), second.Bytes());

  // Cut inside the block: refused, and the card keeps what it had.
  std::vector<uint8_t> cut = first.Bytes();
  cut.resize(cut.size() - 40);
  TMemoryStream damaged(cut);
  EXPECT_THROW(b.Made->LoadPluginChunk(damaged), EStreamError);
  EXPECT_EQ(Saved(b.Card->XspMap(5, false)), Saved(map));

  // A program without a name keeps its shapes too (only program 0 is ever
  // named by the card); an unnamed program without any writes no block.
  ASSERT_TRUE(a.Card->GetProgramName(1).empty());
  a.Card->SetProgram(1);
  a.Card->XspEnvelope(4, true)->AddPoint(100.0f, 0.2f);
  TMemoryStream unnamed;
  a.Made->SavePluginChunk(unnamed);
  TStage2Rig c;
  unnamed.SetPosition(0);
  c.Made->LoadPluginChunk(unnamed);
  c.Card->SetProgram(1);
  EXPECT_EQ(Saved(c.Card->XspEnvelope(4, false)), Saved(a.Card->XspEnvelope(4, false)));
  c.Card->SetProgram(2);
  EXPECT_EQ(c.Card->XspEnvelope(4, false), nullptr);
  c.Card->SetProgram(0);
  EXPECT_NE(c.Card->XspEnvelope(17, false), nullptr);
  const auto blocks = [](const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 4 <= b.size(); ++i) n += std::memcmp(&b[i], "GXsP", 4) == 0;
    return n;
  };
  EXPECT_EQ(blocks(unnamed.Bytes()), 2);  // programs 0 and 1, none for the 126 others
}

// The block of the first version (two bit masks, no length) still reads; a
// later version is skipped by its length and the program keeps what it had.
TEST(XSPStage2, TheFirstBlockVersionReadsAndALaterOneIsSkipped) {
  TStage2Rig a;
  TMultiPointEnvelopeData* shape = a.Card->XspEnvelope(17, true);
  shape->AddPoint(300.0f, 0.4f);
  TValueMap* map = a.Card->XspMap(5, true);
  map->Values[9] = 0.75f;
  TMemoryStream saved;
  a.Made->SavePluginChunk(saved);
  const std::vector<uint8_t> bytes = saved.Bytes();
  size_t at = 0;
  while (at + 4 <= bytes.size() && std::memcmp(&bytes[at], "GXsP", 4) != 0) ++at;
  ASSERT_LT(at + 12, bytes.size());
  int32_t length = 0;
  std::memcpy(&length, &bytes[at + 8], 4);
  const size_t end = at + 12 + static_cast<size_t>(length);
  const auto withBlock = [&](const std::vector<uint8_t>& block) {
    std::vector<uint8_t> b(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
    return b;
  };
  TMemoryStream v1;
  v1.WriteBuffer("GXsP", 4);
  for (int32_t v : {1, 1 << 17, 1 << 5}) v1.WriteBuffer(&v, 4);
  for (const auto& record : {Saved(shape), Saved(map)}) v1.WriteBuffer(record.data(), static_cast<int64_t>(record.size()));
  TStage2Rig b;
  TMemoryStream first(withBlock(v1.Bytes()));
  b.Made->LoadPluginChunk(first);
  EXPECT_EQ(Saved(b.Card->XspEnvelope(17, false)), Saved(shape));
  EXPECT_EQ(Saved(b.Card->XspMap(5, false)), Saved(map));

  std::vector<uint8_t> later(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end));
  later[4] = 3;
  TStage2Rig c;
  TMemoryStream third(withBlock(later));
  c.Made->LoadPluginChunk(third);
  EXPECT_EQ(c.Card->XspEnvelope(17, false), nullptr);
  TMemoryStream back;
  c.Made->SavePluginChunk(back);
  TStage2Rig d;
  back.SetPosition(0);
  d.Made->LoadPluginChunk(back);  // the rest of the chunk after the skipped block read as before
}

TEST(XSPStage2, TheUniversalCardsVoicesRunTheSecondStage) {
  xsptest::TRig r("PAMSynth2");
  auto* card = dynamic_cast<TSynthCardXSPSynth*>(r.Made.get());
  ASSERT_NE(card, nullptr);
  constexpr int32_t kVEnv1 = 7224, kVMod2On = 6583, kSrc1 = 6584, kAmt1 = kSrc1 + kMatrix2Rows, kDst1 = kAmt1 + kMatrix2Rows;
  r.Set(kVEnv1 + kEOn, 1);
  r.Set(kVEnv1 + kEAttack, 0);
  r.Set(kVEnv1 + kEDecay, 0);
  r.Set(kVMod2On, 1);
  r.Set(kSrc1, kTsVEnv1);
  r.Set(kAmt1, 1000);
  r.Set(kDst1, 1);  // "Pitch"
  r.Note(60);
  std::vector<double> l;
  r.Render(441, l);
  TXSPVoiceState* x = nullptr;
  TDSPSynthVoice* v = nullptr;
  for (auto& p : card->Voices)
    if (p->State == kVoiceSounding) {
      v = static_cast<TDSPSynthVoice*>(p.get());
      x = dynamic_cast<TXSPVoiceState*>(p.get());
    }
  ASSERT_NE(x, nullptr);
  ASSERT_NE(x->Stage2, nullptr);
  EXPECT_NEAR(card->TrackSourceValue(*v, *x, kTsVEnv1), 110.0 / 127.0, 1e-9);
  EXPECT_NEAR(card->M[11], 110.0 / 127.0, 1e-9);
}

TEST(XSPStage2, SourceNamesFollowTheSecondStageNumbering) {
  TStage2Rig r;
  const int32_t src = TStage2Card::Env(0, kETrackSrc);
  EXPECT_EQ(r.Card->ParamValueText(src, kTsVEnv1 + 2), "VEnv3");
  EXPECT_EQ(r.Card->ParamValueText(src, kTsADY1 + 2), "ADY3");
  EXPECT_EQ(xsp::TrackSourceCount(), kTsCount);
  EXPECT_EQ(xsp::TrackSourceName(kTsCount), "Source 90");
}

}  // namespace xspstage2test
