/*
 * Plays a programmable riff for each held key, with six lanes of 32 steps: level, pitch, length
 * scale, glide scale, bend and pan. DeclareParams lays out the parameters, and CardCtrlChanged
 * sends lane steps to ApplyLane and the other settings to the sequencer or to members of the card.
 * TickVoice reads the sequencer of a voice and sends bend and pan at a fixed interval and notes as
 * they start and end. The compose functions live in Commands, which learns the card's parameters
 * from CommandLayout. Programs from older versions are converted in UpdateDependentParams.
 */
#include "cards/midi/instrMidiArpX.h"

#include <algorithm>
#include <string>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "cards/midi/MidiPatternParams.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace instrMidiArpX {

using namespace midipattern;

namespace {

// These follow the order in which BuildEditorLayout adds the main, Compose and Env panels and must
// be changed together with it.
constexpr int32_t kMainPage = 2, kComposePage = 3, kEnvPage = 4;
// The compose page's five columns of boxes, each with room for its longest caption at its left.
constexpr int32_t kComposeColumns[5] = {58, 148, 246, 344, 440};

// Runs while the card is still being constructed, so it may use only the parameter constants and
// must not touch a card object.
TPatternCommandLayout CommandLayout() {
  using R = TinstrMidiArpX;
  TPatternCommandLayout l = PatternLayoutOf<R>(6);
  TRiffComposeLayout& c = l.Compose;
  // Entry i of both range arrays belongs to lane i, so the order must stay level, pitch, length,
  // glide, bend, pan. The arrays hold eight entries; the two left over are zero and belong to no
  // lane of this card.
  c.RangeMin = {R::kComposeLvlMin,  R::kComposePitchMin, R::kComposeLenMin,
                R::kComposeGlideMin, R::kComposeBendMin, R::kComposePanMin};
  c.RangeMax = {R::kComposeLvlMax,  R::kComposePitchMax, R::kComposeLenMax,
                R::kComposeGlideMax, R::kComposeBendMax, R::kComposePanMax};
  c.ChordSearchUpFirst = true;
  // These pairs stand in an order of their own, not in lane order, so an index into this list must
  // not be used as a lane number.
  l.Ranges = {{R::kComposeLenMin, R::kComposeLenMax},     {R::kComposeGlideMin, R::kComposeGlideMax},
              {R::kComposePanMin, R::kComposePanMax},     {R::kComposePitchMin, R::kComposePitchMax},
              {R::kComposeLvlMin, R::kComposeLvlMax},     {R::kComposeBendMin, R::kComposeBendMax}};
  // The compose switches stand in lane order after the level switch, so s + 4 is the bend switch
  // and s + 5 the pan switch.
  const int32_t s = R::kComposeLevel;
  l.SingleLanes = {{"Compose Pitch", s + 1}, {"Compose Levels", s}, {"Compose Pitchbend", s + 4}, {"Compose Pan", s + 5}};
  l.WhatsCompose = "Compose function creates sequences. Chance determines if the step gets composed.";
  l.ResetItems = {"All steps", "Level", "Pitch", "Len Scale", "Glide Scale", "Pitchbend", "Pan"};
  return l;
}

}  // namespace

std::unique_ptr<TDSPPLuginX> TinstrMidiArpX::Create(TDSPRateContext* context) {
  return MakePooledCard<TinstrMidiArpX>(context);
}

TinstrMidiArpX::TinstrMidiArpX() : Commands(*this, CommandLayout()) {
  // InitControllerMap chooses the mapping of the pitch wheel by this flag, so it is set here,
  // before a map can be built: the incoming bend is then kept by the card and added to the step's
  // bend in TickVoice.
  OwnPitchBend = true;
  PassFilterOption = false;
}

