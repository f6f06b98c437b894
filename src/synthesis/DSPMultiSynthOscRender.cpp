// The slice render, the sources and SetupSources.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/DSPPitchBend.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/SignalTables.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "engine/AudioLock.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace {

struct TWants {
  bool Pipe = false, FFT = false, String = false, Conv = false, Harmonics = false, XFree = false;
  bool Sampler = false, Ring = false, Capture = false, AudioIn = false, Shift = false;
  bool Filter[4] = {}, SourceFilter = false, WGFilter[2] = {}, PipeFilter[3] = {};
};

TWants WantsOf(const TPAMOscSettings& s) {
  TWants w;
  if (!s.Enabled) return w;
  w.Pipe = s.PipeEnabled != 0;
  w.FFT = s.FFTEnabled != 0;
  w.String = s.WGEnabled != 0;
  w.Conv = s.RMActive && s.RMMode == 2;
  w.Harmonics = s.HarmonicsMode >= 1;
  w.XFree = s.Source == kPAMXFree;
  w.Sampler = s.Source == kPAMSamplerBank || s.Source == kPAMSamplerZIV;
  w.Ring = s.Source == kPAMSamplerZIV;
  w.Capture = s.Source == kPAMXStatic || s.Source == kPAMXFree;
  w.AudioIn = s.Source == kPAMAudioIn;
  w.Shift = s.PitchShiftMode >= 1;
  for (int i = 0; i < 4; ++i) w.Filter[i] = s.Filters[i].On != 0;
  w.SourceFilter = s.SourceFilter.On != 0;
  for (int i = 0; i < 2; ++i) w.WGFilter[i] = s.WGFilters[i].On != 0;
  for (int i = 0; i < 3; ++i) w.PipeFilter[i] = w.Pipe && s.PipeFilters[i].On != 0;
  return w;
}

bool FilterMatches(const std::unique_ptr<TDSPMultiFilter>& f, bool want, const TPAMFilterSettings& s) {
  if (!want) return !f;
  if (!f) return false;
  const double t = std::isfinite(s.Type) ? std::clamp(s.Type, 0.0, 50.0) : 0.0;
  return f->FilterType == static_cast<int16_t>(std::nearbyint(t));
}

int32_t RingSizeFor(const TDSPRateContext& c) {
  return static_cast<int32_t>(std::lround(c.SampleRate / 44100.0 * 22050.0));
}

}  // namespace

bool TDSPPAMOsc::SourcesMatchSettings() const {
  const TPAMOscSettings& s = *Settings;
  const TWants w = WantsOf(s);
  const int32_t n = Context->SamplesPerMs;
  auto same = [](bool want, bool have) { return want == have; };
  bool ok = same(w.Pipe, PipeA != nullptr) && (!w.Pipe || PipeSize == n * 500) && same(w.FFT, FFTFilter != nullptr) &&
            same(w.String, StringBuf != nullptr) && same(w.Conv, ConvRing[0] != nullptr) &&
            (!w.Conv || ConvSize == n * 10) && same(w.Harmonics, Harmonics != nullptr) &&
            same(w.XFree, XFree != nullptr) && (!SamplerFactory || same(w.Sampler, Sampler != nullptr)) &&
            same(w.Ring, Ring != nullptr) && (!w.Ring || RingSize == RingSizeFor(*Context)) &&
            same(w.Capture, Capture != nullptr) && same(w.AudioIn, AudioInShifter != nullptr) &&
            same(w.Shift, PitchShifter != nullptr) && FilterMatches(SourceFlt, w.SourceFilter, s.SourceFilter) &&
            PrevOutput != nullptr && BlockSizeSeen == Context->PaddedBlock;
  for (int i = 0; i < 4; ++i) ok = ok && FilterMatches(Filters[i], w.Filter[i], s.Filters[i]);
  for (int i = 0; i < 2; ++i) ok = ok && FilterMatches(WGFlt[i], w.WGFilter[i], s.WGFilters[i]);
  for (int i = 0; i < 3; ++i) ok = ok && FilterMatches(PipeFlt[i], w.PipeFilter[i], s.PipeFilters[i]);
  return ok;
}

