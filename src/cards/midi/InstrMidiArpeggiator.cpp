/*
 * Turns held notes into step-sequenced MIDI: single notes or strummed chords, pitch bend and up to
 * three modulators per step. CardCtrlChanged sorts parameter changes into lanes, card fields and
 * sequencer settings. TickVoice then reads each voice's sequencer, sends controllers, starts notes
 * and closes steps. Strummed notes wait in the voice's StrumQueue until FlushStrumNotes finds them
 * due, and each note sent gets a pending note-off tied to its step record. Incoming notes and
 * controllers also have a direct way to the output, governed by the sequencer and routing
 * switches.
 */
#include "cards/midi/InstrMidiArpeggiator.h"

#include <algorithm>
#include <string>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "cards/midi/MidiPatternParams.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "ui/xsMusic.h"

namespace InstrMidiArpeggiator {

using namespace midipattern;

namespace {

// BuildEditorLayout adds its panels in this order: main, compose, arp, strum, env. Controls are
// placed by these numbers, so a panel added between them shifts the later ones.
constexpr int32_t kMainPage = 2, kComposePage = 3, kArpPage = 4, kStrumPage = 5, kEnvPage = 6;
// The boxes' columns, each with room for its longest caption at its left.
constexpr int32_t kMainColumns[3] = {76, 200, 326};
constexpr int32_t kComposeColumns[4] = {57, 159, 259, 356};
// The compose and strum pages start right of the settings' third column,
// wide enough for four columns of boxes with their captions.
constexpr int32_t kComposeLeft = 380, kComposeWidth = 405;

// Describes the lanes and parameters to the shared compose commands. It works from parameter
// indexes, not values, which lets the constructor call it before any parameter is declared.
TPatternCommandLayout CommandLayout() {
  TPatternCommandLayout l = PatternLayoutOf<TInstrMidiArpeggiator>(8);
  TRiffComposeLayout& c = l.Compose;
  // Level, pitch and bend have their own ranges; the other lanes share 57/58.
  c.RangeMin = {TInstrMidiArpeggiator::kLvlMin, TInstrMidiArpeggiator::kPchMin,  TInstrMidiArpeggiator::kMin,
                TInstrMidiArpeggiator::kMin,    TInstrMidiArpeggiator::kBendMin, TInstrMidiArpeggiator::kMin,
                TInstrMidiArpeggiator::kMin,    TInstrMidiArpeggiator::kMin};
  c.RangeMax = {TInstrMidiArpeggiator::kLvlMax, TInstrMidiArpeggiator::kPchMax,  TInstrMidiArpeggiator::kMax,
                TInstrMidiArpeggiator::kMax,    TInstrMidiArpeggiator::kBendMax, TInstrMidiArpeggiator::kMax,
                TInstrMidiArpeggiator::kMax,    TInstrMidiArpeggiator::kMax};
  c.ChordSearchUpFirst = false;
  l.Ranges = {{TInstrMidiArpeggiator::kMin, TInstrMidiArpeggiator::kMax},
              {TInstrMidiArpeggiator::kPchMin, TInstrMidiArpeggiator::kPchMax},
              {TInstrMidiArpeggiator::kLvlMin, TInstrMidiArpeggiator::kLvlMax},
              {TInstrMidiArpeggiator::kBendMin, TInstrMidiArpeggiator::kBendMax}};
  // The lanes' compose switches are consecutive from kComposeLevel, so s + n is the switch of lane
  // n. Lanes 2 and 3, length scale and glide scale, get no command of their own here.
  const int32_t s = TInstrMidiArpeggiator::kComposeLevel;
  l.SingleLanes = {{"Compose Pitch", s + 1},     {"Compose Levels", s},         {"Compose Pitchbend", s + 4},
                   {"Compose Step Mod1", s + 5}, {"Compose Step Mod 2", s + 6}, {"Compose Step Mod 3", s + 7}};
  l.WhatsCompose =
      "Compose function creates sequences. Chance determines if the step gets composed. Chord composes to a chord. "
      "Use step mod to modulate controllers in other plugins.";
  // After the first entry the names follow the lane order, level to step mod 3; keep them in step
  // with the lanes.
  l.ResetItems = {"All steps", "Level", "Pitch", "Len Scale", "Glide Scale", "Pitchbend",
                  "Step Mod 1", "Step Mod 2", "Step Mod 3"};
  return l;
}

}  // namespace

std::unique_ptr<TDSPPLuginX> TInstrMidiArpeggiator::Create(TDSPRateContext* context) {
  return MakePooledCard<TInstrMidiArpeggiator>(context);
}

TInstrMidiArpeggiator::TInstrMidiArpeggiator() : Commands(*this, CommandLayout()) {}

void TInstrMidiArpeggiator::DeclareParams() {
  TMidiPatternCard::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  auto sw = [&](int32_t i, const char* name, int32_t def, const char* description) {
    DeclareParamRow(Descriptor(i),
                    {.Name = name, .Description = description, .Kind = TParamKind::OnOff, .Min = 0, .Max = 1,
                     .Default = def});
  };
  DeclareMainRows(*this, {kGain, kTune, kVoices});
  sw(kLegato, "Use note first envelope", 1, "Envelope is maintained over glided notes");
  sw(kSendNotes, "Send Notes", 1, "Send notes");
  sw(kUseVolume, "Use Vol", 0, "Use Volume");
  sw(kUsePan, "Use Pan", 0, "Use Pan");
  sw(kSeqOn, "Seq1", 1, "Sequencer Power");
  DeclareSequencerRows(*this, {kSteps, kLen, kLenF, kSwing, kGlide, kOct, kUnit, kMode, kPitchMode});
  // Type and number indexes alternate, so modulator m sits at kMod1Type + 2 * m and kMod1Number +
  // 2 * m. CardCtrlChanged undoes this by halving the distance from the first.
  for (int32_t m = 0; m < 3; ++m) {
    const std::string n = "Mod" + std::to_string(m + 1), type = n + "Type", number = n + "Number";
    const TParamRow modRows[] = {
        {.Index = kMod1Type + 2 * m, .Name = type.c_str(), .Description = "Mod type - 0=off,1=param,2=controller,3=RPN",
         .Kind = TParamKind::ControllerKind, .Min = 0, .Max = 32},
        {.Index = kMod1Number + 2 * m, .Name = number.c_str(),
         .Description = "Number of modulator. Eg for controller 7 = volume normally", .Kind = TParamKind::Number,
         .Min = 0, .Max = 16183},
    };
    DeclareParamRows(*this, modRows);
  }
  sw(kSendBend, "Send Bend", 1, "Send pitchbend controllers");
  sw(kSendMod, "Send Mod", 1, "Send modulator controllers");
  DeclareParamRow(Descriptor(kCtrlPrecision),
                  {.Name = "CtrlPrecision", .Description = "Precision timing for controllers in milliseconds",
                   .Kind = TParamKind::Number, .Min = 1, .Max = 500, .Default = 30});
  sw(kRouteNotesOnly, "RouteNotesOnly", 0, "Specifies to route only notes when the sequencer is disabled.");
  DeclareArpRows(*this, {kArp, kArpMode, kArpChance, kDiatonic, kDiatChance, kKeySig, kArpOffset, kDiatonicMode});
  sw(kSmartMod, "SmartMod", 1, "Prevents sending the same controller value twice during controller modulation.");
  const TParamRow kChordRows[] = {
      {.Index = kOverlap, .Name = "Seq1OverlapMode", .Description = "Overlap mode", .Kind = TParamKind::NoneOrIndex14,
       .Min = 0, .Max = 256},
      {.Index = kStrumChord, .Name = "StrumChord", .Description = "Chord to strum", .Kind = TParamKind::Chord,
       .Min = 0, .Max = 256},
  };
  DeclareParamRows(*this, kChordRows);
  sw(kStrumDiatonic, "StrumDiatonic", 0, "Forces notes in the strum chord to the current key signature.");
  const TParamRow kStrumRows[] = {
      {.Index = kStrumSpacing, .Name = "StrumSpacing", .Description = "Spacing for strum chord. 0 is all at once.",
       .Kind = TParamKind::Number, .Min = 0, .Max = 8192},
      {.Index = kStrumMode, .Name = "StrumMode", .Description = "Mode/Pattern for strum chord.",
       .Kind = TParamKind::ArpPattern, .Min = 0, .Max = 256},
  };
  DeclareParamRows(*this, kStrumRows);
  static constexpr const char* kComposeNames[8] = {"ComposeLevel",     "ComposePitch",    "ComposeLenScale",
                                                   "ComposeGlideScale", "ComposePitchbend", "ComposeStepMod1",
                                                   "ComposeStepMod2",  "ComposeStepMod3"};
  // Level, pitch and bend (lanes 0, 1 and 4) are composed by default; the other five lanes must be
  // switched on.
  for (int32_t i = 0; i < 8; ++i) sw(kComposeLevel + i, kComposeNames[i], i == 0 || i == 1 || i == 4 ? 1 : 0, "");
  // Declares a percentage row. The low end is a parameter because ranges may go down to -100 while
  // chances start at 0.
  auto pct = [&](int32_t i, const char* name, int32_t def, int32_t lo, const char* description) {
    DeclareParamRow(Descriptor(i),
                    {.Name = name, .Description = description, .Kind = TParamKind::Hundredths, .Min = lo, .Max = 100,
                     .Default = def});
  };
  pct(kMin, "Min", -25, -100, "");
  pct(kMax, "Max", 25, -100, "");
  pct(kOffChance, "OffChance", 0, 0, "");
  pct(kTieChance, "TieChance", 0, 0, "");
  DeclareParamRow(Descriptor(kComposeChord),
                  {.Name = "ComposeChord", .Kind = TParamKind::Chord, .Min = 0, .Max = 256});
  pct(kComposeChordChance, "ComposeChordChance", 100, 0, "Probability step is forced to chord");
  pct(kComposeChance, "ComposeChance", 100, 0, "Probability step is composed");
  pct(kComposeAlter, "ComposeAlter", 10, 0, "Probability of alter command");
  sw(kComposeEnabled, "ComposeEnabled", 1, "");
  pct(kLvlMin, "LvlMin", -25, -100, "");
  pct(kLvlMax, "LvlMax", 25, -100, "");
  pct(kPchMin, "Min", -25, -100, "");
  pct(kPchMax, "Max", 25, -100, "");
  pct(kBendMin, "Min", -25, -100, "");
  pct(kBendMax, "Max", 25, -100, "");
  // The lanes start a little further right: "Glide%" needs more room at their left than the others.
  DeclareStepLanes(*this, kFirstLane, kStepLanes, 8, kMainPage, 141, 38);
  DeclareEnvelopeRows(*this, kEnvMix, {"Seq1EnvMix", "Seq1EnvAttack", "Seq1EnvDecay", "Seq1EnvSustain", "Seq1EnvRelease"});
  for (int32_t i : {kUseVolume, kUsePan, kSeqOn, kCtrlPrecision, kRouteNotesOnly, kSmartMod, kComposeEnabled})
    d(i).IsGlobal = true;
  PolyphonyParam = kVoices;

  // Controls: the card's settings in three columns above the lanes; the other pages as laid out.
  static constexpr int32_t kMainControls[] = {kGain,      kTune,     kVoices,     kLegato,     kSendNotes, kUseVolume,
                                              kUsePan,    kSeqOn,    kSteps,      kLen,        kLenF,      kSwing,
                                              kGlide,     kOct,      kUnit,       kMode,       kPitchMode, kMod1Type,
                                              kMod1Number, kMod2Type, kMod2Number, kMod3Type,  kMod3Number, kSendBend,
                                              kSendMod,   kRouteNotesOnly, kDiatonic, kDiatChance, kKeySig, kSmartMod,
                                              kDiatonicMode, kOverlap};
  static constexpr const char* kMainCaptions[] = {
      "Gain",         "Tune",         "Voices",       "Legato",       "Send Notes",   "Use Volume",   "Use Pan",
      "Sequencer On", "Steps",        "Len",          "LenF",         "Swing",        "Glide",        "Oct",
      "TUnit",        "OctMode",      "PitchM",       "StpMod1 Type", "StpMod1 Num",  "StpMod2 Type", "StpMod2 Num",
      "StpMod3 Type", "StpMod3 Num",  "Send Bend",    "Send Mod",     "RouteNoteOnly", "Diatonic",    "Diatonic%",
      "KeySig",       "Smart Mod",    "Diatonic Mode", "Overlap"};
  // Every box's caption stands left of it, so the stacks keep their rows 15,
  // 14 and 13 pixels apart; the first rows start under the pages' titles.
  // Twelve settings a column in the first two, which reach down to Env;
  // eight in the third, which ends above Arp.
  for (size_t k = 0; k < std::size(kMainControls); ++k)
    PlaceControl(d(kMainControls[k]), 23, kMainPage, kMainColumns[k / 12], 16 + 15 * static_cast<int32_t>(k % 12), 0,
                 kMainCaptions[k], kCaptionLeft);
  static constexpr const char* kComposeCaptions[] = {
      "Level", "Pitch",  "LenScale", "GlideScale", "Pitchbend", "StepMod1", "StepMod2", "StepMod3",
      "Min",   "Max",    "Off%",     "Tie%",       "Chord",     "Chord%",   "Chance%",  "Alter",
      "Enabled", "LvlMin", "LvlMax", "PchMin",     "PchMax",    "BendMin",  "BendMax"};
  // Walks the indexes from kComposeLevel to kBendMax, 23 in all, so they must stay consecutive and
  // in caption order. Six go in a column: k = 13 lands in the third column, second row, at 16 + 14
  // = 30.
  for (int32_t k = 0; k <= kBendMax - kComposeLevel; ++k)
    PlaceControl(d(kComposeLevel + k), 23, kComposePage, kComposeColumns[k / 6], 16 + 14 * (k % 6), 0,
                 kComposeCaptions[k], kCaptionLeft);
  const int32_t arp[] = {kArp, kArpMode, kArpChance, kArpOffset};
  const char* arpCaptions[] = {"Chord", "Mode", "Arp%", "Shift"};
  for (int32_t k = 0; k < 4; ++k)
    PlaceControl(d(arp[k]), 23, kArpPage, 70, 3 + 13 * k, 0, arpCaptions[k], kCaptionLeft);
  const char* strumCaptions[] = {"Chord", "Diatonic", "Speed", "Mode"};
  // Takes the four strum parameters as consecutive indexes and fills two columns of two: chord and
  // diatonic at 100, speed and mode at 260.
  for (int32_t k = 0; k < 4; ++k)
    PlaceControl(d(kStrumChord + k), 23, kStrumPage, 100 + 160 * (k / 2), 4 + 16 * (k % 2), 0, strumCaptions[k],
                 kCaptionLeft);
  const char* envCaptions[] = {"Mix", "Atk", "Dcy", "Sus", "Rel"};
  for (int32_t k = 0; k < 5; ++k)
    PlaceControl(d(kEnvMix + k), 23, kEnvPage, 54 + 68 * k, 2, 0, envCaptions[k], kCaptionLeft);
}

// Sends a changed parameter to its one consumer. Lanes are tested first, then the settings shared
// with other cards, then this card's own fields, and what is left goes through the table to
// ApplySetting. An index found nowhere, such as kComposeChance, changes no state here.
void TInstrMidiArpeggiator::CardCtrlChanged(int32_t index) {
  const int32_t v = GetParamInt(index);
  const double real = GetParamValue(index);
  if (index >= kFirstLane && index < kFirstLane + 8 * 32) {
    // Eight lanes of 32 steps lie end to end, lane by lane: an offset of 70 from kFirstLane is
    // lane 2, step 6.
    ApplyLane((index - kFirstLane) / 32, (index - kFirstLane) % 32, v);
    return;
  }
  if (ApplySharedParam(index, kGain, kTune, kVoices, kLegato) || ApplyVolumePanParam(index, kUseVolume, kUsePan))
    return;
  switch (index) {
    case kSendNotes: SendNotes = v == 1; return;
    case kSendBend: SendBend = v == 1; return;
    case kSendMod: SendMod = v == 1; return;
    case kSmartMod: SmartMod = v == 1; return;
    case kStrumDiatonic: StrumDiatonic = v == 1; return;
    case kRouteNotesOnly: RouteNotesOnly = v == 1; return;
    case kSeqOn: SetSequencerOn(v == 1); return;
    // Types and numbers alternate, so the distance is halved: kMod3Type is 4 past kMod1Type and
    // gives entry 2.
    case kMod1Type: case kMod2Type: case kMod3Type: ModType[static_cast<size_t>((index - kMod1Type) / 2)] = v; return;
    case kMod1Number: case kMod2Number: case kMod3Number:
      ModNumber[static_cast<size_t>((index - kMod1Number) / 2)] = v;
      return;
    case kCtrlPrecision: CtrlInterval = v; return;
    case kStrumChord: StrumChord = v; return;
    // Tenths of a tick: a value of 120 puts 12 ticks between strummed notes.
    case kStrumSpacing: StrumSpacing = v * 0.1; return;
    case kStrumMode:
      StrumMode = v;
      // Rebuilt right away, since TickVoice reads the pattern and its length, not the mode.
      BuildStrumPattern(v);
      return;
    case kEnvMix: EnvelopeMix = v * 0.001; return;
    default: break;
  }
  // Maps this card's indexes to the settings the base class knows. Indexes are distinct, so at
  // most one row matches, and the real value goes along beside the integer for settings that need
  // it.
  static const TSettingMap kMap[] = {
      {kSteps, TSetting::Steps},         {kLen, TSetting::Length},          {kLenF, TSetting::LengthFine},
      {kSwing, TSetting::Swing},         {kGlide, TSetting::Glide},         {kOct, TSetting::Octaves},
      {kUnit, TSetting::Unit},           {kMode, TSetting::Mode},           {kPitchMode, TSetting::PitchMode},
      {kArp, TSetting::ArpChord},        {kArpMode, TSetting::ArpMode},     {kArpChance, TSetting::ArpChance},
      {kDiatonic, TSetting::Diatonic},   {kDiatChance, TSetting::DiatonicChance},
      {kKeySig, TSetting::KeySignature}, {kArpOffset, TSetting::ArpOffset}, {kDiatonicMode, TSetting::DiatonicMode},
      {kOverlap, TSetting::Overlap},     {kEnvAttack, TSetting::EnvAttack}, {kEnvDecay, TSetting::EnvDecay},
      {kEnvSustain, TSetting::EnvSustain}, {kEnvRelease, TSetting::EnvRelease}};
  for (const TSettingMap& m : kMap)
    if (m.Index == index) ApplySetting(m.Kind, v, real);
}

// Chooses the strum directions that successive steps cycle through: -1 runs from the last chord
// member to the first, 0 and 1 from the first to the last. Mode 6, for example, has length 3 and
// plays up, up, down.
void TInstrMidiArpeggiator::BuildStrumPattern(int32_t mode) {
  static constexpr int32_t kLengths[10] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4};
  // Entries beyond a mode's length are filler; TickVoice wraps its counter at StrumPatternLength
  // and does not read them.
  static constexpr std::array<int32_t, 4> kEntries[10] = {{0, 0, 0, 0},    {1, 0, 0, 0},    {1, -1, 0, 0},
                                                          {-1, 1, 0, 0},   {1, -1, 1, 0},   {-1, 1, -1, 0},
                                                          {1, 1, -1, 0},   {-1, -1, 1, 0},  {1, 1, -1, -1},
                                                          {-1, -1, 1, 1}};
  // The parameter runs to 256 but only ten patterns exist, so any other mode falls back to pattern
  // 0.
  const int32_t m = mode >= 0 && mode <= 9 ? mode : 0;
  StrumPatternLength = kLengths[m];
  StrumPattern = kEntries[m];
}

