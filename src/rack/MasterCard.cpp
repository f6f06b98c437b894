/*
 * Runs the rack's cards, mixes what reaches the master and delivers the result in slices of one
 * millisecond. RebuildProcessList orders the cards so that sources come before the cards they
 * feed, within the room set aside by ReserveProcessList. RenderSlice calls PullCards whenever a
 * new block is due; PullCards runs the list, then lets ProcessAudio mix the inputs and apply the
 * basic effects. Parameter changes arrive through CtrlChanged, which turns them into the switches,
 * gains and levels that ProcessAudio reads.
 */
#include "rack/MasterCard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "engine/AudioLock.h"
#include "engine/CardLevels.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace {
// Sign-keeping power for the groove curves.
double SignedPower(double x, int n) {
  // The power is taken of the magnitude and the sign put back, so even powers keep it too: -0.5
  // with n = 2 gives -0.25.
  const double p = std::pow(std::fabs(x), n);
  return x < 0 ? -p : p;
}
}  // namespace

// Both equalisers exist before the body runs, because the body and CtrlChanged use them without a
// null test. SetRateContext comes last: it hands the context to the equalisers and allocates the
// block buffers, so they exist once construction ends.
TSynthCardMaster::TSynthCardMaster()
    : EqLeft(std::make_unique<TDSP3BandEQ>()), EqRight(std::make_unique<TDSP3BandEQ>()) {
  DisplayName = "Master FX";
  SecondName = "Master FX";
  Author = "Tallowmarsh";
  Description = "Master Plugin - Final destination of output of all other plugins.";
  SetUniqueId('M', 's', 'T', 'f');
  Category = kCategoryMaster;
  UsesEffectChain = true;
  HasEditor = true;
  EditorWidth = 766;
  EditorHeight = 364;
  ChainPageBase = kFirstChainPage;
  AudioInputCount = 2;
  BuildPorts();
  SetParameterCount(kParamCount);
  EqLeft->ShareRateContext();
  EqRight->ShareRateContext();
  Initialize();
  SetRateContext(Context);
}

TSynthCardMaster::~TSynthCardMaster() {
  // PullCards and RenderSlice return at once when this is set, so neither walks the list while it
  // is being emptied.
  Destroying = true;
  ProcessList.clear();
  ProcessCount = 0;
}

void TSynthCardMaster::SetRateContext(TDSPRateContext* given) {
  TInstrumentCardBase::SetRateContext(given);
  if (EqLeft) EqLeft->SetRateContext(Context);
  if (EqRight) EqRight->SetRateContext(Context);
  // Starting over at position 0 makes the next RenderSlice pull a fresh block instead of reading
  // on in one laid out for the old context.
  BlockPosition = 0;
  ReadIndex = 0;
  AllocateBuffers();
}

void TSynthCardMaster::AllocateBuffers() {
  TInstrumentCardBase::AllocateBuffers();
  // Padded stereo block plus a little; the extra input is made here too, never on the audio thread.
  const size_t n = 2 * static_cast<size_t>(Context->PaddedBlock) + 8;
  // An unchanged size keeps the buffers and their contents, so pointers given out by GetBuffers
  // stay valid.
  if (n == BufferValues_ && BlockBuffer) return;
  BufferValues_ = n;
  BlockBuffer = std::make_unique<double[]>(n);
  SliceBuffer = std::make_unique<double[]>(n);
  ExtraLeft = std::make_unique<double[]>(n / 2);
  ExtraRight = std::make_unique<double[]>(n / 2);
  std::fill_n(BlockBuffer.get(), n, 0.0);
  std::fill_n(SliceBuffer.get(), n, 0.0);
  std::fill_n(ExtraLeft.get(), n / 2, 0.0);
  std::fill_n(ExtraRight.get(), n / 2, 0.0);
}

void TSynthCardMaster::FreeBuffers() {
  BlockBuffer.reset();
  SliceBuffer.reset();
  ExtraLeft.reset();
  ExtraRight.reset();
  // Zero matches the released state; RenderSlice then does nothing until AllocateBuffers has run
  // again.
  BufferValues_ = 0;
  TInstrumentCardBase::FreeBuffers();
}

void TSynthCardMaster::PrepareParamMap() {
  for (int32_t s = 0; s < kChainSlotCount; ++s)
    ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(s + kFxPowerIndex);
  RegisterShortNames();
}

