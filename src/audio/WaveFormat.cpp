/*
 * Builds and parses the RIFF WAVE layout: format records, the 44-byte header and the chunks of a
 * stream. Header fields and chunk sizes go through little-endian byte helpers, while the format,
 * sampler and loop records are copied as raw bytes. ReadWaveChunks walks the stream once and fills
 * a TWaveReadResult, whose methods then find the sample data and measure its playable part. The
 * samples stay in the stream; just their offset and size are kept.
 */
#include "audio/WaveFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// The top byte is widened to unsigned before its shift, since a value of 128 or more would
// otherwise reach the sign bit of an int.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

std::string UpperId(const char id[4]) {
  std::string s(id, 4);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Strips control bytes, NULs and blanks from both ends, so "fmt " gives "fmt". An id made of
// nothing else gives an empty string, which the chunk walk takes as filler.
std::string TrimmedLowerId(const std::string& id) {
  size_t b = 0, e = id.size();
  while (b < e && static_cast<unsigned char>(id[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(id[e - 1]) < 33) --e;
  std::string s = id.substr(b, e - b);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool ReadU32(TStream& s, uint32_t& v) {
  uint8_t b[4];
  if (s.Read(b, 4) != 4) return false;
  v = Get32(b);
  return true;
}

}  // namespace

void InitSamplerChunk(TSamplerChunk& chunk) { chunk = TSamplerChunk{}; }

void MakeWaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, TWaveFormatEx& out) {
  // A float tag survives with 32 or 64 bits; other widths fall back to PCM.
  if (tag == kWaveFormatFloat && bits != 32 && bits != 64) tag = kWaveFormatPcm;
  out.FormatTag = tag;
  out.Channels = channels;
  out.SamplesPerSec = rate;
  out.BitsPerSample = bits;
  // Frame and byte rates are derived here: 2 channels of 16 bits give 4 bytes a frame, and at
  // 44100 Hz 176400 bytes a second.
  out.BlockAlign = static_cast<uint16_t>((channels * bits) / 8);
  out.AvgBytesPerSec = out.BlockAlign * rate;
  out.ExtraSize = 0;
}

void MakePCMWaveFormat(uint16_t channels, uint32_t rate, uint16_t bits, TWaveFormatEx& out) {
  MakeWaveFormat(kWaveFormatPcm, channels, rate, bits, out);
}

void MakeFloatWaveFormat(uint16_t channels, uint32_t rate, TWaveFormatEx& out) {
  MakeWaveFormat(kWaveFormatFloat, channels, rate, 32, out);
}

void CopyWaveFormat(const TWaveFormatEx& source, TWaveFormatEx& dest) {
  dest = source;
  // The extra bytes lie behind the 18-byte record and are not copied, so the copy must not
  // announce them.
  dest.ExtraSize = 0;
}

bool SameWaveFormat(const TWaveFormatEx& a, const TWaveFormatEx& b) {
  return a.FormatTag == b.FormatTag && a.Channels == b.Channels && a.SamplesPerSec == b.SamplesPerSec &&
         a.BitsPerSample == b.BitsPerSample;
}

std::string FormatDescription(const TWaveFormatEx& f) {
  return std::to_string(f.BitsPerSample) + " bit " + (f.Channels == 1 ? "mono" : "stereo") + " @ " +
         std::to_string(f.SamplesPerSec) + " hz";
}

int BytesPerSample(int bits) {
  switch (bits) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 64: return 8;
    default: return 4;
  }
}

// The subformat starts at byte 24: the 18-byte record, 2 bytes of valid bits and a 4-byte channel
// mask. The 22 extra bytes asked for reach to the end of the GUID.
uint16_t EffectiveFormatTag(const uint8_t* area) {
  TWaveFormatEx f;
  std::memcpy(&f, area, sizeof f);
  // The extensible record's subformat GUID starts with the plain tag.
  if (f.FormatTag == kWaveFormatExtensible && f.ExtraSize >= 22) return static_cast<uint16_t>(area[24] | (area[25] << 8));
  return f.FormatTag;
}

void MakeWaveHeader(const TWaveFormatEx& f, TWaveHeader& h, uint32_t dataSize) {
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes: 1000 data bytes give 1036. With no data size
  // yet, both sizes stay 0.
  Put32(h.data() + 4, dataSize ? dataSize + 36 : 0);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, f.FormatTag);
  Put16(h.data() + 22, f.Channels);
  Put32(h.data() + 24, f.SamplesPerSec);
  Put32(h.data() + 28, f.AvgBytesPerSec);
  Put16(h.data() + 32, f.BlockAlign);
  Put16(h.data() + 34, f.BitsPerSample);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, dataSize);
}

