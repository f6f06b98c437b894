/*
 * Finds the first believable MPEG audio frame of a stream and derives a playing time and tag texts
 * from it. ReadMp3FileInfo opens the file and lets ReadMp3Info skip leading ID3v2 tags, search for
 * a frame and read the ID3v1 tag at the end. The search decodes candidate headers and accepts one
 * when a matching header follows at the computed frame length. The stream position carries the
 * progress between these steps, so each helper's effect on it matters.
 */
#include "audio/MpegInfo.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>

namespace {

// Rows are Version - 1 and columns the header's two rate bits. The 0 in the reserved last column
// makes MpegFrameValid refuse the frame.
constexpr int kRates[3][4] = {{44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};
// Rows are MPEG-1 layers 1, 2 and 3, then layer 1 of the later versions, then their layers 2 and
// 3. Column 0, the free format, has no stated rate and so fails validation.
constexpr int kBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

const char* const kGenres[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal", "New Age",
    "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska",
    "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion",
    "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "Altern Rock",
    "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro",
    "Musical", "Rock & Roll", "Hard Rock", "Unknown"};
// GenreName accepts 0 to 80, so the table must keep exactly 81 entries.
static_assert(sizeof(kGenres) / sizeof(kGenres[0]) == 81);

// The text ends at the first NUL or after n bytes, then loses blanks and control characters at
// both ends. Bytes are passed on without any character set conversion.
std::string TagText(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  size_t b = 0;
  while (b < len && p[b] < 33) ++b;
  while (len > b && p[len - 1] < 33) --len;
  return std::string(reinterpret_cast<const char*>(p + b), len - b);
}

int ReadByteAt(TStream& s) {
  uint8_t b;
  return s.Read(&b, 1) == 1 ? b : -1;
}

}  // namespace

bool MpegFrameValid(const TMpegFrame& f) { return f.Version >= 1 && f.Layer >= 1 && f.BitRate >= 1 && f.SampleRate >= 1; }

// Layer 1 counts in 4-byte slots, the others in bytes. MPEG-1 layer 3 at 128 kbit/s and 44100 Hz
// gives 18432000 / 44100 = 417 bytes, or 418 with padding; the division must truncate before the
// padding is added.
int32_t MpegFrameLength(int32_t version, int32_t layer, int32_t rate, int32_t bitRate, int32_t padding) {
  if (rate <= 0) return 0;
  if (layer == 1) return (bitRate * 12000 / rate + padding) * 4;
  if (layer == 2 || (layer == 3 && version == 1)) return bitRate * 144000 / rate + padding;
  return bitRate * 72000 / rate + padding;
}

// For example 0xFFFB9064 is MPEG-1 layer 3, bit rate index 9 or 128 kbit/s, 44100 Hz, joint
// stereo, no padding, 417 bytes long. Key fields are zeroed first, so a refused header leaves a
// frame that MpegFrameValid also refuses.
bool DecodeMpegHeader(uint32_t h, TMpegFrame& f) {
  f.Version = f.Layer = f.SampleRate = f.BitRate = 0;
  f.FrameLength = 0;
  f.Copyright = f.Original = f.ProtectionBit = f.Padding = 0;
  // All eleven sync bits must be set; anything smaller has a zero among them.
  if (h < 0xFFE00000u) return false;
  static constexpr int kVersion[4] = {3, 0, 2, 1};
  f.Version = kVersion[(h >> 19) & 3];
  if (f.Version == 0) return false;
  static constexpr int kLayer[4] = {0, 3, 2, 1};
  f.Layer = kLayer[(h >> 17) & 3];
  f.SampleRate = kRates[f.Version - 1][(h >> 10) & 3];
  f.ProtectionBit = (h >> 16) & 1;
  f.Copyright = (h >> 3) & 1;
  f.Original = (h >> 2) & 1;
  f.ChannelMode = static_cast<int32_t>((h >> 6) & 3);
  f.Padding = (h >> 9) & 1;
  if (f.Layer == 0) return false;
  const int table = f.Version == 1 ? f.Layer - 1 : (f.Layer == 1 ? 3 : 4);
  const unsigned idx = (h >> 12) & 15;
  f.BitRate = idx == 15 ? 0 : kBitRates[table][idx];
  f.FrameLength = static_cast<uint16_t>(MpegFrameLength(f.Version, f.Layer, f.SampleRate, f.BitRate, f.Padding));
  return MpegFrameValid(f);
}

// Looks for an 0xFF byte, then slides a four-byte window until it decodes as a header, and
// confirms it by the next frame. On success the stream stands just behind the accepted header. On
// failure its position is wherever the search ended.
bool FindMpegFrame(TStream& s, int32_t limit, TMpegFrame& frame) {
  const int64_t start = s.GetPosition();
  const int64_t size = s.GetSize();
  TMpegFrame second;
  frame.BitRate = 0;
  for (;;) {
    int b = -1;
    while (s.GetPosition() < size - 97) {
      b = ReadByteAt(s);
      if (b == 0xFF || b < 0) break;
    }
    if (b != 0xFF) return false;
    uint32_t h = 0xFF;
    for (int i = 0; i < 3; ++i) {
      const int c = ReadByteAt(s);
      if (c < 0) return false;
      h = (h << 8) | static_cast<uint32_t>(c);
    }
    bool ok = false;
    while (s.GetPosition() < size - 96 && s.GetPosition() < start + limit) {
      if ((h >> 24) == 0xFF && DecodeMpegHeader(h, frame)) {
        ok = true;
        break;
      }
      const int c = ReadByteAt(s);
      if (c < 0) break;
      h = (h << 8) | static_cast<uint32_t>(c);
    }
    if (!ok || !MpegFrameValid(frame)) return false;
    // The window's last byte has just been read, so the header began four bytes back.
    frame.Position = static_cast<int32_t>(s.GetPosition() - 4);
    // A frame with no room for another header behind it cannot be confirmed and is passed over, so
    // a lone frame is not found.
    if (size - frame.Position - frame.FrameLength > 4) {
      s.SetPosition(frame.Position + frame.FrameLength);
      uint8_t hb[4];
      if (s.Read(hb, 4) == 4) {
        const uint32_t h2 = (static_cast<uint32_t>(hb[0]) << 24) | (hb[1] << 16) | (hb[2] << 8) | hb[3];
        // The second frame must belong to the same stream.
        if (DecodeMpegHeader(h2, second) && second.Version == frame.Version && second.Layer == frame.Layer &&
            second.SampleRate == frame.SampleRate) {
          s.SetPosition(frame.Position + 4);
          return true;
        }
      }
    }
    // The search resumes one byte after the rejected candidate, not behind its supposed length,
    // because a real frame may begin inside it.
    s.SetPosition(frame.Position + 1);
    if (s.GetPosition() >= size - 96 || s.GetPosition() >= start + limit) return false;
  }
}

uint32_t Id3v2TagSize(TStream& s) {
  const int64_t at = s.GetPosition();
  uint8_t h[10];
  const size_t got = s.Read(h, 10);
  s.SetPosition(at);
  if (got != 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF) return 0;
  // Size bytes carry seven bits each, so a set top bit means this is no tag. The bytes 0, 0, 2, 1
  // give 2 * 128 + 1 = 257, plus the 10-byte header 267, and 277 with a footer.
  if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return 0;
  uint32_t size = (static_cast<uint32_t>(h[6]) << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
  size += 10;
  if (h[5] & 0x10) size += 10;  // footer
  return size;
}

// The result and found can differ: a frame may be found in a stream of 191 bytes or fewer, which
// still returns false.
bool ReadMp3Info(TStream& s, bool& found, TMp3FileInfo& info) {
  info = TMp3FileInfo{};
  found = false;
  s.SetPosition(0);
  // Several tags may precede the audio; each is skipped by its declared size.
  int64_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    // Id3v2TagSize restores the position it started from, so the skip is made here from the
    // running total. After four tags the frame search starts regardless.
    const uint32_t n = Id3v2TagSize(s);
    if (n == 0) break;
    pos += n;
    info.Id3v2Size += n;
    if (pos >= s.GetSize()) return false;
    s.SetPosition(pos);
  }
  found = FindMpegFrame(s, 4096, info.Frame);
  if (!found) return false;
  const int64_t size = s.GetSize();
  if (size <= 191) return false;
  info.FileSize = static_cast<uint32_t>(size);
  uint8_t tag[128];
  s.SetPosition(size - 128);
  if (s.Read(tag, 128) == 128 && tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G') {
    info.HasTag = true;
    info.Title = TagText(tag + 3, 30);
    info.Artist = TagText(tag + 33, 30);
    info.Album = TagText(tag + 63, 30);
    // Unlike the other texts, the year keeps all four bytes, blanks and NULs included.
    info.Year.assign(reinterpret_cast<const char*>(tag + 93), 4);
    info.Comment = TagText(tag + 97, 30);
    info.Genre = tag[127];
  }
  // Bits divided by kbit/s give milliseconds: 4000000 bytes at 128 kbit/s are 250000 ms. The first
  // frame's rate stands for the whole stream, so a variable bit rate makes this a rough estimate.
  const int64_t audio = size - info.Frame.Position - (info.HasTag ? 128 : 0);
  info.Duration = info.Frame.BitRate > 0 ? static_cast<uint32_t>(audio * 8 / info.Frame.BitRate) : 0;
  return true;
}

bool ReadMp3FileInfo(const std::string& fileName, bool& found, TMp3FileInfo& info) {
  found = false;
  info = TMp3FileInfo{};
  try {
    TFileStream s(fileName, TFileMode::OpenRead);
    if (!ReadMp3Info(s, found, info)) return false;
  } catch (const EStreamError&) {
    return false;
  }
  // The file's own facts are added after parsing because ReadMp3Info clears info at its start.
  // ReadOnly means that no write bit is set for anyone: mode 0444 gives 1, 0644 gives 0.
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0) return false;
  info.FileDate = st.st_mtime;
  info.ReadOnly = (st.st_mode & 0222) == 0 ? 1 : 0;
  info.FileName = std::filesystem::path(fileName).filename().string();
  return true;
}

std::string GenreName(int genre) {
  if (genre < 0 || genre > 80) return "Invalid Genre Number";
  return kGenres[genre];
}
