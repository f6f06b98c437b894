/*
 * Stores sub-presets as nested tagged records: a block holds group records, and these hold
 * sub-preset records. The record readers check the tag, bound the count before allocating, fill a
 * local result and move it to the caller last. Inside a block or group a missing tag becomes an
 * EStreamError instead of a plain false, because the count before it promised a record there. The
 * clipboard form has no tag and is recognised by its version and value count.
 */
#include "plugin/SubPresets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "song/xsStreamUtils.h"

namespace {

// The tag may be at most 8 bytes long, the size of the buffer. A short read also puts the stream
// back, so a caller can try another format from the same position.
bool ReadTagN(TStream& s, const char* tag, size_t n) {
  const int64_t pos = s.GetPosition();
  char b[8];
  if (s.Read(b, n) == n && std::memcmp(b, tag, n) == 0) return true;
  s.SetPosition(pos);
  return false;
}

void WriteFloat(TStream& s, float v) { s.WriteBuffer(&v, 4); }
float ReadFloat(TStream& s) {
  float v;
  s.ReadBuffer(&v, 4);
  return v;
}

std::string Folded(const std::string& s) {
  std::string t = TrimControl(s);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

}  // namespace

float ClampStoredValue(float v, float fallback) {
  // NaN has to be caught first: both comparisons below are false for it, so it would pass through
  // the clamp unchanged.
  if (std::isnan(v)) return fallback;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

bool SameSubPresetName(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

int64_t WriteSubPresetRecord(TStream& s, int16_t groupId, const TSubPreset& preset) {
  const int64_t start = s.GetPosition();
  s.WriteBuffer("sPsT", 4);
  WriteInt16(s, kSubPresetVersion);
  WriteInt16(s, groupId);
  WriteShortStrToStream(s, CutTo8BitLength(preset.Name, kSubPresetNameLength));
  WriteInt32(s, static_cast<int32_t>(preset.Values.size()));
  for (float v : preset.Values) WriteFloat(s, v);
  return s.GetPosition() - start;
}

int64_t WriteSubPresetGroupRecord(TStream& s, const TSubPresetGroup& group) {
  const int64_t start = s.GetPosition();
  s.WriteBuffer("SpGp", 4);
  WriteInt16(s, kSubPresetVersion);
  WriteInt16(s, static_cast<int16_t>(group.Id));
  WriteInt32(s, static_cast<int32_t>(group.SubPresets.size()));
  // Each nested record repeats the group's id, so a sub-preset record has the same form inside a
  // group as on its own.
  for (const auto& p : group.SubPresets) WriteSubPresetRecord(s, static_cast<int16_t>(group.Id), p);
  return s.GetPosition() - start;
}

int64_t WriteSubPresetBlock(TStream& s, const std::vector<TSubPresetGroup>& groups) {
  const int64_t start = s.GetPosition();
  s.WriteBuffer("SuBpRe", 6);
  WriteInt16(s, kSubPresetVersion);
  WriteInt16(s, static_cast<int16_t>(groups.size()));
  for (const auto& g : groups) WriteSubPresetGroupRecord(s, g);
  return s.GetPosition() - start;
}

bool ReadSubPresetRecord(TStream& s, int16_t& groupId, TSubPreset& preset, size_t maxValues) {
  if (!ReadTagN(s, "sPsT", 4)) return false;
  ReadInt16(s);  // version
  const int16_t id = ReadInt16(s);
  // Group ids count from 0: a negative one names no group a card can have.
  if (id < 0) throw EStreamError("sub-preset group id " + std::to_string(id) + " is negative");
  std::string name;
  ReadShortStrFromStream(s, name);
  const int32_t count = ReadInt32(s);
  // Checked before the resize below, at 4 bytes for each float, so a damaged count cannot ask for
  // a huge allocation.
  CheckCount(s, count, 4, "sub-preset value count");
  TSubPreset result;
  result.Name = CutTo8BitLength(name, kSubPresetNameLength);
  const size_t keep = std::min(static_cast<size_t>(count), maxValues);
  result.Values.resize(keep);
  for (size_t i = 0; i < keep; ++i) result.Values[i] = ClampStoredValue(ReadFloat(s), 0.0f);
  // Moves past the values that were not kept, so the stream stands at the end of the record. With
  // count 10 and maxValues 8, keep is 8 and the seek covers 2 * 4 = 8 bytes.
  s.Seek(static_cast<int64_t>(static_cast<size_t>(count) - keep) * 4);
  groupId = id;
  preset = std::move(result);
  return true;
}

bool ReadSubPresetGroupRecord(TStream& s, TStoredSubPresetGroup& group) {
  if (!ReadTagN(s, "SpGp", 4)) return false;
  ReadInt16(s);  // version
  TStoredSubPresetGroup result;
  result.Id = ReadInt16(s);
  if (result.Id < 0) throw EStreamError("sub-preset group id " + std::to_string(result.Id) + " is negative");
  const int32_t count = ReadInt32(s);
  // A sub-preset record takes at least 14 bytes.
  CheckCount(s, count, 14, "sub-preset count");
  result.SubPresets.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TSubPreset p;
    // The id of the nested record is read but not used; the id in the group's own header counts.
    int16_t id = 0;
    if (!ReadSubPresetRecord(s, id, p)) throw EStreamError("sub-preset record " + std::to_string(i) + " is missing");
    result.SubPresets.push_back(std::move(p));
  }
  group = std::move(result);
  return true;
}

bool ReadSubPresetBlock(TStream& s, std::vector<TStoredSubPresetGroup>& groups) {
  if (!ReadTagN(s, "SuBpRe", 6)) return false;
  ReadInt16(s);  // version
  // The 12 bytes checked below are a group without sub-presets: tag 4, version 2, id 2 and count
  // 4.
  const int16_t count = ReadInt16(s);
  // A group record takes at least 12 bytes.
  CheckCount(s, count, 12, "sub-preset group count");
  std::vector<TStoredSubPresetGroup> result(static_cast<size_t>(count));
  for (auto& g : result)
    if (!ReadSubPresetGroupRecord(s, g)) throw EStreamError("a sub-preset group record is missing");
  groups = std::move(result);
  return true;
}

void WriteSubPresetClipboard(TStream& s, const std::vector<float>& values) {
  // The version takes four bytes here, not two as in the records, which makes the header the 8
  // bytes that ReadSubPresetClipboard asks for.
  WriteInt32(s, kSubPresetVersion);
  WriteInt32(s, static_cast<int32_t>(values.size()));
  for (float v : values) WriteFloat(s, v);
}

bool ReadSubPresetClipboard(TStream& s, size_t expectedCount, std::vector<float>& values) {
  if (s.Remaining() < 8) return false;
  const int32_t version = ReadInt32(s);
  const int32_t count = ReadInt32(s);
  // The sign is tested before the cast to size_t, which would turn a negative count into a very
  // large one.
  if (version != kSubPresetVersion || count < 0 || static_cast<size_t>(count) != expectedCount) return false;
  // Dividing the remaining bytes by 4 avoids multiplying count, which could overflow 32 bits.
  if (s.Remaining() / 4 < count) return false;
  std::vector<float> result(static_cast<size_t>(count));
  for (auto& v : result) v = ClampStoredValue(ReadFloat(s), 0.0f);
  values = std::move(result);
  return true;
}
