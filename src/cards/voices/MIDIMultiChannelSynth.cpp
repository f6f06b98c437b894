/*
 * Builds the voices of a sixteen-channel sampler card and turns parameter, controller and host
 * messages into the per-channel values those voices play with. A controller first updates the
 * instrument base's card-wide state, is then copied into its channel, and last reaches the
 * channel's busy voices and the ChannelControllerChanged hook. A parameter change updates a
 * card-wide value and runs the Update functions or that hook for the channels. Pool threads may be
 * rendering a span from the same voices, so parameter changes, host messages and the destructor
 * call FinishSpanRun first. The pool size is the larger of the "Voices" value squared and the
 * song's own count, which is saved with the card.
 */
#include "cards/voices/MIDIMultiChannelSynth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "base/CpuFeatures.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "base/WorkerPool.h"
#include "cards/voices/DSPSynthVoice.h"
#include "cards/voices/MIDIMultiChannelParallel.h"
#include "cards/voices/SplitAdd.h"
#include "dsp/FilterTypeIndex.h"
#include "engine/AudioLock.h"
#include "plugin/ParamRow.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerThreadWork.h"
#include "sampler/VoiceArena.h"

// ---- voice -----------------------------------------------------------------------------------------------

TSamplerCardVoice::TSamplerCardVoice() {
  // The sampler keeps a pointer to the voice's own field, so a later write to TimeScale reaches it
  // without another call. Both live in one object, which must therefore stay at its address.
  Sampler.VelocityScale = &TimeScale;
  Sampler.ShareRateContext();  // the voice's rate, never the process-wide record
}
TSamplerCardVoice::~TSamplerCardVoice() = default;

// Paired with the sized delete below: the arena gets the byte count back on release, and the
// virtual destructor makes that the size of this class even when the voice is deleted through a
// TVoiceBase pointer.
void* TSamplerCardVoice::operator new(std::size_t bytes) { return voicearena::Allocate(bytes); }

void TSamplerCardVoice::operator delete(void* p, std::size_t bytes) { voicearena::Release(p, bytes); }

void TSamplerCardVoice::SetRateContext(TDSPRateContext* given) {
  TVoiceBase::SetRateContext(given);
  Sampler.SetRateContext(given);
}

// A free voice is left alone, since marking it releasing would make it count as busy with no note
// behind it. A second call on a releasing voice starts its release age again from 0.
void TSamplerCardVoice::NoteOff() {
  if (State == kVoiceFree) return;
  State = kVoiceReleasing;
  ReleaseAge = 0;
  Sampler.Release();
}

// The voice stays busy until its fade ends, but Fading takes it out of ChannelVoiceCount at once.
// Clearing Held and NoteOffPending keeps a later pedal release from calling NoteOff on it.
void TSamplerCardVoice::FadeOut() {
  if (State == kVoiceFree) return;
  State = kVoiceReleasing;
  Fading = true;
  Held = NoteOffPending = false;
  Sampler.FadeOut();
}

// Frees the voice at once, with no release. Its bit in the card's busy map is not touched here:
// the next walk that meets the free voice clears it.
void TSamplerCardVoice::ResetVoice() {
  Sampler.Stop();
  State = kVoiceFree;
  Fading = Held = NoteOffPending = false;
}

// ---- life ------------------------------------------------------------------------------------------------

namespace {
// One value per thread, so a guard alive on an importing thread does not size cards made on
// another. 0 leaves the pool to the parameters.
thread_local int32_t gNewCardSongVoices = 0;
}

// The value found is kept before the new one is written, so guards can nest and each puts back
// what it replaced. A request of 5000 becomes 4096, a negative one 0.
TMIDIMultiChannelSynth::TSongVoicesForNewCards::TSongVoicesForNewCards(int32_t voices) : Before_(gNewCardSongVoices) {
  gNewCardSongVoices = std::clamp(voices, 0, kMultiMaxSongVoices);
}

TMIDIMultiChannelSynth::TSongVoicesForNewCards::~TSongVoicesForNewCards() { gNewCardSongVoices = Before_; }

TMIDIMultiChannelSynth::TMIDIMultiChannelSynth() : SongVoices_(gNewCardSongVoices) {
  ControllersByDescendant = true;
  // Only a note start takes a voice out of its reset state: a bank change's
  // reset then visits the voices that have played since the last one.
  TrackVoiceResets();
  // Volume, pan, expression and the bend reach ControllerChanged per channel.
  PassThroughOption = true;
  AudioOutputCount = kMultiOutputPairs;
  BuildPorts();
  // Only the records are set up here. ChannelControllerChanged is virtual, and called from this
  // constructor it would reach this class's empty version instead of a derived card's.
  for (int32_t c = 0; c < kMultiChannels; ++c) ResetChannel(c);
}