void TSynthCardMaster::DeclareParams() {
  TInstrumentCardBase::DeclareParams();
  using K = TParamKind;
  static constexpr TParamRow kRows[] = {
      {.Index = kFxOn, .Name = "FX-On",
       .Description = "On/Off switch for basic FX. ie Noise, Quantize, Mono and Basic-EQ", .Kind = K::OnOff, .Max = 1},
      {.Index = kEq, .Name = "EQ", .Description = "On/Off switch for Basic-EQ", .Kind = K::OnOff, .Max = 1},
      {.Index = kLow, .Name = "Low", .Description = "Level for low frequencies", .Kind = K::PercentOfRange200,
       .Min = -1024, .Max = 1024, .Randomisable = true},
      {.Index = kMid, .Name = "Mid",
       .Description = "Level for middle frequencies - turn down to cut out to much treble in the mix",
       .Kind = K::PercentOfRange200, .Min = -1024, .Max = 1024, .Randomisable = true},
      {.Index = kHigh, .Name = "High", .Description = "Level for high frequencies", .Kind = K::PercentOfRange200,
       .Min = -1024, .Max = 1024, .Randomisable = true},
      {.Index = kFrequency, .Name = "Frequency", .Description = "Center Frequency of the equalizer",
       .Kind = K::CutoffKhz, .Min = 1, .Max = 32767, .Default = 1000},
      {.Index = kPower, .Name = "Power", .Description = "EQ Power", .Kind = K::PercentOfRange, .Min = 1, .Max = 1000,
       .Default = 900},
      {.Index = kQuantize, .Name = "Quantize", .Description = "0 for no quantization", .Kind = K::FaderGain,
       .Max = 1000},
      {.Index = kNoise, .Name = "Noise", .Description = "noise level", .Kind = K::FaderGain, .Max = 1000},
      {.Index = kMono, .Name = "Mono", .Description = "Make sound output monophonic . Combine channels",
       .Kind = K::OnOff, .Max = 1},
      {.Index = kReserved, .Name = "Reserved", .Kind = K::Number, .Max = 127},
      {.Index = kGrvMode, .Name = "GrvMode", .Description = "Groove mode. Adjusts how the groove is applied.",
       .Kind = K::GrooveMode, .Max = 127},
      {.Index = kGrvOffs, .Name = "GrvOffs", .Description = "Groove offset in quarter beats", .Kind = K::Number,
       .Max = 16},
      {.Index = kGrvBeat, .Name = "GrvBeat", .Description = "Amount of groove for each beat",
       .Kind = K::SignedSquareThousandths, .Min = -1000, .Max = 1000},
      {.Index = kGrvHalfBar, .Name = "GrvHalfBar", .Description = "Scales the beat length in the half bar",
       .Kind = K::SignedSquareThousandths, .Min = -1000, .Max = 1000},
      {.Index = kGrvBar, .Name = "GrvBar", .Description = "Scales the mid point of the bar",
       .Kind = K::SignedSquareThousandths, .Min = -1000, .Max = 1000},
      {.Index = kGrvRand, .Name = "GrvRand", .Description = "Groove randomize", .Kind = K::Normalised, .Max = 1000},
      {.Index = kGrvAmp, .Name = "GrvAmp", .Description = "Global groove amp", .Kind = K::SignedSquareThousandths,
       .Min = -1000, .Max = 1000},
      {.Index = kGrvQLen, .Name = "GrvQLen", .Description = "Adjust groove quarter len",
       .Kind = K::SignedSquareThousandths, .Min = -1000, .Max = 1000},
      {.Index = kGrvQS1, .Name = "GrvQS1", .Kind = K::SignedSquareThousandths, .Min = -1000, .Max = 1000},
      {.Index = kGrvQS2, .Name = "GrvQS2", .Kind = K::SignedSquareThousandths, .Min = -1000, .Max = 1000},
  };
  DeclareParamRows(*this, kRows);
  // Each beat row has its own description.
  TParamRow beat{.Kind = K::SignedSquareThousandths, .Min = -1000, .Max = 1000};
  for (int32_t k = 0; k < 4; ++k) {
    const std::string name = "GrvBeat" + std::to_string(k + 1), text = "Beat" + std::to_string(k + 1) + " Adjust";
    beat.Index = kGrvBeat1 + k;
    beat.Name = name.c_str();
    beat.Description = text.c_str();
    DeclareParamRow(Descriptor(beat.Index), beat);
  }
  DeclareNumberedRows(*this,
                      {.Index = kGrvAdjQS1, .Name = "GrvAdjQS", .Description = "Adjust groove quarter",
                       .Kind = K::SignedSquareThousandths, .Min = -1000, .Max = 1000},
                      8);
  PlaceControls();
  LoadDefaults();
}

