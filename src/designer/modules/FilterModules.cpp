/*
 * Filters audio per voice, either with one module whose filter type can change while it plays or
 * with modules fixed to one type. TSPMultiFilter feeds its current filter sample by sample, and a
 * type asked for on the audio thread crosses to the GUI thread through a value and a flag per
 * voice. TSPFilter instead picks the block and sample routines its kernels run, by which inputs
 * are live, and TSPFixedFilter supplies the kernels and the port layout. CreateFixedFilterModule
 * pairs type codes with kernel classes and port kinds.
 */
#include "designer/modules/FilterModules.h"

#include <cmath>

#include "base/RealTime.h"
#include "dsp/filters/ButterworthFilters.h"
#include "dsp/filters/DSPOnePoleFilter1.h"
#include "dsp/filters/ResonantFilters.h"

// ---- multi-mode filter ------------------------------------------------------------------

void TDesignMultiFilterKernel::ProcessBlockFrom() {
  // Fetched once, so the whole block runs through the same filter object. With no filter the input
  // is copied through unchanged; with no output buffer nothing is processed.
  TDSPCustomFilter* f = GetFilter();
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  const double* in = Inputs[0];
  if (!f) {
    for (int32_t i = 0; i < n; ++i) OutputBuffer[i] = in[i];
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    f->Input = in[i];
    f->ProcessSample();
    OutputBuffer[i] = f->Output;
  }
  f->FlushDenormalState();
}

TSPMultiFilter::TSPMultiFilter() {
  for (auto& p : PendingType_) p.store(0.0);
  for (auto& p : Pending_) p.store(false);
  TypeLabel = Caption = "MultiFilter";
  Description = "Different types of filters selectable by changing the filter type input";
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  StateIcon = true;
  ApplyPortTables(
      *this,
      {{"Audio In", "In", "Audio to be filtered", -255, 255, 0, 8, 1},
       {"Filter Type", "Type", "", 0, 50, 0, 39, 1},
       {"Cutoff", "FC",
        "Filter Cutoff frequency in hertz . The meaning of this changes for different filter types , and is not "
        "accurate for all filter types",
        0, 22000, 4000, 8, 1},
       {"Resonance", "Q",
        "Resonance amount that will be applied to the filter process , not used for some filters . Valid range is 0 "
        "thru 1",
        0, 1, 0, 8, 0.01},
       {"Bandwidth", "B", "Bandwidth applied to filter process . Not used for some filters . Valid range is 0 thru 1 .",
        0, 1, 0.5, 8, 0.01}},
      {{"Multi-Filter1 Output", "Out", "Output of multi-filter1 , audio filtered to input settings", -32, 32, 0, 8,
        0.1}});
  Input(1).Description = "Valid range is " + std::to_string(0) + " thru " + std::to_string(50);
}

TSPMultiFilter::~TSPMultiFilter() {
  // A queued post holds a pointer to this object, so it has to be cancelled before the object
  // goes. The handler names the same method and object as the one posted in SetVoiceType.
  CancelPostsOf(MakePostHandler<TSPMultiFilter, &TSPMultiFilter::ApplyPendingTypes>(this));
}

// A new kernel starts at type 6.0, the value ClearInputValue also returns to. Dropping the flag
// keeps a request made for an earlier kernel from being applied to this one.
void TSPMultiFilter::CreateVoiceKernel(int voice) {
  auto k = std::make_unique<TDesignMultiFilterKernel>();
  k->SetFilterType(6.0);
  Kernels[voice] = std::move(k);
  Pending_[voice].store(false);
}

void TSPMultiFilter::LinkInputBuffers() { RelinkWithDefaults(*this); }

