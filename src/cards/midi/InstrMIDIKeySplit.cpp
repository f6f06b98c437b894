/*
 * Divides incoming notes between two MIDI outputs by key. ProcessMidiEvent lets the base card
 * handle each event first and then hands notes to RouteNote, while Destinations works out which
 * output gets a note and with what key and velocity. Controllers take a separate path through
 * SendToSides, which the volume and pan messages share. CardCtrlChanged copies parameter values
 * into the fields that both paths read, so a moved knob counts from the next event on.
 */
#include "cards/midi/InstrMIDIKeySplit.h"

#include "base/MidiStatus.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace InstrMIDIKeySplit {

std::unique_ptr<TDSPPLuginX> TInstrMIDIKeySplit::Create(TDSPRateContext* context) {
  return MakePooledCard<TInstrMIDIKeySplit>(context);
}

void TInstrMIDIKeySplit::Initialize() {
  TMidiRoutingCard::Initialize();
  // The order fixes the output numbers: L is 0 and R is 1, and Destinations and SendToSides use
  // those numbers directly.
  SetMidiOutputs(2, {"L", "R"});
}

namespace {
// BuildEditorLayout adds the main, left and right panels in this same order; change the two
// together or controls land on the wrong panel.
constexpr int32_t kMainPanel = 2, kLeftPanel = 3, kRightPanel = 4;
}

void TInstrMIDIKeySplit::DeclareParams() {
  TMidiRoutingCard::DeclareParams();
  DeclareGainTune(kMainPanel);
  auto sw = [&](int32_t i, const char* name, const char* description, int32_t def, int32_t panel, int32_t kind,
                const char* caption, int32_t left, int32_t top) {
    DeclareParamRow(Descriptor(i),
                    {.Name = name, .Description = description, .Kind = TParamKind::OnOff, .Min = 0, .Max = 1,
                     .Default = def});
    PlaceControl(Descriptor(i), kind, panel, left, top, 0, caption, 0);
  };
  DeclareParamRow(Descriptor(kSplitKey),
                  {.Name = "SplitKey", .Kind = TParamKind::Number, .Min = 0, .Max = 127, .Default = 60});
  PlaceControl(Descriptor(kSplitKey), 23, kMainPanel, 150, kBoxTop + kBoxPitch, 0, "Split Key", 0);
  for (int side = 0; side < 2; ++side) {
    // Each side owns four consecutive indexes: tune, gain, send notes, send CCS. The loop reaches
    // them as first to first + 3, so the enum must keep that order on both sides.
    const int32_t first = side == 0 ? kLeftTune : kRightTune;
    const int32_t panel = side == 0 ? kLeftPanel : kRightPanel;
    const std::string name = side == 0 ? "Left" : "Right";
    DeclareParamRow(Descriptor(first),
                    {.Name = (name + "Tune").c_str(), .Kind = TParamKind::Number, .Min = -60, .Max = 60,
                     .Default = side == 0 ? 24 : -24});
    PlaceControl(Descriptor(first), 23, panel, 100, kBoxTop, 0, "Tune", 0);
    DeclareParamRow(
        Descriptor(first + 1),
        {.Name = (name + "Gain").c_str(), .Kind = TParamKind::Thousandths, .Min = 0, .Max = 4000, .Default = 1000});
    PlaceControl(Descriptor(first + 1), 23, panel, 100, kBoxTop + kBoxPitch, 0, "Gain", 0);
    sw(first + 2, (name + "SendNotes").c_str(), "", 1, panel, 25, "Send Notes", 100, kBoxTop + 2 * kBoxPitch);
    sw(first + 3, (name + "SendCCS").c_str(), "", 1, panel, 25, "Send CCS", 100, kBoxTop + 3 * kBoxPitch);
  }
  sw(kUseVolume, "Use Vol", "Use Volume", 0, kMainPanel, 25, "Use Volume", 280, kBoxTop);
  sw(kUsePan, "Use Pan", "Use Pan", 0, kMainPanel, 25, "Use Pan", 280, kBoxTop + kBoxPitch);
  sw(kSplitEnabled, "SplitEnabled", "", 1, kMainPanel, 23, "Split On", 150, kBoxTop + 2 * kBoxPitch);
}

