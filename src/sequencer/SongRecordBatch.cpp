#include "sequencer/SongRecordBatch.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "arrangement/TrackMaster.h"
#include "audio/WaveTakeWriter.h"
#include "base/SafeFileWrite.h"
#include "base/SafeFileWriteCheck.h"
#include "base/Streams.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/RecordSettings.h"
#include "song/SequencerTrack.h"
#include "song/TrackAudioInput.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackList.h"

namespace {
namespace fs = std::filesystem;

// The one card of the batch song: an audio channel the armed track records through.
class TInputChannelCard : public TSynthCardLink {
 public:
  void MidiIn(const TSynthCardEventData*) override {}
  void Reset(int) override {}
  int32_t CardId() const override { return 1; }
  std::string DisplayName() const override { return "Audio input"; }
  bool IsAudioChannelCard() const override { return true; }
};

// A rack with that card whose clock hook the batch loop drives block by block.
class TInputRack : public TSynthRackLink {
 public:
  TInputChannelCard Card;
  TClockHook Hook;
  int32_t Rate = 44100;
  TSynthCardLink* CardById(int32_t id) override { return id == 1 ? &Card : nullptr; }
  bool HasCard(const TSynthCardLink* card) override { return card == &Card; }
  void ResetAllCards() override {}
  void SetClockHook(TClockHook hook) override { Hook = hook; }
  void ClearClockHook() override { Hook = {}; }
  void BroadcastHostMessage(int32_t, int32_t, int32_t, int32_t) override {}
  void TriggerClick(bool, double) override {}
  int32_t SampleRate() const override { return Rate; }
};

// The engine as the batch song sees it: the program's engine for MIDI and
// latencies, one audio input, and the clock from the batch loop only.
class TBatchEngine : public TSequencerEngineLink {
 public:
  explicit TBatchEngine(TSequencerEngineLink& inner) : Inner(inner) {}
  TSequencerEngineLink& Inner;
  void SendMidi(int32_t port, uint32_t message) override { Inner.SendMidi(port, message); }
  int32_t OutputLatencyMs() override { return Inner.OutputLatencyMs(); }
  int32_t InputLatencyMs() override { return Inner.InputLatencyMs(); }
  int32_t AudioInputCount() override { return 1; }
  bool AudioEnabled() override { return true; }
};

// Installs the batch engine and the batch song for a scope; the program's come back after.
class TBatchSongScope {
 public:
  TBatchSongScope()
      : Engine(SequencerEngine()), PreviousSequencer_(CurrentSequencer), PreviousSong_(CurrentSongContext()) {
    SetSequencerEngine(&Engine);
  }
  ~TBatchSongScope() {
    SetSequencerEngine(&Engine.Inner);
    CurrentSequencer = PreviousSequencer_;
    SetCurrentSongContext(PreviousSong_);
  }
  TBatchEngine Engine;

 private:
  TSequencer* PreviousSequencer_;
  TSongContext* PreviousSong_;
};

std::string TakeFileOf(TSequencer& seq, TSequencerTrack& track) {
  for (int i = 0; i < track.ClipList.Count(); ++i) {
    TTrackClip* c = track.ClipList.GetClip(i);
    auto* pattern = c ? dynamic_cast<TAudioPattern*>(c->Pattern) : nullptr;
    if (!pattern || !seq.Pool) continue;
    if (TAudioPoolEntry* e = seq.Pool->WaveByID(pattern->AudioFileId)) return e->FileName;
  }
  return "";
}

// The finished take keeps a "RecordTake<n>.wav" name in the takes' temporary
// folder until OUT holds it, so a run killed before then leaves nothing
// beside OUT and the next start recovers the take.
class TTakeNameScope {
 public:
  TTakeNameScope() : Kept_(RecordSettings()) {
    RecordSettings().PrefixOption = 2;
    RecordSettings().FilePrefix = "RecordTake";
    // The batch's input is the song's one input, none of the program's sources.
    RecordSettings().SourceIndex = 0;
    SetAudioRecordFolder(TakeWorkFolder());
  }
  ~TTakeNameScope() {
    SetAudioRecordFolder("");
    RecordSettings() = Kept_;
  }
  TTakeNameScope(const TTakeNameScope&) = delete;
  TTakeNameScope& operator=(const TTakeNameScope&) = delete;

