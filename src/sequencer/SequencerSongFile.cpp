#include "sequencer/SequencerSongFile.h"

#include "song/LegacyAudioRepository.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/WholeSequence.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/SongFileCommands.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SongCommon.h"
#include "song/SysXBanks.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace {

// Room kept per event for a song held as bytes: the longest fixed form (an
// event's data, rarely there, may still grow the copy).
constexpr size_t kEventBytesReserved = 32;

// A list copied through its own stream form (both ends have the same format).
template <class A, class B>
void CopyList(A& from, B& to) {
  TMemoryStream m;
  from.SaveToStream(m);
  m.SetPosition(0);
  TChunkReadScope scope;
  to.LoadFromStream(m);
}

void CollectTracks(TTrackFolder& folder, std::vector<TSequencerTrack*>& out) {
  for (int i = 0; i < folder.Children.Count(); ++i) {
    TTrackObject* child = folder.GetChild(i);
    if (auto* t = dynamic_cast<TSequencerTrack*>(child))
      out.push_back(t);
    else if (auto* f = dynamic_cast<TTrackFolder*>(child))
      CollectTracks(*f, out);
  }
}

}  // namespace

// ---- the chunk --------------------------------------------------------------------------

void TSequencerSequenceChunk::Save(TStream& s, const TSongFileData&) { SaveWholeSequence(*Seq.TrackMaster, Seq, s); }

void TSequencerSequenceChunk::RestorePool() {
  if (!PoolLoaded || !Seq.AudioFiles) return;
  PoolLoaded = false;
  Seq.AudioFiles->Clear();
  Seq.AudioFiles->PutEntries(std::move(HeldPool));
  HeldPool.clear();
}

void TSequencerSequenceChunk::Load(TStream& s, TSongFileData& song) {
  // The pool first: the clips of the chunk find their files by pool id.
  if (Seq.AudioFiles && !PoolLoaded) {
    HeldPool = Seq.AudioFiles->TakeEntries();
    PoolLoaded = true;
    if (!song.Project.AudioPool.empty()) {
      TMemoryStream m(song.Project.AudioPool);
      Seq.AudioFiles->LoadFromStream(m);
    }
  }
  // The song as it stands is kept as bytes, to be put back should the file
  // fail: room for all its events is reserved (address space, not touched), so
  // the copy of a large song is never moved as it grows.
  size_t events = 0;
  for (void* p : Seq.TrackMaster->Patterns.Raw())
    if (p) events += static_cast<size_t>(static_cast<TPattern*>(p)->Count());
  Before.Reserve(events * kEventBytesReserved + (size_t{1} << 16));
  // The arrangement reports a damaged chunk itself and restores the song; the
  // project file must still fail as a whole.
  if (LoadWholeSequence(*Seq.TrackMaster, Seq, s, &Before) == 0) {
    RestorePool();
    // Put back while the new file's frozen tracks answered: link to the song's own again.
    TScopedFrozenTrackStore frozen(CurrentFrozen);
    Before.SetPosition(0);
    LoadWholeSequence(*Seq.TrackMaster, Seq, Before);
    throw EStreamError("the sequence chunk is damaged");
  }
  Loaded = true;
}

void TSequencerSequenceChunk::RenewClipIds(bool all) {
  // The track list asks the current song for its tree.
  TSongContext* previous = CurrentSongContext();
  SetCurrentSongContext(&Seq);
  struct TRestore {
    TSongContext* Previous;
    ~TRestore() { SetCurrentSongContext(Previous); }
  } restore{previous};
  if (all)
    Seq.Tracks->RenewClipIds();
  else
    Seq.Tracks->RenewTakenClipIds();
}

// ---- settings -----------------------------------------------------------------------------

void SettingsToSongFileData(TSequencer& seq, TSongFileData& song) {
  song.Tpqn = seq.TPQN;
  song.LoopStart = seq.LoopStart;
  song.LoopEnd = seq.LoopEnd;
  song.LoopOn = seq.LoopOn != 0;
  song.TempoScale = static_cast<uint16_t>(seq.TempoScale);
  song.VelocityScale = static_cast<uint16_t>(seq.VelocityScale);
  song.GlobalTranspose = seq.GlobalTranspose;
  song.ExcludeDrumsFromTranspose = seq.ExcludeDrumTracks != 0;
  song.Project.Info = seq.InfoTexts;
  song.Project.Settings = seq.ProjectSettings;
  CopyList(*seq.SysXBanks, song.SysXBanks);
  song.FileName = seq.FileName;
  SongTimesToSongFileData(seq, song);
}