void TDSPPAMOsc::SetupSources() {
  // Everything is built here, outside the lock; the swap below only moves pointers.
  // The record and the rate are written under the lock (a mapped controller
  // on the audio thread), so what the build reads is copied under it first.
  struct {
    decltype(TPAMOscSettings::XWave) XWave;
    decltype(TPAMOscSettings::Filters) Filters;
    decltype(TPAMOscSettings::SourceFilter) SourceFilter;
    decltype(TPAMOscSettings::WGFilters) WGFilters;
    decltype(TPAMOscSettings::PipeFilters) PipeFilters;
  } s;
  TWants w;
  int32_t n = 0, padded = 0;
  {
    TAudioLockGuard lock;
    const TPAMOscSettings& r = *Settings;
    w = WantsOf(r);
    s.XWave = r.XWave;
    std::copy_n(r.Filters, 4, s.Filters);
    s.SourceFilter = r.SourceFilter;
    std::copy_n(r.WGFilters, 2, s.WGFilters);
    std::copy_n(r.PipeFilters, 3, s.PipeFilters);
    n = Context->SamplesPerMs;
    padded = Context->PaddedBlock;
  }
  std::vector<std::function<void()>> commit;
  std::vector<std::function<void()>> after;  // frees, once the lock is left

  auto buffer = [&](std::unique_ptr<double[]>& member, bool want, int32_t size, int32_t have, auto onNew) {
    if (want && (!member || size != have)) {
      auto fresh = std::make_shared<std::unique_ptr<double[]>>(std::make_unique<double[]>(static_cast<size_t>(size)));
      commit.push_back([&member, fresh, onNew] {
        std::swap(member, *fresh);
        onNew();
      });
      after.push_back([fresh] { fresh->reset(); });
    } else if (!want && member) {
      auto old = std::make_shared<std::unique_ptr<double[]>>();
      commit.push_back([&member, old] { std::swap(member, *old); });
      after.push_back([old] { old->reset(); });
    }
  };
  auto object = [&](auto& member, bool want, auto make) {
    using P = std::remove_reference_t<decltype(member)>;
    if (want && !member) {
      auto fresh = std::make_shared<P>(make());
      commit.push_back([&member, fresh] { std::swap(member, *fresh); });
    } else if (!want && member) {
      auto old = std::make_shared<P>();
      commit.push_back([&member, old] { std::swap(member, *old); });
      after.push_back([old] { old->reset(); });
    }
  };
  auto filter = [&](std::unique_ptr<TDSPMultiFilter>& member, bool want, const TPAMFilterSettings& f) {
    object(member, want, [&] {
      auto m = std::make_unique<TDSPMultiFilter>();
      m->ShareRateContext();
      m->SetRateContext(Context);
      m->SetFilterType(f.Type);
      return m;
    });
    // An existing filter of another type rebuilds its concrete filter aside itself.
    if (want && member) member->SetFilterType(f.Type);
  };

  const int32_t pipeSize = n * 500;
  buffer(PipeA, w.Pipe, pipeSize, PipeSize, [] {});
  buffer(PipeB, w.Pipe, pipeSize, PipeSize, [this, w, pipeSize] { PipeSize = w.Pipe ? pipeSize : -1; });
  if (!w.Pipe && PipeA == nullptr) PipeSize = -1;
  auto block = [&](std::unique_ptr<double[]>& b) { buffer(b, true, padded, BlockSizeSeen, [] {}); };
  block(PrevOutput);
  block(FMIn);
  block(SyncIn);
  block(RMIn);
  block(Scratch);
  if (BlockSizeSeen != padded) commit.push_back([this, padded] { BlockSizeSeen = padded; });
  object(FFTFilter, w.FFT, [&] {
    auto f = std::make_unique<TSpectralFilter>();
    f->UseSettings(&Settings->FFT);
    f->Invalidate(true);
    return f;
  });
  buffer(StringBuf, w.String, kStringSize, StringBuf ? kStringSize : 0, [] {});
  const int32_t conv = n * 10;
  for (int i = 0; i < 3; ++i)
    buffer(ConvRing[i], w.Conv, conv, ConvSize, [this, i, conv] {
      if (i == 2) {
        ConvSize = conv;
        ConvPos = 0;
      }
    });
  buffer(Harmonics, w.Harmonics, kHarmonicsSize, Harmonics ? kHarmonicsSize : 0, [] {});
  object(XFree, w.XFree, [&] {
    auto o = std::make_unique<TDSPOscillator>();
    o->SetRateContext(Context);
    o->SetWave(s.XWave);
    o->SetAmplitude(1);
    return o;
  });
  if (SamplerFactory)
    object(Sampler, w.Sampler, [&] {
      auto sm = SamplerFactory();
      if (sm) {
        sm->SetRateContext(Context);
        sm->ResetNoteState();
      }
      return sm;
    });
  const int32_t ring = RingSizeFor(*Context);
  buffer(Ring, w.Ring, ring, RingSize, [this, ring] {
    RingSize = Ring ? ring : 0;
    RingWrite = 0;
    RingRead = 0;
    RecordedAhead = 0;
  });
  object(Capture, w.Capture, [&] {
    auto o = std::make_unique<TDSPOscillator>();
    o->SetRateContext(ControlRateContext ? ControlRateContext : Context);
    o->SetAmplitude(1);
    return o;
  });
  for (int i = 0; i < 4; ++i) filter(Filters[i], w.Filter[i], s.Filters[i]);
  filter(SourceFlt, w.SourceFilter, s.SourceFilter);
  for (int i = 0; i < 2; ++i) filter(WGFlt[i], w.WGFilter[i], s.WGFilters[i]);
  for (int i = 0; i < 3; ++i) filter(PipeFlt[i], w.PipeFilter[i], s.PipeFilters[i]);
  auto shifter = [&] {
    auto p = std::make_unique<TDSPPitchBend1>();
    p->ShareRateContext();
    p->SetRateContext(Context);
    return p;
  };
  object(AudioInShifter, w.AudioIn, shifter);
  object(PitchShifter, w.Shift, shifter);

  {
    TAudioLockGuard lock;
    for (auto& c : commit) c();
    if (!w.Pipe) PipeSize = -1;
    // The wave is read from the new sources at the next slice (a request
    // seen while they were missing found nothing to read).
    CachedWave = CachedSource = -1;
    Regenerate = true;
    ChainRebuild = true;
  }
  commit.clear();
  after.clear();
}

