#pragma once
// A whole WAV file as stereo frames of floats: what a batch render takes as a
// card's second input and what its measurements read back.

#include <cstdint>
#include <string>
#include <vector>

// The frames of path, stereo interleaved (a mono file on both sides), and its
// rate in rate. 8, 16, 24 and 32-bit PCM and 32-bit float, mono or stereo.
// Throws std::runtime_error with the reason for anything else.
std::vector<float> ReadWaveFrames(const std::string& path, int32_t& rate);
