/*
 * Reads the headers of wave, MP3, Ogg Vorbis and libsndfile files and decodes their samples into a
 * raw work file without a header. Open stores the name and calls the reader's ReadHeader, which
 * closes what was open, fills StreamInfo and the format fields and sets Opened. MP3 and Ogg decode
 * through the base DecodeSamples, which pulls 16-bit samples from Read and relies on the shared
 * Pending_ buffer; the wave and libsndfile readers run loops of their own. A failed header read
 * leaves its reason in LastError.
 */
#include "audio/AudioStreams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "audio/SampleConvert.h"
#include "base/UiServices.h"

namespace {

bool FileExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

std::string NameOnly(const std::string& name) { return std::filesystem::path(name).filename().string(); }

// The decoded output: a new raw file written in large blocks.
class TRawWriter {
 public:
  // The decoded work copy of the editor, not the user's file.
  explicit TRawWriter(const std::string& name) : File_(name, TFileMode::Create) {}
  // True only when the whole block was written, so a short write counts as a failure.
  bool Write(const void* p, size_t n) { return File_.Write(p, n) == n; }
  int64_t Close() {
    // The size has to be taken while the file is still open; callers store it as DecodedSize.
    const int64_t size = File_.GetSize();
    File_.Close();
    return size;
  }

 private:
  TFileStream File_;
};

constexpr size_t kCopyBlock = 131072;

}  // namespace

// ---- base ------------------------------------------------------------------------------------------

TAudioStream::TAudioStream() {
  InitSamplerChunk(SamplerChunk);
  SamplerChunk.MidiUnityNote = 0xFFFFFFFFu;
}

TAudioStream::~TAudioStream() = default;

int32_t TAudioStream::GetPosition() {
  if (!Opened) return 0;
  // Milliseconds to frames: 500 ms at 44100 Hz is frame 22050.
  return static_cast<int32_t>(std::lround(GetPositionMs() * SampleRate * 0.001));
}

void TAudioStream::SetPosition(int32_t frames) {
  if (!Opened) return;
  // Seeking works in whole milliseconds, so a frame position is only approximate: frame 100 at
  // 44100 Hz is 2.27 ms, becomes 2 ms and lands near frame 88. Frame 0 stays exact. A sample rate
  // of zero goes to the start instead of dividing by zero.
  SetPositionMs(SampleRate > 0 ? static_cast<int32_t>(std::lround(frames / (SampleRate * 0.001))) : 0);
}

int32_t TAudioStream::Open(const std::string& fileName) {
  LastError.clear();
  if (!FileExists(fileName)) {
    LastError = "file not found";
    return 0;
  }
  // Set before ReadHeader, which takes the name from this field and not from a parameter.
  FileName = fileName;
  // The result doubles as the success flag, so an empty file size is raised to 1 to stay distinct
  // from the 0 that means failure.
  if (ReadHeader()) return static_cast<int32_t>(std::max<uint32_t>(StreamInfo.FileSize, 1));
  FileName.clear();
  if (LastError.empty()) LastError = "unreadable file";
  return 0;
}

// Leaves FileName and LastError alone, and the ReadHeader methods depend on both: they call Close
// first and then open FileName, and on failure some set LastError before closing.
bool TAudioStream::Close() {
  Loops.clear();
  InitSamplerChunk(SamplerChunk);
  SamplerChunk.MidiUnityNote = 0xFFFFFFFFu;
  HasSamplerChunk = false;
  Opened = false;
  Pending_.clear();
  PendingRead_ = 0;
  return true;
}

std::string TAudioStream::GetInfoText() const {
  if (!Opened) return {};
  const auto& i = StreamInfo;
  return "Filename:- " + NameOnly(FileName) + "\r\nFilesize:- " + std::to_string(i.FileSize) +
         "\r\nSampleRate:- " + std::to_string(i.SampleRate) + "\r\nChannels:- " + std::to_string(i.Channels) +
         "\r\nBitRate:- " + std::to_string(i.BitRate) + "\r\nDuration:- " + std::to_string(i.Duration) +
         "\r\nTitle:- " + i.Title + "\r\nArtist:- " + i.Artist + "\r\nAlbum:- " + i.Album + "\r\nGenre:- " + i.Genre;
}

