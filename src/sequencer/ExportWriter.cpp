#include "sequencer/ExportWriter.h"

#include <algorithm>
#include <cstring>

#include "audio/ACMConvertor.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "audio/ExportWriters.h"
#include "audio/SampleConvert.h"
#include "audio/WaveFormat.h"

namespace {

void PutU32(TStream& out, uint32_t v) { out.WriteBuffer(&v, 4); }

// RIFF "WAVE" with PCM or float samples converted from the float render.
class TPcmWriter final : public TExportWriter {
 public:
  explicit TPcmWriter(const TWaveFormatEx& format) : Format_(format) {
    const int bits = Format_.BitsPerSample;
    if ((Format_.Channels != 1 && Format_.Channels != 2) || Format_.SamplesPerSec < 1000 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
      throw EExportWriterOpen("The PCM format you've chosen will not work, try another format.");
    if (bits != 32 || Format_.FormatTag != kWaveFormatFloat) Format_.FormatTag = kWaveFormatPcm;
    Format_.BlockAlign = static_cast<uint16_t>(Format_.Channels * bits / 8);
    Format_.AvgBytesPerSec = Format_.BlockAlign * Format_.SamplesPerSec;
    Rate_ = static_cast<int32_t>(Format_.SamplesPerSec);
    Channels_ = Format_.Channels;
    MakePCMWaveFormat(Format_.Channels, Format_.SamplesPerSec, 32, Float_);
    Float_.FormatTag = kWaveFormatFloat;
  }
  void Begin(TStream& out) override {
    const uint32_t extra = Format_.ExtraSize;
    const uint32_t formatSize = extra == 0 ? 16 : 18 + extra;
    out.WriteBuffer("RIFF", 4);
    PutU32(out, 0);
    out.WriteBuffer("WAVEfmt ", 8);
    PutU32(out, formatSize);
    std::vector<uint8_t> f(formatSize, 0);
    std::memcpy(f.data(), &Format_, std::min<size_t>(formatSize, sizeof Format_));
    out.WriteBuffer(f.data(), f.size());
    out.WriteBuffer("data", 4);
    DataSizeAt_ = out.GetPosition();
    PutU32(out, 0);
  }
  void Write(const float* values, size_t count, TStream& out) override {
    Scratch_.resize(count * 4);
    const size_t n = ConvertSampleBits(values, Scratch_.data(), Float_, count * 4, Format_);
    out.WriteBuffer(Scratch_.data(), n);
    Data_ += n;
  }
  void Finish(TStream& out) override {
    const int64_t end = out.GetPosition();
    out.SetPosition(DataSizeAt_);
    PutU32(out, static_cast<uint32_t>(Data_));
    out.SetPosition(4);
    PutU32(out, static_cast<uint32_t>(end - 8));
    out.SetPosition(end);
    if (UnityNote >= 0) AppendSamplerChunk(out, UnityNote);
  }

 private:
  TWaveFormatEx Format_, Float_;
  int64_t DataSizeAt_ = 0;
  uint64_t Data_ = 0;
  std::vector<uint8_t> Scratch_;
};

// One of the shared codec encoders (WAVE codec, LAME, Vorbis).
class TEncoderWriter final : public TExportWriter {
 public:
  TEncoderWriter(std::unique_ptr<TExportEncoder> encoder, bool riff)
      : Encoder_(std::move(encoder)), Riff_(riff) {
    Rate_ = static_cast<int32_t>(Encoder_->Rate());
    Channels_ = Encoder_->Channels();
  }
  void Begin(TStream& out) override { Encoder_->Begin(out); }
  void Write(const float* values, size_t count, TStream& out) override {
    Encoder_->Write(values, count / static_cast<size_t>(Channels_), out);
  }
  void Finish(TStream& out) override {
    Encoder_->Finish(out);
    if (Riff_ && UnityNote >= 0) AppendSamplerChunk(out, UnityNote);
  }

 private:
  std::unique_ptr<TExportEncoder> Encoder_;
  bool Riff_;
};

// libsndfile through a virtual file over the stream.
class TSndFileWriter final : public TExportWriter {
 public:
  explicit TSndFileWriter(const std::array<uint8_t, 32>& record) {
    std::memcpy(&Info_.samplerate, record.data() + 8, 4);
    std::memcpy(&Info_.channels, record.data() + 12, 4);
    std::memcpy(&Info_.format, record.data() + 16, 4);
    if (!SndFileLoaded() || Info_.channels < 1 || Info_.channels > 2 || Info_.samplerate < 1000)
      throw EExportWriterOpen("Error opening stream for writing with that format");
    Rate_ = Info_.samplerate;
    Channels_ = Info_.channels;
  }
  ~TSndFileWriter() override { Abandon(); }
  void Abandon() override {
    Out_ = nullptr;
    if (File_) sndfile::sf_close(File_);
    File_ = nullptr;
  }
  void Begin(TStream& out) override {
    Out_ = &out;
    Io_ = {&Length, &Seek, &Read, &WriteIo, &Tell};
    sndfile::SF_INFO info = Info_;
    info.frames = 0;
    File_ = sndfile::sf_open_virtual(&Io_, sndfile::SFM_WRITE, &info, this);
    if (!File_) throw EStreamError("Error opening stream for writing with that format");
  }
  void Write(const float* values, size_t count, TStream&) override {
    if (Failed_ || sndfile::sf_write_float(File_, values, static_cast<int64_t>(count)) != static_cast<int64_t>(count))
      throw EStreamError(Problem_.empty() ? "libsndfile could not write: " + sndfile::sf_strerror(File_) : Problem_);
  }
  void Finish(TStream&) override {
    sndfile::SNDFILE* f = File_;
    File_ = nullptr;
    const int32_t e = sndfile::sf_close(f);
    if (Failed_ || e != 0) throw EStreamError(Problem_.empty() ? "libsndfile could not finish the file" : Problem_);
  }

