// The oscillator object: links, pitch, note start, change requests.
#include "synthesis/DSPMultiSynthOsc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/NumberHelpers.h"
#include "dsp/DSPPitchBend.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "base/RealTime.h"
#include "engine/AudioLock.h"

namespace {
// Stand-by settings that every new oscillator points to, so Settings can be read without a null
// test. The object is shared and writable, and UpdateModeFlags stores StereoMode in it like in any
// other settings record.
TPAMOscSettings& ZeroSettings() {
  static TPAMOscSettings zero = [] {
    TPAMOscSettings s;
    s.KeyMin = s.KeyMax = s.VelMin = s.VelMax = 0;
    s.Order.fill(0);
    s.OscCount = 0;
    s.LevelFactor = 0;
    s.PeakCount = 0;
    return s;
  }();
  return zero;
}
TPAMNoteRecord& ZeroNote() {
  static TPAMNoteRecord zero;
  return zero;
}
// The atomic step gives each caller its own seed, from any thread. Because the step is odd, the
// 64-bit counter passes through every value before one repeats.
uint64_t NextSeed() {
  static std::atomic<uint64_t> counter{0x51ED270B27A5E3C1ULL};
  return counter.fetch_add(0x9E3779B97F4A7C15ULL);
}
}  // namespace

TDSPPAMOsc::TDSPPAMOsc() : Settings(&ZeroSettings()), NoteRecord(&ZeroNote()), Random(NextSeed()) {
  // The voice's context is shared, never copied: its rate and slice length travel together.
  ShareRateContext();
  Wave = std::make_unique<double[]>(kWaveCapacity + 2);
  for (auto& p : PeakOsc) {
    p = std::make_unique<TDSPOscillator>();
    // The peak oscillators follow the control rate when there is one, otherwise the oscillator's
    // own rate; SetRateContext makes the same choice.
    p->SetRateContext(ControlRateContext ? ControlRateContext : Context);
  }
  for (auto& p : Players) InitMultiPointEnvPlayer(p);
  // With all of these raised, the first note resets the phases, generates its wave, computes the
  // filter cutoffs and starts the sampler whatever its keep flags say.
  RestartPending = Regenerate = ControllerRefresh = SamplerRetrigger = true;
  // Points into the buffer that Wave owns, so it must not be freed and is stale once Wave is
  // replaced.
  ReaderWave = Wave.get();
  MainReader = kPAMReaders[0];
}

// A queued setup post carries this object's address, so it has to be withdrawn before the object
// goes.
TDSPPAMOsc::~TDSPPAMOsc() { CancelPostsOf(MakePostHandler<TDSPPAMOsc, &TDSPPAMOsc::OnSetupPost>(this)); }

void TDSPPAMOsc::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  // Smoothing and vocoder states were built up at the old rate, so they start again from 0.
  SmoothState[0] = SmoothState[1] = SmoothState[2] = 0;
  std::fill(std::begin(VocA), std::end(VocA), 0.0);
  std::fill(std::begin(VocB), std::end(VocB), 0.0);
  std::fill(std::begin(VocEnv), std::end(VocEnv), 0.0);
  SetupSources();
  {
    // The processors are switched to the new context together under the audio lock. All except the
    // peak oscillators may be absent and are tested; the constructor always makes those.
    TAudioLockGuard lock;
    for (auto* f : {Filters[0].get(), Filters[1].get(), Filters[2].get(), Filters[3].get(), SourceFlt.get(),
                    WGFlt[0].get(), WGFlt[1].get(), PipeFlt[0].get(), PipeFlt[1].get(), PipeFlt[2].get()})
      if (f) f->SetRateContext(Context);
    if (XFree) XFree->SetRateContext(Context);
    if (AudioInShifter) AudioInShifter->SetRateContext(Context);
    if (PitchShifter) PitchShifter->SetRateContext(Context);
    if (Sampler) Sampler->SetRateContext(Context);
    TDSPRateContext* control = ControlRateContext ? ControlRateContext : Context;
    if (Capture) Capture->SetRateContext(control);
    for (auto& p : PeakOsc) p->SetRateContext(control);
    // The phase increments come from the true rate (Rate()), not ms x 1000.
    if (Frequency > 0) PhaseIncrement = std::min(Frequency / Rate(), 0.999);
    RestartPending = Regenerate = FullRegenerate = true;
  }
}

