/*
 * Plays the sequencer's wave clips into one stereo sum and runs that sum through two filters, a
 * pitch shifter and the effect chain. Controllers are copied per MIDI channel and become left and
 * right gains, which DeliverClipPlayers hands to each clip's player before it renders. Process
 * delivers the clips first, then renders the strip, then clears the sum for the next block.
 * Parameter changes reach the filters through CtrlChanged; a filter type changed on the audio
 * thread is posted and built later in OnTypePost.
 */
#include "cards/hosts/AudioChannelCard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/WavePlayBuffer.h"
#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "engine/CardLevels.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamValueText.h"

namespace {

// Controller-state entries past the 128 controllers (after pressure and bend).
constexpr int kCtrlBendRange = 131, kCtrlTuningCoarse = 132, kCtrlTuningFine = 133;

// The defaults of a channel's controller copy, as a fresh card state has them.
TChannelMidi DefaultChannelMidi() {
  // Only the value and factor arrays are taken from the fresh state; the combined fields, such as
  // Volume and Pan, stay as TChannelMidi constructs them.
  TMidiInState s;
  InitMidiInState(s);
  TChannelMidi m;
  m.Values = s.ControllerValues;
  m.Factors = s.ControllerFactors;
  return m;
}

}  // namespace

// ---- life ------------------------------------------------------------------------------

TAudioChannelBase::TAudioChannelBase() {
  InitChannelStates();
  PanelTopGap = 0;
  HasEditor = true;
  ChainPageBase = kFirstChainPage;
  // Volume, pan, balance and expression are kept per channel and folded into
  // the delivered audio: they never change the card's own output gain.
  PassThroughOption = true;
  // ApplyChannelController returns early without this flag, and the controllers would then leave
  // the channel gains alone.
  PassThrough = true;
  Cc7ScalesVolume = Cc10OffsetsPan = false;
  Cc7DrivesVolume = Cc10DrivesPan = false;
  NoAutoChannelGains = false;
  // Zero stands for no delivery yet; DeliverClipPlayers skips it when its tag wraps.
  LastDeliveryTag = 0;
  DisplayName = "AudioChannel";
  SecondName = "AudioChan";
  Author = "Tallowmarsh";
  Description =
      "Audio Channel - for audio tracks in the sequencer. \rSupports volume and pan for all 16 MIDI channels "
      "\rwhen using many tracks.";
  SetUniqueId('A', 'c', 'h', 'N');
  Category = kCategoryInstrument;
  Version = 1;
  HelpContext = 4114;
  SetParameterCount(kBaseParamTotal);
  // The strip's filters and shifters run at the card's rate, not the process-wide one.
  for (TDSPMultiFilter* f : {&Flt1Left, &Flt1Right, &Flt2Left, &Flt2Right}) f->ShareRateContext();
  PitchLeft.ShareRateContext();
  PitchRight.ShareRateContext();
}

TAudioChannelBase::~TAudioChannelBase() {
  // A queued type post holds a pointer to this card and would otherwise run on a destroyed object.
  CancelPostsOf(MakePostHandler<TAudioChannelBase, &TAudioChannelBase::OnTypePost>(this));
}

void TAudioChannelBase::SetRateContext(TDSPRateContext* given) {
  // The base call comes first because the lines below pass on Context, not the given pointer.
  TVoicePoolCardBase::SetRateContext(given);
  for (TDSPMultiFilter* f : {&Flt1Left, &Flt1Right, &Flt2Left, &Flt2Right}) f->SetRateContext(Context);
  PitchLeft.SetRateContext(Context);
  PitchRight.SetRateContext(Context);
  // The shifters' window steps follow the rate.
  ApplyBend();
  // Holds a left and a right copy of the sum for metering, one after the other. Sizing it here
  // keeps allocation out of the block; a padded block of 256 gives 528 entries.
  DeliveredBefore_.assign(2 * (static_cast<size_t>(Context->PaddedBlock) + 8), 0.0);
}

// ---- channel states ----------------------------------------------------------------------

