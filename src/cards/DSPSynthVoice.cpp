/*
 * Holds what a single note does apart from its sound: start, release, steal and reset, plus the
 * gains derived from key and velocity. InitNoteValues turns Note and Velocity into key and
 * velocity offsets, UpdateVelocityScaling makes TargetAmplitude from them, and SmoothAmplitude
 * then moves Amplitude there slice by slice. TDSPEnvVoice runs the base step first in each
 * override, then passes the event on to its envelopes.
 */
#include "cards/DSPSynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Gives a new voice a valid block to read before a card sets its own. It is one object for all
// such voices, so a write through one shows in the others.
TVoiceParamBlock& DefaultVoiceParams() {
  static TVoiceParamBlock block;
  return block;
}
}  // namespace

// With r = 1 the factor is 0.5, with r = -2 it is 3; the limits keep it from 1/12 to 12.
double KeyScaleFactor(double a, double x) {
  if (x == 0.0) return 1.0;
  const double r = a * x;
  if (r > 0.0) return 1.0 / std::min(1.0 + r, 12.0);
  return 1.0 + std::min(std::fabs(r), 11.0);
}

double CurveValue(double amount, double x) {
  if (x == 0.0) return 1.0;
  const double r = x * amount / 12.0;
  if (r > 0.0) return 1.0 / std::min(1.0 + r, 12.0);
  return 1.0 + std::min(std::fabs(r), 12.0);
}

TQARNVoice::TQARNVoice() : VoiceParams(&DefaultVoiceParams()) { ShareRateContext(); }
TQARNVoice::~TQARNVoice() = default;

void TQARNVoice::NoteOn(TVoiceNoteStart& note) {
  UpdateCounter = 220;
  Fading = false;
  if (!note.Legato) LegatoValue = 0.0;
  // Only a voice that was free starts from silence; one taken while sounding goes on from its
  // present Amplitude, which avoids a jump.
  if (note.PreviousState == kVoiceFree) Amplitude = 0.0;
}

void TQARNVoice::NoteOff() {
  Held = false;
  NoteOffPending = false;
  ReleaseAge = 0;
  State = kVoiceReleasing;
}

void TQARNVoice::FadeOut() {
  Fading = true;
  ChannelBound = Held = Hold2 = NoteOffPending = false;
}

void TQARNVoice::SetSharedData(void* data) {
  SharedData = data;
  ApplySharedData(data);
}

void TQARNVoice::UpdateVelocityScaling() {
  const TVoiceParamBlock& p = *VoiceParams;
  const float k = static_cast<float>(KeyScaleFactor(12.0f * p.KeyScaling, NoteValues.KeyOffset));
  const double v = Velocity;
  // Velocity 0.5 gives 0.5 * 0.75 = 0.375 and velocity 1 gives 1, before key scaling.
  VelocityGain = k * (v * (0.5 * v + 0.5));
  TargetAmplitude = p.Level * VelocityGain;
  // The 12 cancels the division in CurveValue: KeyMod 0.1 at key 70 gives r = 1, so kf is 0.5.
  const double kf = CurveValue(12.0 * p.KeyMod, NoteValues.Key - 60);
  const double vf = CurveValue(12.0 * p.VelocityMod, NoteValues.NoteVelocity - 64);
  NoteValues.ModFactor = static_cast<float>(vf * kf);
}

void TQARNVoice::InitNoteValues() {
  Fading = false;
  NoteValues.Key = static_cast<int16_t>(std::clamp<int>(Note, 0, 127));
  NoteValues.NoteVelocity = static_cast<int16_t>(std::clamp(std::nearbyint(Velocity * 127.0), 0.0, 127.0));
  NoteValues.KeyOffset = static_cast<float>((NoteValues.Key - 60) * (1.0 / 60.0));
  NoteValues.VelocityOffset = static_cast<float>((NoteValues.NoteVelocity - 64) * (1.0 / 64.0));
  // Must come last, as it reads the key, velocity and offset set above.
  UpdateVelocityScaling();
}

