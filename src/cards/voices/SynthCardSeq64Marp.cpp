// The Marp of TSynthCardSeq64Synth: its parameter changes, MIDI input, voice
// pool and the per-block note engine.
#include <algorithm>
#include <cmath>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "cards/voices/SynthCardSeq64Synth.h"
#include "ui/xsMusic.h"

using namespace stepseq;

namespace {

// Turns played keys into sequenced, arpeggiated or strummed notes. ProcessMidiEvent intercepts
// notes and bends while the Marp is on, and MarpNoteOn gives a pressed key a voice with its own
// step sequencer. RunMarp then advances the busy voices and sends the resulting notes, bends and
// modulation to the base class. A note that has been sent leaves its note-off in the voice's
// PendingOffs, so that queue has to be sent out before the voice is freed. The pool is replaced
// under the audio lock, after the old voices' notes have been ended.
constexpr int32_t kRingSize = static_cast<int32_t>(TDSPStepSequencerVoice::kStepRecords);

// Rounds first and clamps second. The bounds must themselves fit 16 bits, or the cast would alter
// them. With bounds 0 and 127, an input of 130.4 gives 127.
int16_t Clamp16(double x, int32_t lo, int32_t hi) {
  return static_cast<int16_t>(std::clamp<int32_t>(RoundToInt(x), lo, hi));
}

TSynthCardEventData Event(int32_t status, int32_t a, int32_t b, int16_t channel) {
  return TSynthCardEventData{static_cast<int16_t>(status), static_cast<int16_t>(a), static_cast<int16_t>(b), channel};
}

// All four fields count, so an equal value for another controller number or channel is still a new
// event to SendModulation.
bool SameEvent(const TSynthCardEventData& a, const TSynthCardEventData& b) {
  return a.Status == b.Status && a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Channel == b.Channel;
}

}  // namespace

// ---- parameter changes ------------------------------------------------------------------------------

void TSynthCardSeq64Synth::SetMarpOn(bool on) {
  const bool was = MarpOn;
  MarpOn = TakesMidi = TakesNotes = TakesBend = on;
  for (auto& v : MarpVoices) v->Sequencer.SetEnabled(on);
  if (was && !on) {
    Reset(0);
    // Every note the arpeggio started has ended (Reset stopped them); the
    // voices are freed, held or not, so switching on again plays no old arpeggio.
    for (auto& v : MarpVoices) {
      // Strummed notes still waiting here have not sounded, so they need no note-off and are
      // dropped. Left in place they would keep MaySleep false.
      v->StrumQueue.Clear();
      v->ResetVoice();
      v->State = kVoiceFree;
      v->Held = v->NoteOffPending = false;
    }
  }
}