void TAudioChannelBase::ResetChannel(int channel) {
  TChannelState& s = Channels[static_cast<size_t>(ChannelIndex(channel))];
  s.Mix = TChannelMix{};
  s.Midi = DefaultChannelMidi();
  // Level 1 and pan 0.5 are neutral in ApplyChannelController: 2 * 0.5 * 1 leaves the controller
  // gains as they are.
  s.Level = 1.0f;
  s.Pan = 0.5f;
  s.Cutoff = s.Q = 0.0f;
  s.SendAmount.fill(0.0f);
  s.DeliveryTag = 0;
  s.PitchMode = s.OutputIndex = 0;
  s.Delivered = s.FilterOn = false;
  s.SendActive.fill(false);
}

void TAudioChannelBase::ResetAllChannelStates() {
  for (int c = 0; c < kChannelCount; ++c) ResetChannel(c);
}

void TAudioChannelBase::InitChannelStates() {
  ResetAllChannelStates();
  ResetChannelMixes();
  ResetChannelMidiStates();
}

void TAudioChannelBase::ResetChannelMixes() {
  // Only the gains go back to their defaults. Level, pan, filter and send settings stay, and the
  // next mix controller computes the gains from them again.
  for (auto& s : Channels) s.Mix = TChannelMix{};
}

void TAudioChannelBase::ResetChannelMidiStates() {
  const TChannelMidi m = DefaultChannelMidi();
  for (auto& s : Channels) s.Midi = m;
}

// ---- clip delivery -----------------------------------------------------------------------

bool TAudioChannelBase::GetBuffers(uint32_t tag, double*& left, int channel, double*& right) {
  (void)channel;  // one stereo sum for every channel: the gains are in the samples
  // The pointers are set even when the result is false, since later clips of the block need them
  // to add to the sum.
  left = WorkLeft;
  right = WorkRight;
  // True means the caller is first with this tag and must overwrite the buffers; false means it
  // must add. Three clips sharing a tag get true, false, false. The first delivery also clears
  // SilentBlocks, which lets Process render the block.
  if (tag == LastDeliveryTag) return false;
  SilentBlocks = 0;
  LastDeliveryTag = tag;
  return true;
}

// Starting a player that is already listed only updates its channel and level and keeps its place.
// The result is false for a null player or a full list. The list holds a bare pointer, so the
// player has to outlive its entry: until it is stopped or dropped as played out.
bool TAudioChannelBase::StartClipPlayer(TWavePlayBuffer* player, int channel, float level) {
  if (!player) return false;
  const auto ch = static_cast<int16_t>(ChannelIndex(channel));
  for (int32_t i = 0; i < ClipCount_; ++i)
    if (Clips_[static_cast<size_t>(i)].Player == player) {
      Clips_[static_cast<size_t>(i)].Channel = ch;
      Clips_[static_cast<size_t>(i)].Level = level;
      return true;
    }
  if (ClipCount_ >= kClipCapacity) return false;
  Clips_[static_cast<size_t>(ClipCount_++)] = TClipPlay{player, ch, level};
  Asleep = false;
  return true;
}

// A player that is not listed changes nothing. Stopping B in A, B, C moves C down and leaves A, C.
void TAudioChannelBase::StopClipPlayer(TWavePlayBuffer* player) {
  for (int32_t i = 0; i < ClipCount_; ++i)
    if (Clips_[static_cast<size_t>(i)].Player == player) {
      // Keep the order: the first clip of a block writes, the others add.
      for (int32_t j = i + 1; j < ClipCount_; ++j) Clips_[static_cast<size_t>(j - 1)] = Clips_[static_cast<size_t>(j)];
      --ClipCount_;
      return;
    }
}

void TAudioChannelBase::StopAllClipPlayers() { ClipCount_ = 0; }

