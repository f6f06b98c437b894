// Audio files through the wave object: opening (work copy or, bit 0, in
// place), pasting the file as a clip into a small wave (bits 1-2: insert,
// overwrite, mix), an undo and redo of that paste, and saving. A save of what
// was opened is opened and saved again; the two saves must be equal.
#include <filesystem>

#include "FuzzSupport.h"
#include "audio/AudioFileInfo.h"
#include "audio/CodecLibraries.h"
#include "audio/WaveFile.h"
#include "audio/WaveFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitCodecLibraries();
  std::filesystem::create_directories(FuzzPath("wave/temp"));
  SetWaveFileFolders({FuzzPath("wave/"), FuzzPath("wave/temp/"), FuzzPath("wave/clipbfile.wav")});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  const std::string file = FuzzPath("edit.wav");
  FuzzWriteFile(file, in.Data, in.Size);
  WaveEditOptions().PCMDirect = (mode & 1) != 0;
  WaveEditOptions().AudioUndoEnabled = true;
  TAudioFileInfo clipInfo;
  clipInfo.SetFileName(file);
  // A clip at a few hertz is valid but takes seconds to bring to 44.1 kHz:
  // slow by its nature, not what this target looks for.
  const bool slowClip = clipInfo.Valid && clipInfo.NativeFormat.SamplesPerSec < 2000;
  clipInfo.Reset();
  if (!slowClip) {
    // The bytes as a clip pasted into a known wave.
    TWaveFormatEx f;
    MakePCMWaveFormat(2, 44100, 16, f);
    const std::string host = FuzzPath("host.wav");
    std::vector<uint8_t> hostBytes(44 + 400, 0);
    TWaveHeader h;
    MakeWaveHeader(f, h, 400);
    std::copy(h.begin(), h.end(), hostBytes.begin());
    FuzzWriteFile(host, hostBytes);
    TWaveFileObject w;
    if (w.OpenFile(host)) {
      TUndoRedo* step = w.BeginUndoStep("Paste", wukPaste);
      if (step && w.PasteFile(50, (mode >> 1) % 3, false, nullptr, step, file)) {
        w.CommitUndoStep(step);
        w.UndoEdit();
        w.RedoEdit();
      } else {
        w.FreeUndoStep(step);
      }
    }
  }
  const std::string first = FuzzPath("first.wav"), second = FuzzPath("second.wav");
  {
    TWaveFileObject w;
    if (!w.OpenFile(file)) return 0;
    w.Normalize(0, std::min<uint32_t>(w.FrameCount(), 5000));
    if (!w.SaveToFile(first)) return 0;
  }
  // An in-place save keeps the file's own chunk layout; from here on both saves
  // go through work copies, which write the same layout every time.
  WaveEditOptions().PCMDirect = false;
  std::string from = first;
  if (mode & 1) {
    TWaveFileObject w;
    if (!w.OpenFile(first)) FuzzOwnOutputRefused("wave save", "the file saved in place cannot be opened");
    if (!w.SaveToFile(second)) FuzzOwnOutputRefused("wave save", "the reopened file cannot be saved");
    from = second;
  }
  TWaveFileObject a;
  if (!a.OpenFile(from)) FuzzOwnOutputRefused("wave save", "the saved file cannot be opened");
  const std::string third = FuzzPath("third.wav");
  if (!a.SaveToFile(third)) FuzzOwnOutputRefused("wave save", "the reopened file cannot be saved");
  FuzzExpectSameBytes("wave save", FuzzReadFile(from), FuzzReadFile(third));
  return 0;
}
