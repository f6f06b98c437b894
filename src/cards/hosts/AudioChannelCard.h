#pragma once
// TAudioChannelBase: the mixer channel of audio tracks. It has no voices; the
// audio of the clips that sound on it is delivered into its work buffers each
// block, already scaled by the gains of the track's MIDI channel, and the card
// runs the sum through two filters and a pitch shifter, the effect chain and
// the output stage. Volume, pan, balance and expression arrive as controllers
// and are kept per MIDI channel, so tracks on different channels of one card
// get their own gains. TInstrAudioChannel1 is the card the rack makes: it adds the
// chain's parameter layout and the chain controls on its own page.
//
// Clips reach a card in one of two ways: a renderer calls GetBuffers and
// writes (first delivery of the block) or adds into the returned buffers, or
// the due-event dispatch hands the card a clip's player with StartClipPlayer
// and the card renders it at the start of each block.
//
// Threads: built, initialised and destroyed on the GUI thread. GetBuffers,
// Process, StartClipPlayer and StopClipPlayer run on the audio thread (or
// under the audio lock) and allocate nothing; parameter and controller
// changes arrive through the framework as for any card.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "dsp/DSPPitchBend.h"
#include "dsp/MultiModeFilter.h"
#include "plugin/CardEditorLayout.h"

class TWavePlayBuffer;

// The effect sends in the order of the channels' amounts and levels (and of
// the chain's send buffers).
enum TChannelSend : int { kSendReverb, kSendChorus, kSendDelay, kSendDistortion, kSendPhaser, kSendXFilter };

// The mix record of one MIDI channel: what a renderer reads and what the
// sixteen-channel card derives from its parameters and controllers.
struct TChannelMix {
  float GainLeft = 1.0f, GainRight = 1.0f;
  float Cutoff = 0.0f, Q = 0.0f;
  std::array<float, 6> Send{};  // effective send levels, TChannelSend order
};

// A channel's copy of the controller state it last received.
struct TChannelMidi {
  std::array<double, kControllerNameCount> Values{};
  std::array<float, kControllerNameCount> Factors{};
  double Modulation = 0, Breath = 0, Foot = 0, Portamento = 0;
  double Volume = 1, Balance = 0.5, BalanceLeft = 1, BalanceRight = 1, Pan = 0.5, Expression = 1;
  double Effect1 = 0, Effect2 = 0, BendRange = 2, TuningOffset = 0;
};

// The state of one MIDI channel of a channel card.
struct TChannelState {
  TChannelMix Mix;
  TChannelMidi Midi;
  // The sixteen-channel card's own buffers (one padded mono block each) and processing.
  double* BufLeft = nullptr;
  double* BufRight = nullptr;
  std::unique_ptr<TDSPMultiFilter> FilterLeft, FilterRight;
  std::unique_ptr<TDSPPitchBend1> PitchLeft, PitchRight;
  float Level = 1.0f;  // linear, may be negative (inverted)
  float Pan = 0.5f;    // 0..1
  float Cutoff = 0.0f, Q = 0.0f;
  std::array<float, 6> SendAmount{};  // TChannelSend order
  uint32_t DeliveryTag = 0;
  int32_t PitchMode = 0;
  int32_t OutputIndex = 0;  // 0 the main output, else the port pair
  bool Delivered = false, FilterOn = false;
  std::array<bool, 6> SendActive{};  // TChannelSend order
};

class TAudioChannelBase : public TVoicePoolCardBase, public TEffectEditorSource {
 public:
  // Own parameters after the framework's ten.
  static constexpr int32_t kFlt1On = 10, kFlt1Type = 11, kFlt1Cutoff = 12, kFlt1Q = 13, kFlt1Bandwidth = 14;
  static constexpr int32_t kFlt2On = 15, kFlt2Type = 16, kFlt2Cutoff = 17, kFlt2Q = 18, kFlt2Bandwidth = 19;
  static constexpr int32_t kPitchMode = 20, kPitchCoarse = 21, kPitchFine = 22, kPitchSpeed = 23;
  static constexpr int32_t kFirstChainParam = 24;
  static constexpr int32_t kBaseParamTotal = 339;
  static constexpr int32_t kChannelCount = 16;
  // Clips the dispatch may have playing on one card at a time.
  static constexpr int32_t kClipCapacity = 256;

  TAudioChannelBase();
  ~TAudioChannelBase() override;
  const char* ClassName() const override { return "TAudioChannelBase"; }

  // ---- clip delivery (audio thread) ----
  // The buffers a clip of the track's MIDI channel is delivered into; true for
  // the first delivery of the block (tag), which writes over them, false for
  // the others, which add. Wakes a card that had fallen silent.
  virtual bool GetBuffers(uint32_t tag, double*& left, int channel, double*& right);
  // The dispatch's side: the player sounds on a MIDI channel (outside 0..15:
  // channel 0) at a linear track level from the next block until stopped or
  // past its end. Before each render the card sets the player's Gain to the
  // level and its GainLeft/GainRight to the channel's mix gains; the player's
  // output rate is the caller's to set. False when all places are taken or
  // the player is null; a player already playing only changes its channel
  // and level. Audio thread or audio lock held.
  bool StartClipPlayer(TWavePlayBuffer* player, int channel, float level);
  // Stops a player; one the card does not play is ignored.
  void StopClipPlayer(TWavePlayBuffer* player);
  void StopAllClipPlayers();
  int32_t ClipPlayerCount() const { return ClipCount_; }

