#pragma once
// "MIDI Mod": every held key runs a step sequencer over up to 32 steps of
// eight lanes (level, pitch, length scale, glide scale, bend, three step
// modulators). It sends notes (or strummed chords), pitch bend and three
// streams of step modulation, each as a controller, an RPN, an NRPN or a
// parameter of the wired cards, on a controller clock of CtrlPrecision ms.
// A riff composer and the editor's pattern commands change the lanes.
//
// Kept from the card's description and noted: the short names "Min"/"Max"
// occur three times (57/58, 68/69, 70/71; name lookups resolve by index).
// Mended: a step modulator's "Off" step sends nothing; "Param" modulation
// skips numbers beyond a wired card's parameters; strummed note offs that
// wait for a note end leave at the sequencer's next note end.
//
// Threads: as TMidiPatternCard; the composer and commands on the GUI thread.

#include <array>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/midi/MidiPatternCard.h"
#include "cards/midi/PatternCommands.h"

namespace InstrMidiArpeggiator {

class TInstrMidiArpeggiator : public TIdentifiedCard<TInstrMidiArpeggiator, TMidiPatternCard> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kVoices, kLegato, kSendNotes, kUseVolume, kUsePan, kSeqOn, kSteps, kLen, kLenF, kSwing, kGlide,
    kOct, kUnit, kMode, kPitchMode, kMod1Type, kMod1Number, kMod2Type, kMod2Number, kMod3Type, kMod3Number,
    kSendBend, kSendMod, kCtrlPrecision, kRouteNotesOnly, kArp, kArpMode, kArpChance, kDiatonic, kDiatChance,
    kKeySig, kSmartMod, kArpOffset, kStrumChord, kStrumDiatonic, kStrumSpacing, kStrumMode, kComposeLevel,
    kComposeStepMod3 = kComposeLevel + 7, kMin, kMax, kOffChance, kTieChance, kComposeChord, kComposeChordChance,
    kComposeChance, kComposeAlter, kComposeEnabled, kLvlMin, kLvlMax, kPchMin, kPchMax, kBendMin, kBendMax,
    kFirstLane, kDiatonicMode = kFirstLane + 8 * 32, kOverlap, kEnvMix, kEnvAttack, kEnvDecay, kEnvSustain,
    kEnvRelease, kParamCount
  };
  static constexpr int32_t Lane(int32_t lane, int32_t step) { return kFirstLane + 32 * lane + step; }
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrMidiArpeggiator", .ClassName = "InstrMidiArpeggiator.TMidiMod", .Kind = TCardKind::Midi,
      .DisplayName = "MIDIMod", .SecondName = "MIDI Mod",
      .Description = "MIDI Step Sequencer/Arpeggiator/Modulator. Plays patterns of notes/parameters and controllers "
                     "to plugins.",
      .HelpContext = 4101, .UniqueId = "MdMd", .ParamCount = kParamCount, .EditorWidth = 790,
      .EditorHeight = 540};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrMidiArpeggiator();

  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void EventControllerIndex(const TSynthCardEventData& event) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  TEffectEditorLayout BuildEditorLayout() override;

  // type 1 controller, 2 RPN, 3 NRPN, 4 a parameter of the wired cards; x clamped to 0..1.
  void SendStepModulator(TDSPStepSequencerVoice& v, int32_t type, int32_t number, double x);
  void BuildStrumPattern(int32_t mode);

  TPatternCommands Commands;
  bool SendNotes = true, SendBend = true, SendMod = true, SmartMod = true, StrumDiatonic = false;
  bool RouteNotesOnly = false;
  int32_t CtrlInterval = 30;
  std::array<int32_t, 3> ModType{}, ModNumber{};
  int32_t StrumChord = 0, StrumMode = 0;
  double StrumSpacing = 0.0;  // ticks
  std::array<int32_t, 4> StrumPattern{0, 0, 0, 0};
  int32_t StrumPatternLength = 1;

 protected:
  void TickVoice(TDSPStepSequencerVoice& v, double env) override;

 private:
  void FlushStrumNotes(TDSPStepSequencerVoice& v);
  void QueueStrumNote(TDSPStepSequencerVoice& v, int32_t member, int32_t velocity, float& spacing);
  void ControllerClock(TDSPStepSequencerVoice& v);
};

}  // namespace InstrMidiArpeggiator