// ---- the slice ----------------------------------------------------------

namespace {

// Accumulates the previous slices of the modulators into buf; answers
// whether anything was written. Mode: 0 add, 1 subtract, 2 multiply, 3 sine.
template <bool Sync>
bool Accumulate(const TPAMOscSettings& s, const std::array<double, 8>& amounts, double factor, int32_t mode,
                double scale, double* buf, int32_t n) {
  bool written = false;
  const int32_t count = std::clamp(s.OscCount, 0, 8);
  for (int32_t m = 0; m < count; ++m) {
    const double* prev = s.PrevOutputs[static_cast<size_t>(m)];
    if (!prev) continue;
    double e = factor * amounts[static_cast<size_t>(m)] * scale;
    if (mode == 2 && !Sync) e *= 0.1;
    const double threshold = Sync ? 0.002 : (mode == 1 || mode == 3 ? 0.002 : mode == 2 ? 0.0001 : 0.005);
    if (!(std::abs(e) > threshold)) continue;
    const int32_t last = std::clamp<int32_t>(s.LastSample[static_cast<size_t>(m)], 0, n - 1);
    const double k = Sync ? 1.0 : 2 * std::numbers::pi;
    if (!written) {
      for (int32_t j = 0; j <= last; ++j) buf[j] = mode == 3 ? e * std::sin(k * prev[j]) : e * prev[j];
      if (last > 0) written = true;
      continue;
    }
    switch (mode) {
      case 1:
        for (int32_t j = 0; j <= last; ++j) buf[j] -= e * prev[j];
        break;
      case 2:
        for (int32_t j = 0; j <= last; ++j) buf[j] *= e * prev[j];
        break;
      case 3:
        for (int32_t j = 0; j <= last; ++j) buf[j] += e * std::sin(k * prev[j]);
        break;
      default:
        for (int32_t j = 0; j <= last; ++j) buf[j] += e * prev[j];
        break;
    }
  }
  return written;
}

}  // namespace

