#include "sampler/SamplerPlayback.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZARVO_HAVE_AVX2_MIX 1
#endif

#include "base/CpuFeatures.h"
#include "base/RealTime.h"
#include "dsp/DSPShaper.h"
#include "dsp/filters/ButterworthFilters.h"
#include "dsp/effects/Saturators.h"
#include "sampler/SamplerPlaybackInternal.h"
#include "sampler/SamplerThreadWork.h"

namespace {

// What a block reads of a sounding zone: all but the note's own values, which
// come last (a block reads their copy, BlockValues).
constexpr size_t kZoneBlockBytes = offsetof(TInstrXSampleData, NoteValues);

// One pair of work buffers serves every player: renders run one at a time
// under the audio lock, and one pair stays in cache where a pair per voice
// would not. Grown (never shrunk) with the lock held, like every buffer here.
std::vector<double>& MainWork() {
  static std::vector<double> work;
  return work;
}

// A worker of an offline render renders players beside the audio thread: it
// has a pair of its own (UseThreadSamplerWork).
thread_local std::vector<double>* t_threadWork = nullptr;

std::vector<double>& SharedWork() { return t_threadWork ? *t_threadWork : MainWork(); }

// The live pools' workers' pairs (UseLiveSamplerWork), grown with MainWork.
std::array<std::vector<double>, kMostLiveSamplerWorkers>& LiveWork() {
  static std::array<std::vector<double>, kMostLiveSamplerWorkers> work;
  return work;
}

}  // namespace

void UseLiveSamplerWork(int32_t worker) {
  t_threadWork = &LiveWork()[static_cast<size_t>(std::clamp(worker, 1, kMostLiveSamplerWorkers - 1))];
}

void UseThreadSamplerWork() {
  thread_local std::vector<double> own;
  const size_t size = MainWork().size();
  if (own.size() < size) own.assign(size, 0.0);
  t_threadWork = &own;
}

void TDSPSamplerInstr::SizeBuffers() {
  const int32_t n = std::max(Context->BlockSize, 1) + std::max(Context->SamplesPerMs, 1) + kBlockPadding;
  WorkFrames_ = n;
  std::vector<double>& work = MainWork();
  if (work.size() < static_cast<size_t>(2 * n)) work.assign(static_cast<size_t>(2 * n), 0.0);
  for (size_t w = 1; w < LiveWork().size(); ++w)
    if (LiveWork()[w].size() < work.size()) LiveWork()[w].assign(work.size(), 0.0);
}

namespace {

// Runs the envelope over one slice: a ramping stage scales the slice in place;
// a held level is answered as a gain for the caller to fold into its mixer.
inline double EnvelopeGain(TEnvStages& e, double* left, double* right) {
  if (right)
    e.ProcessStereo(left, right);
  else
    e.ProcessMono(left);
  return e.BlockGain;
}

inline void Scale(double* x, int32_t count, double g) {
  if (g == 1.0) return;
  for (int32_t i = 0; i < count; ++i) x[i] *= g;
}

inline void RunInserts(const TInstrXSampleData& z, int channel, double* values) {
  TZoneObject& o = *z.Objects;
  const uint8_t m = z.InsertMask;
  if ((m & kInsertFilter1) && z.Kernel1[channel]) z.Kernel1[channel]->ProcessBuffer(values);
  if (m & kInsertShaper1) o.Shaper1[channel]->ProcessBuffer(values);
  if (m & kInsertDistortion) o.Distortion[channel]->ProcessBuffer(values);
  if ((m & kInsertFilter2) && z.Kernel2[channel]) z.Kernel2[channel]->ProcessBuffer(values);
  if (m & kInsertShaper2) o.Shaper2[channel]->ProcessBuffer(values);
}

// The inserts of twins (their filters only): each filter of the zone over
// its values and the twin's over its own, the two in one pass where they
// run alike; the same values as RunInserts on each.
inline void RunTwinFilters(const TInstrXSampleData& z, const TInstrXSampleData& twin, double* values,
                           double* twinValues) {
  auto run = [&](TDSPCustomFilter* mine, TDSPCustomFilter* theirs, bool onePass) {
    if (!mine) return;
    if (onePass && static_cast<TCustomButterworthFilter*>(mine)->ProcessBufferWith(
                       *static_cast<TCustomButterworthFilter*>(theirs), values, twinValues))
      return;
    mine->ProcessBuffer(values);
    theirs->ProcessBuffer(twinValues);
  };
  if (z.InsertMask & kInsertFilter1) run(z.Kernel1[0], twin.Kernel1[0], z.Twinned & kTwinFilter1Pass);
  if (z.InsertMask & kInsertFilter2) run(z.Kernel2[0], twin.Kernel2[0], z.Twinned & kTwinFilter2Pass);
}

// After the inserts: filters carry a value that is not finite on to the end
// of the slice, so its last value tells; shapers and distortion are checked whole.
inline bool Finite(const TInstrXSampleData& z, const double* x, int32_t count) {
  if (!(z.InsertMask & (kInsertShaper1 | kInsertShaper2 | kInsertDistortion))) return std::isfinite(x[count - 1]);
  double s = 0.0;
  for (int32_t i = 0; i < count; ++i) s += x[i] * 0.0;  // NaN for any value that is not finite
  return s == 0.0;
}

#if defined(ZARVO_HAVE_AVX2_MIX)
// The units the mixes may use, asked once as the library loads: each zone's
// slice asked again, and a guarded static is a call of its own. The
// processor's features are read first (the library's own initialisers may
// run before the runtime's).
struct TMixUnits {
  bool Avx2, Avx512;
};
const TMixUnits kMixUnits = [] {
  __builtin_cpu_init();
  return TMixUnits{CpuHasAvx2(), CpuHasAvx512()};
}();

// Mix four frames at a time in AVX2 registers: the same multiplies and adds
// (no fused ones), so the same values to the bit. Answers the frames done.
template <bool Add>
__attribute__((target("avx2"))) int32_t Mix4(double* out, const double* l, const double* r, int32_t count, double gl,
                                            double gr) {
  const __m256d vl = _mm256_set1_pd(gl), vr = _mm256_set1_pd(gr);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d a = _mm256_mul_pd(vl, _mm256_loadu_pd(l + i));  // l0 l1 l2 l3
    const __m256d b = _mm256_mul_pd(vr, _mm256_loadu_pd(r + i));  // r0 r1 r2 r3
    const __m256d lo = _mm256_unpacklo_pd(a, b);                   // l0 r0 l2 r2
    const __m256d hi = _mm256_unpackhi_pd(a, b);                   // l1 r1 l3 r3
    __m256d f01 = _mm256_permute2f128_pd(lo, hi, 0x20);            // l0 r0 l1 r1
    __m256d f23 = _mm256_permute2f128_pd(lo, hi, 0x31);            // l2 r2 l3 r3
    if constexpr (Add) {
      f01 = _mm256_add_pd(_mm256_loadu_pd(out + 2 * i), f01);
      f23 = _mm256_add_pd(_mm256_loadu_pd(out + 2 * i + 4), f23);
    }
    _mm256_storeu_pd(out + 2 * i, f01);
    _mm256_storeu_pd(out + 2 * i + 4, f23);
  }
  return i;
}
#endif

