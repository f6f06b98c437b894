/*
 * Drives the song and its rack through slices of about a millisecond, for as long as the object
 * lives. Locate places the song, Step advances it and renders, and Hold renders without advancing.
 * All of them fill the one slice buffer, so a returned pointer shows only the latest slice. Step
 * also tells the rack how many coming slices are free of input, which holds only while the caller
 * keeps the promise made with SetInputFreeUntil.
 */
#include "sequencer/OfflineRender.h"

#include <algorithm>
#include <cmath>

#include "arrangement/FrozenTrack.h"
#include "arrangement/TrackMaster.h"
#include "base/MidiStatus.h"
#include "base/WorkerPool.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "song/RackLinks.h"
#include "song/SequencerTrack.h"
#include "song/TempoList.h"
#include "song/TrackList.h"
#include "song/TrackOutput.h"

TOfflineRender::TOfflineRender(TSequencer& seq, int32_t rate, int32_t threads) : Seq_(seq) {
  // Keeps Frames_ at 1 or more, since later divisions rely on it.
  if (rate < 1000) rate = 44100;
  Rate_ = rate;
  Frames_ = rate / 1000;
  // The whole frame count makes a slice slightly shorter than 1 ms at some rates: 44100 gives 44
  // frames, or 0.9977 ms.
  SliceMs_ = Frames_ * 1000.0 / rate;
  Slice_.assign(2 * static_cast<size_t>(Frames_), 0.0f);
  SavedTicks_ = Seq_.PlayPosition->Ticks;
  SavedLoopOn_ = Seq_.LoopOn;
  SavedTranspose_ = Seq_.GlobalTranspose;
  Seq_.SetLoopOn(false);
  SetOfflineRenderThreads(threads);
  if (Seq_.Synth) Seq_.Synth->BeginOfflineRender(rate);
}

TOfflineRender::~TOfflineRender() {
  Seq_.SetLoopOn(SavedLoopOn_ != 0);
  Seq_.SetPosition(false, SavedTicks_);
  if (Seq_.GlobalTranspose != SavedTranspose_) Seq_.SetGlobalTranspose(SavedTranspose_);
  if (Seq_.Synth) Seq_.Synth->EndOfflineRender();
}

bool TOfflineRender::Audible(const float* values, size_t n, float threshold) {
  for (size_t i = 0; i < n; ++i)
    if (std::fabs(values[i]) > threshold) return true;
  return false;
}

void TOfflineRender::Render(int32_t quiet) {
  // Frozen tracks stream from their files: their read-ahead keeps up with a
  // render faster than real time only when waited for.
  if (Seq_.FrozenTracks) Seq_.FrozenTracks->WaitReady();
  if (Seq_.Synth) {
    Seq_.Synth->SetOfflineQuietSlices(quiet);
    Seq_.Synth->RenderOfflineSlice(Slice_.data(), static_cast<int32_t>(Slice_.size()));
  } else {
    // Without a rack the slice must be cleared, or callers would read old values.
    std::fill(Slice_.begin(), Slice_.end(), 0.0f);
  }
}

