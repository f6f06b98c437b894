// The universal card plays: pitch, FM sidebands, audibility, silence,
// the voice-effect chain, the control update's levels and pan, and rate
// changes while it plays, on an audio thread of its own while the GUI thread
// switches the rate or redraws the drawn envelopes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "base/RealTime.h"
#include "cards/support/XSPCardRig.h"
#include "cards/universal/UniversalSynth.h"

namespace {

using xsptest::TRig;

constexpr const char* kUnit = "PAMSynth2";
// Oscillator n's (1..8) parameter of local index l.
constexpr int32_t OscIndex(int32_t n, int32_t local) { return local + 759 * (n - 1); }
constexpr int32_t kEnabled = 176, kTune = 177, kOut = 357, kPattStart = 185, kPattEnd = 186, kPattTime = 187;
constexpr int32_t kFMEnabled = 6265, kFMFunction = 6270, kFM2To1 = 6286;

TPAMSynth2& Card(TRig& r) { return static_cast<TPAMSynth2&>(*r.Made); }

void Apply(TRig& r, int32_t index, double value) {
  TAudioLockGuard lock;
  r.Made->SetParamValue(index, value);
}

// The magnitude of frequency hz in s (one DFT bin, Hann window).
double Magnitude(const std::vector<double>& s, double hz, double rate) {
  std::complex<double> acc;
  const double n = static_cast<double>(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
    acc += w * s[i] * std::polar(1.0, -2 * std::numbers::pi * hz * i / rate);
  }
  return std::abs(acc) / n;
}

// The strongest frequency within lo..hi (steps of 0.1 %).
double PeakHz(const std::vector<double>& s, double lo, double hi, double rate) {
  double best = 0, at = lo;
  for (double f = lo; f <= hi; f *= 1.001)
    if (const double m = Magnitude(s, f, rate); m > best) {
      best = m;
      at = f;
    }
  return at;
}

std::vector<double> Held(TRig& r, int key, int velocity, double seconds) {
  r.Note(key, velocity);
  std::vector<double> l;
  r.Render(static_cast<size_t>(seconds * r.Context.SampleRate), l);
  return l;
}

double Peak(const std::vector<double>& s) {
  double p = 0;
  for (double x : s) p = std::max(p, std::fabs(x));
  return p;
}

TEST(UniversalPlay, AFreshCardPlaysKey69At440HzAtEveryRate) {
  for (int32_t rate : {44100, 48000, 96000}) {
    TRig r(kUnit, rate);
    const double hz = r.HeldHz(69);
    EXPECT_NEAR(1200.0 * std::log2(hz / 440.0), 0.0, 1.0) << rate;
  }
}

TEST(UniversalPlay, FM2To1PutsSidebandsAtCarrierPlusAndMinusModulator) {
  for (int32_t rate : {44100, 48000, 96000}) {
    TRig r(kUnit, rate);
    // Oscillator 2 seven semitones up, not heard, modulating oscillator 1
    // ("Signed": the modulator itself; "Abs" would double its frequency).
    Apply(r, OscIndex(2, kEnabled), 1);
    Apply(r, OscIndex(2, kTune), 7);
    Apply(r, OscIndex(2, kOut), 0);
    Apply(r, kFMEnabled, 1);
    Apply(r, kFMFunction, 1);
    Apply(r, kFM2To1, 1000);
    const std::vector<double> l = Held(r, 69, 127, 0.35);
    const std::vector<double> tail(l.begin() + static_cast<long>(0.05 * rate), l.end());
    const double carrier = 440.0, modulator = 440.0 * std::pow(2.0, 7.0 / 12.0);
    for (double side : {carrier + modulator, carrier - modulator < 0 ? modulator - carrier : carrier - modulator}) {
      const double hz = PeakHz(tail, side * 0.97, side * 1.03, rate);
      EXPECT_NEAR(hz / side, 1.0, 0.01) << rate << " " << side;
      EXPECT_GT(Magnitude(tail, hz, rate), 0.005 * Magnitude(tail, carrier, rate)) << rate << " " << side;
    }
  }
}

TEST(UniversalPlay, AFreshCardIsAudibleAcrossVelocitiesAndKeys) {
  for (int velocity : {1, 64, 127})
    for (int key : {24, 60, 108}) {
      TRig r(kUnit);
      const std::vector<double> l = Held(r, key, velocity, 0.15);
      EXPECT_GT(monotest::Rms(l, l.size() / 3), 1e-3) << "velocity " << velocity << " key " << key;
    }
}

TEST(UniversalPlay, AllOscillatorsOffGiveASilentNoteThatStillFreesItsVoice) {
  TRig r(kUnit);
  Apply(r, OscIndex(1, kEnabled), 0);
  EXPECT_EQ(Card(r).OscSettings[0].OscCount, 0);
  std::vector<double> l = Held(r, 60, 127, 0.2);
  EXPECT_EQ(Card(r).ActiveVoices, 1);
  r.Note(60, 0);
  r.Render(static_cast<size_t>(3 * r.Context.SampleRate), l);
  EXPECT_EQ(Peak(l), 0.0);
  EXPECT_EQ(Card(r).ActiveVoices, 0);
  for (const auto& v : Card(r).Voices) EXPECT_EQ(v->State, kVoiceFree);
}

// ---- voice-effect chain ----

TEST(UniversalPlay, TheChainIsEmptyWithEveryEffectOffAndPassesTheBlock) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  EXPECT_FALSE(c.ChainActive);
  for (int32_t p : c.ChainPlaces) EXPECT_EQ(p, -1);
  auto& v = static_cast<TDSPPAMVoice3&>(*c.Voices[0]);
  std::vector<double> l{0.5, -0.25, 0.125}, rr{-0.5, 0.25, 1.0};
  const std::vector<double> l0 = l, r0 = rr;
  c.RunVoiceEffects(v, l.data(), rr.data(), 3);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(rr, r0);
}