#if defined(ZARVO_HAVE_AVX2_MIX)
// The eight frames of eight left and eight right values.
__attribute__((target("avx2,avx512f"), always_inline)) inline void Frames8(__m512d l, __m512d r, __m512d& f0,
                                                                          __m512d& f1) {
  const __m512i lo = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), hi = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
  f0 = _mm512_permutex2var_pd(l, lo, r);
  f1 = _mm512_permutex2var_pd(l, hi, r);
}

// Mix4 eight frames at a time in AVX-512 registers: the same products and
// sums, each half of the frames put together with one permute.
template <bool Add>
__attribute__((target("avx2,avx512f"))) int32_t Mix8(double* out, const double* l, const double* r, int32_t count,
                                                    double gl, double gr) {
  const __m512d vl = _mm512_set1_pd(gl), vr = _mm512_set1_pd(gr);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m512d f0, f1;
    Frames8(_mm512_mul_pd(vl, _mm512_loadu_pd(l + i)), _mm512_mul_pd(vr, _mm512_loadu_pd(r + i)), f0, f1);
    if constexpr (Add) {
      f0 = _mm512_add_pd(_mm512_loadu_pd(out + 2 * i), f0);
      f1 = _mm512_add_pd(_mm512_loadu_pd(out + 2 * i + 8), f1);
    }
    _mm512_storeu_pd(out + 2 * i, f0);
    _mm512_storeu_pd(out + 2 * i + 8, f1);
  }
  return i;
}
#endif

// out (interleaved) := or += gains x work buffers over count frames.
template <bool Add>
inline void Mix(double* out, const double* l, const double* r, int32_t count, double gl, double gr) {
  int32_t i = 0;
#if defined(ZARVO_HAVE_AVX2_MIX)
  if (kMixUnits.Avx512) i = Mix8<Add>(out, l, r, count, gl, gr);
  if (kMixUnits.Avx2) i += Mix4<Add>(out + 2 * i, l + i, r + i, count - i, gl, gr);
#endif
  for (; i + 2 <= count; i += 2) {
    if constexpr (Add) {
      out[2 * i] += gl * l[i];
      out[2 * i + 1] += gr * r[i];
      out[2 * i + 2] += gl * l[i + 1];
      out[2 * i + 3] += gr * r[i + 1];
    } else {
      out[2 * i] = gl * l[i];
      out[2 * i + 1] = gr * r[i];
      out[2 * i + 2] = gl * l[i + 1];
      out[2 * i + 3] = gr * r[i + 1];
    }
  }
  for (; i < count; ++i) {
    if constexpr (Add) {
      out[2 * i] += gl * l[i];
      out[2 * i + 1] += gr * r[i];
    } else {
      out[2 * i] = gl * l[i];
      out[2 * i + 1] = gr * r[i];
    }
  }
}

#if defined(ZARVO_HAVE_AVX2_MIX)
// Mix8 of a mono zone a and then its twin b in one pass over the output:
// the same products and sums in the same order as the two mixes.
template <bool Add>
__attribute__((target("avx2,avx512f"))) int32_t MixTwin8(double* out, const double* a, const double* b,
                                                        int32_t count, double gal, double gar, double gbl,
                                                        double gbr) {
  const __m512d val = _mm512_set1_pd(gal), var = _mm512_set1_pd(gar);
  const __m512d vbl = _mm512_set1_pd(gbl), vbr = _mm512_set1_pd(gbr);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512d x = _mm512_loadu_pd(a + i), y = _mm512_loadu_pd(b + i);
    __m512d a0, a1, b0, b1;
    Frames8(_mm512_mul_pd(val, x), _mm512_mul_pd(var, x), a0, a1);
    Frames8(_mm512_mul_pd(vbl, y), _mm512_mul_pd(vbr, y), b0, b1);
    if constexpr (Add) {
      a0 = _mm512_add_pd(_mm512_loadu_pd(out + 2 * i), a0);
      a1 = _mm512_add_pd(_mm512_loadu_pd(out + 2 * i + 8), a1);
    }
    _mm512_storeu_pd(out + 2 * i, _mm512_add_pd(a0, b0));
    _mm512_storeu_pd(out + 2 * i + 8, _mm512_add_pd(a1, b1));
  }
  return i;
}
#endif

