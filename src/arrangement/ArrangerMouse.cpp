// Mouse operations of the arrangement view.

#include "arrangement/TrackMaster.h"

void TTrackMaster::OnArrangerTimer(TArrTimer) {}