// Renders the listed clips into the shared sum and drops the finished ones in the same pass. The
// squares are cleared first, so a channel without a clip is published as silent.
void TAudioChannelBase::DeliverClipPlayers() {
  DeliveredSquaresLeft_.fill(0.0);
  DeliveredSquaresRight_.fill(0.0);
  const int32_t frames = BlockFrames();
  if (ClipCount_ > 0 && WorkLeft) {
    // One new tag per block makes GetBuffers report the block's first clip exactly once.
    if (++BlockTag_ == 0) ++BlockTag_;  // 0 is the tag of no delivery yet
    // Counts the survivors while the list is compacted in place. With A, a finished B, and C, A
    // stays at 0, C moves to 1 and the count becomes 2. The write position never passes the read
    // position, so no unread entry is lost.
    int32_t kept = 0;
    for (int32_t i = 0; i < ClipCount_; ++i) {
      const TClipPlay c = Clips_[static_cast<size_t>(i)];
      TWavePlayBuffer& p = *c.Player;
      if (p.Step() > 0 && p.AtEnd()) continue;  // played out: dropped
      Clips_[static_cast<size_t>(kept++)] = c;
      double* l = nullptr;
      double* r = nullptr;
      const bool first = GetBuffers(BlockTag_, l, c.Channel, r);
      // The gains are read anew for each block, so a controller change is heard from the next
      // delivery without restarting the clip.
      const TChannelMix& m = Channels[static_cast<size_t>(ChannelIndex(c.Channel))].Mix;
      p.Gain = c.Level;
      p.GainLeft = m.GainLeft;
      p.GainRight = m.GainRight;
      // Metering is skipped when both halves of the block do not fit the scratch buffer, which is
      // still empty before SetRateContext has run. The audio is rendered either way.
      const bool metered = MetersOn && 2 * static_cast<size_t>(frames) <= DeliveredBefore_.size();
      if (first) {
        p.RenderInto(l, r, frames);
      } else {
        if (metered) {
          // The sum is shared by all clips, so its state before mixing is the only way to tell
          // this clip's part afterwards.
          std::memcpy(DeliveredBefore_.data(), l, sizeof(double) * static_cast<size_t>(frames));
          std::memcpy(DeliveredBefore_.data() + frames, r, sizeof(double) * static_cast<size_t>(frames));
        }
        p.MixInto(l, r, frames);
      }
      if (metered) MeterDelivery(first, l, r, frames, c.Channel);
    }
    ClipCount_ = kept;
  }
  // Stands outside the clip branch so that a block with no clips publishes zeros and does not
  // leave old levels standing.
  PublishDeliveredLevels(frames);
}

// Before the card's own pair of the block, as the mixer reads them.
void TAudioChannelBase::PublishDeliveredLevels(int32_t frames) {
  if (!MetersOn) return;
  static_assert(kChannelCount == kCardLevelChannels);
  // The squares are measured before the output stage, so the output gain goes along with them;
  // with gain and limiter both off it counts as 1.
  PublishCardChannelSquares(RackId, DeliveredSquaresLeft_.data(), DeliveredSquaresRight_.data(),
                            OutGainOn || LimiterOn ? OutGain : 1.0, frames);
}

void TAudioChannelBase::MeterDelivery(bool first, const double* left, const double* right, int32_t frames,
                                      int channel) {
  // The first clip wrote the buffer alone, so its samples count as they are. For a later one the
  // saved sum is subtracted: 0.5 before and 0.7 after mixing gives 0.2, which adds 0.04. Clips on
  // the same channel add their squares.
  const double* beforeLeft = DeliveredBefore_.data();
  const double* beforeRight = beforeLeft + frames;
  double sl = 0, sr = 0;
  for (int32_t i = 0; i < frames; ++i) {
    const double dl = first ? left[i] : left[i] - beforeLeft[i];
    const double dr = first ? right[i] : right[i] - beforeRight[i];
    sl += dl * dl;
    sr += dr * dr;
  }
  const auto c = static_cast<size_t>(ChannelIndex(channel));
  DeliveredSquaresLeft_[c] += sl;
  DeliveredSquaresRight_[c] += sr;
}

// ---- blocks ------------------------------------------------------------------------------

