#pragma once
// The program's own bank file ("MF2X", extensions .mf2 and .wbf): the bank's
// texts, samples with their 16-bit data, instruments and presets with their
// zones, each zone's generator block stored raw. No field carries a length, so
// the file reads front to back only.
//
// The reader checks every count, text length and sample length against the
// bytes that remain, takes the defaults for non-finite zone floats, and parses
// into a fresh bank: a damaged file throws EStreamError and leaves the bank it
// was read for as it was. Entry points: TSamplerBank::ReadMF2 / WriteMF2.

#include <cstdint>

#include "base/Streams.h"

constexpr char kMF2XTag[4] = {'M', 'F', '2', 'X'};
// Bytes before the first text: tag, format version, four versions, DoubleVolume.
constexpr int kMF2XHeaderBytes = 15;

// True when the stream holds "MF2X" at its position (which stays where it was).
bool StartsWithMF2X(TStream& stream);
