// The template subtractive ladder: its parameter tables, the handler's rows,
// what the handler leaves alone, programs that save as they load, and the
// filter-type changes that reach it on the audio thread.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "cards/support/MonoCardSupport.h"
#include "cards/instruments/InstrTemplate1Osc.h"
#include "cards/instruments/InstrTemplate2OSC.h"
#include "cards/instruments/InstrTemplate3OSC.h"
#include "cards/instruments/InstrTemplate6OSC.h"
#include "cards/instruments/InstrVAZOzevo6.h"
#include "cards/instruments/InstrVUZErizu3.h"
#include "cards/instruments/InstrZOVEzede2.h"
#include "cards/registry/CardRegistry.h"

namespace {

using templateladder::TRole;
using templateladder::TTemplateSynthCore;

// The units that the tests covering the whole ladder loop over. An entry must be a
// TTemplateSynthCore, because the factory casts to that type without a check.
const char* const kTemplateLadderUnits[] = {"InstrTemplate1Osc", "InstrTemplate2OSC", "InstrTemplate3OSC", "InstrTemplate6OSC",
                              "InstrZOVEzede2",    "InstrVUZErizu3",    "InstrVAZOzevo6",    "InstrRUVEZorud6",
                              "InstrXSFM2Osc2",    "InstrFMXS2OSC"};

// Built on first use and kept to the end of the program, so the context pointer given to the cards
// stays valid.
TCardRate& Rate() {
  static TCardRate rate(44100);
  return rate;
}

// Returns null for a name the registry does not know, which the table test turns into a failure
// naming the unit.
std::unique_ptr<TTemplateSynthCore> TemplateLadderMakeCard(const std::string& unit) {
  InitCardTestServices();
  const TCardEntry* e = FindRegisteredCard(unit);
  if (!e) return nullptr;
  std::unique_ptr<TDSPPLuginX> made = e->Make(&Rate().Context);
  return std::unique_ptr<TTemplateSynthCore>(static_cast<TTemplateSynthCore*>(made.release()));
}

// Writes a raw value, not a normalized one, under the audio lock.
void TemplateLadderSet(TDSPPLuginX& card, int32_t index, double value) {
  TAudioLockGuard lock;
  card.SetParamValue(index, value);
}

// ---- tables ---------------------------------------------------------------------------------

struct TRowCase {
  const char* Unit;
  int32_t Index;
  const char* Name;
  // Default is compared with the value a new card reports, the others with its descriptor.
  int32_t Kind, Min, Max, Default, Flags;
};

// A sample of rows from several rungs. The one-oscillator card has its Gain at index 4 while the
// two-oscillator card has it at 10, so an index means nothing without its unit. Names are compared
// letter for letter: "Osc2 Tune Diatonic" and "OSC2 Tune Diatonic" are both right, each on its own
// rung.
const TRowCase kTemplateLadderRows[] = {
    {"InstrTemplate1Osc", 4, "Gain", 8, 0, 1000, 100, 0},
    {"InstrTemplate1Osc", 8, "Voices", 8, 1, 12, 3, 0},
    {"InstrTemplate1Osc", 19, "OSC1 Amount", 27, 0, 200, 90, 1},
    {"InstrTemplate1Osc", 24, "Osc1 Tune Diatonic", 11, 0, 1, 0, 0},
    {"InstrTemplate1Osc", 34, "Cutoff->LFO3", 27, 0, 200, 0, 0},
    {"InstrTemplate1Osc", 61, "MODTYPE", 50, 0, 1, 1, 0},
    {"InstrTemplate1Osc", 64, "OSC1 PITCH->LFO3", 34, 0, 100, 0, 0},
    {"InstrTemplate1Osc", 72, "OSC1.AMP->LFO1", 59, 0, 200, 0, 0},
    {"InstrTemplate1Osc", 76, "OSC1->ENV2", 34, 0, 200, 0, 0},
    {"InstrTemplate2OSC", 10, "Gain", 8, 0, 1000, 36, 0},
    {"InstrTemplate2OSC", 13, "Use 1st Env", 11, 0, 1, 0, 0},
    {"InstrTemplate2OSC", 28, "OSC2 Pan", 30, 0, 127, 66, 1},
    {"InstrTemplate2OSC", 34, "OSC2 Finetune", 26, -100, 100, 4, 0},
    {"InstrTemplate2OSC", 36, "Osc2 Tune Diatonic", 11, 0, 1, 0, 0},
    {"InstrTemplate2OSC", 47, "Filter2", 11, 0, 1, 0, 0},
    {"InstrTemplate2OSC", 57, "LFO1 Frequency", 28, -128, 60, -14, 0},
    {"InstrTemplate2OSC", 81, "OSC2 PITCH->ENV1", 59, 0, 200, 0, 0},
    {"InstrTemplate2OSC", 89, "OSC2.PATT TIME", 40, 1, 8192, 100, 0},
    {"InstrTemplate2OSC", 97, "OSC2.AMP->LFO1", 59, 0, 200, 0, 0},
    {"InstrTemplate2OSC", 101, "OSC2->ENV1", 59, 0, 200, 100, 0},
    {"InstrTemplate3OSC", 29, "OSC2 Pan", 30, 0, 127, 64, 1},
    {"InstrTemplate3OSC", 41, "OSC2 Tune Diatonic", 11, 0, 1, 0, 0},
    {"InstrTemplate6OSC", 60, "OSC6 Tune Diatonic", 11, 0, 1, 0, 0},
    {"InstrTemplate6OSC", 97, "MODTYPE", 50, 0, 1, 1, 0},
    {"InstrTemplate6OSC", 115, "OSC6 PITCH->LFO3", 59, 0, 100, 0, 0},
    {"InstrTemplate6OSC", 152, "OSC1.PREL TIME", 40, 1, 1024, 100, 0},
    {"InstrTemplate6OSC", 175, "OSC6.AMP->LFO3", 59, 0, 200, 0, 0},
    {"InstrTemplate6OSC", 187, "OSC6->ENV2", 59, 0, 200, 0, 0},
    {"InstrZOVEzede2", 104, "Amp->Env1", 53, -100, 100, 100, 0},
    {"InstrZOVEzede2", 107, "Env2DB", 11, 0, 1, 1, 0},
    {"InstrZOVEzede2", 113, "Reserved", 54, 0, 1, 0, 0},
    {"InstrVUZErizu3", 126, "Amp->Env2", 53, -100, 100, 0, 0},
    {"InstrVAZOzevo6", 197, "Reserved", 54, 0, 1, 0, 0},
};

TEST(TemplateLadder, DeclaresEachRowAsItsTableSays) {
  for (const TRowCase& r : kTemplateLadderRows) {
    // A new card for each row, so the defaults are read before anything has been written.
    auto card = TemplateLadderMakeCard(r.Unit);
    ASSERT_TRUE(card) << r.Unit;
    const TParamDescriptor& d = card->Descriptor(r.Index);
    SCOPED_TRACE(std::string(r.Unit) + " " + std::to_string(r.Index));
    EXPECT_EQ(d.ShortName, r.Name);
    EXPECT_EQ(d.Kind, r.Kind);
    EXPECT_EQ(d.MinValue, r.Min);
    EXPECT_EQ(d.MaxValue, r.Max);
    EXPECT_EQ(card->GetParamInt(r.Index), r.Default);
    EXPECT_EQ(d.Flags, r.Flags);
  }
}

TEST(TemplateLadder, ThreeOscillatorNamesRunInTheirIndexOrder) {
  // Position in this list plus 10 is the parameter index. Per-oscillator settings run through
  // oscillators 1 to 3 before the next setting begins. The AMP->LFO group is the other way round
  // and lists the three LFOs of one oscillator before moving to the next.
  const std::vector<std::string> names = {
      "Gain", "Tune", "Fine", "Use note first envelope", "Voices", "Glide Time", "Pitchbend Range", "ENV1 Attack",
      "ENV1 Decay", "ENV1 Sustain", "ENV1 Release", "ENV2 Attack", "ENV2 Decay", "ENV2 Sustain", "ENV2 Release",
      "OSC1 Amount", "OSC2 Amount", "OSC3 Amount", "OSC1 Pan", "OSC2 Pan", "OSC3 Pan", "OSC1 Waveform",
      "OSC2 Waveform", "OSC3 Waveform", "OSC1 Tune", "OSC2 Tune", "OSC3 Tune", "OSC1 Finetune", "OSC2 Finetune",
      "OSC3 Finetune", "Osc1 Tune Diatonic", "OSC2 Tune Diatonic", "OSC3 Tune Diatonic", "Filter1", "Filter Type",
      "Cutoff", "Q", "Bandwidth", "Cutoff->Env1", "Cutoff->Env2", "Cutoff->LFO1", "Cutoff->LFO2", "Cutoff->LFO3",
      "Filter2", "Filter Type", "Cutoff", "Q", "Bandwidth", "Cutoff->Env1", "Cutoff->Env2", "Cutoff->LFO1",
      "Cutoff->LFO2", "Cutoff->LFO3", "LFO1 Frequency", "LFO1 Waveform", "LFO1 Amp", "LFO1 Reset", "LFO2 Frequency",
      "LFO2 Waveform", "LFO2 Amp", "LFO2 Reset", "LFO3 Frequency", "LFO3 Waveform", "LFO3 Amp", "LFO3 Reset",
      "Shape", "Shape Amt", "Shape Type", "Shape Route", "MODTYPE", "OSC1 PITCH->LFO1", "OSC2 PITCH->LFO1",
      "OSC3 PITCH->LFO1", "OSC1 PITCH->LFO2", "OSC2 PITCH->LFO2", "OSC3 PITCH->LFO2", "OSC1 PITCH->LFO3",
      "OSC2 PITCH->LFO3", "OSC3 PITCH->LFO3", "OSC1 PITCH->ENV1", "OSC2 PITCH->ENV1", "OSC3 PITCH->ENV1",
      "OSC1 PITCH->ENV2", "OSC2 PITCH->ENV2", "OSC3 PITCH->ENV2", "OSC1.PATT START", "OSC2.PATT START",
      "OSC3.PATT START", "OSC1.PATT END", "OSC2.PATT END", "OSC3.PATT END", "OSC1.PATT TIME", "OSC2.PATT TIME",
      "OSC3.PATT TIME", "OSC1.PREL END", "OSC2.PREL END", "OSC3.PREL END", "OSC1.PREL TIME", "OSC2.PREL TIME",
      "OSC3.PREL TIME", "OSC1.AMP->LFO1", "OSC1.AMP->LFO2", "OSC1.AMP->LFO3", "OSC2.AMP->LFO1", "OSC2.AMP->LFO2",
      "OSC2.AMP->LFO3", "OSC3.AMP->LFO1", "OSC3.AMP->LFO2", "OSC3.AMP->LFO3", "OSC1->ENV1", "OSC2->ENV1",
      "OSC3->ENV1", "OSC1->ENV2", "OSC2->ENV2", "OSC3->ENV2"};
  auto card = TemplateLadderMakeCard("InstrTemplate3OSC");
  // Checked first and fatal, so the loop never asks for a descriptor beyond the card's last one.
  // It also shows that nothing follows the list.
  ASSERT_EQ(card->ParamCount(), 10 + static_cast<int32_t>(names.size()));
  for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(card->Descriptor(static_cast<int32_t>(10 + k)).ShortName, names[k]) << 10 + k;
  // "Voices" is the fifth name, hence 10 + 4.
  EXPECT_EQ(card->PolyphonyParam, 14);
}

// ---- the handler ----------------------------------------------------------------------------

struct THandlerCase {
  const char* Unit;
  int32_t Index;
  double Value;
  // Fetches the one field the write should have changed, from the card or from one of its voices.
  std::function<double(TTemplateSynthCore&)> Read;
  double Expected;
};

// Reads from the last voice of the pool, so a handler that updated just the first would be
// noticed. The cast fits three-oscillator cards alone, and n counts from 0.
double VoiceOsc(TTemplateSynthCore& c, int n, double (*f)(TDSPOscillator&)) {
  return f(static_cast<TTemplateVoice<3>&>(*c.Voices.back()).Osc(n));
}

// The reciprocal is rounded to float before widening, like the conversion it is compared with. 127
// * k127 falls about 3.7e-9 short of 1, which is more than the tolerance of 1e-9 used below.
const double k127 = static_cast<double>(1.0f / 127.0f);

// Lists one write and one read per row; where a field takes several forms, such as glide samples
// and glide step, it has a row for each.
std::vector<THandlerCase> HandlerCases() {
  using C = TTemplateSynthCore;
  // The rows outlive this function, so the lambdas below that use v3 capture it by value.
  auto v3 = [](C& c) -> TTemplateVoice<3>& { return static_cast<TTemplateVoice<3>&>(*c.Voices.back()); };
  // Percentages become fractions, 150 giving 1.5, but cutoff by LFO doubles (200 gives 400) and
  // pitch by envelope takes 0.3 (200 gives 60). Times in milliseconds become samples at 44 per
  // millisecond: 100 gives 4400 and a step of 1 / 4400. Glide time 0 gives step 0 instead of a
  // division by zero. Expected values cast from float, such as 0.36f, carry that rounding, which
  // the tolerance would otherwise reject.
  return {
      {"InstrTemplate1Osc", 4, 250, [](C& c) { return c.VoiceParams.Level; }, static_cast<double>(2.5f)},
      {"InstrTemplate2OSC", 10, 36, [](C& c) { return c.VoiceParams.Level; }, static_cast<double>(0.36f)},
      {"InstrTemplate2OSC", 12, 50, [](C& c) { return c.FineTune; }, 50 * static_cast<double>(0.01f)},
      {"InstrTemplate2OSC", 15, 100, [](C& c) { return c.GlideSamples; }, 4400},
      {"InstrTemplate2OSC", 15, 100, [](C& c) { return c.GlideStep; }, 1.0 / 4400},
      {"InstrTemplate2OSC", 15, 0, [](C& c) { return c.GlideStep; }, 0},
      {"InstrTemplate2OSC", 16, 12, [](C& c) { return c.BendRange; }, 12},
      {"InstrTemplate2OSC", 26, 150, [](C& c) { return c.Osc[1].Amount; }, 1.5},
      {"InstrTemplate2OSC", 27, 127, [](C& c) { return c.Osc[0].PanRight; }, 127 * k127},
      {"InstrTemplate2OSC", 27, 0, [](C& c) { return c.Osc[0].PanLeft; }, 1.0},
      {"InstrTemplate2OSC", 44, 200, [](C& c) { return c.Filter1CutoffLfo[0]; }, 400},
      {"InstrTemplate2OSC", 53, 150, [](C& c) { return c.Filter2CutoffEnv2; }, 1.5},
      {"InstrTemplate2OSC", 49, 1000, [](C& c) { return c.Filter2Cutoff; }, 1000},
      {"InstrTemplate2OSC", 72, 1, [](C& c) { return c.ShapeRoute; }, 1},
      {"InstrTemplate2OSC", 73, 0, [](C& c) { return c.ModType; }, 0},
      {"InstrTemplate2OSC", 77, 50, [](C& c) { return c.Osc[1].PitchLfo[1]; }, 0.5},
      {"InstrTemplate2OSC", 83, 200, [](C& c) { return c.Osc[1].PitchEnv2; }, 60},
      {"InstrTemplate2OSC", 89, 10, [](C& c) { return c.Osc[1].PitchAttackSamples; }, 440},
      {"InstrTemplate2OSC", 92, 1, [](C& c) { return c.Osc[0].PitchReleaseStep; }, 1.0 / 44},
      {"InstrTemplate2OSC", 99, 30, [](C& c) { return c.Osc[1].AmpLfo[2]; }, 0.3},
      {"InstrTemplate2OSC", 102, 70, [](C& c) { return c.Osc[0].Env2Amount; }, 0.7},
      {"InstrTemplate3OSC", 27, 50, [=](C& c) { return VoiceOsc(c, 2, [](TDSPOscillator& o) { return o.GetAmplitude(); }); }, 0.5},
      {"InstrTemplate3OSC", 33, 30, [=](C& c) { return static_cast<double>(v3(c).Osc(2).WaveNumber()); }, 30},
      {"InstrTemplate3OSC", 44, 7, [=](C& c) { return static_cast<double>(v3(c).Filter(0, 1).FilterType); }, 7},
      {"InstrTemplate3OSC", 23, 127, [=](C& c) { return v3(c).Env2.SustainLevel; }, 127 * k127},
      {"InstrTemplate3OSC", 66, 1, [=](C& c) { return v3(c).LfoReset[0] ? 1.0 : 0.0; }, 1},
      {"InstrTemplate3OSC", 39, 50, [=](C& c) { return v3(c).Tune(2).Fine; }, 0.5},
      {"InstrTemplate3OSC", 121, 40, [](C& c) { return c.Osc[2].Env1Amount; }, 0.4},
      {"InstrZOVEzede2", 104, -100, [](C& c) { return c.AmpEnv1; }, -1.0},
      {"InstrVUZErizu3", 126, 50, [](C& c) { return c.AmpEnv2; }, 0.5},
  };
}

TEST(TemplateLadder, HandlerRowsWriteTheirFieldsWithTheirConversions) {
  for (const THandlerCase& h : HandlerCases()) {
    // A fresh card per row keeps one write from colouring the next reading.
    auto card = TemplateLadderMakeCard(h.Unit);
    TemplateLadderSet(*card, h.Index, h.Value);
    EXPECT_NEAR(h.Read(*card), h.Expected, 1e-9) << h.Unit << " " << h.Index << "=" << h.Value;
  }
}

// Start 5 and end -3 give a range of -3 - 5 = -8 on the two-oscillator rung. The other two rungs
// store start and end but leave the range at 0, and that difference has to stay.
TEST(TemplateLadder, PitchAttackRangeIsKeptByTheTwoOscillatorRungOnly) {
  struct TCase {
    const char* Unit;
    int32_t Start, End;
    double Range;
  };
  for (const TCase& c : {TCase{"InstrTemplate2OSC", 85, 87, -8}, TCase{"InstrTemplate3OSC", 96, 99, 0},
                         TCase{"InstrTemplate1Osc", 67, 68, 0}}) {
    auto card = TemplateLadderMakeCard(c.Unit);
    // The one-oscillator card, recognised by its start index 67, has just oscillator 0; the others
    // are tested on their second.
    const int n = c.Start == 67 ? 0 : 1;
    TemplateLadderSet(*card, c.Start, 5);
    TemplateLadderSet(*card, c.End, -3);
    EXPECT_EQ(card->Osc[n].PitchAttackStart, 5) << c.Unit;
    EXPECT_EQ(card->Osc[n].PitchAttackEnd, -3) << c.Unit;
    EXPECT_EQ(card->Osc[n].PitchAttackRange, c.Range) << c.Unit;
  }
}

TEST(TemplateLadder, VoicesTakeEffectAtTheNextRender) {
  auto card = TemplateLadderMakeCard("InstrTemplate3OSC");
  ASSERT_EQ(card->Voices.size(), 3u);
  TemplateLadderSet(*card, 14, 7);
  // The write records the wish and nothing more. The voices are replaced once a block has been
  // rendered and its post delivered.
  EXPECT_EQ(card->Voices.size(), 3u);
  monotest::Run(*card, 1);  // the block asks the GUI thread for the new pool
  DeliverPostsToGui();
  EXPECT_EQ(card->Voices.size(), 7u);
}

// A fingerprint of what the handler may write.
std::vector<double> State(TTemplateSynthCore& c) {
  // Card-wide values first, including the requested voice count, which changes before the pool
  // does. Fields held inside the voices are not part of it.
  std::vector<double> s = {c.VoiceParams.Level, c.FineTune, c.GlideSamples, c.BendRange, c.Filter1Cutoff,
                           c.Filter2Cutoff, c.Filter1CutoffEnv1, c.ShapeOn ? 1.0 : 0.0, static_cast<double>(c.ModType),
                           c.AmpEnv1, c.AmpEnv2, static_cast<double>(c.RequestedPolyphony.load())};
  // Takes eight values from each slot of the Osc array, whether or not the card's rung uses that
  // slot.
  for (const auto& o : c.Osc)
    for (double x : {o.Amount, o.PanLeft, o.PitchAttackStart, o.PitchAttackSamples, o.PitchReleaseEnd, o.Env1Amount,
                     o.PitchLfo[0], o.AmpLfo[2]})
      s.push_back(x);
  return s;
}

// The card handler may act on the half-open range from FirstIndex to LevelEnd. For other indices
// it must do nothing, even for those beyond the last parameter.
TEST(TemplateLadder, CardHandlerIgnoresIndicesOutsideItsRung) {
  for (const char* unit : kTemplateLadderUnits) {
    auto card = TemplateLadderMakeCard(unit);
    const int32_t first = card->FirstIndex, end = card->LevelEnd();
    // Every parameter of the card (reserved ones included) moved off its default, but not applied.
    for (float& x : card->Programs[static_cast<size_t>(card->CurrentProgram)].Values) x = x < 0.5f ? 0.9f : 0.1f;
    // Taken after the stored values were moved. They were changed behind the handler's back, so a
    // handler that wrongly took an index would now write something different and show up in the
    // second fingerprint.
    const std::vector<double> before = State(*card);
    // Probes both edges of the range and indices past the end of the table. The condition below
    // drops candidates that fall inside the rung, as the last parameter does on a card with
    // nothing after its ladder part.
    for (int32_t i : {0, 1, 2, 3, first - 1, end, end + 4, card->ParamCount() - 1, card->ParamCount() + 3})
      if (i < first || i >= end) card->CardCtrlChanged(i);
    EXPECT_EQ(State(*card), before) << unit;
  }
}

// ---- programs -------------------------------------------------------------------------------

TEST(TemplateLadder, ProgramsSaveAsTheyLoad) {
  // Runs over the whole ladder: fill a program, save it, load it into a fresh card and save again.
  // The bytes must not change.
  for (const char* unit : kTemplateLadderUnits) {
    auto card = TemplateLadderMakeCard(unit);
    card->SetProgramName(0, "stored");  // an unnamed program stores no values
    for (int32_t i = 5; i < card->ParamCount(); ++i) {
      const TParamDescriptor& d = card->Descriptor(i);
      // Spreads whole values over the legal range, both ends included. Index 34 with -100 to 100
      // gives -100 + 238 % 201 = -63; a switch from 0 to 1 is on at odd indices.
      TemplateLadderSet(*card, i, d.MinValue + (i * 7) % static_cast<int32_t>(d.MaxValue - d.MinValue + 1));
    }
    TMemoryStream first;
    card->SaveProgram(first, true);
    auto reader = TemplateLadderMakeCard(unit);
    // The stream stands at its end after saving, so it has to be rewound before the reader can
    // load.
    first.SetPosition(0);
    reader->LoadProgram(first, true);
    TMemoryStream second;
    reader->SaveProgram(second, true);
    EXPECT_EQ(first.Bytes(), second.Bytes()) << unit;
    // Equal streams could also both lack the values; the last parameter shows that the load
    // reached the end of the table.
    EXPECT_EQ(reader->GetParamInt(card->ParamCount() - 1), card->GetParamInt(card->ParamCount() - 1)) << unit;
  }
}

// ---- threads --------------------------------------------------------------------------------

TEST(TemplateLadder, FilterTypeFromTheAudioThreadIsBuiltOnTheGuiThread) {
  auto card = TemplateLadderMakeCard("InstrTemplate2OSC");
  // The reference stays valid because the voice count is not touched, so the pool is not rebuilt
  // during the test.
  auto& v = static_cast<TTemplateVoice<2>&>(*card->Voices[0]);
  // Played before the real-time scope opens, so that the block inside it renders a sounding voice.
  monotest::Note(*card, 69);
  {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();  // an allocation here aborts the checking build
    card->SetParamValue(38, 12);
    card->SetParamValue(48, 3);
    card->SetParamValue(71, 9);  // the shaper swaps in place
    card->SetParamValue(29, 40);
    card->Process();
  }
  // Even after a rendered block the request is still waiting and the voice runs on its old filter.
  // Delivery builds the new ones and clears the pending mark.
  EXPECT_TRUE(card->FilterTypePending());
  EXPECT_EQ(v.Filter(0, 0).FilterType, 0);
  DeliverPostsToGui();
  EXPECT_FALSE(card->FilterTypePending());
  // Left and right have their own filter objects, so the new type has to arrive in both, for
  // filter 1 and filter 2 alike.
  for (int side : {0, 1}) {
    EXPECT_EQ(v.Filter(0, side).FilterType, 12);
    EXPECT_EQ(v.Filter(1, side).FilterType, 3);
  }
  EXPECT_EQ(v.Osc(0).WaveNumber(), 40);
}

}  // namespace
