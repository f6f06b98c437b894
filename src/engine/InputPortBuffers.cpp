/*
 * Turns driver input blocks into float stereo and keeps them in one ring per port until they are
 * read. A block goes to its port's converter, whose output is written to that port's ring; reading
 * copies from the ring without moving the position, and a separate advance step moves it. Counts
 * are in values, not frames, so 64 stereo frames are 128. Port count and rate come from the
 * client's device tables when the buffers are created.
 */
#include "engine/InputPortBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/UiServices.h"
#include "engine/EngineClient.h"

TSPWaveFormat MakePCMWaveFormat(int32_t channels, int32_t rate, int32_t bits) {
  TSPWaveFormat f;
  // Tag 3 marks IEEE float samples and 1 integer PCM, so 32-bit data is taken to be float.
  f.FormatTag = bits == 32 ? 3 : 1;
  f.Channels = static_cast<uint16_t>(channels);
  f.SamplesPerSec = static_cast<uint32_t>(rate);
  f.BitsPerSample = static_cast<uint16_t>(bits);
  f.BlockAlign = static_cast<uint16_t>(channels * bits / 8);
  // Two channels of 32 bits at 44100 give a block of 8 bytes and 352800 bytes per second.
  f.AvgBytesPerSec = f.BlockAlign * f.SamplesPerSec;
  f.ExtraSize = 0;
  return f;
}

// ---- TCustomBuffer ---------------------------------------------------------------

TCustomBuffer::TCustomBuffer(TCustomPortBuffers* owner, int32_t ringLength, int32_t writeStart)
    : Owner(owner), Ring(static_cast<size_t>(ringLength), 0.0f) {
  // The reader begins at index 0, so this start is the writer's lead over it, filled with the
  // ring's initial zeros. The modulo keeps the index inside the ring.
  WriteIndex = writeStart % ringLength;
}

void TCustomBuffer::Write(const float* values, int32_t n) {
  const int32_t len = static_cast<int32_t>(Ring.size());
  for (int32_t i = 0; i < n; ++i) {
    Ring[static_cast<size_t>(WriteIndex)] = values[i];
    if (++WriteIndex >= len) WriteIndex = 0;
  }
  // The totals run on without wrapping; Advance compares them, as the wrapped indices alone cannot
  // tell which side is ahead.
  WriteTotal += n;
  HasData = true;
}

// Const on purpose of the protocol: repeated reads give the same values until Advance is called.
// The byte count matters only before the first write, when it sets how much of the destination is
// zeroed.
void TCustomBuffer::Read(float* dest, int32_t n, int32_t bytes) const {
  if (!HasData) {
    std::memset(dest, 0, static_cast<size_t>(std::max(bytes, 0)));
    return;
  }
  const int32_t len = static_cast<int32_t>(Ring.size());
  int32_t r = ReadIndex;
  for (int32_t i = 0; i < n; ++i) {
    dest[i] = Ring[static_cast<size_t>(r)];
    if (++r >= len) r = 0;
  }
}

void TCustomBuffer::Advance(int32_t n) {
  // The reader never overtakes the writer: a starving input repeats itself.
  if (!HasData || ReadTotal + n >= WriteTotal) return;
  // Reached only while data remains beyond the step. With 1024 values written and 960 read, a step
  // of 64 is refused, because it would leave nothing unread, while a step of 62 is taken.
  ReadIndex += n;
  const int32_t len = static_cast<int32_t>(Ring.size());
  while (ReadIndex >= len) ReadIndex -= len;
  ReadTotal += n;
}

// ---- TDSPAudioConverter ------------------------------------------------------------

TDSPAudioConverter::TDSPAudioConverter(const TSPWaveFormat* target, int32_t longestMs)
    : Target(target), LongestMs(longestMs) {
  MakeOwnContext();
}