 private:
  static TSndFileWriter& Self(void* user) { return *static_cast<TSndFileWriter*>(user); }
  static int64_t Length(void* user) { return Self(user).Out_ ? Self(user).Out_->GetSize() : 0; }
  static int64_t Seek(int64_t offset, int whence, void* user) {
    if (!Self(user).Out_) return -1;
    TStream& s = *Self(user).Out_;
    const int64_t base = whence == 1 ? s.GetPosition() : whence == 2 ? s.GetSize() : 0;
    s.SetPosition(base + offset);
    return s.GetPosition();
  }
  static int64_t Read(void* ptr, int64_t count, void* user) {
    if (!Self(user).Out_) return 0;
    return static_cast<int64_t>(Self(user).Out_->Read(ptr, static_cast<size_t>(count)));
  }
  static int64_t WriteIo(const void* ptr, int64_t count, void* user) {
    TSndFileWriter& w = Self(user);
    if (!w.Out_) return 0;
    try {
      const size_t n = w.Out_->Write(ptr, static_cast<size_t>(count));
      if (n != static_cast<size_t>(count)) {
        w.Failed_ = true;
        if (w.Problem_.empty()) w.Problem_ = "short write";
      }
      return static_cast<int64_t>(n);
    } catch (const std::exception& e) {
      w.Failed_ = true;
      if (w.Problem_.empty()) w.Problem_ = e.what();
      return 0;
    }
  }
  static int64_t Tell(void* user) { return Self(user).Out_ ? Self(user).Out_->GetPosition() : -1; }

  sndfile::SF_INFO Info_;
  sndfile::SF_VIRTUAL_IO Io_{};
  sndfile::SNDFILE* File_ = nullptr;
  TStream* Out_ = nullptr;
  bool Failed_ = false;
  std::string Problem_;
};

}  // namespace

void AppendSamplerChunk(TStream& out, int32_t unityNote) {
  const int64_t at = out.GetSize();
  out.SetPosition(at);
  out.WriteBuffer("smpl", 4);
  PutU32(out, 36);
  uint8_t body[36] = {};
  const uint32_t note = static_cast<uint32_t>(unityNote);
  std::memcpy(body + 12, &note, 4);
  out.WriteBuffer(body, sizeof body);
  const int64_t end = out.GetPosition();
  out.SetPosition(4);
  PutU32(out, static_cast<uint32_t>(end - 8));
  out.SetPosition(end);
}

std::unique_ptr<TExportWriter> OpenExportWriter(const TAudioFormat& format, const std::vector<std::string>& comments) {
  try {
    switch (format.Kind()) {
      case akPcm: return std::make_unique<TPcmWriter>(format.PCMFormat);
      case akAcm: return std::make_unique<TEncoderWriter>(MakeAcmEncoder(format.ACMFormat), true);
      case akBlade: throw EExportWriterOpen("Error opening encoding stream " + std::to_string(kBeErrBladeAbsent));
      case akLame:
        try {
          return std::make_unique<TEncoderWriter>(MakeLameEncoder(format.LameConfig), false);
        } catch (const EStreamError& e) {
          // The encoder's text ends in the code; this kind names the library.
          std::string text = e.what();
          const std::string prefix = "Error opening encoding stream ";
          if (text.rfind(prefix, 0) == 0) text = "Error opening LAME MP3 encoding stream " + text.substr(prefix.size());
          throw EExportWriterOpen(text);
        }
      case akVorbis: return std::make_unique<TEncoderWriter>(MakeVorbisEncoder(format.VorbisConfig, comments), false);
      case akSndFile: return std::make_unique<TSndFileWriter>(format.SndFileInfo);
      default: throw EExportWriterOpen("Unknown export format kind " + std::to_string(format.Kind()));
    }
  } catch (const EExportWriterOpen&) {
    throw;
  } catch (const std::exception& e) {
    throw EExportWriterOpen(e.what());
  }
}
