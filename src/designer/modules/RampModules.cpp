/*
 * Plays a waveform made of straight ramps, each going from A to B over a fraction T of the period.
 * The kernel either walks the ramps at every sample or, while the ramp inputs are non-critical,
 * can play tables that BuildTables draws from them and filters per pitch zone.
 * UpdateKernelInputFlags picks between the two, and SetInputValue has the tables rebuilt when a
 * ramp value arrives, handing the work to the GUI thread if called on the real-time one. A
 * kernel's ramps must be sized before buffers are bound to them.
 */
#include "designer/modules/RampModules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/RealTime.h"
#include "designer/DesignMaster.h"
#include "designer/VersionText.h"
#include "dsp/FourierTransform.h"
#include "dsp/SignalTables.h"
#include "song/xsStreamUtils.h"
#include "ui/TextFormatting.h"

// ---- kernel ------------------------------------------------------------------------------

TDSPRampOsc::TDSPRampOsc() {
  // The shared signals are set up before the inputs point at them, so the kernel has something to
  // read before it is linked.
  InitSignalTables();
  Inputs[0] = const_cast<double*>(HundredSignal);
  for (int i = 1; i < 5; ++i) Inputs[i] = const_cast<double*>(ZeroSignal);
  for (int j = 0; j < 256; ++j) {
    const int k = j - 128;
    const int c = (j - 5) % 12;
    // Entry j stands for note j - 128. The zone is 0 below note 29, then rises by one every 12
    // notes and stays at 8 from note 113: note 69 gives 1 + 40 / 12 = 4.
    const int z = k < 29 ? 0 : (k < 113 ? 1 + (k - 29) / 12 : 8);
    TNoteEntry& e = NoteTable[j];
    e.Zone = z;
    double x;
    if (c <= 5) {
      e.Low = z - 1, e.High = z;
      x = c / 12.0 + 0.5;
    } else {
      e.Low = z, e.High = z + 1;
      x = (c - 6) / 12.0 + 0.5;
    }
    // The weights sum to 1. Where an end zone has no neighbour, the lines below give the existing
    // zone the whole weight.
    e.LowWeight = x;
    e.HighWeight = 1.0 - x;
    if (z == 0 && e.Low == -1) e.Low = 0, e.LowWeight = 1.0, e.HighWeight = 0.0;
    if (z == 8 && e.High == 9) e.High = 8, e.LowWeight = 1.0, e.HighWeight = 0.0;
  }
  RebuildRamps();
}

void TDSPRampOsc::SetTableLength(int32_t n) { TableLength = IsPowerOfTwo(n) ? n : 1024; }

// Puts each ramp on the zero signal, where T = 0 gives it no width and the walk skips it. Earlier
// bindings are lost, so buffers must be bound again afterwards.
void TDSPRampOsc::RebuildRamps() {
  InitSignalTables();
  Ramps.assign(static_cast<size_t>(RampCount <= 0 ? 1 : RampCount), TRamp{ZeroSignal, ZeroSignal, ZeroSignal});
}

