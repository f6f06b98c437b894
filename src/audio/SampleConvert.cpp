/*
 * Converts raw sample data between bit depths, channel counts and sample rates, in memory and for
 * whole wave files. The block routines take integer samples as little-endian bytes and go through
 * a float or double where no direct path exists. ConvertWaveFile chains them: bits first, then
 * channels, then rate, each pass reading the temporary file that the pass before it wrote. Only
 * the last temporary file is renamed onto the destination, which therefore stays as it was until
 * all the work has succeeded.
 */
#include "audio/SampleConvert.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/UiServices.h"

namespace {

template <class T>
T Clamp(double v, double lo, double hi) {
  if (std::isnan(v)) return 0;  // a NaN sample of a float file becomes silence
  return static_cast<T>(std::nearbyint(std::clamp(v, lo, hi)));
}

int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
// The top byte is shifted as unsigned because a set high bit would not fit a signed int.
int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
void Put16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
void Put24(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}
void Put32(uint8_t* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
// Copied byte by byte because p may lie at any address; a cast pointer would need alignment and
// break the aliasing rules.
float GetF(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
void PutF(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

constexpr double k2m31 = 1.0 / 2147483648.0;

// One sample as a double in the sample's own scale (what the resampler works in).
double LoadScaled(const uint8_t* p, int bits, uint16_t tag) {
  // The scale differs by width: 8 bit gives -128..127, 16 bit gives -32768..32767, 24 and 32 bit
  // give about -1..1. StoreScaled undoes exactly this, so a value must go back with the same bits
  // and tag it was loaded with.
  switch (bits) {
    case 8: return static_cast<double>(*p) - 128.0;
    case 16: return Get16(p);
    case 24: return ReadInt24(p);
    default: return tag == kWaveFormatPcm ? Get32(p) * k2m31 : GetF(p);
  }
}
void StoreScaled(uint8_t* p, int bits, uint16_t tag, double y) {
  switch (bits) {
    case 8: *p = Clamp<uint8_t>(y + 128.0, 0, 255); break;
    case 16: Put16(p, Clamp<int16_t>(y, -32768, 32767)); break;
    case 24: Put24(p, FloatToInt24(static_cast<float>(y))); break;
    default:
      // Integer formats are limited on the way out, but float samples keep values beyond 1, such
      // as the overshoot of the interpolation.
      if (tag == kWaveFormatPcm) Put32(p, DoubleToInt32(y));
      else PutF(p, static_cast<float>(y));
  }
}

}  // namespace

// Full scale is 2^23, so 0.5 gives 4194304, while 1.0 would give 8388608 and is limited to
// 8388607.
int32_t FloatToInt24(float x) { return Clamp<int32_t>(static_cast<double>(x) * 8388608.0, -8388608.0, 8388607.0); }
int32_t FloatToInt32(float x) { return DoubleToInt32(x); }
// Works in double because a float has only 24 significant bits and could not hold the upper limit
// 2147483647.
int32_t DoubleToInt32(double x) {
  if (std::isnan(x)) return 0;
  return Clamp<int32_t>(x * 2147483648.0, -2147483648.0, 2147483647.0);
}
// Puts the three bytes in the top of a 32-bit word, so the sign bit lands in place without a
// separate extension, then divides by 2^31. Bytes 00 00 40 become 0x40000000 and give 0.5. The
// float result is exact, since a 24-bit sample fits its significand.
float ReadInt24(const uint8_t* p) {
  const int32_t v = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                         (static_cast<uint32_t>(p[2]) << 24));
  return static_cast<float>(v * k2m31);
}
float DecodeSample(const uint8_t* p, int bits, uint16_t tag, TSampleScale scale) {
  // Symmetric divides by the largest positive value, so an 8-bit 255 gives 127/127 = 1.0 and 0
  // gives slightly less than -1. The other scale divides by 128, giving 0.992 and exactly -1. Only
  // 8 and 16 bit look at the scale.
  const bool symmetric = scale == TSampleScale::Symmetric;
  switch (bits) {
    case 8: return static_cast<float>(static_cast<int>(p[0]) - 128) / (symmetric ? 127.0f : 128.0f);
    case 16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return static_cast<float>(v) / (symmetric ? 32767.0f : 32768.0f);
    }
    case 24: return ReadInt24(p);
    case 32:
      if (tag == kWaveFormatFloat) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
      } else {
        int32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
      }
    default: return 0;
  }
}

