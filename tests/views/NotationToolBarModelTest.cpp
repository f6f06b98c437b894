/*
 * Checks the logic behind the notation tool bar as plain function calls, without creating a
 * window: controller numbers, key record options, precision, clip menu and control layout. The
 * settings tests write through the global ini, so each holds a TScopedSettings that points it at a
 * temporary file. The key record options and the controller precision also live in process-wide
 * state, which those tests reset or unlink themselves. Most tests are tables of input and expected
 * result, streamed into the failure message so that a failing row can be found.
 */
#include "views/NotationToolBarModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

#include "base/GlobalSettings.h"
#include "sequencer/SeqTestSupport.h"

using namespace notebar;

namespace {
// A settings file of its own for each test.
class TScopedSettings {
 public:
  TScopedSettings() {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zarvo-notebar-XXXXXX";
    Root_ = mkdtemp(pattern);
    OpenGlobalIni(Root_ + "/Zarvo_L.ini");
  }
  ~TScopedSettings() {
    // The ini is closed first, so that the global settings no longer refer to a file in the
    // directory being removed.
    CloseGlobalIni();
    std::filesystem::remove_all(Root_);
  }

 private:
  std::string Root_;
};
}  // namespace

TEST(NotationToolBarModel, EventTypeByIndex) {
  // Six entries are MIDI status bytes, such as 176 for control change and 144 for note on. 20 and
  // 21 are below 128, so they cannot be status bytes; they stand at the indexes the next test
  // calls kRpn and kNrpn.
  const int32_t expected[] = {176, 224, 208, 160, 20, 21, 192, 144};
  for (int32_t i = 0; i < kTypeCount; ++i) EXPECT_EQ(EventTypeOfIndex(i), expected[i]) << i;
  // An index on either side of the table falls back to the type of index 0.
  EXPECT_EQ(EventTypeOfIndex(-1), 176);
  EXPECT_EQ(EventTypeOfIndex(8), 176);
}

TEST(NotationToolBarModel, ControllerNumberFromListText) {
  enum { kCtrl = 0, kBend = 1, kChanAft = 2, kKeyAft = 3, kRpn = 4, kNrpn = 5, kProg = 6, kVel = 7 };
  struct TCase { int32_t Type; const char* Text; int32_t Number; };
  // The leading digits count and the text after them is ignored. The limit depends on the type:
  // 127 for controllers and key aftertouch, 16383 for program, RPN and NRPN, while velocity, bend
  // and channel aftertouch give 0 whatever the text says. The unknown type 99 is limited like a
  // controller, and a number too long for 32 bits ends at the limit instead of wrapping.
  for (const TCase c : {TCase{kVel, "64=Something", 0}, TCase{kBend, "5=x", 0}, TCase{kChanAft, "9", 0},
                        TCase{kProg, "16383=Bank", 16383}, TCase{kProg, "20000=Bank", 16383},
                        TCase{kCtrl, "200=Wide", 127}, TCase{kCtrl, "7=Volume", 7}, TCase{kCtrl, "12abc", 12},
                        TCase{kCtrl, "Volume", 0}, TCase{kCtrl, "", 0}, TCase{kCtrl, "-5=Neg", 0},
                        TCase{kRpn, "300=Tuning", 300}, TCase{kKeyAft, "130", 127}, TCase{99, "200", 127},
                        TCase{kCtrl, " 10 = Pan", 10}, TCase{kCtrl, "300=Big", 127},
                        TCase{kCtrl, "99999999999999=x", 127}, TCase{kKeyAft, "64=Key", 64},
                        TCase{kRpn, "16000=Fine", 16000}, TCase{kNrpn, "20000=x", 16383},
                        TCase{kProg, "129=Bank", 129}, TCase{kVel, "7=Volume", 0}, TCase{kChanAft, "7=Volume", 0},
                        TCase{kBend, "7=Volume", 0}, TCase{kCtrl, "12", 12}})
    EXPECT_EQ(ControllerNumberOf(c.Type, c.Text), c.Number) << c.Type << " " << c.Text;
}