// Mix<Add> of a mono zone's buffer a, then Mix<true> of its twin's b.
template <bool Add>
inline void MixTwin(double* out, const double* a, const double* b, int32_t count, double gal, double gar, double gbl,
                    double gbr) {
  int32_t i = 0;
#if defined(ZARVO_HAVE_AVX2_MIX)
  if (kMixUnits.Avx512) i = MixTwin8<Add>(out, a, b, count, gal, gar, gbl, gbr);
#endif
  if (i == count) return;
  Mix<Add>(out + 2 * i, a + i, a + i, count - i, gal, gar);
  Mix<true>(out + 2 * i, b + i, b + i, count - i, gbl, gbr);
}

// A zone's block into a sink: the values Mix and MixTwin store or add, and
// the voice's mix adds afterwards (its value times the gain). Per side
//   v = ga a (+ the sum so far, kSinkAdd and kSinkLast) (+ gb b, a twin),
// then kSinkStore and kSinkAdd keep v as the sum; kSinkStraight and
// kSinkLast add v x gain to the output. No product fuses with its sum.
enum TSinkKind : int { kSinkStore, kSinkAdd, kSinkStraight, kSinkLast };

template <int Kind>
constexpr bool kSinkReadsSum = Kind == kSinkAdd || Kind == kSinkLast;
template <int Kind>
constexpr bool kSinkAddsOut = Kind == kSinkStraight || Kind == kSinkLast;

// Where the values go and come from: sums (the note's, BlockSize a side),
// the output pair, the zone's left and right values (the same for a mono
// zone) and its twin's.
struct TSinkSides {
  double* SumLeft;
  double* SumRight;
  double* Left;
  double* Right;
  const double* A;
  const double* AR;
  const double* B;
};

template <int Kind, bool Twin>
inline void SinkFrom(int32_t i, const TSinkSides& s, int32_t count, double gl, double gr, double tl, double tr,
                     double gain) {
  for (; i < count; ++i) {
    double vl = gl * s.A[i], vr = gr * s.AR[i];
    if constexpr (kSinkReadsSum<Kind>) {
      vl = s.SumLeft[i] + vl;
      vr = s.SumRight[i] + vr;
    }
    if constexpr (Twin) {
      vl = vl + tl * s.B[i];
      vr = vr + tr * s.B[i];
    }
    if constexpr (kSinkAddsOut<Kind>) {
      s.Left[i] = s.Left[i] + vl * gain;
      s.Right[i] = s.Right[i] + vr * gain;
    } else {
      s.SumLeft[i] = vl;
      s.SumRight[i] = vr;
    }
  }
}

#if defined(ZARVO_HAVE_AVX2_MIX)
// x y, kept from fusing with the sum it goes into.
__attribute__((target("avx2,avx512f"), always_inline)) inline __m512d SinkProduct(__m512d x, __m512d y) {
  __m512d p = _mm512_mul_pd(x, y);
  __asm__("" : "+v"(p));
  return p;
}

// Eight values, or those `m` holds (the others read as zero, never written).
template <bool Masked>
__attribute__((target("avx2,avx512f"), always_inline)) inline __m512d Load8(__mmask8 m, const double* p) {
  if constexpr (Masked)
    return _mm512_maskz_loadu_pd(m, p);
  else
    return _mm512_loadu_pd(p);
}
template <bool Masked>
__attribute__((target("avx2,avx512f"), always_inline)) inline void Store8(__mmask8 m, double* p, __m512d v) {
  if constexpr (Masked)
    _mm512_mask_storeu_pd(p, m, v);
  else
    _mm512_storeu_pd(p, v);
}

// Sink8's frames i .. i + 7 of those `m` holds: the lanes left out are
// neither read nor written.
template <int Kind, bool Twin, bool Masked>
__attribute__((target("avx2,avx512f"), always_inline)) inline void Sink8Frames(const TSinkSides& s, int32_t i,
                                                                              __mmask8 m, __m512d vgl, __m512d vgr,
                                                                              __m512d vtl, __m512d vtr, __m512d vg) {
  const __m512d a = Load8<Masked>(m, s.A + i);
  __m512d vl = SinkProduct(vgl, a), vr = SinkProduct(vgr, s.AR == s.A ? a : Load8<Masked>(m, s.AR + i));
  if constexpr (kSinkReadsSum<Kind>) {
    vl = _mm512_add_pd(Load8<Masked>(m, s.SumLeft + i), vl);
    vr = _mm512_add_pd(Load8<Masked>(m, s.SumRight + i), vr);
  }
  if constexpr (Twin) {
    const __m512d b = Load8<Masked>(m, s.B + i);
    vl = _mm512_add_pd(vl, SinkProduct(vtl, b));
    vr = _mm512_add_pd(vr, SinkProduct(vtr, b));
  }
  if constexpr (kSinkAddsOut<Kind>) {
    Store8<Masked>(m, s.Left + i, _mm512_add_pd(Load8<Masked>(m, s.Left + i), SinkProduct(vl, vg)));
    Store8<Masked>(m, s.Right + i, _mm512_add_pd(Load8<Masked>(m, s.Right + i), SinkProduct(vr, vg)));
  } else {
    Store8<Masked>(m, s.SumLeft + i, vl);
    Store8<Masked>(m, s.SumRight + i, vr);
  }
}