void TSPMultiFilter::SetVoiceType(int voice, double value) {
  TDesignMultiFilterKernel* k = FilterKernel(voice);
  if (!k) return;
  if (!IsRealTimeThread()) {
    k->SetFilterType(value);
    return;
  }
  // The value goes in before the flag is raised; the release in the exchange makes it visible to
  // whichever thread then takes the flag.
  PendingType_[voice].store(value, std::memory_order_relaxed);
  // Posts only if the flag was down. When types 3 and 7 arrive before the GUI thread runs, there
  // is one post and 7 is applied.
  if (!Pending_[voice].exchange(true, std::memory_order_acq_rel))
    PostToGui(MakePostHandler<TSPMultiFilter, &TSPMultiFilter::ApplyPendingTypes>(this), 0, nullptr, 0.0f, 0.0f);
}

void TSPMultiFilter::ApplyPendingTypes(const TPostBackRecord*) {
  // Each flag is lowered before its value is read, so a type stored later raises it again and
  // posts again instead of being lost. One call serves all waiting voices, and a later post may
  // find nothing to do.
  for (int v = 0; v < kMaxDesignVoices; ++v)
    if (Pending_[v].exchange(false, std::memory_order_acq_rel))
      if (TDesignMultiFilterKernel* k = FilterKernel(v)) k->SetFilterType(PendingType_[v].load());
}

void TSPMultiFilter::SetInputValue(TSPStreamData& d) {
  TDesignMultiFilterKernel* k = FilterKernel(d.Voice);
  if (!k) return;
  TDSPCustomFilter* f = k->GetFilter();
  switch (d.Port) {
    case 0:
      if (f) f->ProcessInputValue(d.Value);
      break;
    case 1: SetVoiceType(d.Voice, d.Value); break;
    case 2:
      if (f) {
        f->SetCutoff(d.Value);
        f->SetCutoffAll(d.Value);
      }
      break;
    case 3:
      if (f) f->SetResonance(d.Value);
      break;
    case 4:
      if (f) f->SetBandwidth(d.Value);
      break;
    default: break;
  }
}

void TSPMultiFilter::ClearInputValue(int input) {
  TSPBase::ClearInputValue(input);
  for (int v = 0; v < VoiceCount; ++v) {
    TDesignMultiFilterKernel* k = FilterKernel(v);
    if (!k) continue;
    // Handled before the filter is fetched, so it works when there is none. The flag is lowered
    // first, or a waiting request would replace type 6.0 afterwards. Setting the type here
    // allocates directly, so this path does not belong on the audio thread.
    if (input == 1) {
      Pending_[v].store(false);
      k->SetFilterType(6.0);
      continue;
    }
    TDSPCustomFilter* f = k->GetFilter();
    if (!f) continue;
    switch (input) {
      case 0: f->Input = 0.0; break;
      // The fallback values are set here and not taken from the port table: cutoff goes to 1024,
      // while its row lists 4000.
      case 2: f->SetCutoff(1024.0); f->SetCutoffAll(1024.0); break;
      case 3: f->SetResonance(0.00001); break;
      case 4: f->SetBandwidth(0.5); break;
      default: break;
    }
  }
}

// ---- fixed-type filters ----------------------------------------------------------------