// Answers the number of bytes written to dest, or 0 when either width is not 8, 16, 24 or 32. The
// caller provides room for every whole source sample at the destination width; 6 bytes of 16-bit
// data need 12 bytes as 32-bit.
size_t ConvertSampleBits(const void* source, void* dest, const TWaveFormatEx& sf, size_t sourceBytes,
                         const TWaveFormatEx& df) {
  const int sb = sf.BitsPerSample, db = df.BitsPerSample;
  auto ok = [](int b) { return b == 8 || b == 16 || b == 24 || b == 32; };
  if (!ok(sb) || !ok(db)) return 0;
  const auto* in = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(dest);
  const bool srcInt32 = sb == 32 && sf.FormatTag == kWaveFormatPcm;
  const bool dstInt32 = db == 32 && df.FormatTag == kWaveFormatPcm;
  // The tag matters only at 32 bits, where integer and float share a width; equal formats are
  // copied unchanged. memmove lets the two buffers overlap here.
  if (sb == db && (sb != 32 || srcInt32 == dstInt32)) {
    std::memmove(out, in, sourceBytes);
    return sourceBytes;
  }
  const size_t sbs = static_cast<size_t>(BytesPerSample(sb)), dbs = static_cast<size_t>(BytesPerSample(db));
  // A cut-off sample at the end of the source is dropped: 7 bytes of 16-bit data give 3 samples.
  const size_t n = sourceBytes / sbs;
  if (sb == 32 && !srcInt32 && db == 16) {
    // What every render to a 16-bit file converts: the loop below without its
    // choice of formats for every value, rounded as Clamp rounds (to nearest,
    // ties to even) by the 1.5 x 2^52 sum instead of a library call a value
    // (every value lies within +-2^15 there).
    constexpr double kRound = 6755399441055744.0;
    for (size_t i = 0; i < n; ++i) {
      const double v = GetF(in + i * 4);
      // The rounding depends on the sum and the difference being evaluated as written. A compiler
      // option that lets floating-point terms be regrouped would cancel kRound, and the cast below
      // would then truncate.
      const double r = std::isnan(v) ? 0.0 : (std::clamp(v * 32768.0, -32768.0, 32767.0) + kRound) - kRound;
      Put16(out + i * 2, static_cast<int16_t>(r));
    }
    return n * 2;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = in + i * sbs;
    uint8_t* q = out + i * dbs;
    // Exact paths first, then everything through a float in -1..1.
    if (sb == 8) {
      // Moves the unsigned byte to -128..127 around zero. Each continue below goes on with the
      // next sample of the outer loop, so the shared path further down is not run.
      const int u = *p - 128;
      switch (db) {
        case 16: Put16(q, static_cast<int16_t>(u * 256)); continue;
        case 24: Put24(q, FloatToInt24(u * 0.0078125f)); continue;
        default:
          if (dstInt32) Put32(q, DoubleToInt32(u / 128.0));
          else PutF(q, u * 0.007874015718698502f);
          // The float path scales by 1/127 and the integer paths by 1/128: byte 255 becomes about
          // 1.0 as float but 32512 as 16 bit.
          continue;
      }
    }
    if (sb == 16) {
      const int s = Get16(p);
      switch (db) {
        // Integer division cuts toward zero, unlike the rounding of the wider sources: -255 / 256
        // is 0 and gives 128, the middle of the byte range, while -32768 gives 0.
        case 8: *q = static_cast<uint8_t>(s / 256 + 128); continue;
        case 24: Put24(q, FloatToInt24(s * (1.0f / 32768))); continue;
        default:
          if (dstInt32) Put32(q, DoubleToInt32(s / 32768.0));
          else PutF(q, s * (1.0f / 32768));
          continue;
      }
    }
    double v;
    if (sb == 24) v = ReadInt24(p);
    else if (srcInt32) v = Get32(p) * k2m31;
    else v = GetF(p);
    switch (db) {
      // Limited as a signed value before 128 is added, so 1.0 ends at 127 + 128 = 255 and does not
      // wrap to 0.
      case 8: *q = static_cast<uint8_t>(Clamp<int>(v * 128.0, -128, 127) + 128); break;
      case 16: Put16(q, Clamp<int16_t>(v * 32768.0, -32768, 32767)); break;
      case 24: Put24(q, FloatToInt24(static_cast<float>(v))); break;
      default:
        if (dstInt32) Put32(q, srcInt32 ? Get32(p) : FloatToInt32(static_cast<float>(v)));
        else PutF(q, static_cast<float>(v));
    }
  }
  return n * dbs;
}

