#pragma once
// "MIDI Riff": the smaller sibling of MIDI Mod. Every held key runs a step
// sequencer over up to 32 steps of six lanes (level, pitch, length scale,
// glide scale, bend, pan) and sends notes, pitch bend and the pan lane as
// controller 10. No strum, no step modulators, no sequencer switch; the
// velocity follows the card's volume. Incoming bend drives the card's own
// bend and passes on at the next controller tick even with Send Bend off.
//
// Mended: an "Off" pan step sends no pan (a new card sends none at all).
//
// Threads: as TMidiPatternCard; the composer and commands on the GUI thread.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/midi/MidiPatternCard.h"
#include "cards/midi/PatternCommands.h"

namespace instrMidiArpX {

class TinstrMidiArpX : public TIdentifiedCard<TinstrMidiArpX, TMidiPatternCard> {
 public:
  enum : int32_t {
    kTune = 10, kVoices, kLegato, kSteps, kLen, kLenF, kSwing, kGlide, kOct, kUnit, kMode, kPitchMode, kCtrlPrecision,
    kSendBend, kSendPan, kComposeLevel, kComposePan = kComposeLevel + 5, kComposeLenMin, kComposeLenMax,
    kOffChance, kTieChance, kComposeChord, kComposeChordChance, kComposeChance, kComposeAlter,
    kComposeEnabled, kComposeLvlMin, kComposeLvlMax, kComposePitchMin, kComposePitchMax, kComposeBendMin,
    kComposeBendMax, kComposeGlideMin, kComposeGlideMax, kComposePanMin, kComposePanMax, kFirstLane,
    kOverlap = kFirstLane + 6 * 32, kEnvMix, kEnvAttack, kEnvDecay, kEnvSustain, kEnvRelease, kParamCount
  };
  static constexpr int32_t Lane(int32_t lane, int32_t step) { return kFirstLane + 32 * lane + step; }
  static constexpr TCardIdentity kIdentity{
      .Unit = "instrMidiArpX", .ClassName = "instrMidiArpX.TMIDIRiff", .Kind = TCardKind::Midi,
      .DisplayName = "MIDIRiff", .SecondName = "MIDI Riff", .Description = "MIDI Riff Generator",
      .HelpContext = 4134, .UniqueId = "MdRf", .ParamCount = kParamCount, .EditorWidth = 790,
      .EditorHeight = 500};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TinstrMidiArpX();

  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  void EventControllerIndex(const TSynthCardEventData& event) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  TEffectEditorLayout BuildEditorLayout() override;

  TPatternCommands Commands;
  bool SendBend = true, SendPan = true, PanSent = false;
  int32_t CtrlInterval = 30;

 protected:
  void TickVoice(TDSPStepSequencerVoice& v, double env) override;

 private:
  void SendPanValue(TDSPStepSequencerVoice& v, int32_t value);
};

}  // namespace instrMidiArpX