// Draws one period, transforms it, and writes a copy with fewer harmonics for each zone. Reading
// only sample 0 of each ramp input is enough, because tables are used only while those inputs are
// non-critical.
void TDSPRampOsc::BuildTables() {
  const double rate = Context->SampleRate * Oversample;
  if (rate == 0.0) {
    BuiltLength = 0;
    return;
  }
  // Pairs BeginUpdate with EndUpdate on every way out, including the early returns below and an
  // exception from an allocation.
  struct THold {
    TSPMaster* M;
    explicit THold(TSPMaster* m) : M(m) {
      if (M) M->BeginUpdate();
    }
    ~THold() {
      if (M) M->EndUpdate();
    }
  } hold(Master);
  BuiltLength = 0;
  if (!Bandlimited) return;
  const int32_t n = TableLength;
  if (!IsPowerOfTwo(n)) return;
  for (auto& t : Tables) t.assign(static_cast<size_t>(2 * n), 0.0);
  double f = 2.56;
  // The factor halves per zone and sets how many bins survive: n = 2048 keeps 525 in zone 0, 263
  // in zone 1 and 33 in zone 4. A table of 256 is cut to 256 bins in zone 0.
  for (int z = 0; z < kZones; ++z, f /= 2.0) ZoneFactor[z] = (204.8 / n) * f;
  BuiltLength = n;
  // Keeps the last value when the fractions add up to less than 1. A single ramp with A = 0, B =
  // 1, T = 0.5 gives 0.5 at t = 0.25, and from t = 0.5 on repeats the value just before it.
  double last = 0.0;
  for (int32_t d = 0; d < n; ++d) {
    const double t = static_cast<double>(d) / n;
    double s = 0.0;
    for (const TRamp& r : Ramps) {
      const double end = s + r.T[0];
      if (t < end) {
        const double w = end - s > 0.0 ? (t - s) / (end - s) : 0.0;
        last = r.A[0] + (r.B[0] - r.A[0]) * w;
        break;
      }
      s = end;
    }
    Tables[0][static_cast<size_t>(d)] = last;
  }
  std::vector<double> zeros(static_cast<size_t>(n), 0.0), re(zeros), im(zeros), wr(zeros), wi(zeros), out(zeros),
      outIm(zeros);
  // The spectrum is taken before the loop, because zone 0 writes its result over the drawing in
  // Tables[0].
  ForwardFFT(n, Tables[0].data(), zeros.data(), re.data(), im.data());
  for (int z = 0; z < kZones; ++z) {
    // Short tables keep at most their own length of bins.
    const int32_t m = std::min<int32_t>(static_cast<int32_t>(n * ZoneFactor[z]) + 1, n);
    std::fill(wr.begin(), wr.end(), 0.0);
    std::fill(wi.begin(), wi.end(), 0.0);
    std::copy(re.begin(), re.begin() + m, wr.begin());
    std::copy(im.begin(), im.begin() + m, wi.begin());
    InverseFFT(n, wr.data(), wi.data(), out.data(), outIm.data());
    std::copy(out.begin(), out.end(), Tables[z].begin());
  }
}

// Returns this sample's position in the period and moves Phase on. Direct play steps before
// reading, the table players after. The modulation input shifts only the returned position, not
// the stored phase.
double TDSPRampOsc::StepPhase(int32_t i, bool direct) {
  Increment = Inputs[0][i] * Context->InvRate;
  double p;
  if (direct) {
    Phase += Increment;
    if (Phase >= 1.0) Phase -= 1.0;
    p = Phase + Inputs[1][i];
  } else {
    p = Phase + Inputs[1][i];
    Phase += Increment;
    if (Phase >= 1.0) Phase -= 1.0;
  }
  if (!std::isfinite(Phase)) Phase = 0.0;
  // Takes the fractional part for either sign: 1.25 gives 0.25 and -0.25 gives 0.75.
  double pos = p - std::nearbyint(p - 0.5);
  if (!std::isfinite(pos)) pos = 0.0;
  const double sync = Inputs[2][i], threshold = Inputs[3][i];
  // Comparing with PrevSync restarts the phase once per rise through the threshold, with effect
  // from the next sample, as pos is already taken. With a threshold of 0, a step from exactly 0 to
  // 0.5 restarts the table players but not direct play, whose test is strict.
  if (threshold < sync && (direct ? PrevSync < threshold : PrevSync <= threshold)) {
    const double start = Inputs[4][i];
    Phase = std::isfinite(start) ? start : 0.0;
  }
  PrevSync = sync;
  return pos;
}

// When pos lies beyond the sum of the fractions no ramp matches, and Level from the previous
// sample goes out again.
void TDSPRampOsc::ProcessVoiceSample() {
  const int32_t i = CurrentVoiceIndex;
  if (!OutputBuffer || i >= Context->PaddedBlock) return;
  const double pos = StepPhase(i, true);
  double s = 0.0;
  for (const TRamp& r : Ramps) {
    const double end = s + r.T[i];
    if (pos < end) {
      const double f = end - s > 0.0 ? (pos - s) / (end - s) : 0.0;
      Level = r.A[i] + (r.B[i] - r.A[i]) * f;
      break;
    }
    s = end;
  }
  OutputBuffer[i] = Level;
}