TEST(NotationToolBarModel, RememberedNumbersAndTypeIndexLiveInTheSettings) {
  TScopedSettings settings;
  TRememberedNumbers n;
  n.Set(0, 74);
  n.Set(4, 5000);
  SaveTypeIndex(4);
  // A second object can know the numbers only from the ini, which shows that Set writes through
  // without a separate save.
  TRememberedNumbers read;
  read.Load();
  EXPECT_EQ(read.Get(0), 74);
  EXPECT_EQ(read.Get(4), 5000);
  EXPECT_EQ(read.Get(7), 0);
  // The default of -1 would show up if the key were missing.
  EXPECT_EQ(ReadGlobalInt("CLIPEDITORCC", "RPNIDX", -1), 5000);
  EXPECT_EQ(LoadTypeIndex(), 4);
  // Values no control could show keep the defaults or the nearest valid number.
  WriteGlobalInt("CLIPEDITORCC", "CTRLTYPEIDX", 12);
  WriteGlobalInt("CLIPEDITORCC", "CTRLIDX", 900);
  read.Load();
  EXPECT_EQ(LoadTypeIndex(), 0);
  // The two bad values are treated differently: type index 12 falls back to 0, while number 900 is
  // pulled down to 127.
  EXPECT_EQ(read.Get(0), 127);
}

TEST(NotationToolBarModel, KeyRecordOptionsRoundTripThroughSettingsAndSong) {
  TScopedSettings settings;
  const TKeyRecordOptions o{true, false, true, 75};
  SaveKeyRecordOptions(o);
  EXPECT_TRUE(ReadGlobalBool("SEQ", "KEYRECORDENABLED", false));
  EXPECT_EQ(ReadGlobalInt("SEQ", "KEYRECORDADJUSTLEN", 0), 75);
  // Cleared after the save, so that the step input values checked below can come only from the
  // load.
  StepInputSettings() = TStepInputSettings{};
  EXPECT_EQ(LoadKeyRecordOptions(), o);
  EXPECT_EQ(CurrentKeyRecordOptions(), o);
  EXPECT_TRUE(StepInputSettings().UseDrawLength);
  WriteGlobalInt("SEQ", "KEYRECORDADJUSTLEN", 33);
  // 33 is none of the percentages the menu offers, so the length falls back to 100 and not to the
  // nearest choice.
  EXPECT_EQ(LoadKeyRecordOptions().LengthPercent, 100);
  SaveKeyRecordOptions(TKeyRecordOptions{});
}

TEST(NotationToolBarModel, KeyRecordMenuChecksAndActions) {
  const TKeyRecordOptions o{true, false, false, 50};
  struct TRow { const char* Caption; int32_t Tag; bool Checked; };
  // Tags identify the actions and do not follow the row order; separators carry -1. Tags 4 and 5
  // show one flag from both sides, and of the length items only the one equal to LengthPercent is
  // checked.
  const TRow rows[] = {{"Key Record Enabled", 0, true},
                       {"Key Record Auto Advance", 1, false},
                       {"Key Record MIDI Control Keys...", 2, false},
                       {"-", -1, false},
                       {"Use The Current Draw Length", 4, false},
                       {"Use The Snap To Length", 5, true},
                       {"-", -1, false},
                       {"Make Length 100% Of Used Length", 6, false},
                       {"Make Length 90% Of Used Length", 7, false},
                       {"Make Length 75% Of Used Length", 8, false},
                       {"Make Length 50% Of Used Length", 9, true},
                       {"Make Length 25% Of Used Length", 10, false},
                       {"-", -1, false},
                       {"Reset PC Keyboard Transpose", 20, false},
                       {"Whats Key Record?", 3, false}};
  const auto menu = KeyRecordMenu(o);
  // Stops the test on a size mismatch, because the loop below would index past the end of rows.
  ASSERT_EQ(menu.size(), std::size(rows));
  for (size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].Caption, rows[i].Caption) << i;
    EXPECT_EQ(menu[i].Tag, rows[i].Tag) << i;
    EXPECT_EQ(menu[i].Checked, rows[i].Checked) << i;
  }
  struct TAct { int32_t Tag; bool Changes; TKeyRecordOptions After; };
  // Tags 0 and 1 toggle, the others that change something set a fixed value. Tag 5 reports a
  // change even though the flag already has that value. Tags 2, 3, 20 and -1 return false and
  // leave the options alone.
  for (const TAct& a : {TAct{0, true, {false, false, false, 50}}, TAct{1, true, {true, true, false, 50}},
                        TAct{4, true, {true, false, true, 50}}, TAct{5, true, {true, false, false, 50}},
                        TAct{6, true, {true, false, false, 100}}, TAct{7, true, {true, false, false, 90}},
                        TAct{8, true, {true, false, false, 75}}, TAct{10, true, {true, false, false, 25}},
                        TAct{2, false, o}, TAct{3, false, o}, TAct{20, false, o}, TAct{-1, false, o}}) {
    // A fresh copy for each row keeps one action from carrying over into the next.
    TKeyRecordOptions x = o;
    EXPECT_EQ(ApplyKeyRecordItem(a.Tag, x), a.Changes) << a.Tag;
    EXPECT_EQ(x, a.After) << a.Tag;
  }
}

