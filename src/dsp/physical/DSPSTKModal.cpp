#include "dsp/physical/DSPSTKModal.h"

#include <algorithm>
#include <cmath>

#include "dsp/DSPMathUtils.h"

using stk::Nint;
using stk::RawToUnitClamped;

namespace {

double Clamp01(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }

}  // namespace

TDSPSTK_Modal::TDSPSTK_Modal(int16_t modes)
    : Filters(new TDSPSTK_BiQuad[static_cast<size_t>(modes)]),
      NModes(modes),
      Ratios(new double[static_cast<size_t>(modes)]()),
      PresetRatios(new double[static_cast<size_t>(modes)]()),
      Radii(new double[static_cast<size_t>(modes)]()),
      Lift(new double[static_cast<size_t>(modes)]()) {
  ShareRateContext();
  stk::ShareContext(Context, Envelope, Vibrato, StrikeFilter);
  TDSPSTK_Modal::InitModel();
  Clear();
}

void TDSPSTK_Modal::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Envelope, Vibrato, StrikeFilter);
  InitModel();
}

void TDSPSTK_Modal::InitModel() {
  // Fresh mode filters, on the model's own rate (not the default one), so the
  // modes ring where they should at every rate.
  const double b[] = {1.0, 0.0, 0.0};
  const double a[] = {1.0, 0.0, 0.0};
  for (int k = 0; k < NModes; ++k) {
    TDSPSTK_BiQuad& f = Filters[k];
    stk::ShareContext(Context, f);
    f.SetCoefficients(3, b, 3, a);
    f.SetGain(1.0);
    f.Clear();
  }
  Vibrato.SetFrequency(6.0);
  VibratoGain = 0.0;
  DirectGain = 0.0;
  MasterGain = 1.0;
  BaseFrequency = 440.0;
  StickHardness = 0.5;
  StrikePosition = 0.561;
}

void TDSPSTK_Modal::Clear() {
  StrikeFilter.Clear();
  for (int k = 0; k < NModes; ++k) Filters[k].Clear();
}

void TDSPSTK_Modal::SetRatioAndRadius(int k, double ratio, double radius) {
  if (k < 0 || k >= NModes) return;
  const double nyquist = static_cast<float>(Context->SampleRate * 0.5);
  double r = ratio;
  while (r * BaseFrequency > nyquist) r *= 0.5;
  PresetRatios[k] = ratio;
  Ratios[k] = r;
  Radii[k] = radius;
  TuneMode(k, ratio >= 0.0 ? ratio * BaseFrequency : -ratio, radius);
}

// A two-pole mode rings at 1/sin(w) of the pulse that strikes it: the input is
// lifted by sin(w) of the key, so every key rings at the level of its pulse
// (the bare modes spanned 56 dB from key 36 to 96). Every mode takes the key's
// lift, so the modes keep the preset's balance (each lifted by its own
// frequency, the third mode of C3 stood 12 dB under the key and pulled the
// heard pitch 96 cents sharp).
// The radii ring as they do at 22050 Hz, at every rate: as given per sample
// of 44.1 kHz the first preset was over in 0.4 s, and at 96 kHz in 0.2 s.
void TDSPSTK_Modal::TuneMode(int k, double frequency, double radius) {
  Filters[k].SetResonance(frequency, std::pow(radius, kRadiusRate / Context->SampleRate), false);
  const double s = std::fabs(std::sin(dsp::kTwoPiSingle * BaseFrequency * Context->InvRate));
  Lift[k] = s > 1e-3 ? s : 1e-3;
}

// From the preset's ratios, not the halved ones: once a top key had halved
// the third mode of the first preset, every later note on the voice rang it
// at 5.325 times the key, and C2 to E2 read 13 cents sharp.
void TDSPSTK_Modal::SetFrequency(double f) {
  BaseFrequency = f;
  for (int k = 0; k < NModes; ++k) SetRatioAndRadius(k, PresetRatios[k], Radii[k]);
}

