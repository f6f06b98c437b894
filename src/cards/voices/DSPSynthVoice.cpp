/*
 * Takes a voice from note start to reset in three layers, each calling the one below before it
 * passes the event to the parts it adds. At a note start the Retrigger modes, one per kind of
 * part, decide whether that part restarts, continues from the source voice or runs on.
 * InitNoteValues prepares the values from which UpdateVelocityScaling computes TargetAmplitude,
 * and SmoothAmplitude moves Amplitude there. Rate context and shared data are kept in the voice as
 * well as handed on, so parts created later can be given the same ones.
 */
#include "cards/voices/DSPSynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// One block shared by all voices whose card has not set VoiceParams, so the pointer can be read
// from construction on; a write through it would reach all of those voices.
TVoiceParamBlock& DefaultVoiceParams() {
  static TVoiceParamBlock block;
  return block;
}
}  // namespace

// With KeyScaling 0.5 the caller passes a = 6: key 90 (x = 0.5) gives r = 3 and a gain of 1/4, key
// 30 gives r = -3 and a gain of 4.
double KeyScaleFactor(double a, double x) {
  if (x == 0.0) return 1.0;
  const double r = a * x;
  if (r > 0.0) return 1.0 / std::min(1.0 + r, 12.0);
  return 1.0 + std::min(std::fabs(r), 11.0);
}

// Callers pass 12 times their setting, which the division by 12 undoes. KeyMod 0.1 at key 70 gives
// r = 1 and a factor of 0.5; at key 50 it gives 2. The result stays within 1/12 to 13.
double CurveValue(double amount, double x) {
  if (x == 0.0) return 1.0;
  const double r = x * amount / 12.0;
  if (r > 0.0) return 1.0 / std::min(1.0 + r, 12.0);
  return 1.0 + std::min(std::fabs(r), 12.0);
}

TVoiceBase::TVoiceBase() : VoiceParams(&DefaultVoiceParams()) { ShareRateContext(); }
TVoiceBase::~TVoiceBase() = default;

// State is not set here, so the caller has to do that. Amplitude drops to 0 only for a voice that
// was free; one taken while sounding moves on from its present level, which avoids a jump.
void TVoiceBase::NoteOn(TVoiceNoteStart& note) {
  UpdateCounter = 220;
  Fading = false;
  if (!note.Legato) LegatoValue = 0.0;
  if (note.PreviousState == kVoiceFree) Amplitude = 0.0;
}

void TVoiceBase::NoteOff() {
  Held = false;
  NoteOffPending = false;
  ReleaseAge = 0;
  State = kVoiceReleasing;
}

// State and ReleaseAge stay as they are at this level; TDSPEnvVoice::FadeOut moves them on.
void TVoiceBase::FadeOut() {
  Fading = true;
  ChannelBound = Held = Hold2 = NoteOffPending = false;
}

void TVoiceBase::SetSharedData(void* data) {
  SharedData = data;
  ApplySharedData(data);
}

// Reads KeyOffset, Key and NoteVelocity, so InitNoteValues must have filled them for this note.
// The velocity curve lies between linear and square: 1 gives 1, 0.5 gives 0.5 * 0.75 = 0.375.
void TVoiceBase::UpdateVelocityScaling() {
  const TVoiceParamBlock& p = *VoiceParams;
  const float k = static_cast<float>(KeyScaleFactor(12.0f * p.KeyScaling, NoteValues.KeyOffset));
  const double v = Velocity;
  VelocityGain = k * (v * (0.5 * v + 0.5));
  TargetAmplitude = p.Level * VelocityGain;
  const double kf = CurveValue(12.0 * p.KeyMod, NoteValues.Key - 60);
  const double vf = CurveValue(12.0 * p.VelocityMod, NoteValues.NoteVelocity - 64);
  NoteValues.ModFactor = static_cast<float>(vf * kf);
}