void TInstrMIDIKeySplit::CardCtrlChanged(int32_t index) {
  // Tuning is not among the values stored below; Destinations asks Tune() for it on each note.
  if (ApplySharedParam(index, kGain, -1, -1, -1) || ApplyVolumePanParam(index, kUseVolume, kUsePan)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kSplitKey: SplitKey = v; break;
    case kLeftTune: LeftTune = v; break;
    case kRightTune: RightTune = v; break;
    // The parameter counts thousandths, so 1000 becomes a factor of 1.0 and the maximum of 4000
    // becomes 4.0.
    case kLeftGain: LeftGain = static_cast<float>(v * 0.001); break;
    case kRightGain: RightGain = static_cast<float>(v * 0.001); break;
    case kLeftSendNotes: LeftSendNotes = v > 0; break;
    case kLeftSendCCS: LeftSendCCS = v > 0; break;
    case kRightSendNotes: RightSendNotes = v > 0; break;
    case kRightSendCCS: RightSendCCS = v > 0; break;
    case kSplitEnabled: SplitEnabled = v != 0; break;
    default: break;
  }
}

void TInstrMIDIKeySplit::ProcessMidiEvent(const TSynthCardEventData& e) {
  TMidiRoutingCard::ProcessMidiEvent(e);
  if (e.Status == midi::kNoteOn || e.Status == midi::kNoteOff) RouteNote(e);
}

// Fills out from the front and returns how many entries are valid: two with the split off,
// otherwise one, or none when the side's notes are switched off. With SplitKey 60, Tune() 0 and
// the default side tunes, key 59 leaves output 0 as 83 and key 60 leaves output 1 as 36.
int32_t TInstrMIDIKeySplit::Destinations(const TSynthCardEventData& e, std::array<TRouted, 2>& out) {
  const bool on = e.Status == midi::kNoteOn;
  auto made = [&](double gain, int32_t tune) {
    TSynthCardEventData c = e;
    // Only a note-on has its velocity scaled; a note-off keeps its own but gets the same key
    // shift, so that it matches the sounding note.
    if (on) c.Data2 = Clamp7(c.Data2 * gain);
    c.Data1 = Clamp7(c.Data1 + Tune() + tune);
    return c;
  };
  int32_t n = 0;
  // Without the split, the side tunes, side gains and send-notes switches play no part; both
  // outputs get the same event.
  if (!SplitEnabled) {
    const TSynthCardEventData c = made(Gain, 0);
    out[0] = TRouted{0, c};
    out[1] = TRouted{1, c};
    return 2;
  }
  // The split tests the key as received, before any tuning.
  if (LeftSendNotes && e.Data1 < SplitKey) out[static_cast<size_t>(n++)] = TRouted{0, made(Gain * LeftGain, LeftTune)};
  if (RightSendNotes && e.Data1 >= SplitKey)
    out[static_cast<size_t>(n++)] = TRouted{1, made(Gain * RightGain, RightTune)};
  return n;
}

// The split key has no say here: a controller belongs to no key, so only the two CCS switches
// decide.
void TInstrMIDIKeySplit::SendToSides(const TSynthCardEventData& e) {
  if (LeftSendCCS) SendMidiToOutput(e, 0);
  if (RightSendCCS) SendMidiToOutput(e, 1);
}

void TInstrMIDIKeySplit::EventControllerIndex(const TSynthCardEventData& e) {
  TMidiRoutingCard::EventControllerIndex(e);
  if (IsProgramController(e) || !Active) return;
  SendToSides(e);
}

void TInstrMIDIKeySplit::SendVolumeController() {
  // Controller 7 is MIDI channel volume; a Volume of 1.0 goes out as 127, on the channel held in
  // LastChannel.
  SendToSides(Event(midi::kControlChange, 7, Clamp7(Volume * 127), LastChannel));
}

void TInstrMIDIKeySplit::SendPanController() {
  SendToSides(Event(midi::kControlChange, 10, Clamp7(Pan * 127), LastChannel));
}

TEffectEditorLayout TInstrMIDIKeySplit::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  const int32_t main = AddPanelUnderTitle(layout, "MIDI Split", 190, 90);
  const int32_t left = layout.AddPanel("LEFT", main);
  const int32_t right = layout.AddPanel("RIGHT", main);
  const TEditorPanel m = layout.Panel(main);
  layout.SetPanelRect(left, m.Left + 10, 116, 220, 106);
  // The right panel starts 4 pixels after the end of the 220 pixel wide left one.
  layout.SetPanelRect(right, m.Left + 10 + 220 + 4, 116, 220, 106);
  return layout;
}

}  // namespace InstrMIDIKeySplit
