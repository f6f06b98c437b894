#pragma once
// The parameter block of the one-channel sampler card: its 363 indexes (the
// chain's 317 slots laid into 20..334, 361 and 362), its own 36 parameters as
// one declaration row each, the controls of its "Sampler" page, the names of
// the controllers it listens to, the upgrade of older programs and the small
// value rules (program-change bank, value texts, the modulation record) the
// card applies. Plain data and pure functions: any thread.

#include <array>
#include <cstdint>
#include <string>

#include "plugin/ParamKind.h"
#include "song/MidiHelpers.h"

class TDSPBasePlugin;

namespace smpcard1 {

constexpr int32_t kParamCount = 363;

// Parameter indexes.
enum : int32_t {
  kBank = 10,
  kInstrument = 11,
  kVoices = 12,
  kBendRange = 13,
  kLegato = 14,
  kGlideTime = 15,
  kTune = 16,
  kFine = 17,
  kGain = 18,
  kInterp = 19,
  kFirstChainParam = 20,
  kPercussion = 335,
  kFilterOverride = 336,
  kKeyToVolume = 337,
  kKeyToSpeed = 338,
  kVelToSpeed = 339,
  kAttack = 340,
  kDecay = 341,
  kSustain = 342,
  kRelease = 343,
  kModEnvAttack = 344,
  kModEnvDecay = 345,
  kModEnvSustain = 346,
  kModEnvRelease = 347,
  kCutoff = 348,
  kQ = 349,
  kFltEnv = 350,
  kModAmt = 351,
  kModFrq = 352,
  kModHold = 353,
  kModDepth = 354,
  kModToPitch = 355,
  kModToPan = 356,
  kModToVolume = 357,
  kModToCutoff = 358,
  kSampleStart = 359,
  kKeyAdd = 360,
  kChainSlot315 = 361,
  kChainSlot316 = 362,
};

// The parameter index of chain slot s (0..316); -1 outside.
int32_t ChainSlotParam(int32_t slot);

// One declaration. Float-form rows give the float range and form; the
// integer range is what old imports read.
struct TSamplerParamRow {
  int16_t Index;
  TParamKind Kind;
  int32_t Min, Max, Default;
  bool FloatForm;
  float FloatMin, FloatMax;
  uint8_t Form;
  const char* Name;
  const char* Description;
};
constexpr int kOwnParamCount = 36;
// In declaration order.
extern const std::array<TSamplerParamRow, kOwnParamCount> kParams;
const TSamplerParamRow* FindParamRow(int32_t index);

// One control of the "Sampler" page (pixels inside the page).
struct TControlRow {
  int16_t Index;
  int16_t ControlKind;
  const char* Caption;
  int16_t Top, Left, Field, Width;
};
extern const std::array<TControlRow, kOwnParamCount> kControls;

// Names of the controller-map entries 70..79.
extern const std::array<const char*, 10> kControllerNames;

// The first modulation parameter the "Reset Modulator Offsets" command resets, and how many.
constexpr int32_t kModResetFirst = kAttack;
constexpr int32_t kModResetCount = 19;

// Brings program `program`, stored with chunk version `version`, up to date:
// below 7 the interpolation quality was not stored, below 12 the last two
// chain slots did not exist.
void UpgradeProgram(TDSPBasePlugin& card, int32_t program, int32_t version);

// The text of the filter-type override: "PreDef" for 0, else the name of
// filter type n - 1 (empty where there is none), at most 20 characters.
std::string FilterOverrideText(int32_t n);

// The bank a program change's first data value selects: 0 below 0, modulo
// 128 above 127.
int32_t ProgramChangeBank(int32_t data1);

// Where the card's scales and offsets, set from its parameters, go.
struct TModScales {
  float AttackScale = 1, DecayScale = 1, SustainScale = 0, ReleaseScale = 1;
  float CutoffAdjust = 1, FltEnvAdjust = 0;
  float ModDepth = 1, ModToPitch = 0.5f, ModToVolume = 0, ModToPan = 0, ModToCutoff = 0, ModAmount = 0;
  float SampleStartOffset = 0, QAdjust = 0;
};

// The controller values the modulation reads: V(n) 0..1 per controller, S(n)
// its converted form (bipolar or decibel by the controller's kind), the
// combined modulation (1 and 33) and breath (2 and 34).
struct TModInputs {
  const TMidiInState* State = nullptr;
  double Modulation = 0.0, Breath = 0.0;
  float V(int n) const {
    return State && n >= 0 && n < kControllerNameCount ? static_cast<float>(State->ControllerValues[static_cast<size_t>(n)])
                                                       : 0.0f;
  }
  float S(int n) const {
    return State && n >= 0 && n < kControllerNameCount ? State->ControllerFactors[static_cast<size_t>(n)] : 0.0f;
  }
};

// Recomputes the values that controller `controller` feeds; true when the
// controller is one of them. Controller 79 (the read position) is the
// card's: it answers false here.
bool RecomputeModulation(TVoiceParams& mod, const TModScales& scales, const TModInputs& in, int32_t controller);

// The pitch a voice's player plays (semitones as a MIDI note with fraction).
// Instrument mode: the glide from glideFrom to note over glideTime ms
// (elapsed in blocks of 1 ms), plus tuning and bend; sample mode: the note.
double PlayerNote(bool sampleMode, int32_t note, double glideFrom, int32_t elapsedBlocks, double glideTime,
                  double glideRate, double tuning, double bendSemitones);

}  // namespace smpcard1
