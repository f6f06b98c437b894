// The due-event dispatch: during playback, sends what became due on every
// track of the tree. Runs on the clock's thread under the audio lock and
// touches only the playing clips, from each clip's cursor to the first event
// not yet due.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "arrangement/TrackMaster.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/TrackMasterHost.h"
#include "audio/WavePlayBuffer.h"
#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "song/RackLinks.h"
#include "song/SongServices.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackOutput.h"

namespace {
// Positions are compared with the exact position (ticks and fraction): an
// event goes out in the clock step whose span contains it.
constexpr double kDueTolerance = 1e-6;
}  // namespace

void TTrackMaster::PlayDueEvents(double lookAheadTicks) {
  ++DispatchCount;
  TAudioLockGuard lock;
  LookAheadTicks_ = lookAheadTicks;
  NoteOnsSoon = 0;
  SoonestNoteOn = 1e300;
  PlayTrackTree(this, true);
}

namespace {
// The note-ons from `cursor` on at its event's time (a chord's notes on the track), a few at most.
int32_t NoteOnsAt(const TPattern& pattern, int cursor, int n) {
  constexpr int32_t kMostCounted = 16;
  const TEventRecord* first = pattern.GetEvent(cursor);
  int32_t count = 0;
  for (int i = cursor; first && i < n && i < cursor + kMostCounted; ++i) {
    const TEventRecord* e = pattern.GetEvent(i);
    if (!e || e->Time != first->Time) break;
    if (e->EventType == midi::kNoteOn && e->Data2 > 0) ++count;
  }
  return count;
}
}  // namespace

void TTrackMaster::CountNoteOnsSoon(const TSequencerTrack& track) {
  if (LookAheadTicks_ <= 0.0 || track.NextNoteOns <= 0 || track.NextNoteOnAt >= LookAheadTicks_) return;
  NoteOnsSoon += track.NextNoteOns;
  SoonestNoteOn = std::min(SoonestNoteOn, track.NextNoteOnAt);
}

void TTrackMaster::PlayTrackTree(TTrackObject* obj, bool audible) {
  if (!obj) return;
  if (obj->IsFolder()) {
    auto* folder = static_cast<TTrackFolder*>(obj);
    // A folder that is switched off silences everything below it; cursors still move.
    bool folderAudible = audible && (obj == this || folder->Active);
    for (void* p : folder->Children.Raw()) PlayTrackTree(static_cast<TTrackObject*>(p), folderAudible);
  } else if (obj->IsSequencerTrack()) {
    PlayTrack(*static_cast<TSequencerTrack*>(obj), audible);
  }
}