// Doubles every sample in scratch, then copies the result back over the input: A B becomes A A B
// B. Both buffers need room for twice byteCount. Samples are copied as bytes, so the format tag
// plays no part.
bool MonoToStereo(uint8_t* buffer, uint8_t* scratch, int bits, size_t byteCount, uint16_t) {
  const size_t bs = static_cast<size_t>(BytesPerSample(bits));
  const size_t n = byteCount / bs;
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(scratch + 2 * i * bs, buffer + i * bs, bs);
    std::memcpy(scratch + (2 * i + 1) * bs, buffer + i * bs, bs);
  }
  std::memcpy(buffer, scratch, 2 * n * bs);
  return true;
}

// Averages each pair in place and leaves the mono data in the first half of the buffer. Going
// upward is required: frame i is written at i * bs and read from 2 * i * bs, so no unread sample
// is overwritten.
bool StereoToMono(uint8_t* buffer, int bits, uint16_t tag, size_t byteCount) {
  const size_t bs = static_cast<size_t>(BytesPerSample(bits));
  const size_t frames = byteCount / bs / 2;
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* a = buffer + 2 * i * bs;
    const uint8_t* b = a + bs;
    uint8_t* q = buffer + i * bs;
    switch (bits) {
      // Both bytes are unsigned with 128 as silence, so their plain average keeps that middle; 200
      // and 101 give 150, with the half dropped.
      case 8: *q = static_cast<uint8_t>((a[0] + b[0]) / 2); break;
      case 16: Put16(q, static_cast<int16_t>(std::nearbyint((Get16(a) + Get16(b)) * 0.5))); break;
      case 24: Put24(q, FloatToInt24((ReadInt24(a) + ReadInt24(b)) * 0.5f)); break;
      default:
        if (tag == kWaveFormatPcm) Put32(q, FloatToInt32(static_cast<float>((Get32(a) * k2m31 + Get32(b) * k2m31) * 0.5)));
        else PutF(q, (GetF(a) + GetF(b)) * 0.5f);
    }
  }
  return true;
}

// A fifth-degree polynomial in x, evaluated from the innermost bracket out, for a point between p0
// (x = 0) and p1 (x = 1). At x = 0 it answers p0 exactly; at x = 1 the weights add up to p1, as
// nearly as the constant equals 1/24. Between them the result can go beyond the neighbouring
// samples, so integer formats must limit it.
double Interpolate6(double x, double pm2, double pm1, double p0, double p1, double p2, double p3) {
  return p0 + 0.04166666666 * x *
                  ((p1 - pm1) * 16 + (pm2 - p2) * 2 +
                   x * ((p1 + pm1) * 16 - pm2 - 30 * p0 - p2 +
                        x * (66 * p1 - 70 * p0 - 33 * p2 + 39 * pm1 + 7 * p3 - 9 * pm2 +
                             x * (126 * p0 - 124 * p1 + 61 * p2 - 64 * pm1 - 12 * p3 + 13 * pm2 +
                                  x * ((p1 - p0) * 50 + (pm1 - p2) * 25 + (p3 - pm2) * 5)))));
}

