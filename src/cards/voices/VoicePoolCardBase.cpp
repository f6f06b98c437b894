/*
 * Chooses a voice for a note, writes the record that tells the voice what to restart, and keeps
 * the pool and its counts in step. A note runs from NoteOn through DecideLegato, the voice choice
 * and ChooseSource to StartNote, which calls PrepareNoteStart and then StartVoice. State, Age,
 * Held and Fading on the voices are the shared state that note, pedal and reset handling all read.
 * RebuildPool replaces the voices together with everything that refers to them in one locked step.
 * Process renders the block, or skips it while the card sleeps.
 */
#include "cards/voices/VoicePoolCardBase.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "base/RealTime.h"
#include "sampler/SamplerPlayback.h"

// Bits tested below: 0x04 picks restart level 2 instead of 1, 0x20 makes ChooseSource prefer a
// sounding voice, 0x40 and 0x10 drop a releasing source, and 0x80 changes one case of
// FromUnusableSource. Mode 3, for example, is 0x21: level 1, sounding source preferred.
const uint16_t kLegatoModeFlags[17] = {0x08, 0x11, 0x14, 0x21, 0x24, 0x01, 0x04, 0x31, 0x34,
                                       0x91, 0x94, 0xB1, 0xB4, 0x51, 0x54, 0x71, 0x74};

namespace {
// Marks a stage that no case has decided yet; PrepareNoteStart replaces it with 0 or 3 before the
// record reaches a voice.
constexpr uint8_t U = kNoteStartUnset;
constexpr int32_t kRebuildMessage = 23001;
}  // namespace

TVoicePoolCardBase::TVoicePoolCardBase() { FollowsSong = true; }

TVoicePoolCardBase::~TVoicePoolCardBase() {
  // A rebuild post still queued would call into a destroyed card, so it is cancelled before
  // anything else. The voices are swapped out under the lock but freed after it, since old
  // outlives the inner block.
  CancelPostsOf(MakePostHandler<TVoicePoolCardBase, &TVoicePoolCardBase::OnRebuildPost>(this));
  std::vector<std::unique_ptr<TVoiceBase>> old;
  {
    TAudioLockGuard lock;
    old.swap(Voices);
    PoolSize = Polyphony = -1;
  }
}

// With extra voices the pool is larger than the polyphony, so a stolen voice can fade while
// another takes the note: 8 gives 17, 16 gives 25, 32 gives 33. Zero or a negative polyphony gives
// an empty pool either way.
int32_t TVoicePoolCardBase::PoolSizeFor(int32_t n, bool extra) {
  if (!extra || n <= 0) return std::max(n, 0);
  if (n <= 10) return 2 * n + 1;
  if (n <= 20) return n + n / 2 + 1;
  return n + 1;
}

// ---- pool building (GUI thread) ---------------------------------------------------------------

void TVoicePoolCardBase::SetPolyphony(int32_t n) {
  RequestedPolyphony = n;
  PolyphonyChanged = true;
  RebuildPool();
}

void TVoicePoolCardBase::UpdateVoiceCount() {
  if (!PolyphonyChanged && !NeedsVoiceRebuild()) return;
  if (IsRealTimeThread()) {
    // Voices are never made or freed here: the GUI thread does it.
    // One post at a time; the handler clears the flag before it builds.
    if (RebuildPosted_.exchange(true)) return;
    const uint64_t dropped = DroppedPostCount();
    // The post carries no polyphony: the handler reads RequestedPolyphony when it runs, so several
    // changes made before then end in one rebuild.
    PostToGui(MakePostHandler<TVoicePoolCardBase, &TVoicePoolCardBase::OnRebuildPost>(this), kRebuildMessage,
              nullptr, 0, 0);
    // A full queue dropped it: ask again at the next block.
    if (DroppedPostCount() != dropped) RebuildPosted_.store(false);
    return;
  }
  RebuildPool();
}

void TVoicePoolCardBase::OnRebuildPost(const TPostBackRecord*) {
  // Cleared before the build, so that a change arriving while the pool is being built can post
  // again.
  RebuildPosted_.store(false);
  RebuildPool();
}

