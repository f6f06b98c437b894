#pragma once
// What the two FM cards on the synthesizer layer's two-oscillator level
// ("Brunox", "Keltrid") share: their modulation-target list (the layer's
// blocks in one order, each card's own targets between the sequencers' two
// runs, the FM amount last), the per-oscillator key scaling, amplitude-base
// and KeyToFM rows with their handling, and the reserved stretch.
//
// Threads: as the layer.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "cards/base/CardIdentity.h"
#include "cards/voices/XSPOscLevels.h"

namespace twooscfm {

struct TTargetRow {
  int16_t Index;
  const char* Name;
};

// Where the card places the layer's blocks the targets point into.
struct TTargetPlaces {
  int32_t Scale1;       // oscillator 1's ScaleTune (oscillator 2's two further)
  int32_t Filter1Page2, Filter2Page2, ShaperPage2;
  int32_t Seq;          // the first step sequencer's first index (the second 69 further)
  int32_t Env1ScaleTo, Env2ScaleTo, Env2Delay, EnvSpeeds, XFade, FMAmt;
};

// The card's targets: the layer's in their order with own between the
// sequencers' gate, level and pitch and their timing targets.
void AddTargets(TSynthCardXSPSynth& card, const TTargetPlaces& p, std::span<const TTargetRow> own);

// prefix, n and suffix run together ("Osc", 1, "Pitch": "Osc1Pitch").
std::string Num(const char* prefix, int32_t n, const char* suffix);

// Where the rows of the key scaling, the amplitude base and KeyToFM sit.
struct TKeyPlaces {
  int32_t Scale1;   // ScaleTune of oscillator n at Scale1 + 2 (n - 1), its RootKey next to it
  int32_t VModX1;   // VModX of oscillator n at VModX1 + n - 1
  int32_t KeyToFM;
};
// One oscillator's (0, 1) ScaleTune, RootKey and VModX rows.
void DeclareOscKeyRows(TSynthCardXSPSynth& card, const TKeyPlaces& p, int32_t k);
void DeclareKeyToFM(TSynthCardXSPSynth& card, const TKeyPlaces& p);
// A change of one of those rows into the oscillators' settings and keyToFM;
// false for any other index.
bool KeyRowChanged(xsp2osc::TXSPTwoOscLevel& card, const TKeyPlaces& p, int32_t index, double& keyToFM);

// The layer's stretch first..end-1 the cards keep but do not use: stored as it is.
void DeclareReserved(TSynthCardXSPSynth& card, int32_t first, int32_t end);

// Where the rows sit that older programs of the cards lack or hold elsewhere.
struct TUpgradePlaces {
  int32_t Root1, Root2, KeyToFM, VModX1;
  int32_t SoftPedal, FMAmt, XFade, ChainPair, OscEnv23;
  int32_t VModBlocks, VModBlockCount;  // 15 rows a block
  int32_t Hold2, ReservedFirst;        // the hold block of seven; the reserved stretch up to OscEnv23
  std::span<const int32_t> Banks;      // wave bank rows, where the card has them
};
// A program stored by an older card version brought up to the current layout.
void UpgradeProgram(TSynthCardXSPSynth& card, int32_t program, int32_t version, const TUpgradePlaces& p);

// The cards' common base: the level with the drawn editor; a change goes
// through the layer's rows (the card's own table replaces the level's), then
// to TCard::CardParamChanged; each rate sets the pitch attack and release
// times again; a voice is a TVoice with the card's filter option.
template <class TCard, class TVoice>
class TTwoOscFMCard : public TIdentifiedCard<TCard, xsp2osc::TXSPTwoOscLevel>, public TXSPDrawnEditor {
 public:
  TTwoOscFMCard() {
    // The editor record is a second base: its size is set here.
    HasEditor = true;
    EditorWidth = TCard::kIdentity.EditorWidth;
    EditorHeight = TCard::kIdentity.EditorHeight;
    this->FilterOption = 1;
    this->Version = 1;
  }
  void CtrlChanged(int32_t index) override {
    TSynthCardXSPSynth::CtrlChanged(index);
    static_cast<TCard&>(*this).CardParamChanged(index);
  }
  void SetRateContext(TDSPRateContext* given) override {
    xsp2osc::TXSPTwoOscLevel::SetRateContext(given);
    this->ApplyFaderOscillatorTimes();
  }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override {
    auto v = std::make_unique<TVoice>();
    v->SetFilterOption(this->FilterOption);
    return v;
  }
};

}  // namespace twooscfm