// Reads the current value of one parameter and hands it to the card or to every voice's sequencer.
// Kinds from kMarpSettings upwards are step cells, handled by arithmetic instead of the switch.
void TSynthCardSeq64Synth::ApplyMarpKind(int32_t kind) {
  const int32_t p = KindParam(kind);
  const int32_t v = GetParamInt(p);
  const double x = v;
  if (kind >= kMarpSettings) {
    // The lanes of one step lie next to each other, so an offset of 2 * kMarpLanes + 3 means step
    // 2, lane 3.
    const int32_t step = (kind - kMarpSettings) / kMarpLanes;
    const int32_t lane = (kind - kMarpSettings) % kMarpLanes;
    // Lane 4 is scaled so that 100 becomes 8192 and -50 becomes -4096; the other lanes pass their
    // integer unchanged.
    const int32_t value = lane == 4 ? RoundToInt(x / 100.0 * 8192.0) : v;
    for (auto& m : MarpVoices) m->Sequencer.SetLane(lane, step, value);
    return;
  }
  auto each = [&](auto&& f) {
    for (auto& m : MarpVoices) f(*m);
  };
  switch (kind) {
    case kMarpOn: SetMarpOn(v == 1); break;
    case kMarpGain: VelocityScale = static_cast<float>(x / 100.0); break;
    case kMarpTune: MarpTranspose = static_cast<int16_t>(v); break;
    case kMarpVoices:
      // Only the wish is recorded here. The pool keeps its size until RebuildOwnPools runs, which
      // NeedsVoiceRebuild asks for as soon as the two counts differ.
      WantedMarpVoices = std::clamp(v, 1, 32);
      MarpCountChanged = true;
      break;
    case kMarpFirstEnv: MarpLegato = v > 0; break;
    case kMarpSendWhat:
      // 0 sends everything, 1 notes, 2 modulation, 3 bend, 4 notes and bend, 5 notes and
      // modulation, 6 bend and modulation. Other values send nothing.
      SendNotes = v == 0 || v == 1 || v == 4 || v == 5;
      SendBend = v == 0 || v == 3 || v == 4 || v == 6;
      SendMods = v == 0 || v == 2 || v == 5 || v == 6;
      break;
    case kMarpSteps: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetSteps(v); }); break;
    case kMarpLen: {
      // Read again as a double, because v has already been reduced to an integer.
      const double len = GetParamValue(p);
      each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetStepLength(len); });
      break;
    }
    case kMarpLenF: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetLengthFine(x / 100.0); }); break;
    case kMarpSwing: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetSwing(x / 100.0); }); break;
    case kMarpGlide: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetGlide(x / 100.0); }); break;
    case kMarpOct: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetOctaves(v); }); break;
    case kMarpUnit: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetLengthUnit(v); }); break;
    case kMarpMode: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetMode(v); }); break;
    case kMarpPitchMode: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetPitchMode(v); }); break;
    case kMarpMod1Type: Mod1Type = static_cast<int16_t>(v); break;
    case kMarpMod1Number: Mod1Number = v; break;
    case kMarpMod2Type: Mod2Type = static_cast<int16_t>(v); break;
    case kMarpMod2Number: Mod2Number = v; break;
    case kMarpArp: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetArpChord(v); }); break;
    case kMarpArpMode: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetArpMode(v); }); break;
    case kMarpArpChance: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetArpChance(x / 100.0); }); break;
    case kMarpArpOffset: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetArpOffset(v); }); break;
    case kMarpStrumChord: StrumChord = v; break;
    case kMarpStrumDiatonic: StrumDiatonic = v == 1; break;
    // Tenths of the unit TickPosition counts in: 25 spaces the strummed notes 2.5 apart.
    case kMarpStrumSpacing: StrumSpacing = static_cast<float>(x * 0.1); break;
    case kMarpStrumMode:
      StrumMode = v;
      UpdateStrumPattern();
      break;
    case kMarpKeySig: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetKeySignature(v); }); break;
    case kMarpDiatonic: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetDiatonic(v == 1); }); break;
    case kMarpDiatChance:
      each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetDiatonicChance(x / 100.0); });
      break;
    case kMarpDiatonicMode: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetDiatonicMode(v); }); break;
    case kMarpSmartMod: SmartMod = v == 1; break;
    // At least 1, because RunMarp adds this to a negative countdown; adding zero would never lift
    // it back up.
    case kMarpCtrlPrec: ControllerPeriod = std::max(v, 1); break;
    case kMarpOverlapMode: each([&](TDSPStepSequencerVoice& m) { m.Sequencer.SetOverlapMode(v); }); break;
    case kMarpEnvMix: EnvelopeMix = x / 1000.0; break;
    case kMarpEnvAttack: each([&](TDSPStepSequencerVoice& m) { m.Env1.SetAttack(TimecentsToMs(static_cast<float>(x))); }); break;
    case kMarpEnvDecay: each([&](TDSPStepSequencerVoice& m) { m.Env1.SetDecay(TimecentsToMs(static_cast<float>(x))); }); break;
    case kMarpEnvSustain: each([&](TDSPStepSequencerVoice& m) { m.Env1.SetSustain(x / 127.0); }); break;
    case kMarpEnvRelease:
      each([&](TDSPStepSequencerVoice& m) { m.Env1.SetRelease(TimecentsToMs(static_cast<float>(x))); });
      break;
    default: break;
  }
}

