// WAVE files through the chunk reader, the file analysis and the decoders
// (PCM, float and, through the codec layer, ADPCM, u/A-law and GSM). Bit 0 of
// the first byte picks the 16-bit or the 32-bit work format; the rest is the file.
#include "FuzzSupport.h"
#include "audio/AudioFileInfo.h"
#include "audio/WaveFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitCodecLibraries();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const int bits = (in.TakeByte() & 1) ? 32 : 16;
  TMemoryStream m;
  if (in.Size) m.WriteBuffer(in.Data, in.Size);
  TWaveReadResult r = ReadWaveChunks(m);
  (void)r.PlayableDataBytes();
  const std::string file = FuzzPath("in.wav");
  FuzzWriteFile(file, in.Data, in.Size);
  TAudioFileInfo info;
  info.SetFileName(file);
  if (info.Valid) {
    info.OpenStream(FuzzPath("work.raw"), bits);
    (void)info.Describe();
  }
  return 0;
}
