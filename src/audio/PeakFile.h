#pragma once
// Three levels of per-block channel minima and maxima for drawing a wave at
// any zoom. They are kept beside the audio file in a ".wgxf" file so that an
// unchanged file is not scanned again; the file is only written while the
// peaks describe the audio file as it is on disk.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/WaveFormat.h"

constexpr int kPeakLevels = 3;  // coarse, medium, fine
constexpr std::array<uint32_t, kPeakLevels> kPeakSteps = {32768, 8192, 256};
constexpr int64_t kPeakSpareEntries = 100;
constexpr size_t kPeakHeadSize = 48;
// One read of the scan: whole samples of every width.
constexpr size_t kPeakReadBlock = 65536;
constexpr size_t kPeakReadBlock24 = 30000;

struct TPeakEntry {
  float Min = 0;
  float Max = 0;
};

// The 48-byte head of a peak file.
struct TPeakHead {
  double Date = 0;  // the audio file's mtime, days from 1899-12-30
  std::array<int64_t, kPeakLevels> Counts{};
  uint64_t Frames = 0;
  uint32_t Rate = 0;
};

// Entries of one level for a length in frames (the spare entries stay zero).
int64_t PeakCount(uint64_t frames, int level);
TPeakHead MakePeakHead(uint64_t frames, uint32_t rate, double date);

struct TPeakData {
  std::array<std::vector<TPeakEntry>, kPeakLevels> Left, Right;
  uint64_t PeakFrames = 0;

  bool Empty() const { return Left[0].empty(); }
  int64_t Count(int level) const { return static_cast<int64_t>(Left[static_cast<size_t>(level)].size()); }
  void Free();
  // Zeroed arrays sized for frames.
  void Allocate(uint64_t frames);
};

// "song.wav" -> "song.wgxf" in the same folder.
std::string PeakFileName(const std::string& audioFile);
// The file's modification time as days from 1899-12-30 with the time of day as
// fraction. False when the file does not exist.
bool FileDateDays(const std::string& file, double& days);

// Minimum and maximum of each channel over whole frames of raw sample bytes;
// results start at 0. Mono feeds the left results, more channels are read as
// stereo pairs. out: min left, max left, min right, max right.
void ScanPeakBytes(const uint8_t* data, size_t frames, const TWaveFormatEx& format, float out[4]);

// Reads up to `bytes` bytes at a byte offset of the sample data; answers the
// bytes read (0 ends the scan).
using TPeakReader = std::function<size_t(uint64_t byteOffset, void* buffer, size_t bytes)>;
// Called with a percentage; false stops the build (the peaks stay dirty).
using TPeakProgress = std::function<bool(int level, int percent)>;

// MinMaxRange of frames start ... start + count - 1. buffer holds kPeakReadBlock bytes.
void PeakMinMaxRange(const TPeakReader& read, const TWaveFormatEx& format, uint64_t start, uint64_t count,
                     uint8_t* buffer, float out[4]);
// Fills all three levels from the reader. False when progress stopped it.
bool BuildPeaks(TPeakData& peaks, const TPeakReader& read, const TWaveFormatEx& format, uint64_t frames,
                const TPeakProgress& progress = {});

// The bytes of a peak file.
std::string EncodePeakFile(const TPeakData& peaks, const TPeakHead& head);
// Reads the head; false when the bytes are shorter than it or the tag is wrong.
bool DecodePeakHead(std::string_view bytes, TPeakHead& head);
// Loads the arrays when the head equals `expected` and the file holds every
// array; otherwise false with the reason in *why and peaks untouched.
bool DecodePeakFile(std::string_view bytes, const TPeakHead& expected, TPeakData& peaks, std::string* why = nullptr);

// What an update needs to know of the audio.
struct TPeakSource {
  std::string AudioFile;  // the user's file (not a work copy); empty: no peak file
  uint64_t Frames = 0;
  TWaveFormatEx Format{};
  // The data read are those of AudioFile on disk (no unsaved change): only
  // then may the peak file be written.
  bool MatchesDisk = true;
  TPeakReader Read;
  TPeakProgress Progress;
};

enum class TPeakUpdate { Unchanged, Loaded, Rebuilt, Stopped };

// Brings peaks up to date: loads them from the peak file when it describes the
// audio file, else rebuilds them and, when MatchesDisk, rewrites the peak file
// (safely; a failed write leaves the old one and is reported in *writeError).
// dirty: set by every data change, cleared here once rebuilt.
TPeakUpdate UpdatePeaks(TPeakData& peaks, bool& dirty, const TPeakSource& source, bool* written = nullptr,
                        std::string* writeError = nullptr);