// SinkFrom eight frames at a time, the last few under a mask: each lane
// computes what SinkFrom computes for its frame. Answers count.
template <int Kind, bool Twin>
__attribute__((target("avx2,avx512f"))) int32_t Sink8(const TSinkSides& s, int32_t count, double gl, double gr,
                                                      double tl, double tr, double gain) {
  const __m512d vgl = _mm512_set1_pd(gl), vgr = _mm512_set1_pd(gr), vtl = _mm512_set1_pd(tl),
                vtr = _mm512_set1_pd(tr), vg = _mm512_set1_pd(gain);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) Sink8Frames<Kind, Twin, false>(s, i, 0xFF, vgl, vgr, vtl, vtr, vg);
  if (i < count) {
    Sink8Frames<Kind, Twin, true>(s, i, static_cast<__mmask8>((1u << (count - i)) - 1u), vgl, vgr, vtl, vtr, vg);
    i = count;
  }
  return i;
}

// Sink8 four frames at a time (AVX2 has no fused multiply-add to fear).
template <int Kind, bool Twin>
__attribute__((target("avx2"))) int32_t Sink4(const TSinkSides& s, int32_t from, int32_t count, double gl, double gr,
                                             double tl, double tr, double gain) {
  const __m256d vgl = _mm256_set1_pd(gl), vgr = _mm256_set1_pd(gr), vtl = _mm256_set1_pd(tl),
                vtr = _mm256_set1_pd(tr), vg = _mm256_set1_pd(gain);
  int32_t i = from;
  for (; i + 4 <= count; i += 4) {
    __m256d vl = _mm256_mul_pd(vgl, _mm256_loadu_pd(s.A + i)), vr = _mm256_mul_pd(vgr, _mm256_loadu_pd(s.AR + i));
    if constexpr (kSinkReadsSum<Kind>) {
      vl = _mm256_add_pd(_mm256_loadu_pd(s.SumLeft + i), vl);
      vr = _mm256_add_pd(_mm256_loadu_pd(s.SumRight + i), vr);
    }
    if constexpr (Twin) {
      const __m256d b = _mm256_loadu_pd(s.B + i);
      vl = _mm256_add_pd(vl, _mm256_mul_pd(vtl, b));
      vr = _mm256_add_pd(vr, _mm256_mul_pd(vtr, b));
    }
    if constexpr (kSinkAddsOut<Kind>) {
      _mm256_storeu_pd(s.Left + i, _mm256_add_pd(_mm256_loadu_pd(s.Left + i), _mm256_mul_pd(vl, vg)));
      _mm256_storeu_pd(s.Right + i, _mm256_add_pd(_mm256_loadu_pd(s.Right + i), _mm256_mul_pd(vr, vg)));
    } else {
      _mm256_storeu_pd(s.SumLeft + i, vl);
      _mm256_storeu_pd(s.SumRight + i, vr);
    }
  }
  return i;
}
#endif

template <int Kind, bool Twin>
inline void SinkRun(const TSinkSides& s, int32_t count, double gl, double gr, double tl, double tr, double gain) {
  int32_t i = 0;
#if defined(ZARVO_HAVE_AVX2_MIX)
  if (kMixUnits.Avx512)
    i = Sink8<Kind, Twin>(s, count, gl, gr, tl, tr, gain);
  else if (kMixUnits.Avx2)
    i = Sink4<Kind, Twin>(s, i, count, gl, gr, tl, tr, gain);
#endif
  SinkFrom<Kind, Twin>(i, s, count, gl, gr, tl, tr, gain);
}

template <int Kind>
inline void SinkZone(const TSinkSides& s, int32_t count, double gl, double gr, double tl, double tr, double gain) {
  if (s.B)
    SinkRun<Kind, true>(s, count, gl, gr, tl, tr, gain);
  else
    SinkRun<Kind, false>(s, count, gl, gr, tl, tr, gain);
}

}  // namespace

// Where RenderBlockAdded sends a block: the output pair and its gain, and the
// note's sums (Scratch: BlockSize left values, then as many right).
struct TDSPSamplerInstr::TBlockSink {
  double* Left;
  double* Right;
  double Gain;
  double* Scratch;
};

