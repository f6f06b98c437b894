#pragma once
// What the plucked-string cards share: one string's settings (exciter wave,
// bank and frequency, gain, averaging chance, line length) applied to every
// voice, and the parameter block of one string.
//
// Threads: as TMonoSynthModBase.

#include <cstdint>
#include <string_view>

#include "cards/instruments/MonoCardSupport.h"
#include "cards/voices/MonoSynthVEBase.h"

namespace pluck {

// The indices of one string's parameters.
struct TStringParams {
  int32_t Coarse, Fine, Wave, Amp, Detune, Chance, WaveLen, Frq, Bank;
};

// Applies parameter index of string s (0 or 1) to every voice; true when it was one of them.
bool ApplyStringParam(TMonoSynthModBase& card, const TStringParams& p, int32_t string, int32_t index);
// Declares one string's parameters (without the bank) and places them on page.
void DeclareString(TMonoSynthModBase& card, const TStringParams& p, const std::string& prefix, int32_t page);
TDSPPluckedString* StringOf(TVoiceBase& voice, int32_t string);
// Seeds the strings of the voice with this index from the card's seed.
void SeedStrings(TVoiceBase& voice, std::string_view unit, int32_t rackId, int32_t index);

}  // namespace pluck
