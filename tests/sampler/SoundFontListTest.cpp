/*
 * Exercises the slot list of SoundFonts through its ways in: a project block in a stream, a file
 * loaded into a slot, and the default list file. Helpers build single entries or write raw
 * records, so that damaged data can be made by hand. A headless UI supplies queued answers and
 * counts the questions and errors. The last test covers the dialog the list owns, using a fake one
 * that counts its calls.
 */
#include "sampler/SoundFontList.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/AudioTestSupport.h"
#include "base/UiServices.h"
#include "sampler/SoundFontFixtures.h"
#include "song/xsStreamUtils.h"

using audiotest::TTempDir;
using Kind = HeadlessUiServices::TCallKind;

namespace {

std::unique_ptr<TSoundFontBank> Entry(int slot, const std::string& file, const std::string& name, int32_t size) {
  auto e = std::make_unique<TSoundFontBank>();
  e->SlotIndex = static_cast<int16_t>(slot);
  e->FileName = file;
  e->BankName = name;
  e->FileSize = size;
  return e;
}

// Writes one raw record, without the slot check a real list makes. Project blocks carry 32
// reserved bytes after the names; records of the default list file do not, hence the flag.
void WriteEntry(TStream& s, int16_t slot, int32_t size, const std::string& file, const std::string& name,
                bool reserved) {
  WriteInt16(s, slot);
  WriteInt32(s, size);
  WriteShortStrToStream(s, file);
  WriteShortStrToStream(s, name);
  if (reserved) {
    uint8_t r[32] = {};
    s.WriteBuffer(r, 32);
  }
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  TFileStream f(path, TFileMode::Create);
  f.WriteBuffer(bytes.data(), bytes.size());
  f.Close();
}

}  // namespace

TEST(SoundFontList, ProjectBlockKeepsSlotsInOrderAndOtherSlotsStay) {
  TSoundFonts list;
  // Slot 200 is put in before slot 3, so the order found in the stream comes from the slot numbers
  // and not from the order of insertion.
  list.PutEntry(Entry(200, "/b/two.sf2", "Two", 2000));
  auto three = Entry(3, "/a/one.sf2", "One", 1000);
  three->Reserved[0] = 0xAB;
  three->Reserved[31] = 0xCD;
  list.PutEntry(std::move(three));
  TMemoryStream m;
  list.SaveToStream(m);
  m.SetPosition(0);
  EXPECT_EQ(ReadInt32(m), 2);
  EXPECT_EQ(ReadInt16(m), 3);  // the lower slot first

  TSoundFonts back;
  // Slot 7 is absent from the block and must survive, while slot 3 is present and must be
  // replaced. With slot 200 added, that makes three entries.
  back.PutEntry(Entry(7, "/keep.sf2", "Kept", 7));
  back.PutEntry(Entry(3, "/old.sf2", "Old", 1));
  m.SetPosition(0);
  back.LoadFromStream(m);
  EXPECT_EQ(back.Count(), 3);
  ASSERT_NE(back.GetSlot(3), nullptr);
  EXPECT_EQ(back.GetSlot(3)->FileName, "/a/one.sf2");
  EXPECT_EQ(back.GetSlot(3)->Reserved[0], 0xAB);
  EXPECT_EQ(back.GetSlot(200)->BankName, "Two");
  EXPECT_EQ(back.GetSlot(200)->FileSize, 2000);
  EXPECT_EQ(back.GetSlot(7)->FileName, "/keep.sf2");
  TMemoryStream again;
  // The second save starts from an empty list, since the other one also holds slot 7 and would
  // write a longer block.
  TSoundFonts only;
  m.SetPosition(0);
  only.LoadFromStream(m);
  only.SaveToStream(again);
  EXPECT_EQ(again.Bytes(), m.Bytes());  // reserved bytes written back unchanged
}