TSPFilter::TSPFilter() {
  TypeLabel = Caption = "Filter";
  Description.clear();
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

// Any count other than 3 gives audio and cutoff alone. withResonance settles how the third port is
// presented and UsesBandwidth where its value goes, so the two have to match.
void TSPFilter::BuildFilterPorts(int count, bool withResonance) {
  const TPortSpec audio{"Audio In", "In", "Audio to be filtered", -255, 255, 0, 8, 1};
  const TPortSpec cutoff{"Cutoff", "FC", "Filter Cutoff frequency in hertz", 1, 22000, 4000, 8, 1};
  const TPortSpec resonance{"Resonance", "Q",
                            "Resonance amount that will be applied to the filter process. Valid range is 0 thru 1", 0,
                            1, 0, 8, 0.01};
  const TPortSpec bandwidth{"Bandwidth", "B", "Bandwidth . 0..1", 0, 1, 0, 8, 0.001};
  const TPortSpec out{"Filter Output", "Out", "Output of filter , audio filtered to input settings", -32, 32, 0, 8, 0.1};
  if (count == 3) ApplyPortTables(*this, {audio, cutoff, withResonance ? resonance : bandwidth}, {out});
  else ApplyPortTables(*this, {audio, cutoff}, {out});
}

const double* TSPFilter::InputDefaultSignal(int) const { return ConstantSignal(0.0); }

void TSPFilter::LinkInputBuffers() { RelinkWithDefaults(*this); }

void TSPFilter::UpdateKernelInputFlags() {
  TCuSignalProcessor::UpdateKernelInputFlags();
  // Live means both resolved and critical. The count is tested first because a filter of kind C
  // has no third port to ask.
  const bool cutoffLive = InputCount() > 1 && Input(1).Resolved && Input(1).Critical;
  const bool secondLive = InputCount() > 2 && Input(2).Resolved && Input(2).Critical;
  using F = TDSPCustomFilter;
  TDSPBlockRoutine block = &TDSPControl::ProcessBlockFrom;
  TDSPBlockRoutine sample = &TDSPControl::ProcessVoiceSample;
  auto pick = [&](void (F::*b)(), void (F::*s)()) {
    // Stores a TDSPCustomFilter method as a TDSPControl method pointer, which is valid only as
    // long as every kernel of this module really is a TDSPCustomFilter.
    block = static_cast<TDSPBlockRoutine>(b);
    sample = static_cast<TDSPBlockRoutine>(s);
  };
  // A bandpass with both inputs live gets the cutoff and bandwidth pair; a resonant lowpass with
  // only cutoff live gets the cutoff pair.
  if (cutoffLive && secondLive)
    UsesBandwidth ? pick(&F::ProcessBlockCutoffBandwidthIn, &F::ProcessSampleBandwidthCutoffIn)
                  : pick(&F::ProcessBlockCutoffResonanceIn, &F::ProcessSampleCutoffResonanceIn);
  else if (cutoffLive)
    pick(&F::ProcessBlockCutoffIn, &F::ProcessSampleCutoffIn);
  else if (secondLive)
    UsesBandwidth ? pick(&F::ProcessBlockBandwidthIn, &F::ProcessSampleBandwidthIn)
                  : pick(&F::ProcessBlockResonanceIn, &F::ProcessSampleResonanceIn);
  for (int v = 0; v < VoiceCount; ++v)
    if (TDSPControl* k = Kernel(v)) {
      k->BlockRoutine = block;
      k->VoiceRoutine = sample;
    }
}

void TSPFilter::SetInputValue(TSPStreamData& d) {
  TDSPCustomFilter* k = FilterKernel(d.Voice);
  if (!k || d.Port < 1 || d.Port >= InputCount() || d.Port >= TDSPControl::kInputCount) return;
  // Reads the first sample of the linked buffer and not d.Value, so the input must be linked by
  // now. Port 0 was turned away above, since audio is no setting.
  const double x = k->Inputs[d.Port][0];
  if (d.Port == 1) k->SetCutoff(x);
  else if (d.Port == 2) UsesBandwidth ? k->SetBandwidth(x) : k->SetResonance(x);
}

void TSPFilter::ClearInputValue(int input) {
  TSPBase::ClearInputValue(input);
  for (int v = 0; v < VoiceCount; ++v) {
    TDSPCustomFilter* k = FilterKernel(v);
    if (!k) continue;
    switch (input) {
      case 0: k->Input = 0.0; break;
      case 1: k->SetCutoff(1024.0); break;
      case 2:
        k->SetResonance(0.00001);
        k->SetBandwidth(0.5);
        break;
      default: break;
    }
  }
}

TSPFixedFilter::TSPFixedFilter(TKind kind, TFilterKernelFactory factory) : Kind(kind), Factory(factory) {
  // Both the flag and the third port follow from kind, which keeps them in step: B gives
  // bandwidth, Q resonance, and C no third port.
  UsesBandwidth = kind == B;
  BuildFilterPorts(kind == C ? 2 : 3, kind == Q);
}

void TSPFixedFilter::CreateVoiceKernel(int voice) {
  Kernels[voice] = Factory();
  // Gives the audio input silence to read until it is linked. The cast only fits the pointer type;
  // nothing may write through it.
  Kernels[voice]->Inputs[0] = const_cast<double*>(InputDefaultSignal(0));
}

namespace {

template <class T>
std::unique_ptr<TDSPCustomFilter> Make() {
  return std::make_unique<T>();
}

std::unique_ptr<TSPBase> Fixed(TSPFixedFilter::TKind kind, TFilterKernelFactory f, const char* label,
                               const char* caption, const char* text, int32_t help = 1090) {
  auto* m = new TSPFixedFilter(kind, f);
  m->TypeLabel = label;
  m->Caption = caption;
  m->Description = text;
  m->HelpNumber = help;
  return std::unique_ptr<TSPBase>(m);
}

using K = TSPFixedFilter;

}  // namespace

// The kind must suit the kernel class, as it decides whether the third input reaches SetResonance
// or SetBandwidth. Cases that pass no help number get 1090.
std::unique_ptr<TSPBase> CreateFixedFilterModule(int32_t typeCode) {
  switch (typeCode) {
    case mcLPFilter1:
      return Fixed(K::Q, &Make<T24DBResonantFilterLP2>, "24DBLPFilter", "24DBLP1", "24 DB Lowpass resonant filter",
                   1203);
    case mcHPFilter1:
      return Fixed(K::Q, &Make<T24DBResonantFilterHP2>, "24DBHPFilter", "24DBHP1", "24 DB Highpass filter", 1202);
    case mcBPFilter1:
      return Fixed(K::B, &Make<T24DBResonantFilterBP2>, "24DB_BPFilter", "24DB_BP1", "24 DB Bandpass filter", 1204);
    case mcButterworthFilter1LP:
      return Fixed(K::Q, &Make<TButterworthFilterLP>, "ButterWorthFilter1LP", "ButterworthLP1",
                   "Butterworth lowpass resonant filter");
    case mcButterworthFilter1HP:
      return Fixed(K::Q, &Make<TButterworthFilterHP>, "ButterworthFilter1HP", "ButterworthHP1",
                   "Butterworth highpass filter");
    case mcButterworthFilter2LP:
      return Fixed(K::C, &Make<TButterworthFilterLP2>, "ButterWorthFilter2LP", "BWLP2", "Butterworth lowpass filter");
    case mcButterworthFilter2HP:
      return Fixed(K::C, &Make<TButterworthFilterHP2>, "ButterWorthFilter2HP", "BWHP2", "Butterworth highpass filter");
    case mcButterworthFilter2BP:
      return Fixed(K::B, &Make<TButterworthFilterBP2>, "ButterWorthFilter2BP", "BWBP2", "Butterworth bandpass filter");
    case mcButterworthFilter2BR:
      return Fixed(K::B, &Make<TButterworthFilterBR2>, "ButterWorthFilter2BR", "BWBR2",
                   "Butterworth band release filter");
    case mcOnePoleFilter1LP:
      return Fixed(K::C, &Make<TDSPOnePoleFilterLP>, "OnePoleFilterLP", "1PoleLP", "One pole lowpass filter");
    case mcOnePoleFilter1HP:
      return Fixed(K::C, &Make<TDSPOnePoleFilterHP>, "OnePoleFilterHP", "1PoleHP", "One pole highpass filter");
    case mcOnePoleFilter1LP4:
      return Fixed(K::C, &Make<TDSPOnePoleFilterLP4>, "OnePoleFilterLP4", "1PoleLP(4Stage)",
                   "Four stage One pole lowpass filter");
    case mcOnePoleFilter1BP:
      return Fixed(K::B, &Make<TDSPOnePoleFilterBP>, "OnePoleFilterBP", "1PoleBP", "One pole bandpass filter");
    case mcOnePoleFilter1BR:
      return Fixed(K::B, &Make<TDSPOnePoleFilterBR>, "OnePoleFilterBR", "1PoleBR", "One pole bandreject filter");
    default: return nullptr;
  }
}
