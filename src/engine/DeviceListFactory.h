#pragma once
// Installs the system drivers into the engine: the three audio driver kinds
// over RtAudio/JACK and the MIDI driver (ALSA over RtMidi, or JACK). A configured device that
// cannot be opened is reported once and the engine's silent device keeps time.

// Call once at start-up, before the first engine client registers.
void InstallSystemSoundDrivers();
// Restores the built-in silent drivers.
void RemoveSystemSoundDrivers();
