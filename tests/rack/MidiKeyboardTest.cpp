/*
 * Drives TauMidiKeyboard with key messages and checks both the answers it returns and the notes
 * that reach a recording sink, then checks how key maps are loaded and saved. A note number is
 * octave * 12 + transpose + the key's index in the map, starting from octave 4 and transpose 0. A
 * key down fixes the note, and the key up sends that same note however octave and transpose moved
 * in between. Sink and map are handed over by pointer, so tests declare them before the keyboard
 * and they outlive it. The channel and the open settings file are global state that the last test
 * puts back.
 */
#include "rack/MidiKeyboard.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"

namespace {

// In the default map these keys sit at indexes 0, 2 and 12, so at octave 4 they play 48, 50 and
// 60.
constexpr uint16_t Z = 90, X = 88, Q = 81;

// Keeps the calls as text in the order they arrive, so one comparison catches a wrong order as
// well as a wrong or extra note.
class TRecordingSink : public TMidiKeyboardSink {
 public:
  void KeyboardNoteOn(int16_t note, int16_t velocity) override {
    Events.push_back("on " + std::to_string(note) + " " + std::to_string(velocity));
  }
  void KeyboardNoteOff(int16_t note) override { Events.push_back("off " + std::to_string(note)); }
  std::vector<std::string> Events;
};

// One step: 'd' key down, 'u' key up; the answer the keyboard gives.
struct TStep {
  char Kind;
  uint16_t Key;
  // The result expected of KeyDown or KeyUp: true when the keyboard uses the key, false when it
  // leaves it to others, as with auto-repeat or a modifier.
  bool Answer = true;
  uint32_t Modifiers = 0;
};

struct TMidiKeyboardCase {
  const char* Name;
  std::vector<TStep> Steps;
  std::vector<std::string> Events;
};

// Joining the list lets a failed comparison print both sequences whole; an empty list gives an
// empty string.
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += e + "; ";
  return s;
}

class MidiKeyboardTest : public ::testing::Test {
 protected:
  ScopedHeadlessUi Ui;
};

}  // namespace

// In "semitone keys" Right makes transpose 1, so X gives 48 + 1 + 2 = 51; two Lefts make it -1, so
// Z gives 47. In the last row six Ups reach octave 10: Z is 120 and plays, Q is 132 and is not
// sent, yet its key down and key up are still answered true.
TEST_F(MidiKeyboardTest, KeysPlayAndReleaseTheNotesTheyStarted) {
  const TMidiKeyboardCase cases[] = {
      {"Z plays 48", {{'d', Z}, {'u', Z}}, {"on 48 100", "off 48"}},
      {"auto-repeat is passed on", {{'d', Z}, {'d', Z, false}, {'d', Z, false}, {'u', Z}}, {"on 48 100", "off 48"}},
      {"two octaves up", {{'d', vk::Up}, {'d', vk::Up}, {'d', Z}, {'u', Z}}, {"on 72 100", "off 72"}},
      {"semitone keys", {{'d', vk::Right}, {'d', X}, {'d', vk::Left}, {'d', vk::Left}, {'d', Z}},
       {"on 51 100", "on 47 100"}},
      {"second row", {{'d', Q}}, {"on 60 100"}},
      // A note started before an octave change is released as it started.
      {"octave change while held", {{'d', Z}, {'d', vk::Up}, {'u', Z}, {'d', Z}, {'u', Z}},
       {"on 48 100", "off 48", "on 60 100", "off 60"}},
      {"transpose while held", {{'d', X}, {'d', vk::Right}, {'u', X}}, {"on 50 100", "off 50"}},
      {"modifiers pass the key on",
       {{'d', Z, false, kKeyCtrl}, {'d', Z, false, kKeyShift}, {'d', Z, false, kKeyAlt}, {'d', vk::Up, false, kKeyCtrl},
        {'u', Z, false, kKeyAlt}, {'d', Z}},
       {"on 48 100"}},
      {"a key up without its key down sends nothing", {{'u', Z}}, {}},
      {"no map key", {{'d', 65, false}, {'u', 65, false}, {'d', vk::Return, false}, {'u', vk::Back, false}}, {}},
      {"release ignores control keys", {{'u', vk::Up, false}}, {}},
      // Down to octave -2: index 0 is -24, outside 0..127, so nothing is sent either way.
      {"notes below 0 are not sent",
       {{'d', vk::Down}, {'d', vk::Down}, {'d', vk::Down}, {'d', vk::Down}, {'d', vk::Down}, {'d', vk::Down},
        {'d', vk::Down}, {'d', Z}, {'d', Z, false}, {'u', Z}, {'d', X}, {'u', X}},
       {}},
      {"notes above 127 are not sent",
       {{'d', vk::Up}, {'d', vk::Up}, {'d', vk::Up}, {'d', vk::Up}, {'d', vk::Up}, {'d', vk::Up}, {'d', Z}, {'d', Q},
        {'u', Q}, {'u', Z}},
       {"on 120 100", "off 120"}},
  };
  for (const auto& c : cases) {
    TRecordingSink sink;
    TPCKeyMap map;
    SetDefaultPCKeyMap(map);
    // A new keyboard per row starts at octave 4 with no key held, so no row depends on the one
    // before.
    TauMidiKeyboard kb(&sink, &map);
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      const TStep& s = c.Steps[i];
      const TKeyMessage m{s.Key, s.Modifiers};
      const bool got = s.Kind == 'd' ? kb.KeyDown(m) : kb.KeyUp(m);
      EXPECT_EQ(got, s.Answer) << c.Name << ", step " << i;
    }
    EXPECT_EQ(Joined(sink.Events), Joined(c.Events)) << c.Name;
  }
}