void TTrackMaster::PlayTrack(TSequencerTrack& track, bool audible) {
  TTrackMasterHost& seq = *Owner_;
  bool play = audible && track.IsAudible() && (!AnySoloBelow || track.Solo);
  bool midiPort = track.TrackType == ttMidi;
  if (!midiPort && track.TrackType != ttSynth) return;
  if (!midiPort && track.OfflineTrack) {
    PlayFrozenTrack(track, play);
    return;
  }
  const double p = (midiPort ? seq.MidiPortTicks() : seq.PlayTicks()) - kDueTolerance;
  const double offset = midiPort ? seq.MidiPortTickOffset() : 0.0;
  const double timeAdd = track.TimeAdd + offset;
  if (p <= track.NextDue) {  // nothing of this track can be due yet
    if (play && !midiPort) CountNoteOnsSoon(track);
    return;
  }
  double nextDue = 1e300;
  int32_t noteOns = 0;
  double noteOnAt = 1e300;

  // Clips that have started join the playing clips, located at their start so
  // that a long clock step loses none of their first events. The list's room
  // was made on the GUI thread (RebuildClips), so this does not allocate.
  TTrackClipList& clips = track.ClipList;
  while (track.NextClipIndex < clips.Count()) {
    TTrackClip* c = clips.GetClip(track.NextClipIndex);
    if (!c) {
      ++track.NextClipIndex;
      continue;
    }
    if (static_cast<double>(c->Start) + timeAdd >= p + kDueTolerance) {
      nextDue = static_cast<double>(c->Start) + timeAdd - kDueTolerance;
      break;
    }
    ++track.NextClipIndex;
    if (static_cast<double>(c->EndTime) + timeAdd < p || track.PlayClips.IndexOf(c) >= 0) continue;
    c->Locate(static_cast<int32_t>(c->Start));
    track.PlayClips.Add(c);
  }

  TRawItems active = track.PlayClips.Raw();
  bool anyEnded = false;
  for (void*& slot : active) {
    auto* clip = static_cast<TTrackClip*>(slot);
    if (!clip || !clip->Pattern) continue;
    TPattern& pattern = *clip->Pattern;
    const int n = pattern.Count();
    const double base = static_cast<double>(clip->PatternStart) + timeAdd;
    int cursor = clip->PlayIndex;
    while (cursor < n) {
      const TEventRecord* e = pattern.GetEvent(cursor);
      if (!e) {
        ++cursor;
        continue;
      }
      int64_t songTime = clip->PatternStart + e->Time;
      if (songTime < clip->Start) {  // before the clip's start offset: never sent
        ++cursor;
        continue;
      }
      if (e->Time + base >= p) break;
      // Events past the clip's end belong to the part of the pattern the clip hides.
      if (songTime > clip->EndTime) {
        cursor = n;
        break;
      }
      if (play && clip != track.CurrentRecordClip) {
        if (e->EventType == midi::kNoteOn) {
          if (e->Data1 >= -255 && e->Data1 <= 255) ++clip->NoteCount(e->Data1);
          PlayTrackEvent(track, *e, seq);
        } else if (e->EventType == midi::kNoteOff) {
          if (e->Data1 >= -255 && e->Data1 <= 255 && clip->NoteCount(e->Data1) > 0) {
            --clip->NoteCount(e->Data1);
            PlayTrackEvent(track, *e, seq);
          }
        } else {
          PlayTrackEvent(track, *e, seq);
        }
      }
      ++cursor;
    }
    clip->PlayIndex = cursor;
    if (!midiPort && clip->PlayBuffer) PlayClipAudio(track, *clip, play);
    if (cursor < n) {
      const TEventRecord* next = pattern.GetEvent(cursor);
      nextDue = std::min(nextDue, next ? next->Time + base : -1e300);
      if (next && next->Time + base <= noteOnAt && clip->PatternStart + next->Time <= clip->EndTime) {
        const int32_t ons = NoteOnsAt(pattern, cursor, n);
        if (ons > 0) {
          if (next->Time + base < noteOnAt) noteOns = 0;
          noteOnAt = next->Time + base;
          noteOns += ons;
        }
      }
    }
    if (static_cast<double>(clip->EndTime) + timeAdd < p) {
      // Close the notes still sounding when the clip ends.
      for (int key = -24; key <= 127; ++key) {
        while (clip->NoteCount(key) > 0) {
          DrawEvent.EventType = midi::kNoteOff;
          DrawEvent.Data1 = key;
          DrawEvent.Data2 = 0;
          DrawEvent.AudioId = 0;
          PlayTrackEvent(track, DrawEvent, seq);
          --clip->NoteCount(key);
        }
      }
      clip->StopAudioPlayer();
      slot = nullptr;
      anyEnded = true;
    } else {
      nextDue = std::min(nextDue, static_cast<double>(clip->EndTime) + timeAdd);
    }
  }
  if (anyEnded) {
    // Drop the ended clips in place (no allocation on the clock's thread).
    void** end = std::remove(active.begin(), active.end(), nullptr);
    active.resize(static_cast<size_t>(end - active.begin()));
  }
  track.NextDue = nextDue;
  track.NextNoteOns = noteOns;
  track.NextNoteOnAt = noteOnAt;
  if (play && !midiPort) CountNoteOnsSoon(track);
}

void TTrackMaster::PlayClipAudio(TSequencerTrack& track, TTrackClip& clip, bool play) {
  ZARVO_REALTIME_SCOPE();
  TAudioPlayBuffer& buffer = *clip.PlayBuffer;
  TWavePlayBuffer* player = buffer.Player();
  TSynthCardLink* card = track.OutputCard;
  if (!player || !card || clip.AudioEndTick <= 0) return;
  TTrackMasterHost& seq = *Owner_;
  // The range is in song ticks of the clip; the position is not grooved.
  const double position = seq.PlayTicks() - track.TimeAdd;
  const bool inRange = position >= clip.AudioStartTick && position < clip.AudioEndTick;
  if (!play || !inRange || buffer.Card != card) {
    if (buffer.Card) {
      clip.StopAudioPlayer();
      clip.AudioLocatePending = 1;
    }
    if (!play || !inRange) return;
  }
  if (!clip.AudioLocatePending && buffer.Card) return;
  clip.AudioLocatePending = 0;
  // Frames from the range's start to the position, at the file's own rate.
  const auto* audio = clip.Pattern && clip.Pattern->IsAudioPattern() ? static_cast<TAudioPattern*>(clip.Pattern) : nullptr;
  const int32_t fileRate = audio && audio->AudioFile ? audio->AudioFile->SampleRate : 0;
  if (fileRate <= 0) return;
  const double whole = std::floor(position);
  const double msWhole = seq.TicksToTempoTime(static_cast<int64_t>(whole));
  const double msNext = seq.TicksToTempoTime(static_cast<int64_t>(whole) + 1);
  const double ms = msWhole + (position - whole) * (msNext - msWhole) - seq.TicksToTempoTime(clip.AudioStartTick);
  const double frame = clip.AudioStartSample + std::max(0.0, ms) * fileRate / 1000.0;
  TSynthRackLink* rack = seq.SynthRack();
  player->SetOutputRate(rack ? rack->SampleRate() : fileRate);
  player->MoveTo(frame);
  if (card->StartClipPlayer(player, track.MIDIChannel, track.TrackGain)) buffer.Card = card;
}

