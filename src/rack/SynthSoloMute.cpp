// The rack's active card (the one the keyboard and the card bar speak to), solo
// and mute.
#include "rack/Synth.h"

#include <vector>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "rack/MasterCard.h"
#include "rack/OnScreenKeyboard.h"

// An id with no slot falls back to the master slot; only when that is missing too does the active
// card become null with id -1. With ActiveInstrumentsOnly on, a card of another category leaves
// the previous one active, yet the callback still runs.
void TSynth::SetActiveCard(int32_t id) {
  TSynthCardSlot* s = SlotById(id);
  if (!s && MasterSlot) s = MasterSlot;
  if (s) {
    TDSPPLuginX* c = s->Card();
    if (!ActiveInstrumentsOnly || c->GetCategory() == kCategoryInstrument) {
      // Pointer and id change under one lock, so code holding it never sees one card's pointer
      // beside another's id.
      TAudioLockGuard lock;
      ActiveCard = c;
      ActiveCardId = s->Id;
    }
  } else {
    TAudioLockGuard lock;
    ActiveCard = nullptr;
    ActiveCardId = -1;
  }
  SetKeyboardAutoDestination(kKeyboardToSynth);
  if (OnActiveCardChanged) OnActiveCardChanged();
}

void TSynth::SetActiveInstrumentsOnly(bool on) {
  ActiveInstrumentsOnly = on;
  if (OnActiveCardChanged) OnActiveCardChanged();
}

// Toggles parameter 3 on the matching instrument and clears it on every other card. If no
// instrument has this id, all solos are cleared and solo mode ends.
void TSynth::SoloCard(int32_t id) {
  TAudioLockGuard lock;
  SoloBusy = true;
  bool mode = false;
  for (const auto& s : CardList) {
    TDSPPLuginX* c = s->Card();
    if (!c) continue;
    if (c->GetCategory() == kCategoryInstrument && s->Id == id) {
      const bool on = c->GetParamValue(3) != 1.0f;
      c->SetParamValue(3, on ? 1.0f : 0.0f);
      mode = on;
    } else {
      c->SetParamValue(3, 0.0f);
    }
  }
  // Must follow the loop, since it reads the new parameter 3 values. It locks again, so the guard
  // has to allow nesting.
  SetSoloMode(mode);
  SoloBusy = false;
}

void TSynth::SetSoloMode(bool on) {
  TAudioLockGuard lock;
  SoloMode = on;
  for (const auto& s : CardList)
    if (TDSPPLuginX* c = s->Card(); c && c->GetCategory() == kCategoryInstrument) {
      c->SoloElsewhere = on && c->GetParamValue(3) != 1.0f;
      c->UpdateActive();
    }
}

bool TSynth::RandomSolo() {
  std::vector<int32_t> candidates;
  {
    TAudioLockGuard lock;
    for (const auto& s : CardList)
      if (s->Card() && s->Card()->GetCategory() == kCategoryInstrument) candidates.push_back(s->Id);
  }
  if (candidates.empty()) {
    ShowErrorMessage("Did not find one card to solo out of 2048 tries ! Try again or add some cards ...");
    return false;
  }
  RandomSeed_ = RandomSeed_ * 1103515245u + 12345u;
  // The low bits of such a generator repeat with short periods, so eight are dropped before the
  // remainder.
  SoloCard(candidates[(RandomSeed_ >> 8) % candidates.size()]);
  return true;
}

void TSynth::MuteAll(bool on) {
  TAudioLockGuard lock;
  for (const auto& s : CardList)
    if (TDSPPLuginX* c = s->Card(); c && c->GetCategory() != kCategoryMaster) {
      c->SetParamValue(2, on ? 1.0f : 0.0f);
      c->UpdateActive();
    }
}

void TSynth::MuteInstruments() {
  TAudioLockGuard lock;
  for (const auto& s : CardList)
    if (TDSPPLuginX* c = s->Card(); c && c->GetCategory() == kCategoryInstrument) {
      c->SetParamValue(2, 1.0f);
      c->UpdateActive();
    }
}