void TDSPSTK_Modal::SetModeGain(int k, double g) {
  if (k >= 0 && k < NModes) Filters[k].SetGain(g);
}

// The touch sets the stick's filter (a soft one strikes darker); the level is
// the card's envelopes', which follow the velocity already (the strike at the
// velocity too put velocity 64 18 dB under 127).
void TDSPSTK_Modal::Strike(double a) {
  a = Clamp01(a);
  Envelope.SetRate(1.0);
  Envelope.SetTarget(a > 0.0 ? 1.0 : 0.0);
  StrikeFilter.SetPole(1.0 - a);
  Envelope.ProcessSample();
  StickPhase = 0.0;
  for (int k = 0; k < NModes; ++k) TuneMode(k, ModeFrequency(k), Radii[k]);
}

void TDSPSTK_Modal::SetExcitationRate(double rate) { ExcitationRate = rate > 0.0 ? rate : 0.0; }

// One half-sine of the stick, then nothing until the next strike. (A wave
// read at a sub-hertz frequency never struck: the modes only heard its slope.)
double TDSPSTK_Modal::ExcitationSample() {
  if (StickPhase >= 1.0) return 0.0;
  // Of one area whatever its length, so the stick's hardness moves the tone, not the level.
  const double step = ExcitationRate / (kStickSeconds * Context->SampleRate);
  const double x = std::sin(dsp::kPiSingle * StickPhase) * step * (0.5 * dsp::kPiSingle) * kStickArea;
  StickPhase += step;
  return x;
}

void TDSPSTK_Modal::Damp(double x) {
  // A factor above 1 would push the radii past 1 and the modes would grow.
  if (!(x < 1.0)) x = 1.0;
  for (int k = 0; k < NModes; ++k) TuneMode(k, ModeFrequency(k), x * Radii[k]);
}

void TDSPSTK_Modal::NoteOn(double f, double a) {
  Strike(a);
  SetFrequency(f);
}

void TDSPSTK_Modal::NoteOff(double a) { Damp(1.0 - 0.03 * a); }

void TDSPSTK_Modal::ProcessSample() {
  const double w = ExcitationSample();
  Envelope.ProcessSample();
  StrikeFilter.Input = Envelope.Output * w;
  StrikeFilter.ProcessSample();
  const double t = MasterGain * StrikeFilter.Output;
  double s = 0.0;
  for (int k = 0; k < NModes; ++k) {
    Filters[k].Input = t * Lift[k];
    Filters[k].ProcessSample();
    s += Filters[k].Output;
  }
  double o = t * DirectGain + (s - s * DirectGain);
  if (VibratoGain != 0.0) {
    Vibrato.ProcessSample();
    o *= 1.0 + VibratoGain * Vibrato.Output;
  }
  Output = o;
}

// ---- bar

