#pragma once
// The rack's built-in card table as a listing shows it (zarvo-batch cards).

#include <cstdint>
#include <string>
#include <vector>

struct TRackCardInfo {
  std::string ModuleId, Unit;
  std::string Kind;  // "instrument", "effect", "MIDI", "host"; the rack's own card "master"
  std::string DisplayName;
  int32_t ParamCount = 0;
};

// Every card of the built-in table, in its order. GUI thread.
std::vector<TRackCardInfo> RackCardList();
