/*
 * Builds a small sampler bank in memory and turns banks into bytes, with no file on disk.
 * MakeTestBank gets its samples from AddTestSample, then links zones to objects that already
 * exist, so samples come before instruments and instruments before presets. Tests pick these items
 * by index, so a new item or a changed order here shifts what they find.
 */
#include "sampler/SamplerTestBanks.h"

TSBSample* AddTestSample(TSamplerBank& bank, const std::string& name, uint32_t length, int channels, int32_t id) {
  TSBSample* s = bank.Samples.Add();
  s->Header.Length = length;
  // Id 0 stands for no id given: the count after the add is used instead, so the first sample of
  // an empty bank gets 1.
  s->Header.SampleId = id ? id : bank.Samples.Count();
  s->Header.Scale = kUnitySampleScale;
  s->Header.RootKey = 60;
  s->Header.LoopStart = length / 4;
  s->Header.LoopEnd = length / 2;
  s->Header.LoopType = 1;
  s->SetName(name);
  s->SetFormat(channels, 44100);
  // Data needs its room before the ramp loop writes to it. The length counts the values of all
  // channels together, so 1000 stereo values are 500 frames.
  s->AllocateData();
  for (uint32_t i = 0; i < length; ++i) s->Data[i] = static_cast<int16_t>((i * 37) & 0xFFFF);
  return s;
}

std::unique_ptr<TSamplerBank> MakeTestBank(const std::string& fileName) {
  auto bank = std::make_unique<TSamplerBank>();
  bank->FileName = fileName;
  bank->SetDefaults();
  bank->BankName = "Test Bank";
  bank->Author = "Someone";
  bank->CreationDate = "March 1, 2020";
  bank->Comments = "line one\r\nline two";
  TSBSample* a = AddTestSample(*bank, "Piano C4", 1000, 2, 11);
  TSBSample* b = AddTestSample(*bank, "Long", 40000, 1, 12);
  TSBInstrument* i1 = bank->Instruments.Add();
  i1->Name = "Piano";
  TSBInstrumentZone* g = i1->AddZone();
  g->IsGlobal = true;
  g->Generators.Env1Release = 300;
  i1->AddZoneForSample(a)->Generators.KeyHigh = 64;
  TSBInstrumentZone* z = i1->AddZoneForSample(b);
  z->Generators.KeyLow = 65;
  z->Generators.Volume = 0.5f;
  TSBInstrument* i2 = bank->Instruments.Add();
  i2->Name = "Empty zone";
  i2->AddZone()->Name = "no sample";
  TSBPreset* p1 = bank->Presets.Add();
  p1->Name = "Grand";
  p1->Program = 0;
  TSBPresetZone* pg = p1->AddZone();
  pg->IsGlobal = true;
  pg->Generators.Env1Attack = 2000;
  TSBPresetZone* pz = p1->AddZone();
  pz->SetInstrument(i1);
  pz->Name = "grand zone";
  TSBPreset* p2 = bank->Presets.Add();
  p2->Name = "Kit";
  p2->MidiBank = 128;
  p2->Program = 5;
  p2->AddZone()->SetInstrument(i2);
  TSBPreset* p3 = bank->Presets.Add();
  p3->Name = "Orphan";
  p3->MidiBank = 1;
  p3->Program = 7;
  p3->AddZone()->Name = "no instrument";
  bank->Changed();
  return bank;
}

std::vector<uint8_t> WriteMF2Bytes(const TSamplerBank& bank) {
  TMemoryStream s;
  bank.WriteMF2(s);
  return s.Bytes();
}