// In each row the first number is the pattern's length and the rest are strum directions, one per
// step: -1 plays the chord from its last member to its first, anything else from first to last.
// Mode 6 is {3, 1, 1, -1}, two forward strums and one backward. A mode outside 0 to 9 uses row 0.
void TSynthCardSeq64Synth::UpdateStrumPattern() {
  StrumPattern.fill(0);
  static const int32_t kPatterns[10][5] = {{1, 0},         {1, 1},         {2, 1, -1},     {2, -1, 1},
                                           {3, 1, -1, 1},  {3, -1, 1, -1}, {3, 1, 1, -1},  {3, -1, -1, 1},
                                           {4, 1, 1, -1, -1}, {4, -1, -1, 1, 1}};
  const int32_t* row = StrumMode >= 0 && StrumMode < 10 ? kPatterns[StrumMode] : kPatterns[0];
  StrumPatternLength = row[0];
  for (int32_t i = 0; i < row[0]; ++i) StrumPattern[static_cast<size_t>(i)] = row[i + 1];
}

// ---- overrides --------------------------------------------------------------------------------------

void TSynthCardSeq64Synth::ResetControllers(int channel) {
  IncomingBend = 0.0f;
  TSynthCardArpSynth::ResetControllers(channel);
}

void TSynthCardSeq64Synth::SetRateContext(TDSPRateContext* given) {
  // The base class runs first because the voices are handed the member Context, not the argument.
  TSynthCardArpSynth::SetRateContext(given);
  if (!MarpPresent) return;
  TAudioLockGuard lock;
  PassRateContextToMarpVoices();
  PassTempoToMarpVoices();
  PassPlayStateToMarpVoices();
}

void TSynthCardSeq64Synth::PlayStateChanged() {
  TSynthCardArpSynth::PlayStateChanged();
  PassPlayStateToMarpVoices();
}

void TSynthCardSeq64Synth::TempoChanged() {
  TSynthCardArpSynth::TempoChanged();
  PassTempoToMarpVoices();
}

void TSynthCardSeq64Synth::KillAllVoices() {
  TSynthCardArpSynth::KillAllVoices();
  if (MarpPresent) StopMarpNotes();
}

void TSynthCardSeq64Synth::PassRateContextToMarpVoices() {
  for (auto& v : MarpVoices) v->SetRateContext(Context);
}
void TSynthCardSeq64Synth::PassTempoToMarpVoices() {
  // A tempo of zero or less is replaced by 120, so the voices always receive a positive one.
  for (auto& v : MarpVoices) v->SetTempo(static_cast<float>(Tempo > 0 ? Tempo : 120.0));
}
void TSynthCardSeq64Synth::PassPlayStateToMarpVoices() {
  for (auto& v : MarpVoices) v->SetPlayState(PlayState);
}

// ---- the pool ---------------------------------------------------------------------------------------

bool TSynthCardSeq64Synth::MaySleep() const {
  if (!TSynthCardArpSynth::MaySleep()) return false;
  for (const auto& v : MarpVoices)
    if (v->State != kVoiceFree || !v->PendingOffs.Empty() || !v->StrumQueue.Empty()) return false;
  return true;
}

bool TSynthCardSeq64Synth::NeedsVoiceRebuild() {
  return MarpPresent && (MarpPoolSize != WantedMarpVoices || MarpForcedRebuild);
}

