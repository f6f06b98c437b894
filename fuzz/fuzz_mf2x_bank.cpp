// The own bank file (MF2X): read into a bank, written, read again and written
// again; the two writes must be equal. A refused file must leave the bank it
// was read for untouched.
#include "FuzzSupport.h"
#include "sampler/SamplerBank.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSamplerBank bank;
  bank.FileName = "fuzz.mf2";
  bank.BankName = "kept";
  TMemoryStream in(TFuzzBytes(data, data + size));
  try {
    if (bank.ReadMF2(in) <= 0) return 0;
  } catch (const EStreamError&) {
    if (bank.BankName != "kept" || bank.Samples.Count() != 0) FuzzOwnOutputRefused("mf2x", "a refused file changed the bank");
    return 0;
  }
  bank.Changed();
  TMemoryStream first;
  bank.WriteMF2(first);
  TSamplerBank again;
  again.FileName = "fuzz.mf2";
  first.SetPosition(0);
  try {
    again.ReadMF2(first);
  } catch (const EStreamError& e) {
    FuzzOwnOutputRefused("mf2x", e.what());
  }
  TMemoryStream second;
  again.WriteMF2(second);
  FuzzExpectSameBytes("mf2x", first.Bytes(), second.Bytes());
  return 0;
}
