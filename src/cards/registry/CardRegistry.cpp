/*
 * Builds the card list once, on the first call, and looks entries up by a linear scan; returned
 * pointers stay valid because the list is const.
 */
#include "cards/registry/CardRegistry.h"

#include "cards/effects/EffectRegistry.h"
#include "cards/hosts/HostRegistry.h"
#include "cards/instruments/InstrumentRegistry.h"
#include "cards/midi/MidiRegistry.h"

const std::vector<TCardEntry>& RegisteredCards() {
  static const std::vector<TCardEntry> cards = [] {
    std::vector<TCardEntry> all;
    TCardRegistrar r(all);
    RegisterEffectCards(r);
    RegisterInstrumentCards(r);
    RegisterHostCards(r);
    RegisterMidiCards(r);
    return all;
  }();
  return cards;
}

const TCardEntry* FindRegisteredCard(const std::string& unitOrModuleId) {
  std::string id = CardModuleIdOf(unitOrModuleId.c_str());  // upper case with ".DLL"
  // "FXDELAY2.DLL.DLL" loses four characters and matches "FXDELAY2.DLL"; the size test keeps
  // size() - 8 from wrapping.
  if (id.size() >= 8 && id.compare(id.size() - 8, 8, ".DLL.DLL") == 0) id.resize(id.size() - 4);
  for (const TCardEntry& e : RegisteredCards())
    if (e.ModuleId == id) return &e;
  return nullptr;
}
