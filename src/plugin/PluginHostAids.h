#pragma once
// Small pieces the plug-in hosting relies on: the two process-wide mutexes
// that keep calls into VST plug-ins apart, and the block-wise stream compressor
// used when a design is written into an exported plug-in.

#include "base/Streams.h"
#include "engine/ZlibWrappers.h"

// The wrapper's two mutexes (VstMutex, VstIdleMutex) for callers outside it.
// Plug-in call mutex: -1 waits 5000 ms. True only when obtained; pair with the release.
// Recursive: a thread may take it again while it holds it.
bool WaitPluginMutex(int timeoutMs);
void ReleasePluginMutex();
// Idle mutex: -1 waits 20000 ms.
bool WaitIdleMutex(int timeoutMs);
void ReleaseIdleMutex();
// Without waiting, for the audio thread.
bool TryPluginMutex();
bool TryIdleMutex();

// CompressStreamBlocks: engine/ZlibWrappers.h.
