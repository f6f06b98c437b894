/*
 * Imports the legacy preset file: Read opens FileName and hands the stream to ReadFrom, which
 * parses into a local object and moves the result over once the last value has been read.
 * SkipValues must be set by the caller beforehand; it is taken from this object, and Clear leaves
 * it alone. Exceptions during parsing end here as a false answer with Problem set.
 */
#include "plugin/SynthCardFile.h"

#include <cstring>
#include <filesystem>

#include "song/xsStreamUtils.h"

namespace {

// A length byte, then `width` bytes of which the first `length` count.
std::string ReadFixedShortStr(TStream& s, size_t width) {
  // Holds the length byte and up to 255 characters, so width must not exceed 255. A stored length
  // beyond the field is cut: 200 in a field of 64 counts as 64.
  uint8_t raw[256];
  s.ReadBuffer(raw, width + 1);
  size_t len = raw[0];
  if (len > width) len = width;
  return Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(raw + 1), len));
}

}  // namespace

void TSynthCardFile::Clear() {
  Presets.clear();
  PresetCount = 0;
  ValuesPerPreset = 0;
  CardName.clear();
  Version.clear();
}

bool TSynthCardFile::Read() {
  Problem.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) return true;
  try {
    TFileStream f(FileName, TFileMode::OpenRead);
    return ReadFrom(f);
  } catch (const std::exception& e) {
    Clear();
    Problem = e.what();
    return false;
  }
}

bool TSynthCardFile::ReadFrom(TStream& s) {
  Clear();
  Problem.clear();
  char sig[8] = {};
  if (s.Read(sig, 8) != 8 || std::strncmp(sig, "KVRMSCPR", 8) != 0) return true;
  try {
    TSynthCardFile r;
    // Old-style files lack the "newstyle" word, so the eight bytes tried here already belong to
    // the card name and are read again from this position.
    const int64_t marker = s.GetPosition();
    char style[8] = {};
    r.Version = "1.52";
    if (s.Read(style, 8) == 8 && TrimControl(std::string(style, 8)) == "newstyle") {
      char v[4];
      s.ReadBuffer(v, 4);
      r.Version.assign(v, 4);
    } else {
      s.SetPosition(marker);
    }
    r.CardName = ReadFixedShortStr(s, 64);
    r.PresetCount = ReadInt32(s);
    r.ValuesPerPreset = ReadInt32(s);
    if (r.ValuesPerPreset < 0 || r.ValuesPerPreset > (1 << 24))
      throw EStreamError("values per preset " + std::to_string(r.ValuesPerPreset) + " is out of range");
    if (r.ValuesPerPreset < SkipValues)
      throw EStreamError("values per preset " + std::to_string(r.ValuesPerPreset) + " is below the " +
                         std::to_string(SkipValues) + " skipped ones");
    // A preset takes 129 bytes of name field (length byte plus 128) and 4 for each value: with 100
    // values, 529 bytes. The skipped values count too, since they are present in the file.
    CheckCount(s, r.PresetCount, 129 + 4 * static_cast<int64_t>(r.ValuesPerPreset), "preset count");
    r.Presets.resize(static_cast<size_t>(r.PresetCount));
    for (auto& p : r.Presets) {
      p.Name = ReadFixedShortStr(s, 128);
      s.Seek(4 * static_cast<int64_t>(SkipValues));
      p.Values.resize(static_cast<size_t>(r.ValuesPerPreset - SkipValues));
      for (auto& v : p.Values) v = ReadInt32(s);
    }
    CardName = std::move(r.CardName);
    Version = std::move(r.Version);
    PresetCount = r.PresetCount;
    ValuesPerPreset = r.ValuesPerPreset;
    Presets = std::move(r.Presets);
    return true;
  } catch (const std::exception& e) {
    Clear();
    Problem = e.what();
    return false;
  }
}
