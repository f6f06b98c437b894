// What harmonize adds to a note, and the harmony and note-table preset files:
// damaged files are mended on reading and never removed, saved presets
// reproduce themselves byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sequencer/HarmonyPresets.h"
#include "sequencer/PresetFiles.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file. A file that cannot be opened gives an empty vector, so two missing files
// would compare as equal; a test that compares files needs another check that they exist.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Builds a bank image by hand: eight signature bytes, four version characters, a 32-bit count and
// then the records with no padding. The count is a parameter of its own and is not taken from
// records, so a test can state a count the data does not bear out.
std::vector<uint8_t> Bank(const TPresetKind& k, uint32_t count, const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> out(k.Signature, k.Signature + 8);
  out.insert(out.end(), {'3', '.', '0', '3'});
  // The count goes low byte first: 0x80000000 is written as 00 00 00 80.
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(count >> (8 * b)));
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// Count is set apart from the list length, so a row can ask for more or fewer notes than it lists.
// The list has to fit into Intervals, as nothing here checks it.
THarmonyParams Params(int count, bool diatonic, std::initializer_list<int> intervals) {
  THarmonyParams h;
  h.Count = static_cast<int8_t>(count);
  h.Diatonic = diatonic;
  int i = 0;
  for (int v : intervals) h.Intervals[i++] = static_cast<int8_t>(v);
  return h;
}

}  // namespace

TEST(HarmonyPitches, DiatonicIntervalsMoveUpIntoTheKeyAndPitchesPastTheRangeDrop) {
  struct Row {
    const char* what;
    int pitch;
    THarmonyParams params;
    int key;
    std::vector<int> want;
  };
  // Keys here are 0 for C major and 1 for G major. A diatonic pitch that is outside the key goes
  // up, not down: 62 + 1 is 63, which neither key holds, so it becomes 64. 127 is a G and the last
  // valid pitch, so it is kept.
  const Row rows[] = {
      {"E + 1 is F, in C major", 64, Params(1, true, {1}), 0, {65}},
      {"B + 1 is C, in C major", 71, Params(1, true, {1}), 0, {72}},
      {"D + 1 is D#, moved up to E", 62, Params(1, true, {1}), 0, {64}},
      {"D + 1 stays D# without diatonic", 62, Params(1, false, {1}), 0, {63}},
      {"120 + 12 is past 127: dropped", 120, Params(1, false, {12}), 0, {}},
      {"120 + 7 is kept, + 12 dropped", 120, Params(2, true, {7, 12}), 0, {127}},
      {"none asked", 60, Params(0, true, {3}), 0, {}},
      {"a count past 7 adds seven", 40, Params(100, false, {1, 2, 3, 4, 5, 6, 7}), 0, {41, 42, 43, 44, 45, 46, 47}},
      {"D + 1 in G major is D#, moved to E", 62, Params(1, true, {1}), 1, {64}},
  };
  for (const Row& r : rows) EXPECT_EQ(HarmonyPitches(r.pitch, r.params, r.key), r.want) << r.what;
}

// Runs each test once per preset kind, with a fresh directory for every run so that files of one
// test cannot turn up in another's LoadFolder.
class HarmonyNoteTablePresets : public ::testing::TestWithParam<const TPresetKind*> {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal. The slash added below lets the tests append file names directly.
    char tmpl[] = "/tmp/zarvo-harmony-presets-XXXXXX";
    Dir = std::string(::mkdtemp(tmpl)) + "/";
  }
  void TearDown() override { fs::remove_all(Dir); }
  // Gives a record in which each byte is known: byte i is seed + 5 * i, cut to eight bits, so with
  // seed 1 the bytes run 1, 6, 11 and byte 51 wraps to 0. SetName comes after the fill, which
  // would otherwise overwrite the name.
  std::vector<uint8_t> Record(const std::string& name, uint8_t seed) {
    const TPresetKind& k = *GetParam();
    TPresetFile f(k, Dir);
    f.Records.emplace_back(k.RecordSize);
    for (size_t i = 0; i < k.RecordSize; ++i) f.Records[0][i] = static_cast<uint8_t>(seed + 5 * i);
    f.SetName(0, name);
    return f.Records[0];
  }
  std::string Dir;
};

TEST_P(HarmonyNoteTablePresets, SaveLoadSaveIsByteIdentical) {
  const TPresetKind& k = *GetParam();
  TPresetFile first(k, Dir + "a");
  // The second name has a two-byte UTF-8 letter and a slash, which no file name can hold. The
  // files are therefore looked up through FileNameOf and not by the preset's name.
  first.Records = {Record("Thirds", 1), Record("Caf\xC3\xA9 / Bar", 77)};
  first.SaveFolder();
  first.SaveBank(Dir + "first.bank");
  TPresetFile loaded(k, Dir + "a");
  loaded.LoadFolder();
  ASSERT_EQ(loaded.Records.size(), 2u);
  TPresetFile again(k, Dir + "b");
  again.Records = loaded.Records;
  again.SaveFolder();
  for (size_t i = 0; i < first.Records.size(); ++i) {
    const std::string name = first.FileNameOf(i);
    EXPECT_EQ(FileBytes(Dir + "b/" + name), FileBytes(Dir + "a/" + name)) << name;
    // Four tag bytes and the record: 103 bytes for harmony, 221 for note tables. This also shows
    // that the comparison above was not between two missing files.
    EXPECT_EQ(FileBytes(Dir + "a/" + name).size(), 4 + k.RecordSize);
  }
  TPresetFile bank(k, Dir);
  ASSERT_TRUE(bank.LoadBank(Dir + "first.bank"));
  bank.SaveBank(Dir + "second.bank");
  EXPECT_EQ(FileBytes(Dir + "second.bank"), FileBytes(Dir + "first.bank"));
}

