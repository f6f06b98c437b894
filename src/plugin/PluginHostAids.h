#pragma once
// Small pieces the plug-in hosting relies on: the two process-wide mutexes
// that keep calls into VST plug-ins apart, and the block-wise stream compressor
// used when a design is written into an exported plug-in.

#include "base/Streams.h"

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

// Writes a 32-bit total, then per 65536 source bytes a 32-bit length and a zlib
// stream (level 3). Source is read from its start. False on any failure; what was
// written stays.
bool CompressStreamBlocks(TStream& source, TStream& dest);
