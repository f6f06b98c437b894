/*
 * Reads shared wave tables at a moving position, either as one interpolated voice or as a main
 * voice summed with detuned copies. SetWaveNumber picks the table and its PhaseScale, the pitch
 * setters turn hertz into a step through IncrementPerHz, and rendering then moves Phase by
 * Increment plus StepOffset. ProcessSample leaves an unscaled Output that Advance multiplies by
 * Amplitude, so the two go in that order, while ProcessBuffer does both for a whole slice. Table
 * reads depend on a position from 0 up to TableLength, which Wrap restores.
 */
#include "dsp/oscillators/TableOscillators.h"

#include <cmath>

#include "dsp/DSPWaveTables.h"

void EnsureOscillatorWaveTables() {
  CreateWaveTables();
  int32_t length = 0;
  for (int32_t w = 0; w < kWaveCount; ++w)
    if (!WaveTableBuilt(w)) GetWaveTable(w, length);
}

// ---- table oscillator ---------------------------------------------------------------

TDSPTableOscillator::TDSPTableOscillator() { SetWaveNumber(6); }

double TDSPTableOscillator::Wrap(double x) const {
  const double len = static_cast<double>(TableLength);
  if (x >= 0.0 && x < len) return x;
  double r;
  if (x >= 0.0) {
    r = x - std::trunc(x * InvLength) * len;
  } else {
    const double ax = -x;
    const double m = ax - std::trunc(ax * InvLength) * len;
    // An exact negative multiple has to give 0, as len - 0 would lie outside the table. With a
    // length of 2048, -10 gives 2038 and 5000 gives 904.
    r = m == 0.0 ? 0.0 : len - m;
  }
  // Rounding at the edges, huge values and NaN all land on a readable position.
  return r >= 0.0 && r < len ? r : 0.0;
}

void TDSPTableOscillator::SetRateContext(TDSPRateContext* given) {
  TDSPBaseOscillator::SetRateContext(given);
  // PhaseScale positions make one cycle, so this factor turns hertz into positions per sample.
  IncrementPerHz = PhaseScale * Context->InvRate;
}

void TDSPTableOscillator::SetWaveNumber(int32_t n) {
  int32_t length = 0;
  const double* t = GetTableData(n, length);
  // When no table comes back, the present one stays in use rather than being replaced by null.
  if (!t || length <= 0) return;
  Table = t;
  TableLength = length;
  PhaseLimit = WrapPeriod = static_cast<double>(length);
  PhaseScale = length;
  if (n == 48) PitchOffset = -27.89;
  // A cycle counts as 256 positions here whatever the length, so a table of 2048 would last 8
  // cycles.
  if (n >= 93 && n <= 105) PhaseScale = 256;
  InvLength = 1.0 / length;
  InvScale = PhaseScale > 0 ? 1.0 / PhaseScale : 0.0;
  // The new table may be shorter than the old one, so the kept phase is brought inside it.
  Phase = Wrap(Phase);
}

const double* TDSPTableOscillator::GetTableData(int32_t n, int32_t& length) { return GetWaveTable(n, length); }

void TDSPTableOscillator::ComputeIncrement() {
  Increment = IncrementPerHz * Frequency;
  if (Increment >= TableLength) Increment = TableLength - 1;
}

void TDSPTableOscillator::SetPitch(double note) {
  if (!OscFinite(note)) return;
  RequestedNote = note;
  CurrentNote = note;
  double n = note + PitchOffset;
  n = n < -128.0 ? -128.0 : (n > 256.0 ? 256.0 : n);
  double f = OscNoteToHz(n);
  Frequency = f < 1e-7 ? 1e-7 : (f > 600000.0 ? 600000.0 : f);
  ComputeIncrement();
}

void TDSPTableOscillator::SetFrequency(double hz) {
  if (hz == Frequency || hz != hz) return;
  Frequency = hz < 1e-7 ? 1e-7 : (hz > 600000.0 ? 600000.0 : hz);
  ComputeIncrement();
  CurrentNote = OscHzToNote(Frequency);
}

void TDSPTableOscillator::ResetPhase() { Phase = Wrap(PhaseScale * StartPhase); }

void TDSPTableOscillator::ProcessSample() {
  Phase = Wrap(Phase);
  Output = Interpolate(Phase);
}

void TDSPTableOscillator::Advance() {
  Output *= Amplitude;
  Phase += Increment + StepOffset;
  // Written as a negation so that NaN, which fails both comparisons, also goes to Wrap and becomes
  // 0.
  if (!(Phase >= 0.0 && Phase < static_cast<double>(TableLength))) Phase = Wrap(Phase);
}