// Centres key and velocity on 60 and 64: key 90 gives KeyOffset 0.5, velocity 127 gives
// VelocityOffset 63/64. The clamp holds Key to the MIDI range while Note itself stays unchanged.
// The scaling comes last because it reads these values.
void TVoiceBase::InitNoteValues() {
  Fading = false;
  NoteValues.Key = static_cast<int16_t>(std::clamp<int>(Note, 0, 127));
  NoteValues.NoteVelocity = static_cast<int16_t>(std::clamp(std::nearbyint(Velocity * 127.0), 0.0, 127.0));
  NoteValues.KeyOffset = static_cast<float>((NoteValues.Key - 60) * (1.0 / 60.0));
  NoteValues.VelocityOffset = static_cast<float>((NoteValues.NoteVelocity - 64) * (1.0 / 64.0));
  UpdateVelocityScaling();
}

void TVoiceBase::ResetVoice() {
  Fading = Held = NoteOffPending = false;
  State = kVoiceFree;
  Age = 0;
  ReleaseAge = 0;
  Note = 48;
  GlideFrom = 48.0;
  Pitch = 48.0;
  SearchNote = Note;
  NoteValues = TVoiceNoteValues{};
}

// Small gaps close faster in proportion than large ones: a gap of 0.5 moves by 0.25, a gap of 1 by
// 0.2. At 0.8 both formulas take a fifth of the gap, so the step has no break there.
double TVoiceBase::SmoothAmplitude(double& old) {
  old = Amplitude;
  const double d = TargetAmplitude - Amplitude;
  double now;
  // Landing exactly on the target ends the approach, which would otherwise only keep getting
  // nearer.
  if (std::fabs(d) < 0.01) now = TargetAmplitude;
  else if (std::fabs(d) <= 0.8) now = Amplitude + d * (1.0 - std::fabs(d));
  else now = Amplitude + 0.2 * d;
  Amplitude = now;
  // The move is spread over SamplesPerMs samples; with a count of 0 the step is 0, though
  // Amplitude has already moved.
  const int32_t n = Context->SamplesPerMs;
  return n > 0 ? (now - old) / n : 0.0;
}

// ---- TDSPEnvVoice ---------------------------------------------------------------------

TDSPEnvVoice::TDSPEnvVoice() {
  Env1.ShareRateContext();
  Env2.ShareRateContext();
}
TDSPEnvVoice::~TDSPEnvVoice() = default;

void TDSPEnvVoice::NoteOn(TVoiceNoteStart& note) {
  TVoiceBase::NoteOn(note);
  // Without a usable source the voice acts as its own, so modes 1 and 2 continue from its own
  // envelopes.
  TVoiceBase* src = note.SourceVoice ? note.SourceVoice : this;
  auto* source = dynamic_cast<TDSPEnvVoice*>(src);
  if (!source) source = this;
  const uint8_t mode = note.Retrigger[kNoteStartEnvelopes];
  // Finished is cleared in each mode, since a reset leaves it set. Modes above 2 do nothing more,
  // and the envelope goes on from its present state.
  auto start = [&](TDSPEnvelope& env, TDSPEnvelope* other) {
    env.Finished = false;
    if (mode == 0 || ((mode == 1 || mode == 2) && !other)) env.Trigger(Velocity);
    else if (mode == 1) env.TakeOverFrom(*other, note, Velocity);
    else if (mode == 2) env.LegatoStart(*other, note, Velocity);
  };
  start(Env1, &source->Env1);
  start(Env2, &source->Env2);
  // The two voices may hold different numbers of further envelopes. One without a counterpart gets
  // null and is triggered afresh in modes 1 and 2.
  for (size_t i = 0; i < MoreEnvelopes.size(); ++i)
    start(*MoreEnvelopes[i], i < source->MoreEnvelopes.size() ? source->MoreEnvelopes[i].get() : nullptr);
}

void TDSPEnvVoice::ReleaseEnvelopes() {
  Env1.Release();
  Env2.Release();
  for (auto& e : MoreEnvelopes) e->Release();
}

void TDSPEnvVoice::NoteOff() {
  TVoiceBase::NoteOff();
  ReleaseEnvelopes();
}

