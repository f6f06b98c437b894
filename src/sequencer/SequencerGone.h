#pragma once
// The last message a song's views get, sent (not posted) as the sequencer is
// freed and before any of it goes: the view forgets the sequencer and must not
// reach it again. A window whose deletion was deferred is freed after its song.

#include <cstdint>

constexpr int32_t WM_SEQ_GONE = 0x61F;
