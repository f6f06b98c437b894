#pragma once
// The output levels of the rack's cards, published by the audio thread at
// every block and read by the GUI without a lock: one atomic word per card id
// holds both channels, so a reader never sees half an update.

#include <cstdint>

// Levels in tenths of a decibel (960 = 0 dB). Audio thread; never waits.
void PublishCardLevels(int32_t cardId, float left, float right);
// For a card that does not publish its own levels, the rack's measure of its
// output, made after the card's block; a card that published itself in that
// block keeps its own. Audio thread.
void PublishMeasuredCardLevels(int32_t cardId, float left, float right);
// The last published pair; 0, 0 for a card that never published.
void ReadCardLevels(int32_t cardId, float& left, float& right);
