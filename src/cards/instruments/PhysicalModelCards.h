#pragma once
// The physical-model cards: each wraps one instrument model of the
// physical-model toolkit (dsp/physical) in a two-model framework, twelve
// tuned ones on `TInstrXSeries` and nine static ones on
// `TInstrXSeriesStatic`. A card is its identity and one table of model
// parameters (TModelRow): each row is declared in both groups (the second 9
// further on), placed on its group's page and forwarded, converted anew for
// each voice, to its group's model of every voice (free ones too), or
// stored for the next note start (Shakers, Mesh2D).
//
// Threads: as the frameworks.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/RealTime.h"
#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrXSeries.h"
#include "cards/instruments/MonoCardSupport.h"
#include "dsp/physical/DSPSTKFM.h"
#include "dsp/physical/DSPSTKModal.h"
#include "dsp/physical/DSPSTKShakers.h"
#include "dsp/physical/DSPSTKStrings.h"
#include "dsp/physical/DSPSTKWind.h"
#include "plugin/ParamRow.h"

namespace stkcards {

// How a parameter's value becomes a model control value.
enum class TConv : uint8_t {
  None,        // declared only
  Raw,         // the integer value
  Fader,       // FaderToGain(integer value x 0.001) x 127
  FaderValue,  // the same from the unrounded value
  Vib,         // NoteToFreq(integer value), Hz
  Vib10,       // the same times ten
  Switch,      // the value (0..1) x 127
  Stored,      // the integer value, kept for the next note start
};
enum class TForm : uint8_t { Int, Fader, Switch, Selector };

constexpr int16_t kSame = -32768;  // the second group's value is the first's

struct TModelRow {
  int16_t Index;  // first group; the second is 9 further unless Single
  const char* Name;  // "Osc1..." becomes "Osc2..." in the second group
  const char* Text;
  TForm Form;
  TParamKind Kind;  // an Int row's (the other forms have their own)
  int16_t Min, Max, Def;
  uint8_t Flags;
  const char* Caption;  // nullptr: not placed
  int16_t Left, Top, ControlKind, Style;
  TConv Conv;
  int16_t Control;
  int16_t Def2 = kSame, Max2 = kSame;
  bool Single = false;  // one index only (the layer's gain)
};

struct TModelTable {
  const TModelRow* Rows;
  int32_t Count;
  const char* Credit;
};

// Row r as the parameter row of its group (0, 1) at index, named name.
TParamRow ParamRowOf(const TModelRow& r, int32_t index, int32_t group, const char* name);

// The credit lines, our own wording.
extern const char* const kToolkitCredit;

// Plucked models whose noise burst's attack stands some 25 dB above the note
// over its first 800 ms: a chord at full velocity bends into a soft knee
// below full scale (magnitudes above 0.6 only).
template <class TModel>
inline constexpr bool kKneeModel = false;
template <>
inline constexpr bool kKneeModel<TDSPSTK_StifKarp> = true;
template <>
inline constexpr bool kKneeModel<TDSPSTK_Sitar> = true;
// A high chord's four bursts at full velocity meet near full scale.
template <>
inline constexpr bool kKneeModel<TDSPSTK_Plucked> = true;
// The banded bar's top chords ring up past full scale at velocity 127.
template <>
inline constexpr bool kKneeModel<TDSPSTK_BandedWG> = true;
// A shake's first clicks stand some 35 dB above its half second.
template <>
inline constexpr bool kKneeModel<TDSPSTK_Shakers> = true;

// The generic card: a framework with a model class and a table.
template <class TModel, class TFramework>
class TModelCard : public TFramework {
 public:
  explicit TModelCard(const TModelTable& table) : Table(table) {}

  bool DeclareCardParams() override;
  void AddEditorItems(std::vector<typename TFramework::TEditorItem>& items) override;
  void CardCtrlChanged(int32_t index) override;
  void ProcessAudio() override {
    ZARVO_REALTIME_SCOPE();
    TFramework::ProcessAudio();
    if constexpr (kKneeModel<TModel>)
      monocard::SoftKnee(this->AudioOutputs[0]->OutputSum->OutputBlock(), 2 * this->BlockFrames(), 0.6, 0.97);
  }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override {
    std::unique_ptr<TVoiceBase> v = TFramework::CreateVoice(index);
    auto& s = static_cast<TDSPSTK_Voice2&>(*v);
    s.SetModel(0, std::make_unique<TModel>());
    s.SetModel(1, std::make_unique<TModel>());
    s.StrikeMode = StrikeFreeOnly;
    return v;
  }
  // The row of a parameter index and its group (0, 1); null when none.
  const TModelRow* RowOf(int32_t index, int32_t& group) const;
  // The control value row r sends for group n's parameter.
  double Converted(const TModelRow& r, int32_t p);

