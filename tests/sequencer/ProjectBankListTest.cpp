// The project's sampler bank list: read into entries, written back the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SeqTestSupport.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SequencerSongFile.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

// The directory name holds only the process id, so parallel test processes stay apart, while two
// TDir objects in one process share a directory that the first destructor removes. Each test
// therefore keeps a single one.
struct TDir {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_banklist_" + std::to_string(::getpid()));
  TDir() { fs::create_directories(Dir); }
  ~TDir() { fs::remove_all(Dir); }
  std::string Path(const std::string& n) const { return (Dir / n).string(); }
};

std::vector<uint8_t> ProjectBankListBody(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
  std::vector<uint8_t> body;
  size_t n = 0;
  // The body starts behind a 17-byte head: 8 of magic, 4 of version, 1 flag byte and 4 of packed
  // length. EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_EQ(DecompressBuffer(b.data() + 17, b.size() - 17, body, n), 0);
  body.resize(n);
  // Bytes 32 to 55 come from the clock and would make two saves of one song differ.
  std::fill(body.begin() + 32, body.begin() + 56, 0);  // the save times
  return body;
}

// ASSERT leaves only this helper, so a caller runs on after a failed compression.
void WriteProject(const std::vector<uint8_t>& body, const std::string& file) {
  std::vector<uint8_t> packed;
  size_t plen = 0;
  ASSERT_EQ(CompressBuffer(body.data(), body.size(), packed, 3, plen), 0);
  std::ofstream f(file, std::ios::binary);
  f.write("KVRMSONG", 8);
  f.write(kProjectFileVersion, 4);
  f.put(1);
  int32_t n = static_cast<int32_t>(plen);
  f.write(reinterpret_cast<const char*>(&n), 4);
  f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(plen));
}

// A body as an earlier build wrote it: the empty rack sections replaced by `tail`.
std::vector<uint8_t> BodyWithRackSections(TDir& dir, const std::vector<uint8_t>& tail) {
  TSongHarness song;
  EXPECT_TRUE(song.Seq->NewSong(false));
  TSongFileData kept;
  SaveSequencerProject(*song.Seq, kept, dir.Path("new.cmc"), true);
  std::vector<uint8_t> body = ProjectBankListBody(dir.Path("new.cmc"));
  // The empty sections take 8 bytes: a 2-byte sampler count, a 2-byte synth count and a 4-byte
  // SoundFont count.
  body.resize(body.size() - 8);
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

}  // namespace

TEST(ProjectBankList, ListsOfEarlierFilesSurviveOpenAndSave) {
  TDir dir;
  TMemoryStream rack;
  // The entry count comes first, then a bank number and a length-prefixed name for each entry.
  WriteInt16(rack, 2);
  WriteInt16(rack, 0);
  WriteShortStrToStream(rack, "/banks/piano.sf2");
  WriteInt16(rack, 5);
  // The two escapes are one UTF-8 letter, so the name's bytes must pass through open and save
  // unconverted.
  WriteShortStrToStream(rack, "/banks/Dr\xC3\xBCms.mf2");
  WriteInt16(rack, 0);  // synth configuration
  WriteInt32(rack, 1);  // a SoundFont list with one slot (kept as bytes)
  for (int b : {7, 0, 0, 0, 120}) WriteByte(rack, static_cast<uint8_t>(b));
  const std::vector<uint8_t> first = BodyWithRackSections(dir, rack.Bytes());
  WriteProject(first, dir.Path("old.cmc"));

  TSongHarness song;
  TSongFileData kept;
  ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("old.cmc"), *song.Seq, kept));
  ASSERT_TRUE(kept.Project.HasSamplerBankList);
  ASSERT_EQ(kept.Project.SamplerBanks.size(), 2u);
  EXPECT_EQ(kept.Project.SamplerBanks[1], (TProjectBankEntry{5, "/banks/Dr\xC3\xBCms.mf2"}));
  // The bank list travels in `kept`, not in the sequencer. A fresh TSongFileData here would write
  // the empty sections instead.
  SaveSequencerProject(*song.Seq, kept, dir.Path("again.cmc"), true);
  EXPECT_EQ(ProjectBankListBody(dir.Path("again.cmc")), first);
}

// A first section that is no bank list is kept as it was, byte for byte.
TEST(ProjectBankList, AnythingElseIsKeptAsBytes) {
  TDir dir;
  // Read as a list, the first tail has a count of -1, the second promises 9 entries but holds one
  // more byte, and the third has one entry, number 3, whose name claims 200 bytes where one is
  // left.
  for (const std::vector<uint8_t>& tail : {std::vector<uint8_t>{0xFF, 0xFF, 1, 2, 3}, std::vector<uint8_t>{9, 0, 1},
                                           std::vector<uint8_t>{1, 0, 3, 0, 200, 0}}) {
    const std::vector<uint8_t> first = BodyWithRackSections(dir, tail);
    WriteProject(first, dir.Path("odd.cmc"));
    TSongHarness song;
    TSongFileData kept;
    ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("odd.cmc"), *song.Seq, kept));
    EXPECT_FALSE(kept.Project.HasSamplerBankList);
    SaveSequencerProject(*song.Seq, kept, dir.Path("odd2.cmc"), true);
    EXPECT_EQ(ProjectBankListBody(dir.Path("odd2.cmc")), first);
  }
}

// A list the sampler hands over is written in front of the empty synth and SoundFont sections.
TEST(ProjectBankList, NewListIsWrittenFirst) {
  TSongFileData song;
  song.Project.SamplerBanks = {{3, "a.mf2"}};
  TMemoryStream m;
  WriteProjectBody(m, song, 0);
  const std::vector<uint8_t>& b = m.Bytes();
  TMemoryStream tail(std::vector<uint8_t>(b.end() - (2 + 2 + 2 + 1 + 5 + 2 + 4), b.end()));
  // Each read moves the stream on, so the checks must keep the order of writing.
  EXPECT_EQ(ReadInt16(tail), 1);
  EXPECT_EQ(ReadInt16(tail), 3);
  std::string name;
  ReadShortStrFromStream(tail, name);
  EXPECT_EQ(name, "a.mf2");
  EXPECT_EQ(ReadInt16(tail), 0);
  EXPECT_EQ(ReadInt32(tail), 0);
}
