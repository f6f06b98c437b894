// Legacy own bank files ("KVRMSBNK" 1.00 to 1.75, packed or not) through
// TSamplerBank::LoadFromStream as a ".wbf" file; a bank that loads is written
// as an own bank file and as SoundFont 2, and both must read back.
#include "FuzzSupport.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFont2Writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in(TFuzzBytes(data, data + size));
  TSamplerBank bank;
  if (bank.LoadFromStream(in, "fuzz.wbf") <= 0) return 0;
  for (const char* name : {"fuzz.mf2", "fuzz.sf2"}) {
    TMemoryStream out;
    try {
      bank.SaveToStream(out, name);
    } catch (const ESoundFontWrite&) {
      continue;
    }
    out.SetPosition(0);
    TSamplerBank back;
    if (back.LoadFromStream(out, name) <= 0) FuzzOwnOutputRefused(name, back.LastError);
  }
  return 0;
}
