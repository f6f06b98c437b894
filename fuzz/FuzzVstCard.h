#pragma once
// A VST host card around one of the test plug-ins (built beside the fuzz
// targets): the gain effect keeps chunks, the small instrument keeps none.
#include <memory>
#include <string>

#include "cards/hosts/VstHostCard.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"

inline TDSPRateContext& FuzzVstRate() {
  static TDSPRateContext context = [] {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    InitVstHostUnit();
    TDSPRateContext c{};
    UpdateRateContext(c, 44100, 44);
    return c;
  }();
  return context;
}

inline std::unique_ptr<TInstrVSTMaster1> MakeFuzzVstCard(bool chunks) {
  TDSPRateContext& rate = FuzzVstRate();
  auto card = std::make_unique<TInstrVSTMaster1>();
  card->OpenPlugin(std::string(ZARVO_FUZZ_VST_DIR) + (chunks ? "/zt_gain.so" : "/zt_synth.so"));
  card->SetRateContext(&rate);
  card->Initialize();
  if (!card->PluginLoaded()) std::abort();  // the test plug-ins must be built
  return card;
}
