#pragma once
// Host messages between the rack and its cards, each named once. The numbers
// are what stored files and plug-ins see, so they never change.

#include <cstdint>

// The rack to a card (TDSPPLuginX::HostMessage).
constexpr int32_t kHostSettingsChanged = 2047;  // the card-properties dialog changed a setting
constexpr int32_t kHostCanStop = 2054;          // may the transport stop? 0 answers no
constexpr int32_t kHostConfigRead = 2055;       // a synth configuration was read
constexpr int32_t kHostIdle = 2057;             // start idle: a new card, a tripped CPU guard, a prepared host

// A card to the rack (Notify).
constexpr int32_t kNotifyProgramChanged = 2033;  // the card changed its program
constexpr int32_t kNotifyParamSet = 2035;        // parameter B was set; the rack records it when A is nonzero
