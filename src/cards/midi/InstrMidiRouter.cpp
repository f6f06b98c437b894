/*
 * Sends notes and controllers to output 0 whatever their channel, which stays unchanged in the
 * event. Notes are altered in Destinations on their way through RouteNote; controllers take their
 * own path in EventControllerIndex and are not altered. The switches for tune and gain are read
 * per note, so a change takes effect from the next event.
 */
#include "cards/midi/InstrMidiRouter.h"

#include "base/MidiStatus.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace InstrMidiRouter {

namespace {
// The gain and tune controls and the five switches are placed on this same panel.
constexpr int32_t kPanel = 2;
}

std::unique_ptr<TDSPPLuginX> TInstrMidiRouter::Create(TDSPRateContext* context) {
  return MakePooledCard<TInstrMidiRouter>(context);
}

void TInstrMidiRouter::DeclareParams() {
  TMidiRoutingCard::DeclareParams();
  DeclareGainTune(kPanel);
  struct TRow {
    int32_t Index;
    const char* Name;
    const char* Description;
    int32_t Default;
    int32_t Left, Top;
    const char* Caption;
  };
  // Three columns of two: Tune and its note switch, the two Use switches
  // of tune and gain, then those of volume and pan (a box with its caption
  // is 24 pixels tall; four of them do not fit the panel's height).
  constexpr int32_t r1 = kBoxTop, r2 = kBoxTop + kBoxPitch;
  // With these defaults Tune applies but the gain does not, so velocities pass unchanged until
  // "Use Gain" is switched on.
  static constexpr TRow kRows[] = {{kOnlyNotes, "Only Notes", "Only notes", 1, 150, r2, "Only Notes"},
                                   {kUseTune, "Use Tune", "Use Tune", 1, 215, r1, "Use Tune"},
                                   {kUseGain, "Use Gain", "Use Gain", 0, 215, r2, "Use Gain"},
                                   {kUseVolume, "Use Vol", "Use Volume", 0, 280, r1, "Use Volume"},
                                   {kUsePan, "Use Pan", "Use Pan", 0, 280, r2, "Use Pan"}};
  for (const TRow& r : kRows) {
    DeclareParamRow(Descriptor(r.Index),
                    {.Name = r.Name, .Description = r.Description, .Kind = TParamKind::OnOff, .Min = 0, .Max = 1,
                     .Default = r.Default});
    PlaceControl(Descriptor(r.Index), 25, kPanel, r.Left, r.Top, 0, r.Caption, 0);
  }
}

// The volume and pan switches are tried only when the shared handler did not take the index.
void TInstrMidiRouter::CardCtrlChanged(int32_t index) {
  if (!ApplySharedParam(index, kGain, -1, -1, -1)) ApplyVolumePanParam(index, kUseVolume, kUsePan);
}

void TInstrMidiRouter::ProcessMidiEvent(const TSynthCardEventData& e) {
  TMidiRoutingCard::ProcessMidiEvent(e);
  if (e.Status == midi::kNoteOn || e.Status == midi::kNoteOff) RouteNote(e);
}

int32_t TInstrMidiRouter::Destinations(const TSynthCardEventData& e, std::array<TRouted, 2>& out) {
  TSynthCardEventData c = e;
  // Only note ons are scaled, so with gain 0.5 a velocity of 100 leaves as 50 while a note off
  // keeps its own velocity.
  if (c.Status == midi::kNoteOn && GetParamInt(kUseGain) == 1) c.Data2 = Clamp7(c.Data2 * static_cast<double>(Gain));
  if (GetParamInt(kUseTune) == 1) c.Data1 = Clamp7(c.Data1 + Tune());
  out[0] = TRouted{0, c};
  return 1;
}

void TInstrMidiRouter::EventControllerIndex(const TSynthCardEventData& e) {
  TMidiRoutingCard::EventControllerIndex(e);
  // Program controllers stop at the base class, which has already seen the event; an inactive card
  // forwards no controllers.
  if (IsProgramController(e) || !Active) return;
  SendMidiToOutput(e, 0);
}

TEffectEditorLayout TInstrMidiRouter::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  AddPanelUnderTitle(layout, "MIDI Router", 90, 90);
  return layout;
}

}  // namespace InstrMidiRouter
