/*
 * Turns tables of model controls into instrument cards: a row becomes one parameter, or a pair for
 * the two oscillators with the second nine numbers above the first. The template members declare
 * the rows, place them in the editor and, when a parameter changes, find its row again and either
 * send the converted value to the models or keep it in Stored. The Shakers and Mesh2D units pass
 * the Stored values to a voice's models when a note starts and then strike them. A macro writes
 * each unit's factory and constructor, and some units add a version step, a soft knee or value
 * texts of their own.
 */
#include "cards/instruments/PhysicalModelCards.h"

#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/MonoCardSupport.h"
#include "cards/voices/PooledCardMaker.h"
#include "engine/AudioLock.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace stkcards {

// Used twice per card: each table carries this pointer, and each unit's constructor puts it in
// Author.
const char* const kToolkitCredit = "Model code: Synthesis ToolKit (STK), Perry R. Cook and Gary P. Scavone";

// Builds the declaration of one table row for oscillator 1 (group 0) or oscillator 2 (group 1).
// The second oscillator takes Max2 and Def2 unless they are kSame: the flute's noise type, row 34,
// runs to 32 as parameter 34 and to 36 as parameter 43, with the default 1 for both.
TParamRow ParamRowOf(const TModelRow& r, int32_t index, int32_t group, const char* name) {
  TParamRow row{.Index = index, .Name = name, .Description = r.Text, .Kind = r.Kind,
                .Min = r.Min, .Max = group == 1 && r.Max2 != kSame ? r.Max2 : r.Max,
                .Default = group == 1 && r.Def2 != kSame ? r.Def2 : r.Def, .Randomisable = r.Flags != 0};
  // The switch, fader and selector forms store 0..127 (0..3) and run over their own range.
  switch (r.Form) {
    // The table's own Min and Max stand only for this form. The forms below replace both, so a Max
    // or Max2 written in such a row has no effect, while Def and Def2 still count.
    case TForm::Int: break;
    // The default is not rescaled: the tables write it on the 0 to 1000 scale, where 1000 is a
    // fully open fader, and not on the stored 0 to 127.
    case TForm::Fader:
      row.Kind = TParamKind::FaderGain, row.Unit = TParamUnit::Fader;
      row.Min = 0, row.Max = 127, row.ValueMin = 0.0f, row.ValueMax = 1000.0f, row.Legacy = 6;
      row.OwnValueRange = true;
      break;
    // The value runs from 0 to 1, which TConv::Switch in Converted stretches back to 0 or 127 for
    // the model.
    case TForm::Switch:
      row.Kind = TParamKind::OnOff, row.Unit = TParamUnit::Choice;
      row.Min = 0, row.Max = 127, row.ValueMin = 0.0f, row.ValueMax = 1.0f, row.Legacy = 0;
      row.OwnValueRange = true;
      break;
    // Four stored positions spread over values from 0 to 64; the row's own Min and Max are
    // replaced.
    case TForm::Selector:
      row.Kind = TParamKind::Number, row.Unit = TParamUnit::Choice;
      row.Min = 0, row.Max = 3, row.ValueMin = 0.0f, row.ValueMax = 64.0f, row.Legacy = 2;
      row.OwnValueRange = true;
      break;
  }
  return row;
}

// The reverse of the numbering in DeclareCardParams: finds the row behind a parameter and tells
// which oscillator it belongs to. For the flute, 43 gives row 34 with group 1. A number that is in
// no row returns nullptr and leaves group untouched, so the caller has to test the pointer first.
template <class TModel, class TFramework>
const TModelRow* TModelCard<TModel, TFramework>::RowOf(int32_t index, int32_t& group) const {
  for (int32_t i = 0; i < Table.Count; ++i) {
    const TModelRow& r = Table.Rows[i];
    // A card's paired rows lie within nine consecutive numbers (29 to 37 on the tuned cards, 28 to
    // 36 on the static ones), so the second set never meets the first. A paired row outside that
    // span could claim another row's number. Single rows, such as the master gain at 10, have no
    // copy at 19.
    for (int32_t n = 0; n < (r.Single ? 1 : 2); ++n)
      if (r.Index + 9 * n == index) {
        group = n;
        return &r;
      }
  }
  return nullptr;
}

// Gives the number a model's ControlChange receives for parameter p, on the controller scale of 0
// to 127 except for the vibrato forms, which give a frequency. The calls go through this-> because
// the base is a template parameter and its members are not found by plain name.
template <class TModel, class TFramework>
double TModelCard<TModel, TFramework>::Converted(const TModelRow& r, int32_t p) {
  switch (r.Conv) {
    // Stored rows never come here from CardCtrlChanged, which keeps their value and returns before
    // converting.
    case TConv::Raw: case TConv::Stored: return this->GetParamInt(p);
    // The fader law is steep: 1000 is unity and sends 127, while 100 lies at -54 dB, a gain of
    // about 0.002, and sends about 0.25.
    case TConv::Fader: return FaderToGain(this->GetParamInt(p) * 0.001) * 127.0;
    // Same law as above, but it reads the value and not the whole number, so a fraction is kept.
    case TConv::FaderValue: return FaderToGain(this->GetParamValue(p) * 0.001) * 127.0;
    // The parameter is a note number, so the vibrato rate moves in semitones: 12 steps up, from
    // -20 to -8 for instance, double the frequency.
    case TConv::Vib: return NoteToFreq(this->GetParamInt(p));
    case TConv::Vib10: return NoteToFreq(this->GetParamInt(p)) * 10.0;
    case TConv::Switch: return this->GetParamValue(p) * 127.0;
    default: return 0.0;
  }
}

