#pragma once
// The stream-to-disk dialog's stored settings ("Config/envStreamToDisk.env"
// under the system folder) and the check an existing file must pass before a
// stream is appended to it.

#include <cstdint>
#include <string>
#include <string_view>

struct TStreamToDiskSettings {
  int32_t BufferValues = 512;  // values collected before a hand-over, 64..100000
  bool Overwrite = true;
  bool Silent = false;
  bool RamStream = false;
  std::string FileName;
  bool VuOn = true;
  // Kept in the global settings, not in the file.
  bool AutoImport = false, AutoEdit = false;
};

constexpr int32_t kStreamBufferMin = 64, kStreamBufferMax = 100000;
int32_t ClampStreamBufferValues(int64_t values);

// Defaults with a fresh name in the wave work folder.
TStreamToDiskSettings DefaultStreamSettings();
// The record's bytes; the name trimmed of control characters and cut to 255.
std::string StreamSettingsBytes(const TStreamToDiskSettings& s);
// Parses a record. False (settings untouched, *error says why) for a foreign or cut-short record.
bool ParseStreamSettings(std::string_view bytes, TStreamToDiskSettings& s, std::string* error = nullptr);

std::string StreamSettingsPath();
// True exactly when the file exists and its first eight bytes are the
// eight-character signature, byte for byte (case and zero bytes count). A
// missing, short, unreadable or foreign file gives false; so does a signature
// of any other length.
bool FileHasSignature(const std::string& fileName, std::string_view signature);
// Missing or unreadable file: defaults (a bad file's reason in *error). The two import boxes come from the global settings.
TStreamToDiskSettings LoadStreamSettings(const std::string& path = StreamSettingsPath(), std::string* error = nullptr);
bool SaveStreamSettings(const TStreamToDiskSettings& s, const std::string& path = StreamSettingsPath(),
                        std::string* error = nullptr);

// Checks the first bytes of a wave file a stream would be appended to: the
// plain 44-byte header of 16-bit stereo PCM at rate. fileSize is the whole
// file's length. Answers "" when it may be appended to, else the reason.
std::string CheckStreamAppendHeader(std::string_view head, uint64_t fileSize, uint32_t rate);
