#include "cards/midi/InstrArpeggiator.h"

#include <algorithm>
#include <string>

#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"

namespace InstrArpeggiator {

std::unique_ptr<TDSPPLuginX> TArpeggiatorPlugin::Create(TDSPRateContext* context) {
  return MakePooledCard<TArpeggiatorPlugin>(context);
}

TArpeggiatorPlugin::TArpeggiatorPlugin() {
  RequestedPolyphony = 1;
  PolyphonyChanged = true;
  UseParamPagesEditor(*this);
}

std::vector<TParamPage> TArpeggiatorPlugin::EditorPages() {
  std::vector<TParamPage> pages = {ParamRangePage("Arpeggiator", {{kGain, kOctave}})};
  for (int32_t s = 0; s < 32; s += 8)
    pages.push_back(ParamRangePage("Steps " + std::to_string(s + 1) + "-" + std::to_string(s + 8),
                                   {{PitchParam(s, 0), PitchParam(s + 7, 3) + 2}}));
  return pages;
}

TEffectEditorLayout TArpeggiatorPlugin::BuildEditorLayout() {
  return ParamPagesLayout(*this, GetDisplayName(), EditorPages());
}

void TArpeggiatorPlugin::DeclareParams() {
  TSynthcardMidiBase::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(8, d(kGain), "Gain", 0, 127, 0, 1000, "Master Gain");
  DeclareParam(25, d(kTune), "Tune", 0, 0, -36, 36, "Number of semi-tones by which to adjust the pitch.");
  DeclareParam(11, d(kLegato), "Use first note envelope", 0, 1, 0, 1, "");
  DeclareParam(8, d(kVoices), "Voices", 0, 1, 1, 12, "Number of voices");
  DeclareParam(8, d(kAttack), "ENV1 Attack", 0, 0, 0, 8096, "Envelope attack time");
  DeclareParam(8, d(kDecay), "ENV1 Decay", 0, 256, 0, 8096, "Envelope decay time");
  DeclareParam(8, d(kSustain), "ENV1 Sustain", 0, 127, 0, 127, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
  DeclareParam(8, d(kRelease), "ENV1 Release", 0, 2, 0, 8096, "Envelope release time");
  DeclareParam(8, d(kSteps), "Steps", 0, 8, 1, 32, "Steps");
  DeclareParam(8, d(kRate), "Rate", 0, 30, 1, 120, "Rate");
  DeclareParam(8, d(kMethod), "Method", 0, 0, 0, 12, "Method");
  DeclareParam(8, d(kOctave), "Octave", 0, 1, 1, 4, "Steps");
  for (int32_t s = 0; s < 32; ++s)
    for (int32_t n = 0; n < 4; ++n) {
      const int32_t i = PitchParam(s, n);
      DeclareParam(8, d(i), "Pitch", 0, n > 0 ? 128 : (s % 2 == 0 ? 64 : 67), 0, 128, "P");
      DeclareParam(8, d(i + 1), "Vel", 0, 100, 0, 128, "V");
      DeclareParam(8, d(i + 2), "Offset", 0, 0, 0, 128, "O");
    }
  PolyphonyParam = kVoices;
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

template <class F>
void TArpeggiatorPlugin::ForEachEnvelope(F&& f) {
  for (auto& v : Voices)
    if (auto* a = dynamic_cast<TDSPArpeggiatorVoice*>(v.get())) f(a->Env1);
}

void TArpeggiatorPlugin::CardCtrlChanged(int32_t index) {
  if (ApplySharedParam(index, kGain, kTune, kVoices, kLegato)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kAttack: ForEachEnvelope([&](TDSPADSR& e) { e.SetAttack(v); }); break;
    case kDecay: ForEachEnvelope([&](TDSPADSR& e) { e.SetDecay(v); }); break;
    case kRelease: ForEachEnvelope([&](TDSPADSR& e) { e.SetRelease(v); }); break;
    case kSustain: ForEachEnvelope([&](TDSPADSR& e) { e.SetSustain(v * (1.0 / 127)); }); break;
    default: break;
  }
}

std::unique_ptr<TVoiceBase> TArpeggiatorPlugin::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPArpeggiatorVoice>();
  v->SetFilterOption(FilterOption);
  return v;
}

void TArpeggiatorPlugin::Queue(TDSPArpeggiatorVoice& v, double due, const TSynthCardEventData& e) {
  // A full ring sends its oldest first: nothing is ever dropped.
  if (v.Events.Full()) SendMidiToOutput(v.Events.PopOldest().Event, 0);
  TDelayEvent r;
  r.Time = static_cast<float>(due);
  r.Event = e;
  v.Events.Push(r);
}

void TArpeggiatorPlugin::SendDue(TDSPArpeggiatorVoice& v) {
  v.Events.TakeIf([&](const TDelayEvent& r) {
    if (r.Time > v.Time) return false;
    SendMidiToOutput(r.Event, 0);
    return true;
  });
}

void TArpeggiatorPlugin::EmitStep(TDSPArpeggiatorVoice& v) {
  const int32_t s = std::clamp(v.Step, 0, 7);
  for (int32_t n = 0; n < 4; ++n) {
    const int32_t i = PitchParam(s, n);
    const int32_t p = GetParamInt(i);
    if (p == 128 || v.Releasing) continue;
    const int32_t note = std::clamp(v.Note + p - 64, 1, 127);
    const int32_t velocity = Clamp7(GetParamInt(i + 1) * static_cast<double>(Gain));
    Queue(v, v.Time, Event(midi::kNoteOn, note, velocity, 0));
    Queue(v, v.Time + 22.5, Event(midi::kNoteOff, note, 0, 0));
  }
}

void TArpeggiatorPlugin::VoiceTick(TDSPArpeggiatorVoice& v) {
  if (v.FirstBlockMark != -1) v.Age += Context->SamplesPerMs;
  v.StepOscillators();
  if (v.State == kVoiceReleasing) v.ReleaseAge += Context->SamplesPerMs;
  v.Pitch = v.Note;
  v.FirstBlockMark = 0;
}

void TArpeggiatorPlugin::FlushVoice(TVoiceBase& voice) {
  auto* v = dynamic_cast<TDSPArpeggiatorVoice*>(&voice);
  if (!v) return;
  // Note offs go now, in order; notes not yet started never will.
  while (!v->Events.Empty()) {
    const TDelayEvent r = v->Events.PopOldest();
    if (r.Event.Status == midi::kNoteOff) SendMidiToOutput(r.Event, 0);
  }
}

void TArpeggiatorPlugin::ProcessAudio() {
  UpdateVoiceCount();
  const int32_t ms = TakeMilliseconds();
  if (ActiveVoices <= 0) return;
  const double ticksPerMs = TempoFactor > 0 ? 1.0 / TempoFactor : (Tempo > 0 ? 1.0 : 0.2);
  int32_t largest = 0;
  for (size_t i = 0; i < Voices.size(); ++i) {
    auto* v = static_cast<TDSPArpeggiatorVoice*>(Voices[i].get());
    if (v->State == kVoiceFree) continue;
    for (int32_t k = 0; k < ms && v->State != kVoiceFree; ++k) {
      VoiceTick(*v);
      v->Env1.TickMillisecond();
      v->Env2.TickMillisecond();
      SendDue(*v);
      if (v->Time >= v->NextStepTime - 1e-9) {
        EmitStep(*v);
        // Steps keep the 30-tick grid; a clock far past it (a tempo jump) restarts it.
        v->NextStepTime += 30.0;
        if (v->NextStepTime <= v->Time) v->NextStepTime = v->Time + 30.0;
        v->Step = (v->Step + 1) % 8;
      }
      SendDue(*v);
      v->Time += ticksPerMs;
      SendDue(*v);
      if (v->Env1.Finished && v->Env2.Finished) {
        if (!v->Events.Empty()) {
          v->Releasing = true;
        } else {
          EndVoice(*v);
        }
      }
    }
    if (v->Age >= largest) {
      largest = v->Age;
      LongestVoice = static_cast<int16_t>(i);
    }
  }
}

}  // namespace InstrArpeggiator