// The framework's parameters are declared first, so where a table row shares a number with one of
// them, such as the gain at 10, the row's declaration comes last and holds.
template <class TModel, class TFramework>
bool TModelCard<TModel, TFramework>::DeclareCardParams() {
  TFramework::DeclareCardParams();
  for (int32_t i = 0; i < Table.Count; ++i) {
    const TModelRow& r = Table.Rows[i];
    for (int32_t n = 0; n < (r.Single ? 1 : 2); ++n) {
      // The string lives for one turn of the loop and is passed on as a bare pointer, so nothing
      // may hold that pointer after the DeclareParamRow call.
      std::string name = r.Name;
      // Only a leading "Osc1" is changed: "Osc1VibFrq" becomes "Osc2VibFrq", while names without
      // it, such as "Reserved" and "Noise Type", are the same for both oscillators.
      if (n == 1 && name.rfind("Osc1", 0) == 0) name.replace(0, 4, "Osc2");
      const int32_t index = r.Index + 9 * n;
      DeclareParamRow(this->Descriptor(index), ParamRowOf(r, index, n, name.c_str()));
    }
  }
  return true;
}

template <class TModel, class TFramework>
void TModelCard<TModel, TFramework>::AddEditorItems(std::vector<typename TFramework::TEditorItem>& items) {
  TFramework::AddEditorItems(items);
  // Each model's controls on its oscillator's page, in the page's knob grid
  // (the layer's controls there stand in that grid, not at the places the
  // table gives against the framework's column).
  for (int32_t i = 0; i < Table.Count; ++i) {
    const TModelRow& r = Table.Rows[i];
    // A row without a caption is a placeholder that keeps its parameter number declared but has no
    // control. Single rows belong to no oscillator page.
    if (!r.Caption || r.Single) continue;
    for (int32_t n = 0; n < 2; ++n)
      items.push_back({.Param = r.Index + 9 * n, .Page = n == 0 ? "Osc1" : "Osc2", .Caption = r.Caption});
  }
}

// Takes a parameter change to the models. The framework sees each change first; numbers outside
// the table and rows marked TConv::None end there. For the flute, parameter 45 finds row 36 with n
// = 1, so the second oscillator's models receive controller 11 with the vibrato frequency.
template <class TModel, class TFramework>
void TModelCard<TModel, TFramework>::CardCtrlChanged(int32_t index) {
  TFramework::CardCtrlChanged(index);
  int32_t n = 0;
  const TModelRow* r = RowOf(index, n);
  if (!r || r->Conv == TConv::None) return;
  // These values wait in Stored until a note starts. The slot depends on the row's place among the
  // Stored rows, not on its number: on the Shakers card parameter 39 is row 30, the third such
  // row, with n = 1, so it lands in Stored[2 * 2 + 1] = Stored[5]. Adding or moving a Stored row
  // shifts the slots after it.
  if (r->Conv == TConv::Stored) {
    int32_t k = 0;
    for (const TModelRow* q = Table.Rows; q != r; ++q)
      if (q->Conv == TConv::Stored) ++k;
    Stored[static_cast<size_t>(2 * k + n)] = this->GetParamInt(index);
    return;
  }
  // n selects the oscillator whose models are reached; the other oscillator's models keep their
  // setting.
  this->ForEachModel(n, [&](TDSPSTK_Instrmnt& m) { m.ControlChange(r->Control, Converted(*r, index)); });
}

// Every card's body, made here once.
template class TModelCard<TDSPSTK_Flute, TTunedBase>;
// The member bodies are defined in this source file, so a model without a line here would leave
// its card with undefined symbols at link time. The pair of model and base has to be the one its
// unit's class derives from.
template class TModelCard<TDSPSTK_Clarinet, TTunedBase>;
template class TModelCard<TDSPSTK_StifKarp, TTunedBase>;
template class TModelCard<TDSPSTK_Plucked, TTunedBase>;
template class TModelCard<TDSPSTK_Rhodey, TTunedBase>;
template class TModelCard<TDSPSTK_Wurley, TTunedBase>;
template class TModelCard<TDSPSTK_PercFlut, TTunedBase>;
template class TModelCard<TDSPSTK_HevyMetl, TTunedBase>;
template class TModelCard<TDSPSTK_Bowed, TTunedBase>;
template class TModelCard<TDSPSTK_BlowBotl, TTunedBase>;
template class TModelCard<TDSPSTK_BeeThree, TTunedBase>;
template class TModelCard<TDSPSTK_TubeBell, TTunedBase>;
// The static cards number their oscillator rows from 28 and the tuned ones above from 29, so a
// table written for one base does not fit the other.
template class TModelCard<TDSPSTK_Brass, TStaticBase>;
template class TModelCard<TDSPSTK_Shakers, TStaticBase>;
template class TModelCard<TDSPSTK_FMVoices, TStaticBase>;
template class TModelCard<TDSPSTK_Sitar, TStaticBase>;
template class TModelCard<TDSPSTK_Saxofony, TStaticBase>;
template class TModelCard<TDSPSTK_Blowhole, TStaticBase>;
template class TModelCard<TDSPSTK_Mesh2D, TStaticBase>;
template class TModelCard<TDSPSTK_BandedWG, TStaticBase>;
template class TModelCard<TDSPSTK_ModalBar, TStaticBase>;

