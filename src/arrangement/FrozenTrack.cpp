/*
 * Keeps the rendered audio files that play in place of frozen tracks, as a store of tracks that
 * each hold clips, with one wave file per clip. Sequencer tracks refer to a stored track by id and
 * pointer, and -1 with null means not frozen, so links are cleared before the track they point to
 * is destroyed. Saving and loading nest three tagged chunks: the store, its tracks and their
 * clips. Players are built by PreparePlayback and handed over under the audio lock. A file is
 * deleted from disk only if its clip owns it and it lies below the offline folder.
 */
#include "arrangement/FrozenTrack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "audio/WaveFile.h"
#include "audio/WavePlayBuffer.h"
#include "audio/WavePlaybackState.h"
#include "engine/AudioLock.h"
#include "song/RackLinks.h"
#include "base/UiServices.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"

namespace {

// The least bytes a saved clip takes: tag, 16-bit number, two ticks, gain and the length of the
// name, 22 in all. A track without clips takes 14. Both must follow the SaveToStream layouts.
constexpr int64_t kMinClipChunk = 4 + 2 + 4 + 4 + 4 + 4;
constexpr int64_t kMinTrackChunk = 4 + 2 + 4 + 4;
constexpr int32_t kMaxPathBytes = 4096;

bool FileExists(const std::string& name) { return !name.empty() && ::access(name.c_str(), F_OK) == 0; }

// Empty when the path does not exist or can't be resolved. With a null buffer realpath allocates
// the result, which has to be freed here.
std::string RealPath(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return {};
  std::string out = r;
  std::free(r);
  return out;
}

// The file's real path when it is a regular file (not a link) below folder; empty otherwise.
std::string FileBelow(const std::string& file, const std::string& folder) {
  if (file.empty() || folder.empty()) return {};
  std::string root = RealPath(folder);
  size_t slash = file.find_last_of('/');
  // Only the folder part is resolved, not the file itself, so that lstat below can still see a
  // link in the last place. A bare name is looked up in the current folder.
  std::string dir = RealPath(slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash));
  if (root.empty() || dir.empty()) return {};
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {};
  std::string full = (dir == "/" ? "" : dir) + "/" + name;
  // The slash belongs to the comparison: without it a file in "/a/offline2" would pass as being
  // below "/a/offline".
  if (full.compare(0, root.size() + 1, root + "/") != 0) return {};
  struct stat st {};
  if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return full;
}

// Leaves the file alone when the clip does not own it or when FileBelow refuses its path.
void DeleteOwnedFile(const TOfflineClip& c, const std::string& offlineFolder) {
  if (!c.OwnsFile) return;
  std::string full = FileBelow(c.FileName, offlineFolder);
  if (!full.empty()) ::unlink(full.c_str());
}

void WriteSingle(TStream& s, float v) { s.WriteBuffer(&v, 4); }
float ReadSingle(TStream& s) {
  float v;
  s.ReadBuffer(&v, 4);
  return v;
}

}  // namespace

// ---- clip ----

TOfflineClip::TOfflineClip(TOfflineTrack* owner) : Owner(owner) {}
// Detaches a player that is still in use before the members are destroyed, so that PlayingOn is
// not left with a pointer to a freed one.
TOfflineClip::~TOfflineClip() {
  if (PlayingOn) {
    TAudioLockGuard lock;
    StopPlayer();
  }
}

// Expects the caller to hold the audio lock, as the destructor does.
void TOfflineClip::StopPlayer() {
  if (PlayingOn && Player_) PlayingOn->StopClipPlayer(Player_.get());
  PlayingOn = nullptr;
  Changed = 1;
}

bool TOfflineClip::PreparePlayback() {
  if (!WaveValid()) return false;
  // OpenWave leaves the stream closed, so it is opened again here before the first playback.
  if (!Wave->StreamOpen && !Wave->OpenStream(false)) return false;
  if (!Player_) {
    // Frames of one read-ahead window: a little over a second at 48 kHz.
    constexpr uint32_t kWindowFrames = 65536;
    // Source and player are built and primed without the lock, which then covers only the two
    // moves, so the audio thread is not kept waiting by the file work. On later calls the existing
    // player is kept and only Changed is set.
    auto source = std::make_unique<TWaveObjectSource>(*Wave);
    auto player = std::make_unique<TWavePlayBuffer>(*source, kWindowFrames);
    player->FollowsClipQuality = true;
    player->Cache().Prime(0, 1);
    TAudioLockGuard lock;
    Source_ = std::move(source);
    Player_ = std::move(player);
  }
  TAudioLockGuard lock;
  Changed = 1;
  return true;
}

