#include "cards/midi/InstrMidiChanSplit.h"

#include "base/MidiStatus.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"

namespace InstrMidiChanSplit {

std::unique_ptr<TDSPPLuginX> TMIDIChanSplit::Create(TDSPRateContext* context) {
  return MakePooledCard<TMIDIChanSplit>(context);
}

TMIDIChanSplit::TMIDIChanSplit() {
  AcceptsProgramChange_ = false;
  ResendControllers = false;  // 7 and 10 pass through as "Volume" and "Pan"
}

void TMIDIChanSplit::Initialize() {
  TMidiRoutingCard::Initialize();
  SetMidiOutputs(16, {});
  NameOutputsByNumber();
}

void TMIDIChanSplit::DeclareParams() {
  TMidiRoutingCard::DeclareParams();
  DeclareGainTune(2);
}

void TMIDIChanSplit::CardCtrlChanged(int32_t index) { ApplySharedParam(index, kGain, -1, -1, -1); }

void TMIDIChanSplit::ProcessMidiEvent(const TSynthCardEventData& e) {
  if (e.Status == midi::kProgramChange && Active) {
    SendMidiToOutput(e, e.Channel);
    return;
  }
  TMidiRoutingCard::ProcessMidiEvent(e);
  if (e.Status == midi::kNoteOn || e.Status == midi::kNoteOff) RouteNote(e);
}

int32_t TMIDIChanSplit::Destinations(const TSynthCardEventData& e, std::array<TRouted, 2>& out) {
  TSynthCardEventData c = e;
  if (c.Status == midi::kNoteOn) c.Data2 = Clamp7(c.Data2 * static_cast<double>(Gain));
  c.Data1 = Clamp7(c.Data1 + Tune());
  out[0] = TRouted{e.Channel, c};
  return 1;
}

void TMIDIChanSplit::EventControllerIndex(const TSynthCardEventData& e) {
  TMidiRoutingCard::EventControllerIndex(e);
  if (IsProgramController(e) || !Active) return;
  SendMidiToOutput(e, e.Channel);
}

TEffectEditorLayout TMIDIChanSplit::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  AddPanelUnderTitle(layout, "MIDI Split", 90, 90);
  return layout;
}

}  // namespace InstrMidiChanSplit