TEST(UniversalPlay, DistortionTypesKeepTheSignalWhereTheyShould) {
  for (double x : {-0.9, -0.3, 0.0, 0.2, 0.7}) {
    // Type 0 at gain 1, fully wet: unchanged.
    EXPECT_DOUBLE_EQ(universal::DistortSample(0, x, 1.0, 1.0, 5.0), x);
    // Fully dry: every type leaves it.
    for (int32_t type = 0; type <= 4; ++type) EXPECT_DOUBLE_EQ(universal::DistortSample(type, x, 0.7, 0.0, 2.0), x) << type;
  }
  // Type 4 with no gain quantises to steps of 0.000001.
  EXPECT_NEAR(universal::DistortSample(4, 0.0000034, 0.0, 1.0, 1.0), 0.000003, 1e-15);
  EXPECT_NEAR(universal::DistortSample(4, 0.0000036, 0.0, 1.0, 1.0), 0.000004, 1e-15);
}

TEST(UniversalPlay, OrderValuesPlaceTheFFTFilterBeforeTheDistortion) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  Apply(r, 151, 1);  // "Dist mode"
  Apply(r, 85, 1);   // "FFT Filter Enabled"
  Apply(r, 163, 2);  // "Dist Order"
  Apply(r, 164, 0);  // "FFT Order"
  EXPECT_TRUE(c.ChainActive);
  EXPECT_EQ(c.ChainPlaces[0], universal::kFxFFT);
  EXPECT_EQ(c.ChainPlaces[2], universal::kFxDist);
  EXPECT_EQ(std::count(c.ChainPlaces.begin(), c.ChainPlaces.end(), -1), 3);
}