void TQARNVoice::ResetVoice() {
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

double TQARNVoice::SmoothAmplitude(double& old) {
  old = Amplitude;
  const double d = TargetAmplitude - Amplitude;
  double now;
  // Small gaps close at once, so the approach ends. A gap of 0.5 moves by 0.25; at 0.8 both
  // formulas move 0.16, so they meet without a step. Beyond that a fixed fifth is used, since 1 -
  // |d| would stall at a gap of 1 and turn back above it.
  if (std::fabs(d) < 0.01) now = TargetAmplitude;
  else if (std::fabs(d) <= 0.8) now = Amplitude + d * (1.0 - std::fabs(d));
  else now = Amplitude + 0.2 * d;
  Amplitude = now;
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
  TQARNVoice::NoteOn(note);
  TQARNVoice* src = note.SourceVoice ? note.SourceVoice : this;
  auto* source = dynamic_cast<TDSPEnvVoice*>(src);
  if (!source) source = this;
  const uint8_t mode = note.Retrigger[kNoteStartEnvelopes];
  auto start = [&](TDSPEnvelope& env, TDSPEnvelope* other) {
    env.Finished = false;
    // An envelope with no counterpart in the source voice, as when the envelope counts differ, is
    // triggered afresh. Without a usable source voice the first two take over from themselves.
    if (mode == 0 || ((mode == 1 || mode == 2) && !other)) env.Trigger(Velocity);
    else if (mode == 1) env.TakeOverFrom(*other, note, Velocity);
    else if (mode == 2) env.LegatoStart(*other, note, Velocity);
  };
  start(Env1, &source->Env1);
  start(Env2, &source->Env2);
  for (size_t i = 0; i < MoreEnvelopes.size(); ++i)
    start(*MoreEnvelopes[i], i < source->MoreEnvelopes.size() ? source->MoreEnvelopes[i].get() : nullptr);
}

void TDSPEnvVoice::ReleaseEnvelopes() {
  Env1.Release();
  Env2.Release();
  for (auto& e : MoreEnvelopes) e->Release();
}

void TDSPEnvVoice::NoteOff() {
  TQARNVoice::NoteOff();
  ReleaseEnvelopes();
}

void TDSPEnvVoice::FadeOut() {
  TQARNVoice::FadeOut();
  // A stolen voice must end by itself, also one that the sustain pedal held.
  if (State == kVoiceSounding) State = kVoiceReleasing;
  ReleaseAge = 0;
  ReleaseEnvelopes();
}

void TDSPEnvVoice::ResetVoice() {
  TQARNVoice::ResetVoice();
  for (TDSPEnvelope* e : {static_cast<TDSPEnvelope*>(&Env1), static_cast<TDSPEnvelope*>(&Env2)}) {
    e->SetGateValue(0.0);
    e->ClearOutput();
    e->Counter = 0;
    // Marks the envelope as ended until the next NoteOn clears it.
    e->Finished = true;
  }
  for (auto& e : MoreEnvelopes) {
    e->SetGateValue(0.0);
    e->ClearOutput();
    e->Finished = true;
  }
}

void TDSPEnvVoice::SetRateContext(TDSPRateContext* given) {
  TQARNVoice::SetRateContext(given);
  // Passes on Context as the base call left it, so this must follow that call.
  Env1.SetRateContext(Context);
  Env2.SetRateContext(Context);
  for (auto& e : MoreEnvelopes) e->SetRateContext(Context);
}

void TDSPEnvVoice::SetEnvelopeCount(int32_t n) {
  // Destroys the old envelopes, so pointers to them must not be kept across this call.
  MoreEnvelopes.clear();
  for (int32_t i = 0; i < n; ++i) {
    MoreEnvelopes.push_back(std::make_unique<TDSPADHADSR>());
    MoreEnvelopes.back()->ShareRateContext();
    MoreEnvelopes.back()->SetRateContext(Context);
  }
}