void TDSPEnvVoice::FadeOut() {
  TVoiceBase::FadeOut();
  // A stolen voice must end by itself, also one that the sustain pedal held.
  if (State == kVoiceSounding) State = kVoiceReleasing;
  // Restarted even if the voice was already releasing, so the age then counts from the steal.
  ReleaseAge = 0;
  ReleaseEnvelopes();
}

// Leaves the envelopes at zero and marked Finished, which holds until the next NoteOn clears the
// mark.
void TDSPEnvVoice::ResetVoice() {
  TVoiceBase::ResetVoice();
  for (TDSPEnvelope* e : {static_cast<TDSPEnvelope*>(&Env1), static_cast<TDSPEnvelope*>(&Env2)}) {
    e->SetGateValue(0.0);
    e->ClearOutput();
    e->Counter = 0;
    e->Finished = true;
  }
  for (auto& e : MoreEnvelopes) {
    e->SetGateValue(0.0);
    e->ClearOutput();
    e->Finished = true;
  }
}

void TDSPEnvVoice::SetRateContext(TDSPRateContext* given) {
  TVoiceBase::SetRateContext(given);
  Env1.SetRateContext(Context);
  Env2.SetRateContext(Context);
  for (auto& e : MoreEnvelopes) e->SetRateContext(Context);
}

// The old envelopes are destroyed first, so pointers to them become invalid and their state is
// lost. An n of 0 or less leaves none. The new ones get the voice's present Context, as they
// missed earlier rate changes.
void TDSPEnvVoice::SetEnvelopeCount(int32_t n) {
  MoreEnvelopes.clear();
  for (int32_t i = 0; i < n; ++i) {
    MoreEnvelopes.push_back(std::make_unique<TDSPADHADSR>());
    MoreEnvelopes.back()->ShareRateContext();
    MoreEnvelopes.back()->SetRateContext(Context);
  }
}

// ---- TDSPSynthVoice -------------------------------------------------------------------

namespace {
// Read once, in the voice's constructor. A voice built while it is false keeps null oscillators,
// filters and shapers for good unless someone fills them, hence the null tests in the loops below.
bool gVoicesCreateDspObjects = true;

// What the multi-point envelope players take from a note start.
TMultiPointEnvNote EnvNoteFor(const TVoiceNoteStart& note) {
  TMultiPointEnvNote e;
  e.MasterContinue = note.ContinueLevel;
  e.MpEc1Continue = note.ContinueFactor;
  e.MpEc2Continue = note.ContinueFactor;
  e.CrossfadeFactor = note.EnvContXFadeLen;
  return e;
}

// The count is the starting voice's own; both arrays have N players, so the index also fits a
// source that uses fewer. Without a source a player hands over to itself. Modes other than 0, 1, 2
// and 6 restart it.
template <size_t N>
void StartPlayers(std::array<TMultiPointEnvPlayer, N>& own, std::array<TMultiPointEnvPlayer, N>* source, int32_t count,
                  uint8_t mode, const TMultiPointEnvNote& env) {
  for (int32_t i = 0; i < count; ++i) {
    TMultiPointEnvPlayer* p = &own[static_cast<size_t>(i)];
    TMultiPointEnvPlayer* from = source ? &(*source)[static_cast<size_t>(i)] : p;
    switch (mode) {
      case 0: MultiPointEnvVoiceStart(p, env); break;
      case 1: MultiPointEnvVoiceHandOverReleased(from, p, env); break;
      case 2: MultiPointEnvVoiceHandOver(from, p, env); break;
      case 6: MultiPointEnvVoiceTrigger(p, env); break;
      default: MultiPointEnvVoiceRestart(p, env); break;
    }
  }
}

// The shared data must point to a TSynthVoiceShared, as the cast is unchecked. Players keep the
// address of its EnvTempo, so the block has to outlive their use of it.
const TMultiPointEnvTempo* PlayerTempo(void* shared) {
  return shared ? &static_cast<TSynthVoiceShared*>(shared)->EnvTempo : &DefaultMultiPointEnvTempo();
}
}  // namespace

