// The SoundFont list dialog's preset file and settings file readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sampler/SoundFontPresetFile.h"

namespace {

// Writes the lowest byte first, so 0x8000 in two bytes becomes 00 80. Negative numbers are passed
// as their unsigned bit pattern.
void Put(std::vector<uint8_t>& b, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One record is a length byte, a name field of 64 zero-padded bytes, a two-byte bank count and
// four bytes for each bank: 67 bytes without banks, 79 with three. The count follows the list
// unless bankCount is given, which lets a record claim more banks than it has.
void PutRecord(std::vector<uint8_t>& b, const std::string& name, std::vector<uint32_t> banks, int bankCount = -1) {
  b.push_back(static_cast<uint8_t>(name.size()));
  for (size_t i = 0; i < 64; ++i) b.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  Put(b, static_cast<uint32_t>(bankCount < 0 ? static_cast<int>(banks.size()) : bankCount), 2);
  for (uint32_t v : banks) Put(b, v, 4);
}

struct TPresetCase {
  const char* What;
  int32_t Count;
  size_t Records;
  std::vector<size_t> BankSizes;
};

TEST(SoundFontPresetFile, CountsAreCheckedAgainstTheBytes) {
  std::vector<uint8_t> two;
  PutRecord(two, "Strings", {});
  PutRecord(two, "Pianos", {7, 8, 0xFFFFFFFF});
  std::vector<uint8_t> hugeBanks;
  // The record claims 32767 banks but holds two; the reader keeps those two.
  PutRecord(hugeBanks, "Huge", {1, 2}, 0x7FFF);
  std::vector<uint8_t> negativeBanks;
  // As a signed 16-bit number 0x8000 is -32768. It counts as no banks, and the record after it
  // must still be found at the right place.
  PutRecord(negativeBanks, "Neg", {}, 0x8000);
  PutRecord(negativeBanks, "Next", {5});

  // The counts in Case are what the reader should find, except Count, which is the number written
  // in front of the body. The last case keeps 10 bytes: the length and 9 bytes of the name field,
  // enough for one record without banks.
  const struct {
    TPresetCase Case;
    std::vector<uint8_t> Body;
  } cases[] = {
      {{"two records", 2, 2, {0, 3}}, two},
      {{"count 2^31 - 1 over two records", 0x7FFFFFFF, 2, {0, 3}}, two},
      {{"negative count", -5, 0, {}}, two},
      {{"bank count past the end", 1, 1, {2}}, hugeBanks},
      {{"negative bank count", 2, 2, {0, 1}}, negativeBanks},
      {{"ends inside the name", 3, 1, {0}}, std::vector<uint8_t>(two.begin(), two.begin() + 10)},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    Put(bytes, static_cast<uint32_t>(c.Case.Count), 4);
    bytes.insert(bytes.end(), c.Body.begin(), c.Body.end());
    TSoundFontPresetFile file;
    file.LoadFromBytes(bytes);
    // Must stop the test on a mismatch, since the loop below indexes Items by the expected number.
    ASSERT_EQ(file.Items.size(), c.Case.Records) << c.Case.What;
    for (size_t i = 0; i < c.Case.Records; ++i) EXPECT_EQ(file.Items[i]->Banks.size(), c.Case.BankSizes[i]) << c.Case.What;
    // The last record read becomes the current one, and -1 stands for none, as with the negative
    // count.
    EXPECT_EQ(file.Current, static_cast<int>(c.Case.Records) - 1) << c.Case.What;
  }
  TSoundFontPresetFile file;
  std::vector<uint8_t> bytes;
  Put(bytes, 2, 4);
  bytes.insert(bytes.end(), two.begin(), two.end());
  file.LoadFromBytes(bytes);
  EXPECT_EQ(file.Items[1]->Name, "Pianos");
  EXPECT_EQ(file.Items[1]->Banks, (std::vector<uint32_t>{7, 8, 0xFFFFFFFF}));
}

TEST(SoundFontPresetFile, SaveTrimsAndKeepsOneRecordPerNameDeleteIsExact) {
  TSoundFontPresetFile file;
  EXPECT_FALSE(file.SaveName("   "));
  EXPECT_TRUE(file.SaveName("  Orchestra  "));
  // Saving an existing name succeeds without adding a record. Trimming comes before the
  // comparison, so this matches the padded name saved above.
  EXPECT_TRUE(file.SaveName("Orchestra"));
  // 70 characters are cut to the 64 that the name field of a record can hold.
  EXPECT_TRUE(file.SaveName(std::string(70, 'x')));
  ASSERT_EQ(file.Items.size(), 2u);
  EXPECT_EQ(file.Items[0]->Name, "Orchestra");
  EXPECT_EQ(file.Items[1]->Name, std::string(64, 'x'));
  EXPECT_FALSE(file.DeleteByName("orchestra"));
  EXPECT_TRUE(file.DeleteByName("Orchestra"));
  EXPECT_EQ(file.Items.size(), 1u);
}

TEST(SoundFontPresetFile, MissingFileKeepsTheRecords) {
  TSoundFontPresetFile file;
  file.SaveName("Kept");
  EXPECT_FALSE(file.LoadFromFile("/nonexistent/envSoundfont.env"));
  EXPECT_EQ(file.Items.size(), 1u);
}

TEST(SoundFontDialogSettingsFile, ShortFilesZeroWhatIsMissing) {
  std::vector<uint8_t> full;
  for (uint16_t w : {100, 110, 50, 200}) Put(full, w, 2);
  const std::string folder = "/home/user/sf2";
  full.push_back(static_cast<uint8_t>(folder.size()));
  full.insert(full.end(), folder.begin(), folder.end());
  // The record is 8 bytes of widths, a length byte and 255 bytes for the folder, 264 in all.
  full.resize(264, 0);
  full.push_back(0xEE);  // bytes beyond the record are not read

  const TSoundFontDialogSettings s = ReadSoundFontDialogSettings(full);
  EXPECT_EQ(s.ColumnWidths, (std::array<uint16_t, 4>{100, 110, 50, 200}));
  EXPECT_EQ(s.Folder, folder);

  // Four bytes hold just the first two widths; the other two read as zero, not as the defaults.
  const TSoundFontDialogSettings half = ReadSoundFontDialogSettings(std::span(full).first(4));
  EXPECT_EQ(half.ColumnWidths, (std::array<uint16_t, 4>{100, 110, 0, 0}));
  EXPECT_TRUE(half.Folder.empty());

  // 13 bytes leave four for the folder after the widths and the length byte, while that byte says
  // 14. The text is cut to what is there.
  std::vector<uint8_t> cut(full.begin(), full.begin() + 13);  // the folder's length says more than there is
  EXPECT_EQ(ReadSoundFontDialogSettings(cut).Folder, "/hom");

  // With no file at all the result is a set of default widths instead of zeros.
  const TSoundFontDialogSettings missing = LoadSoundFontDialogSettings("/nonexistent/envsfb.pth");
  EXPECT_EQ(missing.ColumnWidths, (std::array<uint16_t, 4>{90, 90, 40, 150}));
}

}  // namespace
