#pragma once
// Audio export: the song, or a range of it, rendered offline through the
// project's rack, trimmed and mixed down as asked, and encoded by the chosen
// writer into the target on a second thread while the render goes on; to
// normalise, the render first goes to a temporary float file. The
// target is written as a temporary file in its folder and renamed over the old
// one, so a failed export never destroys an existing file, and Stop keeps a
// complete file of what was written. In sample mode the song is rendered once
// per key, transposed, one file each.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/ExportFormat.h"
#include "base/UiServices.h"

class TSequencer;
class TStream;

struct TExportSettings {
  std::string FileName;
  std::shared_ptr<TAudioFormat> Format;
  int32_t StartTick = 0, EndTick = 0;  // ticks
  bool SkipSilence = false;
  bool PrePlay = false;
  bool Normalise = false;
  float PrePlayFraction = 0.0f;
  // After the end tick the last notes get their note-offs and the render goes
  // on while they ring out: at least Tail slices (ms), then until the output
  // has stayed below -90 dBFS for 100 ms, but no longer than TailLimit ms
  // past the end tick (or Tail, when that is longer).
  int32_t Tail = 0;
  int32_t TailLimit = 30000;
  // A render longer than this (ms: the range and Tail, every pass of sample
  // mode together) is refused before anything is written; 0: no limit.
  int64_t MaxLengthMs = 24LL * 3600 * 1000;
  bool Import = false, Edit = false;
  bool UseAllData = false;
  bool SampleMode = false;
  int32_t SamplerBank = 0;  // 1-based; 0 none
  int32_t Transpose = 0;    // semitones, sample mode
  int32_t Spacing = 12;     // semitones between rendered keys; kept within 1..24
  int32_t KeyMin = 0, KeyMax = 0;
  bool DeleteAfterImport = false;
  // Vorbis comments ("TITLE=..."), as the tags dialog gives them.
  std::vector<std::string> Comments;
  // Folder of the temporary float file; empty: the system's temporary folder.
  std::string TempFolder;
  // Threads the render may use (0: every core): handed to the rack through
  // OfflineRenderThreads as the render begins. Any count must give the same
  // file to the bit.
  int32_t Threads = 0;
  // Progress of each stage ("flush", "render", "normalise", "encode") in per
  // cent, with the seconds of audio done; answering false is "Stop". Unset:
  // the progress window of the UI services.
  std::function<bool(const std::string& stage, int percent, double audioSeconds)> Progress;
};

// One rendered key of sample mode: its file and the key range of its zone.
struct TSampleModePass {
  int32_t Key = 0;
  std::string FileName;
  int32_t LowKey = 0, HighKey = 127;
};
// The passes of a sample-mode export of target (spacing kept within 1..24).
std::vector<TSampleModePass> SampleModePasses(const std::string& target, int32_t keyMin, int32_t keyMax,
                                              int32_t spacing);

// Sample mode with a bank: each rendered file is handed over (file, zone).
// Unset, the sequencer's sampler engine takes it (AddExportedSample, the bank
// numbered SamplerBank - 1). first: the first pass of the export.
using TSampleModeSink = std::function<void(int32_t bank, const TSampleModePass& pass, bool first)>;
void SetSampleModeSink(TSampleModeSink sink);

// The length (ms) a render of settings takes at least: the range through the
// song's tempo map and Tail, times the passes of sample mode.
double ExportRenderLengthMs(TSequencer& seq, const TExportSettings& settings);
// "3 h 20 min", "4 min 5 s", "1.5 s": a render length for messages.
std::string RenderLengthText(double ms);

// Renders and writes as above. True when every file was written (Stop counts
// as written); false with the reason shown once through the UI services.
// GUI thread; refuses while the song plays.
bool ExportSequencerAudio(TSequencer& seq, const TExportSettings& settings);

// The export dialog: the settings it opens on and hands back, and the song's
// ticks per quarter note and last tick, which its positions are shown by.
struct TExportAudioFields {
  TExportSettings Settings;
  int32_t Tpqn = 120;
  int32_t SongEndTick = 0;
};
// The dialog's answer held to what an export takes (a negative key min becomes
// 0, a key max below it key min, the spacing 1..24, no negative tail, tail
// limit or bank). False with error naming the setting when the pre-play
// fraction is outside 0..1 or the thread count out of range; settings unchanged then.
bool CheckExportSettings(TExportSettings& settings, std::string& error);

// The export's own progress window as the export drives it: made before the
// render with the output format's summary, given what is done after each
// stretch of song (and lets the window's events run then), asked for Stop,
// freed when the export ends. Stop keeps a complete file of what was written.
struct TExportProgressState {
  float Fraction = 0.0f;  // 0..1 of the current stage
  int64_t SongTimeMs = 0;
  int64_t BytesDone = 0;  // bytes in the output so far
  int64_t ElapsedMs = 0;  // real time since the export began
  std::string Stage;
};
class TExportProgressView {
 public:
  virtual ~TExportProgressView() = default;
  virtual void Update(const TExportProgressState& state) = 0;
  virtual bool Stopped() const = 0;
};
using TExportProgressViewMaker = std::function<std::unique_ptr<TExportProgressView>(const std::string& formatText)>;
// The program installs its window; unset (tests, zarvo-batch) the UI
// services' progress window shows the stages. Settings.Progress goes first.
void SetExportProgressView(TExportProgressViewMaker maker);

// Tests: wraps the stream each target is written through (a failing disk).
void SetExportStreamWrapper(std::function<std::unique_ptr<TStream>(TStream&)> wrapper);
// Tests: answers the bytes free at a path in place of the disk (-1 unknown);
// unset, the disk is asked.
void SetExportFreeSpaceProbe(std::function<int64_t(const std::string& path)> probe);
// Below this many free bytes where the export writes, it ends with a message.
constexpr int64_t kExportMinFreeBytes = 64LL << 20;