 private:
  TRecordSettings Kept_;
};

// Copies the take into OUT through the safe write; the take goes once OUT holds it.
void WriteTakeTo(const std::string& take, const std::string& out) {
  {
    TFileStream in(take, TFileMode::OpenRead);
    WriteFileSafely(out, [&](TStream& o) {
      std::vector<char> buffer(1 << 20);
      for (;;) {
        const size_t n = in.Read(buffer.data(), buffer.size());
        if (n == 0) break;
        o.WriteBuffer(buffer.data(), n);
      }
      if (in.GetPosition() != in.GetSize()) throw EStreamError("the take \"" + take + "\" could not be read whole");
    });
  }
  std::error_code ec;
  fs::remove(take, ec);
}
}  // namespace

void RecordSongAudio(const std::string& outFile, const TSongRecordBatchOptions& options) {
  if (!(options.Seconds > 0.0) || options.Seconds > 24 * 3600.0)
    throw std::runtime_error("the length must be above 0 and at most a day of seconds");
  if (options.SampleRate < 8000 || options.SampleRate > 192000) throw std::runtime_error("unsupported sample rate");
  fs::path out = fs::absolute(outFile);
  std::error_code ec;
  if (!fs::is_directory(out.parent_path(), ec)) throw std::runtime_error("no such folder: " + out.parent_path().string());
  // A target that cannot be written is refused before the take, not after it.
  CheckFileWritable(outFile);

  TBatchSongScope scope;
  TInputRack rack;
  rack.Rate = options.SampleRate;
  TSequencer seq;
  seq.Synth = &rack;
  seq.InstallClock();
  TSequencerTrack* track = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
  track->SetTrackType(ttSynth);
  track->SetPort(1);
  track->Record = 1;
  track->InputSourceIndex = 0;
  const TTakeNameScope takeName;

  if (!seq.Record() || !seq.Recording) throw std::runtime_error("recording did not start");
  const int32_t frames = options.SampleRate / 100;  // 10-ms blocks
  std::vector<int16_t> block(static_cast<size_t>(frames) * 2);
  TAudioInputBlock in;
  in.Format = {1, 2, static_cast<uint32_t>(options.SampleRate), static_cast<uint32_t>(options.SampleRate) * 4, 4, 16, 0};
  in.Data = block.data();
  in.Bytes = block.size() * sizeof(int16_t);
  const int64_t blocks = std::llround(options.Seconds * 100.0);
  int64_t phase = 0;
  auto next = std::chrono::steady_clock::now();
  for (int64_t b = 0; b < blocks; ++b) {
    for (int32_t i = 0; i < frames; ++i, ++phase) {
      int16_t v = 0;
      if (options.ToneHz > 0.0)
        v = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * options.ToneHz * phase / options.SampleRate)));
      block[2 * static_cast<size_t>(i)] = block[2 * static_cast<size_t>(i) + 1] = v;
    }
    {
      // As the engine delivers a period: the input block, then the render of that period.
      TAudioLockGuard lock;
      seq.AudioInputReceived(in);
      if (rack.Hook) rack.Hook.Routine(rack.Hook.Object, static_cast<uint32_t>(frames), static_cast<uint32_t>(options.SampleRate));
    }
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
  }
  seq.Record();
  seq.Stop();
  const std::string take = TakeFileOf(seq, *track);
  seq.RemoveClock();
  if (take.empty()) throw std::runtime_error("no take was recorded");
  try {
    WriteTakeTo(take, outFile);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(e.what()) + "; the take stays as " + take);
  }
}
