#pragma once
// A small instrument card for the program-list fuzzing and its seeds.
#include "cards/base/SynthCardGFVUridu.h"

class TFuzzInstrument : public TSynthcardGFVUridu {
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