void TDSPTableOscillator::ShiftPhase(double x) {
  if (!OscFinite(x)) return;
  Phase = Wrap(Phase + PhaseScale * x);
}

void TDSPTableOscillator::SetStepOffset(double x) {
  if (OscFinite(x)) StepOffset = PhaseScale * x;
}

void TDSPTableOscillator::TickAt(double x) {
  Output = Interpolate(Wrap(PhaseScale * x));
}

void TDSPTableOscillator::TickAtScaled(double x) {
  TickAt(x);
  Output *= Amplitude;
}

void TDSPTableOscillator::TickWithPhaseOffset(double x) {
  if (!OscFinite(x)) x = 0.0;
  Output = Amplitude * Interpolate(Wrap(PhaseScale * x + Phase));
  Phase = Wrap(Phase + Increment + StepOffset);
}

void TDSPTableOscillator::TickAndAdvance() {
  ProcessSample();
  Advance();
}

void TDSPTableOscillator::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  CheckPitch(Inputs[0][0]);
  SetAmplitude(Inputs[1][0]);
  ProcessBuffer(OutputBuffer);
}

double TDSPTableOscillator::SliceStep() const {
  const double len = static_cast<double>(TableLength);
  double step = Increment + StepOffset;
  // The slice loops add or subtract the length once per sample, so a step outside -len to len
  // could leave the table. NaN becomes 0 and holds the position.
  if (!(step > -len && step < len)) step = step != step ? 0.0 : (step > 0.0 ? len - 1.0 : 1.0 - len);
  return step;
}

void TDSPTableOscillator::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  const double len = static_cast<double>(TableLength);
  const double step = SliceStep();
  const double amp = Amplitude;
  double p = Wrap(Phase);
  // Covers the whole slice plus four steps of slack. With 2048 positions, 48 samples and a step of
  // 10 this is 520, so a start below 1528 takes the loop without wrap tests.
  const double ahead = (n + 4) * step;
  if (step > 0.0 && p + ahead < len) {
    for (int32_t k = 0; k < n; ++k) {
      values[k] = amp * Interpolate(p);
      p += step;
    }
  } else if (step < 0.0 && p + ahead > 0.0) {
    for (int32_t k = 0; k < n; ++k) {
      values[k] = amp * Interpolate(p);
      p += step;
    }
  } else {
    for (int32_t k = 0; k < n; ++k) {
      values[k] = amp * Interpolate(p);
      p += step;
      p = p >= len ? p - len : p;
      p = p < 0.0 ? p + len : p;
      // A tiny negative p plus len can round to len itself, one past the last position.
      p = p < len ? p : 0.0;
    }
  }
  Phase = p;
}

// ---- detuned stack --------------------------------------------------------------------

namespace {
struct TDetuneRow {
  double D, Spread;
};
// Row 0 belongs to wave 110 and row 9 to wave 119. D is the detune as a fraction of the frequency;
// Spread scales the starting distance between the copies.
constexpr TDetuneRow kDetuneRows[10] = {{0.0025, 1.0}, {0.005, 0.9},    {0.0075, 0.7}, {0.01, 0.5},
                                        {0.016, 0.5},  {0.0065, 0.5},   {0.0095, 0.75}, {0.0134, 1.0},
                                        {0.009, 1.0},  {0.02, 1.0}};
constexpr double kVoiceSpread[4] = {0.2, 0.4, 0.6, 0.8};
}  // namespace

// The base constructor has already set wave 6 through its own methods, because virtual calls made
// there do not reach this class yet; this call brings in the detune values too.
TDSPDetuneOsc::TDSPDetuneOsc() { SetWaveNumber(118); }

const double* TDSPDetuneOsc::GetTableData(int32_t n, int32_t& length) {
  return GetWaveTable(n >= 110 && n <= 117 ? 110 : 118, length);
}

void TDSPDetuneOsc::SetWaveNumber(int32_t n) {
  TDSPTableOscillator::SetWaveNumber(n);
  if (n >= 110 && n <= 119) {
    Detune = kDetuneRows[n - 110].D;
    Spread = kDetuneRows[n - 110].Spread;
  } else {
    Detune = 0.012;
    Spread = 1.0;
  }
  for (double& v : VoicePhase) v = Wrap(v);
}

void TDSPDetuneOsc::UpdateVoices() {
  // The main step before its cap. With Detune at 0.01 the copies run at 0.99, 0.985, 1.01001 and
  // 1.016 of it.
  const double f = Frequency * IncrementPerHz;
  const double d = Detune;
  const double mul[4] = {1.0 - d, 1.0 - 1.5 * d, 1.0 + 1.001 * d, 1.0 + 1.6 * d};
  for (int v = 0; v < 4; ++v) {
    double inc = mul[v] * f;
    if (inc >= TableLength) inc = TableLength - 1;
    VoiceIncrement[v] = inc;
  }
}

