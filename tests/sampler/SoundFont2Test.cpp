/*
 * Builds SoundFont byte images in memory, loads them through TSoundFontFile and checks the parsed
 * records, the sample bounds and the error reports. Valid banks come from the fixtures' builder
 * and pass through Write. Where the layout itself matters, Chunk, List and Text assemble the RIFF
 * tree by hand, or a written image is patched in place. A ScopedHeadlessUi created before the load
 * collects error messages, so a test can count them. Record counts include the terminal record
 * that closes a SoundFont table, hence the "- 1" in places.
 */
#include "sampler/SoundFont2.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/FileUtils.h"
#include "base/UiServices.h"
#include "sampler/SoundFontFixtures.h"

using namespace sf2test;

namespace {

std::vector<uint8_t> Write(const TSoundFontFile& f, const std::vector<int16_t>& words) {
  TMemoryStream m;
  WriteSoundFontChunks(m, f, words);
  return m.Bytes();
}

// A RIFF file assembled from raw chunks, to place foreign and odd chunks.
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& data) {
  // A chunk is its 4-byte id, a 32-bit size and the data. The size leaves out those 8 header
  // bytes. No pad byte follows odd data, so callers that need RIFF alignment must pass an even
  // length.
  std::vector<uint8_t> out(id, id + 4);
  uint32_t n = static_cast<uint32_t>(data.size());
  out.insert(out.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}
std::vector<uint8_t> List(const char* type, std::initializer_list<std::vector<uint8_t>> parts) {
  // The list type belongs to the payload, so the size that Chunk writes counts its 4 bytes too.
  std::vector<uint8_t> body(type, type + 4);
  for (const auto& p : parts) body.insert(body.end(), p.begin(), p.end());
  return Chunk("LIST", body);
}
// Zero-pads to exactly size bytes: "Drums" in 6 gives one terminating zero. A string of size bytes
// or more, such as "junk" in 4, gets none.
std::vector<uint8_t> Text(const char* s, size_t size) {
  std::vector<uint8_t> v(size, 0);
  std::memcpy(v.data(), s, std::min(size, std::strlen(s)));
  return v;
}

}  // namespace

