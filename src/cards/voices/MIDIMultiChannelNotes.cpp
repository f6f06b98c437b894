// The multichannel sampler card's notes: note on and off by channel, the voice a
// note takes (free first, else the channel's oldest), the MIDI queue, and the
// note starts of a block run side by side on the render pool.
#include "cards/voices/MIDIMultiChannelSynth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "base/CpuFeatures.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "base/WorkerPool.h"
#include "cards/voices/DSPSynthVoice.h"
#include "cards/voices/MIDIMultiChannelParallel.h"
#include "cards/voices/SplitAdd.h"
#include "dsp/FilterTypeIndex.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerThreadWork.h"
#include "sampler/VoiceArena.h"

namespace {
// The note starts of a block below which they run on the rendering thread.
constexpr int32_t kMinPoolStarts = 4;
// How long the pool's threads, woken as a chord's note-ons come in, wait for
// its starts: a chord's dozens of note-ons are handled in about that time.
constexpr std::chrono::microseconds kRouseForChord{300};
}  // namespace

// ---- notes -------------------------------------------------------------------------------------------------------

void TMIDIMultiChannelSynth::NoteOn(const TSynthCardEventData& e) {
  Asleep = false;
  const int32_t c = e.Channel;
  if (c < 0 || c >= kMultiChannels || Voices.empty()) return;
  TAudioLockGuard lock;
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  const int32_t key = std::clamp<int32_t>(e.Data1 + ch.KeyAdd, 0, 127);
  // One walk gives the channel's voices and the first of them on the key:
  // nothing below changes a voice before both are read.
  int32_t count = 0;
  TSamplerCardVoice* onKey = nullptr;
  ForEachBusyVoiceOf(c, [&](int32_t i) {
    TSamplerCardVoice* v = CardVoice(i);
    if (v->Fading || v->Channel != c) return;
    ++count;
    if (!onKey && v->Key == key) onKey = v;
  });
  const bool legato = (ch.LegatoOn || Raw(c, 68) >= 0.5) && count > 0;
  TSamplerCardVoice* chosen = nullptr;
  // The channel's own walks visit its voices only (in the same order).
  auto walk = [&](bool channelOnly, auto&& f) {
    if (channelOnly)
      ForEachBusyVoiceOf(c, f);
    else
      ForEachBusyVoice(f);
  };
  auto longest = [&](bool channelOnly) -> TSamplerCardVoice* {
    TSamplerCardVoice* best = nullptr;
    walk(channelOnly, [&](int32_t i) {
      TSamplerCardVoice* v = CardVoice(i);
      if (v->Fading || (channelOnly && v->Channel != c)) return;
      if (!best || v->Age > best->Age) best = v;
    });
    return best;
  };
  auto sameKey = [&]() -> TSamplerCardVoice* { return onKey; };
  // A voice that has already sounded fades out rather than cut off; the note takes another.
  auto takeOrFade = [&](TSamplerCardVoice* v) -> TSamplerCardVoice* {
    if (!v) return nullptr;
    if (v->Age > 0) {
      v->FadeOut();
      return nullptr;
    }
    return v;
  };
  // The quietest releasing voice, the channel's or any.
  auto quietest = [&](bool channelOnly) -> TSamplerCardVoice* {
    TSamplerCardVoice* best = nullptr;
    double bestLevel = 0.0;
    walk(channelOnly, [&](int32_t i) {
      TSamplerCardVoice* v = CardVoice(i);
      if (v->State != kVoiceReleasing || v->Fading || (channelOnly && v->Channel != c)) return;
      const double level = VoiceLevel(*v);
      if (!best || level < bestLevel || (level == bestLevel && v->Age > best->Age)) {
        best = v;
        bestLevel = level;
      }
    });
    return best;
  };
  // A channel without a limit of its own plays as many as the song needs.
  const int32_t limit = ch.MaxVoices > 0 ? ch.EffectivePolyphony : std::max(ch.EffectivePolyphony, SongVoices());
  auto taken = [&] { NotesWithoutFreeVoice_.fetch_add(1, std::memory_order_relaxed); };
  if (count >= limit) {
    taken();
    TSamplerCardVoice* victim = quietest(true);
    if (!victim && !legato) victim = sameKey();
    if (!victim) victim = longest(true);
    chosen = takeOrFade(victim);
  } else if (!(legato && limit == 1)) {
    chosen = takeOrFade(sameKey());
  }
  if (!chosen) chosen = FirstFreeLastOn(c);
  if (!chosen) {
    TSamplerCardVoice *lastHere = nullptr, *neverUsed = nullptr, *anyFree = nullptr;
    const auto size = static_cast<int32_t>(Voices.size());
    constexpr int32_t kAhead = 4;  // the states a few voices on asked for early, their misses overlapping
    for (int32_t i = 0; i < std::min(kAhead, size); ++i) __builtin_prefetch(&Voices[static_cast<size_t>(i)]->State);
    for (int32_t i = 0; i < size && !lastHere; ++i) {
      if (i + kAhead < size) __builtin_prefetch(&Voices[static_cast<size_t>(i + kAhead)]->State);
      TSamplerCardVoice* v = CardVoice(i);
      if (v->State != kVoiceFree) continue;
      if (v->LastChannel == c) lastHere = v;
      if (!neverUsed && v->LastChannel < 0) neverUsed = v;
      if (!anyFree) anyFree = v;
    }
    chosen = lastHere ? lastHere : neverUsed ? neverUsed : anyFree;
  }
  if (!chosen && count < limit) taken();
  if (!chosen) chosen = quietest(false);
  if (!chosen) chosen = longest(false);
  if (!chosen) return;
  StartChannelVoice(*chosen, c, key, e.Data2, e.Data1);
}

