/*
 * Mixes sixteen separately buffered channels into a main sum and up to five further stereo ports.
 * Clips are written into a channel's buffers through GetBuffers, which marks the channel as
 * delivered; ProcessAudio then shifts, filters and routes the marked channels, and Process clears
 * their buffers and marks at the end of an active block. The mix values used on the way are kept
 * current by ApplyChannelController, which both controller and parameter changes call.
 * SetRateContext must run before the first delivery, because it allocates the channel buffers.
 */
#include "cards/hosts/AudioThrummerCard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/RealTime.h"

TInstrAudioThrummer1::TInstrAudioThrummer1() {
  DisplayName = kIdentity.DisplayName;
  SecondName = kIdentity.SecondName;
  Description = kIdentity.Description;
  SetUniqueId('A', 'T', 'h', 'M');
  HelpContext = kIdentity.HelpContext;
  PanelTopGap = 24;
  NoAutoChannelGains = true;
  SetParameterCount(kIdentity.ParamCount);
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  // Made here because SetRateContext and CtrlChanged use these objects without a null test.
  for (TChannelState& s : Channels) {
    s.FilterLeft = std::make_unique<TDSPMultiFilter>();
    s.FilterRight = std::make_unique<TDSPMultiFilter>();
    s.PitchLeft = std::make_unique<TDSPPitchBend1>();
    s.PitchRight = std::make_unique<TDSPPitchBend1>();
    // Each channel's filters and shifters run at the card's rate.
    s.FilterLeft->ShareRateContext();
    s.FilterRight->ShareRateContext();
    s.PitchLeft->ShareRateContext();
    s.PitchRight->ShareRateContext();
  }
  // The port counts are set before BuildPorts runs: one input, and the main output plus five.
  AudioInputCount = 1;
  AudioOutputCount = kOutputPorts;
  BuildPorts();
}

TInstrAudioThrummer1::~TInstrAudioThrummer1() = default;

// The base goes first because it takes over the new context; the channels are then given Context,
// not the argument. The bends are set again once the shifters have their new rate.
void TInstrAudioThrummer1::SetRateContext(TDSPRateContext* given) {
  TAudioChannelBase::SetRateContext(given);
  for (TChannelState& s : Channels) {
    s.FilterLeft->SetRateContext(Context);
    s.FilterRight->SetRateContext(Context);
    s.PitchLeft->SetRateContext(Context);
    s.PitchRight->SetRateContext(Context);
  }
  for (int c = 0; c < kChannelCount; ++c) ApplyChannelBend(c);
  AllocateChannelBuffers();
}

// One allocation holds all buffers, left then right for each channel. With a padded block of 512,
// n is 520, so channel 3 has its left buffer at value 3120 and its right at 3640. The assign may
// move the store, so every pointer is derived again, and a pending delivery is dropped with the
// old contents.
void TInstrAudioThrummer1::AllocateChannelBuffers() {
  const size_t n = static_cast<size_t>(Context->PaddedBlock) + 8;
  ChannelStore_.assign(n * 2 * kChannelCount, 0.0);
  for (size_t c = 0; c < Channels.size(); ++c) {
    Channels[c].BufLeft = ChannelStore_.data() + n * 2 * c;
    Channels[c].BufRight = Channels[c].BufLeft + n;
    Channels[c].Delivered = false;
  }
}

// The tag is kept per channel, so two channels fed in the same block each get their own first
// delivery. Only a first delivery resets SilentBlocks, while every call marks the channel for
// mixing.
bool TInstrAudioThrummer1::GetBuffers(uint32_t tag, double*& left, int channel, double*& right) {
  TChannelState& s = Channels[static_cast<size_t>(ChannelIndex(channel))];
  left = s.BufLeft;
  right = s.BufRight;
  s.Delivered = true;
  if (tag == s.DeliveryTag) return false;
  SilentBlocks = 0;
  s.DeliveryTag = tag;
  return true;
}

