#include "sequencer/EditGuardSnapshots.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "base/UndoManager.h"

#include "arrangement/TrackMaster.h"
#include "arrangement/WholeSequence.h"
#include "arrangement/FrozenTrack.h"
#include "song/SongAudioPool.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SysXBanks.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"

namespace {

bool IsOneClipKind(int16_t k) {
  return k == ukNoteChange || k == ukNoteInsert || k == ukNoteErase || k == ukControllerLane || k == ukEditEvent ||
         k == ukDeleteEvent;
}

void CollectClips(TTrackFolder& folder, std::vector<TTrackClip*>& out) {
  for (int i = 0; i < folder.Children.Count(); ++i) {
    TTrackObject* node = folder.GetChild(i);
    if (!node) continue;
    if (node->IsFolder()) {
      CollectClips(*static_cast<TTrackFolder*>(node), out);
    } else if (node->IsSequencerTrack()) {
      TTrackClipList& clips = static_cast<TSequencerTrackBase*>(node)->Clips();
      for (int k = 0; k < clips.Count(); ++k)
        if (clips.GetClip(k)) out.push_back(clips.GetClip(k));
    }
  }
}

TTrackClip* FindClip(TTrackMaster& m, int32_t id) {
  std::vector<TTrackClip*> all;
  CollectClips(m, all);
  for (TTrackClip* c : all)
    if (c->ClipId == id) return c;
  return nullptr;
}

// A restore that runs its own chunk readers must see their failures.
template <class F>
void Strict(F&& body) {
  TChunkReadScope nested;
  body();
}

// The pool's part of a snapshot: its file table (ids and paths).
void WritePoolTable(TSequencer& seq, TStream& s) {
  if (seq.AudioFiles)
    seq.AudioFiles->WriteFileTable(s);
  else
    WriteInt32(s, 0);
}

// Brings the entries the snapshot names back under their ids, before the
// clips that play them are read.
TSeqWaveInfoArray RestorePoolTable(TSequencer& seq, TStream& s) {
  TSeqWaveInfoArray infos;
  if (!seq.AudioFiles) return infos;
  const int64_t at = s.GetPosition();
  const int32_t count = ReadInt32(s);
  s.SetPosition(at);
  seq.AudioFiles->ReadFileTable(s, infos);
  if (static_cast<int32_t>(infos.size()) != count) throw EStreamError("the audio files of the undo step could not be read");
  seq.AudioFiles->RestoreEntries(infos);
  return infos;
}

// Once the song is read: entries the snapshot does not name leave the pool,
// unless a clip still plays them. Their files stay where they are.
void DropPoolEntriesNotIn(TSequencer& seq, const TSeqWaveInfoArray& infos) {
  if (!seq.AudioFiles) return;
  TSeqWaveIdList gone;
  for (int i = 0; i < seq.AudioFiles->Count(); ++i) {
    const int32_t id = seq.AudioFiles->GetWave(i)->Id;
    const bool named = std::any_of(infos.begin(), infos.end(), [&](const TSeqWaveInfo& w) { return w.Id == id; });
    if (!named && !seq.AudioFiles->UsesAudioFile(id)) gone.push_back(id);
  }
  seq.AudioFiles->ForgetWaves(gone);
}

}  // namespace

