// The project information dialog's texts and files: statistics in 64 bits,
// notes read as UTF-8 or Windows-1252, notes files with a size limit, and the
// addresses "Browse" may open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialogs/ProjectInfoModel.h"

namespace fs = std::filesystem;

namespace {

TEST(ProjectInfoModel, StatisticsDoNotWrap) {
  EXPECT_EQ(EventsStatText(1000), "Number Of Events = 1000 : 48000 bytes");
  // At 48 bytes an event this is 2400000000, more than a signed 32-bit integer holds (2147483647).
  EXPECT_EQ(EventsStatText(50000000), "Number Of Events = 50000000 : 2400000000 bytes");
  // The time comes in days. In the second case 0.5 / 24 is 30 minutes and 61.0 / 86400 is 61
  // seconds, which carry into 31 minutes and 1 second. A negative time shows as zero.
  struct Case {
    double Days;
    const char* Text;
  } cases[] = {
      {1.5, "Editing Time : 36 hours : 0 minutes : 0 seconds"},
      {0.5 / 24 + 61.0 / 86400, "Editing Time : 0 hours : 31 minutes : 1 seconds"},
      {30000, "Editing Time : 720000 hours : 0 minutes : 0 seconds"},
      {-2, "Editing Time : 0 hours : 0 minutes : 0 seconds"},
  };
  for (const Case& c : cases) EXPECT_EQ(EditingTimeText(c.Days), c.Text) << c.Days;
  // Dates count days from 1899-12-30, so 25569 is 1970-01-01 and the half day is noon.
  EXPECT_EQ(DateTimeText(25569.5), "1970-01-01 12:00:00");
}

TEST(ProjectInfoModel, NotesAreUtf8OrWindows1252) {
  // The literal is split before "e" because a hex escape takes in every hex digit that follows it.
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x9Cok\xE2\x80\x9D";
  EXPECT_EQ(NotesToText(TextToNotes(utf8)), utf8);
  // 0x93 cannot start a UTF-8 character, so the whole text is read as Windows-1252, where 0x80 is
  // the euro sign.
  EXPECT_EQ(NotesToText({0x93, 'a', 0x94, ' ', 0xE9, 0x80}), "\xE2\x80\x9C" "a\xE2\x80\x9D \xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(NotesToText({0xC3}), "\xC3\x83");  // a cut sequence is no UTF-8
  EXPECT_EQ(NotesToText({}), "");
}

TEST(ProjectInfoModel, NotesFilesHaveASizeLimit) {
  const fs::path dir = fs::path(::testing::TempDir()) / "projinfo";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string small = (dir / "notes.txt").string();
  {
    std::ofstream out(small, std::ios::binary);
    // The lone 0xE9 is not valid UTF-8, so the read below must convert it to the two bytes C3 A9.
    out << "caf\xE9";
  }
  std::string text, error;
  ASSERT_TRUE(ReadNotesFile(small, text, error)) << error;
  EXPECT_EQ(text, "caf\xC3\xA9");
  const std::string big = (dir / "big.txt").string();
  {
    std::ofstream out(big, std::ios::binary);
    // One byte over the limit is the smallest file that must be refused.
    out << std::string(static_cast<size_t>(kMaxNotesFileBytes) + 1, 'x');
  }
  // A marker value: a refused read must leave the caller's text as it was.
  text = "kept";
  EXPECT_FALSE(ReadNotesFile(big, text, error));
  EXPECT_NE(error.find(big), std::string::npos);
  EXPECT_NE(error.find("too large"), std::string::npos);
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(ReadNotesFile((dir / "none.txt").string(), text, error));
  EXPECT_NE(error.find("none.txt"), std::string::npos);
  // Saving replaces the earlier contents, so the read that follows returns only "saved".
  ASSERT_TRUE(SaveNotesFile(small, "saved", error)) << error;
  ASSERT_TRUE(ReadNotesFile(small, text, error));
  EXPECT_EQ(text, "saved");
}

TEST(ProjectInfoModel, BrowseOpensOnlyWebAndMailAddresses) {
  struct Case {
    const char* Website;
    const char* Url;  // nullptr: nothing opens
  } cases[] = {
      {"", nullptr},
      {"   ", nullptr},
      {" example.com ", "https://example.com"},
      {"example.com:8080/band", "https://example.com:8080/band"},
      {"http://example.com", "http://example.com"},
      {"HTTPS://Example.com/x", "HTTPS://Example.com/x"},
      {"mailto:me@example.com", "mailto:me@example.com"},
      {"https://", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://example.com", nullptr},
      {"steam://run/1", nullptr},
      {"a b.com", nullptr},
  };
  for (const Case& c : cases) {
    const auto url = WebsiteUrl(c.Website);
    if (c.Url) {
      ASSERT_TRUE(url.has_value()) << c.Website;
      EXPECT_EQ(*url, c.Url);
    } else {
      // value_or keeps the failure message from reading an empty optional.
      EXPECT_FALSE(url.has_value()) << c.Website << " -> " << url.value_or("");
    }
  }
}

}  // namespace