bool TOfflineClip::OpenWave() {
  auto w = std::make_unique<TWaveFileObject>();
  // Played in place from the rendered file: no work copy, no peak file.
  w->PeakFileEnabled = false;
  w->ForceDirect = true;
  struct stat st {};
  // stat follows links, so a link to a regular file is accepted, while a folder or a device is
  // refused before OpenFile.
  const bool regular = !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const bool ok = regular && w->OpenFile(FileName);
  // The file stays shared: a project opened again reads the same files while
  // this store still lives. Playback opens the stream when it starts.
  if (ok) w->CloseStream();
  // Stored even when opening failed, so WaveValid then answers for this file and not for an
  // earlier one.
  Wave = std::move(w);
  return ok;
}

bool TOfflineClip::WaveValid() const { return Wave && Wave->Info.Valid; }
uint32_t TOfflineClip::WaveFrames() const { return WaveValid() ? Wave->FrameCount() : 0; }
int32_t TOfflineClip::WaveRate() const {
  return WaveValid() ? static_cast<int32_t>(Wave->Info.Format.SamplesPerSec) : 0;
}

int64_t TOfflineClip::SaveToStream(TStream& s) const {
  int64_t start = s.GetPosition();
  WriteTag(s, "OffC");
  WriteInt16(s, 1);
  WriteInt32(s, StartTick);
  WriteInt32(s, EndTick);
  WriteSingle(s, Gain);
  WriteAnsiStrToStream(s, FileName);
  return s.GetPosition() - start;
}

// Returns the bytes read, or 0 when the tag does not match, which the track's loader turns into an
// error.
int64_t TOfflineClip::LoadFromStream(TStream& s) {
  int64_t start = s.GetPosition();
  if (!ReadTag(s, "OffC")) return 0;
  ReadInt16(s);
  StartTick = ReadInt32(s);
  EndTick = ReadInt32(s);
  Gain = ReadSingle(s);
  // Reads the length ahead and steps back, so that an overlong name is refused before the string
  // itself is read.
  int64_t at = s.GetPosition();
  if (ReadInt32(s) > kMaxPathBytes) throw EStreamError("frozen clip file name too long");
  s.SetPosition(at);
  ReadAnsiStrFromStream(s, FileName);
  Changed = 1;
  // The result is not checked: a clip whose file is gone still loads, and PurgeMissing can remove
  // it later.
  OpenWave();
  return s.GetPosition() - start;
}

void TOfflineClip::SetRate(int32_t fileRate, int32_t engineRate) {
  // File rate over engine rate: a 44100 Hz file in a 48000 Hz engine gives 0.91875. If either rate
  // is not positive the factor is 1.0.
  RateFactor = engineRate > 0 && fileRate > 0 ? static_cast<double>(fileRate) / engineRate : 1.0;
  Changed = 1;
}

// ---- track ----

TOfflineClip* TOfflineTrack::AddClip(const TRenderResultEntry& entry) {
  auto c = std::make_unique<TOfflineClip>(this);
  c->FileName = entry.FileName;
  c->StartTick = entry.StartTick;
  c->EndTick = entry.EndTick;
  c->Gain = entry.Gain;
  // Marks the render as the store's own file, which is what allows DeleteOwnedFile to remove it.
  c->OwnsFile = true;
  c->OpenWave();
  Clips.push_back(std::move(c));
  return Clips.back().get();
}

int64_t TOfflineTrack::SaveToStream(TStream& s) {
  Unsaved = 0;
  int64_t start = s.GetPosition();
  WriteTag(s, "OffT");
  WriteInt16(s, 1);
  WriteInt32(s, Id);
  WriteInt32(s, static_cast<int32_t>(Clips.size()));
  for (const auto& c : Clips) c->SaveToStream(s);
  // RemoveUnusedOfflineTracks reads this when the song goes: a track that was written and is still
  // linked keeps its files.
  Unsaved = 0;
  return s.GetPosition() - start;
}

