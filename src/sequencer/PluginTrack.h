#pragma once
// "New Plugin Track...": a card gets a track so that it can be automated and
// recorded. The dialog's choices are remembered in the global settings.

#include <cstdint>
#include <string>
#include <vector>

class TSequencer;
class TSynthCardLink;

// The dialog's fields (UiServices::Ask): the folder lines (the root first)
// and the chosen line, where in the folder, whether it shows every time.
struct TNewPluginTrackFields {
  std::vector<std::string> Folders;
  int32_t Folder = 0;
  bool InsertAtEnd = false;
  bool ShowEveryTime = true;
};

// Offers the dialog when force is set or the user keeps it showing; without
// it the track goes into the root folder as last chosen. One undo step
// "Insert Plugin Track"; refused while recording. True when a track was made.
bool NewPluginTrack(TSequencer& seq, TSynthCardLink* card, bool force);
