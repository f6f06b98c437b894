// DLS level 1 collections: parsed (counts checked against their chunks, the
// form's end respected), each wave's data read from where the reader says;
// then imported into a bank as a ".dls" file and written as SoundFont 2.
#include "FuzzSupport.h"
#include "sampler/DLS.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFont2Writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

namespace {

void ImportAndWrite(const uint8_t* data, size_t size) {
  TMemoryStream in(TFuzzBytes(data, data + size));
  TSamplerBank bank;
  if (bank.LoadFromStream(in, "fuzz.dls") <= 0) return;
  TMemoryStream out;
  try {
    bank.SaveToStream(out, "fuzz.sf2");
  } catch (const ESoundFontWrite&) {
    return;
  }
  out.SetPosition(0);
  TSamplerBank back;
  if (back.LoadFromStream(out, "fuzz.sf2") <= 0) FuzzOwnOutputRefused("bank from DLS", back.LastError);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImportAndWrite(data, size);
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