void SetVoicesCreateDspObjects(bool on) { gVoicesCreateDspObjects = on; }
bool VoicesCreateDspObjects() { return gVoicesCreateDspObjects; }

TDSPSynthVoice::TOscillatorSlot::TOscillatorSlot() {
  Osc.ShareRateContext();
  Tune.ShareRateContext();
}

TDSPSynthVoice::TDSPSynthVoice() {
  if (gVoicesCreateDspObjects) {
    for (auto& o : Oscillators) {
      o = std::make_unique<TDSPOscillator>();
      o->ShareRateContext();
    }
    for (auto& f : Filters) {
      f = std::make_unique<TDSPMultiFilter>();
      f->ShareRateContext();
    }
    for (auto& s : Shapers) {
      s = std::make_unique<TDSPMultiShaper1>();
      s->ShareRateContext();
    }
  }
  const TMultiPointEnvTempo* tempo = PlayerTempo(SharedData);
  // All players are initialised, not just those in use, because the counts are still 0 here and
  // ReleasePlayers later walks the whole arrays.
  for (auto& p : GroupA) {
    InitMultiPointEnvPlayer(p);
    p.Tempo = tempo;
  }
  for (auto& p : GroupB) {
    InitMultiPointEnvPlayer(p);
    p.Tempo = tempo;
  }
}
TDSPSynthVoice::~TDSPSynthVoice() = default;

// The envelopes start first, then players, sequencers and oscillators, each by its own mode. A
// note may thus restart its envelopes while the oscillator phases continue from the source voice.
void TDSPSynthVoice::NoteOn(TVoiceNoteStart& note) {
  TDSPEnvVoice::NoteOn(note);
  auto* source = dynamic_cast<TDSPSynthVoice*>(note.SourceVoice);
  const TMultiPointEnvNote env = EnvNoteFor(note);
  StartPlayers(GroupA, source ? &source->GroupA : nullptr, GroupACount, note.Retrigger[kNoteStartEnvGroupA], env);
  StartPlayers(GroupB, source ? &source->GroupB : nullptr, GroupBCount, note.Retrigger[kNoteStartEnvGroupB], env);

  const uint8_t seqMode = note.Retrigger[kNoteStartSequencers];
  for (size_t i = 0; i < Sequencers.size(); ++i) {
    TVoiceSequencer* s = Sequencers[i].get();
    if (!s) continue;
    if (seqMode == 1 || seqMode == 2) {
      // A voice that is its own source has nothing to copy, so its sequencer simply runs on; the
      // same happens if the source's slot is empty.
      const TVoiceSequencer* from = source && source != this ? source->Sequencers[i].get() : nullptr;
      if (from) s->CopyStateFrom(*from);
    } else if (s->Enabled && (seqMode == 0 || s->RetriggerOnNote)) {
      s->Restart();
    }
  }

  const uint8_t oscMode = note.Retrigger[kNoteStartOscillators];
  // Mode 0 restarts only the oscillators flagged in OscSync. Modes above 2 leave phases and
  // counters untouched.
  if (oscMode == 0) SyncOscillators();
  else if (oscMode == 1 || oscMode == 2) CopyFromSourceVoice(note);
}

void TDSPSynthVoice::ReleasePlayers() {
  for (auto& p : GroupA) MultiPointEnvNoteOff(&p);
  for (auto& p : GroupB) MultiPointEnvNoteOff(&p);
}

void TDSPSynthVoice::NoteOff() {
  TDSPEnvVoice::NoteOff();
  ReleasePlayers();
}

void TDSPSynthVoice::FadeOut() {
  TDSPEnvVoice::FadeOut();
  ReleasePlayers();
}

// The counters go back to 0 even where the slot has no oscillator, so they always restart together
// with the phase.
void TDSPSynthVoice::RestartOscillator(int i) {
  const auto k = static_cast<size_t>(i);
  if (Oscillators[k]) Oscillators[k]->ResetPhase();
  OscCounterA[k] = 0;
  OscCounterB[k] = 0;
}

void TDSPSynthVoice::SyncOscillators() {
  for (int i = 0; i < kBaseOscillators; ++i)
    if (OscSync[static_cast<size_t>(i)]) RestartOscillator(i);
}