void TSynthCardMaster::PlaceControls() {
  auto d = [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  PlaceControl(d(kFxOn), kControlValueList, kMasterPanel, 188, 2, 1, "BasicFX+EQ", kTextLeftMiddle);
  PlaceControl(d(kMono), kControlValueList, kMasterPanel, 312, 2, 1, "Mono", kTextLeftMiddle);
  PlaceControl(d(kEq), kControlValueList, kEqPanel, 110, 4, 1, "Enabled", kTextLeftMiddle);
  static const char* const kEqCaptions[] = {"Low", "Mid", "High", "Frq", "Power"};
  // The loop needs Low, Mid, High, Frequency and Power to have consecutive indexes, in the order
  // of the captions. The knobs land at 16, 80, 144, 208 and 272.
  for (int32_t k = 0; k < 5; ++k)
    PlaceControl(d(kLow + k), kControlKnob, kEqPanel, 16 + 64 * k, 46, 2, kEqCaptions[k], 0);
  // Beside the equaliser: its right edge (2 + 330 in the master panel) + 16.
  PlaceControl(d(kQuantize), kControlKnob, kMasterPanel, kEqLeft + kEqWidth + 16, 36, 1, "Quantize", 0);
  PlaceControl(d(kNoise), kControlKnob, kMasterPanel, kEqLeft + kEqWidth + 16, 96, 1, "Noise", 0);
  PlaceControl(d(kGrvMode), kControlValueList, kGroovePanel, 60, 2, 1, "", kTextLeftMiddle);
  PlaceControl(d(kGrvAmp), kControlKnob, kGroovePanel, 8, 36, 1, "Amp", 0);
  static const struct {
    int32_t Index;
    const char* Caption;
  } kBeats[] = {{kGrvBeat, "Beat*1"},    {kGrvHalfBar, "Beat*2"}, {kGrvBar, "Beat*4"},
                {kGrvRand, "Rand"},      {kGrvOffs, "Q-Offs"},    {kGrvBeat1, "Beat1"},
                {kGrvBeat1 + 1, "Beat2"}, {kGrvBeat1 + 2, "Beat3"}, {kGrvBeat1 + 3, "Beat4"}};
  // Nine boxes 13 apart run from 22 to 126.
  int32_t top = 22;
  for (const auto& b : kBeats) {
    PlaceControl(d(b.Index), kControlValueBox, kGroovePanel, 90, top, 0, b.Caption, kTextLeftMiddle);
    top += 13;
  }
  top = 2;
  // Relies on the index order QLen, the QS values, then the adjusted QS values up to kGrooveLast.
  // A star separates the two QS series: kGrvQS1 is captioned "QS1" and kGrvAdjQS1 "QS1*".
  for (int32_t i = kGrvQLen; i <= kGrooveLast; ++i) {
    const std::string caption = i == kGrvQLen ? std::string("QLen")
                                : i < kGrvAdjQS1 ? "QS" + std::to_string(i - kGrvQS1 + 1)
                                                 : "QS" + std::to_string(i - kGrvAdjQS1 + 1) + "*";
    PlaceControl(d(i), kControlValueBox, kGroovePanel, 170, top, 0, caption, kTextLeftMiddle);
    top += 13;
  }
}

TEffectEditorLayout TSynthCardMaster::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  // Without an editor only the starting layout is returned, with none of the master's panels.
  if (!HasEditor) return layout;
  const TEditorPanel title = layout.TitlePanel();
  layout.AddPanel("Master FX");
  layout.SetPanelRect(kMasterPanel, title.Left, title.Bottom() + 4, title.Width, 152);
  const TEditorPanel master = layout.Panel(kMasterPanel);
  layout.AddPanel("Basic-EQ", kMasterPanel);
  layout.SetPanelRect(kEqPanel, master.Left + kEqLeft, master.Top + 22, kEqWidth, 120);
  const TEditorPanel eq = layout.Panel(kEqPanel);
  layout.AddPanel("Groove", kMasterPanel);
  layout.SetPanelRect(kGroovePanel, eq.Right() + 65, master.Top + 2, 224, 147);
  // The page row directly under "Master FX"; the chain's pages 22 below it
  // (2 more than on the other cards).
  AddChainPages(layout, kMasterPanel);
  for (size_t i = kOutputPage; i < layout.Panels.size(); ++i) layout.Panels[i].Top += 2;
  // The chain effect page group moves down as a whole; the other areas keep their top and grow by
  // 2 at the bottom.
  for (TEditorArea& a : layout.Areas) {
    a.Top += a.Index == kChainFxPageGroup ? 2 : 0;
    a.Bottom += 2;
  }
  for (TEditorPageButton& b : layout.PageButtons)
    if (b.Group != kChainPageGroup) b.Top += 2;
  // The master keeps no sub-preset groups (its stored programs carry none),
  // so its pages have no "Preset" button.
  layout.SubPresetButtons.clear();
  layout.TitleWidth = 120;
  // A title 120 wide placed at width - 122 ends 2 short of the panel's right edge.
  layout.TitleLeft = title.Width - 122;
  return layout;
}

