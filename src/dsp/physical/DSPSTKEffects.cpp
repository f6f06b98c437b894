/*
 * Runs the input through two delay lines whose delays move with time, then blends the result with
 * the dry input. In the chorus two sine oscillators sweep the lines, one per output side, and
 * Output is the mean of both sides. In the pitch shifter a steadily changing delay alters the
 * speed at which the signal is read back, and a second tap half a circle away covers the jump.
 * Both set the delays for a sample before feeding it to the lines.
 */
#include "dsp/physical/DSPSTKEffects.h"

#include <cmath>
#include <cstring>

namespace {

double Limit01(double m) { return m < 0.0 ? 0.0 : (m > 1.0 ? 1.0 : m); }

// Magnitudes below about 2^-1015 (denormals included) become 0.
double FlushTiny(double x) {
  // Bits 55 to 62 are the upper eight of the eleven exponent bits; all zero means an exponent
  // field below 8, hence the limit 2^(8-1023).
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return ((bits >> 55) & 0xFF) == 0 ? 0.0 : x;
}

}  // namespace

TDSPSTK_Chorus::TDSPSTK_Chorus() {
  for (auto& m : Mods) {
    m = std::make_unique<TSineOsc2>();
    m->ShareRateContext();
    m->SetRateContext(Context);
  }
  // Inner objects follow the owner's context rather than keeping their own.
  for (auto& l : Lines) l.ShareRateContext();
  // Room for the default base delay, so a rate change re-sizes in place.
  Lines[0].Reserve(static_cast<int32_t>(std::lround(BaseDelay * 1.414 + 2.0)));
  Lines[1].Reserve(static_cast<int32_t>(std::lround(BaseDelay + 2.0)));
  ApplySettingsHook();
  Clear();
}

void TDSPSTK_Chorus::ApplySettingsHook() {
  const double base = static_cast<double>(std::lround(BaseDelay));
  // A BaseDelay of 45 gives limits of 66 and 47 samples, above the 63.63 and 45 that ProcessSample
  // reaches while the sines stay within -1..1.
  Lines[0].SetMaxDelay(static_cast<int32_t>(std::lround(BaseDelay * 1.414 + 2.0)), base);
  Lines[1].SetMaxDelay(static_cast<int32_t>(std::lround(BaseDelay + 2.0)), base);
  BaseLength = BaseDelay;
  Mods[0]->SetFrequency(0.2);
  Mods[1]->SetFrequency(0.222222);
  ModDepth = 0.05;
  EffectMix = 0.5;
}

void TDSPSTK_Chorus::SetModFrequency(double hz) {
  Mods[0]->SetFrequency(hz);
  Mods[1]->SetFrequency(hz * 1.1111);
}

void TDSPSTK_Chorus::SetEffectMix(double m) { EffectMix = Limit01(m); }

void TDSPSTK_Chorus::Clear() {
  Lines[0].Clear();
  Lines[1].Clear();
  LeftOut = 0.0;
  RightOut = 0.0;
}

void TDSPSTK_Chorus::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Stk::SetRateContext(given);
  for (auto& m : Mods) m->SetRateContext(Context);
  for (auto& l : Lines) l.SetRateContext(Context);
  ApplySettingsHook();
}

namespace {

// The table oscillator's ProcessSample then Advance, as TDSPTableOscillator
// has them, where they can be inlined (two per sample); answers the output.
inline double SineStep(TDSPTableOscillator& o) {
  // A change to wrapping, interpolation or scaling in TDSPTableOscillator has to be repeated here,
  // since this path does not call those methods.
  const double len = static_cast<double>(o.TableLength);
  double phase = o.Phase;
  if (!(phase >= 0.0 && phase < len)) phase = o.Wrap(phase);
  const double out = o.Interpolate(phase) * o.Amplitude;
  phase += o.Increment + o.StepOffset;
  if (!(phase >= 0.0 && phase < len)) phase = o.Wrap(phase);
  o.Phase = phase;
  o.Output = out;
  return out;
}

}  // namespace

void TDSPSTK_Chorus::ProcessSample() {
  const double x = Input;
  const double m = EffectMix;
  const double mod0 = SineStep(*Mods[0]);
  const double mod1 = SineStep(*Mods[1]);
  // The lines are of exactly that class: their own routines, inlined.
  Lines[0].TDSPSTK_DelayL::SetDelay(BaseLength * 0.707 * (1.0 + mod0));
  Lines[1].TDSPSTK_DelayL::SetDelay(BaseLength * 0.5 * (1.0 - mod1));
  Lines[0].Input = x;
  Lines[0].TDSPSTK_DelayL::ProcessSample();
  Lines[1].Input = x;
  Lines[1].TDSPSTK_DelayL::ProcessSample();
  LeftOut = (1.0 - m) * x + m * Lines[0].Output;
  RightOut = (1.0 - m) * x + m * Lines[1].Output;
  Output = FlushTiny((LeftOut + RightOut) * 0.5);
}

TDSPSTK_PitShift::TDSPSTK_PitShift() {
  for (auto& l : Lines) l.ShareRateContext();
  Lines[0].SetMaxDelay(1024, 12.0);
  Lines[1].SetMaxDelay(1024, 512.0);
}

void TDSPSTK_PitShift::SetShift(double shift) {
  if (shift == 1.0) {
    Rate = 0.0;
    Delay0 = 512.0;
  } else if (std::isfinite(shift)) {
    // A shift of 2 gives -1: the delay shrinks by one each sample, so reading runs at double
    // speed, an octave up.
    Rate = 1.0 - shift;
  }
}

void TDSPSTK_PitShift::SetEffectMix(double m) { EffectMix = Limit01(m); }

void TDSPSTK_PitShift::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Stk::SetRateContext(given);
  for (auto& l : Lines) l.SetRateContext(Context);
}

namespace {

// Onto the circle 12..1012 by one modulo.
double OnCircle(double d) {
  if (d > 1012.0 || d < 12.0) {
    // 1013 lands on 13, and 11 lands on 1011.
    d = std::fmod(d - 12.0, 1000.0);
    if (d < 0.0) d += 1000.0;
    d += 12.0;
  }
  return d;
}

}  // namespace

void TDSPSTK_PitShift::ProcessSample() {
  const double x = Input;
  Delay0 = OnCircle(Delay0 + Rate);
  Delay1 = OnCircle(Delay0 + 500.0);
  Lines[0].SetDelay(Delay0);
  Lines[1].SetDelay(Delay1);
  // Delay0 jumps between 12 and 1012, where Env0 is 0; Delay1 jumps as Delay0 passes 512, where
  // Env1 is 0. Each tap is thus faded out around its own leap.
  Env1 = std::fabs(Delay0 - 512.0) * 0.002;
  Env0 = 1.0 - Env1;
  Lines[0].Input = x;
  Lines[0].ProcessSample();
  Lines[1].Input = x;
  Lines[1].ProcessSample();
  const double y = Env0 * Lines[0].Output + Env1 * Lines[1].Output;
  Output = EffectMix * y + (1.0 - EffectMix) * x;
}