bool TAudioChannelBase::Process() {
  ZARVO_REALTIME_SCOPE();
  BeginProcess();
  // Comes before the Active test, so finished players are dropped and levels published on an
  // inactive card too. It also has to precede the silence test, because a delivery resets
  // SilentBlocks.
  DeliverClipPlayers();
  bool result = false;
  if (!Active) {
    OutputSounding = Sounding = false;
  } else {
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    // The output is cleared up front, so a block that is not rendered leaves silence and not old
    // samples.
    std::memset(out, 0, static_cast<size_t>(Context->StereoBlockBytes));
    // Blocks without a clip still render until the silence limit is reached, which leaves the
    // chain time to ring out.
    if (SilentBlocks < SilenceLimit) {
      if (Bypass) PassInputToOutput();
      else ProcessAudio();
      result = true;
    }
    OutputSounding = Sounding = result;
    if (!Bypass) ApplyOutputGain();
    // A block in which no clip delivers is silent.
    std::memset(WorkLeft, 0, static_cast<size_t>(Context->BlockBytes));
    std::memset(WorkRight, 0, static_cast<size_t>(Context->BlockBytes));
  }
  EndProcess();
  return result;
}

void TAudioChannelBase::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Reset here so that the strip judges this block by its own work buffers.
  BlockHasSound = false;
  RenderChannelStrip(BlockFrames());
}

// Works in place on the two work buffers, so the order of the stages is the signal path: filter 1,
// pitch shifter, filter 2, chain, output stage. Sound is noted before the filters, on the clips'
// own sum.
void TAudioChannelBase::RenderChannelStrip(int32_t frames) {
  NoteWorkSound(frames);
  if (Flt1On) {
    Flt1Left.ProcessBuffer(WorkLeft);
    Flt1Right.ProcessBuffer(WorkRight);
  }
  if (PitchMode > 0) {
    PitchLeft.ProcessBuffer(WorkLeft);
    PitchRight.ProcessBuffer(WorkRight);
  }
  if (Flt2On) {
    Flt2Left.ProcessBuffer(WorkLeft);
    Flt2Right.ProcessBuffer(WorkRight);
  }
  RenderBlock();
  RenderOutputStage();
}

// ---- parameters --------------------------------------------------------------------------

void TAudioChannelBase::SetFilterValue(TDSPMultiFilter& left, TDSPMultiFilter& right, int what, double value) {
  for (TDSPMultiFilter* m : {&left, &right}) {
    TDSPCustomFilter* f = m->GetFilter();
    if (!f) continue;  // no concrete filter yet: the next type change starts from its defaults
    switch (what) {
      case kSetCutoff: f->SetCutoff(value); break;
      case kSetResonance: f->SetResonance(value); break;
      default: f->SetBandwidth(value); break;
    }
  }
}

// Both shifters get the same shift, so the stereo sides stay together. Coarse 7 with a fine value
// of 250 thousandths gives about 7.25.
void TAudioChannelBase::ApplyBend() {
  PitchLeft.SetBend(PitchCoarse + PitchFine, PitchSpeed);
  PitchRight.SetBend(PitchCoarse + PitchFine, PitchSpeed);
}