void TInstrMidiArpeggiator::ProcessMidiEvent(const TSynthCardEventData& e) {
  TMidiPatternCard::ProcessMidiEvent(e);
  // The flag is true only while the sequencer is off. The base class has already seen the event by
  // then, so its own note handling comes before any passing on.
  if (e.Status == midi::kNoteOn || e.Status == midi::kNoteOff) PassNote(e, !SequencerOn, Gain);
}

void TInstrMidiArpeggiator::EventControllerIndex(const TSynthCardEventData& e) {
  TMidiPatternCard::EventControllerIndex(e);
  // The base class still gets every controller; these tests only stop the copy to the output.
  // Program controllers, an inactive card and RouteNotesOnly each block it.
  if (IsProgramController(e) || !Active || RouteNotesOnly) return;
  SendMidiToOutput(e, 0);
}

// Brings programs stored as version 11 or lower up to the present parameters; version 12 and later
// are left as the base class has them.
void TInstrMidiArpeggiator::UpdateDependentParams(int32_t program, int32_t version) {
  TMidiPatternCard::UpdateDependentParams(program, version);
  if (version > 11) return;
  // Resets by index range, so any parameter inserted between kOverlap and kEnvRelease is reset for
  // such programs too.
  for (int32_t i = kOverlap; i <= kEnvRelease; ++i) ResetParamToDefault(program, i);
  ConvertLegacyLanes(program, version, kSteps, Lane(2, 0), Lane(0, 31), Lane(0, 0));
}