void TDSPSynthVoice::RestartOscillators() {
  for (int i = 0; i < kBaseOscillators; ++i) RestartOscillator(i);
}

// Phase and counters are taken over together to keep them in step. With no other synth voice as
// source, nothing changes.
void TDSPSynthVoice::CopyFromSourceVoice(const TVoiceNoteStart& note) {
  auto* source = dynamic_cast<TDSPSynthVoice*>(note.SourceVoice);
  if (!source || source == this) return;
  for (size_t i = 0; i < Oscillators.size(); ++i) {
    if (Oscillators[i] && source->Oscillators[i]) Oscillators[i]->CopyPhaseFrom(source->Oscillators[i].get());
    OscCounterA[i] = source->OscCounterA[i];
    OscCounterB[i] = source->OscCounterB[i];
  }
}

void TDSPSynthVoice::SetFilterOption(uint8_t option) {
  for (auto& f : Filters)
    if (f) f->SetFilterOption(option);
}

void TDSPSynthVoice::SetPlayState(int32_t state) {
  for (auto& s : Sequencers)
    if (s) s->SetPlayState(state);
}

void TDSPSynthVoice::SetTempo(float bpm) {
  for (auto& s : Sequencers)
    if (s) s->SetTempo(bpm);
}

void TDSPSynthVoice::ApplySharedData(void* data) {
  for (auto& s : Sequencers)
    if (s) s->SetSharedData(data);
  const TMultiPointEnvTempo* tempo = PlayerTempo(data);
  // Only the players in use follow a new tempo source; SetPlayerCounts brings the others up to
  // date when it takes them in.
  for (int32_t i = 0; i < GroupACount; ++i) GroupA[static_cast<size_t>(i)].Tempo = tempo;
  for (int32_t i = 0; i < GroupBCount; ++i) GroupB[static_cast<size_t>(i)].Tempo = tempo;
}

void TDSPSynthVoice::InitNoteValues() {
  TDSPEnvVoice::InitNoteValues();
  for (auto& s : Sequencers)
    if (s) s->Note = Note;
}

// The base call comes first because the parts are given Context, not the argument.
void TDSPSynthVoice::SetRateContext(TDSPRateContext* given) {
  TDSPEnvVoice::SetRateContext(given);
  for (auto& o : Oscillators)
    if (o) o->SetRateContext(Context);
  for (auto& s : Sequencers)
    if (s) s->SetRateContext(Context);
  for (auto& f : Filters)
    if (f) f->SetRateContext(Context);
  for (auto& s : Shapers)
    if (s) s->SetRateContext(Context);
}

// The sequencer is set up in full before it enters its slot, where it replaces and destroys the
// previous one. Passing null empties the slot; with a slot out of range the sequencer passed in is
// destroyed.
void TDSPSynthVoice::AttachSequencer(int32_t slot, std::unique_ptr<TVoiceSequencer> sequencer) {
  if (slot < 0 || slot >= kSequencers) return;
  if (sequencer) {
    sequencer->SetRateContext(Context);
    sequencer->SetSharedData(SharedData);
    sequencer->Note = Note;
  }
  Sequencers[static_cast<size_t>(slot)] = std::move(sequencer);
}

// Counts are clamped to the array sizes, so the loops that rely on them stay in bounds. Raising a
// count brings in players that ApplySharedData has passed over, so they get the current tempo
// here.
void TDSPSynthVoice::SetPlayerCounts(int32_t groupA, int32_t groupB) {
  GroupACount = std::clamp(groupA, 0, kGroupAPlayers);
  GroupBCount = std::clamp(groupB, 0, kGroupBPlayers);
  const TMultiPointEnvTempo* tempo = PlayerTempo(SharedData);
  for (int32_t i = 0; i < GroupACount; ++i) GroupA[static_cast<size_t>(i)].Tempo = tempo;
  for (int32_t i = 0; i < GroupBCount; ++i) GroupB[static_cast<size_t>(i)].Tempo = tempo;
}
