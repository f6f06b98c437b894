#pragma once
// The output levels of the rack's cards, published by the audio thread at
// every block and read by the GUI without a lock: one atomic word per card id
// holds both channels, so a reader never sees half an update. A card that
// plays sixteen MIDI channels also publishes a pair per channel, so tracks
// sharing it each show their own level.

#include <cstdint>

constexpr int32_t kCardLevelChannels = 16;

// Levels in tenths of a decibel (960 = 0 dB). Audio thread; never waits.
void PublishCardLevels(int32_t cardId, float left, float right);
// For a card that does not publish its own levels, the rack's measure of its
// output, made after the card's block; a card that published itself in that
// block keeps its own. Audio thread.
void PublishMeasuredCardLevels(int32_t cardId, float left, float right);
// The last published pair; 0, 0 for a card that never published.
void ReadCardLevels(int32_t cardId, float& left, float& right);

// The pairs of the card's sixteen MIDI channels for this block, published
// before the card's own pair of the same block. Audio thread.
void PublishCardChannelLevels(int32_t cardId, const float* left, const float* right);
// The same from each channel's sum of squares over `frames` samples, scaled
// by `gain`, in the cards' meter scale. Audio thread.
void PublishCardChannelSquares(int32_t cardId, const double* left, const double* right, double gain, int32_t frames);
// The channel's last pair while the card publishes channel levels (its last
// block did); false and 0, 0 otherwise (another card made since under the id,
// a card that never did, a channel outside 0..15).
bool ReadCardChannelLevels(int32_t cardId, int32_t channel, float& left, float& right);
// A block's level from its sum of squares over `frames` samples of full scale
// 1, in the cards' meter scale.
float CardMeterLevel(double sumOfSquares, int32_t frames);
