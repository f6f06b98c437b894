/*
 * Writes sampler banks to MF2X bytes in memory, reads them back with ReadMF2 and compares the two
 * models or their bytes. Other tests patch or cut the written bytes to see how the reader reacts.
 * It has three outcomes: the number of bytes read, 0 for a stream of another format, or an
 * EStreamError for a damaged file. Comparing the bytes of a bank written before and after a failed
 * read shows that the read changed nothing.
 */
#include "sampler/BankFileMF2X.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>

#include "sampler/SamplerBank.h"
#include "sampler/SamplerTestBanks.h"

namespace {

// For intact files: the reader must consume every byte, and Changed() runs before a test looks at
// the bank. An EStreamError would pass straight through, so the tests with damaged data call
// ReadMF2 themselves.
std::unique_ptr<TSamplerBank> ReadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "x.mf2") {
  auto bank = std::make_unique<TSamplerBank>();
  bank->FileName = name;
  TMemoryStream s(bytes);
  EXPECT_EQ(bank->ReadMF2(s), static_cast<int64_t>(bytes.size()));
  bank->Changed();
  return bank;
}

// Overwrites four bytes in place without a bounds check; the caller must keep at + 4 within the
// vector.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offset of the first byte after the eight texts of a written file.
size_t AfterTexts(const std::vector<uint8_t>& b) {
  // Each text is a four-byte length followed by that many bytes, so an empty one takes 4 bytes.
  // Call this on an undamaged file only: a negative length would become a huge size_t and move the
  // offset out of range.
  size_t at = kMF2XHeaderBytes;
  for (int i = 0; i < 8; ++i) {
    int32_t n;
    std::memcpy(&n, b.data() + at, 4);
    at += 4 + static_cast<size_t>(n);
  }
  return at;
}

}  // namespace

TEST(BankFileMF2X, SaveLoadSaveIsByteIdenticalAndKeepsTheModel) {
  auto bank = MakeTestBank();
  std::vector<uint8_t> first = WriteMF2Bytes(*bank);
  auto back = ReadBytes(first);
  // Equal bytes after a second write cover every field the writer stores; the checks below cover
  // links and values in the model.
  EXPECT_EQ(WriteMF2Bytes(*back), first);

  ASSERT_EQ(back->Samples.Count(), 2);
  EXPECT_EQ(back->Samples[0]->Channels(), 2);
  EXPECT_EQ(back->Samples[1]->Header.Length, 40000u);
  EXPECT_EQ(back->Samples[1]->Data[39999], bank->Samples[1]->Data[39999]);
  // Data holds guard values after the audio, so its size is larger than Header.Length. Use the
  // header's length to count audio values.
  EXPECT_EQ(back->Samples[1]->Data.size(), 40000u + kSampleGuardValues);
  ASSERT_EQ(back->Instruments.Count(), 2);
  TSBInstrument* piano = back->Instruments[0];
  ASSERT_EQ(piano->Count(), 3);
  EXPECT_TRUE(piano->Get(0)->IsGlobal);
  EXPECT_EQ(piano->Get(1)->Sample, back->Samples[0]);
  EXPECT_EQ(piano->Get(2)->Generators.KeyLow, 65);
  EXPECT_EQ(back->Instruments[1]->Get(0)->Sample, nullptr);
  ASSERT_EQ(back->Presets.Count(), 3);
  EXPECT_EQ(back->Presets[0]->Get(1)->Instrument, piano);
  EXPECT_EQ(back->Presets[1]->MidiBank, 128);
  // The drum table points into the loaded bank's own preset list, so it has to be filled again for
  // each bank.
  EXPECT_EQ(back->DrumPresets[5], back->Presets[1]);
  EXPECT_EQ(back->Presets[2]->Get(0)->Instrument, nullptr);
  EXPECT_EQ(back->Comments, "line one\r\nline two");
}

TEST(BankFileMF2X, EmptyBankLayout) {
  TSamplerBank bank;
  bank.SetDefaults();
  // Any text left in these fields would add its length to the size checked below.
  bank.CreationDate.clear();
  bank.SoundEngine.clear();
  bank.Editor.clear();
  std::vector<uint8_t> b = WriteMF2Bytes(bank);
  // Header, eight empty texts, three empty list chunks.
  ASSERT_EQ(b.size(), 15u + 8 * 4 + 3 * 10);
  EXPECT_EQ(std::memcmp(b.data(), "MF2X", 4), 0);
  EXPECT_EQ(std::memcmp(b.data() + 15 + 32, "SmpS", 4), 0);
  // The third chunk starts two empty chunks, or 20 bytes, after the first: 15 + 32 + 20 = 67.
  EXPECT_EQ(std::memcmp(b.data() + 15 + 32 + 20, "PstS", 4), 0);
}

TEST(BankFileMF2X, EmptyEntriesAreSkippedAndCounted) {
  auto bank = MakeTestBank();
  // The list now has four entries, one of them null. The stored count must be 3 to match the
  // presets written, or the reader would look for a fourth.
  bank->Presets.Insert(1, nullptr);
  auto back = ReadBytes(WriteMF2Bytes(*bank));
  EXPECT_EQ(back->Presets.Count(), 3);
}

TEST(BankFileMF2X, NamesComeBackTrimmed) {
  auto bank = MakeTestBank();
  bank->Instruments[0]->Name = "  Piano \t";
  bank->BankName = " spaced ";
  auto back = ReadBytes(WriteMF2Bytes(*bank));
  EXPECT_EQ(back->Instruments[0]->Name, "Piano");
  EXPECT_EQ(back->BankName, "spaced");
}