void SettingsFromSongFileData(TSongFileData& song, TSequencer& seq) {
  seq.TPQN = static_cast<int16_t>(song.Tpqn);
  seq.LoopStart = song.LoopStart;
  seq.LoopEnd = song.LoopEnd;
  seq.LoopOn = song.LoopOn ? 1 : 0;
  seq.SetTempoScale(static_cast<int16_t>(song.TempoScale));
  seq.SetVelocityScale(static_cast<int16_t>(song.VelocityScale));
  seq.SetGlobalTranspose(song.GlobalTranspose);
  seq.ExcludeDrumTracks = song.ExcludeDrumsFromTranspose ? 1 : 0;
  seq.InfoTexts = song.Project.Info;
  seq.ProjectSettings = song.Project.Settings;
  CopyList(song.SysXBanks, *seq.SysXBanks);
  if (!song.FileName.empty()) seq.FileName = song.FileName;
  SongTimesFromSongFileData(song, seq);
}

void SongTimesToSongFileData(const TSequencer& seq, TSongFileData& song) {
  song.Project.CreationTime = seq.CreationTime;
  song.Project.SaveTime = seq.SaveTime;
  song.Project.OpenTime = seq.OpenTime;
  song.Project.EditingTime = seq.EditingTime;
}

void SongTimesFromSongFileData(const TSongFileData& song, TSequencer& seq) {
  seq.CreationTime = song.Project.CreationTime;
  seq.SaveTime = song.Project.SaveTime;
  seq.OpenTime = song.Project.OpenTime;
  seq.EditingTime = song.Project.EditingTime;
}

// ---- project file ---------------------------------------------------------------------------

void SaveSequencerProject(TSequencer& seq, TSongFileData& kept, const std::string& fileName, bool commit) {
  SettingsToSongFileData(seq, kept);
  if (seq.AudioFiles) {
    TMemoryStream m;
    seq.AudioFiles->SaveToStream(m);
    kept.Project.AudioPool = m.Bytes();
  }
  TScopedSequenceChunk chunk(seq);
  SaveProjectFile(kept, fileName, commit);
  if (commit) {
    SongTimesFromSongFileData(kept, seq);  // the summed editing time, new open and save time
    seq.FileName = fileName;
    seq.Modified = 0;
    seq.Untitled = 0;
  }
}

namespace {
// Notes of the oldest audio tracks name a repository file: they last as long as it.
void UpdateAudioFileEvents(TSequencer& seq) {
  TAudioFilesList& repo = *seq.AudioRepository;
  for (int t = 0; t < seq.Tracks->Count(); ++t) {
    TSequencerTrack* track = seq.Tracks->GetTrack(t);
    if (!track) continue;
    for (void* c : track->ClipList.Raw()) {
      auto* clip = static_cast<TTrackClip*>(c);
      TPattern* pattern = clip ? clip->Pattern : nullptr;
      if (!pattern) continue;
      bool changed = false;
      for (int i = 0; i < pattern->Count(); ++i) {
        TEventRecord* e = pattern->GetEvent(i);
        if (!e || e->EventType != midi::kNoteOn || e->AudioId <= 0) continue;
        const TAudioFileItem* item = repo.ItemByID(e->AudioId);
        if (!item) continue;
        const int64_t length = item->LengthInTicks(clip->PatternStart + e->Time);
        e->Length = static_cast<int32_t>(std::clamp<int64_t>(length, 0, INT32_MAX));
        changed = true;
      }
      if (changed) pattern->Changed();
    }
  }
}
}  // namespace

