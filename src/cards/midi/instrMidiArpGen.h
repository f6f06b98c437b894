#pragma once
// "MIDI Arp": for every held key a step sequencer plays its own default
// steps, shaped by the card's settings (length, swing, octave range, mode,
// arp chord and mode, diatonic forcing, overlap) and an envelope on the
// level; the notes leave on the key's channel. With the sequencer off the
// notes pass straight through (gain on the velocity, tune on the key).
//
// Kept as declared and stored, read by nothing: CtrlPrecision and SmartMod
// (this card sends no controllers).
//
// Threads: as TMidiPatternCard.

#include <string>

#include "base/MenuModel.h"
#include "cards/base/CardIdentity.h"
#include "cards/midi/MidiPatternCard.h"

namespace instrMidiArpGen {

class TinstrMidiArpGen : public TIdentifiedCard<TinstrMidiArpGen, TMidiPatternCard> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kVoices, kLegato, kUseVolume, kUsePan, kSeqOn, kSteps, kLen, kLenF, kSwing, kOct, kUnit, kMode,
    kPitchMode, kCtrlPrecision, kArp, kArpMode, kArpChance, kDiatonic, kDiatChance, kKeySig, kSmartMod, kArpOffset,
    kDiatonicMode, kOverlap, kEnvMix, kEnvAttack, kEnvDecay, kEnvSustain, kEnvRelease, kParamCount
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "instrMidiArpGen", .ClassName = "instrMidiArpGen.TMIDIArpGen", .Kind = TCardKind::Midi,
      .DisplayName = "MIDIArp", .SecondName = "MIDI Arp", .Description = "Simple Arpeggio generator",
      .HelpContext = 4131, .UniqueId = "MdAg", .ParamCount = kParamCount, .EditorWidth = 444, .EditorHeight = 258};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TinstrMidiArpGen() = default;

  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void EventControllerIndex(const TSynthCardEventData& event) override;
  // Programs stored before version 12: Overlap and the envelope (35-40) take their defaults.
  void UpdateDependentParams(int32_t program, int32_t version) override;
  TEffectEditorLayout BuildEditorLayout() override;

  // The "Func..." menu: "Beat" with the step lengths.
  TMenuModel BuildFunctionMenu();
  // Tags 31..39 choose SetStepLengthPreset(tag - 31); others nothing.
  void OnBeatMenuItemClick(int32_t tag);
  // Seq1Unit "Tick", then Seq1Len: 480, 240, 120, 60, 40, 30, 20, 15, 10 for n = 0..8.
  void SetStepLengthPreset(int32_t n);

  int32_t CtrlPrecision = 30;
  bool SmartMod = true;

 protected:
  void TickVoice(TDSPStepSequencerVoice& v, double env) override;
};

}  // namespace instrMidiArpGen
