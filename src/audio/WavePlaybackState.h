#pragma once
// Playback and recording of a wave file object, kept beside the object: the
// play windows with their reader thread, the render buffer, and the take
// writer. The audio thread renders from windows the reader thread made and
// copies recorded blocks into the take's ring; it never reads, writes, opens
// or allocates.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/PeakFile.h"
#include "audio/WavePlayBuffer.h"
#include "audio/WaveTakeWriter.h"

class TWaveFileObject;
struct TSynthTapBlock;
class TWavePlaybackState;
struct TSPInputBlock;

enum TWavePlayMode : int32_t { pmNormal = 0, pmLoopOnce = 1, pmLooped = 2, pmPingPong = 3, pmLoopReverse = 4 };

// The GUI message that the playback reached its end.
constexpr int32_t kWavePlaybackEnded = 12222;
constexpr uint32_t kEditorWindowLength = 4096;

// Reads bytes of the object's sample data from offset on, inside its file-access
// bracket, keeping the stream's position; answers the bytes read (0 without a file).
size_t ReadWaveDataAt(TWaveFileObject& wave, uint64_t offset, void* buffer, size_t bytes);

// The speed slider of the wave editor (1 at its middle); read by every render.
std::atomic<double>& WaveMasterSpeed();
// The engine's output rate as the open files' player last saw it (0 before its first block).
std::atomic<double>& WaveOutputRate();

// One step of the play position by the mode's rules at the limits. Answers
// true when the playback reached its end (modes 0 and 1).
bool AdvancePlayPosition(double& position, double& direction, double step, int32_t mode, double selStart,
                         double selEnd, double length);
// Source frames per output frame.
double PlayStepFor(double masterSpeed, double speed, double fileRate, double outputRate, bool rewind,
                   bool fastForward, double direction);

// The object's frames as the reader thread reads them (inside its file-access bracket).
class TWaveObjectSource final : public IStereoSource {
 public:
  explicit TWaveObjectSource(TWaveFileObject& wave) : Wave_(wave) {}
  uint64_t SourceFrames() const override;
  uint32_t SourceRate() const override;
  void ReadStereo(float* destination, uint32_t count, uint64_t start) override;

 private:
  TWaveFileObject& Wave_;
};

// The program's record dialogs behind every state's own hooks (unset in
// tests that do not install them).
struct TWaveRecordHooks {
  std::function<bool(TWavePlaybackState&, TWaveFileObject&)> AskRecordOptions;
  std::function<bool(bool& normalise)> AskStopRecord;
};
TWaveRecordHooks& WaveRecordHooks();

class TWavePlaybackState {
 public:
  explicit TWavePlaybackState(TWaveFileObject& wave);
  ~TWavePlaybackState();

  // ---- transport (GUI thread) ----
  void SetPlaying(bool on);
  void SetRecording(bool on);
  void TogglePause();
  bool IsIdle() const;
  uint32_t EditPosition() const;
  bool ExecuteCommandName(const std::string& name);
  void StartPlayback();
  void StartRecording();
  // The handler of kWavePlaybackEnded.
  void PlaybackEnded();

  // ---- audio thread ----
  // Renders the object's playback into its own buffer and adds it to block
  // (interleaved stereo, outputRate frames per second).
  void MixPlayback(float* block, int32_t valueCount, double outputRate);
  void RecorderData(const TSPInputBlock& block);
  // A block of a rack output chosen as the record source.
  void RecorderTapData(const TSynthTapBlock& block);

  // Recording options: the record dialog's codes and the mono-source pick.
  int16_t ChannelsOption = 0, SampleTypeOption = 0;
  uint8_t MonoSource = 0;
  bool EditPosAtSelection = false;  // the editor's "EDITPOS" setting
  // Shown when a recording starts; false cancels it. By default the
  // program's hook (WaveRecordHooks), else recording starts at once.
  std::function<bool()> AskRecordOptions = [this] {
    auto& h = WaveRecordHooks();
    return h.AskRecordOptions ? h.AskRecordOptions(*this, Wave_) : true;
  };
  // Shown when a recording stops into a file with content: false discards the
  // take; normalise is the dialog's check box.
  std::function<bool(bool& normalise)> AskStopRecord = [](bool& n) {
    auto& h = WaveRecordHooks();
    if (h.AskStopRecord) return h.AskStopRecord(n);
    n = false;
    return true;
  };
  // The effect the playback runs through (null: none); audio thread.
  std::function<void(float* stereo, int32_t frames)> Effect;
  // Called on the GUI thread when the take writer failed.
  std::function<void(const std::string&)> OnTakeFailure;

  TStereoWindowCache& Cache() { return Cache_; }
  // The drawing's three peak levels (GUI thread).
  TPeakData Peaks;
  TWaveTakeWriter* Take() { return Take_.get(); }
  double OutputRate = 44100;

  // Free internal steps, public for the object's member bodies.
  void StopPlayback();
  void StopRecording();
  bool InsertRecording(const std::string& take, bool normalise, bool replace);

 private:
  // Keeps the window the play mode jumps to next read ahead (audio or GUI thread).
  void KeepJumpTargetReady();

  TWaveFileObject& Wave_;
  TWaveObjectSource Source_;
  TStereoWindowCache Cache_;
  std::vector<float> Render_;
  std::unique_ptr<TWaveTakeWriter> Take_;
};

// The state of an object: made on first use (GUI thread), found without
// allocating or locking on the audio thread (null when there is none).
TWavePlaybackState& PlaybackStateOf(TWaveFileObject& wave);
TWavePlaybackState* FindPlaybackState(const TWaveFileObject* wave);
// Brings the object's peaks up to date (its OnUpdatePeaks hook): from the
// peak file while that describes the file on disk, else by a scan; the peak
// file is written only while the object has no unsaved change.
TPeakUpdate UpdateWavePeaks(TWaveFileObject& wave);
void InstallWavePeaks(TWaveFileObject& wave);

// Frees the state; the object's destruction calls it.
void ReleasePlaybackState(const TWaveFileObject* wave);
