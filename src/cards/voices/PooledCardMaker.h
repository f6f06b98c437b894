#pragma once
// How a card with a voice pool is made for the rack: initialised, at the
// rack's rate when there is one, its parameters applied, then its pool built
// for them.

#include <memory>

#include "cards/voices/VoicePoolCardBase.h"

template <class TCard>
std::unique_ptr<TDSPPLuginX> MakePooledCard(TDSPRateContext* context) {
  auto card = std::make_unique<TCard>();
  card->Initialize();
  if (context) card->SetRateContext(context);
  card->ApplyAllParameters();
  card->RebuildPool();
  return card;
}
