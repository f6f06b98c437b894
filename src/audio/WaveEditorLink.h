#pragma once
// How the song's audio pool and other model code open the wave editor window
// on a wave object without knowing the window: the program installs the hook.

#include <functional>

class TWaveFileObject;

// Shows the editor on the wave (audio-clip mode) and waits for it; unset: nothing happens.
std::function<void(TWaveFileObject&)>& WaveEditorOpenHook();
// Runs the hook; false when none is installed.
bool OpenWaveEditor(TWaveFileObject& wave);
