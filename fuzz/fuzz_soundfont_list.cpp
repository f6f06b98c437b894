// A song's SoundFont list: the project block (read, written, read and written
// again; the two writes must be equal) or, with bit 0 of the first byte, the
// default list file ("DEFSFONT").
#include "FuzzSupport.h"
#include "sampler/SoundFontList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

namespace {

TFuzzBytes Saved(const TSoundFonts& list) {
  TMemoryStream m;
  list.SaveToStream(m);
  return m.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input{data, size};
  const uint8_t mode = input.TakeByte();
  TSoundFonts list;
  if (mode & 1) {
    const std::string file = FuzzPath("envDefSoundFonts.env");
    FuzzWriteFile(file, input.Rest());
    list.ReadDefaultsFrom(file);
  } else {
    TMemoryStream in(input.Rest());
    try {
      list.LoadFromStream(in);
    } catch (const EStreamError&) {
      if (list.Count() != 0) __builtin_trap();  // a refused block changes no slot
      return 0;
    }
  }
  const TFuzzBytes first = Saved(list);
  TMemoryStream again(first);
  TSoundFonts back;
  try {
    back.LoadFromStream(again);
  } catch (const EStreamError& e) {
    FuzzOwnOutputRefused("SoundFont list", e.what());
  }
  FuzzExpectSameBytes("SoundFont list", first, Saved(back));
  return 0;
}