// f describes the output, so its rate is the target rate, while its width and channels hold for
// both sides. input must hold three frames beyond advanceFrames, because the last position still
// reads frame n + 3. Answers the bytes written, or 0 for other than one or two channels, a target
// rate of 0 or an empty advance.
size_t ResampleBlock(const uint8_t* input, size_t advanceFrames, uint32_t sourceRate, uint8_t* output,
                     size_t outputCapacity, TResampleState& st, const TWaveFormatEx& f) {
  const int ch = f.Channels;
  if ((ch != 1 && ch != 2) || f.SamplesPerSec == 0 || advanceFrames == 0) return 0;
  const int bits = f.BitsPerSample;
  const size_t bs = static_cast<size_t>(BytesPerSample(bits));
  const size_t frameBytes = bs * static_cast<size_t>(ch);
  // Source frames moved per output frame: 44100 to 22050 gives 2.0, and 22050 to 44100 gives 0.5.
  const double step = static_cast<double>(sourceRate) / f.SamplesPerSec;
  auto sample = [&](int64_t frame, int c) -> double {
    // Frame -1 maps to History[c][0], the newest kept frame, and -2 to History[c][1].
    if (frame < 0) return frame >= -2 ? st.History[c][-frame - 1] : 0.0;  // two frames of history are kept
    return LoadScaled(input + static_cast<size_t>(frame) * frameBytes + static_cast<size_t>(c) * bs, bits, f.FormatTag);
  };
  size_t written = 0;
  double pos = st.Position;
  while (pos < static_cast<double>(advanceFrames) && written + frameBytes <= outputCapacity) {
    const auto n = static_cast<int64_t>(std::floor(pos));
    const double x = pos - static_cast<double>(n);
    for (int c = 0; c < ch; ++c) {
      const double y = Interpolate6(x, sample(n - 2, c), sample(n - 1, c), sample(n, c), sample(n + 1, c),
                                    sample(n + 2, c), sample(n + 3, c));
      StoreScaled(output + written + static_cast<size_t>(c) * bs, bits, f.FormatTag, y);
    }
    written += frameBytes;
    pos += step;
  }
  // The next block starts after advanceFrames, so its frames -1 and -2 are the last two of this
  // one. Without them each block boundary would be interpolated against silence.
  for (int c = 0; c < ch; ++c) {
    st.History[c][0] = sample(static_cast<int64_t>(advanceFrames) - 1, c);
    st.History[c][1] = advanceFrames >= 2 ? sample(static_cast<int64_t>(advanceFrames) - 2, c) : st.History[c][0];
  }
  // The part of the step that reaches past this block is carried over: ending at 4096.5 after 4096
  // frames makes the next block start at 0.5. Starting each block at 0 would shift the pitch and
  // the length.
  st.Position = pos - static_cast<double>(advanceFrames);
  return written;
}

// ---- whole files -------------------------------------------------------------------------

namespace {

// Owns one descriptor and closes it when it goes out of scope; -1 means none.
struct TFd {
  int Fd = -1;
  ~TFd() { if (Fd >= 0) ::close(Fd); }
};

// Repeats short reads until n bytes are there. The end of the file is not an error: the answer is
// true and got is smaller than n. pread leaves the file position alone.
bool ReadAt(int fd, int64_t pos, void* buf, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, static_cast<uint8_t*>(buf) + got, n - got, pos + static_cast<int64_t>(got));
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return true;
}

// Writes at the current file position, so the passes append block after block from wherever
// nextOut placed that position.
bool WriteAll(int fd, const void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, static_cast<const uint8_t*>(buf) + done, n - done);
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// A fresh file beside `near`, claimed by exclusive creation.
std::string ClaimTempFile(const std::string& near, const char* stem, TFd& fd) {
  // The same folder as the target, since rename cannot move a file to another file system.
  const std::filesystem::path dir = std::filesystem::path(near).parent_path();
  for (int i = 1; i < 100000; ++i) {
    std::string name = (dir / (std::string(".") + stem + std::to_string(::getpid()) + "-" + std::to_string(i) + ".tmp")).string();
    fd.Fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);  // a new temporary file
    if (fd.Fd >= 0) return name;
    // Only a name already taken is worth another number; after any other failure the answer is an
    // empty name.
    if (errno != EEXIST) break;
  }
  return {};
}

// One pass reads [offset, end) of `in` and writes sample data to `out`.
struct TPassFiles {
  int In = -1;
  int64_t Offset = 0, End = 0;
  int Out = -1;
};

