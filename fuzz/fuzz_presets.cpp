// Edit-dialog presets: the first byte picks the kind (bits 0-6, modulo the
// number of kinds) and, in bit 7,
// a bank file instead of a single preset file; the rest is the file. Read
// through the file loaders, written back, read and written again: the two
// writes must be equal.
#include "FuzzSupport.h"
#include "sequencer/PresetFiles.h"

#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  const TPresetKind& kind = *PresetKinds()[(mode & 0x7F) % PresetKinds().size()];
  const bool bank = mode & 0x80;
  const std::string folder = FuzzPath("presets/");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  TPresetFile f(kind, folder);
  if (bank) {
    const std::string file = FuzzPath("bank.bin");
    FuzzWriteFile(file, in.Data, in.Size);
    f.LoadBank(file);
  } else {
    std::filesystem::create_directories(folder, ec);
    FuzzWriteFile(folder + "in.PST", in.Data, in.Size);
    f.LoadFolder();
  }
  for (size_t i = 0; i < f.Records.size(); ++i) {
    if (f.Records[i].size() != kind.RecordSize) FuzzOwnOutputRefused("preset", "record of another size");
    (void)f.Name(i);
    (void)f.FileNameOf(i);
  }
  const TFuzzBytes first = f.BankBytes();
  TPresetFile g(kind, folder);
  if (!g.ReadBank(first)) FuzzOwnOutputRefused("preset bank", "own bank refused");
  FuzzExpectSameBytes("preset bank", first, g.BankBytes());
  if (!f.Records.empty()) {
    TPresetFile h(kind, folder);
    const TFuzzBytes single = f.SingleBytes(0);
    if (!h.ReadSingle(single)) FuzzOwnOutputRefused("preset file", "own file refused");
    FuzzExpectSameBytes("preset file", single, h.SingleBytes(0));
  }
  return 0;
}
