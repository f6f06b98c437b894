// The blocks of the sampler cards. First byte: bit 0 clear: the own bank
// block ("JrVx") read at an offset of (first byte >> 1) payload bytes, written
// back and read again; set: the payload as an own-bank card's program list
// (the block after each program) and as its plug-in chunk ("smpB" after the
// framework's blocks); what loads is written, loaded into a fresh card and
// written again.
#include "FuzzSupport.h"
#include "cards/instruments/Mireval.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"

namespace {

std::unique_ptr<TMireval> MakeCard() {
  auto card = std::make_unique<TMireval>();
  card->ProgramCount = 4;
  card->Initialize();
  return card;
}

TFuzzBytes ListOf(TMireval& card) {
  TMemoryStream s;
  card.SaveProgram(s, false);
  return s.Bytes();
}

TFuzzBytes ChunkOf(TMireval& card) {
  TMemoryStream s;
  card.SavePluginChunk(s);
  return s.Bytes();
}

void LoadAsCardData(const uint8_t* data, size_t size) {
  {
    auto card = MakeCard();
    TMemoryStream in(std::vector<uint8_t>(data, data + size));
    bool loaded = true;
    try {
      card->LoadProgram(in, false);
    } catch (const std::exception&) {
      loaded = false;
    }
    if (loaded) {
      const TFuzzBytes first = ListOf(*card);
      auto again = MakeCard();
      TMemoryStream back(first);
      try {
        again->LoadProgram(back, false);
      } catch (const std::exception& e) {
        FuzzOwnOutputRefused("sampler card program list", e.what());
      }
      FuzzExpectSameBytes("sampler card program list", first, ListOf(*again));
    }
  }
  auto card = MakeCard();
  TMemoryStream in(std::vector<uint8_t>(data, data + size));
  try {
    card->LoadPluginChunk(in);
  } catch (const std::exception&) {
    return;
  }
  const TFuzzBytes first = ChunkOf(*card);
  auto again = MakeCard();
  TMemoryStream back(first);
  try {
    again->LoadPluginChunk(back);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused("sampler card chunk", e.what());
  }
  FuzzExpectSameBytes("sampler card chunk", first, ChunkOf(*again));
}

void ReadOwnBankBlock(size_t skip, const uint8_t* data, size_t size) {
  static std::unique_ptr<TMireval> card = MakeCard();
  skip = std::min(skip, size);
  TMemoryStream in(std::vector<uint8_t>(data, data + size));
  in.SetPosition(static_cast<int64_t>(skip));
  std::string name = "kept";
  int64_t n = 0;
  try {
    n = card->LoadOwnBankBlock(in, name);
  } catch (const EStreamError&) {
    if (in.GetPosition() != static_cast<int64_t>(skip)) FuzzOwnOutputRefused("own bank block", "stream moved on refusal");
    if (name != "kept") FuzzOwnOutputRefused("own bank block", "name changed on refusal");
    return;
  }
  if (n == 0) {
    if (in.GetPosition() != static_cast<int64_t>(skip)) FuzzOwnOutputRefused("own bank block", "stream moved on no block");
    return;
  }
  if (in.GetPosition() != static_cast<int64_t>(skip) + n) FuzzOwnOutputRefused("own bank block", "read past the block");
  card->BankFileName = name;
  TMemoryStream first;
  card->SaveOwnBankBlock(first);
  first.SetPosition(0);
  std::string again;
  if (card->LoadOwnBankBlock(first, again) != first.GetSize()) FuzzOwnOutputRefused("own bank block", "own block refused");
  card->BankFileName = again;
  TMemoryStream second;
  card->SaveOwnBankBlock(second);
  FuzzExpectSameBytes("own bank block", first.Bytes(), second.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitSamplerEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) LoadAsCardData(data + 1, size - 1);
  else ReadOwnBankBlock(data[0] >> 1, data + 1, size - 1);
  // Loads of a program list post the file's load to the GUI thread; nobody reads a file here.
  DeliverPostsToGui();
  return 0;
}
