#include "cards/midi/InstrMidiIn.h"

#include "base/MidiStatus.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"

namespace InstrMidiIn {

std::unique_ptr<TDSPPLuginX> TMidiIn::Create(TDSPRateContext* context) { return MakePooledCard<TMidiIn>(context); }

TMidiIn::TMidiIn() {
  SetMidiOutputs(16, {});
  UseParamPagesEditor(*this);
}

std::vector<TParamPage> TMidiIn::EditorPages() { return {ParamRangePage("MidiIn", {{kGain, kUseGain}})}; }

TEffectEditorLayout TMidiIn::BuildEditorLayout() { return ParamPagesLayout(*this, GetDisplayName(), EditorPages()); }

void TMidiIn::Initialize() {
  TMidiRoutingCard::Initialize();
  NameOutputsByNumber();
}

void TMidiIn::DeclareParams() {
  TMidiRoutingCard::DeclareParams();
  DeclareGainTune(-1);
  DeclareParam(11, Descriptor(kOnlyNotes), "Only Notes", 0, 1, 0, 1, "Only notes");
  DeclareParam(11, Descriptor(kUseTune), "Use Tune", 0, 1, 0, 1, "Use Tune");
  DeclareParam(11, Descriptor(kUseGain), "Use Gain", 0, 1, 0, 1, "Use Gain");
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

void TMidiIn::CardCtrlChanged(int32_t index) { ApplySharedParam(index, kGain, -1, -1, -1); }

void TMidiIn::ProcessMidiEvent(const TSynthCardEventData& e) {
  const bool note = e.Status == midi::kNoteOn || e.Status == midi::kNoteOff;
  if (!Active) {
    // Only the note offs of notes already forwarded leave an inactive card.
    if (note) RouteNote(e);
    return;
  }
  TMidiRoutingCard::ProcessMidiEvent(e);
  if (e.Channel < 0 || e.Channel > 15) return;
  if (note) {
    RouteNote(e);
    return;
  }
  if (GetParamInt(kOnlyNotes) == 1) return;
  SendMidiToOutput(e, e.Channel);
}

int32_t TMidiIn::Destinations(const TSynthCardEventData& e, std::array<TRouted, 2>& out) {
  TSynthCardEventData c = e;
  if (c.Status == midi::kNoteOn && GetParamInt(kUseGain) == 1) c.Data2 = Clamp7(c.Data2 * static_cast<double>(Gain));
  if (GetParamInt(kUseTune) == 1) c.Data1 = Clamp7(c.Data1 + Tune());
  out[0] = TRouted{e.Channel, c};
  return 1;
}

}  // namespace InstrMidiIn
