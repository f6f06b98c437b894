#pragma once
// The step composer: fills the 64 steps of the arpeggiator (seven lanes a
// step) or of one 64-step sequencer (five lanes) with values drawn from a
// compose settings record, riff by riff. It writes into a scratch block of
// parameter values (TComposeSteps), never into a card: the card applies the
// written cells in one pass under its lock. The settings records and their
// preset files (".marp", ".seq64") live here too.
//
// Threads: any thread but the audio thread; no shared state (the generator
// is the caller's seed).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One lane's compose settings, in the lane's own setting units.
struct TStepComposeLane {
  int16_t Chance = 100;   // percent
  int16_t Min = 0;
  int16_t Max = 0;
  int16_t Vary = 0;
  int16_t VaryPct = 0;
  int16_t RepeatPct = 0;
  bool operator==(const TStepComposeLane&) const = default;
};

// Riff Type, Riff Order, Riff Apply, Misses.
enum : int16_t { kRiffRandom = 0, kRiffBeats1 = 1, kRiffMixed = 2, kRiffAdjustBeats = 3 };
enum : int16_t { kRiffOrderLoop = 0, kRiffOrderRandom = 1, kRiffOrderLogical = 2 };
enum : int16_t { kRiffApplyAll = 0, kRiffApplySeparate = 1 };
enum : int16_t { kMissLeave = 0, kMissDefault = 1, kMissZero = 2, kMissRandom = 3 };

// Settings both records share.
struct TComposeCommon {
  int16_t MinRiffLen = 2, MaxRiffLen = 8;
  int16_t MinRiffs = 1, MaxRiffs = 4;
  int16_t RiffType = kRiffMixed;
  int16_t RiffOrder = kRiffOrderLoop;
  int16_t RiffApply = kRiffApplyAll;
  int16_t Misses = kMissLeave;
  int16_t StepChance = 100;
  int16_t VaryChance = 25;
  int16_t ChordChance = 100;
  int16_t RepeatPct = 10;
  int16_t Alter = 10;       // "Alter Strength" / "Alter"
  int16_t TieChance = 10;
  int16_t OffChance = 15;
  int16_t Chord = 0;        // chord table index, 0 "---"
  bool operator==(const TComposeCommon&) const = default;
};

// Marp lanes: Level, Pitch, LenX, Glide, Bend, Mod1, Mod2.
inline constexpr int32_t kMarpLanes = 7;
enum : int32_t { kMarpLevel = 0, kMarpPitch, kMarpLenX, kMarpGlide, kMarpBend, kMarpMod1, kMarpMod2 };
// Seq64 lanes: Offset, LenX, Curve, Center, Amp.
inline constexpr int32_t kSeq64Lanes = 5;
enum : int32_t { kSeq64Offset = 0, kSeq64LenX, kSeq64Curve, kSeq64Center, kSeq64Amp };

struct TMarpComposeSettings {
  std::array<TStepComposeLane, kMarpLanes> Lanes{};
  TComposeCommon Common;
  int16_t JoinChance = 5;
  bool operator==(const TMarpComposeSettings&) const = default;
};

struct TSeq64ComposeSettings {
  std::array<TStepComposeLane, kSeq64Lanes> Lanes{};
  TComposeCommon Common;
  int16_t NormTies = 50;
  bool operator==(const TSeq64ComposeSettings&) const = default;
};

TMarpComposeSettings DefaultMarpComposePreset();
TSeq64ComposeSettings DefaultSeq64ComposePreset();
// Brings every field into its range (files and dialogs pass through it).
void ClampComposeSettings(TMarpComposeSettings& s);
void ClampComposeSettings(TSeq64ComposeSettings& s);

// Preset files. Reading leaves the record untouched on failure and says why
// in *error; writing goes through the safe writer (the old file stays).
bool ReadMarpComposePreset(TMarpComposeSettings& record, const std::string& path, std::string* error = nullptr);
bool ReadSeq64ComposePreset(TSeq64ComposeSettings& record, const std::string& path, std::string* error = nullptr);
bool WriteMarpComposePreset(const TMarpComposeSettings& record, const std::string& path, std::string* error = nullptr);
bool WriteSeq64ComposePreset(const TSeq64ComposeSettings& record, const std::string& path,
                             std::string* error = nullptr);
// The bytes of a file, and their reading (the fuzz target's entry).
std::string MarpComposeBytes(const TMarpComposeSettings& record);
std::string Seq64ComposeBytes(const TSeq64ComposeSettings& record);
bool ParseMarpComposeBytes(TMarpComposeSettings& record, const uint8_t* data, size_t size, std::string* error);
bool ParseSeq64ComposeBytes(TSeq64ComposeSettings& record, const uint8_t* data, size_t size, std::string* error);

// The range and default of each lane's step parameter.
struct TComposeLaneParam {
  int32_t Min, Max, Default;
};
const TComposeLaneParam& MarpLaneParam(int32_t lane);
const TComposeLaneParam& Seq64LaneParam(int32_t lane);

// The scratch result: per step and lane, whether a value was written and the
// value (in the parameter's own units, within its range). A card writes
// cell (step, lane) to parameter first + step x Lanes + lane.
struct TComposeSteps {
  int32_t Lanes = 0;
  std::array<std::array<int32_t, kMarpLanes>, 64> Value{};
  std::array<std::array<bool, kMarpLanes>, 64> Written{};
  int32_t WrittenCount() const;
};

TComposeSteps MarpCompose(const TMarpComposeSettings& settings, uint64_t seed);
TComposeSteps Seq64Compose(const TSeq64ComposeSettings& settings, uint64_t seed);
TComposeSteps MarpLegacyCompose(const TMarpComposeSettings& settings, uint64_t seed);
// The settings a lane-masked compose uses: lane k's Chance is onChance when
// bit k is set, else offChance (the caller's record stays as it was).
TSeq64ComposeSettings Seq64SettingsWithLanes(const TSeq64ComposeSettings& settings, uint32_t laneMask,
                                             int16_t offChance, int16_t onChance);
// Applies speed preset 14..19 to the settings; false (nothing changed) for
// any other number. Preset 29 is the information text below.
bool Seq64SpeedPreset(TSeq64ComposeSettings& settings, int32_t preset);
const char* Seq64SpeedPresetCaption(int32_t preset);  // empty outside 14..19, 29
extern const char* const kSeq64SpeedPresetInfo;

// Riffs, exposed for tests: a riff is a step count and per step one value per lane.
struct TComposeRiff {
  int32_t Count = 0;
  float LengthChance = 2.0f;
  std::array<std::array<int32_t, kMarpLanes>, 64> Steps{};
};
class TSeqRandom;
// Fill a riff's LenX lane from the rhythm tables (k = round(r x 19) / round(r x 9)).
void BeatRiffPattern(TComposeRiff& riff, int32_t lenLane, int32_t value, int32_t offCode, int32_t tieCode,
                     TSeqRandom& random);
void RandomBeatRiffPattern(TComposeRiff& riff, int32_t lenLane, int32_t centre, int32_t spread, int32_t offCode,
                           int32_t tieCode, TSeqRandom& random);
