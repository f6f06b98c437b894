#pragma once
// A sampler bank made in code for the sampler card tests: one looped sine
// sample (root key 60, a whole number of periods in its loop), one instrument
// that plays it over every key, and one preset (MIDI bank 0, program 0) on
// that instrument. Header-only: the card and the rack tests share it.
#include <cmath>
#include <memory>
#include <vector>

#include "cards/support/AudioClipSupport.h"  // RmsOf
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"

// 100 values per period at this rate give key 60 (261.63 Hz); the loop holds ten periods.
constexpr uint32_t kSineSampleRate = 26163;
constexpr uint32_t kSinePeriod = 100;
constexpr double kSineRootHz = static_cast<double>(kSineSampleRate) / kSinePeriod;

inline std::unique_ptr<TSamplerBank> MakeSineBank(int32_t number) {
  auto bank = std::make_unique<TSamplerBank>();
  bank->FileName = "sine.mf2";
  bank->SetDefaults();
  bank->BankName = "Sine";
  bank->SetBankNumber(number);
  TSBSample* s = bank->Samples.Add();
  const uint32_t length = 20 * kSinePeriod;
  s->Header.Length = length;
  s->Header.SampleId = 1;
  s->Header.Scale = kUnitySampleScale;
  s->Header.RootKey = 60;
  s->Header.LoopStart = 10 * kSinePeriod;
  s->Header.LoopEnd = length;
  s->Header.LoopType = 1;
  s->SetName("Sine");
  s->SetFormat(1, kSineSampleRate);
  s->AllocateData();
  for (uint32_t i = 0; i < length; ++i)
    s->Data[i] = static_cast<int16_t>(std::lround(16000.0 * std::sin(2 * M_PI * i / kSinePeriod)));
  TSBInstrument* instrument = bank->Instruments.Add();
  instrument->Name = "Sine";
  instrument->AddZoneForSample(s);
  TSBPreset* preset = bank->Presets.Add();
  preset->Name = "Sine";
  preset->Program = 0;
  preset->AddZone()->SetInstrument(instrument);
  bank->Changed();
  return bank;
}

// Frequency by rising zero crossings (linear interpolation between values).
inline double CrossingHz(const std::vector<double>& x, double rate) {
  double first = -1, last = -1;
  int n = 0;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0) first = t;
      else ++n;
      last = t;
    }
  return n > 0 ? n * rate / (last - first) : 0.0;
}

