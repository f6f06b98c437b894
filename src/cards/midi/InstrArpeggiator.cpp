/*
 * Turns each held note into a looping step pattern of MIDI notes and makes no sound itself.
 * ProcessAudio advances every busy voice one millisecond at a time on a tick clock; EmitStep puts
 * note ons and offs into the voice's ring, and SendDue sends those whose time has come. The
 * envelopes only decide how long a voice lives: it ends once both have finished and its ring is
 * empty.
 */
#include "cards/midi/InstrArpeggiator.h"

#include <algorithm>
#include <string>

#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace InstrArpeggiator {

std::unique_ptr<TDSPPLuginX> TInstrArpeggiator::Create(TDSPRateContext* context) {
  return MakePooledCard<TInstrArpeggiator>(context);
}

TInstrArpeggiator::TInstrArpeggiator() {
  RequestedPolyphony = 1;
  PolyphonyChanged = true;
  UseParamPagesEditor(*this);
}

std::vector<TParamPage> TInstrArpeggiator::EditorPages() {
  std::vector<TParamPage> pages = {ParamRangePage("Arpeggiator", {{kGain, kOctave}})};
  // A note owns three consecutive indexes, so a page runs to the third one (+ 2) of the last note
  // of its eighth step. The last round, s = 24, gives "Steps 25-32".
  for (int32_t s = 0; s < 32; s += 8)
    pages.push_back(ParamRangePage("Steps " + std::to_string(s + 1) + "-" + std::to_string(s + 8),
                                   {{PitchParam(s, 0), PitchParam(s + 7, 3) + 2}}));
  return pages;
}

TEffectEditorLayout TInstrArpeggiator::BuildEditorLayout() {
  return ParamPagesLayout(*this, GetDisplayName(), EditorPages());
}

void TInstrArpeggiator::DeclareParams() {
  TSynthcardMidiBase::DeclareParams();
  const TParamRow kMainRows[] = {
      {.Index = kGain, .Name = "Gain", .Description = "Master Gain", .Kind = TParamKind::Number, .Min = 0,
       .Max = 1000, .Default = 127},
      {.Index = kTune, .Name = "Tune", .Description = "Number of semi-tones by which to adjust the pitch.",
       .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36},
      {.Index = kLegato, .Name = "Use first note envelope", .Kind = TParamKind::OnOff, .Min = 0, .Max = 1,
       .Default = 1},
      {.Index = kVoices, .Name = "Voices", .Description = "Number of voices", .Kind = TParamKind::Number, .Min = 1,
       .Max = 12, .Default = 1},
      {.Index = kAttack, .Name = "ENV1 Attack", .Description = "Envelope attack time", .Kind = TParamKind::Number,
       .Min = 0, .Max = 8096},
      {.Index = kDecay, .Name = "ENV1 Decay", .Description = "Envelope decay time", .Kind = TParamKind::Number,
       .Min = 0, .Max = 8096, .Default = 256},
      {.Index = kSustain, .Name = "ENV1 Sustain",
       .Description = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.", .Kind = TParamKind::Number, .Min = 0,
       .Max = 127, .Default = 127},
      {.Index = kRelease, .Name = "ENV1 Release", .Description = "Envelope release time", .Kind = TParamKind::Number,
       .Min = 0, .Max = 8096, .Default = 2},
      {.Index = kSteps, .Name = "Steps", .Description = "Steps", .Kind = TParamKind::Number, .Min = 1, .Max = 32,
       .Default = 8},
      {.Index = kRate, .Name = "Rate", .Description = "Rate", .Kind = TParamKind::Number, .Min = 1, .Max = 120,
       .Default = 30},
      {.Index = kMethod, .Name = "Method", .Description = "Method", .Kind = TParamKind::Number, .Min = 0, .Max = 12},
      {.Index = kOctave, .Name = "Octave", .Description = "Steps", .Kind = TParamKind::Number, .Min = 1, .Max = 4,
       .Default = 1},
  };
  DeclareParamRows(*this, kMainRows);
  for (int32_t s = 0; s < 32; ++s)
    for (int32_t n = 0; n < 4; ++n) {
      const int32_t i = PitchParam(s, n);
      // Pitch 64 means the held note itself and 128 means silent. By default only the first of a
      // step's four notes plays, alternating 64 and 67: a held 60 gives 60, 63, 60, 63.
      const TParamRow stepRows[] = {
          {.Index = i, .Name = "Pitch", .Description = "P", .Kind = TParamKind::Number, .Min = 0, .Max = 128,
           .Default = n > 0 ? 128 : (s % 2 == 0 ? 64 : 67)},
          {.Index = i + 1, .Name = "Vel", .Description = "V", .Kind = TParamKind::Number, .Min = 0, .Max = 128,
           .Default = 100},
          {.Index = i + 2, .Name = "Offset", .Description = "O", .Kind = TParamKind::Number, .Min = 0, .Max = 128},
      };
      DeclareParamRows(*this, stepRows);
    }
  PolyphonyParam = kVoices;
  // Hands out descriptors by reference, so the rows above have to be declared first.
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

template <class F>
void TInstrArpeggiator::ForEachEnvelope(F&& f) {
  for (auto& v : Voices)
    if (auto* a = dynamic_cast<TDSPArpeggiatorVoice*>(v.get())) f(a->Env1);
}

void TInstrArpeggiator::CardCtrlChanged(int32_t index) {
  if (ApplySharedParam(index, kGain, kTune, kVoices, kLegato)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kAttack: ForEachEnvelope([&](TDSPADSR& e) { e.SetAttack(v); }); break;
    case kDecay: ForEachEnvelope([&](TDSPADSR& e) { e.SetDecay(v); }); break;
    case kRelease: ForEachEnvelope([&](TDSPADSR& e) { e.SetRelease(v); }); break;
    // The envelope takes a level from 0 to 1, so 127 becomes 1.0.
    case kSustain: ForEachEnvelope([&](TDSPADSR& e) { e.SetSustain(v * (1.0 / 127)); }); break;
    default: break;
  }
}

std::unique_ptr<TVoiceBase> TInstrArpeggiator::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPArpeggiatorVoice>();
  v->SetFilterOption(FilterOption);
  return v;
}

