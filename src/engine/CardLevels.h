#pragma once
// The output levels of the rack's cards, published by the audio thread at
// every block and read by the GUI without a lock: one atomic word per card id
// holds both channels, so a reader never sees half an update.

#include <cstdint>

// Levels in tenths of a decibel (960 = 0 dB). Audio thread; never waits.
void PublishCardLevels(int32_t cardId, float left, float right);
// The last published pair; 0, 0 for a card that never published.
void ReadCardLevels(int32_t cardId, float& left, float& right);
