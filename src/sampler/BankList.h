#pragma once
// Editing operations of a bank's sample, instrument and preset lists that go
// through files, dialogs and the wave editor. The element operations of the
// lists themselves are members (SamplerBank.h); their bodies live in BankList.cpp.

#include <cstdint>
#include <string>

#include "sampler/SamplerBank.h"
