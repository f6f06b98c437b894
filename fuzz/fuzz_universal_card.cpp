// The universal card's own readers. Today: the oscillator preset (".mosc"),
// read as the card reads a preset file (the first byte picks the oscillator);
// an accepted preset, written back from the oscillator and read into a second
// card, must write the same bytes again. Nothing may ask the user anything.
#include "FuzzSupport.h"

#include <memory>

#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

namespace {
TPAMSynth& Card(int which) {
  static std::unique_ptr<TPAMSynth> cards[2];
  if (!cards[which]) {
    cards[which] = std::make_unique<TPAMSynth>();
    cards[which]->Initialize();
  }
  return *cards[which];
}
TFuzzBytes Preset(TPAMSynth& card, int32_t osc) {
  TMemoryStream m;
  card.SaveOscPreset(osc, m);
  return m.Bytes();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const int32_t osc = in.TakeByte() % universal::kOscCount;
  const std::string file = FuzzPath("fuzz.mosc");
  FuzzWriteFile(file, in.Data, in.Size);
  ScopedHeadlessUi ui;
  TPAMSynth& first = Card(0);
  first.ResetAllParams();
  const bool accepted = first.LoadOscPresetFile(osc, file) > 0;
  // A refusal says why in one message; nothing else is asked (a bad curve
  // slot is logged and skipped, never a box).
  const size_t asked = ui->Calls().size();
  if (asked > (accepted ? 0u : 1u))
    FuzzOwnOutputRefused("mosc", "the card asked the user something: " + ui->Calls().back().Text);
  if (!accepted) return 0;
  const TFuzzBytes once = Preset(first, osc);
  TPAMSynth& second = Card(1);
  second.ResetAllParams();
  TMemoryStream m(once);
  try {
    if (second.LoadOscPreset(osc, m) != static_cast<int64_t>(once.size()))
      FuzzOwnOutputRefused("mosc", "the second read stopped early");
  } catch (const EStreamError& e) {
    FuzzOwnOutputRefused("mosc", e.what());
  }
  FuzzExpectSameBytes("mosc", once, Preset(second, osc));
  return 0;
}
