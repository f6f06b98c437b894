// The audio repository of the oldest projects: its record, damaged counts,
// the missing-file questions and the length of a file in ticks.
#include "song/LegacyAudioRepository.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/AudioTestSupport.h"
#include "base/UiServices.h"
#include "song/SongTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Writes a string as the old records hold it: a 16-bit count that includes the length byte, the
// length byte, then the characters. "t1" gives count 3, length 2 and two characters, and an empty
// string gives count 1 and length 0. The length must fit in one byte.
Bytes ShortStr(const std::string& s) {
  Bytes b = I16(static_cast<int>(s.size()) + 1);
  b.push_back(static_cast<uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// One complete record. The 24 filler bytes at its end are nonzero, and the item after it is found
// only if the reader passes over all of them.
Bytes Item(int32_t id, int16_t coarse, int16_t fine, const std::string& name) {
  return Cat({I32(id), I16(coarse), I16(fine), I32(1), I32(2), I32(3), ShortStr(name), ShortStr("t1"), ShortStr(""),
              ShortStr("t3"), Bytes(24, 0xEE)});
}

}  // namespace

TEST(LegacyAudioRepository, ReadsItsRecordFieldByField) {
  TAudioFilesList repo;
  const Bytes b = Cat({I32(2), Item(7, -2, 50, "/x/a.wav"), Item(9, 0, 0, "")});
  TMemoryStream m(b);
  EXPECT_EQ(repo.LoadFromStream(m), static_cast<int64_t>(b.size()));
  ASSERT_EQ(repo.Count(), 2);
  const TAudioFileItem* a = repo.ItemByID(7);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FileName, "/x/a.wav");
  EXPECT_EQ(a->Coarse, -2);
  EXPECT_EQ(a->Fine, 50);
  // The tuning joins both parts, with the fine part in hundredths: -2 + 50/100 = -1.5.
  EXPECT_DOUBLE_EQ(a->Tune, -1.5);
  EXPECT_EQ(a->ValueA, 1);
  EXPECT_EQ(a->ValueC, 3);
  EXPECT_EQ(a->Text1, "t1");
  EXPECT_EQ(a->Text3, "t3");
  EXPECT_EQ(repo.ItemByID(9)->FileName, "");  // count 1, length byte 0
  EXPECT_EQ(repo.IndexOfID(9), 1);

  // What it wrote back reads the same.
  TMemoryStream out;
  repo.SaveToStream(out);
  EXPECT_EQ(out.Bytes().size(), b.size());
  TAudioFilesList again;
  out.SetPosition(0);
  again.LoadFromStream(out);
  EXPECT_EQ(again.Count(), 2);
  EXPECT_EQ(again.ItemByID(7)->Fine, 50);

  // Removed items leave the list but stay owned.
  EXPECT_TRUE(repo.RemoveByID(7));
  EXPECT_FALSE(repo.RemoveByID(7));
  EXPECT_EQ(repo.Count(), 1);

  TMemoryStream empty(I32(0));
  TAudioFilesList none;
  none.LoadFromStream(empty);
  EXPECT_EQ(none.Count(), 0);
}

TEST(LegacyAudioRepository, ADamagedCountStopsAtTheFirstItemThatDoesNotRead) {
  const Bytes one = Item(7, 0, 0, "/x/a.wav");
  // Each case starts with one good item and announces more than can be read. The items before the
  // damage are kept, unlike in the event and pattern lists, where a bad chunk is refused as a
  // whole.
  struct TCase {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"huge count", Cat({I32(0x7FFFFFFF), one})},
      {"cut item", Cat({I32(3), one, Bytes(one.begin(), one.end() - 30)})},
      {"string count above 256", Cat({I32(2), one, I32(8), I16(0), I16(0), I32(0), I32(0), I32(0), I16(4000),
                                      Bytes(60, 0)})},
  };
  for (const auto& c : cases) {
    TAudioFilesList repo;
    TMemoryStream m(c.bytes);
    ASSERT_NO_THROW(repo.LoadFromStream(m)) << c.what;
    EXPECT_EQ(repo.Count(), 1) << c.what;
    // The stream stands right after the 4 bytes of count and the good item, so the part read of
    // the failed one is given back.
    EXPECT_EQ(m.GetPosition(), static_cast<int64_t>(4 + one.size())) << c.what;
  }
}

TEST(LegacyAudioRepository, MissingFilesAreAskedAboutOneByOne) {
  ScopedHeadlessUi ui;
  TAudioFilesList repo;
  TMemoryStream m(Cat({I32(2), Item(1, 0, 0, "/nowhere/one.wav"), Item(2, 0, 0, "/nowhere/two.wav")}));
  repo.LoadFromStream(m);
  // The answers are used in the order they are queued. Removing the first item must not make the
  // check skip the second, which moves into its place.
  ui->QueueYesNo(false);  // the first: remove
  ui->QueueYesNo(false);  // the second: remove as well
  repo.CheckMissingFiles();
  EXPECT_EQ(repo.Count(), 0);
  const auto asked = ui->Texts(HeadlessUiServices::TCallKind::Confirm);
  ASSERT_EQ(asked.size(), 2u);
  // The question shows the file name without its folder.
  EXPECT_NE(asked[0].find("\"one.wav\" does not exist"), std::string::npos);
  EXPECT_NE(asked[1].find("\"two.wav\""), std::string::npos);
}

TEST(LegacyAudioRepository, LengthInTicksFollowsTheTempoAndIsZeroWithoutAFile) {
  audiotest::TTempDir dir;
  const std::string second = dir / "second.wav";
  // Writes 44100 frames at 44100 a second, which is exactly one second of sound.
  audiotest::WriteBytes(second, audiotest::PcmWave16(audiotest::Sine16(44100, 1, 440, 44100), 1, 44100));
  TRecordingSongContext song;
  song.MsPerTick = 500.0 / 120.0;  // 120 beats per minute at 120 ticks per quarter note
  TAudioFilesList repo;
  // The list asks this context for the tempo through a plain pointer; song is declared first and
  // so outlives it.
  repo.Sequencer = &song;
  TMemoryStream m(Cat({I32(2), Item(1, 0, 0, second), Item(2, 0, 0, dir / "missing.wav")}));
  repo.LoadFromStream(m);
  repo.ReopenAll();
  EXPECT_TRUE(repo.ItemByID(1)->FilesOpen);
  // One second is 1000 ms, and at 500/120 ms for each tick that makes 240 ticks.
  EXPECT_EQ(repo.ItemByID(1)->LengthInTicks(480), 240);
  EXPECT_FALSE(repo.ItemByID(2)->FilesOpen);
  EXPECT_EQ(repo.ItemByID(2)->LengthInTicks(480), 0);
}
