#pragma once
// Offline render workers: instrument players rendered on the calling thread
// from now on use a work buffer pair of its own instead of the one the audio
// thread shares, sized as that one. Allocates the first time on a thread;
// not for the audio thread.
void UseThreadSamplerWork();