bool TDSPSamplerInstr::RenderZone(TInstrXSampleData& z, TInstrXSampleData* twin, bool add, double* work,
                                  const TBlockSink* sink, int32_t sinkKind) {
  const int32_t n = Context->BlockSize;
  const int32_t slice = std::max(Context->SamplesPerMs, 1);
  double* wl = work;
  double* wr = wl + WorkFrames_;
  const bool stereo = z.Channels == 2;
  const bool inserts = z.InsertMask != 0;
  const double readGain = inserts ? z.SampleGain : 1.0;
  const int16_t* data = z.Sample->Values();
  TZoneObject& o = *z.Objects;
  const bool modOn = z.ModEnvOn() && !IgnoreEnvelopes;
  // A SoundFont's modulation envelope only modulates pitch and filter: it runs
  // without touching the level.
  const bool modLevel = modOn && !z.SoundFontRules;
  z.Reader.Position = z.Position;
  // A twin (mono, as its zone) reads its own sample into the right buffer at
  // the same positions, in the same pass where a reader does both; the rest
  // of its block is the zone's, done once.
  const TTwinReader both = twin ? TwinReaderFor(z.MonoRead) : nullptr;
  if (stereo)
    z.StereoRead(data, z.Bounds, z.Step, z.Reader, wl, wr, n, readGain);
  else if (both)
    both(data, twin->Sample->Values(), z.Bounds, z.Step, z.Reader, wl, wr, n, readGain);
  else
    z.MonoRead(data, z.Bounds, z.Step, z.Reader, wl, n, readGain);
  z.Position = static_cast<float>(z.Reader.Position);
  if (twin) {
    if (both) {
      // Field by field: a copy of the whole record is read back at once
      // through two overlapping stores, which the processor cannot forward.
      twin->Reader.Position = z.Reader.Position;
      twin->Reader.Direction = z.Reader.Direction;
      twin->Reader.Ended = z.Reader.Ended;
      twin->Position = z.Position;
    } else {
      twin->Reader.Position = twin->Position;
      z.MonoRead(twin->Sample->Values(), twin->Bounds, z.Step, twin->Reader, wr, n, readGain);
      twin->Position = static_cast<float>(twin->Reader.Position);
    }
  }
  const double gain = inserts ? 1.0 : z.SampleGain;
  double* out = OutputBuffer;
  bool suspect = false;
  for (int32_t off = 0; off < n; off += slice) {
    const int32_t len = std::min(slice, n - off);
    double g = gain;
    if (stereo) {
      // Envelopes come before the inserts here: with inserts they scale the buffers.
      g *= EnvelopeGain(o.VolumeEnv, wl + off, wr + off);
      if (modLevel) g *= EnvelopeGain(o.ModEnv, wl + off, wr + off);
      else if (modOn) EnvelopeGain(o.ModEnv, nullptr, nullptr);
      if (inserts) {
        Scale(wl + off, len, g / gain);
        Scale(wr + off, len, g / gain);
        g = gain;
        RunInserts(z, 0, wl + off);
        RunInserts(z, 1, wr + off);
        suspect |= !Finite(z, wl + off, len) || !Finite(z, wr + off, len);
      }
    } else {
      double* twinValues = twin ? wr + off : nullptr;
      if (inserts) {
        if (twin) {
          RunTwinFilters(z, *twin, wl + off, twinValues);
          suspect |= !Finite(z, wl + off, len) || !Finite(*twin, twinValues, len);
        } else {
          RunInserts(z, 0, wl + off);
          suspect |= !Finite(z, wl + off, len);
        }
      }
      // Both sides ramp alike: the envelope runs once over the two.
      g *= EnvelopeGain(o.VolumeEnv, wl + off, twinValues);
      if (modLevel) g *= EnvelopeGain(o.ModEnv, wl + off, twinValues);
      else if (modOn) EnvelopeGain(o.ModEnv, nullptr, nullptr);
    }
    if (sink) {
      const double gl = g * z.LeftGain, gr = g * z.RightGain;
      const double tl = twin ? g * twin->LeftGain : 0.0, tr = twin ? g * twin->RightGain : 0.0;
      const TSinkSides sides{sink->Scratch + off, sink->Scratch + n + off, sink->Left + off, sink->Right + off,
                             wl + off, stereo ? wr + off : wl + off, twin ? wr + off : nullptr};
      switch (sinkKind) {
        case kSinkStore:
          SinkZone<kSinkStore>(sides, len, gl, gr, tl, tr, 0.0);
          break;
        case kSinkAdd:
          SinkZone<kSinkAdd>(sides, len, gl, gr, tl, tr, 0.0);
          break;
        // The output is added to once the block is known to be finite: one
        // that ran away adds nothing (its silence would change no sum).
        case kSinkStraight:
          if (!suspect) SinkZone<kSinkStraight>(sides, len, gl, gr, tl, tr, sink->Gain);
          break;
        default:
          if (!suspect) SinkZone<kSinkLast>(sides, len, gl, gr, tl, tr, sink->Gain);
          break;
      }
      continue;
    }
    if (twin) {
      if (add)
        MixTwin<true>(out + 2 * off, wl + off, wr + off, len, g * z.LeftGain, g * z.RightGain, g * twin->LeftGain,
                      g * twin->RightGain);
      else
        MixTwin<false>(out + 2 * off, wl + off, wr + off, len, g * z.LeftGain, g * z.RightGain, g * twin->LeftGain,
                       g * twin->RightGain);
      continue;
    }
    const double* right = stereo ? wr + off : wl + off;
    if (add)
      Mix<true>(out + 2 * off, wl + off, right, len, g * z.LeftGain, g * z.RightGain);
    else
      Mix<false>(out + 2 * off, wl + off, right, len, g * z.LeftGain, g * z.RightGain);
  }
  if (z.Reader.Ended) {
    z.ZoneState = 2;
    o.VolumeEnv.Idle();
    o.ModEnv.Idle();
  }
  return !suspect;
}

void TDSPSamplerInstr::PrefetchPlayer() const {
  // Of the player itself a block reads the first line (the table pointer,
  // context and output), the note's fields, and this player's own from the
  // zone list to the first hot zone.
  __builtin_prefetch(this);
  auto lines = [](const void* from, const void* to) {
    const auto first = reinterpret_cast<uintptr_t>(from) & ~uintptr_t{63};
    for (uintptr_t p = first; p < reinterpret_cast<uintptr_t>(to); p += 64) __builtin_prefetch(reinterpret_cast<const void*>(p));
  };
  lines(&Note, &Quality + 1);
  lines(&GlideStart, Hot_ + 1);
}