// Sends one step modulator value, with x taken as 0 to 1. Types 1 to 3 become a control change,
// RPN or NRPN message, type 4 sets a parameter on the wired cards, and any other type sends
// nothing. At full scale a control change carries 127 and the two wider kinds 16383.
void TInstrMidiArpeggiator::SendStepModulator(TDSPStepSequencerVoice& v, int32_t type, int32_t number, double x) {
  x = std::clamp(x, 0.0, 1.0);
  TSynthCardEventData e;
  switch (type) {
    case 1: e = Event(midi::kControlChange, number, RoundToInt(x * 127), v.Channel); break;
    case 2: e = Event(midi::kCardRpn, number, RoundToInt(x * 16383), v.Channel); break;
    case 3: e = Event(midi::kCardNrpn, number, RoundToInt(x * 16383), v.Channel); break;
    case 4:
      // Only parameters the wired card has.
      if (MidiOutputs.empty()) return;
      for (auto& w : MidiOutputs[0]->Wires)
        if (TDSPPLuginX* r = w->Remote(); r && r->IsParamIndex(number)) r->SetParamNormalized(number, x);
      // Returns before the repeat check below, so a wired parameter is set on every call, even
      // with SmartMod on, and leaves no entry in LastSent.
      return;
    default: return;
  }
  // Each voice keeps one last message for each of types 1 to 3, hence type - 1.
  TSynthCardEventData& last = v.LastSent[static_cast<size_t>(type - 1)];
  if (SmartMod && last.Status == e.Status && last.Data1 == e.Data1 && last.Data2 == e.Data2) return;
  SendMidiToOutput(e, 0);
  // Stored even while SmartMod is off, so switching it on compares against what was really sent
  // last.
  last = e;
}

