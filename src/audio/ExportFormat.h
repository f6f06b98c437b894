#pragma once
// The output format of an audio export or of saving an audio file: the writer
// kind and every writer's settings side by side, presets, descriptions, the
// matching of a source file's format and the 789-byte stored format file.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/WaveFormat.h"

class TAudioFileInfo;

enum TAudioFormatKind : int32_t { akPcm = 0, akAcm = 1, akBlade = 2, akLame = 3, akVorbis = 4, akSndFile = 5 };

// A native-endian 32-bit field of a packed encoder record.
template <size_t N>
int32_t RecordInt32(const std::array<uint8_t, N>& a, int offset) {
  int32_t v;
  std::memcpy(&v, a.data() + offset, 4);
  return v;
}
template <size_t N>
void SetRecordInt32(std::array<uint8_t, N>& a, int offset, int32_t v) {
  std::memcpy(a.data() + offset, &v, 4);
}

class TAudioFormat {
 public:
  static constexpr size_t kFileSize = 789;
  TAudioFormat();

  int32_t Kind() const { return Kind_; }
  // Refuses a kind whose codec is missing (message, kind 0).
  void SetKind(int32_t kind);
  static std::vector<std::string> KindNames();
  std::string KindDescription() const;
  std::vector<std::string> DescribeFormat() const;
  std::string FormatSummary() const;
  TWaveFormatEx GetWaveFormat() const;
  std::string FileExtension() const;
  void ApplyPreset(int index);
  // The export-format dialog on this format: true on OK, with its choices
  // taken (a refused kind falls back as in SetKind); Cancel changes nothing.
  bool EditFormat();
  void SetOwnerWindow(uintptr_t handle) { OwnerWindow = handle; }
  bool LoadFromFile(const std::string& fileName);
  bool SaveToFile(const std::string& fileName) const;
  // The stored bytes (789) and their reading; a short buffer keeps the missing parts.
  std::vector<uint8_t> Bytes() const;
  void SetBytes(const std::vector<uint8_t>& bytes);
  bool MatchSourceFormat(const TAudioFileInfo& source);

  // Field access of the packed records.
  int32_t Lame(int offset) const;
  void SetLame(int offset, int32_t v);
  int32_t Vorbis(int offset) const;
  float VorbisQuality() const;

  std::array<uint8_t, kFormatAreaSize> ACMFormat{};
  std::array<uint8_t, 15> BladeConfig{};
  TWaveFormatEx PCMFormat;
  std::array<uint8_t, 331> LameConfig{};
  std::array<uint8_t, 260> VorbisConfig{};
  std::array<uint8_t, 32> SndFileInfo{};
  uintptr_t OwnerWindow = 0;  // the window the format dialog opens over

  // Offsets in LameConfig.
  enum : int {
    lcType = 0, lcVersion = 4, lcSize = 8, lcSampleRate = 12, lcResample = 16, lcMode = 20, lcBitRate = 24,
    lcMaxBitRate = 28, lcPreset = 32, lcMpegVersion = 36, lcVbrQuality = 72
  };

 private:
  void LameConfigDefaults();
  void VorbisConfigDefaults();
  int32_t SndFileInt(int offset) const;
  void SetSndFileInt(int offset, int32_t v);
  int32_t Kind_ = akPcm;
};

// 8000 .. 48000, snapped to the nearer MPEG sample rate.
int32_t SnapMp3SampleRate(int32_t rate);
std::string SndFileMajorName(int32_t format);
std::string SndFileMajorExtension(int32_t format);