TEST_F(MidiKeyboardTest, OctaveAndTransposeStayInRange) {
  struct TRangeCase {
    const char* Name;
    // Control keys pressed in turn. From octave 4 six Ups reach 10, and the other two of the eight
    // change nothing. In the last two rows 40 is Down and 37 is Left.
    std::vector<uint16_t> Keys;
    int Octave, Transpose;
  } cases[] = {
      {"octave 10 is the top", std::vector<uint16_t>(8, vk::Up), 10, 0},
      {"octave -2 is the bottom", std::vector<uint16_t>(8, vk::Down), -2, 0},
      {"transpose 12 is the top", std::vector<uint16_t>(14, vk::Right), 4, 12},
      {"transpose -12 is the bottom", std::vector<uint16_t>(14, vk::Left), 4, -12},
      // At octave -1 with transpose -3, octave down gives -2 and transpose 0.
      {"octave -2 clears a negative transpose", {40, 40, 40, 40, 40, 37, 37, 37, 40}, -2, 0},
      {"no negative transpose at octave -2", {40, 40, 40, 40, 40, 40, 37}, -2, 0},
  };
  for (const auto& c : cases) {
    TPCKeyMap map;
    SetDefaultPCKeyMap(map);
    TauMidiKeyboard kb(nullptr, &map);
    for (uint16_t k : c.Keys) EXPECT_TRUE(kb.KeyDown({k, 0})) << c.Name << ": a control key at its limit is used";
    EXPECT_EQ(kb.Octave(), c.Octave) << c.Name;
    EXPECT_EQ(kb.Transpose(), c.Transpose) << c.Name;
  }
}

TEST_F(MidiKeyboardTest, UserMapsChooseKeys) {
  TPCKeyMap map;
  SetDefaultPCKeyMap(map);
  map[5] = vk::Return;             // Enter never plays
  map[kKeyOctaveUp] = vk::Return;  // but may be a control key
  map[7] = Z;                      // a second entry with Z: the lower index plays
  TRecordingSink sink;
  TauMidiKeyboard kb(&sink, &map);
  EXPECT_EQ(PCKeyToMapIndex(vk::Return, map), kNoMapIndex);
  EXPECT_EQ(PCKeyToMapIndex(Z, map), 0);
  // The default map has empty entries, index 35 for one, which a plain search for 0 would find.
  EXPECT_EQ(PCKeyToMapIndex(0, map), kNoMapIndex) << "entries without a key match nothing";
  EXPECT_TRUE(kb.KeyDown({vk::Return, 0}));
  EXPECT_EQ(kb.Octave(), 5);
  EXPECT_TRUE(kb.KeyDown({Z, 0}));
  EXPECT_FALSE(kb.KeyDown({vk::Up, 0})) << "Up is no control key in this map";
  // Octave 5 with index 0 gives 5 * 12 = 60; the second Z entry at index 7 would have given 67.
  EXPECT_EQ(Joined(sink.Events), "on 60 100; ");
}