// Sends the voice's bend and modulators at the CtrlInterval pace instead of on every tick, which
// keeps the MIDI stream from filling up with controllers.
void TInstrMidiArpeggiator::ControllerClock(TDSPStepSequencerVoice& v) {
  TDSPMIDIStepSequencer& s = v.Sequencer;
  if (s.CtrlCountdown >= 0) return;
  // Adds the interval instead of setting it, so a late call does not stretch the average pace:
  // from -1 with an interval of 30 the countdown goes to 29.
  s.CtrlCountdown += CtrlInterval;
  const double bendIn = BendValue / 8192.0;
  if (SendBend) {
    // The step's bend is added to the player's wheel and the sum held to the 14-bit bend range:
    // 4096 from the step and 6000 from the wheel give 8191, not 10096.
    const int32_t b = std::clamp(RoundToInt(s.StepBend + bendIn * 8192), -8192, 8191);
    SendMidiToOutput(Event(midi::kPitchBend, 0, b, v.Channel), 0);
    BendSent = true;
  } else if (BendSent) {
    // After bend sending is switched off, one last message drops the step's share and leaves just
    // the wheel position. Clearing BendSent keeps it from being repeated.
    SendMidiToOutput(Event(midi::kPitchBend, 0, std::clamp(RoundToInt(bendIn * 8192), -8192, 8191), v.Channel), 0);
    BendSent = false;
  }
  if (!SendMod) return;
  const double mods[3] = {s.Mod1, s.Mod2, s.Mod3};
  for (size_t k = 0; k < 3; ++k)
    if (!s.ModOff[k]) SendStepModulator(v, ModType[k], ModNumber[k], mods[k]);
}