bool TSequencerEditHost::IsPlaying() const { return Seq_.Playing.load() != 0; }
bool TSequencerEditHost::IsRecording() const { return Seq_.Recording != 0; }
void TSequencerEditHost::SetHoldClock(uint8_t value) { Seq_.HoldClock = value; }
void TSequencerEditHost::WaitTimerStopped() { Seq_.WaitTimerStopped(); }
void TSequencerEditHost::SendControllerToAll(int controller) { Seq_.SendControllerToAll(controller); }
// An edit keeps the clock's tick out until the lists are whole again, stopped or playing.
void TSequencerEditHost::BeginArrangementUpdate() {
  Seq_.HoldClockForLoad();
  Seq_.TrackMaster->BeginUpdate();
}
void TSequencerEditHost::EndArrangementUpdate() {
  const uint64_t rebuilds = Seq_.TrackMaster->RebuildCount;
  if (Seq_.TrackMaster->UpdateCount > 0) Seq_.TrackMaster->EndUpdate();
  RebuiltByUpdate_ = Seq_.TrackMaster->RebuildCount != rebuilds;
  Seq_.ReleaseClockForLoad();
}
void TSequencerEditHost::RaiseOnBeginEdit() {
  if (Seq_.OnBeginEdit) Seq_.OnBeginEdit(&Seq_);
}
void TSequencerEditHost::ResetControllers() { Seq_.ResetControllers(); }
void TSequencerEditHost::SetModified() { Seq_.Modified = 1; }
// The update that ended the edit rebuilt the playing clips at the held
// position already: a second rebuild would only take the audio lock again.
void TSequencerEditHost::ReseekTracks() {
  if (std::exchange(RebuiltByUpdate_, false)) return;
  Seq_.TrackMaster->RebuildClips();
}
void TSequencerEditHost::PrepareReseek() { Seq_.TrackMaster->PreparePlayState(); }
void TSequencerEditHost::ArmPreparedReseek(bool armed) { Seq_.TrackMaster->ArmPreparedPlayState(armed); }
void TSequencerEditHost::DropPreparedReseek() { Seq_.TrackMaster->DropPreparedPlayState(); }
void TSequencerEditHost::NotifyDataChanged() { Seq_.NotifyDataChanged(); }
void TSequencerEditHost::DeferredRepaint() { Seq_.TrackMaster->Refresh(false); }

void TSequencerEditHost::WriteClipSnapshot(TStream& s, TTrackClip* clip) {
  TTrackMaster& m = *Seq_.TrackMaster;
  SaveHeaderOnly(m, Seq_, s);
  WriteInt32(s, clip->PatternId);
  WriteInt32(s, clip->ClipId);
  if (clip->Pattern) clip->Pattern->SaveToStream(s);
  clip->SaveToStream(s);
}

void TSequencerEditHost::WriteSnapshot(TStream& s, int16_t kind) {
  TTrackMaster& m = *Seq_.TrackMaster;
  if (kind == ukTempoList) {
    SaveHeaderOnly(m, Seq_, s);
    Seq_.TempoList->SaveToStream(s);
  } else if (kind == ukMoveClips) {
    SaveHeaderOnly(m, Seq_, s);
    std::vector<TTrackClip*> clips;
    CollectClips(m, clips);
    const int64_t countAt = s.GetPosition();
    WriteInt32(s, 0);
    int32_t n = 0;
    for (TTrackClip* c : clips) {
      int32_t trackNumber = c->Track ? Seq_.Tracks->IndexOf(c->Track) + 1 : 0;
      WriteInt32(s, c->ClipId);
      WriteInt32(s, trackNumber);
      c->SaveToStream(s);
      ++n;
    }
    const int64_t end = s.GetPosition();
    s.SetPosition(countAt);
    WriteInt32(s, n);
    s.SetPosition(end);
  } else if (kind == ukSysXBanks) {
    Seq_.SysXBanks->SaveToStream(s);
  } else if (kind == ukWavePool) {
    WritePoolTable(Seq_, s);
  } else {
    // The pool first: reading the song back finds the files its clips play.
    WritePoolTable(Seq_, s);
    SaveWholeSequence(m, Seq_, s);
  }
}