// ---- pitch ----------------------------------------------------------------

void TDSPPAMOsc::SetNote(double note) {
  // Note keeps the value as given, while only the frequency is limited to the range -128..256. The
  // increment below is computed even for an unchanged note, so a changed rate is picked up.
  if (note != Note) {
    Note = note;
    Frequency = NoteToFreq(std::clamp(note, -128.0, 256.0));
  }
  PhaseIncrement = std::min(Frequency / Rate(), 0.999);
}

void TDSPPAMOsc::SetFrequency(double hz) {
  // The lower limit keeps the logarithm below defined, and NaN is turned into that limit. The
  // increment is capped under one cycle per sample: 600000 Hz at a rate of 48000 would be 12.5 and
  // becomes 0.999.
  const double v = std::isnan(hz) ? 1e-9 : std::clamp(hz, 1e-9, 600000.0);
  if (v != Frequency) {
    Frequency = v;
    PhaseIncrement = std::min(Frequency / Rate(), 0.999);
    // Inverts the note to frequency conversion: 440 / 6.875 is 64, six octaves or 72 semitones,
    // and less 3 that is note 69.
    Note = std::log(Frequency / 6.875) / std::log(std::pow(2.0, 1.0 / 12.0)) - 3.0;
  }
}

// ---- per note ---------------------------------------------------------------

void TDSPPAMOsc::UpdateModeFlags() {
  TPAMOscSettings& s = *Settings;
  const bool wg = s.WGEnabled != 0;
  const bool upd = s.PAMUpdateFreq > 0;
  // Decides whether the wave is generated anew while a note sounds. This needs a positive update
  // frequency and no waveguide, and then depends on the source: the static and shape sources need
  // a harmonics mode of at least 2, and the peak source needs two or more peaks.
  switch (s.Source) {
    case kPAMXStatic:
    case kPAMShape: RegenActive = upd && s.HarmonicsMode >= 2 && !wg; break;
    case kPAMPeaks: RegenActive = upd && s.PeakCount >= 2 && !wg && s.HarmonicsMode != 1; break;
    case kPAMDynamic:
    case kPAMImage:
    case kPAMSamplerZIV: RegenActive = upd && !wg && s.HarmonicsMode != 1; break;
    default: RegenActive = false; break;
  }
  PeriodicRegen = RegenActive && s.PAMUpdMode == 0;
  // Channel 3 selects stereo, 1 for the sampler bank and 2 for audio input, but a waveguide forces
  // mono. The result goes into the settings, where ApplyPendingChanges reads it for the sampler.
  int32_t stereo = 0;
  if (s.Source == kPAMSamplerBank && s.SamplerChannel == 3) stereo = 1;
  if (s.Source == kPAMAudioIn && s.AudioInChannel == 3) stereo = 2;
  if (wg) stereo = 0;
  s.StereoMode = stereo;
}

void TDSPPAMOsc::ApplyPendingChanges() {
  // Has to come first, since the sampler set-up at the end reads the StereoMode it writes.
  UpdateModeFlags();
  if (SourceSetup) {
    if (SourcesMatchSettings()) {
      SourceSetup = false;
    } else if (IsRealTimeThread()) {
      // Objects are never made or freed here: the GUI thread builds them.
      if (!SetupPosted.exchange(true)) {
        const uint64_t dropped = DroppedPostCount();
        PostToGui(MakePostHandler<TDSPPAMOsc, &TDSPPAMOsc::OnSetupPost>(this), 0, nullptr, 0, 0);
        // A full queue dropped it: ask again at the next slice.
        if (DroppedPostCount() != dropped) SetupPosted.store(false);
      }
    } else {
      SourceSetup = false;
      SetupSources();
    }
  }
  SelectWaveBuffer();
  if (ChainRebuild) {
    ChainRebuild = false;
    BuildChain();
  }
  // Without a sampler the reload request stays raised and is served once one exists.
  if (Sampler && PatchReload) {
    TPAMOscSettings& s = *Settings;
    RestartPending = true;
    PatchReload = false;
    Sampler->ResetNoteState();
    Sampler->SetIgnoreEnvelopes(s.Source == kPAMSamplerZIV || (s.WGEnabled && s.Source == kPAMSamplerBank) ||
                                !s.UsePatchEnv);
    Sampler->SetMonoOutput(s.StereoMode != 1);
    // Banks above 127 are passed as bank 0 with the flag set and identified by BankId: bank 130
    // gives 0, the patch, true and the id.
    Sampler->SetPendingProgram(s.Bank < 128 ? s.Bank : 0, s.Patch, s.Bank > 127, s.BankId);
    Sampler->StartNote();
  }
}