bool TInstrAudioThrummer1::Process() {
  ZARVO_REALTIME_SCOPE();
  BeginProcess();
  // Must come before the SilentBlocks test: a clip that starts now resets the count through
  // GetBuffers and is heard in this block.
  DeliverClipPlayers();
  bool result = false;
  if (!Active) {
    OutputSounding = Sounding = false;
  } else {
    if (SilentBlocks < SilenceLimit) {
      if (Bypass) PassInputToOutput();
      else ProcessAudio();
      // A quiet block still counts as sounding until SilentBlocks reaches SilenceLimit.
      result = true;
    } else {
      for (auto& port : AudioOutputs)
        std::memset(port->OutputSum->OutputBlock(), 0, static_cast<size_t>(Context->StereoBlockBytes));
    }
    OutputSounding = Sounding = result;
    if (!Bypass) ApplyOutputGain();
    // Each channel's buffers hold exactly what was delivered in the block.
    for (TChannelState& s : Channels)
      if (s.Delivered) {
        std::memset(s.BufLeft, 0, static_cast<size_t>(Context->BlockBytes));
        std::memset(s.BufRight, 0, static_cast<size_t>(Context->BlockBytes));
        s.Delivered = false;
      }
  }
  EndProcess();
  return result;
}

void TInstrAudioThrummer1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const int32_t b = BlockFrames();
  const int32_t n = Context->SamplesPerMs;
  const auto ports = static_cast<int32_t>(std::min<size_t>(AudioOutputs.size(), kOutputPorts));
  for (int32_t k = 1; k < ports; ++k) {
    // Every further port: one that is not wired now may be wired by the next block.
    std::memset(AudioOutputs[static_cast<size_t>(k)]->OutputSum->OutputBlock(), 0,
                static_cast<size_t>(Context->StereoBlockBytes));
    PortUsed[static_cast<size_t>(k)] = false;
  }
  // Cleared once ahead of the loop, since every channel adds to the same send buffers.
  if (ChanFXMode > 1) ClearSendBuffers();
  std::memset(WorkLeft, 0, static_cast<size_t>(Context->BlockBytes));
  std::memset(WorkRight, 0, static_cast<size_t>(Context->BlockBytes));
  BlockHasSound = false;
  // Send order of the effects: reverb, chorus, distortion, phaser, delay, XFilter.
  const std::pair<const TDSPStereoEffect*, int> sends[6] = {
      {Reverb.get(), kSendReverb}, {Chorus.get(), kSendChorus}, {Distortion.get(), kSendDistortion},
      {Phaser.get(), kSendPhaser}, {Delay.get(), kSendDelay},   {XFilter.get(), kSendXFilter}};
  for (TChannelState& s : Channels) {
    if (!s.Delivered) continue;
    double* l = s.BufLeft;
    double* r = s.BufRight;
    // Shifter and filter work in place and in this order, so the port, the main sum and the sends
    // all take the processed signal. Any mode above 0 turns the shifter on.
    if (s.PitchMode > 0) {
      s.PitchLeft->ProcessBuffer(l);
      s.PitchRight->ProcessBuffer(r);
    }
    if (s.FilterOn) {
      s.FilterLeft->ProcessBuffer(l);
      s.FilterRight->ProcessBuffer(r);
    }
    // An index with no port behind it falls through to the main sum: with four ports, 3 goes to
    // its own port and 5 to the main sum.
    if (s.OutputIndex > 0 && s.OutputIndex < ports) {
      PortUsed[static_cast<size_t>(s.OutputIndex)] = true;
      double* out = AudioOutputs[static_cast<size_t>(s.OutputIndex)]->OutputSum->OutputBlock();
      for (int32_t i = 0; i < n; ++i) {
        out[2 * i] += l[i];
        out[2 * i + 1] += r[i];
      }
      continue;  // no main sum, no sends
    }
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      WorkLeft[i] += l[i];
      WorkLeft[i + 1] += l[i + 1];
      WorkLeft[i + 2] += l[i + 2];
      WorkLeft[i + 3] += l[i + 3];
      WorkRight[i] += r[i];
      WorkRight[i + 1] += r[i + 1];
      WorkRight[i + 2] += r[i + 2];
      WorkRight[i + 3] += r[i + 3];
    }
    for (; i < n; ++i) {
      WorkLeft[i] += l[i];
      WorkRight[i] += r[i];
    }
    if (ChanFXMode > 1)
      for (const auto& [fx, k] : sends) {
        if (!fx->Enabled || !s.SendActive[static_cast<size_t>(k)]) continue;
        const double g = s.Mix.Send[static_cast<size_t>(k)];
        double* sl = SendLeft[static_cast<size_t>(k)];
        double* sr = SendRight[static_cast<size_t>(k)];
        for (int32_t j = 0; j < n; ++j) {
          sl[j] += l[j] * g;
          sr[j] += r[j] * g;
        }
      }
  }
  RenderChannelStrip(b);
  // Ports 1 and up get their gain here, and only if a channel reached them; the main output has
  // its own in Process.
  for (int32_t k = 1; k < ports; ++k)
    if (PortUsed[static_cast<size_t>(k)]) ApplyPortOutputGain(k);
}