namespace {
// Milliseconds of a song position with its fraction, through the tempo map.
double MsAt(TTrackMasterHost& seq, double ticks) {
  const double whole = std::floor(ticks);
  const double a = seq.TicksToTempoTime(static_cast<int64_t>(whole));
  const double b = seq.TicksToTempoTime(static_cast<int64_t>(whole) + 1);
  return a + (ticks - whole) * (b - a);
}
}  // namespace

// A frozen track sounds from its rendered files on the rack's frozen-audio
// card. A clip's file frame 0 is the song time of its start tick + 1 (the
// freeze writes it so), so the player is sought by the exact time since
// then; it is sought again whenever it has drifted from that by more than
// two milliseconds (a locate, a loop, an edited tempo).
void TTrackMaster::PlayFrozenTrack(TSequencerTrack& track, bool play) {
  ZARVO_REALTIME_SCOPE();
  auto& frozen = *static_cast<TOfflineTrack*>(track.OfflineTrack);
  if (frozen.PlayedInDispatch == DispatchCount) return;  // another track of it has played it
  TTrackMasterHost& seq = *Owner_;
  TSynthRackLink* rack = seq.SynthRack();
  TSynthCardLink* card = rack ? rack->FrozenAudioCard() : nullptr;
  const double position = seq.PlayTicks();
  for (auto& c : frozen.Clips) {
    TOfflineClip& clip = *c;
    TWavePlayBuffer* player = clip.Player();
    const bool inRange = position >= clip.StartTick && position < clip.EndTick;
    if (!play || !card || !player || clip.EndTick <= 0 || !inRange || clip.PlayingOn != card) {
      if (clip.PlayingOn) clip.StopPlayer();
      if (!play || !card || !player || clip.EndTick <= 0) continue;
    }
    frozen.PlayedInDispatch = DispatchCount;
    if (!inRange) continue;
    const int32_t fileRate = clip.WaveRate();
    if (fileRate <= 0) continue;
    const double frame = (MsAt(seq, position) - MsAt(seq, clip.StartTick + 1.0)) * fileRate / 1000.0;
    if (frame < 0) continue;
    const double drift = std::fabs(player->Position() - frame) * 1000.0 / fileRate;
    if (clip.PlayingOn && !clip.Changed && drift <= 2.0) continue;
    player->SetOutputRate(rack->SampleRate());
    player->MoveTo(frame);
    clip.Changed = 0;
    if (card->StartClipPlayer(player, 0, clip.Gain)) clip.PlayingOn = card;
  }
}

namespace {
void StopClipAudioBelow(TTrackObject* obj) {
  if (!obj) return;
  if (obj->IsFolder()) {
    for (void* p : static_cast<TTrackFolder*>(obj)->Children.Raw()) StopClipAudioBelow(static_cast<TTrackObject*>(p));
    return;
  }
  if (!obj->IsSequencerTrack()) return;
  if (void* f = static_cast<TSequencerTrack*>(obj)->OfflineTrack)
    for (auto& c : static_cast<TOfflineTrack*>(f)->Clips) c->StopPlayer();
  for (void* p : static_cast<TSequencerTrack*>(obj)->PlayClips.Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    if (c && c->PlayBuffer && c->PlayBuffer->Card) {
      c->StopAudioPlayer();
      c->AudioLocatePending = 1;
    }
  }
}
}  // namespace

void TTrackMaster::StopClipAudio() {
  TAudioLockGuard lock;
  StopClipAudioBelow(this);
}