int64_t TOfflineTrack::LoadFromStream(TStream& s) {
  int64_t start = s.GetPosition();
  if (!ReadTag(s, "OffT")) return 0;
  ReadInt16(s);
  int32_t id = ReadInt32(s);
  int32_t n = ReadInt32(s);
  CheckCount(s, n, kMinClipChunk, "frozen clip count");
  // Clips are gathered apart first, so an exception half-way leaves Id and Clips as they were. On
  // success they are added to the clips already there.
  std::vector<std::unique_ptr<TOfflineClip>> clips;
  for (int32_t i = 0; i < n; ++i) {
    auto c = std::make_unique<TOfflineClip>(this);
    if (c->LoadFromStream(s) == 0) throw EStreamError("frozen clip chunk missing");
    clips.push_back(std::move(c));
  }
  Id = id;
  for (auto& c : clips) Clips.push_back(std::move(c));
  return s.GetPosition() - start;
}

void TOfflineTrack::PurgeMissing(const std::string& offlineFolder) {
  Clips.erase(std::remove_if(Clips.begin(), Clips.end(),
                             [&](const std::unique_ptr<TOfflineClip>& c) {
                               // A clip stays only if its file exists and was opened as a valid
                               // wave.
                               if (FileExists(c->FileName) && c->WaveValid()) return false;
                               DeleteOwnedFile(*c, offlineFolder);  // an unreadable render of ours
                               return true;
                             }),
              Clips.end());
}

void TOfflineTrack::DeleteFiles(const std::string& offlineFolder) {
  for (const auto& c : Clips) DeleteOwnedFile(*c, offlineFolder);
  Clips.clear();
}

// ---- store ----

int32_t TOfflineTracks::NewTrackId() const {
  std::random_device rd;
  std::mt19937 rng(rd());
  std::uniform_int_distribution<int32_t> d(1, 90000);
  // With fewer than 90000 tracks some id from 1 to 90000 is free, so the retry loop below can end.
  // Ids start at 1 and so never clash with the -1 of an unlinked track.
  if (Tracks.size() >= 90000) throw std::runtime_error("no free frozen track id");
  int32_t id;
  do id = d(rng);
  while (FindById(id));
  return id;
}

TOfflineTrack* TOfflineTracks::AddTrack() {
  auto t = std::make_unique<TOfflineTrack>();
  t->Id = NewTrackId();
  Tracks.push_back(std::move(t));
  return Tracks.back().get();
}

TOfflineTrack* TOfflineTracks::FindById(int32_t id) const {
  for (const auto& t : Tracks)
    if (t->Id == id) return t.get();
  return nullptr;
}

// Does not touch the links of sequencer tracks; the caller clears them first, as
// UnfreezeClickedTrack does. An unknown id is ignored.
void TOfflineTracks::DeleteTrack(int32_t id) {
  auto it = std::find_if(Tracks.begin(), Tracks.end(), [id](const auto& t) { return t->Id == id; });
  if (it == Tracks.end()) return;
  (*it)->DeleteFiles(OfflineFolder);
  Tracks.erase(it);
}

void TOfflineTracks::DeleteAllFiles() {
  for (auto& t : Tracks) t->DeleteFiles(OfflineFolder);
  Tracks.clear();
}

void TOfflineTracks::Purge() {
  for (auto& t : Tracks) t->PurgeMissing(OfflineFolder);
  Tracks.erase(std::remove_if(Tracks.begin(), Tracks.end(), [](const auto& t) { return t->Clips.empty(); }),
               Tracks.end());
}

void TOfflineTracks::PreparePlayback() {
  for (auto& t : Tracks)
    for (auto& c : t->Clips) c->PreparePlayback();
}

// Blocks until the read-ahead caches of the prepared clips are idle. Clips without a player are
// skipped.
void TOfflineTracks::WaitReady() {
  for (auto& t : Tracks)
    for (auto& c : t->Clips)
      if (TWavePlayBuffer* p = c->Player()) p->Cache().WaitIdle();
}

void TOfflineTracks::MarkAllUnused() {
  for (auto& t : Tracks) t->PlayedMark = 0;
}

void TOfflineTracks::SetRateAll(int32_t engineRate, const std::function<int32_t(const TOfflineClip&)>& fileRate) {
  for (auto& t : Tracks)
    for (auto& c : t->Clips) {
      c->Changed = 1;
      // Without a callback the file is taken to have the engine's rate, which gives a factor of
      // 1.0 for a positive rate.
      c->SetRate(fileRate ? fileRate(*c) : engineRate, engineRate);
    }
}

void TOfflineTracks::NoteSavedTo(const std::string& projectFile) {
  // Once the song is saved under a second name, both projects refer to the same files, so the
  // clips give up ownership and a later unfreeze leaves the files on disk. The first save, or
  // another to the same name, changes nothing.
  if (!SavedTo_.empty() && SavedTo_ != projectFile)
    for (auto& t : Tracks)
      for (auto& c : t->Clips) c->OwnsFile = false;
  SavedTo_ = projectFile;
}