void TSynthCardMaster::CtrlChanged(int32_t index) {
  TInstrumentCardBase::CtrlChanged(index);
  // Only the basic effect and groove ranges are handled below; the base class has already seen the
  // index, and anything else stops here.
  if (index < kFxOn || (index > kReserved && index < kGrooveFirst) || index > kGrooveLast) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kFxOn: FxOn = v == 1; break;
    case kEq: EqOn = v == 1; break;
    // Both channels get the same setting, so the stereo image is kept. The range of -1024 to 1024
    // becomes about -15.06 to 15.06; 680 gives 10.
    case kLow: EqLeft->SetLowGain(v / 68.0); EqRight->SetLowGain(v / 68.0); break;
    case kMid: EqLeft->SetMidGain(v / 68.0); EqRight->SetMidGain(v / 68.0); break;
    case kHigh: EqLeft->SetHighGain(v / 68.0); EqRight->SetHighGain(v / 68.0); break;
    case kFrequency: EqLeft->SetFrequency(v); EqRight->SetFrequency(v); break;
    // Thousandths: the default 900 becomes 0.9.
    case kPower: EqLeft->SetQ(v * 0.001f); EqRight->SetQ(v * 0.001f); break;
    // Zero is stored as an exact 0.0 rather than through the fader curve, because ProcessAudio
    // skips the step when it is not above 0. That also keeps 0 from being used as a divisor there.
    case kQuantize: QuantizeStep = v < 1 ? 0.0 : FaderToGain(v * 0.001f); break;
    case kNoise: NoiseLevel = v < 1 ? 0.0 : FaderToGain(v * 0.001f); break;
    case kMono: MonoOn = v == 1; break;
    default: break;  // groove settings: the sequencer's groove is not linked yet
  }
  (void)SignedPower;
}

bool TSynthCardMaster::GatherInputs() {
  // The count is saved because the base call may change it. Input resets it to 0; without input
  // the old value is restored, so gathering alone never advances it.
  const int32_t before = SilentBlocks;
  const bool any = TDSPPLuginX::GatherInputs();
  SilentBlocks = any ? 0 : before;
  return any;
}

bool TSynthCardMaster::Process() {
  ZARVO_REALTIME_SCOPE();
  const bool result = PullCards();
  // Cleared here as well as in ProcessAudio: the inactive, bypass and sampler paths never reach
  // the mixing code, and the extra input would otherwise be heard in a later block.
  ExtraPending = false;
  return result;
}

bool TSynthCardMaster::OnStack(const TDSPPLuginX* card) const {
  return std::find(Stack_.begin(), Stack_.end(), card) != Stack_.end();
}