// Queues one chord member, to be sent once spacing ticks have passed, then moves spacing on for
// the next member. With a StrumSpacing of 12, a three-note chord gets delays of 0, 12 and 24. The
// caller sets the direction by the order in which it passes members.
void TInstrMidiArpeggiator::QueueStrumNote(TDSPStepSequencerVoice& v, int32_t member, int32_t velocity,
                                           float& spacing) {
  TDSPMIDIStepSequencer& s = v.Sequencer;
  const auto& chord = ChordTable[static_cast<size_t>(StrumChord)];
  int16_t key = Clamp7(s.NoteValue + v.Note + TuneTotal + chord.Offsets[static_cast<size_t>(member)]);
  // Snapping comes after tuning and chord offset, so it is the final key that fits the scale. A
  // KeySignature below -7 stands for no choice of its own and takes the host's.
  if (StrumDiatonic) key = SnapPitchUpToKey(s.KeySignature >= -7 ? s.KeySignature : s.HostKeySignature, key);
  s.LastNote = key;
  TDelayEvent e;
  e.Time = static_cast<float>(s.TickPosition);
  e.Delay = spacing;
  e.Event = Event(midi::kNoteOn, key, velocity, v.Channel);
  // Remembers the step that started the note, because RecordPosition may have moved on by the time
  // a late strum note is sent.
  e.RecordIndex = v.RecordPosition;
  // A full queue plays its oldest note now: nothing is lost.
  if (v.StrumQueue.Full()) {
    TDelayEvent old = v.StrumQueue.PopOldest();
    SendMidiToOutput(old.Event, 0);
    old.Event = Event(midi::kNoteOff, old.Event.Data1, 0, old.Event.Channel);
    // The note really starts now, so its note-off counts from now; RecordIndex stays that of the
    // step that queued it.
    old.Time = e.Time;
    AddPendingOff(v, old);
  }
  v.StrumQueue.Push(e);
  spacing += static_cast<float>(StrumSpacing);
}

