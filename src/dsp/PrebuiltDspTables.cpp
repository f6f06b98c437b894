/*
 * Reads and writes one block that holds all the shared DSP tables: a header of fixed size, then
 * the curves, signal tables, ones and envelope curves in that order, then the waves at offsets
 * listed in the header. WritePrebuiltDspTables lays the block out from tables already set up, and
 * ReadPrebuiltDspTables checks such a block and hands out pointers into it without copying.
 * PrebuiltDspTables applies that check once to the block linked into the program and keeps the
 * answer. The reader and writer share the same constants and order, so a change to one must be
 * made in the other.
 */
#include "dsp/PrebuiltDspTables.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "base/SafeFileWrite.h"
#include "dsp/DSPMathControls.h"

// Defined by the tables object linked into each program (weak: absent in the
// build tool and in plug-ins).
extern "C" {
__attribute__((weak)) extern const unsigned char zarvo_dsp_tables[];
__attribute__((weak)) extern const unsigned char zarvo_dsp_tables_end[];
}

namespace {

constexpr char kMagic[8] = {'Z', 'D', 'S', 'P', 'T', 'A', 'B', '2'};
constexpr size_t kHeaderBytes = 1024;  // the values start here, 64-byte aligned

// Copied to and from the file as raw bytes, so field order and sizes are the file format. The
// magic and ten 32-bit fields fill 48 bytes, which puts ValueCount on an 8-byte boundary without
// padding.
struct THeader {
  char Magic[8];
  uint32_t WaveCount;
  uint32_t CurveCount;
  uint32_t CurveStride;
  uint32_t SignalCount;
  uint32_t SignalLength;
  uint32_t WaveSpare;
  uint32_t OnesLength;
  uint32_t EnvCurveCount;
  uint32_t EnvCurveLength;
  uint32_t Reserved;
  uint64_t ValueCount;                // doubles after the header
  uint64_t WaveOffsets[kWaveCount];  // in doubles from the first value
};
static_assert(sizeof(THeader) <= kHeaderBytes);

constexpr uint64_t kCurveValues = static_cast<uint64_t>(kCurveTypeCount) * kCurveTableStride;
constexpr uint64_t kSignalValues = static_cast<uint64_t>(kSignalTableCount) * kSignalTableLength;
constexpr uint64_t kEnvCurveValues = static_cast<uint64_t>(kEnvCurveTableCount) * kEnvCurveLength;
// Before the waves: the curves, the signal tables, the ones, the envelope curves.
constexpr uint64_t kFixedValues = kCurveValues + kSignalValues + kSilentBufferLength + kEnvCurveValues;

// Guards no other data, so relaxed order is enough; the tables themselves are published by the
// static initialisation in PrebuiltDspTables.
std::atomic<bool> gUse{true};

}  // namespace

// Fills a local result and copies it to out only after every check has passed, so a refused block
// leaves out with null pointers.
bool ReadPrebuiltDspTables(const void* bytes, size_t size, TPrebuiltDspTables& out) {
  out = TPrebuiltDspTables{};
  // The values are later read in place as doubles, hence the alignment test; the size test makes
  // the header copy below stay inside the block.
  if (!bytes || size < kHeaderBytes || reinterpret_cast<uintptr_t>(bytes) % alignof(double) != 0) return false;
  THeader h;
  std::memcpy(&h, bytes, sizeof h);
  if (std::memcmp(h.Magic, kMagic, sizeof kMagic) != 0 || h.WaveCount != kWaveCount ||
      h.CurveCount != kCurveTypeCount || h.CurveStride != kCurveTableStride || h.SignalCount != kSignalTableCount ||
      h.SignalLength != kSignalTableLength || h.WaveSpare != kWaveTableSpare || h.OnesLength != kSilentBufferLength ||
      h.EnvCurveCount != kEnvCurveTableCount || h.EnvCurveLength != kEnvCurveLength || h.Reserved != 0)
    return false;
  // The count must match the block's size, which catches a cut-off file: 1104 bytes would hold
  // (1104 - 1024) / 8 = 10 values.
  if (h.ValueCount != (size - kHeaderBytes) / sizeof(double) || h.ValueCount < kFixedValues) return false;
  const double* values = reinterpret_cast<const double*>(static_cast<const unsigned char*>(bytes) + kHeaderBytes);
  TPrebuiltDspTables t;
  for (int32_t w = 0; w < kWaveCount; ++w) {
    const uint64_t need = static_cast<uint64_t>(WaveTableLength(w)) + kWaveTableSpare;
    const uint64_t at = h.WaveOffsets[w];
    // Testing at against ValueCount first keeps the unsigned subtraction from wrapping. With ten
    // values left after at and 14 needed, the block is refused.
    if (at < kFixedValues || at > h.ValueCount || h.ValueCount - at < need) return false;
    t.Waves[w] = values + at;
  }
  t.Curves = values;
  t.Signals = values + kCurveValues;
  t.Ones = t.Signals + kSignalValues;
  t.EnvCurves = t.Ones + kSilentBufferLength;
  out = t;
  return true;
}