void TinstrMidiArpX::DeclareParams() {
  TMidiPatternCard::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  auto sw = [&](int32_t i, const char* name, int32_t def, const char* description) {
    DeclareParamRow(Descriptor(i),
                    {.Name = name, .Description = description, .Kind = TParamKind::OnOff, .Min = 0, .Max = 1,
                     .Default = def});
  };
  // The -1 stands for the gain parameter; this card scales its velocities by Volume instead.
  DeclareMainRows(*this, {-1, kTune, kVoices});
  sw(kLegato, "Use note first envelope", 1, "Envelope is maintained over glided notes");
  DeclareSequencerRows(*this, {kSteps, kLen, kLenF, kSwing, kGlide, kOct, kUnit, kMode, kPitchMode});
  DeclareParamRow(Descriptor(kCtrlPrecision),
                  {.Name = "CtrlPrecision", .Description = "Precision timing for controllers in milliseconds",
                   .Kind = TParamKind::Number, .Min = 1, .Max = 500, .Default = 30});
  sw(kSendBend, "SendBend", 1, "SendBend");
  sw(kSendPan, "SendPan", 1, "SendBend");
  static constexpr const char* kSwitchNames[6] = {"ComposeLevel",      "ComposePitch",     "ComposeLenScale",
                                                  "ComposeGlideScale", "ComposePitchbend", "ComposeStepMod1"};
  // Level, pitch and bend are composed by default; length, glide and pan are not. The last switch,
  // named for step mod 1, is that of the pan lane.
  for (int32_t i = 0; i < 6; ++i) sw(kComposeLevel + i, kSwitchNames[i], i == 0 || i == 1 || i == 4 ? 1 : 0, "");
  // The default comes before the lower bound in the arguments, which is easy to mix up. Chances
  // run from 0 to 100, range limits from -100 to 100.
  auto pct = [&](int32_t i, const char* name, int32_t def, int32_t lo, const char* description) {
    DeclareParamRow(Descriptor(i),
                    {.Name = name, .Description = description, .Kind = TParamKind::Hundredths, .Min = lo, .Max = 100,
                     .Default = def});
  };
  pct(kComposeLenMin, "ComposeLenMin", 0, -100, "");
  pct(kComposeLenMax, "ComposeLenMax", 25, -100, "");
  pct(kOffChance, "ComposeOffChance", 0, 0, "");
  pct(kTieChance, "ComposeTieChance", 0, 0, "");
  DeclareParamRow(Descriptor(kComposeChord),
                  {.Name = "ComposeChord", .Kind = TParamKind::Chord, .Min = 0, .Max = 256});
  pct(kComposeChordChance, "ComposeChordChance", 100, 0, "Probability step is forced to chord");
  pct(kComposeChance, "ComposeChance", 100, 0, "Probability step is composed");
  pct(kComposeAlter, "ComposeAlter", 10, 0, "Probability of alter command");
  sw(kComposeEnabled, "ComposeEnabled", 1, "");
  pct(kComposeLvlMin, "ComposeLvlMin", 0, -100, "");
  pct(kComposeLvlMax, "ComposeLvlMax", 25, -100, "");
  pct(kComposePitchMin, "ComposePitchMin", 0, -100, "");
  // With the defaults 0 and 15 a composed pitch lies between 0.5 and 0.575 of the lane's
  // normalised range, from the middle to a little above it.
  pct(kComposePitchMax, "ComposePitchMax", 15, -100, "");
  pct(kComposeBendMin, "ComposeBendMin", -25, -100, "");
  pct(kComposeBendMax, "ComposeBendMax", 25, -100, "");
  pct(kComposeGlideMin, "ComposeGlideMin", 0, -100, "");
  pct(kComposeGlideMax, "ComposeGlideMax", 25, -100, "");
  pct(kComposePanMin, "ComposePanMin", -25, -100, "");
  pct(kComposePanMax, "ComposePanMax", 25, -100, "");
  // The first five lanes as MIDI Mod's (the glide row captioned "Glide"), then pan.
  TLaneRow lanes[6] = {kStepLanes[0], kStepLanes[1], kStepLanes[2], kStepLanes[3], kStepLanes[4],
                      {"Pan-", "Pan - ", TParamKind::OffOrNumber, -1, 1000, -1, "Pan"}};
  // lanes is a local copy, so the new caption does not reach the other users of kStepLanes.
  lanes[3].Caption = "Glide";
  DeclareStepLanes(*this, kFirstLane, lanes, 6, kMainPage, 121);
  DeclareParamRow(Descriptor(kOverlap),
                  {.Name = "OverlapMode", .Description = "Overlap mode", .Kind = TParamKind::NoneOrIndex14, .Min = 0,
                   .Max = 256});
  DeclareEnvelopeRows(*this, kEnvMix, {"EnvMix", "EnvAttack", "EnvDecay", "EnvSustain", "EnvRelease"});
  for (int32_t i : {kCtrlPrecision, kComposeEnabled}) d(i).IsGlobal = true;
  PolyphonyParam = kVoices;

  static constexpr int32_t kMainControls[] = {kTune, kVoices, kLegato,    kSteps,     kLen,     kLenF,    kSwing,
                                              kGlide, kOct,   kUnit,      kMode,      kPitchMode, kSendBend, kSendPan,
                                              kOverlap};
  static constexpr const char* kMainCaptions[] = {"Tune", "Voices", "Legato", "Steps",  "Len",       "LenF",
                                                  "Swing", "Glide", "Oct",    "TUnit",  "OctMode",   "PitchM",
                                                  "Send Bend", "Send Pan", "Overlap"};
  // Every box's caption stands left of it, so the stacks keep their rows
  // 15 and 14 pixels apart; the first rows start under the pages' titles.
  for (size_t k = 0; k < std::size(kMainControls); ++k)
    PlaceControl(d(kMainControls[k]), 23, kMainPage, k < 11 ? 56 : 170, 16 + 15 * static_cast<int32_t>(k % 11), 0,
                 kMainCaptions[k], kCaptionLeft);
  static constexpr const char* kComposeCaptions[] = {
      "Level",   "Pitch",   "LenScale", "GlideScale", "Pitchbend", "Pan",      "Len Min",  "Len Max",
      "Off%",    "Tie%",    "Chord",    "Chord%",     "Chance%",   "Alter",    "Enabled",  "LvlMin",
      "LvlMax",  "PitchMin", "PitchMax", "BendMin",   "BendMax",   "Glide Min", "Glide Max", "Pan Min", "Pan Max"};
  // Fills the columns from top to bottom, six boxes each: k = 13, Alter, goes to column 2, row 1,
  // at 246 and 30. The 25 boxes reach the first row of the fifth column, and more than 30 would
  // run past kComposeColumns. The captions must follow the order of the parameters from
  // kComposeLevel on.
  for (int32_t k = 0; k <= kComposePanMax - kComposeLevel; ++k)
    PlaceControl(d(kComposeLevel + k), 23, kComposePage, kComposeColumns[k / 6], 16 + 14 * (k % 6), 0,
                 kComposeCaptions[k], kCaptionLeft);
  const char* envCaptions[] = {"Mix", "Atk", "Dcy", "Sus", "Rel"};
  for (int32_t k = 0; k < 5; ++k)
    PlaceControl(d(kEnvMix + k), 23, kEnvPage, 70 + 92 * k, 2, 0, envCaptions[k], kCaptionLeft);
}

