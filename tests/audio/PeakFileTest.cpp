/*
 * Checks how minimum and maximum peaks are computed from audio samples, stored in a peak file next
 * to the audio, and reused or rebuilt later. BuildPeaks pulls bytes through a reader callback,
 * EncodePeakFile and DecodePeakFile convert between arrays and file bytes, and UpdatePeaks decides
 * between keeping, loading and rebuilding. The tests serve samples from memory while a real audio
 * file on disk supplies the name and the modification time. Unsaved edits may change the peaks in
 * memory but not the stored file.
 */
#include "audio/PeakFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <filesystem>

#include "AudioTestSupport.h"
#include "support/FileFaults.h"

namespace {

using audiotest::TTempDir;

TWaveFormatEx Format(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t rate = 44100) {
  TWaveFormatEx f;
  MakeWaveFormat(tag, channels, rate, bits, f);
  return f;
}

// The reader keeps a reference to data, so the vector must outlive it. A temporary works only when
// the reader is used within the same full expression, as in the empty-file test.
TPeakReader ReaderOf(const std::vector<uint8_t>& data) {
  return [&data](uint64_t offset, void* buffer, size_t bytes) -> size_t {
    // Must come before the subtraction below, which would wrap around for an offset past the end.
    // A read across the end gives a short count.
    if (offset >= data.size()) return 0;
    const size_t n = std::min<size_t>(bytes, data.size() - offset);
    std::memcpy(buffer, data.data() + offset, n);
    return n;
  };
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& s) {
  // Copies the samples in the machine's own byte order, which matches WAVE data on a little-endian
  // machine.
  std::vector<uint8_t> b(s.size() * 2);
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

// An audio file on disk whose sample bytes the reader serves (no header parsing needed here).
struct TAudioOnDisk {
  std::string Name;
  std::vector<uint8_t> Data;
  TWaveFormatEx Fmt;
  uint64_t Frames;
  // The returned source reads from this object's Data by reference, so the object has to stay
  // alive while the source is in use. Passing false marks samples that differ from the file on
  // disk.
  TPeakSource Source(bool matchesDisk = true) const {
    TPeakSource s;
    s.AudioFile = Name;
    s.Frames = Frames;
    s.Format = Fmt;
    s.MatchesDisk = matchesDisk;
    s.Read = ReaderOf(Data);
    return s;
  }
};

TAudioOnDisk MakeAudio(const TTempDir& dir, int frames) {
  TAudioOnDisk a;
  a.Name = dir / "take.wav";
  a.Fmt = Format(1, 2, 16);
  a.Frames = static_cast<uint64_t>(frames);
  // The same sine goes into memory and into the file, so both hold equal samples.
  a.Data = Bytes16(audiotest::Sine16(frames, 2, 440, 44100, 0.5));
  audiotest::WriteBytes(a.Name, audiotest::PcmWave16(audiotest::Sine16(frames, 2, 440, 44100, 0.5), 2, 44100));
  return a;
}

void SetMtime(const std::string& name, time_t when) {
  utimbuf t{when, when};
  // The assertion is allowed here because the function returns void; a failure leaves this helper
  // but not the calling test.
  ASSERT_EQ(::utime(name.c_str(), &t), 0);
}

}  // namespace

TEST(PeakFileTest, EmptyFileHasThreeLevelsOfHundredZeroEntries) {
  TPeakData peaks;
  ASSERT_TRUE(BuildPeaks(peaks, ReaderOf({}), Format(1, 2, 16), 0));
  const std::string bytes = EncodePeakFile(peaks, MakePeakHead(0, 44100, 46000.25));
  // A head of 48 bytes, then three levels with two sides each; 100 entries of two floats make 800
  // bytes per side.
  ASSERT_EQ(bytes.size(), 48u + 6 * 800);
  EXPECT_EQ(bytes.substr(0, 4), "GFXF");
  double date;
  // The head has the tag at 0, the date at 4, three entry counts from 12 and the rate at 44. The
  // values are copied out because offset 4 isn't aligned for a double.
  std::memcpy(&date, bytes.data() + 4, 8);
  EXPECT_EQ(date, 46000.25);
  for (size_t l = 0; l < 3; ++l) {
    int64_t count;
    std::memcpy(&count, bytes.data() + 12 + 8 * l, 8);
    EXPECT_EQ(count, 100);
  }
  uint32_t rate;
  std::memcpy(&rate, bytes.data() + 44, 4);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(bytes.find_first_not_of('\0', 48), std::string::npos);
}

TEST(PeakFileTest, KnownFileGivesExactBytes) {
  // 512 stereo frames: left ramps 0..511 then a -32767 spike, right constant 1000.
  std::vector<int16_t> s;
  for (int i = 0; i < 512; ++i) {
    s.push_back(static_cast<int16_t>(i == 300 ? -32767 : i));
    s.push_back(1000);
  }
  const auto data = Bytes16(s);
  TPeakData peaks;
  ASSERT_TRUE(BuildPeaks(peaks, ReaderOf(data), Format(1, 2, 16), 512));
  const std::string bytes = EncodePeakFile(peaks, MakePeakHead(512, 44100, 1.5));
  // Each level has a count of full blocks plus 100 spare entries. 512 frames fill two fine blocks
  // of 256 and none of the larger ones, which gives 102, 100 and 100. Both sides are always
  // stored, at eight bytes an entry.
  ASSERT_EQ(bytes.size(), 48u + 2 * 8 * (100 + 100 + 102));
  auto entry = [&](size_t offset) {
    float mm[2];
    std::memcpy(mm, bytes.data() + offset, 8);
    return std::make_pair(mm[0], mm[1]);
  };
  // Minimum and maximum start at 0, so a positive channel has minimum 0.
  EXPECT_EQ(entry(48), std::make_pair(-1.0f, 511.0f / 32767));                 // coarse left
  EXPECT_EQ(entry(48 + 800), std::make_pair(0.0f, 1000.0f / 32767));         // coarse right
  // The fine level starts behind the coarse and middle ones, that is, after four sides of 800
  // bytes.
  const size_t fine = 48 + 4 * 800;
  EXPECT_EQ(entry(fine), std::make_pair(0.0f, 255.0f / 32767));              // fine left, frames 0-255
  EXPECT_EQ(entry(fine + 8), std::make_pair(-1.0f, 511.0f / 32767));         // frames 256-511
  EXPECT_EQ(entry(fine + 16), std::make_pair(0.0f, 0.0f));                   // spare
  EXPECT_EQ(entry(fine + 102 * 8), std::make_pair(0.0f, 1000.0f / 32767));   // fine right
}

TEST(PeakFileTest, SampleFormatsScaleAsDrawn) {
  struct TCase {
    const char* name;
    TWaveFormatEx fmt;
    std::vector<uint8_t> frame;  // one mono frame
    float expected;
  };
  const float f = -0.25f;
  std::vector<uint8_t> floatBytes(4);
  std::memcpy(floatBytes.data(), &f, 4);
  // 8-bit samples are unsigned around 128, so 255 is +127 and 1 is -127. The wider integers are
  // signed and low byte first: 0x01, 0x80 is -32767, and 0x400000 is half of the 24-bit range.
  const TCase cases[] = {
      {"8-bit", Format(1, 1, 8), {255}, 127.0f / 127},
      {"8-bit low", Format(1, 1, 8), {1}, -127.0f / 127},
      {"16-bit", Format(1, 1, 16), {0x01, 0x80}, -32767.0f / 32767},
      {"24-bit", Format(1, 1, 24), {0x00, 0x00, 0x40}, 0.5f},
      {"32-bit integer", Format(1, 1, 32), {0, 0, 0, 0xC0}, -0.5f},
      {"32-bit float", Format(3, 1, 32), floatBytes, -0.25f},
  };
  for (const auto& c : cases) {
    float mm[4] = {0, 0, 0, 0};
    ScanPeakBytes(c.frame.data(), 1, c.fmt, mm);
    // The results are left minimum, left maximum, right minimum, right maximum. As they start at
    // 0, a single negative sample moves only the minimum and a positive one only the maximum.
    EXPECT_EQ(c.expected < 0 ? mm[0] : mm[1], c.expected) << c.name;
    EXPECT_EQ(mm[2], 0.0f) << c.name << ": a mono file's right side stays zero";
    EXPECT_EQ(mm[3], 0.0f) << c.name;
  }
}

TEST(PeakFileTest, ExactlyOneCoarseBlockOfFramesComputesOneEntry) {
  std::vector<int16_t> s(32768, 0);
  // The spike sits in the last frame of the block, so it must count for entry 0 and not spill into
  // entry 1.
  s[32767] = 16384;
  const auto data = Bytes16(s);
  TPeakData peaks;
  ASSERT_TRUE(BuildPeaks(peaks, ReaderOf(data), Format(1, 1, 16), 32768));
  ASSERT_EQ(peaks.Count(0), 101);
  EXPECT_EQ(peaks.Left[0][0].Max, 16384.0f / 32767);
  EXPECT_EQ(peaks.Left[0][1].Max, 0.0f);
  // 32768 / 256 = 128 fine blocks plus the 100 spare entries.
  EXPECT_EQ(peaks.Count(2), 228);
  for (const auto& e : peaks.Right[2]) EXPECT_EQ(e.Max, 0.0f);
}

TEST(PeakFileTest, ReopeningAnUnchangedFileLoadsThePeakFile) {
  TTempDir dir;
  const auto audio = MakeAudio(dir, 20000);
  TPeakData first;
  bool dirty = false, written = false;
  ASSERT_EQ(UpdatePeaks(first, dirty, audio.Source(), &written), TPeakUpdate::Rebuilt);
  EXPECT_TRUE(written);
  const std::string stored = filefaults::Slurp(PeakFileName(audio.Name));
  // 20000 frames don't fill a coarse block, but fill two middle ones and 78 fine ones; each entry
  // takes eight bytes for each of two sides.
  ASSERT_EQ(stored.size(), 48u + 16 * (100 + 102 + 178));

  TPeakData reopened;
  int progressCalls = 0;
  TPeakSource s = audio.Source();
  // Counts the call and then returns true through the comma operator.
  s.Progress = [&](int, int) { return ++progressCalls, true; };
  EXPECT_EQ(UpdatePeaks(reopened, dirty, s), TPeakUpdate::Loaded);
  EXPECT_EQ(progressCalls, 0) << "loading shows no progress";
  // The head made here has date 0, so only the arrays from byte 48 on can be compared.
  EXPECT_EQ(EncodePeakFile(reopened, MakePeakHead(20000, 44100, 0)).substr(48), stored.substr(48));
  // Arrays in memory and a matching file: nothing to do.
  EXPECT_EQ(UpdatePeaks(reopened, dirty, s), TPeakUpdate::Unchanged);
}

TEST(PeakFileTest, StalePeakFilesAreRebuilt) {
  struct TCase {
    const char* name;
    std::function<void(const TAudioOnDisk&)> spoil;
  };
  const TCase cases[] = {
      {"new mtime", [](const TAudioOnDisk& a) { SetMtime(a.Name, 2000000000); }},
      {"truncated", [](const TAudioOnDisk& a) {
         // Cuts off eight bytes, exactly one entry, so the head is still intact and only the
         // length gives it away.
         std::filesystem::resize_file(PeakFileName(a.Name), std::filesystem::file_size(PeakFileName(a.Name)) - 8);
       }},
      {"head only", [](const TAudioOnDisk& a) { std::filesystem::resize_file(PeakFileName(a.Name), 48); }},
      {"foreign tag", [](const TAudioOnDisk& a) {
         auto b = filefaults::Slurp(PeakFileName(a.Name));
         b[0] = 'X';
         filefaults::Spit(PeakFileName(a.Name), b);
       }},
      {"missing", [](const TAudioOnDisk& a) { std::filesystem::remove(PeakFileName(a.Name)); }},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    const auto audio = MakeAudio(dir, 9000);
    // A fixed time before the first build makes sure that the later time of the first case really
    // differs.
    SetMtime(audio.Name, 1700000000);
    TPeakData peaks;
    bool dirty = false;
    ASSERT_EQ(UpdatePeaks(peaks, dirty, audio.Source()), TPeakUpdate::Rebuilt) << c.name;
    const std::string good = filefaults::Slurp(PeakFileName(audio.Name));
    c.spoil(audio);
    // Starts with empty arrays, so the update has to consult the spoiled file instead of keeping
    // what is in memory.
    TPeakData reopened;
    bool written = false;
    EXPECT_EQ(UpdatePeaks(reopened, dirty, audio.Source(), &written), TPeakUpdate::Rebuilt) << c.name;
    EXPECT_TRUE(written) << c.name;
    const std::string now = filefaults::Slurp(PeakFileName(audio.Name));
    EXPECT_EQ(now.size(), good.size()) << c.name;
    // The head is left out because it holds the date, which the first case changes.
    EXPECT_EQ(now.substr(48), good.substr(48)) << c.name << ": same audio, same peaks";
  }
}

TEST(PeakFileTest, UnsavedEditNeverWritesThePeakFile) {
  TTempDir dir;
  const auto audio = MakeAudio(dir, 12000);
  TPeakData peaks;
  bool dirty = false;
  ASSERT_EQ(UpdatePeaks(peaks, dirty, audio.Source()), TPeakUpdate::Rebuilt);
  const std::string onDisk = filefaults::Slurp(PeakFileName(audio.Name));

  // An edit in the work copy (silence) that is not saved.
  TAudioOnDisk edited = audio;
  std::fill(edited.Data.begin(), edited.Data.end(), 0);
  dirty = true;
  // Starts as true to show that the call sets it to false when nothing is written.
  bool written = true;
  ASSERT_EQ(UpdatePeaks(peaks, dirty, edited.Source(/*matchesDisk=*/false), &written), TPeakUpdate::Rebuilt);
  EXPECT_FALSE(written);
  EXPECT_EQ(peaks.Left[2][0].Max, 0.0f) << "the view shows the edit";
  // The same flag goes back in, and the result shows that the rebuild cleared it; otherwise each
  // call would scan the audio again.
  EXPECT_EQ(UpdatePeaks(peaks, dirty, edited.Source(false)), TPeakUpdate::Unchanged);
  EXPECT_EQ(filefaults::Slurp(PeakFileName(audio.Name)), onDisk);

  // The program dies here; the unchanged file reopens with its own peaks.
  TPeakData reopened;
  bool clean = false;
  ASSERT_EQ(UpdatePeaks(reopened, clean, audio.Source()), TPeakUpdate::Loaded);
  // The sine has amplitude 0.5 and a period of about 100 frames, so the first 256 frames contain a
  // full peak, while the silent edit would give 0.
  EXPECT_GT(reopened.Left[2][0].Max, 0.4f);
}

TEST(PeakFileTest, DecodeRefusesMismatchesWithoutTouchingThePeaks) {
  TPeakData peaks;
  const auto data = Bytes16(audiotest::Sine16(1000, 1, 100, 44100));
  ASSERT_TRUE(BuildPeaks(peaks, ReaderOf(data), Format(1, 1, 16), 1000));
  const TPeakHead head = MakePeakHead(1000, 44100, 4.0);
  const std::string good = EncodePeakFile(peaks, head);
  struct TCase {
    const char* name;
    std::string bytes;
    TPeakHead expected;
  };
  TPeakHead otherDate = head, otherRate = head, otherFrames = MakePeakHead(1001, 44100, 4.0);
  // Even a tiny difference in the date has to count as another file.
  otherDate.Date = 4.0000001;
  otherRate.Rate = 48000;
  std::string hugeCount = good;
  const int64_t huge = int64_t{1} << 60;
  // Offset 28 holds the count of the fine level. With 16 bytes per entry for both sides, 2^60
  // entries make 2^64 bytes, which wraps to 0 in 64 bits, so a size check based on a plain product
  // would be misled.
  std::memcpy(hugeCount.data() + 28, &huge, 8);
  const TCase cases[] = {
      {"empty", "", head},
      {"short head", good.substr(0, 47), head},
      {"cut arrays", good.substr(0, good.size() - 1), head},
      {"other date", good, otherDate},
      {"other rate", good, otherRate},
      {"other length", good, otherFrames},
      {"entry count beyond the file", hugeCount, MakePeakHead(1000, 44100, 4.0)},
  };
  for (const auto& c : cases) {
    TPeakData target;
    // Gives the target a recognisable state; a frame count of 5 after the refusal shows that
    // decoding left it alone.
    target.Allocate(5);
    std::string why;
    EXPECT_FALSE(DecodePeakFile(c.bytes, c.expected, target, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    EXPECT_EQ(target.PeakFrames, 5u) << c.name;
  }
  TPeakData loaded;
  ASSERT_TRUE(DecodePeakFile(good, head, loaded));
  EXPECT_EQ(EncodePeakFile(loaded, head), good);
}
