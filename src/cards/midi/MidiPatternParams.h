#pragma once
// The parameter rows the step-pattern cards share (gain, tune and voices, sequencer, arp and
// diatonic, voice envelope), their mapping onto sequencer settings, and the
// "Beat" menu of step lengths.

#include <array>
#include <cstdint>
#include <functional>

#include "base/MenuModel.h"
#include "cards/midi/MidiPatternCard.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamKind.h"

namespace midipattern {

using TSetting = TMidiPatternCard::TSetting;

struct TSettingMap {
  int32_t Index;
  TSetting Kind;
};

// A value box's text options that put its caption left of it, centred on
// the box's height: a stack of boxes a row apart keeps each caption in its row.
constexpr uint32_t kCaptionLeft = kTextLeftMiddle;

// Gain, Tune, Voices (-1: the card has none).
void DeclareMainRows(TDSPBasePlugin& card, const std::array<int32_t, 3>& index);
// Steps, Len, LenF, Swing, Glide (-1: the card has none), Oct, Unit, Mode, PitchMode.
void DeclareSequencerRows(TDSPBasePlugin& card, const std::array<int32_t, 9>& index);
// Arp chord, arp mode, arp chance, diatonic, diatonic chance, key signature, arp offset, diatonic mode.
void DeclareArpRows(TDSPBasePlugin& card, const std::array<int32_t, 8>& index);
// Mix, attack, decay, sustain, release at first..first + 4 under the names given.
void DeclareEnvelopeRows(TDSPBasePlugin& card, int32_t first, const std::array<const char*, 5>& names);

// A step lane's 32 parameters: name and description + the step number.
struct TLaneRow {
  const char* Name;
  const char* Description;
  TParamKind Kind;
  int32_t Min, Max, Default;
  const char* Caption;
};
// Level, pitch, length scale, glide scale, bend, step mods 1-3.
extern const TLaneRow kStepLanes[8];
// The lanes' steps from `first` on, lane by lane; each lane two rows of 16
// controls on `page`, 47 px apart from x 33, the first rows 16 px apart from
// y 231, the second `drop` px lower. The level lane's controls carry the step
// numbers, the first control of the other rows the lane's caption at its left.
// A `left` beyond 33 gives the captions more room: the columns then stand
// closer, so the last one still ends where it does from 33.
void DeclareStepLanes(TDSPBasePlugin& card, int32_t first, const TLaneRow* rows, int32_t lanes, int32_t page,
                      int32_t drop, int32_t left = 33);

// The "Beat" submenu: "Whole" .. "Thirty Second Triplet", tags 31..39.
void AddBeatMenu(TMenuModel& menu, const std::function<void(int32_t tag)>& onClick);
// Ticks of preset n (0..8): 480, 240, 120, 60, 40, 30, 20, 15, 10.
int32_t StepLengthPresetTicks(int32_t n);
// The unit "Tick", then the step length of preset n; n outside 0..8 does nothing.
void ApplyStepLengthPreset(TDSPBasePlugin& card, int32_t unitParam, int32_t lengthParam, int32_t n);

}  // namespace midipattern