TEST_F(MidiKeyboardTest, ResetRootKeyAndReleaseAll) {
  TRecordingSink sink;
  TPCKeyMap map;
  SetDefaultPCKeyMap(map);
  TauMidiKeyboard kb(&sink, &map);
  kb.KeyDown({vk::Up, 0});
  kb.KeyDown({vk::Right, 0});
  kb.KeyDown({Z, 0});
  kb.KeyDown({X, 0});
  kb.ResetRootKey();
  EXPECT_EQ(kb.Octave(), 4);
  EXPECT_EQ(kb.Transpose(), 0);
  const auto info = Ui->Texts(HeadlessUiServices::TCallKind::Info);
  // Stops the test here on a wrong count, since info[0] must not be read from an empty list.
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].substr(0, 31), "PC Keyboard set to root key of ");
  EXPECT_NE(info[0].find("\r\nLeft Arrow = SEMI-TONE DOWN"), std::string::npos);
  // The keys went down at octave 5 and transpose 1, as 61 and 63. The reset has since put both
  // settings back, but the releases must still name 61 and 63, not 48 and 50.
  kb.ReleaseAll();
  EXPECT_EQ(Joined(sink.Events), "on 61 100; on 63 100; off 61; off 63; ");
  EXPECT_FALSE(kb.Held(0));
  EXPECT_TRUE(kb.KeyDown({Z, 0})) << "a released key plays again";
}

TEST(NoteNames, SemitonesModuloTwelve) {
  const std::pair<int, const char*> cases[] = {{0, "C"},   {1, "C#"},   {11, "B"},  {12, "C"}, {-1, "B"},
                                               {-11, "C#"}, {-12, "C"}, {13, "C"}, {-13, "C"}, {4, "E"}};
  for (const auto& [n, name] : cases) EXPECT_EQ(NoteNameOf(n), name) << n;
}

TEST(StartupFpEnvironment, RestoredBeforeNotesAreSent) {
  struct TSink : TMidiKeyboardSink {
    // No rounding mode has the value -1, so a note that never arrived fails the comparison too.
    int Rounding = -1;
    void KeyboardNoteOn(int16_t, int16_t) override { Rounding = std::fegetround(); }
    void KeyboardNoteOff(int16_t) override {}
  } sink;
  TPCKeyMap map;
  SetDefaultPCKeyMap(map);
  TauMidiKeyboard kb(&sink, &map);
  const int start = std::fegetround();
  std::fesetround(FE_UPWARD);
  kb.KeyDown({Z, 0});
  // Put back before the check, because the rounding mode belongs to the thread and would follow it
  // into later tests.
  std::fesetround(start);
  EXPECT_EQ(sink.Rounding, start);
}

// ---- key map files ----------------------------------------------------------------

namespace {

// Lays out a key map file: a 4-byte count, then 2 bytes per entry, low byte first. The count is
// written as given and need not match the entries, which lets the tests promise more or fewer than
// follow. The cast to unsigned fixes the bytes of a negative count: -5 becomes FB FF FF FF.
std::string MapFile(int32_t count, const std::vector<uint16_t>& entries) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(static_cast<uint32_t>(count) >> (8 * i)));
  for (uint16_t v : entries) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
  }
  return s;
}

// Gives each test a new folder and removes it with its content afterwards. Path is only a name
// until a test writes there, so the missing-file test needs no preparation.
class KeyMapFileTest : public ::testing::Test {
 protected:
  KeyMapFileTest() {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/zarvo-kbm-XXXXXX";
    Dir = mkdtemp(tmpl);
    Path = Dir + "/" + kPCKeyMapFileName;
  }
  ~KeyMapFileTest() override { std::filesystem::remove_all(Dir); }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // load begins.
  void Write(const std::string& bytes) { std::ofstream(Path, std::ios::binary) << bytes; }
  std::string Dir, Path;
};

}  // namespace

TEST_F(KeyMapFileTest, EntriesUpToTheCountTheFileAndFortyAreRead) {
  // More entries than the map holds, with values from 1000 up so that none equals the filler 7.
  std::vector<uint16_t> all(60);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(1000 + i);
  // Inside this test the name hides the TMidiKeyboardCase used by the keyboard tests.
  struct TMidiKeyboardCase {
    const char* Name;
    std::string Bytes;
    int Changed;  // entries 0..Changed-1 come from the file, the rest keep 7
  } cases[] = {
      {"count 12", MapFile(12, all), 12},
      {"count 100 fills 40", MapFile(100, all), 40},
      {"count 0", MapFile(0, all), 0},
      {"negative count", MapFile(-5, all), 0},
      {"data ends before the count", MapFile(40, std::vector<uint16_t>(all.begin(), all.begin() + 9)), 9},
      {"odd last byte", MapFile(40, std::vector<uint16_t>(all.begin(), all.begin() + 3)) + "x", 3},
  };
  for (const auto& c : cases) {
    Write(c.Bytes);
    TPCKeyMap map;
    map.fill(7);
    std::string error;
    EXPECT_TRUE(LoadPCKeyMap(Path, map, &error)) << c.Name << ": " << error;
    for (int i = 0; i < kPCKeyMapSize; ++i)
      EXPECT_EQ(map[static_cast<size_t>(i)], i < c.Changed ? 1000 + i : 7) << c.Name << ", entry " << i;
  }
}

