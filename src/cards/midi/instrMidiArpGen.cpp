/*
 * Plays an arpeggio for each held key, or passes the notes through when the sequencer is off.
 * DeclareParams sets up the parameters and their controls, and CardCtrlChanged carries each change
 * to the shared helpers, a member of the card or a sequencer setting. TickVoice then turns the
 * sequencer state of a voice into note ons and note offs. Received notes and controllers reach the
 * pattern base first and are passed on afterwards. The panel numbers used for the controls depend
 * on the order in which BuildEditorLayout adds its panels.
 */
#include "cards/midi/instrMidiArpGen.h"

#include "base/MidiStatus.h"
#include "cards/midi/MidiPatternParams.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace instrMidiArpGen {

using namespace midipattern;

namespace {
// A panel added before or between these in BuildEditorLayout shifts the numbers, and the controls
// would land on the wrong panel until these constants follow.
constexpr int32_t kMainPanel = 2, kArpPanel = 3, kEnvPanel = 4;
}

std::unique_ptr<TDSPPLuginX> TinstrMidiArpGen::Create(TDSPRateContext* context) {
  return MakePooledCard<TinstrMidiArpGen>(context);
}

void TinstrMidiArpGen::DeclareParams() {
  TMidiPatternCard::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareMainRows(*this, {kGain, kTune, kVoices});
  const TParamRow kMainRows[] = {
      {.Index = kLegato, .Name = "Use note first envelope", .Description = "Envelope is maintained over glided notes",
       .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 1},
      {.Index = kUseVolume, .Name = "Use Vol", .Description = "Use Volume", .Kind = TParamKind::OnOff, .Min = 0,
       .Max = 1},
      {.Index = kUsePan, .Name = "Use Pan", .Description = "Use Pan", .Kind = TParamKind::OnOff, .Min = 0, .Max = 1},
      {.Index = kSeqOn, .Name = "Seq1", .Description = "Sequencer Power", .Kind = TParamKind::OnOff, .Min = 0,
       .Max = 1, .Default = 1},
  };
  DeclareParamRows(*this, kMainRows);
  // The -1 stands in the place of the glide parameter, which this card does not have.
  DeclareSequencerRows(*this, {kSteps, kLen, kLenF, kSwing, -1, kOct, kUnit, kMode, kPitchMode});
  DeclareParamRow(Descriptor(kCtrlPrecision),
                  {.Name = "CtrlPrecision", .Description = "Precision timing for controllers in milliseconds",
                   .Kind = TParamKind::Number, .Min = 1, .Max = 500, .Default = 30});
  DeclareArpRows(*this, {kArp, kArpMode, kArpChance, kDiatonic, kDiatChance, kKeySig, kArpOffset, kDiatonicMode});
  const TParamRow kModRows[] = {
      {.Index = kSmartMod, .Name = "SmartMod",
       .Description = "Prevents sending the same controller value twice during controller modulation.",
       .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 1},
      {.Index = kOverlap, .Name = "Seq1Overlap", .Description = "Overlap mode", .Kind = TParamKind::NoneOrIndex14,
       .Min = 0, .Max = 256},
  };
  DeclareParamRows(*this, kModRows);
  // Only the first index is given; the other four envelope parameters have to follow kEnvMix
  // directly in the enum, in the order of these names.
  DeclareEnvelopeRows(*this, kEnvMix, {"EnvMix", "EnvAttack", "EnvDecay", "EnvSustain", "EnvRelease"});
  for (int32_t i : {kUseVolume, kUsePan, kSeqOn, kCtrlPrecision, kSmartMod}) d(i).IsGlobal = true;
  // Makes kVoices the parameter whose count RequestVoices asks of the pool.
  PolyphonyParam = kVoices;

  // A value box stands under its 12-pixel caption, so its rows are 25
  // pixels apart: the voice column stands under the knobs with Func... at
  // its left, the timing and pitch boxes and the diatonic ones form two
  // columns right of the knobs, Arp and Env hold rows of boxes.
  PlaceControl(d(kSeqOn), 22, kMainPanel, 84, 10, 0, "Sequencer On", 0);
  const struct {
    int32_t I, Kind, Panel, Left, Top, Style;
    const char* Caption;
  } kControls[] = {
      {kLen, 1, kMainPanel, 8, 42, 1, "Len"},            {kLenF, 1, kMainPanel, 48, 42, 1, "LenF"},
      {kSwing, 1, kMainPanel, 88, 42, 1, "Swing"},       {kTune, 1, kMainPanel, 128, 42, 1, "Tune"},
      {kGain, 1, kMainPanel, 168, 42, 1, "Gain"},        {kVoices, 25, kMainPanel, 70, 98, 0, "Voices"},
      {kLegato, 25, kMainPanel, 70, 123, 0, "Legato"},   {kUseVolume, 25, kMainPanel, 70, 148, 0, "Use Volume"},
      {kUsePan, 25, kMainPanel, 70, 173, 0, "Use Pan"},  {kOverlap, 25, kMainPanel, 70, 198, 0, "Overlap"},
      {kSteps, 25, kMainPanel, 250, 14, 0, "Steps"},     {kUnit, 25, kMainPanel, 250, 39, 0, "TUnit"},
      {kPitchMode, 25, kMainPanel, 250, 64, 0, "PitchM"}, {kOct, 25, kMainPanel, 250, 89, 0, "Oct"},
      {kMode, 25, kMainPanel, 250, 114, 1, "OctMode"},   {kDiatonic, 25, kMainPanel, 350, 14, 0, "Diatonic"},
      {kDiatChance, 23, kMainPanel, 350, 39, 0, "Diatonic%"}, {kDiatonicMode, 25, kMainPanel, 350, 64, 0, "Diatonic Mode"},
      {kKeySig, 25, kMainPanel, 350, 89, 0, "KeySig"},   {kArp, 25, kArpPanel, 14, 30, 0, "Chord"},
      {kArpMode, 25, kArpPanel, 14, 55, 0, "Mode"},      {kArpChance, 23, kArpPanel, 76, 30, 0, "Arp%"},
      {kArpOffset, 23, kArpPanel, 76, 55, 0, "Shift"},   {kEnvMix, 23, kEnvPanel, 8, 30, 0, "Mix"},
      {kEnvAttack, 23, kEnvPanel, 58, 30, 0, "Atk"},     {kEnvDecay, 23, kEnvPanel, 108, 30, 0, "Dcy"},
      {kEnvSustain, 23, kEnvPanel, 8, 55, 0, "Sus"},     {kEnvRelease, 23, kEnvPanel, 58, 55, 0, "Rel"}};
  for (const auto& c : kControls) PlaceControl(d(c.I), c.Kind, c.Panel, c.Left, c.Top, c.Style, c.Caption, 0);
}