  const TModelTable& Table;
  bool StrikeFreeOnly = false;
  // Stored controls: per row of the table in order, model 1 then model 2.
  std::array<double, 10> Stored{};
};

using TTunedBase = InstrXSeries1::TInstrXSeries;
using TStaticBase = InstrXSeriesStatic1::TInstrXSeriesStatic;

// Models whose sound holds no pitch to the key (shakers, a struck mesh).
template <class TModel>
inline constexpr bool kUnpitchedModel = false;
template <>
inline constexpr bool kUnpitchedModel<TDSPSTK_Shakers> = true;
template <>
inline constexpr bool kUnpitchedModel<TDSPSTK_Mesh2D> = true;

// Struck and plucked models: a held note dies away.
template <class TModel>
inline constexpr bool kStruckModel = kUnpitchedModel<TModel>;
template <>
inline constexpr bool kStruckModel<TDSPSTK_ModalBar> = true;
template <>
inline constexpr bool kStruckModel<TDSPSTK_Plucked> = true;
template <>
inline constexpr bool kStruckModel<TDSPSTK_StifKarp> = true;
template <>
inline constexpr bool kStruckModel<TDSPSTK_Sitar> = true;
template <>
inline constexpr bool kStruckModel<TDSPSTK_TubeBell> = true;

// The FM bell: its two carriers sit either side of the key, its modulators
// at 1.41 times: no period repeats, the ear follows the carriers.
template <class TModel>
inline constexpr bool kStrikeToneModel = false;
template <>
inline constexpr bool kStrikeToneModel<TDSPSTK_TubeBell> = true;

// A card's base: its identity answers for the card, the model and framework
// make its sound.
template <class TCard, class TModel, class TFramework>
using TStkCard = TIdentifiedCard<TCard, TModelCard<TModel, TFramework>>;

// The identity every physical-model card shares but for these fields.
template <class TModel>
constexpr TCardIdentity StkIdentity(const char* unit, const char* className, const char* name, const char* uniqueId,
                                    int32_t help, int32_t params, const char* desc) {
  return {.Unit = unit, .ClassName = className, .Kind = TCardKind::Instrument, .DisplayName = name,
          .Description = desc, .HelpContext = help, .UniqueId = uniqueId, .ParamCount = params,
          .EditorWidth = 800, .EditorHeight = 517, .Unpitched = kUnpitchedModel<TModel>,
          .Struck = kStruckModel<TModel>, .StrikeTone = kStrikeToneModel<TModel>};
}

}  // namespace stkcards

// One unit per card; each class is T + its unit's name, in its unit.