// Builds the new voices without holding the lock and takes it only to read the count and to swap,
// so the allocations don't block whoever else needs the lock.
void TSynthCardSeq64Synth::RebuildOwnPools() {
  if (!MarpPresent) return;
  int32_t n = 1;
  {
    TAudioLockGuard lock;
    // The same range as in ApplyMarpKind, so MarpPoolSize can reach the wanted count and
    // NeedsVoiceRebuild turns false again.
    n = std::clamp(WantedMarpVoices, 1, 32);
  }
  std::vector<std::unique_ptr<TDSPStepSequencerVoice>> fresh;
  fresh.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    auto v = std::make_unique<TDSPStepSequencerVoice>();
    v->SetParamBlock(&MidiState);
    v->VoiceParams = &VoiceParams;
    v->SetSharedData(SharedBlock);
    v->SetRateContext(Context);
    v->Index = static_cast<int16_t>(i);
    v->Polyphony = static_cast<int16_t>(n);
    v->DSPOwner = this;
    v->FirstBlockMark = -1;
    fresh.push_back(std::move(v));
  }
  {
    TAudioLockGuard lock;
    MarpRebuilding = true;
    // The old pool's notes end before it goes.
    StopMarpNotes();
    // After the swap MarpVoices holds the new voices, so everything set up below applies to them
    // and not to the old pool.
    fresh.swap(MarpVoices);
    MarpPoolSize = MarpVoiceCount = n;
    HighestUsed = 0;
    MarpForcedRebuild = MarpCountChanged = false;
    // Must be pointed at a new voice, since the one it referred to is destroyed with the old pool.
    LastStartedVoice = MarpVoices.empty() ? nullptr : MarpVoices[0].get();
    if (LastStartedVoice) LastStartedVoice->GlideSource = -1000.0;
    LastMarpNote = -1000;
    PassTempoToMarpVoices();
    PassPlayStateToMarpVoices();
    for (auto& v : MarpVoices) v->Sequencer.SetEnabled(MarpOn);
    MarpRebuilding = false;
  }
  // fresh holds the old pool: freed here, outside the lock.
}

// ---- MIDI input -------------------------------------------------------------------------------------

void TSynthCardSeq64Synth::ProcessMidiEvent(const TSynthCardEventData& event) {
  if (!TakesMidi) {
    TSynthCardArpSynth::ProcessMidiEvent(event);
    return;
  }
  switch (event.Status) {
    case midi::kNoteOff:
      if (!TakesNotes || !UpdateActive()) break;
      MarpNoteOff(event);
      NoteCount = 0;
      return;
    case midi::kNoteOn:
      if (!TakesNotes || !UpdateActive()) break;
      NoteCount = 0;
      // In MIDI a note-on with velocity 0 means note-off, so it is rewritten as one before it is
      // handled.
      if (event.Data2 == 0) {
        TSynthCardEventData off = event;
        off.Status = midi::kNoteOff;
        MarpNoteOff(off);
      } else {
        MarpNoteOn(event);
      }
      return;
    case midi::kPitchBend:
      if (!TakesBend || !UpdateActive()) break;
      // Maps the bend range to -1.0 to 1.0: -8192 gives -1.0 and 8191 gives 1.0. RunMarp scales it
      // back and adds the step's own bend.
      IncomingBend = static_cast<float>((std::clamp<int32_t>(event.Data2, -8192, 8191) + 8192) / 16383.0 * 2.0 - 1.0);
      return;
    default: break;
  }
  TSynthCardArpSynth::ProcessMidiEvent(event);
}

