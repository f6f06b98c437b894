#pragma once
// The level under which a card's output counts as silent: a tail at or above
// it (-90 dBFS) is still sounding, so the effect time-out waits for it.
constexpr double kTailFloor = 3.1622776601683795e-5;