namespace InstrFlute1 {
class TInstrFlute1 : public stkcards::TStkCard<TInstrFlute1, TDSPSTK_Flute, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Flute>(
      "InstrFlute1", "InstrFlute1.TSynthCardInstrument", "Flute", "FluT", 1221, 699,
      "Digital flute instrument using two \"flute\" oscillators. Pitch error is +/- five semi-tones low. "
      "Model code after the Synthesis ToolKit (STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrFlute1();
};
}  // namespace InstrFlute1
namespace InstrWoodWind1 {
class TInstrWoodWind1 : public stkcards::TStkCard<TInstrWoodWind1, TDSPSTK_Clarinet, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Clarinet>(
      "InstrWoodWind1", "InstrWoodWind1.TSynthCardInstrument", "Clarinet", "ClRi", 1222, 699,
      "Physical model of the clarinet - Model code after the Synthesis ToolKit (STK) by Perry R. Cook and "
      "Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrWoodWind1();
};
}  // namespace InstrWoodWind1
namespace InstrStifKarp1 {
class TInstrStifKarp1 : public stkcards::TStkCard<TInstrStifKarp1, TDSPSTK_StifKarp, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_StifKarp>(
      "InstrStifKarp1", "InstrStifKarp1.TSynthCardInstrument", "StifKarp", "sTiF", 1225, 699,
      "Digital plucked string instrument using two \"Plucked string\" oscillators. Get a good bass and "
      "\"slap bass\" effect at low frequencies. Model code after the Synthesis ToolKit (STK) by Perry R. "
      "Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrStifKarp1();
};
}  // namespace InstrStifKarp1
namespace InstrPlucked1 {
class TInstrPlucked1 : public stkcards::TStkCard<TInstrPlucked1, TDSPSTK_Plucked, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Plucked>(
      "InstrPlucked1", "InstrPlucked1.TSynthCardInstrument", "Plucked", "PlCK", 1224, 699,
      "Digital plucked string instrument. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and "
      "Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrPlucked1();
};
}  // namespace InstrPlucked1
namespace InstrRhodes1 {
class TInstrRhodes1 : public stkcards::TStkCard<TInstrRhodes1, TDSPSTK_Rhodey, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Rhodey>(
      "InstrRhodes1", "InstrRhodes1.TSynthCardInstrument", "RhodesFM", "RHod", 1232, 699,
      "Rhodes piano emulation. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and Gary P. "
      "Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrRhodes1();
};
}  // namespace InstrRhodes1
namespace InstrWurlitzer1 {
class TInstrWurlitzer1 : public stkcards::TStkCard<TInstrWurlitzer1, TDSPSTK_Wurley, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Wurley>(
      "InstrWurlitzer1", "InstrWurlitzer1.TSynthCardInstrument", "Wurlitzer", "WUrL", 1227, 699,
      "Wurlitzer piano. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrWurlitzer1();
};
}  // namespace InstrWurlitzer1
namespace InstrPercFlut1 {
class TInstrPercFlut1 : public stkcards::TStkCard<TInstrPercFlut1, TDSPSTK_PercFlut, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_PercFlut>(
      "InstrPercFlut1", "InstrPercFlut1.TSynthCardInstrument", "FMFlute", "zFMf", 1261, 699,
      "FM Flute Synth. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrPercFlut1();
};
}  // namespace InstrPercFlut1
namespace InstrHevyMetl1 {
class TInstrHevyMetl1 : public stkcards::TStkCard<TInstrHevyMetl1, TDSPSTK_HevyMetl, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_HevyMetl>(
      "InstrHevyMetl1", "InstrHevyMetl1.TSynthCardInstrument", "FeedbackFM", "HvMl", 1260, 699,
      "FM synthesis with feedback. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and Gary "
      "P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrHevyMetl1();
};
}  // namespace InstrHevyMetl1
namespace InstrBowed1 {
class TInstrBowed1 : public stkcards::TStkCard<TInstrBowed1, TDSPSTK_Bowed, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Bowed>(
      "InstrBowed1", "InstrBowed1.TSynthCardInstrument", "Bowed", "BOWd", 1316, 699,
      "Physical model of bowed strings. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and "
      "Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrBowed1();
};
}  // namespace InstrBowed1
namespace InstrBlowBotl1 {
class TInstrBlowBotl1 : public stkcards::TStkCard<TInstrBlowBotl1, TDSPSTK_BlowBotl, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_BlowBotl>(
      "InstrBlowBotl1", "InstrBlowBotl1.TSynthCardInstrument", "Bottle", "BlWB", 1318, 699,
      "A basic helmholtz resonator and air jet model. Model code after the Synthesis ToolKit (STK) by "
      "Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrBlowBotl1();
};
}  // namespace InstrBlowBotl1
namespace InstrBeeThree1 {
class TInstrBeeThree1 : public stkcards::TStkCard<TInstrBeeThree1, TDSPSTK_BeeThree, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_BeeThree>(
      "InstrBeeThree1", "InstrBeeThree1.TSynthCardInstrument", "HammondFM", "HmdF", 1219, 699,
      "Emulation of a Hammond Organ using FM. Model code after the Synthesis ToolKit (STK) by Perry R. Cook "
      "and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrBeeThree1();
};
}  // namespace InstrBeeThree1
namespace InstrTubeBell1 {
class TInstrTubeBell1 : public stkcards::TStkCard<TInstrTubeBell1, TDSPSTK_TubeBell, stkcards::TTunedBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_TubeBell>(
      "InstrTubeBell1", "InstrTubeBell1.TSynthCardInstrument", "FMBells", "TbBl", 1233, 699,
      "Synthetic Tubular Bells. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and Gary P. "
      "Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrTubeBell1();
};
}  // namespace InstrTubeBell1