void LoadSequencerProject(const std::string& fileName, TSequencer& seq, TSongFileData& kept) {
  TSongClockHold hold(seq);
  // The old song's takes nobody keeps: offered for deletion once the new song is in.
  const std::vector<std::string> unused = seq.AudioFiles ? seq.AudioFiles->UnusedFileNames(true) : std::vector<std::string>{};
  TSongFileData incoming;
  TScopedSequenceChunk chunk(seq);
  chunk.Chunk.CurrentFrozen = kept.Project.Frozen.get();
  try {
    LoadProjectFile(fileName, incoming);
  } catch (...) {
    chunk.Chunk.RestorePool();
    // A file that fails after its chunk was read: the arrangement as it was goes back.
    if (chunk.Chunk.Loaded) {
      chunk.Chunk.Before.SetPosition(0);
      TScopedFrozenTrackStore frozen(kept.Project.Frozen.get());
      LoadWholeSequence(*seq.TrackMaster, seq, chunk.Chunk.Before);
    }
    throw;
  }
  incoming.FileName = fileName;
  if (!chunk.Chunk.Loaded) {
    SequencerFromSongFileData(incoming, seq);  // older layouts carry the lists and tracks themselves
    // Their header range is raw: the loop rules apply as for any other range.
    seq.ApplyLoopRange(seq.LoopStart, seq.LoopEnd);
  } else {
    // The chunk's selection (ordered, never empty) is the loop; the header's
    // raw values must not overwrite it.
    int32_t from = 0, to = 0;
    seq.GetLoopRange(from, to);
    SettingsFromSongFileData(incoming, seq);
    seq.SetLoopRange(from, to);
  }
  TakeSongFileData(kept, incoming);
  seq.FrozenTracks = kept.Project.Frozen;
  if (seq.FrozenTracks) seq.FrozenTracks->OfflineFolder = seq.FreezeFolder;
  // Older layouts carry no pool: the song's pool starts empty.
  if (!chunk.Chunk.PoolLoaded && seq.AudioFiles) seq.AudioFiles->Clear();
  seq.RecalcTempoMap();
  // The repository's lengths follow the loaded tempo map.
  if (seq.AudioRepository) {
    seq.AudioRepository->Clear();
    if (!kept.Project.AudioRepository.empty()) {
      TMemoryStream m(kept.Project.AudioRepository);
      seq.AudioRepository->LoadFromStream(m);
      seq.AudioRepository->CheckMissingFiles();
      seq.AudioRepository->ReopenAll();
      UpdateAudioFileEvents(seq);
    }
  }
  seq.Modified = 0;
  seq.Untitled = 0;
  seq.TracksChanged();
  if (seq.AudioFiles) seq.AudioFiles->DeleteLeftFiles(unused, true);
  if (seq.OnSongLoaded) seq.OnSongLoaded(&seq);
}

bool SaveSequencerProjectCommand(TSequencer& seq, TSongFileData& kept, const std::string& fileName, bool commit) {
  try {
    SaveSequencerProject(seq, kept, fileName, commit);
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(ProjectSaveErrorText(fileName, e));
    return false;
  }
}