TEST_P(HarmonyNoteTablePresets, AForeignBankIsLeftUnreadAndInPlace) {
  const TPresetKind& k = *GetParam();
  std::vector<uint8_t> bytes = Bank(k, 1, {Record("Kept", 3)});
  bytes[7] ^= 0x20;  // one letter of the signature in the other case
  PutFile(Dir + "foreign.bank", bytes);
  TPresetFile f(k, Dir);
  EXPECT_FALSE(f.LoadBank(Dir + "foreign.bank"));
  EXPECT_TRUE(f.Records.empty());
  EXPECT_EQ(FileBytes(Dir + "foreign.bank"), bytes);
}

TEST_P(HarmonyNoteTablePresets, ABankCountPastTheFileStopsAtItsEnd) {
  const TPresetKind& k = *GetParam();
  struct Row {
    uint32_t count;
    size_t stored, expected;
  };
  // 0x7FFFFFFF is the largest signed 32-bit count, while 0x80000000 is negative when read as
  // signed and yields no records although two are stored.
  for (const Row& r : {Row{0x7FFFFFFFu, 2, 2}, Row{0x80000000u, 2, 0}, Row{3, 1, 1}}) {
    SCOPED_TRACE(r.count);
    std::vector<std::vector<uint8_t>> records(r.stored, Record("One", 9));
    std::vector<uint8_t> bytes = Bank(k, r.count, records);
    // Three bytes are fewer than either kind's record size, so they must not turn into an extra
    // record.
    bytes.insert(bytes.end(), {1, 2, 3});  // a torn record
    PutFile(Dir + "b.bank", bytes);
    TPresetFile f(k, Dir);
    ASSERT_TRUE(f.LoadBank(Dir + "b.bank"));
    EXPECT_EQ(f.Records.size(), r.expected);
    // Reading the same bytes from memory must agree with reading them from the file.
    TPresetFile g(k, Dir);
    ASSERT_TRUE(g.ReadBank(bytes));
    EXPECT_EQ(g.Records, f.Records);
  }
}

TEST_P(HarmonyNoteTablePresets, ANameLengthPast64ReadsAs64) {
  const TPresetKind& k = *GetParam();
  std::vector<uint8_t> rec = Record("x", 11);
  // Byte 0 of a record is the length of its name. Only this byte may change on reading, from 255
  // to 64; the bytes after it are compared with the original.
  rec[0] = 255;
  std::vector<uint8_t> file(k.Tag, k.Tag + 4);
  file.insert(file.end(), rec.begin(), rec.end());
  PutFile(Dir + "long.pst", file);
  TPresetFile f(k, Dir);
  f.LoadFolder();
  ASSERT_EQ(f.Records.size(), 1u);
  EXPECT_EQ(f.Records[0][0], 64);
  EXPECT_EQ(f.Name(0).size(), 64u);
  EXPECT_TRUE(std::equal(f.Records[0].begin() + 1, f.Records[0].end(), rec.begin() + 1));
}

TEST_P(HarmonyNoteTablePresets, AShortFileGivesZerosPastItsEnd) {
  const TPresetKind& k = *GetParam();
  std::vector<uint8_t> file(k.Tag, k.Tag + 4);
  file.insert(file.end(), {3, 'a', 'b', 'c', 0xFF, 0x7F});
  PutFile(Dir + "short.pst", file);
  TPresetFile f(k, Dir);
  f.LoadFolder();
  ASSERT_EQ(f.Records.size(), 1u);
  // The file has six bytes after its tag, so a harmony record ends in 93 zeros and a note table
  // record in 211.
  std::vector<uint8_t> want(k.RecordSize, 0);
  std::memcpy(want.data(), file.data() + 4, file.size() - 4);
  EXPECT_EQ(f.Records[0], want);
  EXPECT_EQ(f.Name(0), "abc");
}

INSTANTIATE_TEST_SUITE_P(Kinds, HarmonyNoteTablePresets, ::testing::Values(&kHarmonyPresets, &kNoteTablePresets),
                         [](const auto& info) { return std::string(info.param->Tag); });

TEST(HarmonyNoteTablePresetKinds, TheirFilesAreKnownByTagAndSignature) {
  const std::pair<const TPresetKind*, const char*> kinds[] = {{&kHarmonyPresets, "SeqPresets/Harmony/"},
                                                             {&kNoteTablePresets, "SeqPresets/NoteTable/"}};
  for (auto [k, folder] : kinds) {
    EXPECT_EQ(std::string(k->Folder), folder);
    EXPECT_TRUE(k->DeleteIgnoresCase);
    bool isBank = false;
    EXPECT_EQ(DetectPresetKind(std::vector<uint8_t>(k->Tag, k->Tag + 4), isBank), k);
    EXPECT_FALSE(isBank);
    EXPECT_EQ(DetectPresetKind(std::vector<uint8_t>(k->Signature, k->Signature + 8), isBank), k);
    EXPECT_TRUE(isBank);
  }
  // The sizes are part of the file format: bank records follow one another without separators, so
  // another size would shift every record after the first.
  EXPECT_EQ(kHarmonyPresets.RecordSize, 99u);
  EXPECT_EQ(kNoteTablePresets.RecordSize, 217u);
}