void TDSPPAMOsc::OnSetupPost(const TPostBackRecord*) {
  // Cleared before the work, so a change that arrives while the sources are being built can post
  // again.
  SetupPosted.store(false);
  {
    TAudioLockGuard lock;
    if (!SourceSetup) return;
    SourceSetup = false;
  }
  SetupSources();
}

void TDSPPAMOsc::StartNote(TDSPPAMOsc* source, const TPAMNoteStart& start) {
  // Without a source the oscillator hands over from itself. Only envelope modes 1 and 2 read the
  // source's players; the others start, trigger or restart this oscillator's own.
  TDSPPAMOsc* from = source ? source : this;
  const uint8_t mode = start.EnvelopeMode;
  const TMultiPointEnvNote& env = start.Env;
  for (size_t i = 0; i < Players.size(); ++i) {
    TMultiPointEnvPlayer* p = &Players[i];
    TMultiPointEnvPlayer* q = &from->Players[i];
    switch (mode) {
      case 0: MultiPointEnvVoiceStart(p, env); break;
      case 1: MultiPointEnvVoiceHandOverReleased(q, p, env); break;
      case 2: MultiPointEnvVoiceHandOver(q, p, env); break;
      case 6: MultiPointEnvVoiceTrigger(p, env); break;
      default: MultiPointEnvVoiceRestart(p, env); break;
    }
  }
  if (start.PreviousState == 2) SmoothState[0] = SmoothState[1] = SmoothState[2] = 0;

  const TPAMOscSettings& s = *Settings;
  const bool phaseKeep = start.PhaseKeep, wgKeep = start.WaveguideKeep, pipeKeep = start.PipeKeep;
  const bool samplerKeep = start.SamplerKeep;
  const bool pending = RestartPending;
  bool restart = RestartPending, reload = false;
  const bool samplerSource = s.Source == kPAMSamplerBank || s.Source == kPAMSamplerZIV;
  // Chooses between starting afresh and running on from the previous note. Mode 1 always restarts,
  // mode 2 unless PreviousState is 0, mode 3 only if it is 2, and mode 4 only if a restart was
  // already pending. Other modes go by the keep flags.
  switch (s.NNMode) {
    case 1: restart = reload = true; break;
    case 2:
      if (start.PreviousState != 0) restart = reload = true;
      break;
    case 3:
      if (start.PreviousState == 2) restart = reload = true;
      break;
    case 4: break;
    default:
      if (!restart && !phaseKeep) restart = true;
      if (!restart && s.WGEnabled && !wgKeep) restart = reload = true;
      if (!restart && s.PipeEnabled && !pipeKeep) restart = reload = true;
      // Tests reload rather than restart, so when the phase alone caused the restart, SamplerKeep
      // still decides whether the sampler starts again.
      if (!reload && samplerSource && !samplerKeep) restart = reload = true;
      break;
  }
  if (reload && samplerSource && Sampler) {
    Sampler->ResetContinuation();
    // InitNoteValues acts on both flags: it starts the sampler with the new key and velocity and
    // recomputes the cutoffs.
    ControllerRefresh = SamplerRetrigger = true;
  }
  if (restart) {
    ControllerRefresh = true;
    TimeSinceStart = 0;
    // The image wave is read again (at "ImgPos") by the next regeneration.
    if (s.Source == kPAMImage && s.ImgIndex >= 0 && s.ImgIndex < s.ImgCount) Regenerate = ImageFromStart = true;
    if (XFree) {
      XFree->ResetPhase();
      XFree->SetStartPhase(s.Phase);
    }
    // With ResetNewNote off the wave runs on from where it was, except when a restart was pending,
    // which forces the reset.
    if (s.ResetNewNote || pending) ResetWavePhase();
    // Clears what the earlier note left in the filter, the previous output and the convolution
    // rings, so that its tail does not leak into the new note.
    if (FFTFilter) FFTFilter->Clear();
    if (PrevOutput) std::fill_n(PrevOutput.get(), Context->PaddedBlock, 0.0);
    for (auto& r : ConvRing)
      if (r) std::fill_n(r.get(), ConvSize, 0.0);
    PrevSync = 0;
    FirstSlice = FormantFirst = PipeFirst = StringFirst = true;
    StringEnvPrev = 0;
    for (int k = 0; k < 3; ++k) PAMPhase[k] = s.PAMModPhase[k];
  }
}

