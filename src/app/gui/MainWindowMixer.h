#pragma once
// The main window's one mixer window: made on first use (the transport's
// "Mixer" button, the M key), shown on the current song and brought to the
// front. Closing it frees it.

class TAAForm_Main;
class TAAForm_Mixer;

TAAForm_Mixer* ShowMainMixer(TAAForm_Main& main);
// The mixer window when one exists, else null.
TAAForm_Mixer* MainMixer(TAAForm_Main& main);
