/*
 * Turns interleaved float blocks into an audio file through one of three writers: a RIFF writer of
 * its own, a wrapper around the shared encoders and one around libsndfile. OpenExportWriter picks
 * the writer by the format's kind, and the constructors settle rate and channels before a stream
 * is involved. After that the order is Begin, Write for each block, then Finish, all on the same
 * stream. The RIFF writer puts zeros where sizes belong and fills them in at Finish, so its stream
 * must be seekable and the file must start at position 0.
 */
#include "sequencer/ExportWriter.h"

#include <algorithm>
#include <cstring>

#include "audio/ACMConvertor.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "audio/ExportWriters.h"
#include "audio/SampleConvert.h"
#include "audio/SndFileStreamWriter.h"
#include "audio/WaveFormat.h"

namespace {

// Writes the bytes as they lie in memory; RIFF numbers are little-endian, so this relies on a
// little-endian machine.
void PutU32(TStream& out, uint32_t v) { out.WriteBuffer(&v, 4); }

// RIFF "WAVE" with PCM or float samples converted from the float render.
class TPcmWriter final : public TExportWriter {
 public:
  explicit TPcmWriter(const TWaveFormatEx& format) : Format_(format) {
    const int bits = Format_.BitsPerSample;
    if ((Format_.Channels != 1 && Format_.Channels != 2) || Format_.SamplesPerSec < 1000 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
      throw EExportWriterOpen("The PCM format you've chosen will not work, try another format.");
    // Float is kept only at 32 bits; every other combination is written as plain PCM.
    if (bits != 32 || Format_.FormatTag != kWaveFormatFloat) Format_.FormatTag = kWaveFormatPcm;
    // Worked out anew so that the header agrees with the samples: 2 channels of 24 bits give 6
    // bytes a frame, and at 44100 Hz 264600 bytes a second.
    Format_.BlockAlign = static_cast<uint16_t>(Format_.Channels * bits / 8);
    Format_.AvgBytesPerSec = Format_.BlockAlign * Format_.SamplesPerSec;
    Rate_ = static_cast<int32_t>(Format_.SamplesPerSec);
    Channels_ = Format_.Channels;
    // Describes the render's own samples, the source side of each conversion: the 32-bit layout of
    // a PCM format, retagged as float.
    MakePCMWaveFormat(Format_.Channels, Format_.SamplesPerSec, 32, Float_);
    Float_.FormatTag = kWaveFormatFloat;
  }
  void Begin(TStream& out) override {
    const uint32_t extra = Format_.ExtraSize;
    // The short form ends after the bits per sample; the long one adds the 2-byte extra size and
    // the extra bytes.
    const uint32_t formatSize = extra == 0 ? 16 : 18 + extra;
    out.WriteBuffer("RIFF", 4);
    PutU32(out, 0);
    out.WriteBuffer("WAVEfmt ", 8);
    PutU32(out, formatSize);
    std::vector<uint8_t> f(formatSize, 0);
    // Copies no more than the structure holds; extra bytes beyond it stay zero.
    std::memcpy(f.data(), &Format_, std::min<size_t>(formatSize, sizeof Format_));
    out.WriteBuffer(f.data(), f.size());
    out.WriteBuffer("data", 4);
    DataSizeAt_ = out.GetPosition();
    PutU32(out, 0);
  }
  void Write(const float* values, size_t count, TStream& out) override {
    // Four bytes a value is enough for every accepted depth, as the widest output is 32 bits.
    Scratch_.resize(count * 4);
    const size_t n = ConvertSampleBits(values, Scratch_.data(), Float_, count * 4, Format_);
    out.WriteBuffer(Scratch_.data(), n);
    Data_ += n;
  }
  void Finish(TStream& out) override {
    // The RIFF size leaves out its own first 8 bytes. With the 44-byte header and 2000 bytes of
    // samples, end is 2044 and the size 2036. The sampler chunk comes last because it goes at the
    // stream's end and patches this size again.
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
    // Asks the member, since the encoder parameter is empty after the move.
    Rate_ = static_cast<int32_t>(Encoder_->Rate());
    Channels_ = Encoder_->Channels();
  }
  void Begin(TStream& out) override { Encoder_->Begin(out); }
  void Write(const float* values, size_t count, TStream& out) override {
    // The encoders count frames, not values: 2048 stereo values are 1024 frames.
    Encoder_->Write(values, count / static_cast<size_t>(Channels_), out);
  }
  void Finish(TStream& out) override {
    Encoder_->Finish(out);
    // Only the WAVE codec's output is a RIFF file; the chunk has no place in an MP3 or Ogg stream.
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
    // The record follows the SF_INFO layout, whose first 8 bytes are the frame count, which is not
    // taken over. memcpy is used because a byte array need not be aligned for integers.
    std::memcpy(&Info_.samplerate, record.data() + 8, 4);
    std::memcpy(&Info_.channels, record.data() + 12, 4);
    std::memcpy(&Info_.format, record.data() + 16, 4);
    if (!SndFileLoaded() || Info_.channels < 1 || Info_.channels > 2 || Info_.samplerate < 1000)
      throw EExportWriterOpen("Error opening stream for writing with that format");
    Rate_ = Info_.samplerate;
    Channels_ = Info_.channels;
  }
  void Abandon() override { File_.Abandon(); }
  // File_ gets the stream here, which is why Write and Finish ignore their stream argument.
  void Begin(TStream& out) override { File_.Begin(out, Info_); }
  void Write(const float* values, size_t count, TStream&) override {
    File_.Write(values, static_cast<int64_t>(count));
  }
  void Finish(TStream&) override { File_.Finish(); }

 private:
  sndfile::SF_INFO Info_;
  TSndFileStreamWriter File_;
};

}  // namespace

void AppendSamplerChunk(TStream& out, int32_t unityNote) {
  const int64_t at = out.GetSize();
  out.SetPosition(at);
  out.WriteBuffer("smpl", 4);
  PutU32(out, 36);
  uint8_t body[36] = {};
  const uint32_t note = static_cast<uint32_t>(unityNote);
  // The unity note is the fourth 32-bit field of the chunk; the other fields, the loop count among
  // them, stay zero. The chunk adds 44 bytes with its header, so a 2044-byte file grows to 2088
  // and its RIFF size to 2080.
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
          // Only the start of the text is swapped, so the code at its end survives; a text that
          // starts otherwise passes unchanged.
          if (text.rfind(prefix, 0) == 0) text = "Error opening LAME MP3 encoding stream " + text.substr(prefix.size());
          throw EExportWriterOpen(text);
        }
      case akVorbis: return std::make_unique<TEncoderWriter>(MakeVorbisEncoder(format.VorbisConfig, comments), false);
      case akSndFile: return std::make_unique<TSndFileWriter>(format.SndFileInfo);
      default: throw EExportWriterOpen("Unknown export format kind " + std::to_string(format.Kind()));
    }
  } catch (const EExportWriterOpen&) {
    // Keeps the messages made above, the LAME one included; the next handler turns any other
    // standard exception into the one type callers expect.
    throw;
  } catch (const std::exception& e) {
    throw EExportWriterOpen(e.what());
  }
}
