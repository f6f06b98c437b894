#pragma once
// The frozen-track store: rendered audio files of frozen tracks ("OffL"),
// and the unfreeze and clean-up commands of the arrangement.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"

class TOfflineTrack;
class TWaveFileObject;
class TWavePlayBuffer;
class IStereoSource;
class TSynthCardLink;
class TSynthRackLink;
class TSequencerTrackList;

// One entry of a render result.
struct TRenderResultEntry {
  std::string FileName;
  int32_t StartTick = 0;
  int32_t EndTick = 0;
  float Gain = 1.0f;
};

// What a freeze renders: the output format (stereo; tag 3 with 32-bit floats
// or tag 1 with 16-bit PCM) and one entry per rendered file.
struct TRenderResult {
  uint16_t FormatTag = 3;
  uint16_t Channels = 2;
  int32_t SampleRate = 44100;
  uint16_t BitsPerSample = 32;
  // Where the rendered files go (the partial file is written there too and renamed).
  std::string Folder;
  std::vector<TRenderResultEntry> Entries;
};

class TOfflineClip {
 public:
  explicit TOfflineClip(TOfflineTrack* owner);
  ~TOfflineClip();
  TOfflineClip(const TOfflineClip&) = delete;
  TOfflineClip& operator=(const TOfflineClip&) = delete;
  int32_t StartTick = 0;
  int32_t EndTick = 0;
  std::string FileName;
  // The rendered file opened for playback in place; valid when the file could be read.
  std::unique_ptr<TWaveFileObject> Wave;
  float Gain = 1.0f;
  TOfflineTrack* Owner;
  uint8_t Changed = 1;
  // Playback rate factor: the file's rate over the engine's.
  double RateFactor = 1.0;
  // Rendered for this song by this store (AddClip), and shared with no other
  // saved song: only then may the store delete the file. Clips read from a
  // project never own their files.
  bool OwnsFile = false;
  int64_t SaveToStream(TStream& s) const;
  // Throws EStreamError on a short or garbled chunk; 0 on another tag.
  // Opens the named file into Wave.
  int64_t LoadFromStream(TStream& s);
  // (Re)opens FileName into Wave; false when it is no readable wave file.
  bool OpenWave();
  bool WaveValid() const;
  // Frames and sample rate of the opened file (0 without one).
  uint32_t WaveFrames() const;
  int32_t WaveRate() const;
  void SetRate(int32_t fileRate, int32_t engineRate);

  // ---- playback ----
  // GUI thread: opens the file's stream and makes the player once (the
  // read-ahead starts at the file's start); the next dispatch seeks it.
  // False when the wave is not readable.
  bool PreparePlayback();
  // The player, null until prepared.
  TWavePlayBuffer* Player() const { return Player_.get(); }
  // The card the dispatch started the player on (audio lock), null while stopped.
  TSynthCardLink* PlayingOn = nullptr;
  // Takes the player off its card (audio lock held); the next start seeks.
  void StopPlayer();

 private:
  std::unique_ptr<IStereoSource> Source_;
  std::unique_ptr<TWavePlayBuffer> Player_;
};

class TOfflineTrack {
 public:
  int32_t Id = 0;
  float Gain = 1.0f;
  float Pan = 0.5f;
  uint8_t PlayedMark = 0;
  uint8_t Unsaved = 0;
  // The dispatch that last played this track (several tracks may share it).
  int32_t PlayedInDispatch = 0;
  std::vector<std::unique_ptr<TOfflineClip>> Clips;

  TOfflineClip* AddClip(const TRenderResultEntry& entry);
  int64_t SaveToStream(TStream& s);
  int64_t LoadFromStream(TStream& s);
  // Drops clips whose file is gone or is no readable wave (such a file the
  // clip owns below offlineFolder is deleted).
  void PurgeMissing(const std::string& offlineFolder = {});
  // Drops every clip; deletes the files the clips own that lie below offlineFolder.
  void DeleteFiles(const std::string& offlineFolder);
  void Clear() { Clips.clear(); }
};

class TOfflineTracks {
 public:
  std::vector<std::unique_ptr<TOfflineTrack>> Tracks;
  // The folder the freeze renders into. A file is deleted only when its real
  // path lies below this folder's real path; empty: no file is deleted.
  std::string OfflineFolder;

  int Count() const { return static_cast<int>(Tracks.size()); }
  TOfflineTrack* Get(int i) const { return Tracks[static_cast<size_t>(i)].get(); }
  TOfflineTrack* AddTrack();
  TOfflineTrack* FindById(int32_t id) const;
  int32_t NewTrackId() const;
  // Removes the track and deletes the files it owns.
  void DeleteTrack(int32_t id);
  void DeleteAllFiles();
  void Purge();
  void MarkAllUnused();
  // fileRate gives the sample rate of a clip's file.
  void SetRateAll(int32_t engineRate, const std::function<int32_t(const TOfflineClip&)>& fileRate);
  // GUI thread, before playback or an offline render: every clip's player
  // made and marked to be sought.
  void PreparePlayback();
  // Offline renders and tests: waits until every player's read-ahead is done
  // (a render faster than real time would otherwise outrun it).
  void WaitReady();
  // Keeps the files.
  void Clear() { Tracks.clear(); }
  // The song was written to projectFile: once a second project file holds the
  // same clips (Save As), their files are shared and never deleted by the store.
  void NoteSavedTo(const std::string& projectFile);
  int64_t SaveToStream(TStream& s);
  // Appends the stored tracks; a short or garbled chunk adds nothing and throws EStreamError.
  int64_t LoadFromStream(TStream& s);

 private:
  std::string SavedTo_;
};

// A sequencer track's link to its frozen track.
struct TFrozenTrackLink {
  int32_t* OfflineTrackId;
  void** OfflineTrack;
};

// Unfreezes every track sharing the frozen track of the clicked one. Asks
// "No Undo. Continue?" first: the files are deleted only on yes. True when done.
bool UnfreezeClickedTrack(TOfflineTracks& store, const TFrozenTrackLink& clicked, std::vector<TFrozenTrackLink>& tracks);
bool UnfreezeAll(TOfflineTracks& store, std::vector<TFrozenTrackLink>& tracks);
// Deletes (with files) frozen tracks used by no track and, when the song goes
// (songGoes), those never saved with it; a track that played a deleted one is unfrozen.
void RemoveUnusedOfflineTracks(TOfflineTracks& store, const std::vector<TFrozenTrackLink>& tracks,
                               bool songGoes = true);
// The same over every track of the song's list, under the audio lock.
void RemoveUnusedOfflineTracks(TOfflineTracks& store, TSequencerTrackList& tracks);

// Frozen tracks play on an audio-channel card. The rack installs this: it adds
// one into the master when the rack has none, and answers whether it has one now.
using TMakeFrozenAudioCard = bool (*)(TSynthRackLink& rack);
TMakeFrozenAudioCard& MakeFrozenAudioCardHook();