bool OpenSequencerProjectCommand(const std::string& fileName, TSequencer& seq, TSongFileData& kept) {
  try {
    LoadSequencerProject(fileName, seq, kept);
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

// ---- whole song ⇄ song-file form -------------------------------------------------------------

namespace {

// take: the patterns give their events up (the sequencer is thrown away after).
void ToSongFileData(TSequencer& seq, TSongFileData& song, bool take) {
  song.Clear();
  SettingsToSongFileData(seq, song);
  CopyList(*seq.TempoList, song.Tempos);
  CopyList(*seq.MeterKeys, song.MeterKeys);
  CopyList(*seq.Markers, song.Markers);
  std::vector<TSequencerTrack*> tracks;
  CollectTracks(*seq.TrackMaster, tracks);
  // Clips per pattern: a shared pattern is copied for every clip but its last.
  std::unordered_map<const TPattern*, int32_t> uses;
  if (take)
    for (TSequencerTrack* t : tracks)
      if (!t->IsAudioTrack())
        for (int i = 0; i < t->ClipList.Count(); ++i)
          if (TTrackClip* c = t->ClipList.GetClip(i); c && c->Pattern) ++uses[c->Pattern];
  int32_t number = 0;
  for (TSequencerTrack* t : tracks) {
    if (t->IsAudioTrack()) continue;
    auto out = std::make_unique<TSongFileTrack>();
    out->Name = t->Name;
    out->Number = ++number;
    out->MIDIChannel = t->MIDIChannel;
    out->Bank = t->Bank;
    out->Patch = t->Patch;
    out->Port = t->Port;
    out->DrumTrack = t->DrumTrack != 0;
    out->Mute = t->Mute;
    out->Solo = t->Solo;
    out->Transpose = t->Transpose;
    out->TimeAdd = t->TimeAdd;
    out->VelAdd = t->VelAdd;
    out->AmpFactor = t->TrackGain;
    out->TrackType = static_cast<uint8_t>(t->TrackType);
    out->TrackVolume = t->TrackVolume;
    out->Pan = t->Pan;
    out->InPort = t->InPort;
    out->Record = t->Record;
    out->InChannel = t->InChannel;
    for (int i = 0; i < t->ClipList.Count(); ++i) {
      TTrackClip* c = t->ClipList.GetClip(i);
      if (!c || !c->Pattern) continue;
      TSongFileClip clip;
      clip.PatternStart = static_cast<int32_t>(c->PatternStart);
      {
        TUpdateBracket<TCustomSequencerList> bracket(*clip.Events);
        // A pattern is in order: its events go over as they stand.
        if (take && --uses[c->Pattern] == 0) {
          // The events move over in one step; a pattern as it was read knows
          // its order and times, and its events are neither selected nor marked.
          clip.Events->TakeEvents(*c->Pattern);
          if (!clip.Events->TimesCurrent) {
            auto less = [](void* a, void* b) {
              return EventSortLess(static_cast<TEventRecord*>(a), static_cast<TEventRecord*>(b));
            };
            // What inserting one by one in order would give.
            bool inOrder = true;
            void* previous = nullptr;
            for (void* p : clip.Events->Raw()) {
              auto* e = static_cast<TEventRecord*>(p);
              e->Selected = e->Marked = false;
              if (previous && less(p, previous)) inOrder = false;
              previous = p;
            }
            if (!inOrder) std::stable_sort(clip.Events->Raw().begin(), clip.Events->Raw().end(), less);
            clip.Events->Changed();
          }
        } else {
          for (int k = 0; k < c->Pattern->Count(); ++k) {
            TEventRecord* e = NewEvent();
            CopyEvent(*c->Pattern->GetEvent(k), *e);
            clip.Events->AddSorted(e);
          }
        }
      }
      out->Clips.push_back(std::move(clip));
    }
    song.Tracks.push_back(std::move(out));
  }
}

}  // namespace

void SequencerToSongFileData(TSequencer& seq, TSongFileData& song) { ToSongFileData(seq, song, false); }

void SequencerIntoSongFileData(TSequencer& seq, TSongFileData& song) { ToSongFileData(seq, song, true); }

namespace {

// Events whose times give a pattern the start and end times (and the emptiness)
// that list's events give it once their note-offs are rebuilt: a controller at
// the last start and, later than that, a note-off at the end.
void AddStandIns(const TCustomEventList& list, TPattern& p) {
  bool anyStart = false;
  int32_t last = 0, end = 0;
  void** const items = list.Raw().begin();
  const size_t count = list.Raw().size();
  for (size_t i = 0; i < count; ++i) {
    // A song's events lie all over the pool: ask for later ones while this one is looked at.
    if (i + 16 < count) __builtin_prefetch(items[i + 16]);
    auto* e = static_cast<const TEventRecord*>(items[i]);
    // Note-offs are dropped and made again from the note-ons.
    if (!e || e->EventType == midi::kNoteOff) continue;
    if (!anyStart || e->Time > last) last = e->Time;
    anyStart = true;
    const int32_t t = e->EventType == midi::kNoteOn ? SatAdd(e->Time, e->Length) : e->Time;
    if (t > end) end = t;
  }
  if (!anyStart) return;
  TEventRecord* start = NewEvent();
  start->Time = last;
  p.Raw().push_back(start);
  if (end > std::max(last, 0)) {
    TEventRecord* off = NewEvent();
    off->EventType = midi::kNoteOff;
    off->Time = end;
    p.Raw().push_back(off);
  }
}

// offsBuilt: the song's event lists already hold the note-offs their note-ons make
// (as the MIDI import leaves them), so the patterns need not build them again.
// keepSource: the events are copied and song keeps its own.
// standIns: the patterns get stand-ins of the events instead (see
// SequencerFromSongFileDataLayout), each pattern listed with the events it stands for.
void FillSequencer(TSongFileData& song, TSequencer& seq, bool offsBuilt, bool keepSource = false,
                   std::vector<std::pair<TPattern*, const TCustomEventList*>>* standIns = nullptr) {
  TSongClockHold hold(seq);
  TTrackMaster& m = *seq.TrackMaster;
  m.Clear();
  SettingsFromSongFileData(song, seq);
  CopyList(song.Tempos, *seq.TempoList);
  CopyList(song.MeterKeys, *seq.MeterKeys);
  CopyList(song.Markers, *seq.Markers);
  m.BeginUpdate();
  // Synth tracks keep their card ids while the rack is not there yet.
  seq.BeginLoad();
  struct TEndLoad {
    TSequencer& Seq;
    ~TEndLoad() { Seq.EndLoad(); }
  } endLoad{seq};
  TTrackObject* where = &m;
  if (song.TracksInFolder) where = m.InsertFolderAt(&m);
  // A new track goes on top: the last one first keeps the file's order.
  for (auto it = song.Tracks.rbegin(); it != song.Tracks.rend(); ++it) {
    const auto& src = *it;
    TSequencerTrack* t = m.InsertTrackAt(where);
    t->BeginUpdate();
    t->SetTrackType(src->TrackType <= ttMixer ? static_cast<TTrackType>(src->TrackType) : ttMidi);
    t->SetName(src->Name);
    t->SetPort(static_cast<int16_t>(src->Port));
    t->SetTrackVolume(src->TrackVolume);
    t->SetPan(src->Pan);
    t->SetInPort(src->InPort);
    t->SetRecord(src->Record);
    t->SetInChannel(src->InChannel);
    t->SetMIDIChannel(src->MIDIChannel);
    t->SetBank(static_cast<int16_t>(src->Bank));
    t->SetPatch(static_cast<int16_t>(src->Patch));
    t->SetDrumTrack(src->DrumTrack ? 1 : 0);
    t->SetTranspose(static_cast<int16_t>(src->Transpose));
    t->SetTimeAdd(src->TimeAdd);
    t->SetVelAdd(static_cast<int16_t>(src->VelAdd));
    t->SetMute(src->Mute);
    t->SetSolo(src->Solo);
    for (const auto& c : src->Clips) {
      TPattern* p = m.Patterns.NewPattern(-1);
      {
        // The events move over (song gives them up) and the pattern takes one
        // change for all of them: sorted, note-offs rebuilt and times taken once.
        TUpdateBracket<TCustomSequencerList> bracket(*p);
        if (standIns) {
          AddStandIns(*c.Events, *p);
          standIns->emplace_back(p, c.Events.get());
          p->Changed();
        } else if (keepSource) {
          p->Raw().reserve(c.Events->Raw().size());
          for (size_t i = 0; i < c.Events->Raw().size(); ++i)
            p->Raw().push_back(CloneEvent(*static_cast<TEventRecord*>(c.Events->Raw()[i])));
        } else {
          p->Raw().swap(c.Events->Raw());
        }
        if (standIns) {
        } else if (offsBuilt) {
          p->Changed();
        } else {
          p->NotesChanged();
        }
      }
      TTrackClip* clip = t->AddClip();
      clip->SetPattern(p);
      clip->SetPatternStart(c.PatternStart);
    }
    t->EndUpdate();
  }
  m.EndUpdate();
  seq.RecalcTempoMap();
  seq.TracksChanged();
}

}  // namespace

void SequencerFromSongFileData(TSongFileData& song, TSequencer& seq) { FillSequencer(song, seq, false); }

void SequencerFromSongFileDataCopy(const TSongFileData& song, TSequencer& seq) {
  FillSequencer(const_cast<TSongFileData&>(song), seq, false, true);
}

void SequencerFromSongFileDataLayout(const TSongFileData& song, TSequencer& seq,
                                     std::vector<std::pair<TPattern*, const TCustomEventList*>>& standIns) {
  standIns.clear();
  FillSequencer(const_cast<TSongFileData&>(song), seq, false, true, &standIns);
}

// ---- Standard MIDI File -------------------------------------------------------------------------

void ImportMidiIntoSequencer(const std::string& fileName, TSequencer& seq) {
  TSongFileData song;
  LoadMidiFile(fileName, song);  // throws before the sequencer is touched
  song.FileName.clear();
  if (seq.FrozenTracks && seq.Tracks) RemoveUnusedOfflineTracks(*seq.FrozenTracks, *seq.Tracks);
  FillSequencer(song, seq, true);
  // The pool stays; the takes and new waves the old song's clips played are asked about.
  if (seq.AudioFiles) seq.AudioFiles->DeleteUnusedFiles(true, true);
  seq.Modified = 1;
  if (seq.OnMidiImported) seq.OnMidiImported(&seq);
}

void ExportSequencerMidi(TSequencer& seq, const std::string& fileName, TMidiExportLayout layout) {
  TSongFileData song;
  SequencerToSongFileData(seq, song);
  WriteMidiFile(song, fileName, layout);
}

// ---- the sequencer's save hook -------------------------------------------------------------------

namespace {

bool UsableFolder(const std::string& folder, bool toSave) {
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
  return !toSave || ::access(folder.c_str(), W_OK) == 0;
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string SongDialogFolder(bool toSave) {
  const std::string kept = ReadGlobalString("PATHS", "PROJECTS", "");
  if (UsableFolder(kept, toSave)) return WithSlash(kept);
  return WithSlash(DataFolders().ProjectsFolder);
}

void RememberSongDialogFolder(const std::string& fileName) {
  const std::string folder = std::filesystem::path(fileName).parent_path().string();
  if (!folder.empty()) WriteGlobalString("PATHS", "PROJECTS", folder);
}

void InstallSequencerSaveHandler(TSequencer& seq, std::shared_ptr<TSongFileData> kept) {
  if (!kept) kept = std::make_shared<TSongFileData>();
  TSequencer* target = &seq;
  seq.SaveHandler = [target, kept](bool saveAs) {
    std::string name = target->FileName;
    const bool wasUntitled = target->Untitled != 0;
    if (saveAs || wasUntitled) {
      // A song without a folder of its own, or one that cannot be written to, is
      // offered where the songs were last saved.
      const std::filesystem::path current(name);
      if (!current.is_absolute() || !UsableFolder(current.parent_path().string(), true)) {
        std::string file = current.filename().string();
        if (file.empty()) file = "Untitled";
        if (std::filesystem::path(file).extension().empty()) file += ".cmc";
        name = SongDialogFolder(true) + file;
      }
      if (!Ui().SaveFileDialog("Save As ...", "Zarvo Song (*.cmc)", name)) return false;
      bool toMidi = false;
      SaveAsProjectName(name, toMidi);
      if (toMidi) {
        // An export, not a save: the song keeps its name and stays modified.
        try {
          ExportSequencerMidi(*target, name, TMidiExportLayout::TracksAsTheyAre);
        } catch (const std::exception& e) {
          ShowErrorMessage("Cannot write \"" + name + "\": " + e.what());
        }
        return false;
      }
    }
    if (!SaveSequencerProjectCommand(*target, *kept, name, true)) return false;
    if (saveAs || wasUntitled) RememberSongDialogFolder(name);
    if (target->OnSongSaved) target->OnSongSaved(target, wasUntitled);
    return true;
  };
}

// ---- by extension --------------------------------------------------------------------------------

namespace {

std::string LowerExtension(const std::string& fileName) {
  std::string e = std::filesystem::path(fileName).extension().string();
  if (!e.empty()) e.erase(0, 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

}  // namespace

void OpenSequencerSongFile(const std::string& fileName, TSequencer& seq, TSongFileData& kept) {
  std::string ext = LowerExtension(fileName);
  if (ext == "mid" || ext == "midi" || ext == "rmi" || ext == "riff")
    ImportMidiIntoSequencer(fileName, seq);
  else if (ext == "cmc" || ext == "cmw")
    LoadSequencerProject(fileName, seq, kept);
  else
    throw std::runtime_error("\"" + fileName + "\": unknown file type (expected .cmc, .cmw, .mid or .rmi)");
}

void SaveSequencerSongFile(TSequencer& seq, TSongFileData& kept, const std::string& fileName) {
  std::string ext = LowerExtension(fileName);
  if (ext == "mid" || ext == "midi")
    ExportSequencerMidi(seq, fileName, TMidiExportLayout::TracksAsTheyAre);
  else if (ext == "cmc")
    SaveSequencerProject(seq, kept, fileName, true);
  else
    throw std::runtime_error("\"" + fileName + "\": cannot write this file type (expected .cmc or .mid)");
}

std::string SequencerSongSummary(TSequencer& seq) {
  TSongFileData song;
  SequencerToSongFileData(seq, song);
  return SongSummary(song);
}
