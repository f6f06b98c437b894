#include "song/DeferredCardResets.h"

#include <array>

#include "engine/AudioLock.h"
#include "song/RackLinks.h"

namespace {

// One card's channel, or every card of a rack.
struct TKeptReset {
  TSynthCardLink* Card = nullptr;
  TSynthRackLink* Rack = nullptr;
  int Channel = 0;
};

// Written and done under the audio lock only. Room for one reset per track
// of a large song and a few whole-rack ones.
struct TKeptResets {
  std::array<TKeptReset, 512> Items{};
  int Count = 0;
  bool Left = false;  // handed to the next holder, not yet done
};
TKeptResets g_keptResets;
thread_local int t_deferDepth = 0;
thread_local bool t_keepWaiting = false;

void DoKeptResets(void* object) {
  auto& kept = *static_cast<TKeptResets*>(object);
  if (t_keepWaiting && kept.Count > 0) {
    LeaveForNextAudioLockHolder(&DoKeptResets, object);
    return;
  }
  // Cleared as it goes: a reset that asks for another one does it in place.
  const int n = kept.Count;
  kept.Count = 0;
  kept.Left = false;
  for (int i = 0; i < n; ++i) {
    const TKeptReset& r = kept.Items[static_cast<size_t>(i)];
    if (r.Card)
      r.Card->Reset(r.Channel);
    else if (r.Rack)
      r.Rack->ResetAllCards();
  }
}

bool Keep(const TKeptReset& reset) {
  if (t_deferDepth == 0) return false;
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  if (g_keptResets.Count == static_cast<int>(g_keptResets.Items.size())) {
    DoKeptResets(&g_keptResets);
    return false;
  }
  g_keptResets.Items[static_cast<size_t>(g_keptResets.Count++)] = reset;
  return true;
}

}  // namespace

TDeferCardResets::TDeferCardResets() {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  ++t_deferDepth;
}

TDeferCardResets::~TDeferCardResets() {
  if (--t_deferDepth > 0 || g_keptResets.Count == 0 || g_keptResets.Left) return;
  g_keptResets.Left = true;
  LeaveForNextAudioLockHolder(&DoKeptResets, &g_keptResets);
}

TKeepCardResetsWaiting::TKeepCardResetsWaiting() { t_keepWaiting = true; }
TKeepCardResetsWaiting::~TKeepCardResetsWaiting() { t_keepWaiting = false; }

bool DeferCardReset(TSynthCardLink& card, int channel) { return Keep(TKeptReset{&card, nullptr, channel}); }
bool DeferResetAllCards(TSynthRackLink& rack) { return Keep(TKeptReset{nullptr, &rack, 0}); }
int DeferredCardResetCount() { return g_keptResets.Count; }