TSamplerCardVoice* TMIDIMultiChannelSynth::FirstFreeLastOn(int32_t channel) {
  // The voice the walk below would take first: the free one of the lowest
  // index whose last note was on the channel.
  const auto size = static_cast<int32_t>(Voices.size());
  const int32_t mapped = std::min(size, kMultiMaxSongVoices);
  const auto& marked = LastOn_[static_cast<size_t>(channel)];
  for (int32_t w = 0; w * 64 < mapped; ++w) {
    for (uint64_t bits = marked[static_cast<size_t>(w)]; bits; bits &= bits - 1) {
      const int32_t i = w * 64 + std::countr_zero(bits);
      if (i >= mapped) break;
      TSamplerCardVoice* v = CardVoice(i);
      if (v && v->State == kVoiceFree && v->LastChannel == channel) return v;
    }
  }
  for (int32_t i = mapped; i < size; ++i) {
    TSamplerCardVoice* v = CardVoice(i);
    if (v && v->State == kVoiceFree && v->LastChannel == channel) return v;
  }
  return nullptr;
}

void TMIDIMultiChannelSynth::StartChannelVoice(TSamplerCardVoice& v, int32_t c, int32_t key, int32_t velocity,
                                               int32_t receivedKey) {
  if (v.StartPending) StartPendingNotes();  // its last note starts before this one takes over
  MarkUnreset(v.Index);
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  const bool wasFree = v.State == kVoiceFree;
  v.Channel = static_cast<int16_t>(c);
  if (v.Index >= 0 && v.Index < kMultiMaxSongVoices) {
    const auto word = static_cast<size_t>(v.Index >> 6);
    const uint64_t bit = uint64_t{1} << (v.Index & 63);
    if (v.LastChannel >= 0 && v.LastChannel < kMultiChannels) LastOn_[static_cast<size_t>(v.LastChannel)][word] &= ~bit;
    LastOn_[static_cast<size_t>(c)][word] |= bit;
  }
  v.LastChannel = c;
  v.Key = key;
  v.SearchNote = static_cast<int16_t>(std::clamp<int32_t>(receivedKey, 0, 127));
  v.Note = static_cast<int16_t>(key);
  v.GainScale = ch.GainScale;
  // SoundFonts are voiced for a velocity that sets the level by its square
  // (40 log10 of velocity / 127 in dB), as sound modules play them.
  double gain = velocity / 127.0;
  gain *= gain;
  if (Raw(c, 67) >= 0.5) gain *= SoftPedalFactor;
  v.VelocityGain = std::min(gain, 1.0);
  v.Velocity = v.VelocityGain;
  // Key and velocity scaling: the card's value plus the channel's.
  v.VelocityGain *= KeyScaleFactor(12.0 * ch.KeyToVolumeTotal, (key - 60) / 60.0);
  v.TimeScale = CurveValue(static_cast<float>(12.0 * ch.KeyToSpeedTotal), static_cast<float>(key - 60)) *
                CurveValue(static_cast<float>(12.0 * ch.VelToSpeedTotal), static_cast<float>(velocity - 64));
  v.GlideStartNote = ch.LastNote == -1000 ? key : ch.LastNote;
  ch.LastNote = key;
  v.Held = Raw(c, 64) >= 0.5;
  v.NoteOffPending = false;
  v.Hold2 = Raw(c, 69) >= 0.5;
  v.Fading = false;
  v.Age = 0;
  v.ReleaseAge = 0;
  v.State = kVoiceSounding;
  TDSPSamplerInstr& s = v.Sampler;
  s.AdjustRecord = &ch.Params;
  s.Engine = Engine;
  s.SetProgramIfChanged(ch.Bank, ch.Patch, -1, ch.Percussion, v.ProgramBanks != BanksGeneration_);
  v.ProgramBanks = BanksGeneration_;
  s.ResetContinuation();
  s.Amplitude = 1.0;
  s.GlideStart = v.GlideStartNote;
  s.ApplyPendingProgram();
  s.SetVelocity(velocity);
  s.SetKey(key);
  s.SetNote(key + CardTune + ch.BendAmount + ch.Tuning);
  // A player's start reads only its own settings, the bank and the channel's
  // values, which the block's further note-ons leave as they are: on several
  // threads the starts of a block's chord run side by side.
  if (Parallel_ && Parallel_->Deferring) {
    v.StartPending = true;
    Parallel_->Pending.push_back(&v);
    // Live, a chord is coming: the pool's threads wake while this one
    // handles the rest of its note-ons, so they are there for the starts.
    if (Parallel_->Live && Parallel_->Pending.size() == static_cast<size_t>(kMinPoolStarts))
      Parallel_->Pool->Rouse(0, kRouseForChord);
  } else {
    s.StartNote();
  }
  MarkBusy(v.Index);
  if (wasFree) ++ActiveVoices;
}