// Mode 1 runs the inherited chain on the main sum. From 2 up the effects work on the send buffers
// that ProcessAudio filled.
void TInstrAudioThrummer1::ProcessEffectChain() {
  if (ChanFXMode == 0) return;
  if (ChanFXMode == 1) TInstrumentCardBase::ProcessEffectChain();
  else ProcessSendEffects();
}

void TInstrAudioThrummer1::ControllerChanged(int channel, int index) {
  TAudioChannelBase::ControllerChanged(channel, index);
  ApplyChannelController(ChannelIndex(channel), index);
}

void TInstrAudioThrummer1::ApplyChannelController(int channel, int code) {
  TAudioChannelBase::ApplyChannelController(channel, code);
  TChannelState& s = Channels[static_cast<size_t>(ChannelIndex(channel))];
  const TChannelMidi& m = s.Midi;
  // Setting, controller and global level add up and are then limited. 0.4 + 0.3 + 0.5 gives 1.0,
  // while 0.4 + 0.3 - 0.8 gives 0 and clears SendActive, so ProcessAudio skips that send.
  auto send = [&](int k, int cc, double level) {
    const float x = s.SendAmount[static_cast<size_t>(k)] + static_cast<float>(m.Values[static_cast<size_t>(cc)]) +
                    static_cast<float>(level);
    const float v = std::clamp(x, 0.0f, 1.0f);
    s.Mix.Send[static_cast<size_t>(k)] = v;
    s.SendActive[static_cast<size_t>(k)] = v != 0.0f;
  };
  switch (code) {
    case kCodeCutoff: {
      // Cutoff scales by factors where resonance and sends add. A setting of 17820 with a
      // controller factor of 1 and a global factor of 2 makes 35640, limited to 22000.
      const float x = s.Cutoff * m.Factors[kCodeCutoff] * static_cast<float>(GlobalCutoff);
      s.Mix.Cutoff = std::clamp(x, 1.0f, 22000.0f);
      if (s.FilterLeft) SetFilterValue(*s.FilterLeft, *s.FilterRight, kSetCutoff, s.Mix.Cutoff);
      break;
    }
    case kCodeQ: {
      const float x = s.Q + static_cast<float>(GlobalQ) + static_cast<float>(m.Values[kCodeQ]);
      s.Mix.Q = std::clamp(x, 0.0f, 1.0f);
      if (s.FilterLeft) SetFilterValue(*s.FilterLeft, *s.FilterRight, kSetResonance, s.Mix.Q);
      break;
    }
    case kCodeReverbSend: send(kSendReverb, code, ReverbLevel); break;
    case kCodeChorusSend: send(kSendChorus, code, ChorusLevel); break;
    case kCodeDelaySend: send(kSendDelay, code, DelayLevel); break;
    case kCodeDistSend: send(kSendDistortion, code, DistLevel); break;
    case kCodePhaserSend: send(kSendPhaser, code, PhaserLevel); break;
    case kCodeXFilterSend: send(kSendXFilter, code, XFilterLevel); break;
    default: break;
  }
}

// Coarse and fine are joined into one shift: coarse 7 with fine 500 gives about 7.5, and a speed
// of 400 gives about 0.4. The channel must already be in 0..15, as it is not checked here.
void TInstrAudioThrummer1::ApplyChannelBend(int channel) {
  TChannelState& s = Channels[static_cast<size_t>(channel)];
  constexpr double kMilli = static_cast<double>(0.001f);
  const double shift = GetParamInt(ChannelParam(channel, kChPitchCoarse)) +
                       GetParamInt(ChannelParam(channel, kChPitchFine)) * kMilli;
  const double speed = GetParamInt(ChannelParam(channel, kChPitchSpeed)) * kMilli;
  s.PitchLeft->SetBend(shift, speed);
  s.PitchRight->SetBend(shift, speed);
}

std::unique_ptr<TDSPPLuginX> CreateAudioThrummerCard() { return std::make_unique<TInstrAudioThrummer1>(); }
