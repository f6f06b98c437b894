// The Standard MIDI File container (header, tracks, events) on its own: from a
// memory stream as the clipboard and import use it, or (first byte's bit 0)
// from a .rmi file through its RIFF "data" chunk. What loads is written,
// read and written again: both writes must be the same bytes.
#include "FuzzSupport.h"
#include "audio/cmpMidiData.h"

namespace {

TFuzzBytes Saved(TMidiData& d) {
  TMemoryStream m;
  d.SaveToStream(m);
  return m.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  TFuzzBytes first;
  {
    TMidiData d;
    try {
      if (mode & 1) {
        d.FileName = FuzzPath("in.rmi");
        FuzzWriteFile(d.FileName, in.Data, in.Size);
        d.LoadFromFile();
      } else {
        TMemoryStream s(in.Rest());
        d.LoadFromStream(s);
      }
    } catch (const std::exception&) {
      return 0;
    }
    for (int32_t i = 0; i < d.TrackCount(); ++i) {
      TMidiTrackStream* t = d.GetTrack(i);
      t->LinkNotes();
      (void)t->GetTrackName();
    }
    first = Saved(d);
  }
  TMidiData again;
  TMemoryStream s(first);
  try {
    again.LoadFromStream(s);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused("MIDI data", e.what());
  }
  FuzzExpectSameBytes("MIDI data", first, Saved(again));
  return 0;
}
