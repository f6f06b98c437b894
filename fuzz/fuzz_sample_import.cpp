// A sample file imported into a bank's sample: the analysis, the decoding
// through its temporary file, the rounding to 16 bits and the normalizing.
// Bit 0 of the first byte asks for normalizing, bit 1 for a new sample id;
// the rest is the file.
#include "FuzzSupport.h"
#include "audio/CodecLibraries.h"
#include "sampler/SampleImport.h"
#include "sampler/SamplerBank.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitCodecLibraries();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  const std::string file = FuzzPath("import.wav");
  FuzzWriteFile(file, in.Data, in.Size);
  TSamplerBank bank;
  TSBSample* s = bank.Samples.Add();
  const uint32_t before = s->Header.Length;
  const int32_t id = ImportSampleFile(*s, file, (mode & 2) != 0, (mode & 1) != 0, 7);
  // A refused file leaves the sample as it was; an imported one holds its length and guard.
  if (id < 0 && s->Header.Length != before) __builtin_trap();
  if (id > 0 && s->Data.size() < s->Header.Length) __builtin_trap();
  return 0;
}
