/*
 * Checks how a card's programs, banks and full state are written to streams and files and read
 * back. Small builders put together records byte by byte, independently of the code under test, so
 * that a mistake made alike in writing and reading still shows. The tests then cover round trips
 * in every form, the fixed offsets of the layout, damaged input, and the order of work during a
 * load. Loads parse the data first and change the card only afterwards, so a failed load has to
 * leave the card as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "ProgramTestCard.h"
#include "base/UiServices.h"
#include "plugin/SynthCardFile.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

// ---- hand-made records in the published layout ----------------------------------------------

void Be32(std::vector<uint8_t>& b, uint32_t v) {
  // Writes the highest byte first, so 0x01020304 becomes 01 02 03 04. The counter must be signed,
  // since the loop ends when it drops below zero.
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void ProgramFilesLe32(std::vector<uint8_t>& b, uint32_t v) {
  // Writes the lowest byte first, so 0x01020304 becomes 04 03 02 01. The plug-in's own chunks use
  // this order, the outer records the other.
  for (int s = 0; s <= 24; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// Adds the letters only, with neither a length nor a closing zero.
void Tag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + std::strlen(t)); }
void BeFloat(std::vector<uint8_t>& b, float f) {
  uint32_t u;
  // Copies the bits of the float into an integer, so its bytes can be put in big-endian order
  // whatever the order of the machine.
  std::memcpy(&u, &f, 4);
  Be32(b, u);
}
void Name28(std::vector<uint8_t>& b, const std::string& cp1252) {
  std::string n = cp1252;
  // Pads a short name with zeros and cuts a long one, so the field is always 28 bytes and what
  // follows keeps its offset.
  n.resize(28, '\0');
  b.insert(b.end(), n.begin(), n.end());
}
// The caller must make sure that four bytes exist from this offset on; there is no check here.
uint32_t GetBe32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

constexpr uint32_t kId = 0x50726754;  // "PrgT"

// One "FxCk" program record; countLittle writes the count field as older writers did.
std::vector<uint8_t> FxCk(const std::string& name, const std::vector<float>& values, bool countLittle = false) {
  std::vector<uint8_t> b;
  Tag(b, "CcnK");
  // The size leaves out the tag and the size field itself. A record takes 56 bytes plus 4 per
  // value, so with 17 values it is 124 bytes long and 116 is written here.
  Be32(b, 48 + 4 * static_cast<uint32_t>(values.size()));
  Tag(b, "FxCk");
  Be32(b, 1);
  Be32(b, kId);
  Be32(b, 7);
  if (countLittle) ProgramFilesLe32(b, static_cast<uint32_t>(values.size()));
  else Be32(b, static_cast<uint32_t>(values.size()));
  Name28(b, name);
  for (float v : values) BeFloat(b, v);
  return b;
}

// A parameter bank: reservedBytes 128 (published) or 184 (older writers).
std::vector<uint8_t> FxBk(const std::vector<std::vector<uint8_t>>& programs, size_t reservedBytes = 128) {
  // Joins the finished records first, because the size in the header must cover them.
  std::vector<uint8_t> body;
  for (const auto& p : programs) body.insert(body.end(), p.begin(), p.end());
  std::vector<uint8_t> b;
  Tag(b, "CcnK");
  // Five 4-byte fields follow the size, which makes 20, then the reserved bytes and the records.
  // With 128 reserved bytes the first record starts at offset 8 + 20 + 128 = 156.
  Be32(b, static_cast<uint32_t>(20 + reservedBytes + body.size()));
  Tag(b, "FxBk");
  Be32(b, 1);
  Be32(b, kId);
  Be32(b, 7);
  Be32(b, static_cast<uint32_t>(programs.size()));
  b.resize(b.size() + reservedBytes, 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::vector<uint8_t> FBCh(const std::vector<uint8_t>& chunk, uint32_t programs) {
  std::vector<uint8_t> b;
  Tag(b, "CcnK");
  // 152 is 20 for the fields, 128 reserved and 4 for the chunk's length. That length stands at
  // offset 156 and the chunk itself starts at 160.
  Be32(b, static_cast<uint32_t>(152 + chunk.size()));
  Tag(b, "FBCh");
  Be32(b, 1);
  Be32(b, kId);
  Be32(b, 7);
  Be32(b, programs);
  b.resize(b.size() + 128, 0);
  Be32(b, static_cast<uint32_t>(chunk.size()));
  b.insert(b.end(), chunk.begin(), chunk.end());
  return b;
}

std::vector<uint8_t> FPCh(const std::string& name, const std::vector<uint8_t>& chunk) {
  std::vector<uint8_t> b;
  Tag(b, "CcnK");
  // 52 is 20 for the fields, 28 for the name and 4 for the chunk's length. The length stands at
  // offset 56 and the chunk starts at 60.
  Be32(b, static_cast<uint32_t>(52 + chunk.size()));
  Tag(b, "FPCh");
  Be32(b, 1);
  Be32(b, kId);
  Be32(b, 7);
  Be32(b, 1);
  Name28(b, name);
  Be32(b, static_cast<uint32_t>(chunk.size()));
  b.insert(b.end(), chunk.begin(), chunk.end());
  return b;
}

// A program chunk in the plug-in's own little-endian form.
std::vector<uint8_t> PgCn(const std::string& cp1252, const std::vector<float>& values) {
  std::vector<uint8_t> b;
  Tag(b, "PgCn");
  b.push_back(28);
  b.push_back(0);
  // The name here carries its length and is not padded, unlike the 28-byte field of the outer
  // record.
  ProgramFilesLe32(b, static_cast<uint32_t>(cp1252.size()));
  b.insert(b.end(), cp1252.begin(), cp1252.end());
  ProgramFilesLe32(b, static_cast<uint32_t>(values.size()));
  for (float v : values) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    ProgramFilesLe32(b, u);
  }
  return b;
}

std::vector<float> Ramp(int32_t n, float start) {
  std::vector<float> v;
  // Gives each parameter a value of its own, so values that end up in the wrong place are noticed.
  // The remainder keeps them below 1: from 0.5, step 16 gives 0.98 and step 17 would wrap from
  // 1.01 to 0.01.
  for (int32_t j = 0; j < n; ++j) v.push_back(std::fmod(start + 0.03f * static_cast<float>(j), 1.0f));
  return v;
}

// ---- forms of the round trip ---------------------------------------------------------------------

struct TForm {
  const char* Name;
  // Set on both cards before saving and loading. The same pair of calls writes chunks when it is
  // true and parameter records when it is false.
  bool ChunkBanks;
  std::function<void(TProgramTestCard&, TStream&)> Save;
  std::function<void(TProgramTestCard&, TStream&)> Load;
  bool WholeBank;  // false: only the current program travels
};

// Lists each way of saving together with the call that reads it back. A new file form only needs
// an entry here to go through the round trip test.
std::vector<TForm> Forms() {
  return {
      {"fxb chunk", true, [](auto& c, auto& s) { c.SaveBank(s); }, [](auto& c, auto& s) { c.LoadBank(s); }, true},
      {"fxb params", false, [](auto& c, auto& s) { c.SaveBank(s); }, [](auto& c, auto& s) { c.LoadBank(s); }, true},
      {"fxp chunk", true, [](auto& c, auto& s) { c.SaveProgramFile(s); },
       [](auto& c, auto& s) { c.LoadProgramFile(s); }, false},
      {"fxp params", false, [](auto& c, auto& s) { c.SaveProgramFile(s); },
       [](auto& c, auto& s) { c.LoadProgramFile(s); }, false},
      {"card state", true, [](auto& c, auto& s) { c.SavePluginChunk(s); },
       [](auto& c, auto& s) { c.LoadPluginChunk(s); }, true},
      {"card state params", false, [](auto& c, auto& s) { c.SavePluginChunk(s); },
       [](auto& c, auto& s) { c.LoadPluginChunk(s); }, true},
      {"program list", true, [](auto& c, auto& s) { c.SaveProgram(s, false); },
       [](auto& c, auto& s) { c.LoadProgram(s, false); }, true},
  };
}

TEST(ProgramFilesTest, EveryFormComesBackByteIdenticalInAFreshCard) {
  ScopedHeadlessUi ui;
  for (const TForm& form : Forms()) {
    SCOPED_TRACE(form.Name);
    TProgramTestCard a;
    a.ChunkBanks = form.ChunkBanks;
    a.Fill();
    const auto first = BytesOf([&](TStream& s) { form.Save(a, s); });
    TProgramTestCard b;
    b.ChunkBanks = form.ChunkBanks;
    // A program file loads into the current program, so both cards must stand on the same one for
    // the comparison by index to hold.
    b.SetProgram(a.CurrentProgram);
    TMemoryStream in(first);
    form.Load(b, in);
    // The load must use up the stream exactly. Bytes left over would be taken for the start of
    // whatever follows in a larger file.
    EXPECT_EQ(in.GetPosition(), in.GetSize());
    const auto second = BytesOf([&](TStream& s) { form.Save(b, s); });
    EXPECT_EQ(first, second);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
    // Named programs come back with every value; blank ones with their name.
    for (int32_t p = 0; p < 128; ++p) {
      if (!form.WholeBank && p != a.CurrentProgram) continue;
      // In the chunk forms a program with a blank name is stored without values, so only its name
      // is compared. Parameter records always hold the values.
      const bool valuesTravel = !a.Programs[static_cast<size_t>(p)].Name.empty() || !form.ChunkBanks;
      // VST records hold 26 characters of a name.
      const bool cut = !form.ChunkBanks || std::string(form.Name) == "fxp chunk";
      EXPECT_EQ(cut ? CutTo8BitLength(a.GetProgramName(p), 26) : a.GetProgramName(p), b.GetProgramName(p)) << p;
      for (int32_t j = 0; j < TProgramTestCard::kParamCount && valuesTravel; ++j)
        EXPECT_EQ(a.GetProgramParamNormalized(p, j), b.GetProgramParamNormalized(p, j)) << p << "/" << j;
    }
    // Settings, controller map and sub-presets exist only in the chunk that holds the whole
    // program list. Parameter records have no room for them.
    if (form.ChunkBanks && form.WholeBank) {
      EXPECT_EQ(b.ThemeIndex, 5);
      EXPECT_EQ(b.TempoSyncOption, 1);
      EXPECT_EQ(b.ModulationResolution, 3);
      EXPECT_EQ(b.ResetCCMode, 2);
      const TCCMapping* slot = b.ControllerMap().GetMappings(ctrlkind::kCC, 74);
      // Must stop the test when the mapping is missing, as the lines below use the pointer.
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(slot->Targets.size(), a.ControllerMap().GetMappings(ctrlkind::kCC, 74)->Targets.size());
      EXPECT_EQ(slot->Targets.back().TargetIndex, TProgramTestCard::kCutoff);
      ASSERT_EQ(b.FindSubPresetGroup(1)->SubPresets.size(), 2u);
      EXPECT_EQ(b.FindSubPresetGroup(1)->SubPresets[0].Name, "Bright ü");
      EXPECT_EQ(b.FindSubPresetGroup(2)->SubPresets[0].Values, (std::vector<float>{0.7f, 0.5f, 0.25f}));
    }
    // Matches both card state forms. Their extra block follows the plug-in data, so it also
    // travels when the bank itself is in parameter form.
    if (std::string(form.Name).rfind("card state", 0) == 0) {
      EXPECT_EQ(b.StayOnTop, 2);
      EXPECT_EQ(b.BankName, "Bänk");
      EXPECT_EQ(b.CurrentProgram, 3);
    }
  }
}

TEST(ProgramFilesTest, ProgramNamesAreWindows1252AndCutTo26CharactersInRecords) {
  TProgramTestCard a;
  a.ChunkBanks = false;
  a.Fill();
  const auto bank = BytesOf([&](TStream& s) { a.SaveBank(s); });
  // Program 1 ("Ärger über ...", 34 characters) is the second record.
  const size_t record = 156 + (56 + 4 * TProgramTestCard::kParamCount);
  const std::string name(reinterpret_cast<const char*>(&bank[record + 28]), 28);
  // The comparison is in Windows-1252, where each of these characters takes one byte. Cutting the
  // UTF-8 text at 26 bytes would keep fewer letters and could split one in half.
  EXPECT_EQ(name.substr(0, 26), Utf8ToCp1252("Ärger über Öl – Straße € l"));
  // The last two bytes of the name field stay zero, so a name of full length still has an end
  // mark.
  EXPECT_EQ(name.substr(26), std::string(2, '\0'));
}

// ---- the published layout both ways -----------------------------------------------------------------

TEST(ProgramFilesTest, HandMadeFilesInThePublishedLayoutLoad) {
  ScopedHeadlessUi ui;
  const int32_t n = TProgramTestCard::kParamCount;
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Bank;
  };
  const std::vector<uint8_t> listChunk = [&] {
    // A program list written by hand: options, an empty controller map is absent, two programs.
    TProgramTestCard donor;
    return BytesOf([&](TStream& s) { donor.SaveProgram(s, false); });
  }();
  // The byte \xe9 is é in Windows-1252, so a name taken over without conversion would not match
  // the UTF-8 text below. The older variants must load too, told apart from the published form by
  // their content alone.
  const std::vector<TCase> cases = {
      {"parameter bank", FxBk({FxCk("Alpha", Ramp(n, 0.1f)), FxCk("Beta\xe9", Ramp(n, 0.5f))}), true},
      {"parameter bank, older 184 reserved", FxBk({FxCk("Alpha", Ramp(n, 0.1f)), FxCk("Beta\xe9", Ramp(n, 0.5f))}, 184),
       true},
      {"parameter program", FxCk("Beta\xe9", Ramp(n, 0.5f)), false},
      {"parameter program, older little-endian count", FxCk("Beta\xe9", Ramp(n, 0.5f), true), false},
      {"chunk program", FPCh("Beta\xe9", PgCn("inside", Ramp(n, 0.5f))), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TProgramTestCard card;
    // With program 1 current, a single program lands where a bank puts its second record. One set
    // of checks then serves both kinds of file.
    card.SetProgram(1);
    TMemoryStream in(c.Bytes);
    if (c.Bank) card.LoadBank(in);
    else card.LoadProgramFile(in);
    // In the chunk program the chunk has the name "inside", so this also shows that the name in
    // the outer record wins.
    EXPECT_EQ(card.GetProgramName(1), "Betaé");
    for (int32_t j = 0; j < n; ++j) {
      if (j == TProgramTestCard::kGlobal) continue;
      EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(1, j), Ramp(n, 0.5f)[static_cast<size_t>(j)]) << j;
    }
    if (c.Bank) {
      EXPECT_EQ(card.GetProgramName(0), "Alpha");
    }
  }
  // A chunk bank whose chunk is a program list.
  TProgramTestCard donor;
  donor.Fill();
  // The program list also works as the chunk of a bank: wrapped in a hand-made FBCh header it must
  // load like a file the card wrote itself.
  const auto list = BytesOf([&](TStream& s) { donor.SaveProgram(s, false); });
  TProgramTestCard card;
  TMemoryStream in(FBCh(list, 128));
  card.LoadBank(in);
  EXPECT_EQ(card.GetProgramName(1), donor.GetProgramName(1));
  EXPECT_EQ(card.GetProgramParamNormalized(2, 10), donor.GetProgramParamNormalized(2, 10));
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  (void)listChunk;
}

TEST(ProgramFilesTest, FilesWrittenHereFollowThePublishedLayout) {
  const int32_t n = TProgramTestCard::kParamCount;
  for (bool chunk : {false, true}) {
    SCOPED_TRACE(chunk ? "chunk" : "params");
    TProgramTestCard a;
    a.ChunkBanks = chunk;
    a.Fill();
    const auto bank = BytesOf([&](TStream& s) { a.SaveBank(s); });
    // Must hold before the fixed offsets below are read.
    ASSERT_GE(bank.size(), 160u);
    EXPECT_EQ(std::string(bank.begin(), bank.begin() + 4), "CcnK");
    // The size field counts what comes after it, so it is the file's length less the 8 bytes of
    // tag and size.
    EXPECT_EQ(GetBe32(bank, 4), bank.size() - 8);
    EXPECT_EQ(std::string(bank.begin() + 8, bank.begin() + 12), chunk ? "FBCh" : "FxBk");
    EXPECT_EQ(GetBe32(bank, 12), 1u);
    EXPECT_EQ(GetBe32(bank, 16), kId);
    EXPECT_EQ(GetBe32(bank, 20), 7u);
    EXPECT_EQ(GetBe32(bank, 24), 128u);
    // The 128 reserved bytes from 28 to 155 have to be zero.
    for (size_t i = 28; i < 156; ++i) ASSERT_EQ(bank[i], 0) << i;
    if (chunk) {
      // The chunk's length stands right after the reserved area, and the chunk runs from offset
      // 160 to the end of the file.
      EXPECT_EQ(GetBe32(bank, 156), bank.size() - 160);
      EXPECT_EQ(std::string(bank.begin() + 160, bank.begin() + 165), "DcHnK");
    } else {
      const size_t recordSize = 56 + 4 * static_cast<size_t>(n);
      // With 17 values a record has 124 bytes, so the file must have 156 + 128 * 124 = 16028
      // bytes. Programs with a blank name take a full record too.
      ASSERT_EQ(bank.size(), 156 + 128 * recordSize);
      for (size_t p = 0; p < 128; ++p) {
        const size_t at = 156 + p * recordSize;
        EXPECT_EQ(std::string(bank.begin() + static_cast<long>(at), bank.begin() + static_cast<long>(at) + 4), "CcnK");
        // Each record carries a size of its own that again leaves out its first 8 bytes, here 124
        // - 8 = 116.
        EXPECT_EQ(GetBe32(bank, at + 4), recordSize - 8);
        EXPECT_EQ(GetBe32(bank, at + 24), static_cast<uint32_t>(n));
      }
    }
    const auto program = BytesOf([&](TStream& s) { a.SaveProgramFile(s); });
    EXPECT_EQ(GetBe32(program, 4), program.size() - 8);
    EXPECT_EQ(std::string(program.begin() + 8, program.begin() + 12), chunk ? "FPCh" : "FxCk");
    if (!chunk) {
      EXPECT_EQ(GetBe32(program, 24), static_cast<uint32_t>(n));  // big-endian count
    }
    else EXPECT_EQ(GetBe32(program, 56), program.size() - 60);
  }
}

// ---- hostile input ---------------------------------------------------------------------------------------

struct THostile {
  std::string Name;
  std::vector<uint8_t> Bytes;
  // The call that reads Bytes. It may throw EStreamError, but then the card has to be unchanged.
  std::function<void(TProgramTestCard&, TStream&)> Load;
  bool MayLoad;  // a bounded load is fine; otherwise an error is required
};

// Takes the bytes by value and returns a changed copy, so one good file can serve for many cases.
// The number is written big-endian over the four bytes from at, which must lie inside the data.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, uint32_t be) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(be >> (24 - 8 * k));
  return b;
}

// Collects the damaged inputs first, then loads each into a fresh card. Every case has to end in
// an EStreamError with the card unchanged, or, where MayLoad is set, in a load whose values and
// current program stay in range.
TEST(ProgramFilesTest, HostileFilesGiveAClearErrorOrABoundedLoadAndTouchNothingOnError) {
  auto bankLoad = [](TProgramTestCard& c, TStream& s) { c.LoadBank(s); };
  auto programLoad = [](TProgramTestCard& c, TStream& s) { c.LoadProgramFile(s); };
  auto chunkLoad = [](TProgramTestCard& c, TStream& s) { c.LoadPluginChunk(s); };
  std::vector<THostile> cases;
  // Every writer's output cut at every offset (a small card keeps this exhaustive).
  for (bool chunk : {true, false}) {
    TProgramTestCard a(4);
    a.ChunkBanks = chunk;
    a.Fill();
    const auto bank = BytesOf([&](TStream& s) { a.SaveBank(s); });
    const auto program = BytesOf([&](TStream& s) { a.SaveProgramFile(s); });
    // For state cuts MayLoad is set when at most 7 bytes are missing from the end. For chunks the
    // six cuts from the start of the last sub-preset block are allowed as well, counted with the
    // same 7 bytes behind it.
    const auto state = BytesOf([&](TStream& s) { a.SavePluginChunk(s); });
    // A cut inside the last program's optional sub-preset block reads as a program without one.
    const size_t tail = chunk ? static_cast<size_t>(BytesOf([&](TStream& s) { WriteSubPresetBlock(s, a.SubPresetGroups); }).size()) : 0;
    // The range starts where the last sub-preset block begins and covers six cuts. With a bank of
    // 1000 bytes and a block of 60, cuts 940 to 945 may load and 946 must fail, since by then the
    // block has begun and is incomplete.
    for (size_t cut = 0; cut < bank.size(); ++cut)
      cases.push_back({"bank cut " + std::to_string(cut), {bank.begin(), bank.begin() + static_cast<long>(cut)},
                       bankLoad, chunk && cut + tail >= bank.size() && cut + tail < bank.size() + 6});
    // A program file has no optional end, so every cut of it must be refused.
    for (size_t cut = 0; cut < program.size(); ++cut)
      cases.push_back({"program cut " + std::to_string(cut),
                       {program.begin(), program.begin() + static_cast<long>(cut)}, programLoad, false});
    // The card block after the plug-in chunk is optional: cuts inside it load.
    for (size_t cut = 8; cut < state.size(); ++cut)
      cases.push_back({"state cut " + std::to_string(cut), {state.begin(), state.begin() + static_cast<long>(cut)},
                       chunkLoad, cut + 7 >= state.size() || (chunk && cut + 7 + tail >= state.size() && cut + 7 + tail < state.size() + 6)});
  }
  const int32_t n = TProgramTestCard::kParamCount;
  const auto goodBank = FxBk({FxCk("A", Ramp(n, 0.1f)), FxCk("B", Ramp(n, 0.2f))});
  // Offset 24 holds the bank's program count. Such a number must be checked against the data, and
  // never used as it stands to reserve memory or to run a loop.
  cases.push_back({"program count 0x7FFFFFFF", Patched(goodBank, 24, 0x7FFFFFFF), bankLoad, false});
  // 156 is where the first record starts, so this changes that record's size and leaves the bank's
  // own size right.
  cases.push_back({"record size 0x7FFFFFFF", Patched(goodBank, 156 + 4, 0x7FFFFFFF), bankLoad, false});
  cases.push_back({"wrong bank magic", Patched(goodBank, 8, 0x46784278), bankLoad, false});
  cases.push_back({"wrong chunk magic", Patched(goodBank, 0, 0x41424344), bankLoad, false});
  cases.push_back({"wrong record magic", Patched(goodBank, 156 + 8, 0x41424344), bankLoad, false});
  {
    std::vector<std::vector<uint8_t>> many;
    // Five complete records for a card with four programs: the file is sound, so it may load, but
    // the fifth must not be written past the table.
    for (int i = 0; i < 5; ++i) many.push_back(FxCk("P" + std::to_string(i), Ramp(n, 0.1f * i)));
    cases.push_back({"more programs than the table", FxBk(many), bankLoad, true});
  }
  {
    // Fills all values with NaN, then sets one too high, one too low and one infinite. The final
    // range check has to find values from 0 to 1 in every case.
    std::vector<float> wild(static_cast<size_t>(n), std::numeric_limits<float>::quiet_NaN());
    wild[10] = 7.0f;
    wild[11] = -3.0f;
    wild[12] = std::numeric_limits<float>::infinity();
    cases.push_back({"NaN and out-of-range values", FxBk({FxCk("W", wild)}), bankLoad, true});
    cases.push_back({"NaN and out-of-range values in a chunk", FPCh("W", PgCn("W", wild)), programLoad, true});
  }
  {
    TProgramTestCard a(4);
    a.Fill();
    auto bank = BytesOf([&](TStream& s) { a.SaveBank(s); });
    // Cut to what the file holds: the whole program list is there.
    cases.push_back({"bank chunk size 0x7FFFFFFF", Patched(bank, 156, 0x7FFFFFFF), bankLoad, true});
    // The program count inside the program list.
    auto list = BytesOf([&](TStream& s) { a.SaveProgram(s, false); });
    // Finds the offset of the program count in the list, which comes after the controller map. The
    // map's length varies, so it is measured by writing the map once more.
    const size_t mapEnd = 15 + static_cast<size_t>(BytesOf([&](TStream& s) { a.ControllerMap().WriteToStream(s); }).size());
    std::vector<uint8_t> huge = list;
    // The count is little-endian, so the bytes FF FF FF 7F make 0x7FFFFFFF.
    huge[mapEnd] = huge[mapEnd + 1] = huge[mapEnd + 2] = 0xFF;
    huge[mapEnd + 3] = 0x7F;
    cases.push_back({"program list count 0x7FFFFFFF", FBCh(huge, 4), bankLoad, false});
    auto state = BytesOf([&](TStream& s) { a.SavePluginChunk(s); });
    state[10] = 0x7F;  // the current program far outside the table
    state[11] = 0x7F;
    cases.push_back({"current program outside the table", state, chunkLoad, true});
  }
  {
    std::vector<uint8_t> legacy;
    Tag(legacy, "FXPATCHBANKS");
    ProgramFilesLe32(legacy, 0);
    ProgramFilesLe32(legacy, 0x7FFFFFFF);
    cases.push_back({"legacy patch bank count", legacy, chunkLoad, false});
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A UI and a card for each case, so nothing left by one damaged file can hide or cause a
    // failure in the next.
    ScopedHeadlessUi ui;
    TProgramTestCard card(4);
    card.Fill(9);
    // Taken before the load, so a load that fails halfway after changing something is found.
    const TProgramState before = StateOf(card);
    TMemoryStream in(c.Bytes);
    bool failed = false;
    try {
      c.Load(card, in);
    } catch (const EStreamError&) {
      failed = true;
    }
    if (failed) {
      EXPECT_EQ(StateOf(card), before);
    } else {
      // Inputs of up to 8 bytes are let through even when they load without an error, since they
      // end before or right after the first two fields.
      EXPECT_TRUE(c.MayLoad || c.Bytes.size() <= 8) << "loaded without complaint";
    }
    // Both comparisons are false for NaN, so this finds NaN as well as values out of range. It
    // runs after failed loads too.
    for (const auto& values : StateOf(card).Values)
      for (float v : values) ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
    // The card has four programs, so 3 is the highest index that may be current.
    EXPECT_LE(card.CurrentProgram, 3);
  }
}

TEST(ProgramFilesTest, NaNTakesTheDefaultAndOutOfRangeValuesAreClamped) {
  const int32_t n = TProgramTestCard::kParamCount;
  // Starts from ordinary values, so just the three set below need correcting.
  std::vector<float> wild = Ramp(n, 0.1f);
  wild[TProgramTestCard::kCutoff] = std::numeric_limits<float>::quiet_NaN();
  wild[TProgramTestCard::kTime] = 7.0f;
  wild[TProgramTestCard::kFreq] = -3.0f;
  TProgramTestCard card;
  TMemoryStream in(FxBk({FxCk("W", wild)}));
  card.LoadBank(in);
  // NaN has no nearest valid value, so the parameter's own default takes its place. The others go
  // to the nearer end of the range: 7 becomes 1 and -3 becomes 0.
  EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(0, TProgramTestCard::kCutoff),
                  card.Descriptor(TProgramTestCard::kCutoff).DefaultNorm);
  EXPECT_EQ(card.GetProgramParamNormalized(0, TProgramTestCard::kTime), 1.0f);
  EXPECT_EQ(card.GetProgramParamNormalized(0, TProgramTestCard::kFreq), 0.0f);
}

TEST(ProgramFilesTest, ProgramsBeyondTheTableAreReadPastSoLaterRecordsStayInStep) {
  // A program list of 6 programs into a 4-program card, followed by a marker.
  TProgramTestCard big(6);
  big.Fill();
  TMemoryStream m;
  big.SaveProgram(m, false);
  m.WriteBuffer("MARK", 4);
  TProgramTestCard small(4);
  m.SetPosition(0);
  // Programs 4 and 5 have no place in the small card, but their bytes must still be read. If the
  // load stopped after four, the marker would not be next in the stream.
  small.LoadProgram(m, false);
  EXPECT_EQ(small.Programs.size(), 4u);
  char mark[4];
  m.ReadBuffer(mark, 4);
  EXPECT_EQ(std::string(mark, 4), "MARK");
  EXPECT_EQ(small.GetProgramName(3), big.GetProgramName(3));
  // The same in a parameter bank: the fifth record must not land in the fourth program.
  big.ChunkBanks = false;
  TMemoryStream bank;
  big.SaveBank(bank);
  TProgramTestCard other(4);
  bank.SetPosition(0);
  other.LoadBank(bank);
  EXPECT_EQ(other.GetProgramName(3), big.GetProgramName(3));
  EXPECT_EQ(other.GetProgramParamNormalized(3, TProgramTestCard::kCutoff),
            big.GetProgramParamNormalized(3, TProgramTestCard::kCutoff));
}

// ---- card block and folders ---------------------------------------------------------------------------------

TEST(ProgramFilesTest, ACardStateWithoutTheCardBlockStopsAfterThePluginChunk) {
  TProgramTestCard a;
  a.Fill();
  TMemoryStream m;
  // The qualified name bypasses the card's own override, so only the plug-in chunk is written and
  // no card block follows it.
  a.TDSPBasePlugin::SavePluginChunk(m);
  const int64_t end = m.GetSize();
  // Stands for other data after the state. The load has to look at it to see that no card block is
  // there, and must then go back.
  m.WriteBuffer("XXXXXXXX", 8);
  TProgramTestCard b;
  b.StayOnTop = 1;
  m.SetPosition(0);
  b.LoadPluginChunk(m);
  // The position must be exactly at the end of the chunk, or the reader of the following data
  // would start too late.
  EXPECT_EQ(m.GetPosition(), end);
  // Without a card block the card keeps its own value and is not reset to a default.
  EXPECT_EQ(b.StayOnTop, 1);
}

TEST(ProgramFilesTest, PresetFoldersByCategory) {
  TScopedProgramFolder folder;
  TProgramTestCard fx(4, kCategoryEffect), instr(4, kCategoryInstrument);
  const fs::path data = fs::path(DataFolders().PresetsFolder) / "data";
  // The path ends in a separator, which callers count on when they append a file name.
  EXPECT_EQ(fs::path(fx.GetPresetFolder()), data / "fx" / "ProgTest" / "");
  EXPECT_EQ(fs::path(instr.GetPresetFolder()), data / "instr" / "ProgTest" / "");
  EXPECT_EQ(fs::path(fx.GetFactoryBankFile()), data / "fx" / "ProgTest" / "Factory Bank.fxb");
  // Nothing in the test creates this folder, so asking for the path has to make it.
  EXPECT_TRUE(fs::is_directory(data / "instr" / "ProgTest"));
}

TEST(ProgramFilesTest, HostMessagesSaveAndLoadTheCardState) {
  TProgramTestCard a;
  a.Fill();
  TMemoryStream m;
  // Message 2052 writes the card's state to the stream passed as a pointer, and 2053 reads it. The
  // stream stands at its end after the write and must be set back first.
  a.HostMessage(2052, &m, 0, 0, 0);
  TProgramTestCard b;
  m.SetPosition(0);
  b.HostMessage(2053, &m, 0, 0, 0);
  EXPECT_EQ(StateOf(b).Names, StateOf(a).Names);
  EXPECT_EQ(b.StayOnTop, 2);
}

// ---- files on disk ------------------------------------------------------------------------------------------

TEST(ProgramFilesTest, ABadFileIsReportedByNameAndChangesNothing) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card;
  card.Fill();
  const TProgramState before = StateOf(card);
  const std::string path = (folder.Root / "broken.fxb").string();
  std::ofstream(path, std::ios::binary) << "CcnK\0\0\0\0FxBk";
  // LoadBank throws on bad data, but the file version returns false and shows one message with the
  // file's name.
  EXPECT_FALSE(card.LoadBankFile(path, false));
  EXPECT_EQ(StateOf(card), before);
  const auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken.fxb"), std::string::npos);
}

TEST(ProgramFilesTest, BankAndPresetFilesRoundTripOnDisk) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard a;
  a.Fill();
  const std::string bank = (folder.Root / "My Bank.fxb").string();
  const std::string preset = (folder.Root / "p.fxp").string();
  ASSERT_TRUE(a.SaveBankFile(bank));
  ASSERT_TRUE(a.SaveProgramFileTo(preset));
  TProgramTestCard b;
  ASSERT_TRUE(b.LoadBankFile(bank, false));
  // The bank takes its name from the file, without folder and extension.
  EXPECT_EQ(b.BankName, "My Bank");
  EXPECT_EQ(StateOf(b).Names, StateOf(a).Names);
  // The preset was saved from program 3, which Fill leaves current. It loads into whichever
  // program is current in the target, so it must turn up at 7.
  b.SetProgram(7);
  ASSERT_TRUE(b.LoadProgramFileFrom(preset));
  EXPECT_EQ(b.GetProgramName(7), a.GetProgramName(3));
}

}  // namespace

namespace {

// A descendant that appends a block of its own after each program, as an
// instrument card does, and records under which lock state each step runs.
class TExtraCard : public TProgramTestCard {
 public:
  explicit TExtraCard(int32_t programs) : TProgramTestCard(programs), Data(static_cast<size_t>(programs), 0) {}
  // Holds the value read for one program together with what the parent class read, so both can be
  // applied in one step later.
  struct TExtra : TProgramExtra {
    std::unique_ptr<TProgramExtra> Parent;
    int32_t Value = 0;
  };
  int64_t WriteProgramExtra(int32_t program, TStream& s, bool programOnly) override {
    // The parent's part comes first and ReadProgramExtra has to follow the same order. The result
    // counts the bytes written, and the 8 added are the 4-byte tag and the 4-byte number.
    const int64_t n = TProgramTestCard::WriteProgramExtra(program, s, programOnly);
    WriteTag(s, "XtRa");
    WriteInt32(s, Data[static_cast<size_t>(program)]);
    return n + 8;
  }
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& s, bool programOnly) override {
    // Once false, the flag stays false, so a single program read under the lock is still seen
    // after the load.
    ParsedWithoutLock = ParsedWithoutLock && !AudioLockHeldByThisThread();
    auto e = std::make_unique<TExtra>();
    e->Parent = TProgramTestCard::ReadProgramExtra(s, programOnly);
    // Without the tag the value stays 0, so data from a card without this block still reads.
    if (ReadTag(s, "XtRa")) e->Value = ReadInt32(s);
    return e;
  }
  void ApplyProgramExtra(int32_t program, TProgramExtra& extra) override {
    AppliedUnderLock = AppliedUnderLock && AudioLockHeldByThisThread();
    // The cast holds because the object comes from ReadProgramExtra of this same class. An
    // override of only one of the two would break that.
    auto& e = static_cast<TExtra&>(extra);
    if (e.Parent) TProgramTestCard::ApplyProgramExtra(program, *e.Parent);
    Data[static_cast<size_t>(program)] = e.Value;
  }
  std::vector<int32_t> Data;
  bool ParsedWithoutLock = true, AppliedUnderLock = true;
};

TEST(ProgramFilesTest, ADescendantsProgramDataTravelsAfterEachProgramAndIsSwappedInUnderTheLock) {
  TExtraCard a(4);
  a.Fill();
  a.Data = {11, 22, 33, 44};
  a.SetProgram(2);
  for (bool bank : {true, false}) {
    SCOPED_TRACE(bank ? "bank" : "program file");
    const auto bytes = BytesOf([&](TStream& s) { bank ? a.SaveBank(s) : a.SaveProgramFile(s); });
    TExtraCard b(4);
    // The program file is saved from program 2 and loads into the current program, so 33 must
    // arrive at index 2 and the other entries stay 0.
    b.SetProgram(2);
    TMemoryStream in(bytes);
    bank ? b.LoadBank(in) : b.LoadProgramFile(in);
    EXPECT_EQ(b.Data, bank ? a.Data : (std::vector<int32_t>{0, 0, 33, 0}));
    // Sub-presets belong to the program list, so they travel with a bank but not with a single
    // program.
    EXPECT_EQ(b.FindSubPresetGroup(1)->SubPresets.size(), bank ? 2u : 0u);
    EXPECT_TRUE(b.ParsedWithoutLock);
    EXPECT_TRUE(b.AppliedUnderLock);
    // Saving again must give the same bytes, so the added block is neither lost nor written twice.
    EXPECT_EQ(BytesOf([&](TStream& s) { bank ? b.SaveBank(s) : b.SaveProgramFile(s); }), bytes);
  }
}

}  // namespace
