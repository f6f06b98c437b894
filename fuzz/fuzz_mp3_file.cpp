// MP3 files through the frame and tag reader and the decoder stream; the whole
// input is the file. Decoding stops after a bounded number of samples.
#include "FuzzSupport.h"
#include "audio/AudioStreams.h"
#include "audio/MpegInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitCodecLibraries();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream m;
  if (size) m.WriteBuffer(data, size);
  TMp3FileInfo info;
  bool found = false;
  ReadMp3Info(m, found, info);
  (void)GenreName(info.Genre);
  const std::string file = FuzzPath("in.mp3");
  FuzzWriteFile(file, data, size);
  TMP3File mp3;
  if (mp3.Open(file) > 0) {
    int16_t buf[4096];
    int64_t total = 0;
    for (int32_t n; total < 4000000 && (n = mp3.Read(buf, 4096)) > 0;) total += n;
    mp3.SetPositionMs(10);
    mp3.Read(buf, 100);
    (void)mp3.GetInfoText();
  }
  return 0;
}