// Threads of the pool may still be rendering from the voices and channels, so they have to be done
// before any member is destroyed.
TMIDIMultiChannelSynth::~TMIDIMultiChannelSynth() { FinishSpanRun(); }

void TMIDIMultiChannelSynth::Initialize() {
  // No parameter has index -1: the pool is sized by WantedPool, from the "Voices" value and the
  // song's count together.
  PolyphonyParam = -1;
  TSCSamplerBase::Initialize();
}

void TMIDIMultiChannelSynth::ControllerMapChanged() {
  TSCSamplerBase::ControllerMapChanged();
  // Written after the base's call, so whatever it chose for the new map does not stand. Volume and
  // pan would otherwise act card-wide as well as per channel.
  Cc7DrivesVolume = Cc10DrivesPan = Cc7ScalesVolume = Cc10OffsetsPan = false;
  PassThrough = true;
}

void TMIDIMultiChannelSynth::SetRateContext(TDSPRateContext* given) {
  TSCSamplerBase::SetRateContext(given);
  // Two values a frame for the interleaved pair, plus padding. The buffer is allocated before the
  // lock is taken, so the audio thread does not wait for the allocation.
  std::vector<double> scratch(static_cast<size_t>(2 * (std::max(Context->BlockSize, 1) + kBlockPadding)), 0.0);
  TAudioLockGuard lock;
  for (auto& v : Voices) static_cast<TSamplerCardVoice&>(*v).Sampler.SetRateContext(Context);
  // The buffer only grows. After the swap the old one sits in scratch, which was declared before
  // the lock and is therefore freed after the lock is released.
  if (scratch.size() > VoiceBlock_.size()) VoiceBlock_.swap(scratch);
}

void TMIDIMultiChannelSynth::DeclareParams() {
  TSCSamplerBase::DeclareParams();
  // "Voices" is not a count but is squared by PoolForVoicesValue: the default 7 gives 49 voices,
  // 10 gives 100 and 0 gives 1. Larger pools come from SetSongVoices. Most faders and bipolar rows
  // are divided by 1000 where they are read.
  static constexpr TParamRow kRows[] = {
      {.Index = kMcGain, .Name = "Gain", .Kind = TParamKind::FaderGain, .Min = 0, .Max = 1502, .Default = 1100},
      {.Index = kMcTune, .Name = "Tune", .Kind = TParamKind::Number, .Min = -48, .Max = 48, .Default = 0},
      {.Index = kMcFine, .Name = "Fine", .Kind = TParamKind::Number, .Min = -100, .Max = 100, .Default = 0},
      {.Index = kMcVoices, .Name = "Voices", .Kind = TParamKind::Number, .Min = 0, .Max = 10, .Default = 7},
      {.Index = kMcMaxPoly, .Name = "MaxPoly", .Kind = TParamKind::Number, .Min = 1, .Max = 120, .Default = 8},
      {.Index = kMcKeyToVolume, .Name = "KeyToVolume",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 64},
      {.Index = kMcKeyToSpeed, .Name = "KeyToSpeed",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcVelToSpeed, .Name = "VelToSpeed",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcChanFXMode, .Name = "ChanFXMode", .Kind = TParamKind::Number, .Min = 0, .Max = 16, .Default = 0},
      {.Index = kMcReverbLevel, .Name = "ReverbLevel",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcChorusLevel, .Name = "ChorusLevel",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcPhaserLevel, .Name = "PhaserLevel",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcDelayLevel, .Name = "DelayLevel",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcDistLevel, .Name = "DistLevel",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcXFilterLevel, .Name = "XFilterLevel",
        .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcFilterType, .Name = "FilterType", .Description = "Overriding Filter Type for all channels",
        .Kind = TParamKind::Number, .Min = 0, .Max = 255, .Default = 0},
      {.Index = kMcGlobalCutoff, .Name = "GlobalCutoff",
        .Kind = TParamKind::FaderGain, .Min = 0, .Max = 2000, .Default = 1000},
      {.Index = kMcGlobalQ, .Name = "GlobalQ", .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0},
      {.Index = kMcGlobalModAmt, .Name = "GlobalModAmt",
        .Kind = TParamKind::FaderGain, .Min = 0, .Max = 1667, .Default = 1000},
      {.Index = kMcGlobalModDepth, .Name = "GlobalModDepth",
        .Kind = TParamKind::FaderGain, .Min = 0, .Max = 1667, .Default = 0},
      {.Index = kMcGlobalModSpd, .Name = "GlobalModSpd",
        .Kind = TParamKind::FaderGain, .Min = 0, .Max = 2000, .Default = 1000},
      {.Index = kMcGlobalFrqMod, .Name = "GlobalFrqMod",
        .Kind = TParamKind::FaderGain, .Min = 0, .Max = 1502, .Default = 1000},
      {.Index = kMcGlobalFrqModOn, .Name = "GlobalFrqModOn",
        .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0},
      {.Index = kMcInterpQuality, .Name = "Interp Quality",
        .Kind = TParamKind::Interpolation, .Min = 0, .Max = 16, .Default = 0},
  };
  DeclareParamRows(*this, kRows);
}

