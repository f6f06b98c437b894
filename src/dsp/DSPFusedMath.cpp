// Fused routines: one loop computing a run of consecutive math controls, chosen by
// TDSPMathControl::GetFusedRoutine for a compiled call list.
#include <immintrin.h>

#include <utility>

#include "dsp/DSPMathControls.h"
#include "dsp/DSPMathUtils.h"

namespace {

// The operations a fused run can contain. The vector step treats whatever is not add, multiply or
// subtract as kAbs, so kRnd may appear in voice runs only.
enum Op : int { kAdd, kMul, kSub, kAbs, kRnd };

// Scalar form of one operation, used for voices and for block tails. kRnd goes through RoundToInt
// just as TDSPRound::ProcessVoiceSample does, so a fused voice and a separate one agree.
template <int O>
inline double Apply(double a, double b) {
  if constexpr (O == kAdd) return a + b;
  else if constexpr (O == kMul) return a * b;
  else if constexpr (O == kSub) return a - b;
  else if constexpr (O == kAbs) return __builtin_fabs(a);
  else return static_cast<double>(dsp::RoundToInt(a));
}

// Guards each read of the second input, so a one-operand control's second pointer is not
// dereferenced.
template <int O>
constexpr bool ReadsB() {
  return O == kAdd || O == kMul || O == kSub;
}

// dynamic_cast also accepts classes derived from T, so a subclass that changes the arithmetic of
// its base would still be fused with the base's operation. A null control gives false.
template <class T>
bool Is(TDSPControl* c) {
  return dynamic_cast<T*>(c) != nullptr;
}

// True if at least one input is held constant. When both are, SignalInput and FillFusedContext
// alike treat B as the constant.
bool HasConstantInput(const TDSPControl* c) { return c->InputAConstant || c->InputBConstant; }

// The input of c that carries the signal (the other one being held constant).
const double* SignalInput(const TDSPControl* c) { return c->InputBConstant ? c->Inputs[0] : c->Inputs[1]; }

// Converts a derived member pointer to the type stored in the call list. The result may only be
// called on an object that really is a TDSPMathControl, here the first control of the run.
TDSPBlockRoutine R(void (TDSPMathControl::*m)()) { return static_cast<TDSPBlockRoutine>(m); }

// Block loops run the covered controls chunk by chunk: within a chunk of W
// samples every control in turn loads its inputs, computes and stores, so a
// control that reads an earlier one's output sees this chunk's values. Each
// control reads and writes only index i for sample i, so the result equals the
// controls run one after another over the whole block (buffers are either the
// same or disjoint, never offset views of each other). The scalar tail covers
// block sizes that are not a multiple of W.
struct Sse2Ops {
  using V = __m128d;
  static constexpr int32_t W = 2;
  // Unaligned loads and stores, so the buffers need no 16-byte alignment.
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  // -0.0 has only the sign bit set, so and-not clears the sign and keeps the rest: -3.5 becomes
  // 3.5.
  static V Abs(V a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
};

// r carries the previous control's result in a register. Mode 1 uses it as the first operand and
// mode 2 as the second, saving a reload; control 0 has no predecessor and always loads. Every
// result is still stored, because later controls or outside readers may need it. The comma folds
// run left to right, which keeps the controls in order. The tail ignores the modes and reads back
// what was just stored. With 7 samples and W = 4, one chunk covers 0..3 and the tail covers 4..6.
#define ZARVO_FUSED_BLOCK_LOOP(Name, Attr, Ops)                                                         \
  template <int O, size_t K>                                                                            \
  Attr __attribute__((always_inline)) inline void Name##Step(typename Ops::V& r, const double* const* in1, \
                                                             const double* const* in2, double* const* out, \
                                                             const uint8_t* mode, int32_t j) {          \
    using V = typename Ops::V;                                                                          \
    const uint8_t m = K == 0 ? 0 : mode[K];                                                             \
    const V a = m == 1 ? r : Ops::Load(in1[K] + j);                                                     \
    if constexpr (O == kAdd || O == kMul || O == kSub) {                                                \
      const V b = m == 2 ? r : Ops::Load(in2[K] + j);                                                   \
      if constexpr (O == kAdd) r = Ops::Add(a, b);                                                      \
      else if constexpr (O == kMul) r = Ops::Mul(a, b);                                                 \
      else r = Ops::Sub(a, b);                                                                          \
    } else {                                                                                            \
      r = Ops::Abs(a);                                                                                  \
    }                                                                                                   \
    Ops::Store(out[K] + j, r);                                                                          \
  }                                                                                                     \
  template <int... Op, size_t... K>                                                                     \
  Attr void Name(const TFusedMathContext& f, int32_t last, std::index_sequence<K...>) {                 \
    constexpr int32_t W = Ops::W;                                                                       \
    const double* in1[] = {f.In1[K]...};                                                                \
    const double* in2[] = {f.In2[K]...};                                                                \
    double* out[] = {f.Out[K]...};                                                                      \
    const uint8_t mode[] = {f.ChainMode[K]...};                                                         \
    const int32_t n = last + 1;                                                                         \
    int32_t j = 0;                                                                                      \
    for (; j + W <= n; j += W) {                                                                        \
      typename Ops::V r{};                                                                              \
      (Name##Step<Op, K>(r, in1, in2, out, mode, j), ...);                                              \
    }                                                                                                   \
    for (; j < n; ++j) ((out[K][j] = Apply<Op>(in1[K][j], ReadsB<Op>() ? in2[K][j] : 0.0)), ...);       \
  }

// The attribute argument is left empty, so this variant compiles for the file's normal target.
ZARVO_FUSED_BLOCK_LOOP(BlockLoop, , Sse2Ops)
#if defined(__x86_64__)
#define ZARVO_FUSED_AVX 1
struct AvxOps {
  using V = __m256d;
  static constexpr int32_t W = 4;
  // The target attribute permits 256-bit instructions in these helpers alone, so they can be
  // inlined into BlockLoopAvx while the rest of the file still runs on processors without AVX.
  __attribute__((target("avx"))) static V Load(const double* p) { return _mm256_loadu_pd(p); }
  __attribute__((target("avx"))) static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  __attribute__((target("avx"))) static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  __attribute__((target("avx"))) static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  __attribute__((target("avx"))) static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  __attribute__((target("avx"))) static V Abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
};
// May only be entered when gUseAvx is true, as FusedBlock checks; other processors would fault on
// its instructions.
ZARVO_FUSED_BLOCK_LOOP(BlockLoopAvx, __attribute__((target("avx"))), AvxOps)
#endif
#undef ZARVO_FUSED_BLOCK_LOOP

#ifdef ZARVO_FUSED_AVX
// Decided once at start-up; the 256-bit loops give the same IEEE results.
bool gUseAvx = __builtin_cpu_supports("avx");
#else
bool gUseAvx = false;
#endif

// Single-voice counterpart of the vector step: the same chain modes, applied at index v. If both
// operands are the predecessor's output, mode 1 supplies the first, and the second is loaded from
// the slot the predecessor has just written.
template <int O, size_t K>
inline void VoiceOne(double& r, const TFusedMathContext& f, uint16_t v) {
  const uint8_t m = K == 0 ? 0 : f.ChainMode[K];
  const double a = m == 1 ? r : f.In1[K][v];
  if constexpr (ReadsB<O>()) {
    const double b = m == 2 ? r : f.In2[K][v];
    r = Apply<O>(a, b);
  } else {
    r = Apply<O>(a, 0.0);
  }
  f.Out[K][v] = r;
}

// The fold runs the controls in list order, with r passing each result to the next one.
template <int... Ops, size_t... K>
inline void VoiceStep(const TFusedMathContext& f, uint16_t v, std::index_sequence<K...>) {
  double r = 0.0;
  (VoiceOne<Ops, K>(r, f, v), ...);
}

}  // namespace

// Runs on the first control of the run, whose Fused must have been filled beforehand. BlockLast is
// the index of the last sample, so the loop covers BlockLast + 1 samples.
template <int... Ops>
void TDSPMathControl::FusedBlock() {
#ifdef ZARVO_FUSED_AVX
  if (gUseAvx) {
    BlockLoopAvx<Ops...>(Fused, Context->BlockLast, std::make_index_sequence<sizeof...(Ops)>{});
    return;
  }
#endif
  BlockLoop<Ops...>(Fused, Context->BlockLast, std::make_index_sequence<sizeof...(Ops)>{});
}

template <int... Ops>
void TDSPMathControl::FusedVoice() {
  VoiceStep<Ops...>(Fused, CurrentVoiceIndex, std::make_index_sequence<sizeof...(Ops)>{});
}

// Two-control voice step with the wiring fixed at compile time, so no chain mode is tested per
// call. The first result is stored before the second control's inputs are read, so a link that
// goes through memory also sees the new value.
template <int Mode, int O0, int O1>
void TDSPMathControl::FusedVoicePair() {
  const uint16_t v = CurrentVoiceIndex;
  const double r = Apply<O0>(Fused.In1[0][v], ReadsB<O0>() ? Fused.In2[0][v] : 0.0);
  Fused.Out[0][v] = r;
  const double a = Mode == 1 ? r : Fused.In1[1][v];
  const double b = ReadsB<O1>() ? (Mode == 2 ? r : Fused.In2[1][v]) : 0.0;
  Fused.Out[1][v] = Apply<O1>(a, b);
}

// Turns the runtime chain mode into a template argument. Mode 0 loads both operands of the second
// control from their buffers.
template <int O0, int O1>
TDSPBlockRoutine TDSPMathControl::VoicePairRoutine(uint8_t mode) {
  if (mode == 1) return R(&TDSPMathControl::FusedVoicePair<1, O0, O1>);
  if (mode == 2) return R(&TDSPMathControl::FusedVoicePair<2, O0, O1>);
  return R(&TDSPMathControl::FusedVoicePair<0, O0, O1>);
}

// The suffix spells the operations in run order: A add, M multiply, S subtract, R round.
// GetFusedRoutine must match the same order of classes, because the routine doesn't check them.
void TDSPMathControl::FusedBlockAA() { FusedBlock<kAdd, kAdd>(); }
void TDSPMathControl::FusedBlockAM() { FusedBlock<kAdd, kMul>(); }
void TDSPMathControl::FusedBlockAS() { FusedBlock<kAdd, kSub>(); }
void TDSPMathControl::FusedBlockAMAMAM() { FusedBlock<kAdd, kMul, kAdd, kMul, kAdd, kMul>(); }
void TDSPMathControl::FusedBlockMAMAMAMA() { FusedBlock<kMul, kAdd, kMul, kAdd, kMul, kAdd, kMul, kAdd>(); }
void TDSPMathControl::FusedBlockMMAMAMAM() { FusedBlock<kMul, kMul, kAdd, kMul, kAdd, kMul, kAdd, kMul>(); }
void TDSPMathControl::FusedBlockMAbsAMAbs() { FusedBlock<kMul, kAbs, kAdd, kMul, kAbs>(); }
void TDSPMathControl::FusedVoiceAA() { FusedVoice<kAdd, kAdd>(); }
void TDSPMathControl::FusedVoiceAM() { FusedVoice<kAdd, kMul>(); }
void TDSPMathControl::FusedVoiceAR() { FusedVoice<kAdd, kRnd>(); }
void TDSPMathControl::FusedVoiceAS() { FusedVoice<kAdd, kSub>(); }
void TDSPMathControl::FusedVoiceMA() { FusedVoice<kMul, kAdd>(); }
void TDSPMathControl::FusedVoiceMM() { FusedVoice<kMul, kMul>(); }
void TDSPMathControl::FusedVoiceMS() { FusedVoice<kMul, kSub>(); }
void TDSPMathControl::FusedVoiceARA() { FusedVoice<kAdd, kRnd, kAdd>(); }
void TDSPMathControl::FusedVoiceARS() { FusedVoice<kAdd, kRnd, kSub>(); }
void TDSPMathControl::FusedVoiceMAM() { FusedVoice<kMul, kAdd, kMul>(); }
void TDSPMathControl::FusedVoiceMMA() { FusedVoice<kMul, kMul, kAdd>(); }
void TDSPMathControl::FusedVoiceMMS() { FusedVoice<kMul, kMul, kSub>(); }
void TDSPMathControl::FusedVoiceMASMAMA() { FusedVoice<kMul, kAdd, kSub, kMul, kAdd, kMul, kAdd>(); }

// Used when both controls have a constant input but K0's output must still be written. Constants
// are read from element 0 once per block, so a constant buffer has to hold one value throughout.
// out0[i] is written before s1[i] is read, so K1 may take K0's output as its signal.
void TDSPMathControl::FusedMulAddConstants() {
  const int32_t last = Context->BlockLast;
  const double c0 = Fused.Constant[0][0], c1 = Fused.Constant[1][0];
  const double* s0 = Fused.Signal[0];
  const double* s1 = Fused.Signal[1];
  double* out0 = Fused.Out[0];
  double* out1 = Fused.Out[1];
  for (int32_t i = 0; i <= last; ++i) {
    out0[i] = c0 * s0[i];
    out1[i] = c1 + s1[i];
  }
}

// The chained routines compute K1 straight from K0's signal input; K0's output
// buffer, whose only reader is K1, is not written.
#define ZARVO_CHAINED(Name, Setup, Expression)                 \
  void TDSPMathControl::Name() {                               \
    const int32_t last = Context->BlockLast;                   \
    const double c0 = Fused.Constant[0][0];                    \
    const double c1 = Fused.Constant[1][0];                    \
    const double* s0 = Fused.Signal[0];                        \
    double* out1 = Fused.Out[1];                               \
    Setup;                                                     \
    for (int32_t i = 0; i <= last; ++i) out1[i] = Expression;  \
  }

// FusedMulThenMul and FusedAddThenAdd combine the constants ahead of the loop: c0 = 2 and c1 = 3
// turn 0.5 into 6 * 0.5 = 3. This regroups the arithmetic, so the last bits can differ from
// running the two controls separately. The mixed pairs keep the original order of operations.
ZARVO_CHAINED(FusedMulThenAdd, (void)0, c1 + c0 * s0[i])
ZARVO_CHAINED(FusedMulThenMul, const double k = c1 * c0, k * s0[i])
ZARVO_CHAINED(FusedAddThenAdd, const double k = c1 + c0, k + s0[i])
ZARVO_CHAINED(FusedAddThenMul, (void)0, c1 * (c0 + s0[i]))
#undef ZARVO_CHAINED

void TDSPMathControl::FusedMulThenSub() {
  const int32_t last = Context->BlockLast;
  const double c0 = Fused.Constant[0][0], c1 = Fused.Constant[1][0];
  const double* s0 = Fused.Signal[0];
  double* out1 = Fused.Out[1];
  // Subtraction is not symmetric, so the side of the constant matters. With a product of 0.25 and
  // c1 = 1, a constant B gives -0.75 and a constant A gives 0.75.
  if (Fused.ConstantIsB[1]) {
    for (int32_t i = 0; i <= last; ++i) out1[i] = c0 * s0[i] - c1;
  } else {
    for (int32_t i = 0; i <= last; ++i) out1[i] = c1 - c0 * s0[i];
  }
}

void TDSPMathControl::FusedAddThenSub() {
  const int32_t last = Context->BlockLast;
  const double c0 = Fused.Constant[0][0], c1 = Fused.Constant[1][0];
  const double* s0 = Fused.Signal[0];
  double* out1 = Fused.Out[1];
  // Same choice of side as in FusedMulThenSub, with the sum formed first.
  if (Fused.ConstantIsB[1]) {
    for (int32_t i = 0; i <= last; ++i) out1[i] = (c0 + s0[i]) - c1;
  } else {
    for (int32_t i = 0; i <= last; ++i) out1[i] = c1 - (c0 + s0[i]);
  }
}

// Returns the previous setting so that a caller can restore it. Asking for wide vectors on a
// processor without AVX leaves them off.
bool SetFusedMathWideVectors(bool on) {
  const bool was = gUseAvx;
#ifdef ZARVO_FUSED_AVX
  gUseAvx = on && __builtin_cpu_supports("avx");
#else
  (void)on;
#endif
  return was;
}

// Takes a snapshot of the run's pointers. If an input is relinked or a buffer reallocated later,
// the context must be filled again, or the routine keeps using the old addresses.
void TDSPMathControl::FillFusedContext(TDSPControl* const* run, int32_t covered) {
  // Starts from an empty context, so links and constants of an earlier run cannot linger.
  Fused = TFusedMathContext{};
  Fused.Covered = covered;
  for (int32_t k = 0; k < covered && k < TFusedMathContext::kMaxCovered; ++k) {
    TDSPControl* c = run[k];
    Fused.In1[k] = c->Inputs[0];
    Fused.In2[k] = c->Inputs[1];
    Fused.Out[k] = c->OutputBuffer;
    // Only the direct predecessor counts as chained. A value from further back is loaded from its
    // buffer, which the earlier control has already written.
    if (k > 0 && c->Inputs[0] == run[k - 1]->OutputBuffer) Fused.ChainMode[k] = 1;
    else if (k > 0 && c->Inputs[1] == run[k - 1]->OutputBuffer) Fused.ChainMode[k] = 2;
    if (k < TFusedMathContext::kMaxConstant) {
      // B is tested first, matching SignalInput when both inputs are constant.
      if (c->InputBConstant) {
        Fused.Constant[k] = c->Inputs[1];
        Fused.Signal[k] = c->Inputs[0];
        Fused.ConstantIsB[k] = true;
      } else if (c->InputAConstant) {
        Fused.Constant[k] = c->Inputs[0];
        Fused.Signal[k] = c->Inputs[1];
      }
    }
  }
}

void TDSPMathControl::GetFusedRoutine(TDSPControl* const* run, int32_t n, int32_t& absorbed, bool queryOnly,
                                      bool blockMode, TDSPBlockRoutine& routine) {
  // absorbed counts the controls after this one that the routine replaces, so an eight-control run
  // reports 7. The value -1 with a null routine means that nothing was fused and each control runs
  // by itself.
  absorbed = -1;
  routine = nullptr;
  if (!run || n < 2 || run[0] != this) return;

  using M = TDSPMultiply2;
  using A = TDSPAdd2;
  using S = TDSPSubtract;
  using Abs = TDSPAbs;
  using Rd = TDSPRound;
  TDSPControl* const* k = run;
  // Class pattern of k[1..] (only called after n is checked).
  auto chained = [&] {
    // K0's output may be skipped only if K1 is its sole reader and takes it as its signal. If K0's
    // output is K1's constant input, the pair does not qualify.
    return HasConstantInput(k[0]) && HasConstantInput(k[1]) && k[0]->SingleConsumer &&
           SignalInput(k[1]) == k[0]->OutputBuffer;
  };
  auto both = [&] { return HasConstantInput(k[0]) && HasConstantInput(k[1]); };

  // Candidates are tried from most to least specific: constant pairs first, then longer runs
  // before shorter ones, and each later group is guarded by !chosen. Every length test comes
  // before the deeper k[] entries are read, so n also bounds the array access.
  TDSPBlockRoutine chosen = nullptr;
  int32_t covered = 0;
  auto pick = [&](void (TDSPMathControl::*m)(), int32_t c) {
    chosen = R(m);
    covered = c;
  };

  if (Is<M>(k[0])) {
    if (blockMode && chained()) {
      if (Is<A>(k[1])) pick(&TDSPMathControl::FusedMulThenAdd, 2);
      else if (Is<M>(k[1])) pick(&TDSPMathControl::FusedMulThenMul, 2);
      else if (Is<S>(k[1])) pick(&TDSPMathControl::FusedMulThenSub, 2);
    }
    // Reached when the pair failed chained(), for instance because K0 has several consumers.
    if (!chosen && blockMode && both() && Is<A>(k[1])) pick(&TDSPMathControl::FusedMulAddConstants, 2);
    // A block run that starts with a multiply has no generic two-control fallback, so without a
    // constant pair or one of the longer patterns it stays unfused.
    if (!chosen && n >= 8 && blockMode) {
      if (Is<M>(k[1]) && Is<A>(k[2]) && Is<M>(k[3]) && Is<A>(k[4]) && Is<M>(k[5]) && Is<A>(k[6]) && Is<M>(k[7]))
        pick(&TDSPMathControl::FusedBlockMMAMAMAM, 8);
      else if (Is<A>(k[1]) && Is<M>(k[2]) && Is<A>(k[3]) && Is<M>(k[4]) && Is<A>(k[5]) && Is<M>(k[6]) &&
               Is<A>(k[7]))
        pick(&TDSPMathControl::FusedBlockMAMAMAMA, 8);
    }
    if (!chosen && n >= 7 && !blockMode && Is<A>(k[1]) && Is<S>(k[2]) && Is<M>(k[3]) && Is<A>(k[4]) &&
        Is<M>(k[5]) && Is<A>(k[6]))
      pick(&TDSPMathControl::FusedVoiceMASMAMA, 7);
    if (!chosen && n >= 5 && blockMode && Is<Abs>(k[1]) && Is<A>(k[2]) && Is<M>(k[3]) && Is<Abs>(k[4]))
      pick(&TDSPMathControl::FusedBlockMAbsAMAbs, 5);
    if (!chosen && n >= 3 && !blockMode) {
      if (Is<M>(k[1]) && Is<A>(k[2])) pick(&TDSPMathControl::FusedVoiceMMA, 3);
      else if (Is<M>(k[1]) && Is<S>(k[2])) pick(&TDSPMathControl::FusedVoiceMMS, 3);
      else if (Is<A>(k[1]) && Is<M>(k[2])) pick(&TDSPMathControl::FusedVoiceMAM, 3);
    }
    // Tried last, since the three-control patterns above begin with the same pairs and absorb one
    // control more.
    if (!chosen && !blockMode) {
      if (Is<M>(k[1])) pick(&TDSPMathControl::FusedVoiceMM, 2);
      else if (Is<A>(k[1])) pick(&TDSPMathControl::FusedVoiceMA, 2);
      else if (Is<S>(k[1])) pick(&TDSPMathControl::FusedVoiceMS, 2);
    }
  } else if (Is<A>(k[0])) {
    if (blockMode && chained()) {
      if (Is<A>(k[1])) pick(&TDSPMathControl::FusedAddThenAdd, 2);
      else if (Is<M>(k[1])) pick(&TDSPMathControl::FusedAddThenMul, 2);
      else if (Is<S>(k[1])) pick(&TDSPMathControl::FusedAddThenSub, 2);
    }
    if (!chosen && n >= 6 && blockMode && Is<M>(k[1]) && Is<A>(k[2]) && Is<M>(k[3]) && Is<A>(k[4]) &&
        Is<M>(k[5]))
      pick(&TDSPMathControl::FusedBlockAMAMAM, 6);
    // Runs with a round are offered to voices only, because the vector step has no rounding
    // operation.
    if (!chosen && n >= 3 && !blockMode && Is<Rd>(k[1])) {
      if (Is<A>(k[2])) pick(&TDSPMathControl::FusedVoiceARA, 3);
      else if (Is<S>(k[2])) pick(&TDSPMathControl::FusedVoiceARS, 3);
    }
    if (!chosen) {
      if (Is<M>(k[1])) pick(blockMode ? &TDSPMathControl::FusedBlockAM : &TDSPMathControl::FusedVoiceAM, 2);
      else if (Is<A>(k[1])) pick(blockMode ? &TDSPMathControl::FusedBlockAA : &TDSPMathControl::FusedVoiceAA, 2);
      else if (Is<S>(k[1])) pick(blockMode ? &TDSPMathControl::FusedBlockAS : &TDSPMathControl::FusedVoiceAS, 2);
      else if (Is<Rd>(k[1]) && !blockMode) pick(&TDSPMathControl::FusedVoiceAR, 2);
    }
  }

  if (!chosen) return;
  absorbed = covered - 1;
  routine = chosen;
  // A query leaves Fused untouched and reports the general routine, not the wired pair variant
  // chosen below.
  if (queryOnly) return;
  FillFusedContext(run, covered);
  // Two-control voice routines: a variant with the wiring built in.
  if (covered == 2 && !blockMode) {
    // Known only after FillFusedContext has compared the buffers, so the variant has to be picked
    // after that call.
    const uint8_t mode = Fused.ChainMode[1];
    if (chosen == R(&TDSPMathControl::FusedVoiceAA)) routine = VoicePairRoutine<kAdd, kAdd>(mode);
    else if (chosen == R(&TDSPMathControl::FusedVoiceAM)) routine = VoicePairRoutine<kAdd, kMul>(mode);
    else if (chosen == R(&TDSPMathControl::FusedVoiceAS)) routine = VoicePairRoutine<kAdd, kSub>(mode);
    else if (chosen == R(&TDSPMathControl::FusedVoiceAR)) routine = VoicePairRoutine<kAdd, kRnd>(mode);
    else if (chosen == R(&TDSPMathControl::FusedVoiceMA)) routine = VoicePairRoutine<kMul, kAdd>(mode);
    else if (chosen == R(&TDSPMathControl::FusedVoiceMM)) routine = VoicePairRoutine<kMul, kMul>(mode);
    else if (chosen == R(&TDSPMathControl::FusedVoiceMS)) routine = VoicePairRoutine<kMul, kSub>(mode);
  }
}
