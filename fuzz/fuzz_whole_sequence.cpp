// The whole-sequence chunk "TMst" (song lists, pattern pool, track tree) as
// the project file and the undo steps read it: into a fresh song, then
// written, read and written again, which must give the same bytes.
#include "FuzzSupport.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/WholeSequence.h"
#include "sequencer/Sequencer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzBytes first;
  {
    TFuzzSong song;
    TMemoryStream s(TFuzzBytes(data, data + size));
    if (LoadWholeSequence(*song->TrackMaster, *song, s) <= 0) return 0;
    first = song.Sequence();
  }
  TFuzzSong again;
  TMemoryStream s(first);
  if (LoadWholeSequence(*again->TrackMaster, *again, s) != static_cast<int64_t>(first.size()))
    FuzzOwnOutputRefused("whole sequence", "not all of it was read");
  FuzzExpectSameBytes("whole sequence", first, again.Sequence());
  return 0;
}
