// The universal card's own readers, picked by the first byte's bits 3..4:
// 0 an oscillator preset (".mosc", read as the card reads a preset file; the
// low 3 bits pick the oscillator), 1 a program list ("DcHnK": every
// program's layer block "GXsP" and patch chunk "PamX" with its "osCd"
// records, then the card's "xcHk"), 2 the card chunk ("FxPlUgIn" around the
// same list), 3 one program as a program file's chunk holds it. What is
// accepted is written, read into a second card and written again: the two
// writes must be equal. A refusal may say why in one message; nothing else
// may ask the user anything.
#include "FuzzSupport.h"

#include <memory>

#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "engine/AudioLock.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

namespace {
TPAMSynth2& Card(int which) {
  static std::unique_ptr<TPAMSynth2> cards[2];
  if (!cards[which]) {
    cards[which] = std::make_unique<TPAMSynth2>();
    cards[which]->Initialize();
  }
  return *cards[which];
}

enum TKind { kPreset, kProgramList, kCardChunk, kOneProgram };

int64_t Load(TPAMSynth2& card, TKind kind, int32_t osc, TStream& s) {
  switch (kind) {
    case kPreset: return card.LoadOscPreset(osc, s);
    case kProgramList: return card.LoadProgram(s, false);
    case kCardChunk: return card.LoadPluginChunk(s);
    case kOneProgram: return card.LoadProgram(s, true);
  }
  return 0;
}

TFuzzBytes Written(TPAMSynth2& card, TKind kind, int32_t osc) {
  TMemoryStream m;
  switch (kind) {
    case kPreset: card.SaveOscPreset(osc, m); break;
    case kProgramList: card.SaveProgram(m, false); break;
    case kCardChunk: card.SavePluginChunk(m); break;
    case kOneProgram: card.SaveProgram(m, true); break;
  }
  return m.Bytes();
}

const char* Name(TKind kind) {
  static const char* const kNames[] = {"mosc", "program list", "card chunk", "program"};
  return kNames[kind];
}

// The bank a card's data names is opened by a post to the GUI thread; the
// fuzz run opens no files of the input's naming, so the name is dropped first.
void DropBankRequests() {
  Card(0).BankFileName.clear();
  Card(1).BankFileName.clear();
  DeliverPostsToGui();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t pick = in.TakeByte();
  const int32_t osc = pick % universal::kOscCount;
  const auto kind = static_cast<TKind>((pick >> 3) & 3);
  ScopedHeadlessUi ui;
  TPAMSynth2& first = Card(0);
  first.ResetAllParams();
  bool accepted = false;
  if (kind == kPreset) {
    const std::string file = FuzzPath("fuzz.mosc");
    FuzzWriteFile(file, in.Data, in.Size);
    accepted = first.LoadOscPresetFile(osc, file) > 0;
  } else {
    TMemoryStream s(TFuzzBytes(in.Data, in.Data + in.Size));
    try {
      accepted = Load(first, kind, osc, s) > 0;
    } catch (const EStreamError&) {
      accepted = false;
    }
  }
  // A refusal says why in one message at most; a bad slot is logged and
  // skipped, never shown.
  const size_t asked = ui->Calls().size();
  if (asked > (accepted ? 0u : 1u))
    FuzzOwnOutputRefused(Name(kind), "the card asked the user something: " + ui->Calls().back().Text);
  if (!accepted) {
    DropBankRequests();
    return 0;
  }
  const TFuzzBytes once = Written(first, kind, osc);
  TPAMSynth2& second = Card(1);
  second.ResetAllParams();
  second.SetProgram(first.GetCurrentProgram());
  TMemoryStream m(once);
  try {
    // The card chunk answers the plug-in chunk's bytes only: the stream's position tells.
    Load(second, kind, osc, m);
    if (m.GetPosition() != static_cast<int64_t>(once.size()))
      FuzzOwnOutputRefused(Name(kind), "the second read stopped early");
  } catch (const EStreamError& e) {
    FuzzOwnOutputRefused(Name(kind), e.what());
  }
  const TFuzzBytes twice = Written(second, kind, osc);
  DropBankRequests();
  FuzzExpectSameBytes(Name(kind), once, twice);
  return 0;
}
