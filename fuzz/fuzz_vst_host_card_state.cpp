// The VST host card's state readers over the test plug-ins: the first byte's
// bit 0 picks the plug-in without chunks (parameter forms), bits 1-2 the
// reader (0 bank .fxb, 1 preset .fxp, 2 and 3 the card chunk). Whatever loads
// is written, loaded into a fresh card and written again; the two writes must
// be equal.
#include "FuzzSupport.h"
#include "FuzzVstCard.h"

namespace {

template <class F>
TFuzzBytes Written(F&& write) {
  TMemoryStream s;
  write(s);
  return s.Bytes();
}

using TLoad = void (*)(TInstrVSTMaster1&, TStream&);
using TSave = void (*)(TInstrVSTMaster1&, TStream&);

void Load(int kind, TInstrVSTMaster1& c, TStream& s) {
  if (kind == 0) c.LoadBank(s);
  else if (kind == 1) c.LoadProgramFile(s);
  else c.LoadPluginChunk(s);
}
void Save(int kind, TInstrVSTMaster1& c, TStream& s) {
  if (kind == 0) c.SaveBank(s);
  else if (kind == 1) c.SaveProgramFile(s);
  else c.SavePluginChunk(s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  FuzzVstRate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input{data, size};
  const uint8_t mode = input.TakeByte();
  const bool chunks = (mode & 1) == 0;
  const int kind = std::min((mode >> 1) & 3, 2);
  const TFuzzBytes bytes = input.Rest();
  const char* what = kind == 0 ? "bank" : kind == 1 ? "preset" : "card chunk";
  auto card = MakeFuzzVstCard(chunks);
  TMemoryStream in(bytes);
  try {
    Load(kind, *card, in);
  } catch (const EStreamError&) {
    return 0;  // a clear refusal
  }
  // Drain the posts of the card's changes before it goes.
  DeliverPostsToGui();
  const TFuzzBytes first = Written([&](TStream& s) { Save(kind, *card, s); });
  auto again = MakeFuzzVstCard(chunks);
  TMemoryStream back(first);
  try {
    Load(kind, *again, back);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused(what, e.what());
  }
  FuzzExpectSameBytes(what, first, Written([&](TStream& s) { Save(kind, *again, s); }));
  DeliverPostsToGui();
  return 0;
}