namespace {

struct TBarPreset {
  float Ratio[4], Radius[4], Gain[4];
  float Hardness, Position, Direct;
};

constexpr TBarPreset kBarPresets[9] = {
    {{1.0f, 3.99f, 10.65f, -2443.0f}, {0.9996f, 0.9994f, 0.9994f, 0.999f}, {0.04f, 0.01f, 0.01f, 0.008f}, 0.429688f, 0.445312f, 0.09375f},
    {{1.0f, 2.01f, 3.9f, 14.37f}, {0.99995f, 0.99991f, 0.99992f, 0.9999f}, {0.025f, 0.015f, 0.015f, 0.015f}, 0.390625f, 0.570312f, 0.078125f},
    {{1.0f, 4.08f, 6.669f, -3725.0f}, {0.999f, 0.999f, 0.999f, 0.999f}, {0.06f, 0.05f, 0.03f, 0.02f}, 0.609375f, 0.359375f, 0.140625f},
    {{1.0f, 2.777f, 7.378f, 15.377f}, {0.996f, 0.994f, 0.994f, 0.99f}, {0.04f, 0.01f, 0.01f, 0.008f}, 0.460938f, 0.375f, 0.046875f},
    {{1.0f, 2.777f, 7.378f, 15.377f}, {0.99996f, 0.99994f, 0.99994f, 0.9999f}, {0.02f, 0.005f, 0.005f, 0.004f}, 0.453125f, 0.25f, 0.101562f},
    {{1.0f, 1.777f, 2.378f, 3.377f}, {0.996f, 0.994f, 0.994f, 0.99f}, {0.04f, 0.01f, 0.01f, 0.008f}, 0.3125f, 0.445312f, 0.109375f},
    {{1.0f, 1.004f, 1.013f, 2.377f}, {0.9999f, 0.9999f, 0.9999f, 0.999f}, {0.02f, 0.005f, 0.005f, 0.004f}, 0.398438f, 0.296875f, 0.070312f},
    {{1.0f, 4.0f, -1320.0f, -3960.0f}, {0.9996f, 0.999f, 0.9994f, 0.999f}, {0.04f, 0.01f, 0.01f, 0.008f}, 0.453125f, 0.453125f, 0.070312f},
    {{1.0f, 1.217f, 1.475f, 1.729f}, {0.999f, 0.999f, 0.999f, 0.999f}, {0.03f, 0.03f, 0.03f, 0.03f}, 0.390625f, 0.570312f, 0.078125f},
};

}  // namespace

TDSPSTK_Modal::TTablesReady::TTablesReady() { EnsureOscillatorWaveTables(); }

TDSPSTK_ModalBar::TDSPSTK_ModalBar() : TDSPSTK_Modal(4) { InitModel(); }

void TDSPSTK_ModalBar::InitModel() {
  TDSPSTK_Modal::InitModel();
  SetPreset(0);
}

void TDSPSTK_ModalBar::SetStickHardness(double h) {
  StickHardness = Clamp01(h);
  SetExcitationRate(0.25 * std::pow(4.0, StickHardness));
  MasterGain = 0.1 + 1.8 * StickHardness;
}

void TDSPSTK_ModalBar::SetStrikePosition(double p) {
  StrikePosition = Clamp01(p);
  const double angle = StrikePosition * dsp::kPiSingle;
  SetModeGain(0, 0.12 * std::sin(angle));
  SetModeGain(1, -0.03 * std::sin(3.9 * angle + 0.05));
  SetModeGain(2, 0.11 * std::sin(11.0 * angle - 0.05));
}

void TDSPSTK_ModalBar::SetPreset(int32_t n) {
  const int row = ((n % 9) + 9) % 9;
  const TBarPreset& p = kBarPresets[row];
  for (int k = 0; k < 4; ++k) {
    SetRatioAndRadius(k, p.Ratio[k], p.Radius[k]);
    SetModeGain(k, p.Gain[k]);
  }
  SetStickHardness(p.Hardness);
  SetStrikePosition(p.Position);
  DirectGain = p.Direct;
  VibratoGain = row == 1 ? 0.2 : 0.0;
}

void TDSPSTK_ModalBar::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: DirectGain = v; break;
    case 2: SetStickHardness(v); break;
    case 3: VibratoGain = 0.3 * v; break;
    case 4: SetStrikePosition(v); break;
    case 11: Vibrato.SetFrequency(raw); break;
    case 16: SetPreset(Nint(raw)); break;
    case 128: Envelope.SetTarget(v); break;
    default: break;
  }
}

// ---- waveguide mesh

TDSPSTK_Mesh2D::TDSPSTK_Mesh2D() {
  ShareRateContext();
  for (int i = 0; i < kMax; ++i) stk::ShareContext(Context, EdgeY[i], EdgeX[i]);
  SetNX(4);
  SetNY(4);
  InitModel();
}

void TDSPSTK_Mesh2D::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  for (int i = 0; i < kMax; ++i) stk::ShareContext(Context, EdgeY[i], EdgeX[i]);
  InitModel();
}

