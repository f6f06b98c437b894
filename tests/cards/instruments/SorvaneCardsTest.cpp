// The synthesizer layer through the numbered subtractive cards: where every
// kind and block sits, the modulation targets, the modulation sums, pitch
// and key scaling, the frequency form of the LFO pitch modulation, blocks of
// several milliseconds, bank changes from the audio thread, program
// conversions and round trips, and random parameter walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "cards/support/XSPCardRig.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "dsp/ValueNames.h"

namespace {

using namespace xsp;

// ---- layout ------------------------------------------------------------------------------------

struct TKindCase {
  const char* Unit;
  // Index is the parameter index that the kind must map to on that card. An Index of -1 says the
  // card does not place the kind.
  int32_t Kind, Index;
};

// One flat list holds the rows of all cards, and the test picks out its own by name. The shared
// rows are added once per unit and the card-specific rows after them.
std::vector<TKindCase> KindCases() {
  std::vector<TKindCase> v;
  const auto add = [&](const char* unit, std::initializer_list<std::pair<int32_t, int32_t>> rows) {
    for (const auto& [k, i] : rows) v.push_back({unit, k, i});
  };
  // Master, envelopes and the blocks shared by every card.
  for (const char* u : xsptest::kUnits)
    add(u, {{0, 10}, {1, 11}, {6, 16}, {7, 17}, {10, 20}, {15, 21}, {18, 24}, {181, -1}, {1268, -1}});
  add("Sorvane1", {{24, 31}, {26, 33}, {29, 36}, {31, 38}, {33, 40}, {44, 41}, {53, 50}, {64, 51}, {79, 66},
                   {84, 67}, {11, 83}, {19, 84}, {12, 85}, {20, 86}, {13, 87}, {21, 88}, {23, 89}, {14, 90},
                   {22, 91}, {85, 94}, {99, 108}, {34, 109}, {43, 118}, {54, 119}, {63, 128}, {80, 129},
                   {83, 132}, {109, 133}, {175, 199}, {176, 630}, {177, 631}, {178, 675}, {180, 677},
                   {100, -1}, {101, 679}, {102, 682}, {108, 688}});
  // Indices grow by a fixed step per oscillator, which helps when adding a row. Kind 24 moves by 6
  // (31, 37, 43, then 31 + 5 * 6 = 61 on Sorvane6), kind 11 by 21 (83, 104, 125, 188) and kind 176
  // by 23 (630, 653, 676, 745). Kind 100 is unmapped on Sorvane1 but placed on the other three.
  add("Sorvane2", {{24, 37}, {44, 47}, {64, 57}, {84, 73}, {11, 104}, {22, 112}, {85, 117}, {34, 132}, {80, 152},
                   {109, 156}, {176, 653}, {178, 698}, {100, 701}, {101, 704}, {102, 707}});
  add("Sorvane3", {{24, 43}, {44, 53}, {64, 63}, {84, 79}, {11, 125}, {85, 140}, {34, 155}, {80, 175}, {109, 179},
                   {176, 676}, {178, 721}, {100, 724}, {101, 728}, {102, 731}});
  add("Sorvane6", {{24, 61}, {44, 71}, {64, 81}, {84, 97}, {11, 188}, {22, 196}, {85, 209}, {34, 224}, {80, 244},
                   {109, 248}, {176, 745}, {178, 790}, {100, 793}, {101, 800}, {102, 803}});
  return v;
}

// Each kind sits where the card's layout puts it and carries the layer's
// declaration there; unmapped kinds are -1.
class KindTable : public ::testing::TestWithParam<const char*> {};

// Checks the map in both directions: kind to index, then index back to kind, and last that the
// descriptor found there bears the kind's name.
TEST_P(KindTable, KindsSitAtTheirIndices) {
  xsptest::TRig r(GetParam());
  for (const TKindCase& c : KindCases()) {
    // The std::string makes this a comparison of text. Two const char* would compare addresses.
    if (std::string(c.Unit) != GetParam()) continue;
    EXPECT_EQ(r.Card->XspParam(c.Kind), c.Index) << c.Kind;
    // An unmapped kind has no index to look up, so the reverse map and the descriptor are skipped.
    if (c.Index < 0) continue;
    EXPECT_EQ(r.Card->XspKind(c.Index), c.Kind) << c.Kind;
    EXPECT_EQ(r.Card->Descriptor(c.Index).ShortName, KindRow(c.Kind).Name) << c.Kind;
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, KindTable, ::testing::ValuesIn(xsptest::kUnits));

struct TSorvaneBlockCase {
  const char* Unit;
  // Apart from Count and Targets, these are parameter indices, mainly the first one of a block.
  // Count is the card's whole parameter count, and Targets leaves out the empty entry 0 of the
  // target list.
  int32_t Count, Seq, Chain, Marp, Seq64, Bank, VModX, OscEnv01, OscEnv23, VModBlocks, Scale, Targets;
};

class Blocks : public ::testing::TestWithParam<TSorvaneBlockCase> {};

TEST_P(Blocks, OwnAndLayerBlocksSitWhereTheLayoutSays) {
  const TSorvaneBlockCase& c = GetParam();
  xsptest::TRig r(c.Unit);
  auto& k = *r.Card;
  EXPECT_EQ(k.ParamCount(), c.Count);
  EXPECT_EQ(k.SeqParam(0), c.Seq);
  // The sequencer block is full after 138 entries: on Sorvane1, 200 + 138 = 338 is already the
  // first chain parameter. Entry 138 therefore lies elsewhere, two past EnvSpeeds().
  EXPECT_EQ(k.SeqParam(138), k.L.EnvSpeeds() + 2);
  EXPECT_EQ(k.ChainParam(0), c.Chain);
  // The chain jumps 22 places here. A straight count on Sorvane1 would give 338 + 292 = 630, which
  // the kind table gives to kind 176, so entry 292 sits at 652 instead.
  EXPECT_EQ(k.ChainParam(292), c.Chain + 314);
  // A second jump: counting on from 652 would reach 675 on Sorvane1, the place of kind 178.
  EXPECT_EQ(k.ChainParam(315), k.XspParam(kSoftPedal) + 1);
  EXPECT_EQ(k.KindParam(0), c.Marp);
  // No gap in this block: 739 + 487 = 1226 on Sorvane1, and the same sum holds for the other three
  // cards.
  EXPECT_EQ(k.KindParam(487), c.Seq64);
  EXPECT_EQ(k.BankParam(1), c.Bank);
  EXPECT_EQ(k.VModXParam(1), c.VModX);
  EXPECT_EQ(k.OscEnvParam(0), c.OscEnv01);
  // The oscillator envelope parameters come in two separate pairs. On Sorvane1 entries 0 and 1
  // take 689 and 690, the VModX parameters start at 691, and entry 2 follows only at 722.
  EXPECT_EQ(k.OscEnvParam(2), c.OscEnv23);
  EXPECT_EQ(k.VModParam(1, 0), c.VModBlocks);
  EXPECT_EQ(k.ScaleParam(1), c.Scale);
  EXPECT_EQ(static_cast<int32_t>(k.VMod.size()) - 1, c.Targets);
  // Every parameter a block places is declared; the undeclared rest is none.
  EXPECT_EQ(k.Descriptor(c.Bank).ShortName, "Osc1WaveBank");
  EXPECT_EQ(k.Descriptor(c.VModBlocks).ShortName, "Osc1EnvDelay");
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Blocks,
    ::testing::Values(TSorvaneBlockCase{"Sorvane1", 1595, 200, 338, 739, 1226, 678, 691, 689, 722, 724, 92, 78},
                      TSorvaneBlockCase{"Sorvane2", 2004, 223, 361, 779, 1266, 702, 716, 714, 747, 749, 113, 83},
                      TSorvaneBlockCase{"Sorvane3", 2412, 246, 384, 818, 1305, 725, 740, 738, 771, 773, 134, 87},
                      TSorvaneBlockCase{"Sorvane6", 2899, 315, 453, 936, 1423, 794, 812, 810, 844, 846, 197, 99}));

// Turns a target's name into the parameter index it modulates, which is not its position in VMod.
// A missing name gives -2, so it can't be confused with the -1 of an unmapped kind.
int32_t TargetIndex(const TSynthCardXSPSynth& card, const std::string& name) {
  for (const auto& t : card.VMod)
    if (t.Name == name) return t.Index;
  return -2;
}

TEST(SorvaneTargets, NamesPointAtTheirParameters) {
  struct TRow {
    const char* Unit;
    const char* Name;
    int32_t Index;
  };
  // Names are compared character for character, so "F1t1-B" really is expected with a digit one in
  // second place. The last row expects -2: the one-oscillator card has no "XFade" target, while on
  // Sorvane6 it points at 793, the index of kind 100.
  static const TRow kRows[] = {
      {"Sorvane2", "Osc2Pitch", 32}, {"Sorvane2", "Flt1-C", 39},       {"Sorvane2", "Seq2Gate", 297},
      {"Sorvane1", "Tune", 11},      {"Sorvane1", "Osc1Scale", 92},    {"Sorvane1", "F1t1-B", 35},
      {"Sorvane1", "RFlt1-C", 110},  {"Sorvane1", "RFlt2-LFO3", 127},  {"Sorvane1", "ShapeA", 64},
      {"Sorvane1", "RShapeA", 129},  {"Sorvane1", "LFO3-Amp", 61},     {"Sorvane1", "Env1ScaleTo", 90},
      {"Sorvane1", "Env2Delay", 89}, {"Sorvane1", "Env1Speed", 630},   {"Sorvane1", "Env2Release", 24},
      {"Sorvane1", "Seq1StepLevel", 219}, {"Sorvane6", "XFade", 793},  {"Sorvane6", "Osc6Amt", 30},
      {"Sorvane3", "Osc3Pan", 30},   {"Sorvane1", "XFade", -2}};
  for (const TRow& row : kRows) {
    xsptest::TRig r(row.Unit);
    EXPECT_EQ(TargetIndex(*r.Card, row.Name), row.Index) << row.Unit << " " << row.Name;
  }
}

// A card that places nothing (the sampler cards) keeps every kind unmapped.
TEST(XspLayer, ACardPlacingNothingMapsNoKind) {
  InitCardTestServices();
  // Static, because the card is handed a pointer to the context inside it and the rate has to
  // outlive the card.
  static TCardRate rate(44100);
  auto made = FindRegisteredCard("InstrSamplerCard1")->Make(&rate.Context);
  // A borrowed pointer: made keeps ownership. The cast gives null if the registry returns a card
  // of another class, and the assertion stops the test before the pointer is used.
  auto* card = dynamic_cast<TSynthCardXSPSynth*>(made.get());
  ASSERT_NE(card, nullptr);
  for (int32_t k = 0; k < kKindCount; ++k) ASSERT_EQ(card->XspParam(k), -1) << k;
  for (int32_t i = 0; i < card->ParamCount(); ++i) ASSERT_EQ(card->XspKind(i), -1) << i;
  // Entry 0, the empty target, exists even on a card without any parameters to modulate.
  EXPECT_EQ(card->VMod.size(), 1u);
}

TEST(XspLayer, MatrixRowsNameTheirSourcesAndTargets) {
  xsptest::TRig r("Sorvane2");
  auto& k = *r.Card;
  EXPECT_EQ(k.ParamValueText(k.XspParam(kMatrixSource), 6), "Velocity");
  EXPECT_EQ(k.ParamValueText(k.XspParam(kMatrixSource), 1), "LFO1");
  // Target values are positions in the VMod list, with 0 meaning no target.
  EXPECT_EQ(k.ParamValueText(k.XspParam(kMatrixTarget), 0), "---");
  EXPECT_EQ(k.ParamValueText(k.XspParam(kMatrixTarget), 1), "Tune");
  EXPECT_EQ(k.ParamValueText(k.XspParam(kMatrixTarget), 2), "Osc1Pitch");
}

// ---- modulation sums ---------------------------------------------------------------------------

TEST(XspLayer, SumsAreValidRightAfterVoiceModulate) {
  xsptest::TRig r("Sorvane1");
  auto& k = *r.Card;
  int32_t entry = 0;
  // The matrix stores a position in VMod, so the loop keeps i and not the entry's parameter index,
  // which TargetIndex would return.
  for (size_t i = 0; i < k.VMod.size(); ++i)
    if (k.VMod[i].Name == "Flt1-C") entry = static_cast<int32_t>(i);
  r.Set(k.XspParam(kMatrixRowsOn), 1);
  // The same offset of 2 on source, amount and target keeps the three settings in one matrix row.
  r.Set(k.XspParam(kMatrixSource + 2), 6);  // velocity
  r.Set(k.XspParam(kMatrixAmount + 2), 500);
  r.Set(k.XspParam(kMatrixTarget + 2), entry);
  r.Set(k.VModParam(1, kVVelAmp), 250);
  r.Note(69, 100);
  std::vector<double> l;
  r.Render(441, l);
  // The template argument must match the card's oscillator count, since the static_cast below is
  // unchecked.
  TXSPVoice<1>* sounding = nullptr;
  for (auto& p : k.Voices)
    if (p->State != kVoiceFree) sounding = static_cast<TXSPVoice<1>*>(p.get());
  ASSERT_NE(sounding, nullptr);
  auto& v = *sounding;
  {
    TAudioLockGuard lock;
    // The sums in k.M belong to the card, not to the voice. They are read right after this call so
    // that they are the ones of this voice.
    k.VoiceModulate(v, v);
  }
  // Amounts are in thousandths: the row's 500 gives 0.5 times the velocity, and the 250 set on
  // oscillator 1 gives 0.25 times below. M is indexed by parameter index.
  EXPECT_NEAR(k.M[static_cast<size_t>(TargetIndex(k, "Flt1-C"))], 0.5 * v.Velocity, 1e-12);
  EXPECT_NEAR(k.M[static_cast<size_t>(k.OscField(1, 0))], 0.25 * v.Velocity, 1e-12);
  // Nothing modulates this target, so its sum has to be exactly zero and not a leftover.
  EXPECT_EQ(k.M[static_cast<size_t>(TargetIndex(k, "Flt1-Q"))], 0.0);
}

// ---- sound -------------------------------------------------------------------------------------

struct TSorvanePitchCase {
  const char* Unit;
  int32_t Rate;
};
// GoogleTest finds this overload by argument type and prints the case with it instead of dumping
// its bytes.
void PrintTo(const TSorvanePitchCase& c, std::ostream* os) { *os << c.Unit << " at " << c.Rate; }

class DefaultPitch : public ::testing::TestWithParam<TSorvanePitchCase> {};

TEST_P(DefaultPitch, Key69SoundsAt440) {
  xsptest::TRig r(GetParam().Unit, GetParam().Rate);
  // The tolerance of 0.2 percent is 0.88 Hz, about 3.5 cents. The cases at 96000 show that the
  // pitch does not move with the sample rate.
  EXPECT_NEAR(r.HeldHz(69), 440.0, 440.0 * 0.002);
}

INSTANTIATE_TEST_SUITE_P(Cards, DefaultPitch,
                         ::testing::Values(TSorvanePitchCase{"Sorvane1", 44100}, TSorvanePitchCase{"Sorvane2", 44100},
                                           TSorvanePitchCase{"Sorvane3", 44100}, TSorvanePitchCase{"Sorvane6", 44100},
                                           TSorvanePitchCase{"Sorvane1", 96000}, TSorvanePitchCase{"Sorvane6", 96000}));

struct TScaleCase {
  int32_t Scale, Root, Key;
  double Hz;
};

class KeyScaling : public ::testing::TestWithParam<TScaleCase> {};

// The sounding note is Root + (Key - 60) * Scale / 100. With scale 100, root 72 and key 69 that is
// 72 + 9 = 81, or 880 Hz; with scale 50, root 60 and key 72 it is 66, half an octave above note
// 60. At scale 0 each key sounds the root.
TEST_P(KeyScaling, ScaleTunePivotsOnNote60AndRootKeyMovesIt) {
  const TScaleCase& c = GetParam();
  xsptest::TRig r("Sorvane3");
  // All three oscillators get the same settings, as one left at its defaults would mix another
  // pitch into the measured note.
  for (int32_t n = 1; n <= 3; ++n) {
    r.Set(r.Card->ScaleParam(n), c.Scale);
    r.Set(r.Card->RootParam(n), c.Root);
  }
  EXPECT_NEAR(r.HeldHz(c.Key), c.Hz, c.Hz * 0.002);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyScaling,
                         ::testing::Values(TScaleCase{0, 60, 40, 261.626}, TScaleCase{0, 60, 90, 261.626},
                                           TScaleCase{0, 69, 30, 440.0}, TScaleCase{100, 72, 69, 880.0},
                                           TScaleCase{50, 60, 72, 261.626 * std::pow(2.0, 0.5)}));

struct TPmCase {
  int32_t Method, Depth;
  double Distance;  // Hz from 440, either way
};

class PitchLfoForms : public ::testing::TestWithParam<TPmCase> {};

// Method 0 shifts by a fixed number of Hz in proportion to the depth: 100 gives 164 Hz and 50
// gives 82 Hz. Method 1 shifts by pitch: depth 100 is one semitone, 26.16 Hz above 440.
TEST_P(PitchLfoForms, FrequencyFormAdds164HzPerUnit) {
  const TPmCase& c = GetParam();
  xsptest::TRig r("Sorvane1");
  const int32_t lfo = r.Card->L.Lfo();
  r.Set(lfo, -128);  // about 0.005 Hz: its square keeps one sign for the test
  r.Set(lfo + 1, 5);
  r.Set(r.Card->L.PmMethod(), c.Method);
  r.Set(r.Card->ModParam(TOscModCell::PitchLfo, 0, 0), c.Depth);
  EXPECT_NEAR(std::fabs(r.HeldHz() - 440.0), c.Distance, c.Distance * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitchLfoForms,
                         ::testing::Values(TPmCase{0, 100, 164.0}, TPmCase{0, 50, 82.0},
                                           TPmCase{1, 100, 440.0 * (std::pow(2.0, 1.0 / 12) - 1.0)}));

// A chord with every per-pass stage busy, rendered in blocks of one and of
// four milliseconds.
std::vector<double> BusyChord(const char* unit, int32_t blockMs) {
  xsptest::TRig r(unit, 44100, blockMs);
  auto& k = *r.Card;
  r.Set(k.XspParam(kFilter1), 1);
  r.Set(k.XspParam(kFilter1 + kFC), 2000);
  r.Set(k.XspParam(kFilter1 + kFEnv1), 60);
  r.Set(k.XspParam(kShapeOn), 1);
  r.Set(k.XspParam(kLfo1 + kLFreq), 20);
  r.Set(k.ModParam(TOscModCell::PitchLfo, 0, 0), 30);
  r.Set(k.XspParam(kAmpEnv2), 50);
  r.Set(k.VModParam(1, kVOeDelay), 30);
  std::vector<double> l, right;
  for (int key : {60, 64, 67}) r.Note(key, 90);
  // Both lengths, 248 and 100, are multiples of four, so the release of key 64 falls on a block
  // edge with either block size.
  r.Render(248 * 44, l, &right);
  r.Note(64, 0);
  r.Render(100 * 44, l, &right);
  // The right channel is put behind the left, so one pass over the result compares both.
  l.insert(l.end(), right.begin(), right.end());
  return l;
}

TEST(SorvaneSound, FourMillisecondBlocksEqualOneMillisecondBlocks) {
  for (const char* unit : {"Sorvane1", "Sorvane6"}) {
    const std::vector<double> one = BusyChord(unit, 1), four = BusyChord(unit, 4);
    ASSERT_EQ(one.size(), four.size());
    double worst = 0.0, peak = 0.0;
    for (size_t i = 0; i < one.size(); ++i) {
      worst = std::max(worst, std::fabs(one[i] - four[i]));
      peak = std::max(peak, std::fabs(one[i]));
    }
    // The limit leaves room for rounding only. The peak check after it keeps two silent renders
    // from passing as equal.
    EXPECT_LT(worst, 1e-9) << unit;
    EXPECT_GT(peak, 0.01) << unit;
  }
}

// The oscillator envelope's delay silences its oscillator alone.
TEST(SorvaneSound, DelayedOscillatorIsSilentWhileTheOtherSounds) {
  xsptest::TRig r("Sorvane2");
  r.Set(r.Card->OscField(1, 0), 0);  // oscillator 1 silent
  r.Set(r.Card->VModParam(2, kVOeDelay), 100);
  r.Note(69);
  std::vector<double> l;
  r.Render(44100 / 5, l);
  double early = 0.0, late = 0.0;
  // The conditional is an lvalue, so the larger value is stored in early or late, whichever the
  // frame belongs to. The split at 4000 frames is about 91 ms at 44100 Hz.
  for (size_t i = 0; i < l.size(); ++i) (i < 4000 ? early : late) = std::max(i < 4000 ? early : late, std::fabs(l[i]));
  // Exact zero is meant: neither the oscillator at level 0 nor the delayed one may leak anything.
  EXPECT_EQ(early, 0.0);
  EXPECT_GT(late, 0.01);
}

// ---- banks -----------------------------------------------------------------------------------------

// As automation does: on the rendering thread, which holds the audio lock.
void SetRealTime(xsptest::TRig& r, int32_t index, double value) {
  ZARVO_REALTIME_SCOPE();
  r.Card->SetParamValue(index, value);
}

void SetOnAudioThread(xsptest::TRig& r, int32_t index, double value) {
  // Taken before the real-time scope is entered and released after it has ended, so the locking
  // itself stays outside that scope.
  TAudioLockGuard lock;
  SetRealTime(r, index, value);
}

TEST(SorvaneBanks, AnAudioThreadBankChangeSwapsEveryVoiceBetweenBlocks) {
  xsptest::TRig r("Sorvane2");
  for (int key : {60, 64, 67, 71}) r.Note(key);
  std::vector<double> l;
  r.Render(441, l);
  SetOnAudioThread(r, r.Card->BankParam(2), 1);
  // The new value does not touch the oscillators at once: they keep bank 0 until the posted work
  // is delivered below. Then all voices, sounding or free, have bank 1 in slot 2, and slot 1 is
  // left alone.
  for (auto& v : r.Card->Voices) EXPECT_EQ(static_cast<TDSPSynthVoice&>(*v).Slot(2)->Osc.Bank(), 0);
  DeliverPostsToGui();
  for (auto& v : r.Card->Voices) {
    EXPECT_EQ(static_cast<TDSPSynthVoice&>(*v).Slot(2)->Osc.Bank(), 1);
    EXPECT_EQ(static_cast<TDSPSynthVoice&>(*v).Slot(1)->Osc.Bank(), 0);
  }
  EXPECT_TRUE(r.Card->WaveNamesPending());
  r.Render(441, l);
  // The flag raised by the swap is cleared by the next render, and the names are read only after
  // that.
  EXPECT_FALSE(r.Card->WaveNamesPending());
  for (double x : l) ASSERT_TRUE(std::isfinite(x));
  // The displayed text is cut at 20 characters, hence the substr. Oscillator 1 must still show the
  // names of bank 0.
  EXPECT_EQ(r.Card->ParamValueText(r.Card->WaveParam(2), 3), valuenames::WaveformName(1, 3).substr(0, 20));
  EXPECT_EQ(r.Card->ParamValueText(r.Card->WaveParam(1), 3), valuenames::WaveformName(0, 3).substr(0, 20));
  // OscField(1, 0) is not a wave parameter, so there is no waveform name to give for it.
  EXPECT_EQ(r.Card->WaveformText(r.Card->OscField(1, 0), 3), "Undefined!");
}

// ---- programs --------------------------------------------------------------------------------------

TEST(SorvanePrograms, SaveLoadSaveIsByteIdentical) {
  for (const char* unit : xsptest::kUnits) {
    const auto [first, second] = xsptest::RoundTrip(unit);
    EXPECT_EQ(first, second) << unit;
  }
}

struct TVersionCase {
  const char* Unit;
  int32_t Version;
};

class Conversions : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(Conversions, OlderProgramsConvert) {
  const TVersionCase& c = GetParam();
  xsptest::TRig r(c.Unit);
  auto& k = *r.Card;
  const int32_t p = k.GetCurrentProgram();
  const int32_t F = k.L.Options();
  // A program as an old version stored it: a marker at F, root keys 2 and 70.
  r.Set(F, 5);
  r.Set(k.RootParam(1), 2);
  if (k.Oscs > 1) r.Set(k.RootParam(2), 70);
  r.Set(k.BankParam(1), 3);
  r.Set(k.VModXParam(1), 40);
  r.Set(k.OscEnvParam(0), 300);
  const int32_t tail = k.ParamCount() - 1;
  // A second marker, 40 below the last parameter. Versions 12 to 18 must carry it up to the very
  // end.
  r.Set(tail - 40, 1);
  k.UpdateDependentParams(p, c.Version);
  const int32_t v = c.Version;
  // (Before version 12 the step layers reset that far region themselves.)
  if (v < 19 && v >= 12) {
    EXPECT_EQ(k.GetProgramParamInt(p, tail), 1);  // moved up by 40
  }
  if (v < 19) {
    // The upward move frees the place at F, which takes the default of kHold2 instead of keeping
    // the old marker 5.
    EXPECT_EQ(k.GetProgramParamInt(p, F), KindRow(kHold2).Default);
  } else {
    EXPECT_EQ(k.GetProgramParamInt(p, F), 5);
  }
  // Root keys shift when the shifted block lies above them (always here).
  const int32_t root1 = v < 5 ? 0 : 2;
  EXPECT_EQ(k.GetProgramParamInt(p, k.RootParam(1)), root1);
  if (k.Oscs > 1) {
    EXPECT_EQ(k.GetProgramParamInt(p, k.RootParam(2)), v < 5 ? 66 : 70);
  }
  EXPECT_EQ(k.GetProgramParamInt(p, k.BankParam(1)), v < 12 ? 0 : 3);
  EXPECT_EQ(k.GetProgramParamInt(p, k.OscEnvParam(0)), v < 25 ? 0 : 300);
  EXPECT_EQ(k.GetProgramParamInt(p, k.VModXParam(1)), v < 26 ? 100 : 40);
}

// 4, 11, 18 and 25 are the last versions before the limits 5, 12, 19 and 26 tested above, and 18
// also lies below 25. From 26 on, the checked values must come through unchanged.
std::vector<TVersionCase> VersionCases() {
  std::vector<TVersionCase> v;
  for (const char* u : xsptest::kUnits)
    for (int32_t version : {4, 11, 18, 25, 26, 27}) v.push_back({u, version});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cards, Conversions, ::testing::ValuesIn(VersionCases()));

TEST(SorvanePrograms, GroupZeroResetRestoresOscillatorParameters) {
  xsptest::TRig r("Sorvane2");
  auto& k = *r.Card;
  const std::vector<int32_t> touched = {k.ScaleParam(2), k.RootParam(1), k.BankParam(2), k.OscField(2, 2),
                                        k.ModFirst() + 29, k.VModXParam(2), k.L.XFade()};
  // Moves each parameter to one above its minimum, so the reset has something to undo. The
  // expected values come from a fresh card, so changed defaults need no edit here.
  for (int32_t i : touched) r.Set(i, k.Descriptor(i).MinValue + 1);
  k.ResetParamGroup(0);
  xsptest::TRig fresh("Sorvane2");
  for (int32_t i : touched) EXPECT_EQ(k.GetParamInt(i), fresh.Card->GetParamInt(i)) << i;
}

// ---- real time -------------------------------------------------------------------------------------

// As automation does it: on the rendering thread, a value, and now and then the block.
void Automate(TDSPPLuginX& card, int32_t index, double value, bool block) {
  ZARVO_REALTIME_SCOPE();
  card.SetParamValue(index, value);
  if (block) card.Process();
}

// Every parameter of the cards changed on the audio thread while chords play:
// the checking build aborts on any allocation there.
TEST(SorvaneRealTime, EveryParameterAsAutomationAllocatesNothing) {
  for (const char* unit : {"Sorvane6", "Sorvane1", "instrXSPSynthDist1", "InstrXDegreeSynth3"}) {
    xsptest::TRig r(unit);
    for (int key : {60, 64, 67}) r.Note(key);
    std::vector<double> l;
    r.Render(441, l);
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(7);
    for (int32_t i = 10; i < r.Made->ParamCount(); ++i) {
      const TParamDescriptor& d = r.Made->Descriptor(i);
      // Passes over parameters without a range, for which there is no other value to set.
      if (!(d.MaxValue > d.MinValue)) continue;
      const double x = d.MinValue + (d.MaxValue - d.MinValue) * std::uniform_real_distribution<double>(0, 1)(random);
      TAudioLockGuard lock;
      // A block is processed at each index divisible by 16, so up to 16 changes pile up before the
      // card has to act on them.
      Automate(*r.Made, i, x, i % 16 == 0);
    }
    // Work posted by the changes is carried out before the last render, so that render runs with
    // it in effect.
    DeliverPostsToGui();
    l.clear();
    r.Render(4410, l);
    for (double x : l) ASSERT_TRUE(std::isfinite(x)) << unit;
  }
}

// ---- robustness ------------------------------------------------------------------------------------

TEST(SorvaneRobustness, RandomParameterWalksStayFiniteAndBelow24dBFS) {
  for (int32_t rate : {44100, 48000, 96000}) {
    for (const char* unit : {"Sorvane1", "Sorvane6"}) {
      xsptest::TRig r(unit, rate);
      auto& k = *r.Card;
      // The card's own and layer parameters, then the modulation targets through the matrix.
      std::vector<int32_t> params;
      // (The card's gain stays at 0 dB: a boost raises the output's bound with it.)
      for (int32_t i = 11; i < k.L.Seq(); ++i)
        if (i != k.XspParam(kVoices)) params.push_back(i);
      for (int32_t i = k.L.KeyVel(); i < k.L.Marp(); ++i)
        if (k.ChainParam(315) != i && k.ChainParam(316) != i) params.push_back(i);
      for (int key : {48, 60, 67, 72}) r.Note(key);
      // The seed differs per case but is the same in each run: 44100 + 1 for Sorvane1 at the
      // lowest rate, 44100 + 6 for Sorvane6.
      const double peak =
          xsptest::RandomWalkPeak(r, params, static_cast<uint32_t>(rate) + static_cast<uint32_t>(k.Oscs), 100);
      // 24 dB above full scale is 10^(24/20), about 15.85.
      EXPECT_LT(peak, 15.85) << unit << " " << rate;
    }
  }
}

// At their defaults: a chord at full velocity stays below full scale, a held
// note at a sane level, louder with velocity, no DC.
TEST(SorvaneSound, DefaultsSoundAtSaneLevels) {
  for (const char* unit : {"Sorvane2", "Sorvane3", "Sorvane6"}) ownvoice::ExpectSaneLevels(unit);
}

}  // namespace
