#pragma once
// Render workers: instrument players rendered on the calling thread from now
// on use a work buffer pair of their own instead of the one the audio thread
// shares, sized as that one.
#include <cstdint>

// An offline render's worker: a pair of the thread's own, allocated the
// first time on a thread; not for the audio thread.
void UseThreadSamplerWork();
// Worker `worker` (1 .. kMostLiveSamplerWorkers - 1) of a live render pool:
// pair `worker` of a table the players size with the shared pair on the GUI
// thread, so the audio side allocates nothing. Live renders run one at a time
// (under the audio lock), so one table serves every live pool.
constexpr int32_t kMostLiveSamplerWorkers = 8;
void UseLiveSamplerWork(int32_t worker);