bool BitsPass(const TPassFiles& p, const TWaveFormatEx& sf, const TWaveFormatEx& df, int64_t& outBytes) {
  const size_t sbs = static_cast<size_t>(BytesPerSample(sf.BitsPerSample));
  const size_t block = 2048 * sbs;
  // out has room for 2048 samples at the widest target, 4 bytes each, whatever the source width.
  std::vector<uint8_t> in(block), out(2048 * 4);
  outBytes = 0;
  for (int64_t pos = p.Offset; pos < p.End;) {
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block), p.End - pos));
    want -= want % sbs;
    if (want == 0) break;
    size_t got;
    if (!ReadAt(p.In, pos, in.data(), want, got) || got == 0) return false;
    got -= got % sbs;
    const size_t n = ConvertSampleBits(in.data(), out.data(), sf, got, df);
    if (!WriteAll(p.Out, out.data(), n)) {
      ShowErrorMessage("Error converting bits. Disk full?");
      return false;
    }
    outBytes += static_cast<int64_t>(n);
    pos += static_cast<int64_t>(got);
    // The file ended inside this block; the samples that were read are kept and the pass succeeds.
    if (got < want) break;
  }
  return true;
}

bool ChannelsPass(const TPassFiles& p, const TWaveFormatEx& f, uint16_t destChannels, int64_t& outBytes) {
  const size_t bs = static_cast<size_t>(BytesPerSample(f.BitsPerSample));
  const size_t block = 3000 * 2 * bs;
  // Both buffers hold twice a block because mono grows in place: for 16 bit a block is 12000 bytes
  // and becomes 24000.
  std::vector<uint8_t> buf(2 * block), scratch(2 * block);
  outBytes = 0;
  for (int64_t pos = p.Offset; pos < p.End;) {
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block), p.End - pos));
    want -= want % (bs * f.Channels);
    if (want == 0) break;
    size_t got;
    if (!ReadAt(p.In, pos, buf.data(), want, got) || got == 0) return false;
    got -= got % (bs * f.Channels);
    size_t n;
    if (f.Channels == 1 && destChannels == 2) {
      MonoToStereo(buf.data(), scratch.data(), f.BitsPerSample, got, f.FormatTag);
      n = got * 2;
    } else {
      StereoToMono(buf.data(), f.BitsPerSample, f.FormatTag, got);
      n = got / 2;
    }
    if (!WriteAll(p.Out, buf.data(), n)) {
      ShowErrorMessage("Error converting channels. Disk full?");
      return false;
    }
    outBytes += static_cast<int64_t>(n);
    pos += static_cast<int64_t>(got);
  }
  return true;
}

bool RatePass(const TPassFiles& p, const TWaveFormatEx& f, uint32_t sourceRate, int64_t& outBytes) {
  const size_t frameBytes = static_cast<size_t>(BytesPerSample(f.BitsPerSample)) * f.Channels;
  const size_t advance = 4096;
  // Each read takes the look-ahead as well, but the loop moves on by advance frames only, so those
  // frames are read again at the start of the next block.
  const size_t blockBytes = (advance + kResampleLookAhead) * frameBytes;
  const double ratio = static_cast<double>(f.SamplesPerSec) / sourceRate;
  // The spare frames keep the capacity from ending a block early: 44100 to 48000 turns 4096 frames
  // into at most 4459, and the buffer holds 4462.
  const size_t outCap = (static_cast<size_t>(advance * ratio) + 4) * frameBytes;
  std::vector<uint8_t> in(blockBytes), out(outCap);
  // One state serves the whole pass, since it joins the blocks together.
  TResampleState st;
  outBytes = 0;
  const int64_t total = (p.End - p.Offset) / static_cast<int64_t>(frameBytes);
  for (int64_t frame = 0; frame < total; frame += static_cast<int64_t>(advance)) {
    const size_t adv = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(advance), total - frame));
    // Look-ahead past the end of the data must read as silence, which is 128 for unsigned 8-bit
    // samples and 0 for the others.
    std::fill(in.begin(), in.end(), f.BitsPerSample == 8 ? 128 : 0);
    const int64_t pos = p.Offset + frame * static_cast<int64_t>(frameBytes);
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(blockBytes), (total - frame) * static_cast<int64_t>(frameBytes)));
    size_t got;
    // Only the frames to be advanced over have to be there; missing look-ahead frames stay silent.
    if (!ReadAt(p.In, pos, in.data(), want, got) || got < std::min(want, adv * frameBytes)) return false;
    const size_t n = ResampleBlock(in.data(), adv, sourceRate, out.data(), out.size(), st, f);
    // A last block may give nothing when the carried position already lies beyond it, for instance
    // one frame left and a position of 1.5.
    if (n && !WriteAll(p.Out, out.data(), n)) {
      ShowErrorMessage("Error converting sample rate. Disk full?");
      return false;
    }
    outBytes += static_cast<int64_t>(n);
  }
  return true;
}

