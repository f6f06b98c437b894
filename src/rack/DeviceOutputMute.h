#pragma once
// A program-wide switch that silences what the rack hands the audio device
// (taps and recordings still hear the cards): a silent stream to disk.

// Any thread; read by the render on the audio thread.
void SetDeviceOutputMuted(bool on);
bool DeviceOutputMuted();
