// The programs of a design card: a program chunk with the design's panel
// record after it, a program list of them, or a stored panel preset turned
// into a program, or the card's whole chunk with its design ("plBd"). The
// first byte picks the kind (0 program chunk, 1 program list "DcHnK", 2 panel
// preset, 3 card chunk; mod 4). Whatever loads is written, loaded
// into a second card with the same design and written again; the two writes
// must be equal.
#include <algorithm>
#include <exception>
#include <memory>

#include "FuzzSupport.h"
#include "FuzzDesignCard.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"

namespace {

void ResetFaders(TPBPlugin& card) {
  for (int32_t k = TPBPlugin::BaseParamCount(); k < card.ParamCount(); ++k)
    if (TSPGuiController* c = card.ParamControl(k)) c->Values.assign(c->Values.size(), 0.0f);
  for (auto& p : card.Programs) p.Name.clear();
}

TFuzzBytes Save(TPBPlugin& card, int kind) {
  TMemoryStream s;
  // The design always goes into the chunk: the target never writes files.
  card.SaveInSong = true;
  if (kind == 3) card.SavePluginChunk(s);
  else card.SaveProgram(s, kind != 1);
  return s.Bytes();
}

void Load(TPBPlugin& card, TFuzzBytes bytes, int kind) {
  // A design linked by file name would be opened from disk: kept in the chunk instead.
  if (kind == 3 && bytes.size() > 6 && std::equal(bytes.begin(), bytes.begin() + 4, "plBd")) bytes[6] = 1;
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  if (kind == 3) card.LoadPluginChunk(s);
  else card.LoadProgram(s, kind != 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitAudioLocks();
  InitPostToGui();
  InitRateContexts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<TPBPlugin> shared1 = MakeFuzzDesignCard(), shared2 = MakeFuzzDesignCard();
  TFuzzInput in{data, size};
  const int kind = in.TakeByte() % 4;
  // A card chunk brings its own design: fresh cards, so the kept pair keeps the
  // same design for the other kinds.
  std::unique_ptr<TPBPlugin> own1, own2;
  if (kind == 3) {
    own1 = MakeFuzzDesignCard();
    own2 = MakeFuzzDesignCard();
  }
  TPBPlugin* first = kind == 3 ? own1.get() : shared1.get();
  TPBPlugin* second = kind == 3 ? own2.get() : shared2.get();
  ResetFaders(*first);
  ResetFaders(*second);
  const TFuzzBytes bytes = in.Rest();
  try {
    if (kind == 2) {
      TSPList& l = *first->Master().List();
      l.Presets.clear();
      l.Presets.push_back({"Stored", bytes});
      first->ConvertPresetsToPrograms();
      l.Presets.clear();
    } else {
      Load(*first, bytes, kind);
    }
  } catch (const std::exception&) {
    return 0;  // refused with a reason: nothing to compare
  }
  const int written = kind == 2 ? 0 : kind;
  const TFuzzBytes once = Save(*first, written);
  try {
    Load(*second, once, written);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused("design program", e.what());
  }
  FuzzExpectSameBytes("design program", once, Save(*second, written));
  return 0;
}
