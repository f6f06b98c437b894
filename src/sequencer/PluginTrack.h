#pragma once
// "New Plugin Track...": a card gets a track so that it can be automated and
// recorded. The dialog's choices are remembered in the global settings.

#include "base/UiServices.h"

class TSequencer;
class TSynthCardLink;

// The dialog's name for UiServices::ExecuteDialog, and its record: "Folders"
// (the folder lines, the root first), "Folder" (line index), "InsertAtEnd"
// and "ShowEveryTime" ("0"/"1").
inline constexpr const char* kNewPluginTrackDialogName = "NewPluginTrack";

// Offers the dialog when force is set or the user keeps it showing; without
// it the track goes into the root folder as last chosen. One undo step
// "Insert Plugin Track"; refused while recording. True when a track was made.
bool NewPluginTrack(TSequencer& seq, TSynthCardLink* card, bool force);