void TDSPPAMOsc::ResetWavePhase() {
  UpdateModeFlags();
  MainPos = DetunePos[0] = DetunePos[1] = 0;
  // The start phase is scaled to the noise table: 0.5 begins halfway. A phase of 1 would land just
  // past the end, so it wraps to 0.
  NoiseIndex = std::clamp(Settings->Phase, 0.0, 1.0) * kNoiseLength;
  if (NoiseIndex >= kNoiseLength) NoiseIndex = 0;
  for (auto& p : PeakOsc) p->ResetPhase();
  RestartPending = false;
  if (RegenActive) SliceCounter = 0;
}

void TDSPPAMOsc::InitNoteValues() {
  const TPAMOscSettings& s = *Settings;
  if (Sampler) {
    Sampler->ResetNoteState();
    // The program waiting in the sampler has to be in place before velocity and key are set and
    // the note starts.
    Sampler->ApplyPendingProgram();
    if (SamplerRetrigger) {
      Sampler->SetVelocity(NoteRecord->Velocity);
      Sampler->SetKey(NoteRecord->Key);
      Sampler->StartNote();
    }
  }
  SamplerRetrigger = false;
  const int32_t key = NoteRecord->Key, vel = NoteRecord->Velocity;
  // The limits are inclusive: with a key range of 36..60, key 60 is still inside. Key and velocity
  // must both fit.
  ZoneFlag = s.KeyMin <= key && key <= s.KeyMax && s.VelMin <= vel && vel <= s.VelMax;
  if (ControllerRefresh)
    for (int n = 1; n <= 4; ++n) UpdateFilterCutoff(n);
  ControllerRefresh = false;
}

void TDSPPAMOsc::SetEnvelopeShared(void* value) {
  // Null selects the shared default tempo record. The players keep the pointer, so the record
  // given must outlive their use of it.
  const TMultiPointEnvTempo* tempo = value ? static_cast<const TMultiPointEnvTempo*>(value) : &DefaultMultiPointEnvTempo();
  for (auto& p : Players) p.Tempo = tempo;
}

void TDSPPAMOsc::SetTempo(float tempo) {
  if (tempo != Tempo) Tempo = tempo;
}

void TDSPPAMOsc::NoteOff() {
  if (Sampler) Sampler->Release();
  for (size_t i = 0; i < Players.size(); ++i)
    if (Players[i].Active && Players[i].Envelope) MultiPointEnvNoteOff(&Players[i]);
}

void TDSPPAMOsc::ControllerChanged(int32_t controller) {
  if (controller == 71 || controller == 74)
    for (int n = 1; n <= 4; ++n) UpdateFilterCutoff(n);
}

void TDSPPAMOsc::KeyPressure(double) {
  for (int n = 1; n <= 4; ++n) UpdateFilterCutoff(n);
}

