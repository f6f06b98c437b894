#pragma once
// The step-sequencer card layers on a card of their own for the program
// fuzzing: Seq1/Seq2, the arpeggiator and four 64-step sequencers mapped as
// the tests' card maps them ("SeqTestCard" in the chunk card list), so that
// the layers' program upgrade runs on fuzzed chunks.
#include <memory>
#include <string>

#include "cards/registry/CardRegistry.h"
#include "cards/voices/SynthCardSeq64Synth.h"

class TFuzzSeqCard : public TSynthCardSeq64Synth {
 public:
  static constexpr int32_t kFirstSeq = 15, kFirstSeqExtra = 153, kFirstMarp = 173, kFirstSeq64 = 660;
  TFuzzSeqCard() {
    DisplayName = "SeqTestCard";
    SetUniqueId('S', 'q', 'T', 'c');
    Version = 12;
    SetParameterCount(kFirstSeq64 + 4 * stepseq::kSeq64Kinds);
    Seq64Count = 4;
    MapSeqKinds(kFirstSeq, kFirstSeqExtra);
    MapParamKinds(kFirstMarp, kFirstSeq64);
    BuildParamIndexMap();
    Initialize();
  }
  const char* ClassName() const override { return "TFuzzSeqCard"; }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return std::make_unique<TDSPSynthVoice>(); }
};

// A card of the chunk card list: a registered card, or the step-sequencer card.
inline std::unique_ptr<TDSPPLuginX> MakeFuzzChunkCard(const std::string& unit) {
  if (unit == "SeqTestCard") return std::make_unique<TFuzzSeqCard>();
  const TCardEntry* e = FindRegisteredCard(unit);
  if (!e) return nullptr;
  std::unique_ptr<TDSPPLuginX> c = e->New();
  if (!c->Initialised()) c->Initialize();
  return c;
}