void TAudioChannelBase::CtrlChanged(int32_t index) {
  TVoicePoolCardBase::CtrlChanged(index);
  // Parameters outside the strip's own range are left to the base call above.
  if (index < kFlt1On || index > kPitchSpeed) return;
  const int32_t v = GetParamInt(index);
  // The second filter's parameters lie five above the first's in the same order. Subtracting 5
  // below lets both share the same cases, while l and r pick the pair to change.
  const bool second = index >= kFlt2On && index <= kFlt2Bandwidth;
  TDSPMultiFilter& l = second ? Flt2Left : Flt1Left;
  TDSPMultiFilter& r = second ? Flt2Right : Flt1Right;
  constexpr double kMilli = 0.001;
  // The single-precision constant is slightly more than 0.001, so pitch values carry that rounding
  // while the filter values use the exact double literal.
  constexpr double kMilliSingle = static_cast<double>(0.001f);
  switch (second ? index - 5 : index) {
    case kFlt1On: (second ? Flt2On : Flt1On) = v > 0; break;
    case kFlt1Type:
      // An unchanged type ends here, so no filter is rebuilt and no post is made for it.
      if (SameFilterType(l, r, v)) break;
      if (!DeferTypeChange(index)) {
        l.SetFilterType(v);
        r.SetFilterType(v);
      }
      break;
    case kFlt1Cutoff: SetFilterValue(l, r, kSetCutoff, v); break;
    case kFlt1Q: SetFilterValue(l, r, kSetResonance, v * kMilli); break;
    case kFlt1Bandwidth: SetFilterValue(l, r, kSetBandwidth, v * kMilli); break;
    case kPitchMode: PitchMode = v; break;
    // Speed, coarse and fine go to the shifters in one call, so a change to one of them reads all
    // three again.
    default:
      PitchSpeed = GetParamInt(kPitchSpeed) * kMilliSingle;
      PitchCoarse = GetParamInt(kPitchCoarse);
      PitchFine = GetParamInt(kPitchFine) * kMilliSingle;
      ApplyBend();
      break;
  }
}

// True means the change is queued and the caller must leave the filters alone; false means the
// caller should change the type now. An index outside the pending table also gives false.
bool TAudioChannelBase::DeferTypeChange(int32_t index) {
  // A type change builds a filter: never on the audio thread.
  if (!IsRealTimeThread() || index < 0 || static_cast<size_t>(index) >= TypePending_.size()) return false;
  TypePending_[static_cast<size_t>(index)] = true;
  // One post serves all pending changes. Repeated changes to one type set the same flag, and the
  // replay reads the parameter's current value, so only the latest type is built.
  if (!TypePosted_) {
    TypePosted_ = true;
    PostToGui(MakePostHandler<TAudioChannelBase, &TAudioChannelBase::OnTypePost>(this), 23003, nullptr, 0, 0);
  }
  return true;
}

void TAudioChannelBase::OnTypePost(const TPostBackRecord*) {
  // The lock covers both the pending flags and the exchange of filters. TypePosted_ is cleared
  // before the replay, so a later change can post again.
  TAudioLockGuard lock;
  TypePosted_ = false;
  for (size_t i = 0; i < TypePending_.size(); ++i)
    if (TypePending_[i]) {
      TypePending_[i] = false;
      // Off the audio thread DeferTypeChange returns false, so this call sets the type directly.
      // If the parameter has since gone back to the type in use, it does nothing.
      CtrlChanged(static_cast<int32_t>(i));
    }
}

void TAudioChannelBase::UpdateDependentParams(int32_t program, int32_t storedVersion) {
  // Programs stored as version 11 or older get defaults for two chain slots; from 12 on their
  // stored values stand. A slot without a parameter in this card's map is skipped.
  if (storedVersion >= 12) return;
  for (int s : {315, 316})
    if (ChainParam(s) > 0) ResetParamToDefault(program, ChainParam(s));
}

