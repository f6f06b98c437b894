/*
 * Sends each accepted event to the output whose index equals its channel, with notes taking a
 * different path from the rest. Notes pass through RouteNote and Destinations, where tune and gain
 * apply if switched on; other events leave unchanged, and only while "Only Notes" is off.
 * EditorPages feeds both the control placement in DeclareParams and the editor layout, so the two
 * agree.
 */
#include "cards/midi/InstrMidiIn.h"

#include "base/MidiStatus.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace InstrMidiIn {

std::unique_ptr<TDSPPLuginX> TInstrMidiIn::Create(TDSPRateContext* context) {
  return MakePooledCard<TInstrMidiIn>(context);
}

TInstrMidiIn::TInstrMidiIn() {
  SetMidiOutputs(16, {});
  UseParamPagesEditor(*this);
}

// The range runs from kGain to kUseGain and so covers all five parameters; one added after
// kUseGain stays off the page until the range is extended.
std::vector<TParamPage> TInstrMidiIn::EditorPages() { return {ParamRangePage("MidiIn", {{kGain, kUseGain}})}; }

TEffectEditorLayout TInstrMidiIn::BuildEditorLayout() {
  return ParamPagesLayout(*this, GetDisplayName(), EditorPages());
}

void TInstrMidiIn::Initialize() {
  TMidiRoutingCard::Initialize();
  NameOutputsByNumber();
}

void TInstrMidiIn::DeclareParams() {
  TMidiRoutingCard::DeclareParams();
  DeclareGainTune(-1);
  const TParamRow rows[] = {
      {.Index = kOnlyNotes, .Name = "Only Notes", .Description = "Only notes", .Kind = TParamKind::OnOff, .Min = 0,
       .Max = 1, .Default = 1},
      {.Index = kUseTune, .Name = "Use Tune", .Description = "Use Tune", .Kind = TParamKind::OnOff, .Min = 0,
       .Max = 1, .Default = 1},
      {.Index = kUseGain, .Name = "Use Gain", .Description = "Use Gain", .Kind = TParamKind::OnOff, .Min = 0,
       .Max = 1, .Default = 1},
  };
  DeclareParamRows(*this, rows);
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

void TInstrMidiIn::CardCtrlChanged(int32_t index) { ApplySharedParam(index, kGain, -1, -1, -1); }

void TInstrMidiIn::ProcessMidiEvent(const TSynthCardEventData& e) {
  const bool note = e.Status == midi::kNoteOn || e.Status == midi::kNoteOff;
  if (!Active) {
    // Only the note offs of notes already forwarded leave an inactive card.
    if (note) RouteNote(e);
    return;
  }
  TMidiRoutingCard::ProcessMidiEvent(e);
  // The channel serves as output index below, so anything outside 0..15 is dropped here.
  if (e.Channel < 0 || e.Channel > 15) return;
  if (note) {
    RouteNote(e);
    return;
  }
  if (GetParamInt(kOnlyNotes) == 1) return;
  SendMidiToOutput(e, e.Channel);
}

int32_t TInstrMidiIn::Destinations(const TSynthCardEventData& e, std::array<TRouted, 2>& out) {
  TSynthCardEventData c = e;
  if (c.Status == midi::kNoteOn && GetParamInt(kUseGain) == 1) c.Data2 = Clamp7(c.Data2 * static_cast<double>(Gain));
  // Tune applies to note offs as well, so an off names the same key as its on: with tune 5, key 60
  // leaves as 65 both times.
  if (GetParamInt(kUseTune) == 1) c.Data1 = Clamp7(c.Data1 + Tune());
  out[0] = TRouted{e.Channel, c};
  return 1;
}

}  // namespace InstrMidiIn
