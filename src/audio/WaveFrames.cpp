/*
 * Loads a whole WAV file into memory and decodes it to interleaved stereo floats. ReadWaveChunks
 * supplies the structure, the format is checked against what can be decoded, and the sample bytes
 * are then read in one go and converted frame by frame. Each failure it detects is thrown with the
 * path in front.
 */
#include "audio/WaveFrames.h"

#include <memory>
#include <stdexcept>

#include "audio/SampleConvert.h"
#include "audio/WaveFormat.h"
#include "base/Streams.h"

std::vector<float> ReadWaveFrames(const std::string& path, int32_t& rate) {
  std::unique_ptr<TFileStream> f;
  try {
    f = std::make_unique<TFileStream>(path, TFileMode::OpenRead);
  } catch (const std::exception&) {
    throw std::runtime_error(path + ": the file does not open");
  }
  const TWaveReadResult w = ReadWaveChunks(*f);
  const TWaveChunk* data = w.FindDataChunk();
  if (!w.Opened || !w.Error.empty() || !data || w.FmtChunk < 0)
    throw std::runtime_error(path + ": not a WAV file" + (w.Error.empty() ? "" : " (" + w.Error + ")"));
  const TWaveFormatEx& fmt = w.Format();
  // Takes the subtype of an extensible record, so such a file passes the same checks as a plain
  // one.
  const uint16_t tag = EffectiveFormatTag(w.FormatArea.data());
  const int bits = fmt.BitsPerSample;
  const bool known = (tag == kWaveFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                     (tag == kWaveFormatFloat && bits == 32);
  // The frame size must match exactly, 6 bytes for 24-bit stereo, because the loop steps by it and
  // the frame count is divided by it.
  if (!known || (fmt.Channels != 1 && fmt.Channels != 2) || fmt.BlockAlign != fmt.Channels * (bits / 8) ||
      fmt.SamplesPerSec == 0 || fmt.SamplesPerSec > 768000)
    throw std::runtime_error(path + ": a WAV of " + FormatDescription(fmt) +
                             "; 8, 16, 24 or 32-bit PCM or 32-bit float, mono or stereo, is read");
  const uint32_t bytes = w.PlayableDataBytes();
  if (static_cast<int64_t>(data->Offset) + bytes > f->GetSize()) throw std::runtime_error(path + ": the file is cut short");
  std::vector<uint8_t> raw(bytes);
  f->SetPosition(data->Offset);
  if (f->Read(raw.data(), bytes) != bytes) throw std::runtime_error(path + ": the file is cut short");
  const size_t frames = bytes / fmt.BlockAlign, step = static_cast<size_t>(bits / 8);
  std::vector<float> out(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* p = raw.data() + i * fmt.BlockAlign;
    const float l = DecodeSample(p, bits, tag, TSampleScale::PowerOfTwo);
    out[2 * i] = l;
    out[2 * i + 1] = fmt.Channels == 2 ? DecodeSample(p + step, bits, tag, TSampleScale::PowerOfTwo) : l;
  }
  // Set last, so the caller's rate is untouched when something throws.
  rate = static_cast<int32_t>(fmt.SamplesPerSec);
  return out;
}