// Sizes the buffers for the longest block expected, so Convert need not allocate. At 44100 Hz, 2
// channels and 3000 ms that is 2 * 44 * 3000 = 264000 values. It reads the target format, so that
// must be filled in first.
bool TDSPAudioConverter::Prepare() {
  const int32_t rate = static_cast<int32_t>(Target->SamplesPerSec);
  UpdateRateContext(*Context, rate, rate / 1000);
  const int32_t bits = Target->BitsPerSample;
  if (bits != 8 && bits != 16 && bits != 32) {
    // An empty Output makes Convert refuse blocks from then on.
    Output.clear();
    ShowErrorMessage("Unsupported bitrate requested for audio conversion!");
    return false;
  }
  const size_t n = static_cast<size_t>(Target->Channels) * static_cast<size_t>(rate / 1000) * static_cast<size_t>(LongestMs);
  Output.assign(n, 0.0f);
  WorkLeft.assign(n, 0.0f);
  WorkRight.assign(n, 0.0f);
  return true;
}

bool TDSPAudioConverter::Convert(const TSPInputBlock& block) {
  // Cleared first, so a refused block leaves counts of zero rather than those of the block before.
  OutputCount = 0;
  OutputBytes = 0;
  LastPort = block.PortIndex;
  if (!block.Data || !block.Format || Output.empty() || Target->BitsPerSample != 32) return false;
  const TSPWaveFormat& src = *block.Format;
  const bool mono = src.Channels == 1;
  const size_t cap = Output.size();
  if (src.BitsPerSample == 32) {
    const auto* f = static_cast<const float*>(block.Data);
    if (!mono) {
      const int32_t n = std::min<int32_t>(block.ValueCount, static_cast<int32_t>(cap));
      std::memcpy(Output.data(), f, static_cast<size_t>(n) * 4);
      OutputCount = n;
      OutputBytes = n * 4;
    } else {
      // Each mono value fills two places, so only half the capacity counts here.
      const int32_t n = std::min<int32_t>(block.ValueCount, static_cast<int32_t>(cap / 2));
      for (int32_t i = 0; i < n; ++i) Output[2 * i] = Output[2 * i + 1] = f[i];
      OutputCount = 2 * n;
      OutputBytes = 8 * n;
    }
    return true;
  }
  if (src.BitsPerSample != 16 && src.BitsPerSample != 8) return false;
  // Split into channels as floats, then interpolate linearly to the target rate.
  const int32_t frames = mono ? block.ValueCount : block.ValueCount / 2;
  // WorkLeft and WorkRight hold one value per frame; a longer block is refused whole, not cut.
  if (frames <= 0 || static_cast<size_t>(frames) > WorkLeft.size()) return false;
  for (int32_t i = 0; i < frames; ++i) {
    auto sample = [&](int32_t k) -> float {
      if (src.BitsPerSample == 16) return static_cast<const int16_t*>(block.Data)[k] / 32767.0f;
      return (static_cast<const uint8_t*>(block.Data)[k] - 128) / 256.0f;
    };
    WorkLeft[static_cast<size_t>(i)] = sample(mono ? i : 2 * i);
    WorkRight[static_cast<size_t>(i)] = mono ? WorkLeft[static_cast<size_t>(i)] : sample(2 * i + 1);
  }
  const double srcRate = src.SamplesPerSec;
  const double dstRate = Target->SamplesPerSec;
  if (srcRate <= 0 || dstRate <= 0) return false;
  // Scales the value count by the rate ratio. A stereo block of 960 values from 48000 to 44100
  // gives 882 values, or 441 frames; a mono block of 480 gives 441, doubled to the same 882.
  int64_t outValues = std::llrint(std::nearbyint(dstRate / srcRate * block.ValueCount));
  if (mono) outValues *= 2;
  const int64_t outFrames = std::min<int64_t>(outValues / 2, static_cast<int64_t>(cap / 2));
  const double step = srcRate / dstRate;
  for (int64_t k = 0; k < outFrames; ++k) {
    // Output frame k falls at source position x. From 48000 to 44100 the step is about 1.088, so
    // frame 10 lies at 10.88 and mixes about 12% of source frame 10 with 88% of frame 11.
    const double x = static_cast<double>(k) * step;
    int64_t i = static_cast<int64_t>(x);
    double f = x - static_cast<double>(i);
    // The last source frame has no successor in this block, so it is held. With 4 frames and a
    // step of 0.5, output frame 7 lies at 3.5 and takes frame 3 unchanged.
    if (i >= frames - 1) {
      i = std::min<int64_t>(i, frames - 1);
      f = 0.0;
    }
    const auto at = [&](const std::vector<float>& w, int64_t j) { return w[static_cast<size_t>(j)]; };
    // A zero fraction skips the read at i + 1, which for the last frame would lie past this
    // block's data.
    const double l = f == 0.0 ? at(WorkLeft, i) : (1 - f) * at(WorkLeft, i) + f * at(WorkLeft, i + 1);
    const double r = f == 0.0 ? at(WorkRight, i) : (1 - f) * at(WorkRight, i) + f * at(WorkRight, i + 1);
    Output[static_cast<size_t>(2 * k)] = static_cast<float>(l);
    Output[static_cast<size_t>(2 * k + 1)] = static_cast<float>(r);
  }
  OutputCount = static_cast<int32_t>(outFrames * 2);
  OutputBytes = OutputCount * 4;
  return true;
}

