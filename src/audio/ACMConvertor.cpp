/*
 * Converts buffers between PCM and five compressed WAVE codecs by building small WAVE files in
 * memory and letting libsndfile read or write them. SetActive checks the two format records,
 * settles the direction and sizes the buffers; the caller then fills InputBuffer, and Convert
 * leaves its result in OutputBuffer. Decoding wraps the input in a WAVE header and reads samples
 * back, while encoding writes samples to a memory file and cuts out its data chunk. No codec state
 * passes from one Convert to the next, since each call opens and closes its own memory file.
 */
#include "audio/ACMConvertor.h"

#include <algorithm>
#include <cstring>

#include "audio/CodecLibraries.h"

namespace {

// An in-memory file for libsndfile's virtual I/O.
struct TMemFile {
  std::vector<uint8_t> Bytes;
  int64_t Pos = 0;
  static int64_t Len(void* u) { return static_cast<int64_t>(static_cast<TMemFile*>(u)->Bytes.size()); }
  // A target before the start is clamped to 0, but one past the end is kept: Read then finds
  // nothing there, and Write grows Bytes over the gap with zeros.
  static int64_t Seek(int64_t off, int whence, void* u) {
    auto* m = static_cast<TMemFile*>(u);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->Pos : static_cast<int64_t>(m->Bytes.size());
    m->Pos = std::max<int64_t>(0, base + off);
    return m->Pos;
  }
  static int64_t Read(void* p, int64_t n, void* u) {
    auto* m = static_cast<TMemFile*>(u);
    const int64_t avail = std::max<int64_t>(0, static_cast<int64_t>(m->Bytes.size()) - m->Pos);
    n = std::min(n, avail);
    if (n > 0) std::memcpy(p, m->Bytes.data() + m->Pos, static_cast<size_t>(n));
    m->Pos += n;
    return n;
  }
  // Grows Bytes only when the write reaches past the end, so libsndfile can go back and fill in
  // header sizes without losing the data behind them.
  static int64_t Write(const void* p, int64_t n, void* u) {
    auto* m = static_cast<TMemFile*>(u);
    if (m->Pos + n > static_cast<int64_t>(m->Bytes.size())) m->Bytes.resize(static_cast<size_t>(m->Pos + n));
    std::memcpy(m->Bytes.data() + m->Pos, p, static_cast<size_t>(n));
    m->Pos += n;
    return n;
  }
  static int64_t Tell(void* u) { return static_cast<TMemFile*>(u)->Pos; }
};
// The order of the entries is fixed by SF_VIRTUAL_IO. Each callback gets the TMemFile as its user
// pointer, so this one table serves every memory file.
sndfile::SF_VIRTUAL_IO kMemIo{&TMemFile::Len, &TMemFile::Seek, &TMemFile::Read, &TMemFile::Write, &TMemFile::Tell};

// 0 means that no codec here has this tag. PCM (1) gives 0 too, which SetActive relies on when it
// checks the codec side.
int32_t SubFormat(uint16_t tag) {
  switch (tag) {
    case kWaveFormatImaAdpcm: return sndfile::SF_FORMAT_IMA_ADPCM;
    case kWaveFormatAdpcm: return sndfile::SF_FORMAT_MS_ADPCM;
    case kWaveFormatGsm610: return sndfile::SF_FORMAT_GSM610;
    case kWaveFormatALaw: return sndfile::SF_FORMAT_ALAW;
    case kWaveFormatMuLaw: return sndfile::SF_FORMAT_ULAW;
    default: return 0;
  }
}

TWaveFormatEx Head(const std::array<uint8_t, kFormatAreaSize>& a) {
  TWaveFormatEx f;
  std::memcpy(&f, a.data(), sizeof f);
  return f;
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A WAVE in memory holding one block of codec data.
std::vector<uint8_t> WrapCodecData(const std::array<uint8_t, kFormatAreaSize>& fmt, const uint8_t* data, size_t n) {
  TWaveFormatEx f = Head(fmt);
  // 18 bytes of fixed fields plus the extra bytes the record declares, for example 18 + 2 = 20 for
  // IMA ADPCM. The cap bounds the copy below when a record declares too much.
  const uint32_t fmtBytes = 18u + std::min<uint16_t>(f.ExtraSize, kMaxFormatExtraSize);
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put32(b, fmtBytes);
  b.insert(b.end(), fmt.begin(), fmt.begin() + fmtBytes);
  // RIFF chunks start at even offsets; the pad byte is not counted in the chunk's size.
  if (fmtBytes & 1) b.push_back(0);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, static_cast<uint32_t>(n));
  b.insert(b.end(), data, data + n);
  // The RIFF size leaves out its own first 8 bytes and is known only now. With a 20-byte format
  // and 2048 data bytes the whole is 2096 bytes and the field holds 2088.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}

}  // namespace

bool ACMAvailable() { return SndFileLoaded(); }

std::string ACMFormatTagName(uint16_t tag) {
  static const struct {
    uint16_t Tag;
    const char* Name;
  } kNames[] = {{1, "PCM"},        {kWaveFormatAdpcm, "Microsoft ADPCM"}, {3, "IEEE Float"},
                {kWaveFormatALaw, "A-Law"}, {kWaveFormatMuLaw, "u-Law"},   {kWaveFormatImaAdpcm, "IMA ADPCM"},
                {kWaveFormatGsm610, "GSM 6.10"}};
  for (const auto& n : kNames)
    if (n.Tag == tag) return n.Name;
  return "Unknown";
}

// The codes and texts are those of the Windows Audio Compression Manager. The prefix names the
// step that failed.
std::string ACMErrorText(const std::string& prefix, int code) {
  switch (code) {
    case 5: return prefix + " The specified handle is invalid.";
    case 6: return prefix + " A suitable driver is not available to provide valid format selections.";
    case 7: return prefix + " The system is unable to allocate resources.";
    case 10: return prefix + " At least one flag is invalid.";
    case 11: return prefix + " At least one parameter is invalid.";
    case 512: return prefix + " The requested operation cannot be performed.";
    case 513: return prefix + " The conversion stream is already in use.";
    case 514: return prefix + " Cannot perform this action on a header that has not been prepared.";
    default: return prefix + " raised an unknown error (code #" + std::to_string(code) + ")";
  }
}

std::array<uint8_t, kFormatAreaSize> MakeCodecFormat(uint16_t tag, uint16_t channels, uint32_t rate) {
  // libsndfile writes the format record for us: encode nothing and read it back.
  std::array<uint8_t, kFormatAreaSize> out{};
  TMemFile m;
  sndfile::SF_INFO info;
  info.channels = channels;
  info.samplerate = static_cast<int32_t>(rate);
  info.format = sndfile::SF_FORMAT_WAV | SubFormat(tag);
  sndfile::SNDFILE* f = sndfile::sf_open_virtual(&kMemIo, sndfile::SFM_WRITE, &info, &m);
  // When libsndfile refuses the combination, the caller gets a record of zeros, whose tag is 0,
  // and no exception.
  if (!f) return out;
  sndfile::sf_close(f);
  TMemoryStream s;
  s.WriteBuffer(m.Bytes.data(), m.Bytes.size());
  TWaveReadResult r = ReadWaveChunks(s);
  out = r.FormatArea;
  return out;
}

// Both sides start as mono 8-bit PCM at 22050 Hz. That pair has no codec side, so SetActive(true)
// throws until one of the records is replaced.
TACMConvertor::TACMConvertor() {
  TWaveFormatEx f{1, 1, 22050, 22050, 1, 8, 0};
  std::memcpy(ACMFormatIn.data(), &f, sizeof f);
  std::memcpy(ACMFormatOut.data(), &f, sizeof f);
}

void TACMConvertor::SetInputBufferSize(uint32_t size) {
  // Convert takes InputBufferSize_ bytes from a buffer that was allocated on activation, so the
  // two must not drift apart.
  if (Active_) throw EACMConvertor("You cannot change the buffer size while active.");
  InputBufferSize_ = size;
}

// Every check comes before the first member is changed, so a refused activation leaves the object
// inactive. Asking for the present state does nothing: formats changed while active do not alter
// the direction or buffer sizes until it is closed and opened again.
void TACMConvertor::SetActive(bool active) {
  if (active == Active_) return;
  if (!active) {
    InputBuffer.clear();
    OutputBuffer.clear();
    Active_ = false;
    return;
  }
  const TWaveFormatEx in = Head(ACMFormatIn), out = Head(ACMFormatOut);
  const bool inPcm = in.FormatTag == 1, outPcm = out.FormatTag == 1;
  if (!ACMAvailable()) throw EACMConvertor(ACMErrorText("acmStreamOpen:", 6));
  // One side is PCM (8 or 16 bits), the other a codec of the same channels and rate.
  const TWaveFormatEx& pcm = inPcm ? in : out;
  const TWaveFormatEx& codec = inPcm ? out : in;
  // Nothing is resampled or mixed here: 44100 Hz stereo PCM pairs only with a 44100 Hz stereo
  // codec.
  if (inPcm == outPcm || SubFormat(codec.FormatTag) == 0 || (pcm.BitsPerSample != 16 && pcm.BitsPerSample != 8) ||
      pcm.Channels != codec.Channels || pcm.SamplesPerSec != codec.SamplesPerSec || pcm.Channels == 0 ||
      pcm.Channels > 2 || codec.BlockAlign == 0)
    throw EACMConvertor(ACMErrorText("acmStreamOpen:", 6));
  if (InputBufferSize_ <= 2) throw EACMConvertor(ACMErrorText("acmStreamSize:", 11));
  Decode_ = !inPcm;
  // Decoding expands at most about 12 times (GSM: 65 bytes -> 320 samples).
  OutputSize_ = Decode_ ? InputBufferSize_ * 12 + 4096 : InputBufferSize_ + 4096;
  // With the default 2048 input bytes, decoding gets 2048 * 12 + 4096 = 28672 output bytes and
  // encoding 6144. The further 14000 lie outside the sizes that Convert works with.
  InputBuffer.assign(InputBufferSize_ + 14000, 0);
  OutputBuffer.assign(OutputSize_ + 14000, 0);
  Active_ = true;
}

uint32_t TACMConvertor::Convert() {
  if (!Active_) throw EACMConvertor(ACMErrorText("acmStreamConvert:", 514));
  // Clears the previous result, so the bytes after a shorter answer are zero.
  std::fill(OutputBuffer.begin(), OutputBuffer.begin() + OutputSize_, 0);
  const TWaveFormatEx in = Head(ACMFormatIn), out = Head(ACMFormatOut);
  if (Decode_) {
    TMemFile m;
    m.Bytes = WrapCodecData(ACMFormatIn, InputBuffer.data(), InputBufferSize_);
    sndfile::SF_INFO info;
    sndfile::SNDFILE* f = sndfile::sf_open_virtual(&kMemIo, sndfile::SFM_READ, &info, &m);
    if (!f) throw EACMConvertor(ACMErrorText("acmStreamConvert:", 512));
    std::vector<int16_t> s(OutputSize_ / 2);
    // Counts single samples, not frames. A negative answer becomes 0, and the size of s keeps
    // 16-bit output within OutputSize_.
    const int64_t n = std::max<int64_t>(0, sndfile::sf_read_short(f, s.data(), static_cast<int64_t>(s.size())));
    sndfile::sf_close(f);
    if (out.BitsPerSample == 8) {
      // 8-bit PCM is unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes 127 +
      // 128 = 255.
      for (int64_t i = 0; i < n; ++i) OutputBuffer[static_cast<size_t>(i)] = static_cast<uint8_t>(s[static_cast<size_t>(i)] / 256 + 128);
      return static_cast<uint32_t>(n);
    }
    std::memcpy(OutputBuffer.data(), s.data(), static_cast<size_t>(n) * 2);
    return static_cast<uint32_t>(n * 2);
  }
  // Encoding: PCM in, the codec's data chunk out.
  std::vector<int16_t> s;
  if (in.BitsPerSample == 8) {
    s.resize(InputBufferSize_);
    // The reverse mapping: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (uint32_t i = 0; i < InputBufferSize_; ++i) s[i] = static_cast<int16_t>((InputBuffer[i] - 128) * 256);
  } else {
    s.resize(InputBufferSize_ / 2);
    std::memcpy(s.data(), InputBuffer.data(), s.size() * 2);
  }
  TMemFile m;
  sndfile::SF_INFO info;
  info.channels = out.Channels;
  info.samplerate = static_cast<int32_t>(out.SamplesPerSec);
  info.format = sndfile::SF_FORMAT_WAV | SubFormat(out.FormatTag);
  sndfile::SNDFILE* f = sndfile::sf_open_virtual(&kMemIo, sndfile::SFM_WRITE, &info, &m);
  if (!f) throw EACMConvertor(ACMErrorText("acmStreamConvert:", 512));
  // libsndfile takes whole frames only, so an odd last sample of stereo input is dropped: 1025
  // samples are written as 1024.
  sndfile::sf_write_short(f, s.data(), static_cast<int64_t>(s.size() - s.size() % out.Channels));
  // Closing finishes the last block and the header sizes, so it must come before m.Bytes is
  // parsed.
  sndfile::sf_close(f);
  TMemoryStream ms;
  ms.WriteBuffer(m.Bytes.data(), m.Bytes.size());
  TWaveReadResult r = ReadWaveChunks(ms);
  const TWaveChunk* d = r.FindDataChunk();
  if (!d) throw EACMConvertor(ACMErrorText("acmStreamConvert:", 512));
  const uint32_t n = std::min<uint32_t>(r.PlayableDataBytes(), OutputSize_);
  // The chunk's offset was found in ms, a byte-for-byte copy, so it holds for m.Bytes as well.
  std::memcpy(OutputBuffer.data(), m.Bytes.data() + d->Offset, n);
  return n;
}

void TACMConvertor::WriteFormatProperty(TStream& s, const std::array<uint8_t, kFormatAreaSize>& format) {
  const uint32_t n = kFormatAreaSize;
  s.WriteBuffer(&n, 4);
  s.WriteBuffer(format.data(), format.size());
}

void TACMConvertor::ReadFormatProperty(TStream& s, std::array<uint8_t, kFormatAreaSize>& format) {
  uint32_t n = 0;
  s.ReadBuffer(&n, 4);
  format.fill(0);
  const int64_t avail = s.GetSize() - s.GetPosition();
  // Checked before the record is read, so a false count throws and leaves the format all zeros.
  if (static_cast<int64_t>(n) > avail) throw EStreamError("format record runs past the end");
  const uint32_t keep = std::min<uint32_t>(n, kFormatAreaSize);
  s.ReadBuffer(format.data(), keep);
  s.Seek(n - keep);
  TWaveFormatEx f = Head(format);
  // The extra bytes follow the 18-byte head: with 20 bytes kept, a declared extra size of 50
  // becomes 2. A record shorter than the head gets 0, and its missing fields stay zero.
  const uint16_t room = keep >= 18 ? static_cast<uint16_t>(keep - 18) : 0;
  if (f.ExtraSize > room) f.ExtraSize = room;
  std::memcpy(format.data(), &f, sizeof f);
}