// Parameters are tried in three stages, and the first that knows the index ends the search: the
// helpers of the MIDI base, the card's own members, then the table of sequencer settings. The
// volume (0) and pan (1) are refused by ApplySharedParam as base parameters and so reach
// ApplyVolumePanParam. An index found nowhere has no effect here.
void TinstrMidiArpGen::CardCtrlChanged(int32_t index) {
  if (ApplySharedParam(index, kGain, kTune, kVoices, kLegato) || ApplyVolumePanParam(index, kUseVolume, kUsePan))
    return;
  const int32_t v = GetParamInt(index);
  const double real = GetParamValue(index);
  switch (index) {
    case kSeqOn: SetSequencerOn(v == 1); return;
    case kCtrlPrecision: CtrlPrecision = v; return;
    case kSmartMod: SmartMod = v == 1; return;
    // The parameter counts in thousandths: 250 gives a mix of 0.25.
    case kEnvMix: EnvelopeMix = v * 0.001; return;
    default: break;
  }
  // Static, so the table is built once and not at each parameter change. A new sequencer parameter
  // needs a row here, or its changes never reach the voices.
  static const TSettingMap kMap[] = {
      {kSteps, TSetting::Steps},         {kLen, TSetting::Length},          {kLenF, TSetting::LengthFine},
      {kSwing, TSetting::Swing},         {kOct, TSetting::Octaves},         {kUnit, TSetting::Unit},
      {kMode, TSetting::Mode},           {kPitchMode, TSetting::PitchMode}, {kArp, TSetting::ArpChord},
      {kArpMode, TSetting::ArpMode},     {kArpChance, TSetting::ArpChance}, {kDiatonic, TSetting::Diatonic},
      {kDiatChance, TSetting::DiatonicChance}, {kKeySig, TSetting::KeySignature},
      {kArpOffset, TSetting::ArpOffset}, {kDiatonicMode, TSetting::DiatonicMode}, {kOverlap, TSetting::Overlap},
      {kEnvAttack, TSetting::EnvAttack}, {kEnvDecay, TSetting::EnvDecay}, {kEnvSustain, TSetting::EnvSustain},
      {kEnvRelease, TSetting::EnvRelease}};
  // Both the whole number and the real value are handed over, so ApplySetting can use the one that
  // suits the setting.
  for (const TSettingMap& m : kMap)
    if (m.Index == index) ApplySetting(m.Kind, v, real);
}

