// Multi-point envelope (.mnv) and value map (.map) files as the editors load
// them. Both formats reproduce themselves: what was read is written, read and
// written again, and the two writes must match.
#include "FuzzSupport.h"

#include <type_traits>

#include "dsp/envelopes/MultiPointEnvelope.h"
#include "dsp/envelopes/ValueMap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

namespace {

template <class T>
TFuzzBytes Saved(const T& obj) {
  TMemoryStream m;
  obj.SaveToStream(m);
  return m.Bytes();
}

// Loads the file; on success writes, reads back and writes again.
template <class T>
void Check(const char* what, const std::string& file) {
  T first;
  try {
    if (!first.LoadFromFile(file)) return;
  } catch (const EStreamError&) {
    return;  // refused whole: nothing to compare
  }
  if constexpr (std::is_same_v<T, TMultiPointEnvelopeData>) {
    std::vector<double> wave(64);
    first.RenderToArray(64, wave.data());
  }
  const TFuzzBytes once = Saved(first);
  T second;
  TMemoryStream m(once);
  try {
    if (second.LoadFromStream(m) != static_cast<int64_t>(once.size()))
      FuzzOwnOutputRefused(what, "the second read stopped early");
  } catch (const EStreamError& e) {
    FuzzOwnOutputRefused(what, e.what());
  }
  FuzzExpectSameBytes(what, once, Saved(second));
}

}  // namespace

// First byte: bit 0 picks the map reader, bit 1 the wave-cycle envelope or
// the harmonics map.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  const std::string file = FuzzPath((mode & 1) ? "fuzz.map" : "fuzz.mnv");
  FuzzWriteFile(file, in.Data, in.Size);
  switch (mode & 3) {
    case 0: Check<TMultiPointEnvelopeData>("envelope", file); break;
    case 1: Check<TValueMap>("value map", file); break;
    case 2: Check<TMPOscWaveData>("wave envelope", file); break;
    default: Check<THarmonicsValueMap>("harmonics map", file); break;
  }
  return 0;
}
