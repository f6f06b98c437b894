// DLS level 1 collections: parsed (counts checked against their chunks, the
// form's end respected), each wave's data read from where the reader says.
#include "FuzzSupport.h"
#include "sampler/DLS.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in(TFuzzBytes(data, data + size));
  TDLSFile f;
  if (!f.LoadFromStream(in)) return 0;
  if (in.GetPosition() > in.GetSize()) __builtin_trap();
  std::vector<uint8_t> buffer;
  for (const auto& w : f.Waves) {
    if (w.DataEnd < w.DataStart || w.DataEnd > in.GetSize()) __builtin_trap();
    buffer.resize(static_cast<size_t>(w.DataEnd - w.DataStart));
    in.SetPosition(w.DataStart);
    in.ReadBuffer(buffer.data(), buffer.size());
  }
  return 0;
}
