/*
 * Readies a song for an audio take, and changes nothing when no armed audio track is found. The
 * folder is settled first, then the source list is rebuilt, and after that the tracks are matched
 * to it, since a track's choice is a position in that list. Track fields are written under the
 * audio lock; the request for audio input waits until the lock is released.
 */
#include "sequencer/AudioRecordPreparation.h"

#include <filesystem>
#include <vector>

#include "arrangement/TrackMaster.h"
#include "base/TextTrim.h"
#include "engine/AudioLock.h"
#include "engine/RecordSources.h"
#include "sequencer/Sequencer.h"
#include "song/RecordSettings.h"
#include "song/SequencerTrack.h"
#include "song/TrackAudioInput.h"
#include "song/TrackList.h"

namespace {
// The error_code overload keeps a path that can't be examined from throwing; it simply counts as
// no folder.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}
}  // namespace

std::string SongRecordFolder(const TSequencer& seq) {
  const std::string own = seq.TrackMaster ? TrimText(seq.TrackMaster->RecordFolder) : std::string();
  if (IsFolder(own)) return own;
  if (!seq.Untitled) {
    std::string folder = std::filesystem::path(seq.FileName).parent_path().string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (IsFolder(folder)) return folder;
  }
  return AudioRecordFolder();
}

bool PrepareAudioRecording(TSequencer& seq) {
  std::vector<TSequencerTrack*> tracks;
  bool audio = false;
  for (int i = 0; i < seq.Tracks->Count(); ++i)
    if (TSequencerTrack* t = seq.Tracks->GetTrack(i)) {
      tracks.push_back(t);
      audio = audio || (t->Record && t->IsAudioChannelTrack());
    }
  if (!audio) return true;
  SetAudioRecordFolder(SongRecordFolder(seq));
  RebuildRecordSources();
  ClampRecordSource(RecordSettings(), RecordSources().size());
  if (seq.TrackMaster) {
    // The folder the recording uses is kept with the song.
    seq.TrackMaster->RecordFolder = AudioRecordFolder();
    seq.TrackMaster->RecordFolder = SongRecordFolder(seq);
  }
  // Index 0 means the track has no choice of its own, so UpdateRecordSources gives it the default.
  // The reset reaches unarmed tracks too, and has to come before that call to count for this take.
  if (RecordSettings().ResetSource) {
    TAudioLockGuard lock;
    for (TSequencerTrack* t : tracks) t->InputSourceIndex = 0;
  }
  UpdateRecordSources(seq);
  return true;
}

void UpdateRecordSources(TSequencer& seq) {
  const TXRecordSources& sources = RecordSources();
  const TRecordSettings& settings = RecordSettings();
  // The default source is the one the record settings chose.
  const TXRecordSource* fallback = nullptr;
  // Source numbers are 1-based: with three sources, 3 picks sources[2], while 0 or 4 leaves no
  // default.
  if (settings.SourceIndex >= 1 && static_cast<size_t>(settings.SourceIndex) <= sources.size())
    fallback = &sources[static_cast<size_t>(settings.SourceIndex - 1)];
  bool inputNeeded = false;
  {
    TAudioLockGuard lock;
    for (int i = 0; i < seq.Tracks->Count(); ++i) {
      TSequencerTrack* t = seq.Tracks->GetTrack(i);
      if (!t) continue;
      if (!t->Record || !t->IsAudioChannelTrack()) {
        t->InputSource = TTrackInputSource{};
        continue;
      }
      const int32_t n = t->InputSourceIndex;
      const TXRecordSource* s =
          n >= 1 && static_cast<size_t>(n) <= sources.size() ? &sources[static_cast<size_t>(n - 1)] : fallback;
      // No source in the list to name: the track keeps the one it has.
      if (s) t->InputSource = TTrackInputSource{s->Index, s->Name, s->Kind};
      // Looks at what the track ends up with, so a source it kept from before counts as well.
      inputNeeded = inputNeeded || t->InputSource.Kind == kRecordSourceAudioIn;
    }
  }
  // Outside the lock: the main window switches its audio input on.
  if (inputNeeded) seq.NotifyAudioInputNeeded();
}