void WriteWaveHeader(TStream& s, const TWaveFormatEx& format, uint32_t dataSize) {
  TWaveHeader h;
  MakeWaveHeader(format, h, dataSize);
  // Replaces the 0 that MakeWaveHeader stores for an empty wave, so a file without samples still
  // gets a RIFF size of 36.
  Put32(h.data() + 4, dataSize + 36);
  s.SetPosition(0);
  s.WriteBuffer(h.data(), h.size());
}

// The pointer leads into Chunks and is valid while that vector is neither changed nor destroyed.
const TWaveChunk* TWaveReadResult::FindDataChunk() const {
  for (const auto& c : Chunks)
    if (TrimmedLowerId(c.Id) == "data") return &c;
  return nullptr;
}

uint32_t TWaveReadResult::PlayableDataBytes() const {
  const TWaveChunk* d = FindDataChunk();
  if (!d) return 0;
  // The size in the file may exceed what follows. With size 1000, offset 44 and a 543-byte file,
  // 499 bytes remain, and a 4-byte frame cuts them to 496.
  int64_t bytes = std::min<int64_t>(d->Size, std::max<int64_t>(0, FileSize - d->Offset));
  const int align = Format().BlockAlign ? Format().BlockAlign : 1;
  return static_cast<uint32_t>(bytes - bytes % align);
}

