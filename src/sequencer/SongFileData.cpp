/*
 * Sets up a new project state with default settings and the current time, works out the ticks of
 * meter changes, and clears, counts or hands over a whole song. The hand-over clears the target
 * first, then moves the item pointers across and empties the source's lists, so that one song owns
 * each item. The change calls for meters and tempos come last, when all the data is in place.
 */
#include "sequencer/SongFileData.h"

#include <algorithm>

#include "sequencer/ProjectFile.h"
#include "song/SongCommon.h"

TProjectFileState::TProjectFileState() {
  InitProjectSettings(Settings);
  CreationTime = SaveTime = OpenTime = NowAsDateTime();
}

std::vector<int32_t> TSongFileData::MeterKeyTicks() const {
  std::vector<int32_t> ticks;
  int64_t start = 0, bar = 1, perBar = int64_t{Tpqn} * 4;
  for (int i = 0; i < MeterKeys.Count(); ++i) {
    const TMeterKeyEntry* e = MeterKeys.GetEntry(i);
    if (!e) continue;
    // Each gap is measured with the previous entry's bar length, and the first entry starts at
    // tick 0 whatever its bar. With Tpqn 96, 4/4 at bar 1 and 3/4 at bar 5, the second starts at 4
    // * 384 = 1536; an entry at bar 7 then starts at 1536 + 2 * 288 = 2112.
    if (i > 0) start += (e->Bar - bar) * perBar;
    start = std::min<int64_t>(start, kMaxSongTick);
    ticks.push_back(static_cast<int32_t>(start));
    bar = e->Bar;
    // The inner max prevents a division by zero, the outer one keeps a bar at least one tick long.
    // The beat length is truncated before it is multiplied by the numerator.
    perBar = std::max<int64_t>(int64_t{Tpqn} * 4 / std::max<int>(e->Denominator, 1) * e->Numerator, 1);
  }
  return ticks;
}

void TSongFileData::Clear() {
  Tracks.clear();
  TracksInFolder = false;
  Tempos.Clear();
  Markers.Clear();
  MeterKeys.Clear();
  SysXBanks.Clear();
  Project = TProjectFileState{};
  GlobalTranspose = 0;
  ExcludeDrumsFromTranspose = false;
  VelocityScale = TempoScale = 100;
  LoopStart = LoopEnd = 0;
  LoopOn = false;
}

int64_t TSongFileData::EventCount() const {
  int64_t n = 0;
  for (const auto& t : Tracks)
    for (const auto& c : t->Clips) n += c.Events->Count();
  return n;
}

namespace {

// Hands the items over without notifications (target was cleared).
void MoveItems(TCustomSequencerList& target, TCustomSequencerList& source) {
  TRawItems from = source.Raw(), to = target.Raw();
  to.reserve(to.size() + from.size());
  for (void* p : from) to.push_back(p);
  from.clear();
}

}  // namespace

void TakeSongFileData(TSongFileData& target, TSongFileData& source) {
  target.Clear();
  target.Tpqn = source.Tpqn;
  MoveItems(target.Tempos, source.Tempos);
  MoveItems(target.MeterKeys, source.MeterKeys);
  MoveItems(target.Markers, source.Markers);
  target.Tracks.swap(source.Tracks);
  target.TracksInFolder = source.TracksInFolder;
  MoveItems(target.SysXBanks, source.SysXBanks);
  std::swap(target.Project, source.Project);
  target.GlobalTranspose = source.GlobalTranspose;
  target.ExcludeDrumsFromTranspose = source.ExcludeDrumsFromTranspose;
  target.VelocityScale = source.VelocityScale;
  target.TempoScale = source.TempoScale;
  target.LoopStart = source.LoopStart;
  target.LoopEnd = source.LoopEnd;
  target.LoopOn = source.LoopOn;
  target.FileName = source.FileName;
  target.Modified = source.Modified;
  target.MeterKeys.Changed();
  target.Tempos.Changed();
}