void TVoicePoolCardBase::RebuildPool() {
  bool rebuild = NeedsVoiceRebuild();
  const int32_t n = std::max(0, RequestedPolyphony.load());
  // ForceRebuild counts only together with PolyphonyChanged: it makes a request for the size
  // already in force rebuild as well.
  const bool resize = PolyphonyChanged.exchange(false) && (Polyphony != n || ForceRebuild);
  if (!resize && !rebuild) return;
  if (rebuild) RebuildOwnPools();
  std::vector<std::unique_ptr<TVoiceBase>> fresh;
  std::vector<uint64_t> unreset;
  // Reset marks are set by a voice's Index but looked up by its place in Voices. If CreateVoice
  // returns null for index 2, voice 3 lands in place 2, and resets must go back to walking the
  // whole pool.
  bool indexIsPlace = true;
  if (resize) {
    const int32_t size = PoolSizeFor(n, ExtraVoices);
    fresh.reserve(static_cast<size_t>(size));
    // A voice as made need not be in its reset state.
    unreset.assign((static_cast<size_t>(size) + 63) / 64, ~uint64_t{0});
    // A sampler card's voices are sized for the same banks.
    const TSamplerSizingPass pass;
    for (int32_t i = 0; i < size; ++i) {
      std::unique_ptr<TVoiceBase> v = CreateVoice(static_cast<int16_t>(i));
      if (!v) {
        indexIsPlace = false;
        continue;
      }
      v->SetParamBlock(&MidiState);
      v->VoiceParams = &VoiceParams;
      v->SetSharedData(SharedBlock);
      v->SetRateContext(Context);
      // The hook runs before Index, Polyphony, DSPOwner and FirstBlockMark are written below, so
      // an override can't count on these values and whatever it writes to them is replaced.
      VoiceCreated(*v);
      v->Index = static_cast<int16_t>(i);
      v->Polyphony = static_cast<int16_t>(n);
      v->DSPOwner = this;
      v->FirstBlockMark = -1;
      fresh.push_back(std::move(v));
    }
  }
  {
    TAudioLockGuard lock;
    Rebuilding = true;
    if (resize) {
      // Tempo and play state are the audio thread's: read them under its lock.
      for (auto& v : fresh) {
        // A tempo of 0 or less is replaced by 120, so a new voice does not start out with an
        // unusable one.
        v->SetTempo(static_cast<float>(Tempo > 0 ? Tempo : 120.0));
        v->SetPlayState(PlayState);
      }
      ForceRebuild = false;
      fresh.swap(Voices);
      // The marks must change hands in the same locked step as the voices, or a reset would skip
      // new voices on the strength of the old pool's bits.
      unreset.swap(Unreset_);
      IndexIsPlace_ = indexIsPlace;
      Polyphony = n;
      PoolSize = static_cast<int32_t>(Voices.size());
      VoicesInUse = 0;
      ActiveVoices = 0;
      // The old pointer refers to a voice about to be freed, so it moves to the new pool or
      // becomes null.
      LegatoSource = Voices.empty() ? nullptr : Voices[0].get();
      if (LegatoSource) LegatoSource->Pitch = -1000.0;
      LastNote = -1000;
    }
    Rebuilding = false;
    // Done before the lock is released, so the new voices have the card's parameters before other
    // work under the lock can use them.
    ApplyAllParameters();
  }
  // fresh now holds the old voices; they go here, outside the lock.
}

void TVoicePoolCardBase::PassRateContextToVoices() {
  for (auto& v : Voices) v->SetRateContext(Context);
}
void TVoicePoolCardBase::PassTempoToVoices() {
  for (auto& v : Voices) v->SetTempo(static_cast<float>(Tempo));
}
void TVoicePoolCardBase::PassPlayStateToVoices() {
  for (auto& v : Voices) v->SetPlayState(PlayState);
}
void TVoicePoolCardBase::NotifyVoices() {
  for (auto& v : Voices) v->UpdateVelocityScaling();
}

void TVoicePoolCardBase::SetRateContext(TDSPRateContext* given) {
  TInstrumentCardBase::SetRateContext(given);
  TAudioLockGuard lock;
  PassRateContextToVoices();
  PassTempoToVoices();
  PassPlayStateToVoices();
}

void TVoicePoolCardBase::PlayStateChanged() {
  TInstrumentCardBase::PlayStateChanged();
  PassPlayStateToVoices();
}

void TVoicePoolCardBase::TempoChanged() {
  TInstrumentCardBase::TempoChanged();
  PassTempoToVoices();
}

void TVoicePoolCardBase::UpdateTuning() {
  TInstrumentCardBase::UpdateTuning();
  TuningTotal = TuningOffset + FineTune;
}

void TVoicePoolCardBase::RestartPhases() {
  for (auto& v : Voices) v->RestartOscillators();
}

