#pragma once
// The fields of the song windows' model dialogs (UiServices::Ask).

#include <cstdint>

// The piano roll's "CC" button: the controller map window of the track's card
// (modeless; nothing comes back).
struct TCardControllerMapFields {
  int32_t CardId = -1;
  int32_t Channel = 0;
};