void TDSPPAMOsc::Render(double* output) {
  ApplyPendingChanges();
  const TPAMOscSettings& s = *Settings;
  const int32_t n = SliceLength();
  SliceLevel = EnvLevel(7) * s.LevelFactor;
  bool wavePath = false;

  if (s.WGEnabled && StringReady()) {
    StringUpdate();
    wavePath = true;
  } else {
    const int16_t src = s.Source;
    switch (src) {
      case kPAMXStatic:
      case kPAMShape:
      case kPAMPeaks:
      case kPAMDynamic:
      case kPAMImage:
      case kPAMSamplerZIV:
        if ((Regenerate && !PeriodicRegen) || (PeriodicRegen && FirstSlice)) {
          RegenerateWave();
          SliceCounter = 0;
        } else if (RegenActive && !PeriodicRegen) {
          if (++SliceCounter >= s.PAMUpdateFreq) {
            SliceCounter = 0;
            RegenerateWave();
          }
        }
        if (RegenActive)
          for (int k = 0; k < 3; ++k) {
            PAMPhase[k] += s.PAMModFrq[k];
            if (PAMPhase[k] >= 1) PAMPhase[k] -= 1;
            if (!(PAMPhase[k] >= 0 && PAMPhase[k] < 1)) PAMPhase[k] = 0;
          }
        wavePath = true;
        break;
      case kPAMXFree:
        if (XFree) {
          XFree->SetPitch(Note);
          XFree->ProcessBuffer(output);
        } else {
          std::fill_n(output, n, 0.0);
        }
        break;
      case kPAMNoise: {
        const double* noise = NoiseTable;
        for (int32_t i = 0; i < n; ++i) {
          int32_t k = static_cast<int32_t>(std::nearbyint(NoiseIndex));
          if (k >= kNoiseLength) k = 0;
          output[i] = noise ? noise[k] : 0.0;
          NoiseIndex += 1;
          if (NoiseIndex >= kNoiseLength) NoiseIndex -= kNoiseLength;
        }
        break;
      }
      case kPAMWhite:
        for (int32_t i = 0; i < n; ++i) output[i] = 2 * Random.Next() - 1;
        break;
      case kPAMSamplerBank:
        if (Sampler) {
          Sampler->SetNote(Note);
          const double* b = Sampler->RenderBlock();
          for (int32_t i = 0; i < n; ++i) {
            const double l = b ? b[2 * i] : 0.0, r = b ? b[2 * i + 1] : 0.0;
            output[i] = s.SamplerChannel == 0 ? (l + r) * 0.5 : s.SamplerChannel == 1 ? l : s.SamplerChannel == 2 ? r : 0.0;
          }
        } else {
          std::fill_n(output, n, 0.0);
        }
        break;
      case kPAMAudioIn: {
        if (s.AudioInIndex < 0 || static_cast<size_t>(s.AudioInIndex) >= s.AudioInputs.size() ||
            !s.AudioInputs[static_cast<size_t>(s.AudioInIndex)]) {
          std::fill_n(output, n, 0.0);
          break;
        }
        const double* in = s.AudioInputs[static_cast<size_t>(s.AudioInIndex)];
        const int32_t ch = s.AudioInChannel;
        if (ch == 3) break;
        for (int32_t i = 0; i < n; ++i) {
          const double l = in[2 * i], r = in[2 * i + 1];
          output[i] = ch == 0 ? (l + r) * 0.5 : ch == 1 ? l : ch == 2 ? r : 0.0;
        }
        if (s.AudioInMode == 1 && AudioInShifter) {
          AudioInShifter->SetBend(s.AudioInFine + s.AudioInCoarse + Offset(kLocAudioInCoarse) +
                                      (Note - 60) * (s.AudioInFrqTrack + Offset(kLocAudioInFrqTrack)),
                                  s.AudioInShiftFrq + Offset(kLocAudioInShiftFrq));
          for (int32_t i = 0; i < n; ++i) AudioInShifter->ProcessValue(output[i]);
        }
        break;
      }
      default: std::fill_n(output, n, 0.0); break;
    }
    if (s.SourceFilter.On && SourceFlt) RunSourceFilter(output);
  }

  if (wavePath) {
    const double w = ReaderLength;
    if (s.FMActive && FMIn) {
      const double f = s.FMAmpGain * SliceLevel * s.FMAmpValue;
      const double scale = s.FMFunction == 2 || s.FMFunction == 3 ? 0.01 : 1.0;
      const int32_t mode = s.FMMixMode >= 0 && s.FMMixMode <= 3 ? s.FMMixMode : 0;
      const bool written = Accumulate<false>(s, s.FMAmount, f, mode, scale, FMIn.get(), n);
      if (!written) {
        std::fill_n(FMIn.get(), n, 0.0);
      } else if (s.FMMixClipMode == 1) {
        const double c = std::abs(w * s.FMMixClip * (scale < 1 ? 0.1 : 1.0));
        for (int32_t i = 0; i < n; ++i) FMIn[i] = std::isnan(FMIn[i]) ? 0.0 : std::clamp(FMIn[i], -c, c);
      }
    }
    if (s.SyncActive && SyncIn) {
      const double f = s.SyncAmpGain * (w * SliceLevel) * s.SyncAmpValue;
      const int32_t mode = s.SyncMixMode >= 0 && s.SyncMixMode <= 3 ? s.SyncMixMode : 0;
      if (!Accumulate<true>(s, s.SyncAmount, f, mode, 1.0, SyncIn.get(), n)) std::fill_n(SyncIn.get(), n, 0.0);
    }
    const int32_t count = std::clamp(s.DetuneCount, 0, 2);
    for (int k = 0; k < count; ++k) DetuneInc[k] = std::min(NoteToFreq(Note + s.DetuneOffset[k]) / Rate(), 0.999);
    if (!std::isfinite(DetuneInc[0])) DetuneInc[0] = 0;
    if (!std::isfinite(DetuneInc[1])) DetuneInc[1] = 0;
    MainReader(*this, output, MainPos, PhaseIncrement);
    if (!(s.SyncActive && SyncIn)) {
      if (count >= 1 && DetuneReader[0]) DetuneReader[0](*this, output, DetunePos[0], DetuneInc[0]);
      if (count >= 2 && DetuneReader[1]) DetuneReader[1](*this, output, DetunePos[1], DetuneInc[1]);
    } else if (s.SyncFunction == 1) {
      for (int32_t i = 0; i < n; ++i) output[i] *= std::abs(output[i]);
    }
  }
  if (ChainActive) RunChain(output);
  // A blown-up stage must not poison the mix: such samples become silence and
  // the filters holding them start afresh.
  bool bad = false;
  for (int32_t i = 0; i < n; ++i)
    if (!std::isfinite(output[i])) {
      output[i] = 0;
      bad = true;
    }
  if (bad)
    for (auto* f : {Filters[0].get(), Filters[1].get(), Filters[2].get(), Filters[3].get(), SourceFlt.get(),
                    WGFlt[0].get(), WGFlt[1].get(), PipeFlt[0].get(), PipeFlt[1].get(), PipeFlt[2].get()})
      if (f) f->ClearBuffers();
  FirstSlice = false;
}