bool TVoicePoolCardBase::Process() {
  ZARVO_REALTIME_SCOPE();
  // Being asleep is not enough to skip the block: the tuner, a queued event or a pending program
  // change forces a full render.
  if (Asleep && !TunerOn && QueuedEvents() == 0 && !ProgramChangePending()) {
    if (FxPowerOn) UpdateSilenceLimit();
    if (!ChainRunsWhenSilent()) {
      // The silent block already rendered stands: the same zeros, flags and meters.
      if (SilentBlocks < INT32_MAX) ++SilentBlocks;
      ElapsedTicks = 0;
      return false;
    }
  }
  Asleep = false;
  BeginProcess();
  if (Active) {
    if (Bypass) BlockHasSound = false;
    else {
      ProcessAudio();
      if (BlockHasSound) ApplyOutputGain();
    }
  } else {
    BlockHasSound = false;
  }
  OutputSounding = Sounding = BlockHasSound;
  // Decided after a full render and used by the next call, so the first silent block is still
  // rendered and leaves its zeros in the output.
  Asleep = CanSleep();
  EndProcess();
  return BlockHasSound;
}

bool TVoicePoolCardBase::CanSleep() {
  // Only a block that ran in full and wrote zeros to the one output counts.
  if (!Active || Bypass || BlockHasSound || !TailsOver || TunerOn || AudioOutputs.size() != 1) return false;
  // Pending pool work keeps the card awake, whichever thread asked for it.
  if (PolyphonyChanged || RebuildPosted_ || Rebuilding || NeedsVoiceRebuild() || !MaySleep()) return false;
  for (const auto& v : Voices)
    if (v->State != kVoiceFree) return false;
  return true;
}

// ---- notes ----------------------------------------------------------------------------------------

TVoicePoolCardBase::TLegato TVoicePoolCardBase::DecideLegato(int32_t busy) {
  TLegato l;
  l.On = (LegatoOn || CcValue(68) >= 0.5) && busy > 0;
  if (!l.On) return l;
  int pattern = std::min<int>(LegatoPattern, 127);
  int mode = std::min<int>(LegatoMode, 16);
  if (pattern >= 1 && pattern <= 8 && LegatoCounter % (pattern + 1) != 0) ++mode;
  // Any pattern keeps the mode within 1 to 16. With pattern 1, mode 0 becomes 2 on even counts and
  // 1 on odd ones, and mode 16 becomes 14 on odd counts. Without a pattern, mode 0 turns legato
  // off.
  if (pattern != 0) {
    if (mode < 1) mode += 2;
    if (mode > 16) mode = 14;
  }
  if (mode == 0) return TLegato{};
  l.Mode = static_cast<uint8_t>(mode);
  l.Pattern = static_cast<uint8_t>(pattern);
  return l;
}

TVoiceBase* TVoicePoolCardBase::ChooseSource(const TLegato& l, TVoiceBase* ys, TVoiceBase* yr) const {
  if (!l.On) return nullptr;
  if (kLegatoModeFlags[l.Mode] & 0x20) return ys ? ys : yr;
  // A smaller Age is a later start, and a tie goes to the releasing voice: releasing at 100 beats
  // sounding at 400. The result may be the very voice the note takes, which PrepareNoteStart
  // treats as unusable.
  if (ys && yr) return yr->Age <= ys->Age ? yr : ys;
  return ys ? ys : yr;
}

