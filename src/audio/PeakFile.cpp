/*
 * Computes the minimum and maximum of stretches of audio at several step sizes and caches them in
 * a file beside the audio. UpdatePeaks decides between keeping the peaks in memory, loading the
 * cached file and rebuilding from the samples. A cached file counts as current when its date,
 * entry counts, length and rate equal those expected of the audio. Encoding and decoding share one
 * fixed byte layout and must change together.
 */
#include "audio/PeakFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "audio/SampleConvert.h"
#include "base/SafeFileWrite.h"

namespace {

constexpr char kPeakTag[4] = {'G', 'F', 'X', 'F'};
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30

// Fields are appended one by one as raw native-endian bytes, so structure padding does not reach
// the file.
template <typename T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// The copy avoids unaligned access, since fields lie at offsets such as 4 and 12. Callers must
// have checked the length beforehand.
template <typename T>
T Get(std::string_view bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

size_t ArraysBytes(const TPeakHead& head) {
  size_t total = 0;
  for (int64_t c : head.Counts) total += 2 * static_cast<size_t>(c) * sizeof(TPeakEntry);
  return total;
}

}  // namespace

// The division drops a partial last step, which the spare entries make up for: 1000 frames in
// steps of 300 need 4 entries while the division gives 3. BuildPeaks relies on this, as it indexes
// without a bounds check.
int64_t PeakCount(uint64_t frames, int level) {
  return static_cast<int64_t>(frames / kPeakSteps[static_cast<size_t>(level)]) + kPeakSpareEntries;
}

TPeakHead MakePeakHead(uint64_t frames, uint32_t rate, double date) {
  TPeakHead head;
  head.Date = date;
  for (int l = 0; l < kPeakLevels; ++l) head.Counts[static_cast<size_t>(l)] = PeakCount(frames, l);
  head.Frames = frames;
  head.Rate = rate;
  return head;
}

void TPeakData::Free() {
  for (int l = 0; l < kPeakLevels; ++l) {
    Left[static_cast<size_t>(l)] = {};
    Right[static_cast<size_t>(l)] = {};
  }
  PeakFrames = 0;
}

// Entries start at zero, so the spare ones that BuildPeaks does not reach read as silence.
void TPeakData::Allocate(uint64_t frames) {
  PeakFrames = frames;
  for (int l = 0; l < kPeakLevels; ++l) {
    const size_t n = static_cast<size_t>(PeakCount(frames, l));
    Left[static_cast<size_t>(l)].assign(n, TPeakEntry{});
    Right[static_cast<size_t>(l)].assign(n, TPeakEntry{});
  }
}

// take.wav and take.mp3 in one folder share the name take.wgxf; the head's date, length and rate
// then tell whether the file fits.
std::string PeakFileName(const std::string& audioFile) {
  std::filesystem::path p(audioFile);
  p.replace_extension(".wgxf");
  return p.string();
}

// Gives local time in days, so noon on 1970-01-02 is 25570.5. The offset is the one in force at
// the file's time, not today's, which keeps the value stable across daylight saving changes. A
// different time zone does change it, and the exact comparison then makes cached peaks stale.
bool FileDateDays(const std::string& file, double& days) {
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return false;
  std::tm local{};
  const time_t secs = st.st_mtim.tv_sec;
  ::localtime_r(&secs, &local);
  const double localSeconds = static_cast<double>(secs) + static_cast<double>(local.tm_gmtoff) +
                              static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
  days = kUnixEpochDays + localSeconds / 86400.0;
  return true;
}

// Only widens the ranges already in out, so the caller must set them first and can scan block
// after block. Channels beyond the second are ignored, and mono leaves out[2] and out[3]
// untouched.
void ScanPeakBytes(const uint8_t* data, size_t frames, const TWaveFormatEx& format, float out[4]) {
  const int bits = format.BitsPerSample;
  const size_t bytes = static_cast<size_t>(BytesPerSample(bits));
  const size_t channels = format.Channels;
  if (bytes == 0 || channels == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return;
  const size_t frameBytes = bytes * channels;
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* p = data + f * frameBytes;
    const float l = DecodeSample(p, bits, format.FormatTag, TSampleScale::Symmetric);
    out[0] = std::min(out[0], l);
    out[1] = std::max(out[1], l);
    if (channels >= 2) {
      const float r = DecodeSample(p + bytes, bits, format.FormatTag, TSampleScale::Symmetric);
      out[2] = std::min(out[2], r);
      out[3] = std::max(out[3], r);
    }
  }
}

void PeakMinMaxRange(const TPeakReader& read, const TWaveFormatEx& format, uint64_t start, uint64_t count,
                     uint8_t* buffer, float out[4]) {
  // Starting at zero means each range includes silence: samples between 0.2 and 0.5 give 0 to 0.5.
  // It also gives mono audio a flat right side.
  out[0] = out[1] = out[2] = out[3] = 0;
  const size_t frameBytes = static_cast<size_t>(BytesPerSample(format.BitsPerSample)) * format.Channels;
  if (frameBytes == 0 || !read) return;
  // BuildPeaks supplies a buffer of kPeakReadBlock bytes, so the 24-bit block must not be larger
  // than that.
  const size_t block = format.BitsPerSample == 24 ? kPeakReadBlock24 : kPeakReadBlock;
  const uint64_t framesPerBlock = std::max<uint64_t>(1, block / frameBytes);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t want = std::min(framesPerBlock, count - done);
    const size_t got = read((start + done) * frameBytes, buffer, static_cast<size_t>(want * frameBytes));
    // Only whole frames count. Trailing bytes of a split frame are read again in the next round,
    // and a read of less than one frame ends the scan.
    const size_t frames = got / frameBytes;
    if (frames == 0) break;
    ScanPeakBytes(buffer, frames, format, out);
    done += frames;
  }
}