void TDSPPAMOsc::UpdateFilterCutoff(int n) {
  const TPAMFilterSettings& f = Settings->Filters[n - 1];
  // A filter that is off keeps its old working cutoff; ParamChanged recomputes it when the switch
  // changes. Filters are counted from 1 here, while the arrays start at 0.
  if (!f.On) return;
  WorkingCutoff[n - 1] = f.Cutoff * (ParamBlock ? ParamBlock[387] : 1.0);
}

// ---- requests ---------------------------------------------------------------

void TDSPPAMOsc::ClearOutput() {
  if (OutputBuffer) std::fill_n(OutputBuffer, Context->PaddedBlock, 0.0);
}

void TDSPPAMOsc::InvalidateFFT(bool flag) {
  if (FFTFilter) FFTFilter->Invalidate(flag);
}

void TDSPPAMOsc::ParamChanged(int32_t local) {
  // The parameters of successive filters lie 9 apart. Only offsets 0 and 2 of each group affect
  // the cutoff, so for the second filter these are kLocFlt1On + 9 and + 11.
  for (int n = 0; n < 4; ++n)
    if (local == kLocFlt1On + 9 * n || local == kLocFlt1On + 9 * n + 2) UpdateFilterCutoff(n + 1);
}

void TDSPPAMOsc::InitSmoother(TPAMClipRecord& r, double threshold, double center, double smooth) {
  r.Center = center;
  // The floor keeps the limits from collapsing to 0 through the threshold alone.
  r.Threshold = std::max(threshold, 0.00001);
  r.Smooth = smooth;
  const double x = r.Threshold, a = center, b = smooth;
  // Lower and upper limits mirror each other. Threshold 1, center 0 and smooth 0.5 give limits of
  // 1 and -1 and an upper knee from 0.5 to 1.5. UpLinear is then -3 and UpRecip -0.5, so (x² +
  // UpLinear × x + UpKneeStartSq) × UpRecip yields 0.5 at 0.5 and 1 at 1.5, joining the straight
  // line to the limit.
  r.C1 = (1 - a) * x;
  r.C2 = -(1 - a) * x;
  r.Bu = r.Bl = b;
  r.TwoMinusBl = 2 - r.Bl;
  r.LowKneeStart = r.Bl * r.C2;
  r.LowKneeStartSq = r.LowKneeStart * r.LowKneeStart;
  r.LowLinear = -2 * r.C2 * r.TwoMinusBl;
  const double dl = 4 * r.C2 * (r.Bl - 1);
  // The divisor is 0 when smooth is 1, where the knee has no width, or when center is 1, where
  // both limits are 0. The reciprocal is then set to 0 instead of infinity.
  r.LowRecip = dl != 0 ? 1 / dl : 0;
  r.LowKneeEnd = r.C2 * r.TwoMinusBl;
  r.TwoMinusBu = 2 - r.Bu;
  r.UpKneeStart = r.Bu * r.C1;
  r.UpKneeStartSq = r.UpKneeStart * r.UpKneeStart;
  r.UpLinear = -2 * r.C1 * r.TwoMinusBu;
  const double du = 4 * r.C1 * (r.Bu - 1);
  r.UpRecip = du != 0 ? 1 / du : 0;
  r.UpKneeEnd = r.C1 * r.TwoMinusBu;
}

void TDSPPAMOsc::FillBasicWave(int32_t kind, int32_t count, double* table) {
  // Writes one period without repeating its end point, so the table can be read in a loop. Four
  // points of kind 4 give -1, 0, 1, 0 and of kind 3 give -1, -0.5, 0, 0.5. Unlisted kinds give a
  // sine, and a count of 0 or less leaves the table untouched.
  for (int32_t i = 0; i < count; ++i) {
    const double x = count <= 0 ? 0.0 : static_cast<double>(i) / count;
    double v;
    switch (kind) {
      case 2: v = x < 0.5 ? 1.0 : -1.0; break;
      case 3: v = 2 * x - 1; break;
      case 4: v = x < 0.5 ? 4 * x - 1 : 3 - 4 * x; break;
      case 5: v = 0; break;
      default: v = std::sin(2 * std::numbers::pi * x); break;
    }
    table[i] = v;
  }
}
