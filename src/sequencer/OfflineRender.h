#pragma once
// The render loop an audio export and a track freeze share: the rack in
// offline mode at a chosen rate, the song moved slice by slice under the
// audio lock by exactly the time each slice covers (frames x 1000 / rate ms,
// as the live clock does, so long renders stay in step with playback), and
// the song's state put back afterwards.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TSequencer;

// Threads: GUI thread only. The engine client stays suspended while one lives,
// so the driver never runs the rack meanwhile.
class TOfflineRender {
 public:
  // Remembers the play position, loop on and the global transpose, switches
  // the loop off and puts the sequencer's rack into offline mode at rate (Hz),
  // its cards rendering on threads threads (0: every core).
  TOfflineRender(TSequencer& seq, int32_t rate, int32_t threads = 0);
  // Puts back loop, position, transpose and the rack's rate; resumes the engine.
  ~TOfflineRender();
  TOfflineRender(const TOfflineRender&) = delete;
  TOfflineRender& operator=(const TOfflineRender&) = delete;

  int32_t Rate() const { return Rate_; }
  // Frames per slice: rate div 1000.
  int32_t SliceFrames() const { return Frames_; }
  // Interleaved stereo float values per slice.
  size_t SliceValues() const { return Slice_.size(); }
  // Milliseconds of song one slice covers.
  double SliceMs() const { return SliceMs_; }

  // Renders the cards' left-over sound away: until the silent slices
  // outnumber the audible ones by more than 3000, or 30000 slices. progress
  // is called every 1000 slices with the count; answering false ends it.
  // Answers the slices rendered.
  int32_t Flush(const std::function<bool(int32_t)>& progress = {});
  // Locates the song at tick (ticks) and prepares the transport. Ends any
  // SetInputFreeUntil.
  void Locate(int32_t tick);
  // The caller promises to send the song nothing of its own (a locate, notes
  // off, a change of the song) until the position has passed ticks, only
  // Step in between: the rack's cards may then render ahead up to the
  // tracks' next events (or a tempo change, or ticks). Without it, and after
  // ReleaseNotes or Locate, they render slice by slice.
  void SetInputFreeUntil(double ticks) { InputFreeUntil_ = ticks; }
  // Advances the song by SliceMs() under the audio lock, then renders a slice.
  const float* Step();
  // Renders a slice with the song standing (tails).
  const float* Hold();
  // Lets the song's last sounds ring out as they would when playback ran on:
  // every key of each synth track gets its note-off and MIDI tracks an
  // all-notes-off, so voices go into their release and effects keep their
  // tails; nothing is reset. Audio has no release: audio tracks and clips
  // stop here.
  void ReleaseNotes();
  // Slices in 100 ms, the quiet run that ends a tail.
  int32_t QuietSlices() const;
  const float* Slice() const { return Slice_.data(); }
  // The song position in ticks with its fraction.
  double PositionTicks() const;

  // Whether any of n values exceeds threshold in magnitude.
  static bool Audible(const float* values, size_t n, float threshold);
  // Below this (-90 dBFS) a slice counts as quiet for the end of a tail.
  static constexpr float kQuietLevel = 3.1622777e-5f;

 private:
  // quiet: the slices from this one that bring the rack no input.
  void Render(int32_t quiet = 0);
  // After a step: the slices from the next one on that no track event,
  // tempo change or the caller's input can reach.
  int32_t QuietSlicesAhead() const;
  TSequencer& Seq_;
  double InputFreeUntil_ = -1e300;
  int32_t Rate_, Frames_;
  double SliceMs_;
  std::vector<float> Slice_;
  // Put back by the destructor.
  double SavedTicks_ = 0;
  uint8_t SavedLoopOn_ = 0;
  int16_t SavedTranspose_ = 0;
};