const TPrebuiltDspTables* PrebuiltDspTables() {
  // The check runs once, on the first call, and a failure is remembered as null. The switch is
  // read afterwards on each call, so turning it off and on again does not repeat the check.
  static const TPrebuiltDspTables* const kTables = []() -> const TPrebuiltDspTables* {
    const unsigned char* begin = zarvo_dsp_tables;
    const unsigned char* end = zarvo_dsp_tables_end;
    if (!begin || !end || end < begin) return nullptr;
    static TPrebuiltDspTables tables;
    return ReadPrebuiltDspTables(begin, static_cast<size_t>(end - begin), tables) ? &tables : nullptr;
  }();
  return gUse.load(std::memory_order_relaxed) ? kTables : nullptr;
}

void UsePrebuiltDspTables(bool use) { gUse.store(use, std::memory_order_relaxed); }

bool WritePrebuiltDspTables(const std::string& path, std::string& error) {
  if (!SharedDspTablesReady() || !SignalTablesReady()) {
    error = "the tables are not built";
    return false;
  }
  // Zeroed as a whole because the reader insists that Reserved is 0.
  THeader h{};
  std::memcpy(h.Magic, kMagic, sizeof kMagic);
  h.WaveCount = kWaveCount;
  h.CurveCount = kCurveTypeCount;
  h.CurveStride = kCurveTableStride;
  h.SignalCount = kSignalTableCount;
  h.SignalLength = kSignalTableLength;
  h.WaveSpare = kWaveTableSpare;
  h.OnesLength = kSilentBufferLength;
  h.EnvCurveCount = kEnvCurveTableCount;
  h.EnvCurveLength = kEnvCurveLength;
  std::vector<double> values;
  values.reserve(kFixedValues);
  // Curve types count from 1, so type k lands at (k - 1) * kCurveTableStride.
  for (int32_t k = 1; k <= kCurveTypeCount; ++k) {
    const double* t = BuildCurveTable(k);
    values.insert(values.end(), t, t + kCurveTableStride);
  }
  for (const double* t : {ZeroSignal, UnitSignal, HalfSignal, TwoSignal, ThreeSignal, FortyEightSignal,
                          SixtyFourSignal, HundredSignal, NoiseSignal, TinyNoiseSignal})
    values.insert(values.end(), t, t + kSignalTableLength);
  values.insert(values.end(), SharedOnesBuffer(), SharedOnesBuffer() + kSilentBufferLength);
  for (bool bent : {false, true})
    for (int32_t order = 0; order <= kEnvCurveMaxOrder; ++order) {
      const double* t = GetEnvCurveTable(bent, order);
      values.insert(values.end(), t, t + kEnvCurveLength);
    }
  // Waves that share a table are written once.
  std::vector<const double*> written;
  std::vector<uint64_t> writtenAt;
  for (int32_t w = 0; w < kWaveCount; ++w) {
    int32_t length = 0;
    const double* t = GetWaveTable(w, length);
    // Tables are told apart by address, not by content. If waves 3 and 7 return the same pointer,
    // wave 7 gets the offset stored for wave 3 and adds no values.
    size_t k = 0;
    while (k < written.size() && written[k] != t) ++k;
    if (k == written.size()) {
      written.push_back(t);
      writtenAt.push_back(values.size());
      // The spare values after the samples go along, since the reader counts them in the room each
      // wave needs.
      values.insert(values.end(), t, t + length + kWaveTableSpare);
    }
    h.WaveOffsets[w] = writtenAt[k];
  }
  h.ValueCount = values.size();
  // Pads the header with zeros to kHeaderBytes, where the reader expects the first value.
  std::vector<unsigned char> head(kHeaderBytes, 0);
  std::memcpy(head.data(), &h, sizeof h);

  try {
    WriteFileSafely(path, [&](TStream& out) {
      out.WriteBuffer(head.data(), head.size());
      out.WriteBuffer(values.data(), values.size() * sizeof(double));
    });
  } catch (const EStreamError& e) {
    error = e.what();
    return false;
  }
  return true;
}