std::unique_ptr<TVoiceBase> TMIDIMultiChannelSynth::CreateVoice(int16_t index) {
  (void)index;
  // The switch is shared by all voice construction, so its former value is put back right after
  // this voice is made, not simply set to true.
  const bool was = VoicesCreateDspObjects();
  SetVoicesCreateDspObjects(false);
  auto v = std::make_unique<TSamplerCardVoice>();
  SetVoicesCreateDspObjects(was);
  v->SetFilterOption(FilterOption);
  v->Sampler.Engine = Engine;
  // A new voice has no channel yet, so it points at channel 0's record to have a valid one. The
  // records lie inside the card and keep their addresses as long as it lives.
  v->Sampler.AdjustRecord = &Channels[0].Params;
  // The parameter accepts up to 16 but the sampler is given at most 6, so 16 is passed as 6.
  // CtrlChanged uses the same clamp; the two must stay alike.
  v->Sampler.SetInterpolation(static_cast<uint8_t>(std::clamp(GetParamInt(kMcInterpQuality), 0, 6)));
  // A voice may be made before the card has a rate context. SetRateContext then hands it to every
  // voice in the pool.
  if (Context) v->Sampler.SetRateContext(Context);
  v->Sampler.PrepareForBanks();
  return v;
}

TDSPSamplerControl* TMIDIMultiChannelSynth::VoiceSampler(int32_t i) {
  TSamplerCardVoice* v = CardVoice(i);
  return v ? &v->Sampler : nullptr;
}

// ---- channels ----------------------------------------------------------------------------------------------

void TMIDIMultiChannelSynth::ResetChannel(int32_t c) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  // Only the controller state and the voice record go back to their start values. Program, mixer
  // fields and derived values such as Tuning stay until something recomputes them.
  InitMidiInState(ch.Midi);
  InitVoiceParams(ch.Params);
}

void TMIDIMultiChannelSynth::RefreshChannelControllers(int32_t c) {
  for (int32_t f : {1, 7, 10, 11, 70, 72, 73, 74, 75, 76, 78, 88, 89, 90, 91, 93, 95, 130, 65})
    ChannelControllerChanged(c, f);
  // Run after the controllers, because both combine fields that the calls above may have changed.
  UpdateChannelBend(c);
  UpdateChannelTuning(c);
}

void TMIDIMultiChannelSynth::UpdateChannelScaling(int32_t c) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  ch.GainScale = CardGain;
  // The card's part is in thousandths and adds to the channel's: the default 64 with a channel
  // value of 0.1 gives 0.164.
  ch.KeyToVolumeTotal = GetParamValue(kMcKeyToVolume) / 1000.0 + ch.KeyToVolume;
  ch.KeyToSpeedTotal = GetParamValue(kMcKeyToSpeed) / 1000.0 + ch.KeyToSpeed;
  ch.VelToSpeedTotal = GetParamValue(kMcVelToSpeed) / 1000.0 + ch.VelToSpeed;
  // Voices hold a copy of the gain, so sounding ones need it written to them. This walks the whole
  // pool and leaves the busy map alone, which ForEachBusyVoiceOf would write to.
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    if (TSamplerCardVoice* v = CardVoice(i); v && v->Channel == c) v->GainScale = ch.GainScale;
}

void TMIDIMultiChannelSynth::UpdateChannelBend(int32_t c) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  // The raw value 0..1 becomes -1..1, with 0.5 as no bend. With both ranges at their default 2.0,
  // a raw 1.0 gives 2 and 0.75 gives 1.
  ch.BendAmount = 0.5 * ch.BendRange * ch.RpnBendRange * (2 * Raw(c, 130) - 1);
}