TEST(UniversalPlay, TheRightShifterScalesTheCoarseModulationByTwelve) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  Apply(r, 126, 1);  // "PitchShift Mode" 1: coarse scale 1
  Apply(r, 125, 1);  // "PitchShift Chn Mode" 1: the right side takes the left settings
  ASSERT_TRUE(c.ChainActive);
  auto& v = static_cast<TDSPPAMVoice3&>(*c.Voices[0]);
  c.M[127] = 0.25;  // coarse modulation
  std::vector<double> l(8, 0.0), rr(8, 0.0);
  {
    TAudioLockGuard lock;
    c.RunVoiceEffects(v, l.data(), rr.data(), 8);
  }
  EXPECT_DOUBLE_EQ(v.Shifters[0]->Shift, 0.25);
  EXPECT_DOUBLE_EQ(v.Shifters[1]->Shift, 3.0);
}

// ---- control update ----

TEST(UniversalPlay, IdleSlotsPassOrAddNothingAndAPanAboveOneGoesRight) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  // Pan 127 plus the card's pan tracking by key: above 1.
  Apply(r, OscIndex(1, 175), 127);
  Apply(r, 6251, 3);     // "Pan Track Src": Key
  Apply(r, 6252, 1000);  // "Pan Track Amt": gain 1
  Held(r, 60, 127, 0.02);
  const auto* v = [&]() -> TDSPPAMVoice3* {
    for (auto& p : c.Voices)
      if (p->State != kVoiceFree) return static_cast<TDSPPAMVoice3*>(p.get());
    return nullptr;
  }();
  ASSERT_NE(v, nullptr);
  const TDSPPAMOsc& o = *v->Osc[0];
  for (int32_t s : {0, 7, 9, 10, 14}) EXPECT_EQ(o.EnvLevel(s), 1.0) << s;
  for (int32_t s : {1, 2, 3, 8, 15, 18, 19, 22}) EXPECT_EQ(o.EnvLevel(s), 0.0) << s;
  EXPECT_EQ(v->OscGainL[0], 0.0);
  // Velocity 127 (held in single precision).
  EXPECT_NEAR(v->OscGainR[0], c.OscPlay[0].Out * 2.0 * universal::kFullVelocityTrim, 1e-8);
}

TEST(UniversalPlay, APitchAttackLongerThanTheNoteNeverReachesItsEnd) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  Apply(r, OscIndex(1, kPattStart), -12);
  Apply(r, OscIndex(1, kPattEnd), 0);
  Apply(r, OscIndex(1, kPattTime), 2000);
  ASSERT_GT(c.OscPlay[0].AttackSamples, 0.3 * r.Context.SampleRate);
  Held(r, 69, 127, 0.1);
  for (auto& p : c.Voices)
    if (p->State != kVoiceFree) {
      const double note = static_cast<TDSPPAMVoice3&>(*p).Osc[0]->Note;
      EXPECT_LT(note, 69.0 - 0.5);
      EXPECT_GT(note, 69.0 - 12.0);
    }
}

TEST(UniversalPlay, TwoReleasedVoicesRunTheirPitchReleaseAtOneRate) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  Apply(r, OscIndex(3, kEnabled), 1);
  for (int32_t n : {1, 3}) {
    Apply(r, OscIndex(n, 188), -12);   // "PREL END"
    Apply(r, OscIndex(n, 189), 1500);  // "PREL TIME"
  }
  ASSERT_EQ(c.OscSettings[0].OscCount, 3);
  Held(r, 60, 127, 0.05);
  Held(r, 67, 127, 0.05);
  r.Note(60, 0);
  r.Note(67, 0);
  std::vector<double> l;
  r.Render(static_cast<size_t>(0.1 * r.Context.SampleRate), l);
  std::vector<double> drop;
  for (auto& p : c.Voices)
    if (p->State == kVoiceReleasing) {
      const auto& v = static_cast<TDSPPAMVoice3&>(*p);
      drop.push_back(v.Osc[0]->Note - p->Note);
      EXPECT_NEAR(v.Osc[2]->Note - p->Note, drop.back(), 1e-9);
    }
  ASSERT_EQ(drop.size(), 2u);
  EXPECT_LT(drop[0], -0.1);
  EXPECT_NEAR(drop[0], drop[1], 1e-9);
}