// Depth-first walk that lists a card after everything that feeds it. If A feeds B and B feeds the
// master, Visit(B) stacks B, visits A and appends it, then appends B: the list is A, B.
void TSynthCardMaster::Visit(TDSPPLuginX* card) {
  if (card == this || OnStack(card)) return;  // a feedback loop: that source is heard a block late
  // A card that feeds several others is reached more than once but must be processed only once per
  // block.
  if (std::find(ProcessList.begin(), ProcessList.end(), card) != ProcessList.end()) return;
  // Growing either vector would allocate on the audio thread, so a card beyond the reserved room
  // is left out, along with sources reachable only through it.
  if (Stack_.size() == Stack_.capacity() || ProcessList.size() == ProcessList.capacity()) return;
  Stack_.push_back(card);
  // MIDI wires count as well as audio ones, so a card that sends notes runs before the card that
  // plays them.
  for (auto* ports : {&card->AudioInputs, &card->MidiInputs})
    for (auto& port : *ports)
      for (auto& w : port->Wires)
        if (TDSPPLuginX* r = w->Remote()) Visit(r);
  Stack_.pop_back();
  ProcessList.push_back(card);
}

// Must be called with enough room before RebuildProcessList: with no capacity, Visit adds nothing.
// Allocation belongs here, outside the real-time code.
void TSynthCardMaster::ReserveProcessList(size_t cards) {
  ProcessList.reserve(cards + 1);
  Stack_.reserve(cards + 1);
}

void TSynthCardMaster::RebuildProcessList() {
  ZARVO_REALTIME_SCOPE();
  // clear keeps the capacity, so refilling the list allocates nothing.
  ProcessList.clear();
  Stack_.clear();
  for (auto* ports : {&AudioInputs, &MidiInputs})
    for (auto& port : *ports)
      for (auto& w : port->Wires)
        if (TDSPPLuginX* r = w->Remote()) Visit(r);
  ProcessCount = static_cast<int32_t>(ProcessList.size());
}

// The mixer meters every card: one that does not publish its own levels
// (plug-in hosts, designs) is measured here at its first output.
void TSynthCardMaster::MeasureCardLevels(TDSPPLuginX& card) {
  if (card.AudioOutputs.empty() || !card.AudioOutputs[0] || !card.AudioOutputs[0]->OutputSum) return;
  const double* out = card.AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = card.BlockFrames();
  if (!out || frames <= 0) return;
  // Samples are interleaved, left at 2 * i and right at 2 * i + 1; each side sums its squares, and
  // the frame count goes along with the sum.
  double sl = 0, sr = 0;
  for (int32_t i = 0; i < frames; ++i) {
    sl += out[2 * i] * out[2 * i];
    sr += out[2 * i + 1] * out[2 * i + 1];
  }
  PublishMeasuredCardLevels(card.RackId, CardMeterLevel(sl, frames), CardMeterLevel(sr, frames));
}

bool TSynthCardMaster::PullCards() {
  ZARVO_REALTIME_SCOPE();
  if (Destroying) return false;
  const size_t values = 2 * static_cast<size_t>(BlockFrames());
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // An inactive master runs none of the cards; it clears its own output, so no old block is
  // repeated.
  if (!Active) {
    BeginProcess();
    std::fill_n(out, values, 0.0);
    Sounding = OutputSounding = false;
    EndProcess();
    return false;
  }
  // List order matters: each card finds the output of its sources already made for this block,
  // apart from feedback loops.
  for (TDSPPLuginX* card : ProcessList) {
    card->Process();
    MeasureCardLevels(*card);
  }
  BeginProcess();
  bool result = false;
  bool samplerSounded = false;
  if (SamplerCard && SamplerCard->ProcessDirect()) samplerSounded = true;
  // Inputs are gathered even when the sampler has sounded, though its block then replaces the mix.
  GatherInputs();
  // The sampler's block is copied over the output as it is, without the basic effects or the
  // output gain. It takes precedence over bypass.
  if (samplerSounded) {
    std::memcpy(out, SamplerCard->AudioOutputs[0]->OutputSum->OutputBlock(), values * sizeof(double));
    result = true;
  } else if (Bypass || PassThrough) {
    PassInputToOutput();
    result = true;
  } else {
    ProcessAudio();
    ApplyOutputGain();
    result = true;
  }
  Sounding = result;
  EndProcess();
  return result;
}

