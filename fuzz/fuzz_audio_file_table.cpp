// The audio pool's file table (clipboard, clip files, undo steps): read,
// applied as an undo and a redo, and the pool's own table read back must name
// every entry. The seeds name a.wav of a fixed folder, which the target makes.
#include "FuzzSupport.h"
#include "song/SongAudioPool.h"
#include "base/Streams.h"
#include "song/xsStreamUtils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  FuzzMakePoolFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input{data, size};
  const uint8_t mode = input.TakeByte();
  const TFuzzBytes rest = input.Rest();
  TSongAudioPool pool;
  try {
    TMemoryStream in(rest);
    if (mode & 1) {
      pool.ApplyFileListUndo(in, false);
      in.SetPosition(0);
      pool.ApplyFileListUndo(in, (mode & 2) != 0);
    } else {
      TSeqWaveInfoArray infos;
      pool.ReadFileTable(in, infos);
      pool.RestoreEntries(infos);
      if (mode & 2) pool.RemoveEntriesNotIn(infos);
    }
  } catch (const EStreamError&) {
    return 0;  // no count to read
  }
  TMemoryStream table;
  pool.WriteFileTable(table);
  table.SetPosition(0);
  TSeqWaveInfoArray back;
  pool.ReadFileTable(table, back);
  if (static_cast<int>(back.size()) != pool.Count()) FuzzOwnOutputRefused("file table", "entries lost");
  for (const auto& i : back)
    if (!pool.WaveByID(i.Id)) FuzzOwnOutputRefused("file table", "id " + std::to_string(i.Id) + " not in the pool");
  return 0;
}
