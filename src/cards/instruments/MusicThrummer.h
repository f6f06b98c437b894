#pragma once
// TMusicThrummer: the built-in sixteen-channel General MIDI card. Each MIDI
// channel is an instrument of its own (bank, program, percussion, mixer,
// envelope and filter offsets, modulation routing, sends, polyphony, output
// pair); channel 10 starts as the percussion channel. The card adds to the
// multitimbral base its 42 parameters per channel (38 + 42c + k) and three
// more (1025 + c output pair, 1041 + c key offset, 1057 + c extra gain), how
// each parameter and controller becomes the channel's voice record, program
// changes per channel, its controller map, texts and reset commands.
//
// Threads: program changes arrive on the audio thread and only store the
// channel's selection there; the channel name and the refresh of its editor
// controls are posted to the GUI thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "cards/voices/MIDIMultiChannelSynth.h"

class TDSPPLuginX;

constexpr int32_t kThrummerParamCount = 1075;
constexpr int32_t kThrummerChannelBase = 38;
constexpr int32_t kThrummerChannelParams = 42;
constexpr int32_t kThrummerOutIdx = 1025;
constexpr int32_t kThrummerKeyAdd = 1041;
constexpr int32_t kThrummerGainEx = 1057;
constexpr int32_t kPostChannelProgram = 121001;

// Channel parameter k of the per-channel block.
enum TThrummerChannelParam : int32_t {
  kChVol, kChPan, kChBank, kChIsPerc, kChPatch, kChCrs, kChFn, kChVolEnvAtk, kChVolEnvDcy, kChVolEnvSus,
  kChVolEnvRls, kChModEnvAtk, kChModEnvDcy, kChModEnvSus, kChModEnvRls, kChFltC, kChFltQ, kChModFltEnv, kChModFrq,
  kChModAmt, kChModHold, kChModModDepth, kChModModPitch, kChModModPan, kChModModVol, kChModModCutoff, kChSample,
  kChPortaTime, kChMaxVoices, kChLegatoOn, kChKeyToVolume, kChKeyToSpeed, kChVelToSpeed, kChReverbAmt,
  kChChorusAmt, kChDelayAmt, kChDistAmt, kChPhaserAmt, kChXFilterAmt, kChFilterType, kChBendCrs, kChBendFine,
};

// The editor's reset commands.
enum : int32_t { kResetAllChannels = 1, kResetGlobals = 2, kResetChannel = 3 };

class TMusicThrummer : public TMIDIMultiChannelSynth {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "SoundThrummerSynth1", .ClassName = "TMusicThrummer", .Kind = TCardKind::Instrument,
      .DisplayName = "MusicThrummer", .SecondName = "MThrummer",
      .Description = "Multi-channel soundfont compatible wavetable synthesizer. Similar to a MIDI soundcard that plays "
                     "Soundfonts.",
      .HelpContext = 4117, .UniqueId = "MThr", .ParamCount = kThrummerParamCount,
      // Its default program is the bank's piano, whose note dies away while the key is held.
      .Struck = true, .BankTuning = true};
  // Made, initialised at the rack's rate and its voices built.
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TMusicThrummer();
  ~TMusicThrummer() override;
  const char* ClassName() const override { return kIdentity.ClassName; }

  static int32_t ChannelParam(int32_t channel, int32_t k) {
    return kThrummerChannelBase + kThrummerChannelParams * channel + k;
  }
  void PrepareInitialize() override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ChannelControllerChanged(int32_t channel, int32_t controller) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void InitControllerMap(TParamCtrlMap& map) override;
  void UpdateChannelVoiceLimit(int32_t channel) override;
  std::string ParamValueText(int32_t index, double value) const override;
  std::string GetChannelName(int32_t channel) const override;
  int32_t GetParamChannel(int32_t index) override { return ChannelOfParam(index); }
  static int32_t ChannelOfParam(int32_t index);

  // GUI thread: the channel's program controls and name (posted there from the audio thread).
  void RefreshChannelProgramControls(int32_t channel);
  void UpdateChannelName(int32_t channel);
  // The card-wide form stays callable beside the per-channel one.
  using TMIDIMultiChannelSynth::UpdatePortamento;
  void UpdatePortamento(int32_t channel);
  // The editor's "Cmd" menu: reset all channels, one channel (0..15) or the card-wide values.
  void RunResetCommand(int32_t command, int32_t channel = -1);

  std::array<std::string, kMultiChannels> ChannelNames;
  // Editor panels: the card's panel, the 16 channel pages and "FX" in it
  // (pages 0..16 of one group), each channel page's "Mod Wheel" and
  // "Modulation Envelope", the "Effect Chain" strip on "FX", then the
  // chain's pages under that strip.
  static constexpr int32_t kFxPage = kMultiChannels;
  static constexpr int32_t kMainPanel = 2, kFirstChannelPanel = 3;
  static constexpr int32_t kFxPanel = kFirstChannelPanel + kFxPage;
  static constexpr int32_t ModWheelPanel(int32_t c) { return kFxPanel + 1 + 2 * c; }
  static constexpr int32_t ModEnvelopePanel(int32_t c) { return ModWheelPanel(c) + 1; }
  static constexpr int32_t kChainStrip = kFxPanel + 1 + 2 * kMultiChannels;
  static constexpr int32_t kFirstChainPage = kChainStrip + 2;
  static constexpr int32_t kChannelPageGroup = 20;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 public:

 private:
  void OnPost(const TPostBackRecord* record);
  TPostHandler PostHandler() { return MakePostHandler<TMusicThrummer, &TMusicThrummer::OnPost>(this); }
  void ChannelParamChanged(int32_t channel, int32_t k);
};

// The factory the rack's built-in card table calls.
std::unique_ptr<TDSPPLuginX> CreateMusicThrummerCard(TDSPRateContext* context);