void TSynthCardMaster::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const int32_t frames = BlockFrames();
  double* l = WorkLeft;
  double* r = WorkRight;
  // The work buffers hold the previous block and everything below adds to them, so they must start
  // at zero.
  std::fill_n(l, frames, 0.0);
  std::fill_n(r, frames, 0.0);
  for (auto& port : AudioInputs) {
    // Unwired ports are skipped before their mix block is touched; the others are split from
    // interleaved into separate channels.
    if (port->WireCount == 0) continue;
    const double* mix = port->InputSum->MixBlock();
    for (int32_t i = 0; i < frames; ++i) {
      l[i] += mix[2 * i];
      r[i] += mix[2 * i + 1];
    }
  }
  if (ExtraPending && ExtraLeft) {
    // Taken once: the flag drops before mixing, so the same extra samples are not added to the
    // next block unless GetBuffers is called again.
    ExtraPending = false;
    for (int32_t i = 0; i < frames; ++i) {
      l[i] += ExtraLeft[i];
      r[i] += ExtraRight[i];
    }
  }
  if (FxOn) {
    if (EqOn) {
      EqLeft->ProcessBuffer(l);
      EqRight->ProcessBuffer(r);
    }
    if (QuantizeStep > 0) {
      const double q = QuantizeStep;
      for (int32_t i = 0; i < frames; ++i) {
        // Rounds to the nearest multiple of the step: with q = 0.25, 0.3 / 0.25 = 1.2 rounds to 1
        // and gives 0.25.
        l[i] = q * std::nearbyint(l[i] / q);
        r[i] = q * std::nearbyint(r[i] / q);
      }
    }
    if (NoiseLevel > 0) {
      // Each draw advances the seed and scales it by 2 to the power -32 into 0 up to 1; 2 * x - 1
      // centres it on zero. A draw of 0.75 at level 0.1 adds 0.05. Left and right draw separately,
      // so their noise differs.
      auto draw = [this] {
        NoiseSeed_ = NoiseSeed_ * 134775813u + 1u;
        return NoiseSeed_ * (1.0 / 4294967296.0);
      };
      for (int32_t i = 0; i < frames; ++i) {
        l[i] += (2 * draw() - 1) * NoiseLevel;
        r[i] += (2 * draw() - 1) * NoiseLevel;
      }
    }
    // Runs last of the basic effects, so the noise is made mono too. The mean keeps equal channels
    // at their level: 1.0 and 0.5 both become 0.75.
    if (MonoOn)
      for (int32_t i = 0; i < frames; ++i) l[i] = r[i] = (l[i] + r[i]) * 0.5;
  }
  // Set without looking at the samples, so a silent block goes through the same stages as a loud
  // one.
  BlockHasSound = true;
  RenderBlock();
  RenderOutputStage();
  OutputSounding = true;
}

// Gives out one millisecond per call and pulls a new block only when the last is used up. With 48
// samples per ms and 240 frames a block, every fifth call pulls.
void TSynthCardMaster::RenderSlice() {
  ZARVO_REALTIME_SCOPE();
  if (Destroying || !BlockBuffer) return;
  const int32_t s = Context->SamplesPerMs;
  const int32_t b = BlockFrames();
  if (BlockPosition == 0) {
    ReadIndex = 0;
    if (PullCards())
      std::memcpy(BlockBuffer.get(), AudioOutputs[0]->OutputSum->OutputBlock(), 2 * static_cast<size_t>(b) * sizeof(double));
    else
      std::fill_n(BlockBuffer.get(), 2 * static_cast<size_t>(b), 0.0);
  }
  BlockPosition += s;
  // Only the position wraps here. ReadIndex is reset at the start of the next call, because the
  // copy below still needs it for the last slice.
  if (BlockPosition >= b) BlockPosition = 0;
  std::memcpy(SliceBuffer.get(), BlockBuffer.get() + ReadIndex, 2 * static_cast<size_t>(s) * sizeof(double));
  // Counts doubles, not frames, hence twice the slice length.
  ReadIndex += 2 * s;
}

// Hands out the extra input and marks it pending for the next block, on a repeated stamp too. True
// means the first request for this stamp, false that it was already asked for; the buffers are not
// cleared here. Both pointers are null while no buffers are allocated.
bool TSynthCardMaster::GetBuffers(int32_t stamp, double*& left, double*& right) {
  left = ExtraLeft.get();
  right = ExtraRight.get();
  ExtraPending = true;
  if (stamp == LastStamp) return false;
  LastStamp = stamp;
  SilentBlocks = 0;
  return true;
}

std::unique_ptr<TDSPPLuginX> CreateMasterFXpluginCard(TDSPRateContext* context) {
  auto card = std::make_unique<TSynthCardMaster>();
  // A null context leaves the one the constructor set up.
  if (context) card->SetRateContext(context);
  return card;
}
