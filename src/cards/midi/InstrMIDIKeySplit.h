#pragma once
// "Key Split": the keyboard divides at a split key; keys below it leave
// through "L", the others through "R", each side with its own tune, gain and
// send switches. With the split off every note goes to both. Controllers go
// to the sides whose "Send CCS" is on; the volume and pan re-sends too.
//
// Threads: as TMidiRoutingCard.

#include "cards/base/CardIdentity.h"
#include "cards/midi/MidiRoutingCard.h"

namespace InstrMIDIKeySplit {

class TInstrMIDIKeySplit : public TIdentifiedCard<TInstrMIDIKeySplit, TMidiRoutingCard> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kSplitKey, kLeftTune, kLeftGain, kLeftSendNotes, kLeftSendCCS, kRightTune, kRightGain,
    kRightSendNotes, kRightSendCCS, kUseVolume, kUsePan, kSplitEnabled, kParamCount
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrMIDIKeySplit", .ClassName = "InstrMIDIKeySplit.TMIDIKeySplit", .Kind = TCardKind::Midi,
      .DisplayName = "MIDIKeySplit", .SecondName = "Key Split",
      .Description = "Splits the keys to 2 channels. Use this to play two instruments from one keyboard.",
      .HelpContext = 4133, .UniqueId = "MdKs", .ParamCount = kParamCount, .EditorWidth = 480,
      .EditorHeight = 226};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrMIDIKeySplit() = default;

  void Initialize() override;
  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void EventControllerIndex(const TSynthCardEventData& event) override;
  void SendVolumeController() override;
  void SendPanController() override;
  TEffectEditorLayout BuildEditorLayout() override;

  int32_t SplitKey = 60, LeftTune = 24, RightTune = -24;
  float LeftGain = 1.0f, RightGain = 1.0f;
  bool LeftSendNotes = true, LeftSendCCS = true, RightSendNotes = true, RightSendCCS = true;
  bool SplitEnabled = true;

 protected:
  int32_t Destinations(const TSynthCardEventData& event, std::array<TRouted, 2>& out) override;

 private:
  void SendToSides(const TSynthCardEventData& event);
};

}  // namespace InstrMIDIKeySplit