TEST(BankFileMF2X, PresetNumbersKeepTheirLowSixteenBits) {
  auto bank = MakeTestBank();
  std::vector<uint8_t> b = WriteMF2Bytes(*bank);
  // The drum preset's MIDI bank field: find its stored 128 and make it 65,664.
  auto back = ReadBytes(b);
  const std::string name = "Kit";
  auto it = std::search(b.begin(), b.end(), name.begin(), name.end());
  ASSERT_NE(it, b.end());
  // The MIDI bank field starts twelve bytes before the first letter of the name. The search takes
  // the first "Kit" in the file, so the check for 128 below guards against patching the wrong
  // place.
  size_t bankAt = static_cast<size_t>(it - b.begin()) - 4 - 4 - 4;
  int32_t stored;
  std::memcpy(&stored, b.data() + bankAt, 4);
  ASSERT_EQ(stored, 128);
  // 65,664 is 65,536 + 128, so keeping the low sixteen bits gives 128 again.
  PutI32(b, bankAt, 65664);
  EXPECT_EQ(ReadBytes(b)->Presets[1]->MidiBank, 128);
}

TEST(BankFileMF2X, OtherStreamsAreNotConsumed) {
  std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'};
  TSamplerBank bank;
  TMemoryStream s(riff);
  s.SetPosition(0);
  EXPECT_EQ(bank.ReadMF2(s), 0);
  // The position must be back at the start, so that another reader can try the same stream.
  EXPECT_EQ(s.GetPosition(), 0);
}

TEST(BankFileMF2X, NonFiniteZoneFloatsTakeTheirDefaults) {
  auto bank = MakeTestBank();
  bank->Instruments[0]->Get(1)->Generators.Volume = std::numeric_limits<float>::quiet_NaN();
  bank->Instruments[0]->Get(1)->Generators.Pan = std::numeric_limits<float>::infinity();
  bank->Presets[0]->Get(1)->Generators.FineTune = -std::numeric_limits<float>::infinity();
  auto back = ReadBytes(WriteMF2Bytes(*bank));
  const TSBZoneGenerators g = back->Instruments[0]->Get(1)->Generators;
  EXPECT_EQ(float{g.Volume}, 1.0f);
  EXPECT_EQ(float{g.Pan}, 0.5f);
  // The preset default is a "not set" marker defined by its bit pattern, so its bits are compared,
  // not its float value. Instrument zones instead fall back to real values, 1.0 and 0.5 above.
  EXPECT_EQ(std::memcmp(&back->Presets[0]->Get(1)->Generators.FineTune, &kNotSetFloatBits, 4), 0);
}

// Damaged files: each gives an error naming the problem and leaves the bank as it was.
TEST(BankFileMF2X, DamagedFilesAreRefusedAndChangeNothing) {
  const std::vector<uint8_t> good = WriteMF2Bytes(*MakeTestBank());
  const size_t lists = AfterTexts(good);
  struct TCase {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Damage;
    const char* Message;
  };
  // Offsets from lists: the sample count is at 6, and the first sample's length at 10 + 6 + 8 =
  // 24, past the ten-byte list header. In the last case the cut lies inside a zone, yet the
  // message names the zone count: the count is checked against the bytes left before the zones are
  // read.
  const TCase cases[] = {
      {"sample count beyond the file", [&](auto& b) { PutI32(b, lists + 6, 0x7FFFFFFF); }, "sample count"},
      {"negative sample count", [&](auto& b) { PutI32(b, lists + 6, -1); }, "negative"},
      {"negative text length", [&](auto& b) { PutI32(b, kMF2XHeaderBytes, -5); }, "negative length"},
      {"text longer than the file", [&](auto& b) { PutI32(b, kMF2XHeaderBytes, 0x10000000); }, "text"},
      {"sample length beyond the file",
       [&](auto& b) { PutI32(b, lists + 10 + 6 + 8, 0x7FFFFFFF); }, "sample data"},
      {"truncated inside the sample data", [&](auto& b) { b.resize(lists + 500); }, "past the end"},
      {"truncated inside a zone", [&](auto& b) { b.resize(b.size() - 100); }, "preset zone count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> bad = good;
    c.Damage(bad);
    // The target bank starts with content, so a reader that cleared or partly filled it before
    // failing would be noticed.
    auto bank = MakeTestBank();
    const std::vector<uint8_t> before = WriteMF2Bytes(*bank);
    TMemoryStream s(bad);
    try {
      bank->ReadMF2(s);
      // Reached when no exception was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const EStreamError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Damaged bank file"), std::string::npos);
    }
    EXPECT_EQ(WriteMF2Bytes(*bank), before);
  }
}

TEST(BankFileMF2X, EveryTruncationIsRefusedOrReadsAPrefix) {
  const std::vector<uint8_t> good = WriteMF2Bytes(*MakeTestBank());
  // Cuts fall at 4, 101, 198 and so on, always short of the full size. Starting at 4 keeps the
  // whole signature, so the reader recognises the format.
  for (size_t n = 4; n < good.size(); n += 97) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    TSamplerBank bank;
    bank.FileName = "cut.mf2";
    TMemoryStream s(cut);
    try {
      int64_t read = bank.ReadMF2(s);
      // A cut file may still be accepted, but the reader must not claim more bytes than it was
      // given.
      EXPECT_LE(read, static_cast<int64_t>(n));
    } catch (const EStreamError&) {
      // The bank began empty, so any sample here would be left over from the failed read.
      EXPECT_EQ(bank.Samples.Count(), 0);
    }
  }
}
