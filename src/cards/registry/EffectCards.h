#pragma once
// The built-in effect cards: for each its module identifier (the name the rack
// and configurations know it by), factory and identity as the card table
// gives it. The rack's built-in table takes every row; cards added later join
// by a row here.

#include <cstdint>
#include <memory>
#include <vector>

class TDSPPLuginX;

enum class TEffectFamily { Delay, Modulation, Reverb, Filter, Spectral, Other };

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