TEST(SoundFont2Reader, ReadsWhatTheChunkWriterWrote) {
  ScopedHeadlessUi ui;
  TSfBuilder b = SmallBank();
  TMemoryStream m(b.Bytes());
  TSoundFontFile f;
  ASSERT_TRUE(f.LoadFromStream(m));
  EXPECT_TRUE(f.IsSoundFont());
  EXPECT_TRUE(f.HasHydra());
  EXPECT_EQ(f.phdr.size(), 2u);
  EXPECT_EQ(f.pbag.size(), 2u);
  EXPECT_EQ(f.inst.size(), 2u);
  EXPECT_EQ(f.ibag.size(), 4u);
  EXPECT_EQ(f.igen.size(), 8u);
  EXPECT_EQ(f.SampleCount(), 3);
  EXPECT_EQ(f.InstrumentCount(), 2);
  EXPECT_EQ(TSoundFontFile::RecordName(f.inst[0].Name), "Piano");
  EXPECT_EQ(f.Info.IfilMajor, 2);
  // Texts keep their terminating zeros: "Small Bank" is stored in 12 bytes.
  EXPECT_EQ(f.Info.INAM, std::string("Small Bank\0\0", 12));
  TsfSample high = f.GetSampleHeader(1);
  EXPECT_EQ(high.End - high.Start, 64u);
  // Unary plus hands the macro a promoted copy of the header field, not a reference to the field
  // itself.
  EXPECT_EQ(+high.SampleRate, 44100u);
  EXPECT_EQ(+high.PitchCorrection, -7);
  std::vector<int16_t> data(64, 1);
  // The size argument is in bytes: 64 words of 16 bits make 128. The buffer starts out as ones, so
  // the zero expected in data[0] must come from the read.
  ASSERT_TRUE(f.ReadSampleData(1, data.data(), 128, m));
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[63], -63 * 50);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST(SoundFont2Reader, InfoListSkipsForeignChunksAndKeepsRomVersion) {
  ScopedHeadlessUi ui;
  // Version chunks hold two little-endian 16-bit numbers, major first: {2, 0, 4, 0} is 2.4 and {1,
  // 0, 9, 0} is 1.9.
  std::vector<uint8_t> ifil = {2, 0, 4, 0}, iver = {1, 0, 9, 0};
  auto info = List("INFO", {Chunk("ifil", ifil), Chunk("INAM", Text("Drums", 6)), Chunk("XYZW", Text("junk", 4)),
                            Chunk("ICRD", Text("2024", 6)), Chunk("iver", iver)});
  std::vector<uint8_t> smpl(20, 0);
  std::vector<uint8_t> sm24(5, 0);
  auto sdta = List("sdta", {Chunk("smpl", smpl), Chunk("sm24", {1, 2, 3, 4})});
  std::vector<int16_t> words;
  TSoundFontFile h = TSfBuilder().Hydra(words);
  auto whole = Write(h, words);
  // The position found is that of the list type, and the LIST id and size take the 8 bytes before
  // it. Copying from there to the end yields a complete list only while pdta is the last one in
  // the file.
  size_t pdtaAt = FindChunk(whole, "pdta") - 8;
  std::vector<uint8_t> pdta(whole.begin() + static_cast<long>(pdtaAt), whole.end());
  std::vector<uint8_t> body = {'s', 'f', 'b', 'k'};
  for (const auto* p : {&info, &sdta, &pdta}) body.insert(body.end(), p->begin(), p->end());
  TMemoryStream m(Chunk("RIFF", body));
  TSoundFontFile f;
  ASSERT_TRUE(f.LoadFromStream(m));
  EXPECT_EQ(f.Info.INAM, std::string("Drums\0", 6));
  EXPECT_EQ(f.Info.ICRD, std::string("2024\0\0", 6));
  EXPECT_EQ(f.Info.IfilMinor, 4);
  EXPECT_EQ(f.Info.IverMajor, 1);
  EXPECT_EQ(f.Info.IverMinor, 9);
  // The 24-bit extension is not sample data; the hydra after it is read.
  EXPECT_EQ(f.SampleDataEnd - f.SampleDataPos, 20);
  EXPECT_TRUE(f.HasHydra());
  // A builder with no presets still yields the terminal preset record.
  EXPECT_EQ(f.phdr.size(), 1u);
}

TEST(SoundFont2Reader, NotRiffIsRefusedWithTheMessageAndOtherFormsAreEmpty) {
  ScopedHeadlessUi ui;
  TMemoryStream junk(std::vector<uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6});
  TSoundFontFile f;
  EXPECT_FALSE(f.LoadFromStream(junk));
  ASSERT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Error).size(), 1u);
  EXPECT_NE(ui->Texts(HeadlessUiServices::TCallKind::Error)[0].find("Invalid file . No RIFF chunk"), std::string::npos);

  // The same object is loaded again after its failure, so this also covers reuse. The payload is
  // just the form type, hence a RiffSize of 4.
  TMemoryStream wave(Chunk("RIFF", {'W', 'A', 'V', 'E'}));
  EXPECT_TRUE(f.LoadFromStream(wave));
  EXPECT_FALSE(f.IsSoundFont());
  EXPECT_FALSE(f.HasHydra());
  EXPECT_EQ(f.SampleCount(), 0);
  EXPECT_EQ(f.RiffSize, 4u);
}

TEST(SoundFont2Reader, RecordSizesThatAreNoMultipleKeepWholeRecordsAndZeroSizeIsEmpty) {
  ScopedHeadlessUi ui;
  std::vector<int16_t> words;
  TSoundFontFile h = SmallBank().Hydra(words);
  h.pmod.clear();
  auto bytes = Write(h, words);
  // Grow "imod" (one record) by 3 stray bytes inside the lists.
  size_t imod = FindChunk(bytes, "imod");
  // One imod record takes 10 bytes, so 13 bytes hold one whole record and a remainder of 3 that
  // must not become a second one.
  PutU32(bytes, imod + 4, 13);
  bytes.insert(bytes.begin() + static_cast<long>(imod + 8 + 10), {7, 7, 7});
  // The enclosing sizes have to grow by the same 3 bytes, or the lists would end before their last
  // chunk does.
  for (const char* id : {"RIFF", "pdta"}) {
    size_t at = std::strcmp(id, "RIFF") == 0 ? 0 : FindChunk(bytes, "pdta") - 8;
    PutU32(bytes, at + 4, GetU32(bytes, at + 4) + 3);
  }
  TMemoryStream m(bytes);
  TSoundFontFile f;
  ASSERT_TRUE(f.LoadFromStream(m)) << f.LastError();
  EXPECT_EQ(f.imod.size(), 1u);
  EXPECT_TRUE(f.pmod.empty());
  EXPECT_EQ(f.igen.size(), 8u);
  EXPECT_EQ(f.shdr.size(), 3u);
}

