/*
 * Links each rack to its window's view through a registry keyed by the rack's address. Setters
 * create the entry on demand, while refresh requests and lookups only use an existing one.
 * Requests are posted to the GUI and handled by the entry, so RackGoing cancels them before the
 * entry is erased.
 */
#include "rack/RackViewLink.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/AudioLock.h"
#include "rack/Synth.h"

namespace {

struct TRackViewEntry {
  TSynth* Synth = nullptr;
  TRackViewLink* View = nullptr;
  std::function<void()> Changed, Going;
  void Posted(const TPostBackRecord*) {
    if (Synth->Destroying || !View) return;
    if (Changed) Changed();
    // View is tested again because the changed handler may have unset it.
    if (View) View->RackChanged();
  }
  TPostHandler Handler() { return MakePostHandler<TRackViewEntry, &TRackViewEntry::Posted>(this); }
};

std::map<const TSynth*, std::unique_ptr<TRackViewEntry>>& Entries() {
  static std::map<const TSynth*, std::unique_ptr<TRackViewEntry>> entries;
  return entries;
}

TRackViewEntry& EntryOf(TSynth& synth) {
  auto& e = Entries()[&synth];
  if (!e) {
    // Allocated on its own, since posted handlers keep the entry's address.
    e = std::make_unique<TRackViewEntry>();
    e->Synth = &synth;
  }
  return *e;
}

}  // namespace

void SetRackView(TSynth& synth, TRackViewLink* view) { EntryOf(synth).View = view; }

TRackViewLink* RackViewOf(const TSynth& synth) {
  auto it = Entries().find(&synth);
  return it == Entries().end() ? nullptr : it->second->View;
}

void SetRackChangedHandler(TSynth& synth, std::function<void()> handler) { EntryOf(synth).Changed = std::move(handler); }

void SetRackGoingHandler(TSynth& synth, std::function<void()> handler) { EntryOf(synth).Going = std::move(handler); }

void RequestRackRefresh(TSynth& synth) {
  auto it = Entries().find(&synth);
  if (synth.Destroying || it == Entries().end() || !it->second->View) return;
  PostToGui(it->second->Handler(), kMsgRackRefresh, nullptr, 0.0f, 0.0f);
}

void ClampPanelPositions(TSynth& synth) {
  for (auto& s : synth.CardList) {
    s->PanelLeft = std::clamp(s->PanelLeft, 0, 800);
    s->PanelTop = std::clamp(s->PanelTop, 0, 800);
  }
  RequestRackRefresh(synth);
}

void RackGoing(TSynth& synth) {
  auto it = Entries().find(&synth);
  if (it == Entries().end()) return;
  // The entry stays listed while its handler runs (windows forget the rack meanwhile).
  std::function<void()> going;
  // Swapped out first, so a nested call cannot run the same handler twice.
  going.swap(it->second->Going);
  if (going) going();
  // Looked up afresh: the handler may have removed the entry, leaving the old iterator invalid.
  it = Entries().find(&synth);
  if (it == Entries().end()) return;
  CancelPostsOf(it->second->Handler());
  Entries().erase(it);
}
