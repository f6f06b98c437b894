/*
 * Forwards notes to output ports and keeps a record of where each note on went, so that its note
 * off can follow. A note on asks the derived card for Destinations, is recorded in Routes and then
 * sent; a note off consumes that record and asks Destinations only when there is none.
 * All-notes-off and reset empty the same record by sending the offs still owed.
 */
#include "cards/midi/MidiRoutingCard.h"

#include "base/MidiStatus.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

TMidiRoutingCard::TMidiRoutingCard() {
  RequestedPolyphony = 0;
  PolyphonyChanged = false;
}

void TMidiRoutingCard::CtrlChanged(int32_t index) {
  if (index == 11) TuneValue_ = GetParamInt(11);
  TSynthcardMidiBase::CtrlChanged(index);
}

void TMidiRoutingCard::RouteNote(const TSynthCardEventData& e) {
  const bool on = e.Status == midi::kNoteOn && e.Data2 > 0;
  std::array<TRouted, 2> out;
  if (!on) {
    // The off goes where its note on went, whatever the settings and state now.
    const bool remembered = Routes.Take(e.Channel, e.Data1, [&](const TMidiNoteRoutes::TSent& s) {
      TSynthCardEventData copy = e;
      copy.Data1 = s.Key;
      SendMidiToOutput(copy, s.Port);
    });
    if (remembered || !Active) return;
    const int32_t n = Destinations(e, out);
    for (int32_t i = 0; i < n; ++i) SendMidiToOutput(out[static_cast<size_t>(i)].Event, out[static_cast<size_t>(i)].Port);
    return;
  }
  if (!Active) return;
  const int32_t n = Destinations(e, out);
  for (int32_t i = 0; i < n; ++i) {
    const TRouted& r = out[static_cast<size_t>(i)];
    // Recording comes before sending: when a fifth different destination pushes out the oldest of
    // four, that note's off leaves ahead of the new note on. A repeated port and key is recorded
    // once but still sent.
    Routes.Add(e.Channel, e.Data1, r.Port, r.Event.Data1, [&](const TMidiNoteRoutes::TSent& old) {
      SendMidiToOutput(Event(midi::kNoteOff, old.Key, 0, e.Channel), old.Port);
    });
    SendMidiToOutput(r.Event, r.Port);
  }
}

void TMidiRoutingCard::SendRememberedOffs(int channel) {
  Routes.TakeChannel(channel, [&](int c, int, const TMidiNoteRoutes::TSent& s) {
    SendMidiToOutput(Event(midi::kNoteOff, s.Key, 0, c), s.Port);
  });
}

void TMidiRoutingCard::AllNotesOff(int channel) {
  TSynthcardMidiBase::AllNotesOff(channel);
  SendRememberedOffs(channel);
}

void TMidiRoutingCard::Reset(int channel) {
  TSynthcardMidiBase::Reset(channel);
  SendRememberedOffs(channel);
}

void TMidiRoutingCard::DeclareGainTune(int32_t page) {
  const TParamRow rows[] = {
      {.Index = 10, .Name = "Gain", .Description = "Master Gain", .Kind = TParamKind::Number, .Min = 0, .Max = 1000,
       .Default = 100},
      {.Index = 11, .Name = "Tune", .Description = "Number of semi-tones by which to adjust the pitch.",
       .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36},
  };
  DeclareParamRows(*this, rows);
  // A negative page still declares both parameters; only their controls are left out.
  if (page < 0) return;
  PlaceControl(Descriptor(10), 1, page, 22, 36, 1, "Gain", 0);
  PlaceControl(Descriptor(11), 23, page, 150, kBoxTop, 0, "Tune", 0);
}