void TVoicePoolCardBase::NoteOn(const TSynthCardEventData& e) {
  Asleep = false;
  if (ExtraVoices) {
    NoteOnExtraVoices(e);
    return;
  }
  if (PoolSize < 1) return;
  TAudioLockGuard lock;
  const int16_t key = e.Data1;
  int sameSounding = -1, sameReleasing = -1, freeIdx = -1;
  TVoiceBase *oldS = nullptr, *oldR = nullptr, *youngS = nullptr, *youngR = nullptr;
  int32_t sounding = 0, busy = 0;
  const int32_t scan = std::min<int32_t>(Polyphony, static_cast<int32_t>(Voices.size()));
  for (int32_t i = 0; i < scan; ++i) {
    TVoiceBase* v = Voices[static_cast<size_t>(i)].get();
    if (v->State == kVoiceSounding) {
      if (v->SearchNote == key) sameSounding = i;
      if (!oldS || v->Age > oldS->Age) oldS = v;
      if (!youngS || v->Age < youngS->Age) youngS = v;
      ++sounding;
      ++busy;
    } else if (v->State == kVoiceReleasing) {
      if (v->SearchNote == key) sameReleasing = i;
      if (!oldR || v->Age > oldR->Age) oldR = v;
      if (!youngR || v->Age < youngR->Age) youngR = v;
      ++busy;
    } else {
      freeIdx = i;
    }
  }
  // The pattern count starts over with a note that finds no voice sounding, even if some are still
  // in release.
  if (sounding == 0) LegatoCounter = 0;
  const TLegato l = DecideLegato(busy);
  TVoiceBase* v = nullptr;
  // A repeated key takes its own voice back before a free one is used, so it does not pile up
  // voices. After that come a free voice, the oldest releasing one and the oldest sounding one.
  if (sameReleasing >= 0) v = Voices[static_cast<size_t>(sameReleasing)].get();
  else if (sameSounding >= 0) v = Voices[static_cast<size_t>(sameSounding)].get();
  else if (freeIdx >= 0) v = Voices[static_cast<size_t>(freeIdx)].get();
  else if (oldR) v = oldR;
  else if (oldS) v = oldS;
  else v = Voices[0].get();
  TVoiceBase* src = ChooseSource(l, youngS, youngR);
  // Saved before State is overwritten: the restart plan and the ActiveVoices count below both
  // depend on what the voice was doing.
  const int32_t prev = v->State;
  v->State = kVoiceFree;
  StartNote(*v, e, prev, l, src, key, false);
  LegatoSource = v;
  // Only a voice that was free adds to the count; a restarted one already counts.
  if (prev == kVoiceFree) ++ActiveVoices;
}

void TVoicePoolCardBase::NoteOnExtraVoices(const TSynthCardEventData& e) {
  if (PoolSize < 1) return;
  // Note holds this transposed, clamped key, while SearchNote keeps the key as played so that
  // NoteOff can match it.
  const int16_t keyT = static_cast<int16_t>(std::clamp(e.Data1 + Transpose, 0, 127));
  TAudioLockGuard lock;
  int32_t busy = 0, sounding = 0;
  TVoiceBase *same = nullptr, *oldest = nullptr, *oldestR = nullptr, *oldAll = nullptr, *oldAllR = nullptr;
  TVoiceBase *youngS = nullptr, *youngR = nullptr, *freeV = nullptr;
  for (auto& p : Voices) {
    TVoiceBase* v = p.get();
    if (v->State == kVoiceFree) {
      if (!freeV) freeV = v;
      continue;
    }
    // A fading voice has already given up its place, so it does not count towards the polyphony
    // and cannot be chosen as the same key.
    if (!v->Fading) {
      ++busy;
      if (v->State == kVoiceSounding) ++sounding;
      if (!same && v->Note == keyT) same = v;
      if (!oldest || v->Age >= oldest->Age) {
        oldest = v;
        if (v->State == kVoiceReleasing) oldestR = v;
      }
    }
    if (!oldAll || v->Age >= oldAll->Age) {
      oldAll = v;
      if (v->State == kVoiceReleasing) oldAllR = v;
    }
    if (v->State == kVoiceSounding && (!youngS || v->Age < youngS->Age)) youngS = v;
    if (v->State == kVoiceReleasing && (!youngR || v->Age < youngR->Age)) youngR = v;
  }
  if (sounding == 0) LegatoCounter = 0;
  const TLegato l = DecideLegato(busy);
  TVoiceBase* chosen = nullptr;
  // At polyphony 8 the pool has 17 voices, so 8 busy and 8 fading ones still leave one free. When
  // none is free, a voice that is still in use is taken.
  auto afterFade = [&]() -> TVoiceBase* { return freeV ? freeV : (oldAllR ? oldAllR : oldAll); };
  auto takeOrFade = [&](TVoiceBase* victim) {
    // Age below 1 means the voice has not been rendered since its note started, so there is
    // nothing to fade and it is taken over directly.
    if (victim->Age < 1) return victim;
    victim->FadeOut();
    return afterFade();
  };
  if (busy >= Polyphony) {
    TVoiceBase* victim = l.On ? (oldestR ? oldestR : oldest) : (same ? same : (oldestR ? oldestR : oldest));
    if (victim) chosen = takeOrFade(victim);
  }
  if (!chosen && same && (!l.On || Polyphony > 1)) chosen = takeOrFade(same);
  if (!chosen) chosen = afterFade();
  if (!chosen) return;
  TVoiceBase* src = ChooseSource(l, youngS, youngR);
  const int32_t prev = chosen->State;
  chosen->State = kVoiceFree;
  // The voice taken may be one that was fading; left set, the flag would hide the new note from
  // NoteOff.
  chosen->Fading = false;
  StartNote(*chosen, e, prev, l, src, keyT, true);
  if (prev == kVoiceFree) ++ActiveVoices;
}