void TAudioChannelBase::DeclareParams() {
  TInstrumentCardBase::DeclareParams();
  if (!IsParamIndex(kPitchSpeed)) return;
  // Both filters use one set of rows: the second pass adds 5 to each index and names the other
  // panel. CtrlChanged relies on this spacing.
  for (int k = 0; k < 2; ++k) {
    const int32_t b = k * 5;
    const int32_t panel = k == 0 ? PanelFilter1 : PanelFilter2;
    const TParamRow rows[] = {
        {.Index = kFlt1On + b, .Name = k == 0 ? "Flt1 On" : "Flt2", .Kind = TParamKind::OnOff, .Max = 1,
         .Control = kControlValueList, .Panel = panel, .X = 66, .Y = 4, .Caption = "", .Options = kTextLeftMiddle},
        {.Index = kFlt1Type + b, .Name = k == 0 ? "Flt1 Type" : "Flt2 Type", .Description = "Filter type",
         .Kind = TParamKind::FilterType, .Max = 50, .Randomisable = true, .Control = kControlValueList,
         .Panel = panel, .X = 166, .Y = 4, .Caption = "Type", .Options = kTextLeftMiddle},
        {.Index = kFlt1Cutoff + b, .Name = k == 0 ? "Flt1 C" : "Flt2 C",
         .Description = "Filter cutoff frequency in hertz, or scaled to \r1/4 samplerate, depending on filter type",
         .Kind = TParamKind::CutoffKhz, .Min = 10, .Max = 16384, .Default = 4096, .Randomisable = true,
         .Control = kControlKnob, .Panel = panel, .X = 48, .Y = 46, .Caption = "C"},
        {.Index = kFlt1Q + b, .Name = k == 0 ? "Flt1 Q" : "Flt2 Q", .Description = "Filter Resonance or Q",
         .Kind = TParamKind::PercentOfRange, .Min = 1, .Max = 1000, .Default = 1, .Randomisable = true,
         .Control = kControlKnob, .Panel = panel, .X = 94, .Y = 46, .Caption = "Q"},
        {.Index = kFlt1Bandwidth + b, .Name = k == 0 ? "Flt1 B" : "Flt2 B",
         .Description = "Filter Bandwidth - for bandpass and notch filters", .Kind = TParamKind::PercentOfRange,
         .Min = 1, .Max = 1000, .Default = 1, .Randomisable = true, .Control = kControlKnob, .Panel = panel, .X = 140,
         .Y = 46, .Caption = "B"},
    };
    DeclareParamRows(*this, rows);
  }
  static constexpr TParamRow kPitchRows[] = {
      {.Index = kPitchMode, .Name = "PitchShift Mode", .Kind = TParamKind::OnOff, .Max = 16,
       .Control = kControlValueList, .Panel = PanelPitchShift, .X = 156, .Y = 4, .Caption = "Mode",
       .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kPitchCoarse, .Name = "PitchShift Coarse", .Kind = TParamKind::Number, .Min = -48, .Max = 48,
       .Control = kControlKnob, .Panel = PanelPitchShift, .X = 30, .Y = 40, .Caption = "Coarse"},
      {.Index = kPitchFine, .Name = "PitchShift Fine", .Kind = TParamKind::Thousandths, .Min = -1000, .Max = 1000,
       .Control = kControlKnob, .Panel = PanelPitchShift, .X = 94, .Y = 40, .Caption = "Fine"},
      {.Index = kPitchSpeed, .Name = "PitchShift ShiftFrq", .Kind = TParamKind::Thousandths, .Max = 1000,
       .Default = 400, .Control = kControlKnob, .Panel = PanelPitchShift, .X = 158, .Y = 40, .Caption = "ShiftSpd"},
  };
  DeclareParamRows(*this, kPitchRows);
}

std::string TAudioChannelBase::ParamDisplay(int32_t type, int32_t number, double value) const {
  int32_t index = -1;
  double v = 0.0;
  std::string text;
  // A controller that leads to no parameter shows dashes. The pitch mode is worded here, and other
  // parameters take the chain's text.
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = "---";
  } else if (index == kPitchMode) {
    const long r = std::lround(v);
    text = r == 0 ? "Off" : r == 1 ? "On" : "";
  } else {
    GetChainParamDisplay(type, number, value, text);
  }
  // The result is cut to 20 bytes whichever branch made it.
  if (text.size() > 20) text.resize(20);
  return text;
}

// ---- controllers -------------------------------------------------------------------------

