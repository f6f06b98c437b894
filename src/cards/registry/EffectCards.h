#pragma once
// The registered effect cards as the suites and benchmarks walk them: for each
// its module identifier (the name the rack and configurations know it by),
// a way to make one and its identity. Taken from the registry, in its order.

#include <cstdint>
#include <memory>
#include <vector>

#include "cards/base/CardIdentity.h"

class TDSPPLuginX;

struct TEffectCardInfo {
  const char* ModuleId;     // "FXDELAY2.DLL"
  const char* Unit;         // "FXDelay2"
  const char* DisplayName;
  int32_t NumericId;        // 1046 when the card sets none
  const char* UniqueId;     // four characters; "" for none
  int32_t ParamCount;       // base parameters included
  int32_t EditorWidth;      // 0 × 0: no editor
  int32_t EditorHeight;
  TEffectFamily Family;
  std::unique_ptr<TDSPPLuginX> (*Factory)();
};

const std::vector<TEffectCardInfo>& EffectCardTable();
