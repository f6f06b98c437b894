#pragma once
// The main window's way to the song's sampler window (View › Sampler and the
// transport's Sampler button).

class TAAForm_Main;
class TSequencer;

// Shows the song's sampler window: in the shared workspace window while the
// MDIMainWindows option is on, else as a window of its own. Nothing without a song.
void ShowProjectSampler(TAAForm_Main& main, TSequencer* sequencer);
// Shows the song's SoundFont list window (View › SoundFonts), made on first use
// with the main window as its parent. Nothing without a song.
void ShowProjectSoundFonts(TAAForm_Main& main, TSequencer* sequencer);