// ---- drawn envelopes across voices ----

// The sounding voice of a key.
TDSPPAMVoice3* VoiceOf(TPAMSynth2& c, int key) {
  for (auto& p : c.Voices)
    if (p->State == kVoiceSounding && p->Note == key) return static_cast<TDSPPAMVoice3*>(p.get());
  return nullptr;
}

// The "Power" switch of envelope slot 0..2 of oscillator n.
constexpr int32_t SlotPower(int32_t n, int32_t slot) { return OscIndex(n, 738 + 17 * slot); }

// Slot slot of oscillator n powered, with a drawn envelope of the current program.
void Drawn(TRig& r, int32_t n, int32_t slot) {
  Apply(r, SlotPower(n, slot), 1);
  TPAMSynth2& c = Card(r);
  ASSERT_NE(c.GetOrCreateOscEnvelope(c.GetCurrentProgram(), n - 1, slot), nullptr);
  c.BindOscEnvelope(n - 1, slot);
}

// Key 60 held for some seconds on a drawn amplitude envelope; its voice.
TDSPPAMVoice3* HeldOnDrawn(TRig& r, double seconds) {
  Drawn(r, 1, 0);
  Held(r, 60, 127, seconds);
  TDSPPAMVoice3* v = VoiceOf(Card(r), 60);
  EXPECT_TRUE(v && v->Osc[0]->Players[0].Position > 0.0f);
  return v;
}

TEST(UniversalPlay, ADrawnAmplitudeEnvelopeFlatAtZeroSilencesTheNextNote) {
  TRig r(kUnit);
  EXPECT_GT(Peak(Held(r, 60, 127, 0.2)), 0.01);
  r.Note(60, 0);
  std::vector<double> tail;
  r.Render(static_cast<size_t>(4 * r.Context.SampleRate), tail);
  Drawn(r, 1, 0);
  TPAMSynth2& c = Card(r);
  TMultiPointEnvelopeData* e = c.OscEnvelope(c.GetCurrentProgram(), 0, false, 0);
  ASSERT_NE(e, nullptr);
  for (int32_t i = 0; i < e->Count(); ++i) e->MovePoint(e->GetPoint(i), e->GetPoint(i)->X, 0.0f);
  EXPECT_LT(Peak(Held(r, 60, 127, 0.2)), 1e-6);
}

TEST(UniversalPlay, AHeldNoteKeepsItsDrawnEnvelopeWhenAnotherKeyStarts) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  TDSPPAMVoice3* first = HeldOnDrawn(r, 0.3);
  ASSERT_NE(first, nullptr);
  const float position = first->Osc[0]->Players[0].Position;
  const float level = first->Osc[0]->Players[0].Output;
  Held(r, 64, 127, 0.005);
  ASSERT_NE(VoiceOf(c, 64), nullptr);
  EXPECT_GT(first->Osc[0]->Players[0].Position, position);
  EXPECT_GE(first->Osc[0]->Players[0].Output, 0.9f * level);
  // The new key's own envelope starts from its beginning.
  EXPECT_LT(VoiceOf(c, 64)->Osc[0]->Players[0].Position, position);
}