void TDSPSamplerInstr::PrefetchZones() {
  ZonesAsked_ = true;
  // Many voices do not fit the cache together: ask for every zone's state at
  // once, so the misses overlap instead of coming one after another.
  const int32_t hot = std::min(static_cast<int32_t>(SoundingZones.size()), kHotZones);
  for (int32_t h = 0; h < hot; ++h) {
    const THotZone& z = Hot_[h];
    for (const void* stage : z.Stages)
      if (stage) {
        __builtin_prefetch(stage);
        __builtin_prefetch(static_cast<const char*>(stage) + 64);
      }
    const char* p = reinterpret_cast<const char*>(z.Zone);
    // A steady zone's block seldom runs the update: only what every block reads is asked for.
    const size_t zoneBytes = z.Steady ? kZoneSteadyBytes : kZoneBlockBytes;
    for (size_t k = 0; k < zoneBytes; k += 64) __builtin_prefetch(p + k);
    // The note's own values are read from their copy in the zone; else from
    // a block of the bank. Told by the copy's address: the zone's lines just
    // asked for are not here yet.
    if (z.Values != &z.Zone->NoteValues) {
      const char* v = reinterpret_cast<const char*>(z.Values);
      for (size_t k = 0; k < sizeof(TSBZoneGenerators); k += 64) __builtin_prefetch(v + k);
    }
    // An envelope's millisecond reads its first two lines (the modulation
    // envelope's where the zone has one: its state is read even once it has
    // ended).
    const TZoneObject& o = ZoneObjects(h);
    __builtin_prefetch(&o.VolumeEnv);
    __builtin_prefetch(reinterpret_cast<const char*>(&o.VolumeEnv) + 64);
    if (z.ModEnv) {
      __builtin_prefetch(&o.ModEnv);
      __builtin_prefetch(reinterpret_cast<const char*>(&o.ModEnv) + 64);
    }
    // A filter's block reads its table and context, then its own coefficients
    // and state after the fields every filter has.
    if (z.Filter) {
      const char* f = reinterpret_cast<const char*>(z.Filter);
      __builtin_prefetch(f);
      __builtin_prefetch(f + 64);
      for (size_t k = sizeof(TDSPCustomFilter) & ~size_t{63}; k < z.FilterBytes; k += 64) __builtin_prefetch(f + k);
    }
    __builtin_prefetch(z.Next);
  }
}