void TDSPSTK_Mesh2D::InitModel() {
  for (int i = 0; i < kMax; ++i) {
    for (TDSPSTK_OnePole* f : {&EdgeY[i], &EdgeX[i]}) {
      f->SetPole(0.05);
      f->SetGain(0.99);
    }
  }
  ClearMesh();
  Counter = 0;
  InputX = InputY = 0;
}

void TDSPSTK_Mesh2D::ClearMesh() {
  for (auto& row : V)
    for (double& x : row) x = 0.0;
  for (TWaves& w : Waves) w = TWaves{};
}

void TDSPSTK_Mesh2D::SetDecay(double g) {
  g = g > 0.0 ? (g < 1.0 ? g : 1.0) : 0.0;
  for (int i = 0; i < kMax; ++i) {
    EdgeY[i].SetGain(g);
    EdgeX[i].SetGain(g);
  }
}

void TDSPSTK_Mesh2D::SetInputPosition(double xf, double yf) {
  auto place = [](double f, int32_t n) {
    if (f < 0.0) return 0;
    if (f > 1.0) return n - 1;
    return stk::Nint(f * (n - 1));
  };
  InputX = place(xf, NX);
  InputY = place(yf, NY);
}

void TDSPSTK_Mesh2D::NoteOn(double /*frequency*/, double a) {
  // The junction may lie past a mesh made smaller since the position was set.
  const int x = InputX < NX ? InputX : NX - 1;
  const int y = InputY < NY ? InputY : NY - 1;
  TWaves& w = Waves[Counter & 1u];
  w.Xp[x][y] += a;
  w.Yp[x][y] += a;
}

void TDSPSTK_Mesh2D::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: SetInputPosition(v, v); break;
    case 2: SetNX(Nint(10.0 * v + 2.0)); break;
    case 4: SetNY(Nint(10.0 * v + 2.0)); break;
    case 11: SetDecay(0.9 + 0.1 * v); break;
    default: break;
  }
}

// The block form has no input: the same step per sample.
void TDSPSTK_Mesh2D::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  for (int32_t i = 0; i <= last; ++i) {
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPSTK_Mesh2D::ProcessSample() {
  const TWaves& in = Waves[Counter & 1u];
  TWaves& out = Waves[(Counter & 1u) ^ 1u];
  for (int x = 0; x < NX - 1; ++x) {
    for (int y = 0; y < NY - 1; ++y) {
      const double v = (in.Xp[x][y] + in.Xm[x + 1][y] + in.Yp[x][y] + in.Ym[x][y + 1]) * 0.5;
      V[x][y] = v;
      out.Xp[x + 1][y] = v - in.Xm[x + 1][y];
      out.Yp[x][y + 1] = v - in.Ym[x][y + 1];
      out.Xm[x][y] = v - in.Xp[x][y];
      out.Ym[x][y] = v - in.Yp[x][y];
    }
  }
  for (int y = 0; y < NY - 1; ++y) {
    EdgeY[y].Input = in.Xm[0][y];
    EdgeY[y].ProcessSample();
    out.Xp[0][y] = EdgeY[y].Output;
    out.Xm[NX - 1][y] = in.Xp[NX - 1][y];
  }
  for (int x = 0; x < NX - 1; ++x) {
    EdgeX[x].Input = in.Ym[x][0];
    EdgeX[x].ProcessSample();
    out.Yp[x][0] = EdgeX[x].Output;
    out.Ym[x][NY - 1] = in.Yp[x][NY - 1];
  }
  Output = in.Xp[NX - 1][NY - 2] + in.Yp[NX - 2][NY - 1];
  ++Counter;
}

// ---- banded waveguide

TDSPSTK_BandedWG::TDSPSTK_BandedWG() {
  ShareRateContext();
  for (int k = 0; k < kModes; ++k) stk::ShareContext(Context, Delays[k], Bandpass[k]);
  stk::ShareContext(Context, BowTable, Adsr);
  InitModel();
}

void TDSPSTK_BandedWG::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  for (int k = 0; k < kModes; ++k) stk::ShareContext(Context, Delays[k], Bandpass[k]);
  stk::ShareContext(Context, BowTable, Adsr);
  InitModel();
}

