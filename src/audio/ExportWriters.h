#pragma once
// The encoders an export writes through: 16-bit samples queued into whole
// chunks for LAME, Vorbis or a WAVE codec, their bytes written to a stream.
// The wave file object's export and the song export share them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/WaveFormat.h"
#include "base/Streams.h"

class TExportEncoder {
public:
  virtual ~TExportEncoder() = default;
  int32_t Channels() const { return Channels_; }
  uint32_t Rate() const { return Rate_; }
  // Writes what precedes the audio (a WAVE codec's RIFF head).
  virtual void Begin(TStream &out) { (void)out; }
  // Interleaved float frames in -1..1 of Channels() each; throws EStreamError.
  void Write(const float *frames, size_t count, TStream &out);
  // Encodes what is queued, flushes the encoder and completes the file.
  virtual void Finish(TStream &out) = 0;

protected:
  // Encodes values.size() queued values (whole frames) and writes the result.
  virtual void EncodeChunk(const int16_t *values, size_t count,
                           TStream &out) = 0;
  int32_t Channels_ = 2;
  uint32_t Rate_ = 44100;
  size_t ChunkValues_ = 0;
  std::vector<int16_t> Queue_;
};

// Each throws EStreamError ("Error opening encoding stream N") when the encoder
// refuses the settings or its library is absent.
std::unique_ptr<TExportEncoder>
MakeLameEncoder(const std::array<uint8_t, 331> &config);
std::unique_ptr<TExportEncoder>
MakeVorbisEncoder(const std::array<uint8_t, 260> &config,
                  const std::vector<std::string> &comments = {});
// A WAVE file of the codec in target (a 129-byte format area, IMA/MS ADPCM,
// GSM, A-law, u-law).
std::unique_ptr<TExportEncoder>
MakeAcmEncoder(const std::array<uint8_t, kFormatAreaSize> &target);