namespace {

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The card values the zone update reads (kZoneUpdateAdjust) against their
// bits of the last block, not zero when any differs. The first ten lie in
// pairs side by side in the record and in that list: a pair is one 64-bit
// word, half the loads and compares of a word each.
static_assert(kZoneUpdateAdjustCount == 12 && kZoneUpdateAdjust[0] == &TVoiceParams::ModCutoff &&
              kZoneUpdateAdjust[1] == &TVoiceParams::ModPitch && kZoneUpdateAdjust[2] == &TVoiceParams::ModVolume &&
              kZoneUpdateAdjust[3] == &TVoiceParams::ModPan &&
              kZoneUpdateAdjust[4] == &TVoiceParams::FilterEnvAmount &&
              kZoneUpdateAdjust[5] == &TVoiceParams::Volume && kZoneUpdateAdjust[6] == &TVoiceParams::CutoffFactor &&
              kZoneUpdateAdjust[7] == &TVoiceParams::QOffset && kZoneUpdateAdjust[8] == &TVoiceParams::LeftGain &&
              kZoneUpdateAdjust[9] == &TVoiceParams::RightGain &&
              kZoneUpdateAdjust[10] == &TVoiceParams::ModLfoFrequencyFactor &&
              kZoneUpdateAdjust[11] == &TVoiceParams::PitchFactor);
static_assert(offsetof(TVoiceParams, ModPitch) == offsetof(TVoiceParams, ModCutoff) + 4 &&
              offsetof(TVoiceParams, ModPan) == offsetof(TVoiceParams, ModVolume) + 4 &&
              offsetof(TVoiceParams, Volume) == offsetof(TVoiceParams, FilterEnvAmount) + 4 &&
              offsetof(TVoiceParams, QOffset) == offsetof(TVoiceParams, CutoffFactor) + 4 &&
              offsetof(TVoiceParams, RightGain) == offsetof(TVoiceParams, LeftGain) + 4);
uint64_t AdjustDiffers(const TVoiceParams& a, const std::array<uint32_t, kZoneUpdateAdjustCount>& last) {
  const char* record = reinterpret_cast<const char*>(&a);
  auto two = [](const void* at) {
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  auto one = [](float x) { return std::bit_cast<uint32_t>(x); };
  return (two(record + offsetof(TVoiceParams, ModCutoff)) ^ two(&last[0])) |
         (two(record + offsetof(TVoiceParams, ModVolume)) ^ two(&last[2])) |
         (two(record + offsetof(TVoiceParams, FilterEnvAmount)) ^ two(&last[4])) |
         (two(record + offsetof(TVoiceParams, CutoffFactor)) ^ two(&last[6])) |
         (two(record + offsetof(TVoiceParams, LeftGain)) ^ two(&last[8])) |
         (one(a.ModLfoFrequencyFactor) ^ last[10]) | (one(a.PitchFactor) ^ last[11]);
}

// What moved of the envelopes a steady zone's update read: nothing (the
// values it multiplied by more than zero are the same to the bit, the others,
// multiplied by zero, still finite), the modulation envelope's linear value
// alone (it reaches filter 1's cutoff only), or more.
enum class TEnvelopeMove { None, CutoffOnly, More };
TEnvelopeMove EnvelopeMove(const TInstrXSampleData& z, const TZoneObject& o) {
  if (z.SteadyStates != (o.VolumeEnv.State | o.ModEnv.State << 8)) return TEnvelopeMove::More;
  const double now[4] = {o.VolumeEnv.Gain, o.VolumeEnv.LinearLevel, o.ModEnv.Gain, o.ModEnv.LinearLevel};
  TEnvelopeMove move = TEnvelopeMove::None;
  for (int k = 0; k < 4; ++k) {
    if (z.SteadyUses & (1 << k)) {
      if (std::bit_cast<uint64_t>(now[k]) == z.SteadyEnv[k]) continue;
      if (k != 3) return TEnvelopeMove::More;
      move = TEnvelopeMove::CutoffOnly;
    } else if (!std::isfinite(now[k])) {
      return TEnvelopeMove::More;
    }
  }
  return move;
}

}  // namespace

TZoneUpdateInputs TDSPSamplerInstr::UpdateInputs() const {
  TZoneUpdateInputs in;
  in.Note = Note;
  in.GlideStart = GlideStart;
  in.BlocksPlayed = BlocksPlayed;
  in.BlocksReleased = BlocksReleased;
  in.NoteState = NoteState;
  in.KeyOffset = KeyOffset;
  in.Amplitude = Amplitude;
  in.MonoOutput = MonoOutput;
  in.Adjust = AdjustRecord;
  return in;
}

void TDSPSamplerInstr::RenderBlock() { RenderBlockTo(nullptr); }

void TDSPSamplerInstr::RenderBlockAdded(double* left, double* right, double gain, double* scratch) {
  if (!std::isfinite(gain)) {
    // Times such a gain even silence adds NaN: the block as it is, then its sums.
    RenderBlockInto(scratch);
    const int32_t n = Context->BlockSize;
    for (int32_t i = 0; i < n; ++i) {
      left[i] += scratch[2 * i] * gain;
      right[i] += scratch[2 * i + 1] * gain;
    }
    return;
  }
  const TBlockSink sink{left, right, gain, scratch};
  RenderBlockTo(&sink);
}

int32_t TDSPSamplerInstr::RenderBlocksAdded(double* left, double* right, size_t stride, double gain, double* scratch,
                                            int32_t blocks) {
  double* const work = SharedWork().data();
  const bool finite = std::isfinite(gain);
  TBlockSink sink{left, right, gain, scratch};
  for (int32_t b = 0; b < blocks; ++b) {
    if (b > 0) ZonesAsked_ = true;  // this block's state is in the cache from the last one
    if (b + 1 < blocks) NextFollows_ = true;
    if (finite)
      RenderBlockTo(&sink, b > 0, work);
    else
      RenderBlockAdded(sink.Left, sink.Right, gain, scratch);
    if (NoteState == kSamplerFinished) return b + 1;
    sink.Left += stride;
    sink.Right += stride;
  }
  return blocks;
}

void TDSPSamplerInstr::RenderBlockTo(const TBlockSink* given, bool held, double* givenWork) {
  ZARVO_REALTIME_INNER_SCOPE();
  // Asked ahead by the caller, the lines are on their way already.
  const bool asked = ZonesAsked_;
  ZonesAsked_ = false;
  const bool follows = NextFollows_;
  NextFollows_ = false;
  if (!asked) PrefetchPlayer();
  if (!HasZones) {
    if (!given) ClearOutput();  // a sink is added nothing: its silence would change no sum
    return;
  }
  if (NoteState == kSamplerReleased && !ReleaseHandled) ReleaseZones();
  const TZoneUpdateInputs in = UpdateInputs();
  if (!asked) PrefetchZones();
  // Compared as they are read (the array's operator== is a call to the
  // library's memcmp on every block of every voice), and kept only when they
  // moved, which is seldom. Held inputs are those the last block kept.
  const TLastInputs& last = LastIn_;
  const bool same =
      held || (last.Known && SameBits(in.Note, last.Note) && SameBits(in.GlideStart, last.GlideStart) &&
               SameBits(in.Amplitude, last.Amplitude) && in.Adjust == last.Adjust && in.NoteState == last.NoteState &&
               in.KeyOffset == last.KeyOffset && in.MonoOutput == last.MonoOutput &&
               AdjustDiffers(*AdjustRecord, LastAdjust_) == 0);
  if (!same) {
    LastIn_ = {in.Note, in.GlideStart, in.Amplitude, in.Adjust, in.NoteState, static_cast<int16_t>(in.KeyOffset),
               in.MonoOutput, true};
    for (size_t k = 0; k < kZoneUpdateAdjustCount; ++k)
      LastAdjust_[k] = std::bit_cast<uint32_t>((*AdjustRecord).*kZoneUpdateAdjust[k]);
  }
  bool alive = false;
  bool written = false;  // the first zone stores, the others add
  bool suspect = false;
  double* const work = givenWork ? givenWork : SharedWork().data();
  const size_t sounding = SoundingZones.size();
  auto zoneAt = [&](size_t index) {
    return index < static_cast<size_t>(kHotZones) ? Hot_[index].Zone : SoundingZones[index];
  };
  auto renders = [](const TInstrXSampleData& z) {
    return !z.Follows && z.InstrumentZone && z.Sample && z.Values && z.Objects && z.ZoneState != 2;
  };
  // A block of one slice knows whether a zone ran away before it mixes: the
  // last zone that renders adds the note's sum (or its own values, when it
  // is the only one) into the outputs at once. Longer blocks sum every zone
  // first and add that at the end.
  // That zone is found from the end: most often the last one or the one
  // before its twin, where a count of them all would test every zone.
  const bool oneSlice = given && Context->BlockSize <= std::max(Context->SamplesPerMs, 1);
  size_t lastRendering = sounding;  // none
  if (oneSlice)
    for (size_t index = sounding; index-- > 0;)
      if (renders(*zoneAt(index))) {
        lastRendering = index;
        break;
      }
  int32_t rendered = 0;
  for (size_t index = 0; index < sounding; ++index) {
    TInstrXSampleData* z = zoneAt(index);
    // A twin is updated and rendered with the zone before it.
    if (z->Follows) continue;
    if (!z->InstrumentZone || !z->Sample || !z->Values || !z->Objects) continue;
    TInstrXSampleData* twin = z->Twinned ? zoneAt(index + 1) : nullptr;
    TZoneObject& o = *z->Objects;
    const TEnvelopeMove move = same && z->Steady && in.BlocksPlayed < z->SteadyUntil && !UpdateEveryBlock_
                                   ? EnvelopeMove(*z, o)
                                   : TEnvelopeMove::More;
    if (move == TEnvelopeMove::CutoffOnly) {
      UpdateZoneCutoff(in, *z, twin);
    } else if (move == TEnvelopeMove::More) {
      if (z->Simple)
        UpdateZoneSimple(in, *z, twin);
      else
        UpdateZoneFull(in, *z, twin);
    }
    if (z->ZoneState == 2) continue;
    if (o.VolumeEnv.CurrentStage == 0 && o.VolumeEnv.State == TEnvStages::esRunning) {
      z->Position = static_cast<float>(z->Bounds.Start);
      z->Reader.Ended = false;
      if (twin) {
        twin->Position = static_cast<float>(twin->Bounds.Start);
        twin->Reader.Ended = false;
      }
    }
    alive = true;
    int32_t kind = written ? kSinkAdd : kSinkStore;
    if (index == lastRendering && !suspect) kind = rendered == 0 ? kSinkStraight : kSinkLast;
    ++rendered;
    suspect |= !RenderZone(*z, twin, written, work, given, kind);
    written = true;
    auto keepHot = [&](size_t at, const TInstrXSampleData& zone, bool envelopes) {
      if (at >= static_cast<size_t>(kHotZones)) return;
      auto stageOf = [](const TEnvStages& e) -> const void* {
        return e.CurrentStage >= 0 && e.CurrentStage < e.StageCount ? &e.Stages[static_cast<size_t>(e.CurrentStage)]
                                                                    : nullptr;
      };
      // A twin's envelopes do not run: neither are they asked for.
      Hot_[at].Stages[0] = envelopes ? stageOf(o.VolumeEnv) : nullptr;
      // A zone without the modulation envelope never reads it: neither is it asked for.
      Hot_[at].Stages[1] = envelopes && zone.ModEnvOn() ? stageOf(o.ModEnv) : nullptr;
      const int16_t* data = zone.Sample->Values();
      const int16_t* next = data ? data + static_cast<ptrdiff_t>(zone.Position) * zone.Channels : nullptr;
      Hot_[at].Next = next;
      Hot_[at].Steady = z->Steady;
      Hot_[at].ModEnv = envelopes && zone.ModEnvOn();
      if (!next) return;  // a sample without values reads none
      // Ask now for the lines the next block reads: a block later they wait
      // in the cache instead of stalling the reader one gather at a time.
      const double reach = std::min(std::abs(static_cast<double>(zone.Step)) * Context->BlockSize + 4.0, 512.0);
      const char* from = reinterpret_cast<const char*>(next);
      const char* to = from + static_cast<ptrdiff_t>(reach) * zone.Channels * 2;
      for (const char* q = from; q < to; q += 64) __builtin_prefetch(q);
    };
    if (!follows) {
      keepHot(index, *z, true);
      if (twin) keepHot(index + 1, *twin, false);
    }
    if (z->ZoneState != 2) {
      if (o.VolumeEnv.State == TEnvStages::esIdle)
        z->ZoneState = 2;
      else if (o.VolumeEnv.State == TEnvStages::esReleasing &&
               (!(z->ModEnvOn() && !IgnoreEnvelopes) || o.ModEnv.State != TEnvStages::esRunning))
        z->ZoneState = 1;
    }
    if (twin) twin->ZoneState = z->ZoneState;
  }
  if (!written) {
    if (!given) ClearOutput();
  } else if (suspect) {
    DropNonFinite(!given);
  } else if (given && !oneSlice) {
    // The sums times the gain (one times a value changes no bit of it).
    const int32_t n = Context->BlockSize;
    const TSinkSides sums{nullptr, nullptr, given->Left, given->Right, given->Scratch, given->Scratch + n, nullptr};
    SinkRun<kSinkStraight, false>(sums, n, 1.0, 1.0, 0.0, 0.0, given->Gain);
  }
  ++BlocksAlive;
  ++BlocksPlayed;
  if (NoteState == kSamplerReleased) ++BlocksReleased;
  HavePitch_ = true;
  if (!alive) {
    NoteState = kSamplerFinished;
    BlocksAlive = 0;
    BlocksReleased = 0;
  }
}

void TDSPSamplerInstr::RenderBlockInto(double* out) {
  double* own = OutputBuffer;
  OutputBuffer = out;
  RenderBlock();
  OutputBuffer = own;
}

void TDSPSamplerInstr::DropNonFinite(bool clearOutput) {
  // Inserts driven by extreme bank values ran away: the block is silenced and
  // its zones end rather than pass NaN or infinity on.
  if (clearOutput) ClearOutput();
  for (TInstrXSampleData* z : SoundingZones) {
    if (!z->Objects) continue;
    z->ZoneState = 2;
    z->Objects->VolumeEnv.Idle();
    z->Objects->ModEnv.Idle();
    for (int c = 0; c < 2; ++c) {
      if (z->Filter1[c]) z->Filter1[c]->ClearBuffers();
      if (z->Filter2[c]) z->Filter2[c]->ClearBuffers();
    }
  }
}

double TDSPSamplerInstr::Level() const {
  if (!HasZones || NoteState == kSamplerFinished) return 0.0;
  double level = 0.0;
  for (const TInstrXSampleData* z : SoundingZones)
    if (z->ZoneState != 2 && z->Objects && !z->Follows)
      level = std::max(level, z->Objects->VolumeEnv.Gain * z->SampleGain);
  return level;
}

void TDSPSamplerInstr::FadeOut() {
  if (!Playing || !HasZones || NoteState == kSamplerFinished) return;
  for (TInstrXSampleData* z : SoundingZones) {
    if (z->ZoneState == 2 || z->Follows) continue;
    z->Objects->VolumeEnv.FadeOut();
    if (z->Values && z->Values->Env2On) z->Objects->ModEnv.FadeOut();
  }
}