void TMIDIMultiChannelSynth::NoteOff(const TSynthCardEventData& e) {
  const int32_t c = e.Channel;
  if (c < 0 || c >= kMultiChannels) return;
  // The key as received: a transposition changed meanwhile still ends the note.
  TSamplerCardVoice* found = nullptr;
  ForEachBusyVoiceOf(c, [&](int32_t i) {
    TSamplerCardVoice* v = CardVoice(i);
    if (found || v->State != kVoiceSounding || v->Fading || v->Channel != c || v->SearchNote != e.Data1) return;
    found = v;
  });
  if (!found) return;
  if (found->Held || found->Hold2) found->NoteOffPending = true;
  else found->NoteOff();
}

void TMIDIMultiChannelSynth::FlushMidiQueue() {
  // Only a render on several threads gains: one thread starts each note at once.
  const bool defer = Parallel_ && Parallel_->Pool->Threads() > 1;
  if (defer) Parallel_->Deferring = true;
  TSCSamplerBase::FlushMidiQueue();
  if (defer) {
    TParallelRender& p = *Parallel_;
    p.Deferring = false;
    // Live, a chord's starts are left to the block's render (the voices that
    // sounded before render meanwhile); else they are made now.
    const auto pending = static_cast<int32_t>(p.Pending.size());
    if (p.Live && pending >= TParallelRender::kMinPoolFirstBlocks) p.FreshStarts += pending;
    else StartPendingNotes();
  }
}

void TMIDIMultiChannelSynth::EndProcess() {
  StartPendingNotes();  // whatever way the block took, no voice waits half set up after it
  TSCSamplerBase::EndProcess();
}

