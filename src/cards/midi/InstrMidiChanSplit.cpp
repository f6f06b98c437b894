/*
 * Spreads incoming events over sixteen outputs, using the event's channel number directly as the
 * output index. Notes go through RouteNote, with Destinations supplying the target and the altered
 * copy, while program changes and controllers go straight out as they came.
 */
#include "cards/midi/InstrMidiChanSplit.h"

#include "base/MidiStatus.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"

namespace InstrMidiChanSplit {

std::unique_ptr<TDSPPLuginX> TInstrMidiChanSplit::Create(TDSPRateContext* context) {
  return MakePooledCard<TInstrMidiChanSplit>(context);
}

TInstrMidiChanSplit::TInstrMidiChanSplit() {
  AcceptsProgramChange_ = false;
  ResendControllers = false;  // 7 and 10 pass through as "Volume" and "Pan"
}

void TInstrMidiChanSplit::Initialize() {
  TMidiRoutingCard::Initialize();
  SetMidiOutputs(16, {});
  NameOutputsByNumber();
}

void TInstrMidiChanSplit::DeclareParams() {
  TMidiRoutingCard::DeclareParams();
  DeclareGainTune(2);
}

void TInstrMidiChanSplit::CardCtrlChanged(int32_t index) { ApplySharedParam(index, kGain, -1, -1, -1); }

// An active card forwards a program change and returns before the base class sees it.
void TInstrMidiChanSplit::ProcessMidiEvent(const TSynthCardEventData& e) {
  if (e.Status == midi::kProgramChange && Active) {
    SendMidiToOutput(e, e.Channel);
    return;
  }
  TMidiRoutingCard::ProcessMidiEvent(e);
  if (e.Status == midi::kNoteOn || e.Status == midi::kNoteOff) RouteNote(e);
}

// Gain scales note ons alone, while Tune moves ons and offs alike so that both name the same key:
// gain 0.5 and tune -12 turn key 60, velocity 100 into key 48, velocity 50.
int32_t TInstrMidiChanSplit::Destinations(const TSynthCardEventData& e, std::array<TRouted, 2>& out) {
  TSynthCardEventData c = e;
  if (c.Status == midi::kNoteOn) c.Data2 = Clamp7(c.Data2 * static_cast<double>(Gain));
  c.Data1 = Clamp7(c.Data1 + Tune());
  out[0] = TRouted{e.Channel, c};
  return 1;
}

void TInstrMidiChanSplit::EventControllerIndex(const TSynthCardEventData& e) {
  TMidiRoutingCard::EventControllerIndex(e);
  if (IsProgramController(e) || !Active) return;
  SendMidiToOutput(e, e.Channel);
}

TEffectEditorLayout TInstrMidiChanSplit::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  AddPanelUnderTitle(layout, "MIDI Split", 90, 90);
  return layout;
}

}  // namespace InstrMidiChanSplit
