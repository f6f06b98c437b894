#pragma once
// Small banks made in code for the sampler tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sampler/SamplerBank.h"

// A sample of `length` values (a ramp), mono or stereo, 44100 Hz.
TSBSample* AddTestSample(TSamplerBank& bank, const std::string& name, uint32_t length, int channels = 1,
                         int32_t id = 0);
// Two samples (one stereo, one of 40,000 values), two instruments (one with a
// global zone and a zone without sample), three presets (one drum, one with a
// global zone and a zone without instrument); names with blanks around them.
std::unique_ptr<TSamplerBank> MakeTestBank(const std::string& fileName = "test.mf2");
std::vector<uint8_t> WriteMF2Bytes(const TSamplerBank& bank);