  // ---- per MIDI channel ----
  void ResetChannel(int channel);
  void ResetAllChannelStates();
  void InitChannelStates();
  void ResetChannelMixes();
  void ResetChannelMidiStates();
  // Recomputes the channel's gains for volume, balance, pan and expression
  // codes (7, 8, 10, 11, 39, 40, 42, 43); other codes do nothing here.
  virtual void ApplyChannelController(int channel, int code);
  TChannelState& Channel(int c) { return Channels[static_cast<size_t>(c)]; }
  const TChannelState& Channel(int c) const { return Channels[static_cast<size_t>(c)]; }

  // ---- card ----
  void SetRateContext(TDSPRateContext* given) override;
  void CtrlChanged(int32_t index) override;
  void InitControllerMap(TParamCtrlMap& map) override;
  void ControllerChanged(int channel, int index) override;
  void ResetControllers(int channel) override;
  void DeclareParams() override;
  void ProcessAudio() override;
  bool Process() override;
  void NoteOn(const TSynthCardEventData&) override {}
  void NoteOff(const TSynthCardEventData&) override {}
  void KillAllVoices() override {}
  bool MaySleep() const override { return false; }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  // The value text of (type, number): as the framework's, "Off"/"On" for the
  // shifter mode, "---" when nothing resolves. Cut to 20 characters.
  virtual std::string ParamDisplay(int32_t type, int32_t number, double value) const;
  // A program stored under a chunk version below 12 gets the two chain
  // parameters later versions added at their defaults.
  void UpdateDependentParams(int32_t program, int32_t storedVersion) override;

  // ---- editor ----
  // The card's panels: "Audio Channel" with "FX Main", "Filter1",
  // "PitchShift" and "Filter2" inside it, then the chain's pages below it.
  static constexpr int32_t PanelAudioChannel = 2, PanelFxMain = 3, PanelFilter1 = 4, PanelPitchShift = 5,
                           PanelFilter2 = 6, kFirstChainPage = 8;
  TEffectEditorLayout BuildEditorLayout() override;
  // Extra vertical gap above the strip panel (the sixteen-channel card's page row).
  int32_t PanelTopGap = 0;

  // ---- fields ----
  TDSPMultiFilter Flt1Left, Flt1Right, Flt2Left, Flt2Right;
  TDSPPitchBend1 PitchLeft, PitchRight;
  double PitchCoarse = 0, PitchFine = 0, PitchSpeed = 0;
  uint32_t LastDeliveryTag = 0;
  int32_t PitchMode = 0;
  bool Flt1On = false, Flt2On = false;
  // The descendant computes the channel gains itself.
  bool NoAutoChannelGains = false;
  std::array<TChannelState, kChannelCount> Channels;

 protected:
  // The card's panels after the title (the sixteen-channel card adds its pages).
  virtual void ArrangeEditor(TEffectEditorLayout& layout);
  enum TFilterValue : int { kSetCutoff, kSetResonance, kSetBandwidth };
  // The channel strip on the summed work buffers (sound check, first filter,
  // pitch shifter, second filter), then the chain and its output stage.
  void RenderChannelStrip(int32_t frames);
  // Renders the dispatched players into the buffers GetBuffers gives them.
  void DeliverClipPlayers();
  // Applies cutoff, resonance or bandwidth to the concrete filters of a pair;
  // a pair without one yet is skipped.
  static void SetFilterValue(TDSPMultiFilter& left, TDSPMultiFilter& right, int what, double value);
  void ApplyBend();
  // The channel's value of a controller as the framework last left it.
  void CopyControllerToChannel(int channel, int n);
  static int ChannelIndex(int channel) { return channel >= 0 && channel < kChannelCount ? channel : 0; }
  // A filter-type change seen on the audio thread is handed to the GUI thread
  // (it builds a filter); true when deferred.
  bool DeferTypeChange(int32_t index);
  static bool SameFilterType(const TDSPMultiFilter& left, const TDSPMultiFilter& right, int32_t type) {
    return left.FilterTypeValue == type && right.FilterTypeValue == type;
  }

 private:
  struct TClipPlay {
    TWavePlayBuffer* Player = nullptr;
    int16_t Channel = 0;
    float Level = 1.0f;
  };
  void OnTypePost(const TPostBackRecord* record);
  // Measures each clip's share of the block per MIDI channel, read-only, so
  // tracks sharing the card meter their own channel.
  void MeterDelivery(bool first, const double* left, const double* right, int32_t frames, int channel);
  void PublishDeliveredLevels(int32_t frames);
  std::array<TClipPlay, kClipCapacity> Clips_{};
  std::vector<double> DeliveredBefore_;  // the buffers as they were before a clip added to them
  std::array<double, kChannelCount> DeliveredSquaresLeft_{}, DeliveredSquaresRight_{};
  std::array<bool, 640> TypePending_{};
  bool TypePosted_ = false;
  int32_t ClipCount_ = 0;
  uint32_t BlockTag_ = 0;
};

class TInstrAudioChannel1 : public TAudioChannelBase {
 public:
  static constexpr int32_t kParamTotal = 341;
  // The names are the base's: the sixteen-channel card takes other ones.
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrAudioChannel1", .ClassName = "TAudioChannelX", .Kind = TCardKind::Host,
      .DisplayName = "AudioChannel", .SecondName = "AudioChan", .HelpContext = 4114, .UniqueId = "AchN",
      .ParamCount = kParamTotal, .EditorWidth = 772, .EditorHeight = 420};
  TInstrAudioChannel1();
  const char* ClassName() const override { return kIdentity.ClassName; }
  void PrepareInitialize() override;
  void DeclareParams() override;
};

constexpr const char* kAudioChannelModuleId = "INSTRAUDIOCHANNEL1.DLL";
// The rack's built-in table makes the card through this.
std::unique_ptr<TDSPPLuginX> CreateAudioChannelCard();
