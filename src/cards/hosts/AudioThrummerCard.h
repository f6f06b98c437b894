#pragma once
// TInstrAudioThrummer1: a mixer for audio tracks with one full channel per MIDI
// channel. Each channel has its own buffers, level and pan, pitch shifter,
// filter, six effect sends and a choice of output: the card's main sum
// (through the strip's filters and shifter, the effect chain and the output
// stage) or one of five further stereo outputs. Global parameters scale the
// cutoff and resonance of every channel filter and add to every send. The
// parameter table, controller map, value texts and panels are in
// AudioThrummerParams.cpp.
//
// Threads: as the channel strip. The per-channel work runs only for channels
// that received audio in the block; nothing is allocated per block.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/hosts/AudioChannelCard.h"

class TInstrAudioThrummer1 : public TAudioChannelBase {
 public:
  // Global parameters.
  static constexpr int32_t kGlobalCutoff = 339, kGlobalQ = 340, kChanFXMode = 341;
  static constexpr int32_t kReverbLevel = 342, kChorusLevel = 343, kPhaserLevel = 344, kDelayLevel = 345;
  static constexpr int32_t kDistLevel = 346, kXFilterLevel = 347;
  // Channel c's block starts at kFirstChannelParam + kChannelParams * c.
  static constexpr int32_t kFirstChannelParam = 348, kChannelParams = 18;
  enum TChannelParam : int32_t {
    kChVol, kChPan, kChFltOn, kChFltType, kChFltCutoff, kChFltQ, kChFltBandwidth, kChPitchMode, kChPitchSpeed,
    kChPitchCoarse, kChPitchFine, kChOutput, kChReverb, kChChorus, kChDelay, kChDist, kChPhaser, kChXFilter,
  };
  static constexpr int32_t kLateChainFirst = 636;  // chain slots kSlotDistVolTrackAmount and ..Type
  // The controllers a channel's filter and sends follow (a channel's value adds to its setting).
  enum TChannelCode : int {
    kCodeCutoff = 74, kCodeQ = 77, kCodeDelaySend = 88, kCodeDistSend = 89, kCodeXFilterSend = 90,
    kCodeReverbSend = 91, kCodeChorusSend = 93, kCodePhaserSend = 95,
  };
  static constexpr int32_t kParamTotal = 638;
  static constexpr int32_t kOutputPorts = 6;
  static int32_t ChannelParam(int channel, int32_t k) { return kFirstChannelParam + kChannelParams * channel + k; }

  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrAudioThrummer1", .ClassName = "TAudioThrummer", .Kind = TCardKind::Host,
      .DisplayName = "AudioThrummer", .SecondName = "AThrummer",
      .Description = "Audio Thrummer - 16 Audio Channels. MIDI Channel in sequencer track selects audio channel.",
      .HelpContext = 4135, .UniqueId = "AThM", .ParamCount = kParamTotal, .EditorWidth = 772,
      .EditorHeight = 434};

  TInstrAudioThrummer1();
  ~TInstrAudioThrummer1() override;
  const char* ClassName() const override { return kIdentity.ClassName; }

  // A channel outside 0..15 (a track on MIDI channel 17 and above, or a
  // negative one) delivers into channel 0.
  bool GetBuffers(uint32_t tag, double*& left, int channel, double*& right) override;
  void ApplyChannelController(int channel, int code) override;

  void SetRateContext(TDSPRateContext* given) override;
  void PrepareInitialize() override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void InitControllerMap(TParamCtrlMap& map) override;
  void ControllerChanged(int channel, int index) override;
  void ProcessAudio() override;
  bool Process() override;
  void ProcessEffectChain() override;
  std::string ParamDisplay(int32_t type, int32_t number, double value) const override;

  // Editor pages of group 11: "Main" (the strip) and one per channel pair,
  // after the chain's pages. Pair j holds channels 2j and 2j + 1, each with
  // its "Filter" and "PitchShift" panels.
  static constexpr int32_t kFirstPairPanel = kFirstChainPage + kChainPageFxMod + 1, kPairPageGroup = 11;
  static constexpr int32_t PanelPair(int j) { return kFirstPairPanel + 7 * j; }
  static constexpr int32_t PanelChannel(int c) { return PanelPair(c / 2) + 1 + 3 * (c % 2); }
  static constexpr int32_t PanelChanFilter(int c) { return PanelChannel(c) + 1; }
  static constexpr int32_t PanelChanPitch(int c) { return PanelChannel(c) + 2; }

  double GlobalQ = 0.0, GlobalCutoff = 1.0;
  double ReverbLevel = 0, XFilterLevel = 0, ChorusLevel = 0, DelayLevel = 0, PhaserLevel = 0, DistLevel = 0;
  // 0 no chain, 1 the chain on the main sum, 2 and above the per-channel sends.
  uint8_t ChanFXMode = 0;
  // Output ports 1..5 that received a channel in this block.
  std::array<bool, kOutputPorts> PortUsed{};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void AllocateChannelBuffers();
  void ApplyChannelBend(int channel);
  std::vector<double> ChannelStore_;
};

constexpr const char* kAudioThrummerModuleId = "INSTRAUDIOTHRUMMER1.DLL";
std::unique_ptr<TDSPPLuginX> CreateAudioThrummerCard();
