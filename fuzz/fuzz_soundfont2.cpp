// SoundFont 2 files: parsed (hydra checks, sample ranges), every sample read,
// then written by the chunk writer, read back and written again; the two
// writes must be equal. The same bytes are imported into a bank as a ".sf2"
// file, every zone's modulators are evaluated for a few notes (the values
// must stay finite), and the bank is written as SoundFont 2 again. Loaded
// from a file with the samples left there, each sample read afterwards must
// hold what the full import gave it.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFont2.h"
#include "sampler/SoundFont2Import.h"
#include "sampler/SoundFont2Writer.h"
#include "sampler/ZoneEval.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

namespace {

TFuzzBytes WriteBack(const TSoundFontFile& f, TStream& source) {
  TMemoryStream out;
  WriteSoundFontChunks(out, f, ReadAllSampleWords(f, source));
  return out.Bytes();
}

void EvaluateModulators(const TSamplerBank& bank) {
  TSBZoneGenerators out;
  for (const auto& p : bank.Presets)
    for (const auto& pz : *p) {
      if (!pz || !pz->Instrument) continue;
      for (const auto& iz : *pz->Instrument)
        for (int note : {0, 40, 127}) {
          float gain = 1.0f;
          if (ApplyNoteModulators(iz->Generators, iz->Modulators, &pz->Modulators, note, 127 - note, out, gain) &&
              !(std::isfinite(out.Filter1Cutoff) && std::isfinite(out.Pan)))
            std::abort();
          if (!std::isfinite(gain)) std::abort();
        }
    }
}

void CompareDeferred(const uint8_t* data, size_t size, TSamplerBank& full) {
  const std::string file = FuzzPath("deferred.sf2");
  FuzzWriteFile(file, data, size);
  TSamplerBank later;
  later.FileName = file;
  int32_t loaded = 0;
  {
    TFileStream in(file, TFileMode::OpenRead);
    const TDeferredSampleLoading defer;
    loaded = later.LoadFromStream(in, file);
  }
  if (loaded <= 0 || later.Samples.Count() != full.Samples.Count()) {
    std::fprintf(stderr, "deferred samples: the file loads otherwise than the same bytes in memory\n");
    std::abort();
  }
  for (int32_t i = 0; i < later.Samples.Count(); ++i) {
    TSBSample& s = *later.Samples.Get(i);
    if (!LoadDeferredSample(s) || s.Data != full.Samples.Get(i)->Data) {
      std::fprintf(stderr, "deferred samples: sample %d differs from the full import\n", i);
      std::abort();
    }
  }
}

void ImportAndWrite(const uint8_t* data, size_t size) {
  TMemoryStream in(TFuzzBytes(data, data + size));
  TSamplerBank bank;
  if (bank.LoadFromStream(in, "fuzz.sf2") <= 0) return;
  CompareDeferred(data, size, bank);
  EvaluateModulators(bank);
  TMemoryStream out;
  try {
    bank.SaveToStream(out, "fuzz.sf2");
  } catch (const ESoundFontWrite&) {
    return;  // a bank the format cannot index
  }
  out.SetPosition(0);
  TSamplerBank back;
  if (back.LoadFromStream(out, "fuzz.sf2") <= 0) FuzzOwnOutputRefused("SoundFont bank", back.LastError);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImportAndWrite(data, size);
  TMemoryStream in(TFuzzBytes(data, data + size));
  TSoundFontFile f;
  if (!f.LoadFromStream(in) || !f.HasHydra()) return 0;
  std::vector<int16_t> buffer;
  for (int32_t i = 0; i + 1 < f.SampleCount(); ++i) {
    buffer.assign(f.SampleWordsAvailable(i), 0);
    f.ReadSampleData(i, buffer.data(), buffer.size() * 2, in);
  }
  const TFuzzBytes first = WriteBack(f, in);
  TMemoryStream again(first);
  TSoundFontFile g;
  if (!g.LoadFromStream(again)) FuzzOwnOutputRefused("SoundFont chunks", g.LastError());
  FuzzExpectSameBytes("SoundFont chunks", first, WriteBack(g, again));
  return 0;
}
