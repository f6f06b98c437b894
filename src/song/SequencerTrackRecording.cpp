// The audio side of a track's recording: the take writer, the recorded file
// in the recording folder, its pool entry and its take clip.
#include <filesystem>
#include <string>

#include "audio/Recorders.h"
#include "base/TextTrim.h"
#include "song/SongAudioPool.h"
#include "audio/WaveFile.h"
#include "audio/WaveTakeWriter.h"
#include "base/FileUtils.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "song/Pattern.h"
#include "song/RecordSettings.h"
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

// The error_code overload makes an unreadable path count as no directory instead of throwing; an
// empty path is false too.
bool IsExistingDir(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The context is the track pointer given to AddInputListener, so the listener must be removed
// before the track goes away.
void TapDelivered(void* context, const TSynthTapBlock& block) {
  static_cast<TSequencerTrack*>(context)->TapInputReceived(block.Data, block.ValueCount);
}
}  // namespace

void SetAudioRecordFolder(const std::string& folder) { RecordFolderSetting() = folder; }
const std::string& AudioRecordFolder() { return RecordFolderSetting(); }

void TSequencerTrack::BeginAudioRecording(bool start) {
  if (!start) return;
  // The marks and the recording state below are reset before the Record test, so tracks that are
  // not armed start clean as well.
  for (int i = 0; i < ClipList.Count(); ++i)
    if (TTrackClip* c = ClipList.GetClip(i)) c->Marked = 0;
  {
    // The audio thread reads and changes both values under this lock. -1 means that no block has
    // arrived yet.
    TAudioLockGuard lock;
    RecordStart = -1;
    RecordedMs = 0.0;
  }
  EndTapListening();
  Recorder.reset();
  if (!Record || !IsAudioChannelTrack()) return;
  auto writer = std::make_unique<TWaveTakeWriter>();
  writer->SetTakeFolder(TakeWorkFolder());
  writer->SetOptions(RecordSettings().Channels, 0, RecordSettings().Bits);
  writer->OnFailure = [](const std::string& message) { ShowErrorMessage(message); };
  writer->Start();
  {
    // The writer is set up and started outside the lock and only handed over inside it, so the
    // audio thread is held up for a pointer move and finds either no recorder or a running one.
    TAudioLockGuard lock;
    Recorder = std::move(writer);
  }
  if (InputSource.Kind != kRecordSourceSynthOut) return;
  // A synth output: the rack hands its blocks to this track while the take runs.
  TSongContext* song = CurrentSongContext();
  TSynthRackLink* rack = song ? song->SynthRack() : nullptr;
  // The rate and the latency flag are set before the listener is added, because TapInputReceived
  // reads them from its first block on. Without a rack the rate is 0 and each block is dropped.
  TapRate = rack ? rack->SampleRate() : 0;
  TapSkipsLatency = RecordSettings().AdjustLatency;
  InputRegistration = static_cast<int16_t>(InputSource.SourceId & 0xFFFF);
  const TSynthTapHooks& hooks = SynthTapHooks();
  TapId = hooks.AddInputListener ? hooks.AddInputListener(InputSource.SourceId, &TapDelivered, this) : 0;
  if (TapId <= 0) {
    TapId = 0;
    InputRegistration = -1000;
  }
}

void TSequencerTrack::EndTapListening() {
  // Removal passes the same callback and context as the registration. TapId is 0 afterwards, so a
  // second call removes nothing.
  if (TapId > 0) {
    const TSynthTapHooks& hooks = SynthTapHooks();
    if (hooks.RemoveInputListener) hooks.RemoveInputListener(TapId, &TapDelivered, this);
  }
  TapId = 0;
  InputRegistration = -1000;
}

void TSequencerTrack::TapInputReceived(const float* data, int32_t valueCount) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  ZARVO_REALTIME_SCOPE();
  TSongContext* song = CurrentSongContext();
  if (!song || !song->TakesRecordInput() || !data || valueCount <= 0 || TapRate <= 0) return;
  bool write = true;
  const double latency = song->RecordLatency();
  // RecordedMs counts only up to the latency, and the block that reaches it is written whole. With
  // 20 ms at 48000 Hz and 1024 values (512 frames, 10.67 ms) per block, the first block is skipped
  // and the second, ending at 21.33 ms, is written.
  if (TapSkipsLatency && RecordedMs < latency) {
    // The first latency's worth of the output was played before the song got there.
    RecordedMs += (valueCount / 2) * 1000.0 / TapRate;
    write = RecordedMs >= latency;
  }
  if (!Record || InputSource.Kind != kRecordSourceSynthOut || !IsAudioChannelTrack()) return;
  TAudioInputBlock in;
  in.Data = data;
  in.Bytes = static_cast<size_t>(valueCount) * sizeof(float);
  // Format tag 3 is IEEE float: 2 channels of 32 bits make 8 bytes a frame, so 48000 Hz gives
  // 384000 bytes a second.
  in.Format = TWaveFormatEx{3, 2, static_cast<uint32_t>(TapRate), static_cast<uint32_t>(TapRate) * 8, 8, 32, 0};
  in.Input = -1;
  WriteAudioInput(in, write);
}

void TSequencerTrack::WriteAudioInput(const TAudioInputBlock& block, bool write) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  ZARVO_REALTIME_SCOPE();
  if (!Recorder) return;
  // A block held back for latency fixes the start too, since this runs before the write test;
  // later blocks leave it alone.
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
    // Once the recorder is moved out, WriteAudioInput drops further blocks, and the slow file work
    // below runs without holding up the audio thread.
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
  std::string folder = TrimText(AudioRecordFolder());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!IsExistingDir(folder)) folder = DefaultAudioFolder();
  std::string base;
  TSongContext* song = CurrentSongContext();
  TAudioPool* pool = song ? song->AudioPool() : nullptr;
  // With another kind of pool songPool is null: the project name and the entry's flags are
  // skipped, but the file is still added.
  auto* songPool = dynamic_cast<TSongAudioPool*>(pool);
  switch (RecordSettings().PrefixOption) {
    case 0:
      if (songPool && songPool->Host.ProjectFileName) base = ExtractFileTitle(songPool->Host.ProjectFileName());
      break;
    case 1:
      base = TrimText(GetName());
      break;
    default:
      break;
  }
  // An unsaved project, a blank track name or any other option falls back to the set prefix, then
  // to "Take".
  if (base.empty()) base = TrimText(RecordSettings().FilePrefix);
  if (base.empty()) base = "Take";
  std::string name = UniqueFileName(base, folder, ".wav");
  // A failed move leaves the take where it is, under its own name: never lost.
  if (!writer->Finish(name)) name = writer->FileName();
  writer.reset();
  if (RecordSettings().Normalize && IsFile(name)) NormalizeXWaveFile(name);
  // Without a pool the finished file stays in its folder and gets no clip. Past this test song
  // cannot be null, because the pool came from it.
  if (!pool || !IsFile(name)) return;
  const int32_t id = pool->AddFile(name);
  if (id <= 0 || !song->BeginEdit()) return;
  // The track update is nested in the song edit. Both paths close them in reverse order, and the
  // catch rethrows only after that, so a failed clip leaves neither open.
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