// ---- TAudioInPortConverters ----------------------------------------------------------

void TAudioInPortConverters::Setup(int32_t count, int32_t rate, int32_t channels, int32_t bits) {
  Converters.clear();
  Target = MakePCMWaveFormat(channels, rate, bits);
  for (int32_t i = 0; i < count; ++i) {
    // Each converter keeps the address of Target, not a copy, so this object must stay where it is
    // while the converters live.
    auto c = std::make_unique<TDSPAudioConverter>(&Target, 3000);
    c->Prepare();
    Converters.push_back(std::move(c));
  }
}

// ---- TCustomPortBuffers -------------------------------------------------------------

TCustomPortBuffers::TCustomPortBuffers(TSoundEngineClient* client) : Client(client) {
  MakeOwnContext();
  int32_t rate = 44100;
  if (client && client->DeviceTables && client->DeviceTables[kAudioOutTable] && client->DeviceTables[kAudioOutTable]->Format)
    rate = static_cast<int32_t>(client->DeviceTables[kAudioOutTable]->Format->SamplesPerSec);
  // Below 1000 Hz the whole-number samples per millisecond would be 0, and the converters would
  // get empty buffers.
  if (rate < 1000) rate = 44100;
  PortFormat = MakePCMWaveFormat(2, rate, 32);
  UpdateRateContext(*Context, rate, rate / 1000);
  CreateBuffers();
}

void TCustomPortBuffers::FreeBuffers() { Ports.clear(); }

// Rebuilds rings and converters for the current device count, discarding buffered input. With no
// input table the count is 0 and both lists end up empty. At 44100 Hz each writer starts 2 * 44 +
// 4 = 92 values, or 46 frames, ahead of its reader.
void TCustomPortBuffers::CreateBuffers() {
  FreeBuffers();
  PortCount = 0;
  if (Client && Client->DeviceTables && Client->DeviceTables[kAudioInTable]) PortCount = std::max(0, Client->DeviceTables[kAudioInTable]->Count);
  const int32_t rate = static_cast<int32_t>(PortFormat.SamplesPerSec);
  for (int32_t i = 0; i < PortCount; ++i)
    Ports.push_back(std::make_unique<TPortBuffer>(this, kRingLength, 2 * (rate / 1000) + 4));
  Converters.Setup(PortCount, rate, PortFormat.Channels, PortFormat.BitsPerSample);
}

void TCustomPortBuffers::InputBlock(const TSPInputBlock& block) {
  if (block.PortIndex < 0 || block.PortIndex >= PortCount) return;
  const auto i = static_cast<size_t>(block.PortIndex);
  // FreeBuffers empties Ports but leaves PortCount as it was, so the range check above does not
  // suffice.
  if (i >= Converters.Converters.size() || i >= Ports.size()) return;
  TDSPAudioConverter& c = *Converters.Converters[i];
  // A refused block leaves the ring and its totals untouched.
  if (!c.Convert(block)) return;
  // The ring takes at most its own length per block.
  Ports[i]->Write(c.Output.data(), std::min(c.OutputCount, kRingLength));
}

void TCustomPortBuffers::ReadPort(const TSPPortReadRequest& request) const {
  if (request.PortIndex < 0 || request.PortIndex >= PortCount || !request.Buffer) return;
  Ports[static_cast<size_t>(request.PortIndex)]->Read(request.Buffer, std::min(request.ValueCount, kRingLength),
                                                        request.ByteCount);
}

// Belongs after the period's reads. Each port decides for itself whether it can move, so a
// starving port does not hold back the others.
void TCustomPortBuffers::AdvanceAll(int32_t n) {
  for (auto& p : Ports) p->Advance(n);
}