int64_t TOfflineTracks::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTag(s, "OffL");
  WriteInt16(s, 1);
  WriteInt32(s, Count());
  for (auto& t : Tracks) t->SaveToStream(s);
  return s.GetPosition() - start;
}

int64_t TOfflineTracks::LoadFromStream(TStream& s) {
  int64_t start = s.GetPosition();
  if (!ReadTag(s, "OffL")) return 0;
  try {
    ReadInt16(s);
    int32_t n = ReadInt32(s);
    CheckCount(s, n, kMinTrackChunk, "frozen track count");
    std::vector<std::unique_ptr<TOfflineTrack>> loaded;
    for (int32_t i = 0; i < n; ++i) {
      auto t = std::make_unique<TOfflineTrack>();
      if (t->LoadFromStream(s) == 0) throw EStreamError("frozen track chunk missing");
      loaded.push_back(std::move(t));
    }
    for (auto& t : loaded) Tracks.push_back(std::move(t));
  } catch (...) {
    // Puts the stream back to where the chunk began before passing the error on. Tracks is still
    // untouched, since it is filled only after the last track has loaded.
    s.SetPosition(start);
    throw;
  }
  return s.GetPosition() - start;
}

// ---- commands ----

bool UnfreezeClickedTrack(TOfflineTracks& store, const TFrozenTrackLink& clicked, std::vector<TFrozenTrackLink>& tracks) {
  if (!clicked.OfflineTrackId) return false;
  if (!ConfirmYesNo("No Undo. Continue?")) return false;
  // Copied because the loop below may overwrite the clicked track's own id with -1 before
  // DeleteTrack needs it.
  const int32_t id = *clicked.OfflineTrackId;
  if (id < 0 || !store.FindById(id)) return false;
  for (TFrozenTrackLink& t : tracks)
    if (*t.OfflineTrackId == id) {
      *t.OfflineTrackId = -1;
      *t.OfflineTrack = nullptr;
    }
  store.DeleteTrack(id);
  return true;
}

bool UnfreezeAll(TOfflineTracks& store, std::vector<TFrozenTrackLink>& tracks) {
  if (!ConfirmYesNo("No Undo. Continue?")) return false;
  // Links go first, since DeleteAllFiles destroys the tracks they point to.
  for (TFrozenTrackLink& t : tracks) {
    *t.OfflineTrackId = -1;
    *t.OfflineTrack = nullptr;
  }
  store.DeleteAllFiles();
  return true;
}

void RemoveUnusedOfflineTracks(TOfflineTracks& store, const std::vector<TFrozenTrackLink>& tracks, bool songGoes) {
  // The index advances only when a track is kept; after an erase the next track has moved into the
  // same place.
  for (size_t i = 0; i < store.Tracks.size();) {
    TOfflineTrack& t = *store.Tracks[i];
    bool used = std::any_of(tracks.begin(), tracks.end(),
                            [&](const TFrozenTrackLink& l) { return l.OfflineTrackId && *l.OfflineTrackId == t.Id; });
    // A track goes when nothing links to it or, if the song itself goes, when it was never saved,
    // even if still linked. In that second case the links are reset first.
    if ((songGoes && t.Unsaved) || !used) {
      for (const TFrozenTrackLink& l : tracks)
        if (l.OfflineTrackId && *l.OfflineTrackId == t.Id) {
          *l.OfflineTrackId = -1;
          if (l.OfflineTrack) *l.OfflineTrack = nullptr;
        }
      t.DeleteFiles(store.OfflineFolder);
      store.Tracks.erase(store.Tracks.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

void RemoveUnusedOfflineTracks(TOfflineTracks& store, TSequencerTrackList& tracks) {
  std::vector<TFrozenTrackLink> links;
  // The links point into the tracks themselves, so resetting one changes the track directly.
  for (int i = 0; i < tracks.Count(); ++i)
    if (TSequencerTrack* t = tracks.GetTrack(i)) links.push_back({&t->OfflineTrackId, &t->OfflineTrack});
  TAudioLockGuard lock;  // the clock reads the links
  RemoveUnusedOfflineTracks(store, links);
}

// Returns a reference so that the hook can be both set and read through it; it is null until set.
TMakeFrozenAudioCard& MakeFrozenAudioCardHook() {
  static TMakeFrozenAudioCard hook = nullptr;
  return hook;
}
