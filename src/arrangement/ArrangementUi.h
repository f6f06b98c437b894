#pragma once
// The song windows' view of the arrangement's menus and note dialog, over the
// track master of a sequencer (found through the function given).

#include <functional>

#include "song/SongWindowLinks.h"

class TTrackMaster;

class TArrangementMenusUi : public TArrangementUi {
 public:
  explicit TArrangementMenusUi(std::function<TTrackMaster*(TSequencer&)> masterOf) : MasterOf_(std::move(masterOf)) {}
  // The snap button's menu; true when a grid was chosen.
  bool ShowSnapMenu(TSequencer& seq, int32_t screenX, int32_t screenY) override;
  // The clip editor's context menu of the clip.
  void ShowClipPopupMenu(TSequencer& seq, TTrackClip& clip, int32_t screenX, int32_t screenY) override;
  bool ModifyNote(TSequencer& seq, TTrackClip& clip, TEventRecord& note) override;

 private:
  std::function<TTrackMaster*(TSequencer&)> MasterOf_;
};