TEST(NotationToolBarModel, PrecisionText) {
  struct TCase { const char* Text; int32_t Current, Result; };
  // The whole text must be a number, so "1.5" keeps the current value. Numbers are limited to 1 to
  // 1024, but one too long to parse keeps the current value instead of going to the limit. The
  // kept value is limited too: "x" with a current 0 gives 1.
  for (const TCase c : {TCase{"12", 5, 12}, TCase{" 7 ", 5, 7}, TCase{"0", 5, 1}, TCase{"5000", 5, 1024},
                        TCase{"-3", 5, 1}, TCase{"+4", 5, 4}, TCase{"-", 5, 5}, TCase{"abc", 5, 5}, TCase{"", 9, 9}, TCase{"1.5", 9, 9},
                        TCase{"99999999999999", 9, 9}, TCase{"x", 0, 1}})
    EXPECT_EQ(ParsePrecision(c.Text, c.Current), c.Result) << c.Text;
}

TEST(NotationToolBarModel, ControllerListRefillsOnlyWhenTheOutputChanges) {
  TControllerListCache cache;
  TOutputIdentity a;
  a.TrackId = 3;
  a.Port = {1, 0, 5};
  a.Channel = 2;
  a.OutputKind = 0;
  // NeedsRefill also records what it was asked about, so the order of these calls matters: a true
  // answer clears the pending flag and stores the identity for the next comparison.
  EXPECT_TRUE(cache.NeedsRefill(a, 176, 128, 0));  // pending from construction
  EXPECT_FALSE(cache.RefillPending());
  EXPECT_FALSE(cache.NeedsRefill(a, 176, 128, 128));
  TOutputIdentity b = a;
  b.Channel = 3;
  EXPECT_TRUE(cache.NeedsRefill(b, 176, 128, 128));
  EXPECT_TRUE(cache.NeedsRefill(b, 176, 120, 128));  // the known count moved
  EXPECT_FALSE(cache.NeedsRefill(b, 192, 16384, 0));  // program change: counts are not compared
  cache.Invalidate();
  // Identity and counts give no reason here; the refill comes from Invalidate alone.
  EXPECT_TRUE(cache.NeedsRefill(b, 192, 0, 0));
  EXPECT_EQ(cache.Identity(), b);
}

TEST(NotationToolBarModel, ClipMenuTitleAndLocate) {
  TSongHarness h;
  EXPECT_TRUE(ClipMenu(h.Seq.get(), 0).empty());
  EXPECT_TRUE(ClipMenu(nullptr, 0).empty());
  TSequencerTrack* bass = h.AddTrack(ttMidi, 1, 0);
  bass->Name = "  Bass ";
  TSequencerTrack* empty = h.AddTrack(ttMidi, 1, 1);
  empty->Name = "";
  // Event times are relative to the clip. The first event is at 480 + 10 = 490 and the last at 480
  // + 200 = 680, the ticks expected from commands 0 and 1 below.
  TTrackClip* a = h.AddClip(bass, 480, {{10, 60, 100, 20}, {200, 62, 100, 30}});
  TTrackClip* b = h.AddClip(bass, 1920, {{0, 64, 100, 10}});
  a->Pattern->Name = " Riff ";
  b->Pattern->Name = "";
  const auto menu = ClipMenu(h.Seq.get(), b->ClipId);
  ASSERT_EQ(menu.size(), 2u);
  // The order of the tracks in the menu is left open; the two are told apart by whether they have
  // clips.
  const TClipMenuTrack& m0 = menu[0].Clips.empty() ? menu[1] : menu[0];
  const TClipMenuTrack& m1 = menu[0].Clips.empty() ? menu[0] : menu[1];
  EXPECT_EQ(m0.Caption, "Bass");
  EXPECT_TRUE(m0.Checked);
  ASSERT_EQ(m0.Clips.size(), 2u);
  EXPECT_EQ(m0.Clips[0].Caption, "Riff");
  EXPECT_EQ(m0.Clips[0].ClipId, a->ClipId);
  EXPECT_FALSE(m0.Clips[0].Checked);
  EXPECT_EQ(m0.Clips[1].Caption, "Untitled Clip");
  EXPECT_TRUE(m0.Clips[1].Checked);
  EXPECT_EQ(m1.Caption, empty->GetName());  // a track without clips has no sub-items
  EXPECT_TRUE(m1.Clips.empty());
  EXPECT_FALSE(m1.Checked);

  EXPECT_EQ(ClipEditorTitle(a), "Piano Roll Editor: Riff [ TRACK- " + bass->GetName() + "]");
  EXPECT_EQ(ClipEditorTitle(nullptr), "Clip Editor - No Track Or Clip");

  h.Seq->LoopStart = 960;
  h.Seq->LoopEnd = 1439;
  struct TCase { int32_t Command, Tick; };
  // Command 1 goes to where the last event starts, without adding its fourth field, 30. Commands 3
  // and 4 return the loop bounds unchanged, and an unknown command gives -1.
  for (const TCase c : {TCase{0, 490}, TCase{1, 680}, TCase{2, h.Seq->SongPosition()}, TCase{3, 960},
                        TCase{4, 1439}, TCase{5, -1}, TCase{-1, -1}})
    EXPECT_EQ(LocateTick(h.Seq.get(), a, c.Command), c.Tick) << c.Command;
  // Even the song position, which does not depend on the clip, is refused without one.
  EXPECT_EQ(LocateTick(h.Seq.get(), nullptr, 2), -1);
  EXPECT_EQ(LocateTick(nullptr, a, 0), -1);
}