const TDSPRampOsc::TNoteEntry& TDSPRampOsc::NoteFor(double hz) const {
  if (!(hz > 0.0) || !std::isfinite(hz)) return NoteTable[0];
  // 440 Hz gives 12 * 6 - 3 = 69 and so entry 197.
  const double note = 12.0 * std::log2(hz / 6.875) - 3.0;
  const double j = std::clamp(std::nearbyint(note) + 128.0, 0.0, 256.0);
  return NoteTable[static_cast<int>(j)];
}

double TDSPRampOsc::ReadTable(int z, double pos) const {
  const std::vector<double>& t = Tables[z];
  const double w = BuiltLength * pos;
  int32_t a = static_cast<int32_t>(std::floor(w));
  if (a < 0 || a >= BuiltLength) a = 0;
  const int32_t b = a + 1 < BuiltLength ? a + 1 : 0;
  const double g = w - a;
  return (1.0 - g) * t[static_cast<size_t>(a)] + g * t[static_cast<size_t>(b)];
}

// While BuiltLength is 0 the buffer is left alone and the phase stands still. At 440 Hz the mix is
// half zone 3 and half zone 4.
void TDSPRampOsc::PlayBlended() {
  const int32_t i = CurrentVoiceIndex;
  if (!OutputBuffer || i >= Context->PaddedBlock || BuiltLength == 0) return;
  const double pos = StepPhase(i, false);
  const TNoteEntry& e = NoteFor(Inputs[0][i]);
  Level = e.LowWeight * ReadTable(e.Low, pos) + e.HighWeight * ReadTable(e.High, pos);
  OutputBuffer[i] = Level;
}

void TDSPRampOsc::PlayZone() {
  const int32_t i = CurrentVoiceIndex;
  if (!OutputBuffer || i >= Context->PaddedBlock || BuiltLength == 0) return;
  const double pos = StepPhase(i, false);
  Level = ReadTable(NoteFor(Inputs[0][i]).Zone, pos);
  OutputBuffer[i] = Level;
}

// The sample routines find their place through CurrentVoiceIndex, so it counts the loop and is
// then restored.
void TDSPRampOsc::ProcessBlockFrom() {
  const uint16_t saved = CurrentVoiceIndex;
  for (int32_t i = 0; i < Context->BlockSize; ++i) {
    CurrentVoiceIndex = static_cast<uint16_t>(i);
    RunVoice();
  }
  CurrentVoiceIndex = saved;
}

// ---- module ------------------------------------------------------------------------------

TSPRampOsc::TSPRampOsc() {
  for (auto& p : PendingBuild_) p.store(false);
  TypeLabel = Caption = "Ramp";
  Description =
      "Multiple-ramp oscillator with fm and sync . If ramp section inputs are non-critical , then the oscillator can "
      "be set to make bandlimited waveforms .";
  HelpNumber = 1313;
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  ApplyPortTables(
      *this,
      {{"", "F", "Frequency (hz)", 0.001, 8192, 0, 8, 0.01},
       {"", "FM", "Linear frequency modulation input signal", -12, 12, 0, 8, 0.01},
       {"", "Sync", "Sync signal", -10, 10, 0, 8, 0.01},
       {"", "SyncT", "Sync Threshold", -1, 1, 0, 8, 0.01},
       {"", "Phase", "Start phase of oscillator . Anything (only fraction is used) . Negative makes no difference", -1,
        1, 0, 8, 0.01}},
      {{"", "O", "", -32, 32, 0, 8, 0.1}});
  RebuildPorts();
}

// A posted build refers to this module, so it must be cancelled before the object goes away.
TSPRampOsc::~TSPRampOsc() {
  CancelPostsOf(MakePostHandler<TSPRampOsc, &TSPRampOsc::BuildPendingTables>(this));
}

