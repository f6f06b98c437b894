#pragma once
// The universal card's oscillator block: 759 parameters that every one of the
// eight oscillators owns, kept as one table of oscillator 1's rows. Oscillator
// n's parameter is the row moved by 759(n - 1), with its name's number
// changed, and with the few differences a block has: the power switch is on
// only for oscillator 1, three descriptions carry the oscillator number, and
// the controls on the oscillator-mix page sit in the oscillator's own column.
//
// Names longer than 24 characters are stored cut, so several parameters of a
// block share a stored name (the envelope controls' tracking pairs, the
// vocoder bands); local 728 bears the name of local 724 ("Formant1 Phase"),
// which older programs and lists know it by.
//
// Threads: the table is built once on first use (thread-safe static) and is
// constant afterwards; any thread may read it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cards/universal/UniversalOscLayout.h"
#include "plugin/ParamKind.h"

struct TParamDescriptor;

namespace universal {

constexpr int32_t kOscCount = 8;
constexpr int32_t kOscBlockSize = 759;
constexpr int32_t kOscBlockFirst = 174;  // oscillator 1's first index (its locals)
constexpr int32_t kOscBlockLast = kOscBlockFirst + kOscBlockSize - 1;  // 932
constexpr int32_t kOscIndexLast = kOscBlockFirst + kOscCount * kOscBlockSize - 1;  // 6245

// The first index of oscillator n's (1..8) block.
constexpr int32_t OscBlockBase(int32_t osc) { return kOscBlockFirst + kOscBlockSize * (osc - 1); }
// Oscillator n's (1..8) index of a local (174..932).
constexpr int32_t OscParamIndex(int32_t osc, int32_t local) { return local + kOscBlockSize * (osc - 1); }
// The oscillator (1..8) owning an index, or 0 outside the blocks.
constexpr int32_t OscOfIndex(int32_t index) {
  return index < kOscBlockFirst || index > kOscIndexLast ? 0 : (index - kOscBlockFirst) / kOscBlockSize + 1;
}
// Oscillator 1's local of an index inside the blocks.
constexpr int32_t OscLocalOfIndex(int32_t index) {
  return (index - kOscBlockFirst) % kOscBlockSize + kOscBlockFirst;
}

// The editor pages an oscillator's parameters live on. Every oscillator has
// its own set; OscMix is the one card-wide page (one column per oscillator).
// The card's page enum maps (oscillator, page) to a page id.
enum class TOscPage : uint8_t {
  None,          // not placed
  OscMix,        // card-wide oscillator-mix page
  Misc, PMod, AMod, PitchAttack, PitchRelease,
  Source,        // the unnamed wave page holding the sources
  Pam, HarmonicsLevels, HarmonicsSettings, HarmonicsModulators, ImageZiv, SamplerbankSource,
  VariableWavetable, ShapeEnvelope, DynamicZiv, AudioIn,
  Formant,       // formant settings sub-page
  EnvAmp, EnvPitch, EnvPan, EnvModIn, EnvPam, EnvFxSend, EnvDrySend,
  Flt1, Flt2, Flt3, Flt4, FftFilter, SourceFilter,
  EnvFlt1, EnvFlt2, EnvFlt3, EnvFlt4, EnvFft, EnvSourceFilter,
  Distortion, EnvDistortion,
  PitchShift,
  RmAm, Vocode, Convolve,
  Pipe, PipeFlt1, PipeFlt2, PipeInFlt, PipeTrackX, EnvPipeIn,
  String, StringFlt1, StringFlt2, EnvPluck,
  EnvFormantBase, EnvFormant1, EnvFormant2,
  // pages without parameters of the block (drawn waves)
  FormantWave1, FormantWave2, StringInWave,
  Count
};
constexpr int32_t kOscPageCount = static_cast<int32_t>(TOscPage::Count);

// How a float-form parameter keeps its value: FloatForm 1 and 3 carry a float
// range beside the integer range and take their normalised default against it.
constexpr uint8_t kFloatFormNone = 0;

// One parameter of oscillator 1's block.
struct TOscRow {
  int32_t Local = 0;          // 174..932
  std::string Suffix;         // the name after "Osc" and the number (" Volume")
  std::string Description;    // as oscillator 1's; for numbered ones the part after "Osc1"
  bool NumberedDescription = false;  // the description begins "Osc" and the number
  TParamKind Kind = TParamKind::None;  // display kind
  int32_t Min = 0, Max = 0, Default = 0;
  float Step = 1.0f;
  uint8_t FloatForm = kFloatFormNone;  // 0, 1 or 3
  float FloatMin = 0.0f, FloatMax = 0.0f;  // when FloatForm is not 0
  uint8_t Flags = 0;          // 1: the random button may change it
  // Control; ControlKind -1 when the parameter is not placed.
  int32_t ControlKind = -1;
  TOscPage Page = TOscPage::None;
  int32_t Top = 0, Left = 0;
  int32_t StyleIndex = 0;
  std::string Caption;        // oscillator 1's caption
  uint32_t Options = 34;      // control option bits
};

// Oscillator 1's 759 rows in local order.
const std::vector<TOscRow>& UniversalOscBlockRows();
// The row of a local (174..932); nullptr outside.
const TOscRow* UniversalOscRowAt(int32_t local);

// One parameter of oscillator n, every difference applied.
struct TOscParam {
  int32_t Index = 0;
  int32_t Osc = 1;
  const TOscRow* Row = nullptr;
  std::string Name;           // composed, full length ("Osc3 PAM Update frequency")
  std::string ShortName;      // as stored: cut at 24
  std::string Description;    // cut at 96
  int32_t Default = 0;
  double DefaultNorm = 0.0;   // against the float range for float forms
  int32_t Left = 0;           // control left on its page
  std::string Caption;        // cut at 32
};
TOscParam UniversalOscParam(int32_t osc, const TOscRow& row);
TOscParam UniversalOscParam(int32_t osc, int32_t local);

// Declares and places oscillator n's block through the card's descriptor
// accessor (by parameter index); pageId maps a page of oscillator n to the
// card's page id. Unplaced rows get no control.
using TOscPageIdFn = std::function<int32_t(int32_t osc, TOscPage page)>;
using TDescriptorFn = std::function<TParamDescriptor&(int32_t index)>;
void DeclareUniversalOscBlock(int32_t osc, const TDescriptorFn& descriptor, const TOscPageIdFn& pageId);

}  // namespace universal
