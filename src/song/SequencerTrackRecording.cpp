// The audio side of a track's recording: the take writer, the recorded file
// in the recording folder, its pool entry and its take clip.
#include <filesystem>
#include <string>

#include "audio/SongAudioPool.h"
#include "audio/WaveTakeWriter.h"
#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/TrackAudioInput.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"

namespace {
std::string& RecordFolderSetting() {
  static std::string folder;
  return folder;
}

std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
  return text.substr(a, b - a);
}

bool IsExistingDir(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

void SetAudioRecordFolder(const std::string& folder) { RecordFolderSetting() = folder; }
const std::string& AudioRecordFolder() { return RecordFolderSetting(); }

void TSequencerTrack::BeginAudioRecording(bool start) {
  if (!start) return;
  for (int i = 0; i < ClipList.Count(); ++i)
    if (TTrackClip* c = ClipList.GetClip(i)) c->Marked = 0;
  {
    TAudioLockGuard lock;
    RecordStart = -1;
    RecordedMs = 0.0;
  }
  Recorder.reset();
  InputRegistration = -1000;
  if (!Record || !IsAudioChannelTrack()) return;
  auto writer = std::make_unique<TWaveTakeWriter>();
  writer->SetTakeFolder(TakeWorkFolder());
  writer->SetOptions(static_cast<int16_t>(ReadGlobalInt("SEQRECORD", "CHANNELS", 0)), 0,
                     static_cast<int16_t>(ReadGlobalInt("SEQRECORD", "BITS", 0)));
  writer->OnFailure = [](const std::string& message) { ShowErrorMessage(message); };
  writer->Start();
  TAudioLockGuard lock;
  Recorder = std::move(writer);
}

void TSequencerTrack::WriteAudioInput(const TAudioInputBlock& block, bool write) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  ZARVO_REALTIME_SCOPE();
  if (!Recorder) return;
  if (RecordStart < 0) {
    TSongContext* song = CurrentSongContext();
    RecordStart = song ? song->SongPosition() : 0;
  }
  if (write && block.Data && block.Bytes > 0) Recorder->Push(block.Data, block.Bytes, block.Format);
}

void TSequencerTrack::FinishAudioTake() {
  std::unique_ptr<TWaveTakeWriter> writer;
  int64_t start;
  {
    TAudioLockGuard lock;
    writer = std::move(Recorder);
    start = RecordStart;
  }
  writer->Stop();
  if (!writer->HasFile() || writer->BytesWritten() == 0) {
    writer->Discard();
    return;
  }
  // The folder: the recording folder when it exists, else the default audio folder.
  std::string folder = Trimmed(AudioRecordFolder());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!IsExistingDir(folder)) folder = DefaultAudioFolder();
  std::string base;
  TSongContext* song = CurrentSongContext();
  TAudioPool* pool = song ? song->AudioPool() : nullptr;
  auto* songPool = dynamic_cast<TSongAudioPool*>(pool);
  switch (ReadGlobalInt("SEQRECORD", "PREFIXOPTION", 0)) {
    case 0:
      if (songPool && songPool->Host.ProjectFileName) base = ExtractFileTitle(songPool->Host.ProjectFileName());
      break;
    case 1:
      base = Trimmed(GetName());
      break;
    default:
      break;
  }
  if (base.empty()) base = Trimmed(ReadGlobalString("SEQRECORD", "FILENAMEPREFIX", "Take"));
  if (base.empty()) base = "Take";
  std::string name = UniqueFileName(base, folder, ".wav");
  // A failed move leaves the take where it is, under its own name: never lost.
  if (!writer->Finish(name)) name = writer->FileName();
  writer.reset();
  if (!pool || !IsFile(name)) return;
  const int32_t id = pool->AddFile(name);
  if (id <= 0 || !song->BeginEdit()) return;
  BeginUpdate();
  try {
    if (auto* entry = songPool ? dynamic_cast<TSongAudioFile*>(songPool->WaveByID(id)) : nullptr) {
      entry->FromRecording = true;
      entry->SavedWithProject = false;
    }
    TTrackClip* clip = AddTakeClip(start < 0 ? 0 : start, id);
    if (clip && clip->Pattern) clip->Pattern->SetName("Take" + std::to_string(song->NextTakeNumber()));
  } catch (...) {
    EndUpdate();
    song->EndEdit();
    throw;
  }
  EndUpdate();
  song->EndEdit();
}
