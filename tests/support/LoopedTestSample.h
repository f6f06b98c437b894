#pragma once
// The sampler card tests' small looping sound: a mono sample of 4000 values
// at 44100 Hz, root key 60, looped forward over 1000..3000, sample id 1, each
// value from value(i).

#include <cstdint>
#include <string>

#include "sampler/SamplerBank.h"

template <class TValue>
TSBSample* AddLoopedTestSample(TSamplerBank& bank, const std::string& name, TValue value) {
  constexpr uint32_t kLength = 4000;
  TSBSample* s = bank.Samples.Add();
  s->Header.Length = kLength;
  s->Header.SampleId = 1;
  s->Header.Scale = kUnitySampleScale;
  s->Header.RootKey = 60;
  s->Header.LoopStart = 1000;
  s->Header.LoopEnd = 3000;
  s->Header.LoopType = 1;
  s->SetName(name);
  s->SetFormat(1, 44100);
  s->AllocateData();
  for (uint32_t i = 0; i < kLength; ++i) s->Data[i] = value(i);
  return s;
}