// Finds a voice for the key, optionally a legato source to start from, and starts it. The scan
// runs under the audio lock and gathers all candidates in one pass. A larger Age means an older
// voice, as Age is set to 0 on each start.
void TSynthCardSeq64Synth::MarpNoteOn(const TSynthCardEventData& event) {
  if (MarpVoices.empty()) return;
  TAudioLockGuard lock;
  TDSPStepSequencerVoice *sameSounding = nullptr, *sameReleasing = nullptr, *freeVoice = nullptr;
  TDSPStepSequencerVoice *oldSounding = nullptr, *youngSounding = nullptr, *oldReleasing = nullptr,
                         *youngReleasing = nullptr;
  int32_t sounding = 0, busy = 0;
  for (auto& p : MarpVoices) {
    TDSPStepSequencerVoice* v = p.get();
    if (v->State == kVoiceSounding) {
      ++sounding;
      ++busy;
      if (v->Note == event.Data1) sameSounding = v;
      if (!oldSounding || v->Age > oldSounding->Age) oldSounding = v;
      if (!youngSounding || v->Age < youngSounding->Age) youngSounding = v;
    } else if (v->State == kVoiceReleasing) {
      ++busy;
      if (v->Note == event.Data1) sameReleasing = v;
      if (!oldReleasing || v->Age > oldReleasing->Age) oldReleasing = v;
      if (!youngReleasing || v->Age < youngReleasing->Age) youngReleasing = v;
    } else {
      freeVoice = v;
    }
  }
  // Mode 7 asks for a restart on every note, mode 6 only when no voice is sounding. Releasing
  // voices don't count as sounding.
  if (WaveResetMode == 7 || (WaveResetMode == 6 && sounding == 0)) SeqRestartPending = 1;
  // A voice already on this key is reused first, so repeating a key doesn't take up a second one.
  // Next come a free voice, the oldest releasing one and, as a last resort, the oldest sounding
  // one.
  TDSPStepSequencerVoice* v = sameReleasing   ? sameReleasing
                              : sameSounding  ? sameSounding
                              : freeVoice     ? freeVoice
                              : oldReleasing  ? oldReleasing
                              : oldSounding   ? oldSounding
                                              : MarpVoices[0].get();
  TVoiceBase* source = nullptr;
  // The legato source is the most recently started voice, sounding or releasing. It may be the
  // very voice that was just chosen.
  if (MarpLegato && busy > 0) {
    if (youngSounding && youngReleasing) source = youngSounding->Age < youngReleasing->Age ? youngSounding : youngReleasing;
    else source = youngSounding ? youngSounding : youngReleasing;
  }
  // Saved before the state is overwritten, because the note start passes on what the voice was
  // doing before.
  const int32_t previous = v->State;
  v->State = kVoiceFree;
  HighestUsed = std::max<int32_t>(HighestUsed, v->Index + 1);
  v->Velocity = std::min(event.Data2 * (1.0 / 127.0), 1.0);
  v->Channel = event.Channel;
  TVoiceNoteStart r;
  r.Legato = MarpLegato && source;
  r.LegatoModeIndex = 1;
  r.PreviousState = previous;
  r.SourceVoice = source;
  r.TargetVoice = v;
  r.ContinueFactor = 1.0f;
  r.Key = event.Data1;
  r.Velocity = event.Data2;
  PrepareNoteStart(r);
  StartVoice(r);
  v->State = kVoiceSounding;
  v->Held = v->NoteOffPending = v->Fading = false;
  v->Note = event.Data1;
  v->SoundingKey = event.Data1;
  // The previous key and velocity are copied into the voice before the two members are overwritten
  // with this note's.
  v->NoteValues.PrevKey = static_cast<int16_t>(LastMarpKey);
  v->NoteValues.PrevVelocity = static_cast<int16_t>(LastMarpVelocity);
  LastMarpKey = event.Data1;
  LastMarpVelocity = event.Data2;
  // -1000 means there is no earlier note. The glide then starts at the note's own key, so it has
  // no distance to cover.
  v->GlideSource = LastMarpNote == -1000 ? event.Data1 : LastMarpNote;
  LastMarpNote = event.Data1;
  v->Age = 0;
  v->InitNoteValues();
  LastStartedVoice = v;
}

