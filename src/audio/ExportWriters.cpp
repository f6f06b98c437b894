/*
 * Turns float frames into encoded bytes through one of three encoders behind a common interface. A
 * constructor opens its encoder and sets the channels, rate and chunk size; the caller then runs
 * Begin, any number of Write calls and one Finish. Write converts samples into a shared queue and
 * passes each full chunk to the encoder's EncodeChunk, while Finish sends the partial rest and
 * drains the encoder. Failures in opening or encoding surface as EStreamError.
 */
#include "audio/ExportWriters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/ACMConvertor.h"
#include "audio/CodecLibraries.h"

namespace {

// Scaling by 32768 makes -1.0 exactly -32768, while 1.0 would become 32768 and is clamped to
// 32767. The clamp must come before the cast, as converting an out-of-range float to int16_t is
// undefined.
int16_t ToInt16(float x) {
  const float v = std::round(x * 32768.0f);
  return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

int32_t ConfigInt(const uint8_t *config, int offset) {
  int32_t v;
  std::memcpy(&v, config + offset, 4);
  return v;
}

[[noreturn]] void OpenFailed(int32_t code) {
  throw EStreamError("Error opening encoding stream " + std::to_string(code));
}

class TLameEncoder final : public TExportEncoder {
public:
  explicit TLameEncoder(const std::array<uint8_t, 331> &config) {
    int32_t samples = 0, bufferSize = 0;
    if (const int32_t e =
            beInitStream(config.data(), samples, bufferSize, Stream_);
        e != 0)
      OpenFailed(e);
    // Offsets 20 and 12 are lcMode and lcSampleRate of TAudioFormat. Mode 3 means a single
    // channel; any other mode takes interleaved pairs.
    Channels_ = ConfigInt(config.data(), 20) == 3 ? 1 : 2;
    Rate_ = static_cast<uint32_t>(ConfigInt(config.data(), 12));
    ChunkValues_ = static_cast<size_t>(samples);
    // The same buffer receives both the chunks and the final flush of beDeinitStream, and has
    // 16384 bytes beyond the size the encoder asked for. A negative size counts as 0.
    Output_.resize(static_cast<size_t>(std::max(bufferSize, 0)) + 16384);
  }
  ~TLameEncoder() override {
    if (Stream_)
      beCloseStream(Stream_);
  }
  // The queued rest goes out as a shorter chunk before beDeinitStream, which delivers the bytes
  // the encoder still holds. The stream handle itself stays open until the destructor closes it.
  void Finish(TStream &out) override {
    if (!Queue_.empty())
      EncodeChunk(Queue_.data(), Queue_.size(), out);
    Queue_.clear();
    int32_t written = 0;
    if (const int32_t e = beDeinitStream(Stream_, Output_.data(), written);
        e != 0)
      throw EStreamError("beDeinitStream failed " + std::to_string(e));
    out.WriteBuffer(Output_.data(), static_cast<size_t>(written));
  }

protected:
  void EncodeChunk(const int16_t *values, size_t count, TStream &out) override {
    int32_t written = 0;
    if (const int32_t e = beEncodeChunk(Stream_, static_cast<int32_t>(count),
                                        values, Output_.data(), written);
        e != 0)
      throw EStreamError("beEncodeChunk failed " + std::to_string(e));
    out.WriteBuffer(Output_.data(), static_cast<size_t>(written));
  }

private:
  TBeStream Stream_ = nullptr;
  std::vector<uint8_t> Output_;
};

class TVorbisEncoderWriter final : public TExportEncoder {
public:
  TVorbisEncoderWriter(const std::array<uint8_t, 260> &config,
                       const std::vector<std::string> &comments) {
    int32_t samples = 0, bufferSize = 0;
    if (const int32_t e =
            vbEncOpen(config.data(), &comments, samples, bufferSize, Stream_);
        e != 0)
      OpenFailed(e);
    Channels_ = ConfigInt(config.data(), 12);
    Rate_ = static_cast<uint32_t>(ConfigInt(config.data(), 16));
    ChunkValues_ = static_cast<size_t>(samples);
    Output_.resize(static_cast<size_t>(bufferSize));
  }
  ~TVorbisEncoderWriter() override {
    int32_t written = 0;
    // Stream_ is still set here when Finish did not run to its end. The encoder is then closed
    // without an output buffer, and nothing more is written.
    if (Stream_)
      vbEncClose(Stream_, nullptr, written);
  }
  void Finish(TStream &out) override {
    if (!Queue_.empty())
      EncodeChunk(Queue_.data(), Queue_.size(), out);
    Queue_.clear();
    // Closing can take several calls: kVorbisEncMoreOutput means that this piece filled the output
    // and another follows. Each piece, the last one included, is written before the result decides
    // whether to go on.
    for (;;) {
      int32_t written = 0;
      const int32_t e = vbEncClose(Stream_, Output_.data(), written);
      if (e != 0 && e != kVorbisEncMoreOutput)
        throw EStreamError("vbEncClose failed " + std::to_string(e));
      out.WriteBuffer(Output_.data(), static_cast<size_t>(written));
      if (e == 0)
        break;
    }
    Stream_ = nullptr; // freed by the last close
  }

protected:
  void EncodeChunk(const int16_t *values, size_t count, TStream &out) override {
    int32_t written = 0;
    if (const int32_t e = vbEncWrite(Stream_, static_cast<int32_t>(count),
                                     values, Output_.data(), written);
        e != 0)
      throw EStreamError("vbEncWrite failed " + std::to_string(e));
    out.WriteBuffer(Output_.data(), static_cast<size_t>(written));
  }

private:
  TVbStream Stream_ = nullptr;
  std::vector<uint8_t> Output_;
};

class TAcmEncoder final : public TExportEncoder {
public:
  explicit TAcmEncoder(const std::array<uint8_t, kFormatAreaSize> &target)
      : Target_(target) {
    TWaveFormatEx f;
    std::memcpy(&f, target.data(), sizeof f);
    // These checks run before any field is used: a zero BlockAlign or an odd channel count is
    // refused here, and the limit on ExtraSize bounds how many bytes Begin later takes from
    // Target_.
    if (!ACMAvailable() || f.Channels < 1 || f.Channels > 2 ||
        f.SamplesPerSec < 1000 || f.BlockAlign == 0 ||
        f.ExtraSize > kMaxFormatExtraSize)
      throw EStreamError("The ACM codec format you chose will not work, try "
                         "another format or a different codec alltogether...");
    Channels_ = f.Channels;
    Rate_ = f.SamplesPerSec;
    // 18 is the size of a WAVEFORMATEX without its extra bytes.
    FormatBytes_ = 18u + f.ExtraSize;
    // Whole codec blocks per chunk, so that only the last one is padded.
    uint32_t perBlock = 1;
    if (f.ExtraSize >= 2) {
      uint16_t n;
      std::memcpy(&n, target.data() + 18,
                  2); // samples per block, first of the extra bytes
      perBlock = std::max<uint32_t>(1, n);
    }
    // Rounds a fifth of a second up to whole blocks. With 505 samples per block at 22050 Hz, 4410
    // frames become 9 blocks or 4545 frames, which is 9090 values in stereo. Formats without a
    // block size use 1, so 8000 Hz gives 1600 frames.
    const uint32_t frames = std::max(
        perBlock, (Rate_ / 5 + perBlock - 1) / perBlock * perBlock); // ~200 ms
    ChunkValues_ = static_cast<size_t>(frames) * Channels_;
    BlockValues_ = static_cast<size_t>(perBlock) * Channels_;
    TWaveFormatEx pcm;
    MakePCMWaveFormat(static_cast<uint16_t>(Channels_), Rate_, 16, pcm);
    std::memcpy(Pcm_.data(), &pcm, sizeof pcm);
    // Opening the converter already here makes an unusable codec fail before the caller has
    // written anything.
    Start(static_cast<uint32_t>(ChunkValues_ * 2));
  }
  // Both sizes are written as zero because they are unknown until the end. Finish goes back to
  // fill them in, so the stream must be seekable, and Begin must run first to set DataSizeAt_.
  void Begin(TStream &out) override {
    const uint32_t zero = 0, formatSize = FormatBytes_;
    out.WriteBuffer("RIFF", 4);
    out.WriteBuffer(&zero, 4);
    out.WriteBuffer("WAVEfmt ", 8);
    out.WriteBuffer(&formatSize, 4);
    out.WriteBuffer(Target_.data(), FormatBytes_);
    out.WriteBuffer("data", 4);
    DataSizeAt_ = out.GetPosition();
    out.WriteBuffer(&zero, 4);
  }
  void Finish(TStream &out) override {
    // With 505 stereo samples per block, BlockValues_ is 1010, so 1300 queued values grow to 2020,
    // two whole blocks.
    if (!Queue_.empty()) {
      // The last block is padded with silence, as the codec would.
      // The converter takes more than 2 bytes: a single mono frame gets a
      // silent one.
      Queue_.resize(std::max<size_t>(2, (Queue_.size() + BlockValues_ - 1) /
                                            BlockValues_ * BlockValues_),
                    0);
      // Convert takes no length and works on the input buffer as sized, so the converter is
      // reopened with a buffer of exactly the last chunk's size. Otherwise old samples behind the
      // new ones would be encoded too.
      Start(static_cast<uint32_t>(Queue_.size() * 2));
      EncodeChunk(Queue_.data(), Queue_.size(), out);
      Queue_.clear();
    }
    Convertor_.SetActive(false);
    // RIFF chunks are aligned to even offsets. The pad byte counts in the RIFF size but not in the
    // data size: 4001 data bytes are followed by one pad byte, and the data field still says 4001.
    if (Written_ & 1) {
      const uint8_t pad = 0;
      out.WriteBuffer(&pad, 1);
    }
    const int64_t end = out.GetPosition();
    // The RIFF size leaves out its own 8-byte head. This and the seek to 4 require the file to
    // begin at stream position 0.
    const uint32_t riff = static_cast<uint32_t>(end - 8);
    out.SetPosition(4);
    out.WriteBuffer(&riff, 4);
    out.SetPosition(DataSizeAt_);
    out.WriteBuffer(&Written_, 4);
    out.SetPosition(end);
  }

protected:
  void EncodeChunk(const int16_t *values, size_t count, TStream &out) override {
    // The copy fits because Start sized the input buffer for this count, either ChunkValues_ or
    // the padded rest.
    std::memcpy(Convertor_.InputBuffer.data(), values, count * 2);
    uint32_t n;
    try {
      n = Convertor_.Convert();
    } catch (const EACMConvertor &e) {
      throw EStreamError(e.what());
    }
    out.WriteBuffer(Convertor_.OutputBuffer.data(), n);
    Written_ += n;
  }

private:
  void Start(uint32_t inputBytes) {
    try {
      // The converter is shut before its formats and buffer size change, which also lets Finish
      // call this a second time.
      Convertor_.SetActive(false);
      Convertor_.ACMFormatIn = Pcm_;
      Convertor_.ACMFormatOut = Target_;
      Convertor_.SetInputBufferSize(inputBytes);
      Convertor_.SetActive(true);
    } catch (const EACMConvertor &) {
      throw EStreamError(
          "Invalid codec - probably invalid buffer size , try another.");
    }
  }
  std::array<uint8_t, kFormatAreaSize> Target_{}, Pcm_{};
  TACMConvertor Convertor_;
  uint32_t FormatBytes_ = 18;
  size_t BlockValues_ = 2;
  int64_t DataSizeAt_ = 0;
  uint32_t Written_ = 0;
};

} // namespace

// A chunk may span several calls, since leftover values stay queued until the next Write or
// Finish. Subclasses must set ChunkValues_ to a multiple of Channels_, or a chunk would split a
// frame.
void TExportEncoder::Write(const float *frames, size_t count, TStream &out) {
  const size_t values = count * static_cast<size_t>(Channels_);
  for (size_t i = 0; i < values; ++i) {
    Queue_.push_back(ToInt16(frames[i]));
    if (Queue_.size() == ChunkValues_) {
      EncodeChunk(Queue_.data(), Queue_.size(), out);
      Queue_.clear();
    }
  }
}

std::unique_ptr<TExportEncoder>
MakeLameEncoder(const std::array<uint8_t, 331> &config) {
  return std::make_unique<TLameEncoder>(config);
}

std::unique_ptr<TExportEncoder>
MakeVorbisEncoder(const std::array<uint8_t, 260> &config,
                  const std::vector<std::string> &comments) {
  return std::make_unique<TVorbisEncoderWriter>(config, comments);
}

std::unique_ptr<TExportEncoder>
MakeAcmEncoder(const std::array<uint8_t, kFormatAreaSize> &target) {
  return std::make_unique<TAcmEncoder>(target);
}