void TInstrArpeggiator::Queue(TDSPArpeggiatorVoice& v, double due, const TSynthCardEventData& e) {
  // A full ring sends its oldest first: nothing is ever dropped.
  if (v.Events.Full()) SendMidiToOutput(v.Events.PopOldest().Event, 0);
  TDelayEvent r;
  r.Time = static_cast<float>(due);
  r.Event = e;
  v.Events.Push(r);
}

void TInstrArpeggiator::SendDue(TDSPArpeggiatorVoice& v) {
  v.Events.TakeIf([&](const TDelayEvent& r) {
    // False keeps the event in the ring; an event due exactly now is sent.
    if (r.Time > v.Time) return false;
    SendMidiToOutput(r.Event, 0);
    return true;
  });
}

void TInstrArpeggiator::EmitStep(TDSPArpeggiatorVoice& v) {
  const int32_t s = std::clamp(v.Step, 0, 7);
  for (int32_t n = 0; n < 4; ++n) {
    const int32_t i = PitchParam(s, n);
    const int32_t p = GetParamInt(i);
    if (p == 128 || v.Releasing) continue;
    // Pitch is an offset around 64: note 60 with p = 67 gives 63, and note 120 with p = 80 gives
    // 136, held to 127.
    const int32_t note = std::clamp(v.Note + p - 64, 1, 127);
    const int32_t velocity = Clamp7(GetParamInt(i + 1) * static_cast<double>(Gain));
    Queue(v, v.Time, Event(midi::kNoteOn, note, velocity, 0));
    // The off is queued with its on and the same computed note, so a later pitch edit cannot leave
    // the note hanging. At 22.5 of 30 ticks it falls before the next step, which can then repeat
    // the same pitch.
    Queue(v, v.Time + 22.5, Event(midi::kNoteOff, note, 0, 0));
  }
}

void TInstrArpeggiator::VoiceTick(TDSPArpeggiatorVoice& v) {
  // Age counts in samples and stands still while the mark is -1; the end of this tick sets it to
  // 0, so counting starts with the next one.
  if (v.FirstBlockMark != -1) v.Age += Context->SamplesPerMs;
  v.StepOscillators();
  if (v.State == kVoiceReleasing) v.ReleaseAge += Context->SamplesPerMs;
  v.Pitch = v.Note;
  v.FirstBlockMark = 0;
}

void TInstrArpeggiator::FlushVoice(TVoiceBase& voice) {
  auto* v = dynamic_cast<TDSPArpeggiatorVoice*>(&voice);
  if (!v) return;
  // Note offs go now, in order; notes not yet started never will.
  while (!v->Events.Empty()) {
    // Due times are ignored here: an off still 20 ticks away goes out at once.
    const TDelayEvent r = v->Events.PopOldest();
    if (r.Event.Status == midi::kNoteOff) SendMidiToOutput(r.Event, 0);
  }
}

void TInstrArpeggiator::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  const int32_t ms = TakeMilliseconds();
  if (ActiveVoices <= 0) return;
  // A TempoFactor of 2 gives 0.5 ticks per millisecond, so a 30-tick step lasts 60 ms. Without a
  // factor a step lasts 30 ms if there is a tempo, otherwise 150 ms.
  const double ticksPerMs = TempoFactor > 0 ? 1.0 / TempoFactor : (Tempo > 0 ? 1.0 : 0.2);
  int32_t largest = 0;
  for (size_t i = 0; i < Voices.size(); ++i) {
    auto* v = static_cast<TDSPArpeggiatorVoice*>(Voices[i].get());
    if (v->State == kVoiceFree) continue;
    // The state is tested again each round because EndVoice below can free the voice in mid-block.
    for (int32_t k = 0; k < ms && v->State != kVoiceFree; ++k) {
      VoiceTick(*v);
      v->Env1.TickMillisecond();
      v->Env2.TickMillisecond();
      // Sent ahead of the step, so offs already due leave before new ons. The second call sends
      // the ons just queued, the third whatever the clock's advance made due.
      SendDue(*v);
      // The small tolerance absorbs rounding from the repeated additions to Time, which could
      // otherwise delay a step by a millisecond.
      if (v->Time >= v->NextStepTime - 1e-9) {
        EmitStep(*v);
        // Steps keep the 30-tick grid; a clock far past it (a tempo jump) restarts it.
        v->NextStepTime += 30.0;
        // With NextStepTime 30 and Time 100, the sum 60 is still behind, so the next step falls at
        // 130 and the missed ones are not caught up.
        if (v->NextStepTime <= v->Time) v->NextStepTime = v->Time + 30.0;
        v->Step = (v->Step + 1) % 8;
      }
      SendDue(*v);
      v->Time += ticksPerMs;
      SendDue(*v);
      if (v->Env1.Finished && v->Env2.Finished) {
        // Releasing stops EmitStep while the clock runs on, so a voice whose last step fell at
        // tick 60 stays until its offs have gone at 82.5.
        if (!v->Events.Empty()) {
          v->Releasing = true;
        } else {
          EndVoice(*v);
        }
      }
    }
    // On equal ages the later voice wins.
    if (v->Age >= largest) {
      largest = v->Age;
      LongestVoice = static_cast<int16_t>(i);
    }
  }
}

}  // namespace InstrArpeggiator