void TVoicePoolCardBase::StartNote(TVoiceBase& v, const TSynthCardEventData& e, int32_t prev, const TLegato& l,
                                    TVoiceBase* src, int16_t keyUsed, bool extra) {
  MarkUnreset(v.Index);
  VoicesInUse = std::max<int32_t>(VoicesInUse, v.Index + 1);
  // The factor is about 1/127, so velocity 64 gives about 0.504, and about 0.252 with the soft
  // pedal down at a factor of 0.5.
  double vel = e.Data2 * static_cast<double>(0.007874015718698502f);
  if (CcValue(67) >= 0.5) vel *= SoftPedalFactor;
  v.Velocity = std::min(vel, 1.0);
  v.Channel = e.Channel;
  // Neutral at velocity 64, no modulation and key 60. With VelToEnvCont 1 and KeyToEnvCont 0.5,
  // velocity 96 gives 1.5 and key 90 gives 1.25, so g is 1.875. The product is not clamped.
  const float g = static_cast<float>(1.0f + (e.Data2 - 64) * static_cast<float>(VelToEnvCont) / 64.0f) *
                  static_cast<float>(1.0f + static_cast<float>(CombinedModulation) * static_cast<float>(MDWToEnvCont)) *
                  static_cast<float>(1.0f + (e.Data1 - 60) / 60.0f * static_cast<float>(KeyToEnvCont));
  TVoiceNoteStart r;
  r.Legato = l.On;
  r.ResetMode = WaveResetMode;
  r.LegatoModeIndex = l.Mode;
  r.LegatoPattern = l.Pattern;
  r.PreviousState = prev;
  r.SourceVoice = src;
  r.TargetVoice = &v;
  r.ContinueLevel = g * static_cast<float>(EnvContAmt);
  r.EnvContAmt = static_cast<float>(EnvContAmt);
  r.EnvContXFadeLen = static_cast<float>(EnvContXFadeLen);
  r.ContinueFactor = g;
  r.Key = e.Data1;
  r.Velocity = e.Data2;
  if (extra) {
    r.VoiceIndex = v.Index;
    r.VoiceIndex2 = -1;
  }
  // Must come before StartVoice: it fills the restart stages and may clear SourceVoice.
  PrepareNoteStart(r);
  StartVoice(r);
  // A note started with the pedal down is held from the outset, so its note off is deferred like
  // that of the notes before it.
  if (CcValue(64) >= 0.5) {
    v.Held = true;
    v.NoteOffPending = false;
  }
  v.Hold2 = CcValue(69) >= 0.5;
  v.FirstUpdateDone = false;
  v.State = kVoiceSounding;
  v.SearchNote = e.Data1;
  v.Note = keyUsed;
  // The previous key and velocity must be read before LastKey and LastVelocity take this note's
  // values.
  v.NoteValues.PrevKey = LastKey;
  v.NoteValues.PrevVelocity = LastVelocity;
  LastKey = keyUsed;
  LastVelocity = e.Data2;
  // With no earlier note (-1000) the glide starts at the note itself, which means no glide.
  v.GlideFrom = LastNote == -1000 ? v.Note : LastNote;
  LastNote = v.Note;
  v.Age = 0;
  v.FirstBlockMark = -1;
  v.NoteStartMark = -1;
  InitVoiceNote(v.Index);
}

void TVoicePoolCardBase::StartVoice(TVoiceNoteStart& note) {
  TAudioLockGuard lock;
  note.TargetVoice->NoteOn(note);
}

namespace {

// What a note start restarts, by stage (TVoiceNoteStart::Retrigger), and
// what shapes it: the reset mode, the taking voice's previous state and the
// legato mode's flags with the restart levels they give.
struct TRetriggerPlan {
  std::array<uint8_t, kNoteStartByteCount>& B;
  int R;
  int Prev;
  uint16_t F;
  // The two restart levels: K is 2 and K2 is 2 when the mode has flag 0x04, otherwise K is 1 and
  // K2 is 3.
  uint8_t K, K2;

