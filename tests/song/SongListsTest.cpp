/*
 * Checks the song's small lists, which are markers, meter and key changes, tempos and system
 * exclusive banks, through their edits, lookups and stored chunks. Round trips compare saved
 * bytes: a list is saved, loaded into a new one and saved again, and both results must match.
 * Damaged chunks go through one shared helper, which demands that a failed load reports an error,
 * rewinds the stream and leaves the list as it was. Tests that need song settings or an undo log
 * create a recording context first, since the lists find it through a global pointer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "SongTestSupport.h"
#include "support/DialogWindowsUi.h"
#include "base/UiServices.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/SysXBanks.h"
#include "song/TempoList.h"
#include "song/xsStreamUtils.h"

namespace {

// Serialises into a fresh stream, so two lists can be compared as bytes without looking at their
// fields.
template <class L>
Bytes SongListsSaved(L& list) {
  TMemoryStream m;
  list.SaveToStream(m);
  return m.Bytes();
}

// Loads every truncation of a valid chunk into a list holding one known item:
// each must fail with an error, leave the stream where it was and keep the item.
template <class L>
void ExpectHostileTable(const Bytes& valid, const std::function<void(L&)>& seed,
                        const std::function<bool(L&)>& intact, std::vector<Bytes> extra = {}) {
  // Load errors are shown through the UI services; the headless one counts them instead of opening
  // a window.
  ScopedHeadlessUi ui;
  auto bad = Truncations(valid);
  bad.insert(bad.end(), extra.begin(), extra.end());
  for (const auto& b : bad) {
    // A new list for each input, so that damage from one case cannot hide in the next.
    L list;
    seed(list);
    TMemoryStream s(b);
    EXPECT_EQ(list.LoadFromStream(s), 0) << b.size();
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_TRUE(intact(list)) << b.size();
  }
  // Exactly one error for each bad input: silence would hide a failed load, and a second message
  // would bother the user twice.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), bad.size());
}

}  // namespace

TEST(MarkersTest, ChunkRangeTrimAndRoundTrip) {
  TMarkers list;
  AddMarker(0, "Intro", list);
  AddMarker(480, " Verse ", list);
  AddMarker(960, "Chorus", list);
  TMemoryStream m;
  // The range drops Intro at 0 and keeps 480 and 960. Times are stored as they are, not relative
  // to 400, and the blanks around Verse are already gone.
  list.SaveToStream(m, 400, 1000);
  EXPECT_EQ(m.Bytes(), Cat({Tag("Mrkr"), I16(1), I32(2), LStr("Verse"), I32(480), LStr("Chorus"), I32(960)}));
  TMarkers empty;
  EXPECT_EQ(SongListsSaved(empty).size(), 10u);

  Bytes all = SongListsSaved(list);
  TMemoryStream in(all);
  TMarkers back;
  EXPECT_EQ(back.LoadFromStream(in), static_cast<int64_t>(all.size()));
  EXPECT_EQ(back.GetMarker(1)->Name, "Verse");
  EXPECT_EQ(SongListsSaved(back), all);

  // The marker at 480 itself stays and later ones move: 960 + 120 = 1080.
  back.ShiftAfter(480, 120);
  EXPECT_EQ(back.GetMarker(1)->Time, 480);
  EXPECT_EQ(back.GetMarker(2)->Time, 1080);
  // Here the end does count: markers at 0 and 480 both go, and the one at 1080 is left.
  back.DeleteRange(0, 480);
  EXPECT_EQ(back.Count(), 1);

  // The extra case claims a name of 1 << 30 bytes with four bytes behind it, so the length has to
  // be checked against the data.
  ExpectHostileTable<TMarkers>(
      all, [](TMarkers& l) { AddMarker(5, "keep", l); },
      [](TMarkers& l) { return l.Count() == 1 && l.GetMarker(0)->Name == "keep"; },
      {Cat({Tag("Mrkr"), I16(1), I32(1), I32(1 << 30), I32(0)})});
}

TEST(MarkersTest, EditWithUndoBracketsTheDialog) {
  TRecordingSongContext song;
  TMarkers list;
  TDialogWindowsUi ui;
  // Returning false stands for a cancelled dialog. The log entry made here shows where the dialog
  // falls among the undo calls.
  ui.Show<TMarkersFields>([&](TMarkersFields&) {
    song.Log.push_back("MarkersDialog");
    return false;
  });
  EXPECT_FALSE(list.EditWithUndo());
  // Undo opens before the dialog, so that cancelling can take back whatever was changed while it
  // was showing.
  EXPECT_EQ(song.Log, (std::vector<std::string>{"BeginUndo Edit Markers 45", "RecalcTempoMap", "MarkersDialog", "CancelUndo"}));
}

TEST(MeterKeysTest, RecomputationAndLookups) {
  TRecordingSongContext song;
  TMeterKeys fresh;
  // A list nobody has filled still answers with 4/4 in C. At 120 ticks per quarter its bar is 4 *
  // 120 = 480 ticks.
  EXPECT_EQ(fresh.MeterText(3), "4/4 - C");
  EXPECT_EQ(fresh.GetEntry(0)->TicksPerBar, 480);
  TMeterKeys list;
  list.Changed();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetEntry(0)->TicksPerBar, 480);
  EXPECT_EQ(list.GetEntry(0)->TicksPerBeat, 120);

  // Bar starts and lengths are worked out in EndUpdate, so the entries can be added in a batch
  // before any derived value is read.
  list.BeginUpdate();
  list.Add(new TMeterKeyEntry{3, 3, 4, 0});
  list.Add(new TMeterKeyEntry{5, 6, 8, 2});
  // A second change at bar 5. The first one added wins, which is why the numerator stays 6 and the
  // count is 3 with the default entry at bar 1.
  list.Add(new TMeterKeyEntry{5, 7, 8, 2});
  list.EndUpdate();
  ASSERT_EQ(list.Count(), 3);
  // Two 4/4 bars come before bar 3: 2 * 480 = 960. From there a 3/4 bar is 3 * 120 = 360 ticks,
  // and a 6/8 bar is 6 * 60, also 360.
  EXPECT_EQ(list.GetEntry(1)->StartTick, 960);
  EXPECT_EQ(list.GetEntry(1)->TicksPerBar, 360);
  EXPECT_EQ(list.GetEntry(2)->TicksPerBar, 360);
  EXPECT_EQ(list.GetEntry(2)->TicksPerBeat, 60);
  EXPECT_EQ(list.GetEntry(2)->Numerator, 6);
  TBarRecord r;
  // Bar 3 runs from 960 to 1320. A time exactly on the line belongs to the bar that starts there,
  // so this gives bar 4.
  list.GetBarAtTime(1320, r);
  EXPECT_EQ(r.BarNumber, 4);
  EXPECT_EQ(r.BarStart, 1320);
  list.GetBarByNumber(2, r);
  EXPECT_EQ(r.BarStart, 480);
  EXPECT_EQ(list.MeterText(6), "6/8 - D");
  EXPECT_EQ(list.MeterText(1), "4/4 - C");

  TMemoryStream m;
  list.SaveToStream(m);
  // Each entry takes 7 bytes, a 32-bit bar number and three single bytes, after the 10-byte
  // header.
  EXPECT_EQ(m.GetSize(), 10 + 7 * 3);
  m.SetPosition(0);
  TMeterKeys back;
  back.LoadFromStream(m);
  EXPECT_EQ(SongListsSaved(back), m.Bytes());

  // 960 to 1320 is exactly bar 3, and one change goes with it.
  list.DeleteBarsInRange(960, 1320);
  EXPECT_EQ(list.Count(), 2);
}

TEST(MeterKeysTest, ZeroMetersAreRefused) {
  ScopedHeadlessUi ui;
  TRecordingSongContext song;
  TMeterKeys list;
  list.BeginUpdate();
  list.Add(new TMeterKeyEntry{1, 4, 4, 0});
  // Zero or negative meters have no usable bar length, and a zero denominator could not be divided
  // by. EndUpdate drops all three bad entries and keeps the one at bar 1.
  list.Add(new TMeterKeyEntry{2, 0, 4, 0});
  list.Add(new TMeterKeyEntry{3, 3, 0, 0});
  list.Add(new TMeterKeyEntry{4, -3, 4, 0});
  list.EndUpdate();
  EXPECT_EQ(list.Count(), 1);
  Bytes valid = Cat({Tag("MtKy"), I16(1), I32(2), I32(1), B({4, 4, 0}), I32(3), B({3, 4, 1})});
  ExpectHostileTable<TMeterKeys>(
      valid, [](TMeterKeys& l) { l.Add(new TMeterKeyEntry{1, 5, 4, 0}); },
      [](TMeterKeys& l) { return l.Count() == 1 && l.GetEntry(0)->Numerator == 5; },
      {Cat({Tag("MtKy"), I16(1), I32(1), I32(1), B({4, 0, 0})}), Cat({Tag("MtKy"), I16(1), I32(1), I32(-4), B({4, 4, 0})})});
}

TEST(MeterKeysTest, MoveWithEditedRange) {
  TRecordingSongContext song;
  TMeterKeys list;
  list.BeginUpdate();
  list.Add(new TMeterKeyEntry{1, 4, 4, 0});
  list.Add(new TMeterKeyEntry{3, 4, 4, 0});
  list.EndUpdate();
  // Insert two bars of time at bar 2: the change at bar 3 moves to bar 5.
  MoveMeterKeys(480, 2000, 960, list);
  // Bar 3 starts at tick 960; moved by 960 it starts at 1920, and 1920 / 480 + 1 = 5.
  EXPECT_EQ(list.GetEntry(1)->Bar, 5);
}

TEST(TempoListTest, NormalizeKeepsOneTempoAtZero) {
  TRecordingSongContext song;
  TTempoList empty;
  TMemoryStream none;
  // Even an empty stream leaves a usable list: one tempo, with the song's default value.
  empty.LoadFromStream(none);
  ASSERT_EQ(empty.Count(), 1);
  EXPECT_EQ(empty.GetEvent(0)->Data1, 10000);
  EXPECT_EQ(empty.GetEvent(0)->EventType, kEventTempo);

  TTempoList late;
  TEventRecord* e = NewEvent();
  e->EventType = kEventTempo;
  e->Time = 480;
  e->Data1 = 12000;
  late.Add(e);
  // The first tempo comes late, so its value is repeated at tick 0 and also becomes the song's
  // default.
  late.Normalize();
  ASSERT_EQ(late.Count(), 2);
  EXPECT_EQ(late.GetEvent(0)->Time, 0);
  EXPECT_EQ(late.GetEvent(0)->Data1, 12000);
  EXPECT_EQ(song.DefaultTempoValue, 12000);

  // An unlikely value, so that any write to the default by the next Normalize would show.
  song.DefaultTempoValue = 5;
  TTempoList three;
  three.BeginUpdate();
  for (int t : {9000, 10000, 11000}) {
    TEventRecord* x = NewEvent();
    x->EventType = kEventTempo;
    x->Data1 = t;
    // Raw() is used to place several tempos at the same time directly into the list. Normalize
    // keeps the first, 9000, and leaves the song's default alone because a tempo at the start
    // already existed.
    three.Raw().push_back(x);
  }
  three.EndUpdate();
  three.Normalize();
  ASSERT_EQ(three.Count(), 1);
  EXPECT_EQ(three.GetEvent(0)->Data1, 9000);
  EXPECT_EQ(song.DefaultTempoValue, 5);

  TMemoryStream m;
  late.SaveToStream(m);
  m.SetPosition(0);
  TTempoList back;
  back.LoadFromStream(m);
  EXPECT_EQ(SongListsSaved(back), m.Bytes());
}

namespace {
// Logs the calls in order instead of sending. The first two unprepare calls answer that the
// message is still playing, so the sender must try again until it gets 0.
class TRecordingMidiOut : public TMidiLongMessageOut {
 public:
  int Devices = 2;
  int StillPlayingAnswers = 2;
  std::vector<std::string> Calls;
  int DeviceCount() override { return Devices; }
  int PrepareHeader(int d, TMidiLongHeader& h) override {
    Calls.push_back("prepare " + std::to_string(d) + " " + std::to_string(h.Length));
    return 0;
  }
  int LongMsg(int d, TMidiLongHeader&) override {
    Calls.push_back("send " + std::to_string(d));
    return 0;
  }
  int UnprepareHeader(int d, TMidiLongHeader&) override {
    Calls.push_back("unprepare " + std::to_string(d));
    return StillPlayingAnswers-- > 0 ? kStillPlaying : 0;
  }
};

// Narrows number and port to their stored sizes, so a port of -1 stays -1 in a signed byte.
TSysXBank* Bank(const std::string& name, int number, int port, std::vector<uint8_t> data) {
  auto* b = new TSysXBank;
  b->Name = name;
  b->BankNumber = static_cast<int16_t>(number);
  b->Port = static_cast<int8_t>(port);
  b->Data = std::move(data);
  return b;
}
}  // namespace

TEST(SysXBanksTest, SendPicksThePortModuloDevices) {
  TRecordingMidiOut out;
  SetMidiLongMessageOut(&out);
  TSysXBanks banks;
  banks.Add(Bank("A", 3, 1, {0xF0, 0xF7}));
  // Same number as the first bank but without data: sending number 3 must make no device calls for
  // it.
  banks.Add(Bank("B", 3, 0, {}));
  banks.SendBank(3);
  // Port 1 modulo 2 devices is device 1, and the 2 after prepare is the data length. Three
  // unprepare calls are two refusals and the success.
  EXPECT_EQ(out.Calls, (std::vector<std::string>{"prepare 1 2", "send 1", "unprepare 1", "unprepare 1", "unprepare 1"}));
  out.Calls.clear();
  out.Devices = 1;
  banks.SendBank(3);
  EXPECT_EQ(out.Calls[0], "prepare 0 2");
  out.Calls.clear();
  banks.SendBank(99);
  // With no device there is nothing to take the port modulo of, so the send has to stop before
  // that division.
  out.Devices = 0;
  banks.SendBank(3);
  EXPECT_TRUE(out.Calls.empty());
  // The output is a local object, so the global pointer must be reset before it goes.
  SetMidiLongMessageOut(nullptr);
}

TEST(SysXBanksTest, ChunkRoundTripAndHostileInput) {
  TSysXBanks banks;
  EXPECT_EQ(SongListsSaved(banks).size(), 10u);
  banks.Add(Bank("Reset", 1, 1, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  banks.Add(Bank("Empty", 2, -1, {}));
  Bytes all = SongListsSaved(banks);
  // The port is the second of the two bytes after the bank number, with -1 stored as 0xFF. The
  // empty bank still writes its data length of 0.
  EXPECT_EQ(all, Cat({Tag("SYSx"), I16(1), I32(2), LStr("Reset"), I16(1), B({0, 1}), I32(6),
                      B({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), LStr("Empty"), I16(2), B({0, 0xFF}), I32(0)}));
  TMemoryStream in(all);
  TSysXBanks back;
  back.LoadFromStream(in);
  EXPECT_EQ(SongListsSaved(back), all);
  EXPECT_EQ(back.GetBankData(2)->Port, -1);
  TSysXBanks copy;
  copy.AssignBanks(back);
  EXPECT_EQ(SongListsSaved(copy), all);

  // The extra cases are a count of 0x7FFFFFFF with no banks behind it and a data length of 1 << 30
  // with no data.
  ExpectHostileTable<TSysXBanks>(
      all, [](TSysXBanks& l) { l.Add(Bank("keep", 9, 1, {1})); },
      [](TSysXBanks& l) { return l.Count() == 1 && l.GetBankData(9); },
      {Cat({Tag("SYSx"), I16(1), I32(0x7FFFFFFF)}), Cat({Tag("SYSx"), I16(1), I32(1), LStr("x"), I16(1), B({0, 0}), I32(1 << 30)})});
}

// Found by fuzzing: a stored tempo before tick 0 (and the list out of order)
// made each load add one more tempo at 0, so the file changed on every save.
TEST(TempoListTest, DamagedListLoadsToOneTempoAtZeroAndStaysPut) {
  TRecordingSongContext song;
  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/tempo-before-start.evtl", std::ios::binary);
  Bytes stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(stored.empty());
  TTempoList list;
  TMemoryStream in(stored);
  EXPECT_EQ(list.LoadFromStream(in), static_cast<int64_t>(stored.size()));
  // Whatever the stored order was, the loaded list starts at tick 0 and holds one tempo there.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetEvent(0)->Time, 0);
  EXPECT_EQ(list.GetEvent(0)->Data1, 10000);
  EXPECT_EQ(list.GetEvent(1)->Time, 960);
  Bytes first = SongListsSaved(list);
  TTempoList again;
  TMemoryStream back(first);
  again.LoadFromStream(back);
  // Saving the reloaded list must give the same bytes; one more tempo at 0 on each load would make
  // them grow.
  EXPECT_EQ(SongListsSaved(again), first);
}

// Found by fuzzing: a bank name cut to 255 characters could end in blanks,
// which the next load trimmed: the name changed over save and load.
TEST(SysXBanksTest, LongNameCutAtBlanksStaysPut) {
  ScopedHeadlessUi ui;
  // 250 + 5 + 40 = 295 characters. Cut at 255, the name ends in the five blanks, and trimming
  // after the cut leaves the 250 letters.
  std::string name = std::string(250, 'a') + "     " + std::string(40, 'b');
  Bytes chunk = Cat({Tag("SYSx"), I16(1), I32(1), LStr(name), I16(3), B({0, 1}), I32(2), B({0xF0, 0xF7})});
  TSysXBanks banks;
  TMemoryStream in(chunk);
  // The full 295 bytes of the name must be consumed although fewer are kept, or the bank number
  // would be read from the middle of the name.
  ASSERT_EQ(banks.LoadFromStream(in), static_cast<int64_t>(chunk.size()));
  EXPECT_EQ(banks.GetBank(0)->Name, std::string(250, 'a'));
  Bytes first = SongListsSaved(banks);
  TSysXBanks again;
  TMemoryStream back(first);
  again.LoadFromStream(back);
  EXPECT_EQ(SongListsSaved(again), first);

  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/sysex-bank-name-cut-at-blanks.sysx", std::ios::binary);
  Bytes found((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  TSysXBanks fromFile;
  TMemoryStream fileIn(found);
  ASSERT_GT(fromFile.LoadFromStream(fileIn), 0);
  // Compared with the first save and not with the file itself, because loading may shorten the
  // name.
  Bytes saved = SongListsSaved(fromFile);
  TSysXBanks fromSaved;
  TMemoryStream savedIn(saved);
  fromSaved.LoadFromStream(savedIn);
  EXPECT_EQ(SongListsSaved(fromSaved), saved);
}
