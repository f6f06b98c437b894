// The chunk readers of the song model, each into an object of a live song
// (two tracks, clips, tempo, meter and marker lists) as the project file and
// the clipboard meet them. The first byte picks the chunk kind (modulo 10):
// 0 event list, 1 pattern pool, 2 track folder (tracks and their clips),
// 3 clip list of a track, 4 clip file (read from disk), 5 tempo list,
// 6 meter/key list, 7 markers, 8 SysEx banks, 9 frozen-track store. The rest
// is the chunk. What loads is written, read and written again: both writes
// must be the same bytes.
#include <memory>

#include "FuzzSupport.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/TrackMaster.h"
#include "sequencer/Sequencer.h"
#include "song/EventList.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SysXBanks.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"

namespace {

// fresh() makes an empty object in the song; load answers the bytes read (0: refused).
template <class Fresh, class Load, class Save>
void RoundTrip(const char* what, const TFuzzBytes& bytes, Fresh fresh, Load load, Save save) {
  TFuzzBytes first;
  {
    auto obj = fresh();
    TMemoryStream s(bytes);
    if (load(*obj, s) <= 0) return;
    TMemoryStream out;
    save(*obj, out);
    first = out.Bytes();
  }
  auto obj = fresh();
  TMemoryStream s(first);
  if (load(*obj, s) != static_cast<int64_t>(first.size())) FuzzOwnOutputRefused(what, "not all of it was read");
  TMemoryStream out;
  save(*obj, out);
  FuzzExpectSameBytes(what, first, out.Bytes());
}

template <class T>
auto Make() {
  return [] { return std::make_unique<T>(); };
}
auto LoadIt = [](auto& obj, TStream& s) -> int64_t { return obj.LoadFromStream(s); };
auto SaveIt = [](auto& obj, TStream& s) { obj.SaveToStream(s); };

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const int kind = in.TakeByte() % 10;
  const TFuzzBytes bytes = in.Rest();
  TFuzzSong song;
  song.FillSmallSong();
  TTrackMaster& m = *song->TrackMaster;
  switch (kind) {
    case 0: RoundTrip("event list", bytes, Make<TEventList>(), LoadIt, SaveIt); break;
    case 1: RoundTrip("pattern pool", bytes, Make<TPatternList>(), LoadIt, SaveIt); break;
    case 2: {
      RoundTrip("track folder", bytes, Make<TTrackFolder>(), LoadIt, SaveIt);
      break;
    }
    case 3: {
      auto fresh = [&] { return m.InsertTrackAt(&m); };  // the song owns its tracks
      RoundTrip("clip list", bytes, fresh,
                [](TSequencerTrack& t, TStream& s) { return t.ClipList.LoadFromStream(s, &t); },
                [](TSequencerTrack& t, TStream& s) { t.ClipList.SaveToStream(s); });
      break;
    }
    case 4: {
      TSequencerTrack* track = m.InsertTrackAt(&m);
      const std::string file = FuzzPath("in.clp"), out1 = FuzzPath("out1.clp"), out2 = FuzzPath("out2.clp");
      FuzzWriteFile(file, bytes);
      int32_t firstId = 0;
      {
        TTrackClip* clip = track->AddClip();
        if (!clip->LoadFromClipFile(file, 240)) break;
        firstId = clip->Pattern ? clip->Pattern->PatternId : 0;
        clip->SaveToClipFile(out1);
      }
      TTrackClip* clip = track->AddClip();
      if (!clip->LoadFromClipFile(out1, 240)) FuzzOwnOutputRefused("clip file", "refused");
      // A clip read from a file gets a new (random) pattern id: the second takes the first's.
      if (clip->Pattern) clip->Pattern->PatternId = firstId;
      clip->SaveToClipFile(out2);
      FuzzExpectSameBytes("clip file", FuzzReadFile(out1), FuzzReadFile(out2));
      break;
    }
    case 5: RoundTrip("tempo list", bytes, [&] { return std::make_unique<TTempoList>(song.Seq.get()); }, LoadIt, SaveIt); break;
    case 6:
      RoundTrip("meter/key list", bytes, Make<TMeterKeys>(),
                [](TMeterKeys& l, TStream& s) {
                  int64_t n = l.LoadFromStream(s);
                  (void)l.MeterText(2);
                  TBarRecord r;
                  l.GetBarAtTime(100000, r);
                  return n;
                },
                SaveIt);
      break;
    case 7: RoundTrip("markers", bytes, Make<TMarkers>(), LoadIt, SaveIt); break;
    case 8: RoundTrip("SysEx banks", bytes, Make<TSysXBanks>(), LoadIt, SaveIt); break;
    default: {
      auto load = [](TOfflineTracks& t, TStream& s) -> int64_t {
        try {
          return t.LoadFromStream(s);
        } catch (const EStreamError&) {
          return 0;
        }
      };
      RoundTrip("frozen-track store", bytes, Make<TOfflineTracks>(), load, SaveIt);
    }
  }
  return 0;
}