void TDSPDetuneOsc::SetPitch(double note) {
  if (!OscFinite(note)) return;
  TDSPTableOscillator::SetPitch(note);
  UpdateVoices();
}

void TDSPDetuneOsc::SetFrequency(double hz) {
  if (hz == Frequency || hz != hz) return;
  TDSPTableOscillator::SetFrequency(hz);
  UpdateVoices();
}

void TDSPDetuneOsc::ResetPhase() {
  TDSPTableOscillator::ResetPhase();
  // With a Spread of 0.5 the copies start 0.1, 0.2, 0.3 and 0.4 of a cycle ahead of the main
  // voice.
  for (int v = 0; v < 4; ++v) VoicePhase[v] = Wrap(Phase + PhaseScale * kVoiceSpread[v] * Spread);
}

void TDSPDetuneOsc::ShiftPhase(double x) {
  if (!OscFinite(x)) return;
  TDSPTableOscillator::ShiftPhase(x);
  for (double& v : VoicePhase) v = Wrap(v + PhaseScale * x);
}

void TDSPDetuneOsc::CopyPhaseFrom(const TDSPBaseOscillator* other) {
  TDSPTableOscillator::CopyPhaseFrom(other);
  // Another kind of oscillator has no copies to take over, so these keep their phases. The wrap
  // allows for a source with a different table length.
  if (const auto* d = dynamic_cast<const TDSPDetuneOsc*>(other))
    for (int v = 0; v < 4; ++v) VoicePhase[v] = Wrap(d->VoicePhase[v]);
}

void TDSPDetuneOsc::ProcessSample() {
  Phase = Wrap(Phase);
  double out = Table[static_cast<int32_t>(Phase)];
  for (double& v : VoicePhase) {
    v = Wrap(v);
    out += Table[static_cast<int32_t>(v)];
  }
  Output = out;
}

void TDSPDetuneOscLite::ProcessSample() {
  Phase = Wrap(Phase);
  VoicePhase[0] = Wrap(VoicePhase[0]);
  VoicePhase[2] = Wrap(VoicePhase[2]);
  Output = Table[static_cast<int32_t>(Phase)] + Table[static_cast<int32_t>(VoicePhase[0])] +
           Table[static_cast<int32_t>(VoicePhase[2])];
}

void TDSPDetuneOsc::Advance() {
  TDSPTableOscillator::Advance();
  const double len = static_cast<double>(TableLength);
  for (int v = 0; v < 4; ++v) {
    double& p = VoicePhase[v];
    p += VoiceIncrement[v] + StepOffset;
    if (!(p >= 0.0 && p < len)) p = Wrap(p);
  }
}

void TDSPDetuneOsc::RenderMain(double* out, int32_t n) {
  const double len = static_cast<double>(TableLength);
  const double step = SliceStep();
  double p = Wrap(Phase);
  for (int32_t k = 0; k < n; ++k) {
    // Writes rather than adds, so it has to run before AddVoice.
    out[k] = Table[Nearest(p)];
    p += step;
    p = p >= len ? p - len : p;
    p = p < 0.0 ? p + len : p;
    p = p < len ? p : 0.0;
  }
  Phase = p;
}

void TDSPDetuneOsc::AddVoice(int v, double* out, int32_t n) {
  const double len = static_cast<double>(TableLength);
  const double inc = VoiceIncrement[v];
  double p = Wrap(VoicePhase[v]);
  // Copy 3 has the highest factor when Detune is positive, so a test with its step covers the
  // other copies too.
  if (p + (n + 4) * VoiceIncrement[3] < len) {
    for (int32_t k = 0; k < n; ++k) {
      out[k] += Table[Nearest(p)];
      p += inc;
    }
  } else {
    for (int32_t k = 0; k < n; ++k) {
      out[k] += Table[Nearest(p)];
      p += inc;
      p = p >= len ? p - len : p;
    }
  }
  VoicePhase[v] = Wrap(p);
}

void TDSPDetuneOsc::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  RenderMain(values, n);
  for (int v = 0; v < 4; ++v) AddVoice(v, values, n);
  // A fifth, so that five voices together peak no higher than one at full Amplitude.
  const double g = Amplitude * 0.2;
  for (int32_t k = 0; k < n; ++k) values[k] *= g;
}

void TDSPDetuneOscLite::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  RenderMain(values, n);
  AddVoice(0, values, n);
  AddVoice(2, values, n);
  const double g = Amplitude * 0.333333;
  for (int32_t k = 0; k < n; ++k) values[k] *= g;
}