void TDSPSTK_BandedWG::InitModel() {
  NModes = 4;
  PluckMode = true;
  BowTable.SetSlope(3.0);
  Adsr.SetAllTimes(0.02, 0.005, 0.9, 0.01);
  Frequency = 220.0;
  SetPreset(0);  // gains from the base gain held so far
  BaseGain = 0.999;
  IntegrationConstant = 0.0;
  TrackVelocity = false;
  BowVelocity = 0.0;
  BowTarget = 0.0;
  BowPosition = 0.5;
  MaxVelocity = 0.6;
}

void TDSPSTK_BandedWG::SetPreset(int32_t n) {
  static constexpr double kBar[] = {1.0, 4.019839142, 10.7184986595, 18.0697050938};
  static constexpr double kBowl[] = {1.0, 2.32, 4.25, 6.63, 9.38};
  static constexpr double kGlass[] = {1.0,    1.135,  2.329,  3.21,   6.046,  6.106,  6.419,  9.689, 12.212,
                                      13.869, 15.735, 15.795, 18.601, 18.661, 19.363, 23.901, 32.47};
  static constexpr double kPlate[] = {1.0, 2.756, 5.404, 8.933};
  const double* ratios = kPlate;
  int count = 4;
  switch (n) {
    case 1: ratios = kBar, count = 4; break;
    case 2: ratios = kBowl, count = 5; break;
    case 3: ratios = kGlass, count = 17; break;
    default: break;
  }
  Preset = n >= 1 && n <= 3 ? n : 0;
  for (int k = 0; k < count; ++k) ModeRatios[k] = ratios[k];
  PresetModes = NModes = static_cast<int16_t>(count);
  SetFrequency(Frequency);
  UpdateGains();
}

void TDSPSTK_BandedWG::UpdateGains() {
  for (int k = 0; k < NModes; ++k) Gains[k] = std::pow(BaseGain, Delays[k].GetDelay() + k + 1);
}

void TDSPSTK_BandedWG::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  // Up to C8, not 1568 Hz: the keys above G6 played a fifth or more flat.
  // The modes whose loops grow too short still drop out below.
  if (f > 4186.0) f = 4186.0;
  // Kept, so a preset chosen during a note keeps its key (not 220 Hz).
  Frequency = f;
  const double rate = Context->SampleRate;
  // Each note has every mode its key allows: one high note must not take
  // the upper modes from the notes after it.
  NModes = PresetModes;
  for (int k = 0; k < PresetModes; ++k) {
    const double fk = f * ModeRatios[k];
    if (std::nearbyint(rate / fk) < 3) {
      if (k < NModes) NModes = static_cast<int16_t>(k);
      break;
    }
    double radius = 1.0 - dsp::kPiSingle * fk / rate;
    if (radius < 0.0) radius = 0.0;
    // The band-pass peaks (gain 1, no phase) where cos w = 2r cos wc / (1 + r^2),
    // above its pole's angle wc: the pole is set so the peak is the mode, and
    // the line takes the period less its one sample of read. (A pole on the
    // mode left the loop 3 % short at the mode and 50 cents off; it died in a blip.)
    const double w = dsp::kTwoPiSingle * fk / rate;
    const double c = std::clamp((1.0 + radius * radius) * std::cos(w) / (2.0 * radius + 1e-300), -1.0, 1.0);
    Bandpass[k].SetResonance(std::acos(c) * rate / dsp::kTwoPiSingle, radius, true);
    Delays[k].SetDelay(std::max(1.0, rate / fk - 1.0));
    Delays[k].Clear();
    Bandpass[k].Clear();
  }
  // The loop gains follow the new lengths: a sample's loss stays the base gain.
  UpdateGains();
}

void TDSPSTK_BandedWG::StartBowing(double amplitude, double rate) {
  Adsr.SetRate(rate);
  Adsr.KeyOn();
  MaxVelocity = 0.03 + 0.1 * amplitude;
}