namespace InstrBrass1 {
class TInstrBrass1 : public stkcards::TStkCard<TInstrBrass1, TDSPSTK_Brass, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Brass>(
      "InstrBrass1", "InstrBrass1.TSynthCardInstrument", "Brass", "BrSr", 1317, 677,
      "Digital brass instrument using two \"brass\" oscillators. Model code after the Synthesis ToolKit "
      "(STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrBrass1();
  // Programs stored before version 5 had no slide: both slides at 64.
  void UpdateDependentParams(int32_t program, int32_t version) override;
};
}  // namespace InstrBrass1
namespace InstrShakers1 {
class TInstrShakers1 : public stkcards::TStkCard<TInstrShakers1, TDSPSTK_Shakers, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Shakers>(
      "InstrShakers1", "InstrShakers1.TSynthCardInstrument", "Shakers", "ShKs", 1230, 677,
      "Various stochastic event models of shaker instruments. Valid note range is C3-C5. Model code after "
      "the Synthesis ToolKit (STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrShakers1();
  // The stored controls reach the models at each note start.
  void StartVoice(TVoiceNoteStart& note) override;
};
}  // namespace InstrShakers1
namespace InstrFMVoices1 {
class TInstrFMVoices1 : public stkcards::TStkCard<TInstrFMVoices1, TDSPSTK_FMVoices, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_FMVoices>(
      "InstrFMVoices1", "InstrFMVoices1.TSynthCardInstrument", "FMVoices", "FMvs", 1235, 677,
      "Three Formant FM Voice synthesis. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and "
      "Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrFMVoices1();
  // The phoneme parameters show the phoneme's name.
  std::string ParamValueText(int32_t index, double value) const override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;
  static std::string PhonemeName(double value);
};
}  // namespace InstrFMVoices1
namespace InstrSitar1 {
class TInstrSitar1 : public stkcards::TStkCard<TInstrSitar1, TDSPSTK_Sitar, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Sitar>(
      "InstrSitar1", "InstrSitar1.TSynthCardInstrument", "Sitar", "Sita", 1231, 677,
      "Physical model of a Sitar. Note that the noise type parameter cannot be 0 if you want to use "
      "effects. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrSitar1();
};
}  // namespace InstrSitar1
namespace InstrSaxofony1 {
class TInstrSaxofony1 : public stkcards::TStkCard<TInstrSaxofony1, TDSPSTK_Saxofony, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Saxofony>(
      "InstrSaxofony1", "InstrSaxofony1.TSynthCardInstrument", "Saxofony", "SaXo", 1223, 677,
      "A pseudo-conical bore reed instrument which sometimes sounds like a saxophone.Model code after the "
      "Synthesis ToolKit (STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrSaxofony1();
};
}  // namespace InstrSaxofony1
namespace InstrBlowHole1 {
class TInstrBlowHole1 : public stkcards::TStkCard<TInstrBlowHole1, TDSPSTK_Blowhole, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Blowhole>(
      "InstrBlowHole1", "InstrBlowHole1.TSynthCardInstrument", "BlowHole", "BlWh", 1220, 677,
      "A clarinet physical model with one tonehole and one register vent. Model code after the Synthesis "
      "ToolKit (STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrBlowHole1();
};
}  // namespace InstrBlowHole1
namespace InstrMesh2D1 {
class TInstrMesh2D1 : public stkcards::TStkCard<TInstrMesh2D1, TDSPSTK_Mesh2D, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_Mesh2D>(
      "InstrMesh2D1", "InstrMesh2D1.TSynthCardInstrument", "Mesh2D", "MeSh", 1229, 677,
      "Two-dimensional, rectilinear digital waveguide mesh. Model code after the Synthesis ToolKit (STK) by "
      "Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrMesh2D1();
  // The models are cleared, given the stored controls and excited after the note values.
  void InitVoiceNote(int16_t index) override;
  // Every note strikes the same mesh at the same point (the key sets no
  // pitch), so a chord's strikes add in phase: a soft knee above 0.6 of full
  // scale (after the trim) holds them below it.
  void ProcessAudio() override;
};
}  // namespace InstrMesh2D1
namespace InstrBandedWG1 {
class TInstrBandedWG1 : public stkcards::TStkCard<TInstrBandedWG1, TDSPSTK_BandedWG, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_BandedWG>(
      "InstrBandedWG1", "InstrBandedWG1.TSynthCardInstrument", "BandedWG", "BdWg", 1228, 677,
      "Banded waveguide meta-object for bowed bars, tibetan bowls, etc. Model code after the Synthesis "
      "ToolKit (STK) by Perry R. Cook and Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrBandedWG1();
};
}  // namespace InstrBandedWG1
namespace InstrModalbar1 {
class TInstrModalbar1 : public stkcards::TStkCard<TInstrModalbar1, TDSPSTK_ModalBar, stkcards::TStaticBase> {
 public:
  static constexpr TCardIdentity kIdentity = stkcards::StkIdentity<TDSPSTK_ModalBar>(
      "InstrModalbar1", "InstrModalbar1.TSynthCardInstrument", "ModalBar", "mBar", 1229, 677,
      "Various four resonance presets. Model code after the Synthesis ToolKit (STK) by Perry R. Cook and "
      "Gary P. Scavone.");
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrModalbar1();
};
}  // namespace InstrModalbar1
