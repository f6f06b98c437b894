/*
 * Registers and removes the engine callbacks behind the recorders and the player, and hands on
 * what those callbacks deliver. SetActive is the guarded way in: it calls the virtual Start or
 * Stop and lets no exception out. Start fixes the filter before it registers, because a delivery
 * may arrive on another thread as soon as the engine knows the callback. The static delivery
 * routines get their object back from the context pointer given at registration, so the object
 * must outlive that registration.
 */
#include "audio/Recorders.h"

#include "base/RealTime.h"

namespace {
// One set of hooks shared by every audio recorder; Start and Stop read it at the moment they run.
TSynthTapHooks g_tapHooks;
}

void SetSynthTapHooks(const TSynthTapHooks& hooks) { g_tapHooks = hooks; }
void ClearSynthTapHooks() { g_tapHooks = {}; }
const TSynthTapHooks& SynthTapHooks() { return g_tapHooks; }

void TDSECustomRecorder::SetActive(bool active) {
  // Asking for the present state does nothing, so a repeated call neither restarts nor registers
  // twice.
  if (active == Registered) return;
  try {
    if (active) Start();
    else Stop();
  } catch (...) {
    // A half-made registration is undone; Active() tells the truth either way.
    if (active && Registered) {
      try {
        Stop();
      } catch (...) {
      }
    }
  }
}

// ---- MIDI ---------------------------------------------------------------------------------

bool TDSEMidiRecorder::Start() {
  // A second Start registers anew, which is how changed filter settings take effect.
  if (Registered) Stop();
  TakeFilter();
  // A null client counts as id 0, and only a positive id counts as a registration.
  const int32_t id = Client ? Client->AddMidiDestination(&Deliver, this) : 0;
  if (id > 0) {
    Handle = id;
    Registered = true;
  }
  return Registered;
}

// Answers true even when nothing was registered; the player and the audio recorder answer false
// then.
bool TDSEMidiRecorder::Stop() {
  if (Registered && Client) Client->RemoveMidiDestination(Handle);
  Handle = 0;
  Registered = false;
  return true;
}

void TDSEMidiRecorder::Deliver(void* arg) {
  ZARVO_REALTIME_SCOPE();
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* self = static_cast<TDSEMidiRecorder*>(a->Context);
  auto* rec = static_cast<const TSPMidiInRecord*>(a->Value);
  if (!rec) return;
  if (self->Filter_.All || rec->TableIndex == self->Filter_.Index)
    if (self->OnData) self->OnData(*rec);
}

// ---- player ---------------------------------------------------------------------------------

bool TDSEAudioPlayer::Start() {
  if (Registered) Stop();
  TakeFilter();
  const int32_t id = Client ? Client->AddAudioSource(&Deliver, this) : 0;
  if (id > 0) {
    Handle = id;
    Registered = true;
  }
  return Registered;
}

bool TDSEAudioPlayer::Stop() {
  if (!Registered) return false;
  if (Client) Client->RemoveAudioSource(Handle);
  Handle = 0;
  Registered = false;
  return true;
}

void TDSEAudioPlayer::Deliver(void* arg) {
  ZARVO_REALTIME_SCOPE();
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* self = static_cast<TDSEAudioPlayer*>(a->Context);
  auto* slice = static_cast<TSPSliceRecord*>(a->Value);
  if (!slice) return;
  // The engine mixes one stereo output: channel 0.
  if ((self->Filter_.All || self->Filter_.Index == 0) && self->OnData) self->OnData(*slice);
}

// ---- audio recorder -------------------------------------------------------------------------

bool TDSEAudioRecorder::Start() {
  if (Registered) Stop();
  IsTap = false;
  TakeFilter();
  int32_t id = 0;
  if (SourceId == kDefaultRecordSource) {
    Source = TXRecordSource{};
    UseSource_ = false;
  } else {
    const auto& sources = RecordSources();
    // An index outside the list falls back to the first source and is stored back: with 3 sources,
    // 7 becomes 0.
    if (SourceId < 0 || SourceId >= static_cast<int32_t>(sources.size())) SourceId = 0;
    Source = sources.empty() ? TXRecordSource{} : sources[static_cast<size_t>(SourceId)];
    UseSource_ = true;
    if (Source.Kind == kRecordSourceSynthOut && g_tapHooks.AddInputListener) {
      id = g_tapHooks.AddInputListener(Source.Index, &DeliverTap, this);
      if (id > 0) {
        IsTap = true;
        TapId = id;
      }
    }
  }
  if (!IsTap) id = Client ? Client->AddAudioDestination(&Deliver, this) : 0;
  if (id > 0) {
    Handle = id;
    Registered = true;
  }
  return Registered;
}

bool TDSEAudioRecorder::Stop() {
  if (!Registered) return false;
  // IsTap must be tested first: Handle is positive for a tap too, and the client would be asked to
  // remove a tap id it never gave out.
  if (IsTap) {
    if (g_tapHooks.RemoveInputListener) g_tapHooks.RemoveInputListener(TapId, &DeliverTap, this);
  } else if (Handle > 0 && Client) {
    Client->RemoveAudioDestination(Handle);
  }
  IsTap = false;
  TapId = 0;
  Handle = 0;
  Registered = false;
  return true;
}

void TDSEAudioRecorder::Deliver(void* arg) {
  ZARVO_REALTIME_SCOPE();
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* self = static_cast<TDSEAudioRecorder*>(a->Context);
  auto* block = static_cast<const TSPInputBlock*>(a->Value);
  if (!block) return;
  bool pass;
  // The default source compares ports with the filter copied at Start; a chosen source passes only
  // audio input blocks of its own port.
  if (!self->UseSource_) pass = self->Filter_.All || block->PortIndex == self->Filter_.Index;
  else pass = self->Source.Kind == kRecordSourceAudioIn && block->PortIndex == self->Source.Index;
  if (pass && self->OnData) self->OnData(*block);
}

void TDSEAudioRecorder::DeliverTap(void* context, const TSynthTapBlock& block) {
  ZARVO_REALTIME_SCOPE();
  auto* self = static_cast<TDSEAudioRecorder*>(context);
  if (self->Source.Kind == kRecordSourceSynthOut && block.SourceId == self->Source.Index && self->OnTapData)
    self->OnTapData(block);
}

void InitEngineClientRec(TEngineClientRec& rec, void* owner, int32_t code1, int32_t code2, int32_t value,
                         float floatValue, int32_t) {
  rec = {owner, code1, code2, value, floatValue, 0};
}

void ClearEngineClientRec(TEngineClientRec& rec) { rec = {}; }
