#pragma once
// The design card of the program fuzzing and its seeds.
#include <memory>

#include "cards/hosts/DesignHostCard.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"

// Two faders and a switch over 0..1 (their stored values are their normalised
// ones) and a fader kept out of the presets; every card gets the same ids.
inline std::unique_ptr<TPBPlugin> MakeFuzzDesignCard() {
  auto card = std::make_unique<TPBPlugin>();
  card->ProgramCount = 4;
  card->SetProgramCount(true);
  TSPMaster& m = card->Master();
  TSPList& l = *m.List();
  l.SeedIds(11);
  m.BeginUpdate();
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<TSPGuiController> c;
    if (i == 3) c = std::make_unique<TSPSwitch>();
    else c = std::make_unique<TSPFader>();
    c->SetMinText("0");
    c->SetMaxText("1");
    // A switch reads back with step 1 whatever it held: built so, as a loaded one is.
    c->SetStepText(i == 3 ? "1" : "0.01");
    c->DisplayKind = 8;
    c->InPresets = i != 2;
    c->MidiKind = 176;
    c->MidiNumber = 20 + i;
    TProcessorInfo info;
    info.TypeCode = i == 3 ? mcSwitch : mcFader;
    info.New = true;
    l.AdoptProcessor(std::move(c), info);
  }
  m.Reinitialize();
  m.EndUpdate();
  return card;
}

