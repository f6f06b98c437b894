#pragma once
// WAVE file layout: the format record, the 44-byte header this program writes,
// the sampler ("smpl") record and the chunk reader every WAVE stream uses.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// Bytes kept of a "fmt " body: the record, the extensible record and some more.
constexpr size_t kFormatAreaSize = 129;
// Largest extra size that fits behind the 18-byte record in the format area.
constexpr uint16_t kMaxFormatExtraSize = kFormatAreaSize - 18;

#pragma pack(push, 1)
struct TWaveFormatEx {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
  uint16_t ExtraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatEx) == 18);

struct TSamplerChunk {
  uint32_t Manufacturer = 0;
  uint32_t Product = 0;
  uint32_t SamplePeriod = 0;
  uint32_t MidiUnityNote = 60;
  uint32_t MidiPitchFraction = 0;
  uint32_t SmpteFormat = 0;
  uint32_t SmpteOffset = 0;
  uint32_t NumSampleLoops = 0;
  uint32_t SamplerData = 36;
};
static_assert(sizeof(TSamplerChunk) == 36);

struct TSampleLoop {
  uint32_t Identifier = 0;
  uint32_t Type = 0;
  uint32_t Start = 0;
  uint32_t End = 0;
  uint32_t Fraction = 0;
  uint32_t PlayCount = 0;
  bool operator==(const TSampleLoop&) const = default;
};
static_assert(sizeof(TSampleLoop) == 24);
using TSampleLoops = std::vector<TSampleLoop>;

void InitSamplerChunk(TSamplerChunk& chunk);

struct TWaveChunk {
  std::string Id;  // the 4 id bytes as read
  uint32_t Size = 0;
  uint32_t Offset = 0;  // first body byte
  std::vector<uint8_t> Data;  // body copy of "fact" and foreign chunks
};
using TWaveChunks = std::vector<TWaveChunk>;

// ---- format records -------------------------------------------------------------
void MakeWaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, TWaveFormatEx& out);
void MakePCMWaveFormat(uint16_t channels, uint32_t rate, uint16_t bits, TWaveFormatEx& out);
void MakeFloatWaveFormat(uint16_t channels, uint32_t rate, TWaveFormatEx& out);
void CopyWaveFormat(const TWaveFormatEx& source, TWaveFormatEx& dest);
bool SameWaveFormat(const TWaveFormatEx& a, const TWaveFormatEx& b);
std::string FormatDescription(const TWaveFormatEx& format);
// 8 -> 1, 16 -> 2, 24 -> 3, 64 -> 8, anything else 4.
int BytesPerSample(int bits);
// The sample type a format holds: its own tag, or the subtype of an extensible record.
uint16_t EffectiveFormatTag(const uint8_t* formatArea);

// ---- the 44-byte header -------------------------------------------------------------
using TWaveHeader = std::array<uint8_t, 44>;
void MakeWaveHeader(const TWaveFormatEx& format, TWaveHeader& header, uint32_t dataSize = 0);
void WriteWaveHeader(TStream& s, const TWaveFormatEx& format, uint32_t dataSize);

// ---- the chunk reader ----------------------------------------------------------------
struct TWaveReadResult {
  bool Opened = false;   // RIFF/WAVE form recognised
  std::string Error;     // why the file cannot be played (empty when it can)
  std::array<uint8_t, kFormatAreaSize> FormatArea{};
  int FmtChunk = -1;     // index into Chunks
  uint32_t FmtBytes = 0;  // bytes of the last "fmt " body that were read
  TWaveChunks Chunks;
  TSamplerChunk Sampler;  // unity note 0xFFFFFFFF: no sampler information
  bool HasSampler = false;
  TSampleLoops Loops;
  uint32_t FactValue = 0;
  int64_t FileSize = 0;
  uint32_t DurationMs = 0;

  const TWaveFormatEx& Format() const { return *reinterpret_cast<const TWaveFormatEx*>(FormatArea.data()); }
  // The first "data" chunk, or null.
  const TWaveChunk* FindDataChunk() const;
  // Bytes of the first data chunk that the file really holds, in whole frames.
  uint32_t PlayableDataBytes() const;
};

// Reads the chunk structure of a RIFF WAVE stream from position 0. Never throws
// for bad bytes: a hostile file ends the walk and is reported in Error.
TWaveReadResult ReadWaveChunks(TStream& s);

// Writes every foreign chunk kept with a body (LIST, ...), each padded to even size.
void WriteExtraChunks(const TWaveChunks& chunks, TStream& dest);
