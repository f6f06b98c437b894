// The tuner block an instrument card appends to its program data. The first
// byte says how many payload bytes stand before the block (framework data);
// the card reads the block there, writes it back, and reads its own output.
// The payload is also loaded as a program list (tuner block after each
// program); what loads is written, loaded into a fresh card and written again.
#include "FuzzSupport.h"
#include "FuzzInstrument.h"

namespace {

TFuzzBytes ListOf(TFuzzInstrument& card) {
  TMemoryStream s;
  card.SaveProgram(s, false);
  return s.Bytes();
}

void LoadAsProgramList(const uint8_t* data, size_t size) {
  TFuzzInstrument card;
  TMemoryStream in(std::vector<uint8_t>(data, data + size));
  try {
    card.LoadProgram(in, false);
  } catch (const std::exception&) {
    return;
  }
  const TFuzzBytes first = ListOf(card);
  TFuzzInstrument again;
  TMemoryStream back(first);
  try {
    again.LoadProgram(back, false);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused("instrument program list", e.what());
  }
  FuzzExpectSameBytes("instrument program list", first, ListOf(again));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  LoadAsProgramList(data + 1, size - 1);
  const size_t skip = std::min<size_t>(data[0], size - 1);
  TMemoryStream in(std::vector<uint8_t>(data + 1, data + size));
  in.SetPosition(static_cast<int64_t>(skip));
  TTunerBlock block{72, 0};
  const int32_t n = ReadTunerBlock(in, block);
  if (n == 0) {
    if (in.GetPosition() != static_cast<int64_t>(skip)) FuzzOwnOutputRefused("tuner block", "stream moved on no block");
    if (block.Note != 72 || block.Shape != 0) FuzzOwnOutputRefused("tuner block", "settings changed on no block");
    return 0;
  }
  if (n != kTunerBlockSize || in.GetPosition() != static_cast<int64_t>(skip) + n)
    FuzzOwnOutputRefused("tuner block", "read past the block");
  TMemoryStream first;
  WriteTunerBlock(first, block);
  first.SetPosition(0);
  TTunerBlock again{};
  if (ReadTunerBlock(first, again) != kTunerBlockSize) FuzzOwnOutputRefused("tuner block", "own block refused");
  TMemoryStream second;
  WriteTunerBlock(second, again);
  FuzzExpectSameBytes("tuner block", first.Bytes(), second.Bytes());
  return 0;
}