int32_t TOfflineRender::QuietSlicesAhead() const {
  // Without a caller's promise InputFreeUntil_ is -1e300, which ends here with no slices ahead.
  if (InputFreeUntil_ <= Seq_.PlayTicks()) return 0;
  constexpr double kFar = 1e299;
  // Slices until a position passes due (ticks), counted at its present tempo
  // up to its next tempo change; two slices short, against rounding.
  auto slicesTo = [&](const TSequencerPosition& pos, double due) -> double {
    if (due <= -kFar) return 0.0;  // not known yet
    if (Seq_.TempoList && pos.TempoIndex + 1 < Seq_.TempoList->Count())
      if (const TEventRecord* e = Seq_.TempoList->GetEvent(pos.TempoIndex + 1))
        due = std::min(due, static_cast<double>(e->Time));
    if (due >= kFar) return kFar;
    if (!(pos.MsPerTick > 0.0)) return 0.0;
    const double ticks = due - (pos.Ticks + pos.TickFraction);
    // With 100 ticks to go at 0.5 ms per tick and 1 ms slices, this gives 50 - 1 = 49. An event
    // already due gives a negative count, which the final clamp turns into 0.
    return std::floor(ticks * pos.MsPerTick / SliceMs_) - 1.0;
  };
  double slices = slicesTo(*Seq_.PlayPosition, InputFreeUntil_);
  // The nearest event of the tracks decides, so the search stops once at most one slice is left.
  // MIDI tracks are measured from SecondPosition, synth tracks from PlayPosition.
  for (int i = 0; Seq_.Tracks && i < Seq_.Tracks->Count() && slices > 1.0; ++i) {
    const TSequencerTrack* t = Seq_.Tracks->GetTrack(i);
    if (!t) continue;
    if (t->TrackType == ttMidi)
      slices = std::min(slices, slicesTo(*Seq_.SecondPosition, t->NextDue));
    else if (t->TrackType == ttSynth && !t->OfflineTrack)
      slices = std::min(slices, slicesTo(*Seq_.PlayPosition, t->NextDue));
  }
  // Clamped before the cast, because a far due time would not fit an int32_t.
  return static_cast<int32_t>(std::clamp(slices, 0.0, 1e6));
}

int32_t TOfflineRender::Flush(const std::function<bool(int32_t)>& progress) {
  int32_t counter = 0, slices = 0;
  // The counter falls by one per silent slice and rises by one per audible one, so full silence
  // ends after 3001 slices. The second limit ends a sound that never dies away.
  while (counter >= -3000 && slices < 30000) {
    Render();
    counter += Audible(Slice_.data(), Slice_.size(), 0.001f) ? 1 : -1;
    ++slices;
    if (progress && slices % 1000 == 0 && !progress(slices)) break;
  }
  return slices;
}

void TOfflineRender::Locate(int32_t tick) {
  // Drops the earlier promise, which was made for the old position.
  InputFreeUntil_ = -1e300;
  Seq_.SetPosition(false, tick);
  Seq_.PositionChanged();
  Seq_.PrepareTransport();
}

const float* TOfflineRender::Step() {
  {
    TAudioLockGuard lock;
    // The song moves first, so the due times read by QuietSlicesAhead are those left after this
    // step. The lock covers only the move, not the rendering.
    Seq_.OfflineTick(SliceMs_);
  }
  Render(QuietSlicesAhead());
  return Slice_.data();
}

const float* TOfflineRender::Hold() {
  Render();
  return Slice_.data();
}

double TOfflineRender::PositionTicks() const { return Seq_.PlayTicks(); }

void TOfflineRender::ReleaseNotes() {
  // The note-offs below are input to the rack, so no slices may count as free of it any more.
  InputFreeUntil_ = -1e300;
  for (int i = 0; Seq_.Tracks && i < Seq_.Tracks->Count(); ++i) {
    TSequencerTrack* t = Seq_.Tracks->GetTrack(i);
    if (!t) continue;
    if (t->TrackType == ttMidi) {
      SendTrackController(*t, 0, midi::kCcAllNotesOff);
    } else if (t->IsAudioTrack()) {
      t->AllNotesOff();
    } else if (t->TrackType == ttSynth && t->OutputCard) {
      // The keys a note may have been transposed to; a key that is not held ignores it.
      for (int key = 0; key <= 127; ++key) t->NoteOff(key);
    }
  }
  if (Seq_.TrackMaster) {
    TAudioLockGuard lock;
    Seq_.TrackMaster->StopClipAudio();
  }
}

// Rounds up so the run is never shorter than 100 ms: at 44100, (4410 + 43) / 44 = 101 slices, or
// 4444 frames.
int32_t TOfflineRender::QuietSlices() const { return (Rate_ / 10 + Frames_ - 1) / Frames_; }