void TAudioChannelBase::InitControllerMap(TParamCtrlMap& map) {
  TInstrumentCardBase::InitControllerMap(map);
  static const int32_t kCcParams[][2] = {{50, kFlt1On}, {51, kFlt1Cutoff}, {52, kFlt1Q},      {53, kFlt1Bandwidth},
                                         {54, kPitchMode}, {55, kPitchCoarse}, {56, kPitchFine}, {57, kPitchSpeed}};
  // The table lists the controller number first and the parameter second, while AddMapping takes
  // the parameter first, so the two are swapped here. CC 50 to 57 reach filter 1 and the pitch
  // shifter.
  for (const auto& m : kCcParams) map.AddMapping(ctrlkind::kCC, kTargetParameter, m[1], m[0]);
  for (int32_t p : {kFlt1On, kFlt1Cutoff, kFlt1Q, kFlt1Bandwidth, kFlt2On, kFlt2Cutoff, kFlt2Q, kFlt2Bandwidth,
                    kPitchMode, kPitchCoarse, kPitchFine, kPitchSpeed}) {
    // Filter 2 is reached only through these NRPN numbers. A negative number means none is free,
    // and the parameter then goes without a mapping.
    const int32_t number = map.NextFreeNumber(ctrlkind::kNRPN);
    if (number >= 0) map.AddMapping(ctrlkind::kNRPN, kTargetParameter, p, number);
  }
}

// Takes over what the card has just computed for controller n, so it has to run before another
// channel's message changes the shared values. Numbers outside the table are ignored.
void TAudioChannelBase::CopyControllerToChannel(int channel, int n) {
  if (n < 0 || n >= kControllerNameCount) return;
  TChannelMidi& m = Channels[static_cast<size_t>(ChannelIndex(channel))].Midi;
  m.Values[static_cast<size_t>(n)] = MidiState.ControllerValues[static_cast<size_t>(n)];
  m.Factors[static_cast<size_t>(n)] = MidiState.ControllerFactors[static_cast<size_t>(n)];
  using namespace midi;
  constexpr int kFine = kCcLsbOffset;
  // A coarse controller and its fine partner lead to the same case, because either one changes the
  // combined value.
  switch (n) {
    case kCcModulation: case kCcModulation + kFine: m.Modulation = CombinedModulation; break;
    case kCcBreath: case kCcBreath + kFine: m.Breath = CombinedBreath; break;
    case kCcFoot: case kCcFoot + kFine: m.Foot = CombinedFoot; break;
    case kCcPortamentoTime: case kCcPortamentoTime + kFine: m.Portamento = CombinedPortamento; break;
    case kCcVolume: case kCcVolume + kFine: m.Volume = CombinedVolume; break;
    case kCcBalance: case kCcBalance + kFine:
      m.Balance = CombinedBalance;
      m.BalanceLeft = BalanceLeft;
      m.BalanceRight = BalanceRight;
      break;
    case kCcPan: case kCcPan + kFine: m.Pan = CombinedPan; break;
    case kCcExpression: case kCcExpression + kFine: m.Expression = CombinedExpression; break;
    case kCcEffect1: case kCcEffect1 + kFine: m.Effect1 = CombinedEffect1; break;
    case kCcEffect2: case kCcEffect2 + kFine: m.Effect2 = CombinedEffect2; break;
    case kCtrlBendRange: m.BendRange = BendRange; break;
    case kCtrlTuningCoarse: case kCtrlTuningFine:
      m.TuningOffset = TuningOffset;
      UpdateTuning();
      break;
    default: break;
  }
}

// The order matters: the base call computes the combined values, the copy stores them for the
// channel, and the gains are made from that copy. With NoAutoChannelGains set the copy is still
// kept, but the gains stay untouched.
void TAudioChannelBase::ControllerChanged(int channel, int index) {
  TVoicePoolCardBase::ControllerChanged(channel, index);
  CopyControllerToChannel(channel, index);
  if (!NoAutoChannelGains) ApplyChannelController(ChannelIndex(channel), index);
}

void TAudioChannelBase::ApplyChannelController(int channel, int code) {
  if (!midi::IsChannelMixController(code)) return;
  if (!PassThrough) return;  // the pan controller drives a parameter: no channel gains
  TChannelState& s = Channels[static_cast<size_t>(ChannelIndex(channel))];
  const TChannelMidi& m = s.Midi;
  // Pan 0.5, balance 1, volume 0.8 and expression 0.5 give 0.4 on both sides. A channel pan of
  // 0.75 at level 1 then makes 0.2 on the left and 0.6 on the right. The factor 2 makes the centre
  // neutral and a hard-panned side twice as loud.
  const auto tl = static_cast<float>(2 * (1 - m.Pan) * m.BalanceLeft * m.Volume * m.Expression);
  const auto tr = static_cast<float>(2 * m.Pan * m.BalanceRight * m.Volume * m.Expression);
  s.Mix.GainLeft = 2.0f * (1.0f - s.Pan) * s.Level * tl;
  s.Mix.GainRight = 2.0f * s.Pan * s.Level * tr;
}