// Up to three bytes cannot hold the 4-byte count. An empty file therefore fails, whereas a file
// that does not exist loads as the default layout and returns true.
TEST_F(KeyMapFileTest, TooShortForTheCountChangesNothing) {
  for (size_t n = 0; n < 4; ++n) {
    Write(std::string(n, '\x05'));
    TPCKeyMap map;
    map.fill(7);
    std::string error;
    EXPECT_FALSE(LoadPCKeyMap(Path, map, &error)) << n;
    EXPECT_NE(error.find(Path), std::string::npos) << error;
    TPCKeyMap sevens;
    sevens.fill(7);
    EXPECT_EQ(map, sevens) << n;
  }
}

TEST_F(KeyMapFileTest, MissingFileGivesTheDefaultLayout) {
  TPCKeyMap map;
  map.fill(7);
  EXPECT_TRUE(LoadPCKeyMap(Path, map));
  TPCKeyMap def;
  SetDefaultPCKeyMap(def);
  EXPECT_EQ(map, def);
  // Fixed values besides the comparison, because a changed default layout could pass the
  // comparison alone.
  EXPECT_EQ(def[0], Z);
  EXPECT_EQ(def[31], 221);
  EXPECT_EQ(def[35], 0);
  EXPECT_EQ(def[kKeyOctaveDown], vk::Down);
}

TEST_F(KeyMapFileTest, SaveWritesFortyEntriesThatLoadBack) {
  TPCKeyMap map;
  SetDefaultPCKeyMap(map);
  // Two different bytes, both with the top bit set, show up a swapped byte order or a sign
  // extension.
  map[33] = 0xBEEF;
  ASSERT_TRUE(SavePCKeyMap(Path, map));
  std::ifstream in(Path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 84u);
  // 40 is 28 in hex and Z is 5a. The length 6 has to be given, since the literal holds zero bytes
  // and would otherwise end at the first.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x28\0\0\0\x5a\0", 6));
  TPCKeyMap back;
  back.fill(1);
  ASSERT_TRUE(LoadPCKeyMap(Path, back));
  EXPECT_EQ(back, map);
}

TEST_F(KeyMapFileTest, SaveIntoAMissingFolderFailsWithItsReason) {
  TPCKeyMap map;
  SetDefaultPCKeyMap(map);
  std::string error;
  EXPECT_FALSE(SavePCKeyMap(Dir + "/no/such/folder/x.kbm", map, &error));
  EXPECT_FALSE(error.empty());
}

// The keyboard channel comes from the global settings when a keyboard is made.
TEST_F(KeyMapFileTest, ChannelIsReadFromTheSettingsWhenAKeyboardIsMade) {
  const std::string ini = Dir + "/settings.ini";
  const std::pair<const char*, int16_t> cases[] = {
      {"", 0}, {"[KEYBOARD]\nCHANNEL=9\n", 9}, {"[KEYBOARD]\nCHANNEL=16\n", 0}, {"[KEYBOARD]\nCHANNEL=-1\n", 0}};
  for (const auto& [text, channel] : cases) {
    std::ofstream(ini, std::ios::binary) << text;
    OpenGlobalIni(ini);
    // A value that no row expects, so each result must have been set while the keyboard was made.
    PCKeyboardChannel() = 3;
    TauMidiKeyboard kb;
    EXPECT_EQ(PCKeyboardChannel(), channel) << text;
    CloseGlobalIni();
  }
  // The file still holds CHANNEL=-1 from the last row, which gives 0, so 12 comes back only if the
  // write reached the settings.
  OpenGlobalIni(ini);
  WritePCKeyboardChannel(12);
  CloseGlobalIni();
  OpenGlobalIni(ini);
  TauMidiKeyboard kb;
  EXPECT_EQ(PCKeyboardChannel(), 12);
  CloseGlobalIni();
  PCKeyboardChannel() = 0;
}
