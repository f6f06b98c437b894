#pragma once
// The rack's card outputs as record sources: "<caption> - Out<n>" per existing
// audio output (the master's first always), with " Stereo", " Left" and
// " Right" entries when "AUDIORECORD"/"SHOWLEFTRIGHT" is on. GUI thread.

#include "engine/RecordSources.h"

class TSynth;
void ListRackRecordSources(const TSynth& synth, TXRecordSources& sources);
