#pragma once
// The parameter rows the step-pattern cards share (sequencer, arp and
// diatonic, voice envelope), their mapping onto sequencer settings, and the
// "Beat" menu of step lengths.

#include <array>
#include <cstdint>
#include <functional>

#include "base/MenuModel.h"
#include "cards/midi/MidiPatternCard.h"

namespace midipattern {

using TSetting = TMidiPatternCard::TSetting;

struct TSettingMap {
  int32_t Index;
  TSetting Kind;
};

// Steps, Len, LenF, Swing, Glide (-1: the card has none), Oct, Unit, Mode, PitchMode.
void DeclareSequencerRows(TDSPBasePlugin& card, const std::array<int32_t, 9>& index);
// Arp chord, arp mode, arp chance, diatonic, diatonic chance, key signature, arp offset, diatonic mode.
void DeclareArpRows(TDSPBasePlugin& card, const std::array<int32_t, 8>& index);
// Mix, attack, decay, sustain, release at first..first + 4 under the names given.
void DeclareEnvelopeRows(TDSPBasePlugin& card, int32_t first, const std::array<const char*, 5>& names);

// The "Beat" submenu: "Whole" .. "Thirty Second Triplet", tags 31..39.
void AddBeatMenu(TMenuModel& menu, const std::function<void(int32_t tag)>& onClick);
// Ticks of preset n (0..8): 480, 240, 120, 60, 40, 30, 20, 15, 10.
int32_t StepLengthPresetTicks(int32_t n);
// The unit "Tick", then the step length of preset n; n outside 0..8 does nothing.
void ApplyStepLengthPreset(TDSPBasePlugin& card, int32_t unitParam, int32_t lengthParam, int32_t n);

}  // namespace midipattern
