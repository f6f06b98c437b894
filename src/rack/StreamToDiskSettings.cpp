/*
 * Turns the stream settings into a little-endian byte record and back, keeps the record in a file
 * with two more flags in the global settings, and judges whether a wave file's header lets a
 * stream be appended. Loading starts from fresh defaults and lays the parsed record over them, so
 * a failed parse still leaves a usable set. Writer and parser share one fixed layout: a field
 * moved in one must move in the other.
 */
#include "rack/StreamToDiskSettings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "audio/WaveTakeWriter.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"

namespace {

constexpr char kSignature[] = "KVRMSTDS";

uint32_t Le32(const char* p) {
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}
uint16_t Le16(const char* p) {
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

// Bytes below 33 go from both ends, which takes spaces as well as control characters; those inside
// the name stay. The cut at 255 lets the length fit the record's single length byte.
std::string TrimmedName(const std::string& name) {
  size_t a = 0, b = name.size();
  while (a < b && static_cast<uint8_t>(name[a]) < 33) ++a;
  while (b > a && static_cast<uint8_t>(name[b - 1]) < 33) --b;
  return name.substr(a, std::min<size_t>(b - a, 255));
}

}  // namespace

int32_t ClampStreamBufferValues(int64_t values) {
  return static_cast<int32_t>(std::clamp<int64_t>(values, kStreamBufferMin, kStreamBufferMax));
}

TStreamToDiskSettings DefaultStreamSettings() {
  TStreamToDiskSettings s;
  std::random_device rd;
  std::mt19937 gen(rd());
  const int a = std::uniform_int_distribution<int>(0, 19999)(gen);
  const int b = std::uniform_int_distribution<int>(0, 999)(gen);
  // The two numbers are joined as text, so 123 and 45 give Stream12345.wav. The folder is not
  // searched for a file of that name.
  s.FileName = DefaultAudioFolder() + "Stream" + std::to_string(a) + std::to_string(b) + ".wav";
  return s;
}

std::string StreamSettingsBytes(const TStreamToDiskSettings& s) {
  const std::string name = TrimmedName(s.FileName);
  std::string b(kSignature, 8);
  Put32(b, static_cast<uint32_t>(ClampStreamBufferValues(s.BufferValues)));
  b.push_back(s.Overwrite ? 1 : 0);
  b.push_back(s.Silent ? 1 : 0);
  b.push_back(s.RamStream ? 1 : 0);
  // Counts the length byte as well as the characters. For "a.wav" it holds 6, the length byte at
  // offset 17 holds 5, the name fills 18 to 22 and the meter flag lands at 17 + 6 = 23.
  Put16(b, static_cast<uint16_t>(name.size() + 1));
  b.push_back(static_cast<char>(name.size()));
  b += name;
  b.push_back(s.VuOn ? 1 : 0);
  return b;
}

bool ParseStreamSettings(std::string_view bytes, TStreamToDiskSettings& s, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return fail("not a stream settings file");
  if (bytes.size() < 17) return fail("the record is cut short");
  const size_t n = Le16(bytes.data() + 15);
  if (n == 0) return fail("the file name's length is 0");
  if (bytes.size() < 17 + n + 1) return fail("the record is cut short");
  // The name has two lengths; the smaller one wins, so a length byte larger than its field cannot
  // pull the meter flag into the name.
  const size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[17]), n - 1);
  // Works on a copy so that s changes in one step at the end. Starting from s also keeps the two
  // import flags, which the record does not carry.
  TStreamToDiskSettings r = s;
  r.BufferValues = ClampStreamBufferValues(static_cast<int32_t>(Le32(bytes.data() + 8)));
  r.Overwrite = bytes[12] != 0;
  r.Silent = bytes[13] != 0;
  r.RamStream = bytes[14] != 0;
  r.FileName = TrimmedName(std::string(bytes.substr(18, length)));
  r.VuOn = bytes[17 + n] != 0;
  s = r;
  return true;
}

std::string StreamSettingsPath() { return DataFolders().ConfigFolder + "envStreamToDisk.env"; }

bool FileHasSignature(const std::string& fileName, std::string_view signature) {
  // The error_code form makes a failed file query answer false instead of throwing.
  std::error_code ec;
  if (signature.size() != 8 || !std::filesystem::is_regular_file(fileName, ec)) return false;
  std::ifstream in(fileName, std::ios::binary);
  char head[8];
  if (!in.read(head, 8)) return false;
  return std::memcmp(head, signature.data(), 8) == 0;
}

TStreamToDiskSettings LoadStreamSettings(const std::string& path, std::string* error) {
  TStreamToDiskSettings s = DefaultStreamSettings();
  std::ifstream in(path, std::ios::binary);
  if (in) {
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (!ParseStreamSettings(bytes, s, &why) && error) *error = path + ": " + why;
    // A valid record may hold an empty name, or one that trims to nothing; the stream still needs
    // a file to write.
    if (s.FileName.empty()) s.FileName = DefaultStreamSettings().FileName;
  }
  s.AutoImport = ReadGlobalBool("STREAMER", "AUTOIMPORT", false);
  s.AutoEdit = ReadGlobalBool("STREAMER", "AUTOEDIT", false);
  return s;
}

bool SaveStreamSettings(const TStreamToDiskSettings& s, const std::string& path, std::string* error) {
  WriteGlobalBool("STREAMER", "AUTOIMPORT", s.AutoImport);
  WriteGlobalBool("STREAMER", "AUTOEDIT", s.AutoEdit);
  return TryWriteFileSafely(path, StreamSettingsBytes(s), error);
}

std::string CheckStreamAppendHeader(std::string_view h, uint64_t fileSize, uint32_t rate) {
  // Both sizes are tested first because the checks below read fixed offsets up to byte 43.
  if (h.size() < 44 || fileSize < 44) return "it is too short to be a wave file";
  if (std::memcmp(h.data(), "RIFF", 4) != 0 || std::memcmp(h.data() + 8, "WAVEfmt ", 8) != 0 ||
      Le32(h.data() + 16) != 16 || std::memcmp(h.data() + 36, "data", 4) != 0)
    return "it is not a plain wave file (a 44-byte header)";
  // Format 1 is PCM; a stereo frame of two 16-bit samples takes 4 bytes.
  if (Le16(h.data() + 20) != 1 || Le16(h.data() + 22) != 2 || Le16(h.data() + 34) != 16 || Le16(h.data() + 32) != 4)
    return "it is not 16-bit stereo PCM";
  if (Le32(h.data() + 24) != rate) return "its sample rate " + std::to_string(Le32(h.data() + 24)) + " Hz is not the stream's " + std::to_string(rate) + " Hz";
  return {};
}