// Slot numbers outside 0..255 in a damaged block are discarded; a count the
// block cannot hold is refused before any slot changes.
TEST(SoundFontList, DamagedBlocksChangeNoSlotOutsideTheList) {
  // 256 is the first number past the end and -1 the last one before the start; the other two lie
  // further out.
  for (int16_t bad : {int16_t{300}, int16_t{256}, int16_t{-1}, int16_t{-32768}}) {
    SCOPED_TRACE(bad);
    TMemoryStream m;
    WriteInt32(m, 2);
    WriteEntry(m, bad, 5, "/bad.sf2", "Bad", true);
    // A good record follows the bad one, so finding it in slot 255 shows that the discarded record
    // was still read to its end.
    WriteEntry(m, 255, 6, "/last.sf2", "Last", true);
    m.SetPosition(0);
    TSoundFonts list;
    list.LoadFromStream(m);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetSlot(255)->FileName, "/last.sf2");
    EXPECT_EQ(list.GetSlot(bad), nullptr);
  }
  TSoundFonts list;
  list.PutEntry(Entry(1, "/x.sf2", "X", 1));
  TMemoryStream huge;
  WriteInt32(huge, 100000000);
  WriteEntry(huge, 2, 5, "/y.sf2", "Y", true);
  huge.SetPosition(0);
  EXPECT_THROW(list.LoadFromStream(huge), EStreamError);
  TMemoryStream cut;
  WriteInt32(cut, 2);
  WriteEntry(cut, 2, 5, "/y.sf2", "Y", true);
  WriteEntry(cut, 4, 5, "/z.sf2", "Z", true);
  // The 40 bytes removed are the 32 reserved ones of slot 4 and 8 more before them. The record for
  // slot 2 is still whole, yet slot 2 must stay empty: a block is taken entirely or not at all.
  cut.Bytes().resize(cut.Bytes().size() - 40);
  cut.SetPosition(0);
  EXPECT_THROW(list.LoadFromStream(cut), EStreamError);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetSlot(2), nullptr);
}

TEST(SoundFontList, LoadingAFileIntoAnOccupiedSlotAsksFirst) {
  TTempDir dir;
  const std::string sf = dir / "bank.sf2";
  auto bytes = sf2test::SmallBank().Bytes();
  WriteBytes(sf, bytes);
  ScopedHeadlessUi ui;
  TSoundFonts list;
  list.PutEntry(Entry(5, "/old.sf2", "Old", 1));
  ui->QueueYesNo(false);
  // The path is queued once for the two calls. The refused one leaves the old entry, and the
  // accepted one loads from this path.
  ui->QueueText(sf);
  EXPECT_FALSE(list.SelectAndLoad(5));
  EXPECT_EQ(list.GetSlot(5)->FileName, "/old.sf2");
  ASSERT_EQ(ui->Texts(Kind::Confirm).size(), 1u);
  EXPECT_EQ(ui->Texts(Kind::Confirm)[0], "Bank 5 in use . Continue anyway ?");

  ui->QueueYesNo(true);
  EXPECT_TRUE(list.SelectAndLoad(5));
  TSoundFontBank* e = list.GetSlot(5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FileName, sf);
  // The name was written as 11 bytes with its zero, and comes back as 12 because the chunk is
  // padded to an even length.
  EXPECT_EQ(e->BankName, std::string("Small Bank\0\0", 12));
  // The size is the one in the RIFF header, which does not count the 8 bytes of the id and the
  // size field itself.
  EXPECT_EQ(e->FileSize, static_cast<int32_t>(bytes.size() - 8));
  EXPECT_EQ(e->SlotIndex, 5);

  // Empty slot: no question.
  ui->Clear();
  EXPECT_TRUE(list.LoadIntoSlot(9, sf));
  EXPECT_EQ(ui->Count(Kind::Confirm), 0u);
}

TEST(SoundFontList, AFileThatIsNoRiffGivesAnEntryWithoutNameAfterTheMessage) {
  TTempDir dir;
  WriteBytes(dir / "x.sf2", {'J', 'U', 'N', 'K', 1, 2, 3, 4, 5});
  ScopedHeadlessUi ui;
  TSoundFonts list;
  // The call still succeeds and the slot is filled; the one error message is the sign that the
  // file could not be read.
  EXPECT_TRUE(list.LoadIntoSlot(0, dir / "x.sf2"));
  EXPECT_EQ(list.GetSlot(0)->BankName, "");
  EXPECT_EQ(list.GetSlot(0)->FileSize, 0);
  EXPECT_EQ(ui->Count(Kind::Error), 1u);
}

