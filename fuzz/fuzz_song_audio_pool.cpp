// The song audio pool's "SqWv" chunk: read into a pool, written, read into a
// second pool and written again; the two writes must be equal. The seeds name
// a.wav and b.wav of a fixed folder, which the target makes.
#include "FuzzSupport.h"
#include "song/SongAudioPool.h"
#include "base/Streams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  FuzzMakePoolFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzBytes first, second;
  {
    TSongAudioPool pool;
    TMemoryStream in(TFuzzBytes(data, data + size));
    try {
      if (pool.LoadFromStream(in) == 0) return 0;
    } catch (const EStreamError&) {
      return 0;  // a head that does not read: refused
    }
    TMemoryStream out;
    pool.SaveToStream(out);
    first = out.Bytes();
  }
  {
    TSongAudioPool pool;
    TMemoryStream in(first);
    try {
      pool.LoadFromStream(in);
    } catch (const EStreamError& e) {
      FuzzOwnOutputRefused("audio pool", e.what());
    }
    TMemoryStream out;
    pool.SaveToStream(out);
    second = out.Bytes();
  }
  FuzzExpectSameBytes("audio pool", first, second);
  return 0;
}