void TMIDIMultiChannelSynth::UpdateChannelFilterType(int32_t c) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  // The channel's own type wins and the card's fills in only for 0: channel 5 with card 12 gives
  // 5, channel 0 with card 12 gives 12.
  ch.EffectiveFilterType = ch.FilterType > 0 ? ch.FilterType : CardFilterType;
  // The samplers took this from a float slot that held the int's bits: a
  // denormal for every type, so no type reached them. Kept as it sounds.
  const float asRead = std::bit_cast<float>(ch.EffectiveFilterType);
  // Worked through for the largest parameter value: the bits of 255 read as a float are about
  // 3.6e-43, far below 1, so the record gets 0. EffectiveFilterType still holds 255.
  ch.Params.FilterType = asRead >= 1.0f && asRead < 52.0f ? static_cast<int32_t>(asRead) : 0;
}

void TMIDIMultiChannelSynth::UpdateChannelModSpeed(int32_t c) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  ch.Params.ModLfoFrequencyFactor = static_cast<float>(ch.ModSpeed * CardModSpeed);
}

void TMIDIMultiChannelSynth::UpdateChannelTuning(int32_t c) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  // CardTune is left out of this sum, which is why a change of the card's Tune or Fine needs no
  // pass over the channels.
  ch.Tuning = ch.Tune + ch.RpnTune;
}

int32_t TMIDIMultiChannelSynth::ChannelVoiceCount(int32_t c) {
  int32_t n = 0;
  ForEachBusyVoiceOf(c, [&](int32_t i) {
    const TVoiceBase& v = *Voices[static_cast<size_t>(i)];
    // The walk picks voices by LastChannel, and beyond the mapped range it does not filter at all,
    // so the channel is tested again here. Fading voices are already on their way out and do not
    // count.
    n += !v.Fading && v.Channel == c;
  });
  return n;
}

void TMIDIMultiChannelSynth::SetSongVoices(int32_t voices) {
  SongVoices_ = std::clamp(voices, 0, kMultiMaxSongVoices);
  // Must follow the store above, which WantedPool reads. With "Voices" at 7, a song count of 30
  // keeps 49 voices and 200 asks for 200; an unchanged size does not rebuild the pool.
  if (WantedPool() != Polyphony) SetPolyphony(WantedPool());
}

namespace {
// Four plain characters with no terminating zero, so it is compared and written by length, never
// as a string.
constexpr char kSongVoicesTag[4] = {'M', 'C', 's', 'v'};
}

int64_t TMIDIMultiChannelSynth::SavePluginChunk(TStream& stream) {
  const int64_t n = TSCSamplerBase::SavePluginChunk(stream);
  // A card no import sized keeps the bytes it always had.
  const int32_t voices = SongVoices();
  if (voices > 0) {
    stream.WriteBuffer(kSongVoicesTag, 4);
    stream.WriteBuffer(&voices, 4);
  }
  return n;
}

int64_t TMIDIMultiChannelSynth::LoadPluginChunk(TStream& stream) {
  const int64_t n = TSCSamplerBase::LoadPluginChunk(stream);
  // The block is optional, so the position is kept: on another tag or a short read the stream goes
  // back here and whatever follows is read from its own start. The song count then keeps its
  // present value. A count that is read passes through the clamp in SetSongVoices.
  const int64_t start = stream.GetPosition();
  char tag[4];
  int32_t voices = 0;
  if (stream.Read(tag, 4) == 4 && std::memcmp(tag, kSongVoicesTag, 4) == 0 && stream.Read(&voices, 4) == 4)
    SetSongVoices(voices);
  else
    stream.SetPosition(start);
  return n;
}

double TMIDIMultiChannelSynth::VoiceLevel(const TSamplerCardVoice& v) {
  return v.Sampler.Level() * v.VelocityGain * v.GainScale;
}

// ---- parameters ----------------------------------------------------------------------------------------------

