// The plug-in image chunk ("DsIg"). Bit 0 of the first byte: the rest is a
// picture file that a linked chunk names, else the rest is the chunk. What
// ReadChunk took, WriteChunk writes, a fresh image reads whole and writes
// again byte for byte; a missing linked file is asked about after the read
// (the quiet services say no); every rendered sample is finite.
#include <cmath>
#include <vector>

#include "FuzzSupport.h"
#include "base/PictureFontBlocks.h"
#include "plugin/PluginImage.h"

namespace {

void RenderChecked(const TOscillatorImage& image, uint8_t seed) {
  TImageWaveRequest r;
  r.ScanPosition = seed * 7.5 - 300.0;
  r.RowA = seed % 5 - 2.0;
  r.ColD = (seed >> 2) % 7 - 3.0;
  r.ColE = 0.25;
  r.Count = 64;
  r.RedWeight = r.GreenWeight = r.BlueWeight = 1.0;
  r.ColourMode = seed % 6;
  r.WaveShape = (seed >> 3) % 5;
  std::vector<double> out(static_cast<size_t>(r.Count));
  for (int pass = 0; pass < 3; ++pass) {
    image.RenderWave(r, out.data());
    for (double v : out)
      if (!std::isfinite(v)) FuzzOwnOutputRefused("plug-in image", "a rendered sample is not finite");
    if (!std::isfinite(r.ScanPosition)) FuzzOwnOutputRefused("plug-in image", "the scan position ran away");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  TMemoryStream chunk;
  if (mode & 1) {
    const std::string picture = FuzzPath("osc-image.bmp");
    FuzzWriteFile(picture, in.Data, in.Size);
    WriteTag(chunk, "DsIg");
    WriteInt16(chunk, 1);
    WriteByte(chunk, 1);
    WriteByte(chunk, 0);
    WriteAnsiStrToStream(chunk, picture);
  } else {
    chunk.WriteBuffer(in.Data, in.Size);
  }
  chunk.SetPosition(0);
  TOscillatorImage image;
  const int64_t read = image.ReadChunk(chunk);
  if (read <= 0) return 0;
  if (read > static_cast<int64_t>(chunk.GetSize())) FuzzOwnOutputRefused("plug-in image", "read past the chunk");
  image.AskForMissingFile();
  RenderChecked(image, mode);

  TMemoryStream first;
  const int64_t written = image.WriteChunk(first);
  if (written != static_cast<int64_t>(first.GetSize())) FuzzOwnOutputRefused("plug-in image", "a wrong byte count");
  first.SetPosition(0);
  TOscillatorImage again;
  if (again.ReadChunk(first) != written) FuzzOwnOutputRefused("plug-in image", "its own chunk was not read whole");
  TMemoryStream second;
  again.WriteChunk(second);
  FuzzExpectSameBytes("plug-in image", first.Bytes(), second.Bytes());
  RenderChecked(again, mode);
  return 0;
}
