#pragma once
// Block conversion between PCM and the compressed WAVE codecs (IMA and MS
// ADPCM, GSM 6.10, A-law, u-law), in memory through libsndfile's WAVE codecs.
// Each Convert handles one input buffer of whole codec blocks on its own.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/WaveFormat.h"
#include "base/Streams.h"

class EACMConvertor : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr uint16_t kWaveFormatAdpcm = 0x0002;
constexpr uint16_t kWaveFormatALaw = 0x0006;
constexpr uint16_t kWaveFormatMuLaw = 0x0007;
constexpr uint16_t kWaveFormatImaAdpcm = 0x0011;
constexpr uint16_t kWaveFormatGsm610 = 0x0031;

// The codec layer is present (libsndfile loaded).
bool ACMAvailable();
// "PCM", "IMA ADPCM", ... ; "Unknown" for other tags.
std::string ACMFormatTagName(uint16_t tag);
// The message of a failed step: the prefix and the text of the code.
std::string ACMErrorText(const std::string& prefix, int code);
// A codec's format record for channels and rate (block sizes as libsndfile writes them).
std::array<uint8_t, kFormatAreaSize> MakeCodecFormat(uint16_t tag, uint16_t channels, uint32_t rate);

class TACMConvertor {
 public:
  TACMConvertor();
  ~TACMConvertor() { SetActive(false); }
  TACMConvertor(const TACMConvertor&) = delete;
  TACMConvertor& operator=(const TACMConvertor&) = delete;

  bool Active() const { return Active_; }
  void SetActive(bool active);
  uint32_t InputBufferSize() const { return InputBufferSize_; }
  void SetInputBufferSize(uint32_t size);
  // Converts InputBufferSize bytes of InputBuffer; answers the bytes put in OutputBuffer.
  uint32_t Convert();

  std::array<uint8_t, kFormatAreaSize> ACMFormatIn{};
  std::array<uint8_t, kFormatAreaSize> ACMFormatOut{};
  std::vector<uint8_t> InputBuffer;
  std::vector<uint8_t> OutputBuffer;
  uint32_t OutputBufferSize() const { return OutputSize_; }

  // The stored properties: a 32-bit byte count and the bytes. A count above
  // 129 keeps 129 bytes and skips the rest; the extra size is capped.
  static void WriteFormatProperty(TStream& s, const std::array<uint8_t, kFormatAreaSize>& format);
  static void ReadFormatProperty(TStream& s, std::array<uint8_t, kFormatAreaSize>& format);

 private:
  bool Active_ = false;
  uint32_t InputBufferSize_ = 2048;
  uint32_t OutputSize_ = 0;
  bool Decode_ = false;
};