void PutHeader(int fd, const TWaveFormatEx& f, int64_t dataBytes) {
  TWaveHeader h;
  MakeWaveHeader(f, h, static_cast<uint32_t>(dataBytes));
  // The RIFF size counts everything after its own field: 44 header bytes less 8, so 1000 data
  // bytes give 1036.
  uint32_t riff = static_cast<uint32_t>(dataBytes + 36);
  std::memcpy(h.data() + 4, &riff, 4);
  (void)::pwrite(fd, h.data(), h.size(), 0);
}

}  // namespace

bool ConvertWaveFile(const std::string& source, const std::string& dest, int64_t dataOffset, int64_t dataEnd,
                     const TWaveFormatEx& sourceFormat, const TWaveFormatEx& destFormat, bool headerless) {
  TFd src;
  src.Fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (src.Fd < 0) {
    ShowErrorMessage("Cannot open " + source);
    return false;
  }
  // A range that ends before it starts is treated as empty.
  if (dataEnd < dataOffset) dataEnd = dataOffset;
  const int64_t header = headerless ? 0 : 44;
  TWaveFormatEx cur = sourceFormat;
  TPassFiles files{src.Fd, dataOffset, dataEnd, -1};
  std::vector<std::string> temps;
  // Keeps every descriptor open until the function returns, because the next pass reads from the
  // previous output. They are held by pointer so that growth of the vector cannot copy a TFd and
  // close its descriptor.
  std::vector<std::unique_ptr<TFd>> fds;
  auto cleanup = [&] {
    for (auto& t : temps) ::unlink(t.c_str());
  };
  auto nextOut = [&]() -> bool {
    auto fd = std::make_unique<TFd>();
    std::string name = ClaimTempFile(dest, "conv", *fd);
    if (name.empty()) return false;
    // Noted before the seek, so that cleanup also removes the file when the seek fails.
    temps.push_back(name);
    // Leaves room for the header, which can be written only once the pass knows its data length.
    if (header && ::lseek(fd->Fd, header, SEEK_SET) != header) return false;
    files.Out = fd->Fd;
    fds.push_back(std::move(fd));
    return true;
  };
  auto finishPass = [&](const TWaveFormatEx& f, int64_t bytes) {
    if (header) PutHeader(files.Out, f, bytes);
    // The output just written becomes the next input, with its data range starting behind the
    // header.
    files = TPassFiles{files.Out, header, header + bytes, -1};
    cur = f;
  };
  int64_t bytes = 0;
  // At 32 bits integer against float counts as a difference although the width is equal; at other
  // widths the tag is not compared.
  const bool bitsDiffer = sourceFormat.BitsPerSample != destFormat.BitsPerSample ||
                          (sourceFormat.BitsPerSample == 32 &&
                           (sourceFormat.FormatTag == kWaveFormatPcm) != (destFormat.FormatTag == kWaveFormatPcm));
  bool ok = true;
  ShowProgress(0, "Converting Bits", "Converting", "", 250);
  if (ok && bitsDiffer) {
    TWaveFormatEx f;
    MakeWaveFormat(destFormat.FormatTag, cur.Channels, cur.SamplesPerSec, destFormat.BitsPerSample, f);
    ok = nextOut() && BitsPass(files, cur, f, bytes);
    if (ok) finishPass(f, bytes);
  }
  if (ok && cur.Channels != destFormat.Channels) {
    // Only mono to stereo and back is possible; 6 channels to 2, for example, fails here and
    // leaves dest untouched.
    if (!((cur.Channels == 1 && destFormat.Channels == 2) || (cur.Channels == 2 && destFormat.Channels == 1))) {
      ok = false;
    } else {
      TWaveFormatEx f;
      MakeWaveFormat(cur.FormatTag, destFormat.Channels, cur.SamplesPerSec, cur.BitsPerSample, f);
      ok = nextOut() && ChannelsPass(files, cur, destFormat.Channels, bytes);
      if (ok) finishPass(f, bytes);
    }
  }
  // A rate of 0 on either side skips this pass, which also keeps RatePass from dividing by zero.
  if (ok && cur.SamplesPerSec != destFormat.SamplesPerSec && cur.SamplesPerSec > 0 && destFormat.SamplesPerSec > 0) {
    TWaveFormatEx f;
    MakeWaveFormat(cur.FormatTag, cur.Channels, destFormat.SamplesPerSec, cur.BitsPerSample, f);
    const uint32_t from = cur.SamplesPerSec;
    ok = nextOut() && RatePass(files, f, from, bytes);
    if (ok) finishPass(f, bytes);
  }
  // No temporary file means that no pass ran.
  if (ok && temps.empty()) {
    // Nothing to convert: copy the data; the source is the user's file and stays.
    TWaveFormatEx f = cur;
    f.ExtraSize = 0;
    ok = nextOut();
    std::vector<uint8_t> buf(131072);
    bytes = 0;
    for (int64_t pos = dataOffset; ok && pos < dataEnd;) {
      size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), dataEnd - pos));
      size_t got;
      if (!ReadAt(src.Fd, pos, buf.data(), want, got) || got == 0) break;
      ok = WriteAll(files.Out, buf.data(), got);
      pos += static_cast<int64_t>(got);
      bytes += static_cast<int64_t>(got);
    }
    if (ok) finishPass(f, bytes);
  }
  HideProgress();
  if (ok) {
    const std::string last = temps.back();
    // Taken off the list so that cleanup removes only the intermediate files. fds.back() belongs
    // to this same file, as both lists grow together. The data are synced before the rename, so
    // that dest does not come to name a file whose contents have not reached the disk.
    temps.pop_back();
    // dest is a temporary or work file of the editor (every caller's), never a user's file.
    ok = ::fsync(fds.back()->Fd) == 0 && ::rename(last.c_str(), dest.c_str()) == 0;
    if (!ok) {
      ::unlink(last.c_str());
      ShowErrorMessage("Cannot write " + dest);
    }
  }
  cleanup();
  return ok;
}