void TMIDIMultiChannelSynth::CtrlChanged(int32_t index) {
  FinishSpanRun();  // a change the voices read waits for a span on other threads
  TSCSamplerBase::CtrlChanged(index);
  // The base has handled its own parameters by now; only the range 10..33 belongs to this class.
  if (index < kMcGain || index > kMcInterpQuality) return;
  const double v = GetParamValue(index);
  auto all = [&](std::initializer_list<int32_t> controllers) {
    for (int32_t c = 0; c < kMultiChannels; ++c)
      for (int32_t f : controllers) ChannelControllerChanged(c, f);
  };
  switch (index) {
    case kMcGain:
      CardGain = FaderToGain(v / 1000);
      for (int32_t c = 0; c < kMultiChannels; ++c) UpdateChannelScaling(c);
      break;
    // Fine is in hundredths of Tune's unit: Tune 2 and Fine -25 give 1.75.
    case kMcTune: case kMcFine: CardTune = GetParamValue(kMcTune) + GetParamValue(kMcFine) / 100; break;
    case kMcVoices: {
      VoicesValue_ = GetParamInt(kMcVoices);
      const int32_t n = WantedPool();
      // Only a request is left here, unlike in SetSongVoices, because this can run on the audio
      // thread, where no voices may be allocated. If the song's count already exceeds the square,
      // as 40 does for "Voices" 5, the size stays and nothing is requested.
      if (n != Polyphony) {
        RequestedPolyphony = n;
        PolyphonyChanged = true;
      }
      break;
    }
    case kMcMaxPoly:
      for (int32_t c = 0; c < kMultiChannels; ++c) UpdateChannelVoiceLimit(c);
      break;
    case kMcKeyToVolume: case kMcKeyToSpeed: case kMcVelToSpeed:
      for (int32_t c = 0; c < kMultiChannels; ++c) UpdateChannelScaling(c);
      break;
    case kMcChanFXMode: ChanFXMode = GetParamInt(kMcChanFXMode); break;
    case kMcReverbLevel: all({91}); break;
    case kMcChorusLevel: all({93}); break;
    case kMcPhaserLevel: all({95}); break;
    case kMcDelayLevel: all({88}); break;
    case kMcDistLevel: all({89}); break;
    case kMcXFilterLevel: all({90}); break;
    case kMcFilterType:
      CardFilterType = GetParamInt(kMcFilterType);
      for (int32_t c = 0; c < kMultiChannels; ++c) UpdateChannelFilterType(c);
      break;
    case kMcGlobalCutoff: case kMcGlobalQ: all({74, 77}); break;
    case kMcGlobalModAmt: case kMcGlobalModDepth: all({1}); break;
    case kMcGlobalModSpd:
      CardModSpeed = FaderToGain(v / 1000);
      for (int32_t c = 0; c < kMultiChannels; ++c) UpdateChannelModSpeed(c);
      break;
    case kMcInterpQuality:
      // Free voices are included, since each keeps its interpolation setting for the next note it
      // plays.
      for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
        if (TSamplerCardVoice* w = CardVoice(i))
          w->Sampler.SetInterpolation(static_cast<uint8_t>(std::clamp(GetParamInt(kMcInterpQuality), 0, 6)));
      break;
    default: break;
  }
}

std::string TMIDIMultiChannelSynth::ParamValueText(int32_t index, double value) const {
  return TSCSamplerBase::ParamValueText(index, value);
}

// ---- controllers ------------------------------------------------------------------------------------------------

void TMIDIMultiChannelSynth::ControllerChanged(int channel, int index) {
  // The instrument base's handling (the card-wide value and its mapping);
  // the voice pool's pedals and the synth layers' card-wide uses are per channel here.
  TInstrumentCardBase::ControllerChanged(channel, index);
  if (channel < 0 || channel >= kMultiChannels || index < 0 || index >= kControllerNameCount) return;
  TMultiChannel& ch = Channels[static_cast<size_t>(channel)];
  const size_t f = static_cast<size_t>(index);
  // The base call above has just stored the new value in MidiState, so the copy must come after
  // it. Other channels keep their own last values.
  ch.Midi.ControllerValues[f] = MidiState.ControllerValues[f];
  ch.Midi.ControllerFactors[f] = MidiState.ControllerFactors[f];
  switch (index) {
    // The base holds one card-wide range; copying it when the message arrives lets each channel
    // keep the range it was sent.
    case kCtlRpnBendRange: ch.RpnBendRange = BendRange; UpdateChannelBend(channel); break;
    case kCtlRpnFineTune: case kCtlRpnCoarseTune: ch.RpnTune = TuningOffset; UpdateChannelTuning(channel); break;
    case kCtlPitchBend: UpdateChannelBend(channel); break;
    case kCtlHold: ChannelSustain(channel, ch.Midi.ControllerValues[kCtlHold] >= 0.5); break;
    case kCtlHold2:
      if (ch.Midi.ControllerValues[kCtlHold2] >= 0.5)
        ForEachBusyVoiceOf(channel, [&](int32_t i) {
          // Marks only voices sounding at this moment, not ones already releasing. ChannelSustain
          // reads the mark and does not release such a voice when the main pedal goes up.
          TSamplerCardVoice* v = CardVoice(i);
          if (v->Channel == channel && v->State == kVoiceSounding) v->Hold2 = true;
        });
      break;
    default: break;
  }
  // The busy voices only: a song's reset of every controller on every
  // channel would otherwise walk the whole pool for each of them.
  ForEachBusyVoiceOf(channel, [&](int32_t i) {
    TSamplerCardVoice* v = CardVoice(i);
    if (v->Channel == channel) v->ControllerChanged(index);
  });
  // Comes last, so a derived card computes from the channel's stored value, bend and tuning, not
  // from the previous ones.
  ChannelControllerChanged(channel, index);
}