// Ends the first sounding voice on this key and stops there. Voices already releasing or fading
// are passed over, so a second note-off for the same key can't release them again.
void TSynthCardSeq64Synth::MarpNoteOff(const TSynthCardEventData& event) {
  for (auto& p : MarpVoices) {
    TDSPStepSequencerVoice& v = *p;
    if (v.State != kVoiceSounding || v.Fading || v.Note != event.Data1) continue;
    // A held voice keeps sounding; the note-off is only remembered in NoteOffPending.
    if (v.Held) {
      v.NoteOffPending = true;
    } else {
      v.NoteOff();
      v.State = kVoiceReleasing;
    }
    return;
  }
}

// ---- the engine -------------------------------------------------------------------------------------

void TSynthCardSeq64Synth::SendMarpEvent(const TSynthCardEventData& event) {
  TSynthCardArpSynth::ProcessMidiEvent(event);
}

void TSynthCardSeq64Synth::AddPendingNoteOff(TDSPStepSequencerVoice& v, const TDelayEvent& e) {
  // Full: the oldest note-off goes now, so none is ever lost.
  if (v.PendingOffs.Full()) SendMarpEvent(v.PendingOffs.PopOldest().Event);
  v.PendingOffs.Push(e);
}

// Sends waiting note-offs and removes them from the queue. All empties it, Untied takes those with
// RecordIndex -1, and Due takes those whose step has ended and whose full length has passed.
void TSynthCardSeq64Synth::ReleasePendingNotes(TDSPStepSequencerVoice& v, TRelease mode) {
  const float tick = static_cast<float>(v.Sequencer.TickPosition);
  switch (mode) {
    case TRelease::All:
      while (!v.PendingOffs.Empty()) SendMarpEvent(v.PendingOffs.PopOldest().Event);
      break;
    case TRelease::Untied:
      v.PendingOffs.TakeIf([&](const TDelayEvent& e) {
        if (e.RecordIndex != -1) return false;
        SendMarpEvent(e.Event);
        return true;
      });
      break;
    case TRelease::Due:
      v.PendingOffs.TakeIf([&](const TDelayEvent& e) {
        if (e.RecordIndex < 0 || e.RecordIndex >= kRingSize) return false;
        const TMarpStepRecord& r = v.StepRecords[static_cast<size_t>(e.RecordIndex)];
        // Every strummed note lasts as long as its step, counted from its own start. If a step
        // runs from tick 100 to 112, its Length is 12, and a note sent at 103 ends at 115. Until
        // the step has ended its length is unknown, so the note-off waits.
        if (!r.Ended || tick - e.Time < r.Length) return false;
        SendMarpEvent(e.Event);
        return true;
      });
      break;
  }
}

void TSynthCardSeq64Synth::FlushStrumQueue(TDSPStepSequencerVoice& v) {
  const float tick = static_cast<float>(v.Sequencer.TickPosition);
  v.StrumQueue.TakeIf([&](const TDelayEvent& e) {
    // A note stays queued until its delay has passed; a delay of 0 is sent on the first flush.
    if (e.Delay > tick - e.Time) return false;
    SendMarpEvent(e.Event);
    // Copying the whole event keeps RecordIndex, which ties the note-off to its step. Time is then
    // reset to the moment of sounding, because the length is counted from there and not from when
    // the note was queued.
    TDelayEvent off = e;
    off.Event = Event(midi::kNoteOff, e.Event.Data1, 0, e.Event.Channel);
    off.Time = tick;
    AddPendingNoteOff(v, off);
    return true;
  });
}

// Queues one chord member and moves the delay on for the next. With a spacing of 2.5, three
// members get 0, 2.5 and 5. StrumChord and member must be valid indexes; RunMarp checks the first
// and loops within the chord's size for the second.
void TSynthCardSeq64Synth::QueueStrumNote(TDSPStepSequencerVoice& v, int32_t member, int32_t velocity, float& delay) {
  TDSPMIDIStepSequencer& s = v.Sequencer;
  const auto& chord = ChordTable[static_cast<size_t>(StrumChord)];
  int16_t note = Clamp16(s.NoteValue + v.SoundingKey + MarpTranspose + chord.Offsets[static_cast<size_t>(member)], 0, 127);
  // A KeySignature below -7 stands for the host's key signature.
  if (StrumDiatonic) note = SnapPitchUpToKey(s.KeySignature >= -7 ? s.KeySignature : s.HostKeySignature, note);
  s.LastNote = note;
  TDelayEvent e;
  e.Time = static_cast<float>(s.TickPosition);
  e.Delay = delay;
  e.Event = Event(midi::kNoteOn, note, velocity, v.Channel);
  e.RecordIndex = v.RecordPosition;
  v.StrumQueue.Push(e);  // a full queue drops the note before it sounds
  delay += StrumSpacing;
}

