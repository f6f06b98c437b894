/*
 * Keeps the tempo list anchored at tick 0 and tied to the song's default tempo, or to a local
 * fallback while no song is current. Loading first drops negative times and sorts, because
 * Normalize judges the list by its first event.
 */
#include "song/TempoList.h"

#include "song/SongServices.h"

namespace {
int32_t g_fallbackDefaultTempo = 10000;
int32_t DefaultTempo() {
  TSongContext* c = CurrentSongContext();
  return c ? c->DefaultTempo() : g_fallbackDefaultTempo;
}
void SetDefaultTempo(int32_t v) {
  if (TSongContext* c = CurrentSongContext()) c->SetDefaultTempo(v);
  else g_fallbackDefaultTempo = v;
}
}  // namespace

void TTempoList::ShowEditor() {
  TSongContext* c = CurrentSongContext();
  if (c && c->WindowOpeners()) c->WindowOpeners()->ShowTempoEditor();
}

void TTempoList::Normalize() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  bool add = false;
  if (Count() == 0 || !GetEvent(0)) {
    SetDefaultTempo(10000);
    add = true;
  } else if (GetEvent(0)->Time != 0) {
    // The first tempo also counts for the time before it: a first event of 12000 at tick 480 makes
    // 12000 the default, and the event added at 0 copies it.
    SetDefaultTempo(GetEvent(0)->Data1);
    add = true;
  } else {
    // Runs backwards so that a removal does not shift the entries still to be visited; index 0 is
    // the one kept.
    for (int i = Count() - 1; i >= 1; --i) {
      TEventRecord* e = GetEvent(i);
      if (e && e->Time == 0) {
        Delete(i);
        delete e;
      }
    }
  }
  if (add) {
    TEventRecord* e = NewEvent();
    e->Time = 0;
    e->Data1 = DefaultTempo();
    e->EventType = kEventTempo;
    e->Length = 0;
    Insert(0, e);
  }
  Sort();
}

int64_t TTempoList::LoadFromStream(TStream& s) {
  TUpdateBracket<TCustomSequencerList> b(*this);
  int64_t n = TCustomEventList::LoadFromStream(s);
  // A damaged file may hold tempos before the song start or out of order:
  // Normalize looks at the first event only, so each save and load would add
  // another tempo at 0.
  for (int i = Count() - 1; i >= 0; --i) {
    TEventRecord* e = GetEvent(i);
    if (e && e->Time < 0) {
      Delete(i);
      delete e;
    }
  }
  Sort();
  Normalize();
  return n;
}

int64_t TTempoList::SaveToStream(TStream& s) { return TCustomEventList::SaveToStream(s); }

// Both ends of the range are included. An event that would land before 0 stays where it is, such
// as one at 100 with a delta of -200.
void ShiftTempoEvents(int32_t from, int32_t to, int32_t delta, TTempoList& list) {
  for (int i = FindEventIndexFrom(&list, from - 1); i < list.Count(); ++i) {
    TEventRecord* e = list.GetEvent(i);
    if (e && e->Time >= from && e->Time <= to && static_cast<int64_t>(e->Time) + delta >= 0) e->Time += delta;
  }
}