// Returns the first chunk whose id is "data" in any letter case, or null when there is none. The
// pointer refers into Chunks and is valid only until that list changes.
const TWaveChunk* TAudioStream::FindDataChunk() const {
  for (const auto& c : Chunks) {
    std::string id = c.Id;
    for (char& ch : id) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (id == "data") return &c;
  }
  return nullptr;
}

// Hands out the next n decoded samples. The caller must keep n within PendingCount(), since
// nothing is checked here. PendingRead_ moves forward instead of the vector being shifted on each
// call, and the buffer is emptied once it has been used up.
void TAudioStream::TakePending(int16_t* out, size_t n) {
  if (n == 0) return;
  std::memcpy(out, Pending_.data() + PendingRead_, n * sizeof(int16_t));
  PendingRead_ += n;
  if (PendingRead_ == Pending_.size()) {
    Pending_.clear();
    PendingRead_ = 0;
  }
}

// Decodes from the start to the end of the stream. It needs a Read that takes and returns a number
// of 16-bit samples over all channels, as the MP3 and Ogg readers have; TPCMWaveFile::Read counts
// differently, and the wave classes bring their own decode methods.
bool TAudioStream::DecodeSamples(const std::string& fileName, bool toFloat) {
  LastError.clear();
  SetPosition(0);
  try {
    TRawWriter out(fileName);
    std::vector<int16_t> block(16384);
    std::vector<float> floats(toFloat ? block.size() : 0);
    for (;;) {
      const int32_t n = Read(block.data(), static_cast<int32_t>(block.size()));
      if (n <= 0) break;
      bool ok;
      if (toFloat) {
        // Scales to the range from -1 up to just below 1: -32768 becomes -1.0 and 16384 becomes
        // 0.5.
        for (int32_t i = 0; i < n; ++i) floats[static_cast<size_t>(i)] = block[static_cast<size_t>(i)] * (1.0f / 32768);
        ok = out.Write(floats.data(), static_cast<size_t>(n) * 4);
      } else {
        ok = out.Write(block.data(), static_cast<size_t>(n) * 2);
      }
      if (!ok) {
        LastError = "cannot write " + fileName;
        break;
      }
    }
    DecodedSize = out.Close();
  } catch (const EStreamError& e) {
    LastError = e.what();
  }
  // Also catches a decoding error: Read then returns 0 like a normal end, and only the LastError
  // it set tells the two apart. That is why LastError is cleared before the loop starts.
  if (!LastError.empty()) {
    ShowErrorMessage("Cannot decode " + FileName + ": " + LastError);
    return false;
  }
  return true;
}

bool TAudioStream::DecodeTo32Bit(const std::string& fileName) { return DecodeSamples(fileName, true); }
bool TAudioStream::DecodeToFile(const std::string& fileName) { return DecodeSamples(fileName, false); }

// ---- WAVE ------------------------------------------------------------------------------------------

bool TWaveFile::Close() {
  File_.reset();
  return TAudioStream::Close();
}

bool TWaveFile::ReadHeader() {
  Close();
  if (!FileExists(FileName)) return false;
  // Zeroed before the file is opened, so a failed open leaves no format from the former file.
  FormatArea.fill(0);
  try {
    File_ = std::make_unique<TFileStream>(FileName, TFileMode::OpenRead);
  } catch (const EStreamError& e) {
    LastError = e.what();
    return false;
  }
  TWaveReadResult r = ReadWaveChunks(*File_);
  if (!r.Opened) {
    LastError = r.Error;
    File_.reset();
    return false;
  }
  FormatArea = r.FormatArea;
  Chunks = std::move(r.Chunks);
  Loops = r.Loops;
  SamplerChunk = r.Sampler;
  HasSamplerChunk = r.HasSampler;
  FactValue = r.FactValue;
  // A file that opened but has a problem in its chunks still counts as opened here, with the
  // reason kept in LastError. The decode methods and the derived ReadHeader methods test LastError
  // and refuse such a file.
  LastError = r.Error;
  r.Chunks.clear();
  // Re-point the result at our chunk list for the playable size.
  TWaveReadResult view;
  view.FormatArea = FormatArea;
  view.FileSize = r.FileSize;
  view.Chunks = Chunks;
  // Zero for a file with a reported problem, so no sample data is offered from it.
  DataBytes = r.Error.empty() ? view.PlayableDataBytes() : 0;
  SampleBytes = BytesPerSample(Format().BitsPerSample);
  StreamInfo = {};
  StreamInfo.FileName = FileName;
  StreamInfo.FileSize = static_cast<uint32_t>(r.FileSize);
  StreamInfo.Kind = 1;
  StreamInfo.SampleRate = static_cast<int32_t>(Format().SamplesPerSec);
  // In bytes per second here, whereas the MP3 reader stores bits per second.
  StreamInfo.BitRate = Format().AvgBytesPerSec;
  StreamInfo.Duration = r.DurationMs;
  StreamInfo.Channels = Format().Channels;
  Channels = Format().Channels;
  SampleRate = static_cast<int32_t>(Format().SamplesPerSec);
  Opened = true;
  return true;
}