// Clamps the value to 0 to 1 and scales it to the target: 1.0 becomes 127 for type 1 and 16383 for
// types 2 and 3. Type 4 sets a parameter directly on the cards wired to the first output, so it
// skips the repeat check below.
void TSynthCardSeq64Synth::SendModulation(int32_t type, int32_t number, int16_t channel, double value,
                                          TDSPStepSequencerVoice& voice) {
  value = std::clamp(value, 0.0, 1.0);
  TSynthCardEventData e{};
  switch (type) {
    case 1: e = Event(midi::kControlChange, number, RoundToInt(value * 127), channel); break;
    case 2: e = Event(midi::kCardRpn, number, RoundToInt(value * 16383), channel); break;
    case 3: e = Event(midi::kCardNrpn, number, RoundToInt(value * 16383), channel); break;
    case 4:
      // Only parameters the wired card has.
      if (MidiOutputs.empty()) return;
      for (auto& w : MidiOutputs[0]->Wires)
        if (TDSPPLuginX* r = w->Remote(); r && number >= 0 && number < r->ParamCount()) r->SetParamNormalized(number, value);
      return;
    default: return;
  }
  // Only types 1 to 3 get this far, so the index stays within 0 to 2. The last event is stored
  // even while SmartMod is off, so switching it on compares against what was really sent.
  TSynthCardEventData& last = voice.LastSent[static_cast<size_t>(type - 1)];
  if (SmartMod && SameEvent(last, e)) return;
  SendMarpEvent(e);
  last = e;
}