// Broken structures: each is refused with one message naming the file and
// leaves no arrays behind.
TEST(SoundFont2Reader, BrokenHydraIsRefused) {
  // A case sets one of the two hooks: Hydra edits the records before they are written, Bytes
  // patches the finished image. The one left null is an empty std::function and is skipped. Reason
  // is a fragment expected in LastError.
  struct TCase {
    const char* Name;
    std::function<void(TSoundFontFile&)> Hydra;
    std::function<void(std::vector<uint8_t>&)> Bytes;
    const char* Reason;
  };
  // The bad indexes lie well outside this small bank: 40 against 4 instrument bags, 9 against 2
  // preset bags, 300 against 8 instrument generators.
  const TCase cases[] = {
      {"bag index past the bags", [](TSoundFontFile& f) { f.inst[0].BagIndex = 40; }, nullptr, "points past"},
      {"terminal bag past the bags", [](TSoundFontFile& f) { f.phdr.back().BagIndex = 9; }, nullptr, "points past"},
      {"generator index past the generators", [](TSoundFontFile& f) { f.ibag[1].GenIndex = 300; }, nullptr,
       "points past"},
      {"generator indexes going back", [](TSoundFontFile& f) { f.ibag[2].GenIndex = 0; }, nullptr, "backwards"},
      {"no terminal sample", [](TSoundFontFile& f) { f.shdr.clear(); }, nullptr, "terminal"},
      {"missing igen chunk", nullptr,
       [](std::vector<uint8_t>& b) { std::memcpy(b.data() + FindChunk(b, "igen"), "xgen", 4); }, "lacks"},
      {"oversize pgen count", nullptr,
       [](std::vector<uint8_t>& b) { PutU32(b, FindChunk(b, "pgen") + 4, 0x7FFFFFF0u); }, "runs past"},
      {"hydra cut short", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() - 30); }, "runs past"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new ui for each case keeps the expected count of one free of messages from earlier cases.
    ScopedHeadlessUi ui;
    std::vector<int16_t> words;
    TSoundFontFile h = SmallBank().Hydra(words);
    if (c.Hydra) c.Hydra(h);
    auto bytes = Write(h, words);
    if (c.Bytes) c.Bytes(bytes);
    TMemoryStream m(bytes);
    TSoundFontFile f;
    EXPECT_FALSE(f.LoadFromStream(m));
    EXPECT_NE(f.LastError().find(c.Reason), std::string::npos) << f.LastError();
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
    EXPECT_TRUE(f.phdr.empty() && f.inst.empty() && f.shdr.empty());
  }
}

