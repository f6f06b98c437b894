#include "cards/instruments/SamplerBankCards.h"

#include <cmath>

#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "sampler/SamplerEngine.h"

TJorvex2::TJorvex2() {
  OwnBankMode = true;
  NamesFromOwnBank = true;
  EnvelopesFollowVelocity = false;
  CardEngine = Engine = ProgramSamplerEngine();
}

std::unique_ptr<TDSPPLuginX> TJorvex2::Create(TDSPRateContext* context) { return CreateJorvex2Card(context); }
std::unique_ptr<TDSPPLuginX> CreateJorvex2Card(TDSPRateContext* context) { return MakePooledCard<TJorvex2>(context); }

namespace InstrSampler21Instr {
TInstrSampler21Instr::TInstrSampler21Instr() { EnvelopesFollowVelocity = false; }

std::unique_ptr<TDSPPLuginX> TInstrSampler21Instr::Create(TDSPRateContext* context) {
  return CreateSampler2Card(context);
}
}  // namespace InstrSampler21Instr
std::unique_ptr<TDSPPLuginX> CreateSampler2Card(TDSPRateContext* context) {
  return MakePooledCard<InstrSampler21Instr::TInstrSampler21Instr>(context);
}

namespace InstrSampler21Sample {
namespace {
// 100 frames a period at 26163 Hz: middle C within a tenth of a cent. One
// frame past the loop repeats its first, so the loop's end reads no seam.
constexpr uint32_t kPeriod = 100, kPeriods = 20, kWaveRate = 26163;
constexpr int kHarmonics = 8;
}  // namespace

TInstrSampler21Sample::TInstrSampler21Sample() {
  ShowEnvelopeSwitches = false;
  // A program change would pick a bank's sample by its number (a track's
  // program 0 the bank's first, whatever it is) in place of the own wave.
  ProgramChangeToPresets = false;
  const uint32_t loop = kPeriod * kPeriods;
  OwnWave.Header.Length = loop + 1;
  OwnWave.Header.Scale = kUnitySampleScale;
  OwnWave.Header.RootKey = 60;
  OwnWave.Header.LoopStart = 0;
  OwnWave.Header.LoopEnd = loop;
  OwnWave.Header.LoopType = 1;
  OwnWave.SetName("Own wave");
  OwnWave.SetFormat(1, kWaveRate);
  OwnWave.AllocateData();
  // Harmonics at 1/h: a soft saw, whose top harmonic stays below 17 kHz up to key 96.
  for (uint32_t i = 0; i <= loop; ++i) {
    double v = 0;
    for (int h = 1; h <= kHarmonics; ++h) v += std::sin(2 * M_PI * h * static_cast<double>(i % kPeriod) / kPeriod) / h;
    OwnWave.Data[i] = static_cast<int16_t>(std::lround(3000.0 * v));
  }
}

std::unique_ptr<TDSPSynthVoice> TInstrSampler21Sample::MakeVoice() {
  auto v = std::make_unique<samplerx::TSampleVoice1>();
  v->SamplePlayer().OwnSample = &OwnWave;
  return v;
}

int64_t TInstrSampler21Sample::LoadPluginChunk(TStream& stream) {
  ProgramChangeToPresets = true;
  return TSCSamplerCard2Base::LoadPluginChunk(stream);
}

std::string TInstrSampler21Sample::ParamValueText(int32_t index, double value) const {
  if (index == Layout().Patch[0] && value < 0) return "Own wave";
  return TSCSamplerCard2Base::ParamValueText(index, value);
}

std::unique_ptr<TDSPPLuginX> TInstrSampler21Sample::Create(TDSPRateContext* context) {
  return CreateWaveSynthCard(context);
}

void TInstrSampler21Sample::DeclareParams() {
  TSCSamplerCard2Base::DeclareParams();
  int32_t page = -1;
  for (size_t i = 0; i < SPPages.size(); ++i)
    if (SPPages[i].Caption == "Osc1") page = static_cast<int32_t>(i);
  // The first oscillator's patch becomes a sample of the bank.
  DeclareParamRow(Descriptor(Layout().Patch[0]),
                  {.Name = "OSC1 Sample", .Description = "Sample from bank samples table (-1: the card's own wave).",
                   .Kind = TParamKind::SamplerSample, .Min = -1, .Max = 512, .Default = -1, .Control = 27,
                   .Panel = page, .X = 140, .Y = 4, .Caption = "Wave", .Options = 1, .Style = 36});
}
}  // namespace InstrSampler21Sample
std::unique_ptr<TDSPPLuginX> CreateWaveSynthCard(TDSPRateContext* context) {
  return MakePooledCard<InstrSampler21Sample::TInstrSampler21Sample>(context);
}