// One pass over the busy voices. For each it advances the sequencer, sends controllers, plays
// strummed notes that are due, ends finished notes, starts a new step, closes an ended one, and
// finally frees the voice if its envelope is over.
void TSynthCardSeq64Synth::RunMarp() {
  if (!MarpPresent) return;
  UpdateVoiceCount();
  if (!MarpOn) return;
  const int32_t chords = static_cast<int32_t>(ChordTable.size());
  for (auto& p : MarpVoices) {
    TDSPStepSequencerVoice& v = *p;
    if (v.State == kVoiceFree) continue;
    TDSPMIDIStepSequencer& s = v.Sequencer;
    const double mix = MixVoiceEnvelope(v, EnvelopeMix);
    // Set before ProcessSample so that the step is worked out for the key this voice is playing
    // now.
    s.SoundingKey = v.SoundingKey;
    s.ProcessSample();
    const float tick = static_cast<float>(s.TickPosition);
    if (s.CtrlCountdown < 0) {
      // Adding the period instead of assigning it keeps the overshoot, so the average rate holds:
      // -3 with a period of 16 continues at 13.
      s.CtrlCountdown += ControllerPeriod;
      if (SendBend) {
        SendMarpEvent(Event(midi::kPitchBend, 0, Clamp16(s.StepBend + IncomingBend * 8192.0, -8192, 8191), v.Channel));
        BendSent = true;
      } else if (BendSent) {
        BendSent = false;
        SendMarpEvent(Event(midi::kPitchBend, 0, Clamp16(IncomingBend * 8192.0, -8192, 8191), v.Channel));
      }
      if (SendMods) {
        SendModulation(Mod1Type, Mod1Number, v.Channel, s.Mod1, v);
        SendModulation(Mod2Type, Mod2Number, v.Channel, s.Mod2, v);
      }
    }
    if (StrumChord > 0) FlushStrumQueue(v);
    ReleasePendingNotes(v, TRelease::Due);
    // The engine flags a start: its offsets include -1 (a real note a semitone down).
    if (s.NoteStarted && v.State != kVoiceFree && SendNotes) {
      // The level offset is added on the 0 to 127 scale before the gains apply. Velocity 1.0,
      // offset -27, scale 0.5 and mix 1.0 give (127 - 27) * 0.5 = 50.
      const int32_t velocity =
          std::clamp(RoundToInt((v.Velocity * 127 + s.LevelOffset) * VelocityScale * mix), 0, 127);
      if (StrumChord >= 1 && StrumChord < chords) {
        const int32_t n = static_cast<int32_t>(ChordTable[static_cast<size_t>(StrumChord)].Offsets.size());
        // Wraps the counter before it indexes the pattern, which may have become shorter since the
        // last step.
        if (s.StepCounter >= StrumPatternLength || s.StepCounter < 0) s.StepCounter = 0;
        float delay = 0.0f;
        // Opens this step's record with its start tick, not yet ended. The strummed notes queued
        // below refer to it by RecordPosition.
        v.StepRecords[static_cast<size_t>(v.RecordPosition)] = TMarpStepRecord{tick, 0, 0.0f};
        if (StrumPattern[static_cast<size_t>(s.StepCounter)] == -1)
          for (int32_t u = n - 1; u >= 0; --u) QueueStrumNote(v, u, velocity, delay);
        else
          for (int32_t u = 0; u < n; ++u) QueueStrumNote(v, u, velocity, delay);
        // The first member has no delay, so this second flush sends it in the same pass instead of
        // the next.
        FlushStrumQueue(v);
      } else {
        const int16_t note = Clamp16(s.NoteValue + v.SoundingKey + MarpTranspose, 0, 127);
        s.LastNote = note;
        SendMarpEvent(Event(midi::kNoteOn, note, velocity, v.Channel));
        // Must come before this note's own note-off is queued, or the new note would end at once.
        // The older notes end only after the new one has started, so the two overlap.
        if (s.Cut != -1) ReleasePendingNotes(v, TRelease::All);
        TDelayEvent off;
        off.Time = tick;
        off.Event = Event(midi::kNoteOff, note, 0, v.Channel);
        AddPendingNoteOff(v, off);
      }
    }
    // Closes the step: its length becomes known and the ring moves on. Due runs again after that,
    // because strummed notes could not be released while the record was open.
    if (s.GateEnd != -1) {
      TMarpStepRecord& r = v.StepRecords[static_cast<size_t>(v.RecordPosition)];
      r.Ended = 1;
      r.Length = tick - r.Start;
      v.RecordPosition = (v.RecordPosition + 1) % kRingSize;
      ReleasePendingNotes(v, TRelease::Untied);
      ReleasePendingNotes(v, TRelease::Due);
    }
    // Once free, the voice is skipped by this loop, so its queues are emptied first. Strummed
    // notes not yet sent are dropped, and those already sent get their note-offs.
    if (v.EnvelopeEnded()) {
      v.StrumQueue.Clear();
      ReleasePendingNotes(v, TRelease::All);
      v.State = kVoiceFree;
    }
  }
}

// Ends what every voice has sent and drops what it hasn't, but resets only voices that aren't
// held. Setting the glide members to -1000 makes the next note start without a glide from an old
// one.
void TSynthCardSeq64Synth::StopMarpNotes() {
  for (auto& p : MarpVoices) {
    TDSPStepSequencerVoice& v = *p;
    ReleasePendingNotes(v, TRelease::All);
    v.StrumQueue.Clear();
    if (!v.Held) {
      v.ResetVoice();
      v.State = kVoiceFree;
    }
  }
  if (LastStartedVoice) LastStartedVoice->GlideSource = -1000.0;
  LastMarpNote = -1000;
}