TEST(UniversalPlay, ALegatoContinuationKeepsTheDrawnEnvelopesAndANewNoteRestartsThem) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  TDSPPAMVoice3* a = HeldOnDrawn(r, 0.2);
  ASSERT_NE(a, nullptr);
  TDSPPAMVoice3* b = nullptr;
  for (auto& p : c.Voices)
    if (p->State == kVoiceFree) b = static_cast<TDSPPAMVoice3*>(p.get());
  ASSERT_NE(b, nullptr);
  const float position = a->Osc[0]->Players[0].Position;
  // A legato take-over from the sounding voice restarts no drawn envelope.
  TVoiceNoteStart legato;
  legato.StartCase = 8;
  legato.Legato = true;
  legato.PreviousState = kVoiceFree;
  legato.SourceVoice = a;
  legato.TargetVoice = b;
  legato.Retrigger[kNoteStartEnvelopes] = 2;
  legato.Key = 62;
  legato.Velocity = 100;
  {
    TAudioLockGuard lock;
    c.StartVoice(legato);
  }
  EXPECT_EQ(a->Osc[0]->Players[0].Position, position);
  // A new note on it starts its envelope over; the other voice's goes on.
  TVoiceNoteStart fresh;
  fresh.StartCase = 2;
  fresh.PreviousState = kVoiceSounding;
  fresh.TargetVoice = b;
  fresh.Key = 64;
  fresh.Velocity = 100;
  {
    TAudioLockGuard lock;
    c.StartVoice(fresh);
  }
  EXPECT_EQ(b->Osc[0]->Players[0].Position, 0.0f);
  EXPECT_EQ(a->Osc[0]->Players[0].Position, position);
}

// A drawn envelope set to continue from "MP-EC 1" or "MP-EC 2" restarts a
// legato note from the card's "MPEc1" or "MPEc2" times the level it was at.
TEST(UniversalPlay, ALegatoRestartContinuesFromTheCardsMpeContinueLevels) {
  struct TCase {
    uint16_t Source;  // the envelope's continue source
    int32_t Param;    // the card's level for it
  };
  for (const TCase& k : {TCase{2, 8054}, TCase{3, 8055}}) {
    TRig r(kUnit);
    TPAMSynth2& c = Card(r);
    // A drawn envelope with an attack to fade in over: up, a decay point, then held.
    Drawn(r, 1, 0);
    TMultiPointEnvelopeData* e = c.OscEnvelope(c.GetCurrentProgram(), 0, false, 0);
    ASSERT_NE(e, nullptr);
    e->Clear();
    e->AddPoint(0.0f, 0.0f);
    e->AddPoint(20.0f, 1.0f);
    e->AddPoint(60.0f, 0.8f);
    e->AddPoint(5000.0f, 0.8f);
    e->ToggleDecayPoint(2);
    e->SetContinueSource(k.Source);
    ASSERT_GT(e->AttackSum(), 0);
    TDSPPAMVoice3* a = HeldOnDrawn(r, 0.2);
    ASSERT_NE(a, nullptr);
    Apply(r, k.Param, 400);
    const float level = c.MpeContinue[static_cast<size_t>(k.Param - 8054)];
    ASSERT_GT(level, 0.0f);
    TMultiPointEnvPlayer& p = a->Osc[0]->Players[0];
    const float before = p.EnvValue;
    ASSERT_GT(before, 0.0f);
    // The sounding voice takes the next note legato and hands its envelope over to itself.
    TVoiceNoteStart legato;
    legato.StartCase = 6;
    legato.Legato = true;
    legato.PreviousState = kVoiceSounding;
    legato.SourceVoice = a;
    legato.TargetVoice = a;
    legato.Retrigger[kNoteStartEnvelopes] = 2;
    legato.Key = 62;
    legato.Velocity = 100;
    {
      TAudioLockGuard lock;
      c.StartVoice(legato);
    }
    EXPECT_GT(p.FadeInLeft, 0) << k.Source;
    EXPECT_NEAR(p.StartLevel, std::min(1.0f, level * before), 1e-5f) << k.Source;
  }
}