void FillSampleRates(std::vector<std::string>& list) {
  // Replaces whatever the list held before.
  list = {"11025", "16000", "22050", "32000", "32075", "34000", "38000", "44000", "44100",
          "48000", "66150", "64000", "88200", "96000", "132300", "176400", "192000"};
}

// Pairs of a description and its patterns, all parted by bars, with semicolons between patterns.
// The string is built on the first call, and the reference stays valid until the program ends.
const std::string& AudioFileFilter() {
  static const std::string filter =
      "Audio Files(wav,ogg,mp3,au,snd,voc,iff,aiff,aifc,w64,mat4,mat5,pvf,xi,htk,dec,sgi,paf,svx,sf,pvf)|*.wav;*.ogg;*.mp3;"
      "*.au;*.snd;*.voc;*.iff;*.aiff;*.aifc;*.w64;*.mat4;*.mat5;*.pvf;*.xi;*.htk;*.dec;*.sgi;*.paf;*.svx;*.sf;*.pvf|"
      "Microsoft WAV (*.wav)|*.wav|Ogg Vorbis (*.ogg)|*.ogg|MP3 (*.mp3)|*.mp3|NeXT (*.au,*.snd)|*.au;*.snd|"
      "Apple AIFF (*.aiff)|*.aiff;*.aifc;*.sgi|Sun (*.dec)|*.dec|Paris Audio File(*.paf)|*.paf|"
      "Commodore Amiga(*.iff,*.svx)|*.iff;*.svx|IRCAM (*.sf)|*.sf|Creative (*.voc)|*.voc|"
      "Sound Forge(*.w64)|*.w64|GNU Octave 2.0(*.mat4)|*.mat4|GNU Octave 2.1(*.mat5)|*.mat5|"
      "Portable Voice Format(*.pvf)|*.pvf|Fasttracker2 (*.xi)|*.xi|HMM Tool Kit (*.htk)|*.htk|All Files (*.*)|*.*|";
  return filter;
}
