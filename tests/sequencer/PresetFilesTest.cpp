/*
 * Checks TPresetFile against real files in a fresh temporary folder: single presets saved to and
 * loaded from a folder, banks that hold several records, damaged input, and deletion by name.
 * Damaged and foreign files are put together by hand from a kind's tag, signature, record size and
 * name offset. The parameterized tests run once for each entry of PresetKinds(), while the
 * LimiterPresets tests name their kinds directly. The last test writes presets with TPresetFile
 * and then runs the batch program on them as a child process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <iterator>

#include "sequencer/EditRecords.h"
#include "sequencer/PresetFiles.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, so a missing file shows up as a mismatch in
// the caller's comparison.
std::vector<uint8_t> PresetFilesFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void PresetFilesPutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
std::vector<uint8_t> PresetBytes(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }
// Little-endian bytes. The cast to unsigned comes first so that a negative count shifts as plain
// bits: -3 becomes FD FF FF FF.
std::vector<uint8_t> Int32(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

class PresetFiles : public ::testing::TestWithParam<const TPresetKind*> {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/zarvo-presets-XXXXXX";
    Dir = std::string(::mkdtemp(tmpl)) + "/";
  }
  void TearDown() override { fs::remove_all(Dir); }
  // A record whose every byte is patterned, with a valid name and code.
  std::vector<uint8_t> Record(const TPresetKind& k, const std::string& name, int32_t code, uint8_t seed) {
    std::vector<uint8_t> r(k.RecordSize);
    // Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15 and so on. Neighbouring bytes
    // differ, which makes a field read one byte off visible.
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(seed + i * 7);
    TPresetFile f(k, Dir);
    f.Records.push_back(r);
    f.SetName(0, name);
    // The code is written last, over the first four bytes; kinds without a code keep what SetName
    // left there.
    if (k.CodeInFileName) std::memcpy(f.Records[0].data(), &code, 4);
    return f.Records[0];
  }
  std::string Dir;
};

TEST_P(PresetFiles, FolderAndBankRoundTripByteForByte) {
  const TPresetKind& k = *GetParam();
  TPresetFile out(k, Dir + "nested/folder");  // created when missing
  out.Records = {Record(k, "One", 10, 1), Record(k, "Caf\xC3\xA9", 2, 9)};
  out.SaveFolder();
  for (size_t i = 0; i < out.Records.size(); ++i)
    EXPECT_EQ(PresetFilesFileBytes(out.Folder() + out.FileNameOf(i)), out.SingleBytes(i));
  TPresetFile in(k, Dir + "nested/folder");
  in.LoadFolder();
  ASSERT_EQ(in.Records.size(), 2u);
  // Folder order is name order: "Café" sorts after "One" in bytes; compare as sets.
  for (const auto& r : out.Records) EXPECT_NE(std::find(in.Records.begin(), in.Records.end(), r), in.Records.end());

  out.SaveBank(Dir + "bank.bin");
  const auto bank = PresetFilesFileBytes(Dir + "bank.bin");
  // The 16 header bytes are the 8-letter signature, the 4 letters of the version text and the
  // 4-byte record count.
  EXPECT_EQ(bank.size(), 16 + 2 * k.RecordSize);
  EXPECT_EQ(std::vector<uint8_t>(bank.begin(), bank.begin() + 12), PresetBytes({Text(k.Signature), Text("3.03")}));
  TPresetFile back(k, Dir);
  ASSERT_TRUE(back.LoadBank(Dir + "bank.bin"));
  EXPECT_EQ(back.Records, out.Records);
  EXPECT_EQ(back.BankBytes(), bank);
}

TEST_P(PresetFiles, ShortFilesZeroFillAndForeignFilesAreSkipped) {
  const TPresetKind& k = *GetParam();
  // The upper-case extension must be accepted, and only 5 bytes of the record are present.
  PresetFilesPutFile(Dir + "short.PST", PresetBytes({Text(k.Tag), {3, 'a', 'b', 'c', 0xFF}}));
  PresetFilesPutFile(Dir + "other.txt", PresetBytes({Text(k.Tag), std::vector<uint8_t>(k.RecordSize, 1)}));
  for (const TPresetKind* other : PresetKinds())
    if (other != &k) PresetFilesPutFile(Dir + std::string(other->Tag) + ".pst", PresetBytes({Text(other->Tag), std::vector<uint8_t>(other->RecordSize, 1)}));
  PresetFilesPutFile(Dir + "tiny.pst", {'E'});
  TPresetFile f(k, Dir);
  f.LoadFolder();
  ASSERT_EQ(f.Records.size(), 1u);
  std::vector<uint8_t> want(k.RecordSize, 0);
  const uint8_t head[] = {3, 'a', 'b', 'c', 0xFF};
  std::memcpy(want.data(), head, sizeof head);
  // With the name at offset 0 the length byte is 3 and stays; at offset 4 it is 0xFF and becomes
  // 64.
  want[k.NameOffset] = std::min<uint8_t>(want[k.NameOffset], 64);  // a name length past 64 is cut
  if (k.CodeInFileName) std::fill(want.begin(), want.begin() + 4, 0);  // an operation code past 20 is held to 0
  EXPECT_EQ(f.Records[0], want);
}

TEST_P(PresetFiles, LyingCountsAndNameLengthsReadOnlyWholeRecords) {
  const TPresetKind& k = *GetParam();
  auto rec = Record(k, "Keep", 1, 3);
  rec[k.NameOffset] = 200;  // a damaged name length
  struct Row {
    int32_t count;
    size_t stored, expected;
  };
  // The result is the smaller of the stated count and the whole records stored, with a negative
  // count taken as none: 5 stated and 2 stored gives 2, 1 stated and 2 stored gives 1.
  for (const Row& row : {Row{5, 2, 2}, Row{-3, 2, 0}, Row{0, 1, 0}, Row{1, 2, 1}}) {
    SCOPED_TRACE(row.count);
    std::vector<uint8_t> bytes = PresetBytes({Text(k.Signature), Text("3.03"), Int32(row.count)});
    for (size_t i = 0; i < row.stored; ++i) bytes.insert(bytes.end(), rec.begin(), rec.end());
    bytes.insert(bytes.end(), {1, 2, 3});  // a torn record at the end
    PresetFilesPutFile(Dir + "b.bin", bytes);
    TPresetFile f(k, Dir);
    f.Records.push_back(rec);  // a bank read empties the list first
    ASSERT_TRUE(f.LoadBank(Dir + "b.bin"));
    ASSERT_EQ(f.Records.size(), row.expected);
    TPresetFile g(k, Dir);
    ASSERT_TRUE(g.ReadBank(bytes));
    EXPECT_EQ(g.Records, f.Records);
    if (row.expected) {
      // The length byte 200 is cut to 64, so the name runs on past the four letters of "Keep".
      EXPECT_EQ(f.Name(0).size(), 64u);
    }
  }
  TPresetFile f(k, Dir);
  // Everything but the signature is well formed, so the signature alone has to cause the refusal.
  PresetFilesPutFile(Dir + "foreign.bin", PresetBytes({Text("KVRMXXXX"), Text("3.03"), Int32(1), rec}));
  EXPECT_FALSE(f.LoadBank(Dir + "foreign.bin"));
  EXPECT_FALSE(f.LoadBank(Dir + "missing.bin"));
  EXPECT_TRUE(f.Records.empty());
}

// The tag becomes part of the test name, so each kind's tag must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, PresetFiles, ::testing::ValuesIn(PresetKinds()),
                         [](const auto& info) { return std::string(info.param->Tag); });

// A separate suite, so that these tests run once and not once per kind. GetParam() must not be
// called in them, since TEST_F supplies no parameter.
class LimiterPresets : public PresetFiles {};

TEST_F(LimiterPresets, FileNamesCarryTheCodeAndCleanedName) {
  TPresetFile f(kEventLimiterPresets, Dir);
  f.Records = {Record(kEventLimiterPresets, "Strong", 10, 0), Record(kEventLimiterPresets, "a/b", 266, 0)};
  EXPECT_EQ(f.FileNameOf(0), "10Strong.pst");
  // 266 is 0x10A, whose low byte is 10; the slash becomes an underscore.
  EXPECT_EQ(f.FileNameOf(1), "10a_b.pst");  // the code's low byte
  TPresetFile q(kQuantizePresets, Dir);
  q.Records = {Record(kQuantizePresets, "a/b", 0, 0)};
  EXPECT_EQ(q.FileNameOf(0), "a_b.pst");
}

TEST_F(LimiterPresets, DeleteMatchesTheOperationCode) {
  TPresetFile f(kEventLimiterPresets, Dir);
  // Both records share the name X and differ in code, so they land in 10X.pst and 2X.pst, and a
  // delete by name alone could take the wrong one.
  f.Records = {Record(kEventLimiterPresets, "X", 10, 0), Record(kEventLimiterPresets, "X", 2, 5)};
  f.SaveFolder();
  ASSERT_TRUE(fs::exists(Dir + "10X.pst"));
  ASSERT_TRUE(f.DeletePreset("X", 2));
  ASSERT_EQ(f.Records.size(), 1u);
  EXPECT_EQ(f.OpCode(0), 10);
  EXPECT_TRUE(fs::exists(Dir + "10X.pst"));
  EXPECT_FALSE(fs::exists(Dir + "2X.pst"));
  EXPECT_FALSE(f.DeletePreset("X", 2));
  EXPECT_FALSE(f.DeletePreset("x", 10));  // names match exactly here
}

TEST_F(LimiterPresets, QuantizeDeleteIgnoresLetterCase) {
  TPresetFile f(kQuantizePresets, Dir);
  f.Records = {Record(kQuantizePresets, "Tight", 0, 0)};
  f.SaveFolder();
  ASSERT_TRUE(f.DeletePreset("TIGHT"));
  EXPECT_TRUE(f.Records.empty());
  EXPECT_FALSE(fs::exists(Dir + "Tight.pst"));
}

TEST_F(LimiterPresets, NamesAreStoredAsWindows1252) {
  TPresetFile f(kChordPresets, Dir);
  f.Records = {Record(kChordPresets, "Caf\xC3\xA9", 0, 0)};
  // The length counts stored characters: 4, although the UTF-8 text has 5 bytes. The letters
  // follow at 1 to 4, so the accented one is at 4.
  EXPECT_EQ(f.Records[0][0], 4);
  EXPECT_EQ(f.Records[0][4], 0xE9);
  EXPECT_EQ(f.Name(0), "Caf\xC3\xA9");
  f.SaveFolder();
  EXPECT_TRUE(fs::exists(Dir + "Caf\xC3\xA9.pst"));
}

}  // namespace

namespace {

struct TBatchRun {
  int Code = -1;
  std::string Out, Err;
};
// Runs the batch program through the shell with its home inside the test folder. The arguments are
// pasted in unchanged, so callers quote their paths. Standard error goes to a file because popen
// reads back only standard output.
TBatchRun Batch(const std::string& home, const std::string& args) {
  const std::string errFile = home + "/err.txt";
  FILE* p = popen(("ZARVO_HOME='" + home + "/home' " + ZARVO_BATCH_EXE + " " + args + " 2>'" + errFile + "'").c_str(), "r");
  TBatchRun r;
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  // pclose waits for the child to end, so the error file is complete when it is read below. Code
  // is -1 if the child did not exit normally.
  const int status = pclose(p);
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream f(errFile);
  r.Err.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return r;
}

TEST_F(LimiterPresets, BatchListsKindCountAndNames) {
  TPresetFile f(kEventLimiterPresets, Dir);
  f.Records = {Record(kEventLimiterPresets, "Strong", 10, 0), Record(kEventLimiterPresets, "X", 2, 0)};
  f.SaveBank(Dir + "limits.bank");
  f.SaveFolder();
  TBatchRun bank = Batch(Dir, "preset '" + Dir + "limits.bank'");
  EXPECT_EQ(bank.Code, 0) << bank.Err;
  EXPECT_EQ(bank.Out, "event limiter bank, 2 presets\n10 Strong\n2 X\n");
  TBatchRun one = Batch(Dir, "preset '" + Dir + "10Strong.pst'");
  EXPECT_EQ(one.Out, "event limiter file, 1 preset\n10 Strong\n");
  TPresetFile q(kQuantizePresets, Dir);
  q.Records = {Record(kQuantizePresets, "Tight", 0, 0)};
  q.SaveBank(Dir + "q.bank");
  EXPECT_EQ(Batch(Dir, "preset '" + Dir + "q.bank'").Out, "quantize bank, 1 preset\nTight\n");
  PresetFilesPutFile(Dir + "junk.pst", Text("nothing here"));
  for (const std::string& bad : {Dir + "junk.pst", Dir + "missing.pst"}) {
    TBatchRun r = Batch(Dir, "preset '" + bad + "'");
    EXPECT_NE(r.Code, 0);
    EXPECT_TRUE(r.Out.empty());
    // A failure is reported as exactly one line, which names the file.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find(bad), std::string::npos);
  }
}

}  // namespace