// Adds and removes at the tail, so the remaining ramps keep their ports. Two ramps make 11 inputs,
// and input 9 is B1.
void TSPRampOsc::RebuildPorts() {
  if (RampCount < 1) RampCount = 1;
  const int want = 5 + 3 * std::min(RampCount, kMaxRampCount);
  while (InputCount() > want) RemoveInput(InputCount() - 1);
  while (InputCount() < want) {
    auto p = NewPort(true);
    const int field = (InputCount() - 5) % 3;
    p->Min = field == 2 ? 2 : 0;
    p->Max = field == 2 ? 8192 : 1;
    p->Default = field == 1 ? 1 : 0;
    p->Step = field == 2 ? 2 : 0.001;
    p->Kind = 8;
    p->Value = 0.0;
    AppendInput(std::move(p));
  }
  for (int i = 5; i < InputCount(); ++i) {
    static const char* kLetters[3] = {"A", "B", "T"};
    Input(i).Label = kLetters[(i - 5) % 3] + std::to_string((i - 5) / 3);
    Input(i).Name.clear();
    Input(i).Description.clear();
  }
}

void TSPRampOsc::ClampSettings() {
  RampCount = std::clamp(RampCount, 1, kMaxRampCount);
  const int32_t low = TableLength & 0xFFFF;
  // Only the low 16 bits must be a power of two: 3000 becomes 2048, while 8192 and 66560 (65536 +
  // 1024) pass and are then cut to 4096.
  if (!(low >= 2 && low <= 16384 && (low & (low - 1)) == 0)) TableLength = 2048;
  if (TableLength > 8000) TableLength = 4096;
  // The negated test also catches NaN. The text changes with the number because SaveToStream
  // stores only the text.
  if (!(Oversample >= 0.1f)) Oversample = 0.1f, OversampleText = "0.1";
  else if (Oversample > 1000.0f) Oversample = 1000.0f, OversampleText = "1000";
}

void TSPRampOsc::SetOversampleText(const std::string& text) {
  OversampleText = text.substr(0, 36);
  Oversample = SafeStrToFloat(OversampleText);
}

void TSPRampOsc::CreateVoiceKernel(int voice) {
  auto k = std::make_unique<TDSPRampOsc>();
  k->Master = Master;
  Kernels[voice] = std::move(k);
  PendingBuild_[voice].store(false);
}

// The ramp count must be set before RebuildRamps sizes the list, or SetInputBuffer would drop
// buffers for added ramps.
void TSPRampOsc::ConfigureVoiceKernel(int voice) {
  TDSPRampOsc* k = RampKernel(voice);
  if (!k) return;
  // Only the capped values reach a kernel, whatever a file said.
  k->SetRampCount(std::clamp(RampCount, 1, kMaxRampCount));
  const int32_t low = TableLength & 0xFFFF;
  k->SetTableLength(low >= 2 && low <= 16384 && (low & (low - 1)) == 0 ? std::min(TableLength, 4096) : 2048);
  k->SetOversample(std::isfinite(Oversample) ? std::clamp(Oversample, 0.1f, 1000.0f) : 2.0);
  k->RebuildRamps();
}

// Input 10 is ramp (10 - 5) / 3 = 1, field 2, so its buffer becomes T.
void TSPRampOsc::SetInputBuffer(double* buffer, int input, int voice) {
  TDSPRampOsc* k = RampKernel(voice);
  if (!k || !buffer || input < 0) return;
  if (input < 5) {
    k->Inputs[input] = buffer;
    return;
  }
  const size_t r = static_cast<size_t>((input - 5) / 3);
  if (r >= k->Ramps.size()) return;
  const int field = (input - 5) % 3;
  (field == 0 ? k->Ramps[r].A : field == 1 ? k->Ramps[r].B : k->Ramps[r].T) = buffer;
}

void TSPRampOsc::LinkInputBuffers() {
  InitSignalTables();
  for (int v = 0; v < VoiceCount; ++v)
    if (TDSPRampOsc* k = RampKernel(v)) {
      // Defaults go in first, so an input that lost its wire does not keep the old buffer.
      k->Inputs[0] = const_cast<double*>(HundredSignal);
      for (int i = 1; i < 5; ++i) k->Inputs[i] = const_cast<double*>(ZeroSignal);
      k->RebuildRamps();  // GUI thread: every ramp back at zeros before the wired ones are bound
      for (int i = 0; i < InputCount(); ++i) {
        LinkInputToSource(i, v);
      }
    }
}

