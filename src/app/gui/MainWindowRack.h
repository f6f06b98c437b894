#pragma once
// The main window's way to the song's rack window (View › Synth and the
// transport's Synth button), and the rack window's hooks into windows that
// live above the rack: the plug-in chooser, the oscilloscope, the stream to
// disk window and a card's track.

class QWidget;
class TAForm_Synth;
class TSequencer;

// Shows the rack window of the song's rack, made on first use and owned by
// main; it goes when the rack goes. Null without a song or a rack.
TAForm_Synth* ShowProjectRack(QWidget& main, TSequencer* sequencer);
// The rack window of the song's rack when it exists.
TAForm_Synth* ProjectRackWindow(TSequencer* sequencer);
// Sets the rack window's hooks (once, from the main window's wiring).
void InstallRackWindowHooks();
