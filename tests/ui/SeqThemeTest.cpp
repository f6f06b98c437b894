/*
 * Pins the stored byte format of a theme and the way its values reach the program-wide look, card
 * and editor colours. MakeChunk builds a chunk from layout strings kept apart from the reader, so
 * a shifted or swapped field shows up as a wrong value. Write turns a theme into bytes, which lets
 * whole themes be compared at once. Constructing or changing a theme writes to shared settings, so
 * the fixture resets them around each test. A theme given a directory also saves its state there
 * when it is destroyed, which is why the file tests put themes in inner scopes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../support/FileFaults.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "ui/CardColors.h"
#include "ui/DeltaColors.h"
#include "ui/QuickLook.h"
#include "ui/SeqTheme.h"

namespace {

// The chunk's layout, written out independently of the reader: c = 4 bytes,
// b = Boolean byte, m = SelMode byte, f = font record.
const char* const kLayout1 = "ccccccccccccccccccccccccbbbbbbbbcccccccccccmcccccbbccccccccbbcbbccccccffff";
// Block 2 fills places 55 to 172 of TChunk::Values and holds fonts 4 to 15. The tests address
// fields by these places, so inserting a field here moves every later index.
const char* const kLayout2 =
    "cccccfcccfcccccffffccccccccccffcfcfcccccccccccccccccccccccccffcccccccccccccccccccccccccccccccccccccccccccc"
    "cccccccccccccccccccccccc";
// Places 173 to 180 of Values.
const char* const kLayout4 = "cccccccc";
// Places 181 to 194 of Values.
const char* const kLayout5 = "cccccccccccccc";
// Places 195 and 196 of Values, then one Boolean.
const char* const kLayout6 = "ccb";

struct TChunk {
  std::vector<uint8_t> Bytes;
  std::vector<uint32_t> Values;  // every 4-byte field, in stored order
  // Lets a test cut the chunk exactly at a block border. Blocks are numbered 1, 2, 4, 5 and 6, so
  // index 2 belongs to block 4.
  std::vector<size_t> BlockEnd;  // byte offset after blocks 1, 2, 4, 5, 6
};

// Appends the low n bytes of v, lowest byte first, whatever the byte order of the machine.
void Put(std::vector<uint8_t>& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The step changes all three low bytes, so neighbouring fields differ in each of them: place 0
// gives 0xA00000, place 1 gives 0xA10203.
uint32_t ValueOf(size_t k) { return 0x00A00000u + static_cast<uint32_t>(k) * 0x010203u; }

// A chunk where every field differs from the defaults and from the others.
TChunk MakeChunk(uint16_t version) {
  TChunk c;
  c.Bytes = {'S', 'q', 'T', 'm'};
  Put(c.Bytes, version, 2);
  // These counters run on across the blocks, so Boolean and font numbers continue from one block
  // to the next.
  int bools = 0, fonts = 0;
  for (const char* layout : {kLayout1, kLayout2, kLayout4, kLayout5, kLayout6}) {
    for (const char* p = layout; *p; ++p) {
      switch (*p) {
        case 'c':
          c.Values.push_back(ValueOf(c.Values.size()));
          Put(c.Bytes, c.Values.back(), 4);
          break;
        case 'b':
          // Alternates 0 and 1, starting with 0, so two neighbouring Booleans read in the wrong
          // order are noticed.
          Put(c.Bytes, bools++ % 2, 1);
          break;
        case 'm':
          Put(c.Bytes, 7, 1);
          break;
        case 'f': {
          std::string name = "Font" + std::to_string(fonts);
          // A tagged font record is the tag, a 2-byte length, the name with its own length byte,
          // size, colour, style and charset. That makes 16 bytes plus the name, or 21 for "Font0".
          c.Bytes.insert(c.Bytes.end(), {'X', 'f', 'N', 't'});
          // The outer length counts the name's length byte too, hence the 1 added.
          Put(c.Bytes, name.size() + 1, 2);
          Put(c.Bytes, name.size(), 1);
          c.Bytes.insert(c.Bytes.end(), name.begin(), name.end());
          Put(c.Bytes, 10 + fonts, 2);
          Put(c.Bytes, 0x00102030u + static_cast<uint32_t>(fonts), 4);
          // Tagged records keep the style bits shifted up by one; font 15 is stored as 30 and
          // reads back as 15.
          Put(c.Bytes, (fonts % 16) << 1, 1);
          Put(c.Bytes, 100 + fonts, 2);
          ++fonts;
          break;
        }
      }
    }
    c.BlockEnd.push_back(c.Bytes.size());
  }
  return c;
}

std::vector<uint8_t> Write(const TSeqTheme& t) {
  TMemoryStream s;
  t.WriteToStream(s);
  return s.Bytes();
}

std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// Keeps the program-wide settings of one test out of the next.
class SeqThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetQuickLookDefaults();
    SetCardColorDefaults();
    FreeGlobalColors();
  }
  void TearDown() override {
    // The hook may hold a reference to a local of the test that has just ended, so it is removed
    // before anything else runs.
    SetSeqThemeRestyleHook(nullptr);
    ResetQuickLookDefaults();
    SetCardColorDefaults();
    FreeGlobalColors();
  }
};

}  // namespace

TEST_F(SeqThemeTest, AdjustersClampEachChannel) {
  const struct {
    TColor (*Adjust)(TColor, int);
    TColor In;
    // For MultiplyBrightness this is a percentage of the old value, so 50 halves it: 0x20 becomes
    // 0x10. For MultiplyBrightnessWeighted it is the percentage added, reduced for bright
    // channels.
    int Amount;
    TColor Out;
  } cases[] = {
      {AddBrightness, 0xF0F0F0, 40, 0xFFFFFF},
      {AddBrightness, 0x123456, -300, 0x000000},
      {AddBrightness, 0x102030, 5, 0x152535},
      {MultiplyBrightness, 0x102030, 50, 0x081018},
      {MultiplyBrightness, 0x808080, 300, 0xFFFFFF},
      {AddBrightnessWeighted, 0x000000, 10, 0x0A0A0A},     // dark: the whole amount
      {AddBrightnessWeighted, 0xFFFFFF, -50, 0xFFFFFF},    // white: nothing
      {MultiplyBrightnessWeighted, 0x808080, 10, 0x868686},  // factor 1 + 0.1 x (1 - 128/255)
      {MultiplyBrightnessWeighted, 0xFFFFFF, 90, 0xFFFFFF},
      {AddBrightness, 0xFF00000F, 0, ColorToRGB(0xFF00000F)},  // a system colour resolves first
  };
  for (const auto& k : cases) EXPECT_EQ(k.Adjust(k.In, k.Amount), k.Out) << std::hex << k.In << " " << k.Amount;
}

TEST_F(SeqThemeTest, AdjustBrightnessEdgeCases) {
  const struct {
    int Amount;
    bool ByMultiplying, DarkerMore;
    bool AllBlack;  // else nothing changes
  } cases[] = {{0, false, false, false}, {0, true, true, false}, {0, true, false, true}, {100, true, false, false}};
  // Zero means different things per mode: adding 0 or a weighted change of 0 alters nothing, while
  // plain multiplying by 0 percent turns the adjusted colours black. Plain multiplying by 100
  // percent alters nothing.
  for (const auto& k : cases) {
    TSeqTheme t("");
    t.AdjustBrightness(-8, false, false);  // no colour sits at a clamp now
    // Taken before the next two assignments, so it still holds the default SelColor and
    // ClipsFontBK.
    const std::vector<uint8_t> before = Write(t);
    t.SelColor = 0x445566;
    t.ClipsFontBK = 0x778899;
    int changes = 0;
    t.OnChange = [&](TSeqTheme&) { ++changes; };
    t.AdjustBrightness(k.Amount, k.ByMultiplying, k.DarkerMore);
    // OnChange fires once per call, even when no colour ends up different.
    EXPECT_EQ(changes, 1);
    // SelColor and ClipsFontBK are left out of the adjustment, black case included.
    EXPECT_EQ(t.SelColor, 0x445566u);
    EXPECT_EQ(t.ClipsFontBK, 0x778899u);
    if (!k.AllBlack) {
      // Puts the two marker colours back to their defaults; otherwise the byte comparison would
      // differ because of them.
      t.SelColor = TSeqTheme("").SelColor;
      t.ClipsFontBK = TSeqTheme("").ClipsFontBK;
      EXPECT_EQ(Text(Write(t)), Text(before)) << k.Amount << k.ByMultiplying << k.DarkerMore;
      continue;
    }
    for (TColor c : {t.TrackFg, t.TrackBg, t.ClipAudio, t.MuteBtn, t.SoloBtn, t.RecordBtnText, t.PanFaderBg,
                     t.FolderCmdText, t.MasterCmdText, t.ToolCmdSelBottomRight, t.ToolBarBg, t.BtnTopLeft})
      EXPECT_EQ(c, 0u);
    // The copied sets stay.
    EXPECT_EQ(t.QCEffectBK, 0xD2D2D2u);
    EXPECT_EQ(t.QCLBackground, 0xFCF7F7u);
  }
}

TEST_F(SeqThemeTest, NestedUpdatesApplyOnceAtTheOutermostEnd) {
  TSeqTheme t("");
  int changes = 0;
  t.OnChange = [&](TSeqTheme&) { ++changes; };
  t.BeginUpdate();
  t.BeginUpdate();
  t.Set(&TSeqTheme::QCEffectBK, 0x010203);
  t.ClipsFont.SetSize(14);
  t.EndUpdate();
  // The inner EndUpdate only lowers the nesting level. Both changes, the colour and the font, are
  // held back until the outer one.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(QCEffectBK, 0xD2D2D2u);  // not applied yet
  t.EndUpdate();
  EXPECT_EQ(changes, 1);
  // The bare name is the program-wide variable and t.QCEffectBK the theme's own copy; EndUpdate
  // carries the value across.
  EXPECT_EQ(QCEffectBK, 0x010203u);
}

TEST_F(SeqThemeTest, FontChangesInPlace) {
  TSeqTheme t("");
  int changes = 0;
  t.OnChange = [&](TSeqTheme&) { ++changes; };
  t.ClipsFont.SetSize(15);
  EXPECT_EQ(changes, 1);
  t.QCButton3Font.SetSize(15);  // no handler on this one
  EXPECT_EQ(changes, 1);
  // The theme's copy is now 15, but without a change signal nothing is passed on and the shared
  // font keeps size 8.
  EXPECT_EQ(QCButton3Font.Size, 8);
  t.TracksCmdFont.Assign(TQFontDesc{"Sans", 12, fsBold, 0x112233});
  EXPECT_EQ(changes, 2);
  // The small font follows TracksCmdFont in name and colour only; its size 8 and italic style are
  // its own, so the 12 and bold assigned above do not reach it.
  EXPECT_EQ(t.TracksCmdSmallFont.Name(), "Sans");
  EXPECT_EQ(t.TracksCmdSmallFont.Size(), 8);
  EXPECT_EQ(t.TracksCmdSmallFont.Style(), fsItalic);
  EXPECT_EQ(t.TracksCmdSmallFont.Color(), 0x112233u);
}

TEST_F(SeqThemeTest, ChangesReachTheProgramWideSettings) {
  // The scheme must exist before the theme changes, since the editor colours are written into it
  // and read back through this reference.
  TDeltaColors& scheme = RecreateGlobalColors();
  int restyles = 0;
  SetSeqThemeRestyleHook([&] { ++restyles; });
  TSeqTheme t("");
  // Discards calls made while the theme was constructed, so the count covers the batch below
  // alone.
  restyles = 0;
  t.BeginUpdate();
  // Assigning a field directly signals nothing. The surrounding BeginUpdate and EndUpdate deliver
  // all these values with a single restyle.
  t.QCButton = 0x0A0B0C;
  t.QCBackground = 0x0D0E0F;
  t.QCButtonFont.SetName("Serif");
  t.QCSynthPanelMIDIArrow = 0x00ABCD;
  t.QCMasterGrad = 12;
  t.QCLIvory = 0x00EEDD;
  t.QCLNoteTopLeft = 0x00CCBB;
  t.QCLEbonyPen = 0x000102;
  t.EndUpdate();
  EXPECT_EQ(restyles, 1);
  EXPECT_EQ(QCButton, 0x0A0B0Cu);
  EXPECT_EQ(QuickControlsData().QCBackground, 0x0D0E0Fu);
  EXPECT_EQ(QCButtonFont.Name, "Serif");
  EXPECT_EQ(QCSynthPanelMIDIArrow, 0x00ABCDu);
  EXPECT_EQ(QCMasterGrad, 12);
  EXPECT_EQ(scheme.Colors[9], 0x00EEDD);
  EXPECT_EQ(scheme.ViewValues[4], 0x00CCBB);
  EXPECT_EQ(scheme.ViewValues[11], 0x000102);
}

TEST_F(SeqThemeTest, DefaultsKeepTheLookButResetCardAndEditorColours) {
  TDeltaColors& scheme = RecreateGlobalColors();
  // These values are set before construction to show which the constructor adopts and which it
  // overwrites: the button colour and font are taken over, while the card and editor colours go
  // back to defaults in the theme and in the shared settings.
  QCButton = 0x111111;
  QCButtonFont.Size = 13;
  QCEffectBK = 0x222222;
  scheme.Colors[0] = 0x333333;
  TSeqTheme t("");
  EXPECT_EQ(t.QCButton, 0x111111u);
  EXPECT_EQ(t.QCButtonFont.Size(), 13);
  EXPECT_EQ(t.QCEffectBK, 0xD2D2D2u);
  EXPECT_EQ(QCEffectBK, 0xD2D2D2u);
  EXPECT_EQ(t.QCLBackground, 0xFCF7F7u);
  EXPECT_EQ(scheme.Colors[0], 0x00FCF7F7);
  EXPECT_EQ(t.QCLNoteBottomRight, 0x5A5A5Au);
  EXPECT_EQ(t.TrackBg, 0xFAFAFAu);
  EXPECT_EQ(t.FolderCmdFont.Style(), fsBold | fsItalic);
  EXPECT_EQ(t.AlternateAmt, -25);
  EXPECT_EQ(t.ClipsLinkBorder, 9);
  EXPECT_STREQ(RasterOpName(t.ClipsLinkBorder), "MASKPEN");
  EXPECT_STREQ(RasterOpName(t.SelMode), "BLACK");
  // With gradients off the other switches keep their values.
  t.Set(&TSeqTheme::GradientsOn, false);
  EXPECT_TRUE(t.GradientClips);
}

TEST_F(SeqThemeTest, VersionSixWriteReadWriteIsByteIdentical) {
  const TChunk c = MakeChunk(6);
  TSeqTheme a("");
  TMemoryStream in(c.Bytes);
  // The return value is the number of bytes used, here the whole chunk.
  ASSERT_EQ(a.ReadFromStream(in), static_cast<int>(c.Bytes.size()));
  const std::vector<uint8_t> first = Write(a);
  EXPECT_EQ(Text(first), Text(c.Bytes));
  // A second theme reads what the first one wrote, so a field that is stored but not read back
  // would return to its default and show in the last comparison.
  TSeqTheme b("");
  TMemoryStream again(first);
  EXPECT_EQ(b.ReadFromStream(again), static_cast<int>(first.size()));
  EXPECT_EQ(again.GetPosition(), again.GetSize());
  TMemoryStream out;
  EXPECT_EQ(b.WriteToStream(out), static_cast<int64_t>(first.size()));
  EXPECT_EQ(Text(out.Bytes()), Text(first));
  // A few fields by their stored place.
  EXPECT_EQ(b.TrackFg, c.Values[0]);
  EXPECT_EQ(b.ClipAudio, c.Values[6]);
  EXPECT_EQ(b.ClipTopLeft, c.Values[7]);
  // Place 48 is the single 4-byte field between two pairs of Booleans in block 1, so it checks
  // that the byte-sized fields were stepped over correctly.
  EXPECT_EQ(b.AlternateAmt, static_cast<int>(c.Values[48]));
  EXPECT_EQ(b.PanFaderFg, c.Values[54]);
  EXPECT_EQ(b.QCBackgroundGrad, static_cast<int>(c.Values[55]));
  EXPECT_EQ(b.QCEffectBK, c.Values[105]);
  EXPECT_EQ(b.QCLEbonyGrad, static_cast<int>(c.Values[172]));
  EXPECT_EQ(b.QCButton3GradHover, static_cast<int>(c.Values[180]));
  EXPECT_EQ(b.QCUpDownBorderOpt, static_cast<int>(c.Values[194]));
  EXPECT_EQ(b.ClipsLinkBorder, static_cast<int>(c.Values[196]));
  EXPECT_EQ(b.SelMode, 7);
  // The first Boolean was stored as 0 and its odd-numbered neighbours as 1.
  EXPECT_FALSE(b.GradientClips);
  EXPECT_TRUE(b.GradientTrack);
  EXPECT_FALSE(b.UseClipsFontBK);  // the 16th Boolean
  EXPECT_EQ(b.TimelineFont.Name(), "Font0");
  EXPECT_EQ(b.ClipsFont.Size(), 13);
  // The first font of block 2 is number 4, and 100 + 4 = 104.
  EXPECT_EQ(b.QCBKFont.Charset(), 104);
  EXPECT_EQ(b.QCButton3HoverFont.Style(), 15);
  // 0x102030 plus font number 15 is 0x10203F.
  EXPECT_EQ(b.QCButton3HoverFont.Color(), 0x0010203Fu);
}

TEST_F(SeqThemeTest, OlderVersionsReadTheirBlocksOnly) {
  const struct {
    uint16_t Version;
    int Blocks;  // blocks held: 1, 2, 4, 5, 6 in turn
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {9, 5}};
  for (const auto& k : cases) {
    TChunk c = MakeChunk(k.Version);
    // BlockEnd counts from zero, so holding k blocks means cutting at entry k - 1.
    std::vector<uint8_t> bytes(c.Bytes.begin(), c.Bytes.begin() + static_cast<long>(c.BlockEnd[k.Blocks - 1]));
    bytes.insert(bytes.end(), {1, 2, 3});  // whatever follows stays unread
    TSeqTheme t("");
    // Supplies the defaults expected in the fields of blocks that the version does not have.
    const TSeqTheme fresh("");
    TMemoryStream s(bytes);
    EXPECT_EQ(t.ReadFromStream(s), static_cast<int>(c.BlockEnd[k.Blocks - 1])) << k.Version;
    EXPECT_EQ(t.PanFaderFg, c.Values[54]) << k.Version;
    // Font3 is the last font of block 1 and Font15 the last of block 2, so each name proves its
    // block was read to the end.
    EXPECT_EQ(t.ClipsFont.Name(), "Font3") << k.Version;
    EXPECT_EQ(t.QCEffectBK, k.Blocks >= 2 ? c.Values[105] : fresh.QCEffectBK) << k.Version;
    EXPECT_EQ(t.QCButton3HoverFont.Name(), k.Blocks >= 2 ? "Font15" : "Arial") << k.Version;
    EXPECT_EQ(t.QCButton3, k.Blocks >= 3 ? c.Values[174] : fresh.QCButton3) << k.Version;
    EXPECT_EQ(t.QCCheckYes, k.Blocks >= 4 ? c.Values[182] : fresh.QCCheckYes) << k.Version;
    EXPECT_EQ(t.ClipsFontBK, k.Blocks >= 5 ? c.Values[195] : fresh.ClipsFontBK) << k.Version;
  }
  // Version 1 is the head, 55 fields of 4 bytes, 15 bytes and 4 font records.
  EXPECT_EQ(MakeChunk(1).BlockEnd[0], 6u + 55 * 4 + 15 + 4 * (16 + 5));
}

TEST_F(SeqThemeTest, CutOffChunkKeepsWhatIsMissing) {
  const TChunk c = MakeChunk(6);
  const size_t end1 = c.BlockEnd[0];
  const struct {
    const char* Name;
    size_t Length;
    // A field cut in half takes over only the bytes present. The default 16 is 0x00000010 and the
    // stored value 0xD76EA5; two low bytes arrive, giving 0x6EA5.
    uint32_t QCBackgroundGrad;  // the first field of block 2
  } cases[] = {
      {"after block 1", end1, 16},
      {"two bytes into block 2", end1 + 2, (16u & 0xFFFF0000u) | (c.Values[55] & 0xFFFF)},
      {"inside a font record of block 2", end1 + 20 + 7, c.Values[55]},
  };
  for (const auto& k : cases) {
    std::vector<uint8_t> bytes(c.Bytes.begin(), c.Bytes.begin() + static_cast<long>(k.Length));
    TSeqTheme t("");
    int changes = 0;
    t.OnChange = [&](TSeqTheme&) { ++changes; };
    TMemoryStream s(bytes);
    // A short chunk is not an error: every byte up to the cut counts as read, and OnChange still
    // fires once.
    EXPECT_EQ(t.ReadFromStream(s), static_cast<int>(k.Length)) << k.Name;
    EXPECT_EQ(changes, 1) << k.Name;
    EXPECT_EQ(t.ClipsFont.Name(), "Font3") << k.Name;
    EXPECT_EQ(static_cast<uint32_t>(t.QCBackgroundGrad), k.QCBackgroundGrad) << k.Name;
    // This field lies in block 2 behind all the cuts, so it keeps its default.
    EXPECT_EQ(t.QCEffectBK, 0xD2D2D2u) << k.Name;
    EXPECT_EQ(t.ClipsLinkBorder, 9) << k.Name;
  }
}

TEST_F(SeqThemeTest, OtherBytesAreNoTheme) {
  // Covers an empty stream, a tag cut short, a tag in the wrong case and the font tag. The length
  // 6 is given because the text ends in a zero byte, which would otherwise be dropped.
  for (std::string bytes : {std::string(""), std::string("SqT"), std::string("SQTM\6\0", 6), std::string("XfNt")}) {
    TSeqTheme t("");
    const std::vector<uint8_t> before = Write(t);
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    s.SetPosition(0);
    EXPECT_EQ(t.ReadFromStream(s), 0) << bytes;
    // The position goes back to the start, so a caller can try the same bytes as something else.
    EXPECT_EQ(s.GetPosition(), 0) << bytes;
    EXPECT_EQ(Text(Write(t)), Text(before)) << bytes;
  }
}

TEST_F(SeqThemeTest, ThemeFilesRoundTrip) {
  filefaults::TScratchDir dir;
  const std::string file = dir / ("Dusk" + std::string(kSeqThemeExtension));
  TSeqTheme a("");
  a.Set(&TSeqTheme::TrackBg, 0x123456);
  a.ClipsFont.SetName("Caf\xC3\xA9");  // stored in 8 bits
  // Saving returns the byte count, and loading must return the same number.
  const int written = a.SaveToFile(file);
  EXPECT_EQ(written, static_cast<int>(std::filesystem::file_size(file)));
  TSeqTheme b("");
  EXPECT_EQ(b.LoadFromFile(file), written);
  EXPECT_EQ(b.TrackBg, 0x123456u);
  EXPECT_EQ(b.ClipsFont.Name(), "Caf\xC3\xA9");
  EXPECT_EQ(Text(Write(b)), Text(Write(a)));
  // A missing file: 0, and it is not made.
  EXPECT_EQ(b.LoadFromFile(dir / "none.sqt"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.sqt"));
}

TEST_F(SeqThemeTest, ReadOnlyThemeAndStateFileLoad) {
  filefaults::TScratchDir dir;
  ::chmod(dir.Path.c_str(), 0755);
  {
    TSeqTheme t(dir.Path);
    t.Set(&TSeqTheme::TrackFg, 0x00ABCDEF);
  }  // leaves the state file
  const std::string state = dir / kSeqThemeStateFile;
  ASSERT_TRUE(std::filesystem::exists(state));
  // Kept to show later that the refused save left the file unchanged.
  const std::string saved = filefaults::Slurp(state);
  ::chmod(state.c_str(), 0444);
  ::chmod(dir.Path.c_str(), 0555);
  // As a user who may not write them: the named theme loads, and so does a
  // whole theme with its read-only state (its closing save is refused quietly).
  const std::string answer = filefaults::RunAsNobody([&] {
    TSeqTheme named("");
    int n = named.LoadFromFile(state);
    TSeqTheme withState(dir.Path);
    return std::to_string(n) + " " + std::to_string(named.TrackFg) + " " + std::to_string(withState.TrackFg);
  });
  // 11259375 is 0xABCDEF, the colour set above, once from the named load and once from the state
  // file.
  EXPECT_EQ(answer, std::to_string(saved.size()) + " 11259375 11259375");
  EXPECT_EQ(filefaults::Slurp(state), saved);
}

TEST_F(SeqThemeTest, StateFileIsReplacedThroughATemporaryFile) {
  filefaults::TScratchDir dir;
  const std::string state = dir / kSeqThemeStateFile;
  { TSeqTheme t(dir.Path); }
  // The first theme only exists to leave a state file behind, so the save below has something to
  // replace.
  const std::string old = filefaults::Slurp(state);
  std::string tempSeen, targetDuringWrite;
  // Runs when the temporary file is written but not yet renamed, the one moment at which both
  // files can be looked at.
  SetSafeWriteBeforeRenameHook([&](const std::string& temp) {
    tempSeen = temp;
    targetDuringWrite = filefaults::Slurp(state);
  });
  {
    TSeqTheme t(dir.Path);
    t.Set(&TSeqTheme::TrackFg, 0x000102);
  }
  // The hook refers to locals here and the last theme saves again on destruction, so it is removed
  // first.
  SetSafeWriteBeforeRenameHook(nullptr);
  EXPECT_NE(tempSeen, state);
  // A rename replaces the target in one step only within one file system, so the temporary file
  // has to sit beside it.
  EXPECT_EQ(std::filesystem::path(tempSeen).parent_path(), std::filesystem::path(dir.Path));
  EXPECT_EQ(targetDuringWrite, old);  // the old state stays whole until the rename
  TSeqTheme again(dir.Path);
  EXPECT_EQ(again.TrackFg, 0x000102u);
  // Only the state file remains; the temporary name is gone after the rename.
  EXPECT_EQ(dir.Names().size(), 1u);
}

TEST_F(SeqThemeTest, OlderFontRecordWithoutTagReads) {
  TSeqTheme source("");
  std::vector<uint8_t> bytes = Write(source);
  const size_t end1 = MakeChunk(1).BlockEnd[0];  // its font names are as long as "Arial"
  bytes.resize(end1 - (16 + 5));  // drop the tagged ClipsFont record
  // Lowers the version in its low byte, so the reader stops after block 1, where the bytes now
  // end.
  bytes[4] = 1;
  // Name "Mono", size 11, colour, style byte as the bits themselves (italic | underline), no charset.
  const std::vector<uint8_t> old = {5, 0, 4, 'M', 'o', 'n', 'o', 11, 0, 0x33, 0x22, 0x11, 0, fsItalic | fsUnderline};
  bytes.insert(bytes.end(), old.begin(), old.end());
  TSeqTheme t("");
  // Set beforehand so that a charset left alone can be told from one reset to a default.
  t.ClipsFont.SetCharset(77);
  TMemoryStream s(bytes);
  EXPECT_EQ(t.ReadFromStream(s), static_cast<int>(bytes.size()));
  EXPECT_EQ(t.ClipsFont.Name(), "Mono");
  EXPECT_EQ(t.ClipsFont.Size(), 11);
  EXPECT_EQ(t.ClipsFont.Color(), 0x112233u);
  EXPECT_EQ(t.ClipsFont.Style(), fsItalic | fsUnderline);
  EXPECT_EQ(t.ClipsFont.Charset(), 77);  // the old record has none
  // The earlier fonts are still tagged records, so both record kinds are read within one chunk.
  EXPECT_EQ(t.FolderCmdFont.Style(), fsBold | fsItalic);
}