TEST(UniversalPlay, ModulatingOscillatorTwosAmplitudeEnvelopeSpeedMovesThatEnvelopeAlone) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  Apply(r, OscIndex(2, kEnabled), 1);
  // "VMod2" row 1: velocity into "Osc2AmpEnv-Spd" (1499).
  int32_t target = -1;
  for (size_t k = 0; k < c.VMod2.size(); ++k)
    if (c.VMod2[k].Index == 1499) target = static_cast<int32_t>(k);
  ASSERT_GT(target, 0);
  Apply(r, 6583, 1);
  Apply(r, 6584, 2);
  Apply(r, 6628, 1000);
  Apply(r, 6672, target);
  for (int32_t n : {1, 2})
    for (int32_t slot : {0, 1}) Drawn(r, n, slot);
  Held(r, 60, 127, 0.05);
  TDSPPAMVoice3* v = VoiceOf(c, 60);
  ASSERT_NE(v, nullptr);
  const double moved = v->Osc[1]->Players[0].TimeMod;
  EXPECT_NEAR(moved - v->Osc[1]->Players[1].TimeMod, 1.0, 1e-6);
  EXPECT_EQ(v->Osc[0]->Players[0].TimeMod, v->Osc[1]->Players[1].TimeMod);
  EXPECT_EQ(v->Osc[0]->Players[1].TimeMod, v->Osc[1]->Players[1].TimeMod);
}

TEST(UniversalPlay, VoicesAddedLaterPlayTheSameDrawnEnvelopes) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  TMultiPointEnvelopeData* drawn = c.GetOrCreateOscEnvelope(c.GetCurrentProgram(), 0, 0);
  ASSERT_NE(drawn, nullptr);
  c.BindOscEnvelope(0, 0);
  c.SetPolyphony(20);
  ASSERT_GE(c.Voices.size(), 20u);
  for (auto& p : c.Voices) {
    const auto& v = static_cast<TDSPPAMVoice3&>(*p);
    EXPECT_EQ(v.Osc[0]->Envelopes[0], drawn);
    // An empty slot (oscillator 2's slot 5) holds nothing.
    EXPECT_EQ(v.Osc[1]->Envelopes[5], nullptr);
  }
}

// ---- robustness ----

TEST(UniversalPlay, ARateSwitchWhileFMPlaysKeepsTheRoutingAndThePitch) {
  TRig r(kUnit, 96000);
  Apply(r, OscIndex(2, kEnabled), 1);
  Apply(r, OscIndex(2, kOut), 0);
  Apply(r, kFMEnabled, 1);
  Apply(r, kFM2To1, 600);
  std::vector<double> l = Held(r, 69, 127, 0.1);
  EXPECT_EQ(Card(r).OscSettings[0].LastSample[1], 95);
  UpdateRateContext(r.Context, 44100, 44);
  r.Made->SetRateContext(&r.Context);
  EXPECT_EQ(Card(r).OscSettings[0].LastSample[1], 43);
  EXPECT_TRUE(Card(r).OscSettings[0].FMActive);
  l.clear();
  r.Render(static_cast<size_t>(0.3 * 44100), l);
  for (double x : l) ASSERT_TRUE(std::isfinite(x));
  EXPECT_GT(Peak(l), 0.01);
}

// The GUI thread's side while an audio thread plays: draws, frees and
// clears the oscillators' and the layer's drawn envelopes and maps, and
// delivers what the audio thread posts, until done.
void RedrawWhilePlaying(TPAMSynth2& c, const std::atomic<bool>& done) {
  const int32_t p = c.GetCurrentProgram();
  for (int round = 0; !done; ++round) {
    const int32_t o = round % TPAMSynth2::kOscCount, id = round % TSynthCardXSPSynth::kDrawnEnvelopes;
    for (int32_t s : {0, 1, 7, 20}) {
      TMultiPointEnvelopeData* e = c.OscEnvelope(p, o, true, s);
      TAudioLockGuard lock;  // points change under the lock, as the editor changes them
      e->Clear();
      e->AddPoint(0, 0.1f);
      e->AddPoint(100, 0.9f);
      e->AddPoint(300, 0.3f);
    }
    c.OscMap(p, o, true, round % 4);
    if (TMultiPointEnvelopeData* e = c.XspEnvelope(id, true)) {
      TAudioLockGuard lock;
      e->SetAllLevels(0.5f);
    }
    c.XspMap(round % xsp::kMaps, true);
    DeliverPostsToGui();
    std::this_thread::yield();
    if (round % 5 == 0) {
      c.ClearProgramData(p);
      continue;
    }
    for (int32_t s : {0, 1, 7, 20}) c.FreeOscEnvelope(p, o, s);
    c.FreeOscMap(p, o, round % 4);
    c.FreeXspEnvelope(id);
    c.FreeXspMap(round % xsp::kMaps);
  }
  DeliverPostsToGui();
}