// Sample ranges that leave the data, or run backwards, read nothing;
// a truncated data chunk keeps the samples it holds.
TEST(SoundFont2Reader, SampleRangesAreBoundedByTheData) {
  ScopedHeadlessUi ui;
  std::vector<int16_t> words;
  TSoundFontFile h = SmallBank().Hydra(words);
  h.shdr[0].End = h.shdr[0].Start - 1;         // end before start
  h.shdr[1].Start = 0xFFFFFF00u;               // far past the data
  // This range runs forwards and is 0xF0 = 240 words long, so comparing start with end would
  // accept it. Only the check against the data's extent rejects it.
  h.shdr[1].End = 0xFFFFFFF0u;
  auto bytes = Write(h, words);
  TMemoryStream m(bytes);
  TSoundFontFile f;
  ASSERT_TRUE(f.LoadFromStream(m));
  EXPECT_EQ(f.SampleWordsAvailable(0), 0u);
  EXPECT_EQ(f.SampleWordsAvailable(1), 0u);
  EXPECT_EQ(f.SampleWordsAvailable(2), 0u);  // the terminal record
  int16_t buf[4] = {5, 5, 5, 5};
  EXPECT_FALSE(f.ReadSampleData(0, buf, sizeof buf, m));
  EXPECT_FALSE(f.ReadSampleData(1, buf, sizeof buf, m));
  // A refused read leaves the caller's buffer as it was.
  EXPECT_EQ(buf[0], 5);

  // Data cut in the middle of the second sample: the first is whole, the second partial.
  std::vector<int16_t> w2;
  TSoundFontFile h2 = SmallBank().Hydra(w2);
  // Counted in words: 46 + 100 + 46 + 10 = 202, which is 404 bytes after the 8-byte chunk header.
  size_t keep = 46 + 100 + 46 + 10;
  auto full = Write(h2, w2);
  size_t smpl = FindChunk(full, "smpl");
  std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(smpl + 8 + keep * 2));
  TMemoryStream m2(cut);
  TSoundFontFile f2;
  // The cut also removes the whole pdta list. That loads without a hydra, unlike a hydra that is
  // present but cut short. The smpl size still claims the full length, so the end of the sample
  // data has to come from the stream.
  ASSERT_TRUE(f2.LoadFromStream(m2));
  EXPECT_FALSE(f2.HasHydra());
  EXPECT_EQ(f2.SampleDataEnd - f2.SampleDataPos, static_cast<int64_t>(keep * 2));
}

TEST(SoundFont2Reader, WaveFileNameReplacesForbiddenCharacters) {
  // Outer blanks are trimmed before the extension is added, and both the slash and the colon
  // become underscores.
  EXPECT_EQ(TSoundFontFile::WaveFileName(" Bass/Low:1 "), "Bass_Low_1.wav");
  // A record name ends at its first zero, so the 'x' is ignored, and the blank before the zero is
  // dropped.
  char name[20] = {'A', 'b', ' ', 0, 'x'};
  EXPECT_EQ(TSoundFontFile::RecordName(name), "Ab");
}

TEST(SoundFont2Reader, LoadFromFileNamesTheFileInItsError) {
  ScopedHeadlessUi ui;
  TSoundFontFile f;
  // A file that cannot be opened must give false and a message; an exception would fail the test.
  EXPECT_FALSE(f.LoadFromFile("/nonexistent/bank.sf2"));
  EXPECT_NE(f.LastError().find("bank.sf2"), std::string::npos);
}

// The General MIDI banks of the distribution parse whole, hydra checks passed.
TEST(SoundFont2Reader, DistributionBanksParse) {
  struct TCase {
    const char* File;
    size_t Presets, Instruments, Samples;
  };
  for (const TCase& c : {TCase{"/usr/share/sounds/sf2/TimGM6mb.sf2", 136, 210, 520},
                         TCase{"/usr/share/sounds/sf2/FluidR3_GM.sf2", 189, 193, 1418}}) {
    SCOPED_TRACE(c.File);
    // GTEST_SKIP returns from the test body, so the first bank that is absent ends the loop as
    // well.
    if (FileSizeOf(c.File) <= 0) GTEST_SKIP() << "not installed (scripts/setup installs it)";
    ScopedHeadlessUi ui;
    TSoundFontFile f;
    ASSERT_TRUE(f.LoadFromFile(c.File)) << f.LastError();
    EXPECT_EQ(f.phdr.size() - 1, c.Presets);
    EXPECT_EQ(f.inst.size() - 1, c.Instruments);
    EXPECT_EQ(f.shdr.size() - 1, c.Samples);
    // Stops before the terminal record, which describes no sample. For the others the available
    // words must equal the header's length, so no sample is clipped by the data's end.
    for (int32_t i = 0; i + 1 < f.SampleCount(); ++i) {
      TsfSample h = f.GetSampleHeader(i);
      EXPECT_EQ(f.SampleWordsAvailable(i), h.End - h.Start) << i;
    }
  }
}