// Each level is computed from the samples again, not from a finer level, so the audio is read once
// per level. A stop leaves peaks allocated but partly filled.
bool BuildPeaks(TPeakData& peaks, const TPeakReader& read, const TWaveFormatEx& format, uint64_t frames,
                const TPeakProgress& progress) {
  peaks.Allocate(frames);
  std::vector<uint8_t> buffer(kPeakReadBlock);
  for (int l = 0; l < kPeakLevels; ++l) {
    const uint64_t step = kPeakSteps[static_cast<size_t>(l)];
    auto& left = peaks.Left[static_cast<size_t>(l)];
    auto& right = peaks.Right[static_cast<size_t>(l)];
    size_t entry = 0;
    for (uint64_t pos = 0; pos < frames; pos += step, ++entry) {
      float mm[4];
      // The step is not cut at the end of the audio, so the last range may reach past it and ends
      // when the reader returns less than a frame.
      PeakMinMaxRange(read, format, pos, step, buffer.data(), mm);
      left[entry] = {mm[0], mm[1]};
      right[entry] = {mm[2], mm[3]};
      // The percentage restarts at each level and refers to the step's beginning: position 500 of
      // 2000 reports 25, and the last report may stay below 100.
      if (progress && !progress(l, static_cast<int>(static_cast<double>(pos) / static_cast<double>(frames) * 100.0 + 0.5)))
        return false;
    }
  }
  return true;
}

// The layout is the tag at 0, date at 4, three counts at 12, frames at 36 and rate at 44, then
// from byte 48 every level's left entries followed by its right ones.
std::string EncodePeakFile(const TPeakData& peaks, const TPeakHead& head) {
  std::string out;
  out.reserve(kPeakHeadSize + ArraysBytes(head));
  out.append(kPeakTag, 4);
  Put(out, head.Date);
  for (int64_t c : head.Counts) Put(out, c);
  Put(out, head.Frames);
  Put(out, head.Rate);
  for (int l = 0; l < kPeakLevels; ++l) {
    for (const auto* side : {&peaks.Left[static_cast<size_t>(l)], &peaks.Right[static_cast<size_t>(l)]}) {
      // The head's count rules; arrays shorter than it are padded with zero entries.
      const size_t n = static_cast<size_t>(head.Counts[static_cast<size_t>(l)]);
      for (size_t i = 0; i < n; ++i) {
        const TPeakEntry e = i < side->size() ? (*side)[i] : TPeakEntry{};
        Put(out, e.Min);
        Put(out, e.Max);
      }
    }
  }
  return out;
}

bool DecodePeakHead(std::string_view bytes, TPeakHead& head) {
  if (bytes.size() < kPeakHeadSize || std::memcmp(bytes.data(), kPeakTag, 4) != 0) return false;
  head.Date = Get<double>(bytes, 4);
  for (size_t l = 0; l < kPeakLevels; ++l) head.Counts[l] = Get<int64_t>(bytes, 12 + 8 * l);
  head.Frames = Get<uint64_t>(bytes, 36);
  head.Rate = Get<uint32_t>(bytes, 44);
  return true;
}