// The card's output block is finite (read under the lock).
bool FiniteBlock(TDSPPLuginX& card) {
  const double* b = card.AudioOutputs[0]->OutputSum->OutputBlock();
  for (int32_t f = 0; f < 2 * card.BlockFrames(); ++f)
    if (!std::isfinite(b[f])) return false;
  return true;
}

TEST(UniversalPlay, ARateSwitchFromTheGuiThreadWhileFMPlaysOnTheAudioThread) {
  TRig r(kUnit, 96000);
  Apply(r, OscIndex(2, kEnabled), 1);
  Apply(r, kFMEnabled, 1);
  Apply(r, kFM2To1, 600);
  for (int key : {57, 69}) r.Note(key, 127);
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  bool finite = true;
  std::thread audio([&] {
    while (!done) {
      {
        TAudioLockGuard lock;
        r.Made->Process();
        finite = finite && FiniteBlock(*r.Made);
      }
      ++blocks;
      std::this_thread::yield();
    }
  });
  // As the rack changes its rate: the record and every card under the lock.
  for (int32_t rate : {44100, 96000, 48000, 44100}) {
    const int target = blocks + 20;
    while (blocks < target) std::this_thread::yield();
    TAudioLockGuard lock;
    UpdateRateContext(r.Context, rate, rate / 1000);
    r.Made->SetRateContext(&r.Context);
  }
  const int target = blocks + 50;
  while (blocks < target) std::this_thread::yield();
  done = true;
  audio.join();
  DeliverPostsToGui();
  EXPECT_TRUE(finite);
  EXPECT_EQ(Card(r).OscSettings[0].LastSample[1], 43);
  EXPECT_TRUE(Card(r).OscSettings[0].FMActive);
}

TEST(UniversalPlay, RandomAutomationAtTwelveVoicesStaysFiniteWhileTheGuiThreadRedrawsEnvelopes) {
  TRig r(kUnit);
  TPAMSynth2& c = Card(r);
  for (int key = 48; key < 60; ++key) r.Note(key, 100);
  std::atomic<bool> done{false};
  int failedStep = -1;
  // 10 s in 1000 steps of 10 ms on the audio thread, each moving 10 random parameters.
  std::thread audio([&] {
    std::mt19937 random(78);
    const int32_t n = c.ParamCount();
    for (int step = 0; step < 1000 && failedStep < 0; ++step) {
      for (int k = 0; k < 10; ++k) {
        const int32_t i = 10 + static_cast<int32_t>(random() % static_cast<uint32_t>(n - 10));
        const TParamDescriptor& d = c.Descriptor(i);
        if (!(d.MaxValue > d.MinValue) || i == 14) continue;
        const double x = d.MinValue + (d.MaxValue - d.MinValue) * std::uniform_real_distribution<double>(0, 1)(random);
        TAudioLockGuard lock;
        ZARVO_REALTIME_SCOPE();
        c.SetParamValue(i, x);
      }
      for (int b = 0; b < 10; ++b) {
        TAudioLockGuard lock;
        c.Process();
        if (!FiniteBlock(c)) failedStep = step;
      }
    }
    done = true;
  });
  RedrawWhilePlaying(c, done);
  audio.join();
  EXPECT_EQ(failedStep, -1);
}

}  // namespace
