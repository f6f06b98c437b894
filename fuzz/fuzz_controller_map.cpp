// A controller map chunk ("PcMp", also a whole .ccm file) as a card loads
// it: read into a map built aside and swapped into a card, every mapped
// controller dispatched through the card; then written, read back and
// written again, and the two writes must be equal.
#include "FuzzSupport.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"

namespace {

TFuzzBytes WriteMap(const TParamCtrlMap& map) {
  TMemoryStream s;
  map.WriteToStream(s);
  return s.Bytes();
}

TDSPPLuginX* Card() {
  static TDSPPLuginX* card = [] {
    auto* c = new TDSPPLuginX();
    c->Initialize();
    return c;
  }();
  return card;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  Card();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in(TFuzzBytes(data, data + size));
  TDSPPLuginX& card = *Card();
  if (card.LoadControllerMap(in) > 0) {
    const TParamCtrlMap& map = card.ControllerMap();
    TAudioLockGuard lock;
    for (int kind : {176, 20, 21})
      for (const auto& a : map.ActiveList(kind))
        card.MidiIn(TSynthCardEventData{static_cast<int16_t>(kind), static_cast<int16_t>(a.Number), 100, 0});
    for (int16_t kind : {160, 208, 224}) card.MidiIn(TSynthCardEventData{kind, 64, 100, 0});
    card.Process();
  }

  TMemoryStream again(TFuzzBytes(data, data + size));
  TParamCtrlMap map;
  if (map.ReadFromStream(again) == 0) return 0;
  const TFuzzBytes first = WriteMap(map);
  TParamCtrlMap reread;
  TMemoryStream s(first);
  if (reread.ReadFromStream(s) != static_cast<int64_t>(first.size()) || !reread.ReadProblem().empty())
    FuzzOwnOutputRefused("controller map", reread.ReadProblem());
  FuzzExpectSameBytes("controller map", first, WriteMap(reread));
  return 0;
}
