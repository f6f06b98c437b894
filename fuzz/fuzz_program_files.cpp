// Program and bank files and the card chunk as a card loads them: the first
// byte picks the kind (0 .fxb, 1 .fxp, 2 .pch, 3 .spi, 4 .spf, 5 the card
// chunk "FxPlUgIn" + "dXPx", 6 a program list "DcHnK", 7 the card chunk of a
// built-in instrument card, the next byte picking the card, so its program
// upgrade runs). Whatever loads is written, loaded into a fresh card and
// written again; the two writes must be equal.
#include <cstring>
#include <iterator>
#include <memory>

#include "FuzzCards.h"
#include "FuzzSeqCard.h"
#include "FuzzSupport.h"
#include "cards/registry/CardRegistry.h"
#include "plugin/DSPPluginX.h"
#include "plugin/SynthCardFile.h"

namespace {

// A small card with fixed parameters and two sub-preset groups, so that the loaders have programs,
// groups and parameters to fill. The constructor argument selects chunk or plain banks, and two
// cards whose writes are compared must be built with the same value.
class TFuzzCard : public TDSPPLuginX {
 public:
  explicit TFuzzCard(bool chunkBanks) {
    DisplayName = "FuzzCard";
    SetUniqueId('F', 'z', 'C', 'd');
    // DeclareParams uses descriptors 10 to 15, so the count must be at least 16.
    SetParameterCount(16);
    ProgramCount = 8;
    ChunkBanks = chunkBanks;
    Initialize();
    // Parameters 10 and 11 belong to group 1 and 12 to group 2; 13 to 15 stay outside both groups.
    AddSubPresetGroup(1, "One");
    AddSubPresetGroupParam(1, 10);
    AddSubPresetGroupParam(1, 11);
    AddSubPresetGroup(2, "Two");
    AddSubPresetGroupParam(2, 12);
  }
  const char* ClassName() const override { return "TFuzzCard"; }
  void DeclareParams() override {
    TDSPPLuginX::DeclareParams();
    DeclareParam(59, Descriptor(10), "A", 1, 64, 0, 127, "");
    DeclareParamFloat(0, Descriptor(11), "B", 0, 0, -13160, 12000, -13160, 12000, 1, 1, "");
    DeclareParam(10, Descriptor(12), "C", 0, 3, 0, 10, "");
    Descriptor(12).IsGlobal = true;
    // Minimum and maximum are both 5, a range of no width: scaling that divides by maximum minus
    // minimum would meet a zero here.
    DeclareParam(10, Descriptor(13), "D", 0, 5, 5, 5, "");
    for (int i = 14; i < 16; ++i) DeclareParamFloat(0, Descriptor(i), "E", 0, 0, 0, 1, 0, 1, 0.01f, 3, "");
    LoadDefaults();
  }
};

// Runs the given writer on an empty memory stream and returns what it wrote.
template <class F>
TFuzzBytes Written(F&& write) {
  TMemoryStream s;
  write(s);
  return s.Bytes();
}

// Loads into a fresh card and writes again; the bytes must be those given.
template <class Load, class Save>
void ExpectReproduced(const char* what, bool chunk, const TFuzzBytes& first, Load&& load, Save&& save) {
  TFuzzCard again(chunk);
  TMemoryStream in(first);
  // A stream error must not leave this function: the outer catch in LLVMFuzzerTestOneInput would
  // take it for an ordinary refusal of the input, though these bytes are the program's own output.
  try {
    load(again, in);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused(what, e.what());
  }
  FuzzExpectSameBytes(what, first, Written([&](TStream& s) { save(again, s); }));
}

// Kind 7: a built-in card's chunk, loaded, written, loaded into a fresh card and written again.
void LoadBuiltInCardChunk(uint8_t pick, const TFuzzBytes& bytes) {
  // The remainder maps any byte to a card: with 10 cards, 23 would pick index 3.
  const char* unit = kFuzzChunkCards[pick % kFuzzChunkCardCount];
  auto make = [unit] { return MakeFuzzChunkCard(unit); };
  std::unique_ptr<TDSPPLuginX> card = make();
  if (!card) return;
  TMemoryStream in(bytes);
  // Not guarded here, unlike the second load: an error at this point concerns the raw input and
  // goes to the caller.
  card->LoadPluginChunk(in);
  TMemoryStream first;
  card->SavePluginChunk(first);
  std::unique_ptr<TDSPPLuginX> again = make();
  // Writing left the position at the end, so the stream is rewound before it is read.
  first.SetPosition(0);
  try {
    again->LoadPluginChunk(first);
  } catch (const std::exception& ex) {
    FuzzOwnOutputRefused("built-in card chunk", ex.what());
  }
  TMemoryStream second;
  again->SavePluginChunk(second);
  FuzzExpectSameBytes("built-in card chunk", first.Bytes(), second.Bytes());
}

// In .fxb and .fxp files the format mark starts at offset 8: "FxBk" and "FxCk" have an 'x' at
// offset 9, the chunk forms "FBCh" and "FPCh" do not. Input of 9 bytes or fewer counts as plain.
bool IsChunkBank(const TFuzzBytes& b) { return b.size() > 9 && b[9] != 'x'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input{data, size};
  const uint8_t kind = input.TakeByte() % 8;
  // Only kind 7 uses up a second byte. A first byte of 15 gives kind 7 and the file starts at the
  // third byte; 16 gives kind 0 and it starts at the second.
  const uint8_t pick = kind == 7 ? input.TakeByte() : 0;
  const TFuzzBytes bytes = input.Rest();
  TMemoryStream in(bytes);
  // Only EStreamError counts as a refusal. Another exception type from a first load leaves the
  // function uncaught, which libFuzzer reports as a crash.
  try {
    switch (kind) {
      case 0: {
        // The mode is a constructor argument, so the bytes are examined before the card exists.
        const bool chunk = IsChunkBank(bytes);
        TFuzzCard card(chunk);
        card.LoadBank(in);
        auto save = [](TFuzzCard& c, TStream& s) { c.SaveBank(s); };
        ExpectReproduced("bank", chunk, Written([&](TStream& s) { save(card, s); }),
                         [](TFuzzCard& c, TStream& s) { c.LoadBank(s); }, save);
        break;
      }
      case 1: {
        const bool chunk = IsChunkBank(bytes);
        TFuzzCard card(chunk);
        card.LoadProgramFile(in);
        auto save = [](TFuzzCard& c, TStream& s) { c.SaveProgramFile(s); };
        ExpectReproduced("program file", chunk, Written([&](TStream& s) { save(card, s); }),
                         [](TFuzzCard& c, TStream& s) { c.LoadProgramFile(s); }, save);
        break;
      }
      case 2: {
        // Two readers get the same bytes, one from the stream and one from a file by path. If the
        // first throws, the second does not run. Nothing is written back for this kind.
        TSynthCardFile file;
        file.SkipValues = 4;
        file.ReadFrom(in);
        const std::string path = FuzzPath("fuzz.pch");
        FuzzWriteFile(path, bytes);
        TFuzzCard card(true);
        card.ImportLegacyBank(path);
        break;
      }
      case 3: {
        TSubPreset p;
        int16_t id = 0;
        if (!ReadSubPresetRecord(in, id, p)) break;
        const TFuzzBytes first = Written([&](TStream& s) { WriteSubPresetRecord(s, id, p); });
        TMemoryStream again(first);
        TSubPreset q;
        int16_t id2 = 0;
        if (!ReadSubPresetRecord(again, id2, q)) FuzzOwnOutputRefused("sub-preset", "tag");
        // Writes the id and preset that were read back, so a change in either shows up as
        // differing bytes.
        FuzzExpectSameBytes("sub-preset", first, Written([&](TStream& s) { WriteSubPresetRecord(s, id2, q); }));
        break;
      }
      case 4: {
        TStoredSubPresetGroup g;
        if (!ReadSubPresetGroupRecord(in, g)) break;
        // The reader fills a stored group but the writer takes a TSubPresetGroup, so the id and
        // sub-presets are carried over; the other fields keep their defaults.
        auto write = [](const TStoredSubPresetGroup& stored, TStream& s) {
          TSubPresetGroup group;
          group.Id = stored.Id;
          group.SubPresets = stored.SubPresets;
          WriteSubPresetGroupRecord(s, group);
        };
        const TFuzzBytes first = Written([&](TStream& s) { write(g, s); });
        TMemoryStream again(first);
        TStoredSubPresetGroup h;
        if (!ReadSubPresetGroupRecord(again, h)) FuzzOwnOutputRefused("sub-preset bank", "tag");
        FuzzExpectSameBytes("sub-preset bank", first, Written([&](TStream& s) { write(h, s); }));
        break;
      }
      case 5: {
        // Input without the tag is still loaded, but its result is not compared. The size test
        // comes first so that memcmp has 8 bytes to read.
        if (bytes.size() < 8 || std::memcmp(bytes.data(), "FxPlUgIn", 8) != 0) {
          TFuzzCard card(true);
          card.LoadPluginChunk(in);
          break;
        }
        TFuzzCard card(true);
        card.LoadPluginChunk(in);
        auto save = [](TFuzzCard& c, TStream& s) { c.SavePluginChunk(s); };
        ExpectReproduced("card chunk", true, Written([&](TStream& s) { save(card, s); }),
                         [](TFuzzCard& c, TStream& s) { c.LoadPluginChunk(s); }, save);
        break;
      }
      case 7:
        LoadBuiltInCardChunk(pick, bytes);
        break;
      // Only kind 6 arrives here, as the remainder is 0 to 7 and the others have their own case.
      // Load and save must get the same flag.
      default: {
        TFuzzCard card(true);
        card.LoadProgram(in, false);
        auto save = [](TFuzzCard& c, TStream& s) { c.SaveProgram(s, false); };
        ExpectReproduced("program list", true, Written([&](TStream& s) { save(card, s); }),
                         [](TFuzzCard& c, TStream& s) { c.LoadProgram(s, false); }, save);
        break;
      }
    }
  } catch (const EStreamError&) {
    // A clear refusal: fine.
  }
  return 0;
}
