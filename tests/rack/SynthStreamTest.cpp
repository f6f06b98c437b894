// The synth stream and .dsc files: round trips, old records, missing cards, damaged bytes.
#include <filesystem>
#include <fstream>

#include "SynthTestSupport.h"
#include "base/Streams.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SongFileData.h"
#include "support/BatchRun.h"

namespace {

using TSynthStreamCall = HeadlessUiServices::TCallKind;

// Little-endian bytes for hand-made streams.
struct TBytes {
  std::vector<uint8_t> B;
  // Takes an int so that tests can write out-of-range values: -1 becomes FF FF.
  TBytes& U16(int v) {
    B.push_back(static_cast<uint8_t>(v));
    B.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  TBytes& I32(int32_t v) {
    // The cast to unsigned comes before the shift so that negative values give their two's
    // complement bytes: -5 is written as FB FF FF FF.
    for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // A 16-bit count that includes the length byte, then the length byte, then the text without a
  // terminator. "Lead" becomes 05 00 04 and four characters. The length byte limits the text to
  // 255 characters.
  TBytes& Str(const std::string& s) {
    U16(static_cast<int>(s.size()) + 1);
    B.push_back(static_cast<uint8_t>(s.size()));
    B.insert(B.end(), s.begin(), s.end());
    return *this;
  }
  TBytes& Raw(const std::string& s) {
    B.insert(B.end(), s.begin(), s.end());
    return *this;
  }
  TBytes& Zeros(size_t n) {
    B.insert(B.end(), n, 0);
    return *this;
  }
  // Ten bytes in the order of TWireRecord: the source's port and card, the target's port and card,
  // and a last value fixed at 127.
  TBytes& Wire(int fromPort, int fromId, int toPort, int toId) {
    return U16(fromPort).U16(fromId).U16(toPort).U16(toId).U16(127);
  }
};

// One record in an old layout: version gates decide which fields exist.
void OldRecord(TBytes& b, const std::string& version, const std::string& module, int32_t id,
               const std::vector<std::array<int, 4>>& wiresIn, const std::vector<std::array<int, 4>>& wiresOut) {
  b.Str("Card " + std::to_string(id)).I32(id).I32(0).I32(10).I32(20);
  // The version fills exactly four bytes, so an empty one becomes four zeros, and a longer text
  // would make the padding count wrap around.
  b.Raw(version).Zeros(4 - version.size()).Zeros(28).I32(3).Zeros(3);  // three bytes to skip
  // Comparing as text works because the versions share the form d.dd, and the empty version sorts
  // before all of them.
  if (version >= "1.63") b.I32(111).I32(222);
  b.Str(module).U16(0).U16(0).U16(0).I32(0);
  b.U16(static_cast<int>(wiresIn.size()));
  for (auto& w : wiresIn) b.Wire(w[0], w[1], w[2], w[3]);
  // From 1.66 on, a second count follows each wire list. Zero keeps it empty, but leaving it out
  // would shift everything after it.
  if (version >= "1.66") b.U16(0);
  b.U16(static_cast<int>(wiresOut.size()));
  for (auto& w : wiresOut) b.Wire(w[0], w[1], w[2], w[3]);
  if (version >= "1.66") b.U16(0);
}

class SynthStreamTest : public RackTest {
 protected:
  // Master, two cards, one wire between the cards and the second card to the master.
  void BuildRack() {
    A = Add(kTestInstrumentId);
    B = Add(kPassCardId);
    Wire(A, B);
    Wire(B, MasterId());
    Rack->SlotById(A)->Caption = "Lead";
  }
  std::string Temp(const std::string& name) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // files. Within one process the same name gives the same file.
    const auto dir = std::filesystem::temp_directory_path() / ("zarvo-rack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
  }
  int32_t A = 0, B = 0;
};

TEST_F(SynthStreamTest, RackRoundTripsByteForByte) {
  BuildRack();
  const std::vector<uint8_t> first = Rack->SaveSynthStream();
  std::vector<TSynthCardState> states;
  std::string error;
  ASSERT_TRUE(ReadSynthStreamBytes(first.data(), first.size(), states, error)) << error;
  // The master comes first, so index 1 is card A and index 2 is card B.
  ASSERT_EQ(states.size(), 3u);
  // The wire from A to B is stored at both ends.
  EXPECT_EQ(states[1].AudioOut, (std::vector<TWireRecord>{{0, int16_t(A), 0, int16_t(B), 127}}));
  EXPECT_EQ(states[2].AudioIn, (std::vector<TWireRecord>{{0, int16_t(A), 0, int16_t(B), 127}}));
  ASSERT_TRUE(Rack->LoadSynthStream(first, "test"));
  // Loading replaces the rack instead of adding to it, and the cards keep their ids, so A and B
  // are still valid below.
  EXPECT_EQ(Rack->CardCount(), 3);
  EXPECT_EQ(Rack->SaveSynthStream(), first);
  EXPECT_EQ(Rack->SlotById(A)->Caption, "Lead");
  EXPECT_TRUE(Rack->CardObject(A)->HasOutputWire(0, 0, false, int16_t(B)));
  EXPECT_EQ(Rack->CardObject(B)->AudioInputs[0]->WireCount, 1);  // made once from its two stored ends
  EXPECT_EQ(Ui->Calls().size(), 0u);
}

TEST_F(SynthStreamTest, DscFileRoundTripsAndRefusesAForeignFile) {
  BuildRack();
  const std::string path = Temp("rack.dsc"), again = Temp("again.dsc");
  ASSERT_TRUE(Rack->SaveConfigFile(path));
  // Empties the rack, so the second file can only match if loading really restored the cards.
  Rack->NewConfig();
  ASSERT_TRUE(Rack->LoadConfigFile(path));
  ASSERT_TRUE(Rack->SaveConfigFile(again));
  auto bytes = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes(path), bytes(again));
  EXPECT_EQ(std::string(bytes(path).data(), 8), "KVRMSYCF");

  std::ofstream(Temp("foreign.dsc"), std::ios::binary) << "RIFF....WAVEfmt ";
  EXPECT_FALSE(Rack->LoadConfigFile(Temp("foreign.dsc")));
  ASSERT_EQ(Ui->Count(TSynthStreamCall::Error), 1u);
  EXPECT_EQ(Ui->Calls()[0].Text, "That file is not valid ! ( The header chunk is invalid )");
  // The refused file must leave the three cards loaded before it in place.
  EXPECT_EQ(Rack->CardCount(), 3);
}

TEST_F(SynthStreamTest, LargeChunkGoesThroughInBlocks) {
  TSynthCardState s;
  s.ModuleName = kPassCardId;
  s.Chunk.resize(50000);
  // Neighbouring bytes always differ (0, 7, 14 and so on, then 252, 3), so a byte lost or shifted
  // where two blocks meet shows up in the comparison.
  for (size_t i = 0; i < s.Chunk.size(); ++i) s.Chunk[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> bytes = SynthStreamBytes({s});
  std::vector<TSynthCardState> back;
  std::string error;
  ASSERT_TRUE(ReadSynthStreamBytes(bytes.data(), bytes.size(), back, error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Chunk, s.Chunk);
}

struct TOldCase {
  const char* Version;
  // The second of the two values that records carry from 1.63 on, 222 here. Older records lack it
  // and get -10000.
  int32_t EditorTop;
};

TEST_F(SynthStreamTest, OldRecordsLoadWithDefaults) {
  for (const TOldCase c : {TOldCase{"", -10000}, TOldCase{"1.52", -10000}, TOldCase{"1.63", 222},
                           TOldCase{"1.66", 222}}) {
    SCOPED_TRACE(std::string("version '") + c.Version + "'");
    TBytes b;
    b.U16(3);
    // The wire from card 2 to the master is listed as an input here and as an output in card 2's
    // record. It must still be made only once, as the WireCount check shows.
    OldRecord(b, c.Version, kMasterModuleId, 1, {{0, 2, 0, 1}}, {});
    OldRecord(b, c.Version, kTestInstrumentId, 2, {}, {{0, 2, 0, 1}});
    OldRecord(b, c.Version, kPassCardId, 3, {}, {});
    ASSERT_TRUE(Rack->LoadSynthStream(b.B, "old"));
    ASSERT_EQ(Rack->CardCount(), 3);
    EXPECT_EQ(Rack->SlotById(2)->EditorTop, c.EditorTop);
    EXPECT_EQ(Rack->SlotById(2)->PanelLeft, 20);
    EXPECT_TRUE(Rack->CardObject(2)->HasOutputWire(0, 0, false, 1));
    EXPECT_EQ(Rack->MasterCard->AudioInputs[0]->WireCount, 1);
  }
}

TEST_F(SynthStreamTest, MissingCardIsReportedOnceAndTheRestLoads) {
  TBytes b;
  b.U16(3);
  OldRecord(b, "1.66", kMasterModuleId, 1, {}, {});
  // The stored name is a full path with backslashes, while the message has to show just the file
  // name. The wire from this card to the master is dropped without a second message.
  OldRecord(b, "1.66", "C:\\Plugins\\Gone.dll", 2, {}, {{0, 2, 0, 1}});
  OldRecord(b, "1.66", kTestInstrumentId, 3, {}, {{0, 3, 1, 1}});
  ASSERT_TRUE(Rack->LoadSynthStream(b.B, "song"));
  ASSERT_EQ(Ui->Count(TSynthStreamCall::Error), 1u);
  EXPECT_NE(Ui->Texts(TSynthStreamCall::Error)[0].find("\"Gone.dll\""), std::string::npos);
  EXPECT_EQ(Rack->CardCount(), 2);
  // Card 3 keeps its id and its wire to the master's second input although the record before it
  // could not be loaded.
  EXPECT_TRUE(Rack->CardObject(3)->HasOutputWire(0, 1, false, 1));
}

TEST_F(SynthStreamTest, WildPortsAreNotWired) {
  TBytes b;
  b.U16(2);
  OldRecord(b, "1.66", kMasterModuleId, 1, {{0, 2, 99, 1}}, {});
  // Each wire has one port that does not exist: source 40, target 99 and source -1. The load still
  // succeeds, only the wires are left out, and the render at the end must cope with the result.
  OldRecord(b, "1.66", kTestInstrumentId, 2, {}, {{40, 2, 0, 1}, {0, 2, 99, 1}, {-1, 2, 0, 1}});
  ASSERT_TRUE(Rack->LoadSynthStream(b.B, "wild"));
  ASSERT_EQ(Rack->CardCount(), 2);
  for (const auto& port : Rack->MasterCard->AudioInputs) EXPECT_EQ(port->WireCount, 0);
  for (const auto& port : Rack->CardObject(2)->AudioOutputs) EXPECT_EQ(port->WireCount, 0);
  Render(2);
}

TEST_F(SynthStreamTest, DamagedStreamsKeepTheRack) {
  BuildRack();
  const std::vector<uint8_t> good = Rack->SaveSynthStream();
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
  };
  std::vector<TCase> cases;
  cases.push_back({"empty", {}});
  // Cuts inside the leading two-byte card count, early in the first record, halfway, and one byte
  // before the end.
  for (size_t cut : {size_t{1}, size_t{10}, good.size() / 2, good.size() - 1})
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
  cases.push_back({"count beyond the file", TBytes().U16(60000).B});
  {
    TBytes b;
    b.U16(1).Str("x").I32(1).I32(0).I32(0).I32(0).Raw("3.03").Zeros(28).I32(0).I32(0).I32(0).Str("m");
    // The chunk length claims 2^30 bytes and nothing follows. The reader has to refuse it by
    // comparing with what is left in the stream.
    b.U16(0).U16(0).U16(0).I32(1 << 30);
    cases.push_back({"chunk beyond the file", b.B});
  }
  {
    TBytes b;
    // All 900 bytes are present, so the refusal has to come from the limit on the count and not
    // from the end of the stream.
    b.U16(1).U16(900).Zeros(900);
    cases.push_back({"string count above 256", b.B});
  }
  {
    TBytes b;
    // A negative skip would move the reader backwards, so it must be refused instead of followed.
    b.U16(1).Str("x").I32(1).I32(0).I32(0).I32(0).Raw("3.03").Zeros(28).I32(-5);
    cases.push_back({"negative skip", b.B});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh UI for each case, so that the count of one error applies to this case alone.
    ScopedHeadlessUi ui;
    EXPECT_FALSE(Rack->LoadSynthStream(c.Bytes, "damaged.cmc"));
    ASSERT_EQ(ui->Count(TSynthStreamCall::Error), 1u);
    EXPECT_NE(ui->Calls()[0].Text.find("damaged.cmc"), std::string::npos);
    // Byte equality with the earlier save shows that a failed load changes nothing, even when it
    // fails after some records were read.
    EXPECT_EQ(Rack->SaveSynthStream(), good);
  }
}

TEST_F(SynthStreamTest, BatchInfoListsTheRackOfADscFile) {
  BuildRack();
  const std::string path = Temp("listed.dsc");
  ASSERT_TRUE(Rack->SaveConfigFile(path));
  const auto work = std::filesystem::path(path).parent_path();
  const batchrun::TRun run = batchrun::Batch(work, "info '" + path + "'");
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("Rack: 3 cards"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("\"Lead\""), std::string::npos) << run.Out;
  // Cards are named by their units, as `zarvo-batch cards` lists them, not by library file names.
  EXPECT_NE(run.Out.find(" MasterFX \""), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("MASTERFX.DLL"), std::string::npos) << run.Out;
  // The signature is right but only one byte follows, so the file gets past the header check and
  // fails while its content is read.
  std::ofstream(Temp("bad.dsc"), std::ios::binary) << "KVRMSYCF\x05";
  const batchrun::TRun bad = batchrun::Batch(work, "info '" + Temp("bad.dsc") + "'");
  EXPECT_NE(bad.Code, 0);
  EXPECT_NE(bad.Err.find("bad.dsc"), std::string::npos) << bad.Err;
}

// A project's rack is listed whatever the sampler bank list before it holds.
TEST_F(SynthStreamTest, BatchInfoListsTheRackOfAProject) {
  BuildRack();
  const std::vector<uint8_t> stream = Rack->SaveSynthStream();
  const auto work = std::filesystem::path(Temp("x")).parent_path();
  for (const std::vector<TProjectBankEntry>& banks :
       {std::vector<TProjectBankEntry>{}, std::vector<TProjectBankEntry>{{2, "/banks/piano.sf2"}, {5, "drums.mf2"}}}) {
    SCOPED_TRACE(banks.size());
    TSongFileData song;
    song.Project.SamplerBanks = banks;
    // Set for the empty list too, so both passes write a bank list ahead of the rack, one with no
    // entries and one with two.
    song.Project.HasSamplerBankList = true;
    song.Project.RackSections = stream;
    for (int i = 0; i < 4; ++i) song.Project.RackSections.push_back(0);  // no SoundFont
    const std::string path = Temp("listed.cmc");
    SaveProjectFile(song, path, true);
    const batchrun::TRun run = batchrun::Batch(work, "info '" + path + "'");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Out.find("Rack: 3 cards"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"Lead\""), std::string::npos) << run.Out;
  }
}

}  // namespace

namespace {

TEST(SynthStreamReader, StopsAtTheEndOfTheRackInsideAProject) {
  TSynthCardState s;
  s.ModuleName = "X.DLL";
  s.CardId = 4;
  std::vector<uint8_t> bytes = SynthStreamBytes({s});
  // Taken before the extra bytes are added, so it marks where the reader has to stop. Reading
  // further would swallow the start of the list that follows.
  const size_t rackSize = bytes.size();
  bytes.insert(bytes.end(), {0, 0, 0, 0});  // the SoundFont list that follows in a project
  TMemoryStream stream(bytes);
  std::vector<TSynthCardState> states;
  std::string error;
  ASSERT_TRUE(ReadSynthStream(stream, states, error)) << error;
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(rackSize));
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].CardId, 4);
  // The test never sets a version, so this is the one supplied for a new record.
  EXPECT_EQ(states[0].Version, "3.03");
}

}  // namespace