void TinstrMidiArpX::CardCtrlChanged(int32_t index) {
  const int32_t v = GetParamInt(index);
  const double real = GetParamValue(index);
  // The step parameters are one run of 192. An offset of 70 from kFirstLane is lane 2, step 6; an
  // offset of 165 is lane 5, step 5, which is a pan step.
  if (index >= kFirstLane && index < kFirstLane + 6 * 32) {
    // The pan lane travels as the sequencer's first step-mod lane.
    const int32_t lane = (index - kFirstLane) / 32;
    ApplyLane(lane == 5 ? kMod1 : lane, (index - kFirstLane) % 32, v);
    return;
  }
  // The -1 says that there is no gain parameter. Changes of volume and pan need no case of their
  // own, as TickVoice reads both afresh whenever it sends.
  if (ApplySharedParam(index, -1, kTune, kVoices, kLegato)) return;
  switch (index) {
    case kCtrlPrecision: CtrlInterval = v; return;
    case kSendBend: SendBend = v > 0; return;
    case kSendPan: SendPan = v > 0; return;
    case kEnvMix: EnvelopeMix = v * 0.001; return;
    default: break;
  }
  static const TSettingMap kMap[] = {
      {kSteps, TSetting::Steps},         {kLen, TSetting::Length},          {kLenF, TSetting::LengthFine},
      {kSwing, TSetting::Swing},         {kGlide, TSetting::Glide},         {kOct, TSetting::Octaves},
      {kUnit, TSetting::Unit},           {kMode, TSetting::Mode},           {kPitchMode, TSetting::PitchMode},
      {kOverlap, TSetting::Overlap},     {kEnvAttack, TSetting::EnvAttack}, {kEnvDecay, TSetting::EnvDecay},
      {kEnvSustain, TSetting::EnvSustain}, {kEnvRelease, TSetting::EnvRelease}};
  for (const TSettingMap& m : kMap)
    if (m.Index == index) ApplySetting(m.Kind, v, real);
}

// Received controllers go on to output 0 unchanged, except program choices and whatever arrives
// while the card is inactive.
void TinstrMidiArpX::EventControllerIndex(const TSynthCardEventData& e) {
  TMidiPatternCard::EventControllerIndex(e);
  if (IsProgramController(e) || !Active) return;
  SendMidiToOutput(e, 0);
}