TEST(SoundFontList, DefaultListFile) {
  TTempDir dir;
  const std::string file = dir / "envDefSoundFonts.env";
  ScopedHeadlessUi ui;
  TSoundFonts list;
  list.ReadDefaultsFrom(file);  // no file: nothing happens
  EXPECT_EQ(list.Count(), 0);

  TMemoryStream good;
  good.WriteBuffer("DEFSFONT", 8);
  WriteInt32(good, 2);
  WriteEntry(good, 0, 10, "/gm.sf2", "GM", false);
  WriteEntry(good, 400, 10, "/bad.sf2", "Bad", false);
  WriteBytes(file, good.Bytes());
  // Unlike a project block, the default list replaces everything: slot 9 is not in the file and is
  // gone after reading. Slot 400 is dropped, which leaves one entry.
  list.PutEntry(Entry(9, "/gone.sf2", "Gone", 1));
  list.ReadDefaultsFrom(file);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetSlot(0)->FileName, "/gm.sf2");

  // A damaged file is reported and changes nothing.
  auto cut = good.Bytes();
  // With 20 bytes gone the second record is incomplete. Slot 0 from the earlier read and the new
  // slot 9 both remain, so the count is 2.
  cut.resize(cut.size() - 20);
  WriteBytes(file, cut);
  list.PutEntry(Entry(9, "/stays.sf2", "Stays", 1));
  list.ReadDefaultsFrom(file);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(ui->Count(Kind::Error), 1u);

  // A wrong tag of the same 8-byte length, then a count of zero. Such a file is deleted from disk,
  // and the list keeps its two entries.
  WriteBytes(file, {'N', 'O', 'T', 'D', 'E', 'F', 'S', 'F', 0, 0, 0, 0});
  list.ReadDefaultsFrom(file);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(list.Count(), 2);
}

// The list keeps one dialog, made on first use, told when its slots are
// replaced, and gone with the list (it must not outlive the slots it shows).
TEST(SoundFontList, ShowDialogMakesOneDialogThatGoesWithTheList) {
  // The counters live outside the dialog so that its destruction can still be counted after it is
  // gone.
  struct TLog {
    int Made = 0, Shown = 0, Changed = 0, Gone = 0;
  } log;
  class TFakeDialog : public TSoundFontsDialog {
   public:
    explicit TFakeDialog(TLog& log) : Log(log) {}
    ~TFakeDialog() override { ++Log.Gone; }
    void Show() override { ++Log.Shown; }
    void ListChanged() override { ++Log.Changed; }
    TLog& Log;
  };
  // The maker is shared by all lists, so the previous one is kept here and put back at the end.
  const auto saved = TSoundFonts::DialogMaker;
  TSoundFonts::DialogMaker = nullptr;
  {
    TSoundFonts list;
    EXPECT_FALSE(list.ShowDialog());  // headless: no window to make
    TSoundFonts::DialogMaker = [&log](TSoundFonts&) {
      ++log.Made;
      return std::make_unique<TFakeDialog>(log);
    };
    ASSERT_TRUE(list.ShowDialog());
    ASSERT_TRUE(list.ShowDialog());
    EXPECT_EQ(log.Made, 1);
    EXPECT_EQ(log.Shown, 2);
    TSoundFonts read;
    read.PutEntry(Entry(4, "/a.sf2", "A", 1));
    // Assignment moves the slots but not the dialog: the target keeps its own and is told once,
    // and the source has none.
    list = std::move(read);
    EXPECT_EQ(log.Changed, 1);
    EXPECT_TRUE(list.HasDialog());
    EXPECT_FALSE(read.HasDialog());
    EXPECT_EQ(list.GetSlot(4)->FileName, "/a.sf2");
    EXPECT_EQ(log.Gone, 0);
  }
  // Checked after the inner block, because the list must be destroyed first.
  EXPECT_EQ(log.Gone, 1);
  TSoundFonts::DialogMaker = saved;
}
