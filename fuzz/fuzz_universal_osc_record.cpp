// The universal card's "osCd" record (one oscillator's drawn envelopes, wave
// cycles and maps of one program). First byte: the oscillator (low 3 bits).
// A refused record leaves the slots as they were; what loads is written,
// loaded into another program and oscillator and written again.
#include "FuzzSupport.h"
#include "cards/universal/UniversalSynth.h"
#include "engine/AudioLock.h"

namespace {

TPAMSynth2& Card() {
  static std::unique_ptr<TPAMSynth2> card = [] {
    auto c = std::make_unique<TPAMSynth2>();
    c->Initialize();
    return c;
  }();
  return *card;
}

TFuzzBytes RecordOf(TPAMSynth2& card, int32_t program, int32_t osc) {
  TMemoryStream s;
  card.SaveOscRecord(program, osc, s);
  return s.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TPAMSynth2& card = Card();
  const int32_t osc = data[0] & 7;
  const TFuzzBytes before = RecordOf(card, 0, osc);
  TMemoryStream in(std::vector<uint8_t>(data + 1, data + size));
  int64_t n = 0;
  try {
    n = card.LoadOscRecord(0, osc, in);
  } catch (const EStreamError&) {
    FuzzExpectSameBytes("refused oscillator record", before, RecordOf(card, 0, osc));
    return 0;
  }
  if (n == 0) {
    if (in.GetPosition() != 0) FuzzOwnOutputRefused("oscillator record", "stream moved without the tag");
    return 0;
  }
  const TFuzzBytes first = RecordOf(card, 0, osc);
  TMemoryStream back(first);
  try {
    card.LoadOscRecord(1, (osc + 1) & 7, back);
  } catch (const EStreamError& e) {
    FuzzOwnOutputRefused("oscillator record", e.what());
  }
  FuzzExpectSameBytes("oscillator record", first, RecordOf(card, 1, (osc + 1) & 7));
  DeliverPostsToGui();
  return 0;
}
