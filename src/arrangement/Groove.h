#pragma once
// Groove time warp: bends a song position inside a cycle of four quarter notes.
// Stateless; the due-event dispatch warps the play positions with it.

#include <cstdint>

// table holds 16 entries (beat factors 0..3, strength 4, sixteenth place 5,
// sixteenth factors 6..15). Mode 0 or tpqn <= 0 leaves the tick unchanged.
int32_t GrooveTime(int32_t tick, int32_t tpqn, int32_t mode, const float* table, float barAmount,
                   float halfBarAmount, float beatAmount, int32_t offset);
