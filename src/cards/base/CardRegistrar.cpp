/*
 * Turns unit names into module ids and fills the rack's card table with them, one entry per
 * registered class, stopping with an exception when an id is already taken.
 */
#include "cards/base/CardRegistrar.h"

#include <cctype>
#include <stdexcept>

const char* CardKindName(TCardKind kind) {
  switch (kind) {
    case TCardKind::Instrument: return "instrument";
    case TCardKind::Effect: return "effect";
    case TCardKind::Midi: return "MIDI";
    case TCardKind::Host: return "host";
  }
  return "?";
}

std::string CardModuleIdOf(const char* unit) {
  std::string id = unit;
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id + ".DLL";
}

void TCardRegistrar::Add(const TCardIdentity& identity, TCardMaker make, TCardNew made) {
  std::string id = CardModuleIdOf(identity.Unit);
  // Compares the finished ids, so "FXDelay2" and "fxdelay2" clash, and throws before the table is
  // touched.
  for (const TCardEntry& e : Into_)
    if (e.ModuleId == id) throw std::logic_error(std::string("card unit registered twice: ") + identity.Unit);
  Into_.push_back({&identity, std::move(id), make, made});
}