  void Set(std::initializer_list<int> idx, uint8_t v) {
    for (int i : idx) B[static_cast<size_t>(i)] = v;
  }
  // Leaves stages that a legato case has already set, so the case takes precedence over the reset
  // mode.
  void UnsetTo0(std::initializer_list<int> idx) {
    for (int i : idx)
      if (B[static_cast<size_t>(i)] == U) B[static_cast<size_t>(i)] = 0;
  }
};

// Legato from another voice still sounding.
void FromSoundingSource(TRetriggerPlan& p) {
  auto& b = p.B;
  p.Set({0, 12, 13, 4}, p.K);
  b[14] = p.Prev <= 1 ? 3 : 0;
  // Stages 8, 9, 20 and 21 are decided here for reset mode 0 only; in other modes they stay unset
  // for ApplyResetMode.
  if (p.R == 0) {
    p.Set({8, 9, 21}, p.K);
    b[20] = p.Prev == 0 ? 3 : 0;
  }
}

// Legato from another voice in its release; the legato mode may drop the source.
void FromReleasingSource(TRetriggerPlan& p, TVoiceNoteStart& r) {
  auto& b = p.B;
  const int R = p.R, prev = p.Prev;
  const uint8_t k = p.K, k2 = p.K2;
  // 0x40 is tested first and wins when both are set, as in mode 13 (0x51). Mode 1 (0x11) takes the
  // 0x10 branch, and mode 3 (0x21) has neither and keeps its source.
  const bool f40 = p.F & 0x40, f10 = p.F & 0x10;
  if (f40) {
    r.SourceVoice = nullptr;
    if (prev == 0) {
      p.Set({0, 4}, k2);
      p.Set({12, 13}, k);
      b[14] = 3;
      // The comma keeps the write to stage 20 under the same condition as the Set call.
      if (R == 0) p.Set({8, 9, 21}, k2), b[20] = 3;
    } else if (prev == 1) {
      b[0] = 2;
      p.Set({12, 13, 4}, k);
      b[14] = 3;
      if (R == 0) p.Set({8, 9, 20, 21}, 3);
    } else {
      p.Set({0, 4, 12, 13, 14}, 0);
      if (R == 0) p.Set({8, 9, 20, 21}, 0);
    }
  } else if (f10) {
    r.SourceVoice = nullptr;
    if (prev <= 1) {
      b[0] = 2;
      p.Set({12, 13}, 0);
      b[14] = 3;
      b[4] = 6;
    } else {
      p.Set({0, 12, 13, 14}, 0);
      b[4] = 6;
    }
    if (R == 0) p.Set({8, 9, 20, 21}, 0);
  } else {
    b[0] = 2;
    p.Set({12, 13, 4}, k);
    b[14] = prev == 0 ? 0 : 3;
    if (R == 0) {
      p.Set({8, 9}, k);
      b[20] = prev == 0 ? 3 : 0;
      b[21] = prev == 2 ? 0 : k;
    }
  }
}

// Legato asked for, but the source is the taking voice or has ended.
void FromUnusableSource(TRetriggerPlan& p) {
  auto& b = p.B;
  const int R = p.R, prev = p.Prev;
  const uint16_t F = p.F;
  if (prev == 0) {
    b[0] = p.K2;
    b[14] = 3;
    b[13] = p.K;
    b[12] = 2;
    b[4] = p.K;
    // Stage 18 is set by this function alone among the four cases; after the others it is left to
    // the reset mode.
    if (R == 0) p.Set({8, 9, 18, 20, 21}, 3);
  } else if (prev == 1 && (F & 0x80)) {
    b[0] = 2;
    b[14] = 3;
    p.Set({12, 13, 4}, 2);
    if (R == 0) p.Set({8, 9, 21}, 2), p.Set({18, 20}, 3);
  } else if (prev == 1) {
    b[0] = 2;
    b[14] = 3;
    p.Set({12, 13}, (F & 0x10) ? 0 : 2);
    b[4] = (F & 0x10) ? 6 : 2;
    if (R == 0) p.Set({8, 9, 18, 21}, 0);
  } else {
    p.Set({0, 4, 12, 13, 14}, 0);
    if (R == 0) p.Set({8, 9, 18, 21}, 0);
  }
}

// No legato source.
void WithoutSource(TRetriggerPlan& p) {
  auto& b = p.B;
  if (p.Prev <= 1) {
    b[0] = 2;
    b[14] = 3;
    b[4] = 6;
  } else {
    p.Set({0, 14, 4}, 0);
  }
  p.Set({12, 13}, 0);
  if (p.R == 0) b[21] = 0;
}

// The reset mode clears the stages it restarts from nothing; returns the
// sequencer restart still pending.
uint8_t ApplyResetMode(TRetriggerPlan& p, bool seq67, uint8_t sq) {
  auto& b = p.B;
  const int R = p.R, prev = p.Prev;
  auto clear = [&] {
    b[6] = 0;
    p.UnsetTo0({8, 9, 18, 20, 21});
  };
  if (R == 1 || R == 8) clear();
  else if (R == 2 || R == 9) {
    if (prev >= 1) clear();
  } else if (R == 3 || R == 5) {
    if (prev == 2) clear();
  } else if (R == 4) {
  } else if (seq67) {
    if (prev == 2) {
      b[6] = 0;
      p.UnsetTo0({9});
    }
    if (sq) {
      b[6] = 0;
      p.UnsetTo0({8, 18, 20, 21});
      sq = 0;
    }
  } else {
    if (prev == 2) clear();
    else p.UnsetTo0({8, 18, 20, 21});
  }
  return sq;
}

// Stage 7's restart by reset mode; returns the sequencer restart still pending.
uint8_t ApplyStage7(TRetriggerPlan& p, bool seq67, uint8_t pending, uint8_t sq) {
  auto& b = p.B;
  const int R = p.R, prev = p.Prev;
  b[7] = 3;
  if (R == 1 || (!seq67 && (R == 0 || R >= 10 || R == 6 || R == 7))) b[7] = prev == 2 ? 0 : 4;
  else if (R == 2) {
    if (prev == 2) b[7] = 0;
    else if (prev == 1) b[7] = 4;
  } else if (R == 3) {
    if (prev == 2) b[7] = 0;
  } else if (R == 5) b[7] = prev == 2 ? 0 : 5;
  else if (R == 8) b[7] = 0;
  else if (R == 9) {
    if (prev != 0) b[7] = 0;
  } else if (seq67 && pending) {
    b[7] = 0;
    sq = 0;
  }
  return sq;
}

}  // namespace