// Tables hold a fixed shape, so one resolved critical ramp input is enough to force per-sample
// play.
void TSPRampOsc::UpdateKernelInputFlags() {
  TSPAlwaysCritical::UpdateKernelInputFlags();
  bool constant = true;
  for (int i = 5; i < InputCount(); ++i)
    if (Input(i).Resolved && Input(i).Critical) constant = false;
  const bool tables = Active && constant && Bandlimited;
  for (int v = 0; v < VoiceCount; ++v)
    if (TDSPRampOsc* k = RampKernel(v)) {
      k->SetBandlimited(tables);
      k->VoiceRoutine = !tables ? &TDSPControl::ProcessVoiceSample
                        : Blend ? static_cast<TDSPBlockRoutine>(&TDSPRampOsc::PlayBlended)
                                : static_cast<TDSPBlockRoutine>(&TDSPRampOsc::PlayZone);
    }
}

// Ports 0 to 4 do not shape the waveform. On the real-time thread the voice's flag lets only the
// first change post a build; later ones are covered until it runs.
void TSPRampOsc::SetInputValue(TSPStreamData& d) {
  if (!Active || d.Port < 5) return;
  TDSPRampOsc* k = RampKernel(d.Voice);
  if (!k || !k->Bandlimited) return;
  if (!IsRealTimeThread()) {
    k->BuildTables();
    return;
  }
  // Building allocates and transforms: the GUI thread does it.
  if (!PendingBuild_[d.Voice].exchange(true, std::memory_order_acq_rel))
    PostToGui(MakePostHandler<TSPRampOsc, &TSPRampOsc::BuildPendingTables>(this), 0, nullptr, 0.0f, 0.0f);
}

// Clearing the flag before building lets a change that arrives meanwhile post again.
void TSPRampOsc::BuildPendingTables(const TPostBackRecord*) {
  for (int v = 0; v < kMaxDesignVoices; ++v)
    if (PendingBuild_[v].exchange(false, std::memory_order_acq_rel))
      if (TDSPRampOsc* k = RampKernel(v)) k->BuildTables();
}

// EndUpdate runs on the throwing path too, so the update count stays balanced.
void TSPRampOsc::ForwardRefresh() {
  TSPMaster* m = Master;
  if (m) m->BeginUpdate();
  try {
    TSPAlwaysCritical::ForwardRefresh();
    ClampSettings();
    RebuildPorts();
    SetVoiceCount(VoiceCount);
    if (m) {
      m->Recompile();
      m->Modified = true;
    }
  } catch (...) {
    if (m) m->EndUpdate();
    throw;
  }
  if (m) m->EndUpdate();
}

void TSPRampOsc::LoadFromStream(TStream& s, const std::string& designVersion) {
  if (VersionBefore(designVersion, "1.63")) {
    // No settings stored: the ports still follow the settings it keeps, as on
    // every other read, or the next save and open would rebuild them.
    ClampSettings();
    RebuildPorts();
    return;
  }
  RampCount = ReadInt32(s);
  Bandlimited = ReadByte(s) != 0;
  Blend = ReadByte(s) != 0;
  TableLength = ReadInt32(s);
  if (VersionBefore(designVersion, "1.72")) {
    float f = 0.0f;
    s.ReadBuffer(&f, 4);
    Oversample = f;
    char buf[48];
    // Seven significant digits hide the float's rounding: 0.1f prints as 0.1.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
    OversampleText = buf;
  } else {
    std::string text;
    ReadByteStrFromStream(s, text);
    SetOversampleText(text);
  }
  // A file gets what the properties refresh would allow, so a paste compiled
  // without that refresh stays inside the caps.
  ClampSettings();
  RebuildPorts();
}

// LoadFromStream reads in this same order, so a change here needs a matching version test there.
void TSPRampOsc::SaveToStream(TStream& s) const {
  WriteInt32(s, RampCount);
  WriteByte(s, Bandlimited ? 1 : 0);
  WriteByte(s, Blend ? 1 : 0);
  WriteInt32(s, TableLength);
  WriteByteStrToStream(s, OversampleText);
}