bool DecodePeakFile(std::string_view bytes, const TPeakHead& expected, TPeakData& peaks, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  TPeakHead head;
  if (!DecodePeakHead(bytes, head)) return fail("not a peak file");
  // The date is compared as the exact 64-bit value it was written as.
  if (std::memcmp(&head.Date, &expected.Date, sizeof(double)) != 0) return fail("peak file older than the audio");
  if (head.Frames != expected.Frames || head.Rate != expected.Rate) return fail("peak file of another length or rate");
  for (int l = 0; l < kPeakLevels; ++l) {
    const size_t i = static_cast<size_t>(l);
    // Comparing the counts with PeakCount before they are used keeps a damaged file from dictating
    // the sizes computed below.
    if (head.Counts[i] != expected.Counts[i] || head.Counts[i] != PeakCount(head.Frames, l))
      return fail("peak file with wrong entry counts");
  }
  // DecodePeakHead has checked that the head is complete, so this unsigned subtraction cannot
  // wrap. Extra bytes behind the arrays are accepted.
  if (bytes.size() - kPeakHeadSize < ArraysBytes(head)) return fail("peak file cut short");
  // Loading into a local object leaves the caller's peaks as they were on every failure.
  TPeakData loaded;
  loaded.Allocate(head.Frames);
  size_t offset = kPeakHeadSize;
  for (int l = 0; l < kPeakLevels; ++l) {
    for (auto* side : {&loaded.Left[static_cast<size_t>(l)], &loaded.Right[static_cast<size_t>(l)]}) {
      const size_t n = side->size() * sizeof(TPeakEntry);
      // Copying whole arrays requires TPeakEntry to be Min then Max without padding, just as
      // EncodePeakFile writes them.
      std::memcpy(side->data(), bytes.data() + offset, n);
      offset += n;
    }
  }
  peaks = std::move(loaded);
  return true;
}

namespace {

bool ReadWholeFile(const std::string& name, std::string& out) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

// The checks run from cheap to costly, and dirty collects every reason to rebuild. Peaks in memory
// are kept when nothing speaks against them, otherwise the file is loaded, and as a last resort
// the samples are scanned.
TPeakUpdate UpdatePeaks(TPeakData& peaks, bool& dirty, const TPeakSource& source, bool* written,
                        std::string* writeError) {
  if (written) *written = false;
  double date = 0;
  const bool haveAudio = !source.AudioFile.empty() && FileDateDays(source.AudioFile, date);
  const TPeakHead head = MakePeakHead(source.Frames, source.Format.SamplesPerSec, date);
  const std::string peakName = haveAudio ? PeakFileName(source.AudioFile) : std::string();

  // Peaks of unsaved data never come from, nor go to, the peak file.
  std::string bytes;
  const bool inMemory = !peaks.Empty() && peaks.PeakFrames == source.Frames;
  if (!dirty && !source.MatchesDisk) {
    if (inMemory) return TPeakUpdate::Unchanged;
    dirty = true;
  }
  // The file is read even when peaks are in memory, because its stored date shows whether the
  // audio on disk has changed since.
  if (!dirty && (!haveAudio || !ReadWholeFile(peakName, bytes))) dirty = true;
  if (!dirty) {
    TPeakHead stored;
    if (!DecodePeakHead(bytes, stored) || std::memcmp(&stored.Date, &head.Date, sizeof(double)) != 0 ||
        stored.Counts != head.Counts || stored.Frames != head.Frames || stored.Rate != head.Rate)
      dirty = true;
  }
  if (!dirty && inMemory) return TPeakUpdate::Unchanged;
  // A short file is as stale as a foreign one.
  if (!dirty && DecodePeakFile(bytes, head, peaks)) return TPeakUpdate::Loaded;

  // Building aside means that a stop through Progress keeps the previous peaks instead of
  // half-finished ones.
  TPeakData built;
  if (!BuildPeaks(built, source.Read, source.Format, source.Frames, source.Progress)) return TPeakUpdate::Stopped;
  peaks = std::move(built);
  dirty = false;
  if (haveAudio && source.MatchesDisk) {
    std::string error;
    // A failed write does not undo the rebuild: the peaks in memory stay valid, the result is
    // still Rebuilt, and the error is handed over through writeError if given.
    if (TryWriteFileSafely(peakName, EncodePeakFile(peaks, head), &error)) {
      if (written) *written = true;
    } else if (writeError) {
      *writeError = error;
    }
  }
  return TPeakUpdate::Rebuilt;
}