// The pattern base sees every event first; only note ons and note offs go on to PassNote, which is
// told by its second argument whether the sequencer is off. Other kinds of event are not forwarded
// from here.
void TinstrMidiArpGen::ProcessMidiEvent(const TSynthCardEventData& e) {
  TMidiPatternCard::ProcessMidiEvent(e);
  if (e.Status == midi::kNoteOn || e.Status == midi::kNoteOff) PassNote(e, !SequencerOn, Gain);
}

void TinstrMidiArpGen::EventControllerIndex(const TSynthCardEventData& e) {
  TMidiPatternCard::EventControllerIndex(e);
  // A program choice is meant for this card alone, and an inactive card must stay silent on its
  // output, so both stop after the base has handled the event.
  if (IsProgramController(e) || !Active) return;
  SendMidiToOutput(e, 0);
}

void TinstrMidiArpGen::UpdateDependentParams(int32_t program, int32_t version) {
  TMidiPatternCard::UpdateDependentParams(program, version);
  if (version >= 12) return;
  // Walks the enum from kOverlap to kEnvRelease, six parameters in a row. A parameter inserted
  // between them would be reset in old programs as well.
  for (int32_t i = kOverlap; i <= kEnvRelease; ++i) ResetParamToDefault(program, i);
}

// Runs for one voice at a tick, with env as the envelope's factor for the level. The order
// matters: a note due in this tick is started before gates are released, and the voice is ended
// last, once nothing more is to be read from it.
void TinstrMidiArpGen::TickVoice(TDSPStepSequencerVoice& v, double env) {
  const TDSPMIDIStepSequencer& s = v.Sequencer;
  if (s.NoteStarted && v.State != kVoiceFree) {
    // The step's level offset is in velocity units and is added before gain and envelope scale the
    // sum. Velocity 0.8 with offset 10, gain 1 and env 0.5 gives (101.6 + 10) x 0.5 = 55.8, sent
    // as 56. The envelope therefore shapes each note as it starts and does not change one already
    // sounding.
    const int16_t key = StartedKey(v);
    SendStartedNote(v, key, Clamp7((v.Velocity * 127 + s.LevelOffset) * static_cast<double>(Gain) * env));
  }
  // A GateEnd of -1 means that no gate ends in this tick.
  if (s.GateEnd != -1) ReleaseNotes(v, 1);
  if (v.EnvelopeEnded()) EndPatternVoice(v);
}

// The order of the panels must match kMainPanel, kArpPanel and kEnvPanel. The Env panel ends at
// 280 + 158 = 438, inside the editor's width of 444, and both lower panels end at 172 + 77 = 249,
// inside its height of 258.
TEffectEditorLayout TinstrMidiArpGen::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  AddPanelUnderTitle(layout, "MIDI Arp", 220, 56);  // room for the whole "MIDIArp", clear of "Preset"
  const int32_t arp = layout.AddPanel("Arp");
  layout.SetPanelRect(arp, 130, 172, 136, 77);
  const int32_t env = layout.AddPanel("Env");
  layout.SetPanelRect(env, 280, 172, 158, 77);  // three boxes across
  TEditorSelector func;
  func.Caption = "Func...";
  func.Panel = kMainPanel;
  func.Left = 6;
  func.Top = 98;
  // The callback holds a plain pointer to the card, so the layout must not be used after the card
  // is gone.
  func.BuildMenu = [this] { return BuildFunctionMenu(); };
  layout.Selectors.push_back(std::move(func));
  layout.AddKeyboardChannelControl();
  layout.AddPresetControls();
  return layout;
}

TMenuModel TinstrMidiArpGen::BuildFunctionMenu() {
  TMenuModel menu;
  AddBeatMenu(menu, [this](int32_t tag) { OnBeatMenuItemClick(tag); });
  return menu;
}

void TinstrMidiArpGen::OnBeatMenuItemClick(int32_t tag) {
  // Tag 33, for example, gives n = 2, a length of 120 ticks. The range test keeps other menu tags
  // from being taken for a preset.
  if (tag >= 31 && tag <= 39) SetStepLengthPreset(tag - 31);
}

void TinstrMidiArpGen::SetStepLengthPreset(int32_t n) { ApplyStepLengthPreset(*this, kUnit, kLen, n); }

}  // namespace instrMidiArpGen