TEST(NotationToolBarModel, LayoutLeftToRight) {
  // The other controls follow from the right edge of this rectangle, 100 + 30 = 130. Rectangles
  // are left, top, width, height, so each gap can be checked: the type box starts at 170 + 26 + 5
  // = 201 and the list at 201 + 80 + 4 = 285.
  const auto r = ArrangeControls({100, 0, 30, 26});
  struct TCase { TControl C; TControlRect R; };
  for (const TCase& c : {TCase{tcSnap, {130, 0, 40, 26}}, TCase{tcPrecision, {170, 0, 26, 26}},
                         TCase{tcType, {201, 2, 80, 22}}, TCase{tcList, {285, 2, 134, 22}},
                         TCase{tcPlugin, {421, 0, 22, 26}}, TCase{tcSelStart, {445, 0, 22, 26}},
                         TCase{tcFirstEvent, {469, 0, 20, 26}}, TCase{tcSongPos, {491, 0, 20, 26}},
                         TCase{tcLastEvent, {513, 0, 20, 26}}, TCase{tcSelEnd, {535, 0, 22, 26}},
                         TCase{tcSelectClip, {559, 0, 24, 26}}, TCase{tcControllerMap, {585, 0, 24, 26}},
                         TCase{tcClipChooser, {609, 0, 36, 26}}})
    EXPECT_EQ(r[c.C], c.R) << c.C;
}

TEST(NotationToolBarModel, OnlyGlobalOptionsStayEnabledWithoutAClip) {
  for (int32_t i = 0; i < tcCount; ++i) {
    const auto c = static_cast<TControl>(i);
    EXPECT_TRUE(ControlEnabled(c, true)) << i;
    EXPECT_EQ(ControlEnabled(c, false), c == tcKeyRecord || c == tcPrecision) << i;
    // Keeps the control descriptions in step with the order of the enum.
    EXPECT_EQ(ControlInfo(c).Control, c) << i;
  }
  EXPECT_STREQ(ControlInfo(tcSnap).Hint, "Change resolution - The snap to or grid item width of note events.");
}

TEST(NotationToolBarModel, PrecisionGoesThroughTheProgramsLinkWhenThereIsOne) {
  int32_t option = 16, written = 0;
  // The lambdas refer to locals of this test, so the link has to be removed again before the test
  // returns.
  SetControllerPrecisionLink({[&] { return option; }, [&](int32_t v) { written = v; }});
  EXPECT_EQ(ControllerPrecision(), 16);
  StoreControllerPrecision(5000);
  // The value is limited to 1024 before it reaches the program's setter.
  EXPECT_EQ(written, 1024);
  SetControllerPrecisionLink({});
  EXPECT_EQ(ControllerPrecision(), 1024);  // the lanes' value was kept in step
}