void TMIDIMultiChannelSynth::ChannelSustain(int32_t c, bool on) {
  ForEachBusyVoiceOf(c, [&](int32_t i) {
    TSamplerCardVoice* v = CardVoice(i);
    if (v->Channel != c) return;
    if (on) {
      // Releasing, fading and already held voices are passed over; a repeated pedal-down must not
      // wipe out a note-off that is waiting.
      if (v->State == kVoiceSounding && !v->Fading && !v->Held) {
        v->Held = true;
        v->NoteOffPending = false;
      }
    } else if (v->Held) {
      // Worked out before the next line clears the flags it depends on. A held voice whose key is
      // still down has no note-off pending and simply plays on.
      const bool release = v->NoteOffPending && !v->Hold2;
      v->Held = v->NoteOffPending = false;
      if (release) v->NoteOff();
    }
  });
}

void TMIDIMultiChannelSynth::ResetControllers(int channel) {
  // All sixteen channels are reset whichever one is named; the argument goes only to the base. The
  // refresh has to be last, as it derives from the values the base's reset leaves behind.
  for (int32_t c = 0; c < kMultiChannels; ++c) ResetChannel(c);
  TSCSamplerBase::ResetControllers(channel);
  for (int32_t c = 0; c < kMultiChannels; ++c) RefreshChannelControllers(c);
}

// ---- host messages -----------------------------------------------------------------------------------------------------

int32_t TMIDIMultiChannelSynth::HostMessage(int32_t message, void* object, double x, double y, double z) {
  FinishSpanRun();
  switch (message) {
    case kHostMessageBanksChanged: {
      {
        TAudioLockGuard lock;
        // The reset and the new generation number share one lock, so no note can start between
        // them and keep a program chosen from the old banks.
        Reset(0);
        // Every voice's next note selects its program in the new banks
        // before its player reads its selection.
        ++BanksGeneration_;
      }
      // Done after the lock is released, so the audio thread is not held up while the samplers are
      // prepared.
      PrepareSamplersForNewBanks();
      if (HostNotification.Routine) Notify(kHostMessageRefreshPanel, 0);
      return 1;
    }
    case kHostMessageBankName: case kHostMessageProgramName: case kHostMessageBankNames:
    case kHostMessageProgramNames: {
      TSamplerEngine* e = Engine;
      // Without a target or an engine the message still counts as handled, and the caller's object
      // is left unchanged.
      if (!object || !e) return 1;
      // The message decides what object points to: one string for a single name, a vector of
      // strings for a list. A caller passing the other type would corrupt memory, as the casts
      // check nothing.
      if (message == kHostMessageBankName) {
        *static_cast<std::string*>(object) = e->Banks.GetGlobalMidiBankName(RoundToInt(x));
      } else if (message == kHostMessageProgramName) {
        const int32_t c = RoundToInt(z);
        // A channel outside 0..15 asks for the melodic name. Inside it, the channel's current
        // Percussion flag decides, not its number.
        const bool perc = c >= 0 && c < kMultiChannels && Channels[static_cast<size_t>(c)].Percussion;
        *static_cast<std::string*>(object) = e->Banks.GetGlobalPresetName(RoundToInt(x), RoundToInt(y), perc);
      } else if (message == kHostMessageBankNames) {
        e->FillMidiBankNames(static_cast<std::vector<std::string>*>(object));
      } else {
        e->FillPresetNames(RoundToInt(x), static_cast<std::vector<std::string>*>(object), false);
      }
      return 1;
    }
    default: break;
  }
  return TSCSamplerBase::HostMessage(message, object, x, y, z);
}
