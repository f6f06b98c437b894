// Event chase: a song started mid-way sends each track the channel state it
// would have had if it had played from the start.
#include <cstdint>
#include <vector>

#include "base/MidiStatus.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "song/TrackOutput.h"

namespace {
constexpr int kControllerCount = 128;
constexpr int kParameterCount = 16384;

struct TChased {
  // Borrowed from the pattern, not copied: the patterns must stay unchanged until the event is
  // sent.
  const TEventRecord* Event = nullptr;
  int64_t Time = 0;
};

// The latest event per number of one kind, and the numbers in the order first met.
struct TChaseTable {
  explicit TChaseTable(int size) : Entries(static_cast<size_t>(size)) {}
  std::vector<TChased> Entries;
  std::vector<int> Order;
  // Empties only the slots listed in Order, so reusing a table for the next track costs the
  // numbers met, not all 16384 entries.
  void Clear() {
    for (int n : Order) Entries[static_cast<size_t>(n)] = {};
    Order.clear();
  }
  // Keeps the latest event for each number. On equal times the one offered first stays, which is
  // why ChaseState walks its lists backwards.
  void Offer(const TEventRecord& e, int64_t time) {
    // Numbers from a damaged file may lie outside the table: such events are skipped.
    if (e.Data1 < 0 || e.Data1 >= static_cast<int>(Entries.size())) return;
    TChased& slot = Entries[static_cast<size_t>(e.Data1)];
    if (!slot.Event) {
      Order.push_back(e.Data1);
      slot = {&e, time};
    } else if (time > slot.Time) {
      // A replacement leaves the number's place in Order alone, so it is still listed and sent
      // once.
      slot = {&e, time};
    }
  }
};

void OfferSingle(TChased& slot, const TEventRecord& e, int64_t time) {
  if (!slot.Event || time > slot.Time) slot = {&e, time};
}
}  // namespace

// Works track by track: first it collects the latest event of each kind at or before the play
// position, then it sends them, filling gaps from the track's own settings.
void TSequencer::ChaseState() {
  if (!Tracks || !PlayPosition) return;
  const TProjectSettings& ps = ProjectSettings;
  const bool everything = ps.Byte(psChaseEverything) != 0;
  const int64_t position = PlayPosition->Ticks;
  TChaseTable controllers(kControllerCount), rpns(kParameterCount), nrpns(kParameterCount);
  for (int i = 0; i < Tracks->Count(); ++i) {
    TSequencerTrack* track = Tracks->GetTrack(i);
    if (!track) continue;
    int base;
    if (track->TrackType == ttMidi)
      base = psChaseMidiTracks;
    else if (track->TrackType == ttSynth)
      base = psChaseSynthTracks;
    else
      continue;
    // The byte at base switches the track type on; base + 1, + 2 and + 3 allow the track's own
    // volume, pan and program as fallbacks.
    if (!everything && !ps.Byte(base)) continue;
    const bool sendProgram = everything || ps.Byte(base + 3);
    const bool sendVolume = everything || ps.Byte(base + 1);
    const bool sendPan = everything || ps.Byte(base + 2);

    controllers.Clear();
    rpns.Clear();
    nrpns.Clear();
    TChased program, pressure, keyPressure, bend;
    TTrackClipList& clips = track->ClipList;
    // Clips and events run from last to first: with the strict time comparison, the one later in
    // the list wins a tie.
    for (int c = clips.Count() - 1; c >= 0; --c) {
      TTrackClip* clip = clips.GetClip(c);
      if (!clip || !clip->Pattern || clip->PatternStart > position) continue;
      TPattern& events = *clip->Pattern;
      for (int k = events.Count() - 1; k >= 0; --k) {
        const TEventRecord* e = events.GetEvent(k);
        if (!e) continue;
        // Event times count from the clip's start: Time 240 in a clip at 1920 is song time 2160,
        // so it is skipped when starting at 2000. An event exactly at the position is included.
        const int64_t time = static_cast<int64_t>(e->Time) + clip->PatternStart;
        if (time > position) continue;
        switch (e->EventType) {
          case midi::kControlChange: controllers.Offer(*e, time); break;
          case kEventRpn: rpns.Offer(*e, time); break;
          case kEventNrpn: nrpns.Offer(*e, time); break;
          case midi::kProgramChange: OfferSingle(program, *e, time); break;
          case midi::kChannelPressure: OfferSingle(pressure, *e, time); break;
          case midi::kKeyPressure: OfferSingle(keyPressure, *e, time); break;
          case midi::kPitchBend: OfferSingle(bend, *e, time); break;
          default: break;
        }
      }
    }

    // A program change found in the clips takes precedence over the track's own program, which is
    // sent only as a fallback.
    if (program.Event)
      PlayTrackEvent(*track, *program.Event, *this);
    else if (sendProgram)
      track->SendProgram();
    for (const TChased* single : {&bend, &keyPressure, &pressure})
      if (single->Event) PlayTrackEvent(*track, *single->Event, *this);
    bool volumeSent = false, panSent = false;
    for (int n : controllers.Order) {
      PlayTrackEvent(*track, *controllers.Entries[static_cast<size_t>(n)].Event, *this);
      volumeSent = volumeSent || n == 7;
      panSent = panSent || n == 10;
    }
    // Controllers 7 and 10 from the clips outrank the track's volume and pan; sending both would
    // overwrite the chased value.
    if (!volumeSent && sendVolume) SendTrackVolume(*track);
    if (!panSent && sendPan) SendTrackController(*track, track->Pan, 10);
    for (int n : rpns.Order) PlayTrackEvent(*track, *rpns.Entries[static_cast<size_t>(n)].Event, *this);
    for (int n : nrpns.Order) PlayTrackEvent(*track, *nrpns.Entries[static_cast<size_t>(n)].Event, *this);
  }
}