// Defaults come first, then the legato case, the reset mode and the copied stages. A plain note
// with previous state 0 and reset mode 0 ends with stage 0 at 2, stages 1 to 4 at 6, stages 6, 9
// and 14 at 3, stage 7 at 4 and stage 8 at 0.
void TVoicePoolCardBase::PrepareNoteStart(TVoiceNoteStart& r) {
  auto& b = r.Retrigger;
  b.fill(0);
  const int R = r.ResetMode;
  const int prev = r.PreviousState;
  const uint16_t F = kLegatoModeFlags[std::min<int>(r.LegatoModeIndex, 16)];
  const uint8_t k = (F & 0x04) ? 2 : 1;
  TRetriggerPlan plan{b, R, prev, F, k, static_cast<uint8_t>(k == 1 ? 3 : 2)};
  r.StartCase = 2;
  for (int i : {0, 4, 6, 10, 11, 12, 13, 14, 15}) b[i] = 3;
  for (int i : {8, 9, 18, 19, 20, 21}) b[i] = U;
  TVoiceBase* src = r.SourceVoice;
  if (src && src != r.TargetVoice && src->State == kVoiceSounding) {
    // Cases 0 to 2 have no source, 3 to 5 an unusable one and 6 to 8 another voice as source, with
    // the previous state added. The number stays even if the legato mode then drops the source.
    r.StartCase = static_cast<uint8_t>(6 + prev);
    FromSoundingSource(plan);
  } else if (src && src != r.TargetVoice && src->State == kVoiceReleasing) {
    r.StartCase = static_cast<uint8_t>(6 + prev);
    FromReleasingSource(plan, r);
  } else if (src) {
    r.SourceVoice = nullptr;
    r.StartCase = static_cast<uint8_t>(3 + prev);
    FromUnusableSource(plan);
  } else {
    r.StartCase = static_cast<uint8_t>(prev);
    WithoutSource(plan);
  }
  b[1] = b[2] = b[3] = b[4];
  static const uint8_t kB5[9] = {0, 0, 2, 2, 0, 2, 0, 0, 1};
  static const uint8_t kB15[9] = {0, 0, 0, 3, 0, 0, 3, 0, 0};
  // Indexes both tables: case 3 gives stage 5 the value 2 and stage 15 the value 3.
  const int sc = std::min<int>(r.StartCase, 8);
  b[5] = kB5[sc];
  b[15] = kB15[sc];
  b[6] = 3;
  const bool seq67 = (R == 6 || R == 7) && SeqMode;
  uint8_t sq = ApplyResetMode(plan, seq67, SeqRestartPending);
  // What is still unset becomes 3. This has to precede the copy to stage 19, or the marker could
  // reach the voice.
  for (int i : {21, 18, 8, 9, 20})
    if (b[static_cast<size_t>(i)] == U) b[static_cast<size_t>(i)] = 3;
  b[19] = b[18];
  b[10] = b[11] = b[16] = b[6];
  sq = ApplyStage7(plan, seq67, SeqRestartPending, sq);
  SeqRestartPending = sq;
}

