#pragma once
// A small instrument card for the program-list fuzzing and its seeds.
#include "cards/base/InstrumentCardBase.h"

class TFuzzInstrument : public TInstrumentCardBase {
 public:
  TFuzzInstrument() {
    DisplayName = "FuzzInstrument";
    SetUniqueId('F', 'z', 'I', 'n');
    SetParameterCount(12);
    ProgramCount = 4;
    Initialize();
  }
  const char* ClassName() const override { return "TFuzzInstrument"; }
};
