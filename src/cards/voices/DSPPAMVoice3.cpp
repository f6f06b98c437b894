// The universal card's voice: eight oscillators and the objects around them.
#include "cards/voices/DSPPAMVoice3.h"

#include <algorithm>

TPAMSamplerInstr::TPAMSamplerInstr(TSamplerEngine* engine) {
  Player.ShareRateContext();
  Player.Engine = engine;
  Player.PrepareForBanks();
}

void TPAMSamplerInstr::SetRateContext(TDSPRateContext* context) {
  Player.SetRateContext(context);
  Player.PrepareForBanks();
  Scaled.assign(static_cast<size_t>(2 * Player.Context->PaddedBlock), 0.0);
}

const double* TPAMSamplerInstr::RenderBlock() {
  Player.RenderBlock();
  const double* out = Player.OutputBuffer;
  const size_t n = std::min(Scaled.size(), static_cast<size_t>(2 * Player.Context->SamplesPerMs));
  if (!out) return nullptr;
  for (size_t i = 0; i < n; ++i) Scaled[i] = out[i] * (1.0 / 32768.0);
  return Scaled.data();
}

void TDSPPAMVoice3::SetSamplerEngine(TSamplerEngine* engine) {
  for (auto& o : Osc) o->SamplerFactory = [engine] { return std::make_unique<TPAMSamplerInstr>(engine); };
}

TDSPPAMVoice3::TDSPPAMVoice3() {
  for (auto& o : Osc) {
    o = std::make_unique<TDSPPAMOsc>();
    o->NoteRecord = &OscNote;
    o->ParamBlock = static_cast<const double*>(CardParams);
  }
  for (auto& t : Tuners) t = std::make_unique<TDSPDiatonicTune1>();
  for (auto& f : FFTFilters) f = std::make_unique<TSpectralFilter>();
  for (auto& f : OwnFilters) {
    f = std::make_unique<TDSPMultiFilter>();
    f->ShareRateContext();
  }
  for (auto& s : Shifters) {
    s = std::make_unique<TDSPPitchBend1>();
    s->ShareRateContext();
  }
}

TDSPPAMVoice3::~TDSPPAMVoice3() = default;

TPAMNoteStart TDSPPAMVoice3::OscillatorStart(const TVoiceNoteStart& note) {
  TPAMNoteStart s;
  s.PreviousState = note.PreviousState;
  s.EnvelopeMode = note.Retrigger[kNoteStartEnvelopes];
  // A legato take-over of a voice that still sounds keeps phases, string,
  // pipe and sampler; any other start begins them afresh.
  const bool keep = KeepsState(note.StartCase);
  s.PhaseKeep = s.WaveguideKeep = s.PipeKeep = s.SamplerKeep = keep;
  s.Env.MasterContinue = note.ContinueLevel;
  s.Env.MpEc1Continue = note.MpeContinue1;
  s.Env.MpEc2Continue = note.MpeContinue2;
  // "Use MPEC mods": the card's velocity, key and mod-wheel continue factor.
  s.Env.MpecContinueMod = note.ContinueFactor;
  return s;
}

void TDSPPAMVoice3::SyncNoteRecord() {
  OscNote.Key = NoteValues.Key;
  OscNote.Velocity = NoteValues.NoteVelocity;
}

void TDSPPAMVoice3::NoteOn(TVoiceNoteStart& note) {
  // Velocity scales the note once, through the voice gain: the amplitude
  // envelopes open fully, so the softest note stays audible.
  const double velocity = Velocity;
  Velocity = 1.0;
  TDSPSynthVoice::NoteOn(note);
  Velocity = velocity;
  StartNote(note, Velocity);
  IdleSlots.fill(0);
  SyncNoteRecord();
  if (!KeepsState(note.StartCase)) {
    // A new note fades in from silence, as on a fresh voice: the last note's
    // gains would sound for the first chunk whatever the new envelope says.
    RampAmp.fill(0.0);
    for (auto& f : OwnFilters) f->ClearBuffers();
    for (auto& f : FFTFilters) f->Clear();
    for (auto& s : Shifters) s->ClearBuffers();
  }
  const int32_t n = std::clamp(OscCount, 0, kOscillators);
  for (int32_t i = 0; i < n; ++i) {
    TDSPPAMOsc& o = *Osc[static_cast<size_t>(i)];
    o.ApplyPendingChanges();
    // Each player plays the envelope its slot is bound to now.
    for (size_t k = 0; k < o.Players.size(); ++k) o.Players[k].Envelope = o.Envelopes[k];
  }
  auto* source = dynamic_cast<TDSPPAMVoice3*>(note.SourceVoice);
  const TPAMNoteStart start = OscillatorStart(note);
  for (int32_t i = 0; i < n; ++i)
    Osc[static_cast<size_t>(i)]->StartNote(source && source != this ? source->Osc[static_cast<size_t>(i)].get() : nullptr,
                                           start);
}

void TDSPPAMVoice3::NoteOff() {
  TDSPSynthVoice::NoteOff();
  IdleSlots.fill(0);
  for (auto& o : Osc) o->NoteOff();
}

void TDSPPAMVoice3::ControllerChanged(int32_t controller) {
  TDSPSynthVoice::ControllerChanged(controller);
  for (auto& o : Osc) o->ControllerChanged(controller);
}

void TDSPPAMVoice3::KeyPressure(int32_t value) {
  TDSPSynthVoice::KeyPressure(value);
  for (auto& o : Osc) o->KeyPressure(value);
}

void TDSPPAMVoice3::SetParamBlock(void* block) {
  TDSPSynthVoice::SetParamBlock(block);
  for (auto& o : Osc) o->ParamBlock = static_cast<const double*>(block);
}

void TDSPPAMVoice3::SetTempo(float bpm) {
  TDSPSynthVoice::SetTempo(bpm);
  for (auto& o : Osc) o->SetTempo(bpm);
}

void TDSPPAMVoice3::InitNoteValues() {
  TDSPSynthVoice::InitNoteValues();
  SyncNoteRecord();
  for (auto& o : Osc) o->InitNoteValues();
}

void TDSPPAMVoice3::ApplySharedData(void* data) {
  TDSPSynthVoice::ApplySharedData(data);
  auto* shared = static_cast<TSynthVoiceShared*>(data);
  for (auto& o : Osc)
    if (o) o->SetEnvelopeShared(shared ? &shared->EnvTempo : nullptr);
}

void TDSPPAMVoice3::SetFilterOption(uint8_t option) {
  TDSPSynthVoice::SetFilterOption(option);
  for (auto& f : OwnFilters) f->SetFilterOption(option);
}

void TDSPPAMVoice3::SetRateContext(TDSPRateContext* given) {
  TDSPSynthVoice::SetRateContext(given);
  for (auto& o : Osc) {
    o->SetRateContext(Context);
    o->ApplyPendingChanges();
  }
  for (auto& f : OwnFilters) f->SetRateContext(Context);
  for (auto& s : Shifters) s->SetRateContext(Context);
}