void TVoicePoolCardBase::NoteOff(const TSynthCardEventData& e) {
  for (auto& p : Voices) {
    TVoiceBase& v = *p;
    // One event ends at most one voice, the first match in pool order; a voice held by a pedal
    // only remembers that its key came up.
    if (v.State != kVoiceSounding || v.SearchNote != e.Data1 || v.Fading) continue;
    if (v.Held) v.NoteOffPending = true;
    else v.NoteOff();
    return;
  }
}

void TVoicePoolCardBase::ControllerChanged(int channel, int index) {
  Asleep = false;
  TInstrumentCardBase::ControllerChanged(channel, index);
  if (index == 64 || index == 66) {
    if (CcValue(index) >= 0.5) SustainOn();
    else SustainOff();
  }
  if (index == 69 && CcValue(69) >= 0.5)
    for (auto& v : Voices)
      if (v->State == kVoiceSounding) {
        v->Hold2 = true;
        v->FirstUpdateDone = false;
      }
  for (auto& v : Voices) v->ControllerChanged(index);
}

void TVoicePoolCardBase::SustainOn() {
  // A voice the other pedal already holds keeps its deferred note-off.
  for (auto& v : Voices)
    if (v->State == kVoiceSounding && !v->Fading && !v->Held) {
      v->Held = true;
      v->NoteOffPending = false;
    }
}

void TVoicePoolCardBase::SustainOff() {
  for (auto& v : Voices)
    if (v->Held) {
      // A voice whose key is still down has no deferred note off and simply stops being held.
      if (v->NoteOffPending) v->NoteOff();
      v->Held = false;
      v->NoteOffPending = false;
    }
}

void TVoicePoolCardBase::ClearSustain() {
  ForEachVoiceToReset([](size_t, TVoiceBase& v) { v.Held = v.NoteOffPending = false; });
}

void TVoicePoolCardBase::KillAllVoices() {
  ForEachVoiceToReset([this](size_t i, TVoiceBase& v) {
    // Held voices are passed over and keep their mark, so a later reset still visits them.
    if (v.Held) return;
    if (v.State != kVoiceFree && ActiveVoices > 0) --ActiveVoices;
    v.ResetVoice();
    ++VoiceResets_;
    // From here the voice is in its reset state, and tracked resets skip it until StartNote marks
    // it again.
    if (i / 64 < Unreset_.size()) Unreset_[i / 64] &= ~(uint64_t{1} << (i & 63));
  });
  if (LegatoSource) LegatoSource->Pitch = -1000.0;
  LastNote = -1000;
}

void TVoicePoolCardBase::EndVoice(TVoiceBase& v) {
  // Ending a voice twice would otherwise lower ActiveVoices twice.
  if (v.State == kVoiceFree) return;
  v.State = kVoiceFree;
  v.Fading = v.Held = v.NoteOffPending = false;
  if (ActiveVoices > 0) --ActiveVoices;
}

void TVoicePoolCardBase::AllNotesOff(int channel) {
  TInstrumentCardBase::AllNotesOff(channel);
  KillAllVoices();
}

void TVoicePoolCardBase::Reset(int channel) {
  TInstrumentCardBase::Reset(channel);
  // Must precede KillAllVoices, which leaves held voices sounding. Deferred note offs are dropped
  // rather than run, as the voices are reset next.
  ClearSustain();
  KillAllVoices();
  ResetLastNote();
}

void TVoicePoolCardBase::KeyPressure(int channel, int key) {
  TInstrumentCardBase::KeyPressure(channel, key);
  const int k = std::clamp(key + Transpose, 0, 127);
  for (auto& v : Voices)
    if (v->SearchNote == key) v->KeyPressure(k);
}

// Call it once a slice: it also ticks the envelope and advances Age, which voice choice compares.
// Amount 0.75 at level 0.5 gives 0.25 + 0.375 = 0.625, and amount 0 gives a constant 1.
double TVoicePoolCardBase::MixVoiceEnvelope(TDSPEnvVoice& v, double amount) {
  if (v.FirstBlockMark == -1) v.Env1.Recalculate();
  v.Env1.TickMillisecond();
  v.FirstBlockMark = 0;
  v.Age += BlockFrames();
  return (1.0 - amount) + amount * v.Env1.Level;
}