// Moves the stream's position and does not put it back, so a caller seeks before reading samples.
TWaveReadResult ReadWaveChunks(TStream& s) {
  TWaveReadResult r;
  InitSamplerChunk(r.Sampler);
  r.Sampler.MidiUnityNote = 0xFFFFFFFFu;
  r.FileSize = s.GetSize();
  s.SetPosition(0);
  char id[4];
  uint32_t size = 0;
  if (s.Read(id, 4) != 4 || UpperId(id) != "RIFF") {
    r.Error = "not a RIFF file";
    return r;
  }
  if (!ReadU32(s, size) || s.Read(id, 4) != 4 || UpperId(id) != "WAVE") {
    r.Error = "not a WAVE file";
    return r;
  }
  r.Opened = true;
  const int64_t end = r.FileSize;
  while (s.GetPosition() < end) {
    if (s.Read(id, 4) != 4) break;
    std::string raw(id, 4);
    std::string trimmed = TrimmedLowerId(raw);
    if (trimmed.empty()) continue;  // filler bytes between chunks
    if (!ReadU32(s, size)) break;
    const int64_t body = s.GetPosition();
    const int64_t avail = end - body;
    TWaveChunk c;
    c.Id = raw;
    c.Size = size;
    c.Offset = static_cast<uint32_t>(body);
    const std::string up = UpperId(id);
    if (up == "FMT ") {
      r.FormatArea.fill(0);
      // Bounded by the declared size, the area and the bytes left in the file; the rest of the
      // area stays zero.
      const size_t keep = static_cast<size_t>(std::min<int64_t>({size, static_cast<int64_t>(kFormatAreaSize), avail}));
      s.Read(r.FormatArea.data(), keep);
      // Writers copy 18 + extra size bytes: never more than the area or the body holds.
      TWaveFormatEx f = r.Format();
      const int64_t bodyExtra = std::max<int64_t>(0, static_cast<int64_t>(keep) - 18);
      if (f.ExtraSize > bodyExtra) f.ExtraSize = static_cast<uint16_t>(bodyExtra);
      if (f.ExtraSize > kMaxFormatExtraSize) f.ExtraSize = kMaxFormatExtraSize;
      if (keep < 18) f.ExtraSize = 0;
      std::memcpy(r.FormatArea.data(), &f, sizeof f);
      // The chunk is pushed further down, so the current count is its index. A later "fmt " chunk
      // replaces an earlier one, whereas the first data chunk wins.
      r.FmtChunk = static_cast<int>(r.Chunks.size());
      r.FmtBytes = static_cast<uint32_t>(keep);
    } else if (up == "DATA") {
      // nothing to copy: the samples stay in the file
    } else if (up == "SMPL") {
      uint8_t head[36];
      if (size >= 36 && avail >= 36 && s.Read(head, 36) == 36) {
        std::memcpy(&r.Sampler, head, 36);
        r.HasSampler = true;
        // The loop count comes from the file, so it is capped by the room before memory is
        // reserved: an 84-byte body holds (84 - 36) / 24 = 2 loops, even if 5 are claimed.
        const int64_t room = (std::min<int64_t>(size, avail) - 36) / 24;
        const int64_t n = std::min<int64_t>(r.Sampler.NumSampleLoops, room);
        r.Loops.resize(static_cast<size_t>(n));
        if (n > 0) s.Read(r.Loops.data(), static_cast<size_t>(n) * 24);
        r.Sampler.NumSampleLoops = static_cast<uint32_t>(n);
      }
    } else {
      if (size > 0 && avail > 0) {
        c.Data.resize(static_cast<size_t>(std::min<int64_t>(size, avail)));
        // Shrinks the copy to the bytes that really arrived.
        c.Data.resize(s.Read(c.Data.data(), c.Data.size()));
      }
      if (up == "FACT") r.FactValue = c.Data.size() >= 4 ? Get32(c.Data.data()) : 0;
    }
    r.Chunks.push_back(std::move(c));
    // Counted from the body's start, so it does not matter how much a branch above read. The
    // 64-bit sum cannot wrap.
    int64_t next = body + static_cast<int64_t>(size);
    if (next > end) break;  // the chunk runs past the end: nothing follows it
    s.SetPosition(next);
    // Odd bodies are followed by a zero pad byte. For 5 bytes at 44, a zero at 49 is skipped and
    // the walk goes on at 50; another value there already belongs to the next id, so it returns to
    // 49.
    if (size & 1) {
      uint8_t pad = 1;
      if (s.Read(&pad, 1) == 1 && pad != 0) s.SetPosition(next);  // a writer that left the pad out
    }
  }
  const TWaveFormatEx& f = r.Format();
  // The first failing test names the error. The chunks gathered so far stay in the result, and 16
  // bytes are enough for the fields up to BitsPerSample.
  if (r.FmtChunk < 0)
    r.Error = "no \"fmt \" chunk";
  else if (r.FmtBytes < 16)
    r.Error = "short \"fmt \" chunk";
  else if (f.Channels == 0)
    r.Error = "0 channels";
  else if (f.AvgBytesPerSec == 0 || f.SamplesPerSec == 0)
    r.Error = "0 bytes per second";
  else if (!r.FindDataChunk())
    r.Error = "no \"data\" chunk";
  if (r.Error.empty())
    r.DurationMs = static_cast<uint32_t>(std::nearbyint(static_cast<double>(r.PlayableDataBytes()) / f.AvgBytesPerSec * 1000.0));
  return r;
}

void WriteExtraChunks(const TWaveChunks& chunks, TStream& dest) {
  for (const auto& c : chunks) {
    if (c.Data.empty()) continue;
    const std::string t = TrimmedLowerId(c.Id);
    if (t.empty() || t == "smpl" || t == "data" || t == "wave" || t == "fmt" || t == "fact" || t == "peak") continue;
    uint8_t head[8];
    std::memcpy(head, c.Id.data(), 4);
    // The size written is that of the kept body, which can be shorter than the size the source
    // file declared.
    Put32(head + 4, static_cast<uint32_t>(c.Data.size()));
    dest.WriteBuffer(head, 8);
    dest.WriteBuffer(c.Data.data(), c.Data.size());
    // The pad is not part of the size: a 5-byte body is stored with size 5 and takes 14 bytes in
    // all.
    if (c.Data.size() & 1) {
      uint8_t pad = 0;
      dest.WriteBuffer(&pad, 1);
    }
  }
}