namespace {
using C = TConv;
using F = TForm;
using K = TParamKind;
// A row reads: parameter number, name, description, form, kind, minimum, maximum, default, random
// flag, caption, x, y, control kind, a further layout number, conversion and the model's
// controller number. Up to three optional entries follow: the second oscillator's default, its
// maximum, and true for a row that is not doubled. In the clarinet's row 31 the final 5 is the
// default of parameter 40, against 64 for parameter 31.
constexpr int16_t T = 23, N = 1, S = 25;  // control kinds: small knob, knob, stepped knob
constexpr const char* kNoiseLevel = "Level for noise input to wind synthesizer - similar to how hard you'd breathe";
constexpr const char* kNoiseAdjust = "Adjusts the positive values in the noise generator ";
constexpr const char* kAttackLength = "Internal length of woodwind instrument attack , not associated with the envelopes";
constexpr const char* kVibFrq = "Vibrato Frequency in hertz";
constexpr const char* kVibGain = "Gain of the vibrato";
constexpr const char* kReed = "Stiffness of woodwind instruments reed";

// Makes a row array and the table that points to it. The count comes from the array's size, so a
// row can be added without touching a number elsewhere. The arrays have static storage, so the
// pointers that the cards keep stay valid for the whole run. Macros such as FM_ROWS and VIB_ROWS
// expand to several rows inside the argument list, which is why the macro is variadic.
#define TABLE(NAME, ...)                                  \
  constexpr TModelRow NAME##Rows[] = {__VA_ARGS__};       \
  const TModelTable NAME{NAME##Rows, static_cast<int32_t>(sizeof(NAME##Rows) / sizeof(TModelRow)), kToolkitCredit};

// ---- the tuned cards: column 1 of small knobs, column 2 from y 19 in steps of 18 ----
TABLE(kFlute,
      {29, "Osc1JetDelay", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Dly", 166, 4, T, 0, C::Raw, 2},
      {30, "Osc1NoiseLevel", kNoiseLevel, F::Int, K::PercentOfRange, 0, 127, 3, 1, "Nois", 166, 19, T, 0, C::Raw, 4},
      {31, "Osc1NoiseAdjust", kNoiseAdjust, F::Int, K::PercentOfRange, 0, 127, 115, 1, "NG", 166, 34, T, 0, C::Raw,
       5019},
      {32, "Osc1BreathPressure", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Brth", 166, 49, T, 0, C::Raw, 128},
      {33, "Osc1JetSaturate", "", F::Int, K::PercentOfRange, 0, 127, 110, 1, "Sat", 166, 64, T, 0, C::Raw, 8},
      {34, "Osc1NoiseType", "", F::Int, K::Number, 0, 32, 1, 0, "Type", 242, 19, T, 1, C::Raw, 1090, kSame, 36},
      {36, "Osc1VibFrq", kVibFrq, F::Int, K::Hertz, -128, 60, -20, 0, "VibF", 242, 37, T, 1, C::Vib, 11},
      {37, "Osc1VibGain", kVibGain, F::Int, K::PercentOfRange, 0, 127, 0, 0, "VibG", 242, 55, T, 1, C::Raw, 1})
TABLE(kClarinet,
      {29, "Osc1ReedStiffness", kReed, F::Int, K::PercentOfRange, 0, 127, 120, 1, "Reed", 173, 4, T, 0, C::Raw, 2},
      {30, "Osc1NoiseLevel", kNoiseLevel, F::Fader, K::FaderGain, 0, 1000, 100, 1, "Noise", 173, 19, T, 0,
       C::FaderValue, 4},
      {31, "Osc1NoiseAdjust", kNoiseAdjust, F::Int, K::PercentOfRange, 0, 127, 64, 1, "Adj", 173, 34, T, 0, C::Raw,
       5019, 5},
      // The breath a note blows at: below about 70 the reed does not speak.
      {32, "Osc1BreathPressure", "", F::Int, K::PercentOfRange, 0, 127, 100, 1, "Brth", 173, 49, T, 0, C::Raw, 128},
      {33, "Osc1FbkAdjust", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Fbk", 173, 64, T, 0, C::Raw, 8},
      {34, "Osc1NoiseType", "", F::Int, K::Number, 0, 32, 1, 0, "Type", 249, 19, T, 1, C::Raw, 1090},
      {36, "Osc1VibFrq", kVibFrq, F::Int, K::Hertz, -128, 60, -22, 0, "VibF", 249, 37, T, 1, C::Vib, 11},
      {37, "Osc1VibGain", kVibGain, F::Int, K::PercentOfRange, 0, 127, 0, 0, "VibG", 249, 55, T, 1, C::Raw, 1})
TABLE(kStifKarp,
      {29, "Osc1PickPos", "Pick position along string", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Pick", 176, 4, T,
       0, C::Raw, 4},
      {30, "Osc1StringDamp", "String damping", F::Int, K::PercentOfRange, 0, 127, 20, 1, "Damp", 176, 19, T, 0,
       C::Raw, 11},
      {31, "Osc1StringDetune", "String detune", F::Int, K::PercentOfRange, 0, 127, 0, 1, "Tune", 176, 34, T, 0,
       C::Raw, 1},
      {32, "Osc1NoiseAdjust", "", F::Int, K::PercentOfRange, 0, 127, 127, 1, "Adj", 176, 49, T, 0, C::Raw, 5019},
      {33, "Reserved", "", F::Int, K::Number, 0, 1, 0, 1, nullptr, 0, 0, 0, 0, C::None, 0},
      {36, "Reserved", "", F::Int, K::Number, 0, 1, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0},
      {37, "Reserved", "", F::Int, K::Number, 0, 1, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0})
TABLE(kPlucked,
      {36, "Reserved", "", F::Int, K::Number, 0, 1, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0},
      {37, "Reserved", "", F::Int, K::Number, 0, 1, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0})
#define FM_ROWS(N1, N2, N3, C1, C2, C3, Y, DEF, T1, T2, T3)                                            \
  {29, N1, T1, F::Fader, K::FaderGain, 0, 1000, DEF, 1, C1, 166, Y, T, 0, C::Fader, 2},                             \
      {30, N2, T2, F::Fader, K::FaderGain, 0, 1000, DEF, 1, C2, 166, Y + 15, T, 0, C::Fader, 4},                    \
      {31, N3, T3, F::Fader, K::FaderGain, 0, 1000, DEF, 1, C3, 166, Y + 30, T, 0, C::Fader, 128}
#define VIB_ROWS(X, DEF, GAIN, CONV)                                                           \
  {36, "Osc1VibFrq", kVibFrq, F::Int, K::Hertz, -128, 60, DEF, 0, "VibF", X, 19, T, 1, CONV, 11},    \
      {37, "Osc1VibGain", kVibGain, F::Int, K::PercentOfRange, 0, 127, GAIN, 0, "VibG", X, 37, T, 1, C::Raw, 1}
#define RESERVED_FM {32, "Reserved", "", F::Int, K::Number, 0, 1, 0, 1, nullptr, 0, 0, 0, 0, C::None, 0}, \
                    {33, "Reserved", "", F::Int, K::Number, 0, 1, 0, 1, nullptr, 0, 0, 0, 0, C::None, 0}
TABLE(kRhodes, FM_ROWS("Osc1Tone", "Osc1Expression", "Osc1FMDecay", "Tone", "Exp", "Dcy", 4, 100, "", "", ""),
      RESERVED_FM, VIB_ROWS(242, -18, 0, C::Vib))
TABLE(kWurley, FM_ROWS("Osc1Tone", "Osc1Expression", "Osc1FMDecay", "Tone", "Exp", "Dcy", 19, 100, "", "", ""),
      RESERVED_FM, VIB_ROWS(242, -72, 4, C::Vib))
TABLE(kPercFlut, FM_ROWS("Osc1Control1", "Osc1Control2", "Osc1Control3", "FM1", "FM2", "FM3", 19, 0,
                         "FM controller 1", "FM Controller 2", "FM Controller 3"),
      VIB_ROWS(242, -25, 0, C::Vib))
TABLE(kTubeBell, FM_ROWS("Osc1Control1", "Osc1Control2", "Osc1Control3", "FM1", "FM2", "FM3", 19, 100,
                         "FM controller 1", "FM Controller 2", "FM Controller 3"),
      VIB_ROWS(242, -22, 0, C::Vib))
TABLE(kHevyMetl, FM_ROWS("Osc1Tone", "Osc1Expression", "Osc1FMDecay", "Tone", "Exp", "Dcay", 19, 100, "", "", ""),
      VIB_ROWS(242, -50, 0, C::Vib))
TABLE(kBowed,
      {29, "Osc1BowPressure", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Prs", 166, 4, T, 0, C::Raw, 2},
      {30, "Osc1BowPosition", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Pos", 166, 19, T, 0, C::Raw, 4},
      {31, "Osc1StringEnv", kAttackLength, F::Int, K::PercentOfRange, 0, 127, 64, 1, "Env", 166, 34, T, 0, C::Raw, 128},
      {32, "Osc1StringDamp", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Dmp", 166, 49, T, 0, C::Raw, 64},
      {33, "Osc1BodyRes", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Res", 166, 64, T, 0, C::Raw, 65},
      VIB_ROWS(242, -30, 0, C::Vib))
TABLE(kBottle,
      {29, "Osc1NoiseLevel", kNoiseLevel, F::Int, K::PercentOfRange, 0, 127, 121, 1, "Nois", 166, 4, T, 0, C::Raw, 4},
      {30, "Osc1NoiseAdjust", kNoiseAdjust, F::Int, K::PercentOfRange, 0, 127, 64, 1, "Adj", 166, 19, T, 0, C::Raw,
       5019},
      {31, "Osc1EnvTarget", kAttackLength, F::Int, K::PercentOfRange, 0, 127, 110, 1, "Env", 166, 34, T, 0, C::Raw,
       128},
      {32, "Noise Type", "", F::Int, K::PercentOfRange, 0, 32, 1, 1, "Type", 166, 49, T, 0, C::Raw, 2},
      VIB_ROWS(242, -12, 0, C::Vib))
TABLE(kBeeThree,
      {29, "Osc1Force", "Force applied", F::Fader, K::FaderGain, 0, 1000, 0, 1, "Frce", 167, 19, T, 0, C::Fader, 2},
      {30, "Osc1Tone", "Tone of the FM oscillator", F::Fader, K::FaderGain, 0, 1000, 100, 1, "Tone", 167, 34, T, 0,
       C::Fader, 4},
      {31, "Osc1Width", "Width of FM modulation", F::Fader, K::FaderGain, 0, 1000, 1000, 1, "Wdth", 167, 49, T, 0,
       C::Fader, 11},
      // Declared and shown, but the organ model has no noise source: it drives nothing.
      {32, "Noise Type", "", F::Int, K::PercentOfRange, 0, 32, 1, 1, "Type", 167, 64, T, 0, C::None, 0},
      VIB_ROWS(243, -72, 0, C::Vib10))

// ---- the static cards: one row of knobs at y 26 ----
#define STATIC_VIB(DEF, X, CAPTION)                                                                 \
  {35, "Osc1VibFrq", kVibFrq, F::Int, K::Hertz, -128, 60, DEF, 0, "VibF", X, 26, N, 1, C::Vib, 11},      \
      {36, "Osc1VibGain", kVibGain, F::Int, K::PercentOfRange, 0, 127, 0, 0, CAPTION, X + 46, 26, N, 1, C::Raw, 1}
#define STATIC_RESERVED(K2)                                                       \
  {35, "Reserved", "", F::Int, K::Number, 0, 1, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0},  \
      {36, "Reserved", "", F::Int, K2, 0, 1, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0}
TABLE(kBrass,
      {28, "Osc1Liptension", "Tesnion of players lips", F::Int, K::PercentOfRange, 0, 127, 120, 1, "Lip", 220, 26,
       N, 1, C::Raw, 2},
      {29, "Osc1SlideLength", "Amount slide is pulled or pushed by player", F::Int, K::PercentOfRange, 0, 127, 64,
       1, "Slide", 266, 26,
       N, 1, C::Raw, 4},
      {30, "Osc1Volume", "", F::Int, K::PercentOfRange, 0, 127, 106, 1, "Vol", 312, 26, N, 1, C::Raw, 128},
      {31, "Osc1MouthPressure", "", F::Int, K::PercentOfRange, 0, 127, 40, 1, "Mouth", 358, 26, N, 1, C::Raw, 5019, 41},
      {32, "Osc1BorePressure", "", F::Int, K::PercentOfRange, 0, 127, 100, 1, "Bore", 404, 26, N, 1, C::Raw, 8},
      STATIC_VIB(-13, 450, "VinG"))
TABLE(kShakers,
      // Unity: 500 (-30 dB) left a shake at -70 dBFS.
      {10, "Gain", "Master Gain", F::Int, K::Number, 0, 2000, 1000, 0, nullptr, 0, 0, 0, 0, C::None, 0, kSame,
       kSame, true},
      // A firm shake: at 20 a held A4 sounded at -41 dBFS over its 800 ms.
      {28, "Osc1Energy", "", F::Int, K::PercentOfRange, 0, 127, 100, 1, "Energy", 220, 26, N, 1, C::Stored, 2, 101},
      {29, "Osc1Decay", kNoiseLevel, F::Int, K::PercentOfRange, 0, 127, 40, 1, "Decay", 266, 26, N, 1, C::Stored,
       11, 42},
      {30, "Osc1XCount", kNoiseAdjust, F::Int, K::PercentOfRange, 0, 127, 64, 1, "Count", 312, 26, N, 1, C::Stored, 4},
      {31, "Osc1Res", "", F::Int, K::PercentOfRange, 0, 127, 20, 1, "Res", 358, 26, N, 1, C::Stored, 1},
      {32, "Osc1Energy2", "N/A", F::Int, K::PercentOfRange, 0, 127, 0, 1, "Egy2", 404, 26, N, 1, C::Stored, 128},
      {35, "Inst", "Inst", F::Int, K::PercentOfRange, 0, 127, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0},
      {36, "Rsvd", "", F::Int, K::PercentOfRange, 0, 1, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0})
TABLE(kFMVoices,
      {28, "Osc1Tone", "", F::Fader, K::FaderGain, 0, 1000, 100, 1, "Tone", 220, 26, N, 1, C::FaderValue, 2},
      {29, "Osc1Phenome", "", F::Int, K::Number, 0, 31, 0, 1, "Phen", 266, 26, N, 1, C::Raw, 4},
      // Open by default: the fader law puts 100 at -54 dB, a voice nobody hears.
      {30, "Osc1Expression", "", F::Fader, K::FaderGain, 0, 1000, 1000, 1, "Exp", 312, 26, N, 1, C::Fader, 128},
      {31, "Reserved", "", F::Int, K::Number, 0, 1, 0, 1, nullptr, 0, 0, 0, 0, C::None, 0},
      {32, "Reserved", "", F::Int, K::Number, 0, 1, 0, 1, nullptr, 0, 0, 0, 0, C::None, 0},
      STATIC_VIB(-50, 358, "VibG"))
TABLE(kSitar,
      {28, "Osc1NoiseAdjust", "", F::Int, K::PercentOfRange, 0, 127, 40, 1, "NAdj", 266, 26, N, 1, C::Raw, 5019},
      {29, "Osc1Damp", "", F::Int, K::PercentOfRange, 0, 127, 6, 1, "Damp", 312, 26, N, 1, C::Raw, 11},
      {30, "Osc1Force", "Combination of pressure from both hands", F::Int, K::PercentOfRange, 0, 127, 70, 1,
       "Force", 358, 26, N, 1, C::Raw, 4},
      {31, "Osc1NoiseType", "0=Noise1,1=White", F::Int, K::Number, 0, 8, 1, 0, "NTyp", 220, 26, N, 1, C::Raw, 2},
      {32, "Osc1Invert", "", F::Int, K::OnOff, 0, 1, 0, 0, "Inv", 404, 26, N, 1, C::Raw, 8},
      STATIC_RESERVED(K::PercentOfRange))
TABLE(kSaxofony,
      {28, "Osc1ReedStiffness", "", F::Int, K::PercentOfRange, 0, 127, 120, 1, "Reed", 220, 26, N, 1, C::Raw, 2},
      // The noise has no range control here and swings +-20: 3 lays +-0.19 on
      // the breath; 100 drowned the reed.
      {29, "Osc1NoiseLevel", "", F::Int, K::PercentOfRange, 0, 127, 3, 1, "Nois", 266, 26, N, 1, C::Raw, 4},
      {30, "Osc1BreathPressure", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Brth", 358, 26, N, 1, C::Raw, 128},
      // At 76 (0.6 of the bore) a held A4 at velocity 100 did not speak.
      {31, "Osc1BlowPosition", "", F::Int, K::PercentOfRange, 0, 127, 85, 1, "Pos", 404, 26, N, 1, C::Raw, 5020},
      {32, "Osc1ReedAperture", "", F::Int, K::PercentOfRange, 0, 127, 25, 1, "Apert", 450, 26, N, 1, C::Raw, 26},
      {33, "Osc1NoiseType", "", F::Int, K::Number, 0, 32, 1, 0, "Typ", 312, 26, N, 1, C::Raw, 1090},
      STATIC_VIB(-22, 496, "VibG"))
TABLE(kBlowHole,
      // A reed softer than 50 speaks at a soft note's breath; 110 did not speak without loud noise.
      {28, "Osc1ReedStiffness", kReed, F::Int, K::PercentOfRange, 0, 127, 30, 1, "Reed", 220, 26, N, 1, C::Raw, 2, 30},
      {29, "Osc1NoiseLevel", "", F::Int, K::PercentOfRange, 0, 127, 32, 1, "Noise", 266, 26, N, 1, C::Raw, 4},
      // The range: 1 swings the noise +-0.48, so the level's default lays
      // +-0.24 on the breath; 20 swung it +-4.8 and drowned the reed.
      {30, "Osc1NoiseAdjust", "", F::Int, K::PercentOfRange, 0, 127, 1, 1, "Adj", 358, 26, N, 1, C::Raw, 5019, 1},
      {31, "Osc1BreathPressure", "", F::Int, K::PercentOfRange, 0, 127, 76, 1, "Brth", 404, 26, N, 1, C::Raw, 128, 24},
      {32, "Osc1ToneHole", "", F::Int, K::PercentOfRange, 0, 127, 0, 1, "Tone", 450, 26, N, 1, C::Raw, 11},
      {33, "Osc1Vent", "", F::Int, K::PercentOfRange, 0, 127, 0, 1, "Vent", 496, 26, N, 1, C::Raw, 1},
      {34, "Osc1NoiseType", "", F::Int, K::Number, 0, 32, 1, 0, "Type", 312, 26, N, 1, C::Raw, 1090},
      STATIC_RESERVED(K::PercentOfRange))
TABLE(kMesh2D,
      {28, "Osc1X", "", F::Int, K::PercentOfRange, 0, 127, 20, 1, "X", 220, 26, N, 1, C::Stored, 2},
      {29, "Osc1Y", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Y", 266, 26, N, 1, C::Stored, 4},
      {30, "Osc1Decay", kAttackLength, F::Int, K::PercentOfRange, 0, 127, 110, 1, "Dcy", 312, 26, N, 1, C::Stored, 11},
      {31, "Osc1Pos", "", F::Int, K::PercentOfRange, 0, 127, 20, 1, "Pos", 358, 26, N, 1, C::Stored, 1},
      STATIC_RESERVED(K::PercentOfRange))
TABLE(kBandedWG,
      {28, "Osc1BowPressure", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Press", 220, 26, N, 1, C::Raw, 2},
      {29, "Osc1BowMotion", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Motion", 266, 26, N, 1, C::Raw, 4},
      {30, "Osc1BowVelocity", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Bow", 312, 26, N, 1, C::Raw, 128},
      // The loops' loss: 122 rings for about four seconds (64 for a third of one).
      {31, "Osc1Gain", "", F::Int, K::PercentOfRange, 0, 127, 122, 1, "Gain", 358, 26, N, 1, C::Raw, 1},
      {32, "Osc1VibFrq", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Vib", 404, 26, N, 1, C::Raw, 11},
      {33, "Osc1Sustain", "", F::Switch, K::OnOff, 0, 1, 0, 1, "Sus", 450, 26, S, 0, C::Switch, 64},
      {34, "Osc1VelTrck", "", F::Switch, K::OnOff, 0, 1, 0, 1, "VTrk", 500, 26, S, 0, C::Switch, 65},
      {35, "Osc1Mode", "", F::Selector, K::Number, 0, 64, 0, 0, "Mode", 550, 26, S, 0, C::Raw, 16},
      {36, "Rsvd", "", F::Int, K::Number, 0, 1, 0, 0, nullptr, 0, 0, 0, 0, C::None, 0})
TABLE(kModalBar,
      // Unity: 40 (-57.6 dB) was set against a model whose excitation never struck.
      {10, "Gain", "Master Gain", F::Int, K::Number, 0, 2000, 1000, 0, nullptr, 0, 0, 0, 0, C::None, 0, kSame,
       kSame, true},
      {28, "Osc1X", "", F::Int, K::PercentOfRange, 0, 127, 20, 1, "X", 220, 26, N, 1, C::Raw, 2},
      {29, "Osc1Y", "", F::Int, K::PercentOfRange, 0, 127, 40, 1, "Y", 266, 26, N, 1, C::Raw, 4},
      {30, "Osc1Decay", "", F::Int, K::PercentOfRange, 0, 127, 64, 1, "Dcy", 312, 26, N, 1, C::Raw, 11},
      {31, "Osc1Pos", "", F::Int, K::PercentOfRange, 0, 127, 20, 1, "Pos", 358, 26, N, 1, C::Raw, 1},
      STATIC_RESERVED(K::Number))
#undef TABLE
#undef FM_ROWS
#undef VIB_ROWS
#undef RESERVED_FM
#undef STATIC_VIB
#undef STATIC_RESERVED
}  // namespace

}  // namespace stkcards

// ---- the units ---------------------------------------------------------------------------------

#define ZARVO_STK_UNIT(UNIT, TABLE_NAME, EXTRA)                                                       \
  namespace UNIT {                                                                                    \
  std::unique_ptr<TDSPPLuginX> T##UNIT::Create(TDSPRateContext* context) {                            \
    return MakePooledCard<T##UNIT>(context);                                                          \
  }                                                                                                   \
  T##UNIT::T##UNIT() : TIdentifiedCard(stkcards::TABLE_NAME) {                                        \
    Author = stkcards::kToolkitCredit;                                                                \
    EXTRA;                                                                                            \
  }                                                                                                   \
  }

// Each use defines the unit's Create and a constructor that hands the table to the base. The
// tables sit in an unnamed namespace inside stkcards, so stkcards::kFlute still finds them, though
// only within this source file. The third argument is a statement for the constructor body; left
// blank, it adds an empty one.
ZARVO_STK_UNIT(InstrFlute1, kFlute, )
ZARVO_STK_UNIT(InstrWoodWind1, kClarinet, )
ZARVO_STK_UNIT(InstrStifKarp1, kStifKarp, )
ZARVO_STK_UNIT(InstrPlucked1, kPlucked, )
ZARVO_STK_UNIT(InstrRhodes1, kRhodes, )
ZARVO_STK_UNIT(InstrWurlitzer1, kWurley, )
ZARVO_STK_UNIT(InstrPercFlut1, kPercFlut, )
ZARVO_STK_UNIT(InstrHevyMetl1, kHevyMetl, )
ZARVO_STK_UNIT(InstrBowed1, kBowed, )
// The bottle's models keep blowing through legato and taken voices.
ZARVO_STK_UNIT(InstrBlowBotl1, kBottle, StrikeFreeOnly = true)
ZARVO_STK_UNIT(InstrBeeThree1, kBeeThree, )
ZARVO_STK_UNIT(InstrTubeBell1, kTubeBell, )
ZARVO_STK_UNIT(InstrBrass1, kBrass, )
ZARVO_STK_UNIT(InstrShakers1, kShakers, )
ZARVO_STK_UNIT(InstrFMVoices1, kFMVoices, )
ZARVO_STK_UNIT(InstrSitar1, kSitar, )
ZARVO_STK_UNIT(InstrSaxofony1, kSaxofony, )
ZARVO_STK_UNIT(InstrBlowHole1, kBlowHole, )
// The default mesh rings for some 50 ms: over a struck note's 800 ms a held A4
// sat at -53 dBFS.
ZARVO_STK_UNIT(InstrMesh2D1, kMesh2D, OutputTrim = 6.0)
ZARVO_STK_UNIT(InstrBandedWG1, kBandedWG, )
ZARVO_STK_UNIT(InstrModalbar1, kModalBar, )
#undef ZARVO_STK_UNIT

namespace InstrBrass1 {
void TInstrBrass1::UpdateDependentParams(int32_t program, int32_t version) {
  TIdentifiedCard::UpdateDependentParams(program, version);
  // Programs of version 5 and later already hold the slide length in its present form, so shifting
  // them as well would change their pitch setting.
  if (version >= 5) return;
  // The slide length of both oscillators: row 29 of the brass table and its copy at 29 + 9 = 38.
  for (int32_t p : {29, 38}) {
    AddToProgramParam(program, p, -200);
    AddToProgramParam(program, p, 64);
  }
}
}  // namespace InstrBrass1

namespace InstrShakers1 {
// Prepares both models for a new shake and only then lets the base start the voice. The flags,
// controls and strike come before the base call, so the start already finds them in place.
void TInstrShakers1::StartVoice(TVoiceNoteStart& note) {
  // Held until the method returns, the base call included, so code that takes the same lock never
  // meets a voice with only part of its controls set.
  TAudioLockGuard lock;
  // This cast is unchecked and relies on the card's voices being TDSPSTK_Voice2. The models are
  // tested one by one, because a slot can be empty or hold another type.
  auto& v = static_cast<TDSPSTK_Voice2&>(*note.TargetVoice);
  // The shaker is chosen by the key, so the models start at the note values, not here.
  v.StrikeOnNote = false;
  // Every key's shaker is heard: each shake strikes at once, at its own level.
  for (int32_t n = 0; n < 2; ++n)
    if (auto* m = dynamic_cast<TDSPSTK_Shakers*>(v.Model(n))) m->EvenLevels = true;
  // The order has to match the Stored rows of kShakers, since CardCtrlChanged files the values by
  // position: energy, decay, count, resonance, second energy. With k = 1 and n = 1, Stored[3], the
  // second oscillator's decay, goes to controller 11.
  static constexpr int16_t kControls[] = {2, 11, 4, 1, 128};
  for (size_t k = 0; k < 5; ++k)
    for (int32_t n = 0; n < 2; ++n)
      if (TDSPSTK_Instrmnt* m = v.Model(n)) m->ControlChange(kControls[k], Stored[2 * k + static_cast<size_t>(n)]);
  // Velocity 127 gives 1.0 and 64 gives about 0.5. The controls have been sent by now, so the
  // shake begins with the current settings.
  const double amplitude = note.Velocity / 127.0;
  for (int32_t n = 0; n < 2; ++n)
    if (TDSPSTK_Instrmnt* m = v.Model(n)) m->NoteOn(440.0, amplitude);
  TIdentifiedCard::StartVoice(note);
}
}  // namespace InstrShakers1

namespace InstrMesh2D1 {
// Runs when a voice takes its note values: the base sets the voice up, then the mesh is emptied,
// given its controls and struck. Clearing comes before the strike, as it would otherwise wipe out
// the new excitation, and it keeps the last note's ringing out of this one.
void TInstrMesh2D1::InitVoiceNote(int16_t index) {
  TIdentifiedCard::InitVoiceNote(index);
  auto& v = static_cast<TDSPSTK_Voice2&>(*Voices[static_cast<size_t>(index)]);
  for (int32_t n = 0; n < 2; ++n)
    if (auto* m = dynamic_cast<TDSPSTK_Mesh2D*>(v.Model(n))) m->ClearMesh();
  // Same order as the Stored rows of kMesh2D: X, Y, decay, position. It differs from the list in
  // the Shakers unit, so the two cannot be shared.
  static constexpr int16_t kControls[] = {2, 4, 11, 1};
  for (size_t k = 0; k < 4; ++k)
    for (int32_t n = 0; n < 2; ++n)
      if (TDSPSTK_Instrmnt* m = v.Model(n)) m->ControlChange(kControls[k], std::nearbyint(Stored[2 * k + static_cast<size_t>(n)]));
  // The card's envelopes follow the velocity: the strike is the same for
  // every touch (struck at the velocity too, velocity 64 sounded 17 dB under 127).
  for (int32_t n = 0; n < 2; ++n)
    if (TDSPSTK_Instrmnt* m = v.Model(n)) m->NoteOn(440.0, v.Velocity > 0.0 ? 1.0 : 0.0);
}

// Renders through the base and then bends the peaks of the summed block.
void TInstrMesh2D1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  TIdentifiedCard::ProcessAudio();
  // The limits are divided by OutputTrim so that they hold for the level after that gain: with 6.0
  // the knee begins at 0.1 and tops out near 0.162, which times 6 are 0.6 and 0.97. OutputTrim
  // must not be zero. The length counts two samples per frame.
  monocard::SoftKnee(AudioOutputs[0]->OutputSum->OutputBlock(), 2 * BlockFrames(), 0.6 / OutputTrim, 0.97 / OutputTrim);
}
}  // namespace InstrMesh2D1

namespace InstrFMVoices1 {
namespace {
// The position is the phoneme number sent to the model, so the order matters, and PhonemeName
// relies on there being exactly 32 entries.
const char* const kPhonemes[32] = {"eee", "ihh", "ehh", "aaa", "ahh", "aww", "ohh", "uhh", "uuu", "ooo", "rrr",
                                   "lll", "mmm", "nnn", "nng", "ngg", "fff", "sss", "thh", "shh", "xxx", "hee",
                                   "hoo", "hah", "bbb", "ddd", "jjj", "ggg", "vvv", "zzz", "thz", "zhh"};
}  // namespace

// Rounds a parameter value and wraps it into the 32 names; NaN and infinities count as 0 and read
// "eee".
std::string TInstrFMVoices1::PhonemeName(double value) {
  // A negative or huge request still names a phoneme: a floored modulo of 32.
  const double r = std::isfinite(value) ? std::nearbyint(value) : 0.0;
  // Plain truncation would leave negatives negative; the floor brings them round. For -1 the floor
  // is -1, so m = -1 + 32 = 31, "zhh"; 33 gives 1, "ihh". The wrapping is done in double, because
  // converting a huge value straight to an integer would be undefined.
  const double m = r - 32.0 * std::floor(r / 32.0);
  return kPhonemes[static_cast<int32_t>(m) & 31];
}

std::string TInstrFMVoices1::ParamValueText(int32_t index, double value) const {
  // 29 is the phoneme row of kFMVoices and 38 its copy for the second oscillator, nine numbers on.
  // GetParamDisplay below tests the same pair, so a change of numbering has to reach both.
  if (index == 29 || index == 38) return PhonemeName(value);
  return TIdentifiedCard::ParamValueText(index, value);
}

// For the two phoneme parameters the type is ignored and true reports that text was filled in;
// other numbers get the base's answer.
bool TInstrFMVoices1::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  if (number != 29 && number != 38) return TIdentifiedCard::GetParamDisplay(type, number, value, text);
  text = PhonemeName(value);
  return true;
}
}  // namespace InstrFMVoices1