void TAudioChannelBase::ResetControllers(int channel) {
  // The copies and gains of all channels are reset, whichever channel is given; only the base call
  // receives the number.
  ResetChannelMixes();
  ResetChannelMidiStates();
  TDSPPLuginX::ResetControllers(channel);
}

// ---- editor ------------------------------------------------------------------------------

TEffectEditorLayout TAudioChannelBase::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  // Without an editor the caller still gets the bare starting layout, with no strip panels or
  // preset controls.
  if (HasEditor) {
    ArrangeEditor(layout);
    layout.AddPresetControls();
  }
  return layout;
}

void TAudioChannelBase::ArrangeEditor(TEffectEditorLayout& layout) {
  const TEditorPanel main = layout.TitlePanel();
  // AddPanel takes no index of its own, so these calls must keep the order of the Panel constants
  // used below.
  layout.AddPanel("Audio Channel");
  layout.AddPanel("FX Main", PanelAudioChannel);
  layout.AddPanel("Filter1", PanelAudioChannel);
  layout.AddPanel("PitchShift", PanelAudioChannel);
  layout.AddPanel("Filter2", PanelAudioChannel);
  layout.SetPanelRect(PanelAudioChannel, main.Left, main.Bottom() + PanelTopGap + 1, main.Width, 204);
  const TEditorPanel ac = layout.Panel(PanelAudioChannel);
  // Each panel is placed from its neighbour, so moving Filter1 moves the whole row and FX Main
  // with it. Downwards, 2 + 90 + 2 + 106 uses 200 of the strip's 204 pixels.
  layout.SetPanelRect(PanelFilter1, ac.Left + 2, ac.Top + 2, 242, 90);
  const TEditorPanel f1 = layout.Panel(PanelFilter1);
  layout.SetPanelRect(PanelPitchShift, f1.Right() + 2, f1.Top, 242, 90);
  layout.SetPanelRect(PanelFilter2, layout.Panel(PanelPitchShift).Right() + 2, f1.Top, 242, 90);
  layout.SetPanelRect(PanelFxMain, ac.Left + 2, f1.Bottom() + 2, ac.Width - 4, 106);
  // The inner panels stand 2 pixels in at its top, over where its title
  // would be drawn: the strip shows no title of its own.
  layout.Panels[static_cast<size_t>(PanelAudioChannel)].Caption.clear();
  AddChainPages(layout, PanelAudioChannel);
  layout.TitleWidth = 120;
  // With a title 120 wide this leaves 2 pixels to the right edge.
  layout.TitleLeft = main.Width - 122;
}

// ---- the rack's card ---------------------------------------------------------------------

TInstrAudioChannel1::TInstrAudioChannel1() {
  // Replaces the smaller setup of the base constructor, which has already run with its own
  // parameter count.
  SetParameterCount(kIdentity.ParamCount);
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
}

// Ties the chain's slots to this card's parameter numbers; ChainParam finds them through this map.
void TInstrAudioChannel1::PrepareInitialize() { MapChainSlotsFrom(kFirstChainParam); }

void TInstrAudioChannel1::DeclareParams() {
  TAudioChannelBase::DeclareParams();
  // The chain's controls are placed only when the table reaches the last parameter, and after the
  // base has declared the strip's rows.
  if (!IsParamIndex(kParamTotal - 1)) return;
  PlaceChainMainControls(PanelFxMain);
  AddChainSubPresetGroups();
}

// The caller owns the new card.
std::unique_ptr<TDSPPLuginX> CreateAudioChannelCard() { return std::make_unique<TInstrAudioChannel1>(); }