void TMIDIMultiChannelSynth::StartPendingVoice(TSamplerCardVoice& v) {
  v.Sampler.StartNote();
  v.StartPending = false;
  v.FirstBlock = true;
}

void TMIDIMultiChannelSynth::StartPendingNotes() {
  if (!Parallel_ || Parallel_->Pending.empty()) return;
  TParallelRender& p = *Parallel_;
  const auto count = static_cast<int32_t>(p.Pending.size());
  auto start = [&](int32_t k, int32_t worker) {
    if (worker > 0) p.UseWorkerWork(worker);
    StartPendingVoice(*p.Pending[static_cast<size_t>(k)]);
  };
  // A start costs about ten microseconds: a few are not worth waking the pool.
  const int32_t width = p.Width(count, p.ShareStarts);
  if (count < kMinPoolStarts || width < 2) {
    for (int32_t k = 0; k < count; ++k) start(k, 0);
  } else {
    p.Pool->Run(count, start, width);
  }
  if (p.Live) p.FreshStarts += count;
  p.Pending.clear();
}

bool TMIDIMultiChannelSynth::LeavesWaitingStarts(const TSynthCardEventData& event) const {
  if (!Parallel_ || Parallel_->Pending.empty()) return true;
  const int32_t c = event.Channel;
  if (c < 0 || c >= kMultiChannels) return false;
  int32_t number = 0;
  switch (event.Status) {
    case midi::kNoteOff: case midi::kNoteOn: break;  // a note-on here has velocity 0: a note-off
    case midi::kControlChange:
      // The channel mode messages reach the card's program, voices and pool.
      if (event.Data1 < 0 || event.Data1 >= 120) return false;
      number = event.Data1;
      break;
    case midi::kPitchBend: case midi::kChannelPressure: case midi::kKeyPressure: break;
    default: return false;  // programs, RPNs and NRPNs may set the card's parameters
  }
  // Mapped to the card's own controllers only: a mapping to a parameter, an
  // alias or an input (or none, which selects programs) reaches further.
  const bool note = event.Status == midi::kNoteOff || event.Status == midi::kNoteOn;
  if (const TCCMapping* slot = note ? nullptr : ControllerMap().GetMappings(event.Status, number)) {
    if (slot->Targets.empty()) return false;
    for (const TParamCtrl& t : slot->Targets) {
      if (t.TargetKind != kTargetInternal || t.TargetIndex >= 120) return false;
      const int32_t f = t.TargetIndex;
      if ((f == 7 || f == 39) && (Cc7DrivesVolume || Cc7ScalesVolume)) return false;
      if ((f == 10 || f == 42) && (Cc10DrivesPan || Cc10OffsetsPan)) return false;
    }
  }
  for (const TSamplerCardVoice* v : Parallel_->Pending)
    if (v->Channel == c) return false;
  return true;
}

void TMIDIMultiChannelSynth::ProcessMidiEvent(const TSynthCardEventData& event) {
  FinishSpanRun();  // an event within a span (none is due there) waits for its threads
  // Anything but a note-on may read or change a player set up for its note,
  // and so may a change of the voices or the program the dispatch applies
  // first: those start before, as they would have on one thread. Not for an
  // event that stays on a channel with no start waiting: a song's start, its
  // pedals and its legato put each channel's controllers and note-offs among
  // a chord's notes, and the chord still starts as one.
  const bool noteOn = event.Status == midi::kNoteOn && event.Data2 != 0;
  if ((!noteOn && !LeavesWaitingStarts(event)) || PolyphonyChanged || ProgramChangePending || NeedsVoiceRebuild())
    StartPendingNotes();
  // Reset-all-controllers concerns the sending channel only.
  if (event.Status == midi::kControlChange && event.Data1 == midi::kCcResetAllControllers && event.Channel >= 0 &&
      event.Channel < kMultiChannels) {
    ResetChannel(event.Channel);
    RefreshChannelControllers(event.Channel);
    return;
  }
  TSCSamplerBase::ProcessMidiEvent(event);
}
