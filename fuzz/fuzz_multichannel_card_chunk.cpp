// The General MIDI card's plug-in chunk: the framework's blocks, "smpB" and
// the song voices an import gave it ("MCsv"); what loads is written, loaded
// into a fresh card and written again.
#include "FuzzSupport.h"
#include "cards/instruments/MusicThrummer.h"
#include "sampler/SamplerEngine.h"

namespace {

TFuzzBytes ChunkOf(TDSPPLuginX& card) {
  TMemoryStream s;
  card.SavePluginChunk(s);
  return s.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitSamplerEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<TDSPPLuginX> card = CreateMusicThrummerCard(nullptr);
  TMemoryStream in(std::vector<uint8_t>(data, data + size));
  try {
    card->LoadPluginChunk(in);
  } catch (const std::exception&) {
    return 0;
  }
  const TFuzzBytes first = ChunkOf(*card);
  std::unique_ptr<TDSPPLuginX> again = CreateMusicThrummerCard(nullptr);
  TMemoryStream back(first);
  try {
    again->LoadPluginChunk(back);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused("multi-channel card chunk", e.what());
  }
  FuzzExpectSameBytes("multi-channel card chunk", first, ChunkOf(*again));
  DeliverPostsToGui();
  return 0;
}