// Sends the queued notes whose delay has run out and books a note-off for each. A delay of 0 is
// due in the very tick it was queued.
void TInstrMidiArpeggiator::FlushStrumNotes(TDSPStepSequencerVoice& v) {
  const float tick = static_cast<float>(v.Sequencer.TickPosition);
  v.StrumQueue.TakeIf([&](const TDelayEvent& e) {
    if (tick - e.Time < e.Delay) return false;
    SendMidiToOutput(e.Event, 0);
    TDelayEvent off = e;
    off.Event = Event(midi::kNoteOff, e.Event.Data1, 0, e.Event.Channel);
    // The queueing time is replaced by the sending time, so the delay within the strum does not
    // count as part of the note's length.
    off.Time = tick;
    AddPendingOff(v, off);
    return true;
  });
}

// Does one tick of a voice in a fixed order: controllers, strum notes already due, the new step's
// notes, the step's end, then the voice's own end. Controllers go first so that a note starting in
// this tick meets the bend and modulation already set.
void TInstrMidiArpeggiator::TickVoice(TDSPStepSequencerVoice& v, double env) {
  TDSPMIDIStepSequencer& s = v.Sequencer;
  const float tick = static_cast<float>(s.TickPosition);
  ControllerClock(v);
  if (StrumChord > 0) {
    FlushStrumNotes(v);
    ReleaseNotes(v, 0);
  }
  const int32_t chords = static_cast<int32_t>(ChordTable.size());
  if (s.NoteStarted && v.State != kVoiceFree && SendNotes) {
    // Velocity is scaled back to 127, shifted by the step's level and multiplied by gain and
    // envelope: full velocity with an offset of -27, a gain of 0.5 and env at 1 gives 50.
    const int32_t velocity = Clamp7((v.Velocity * 127 + s.LevelOffset) * static_cast<double>(Gain) * env);
    // Chord 0 means no strum. A number past the end of the table is also played as a single note,
    // which keeps the table lookups in range.
    if (StrumChord >= 1 && StrumChord < chords) {
      // Also catches a change to a shorter pattern while playing, when the counter may already be
      // past the new length.
      if (s.StepCounter >= StrumPatternLength || s.StepCounter < 0) s.StepCounter = 0;
      // Opens the step's record before any note is queued, since the queued notes refer to it by
      // RecordPosition.
      v.StepRecords[static_cast<size_t>(v.RecordPosition)] = TMarpStepRecord{tick, 0, 0.0f};
      const int32_t n = static_cast<int32_t>(ChordTable[static_cast<size_t>(StrumChord)].Offsets.size());
      const int32_t entry = StrumPattern[static_cast<size_t>(s.StepCounter)];
      float spacing = 0.0f;
      if (entry == -1)
        for (int32_t u = n - 1; u >= 0; --u) QueueStrumNote(v, u, velocity, spacing);
      else if (entry == 0 || entry == 1)
        for (int32_t u = 0; u < n; ++u) QueueStrumNote(v, u, velocity, spacing);
      // Sends the first note in this same tick, as its delay is 0; with a StrumSpacing of 0 the
      // whole chord goes out at once.
      FlushStrumNotes(v);
    } else {
      SendStartedNote(v, StartedKey(v), static_cast<int16_t>(velocity));
    }
  }
  // A GateEnd of -1 means the step does not end in this tick. Otherwise the record is closed with
  // its length, so a step from tick 480 to 504 stores 24, and the position moves on around the
  // ring before notes are released.
  if (s.GateEnd != -1) {
    TMarpStepRecord& r = v.StepRecords[static_cast<size_t>(v.RecordPosition)];
    r.Ended = 1;
    r.Length = tick - r.Start;
    v.RecordPosition = (v.RecordPosition + 1) % static_cast<int32_t>(v.StepRecords.size());
    ReleaseNotes(v, 1);
    ReleaseNotes(v, 0);
    ReleaseNotes(v, 3);  // what waited for a note end leaves now, once
  }
  // Comes last, so the notes and releases of the final tick are dealt with before the voice is
  // given up.
  if (v.EnvelopeEnded()) EndPatternVoice(v);
}