void TSequencerEditHost::ReadSnapshot(TStream& s, int16_t kind, bool isUndo) {
  (void)isUndo;
  TSongClockHold hold(Seq_);  // the lists are replaced: the clock's tick stays out
  TScopedFrozenTrackStore frozen(Seq_.FrozenTracks.get());
  TTrackMaster& m = *Seq_.TrackMaster;
  if (IsOneClipKind(kind)) {
    LoadHeaderOnly(m, Seq_, s);
    const int32_t patternId = ReadInt32(s), clipId = ReadInt32(s);
    TPattern* p = m.Patterns.FindById(patternId);
    TTrackClip* c = FindClip(m, clipId);
    if (!c) throw EStreamError("the clip of the undo step no longer exists");
    Strict([&] {
      if (p) p->LoadFromStream(s);
      c->LoadFromStream(s);
    });
  } else if (kind == ukTempoList) {
    LoadHeaderOnly(m, Seq_, s);
    Strict([&] { Seq_.TempoList->LoadFromStream(s); });
  } else if (kind == ukMoveClips) {
    LoadHeaderOnly(m, Seq_, s);
    const int32_t n = ReadInt32(s);
    CheckCount(s, n, 8 + 6, "clip count");
    Strict([&] {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t clipId = ReadInt32(s), trackNumber = ReadInt32(s);
        TTrackClip* c = FindClip(m, clipId);
        if (!c) throw EStreamError("the clip of the undo step no longer exists");
        if (trackNumber >= 1 && trackNumber <= Seq_.Tracks->Count()) c->SetTrack(Seq_.Tracks->GetTrack(trackNumber - 1));
        c->LoadFromStream(s);
      }
    });
  } else if (kind == ukSysXBanks) {
    Strict([&] { Seq_.SysXBanks->LoadFromStream(s); });
  } else if (kind == ukWavePool) {
    DropPoolEntriesNotIn(Seq_, RestorePoolTable(Seq_, s));
  } else {
    const TSeqWaveInfoArray pool = RestorePoolTable(Seq_, s);
    // The song's chunk does not carry the SysEx banks (they have steps of their
    // own) but reading it clears them: they are kept across the read.
    TMemoryStream banks;
    Seq_.SysXBanks->SaveToStream(banks);
    m.BeginUpdate();
    int64_t n = LoadWholeSequence(m, Seq_, s);
    m.EndUpdate();
    banks.SetPosition(0);
    Seq_.SysXBanks->LoadFromStream(banks);
    if (n == 0) throw EStreamError("the song of the undo step could not be read");
    DropPoolEntriesNotIn(Seq_, pool);
  }
}

namespace {
// The pool table at the head of a snapshot of a kind that carries one.
void PoolFilesOfSnapshot(TStream& s, TSongAudioPool& pool, std::vector<std::string>& out) {
  const int64_t at = s.GetPosition();
  try {
    s.SetPosition(0);
    const int16_t kind = ReadInt16(s);
    if (!IsOneClipKind(kind) && kind != ukTempoList && kind != ukMoveClips && kind != ukSysXBanks &&
        kind != kUndoKindCardProgram) {
      TSeqWaveInfoArray infos;
      pool.ReadFileTable(s, infos);
      for (auto& info : infos) out.push_back(std::move(info.FileName));
    }
  } catch (const std::exception&) {
    // An unreadable step cannot bring anything back.
  }
  s.SetPosition(at);
}
}  // namespace

std::vector<std::string> PoolFilesOfUndoSteps(TUndoManager& manager, TSongAudioPool& pool) {
  std::vector<std::string> names;
  for (int i = 0; i < manager.Count(); ++i) {
    TUndoRedo* step = manager.GetStep(i);
    if (!step) continue;
    const std::pair<TUndoStream*, const std::string*> sides[] = {{step->UndoStream.get(), &step->UndoFile},
                                                                 {step->RedoStream.get(), &step->RedoFile}};
    for (const auto& [stream, file] : sides) {
      if (stream) {
        PoolFilesOfSnapshot(*stream, pool, names);
        continue;
      }
      // Stored between uses: read from its file.
      TUndoStream copy;
      try {
        copy.LoadFromFile(*file);
      } catch (const std::exception&) {
        continue;
      }
      PoolFilesOfSnapshot(copy, pool, names);
    }
  }
  return names;
}