void TDSPSTK_BandedWG::StopBowing(double rate) {
  Adsr.SetRate(rate);
  Adsr.KeyOff();
}

// Each mode takes a share that falls with the fourth power of its ratio, so
// the key's own mode leads: an upper mode's wider band rings as loud as the
// key's from a far smaller share (an even share let the upper bands drown it,
// and at the square they still pulled the heard pitch 10 cents flat at C3).
// Each band is as wide as its mode is high (the radius is 1 - pi f / rate),
// so a loop takes up an impulse in proportion to its key: below 500 Hz the
// pluck grows as the key falls, and the low keys ring as loud as the middle
// (they fell 6 dB an octave, C2 at a moderate touch near -56 dBFS).
void TDSPSTK_BandedWG::Pluck(double a) {
  const double lift = std::max(1.0, 500.0 / Frequency);
  for (int k = 0; k < NModes; ++k) {
    const double r2 = ModeRatios[k] * ModeRatios[k];
    Delays[k].Input = lift * a / (r2 * r2);
    Delays[k].ProcessSample();
  }
}

void TDSPSTK_BandedWG::NoteOn(double f, double a) {
  SetFrequency(f);
  if (TrackVelocity) BowTarget = 0.005 * BowPosition;
  if (PluckMode) {
    Pluck(a);
  } else {
    StartBowing(a, 0.001 * a);
  }
}

void TDSPSTK_BandedWG::NoteOff(double a) {
  if (!PluckMode) StopBowing((1.0 - a) * 0.005);
}

void TDSPSTK_BandedWG::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1:
      BaseGain = 0.9989999999 + 0.001 * v;
      UpdateGains();
      break;
    case 2:
      if (v == 0.0) {
        PluckMode = true;
      } else {
        PluckMode = false;
        BowTable.SetSlope(10.0 - 9.0 * v);
      }
      break;
    case 4:
      BowPosition = v;
      BowTarget = 0.005 * v;
      break;
    case 11: IntegrationConstant = v; break;
    case 16: {
      // A preset already in force is not set again: that would clear the sounding loops.
      const int32_t n = Nint(raw);
      if ((n >= 1 && n <= 3 ? n : 0) != Preset) SetPreset(n);
      break;
    }
    case 64: PluckMode = raw < 65; break;
    case 65: TrackVelocity = raw >= 65; break;
    case 128: Adsr.SetTarget(v); break;
    default: break;
  }
}

void TDSPSTK_BandedWG::Step(bool block) {
  double x = 0.0;
  if (!PluckMode) {
    // The block form starts the bow's sum from the integration constant.
    double u = block ? IntegrationConstant : 0.0;
    for (int k = 0; k < NModes; ++k) u += BaseGain * Delays[k].Output;
    if (TrackVelocity) {
      BowVelocity = BowVelocity * 0.9995 + BowTarget;
      BowTarget *= 0.995;
    } else {
      Adsr.ProcessSample();
      BowVelocity = MaxVelocity * Adsr.Output;
    }
    const double d = BowVelocity - u;
    BowTable.Input = d;
    BowTable.ProcessSample();
    if (block) x = d * BowTable.Output * (NModes > 0 ? 1.0 / NModes : 0.0);
    else x = NModes > 0 ? d * BowTable.Output / NModes : 0.0;
  }
  double sum = 0.0;
  for (int k = 0; k < NModes; ++k) {
    Bandpass[k].Input = x + Gains[k] * Delays[k].Output;
    Bandpass[k].ProcessSample();
    Delays[k].Input = Bandpass[k].Output;
    Delays[k].ProcessSample();
    sum += Bandpass[k].Output;
  }
  // 24, not 8: a plucked note at its defaults sounds near -30 dBFS.
  Output = 24.0 * sum;
}

void TDSPSTK_BandedWG::ProcessSample() { Step(false); }

void TDSPSTK_BandedWG::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  for (int32_t i = 0; i <= last; ++i) {
    Step(true);
    OutputBuffer[i] = Output;
  }
}