TEffectEditorLayout TInstrMidiArpeggiator::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  const int32_t main = AddPanelUnderTitle(layout, "MIDI Mod", 500, 98);
  const TEditorPanel m = layout.Panel(main);
  const int32_t compose = layout.AddPanel("Compose", main);
  // Compose is 172 high and starts 2 below the main panel's top; Strum takes the same column and
  // starts exactly where it ends, so a change of height here has to be made there too.
  layout.SetPanelRect(compose, m.Left + kComposeLeft, m.Top + 2, kComposeWidth, 172);
  // Arp and Env stand at places in the editor, as the MIDI Arp card's do
  // (below the main page's top by as much, Env lay over the lanes' first row).
  const int32_t arp = layout.AddPanel("Arp", main);
  layout.SetPanelRect(arp, 252, 172, 128, 57);
  const int32_t strum = layout.AddPanel("Strum", main);
  layout.SetPanelRect(strum, m.Left + kComposeLeft, m.Top + 2 + 172, kComposeWidth, 40);
  const int32_t env = layout.AddPanel("Env", main);
  layout.SetPanelRect(env, 2, 230, kComposeLeft - 4, 18);
  // The command buttons go on the compose panel, which therefore has to exist by now.
  Commands.AddButtons(*this, layout, compose);
  return layout;
}

}  // namespace InstrMidiArpeggiator
