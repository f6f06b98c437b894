// The SysEx bank editor's model: cell texts, new and cleared banks, names,
// ports, ".syx" files in and out, and Cancel's copy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/UiServices.h"
#include "dialogs/SysXBankEditor.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = HeadlessUiServices::TCallKind;

// Gives a test its own folder for ".syx" files and deletes it afterwards; the process id keeps
// parallel runs apart.
struct TTempDir {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_sysx_" + std::to_string(::getpid()));
  TTempDir() { fs::create_directories(Dir); }
  ~TTempDir() {
    std::error_code ec;
    // A test may leave the folder read-only, and its files could not be deleted then, so the
    // owner's rights come back first.
    fs::permissions(Dir, fs::perms::owner_all, ec);
    fs::remove_all(Dir, ec);
  }
  std::string Path(const std::string& n) const { return (Dir / n).string(); }
  std::string Write(const std::string& n, const Bytes& b) const {
    std::ofstream f(Path(n), std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // The stream closes as the function returns, so the caller can open the file at once.
    return Path(n);
  }
};

Bytes FileBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Puts a bank straight into the list, without the editor's checks. This lets a test set up states
// such as port 0, which the editor would show as 1.
void AddBank(TSysXBanks& banks, int number, const std::string& name, int port, uint8_t automatic, Bytes data) {
  auto b = std::make_unique<TSysXBank>();
  b->Name = name;
  b->BankNumber = static_cast<int16_t>(number);
  b->Port = static_cast<int8_t>(port);
  b->Auto = automatic;
  b->Data = std::move(data);
  banks.InsertBank(std::move(b));
}

}  // namespace

