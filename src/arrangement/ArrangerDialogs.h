#pragma once
// The fields of the arrangement's model dialogs (UiServices::Ask): each command
// fills its struct, asks, and reads it back after OK.

#include <cstdint>
#include <string>
#include <vector>

// "Freeze Tracks": a line per song track, the solo tracks for "Select Solo
// Tracks", the chosen lines, the offline format (sample rate list index, float).
struct TFreezeTracksFields {
  std::vector<std::string> Tracks;
  std::vector<int32_t> SoloTracks;
  std::vector<int32_t> Selected;
  int32_t SampleRateIndex = 2;
  bool Float = false;
};

// "New Clip": where (ticks), its name, and the pool wave it plays (-1: an empty MIDI clip).
struct TNewClipFields {
  int32_t Time = 0;
  std::string Name;
  int32_t Wave = -1;
};

// "Note Values": one note of a clip, its time in song ticks and its channel 0..15.
struct TNoteValuesFields {
  int64_t Time = 0;
  int32_t Pitch = 0;
  int32_t Velocity = 0;
  int32_t Duration = 0;
  int32_t Channel = 0;
};

// "Link Clips": the clip linked to (its pattern's name) in; what the links copy out.
struct TLinkClipsFields {
  std::string LinkTo;
  bool SameOffsets = true;
  bool SameDurations = true;
  bool IgnoreLinked = true;
};

// "Insert Wave Section As Clip...": the tracks as numbered lines and the
// current one's number (from 1), the time; the choice and its snap out.
struct TInsertAudioClipFields {
  std::vector<std::string> Tracks;
  int32_t Track = 1;
  int64_t Time = 0;
  bool AdvancePosition = false;
  int32_t SnapTo = 1;  // 0 counts as 1
};

// "Align Selection...": onto bars (Mode 0) or beats (1), each end to the nearest line or the next.
struct TAlignSelectionFields {
  int32_t Mode = 0;
  bool StartToNearest = false;
  bool EndToNearest = false;
};

// A clip's properties as a command over a clip of the current song, in its own
// undo step; the windowed program offers the arrangement's item where it is built.
// (The song's own dialogs, asked by the track, clip and lists, are declared beside them.)
struct TClipPropertiesFields {
  int32_t ClipId = -1;
};
