#pragma once
// Sub-presets: named snapshots of a group of a card's parameters, with the
// records they are stored in ("sPsT" one sub-preset, "SpGp" a group, the
// "SuBpRe" block of every group) and the group clipboard file. Readers bound
// every stored count by the bytes that remain and throw EStreamError on bad
// data; they build their result aside, so a failed read changes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"

constexpr int16_t kSubPresetVersion = 28;
constexpr size_t kSubPresetNameLength = 36;

struct TSubPreset {
  std::string Name;           // UTF-8, at most 36 characters in its 8-bit form
  std::vector<float> Values;  // normalised, in the group's parameter order
};

struct TSubPresetGroup {
  int32_t Id = 0;
  std::string Name;
  std::vector<int16_t> Params;
  std::vector<TSubPreset> SubPresets;
  std::string CurrentName;
};

// A group as read from a record: its stored id and sub-presets.
struct TStoredSubPresetGroup {
  int16_t Id = 0;
  std::vector<TSubPreset> SubPresets;
};

// Clamps to 0..1; NaN becomes fallback.
float ClampStoredValue(float v, float fallback);

// Each writer answers its byte count.
int64_t WriteSubPresetRecord(TStream& s, int16_t groupId, const TSubPreset& preset);
int64_t WriteSubPresetGroupRecord(TStream& s, const TSubPresetGroup& group);
int64_t WriteSubPresetBlock(TStream& s, const std::vector<TSubPresetGroup>& groups);

// Each reader checks its tag first: on a foreign tag it puts the stream back
// and answers false. Stored values are clamped (NaN -> 0); a record with more
// values than maxValues keeps the first maxValues and passes over the rest.
bool ReadSubPresetRecord(TStream& s, int16_t& groupId, TSubPreset& preset, size_t maxValues = SIZE_MAX);
bool ReadSubPresetGroupRecord(TStream& s, TStoredSubPresetGroup& group);
bool ReadSubPresetBlock(TStream& s, std::vector<TStoredSubPresetGroup>& groups);

// The clipboard file "copydata.dtx": version, value count, values.
void WriteSubPresetClipboard(TStream& s, const std::vector<float>& values);
// False when the version or the count differs from expectedCount (nothing read then).
bool ReadSubPresetClipboard(TStream& s, size_t expectedCount, std::vector<float>& values);

// Case-insensitive comparison of names with surrounding blanks removed.
bool SameSubPresetName(const std::string& a, const std::string& b);