// Copies the data chunk byte for byte, so the work file keeps the source's own sample width and
// coding. DataBytes sets the limit, which keeps chunks after the sample data out of the copy.
bool TWaveFile::DecodeToFile(const std::string& fileName) {
  const TWaveChunk* d = FindDataChunk();
  if (!Opened || !File_ || !d || !LastError.empty()) return false;
  try {
    TRawWriter out(fileName);
    std::vector<uint8_t> buf(kCopyBlock);
    File_->SetPosition(d->Offset);
    for (uint32_t done = 0; done < DataBytes;) {
      const size_t n = File_->Read(buf.data(), std::min<size_t>(buf.size(), DataBytes - done));
      if (n == 0 || !out.Write(buf.data(), n)) break;
      done += static_cast<uint32_t>(n);
    }
    DecodedSize = out.Close();
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
  return true;
}

bool TWaveFile::DecodeTo32Bit(const std::string& fileName) {
  const TWaveChunk* d = FindDataChunk();
  if (!Opened || !File_ || !d || !LastError.empty()) return false;
  TWaveFormatEx src = Format();
  // The conversion is told the effective tag, which can differ from the one stored in the format
  // header; anything but PCM or float is refused.
  src.FormatTag = EffectiveFormatTag(FormatArea.data());
  if (src.FormatTag != kWaveFormatPcm && src.FormatTag != kWaveFormatFloat) return false;
  TWaveFormatEx dst;
  MakeFloatWaveFormat(src.Channels, src.SamplesPerSec, dst);
  const size_t bs = static_cast<size_t>(BytesPerSample(src.BitsPerSample));
  // A block must hold whole samples. 131072 divides by 1, 2, 4 and 8 but leaves 2 over when
  // divided by 3, so 24-bit data uses 90000 bytes, which is 30000 samples.
  const size_t block = bs == 3 ? 90000 : kCopyBlock;
  try {
    TRawWriter out(fileName);
    // Room for one 4-byte float per source sample: a 24-bit block needs 30000 * 4 bytes, plus 16
    // to spare.
    std::vector<uint8_t> in(block), conv(block / bs * 4 + 16);
    File_->SetPosition(d->Offset);
    for (uint32_t done = 0; done < DataBytes;) {
      size_t n = File_->Read(in.data(), std::min<size_t>(in.size(), DataBytes - done));
      // Drops an incomplete sample at the end of a read: 10 bytes of 24-bit data keep 9. When less
      // than one sample is left, n becomes 0 and the loop ends.
      n -= n % bs;
      if (n == 0) break;
      const size_t m = ConvertSampleBits(in.data(), conv.data(), src, n, dst);
      if (!out.Write(conv.data(), m)) break;
      done += static_cast<uint32_t>(n);
    }
    DecodedSize = out.Close();
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
  return true;
}

bool TPCMWaveFile::ReadHeader() {
  if (!TWaveFile::ReadHeader()) return false;
  const uint16_t tag = EffectiveFormatTag(FormatArea.data());
  const int bits = Format().BitsPerSample;
  const bool plain = (tag == kWaveFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                     (tag == kWaveFormatFloat && bits == 32);
  // The block size must match tightly packed samples: 24-bit stereo needs a BlockAlign of 6, and
  // the same samples stored in 4-byte slots, with 8, are refused. Read relies on this when it
  // turns frames into bytes.
  if (!plain || !LastError.empty() || Format().BlockAlign != Format().Channels * BytesPerSample(bits)) {
    if (LastError.empty()) LastError = "not a plain PCM wave";
    Close();
    return false;
  }
  return true;
}

// Takes a number of frames but returns a number of bytes: 100 frames of 16-bit stereo return 400.
// It continues from the current file position.
int32_t TPCMWaveFile::Read(void* buffer, int32_t frames) {
  if (!File_ || frames <= 0) return 0;
  return static_cast<int32_t>(File_->Read(buffer, static_cast<size_t>(frames) * Channels * SampleBytes));
}

int32_t TPCMWaveFile::Write(const void* buffer, int32_t frames) {
  if (!File_ || frames <= 0) return 0;
  return static_cast<int32_t>(File_->Write(buffer, static_cast<size_t>(frames) * Channels * SampleBytes));
}

// ---- compressed WAVE ------------------------------------------------------------------------------

bool TACMWaveFile::ReadHeader() {
  if (!TWaveFile::ReadHeader()) return false;
  if (!LastError.empty() || !SndFileLoaded()) {
    if (LastError.empty()) LastError = "no codec for this wave format";
    Close();
    return false;
  }
  sndfile::SF_INFO info;
  // Opened only to learn whether libsndfile can decode this format and with which channels and
  // rate. The handle is closed at once, and Decode opens the file again.
  sndfile::SNDFILE* h = sndfile::sf_open(FileName.c_str(), sndfile::SFM_READ, &info);
  if (!h) {
    LastError = "no codec for this wave format";
    Close();
    return false;
  }
  sndfile::sf_close(h);
  MakePCMWaveFormat(static_cast<uint16_t>(info.channels), static_cast<uint32_t>(info.samplerate), 16, Decoded_);
  return true;
}

bool TACMWaveFile::Decode(const std::string& fileName, bool toFloat) {
  sndfile::SF_INFO info;
  sndfile::SNDFILE* h = sndfile::sf_open(FileName.c_str(), sndfile::SFM_READ, &info);
  if (!h) {
    ShowInfoMessage("ACM fails to decode " + FileName);
    return false;
  }
  bool ok = true;
  try {
    TRawWriter out(fileName);
    std::vector<float> f(8192);
    std::vector<int16_t> s(8192);
    for (;;) {
      // libsndfile's read calls count single samples, not frames, so 8192 is the size of the
      // buffer whatever the number of channels.
      const int64_t n = toFloat ? sndfile::sf_read_float(h, f.data(), 8192) : sndfile::sf_read_short(h, s.data(), 8192);
      if (n <= 0 || n > 8192) break;
      if (!(toFloat ? out.Write(f.data(), static_cast<size_t>(n) * 4) : out.Write(s.data(), static_cast<size_t>(n) * 2))) break;
    }
    DecodedSize = out.Close();
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    ok = false;
  }
  // Reached after an exception as well, since the catch above does not return; this keeps the
  // handle from leaking.
  sndfile::sf_close(h);
  return ok;
}

bool TACMWaveFile::DecodeTo32Bit(const std::string& fileName) { return Decode(fileName, true); }
bool TACMWaveFile::DecodeToFile(const std::string& fileName) { return Decode(fileName, false); }

// ---- libsndfile ------------------------------------------------------------------------------------

namespace {
struct TSfLoop {
  int32_t Mode;
  uint32_t Start, End, Count;
};
// sf_command fills this as raw memory, so the order and size of the fields must match libsndfile's
// SF_INSTRUMENT, including its array of 16 loops.
struct TSfInstrument {
  int32_t Gain;
  int8_t BaseNote, Detune, VelocityLo, VelocityHi, KeyLo, KeyHi;
  int32_t LoopCount;
  TSfLoop Loops[16];
};
constexpr int32_t kSfcGetInstrument = 0x10D0;
}  // namespace

TLibSndFile::~TLibSndFile() { Close(); }

bool TLibSndFile::Close() {
  TAudioStream::Close();
  if (Handle_) sndfile::sf_close(Handle_);
  // Cleared so that a second Close, such as the one from the destructor, does not close the handle
  // twice.
  Handle_ = nullptr;
  return true;
}

bool TLibSndFile::ReadHeader() {
  Close();
  if (!FileExists(FileName)) return false;
  Info = {};
  Handle_ = sndfile::sf_open(FileName.c_str(), sndfile::SFM_READ, &Info);
  if (!Handle_) {
    // With a null handle libsndfile reports why the last open failed.
    LastError = sndfile::sf_strerror(nullptr);
    return false;
  }
  // Later code divides by both values: the duration by the sample rate, and the block size in
  // Decode by the channel count.
  if (Info.channels <= 0 || Info.samplerate <= 0 || Info.frames < 0) {
    LastError = "no channels or no sample rate";
    Close();
    return false;
  }
  FormatArea.fill(0);
  MakeWaveFormat(0, static_cast<uint16_t>(std::min(Info.channels, 0xFFFF)), static_cast<uint32_t>(Info.samplerate), 16,
                 Format());
  // SampleBytes gives the sample width inside the file, while Format is set up for 16 bits. Codes
  // not listed, among them 32-bit integer and float, count as 4 bytes.
  switch (Info.format & sndfile::SF_FORMAT_SUBMASK) {
    case 1: case 5: SampleBytes = 1; break;  // signed / unsigned 8-bit
    case 2: SampleBytes = 2; break;
    case 3: SampleBytes = 3; break;
    case 7: SampleBytes = 8; break;  // double
    default: SampleBytes = 4;
  }
  TSfInstrument inst{};
  if (sndfile::sf_command(Handle_, kSfcGetInstrument, &inst, sizeof inst) == 1) {
    InitSamplerChunk(SamplerChunk);
    SamplerChunk.MidiUnityNote = static_cast<uint32_t>(std::clamp<int>(inst.BaseNote, 0, 127));
    // The count comes from the file, so it is held to the size of the Loops array.
    for (int i = 0; i < std::clamp(inst.LoopCount, 0, 16); ++i) {
      const TSfLoop& l = inst.Loops[i];
      TSampleLoop out;
      // Keeps the index from the file. Loops without a mode are skipped below, so identifiers may
      // have gaps, and NumSampleLoops counts only those kept.
      out.Identifier = static_cast<uint32_t>(i);
      // The two numberings differ in order: libsndfile has 801 forward, 802 backward and 803
      // alternating, a sampler chunk has 0 forward, 1 alternating and 2 backward.
      out.Type = l.Mode == 803 ? 1 : l.Mode == 802 ? 2 : 0;
      out.Start = l.Start;
      out.End = l.End;
      out.PlayCount = l.Count;
      if (l.Mode != 800) Loops.push_back(out);
    }
    SamplerChunk.NumSampleLoops = static_cast<uint32_t>(Loops.size());
    HasSamplerChunk = true;
  }
  std::error_code ec;
  StreamInfo = {};
  StreamInfo.FileName = FileName;
  StreamInfo.FileSize = static_cast<uint32_t>(std::filesystem::file_size(FileName, ec));
  StreamInfo.Kind = 4;
  StreamInfo.SampleRate = Info.samplerate;
  // Bytes per second of the audio as 16-bit samples: 44100 Hz stereo gives 176400.
  StreamInfo.BitRate = static_cast<uint32_t>(Info.samplerate) * static_cast<uint32_t>(Info.channels) * 2;
  StreamInfo.Duration = static_cast<uint32_t>(std::llround(static_cast<double>(Info.frames) * 1000.0 / Info.samplerate));
  StreamInfo.Channels = static_cast<uint16_t>(Info.channels);
  Channels = Info.channels;
  SampleRate = Info.samplerate;
  Opened = true;
  return true;
}

bool TLibSndFile::Decode(const std::string& fileName, bool toFloat) {
  if (!Handle_) return false;
  // Rewinds first, so the same open file can be decoded more than once.
  sndfile::sf_seek(Handle_, 0, SEEK_SET);
  try {
    TRawWriter out(fileName);
    constexpr int64_t kBlock = 16384;
    std::vector<float> f(toFloat ? kBlock : 0);
    std::vector<int16_t> s(toFloat ? 0 : kBlock);
    const int64_t ch = Info.channels;
    // Counted in single samples over all channels. A positive MaxFrames shortens the decode: 1000
    // frames of stereo make 2000 samples.
    int64_t left = (MaxFrames > 0 ? std::min(MaxFrames, Info.frames) : Info.frames) * ch;
    while (left > 0) {
      // Requests whole frames only, as libsndfile requires: with 6 channels 16384 leaves 4 over,
      // so 16380 samples are read at a time.
      const int64_t want = std::min<int64_t>(kBlock - kBlock % ch, left);
      const int64_t n = toFloat ? sndfile::sf_read_float(Handle_, f.data(), want) : sndfile::sf_read_short(Handle_, s.data(), want);
      if (n <= 0 || n > want) break;
      left -= n;
      if (!(toFloat ? out.Write(f.data(), static_cast<size_t>(n) * 4) : out.Write(s.data(), static_cast<size_t>(n) * 2))) break;
    }
    DecodedSize = out.Close();
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
  return true;
}

bool TLibSndFile::DecodeTo32Bit(const std::string& fileName) { return Decode(fileName, true); }
bool TLibSndFile::DecodeTo16Bit(const std::string& fileName) { return Decode(fileName, false); }

// ---- MP3 ---------------------------------------------------------------------------------------------

namespace {
constexpr int32_t kMpgOutBytes = 8192;
constexpr size_t kMpgInBytes = 4096;
}  // namespace

TMP3File::~TMP3File() { Close(); }

bool TMP3File::Close() {
  if (Decoder_) MpgLib_CloseStream(Decoder_);
  Decoder_ = nullptr;
  File_.reset();
  InputDone_ = false;
  Failed_ = false;
  return TAudioStream::Close();
}

bool TMP3File::ReadHeader() {
  Close();
  if (!FileExists(FileName)) return false;
  try {
    File_ = std::make_unique<TFileStream>(FileName, TFileMode::OpenRead);
  } catch (const EStreamError& e) {
    LastError = e.what();
    return false;
  }
  bool found = false;
  if (!ReadMp3Info(*File_, found, MpegInfo)) {
    LastError = "no MPEG audio frames";
    File_.reset();
    return false;
  }
  MpegInfo.FileName = NameOnly(FileName);
  if (MpgLib_OpenStream(Decoder_) != 0) {
    LastError = "the MP3 decoder cannot start";
    File_.reset();
    return false;
  }
  const TMpegFrame& fr = MpegInfo.Frame;
  StreamInfo = {};
  StreamInfo.FileName = FileName;
  StreamInfo.FileSize = MpegInfo.FileSize;
  StreamInfo.SampleRate = fr.SampleRate;
  // The frame header value is in thousands of bits per second, so 128 is stored as 128000;
  // SetPositionMs derives its byte offset from this.
  StreamInfo.BitRate = static_cast<uint32_t>(fr.BitRate) * 1000;
  StreamInfo.Duration = MpegInfo.Duration;
  if (MpegInfo.HasTag) {
    StreamInfo.Title = MpegInfo.Title;
    StreamInfo.Artist = MpegInfo.Artist;
    StreamInfo.Album = MpegInfo.Album;
  }
  StreamInfo.Genre = GenreName(MpegInfo.Genre);
  Channels = fr.ChannelMode == 3 ? 1 : 2;
  StreamInfo.Channels = static_cast<uint16_t>(Channels);
  SampleRate = fr.SampleRate;
  SampleBytes = 2;
  FormatArea.fill(0);
  MakePCMWaveFormat(static_cast<uint16_t>(Channels), static_cast<uint32_t>(SampleRate), 16, Format());
  AudioStart = fr.Position;
  // An ID3v1 tag fills the last 128 bytes of a file. Ending before it keeps the tag text from
  // being fed to the decoder as audio.
  AudioEnd = MpegInfo.FileSize - (MpegInfo.HasTag ? 128 : 0);
  File_->SetPosition(AudioStart);
  Out_.resize(kMpgOutBytes);
  Opened = true;
  return true;
}

// Decodes until `want` samples wait or the input ends. One decoder call adds
// at most kMpgOutBytes, so the buffer never holds more than want + one call.
bool TMP3File::Refill(size_t want) {
  std::vector<uint8_t> in(kMpgInBytes);
  while (PendingCount() < want && !Failed_) {
    int32_t len = 0;
    // Called without input first, to fetch output the decoder still holds from earlier data. Only
    // a result of 1 leads to reading more of the file.
    int32_t r = MpgLib_DecodeChunk(Decoder_, nullptr, 0, Out_.data(), kMpgOutBytes, len);
    if (r == 1 && !InputDone_) {
      const int64_t left = AudioEnd - File_->GetPosition();
      const size_t n = left > 0 ? File_->Read(in.data(), static_cast<size_t>(std::min<int64_t>(left, kMpgInBytes))) : 0;
      if (n == 0) {
        // The loop goes round once more after the last input, so that samples still inside the
        // decoder are collected; the next result of 1 then ends it.
        InputDone_ = true;
        continue;
      }
      r = MpgLib_DecodeChunk(Decoder_, in.data(), static_cast<int32_t>(n), Out_.data(), kMpgOutBytes, len);
    } else if (r == 1) {
      break;  // input finished and the decoder holds nothing more
    }
    if (r < 0) {
      Failed_ = true;
      LastError = "MPEG audio decoding error";
      break;
    }
    if (len > 0) {
      // Samples already handed out are removed before new ones are appended; otherwise the buffer
      // would grow with the length of the file.
      if (PendingRead_ > 0) {
        Pending_.erase(Pending_.begin(), Pending_.begin() + static_cast<std::ptrdiff_t>(PendingRead_));
        PendingRead_ = 0;
      }
      const size_t at = Pending_.size();
      // len is in bytes and the buffer in 16-bit samples: 2304 bytes add 1152 samples.
      Pending_.resize(at + static_cast<size_t>(len) / 2);
      std::memcpy(Pending_.data() + at, Out_.data(), static_cast<size_t>(len) / 2 * 2);
    }
  }
  return !Failed_;
}

int32_t TMP3File::Read(void* buffer, int32_t count) {
  if (!Opened || count <= 0) return 0;
  // The result is not needed here: after a decoding error the samples decoded before it are still
  // handed out, and later calls return 0 with the reason in LastError.
  Refill(static_cast<size_t>(count));
  const size_t n = std::min(PendingCount(), static_cast<size_t>(count));
  TakePending(static_cast<int16_t*>(buffer), n);
  return static_cast<int32_t>(n);
}

void TMP3File::SetPositionMs(int32_t ms) {
  if (!Opened) return;
  // Restarting the decoder keeps the output sample-exact for a rewind; other
  // positions land on the next frame header.
  MpgLib_CloseStream(Decoder_);
  Decoder_ = nullptr;
  MpgLib_OpenStream(Decoder_);
  Pending_.clear();
  PendingRead_ = 0;
  InputDone_ = false;
  Failed_ = false;
  int64_t pos = AudioStart;
  if (ms > 0) {
    // Bits per second become bytes per millisecond: 128000 gives 16, so 1000 ms lies 16000 bytes
    // after AudioStart. With a varying bit rate this is only an estimate.
    pos += static_cast<int64_t>(ms) * ((StreamInfo.BitRate / 1000) / 8);
    File_->SetPosition(pos);
    TMpegFrame f;
    if (FindMpegFrame(*File_, 1729, f)) pos = f.Position;
  }
  // Set again because the frame search reads from the file and moves its position. If no frame was
  // found, the estimated position is used.
  File_->SetPosition(pos);
}

int32_t TMP3File::GetProgress() {
  if (!File_ || File_->GetSize() == 0) return 0;
  // Measured by how much of the file has been read, which can be a little ahead of the samples
  // handed out.
  return static_cast<int32_t>(std::lround(100.0 * File_->GetPosition() / File_->GetSize()));
}

// ---- Ogg Vorbis ----------------------------------------------------------------------------------------

namespace {
constexpr int32_t kOggOutBytes = 10000;
}

TOGGFile::~TOGGFile() { Close(); }

bool TOGGFile::Close() {
  if (Decoder_) vbDecClose(Decoder_);
  Decoder_ = nullptr;
  InputDone_ = false;
  Failed_ = false;
  return TAudioStream::Close();
}

bool TOGGFile::ReadHeader() {
  Close();
  if (!FileExists(FileName)) return false;
  if (vbDecOpen(Decoder_, Info, FileName.c_str()) != 0) {
    LastError = "not an Ogg Vorbis stream";
    return false;
  }
  std::error_code ec;
  StreamInfo = {};
  StreamInfo.FileName = FileName;
  StreamInfo.FileSize = static_cast<uint32_t>(std::filesystem::file_size(FileName, ec));
  StreamInfo.SampleRate = Info.Rate;
  // A negative bit rate from the decoder is stored as 0, since the field is unsigned.
  StreamInfo.BitRate = static_cast<uint32_t>(std::max(Info.BitRate, 0));
  StreamInfo.Duration = static_cast<uint32_t>(std::llround(Info.TotalSeconds * 1000));
  StreamInfo.Channels = static_cast<uint16_t>(Info.Channels);
  StreamInfo.Title = Info.Title;
  StreamInfo.Artist = Info.Artist;
  StreamInfo.Album = Info.Album;
  StreamInfo.Genre = Info.Genre;
  Channels = Info.Channels;
  SampleRate = Info.Rate;
  SampleBytes = 2;
  FormatArea.fill(0);
  MakePCMWaveFormat(static_cast<uint16_t>(std::min(Channels, 0xFFFF)), static_cast<uint32_t>(SampleRate), 16, Format());
  Out_.resize(kOggOutBytes);
  Opened = true;
  return true;
}

int32_t TOGGFile::Read(void* buffer, int32_t count) {
  if (!Opened || count <= 0) return 0;
  while (PendingCount() < static_cast<size_t>(count) && !InputDone_) {
    int32_t bytes = 0;
    const int32_t r = vbDecRead(Decoder_, Out_.data(), kOggOutBytes, bytes);
    if (r == kVorbisEndOfStream) {
      InputDone_ = true;
      break;
    }
    if (r != 0) {
      // InputDone_ keeps later calls from going back to the decoder after an error. Samples
      // already waiting are still returned first.
      InputDone_ = Failed_ = true;
      LastError = "Ogg Vorbis decoding error";
      break;
    }
    if (PendingRead_ > 0) {
      Pending_.erase(Pending_.begin(), Pending_.begin() + static_cast<std::ptrdiff_t>(PendingRead_));
      PendingRead_ = 0;
    }
    const size_t at = Pending_.size();
    Pending_.resize(at + static_cast<size_t>(bytes) / 2);
    std::memcpy(Pending_.data() + at, Out_.data(), static_cast<size_t>(bytes) / 2 * 2);
  }
  const size_t n = std::min(PendingCount(), static_cast<size_t>(count));
  TakePending(static_cast<int16_t*>(buffer), n);
  return static_cast<int32_t>(n);
}

// The time comes from the decoder, so it can run ahead of what Read has returned by the samples
// waiting in Pending_.
int32_t TOGGFile::GetPositionMs() { return Opened ? static_cast<int32_t>(std::llround(vbDecTell(Decoder_) * 1000)) : 0; }

void TOGGFile::SetPositionMs(int32_t ms) {
  if (!Opened) return;
  ms = std::clamp<int32_t>(ms, 0, static_cast<int32_t>(StreamInfo.Duration));
  // Waiting samples belong to the old position and would be heard after the jump. InputDone_ is
  // reset too, so Read works again after a seek back from the end.
  Pending_.clear();
  PendingRead_ = 0;
  InputDone_ = false;
  vbDecSeek(Decoder_, ms / 1000.0);
}

int32_t TOGGFile::GetProgress() {
  // A stream of unknown or zero length reports 0 instead of dividing by zero; 30 of 120 seconds
  // gives 25.
  if (!Opened || Info.TotalSeconds <= 0) return 0;
  return static_cast<int32_t>(std::lround(vbDecTell(Decoder_) / Info.TotalSeconds * 100));
}