// Grid row n stands for bank number n and row 0 holds the headings. GetBank takes a position in
// the sorted list, while GetBankData takes a bank number, so the two give different banks for the
// same argument.
TEST(SysXBankEditor, CellTextsAndNewBanks) {
  ScopedHeadlessUi ui;
  TSysXBanks banks;
  AddBank(banks, 3, "Reset", 0, 1, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  TSysXBankEditor e(banks);
  const char* headings[] = {"", "Bank Name", "Size", "Auto", "Port"};
  for (int c = 0; c < TSysXBankEditor::kColumnCount; ++c) EXPECT_EQ(e.CellText(0, c), headings[c]);
  struct Row {
    int row, column;
    const char* text;
  };
  const Row rows[] = {{3, 0, "3"}, {3, 1, "Reset"}, {3, 2, "6"}, {3, 3, ""}, {3, 4, "0"},
                      {8190, 0, "8190"}, {8190, 1, ""}, {8190, 2, ""}, {8190, 4, ""}};
  for (const Row& r : rows) EXPECT_EQ(e.CellText(r.row, r.column), r.text) << r.row << "/" << r.column;
  EXPECT_EQ(e.AutoMark(3), TSysXBankEditor::TMark::Check);
  // A row without a bank has no mark at all, which differs from the cross of a bank whose Auto is
  // off.
  EXPECT_EQ(e.AutoMark(4), TSysXBankEditor::TMark::None);
  EXPECT_EQ(e.SelectedBank(3), 3);
  EXPECT_EQ(e.SelectedBank(4), -1);
  EXPECT_EQ(e.SelectedBank(0), -1);

  // "New" on row 7: SysX7, number 7, port 1, Auto off, no bytes; the list stays sorted.
  ASSERT_TRUE(e.NewBank(7));
  // Number 1 is added after 3 and 7, so it reaches the front only if the insert sorts.
  ASSERT_TRUE(e.NewBank(1));
  EXPECT_EQ(e.CellText(7, 1), "SysX7");
  EXPECT_EQ(e.CellText(7, 2), "0");
  EXPECT_EQ(e.CellText(7, 4), "1");
  EXPECT_EQ(e.AutoMark(7), TSysXBankEditor::TMark::Cross);
  ASSERT_EQ(banks.Count(), 3);
  EXPECT_EQ(banks.GetBank(0)->BankNumber, 1);
  EXPECT_EQ(banks.GetBank(1)->BankNumber, 3);
  EXPECT_EQ(banks.GetBank(2)->BankNumber, 7);
  EXPECT_FALSE(e.NewBank(7));
  EXPECT_FALSE(e.NewBank(0));
  // Two calls were refused but there is one message: row 7 is taken, while the heading row is
  // refused silently.
  EXPECT_EQ(ui->Texts(Kind::Error), std::vector<std::string>{"Bank already assigned for that row ..."});
  EXPECT_EQ(banks.Count(), 3);

  // The Auto mark only toggles.
  e.ToggleAuto(7);
  EXPECT_EQ(e.AutoMark(7), TSysXBankEditor::TMark::Check);
  e.ToggleAuto(7);
  EXPECT_EQ(e.AutoMark(7), TSysXBankEditor::TMark::Cross);

  // Typing into a row without a bank keeps nothing.
  EXPECT_EQ(e.SetCellText(9, 1, "Lost"), "");
  EXPECT_EQ(banks.GetBankData(9), nullptr);
  EXPECT_EQ(e.SetCellText(7, 1, "Chorus"), "Chorus");
  EXPECT_EQ(banks.GetBankData(7)->Name, "Chorus");

  // Ports: the editor shows 1..16 and stores only a change.
  EXPECT_EQ(e.PortShown(3), 1);
  e.SetPort(3, 40);
  // 40 is above the range and is held to 16.
  EXPECT_EQ(banks.GetBankData(3)->Port, 16);
  e.SetPort(3, 5);
  EXPECT_EQ(e.CellText(3, 4), "5");

  // Clearing removes the bank itself and not only its bytes, so the lookup below finds nothing.
  e.ClearBank(3);
  EXPECT_EQ(banks.GetBankData(3), nullptr);
  EXPECT_EQ(e.CellText(3, 1), "");
}

// A name is cut to 255 bytes without splitting a character.
TEST(SysXBankEditor, NamesAreCutAtACharacterBoundary) {
  TSysXBanks banks;
  AddBank(banks, 1, "a", 1, 0, {});
  TSysXBankEditor e(banks);
  const std::string name = std::string(254, 'x') + "\xC3\xA9" + "tail";  // é across byte 255
  // The two bytes of the last character would be bytes 255 and 256. Only the first fits, so both
  // go and 254 bytes remain.
  EXPECT_EQ(e.SetCellText(1, 1, name), std::string(254, 'x'));
  // Here the character ends exactly on byte 255 and stays whole.
  EXPECT_EQ(CutToBytes(std::string(253, 'x') + "\xC3\xA9", 255), std::string(253, 'x') + "\xC3\xA9");
  EXPECT_EQ(CutToBytes(std::string(300, 'y'), 255).size(), 255u);
}

// The steps share one editor and one list, so each starts from what the step before it left. A
// refused, empty or cancelled file must leave the bank's name and bytes as they were. Changing the
// order of the steps changes the expected values.
TEST(SysXBankEditor, LoadNewLoadAddAndRefusedFiles) {
  TTempDir dir;
  const Bytes a = {0xF0, 0x41, 0x10, 0xF7}, b = {0xF0, 0x43, 0x7F, 0x00, 0xF7};
  const std::string fileA = dir.Write("GS Reset.syx", a), fileB = dir.Write("b.syx", b),
                    empty = dir.Write("empty.syx", {}),
                    huge = dir.Write("huge.syx", Bytes(TSysXBankEditor::kMaxBankBytes + 1, 0x11)),
                    half = dir.Write("half.syx", Bytes(TSysXBankEditor::kMaxBankBytes / 2 + 1, 0x22));
  // A folder with the right extension exists but cannot be read as a file, which tests the read
  // error apart from the missing file.
  fs::create_directories(dir.Path("folder.syx"));
  struct Step {
    const char* what;
    int row;
    bool add;
    std::string file;  // "" cancels the open dialog
    bool changed;
    const char* name;
    Bytes bytes;
    bool error;
  };
  // Adding appends the new bytes after the old ones: 4 bytes of a, then 5 of b.
  const Bytes both = [&] {
    Bytes x = a;
    x.insert(x.end(), b.begin(), b.end());
    return x;
  }();
  // Loading without add replaces the bytes and takes the name from the file, without its
  // extension. Adding keeps the name if the bank has bytes, but an empty bank takes the file's
  // name. Each half is kMaxBankBytes / 2 + 1 bytes, so the first fits and the second would pass
  // the limit and is refused.
  const Step steps[] = {
      {"no bank", 9, false, fileA, false, "", {}, true},
      {"new", 1, false, fileA, true, "GS Reset", a, false},
      {"add", 1, true, fileB, true, "GS Reset", both, false},
      {"new again", 1, false, fileB, true, "b", b, false},
      {"add on empty", 2, true, fileA, true, "GS Reset", a, false},
      {"empty file", 1, false, empty, false, "b", b, false},
      {"cancelled", 1, false, "", false, "b", b, false},
      {"too large", 1, false, huge, false, "b", b, true},
      {"missing", 1, false, dir.Path("gone.syx"), false, "b", b, true},
      {"unreadable", 1, false, dir.Path("folder.syx"), false, "b", b, true},
      {"grows too large", 3, true, half, true, "half", Bytes(TSysXBankEditor::kMaxBankBytes / 2 + 1, 0x22), false},
      {"grows too large", 3, true, half, false, "half", Bytes(TSysXBankEditor::kMaxBankBytes / 2 + 1, 0x22), true},
  };
  TSysXBanks banks;
  AddBank(banks, 1, "one", 1, 0, {});
  AddBank(banks, 2, "two", 1, 0, {});
  AddBank(banks, 3, "three", 1, 0, {});
  TSysXBankEditor e(banks);
  for (const Step& s : steps) {
    // A new set of UI services for each step makes the error counts start at zero.
    ScopedHeadlessUi ui;
    // Row 9 has no bank and is refused before a file is asked for, so no answer is queued.
    if (s.row != 9) ui->QueueText(s.file);
    EXPECT_EQ(e.Load(s.row, s.add), s.changed) << s.what;
    EXPECT_TRUE(e.NameEditEnabled()) << s.what;
    EXPECT_EQ(ui->Count(Kind::Error), s.error ? 1u : 0u) << s.what;
    // EXPECT_EQ above does not stop the test, so the count is checked again before the first text
    // is read.
    if (s.error && ui->Count(Kind::Error) && s.row != 9) {
      EXPECT_NE(ui->Texts(Kind::Error)[0].find(s.file), std::string::npos) << s.what;
    }
    if (s.row == 9) {
      EXPECT_EQ(ui->Texts(Kind::Error), std::vector<std::string>{"Create that bank first."});
      continue;
    }
    ASSERT_NE(banks.GetBankData(s.row), nullptr);
    EXPECT_EQ(banks.GetBankData(s.row)->Name, s.name) << s.what;
    EXPECT_EQ(banks.GetBankData(s.row)->Data, s.bytes) << s.what;
  }
}

TEST(SysXBankEditor, SyxFilesSaveLoadSaveByteIdentical) {
  TTempDir dir;
  Bytes all;
  // Every byte value occurs once, so any value changed on the way to the file and back would show,
  // line ends and zeros included.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  TSysXBanks banks;
  AddBank(banks, 1, "Dump", 1, 0, all);
  AddBank(banks, 2, "Empty", 1, 0, {});
  TSysXBankEditor e(banks);
  ScopedHeadlessUi ui;
  ui->QueueText(dir.Path("first"));  // no extension: ".syx" is added
  ASSERT_TRUE(e.Save(1));
  EXPECT_EQ(FileBytes(dir.Path("first.syx")), all);
  ui->QueueText(dir.Path("first.syx"));
  ASSERT_TRUE(e.Load(2, false));
  EXPECT_EQ(banks.GetBankData(2)->Name, "first");
  ui->QueueText(dir.Path("second.syx"));
  ASSERT_TRUE(e.Save(2));
  EXPECT_EQ(FileBytes(dir.Path("second.syx")), FileBytes(dir.Path("first.syx")));
  EXPECT_EQ(ui->Count(Kind::Error), 0u);

  // No bytes: refused before the dialog.
  e.ClearBank(2);
  // ClearBank took the bank away, so a new one is made that exists but holds no bytes.
  ASSERT_TRUE(e.NewBank(2));
  EXPECT_FALSE(e.Save(2));
  EXPECT_EQ(ui->Texts(Kind::Error), std::vector<std::string>{"No bytes in that bank ."});
  // Still the two dialogs of the saves that worked: the refused save asked for no file.
  EXPECT_EQ(ui->Count(Kind::SaveFile), 2u);

  // A folder that cannot be written: a message, the old file untouched.
  if (::geteuid() != 0) {
    fs::permissions(dir.Dir, fs::perms::owner_read | fs::perms::owner_exec);
    ui->QueueText(dir.Path("first.syx"));
    EXPECT_FALSE(e.Save(1));
    // One error from the empty bank above and one from this save.
    EXPECT_EQ(ui->Count(Kind::Error), 2u);
    fs::permissions(dir.Dir, fs::perms::owner_all);
    EXPECT_EQ(FileBytes(dir.Path("first.syx")), all);
  }
}

TEST(SysXBankEditor, CancelAfterClearAllRestoresTheBanksByteForByte) {
  TSysXBanks banks;
  AddBank(banks, 2, "Reset", 3, 1, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  AddBank(banks, 40, "Empty", 0, 0, {});
  // This bank uses the largest values in these tests: row 8190, port 16 and 3000 bytes of data.
  AddBank(banks, 8190, "Last", 16, 1, Bytes(3000, 0x42));
  // Taken before the editor exists, so the comparison at the end does not depend on the editor's
  // own copy.
  const Bytes before = banks.SavedBytes();
  // The editor copies the banks when it is built, and Restore returns to that state; build it
  // before making changes that Cancel should undo.
  TSysXBankEditor e(banks);
  EXPECT_FALSE(e.Changed());
  e.ClearAll();
  EXPECT_EQ(banks.Count(), 0);
  EXPECT_TRUE(e.Changed());
  e.Restore();
  EXPECT_EQ(banks.SavedBytes(), before);
  EXPECT_FALSE(e.Changed());
}