void TinstrMidiArpX::UpdateDependentParams(int32_t program, int32_t version) {
  TMidiPatternCard::UpdateDependentParams(program, version);
  if (version > 11) return;
  for (int32_t i = kOverlap; i <= kEnvRelease; ++i) ResetParamToDefault(program, i);
  // Lanes 2 and 0 are length scale and level; the last and first level step give the converter its
  // count of 32. The parameter reset above does not touch these lanes, so the stored steps are
  // still there to convert.
  ConvertLegacyLanes(program, version, kSteps, Lane(2, 0), Lane(0, 31), Lane(0, 0));
}

// Remembers the last pan message of the voice and drops a repeat, so a pan that rests is not sent
// again at every interval. The memory is updated only after a send.
void TinstrMidiArpX::SendPanValue(TDSPStepSequencerVoice& v, int32_t value) {
  const TSynthCardEventData e = Event(midi::kControlChange, 10, value, v.Channel);
  TSynthCardEventData& last = v.LastSent[0];
  if (last.Status == e.Status && last.Data1 == e.Data1 && last.Data2 == e.Data2) return;
  SendMidiToOutput(e, 0);
  last = e;
}

void TinstrMidiArpX::TickVoice(TDSPStepSequencerVoice& v, double env) {
  TDSPMIDIStepSequencer& s = v.Sequencer;
  if (s.CtrlCountdown < 0) {
    // The interval is added, not assigned, so an overshoot is not lost: a countdown of -1 with an
    // interval of 30 becomes 29. The whole block precedes the note start, so a note begins with
    // bend and pan already in place when both fall in the same tick.
    s.CtrlCountdown += CtrlInterval;
    const double bendIn = BendValue / 8192.0;
    if (SendBend) {
      // The step's bend and the incoming bend are summed in wheel units and then limited to the
      // 14-bit range: 2000 + 7000 is sent as 8191.
      SendMidiToOutput(Event(midi::kPitchBend, 0, std::clamp(RoundToInt(s.StepBend + bendIn * 8192), -8192, 8191),
                             v.Channel),
                       0);
      // Leaves a mark for the moment SendBend is switched off: the branch below then sends the
      // incoming bend once without the step's share, so the receiver does not stay at the last
      // step's bend. The same branch passes on a wheel movement marked by UpdatePitchBend.
      BendSent = true;
    } else if (BendSent) {
      SendMidiToOutput(Event(midi::kPitchBend, 0, std::clamp(RoundToInt(bendIn * 8192), -8192, 8191), v.Channel), 0);
      BendSent = false;
    }
    if (SendPan) {
      // An "Off" pan step sends no pan.
      if (!s.ModOff[0]) {
        // The step moves the pan around the card's own Pan by half its distance from the middle:
        // Mod1 = 1 with Pan = 0.5 gives 0.75, sent as 95. The inner clamp holds the sum in range
        // when Pan is already near a side.
        SendPanValue(v, Clamp7(std::clamp((s.Mod1 - 0.5) * 0.5 + Pan, 0.0, 1.0) * 127));
        PanSent = true;
      }
    } else if (PanSent) {
      // Once step pans have gone out, switching SendPan off puts the receiver back to the centre,
      // a single time.
      SendPanValue(v, 64);
      PanSent = false;
    }
  }
  if (s.NoteStarted && v.State != kVoiceFree) {
    const int16_t key = StartedKey(v);
    // Velocity 0.5 with a level offset of 0, Volume 1 and env 1 gives 63.5, sent as 64. Later
    // changes of Volume or envelope affect only notes that start after them.
    SendStartedNote(v, key, Clamp7((v.Velocity * 127 + s.LevelOffset) * Volume * env));
  }
  if (s.GateEnd != -1) ReleaseNotes(v, 2);
  if (v.EnvelopeEnded()) EndPatternVoice(v);
}

// Compose and Env are placed inside the main panel, right of its two columns of boxes, and must be
// added in this order to match kComposePage and kEnvPage. Env starts 176 pixels below the main
// panel's top, two pixels under Compose, and is just high enough for one row. The command buttons
// need the Compose panel's index, so they come last.
TEffectEditorLayout TinstrMidiArpX::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  const int32_t main = AddPanelUnderTitle(layout, "MIDI Riff", 500 - 36, 98);
  const TEditorPanel m = layout.Panel(main);
  const int32_t compose = layout.AddPanel("Compose", main);
  layout.SetPanelRect(compose, m.Left + 252, m.Top + 2, 490, 172);
  const int32_t env = layout.AddPanel("Env", main);
  layout.SetPanelRect(env, m.Left + 252, m.Top + 2 + 172 + 2, 490, 18);
  Commands.AddButtons(*this, layout, compose);
  return layout;
}

}  // namespace instrMidiArpX
