// The audio repository of the oldest projects: read, its missing files asked
// about (answered No), reopened, lengths taken; written, read and written
// again, and the two writes must be equal.
#include "FuzzSupport.h"
#include "song/LegacyAudioRepository.h"
#include "base/Streams.h"
#include "sequencer/Sequencer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzSong song;
  TAudioFilesList repo;
  repo.Sequencer = song.Seq.get();
  TMemoryStream in(TFuzzBytes(data, data + size));
  try {
    repo.LoadFromStream(in);
  } catch (const EStreamError&) {
    return 0;  // no count
  }
  TMemoryStream first;
  repo.SaveToStream(first);
  repo.CheckMissingFiles();
  repo.ReopenAll();
  for (int i = 0; i < repo.Count(); ++i) repo.Item(i)->LengthInTicks(i * 100);
  TAudioFilesList again;
  first.SetPosition(0);
  try {
    again.LoadFromStream(first);
  } catch (const EStreamError& e) {
    FuzzOwnOutputRefused("audio repository", e.what());
  }
  TMemoryStream second;
  again.SaveToStream(second);
  FuzzExpectSameBytes("audio repository", first.Bytes(), second.Bytes());
  return 0;
}
