// The song's SysEx banks edited through the bank editor's model: each OK is
// one undo step, a choice for a new event keeps its own step, and the edits
// run while the song clock ticks (and sends the banks) on its own thread.
// Built with -fsanitize=thread (scripts/tsan) a fault shows as a data race;
// under AddressSanitizer as a use of freed memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "SeqTestSupport.h"
#include "support/DialogWindowsUi.h"
#include "arrangement/WholeSequence.h"
#include "base/MidiStatus.h"
#include "base/UndoManager.h"
#include "dialogs/SysXBankEditor.h"
#include "engine/AudioLock.h"
#include "sequencer/EditCommands.h"
#include "sequencer/EditDialogs.h"
#include "song/SysXBanks.h"

namespace fs = std::filesystem;

namespace {

using SysXBanksEditBytes = std::vector<uint8_t>;

// The song's dialogs: the banks dialog runs the given routine on the editor's
// model and, like the real one, restores the banks unless it answers OK.
class TBankDialogs : public TDialogWindowsUi {
 public:
  TSysXBanks* Banks = nullptr;
  std::function<bool(TSysXBankEditor&, int&)> Edit;
  int Runs = 0;
  TBankDialogs() {
    Show<TSysXBanksFields>([this](TSysXBanksFields& f) {
      ++Runs;
      f.SelectedBank = -1;
      TSysXBankEditor editor(*Banks);
      const bool ok = Edit && Edit(editor, f.SelectedBank);
      if (!ok) editor.Restore();
      return ok;
    });
  }
};

// A MIDI output that takes every bank at once and reads its bytes.
class TReadingMidiOut : public TMidiLongMessageOut {
 public:
  std::atomic<int> Sent{0};
  std::atomic<uint32_t> Sum{0};
  int DeviceCount() override { return 2; }
  int PrepareHeader(int, TMidiLongHeader&) override { return 0; }
  int LongMsg(int, TMidiLongHeader& h) override {
    // Reads the bytes over and over, as a slow device would take them.
    uint32_t s = 0;
    for (int pass = 0; pass < 20; ++pass)
      for (uint32_t i = 0; i < h.Length; ++i) s += h.Buffer[i];
    Sum += s;
    ++Sent;
    return 0;
  }
  int UnprepareHeader(int, TMidiLongHeader&) override { return 0; }
};

class SysXBanksEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-sysxedit-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    Dialogs.Banks = Song.Seq->SysXBanks.get();
    Track = Song.AddTrack(ttMidi, 1, 0);
    Clip = Song.AddClip(Track, 0, {{0, 60, 100, 30}});
    auto b = std::make_unique<TSysXBank>();
    b->Name = "Reset";
    b->BankNumber = 1;
    b->Data = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    Banks().InsertBank(std::move(b));
  }
  void TearDown() override {
    Song.Seq->UndoManager->Clear();
    fs::remove_all(Dir);
  }
  TSysXBanks& Banks() { return *Song.Seq->SysXBanks; }
  // The song as the undo step must give it back: the sequence and the banks.
  SysXBanksEditBytes SongBytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    SysXBanksEditBytes b = m.Bytes();
    const SysXBanksEditBytes banks = Banks().SavedBytes();
    b.insert(b.end(), banks.begin(), banks.end());
    return b;
  }
  int Steps() { return Song.Seq->UndoManager->Count(); }
  std::string Caption(int i) { return Song.Seq->UndoManager->GetStep(i)->Caption; }

  TSongHarness Song;
  TBankDialogs Dialogs;
  std::string Dir;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
};

}  // namespace

TEST_F(SysXBanksEdit, OkIsOneStepThatUndoGivesBack) {
  const SysXBanksEditBytes before = SongBytes();
  Dialogs.Edit = [](TSysXBankEditor& e, int&) {
    e.NewBank(7);
    e.SetBytes(7, {0xF0, 0x41, 0xF7});
    e.SetBytes(1, {0xF0, 0x00, 0xF7});
    e.ClearBank(9);
    return true;
  };
  ASSERT_TRUE(Banks().EditWithUndo(Song.Seq.get()));
  const SysXBanksEditBytes after = SongBytes();
  EXPECT_NE(after, before);
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Caption(0), "Edit SysX Banks");
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Kind, ukSysXBanks);
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(SongBytes(), before);
  ASSERT_TRUE(Song.Seq->Redo());
  EXPECT_EQ(SongBytes(), after);

  // Cancel after changes: the banks as they were and no step.
  Song.Seq->UndoManager->Clear();
  Dialogs.Edit = [](TSysXBankEditor& e, int&) {
    e.ClearAll();
    return false;
  };
  EXPECT_FALSE(Banks().EditWithUndo(Song.Seq.get()));
  EXPECT_EQ(SongBytes(), after);
  EXPECT_EQ(Steps(), 0);
}

// The banks edited while choosing one for a new event are a step of their own:
// undoing the insert leaves them, undoing once more takes them back.
TEST_F(SysXBanksEdit, ChoiceForANewEventKeepsTheBankEditsAsTheirOwnStep) {
  TEditCommands commands{*Song.Seq};
  const SysXBanksEditBytes before = SongBytes();
  Dialogs.Edit = [](TSysXBankEditor& e, int& selected) {
    e.NewBank(4);
    e.SetBytes(4, {0xF0, 0x43, 0x10, 0xF7});
    selected = 4;
    return true;
  };
  Song.Ui->QueueDialogEdit<TEventTimeFields>([](TEventTimeFields& f) { f.Ticks = 120; });
  ASSERT_TRUE(commands.InsertSysXEvent(0, Clip));
  ASSERT_EQ(Steps(), 2);
  EXPECT_EQ(Caption(0), "Edit SysX Banks");
  EXPECT_EQ(Caption(1), "Insert SysX Event");
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_NE(Banks().GetBankData(4), nullptr);
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(SongBytes(), before);
  // Undo rebuilt the song: find the clip again.
  Clip = Song.Seq->Tracks->GetTrack(0)->Clips().GetClip(0);

  // A choice that changes nothing adds only the insert's step; Cancel adds none.
  Song.Seq->UndoManager->Clear();
  Dialogs.Edit = [](TSysXBankEditor&, int& selected) {
    selected = 1;
    return true;
  };
  Song.Ui->QueueDialogEdit<TEventTimeFields>([](TEventTimeFields& f) { f.Ticks = 240; });
  ASSERT_TRUE(commands.InsertSysXEvent(0, Clip));
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Caption(0), "Insert SysX Event");
  Dialogs.Edit = [](TSysXBankEditor& e, int&) {
    e.ClearAll();
    return false;
  };
  EXPECT_FALSE(commands.InsertSysXEvent(0, Clip));
  EXPECT_EQ(Steps(), 1);
  EXPECT_NE(Banks().GetBankData(1), nullptr);
}

// The clock sends the banks on its own thread while the editor creates,
// refills, clears and restores them, idle and playing.
TEST_F(SysXBanksEdit, BanksEditedWhileTheClockSendsThem) {
  const std::string file = Dir + "/dump.syx";
  {
    std::ofstream f(file, std::ios::binary);
    const SysXBanksEditBytes dump(3000, 0x21);
    f.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
  }
  // SysEx events of banks 1..3 on every tick, looped.
  for (int t = 0; t < 480; ++t) {
    TEventRecord* e = NewEvent();
    e->Time = t;
    e->EventType = midi::kSysEx;
    e->Data1 = 1 + t % 3;
    Clip->Pattern->AddSorted(e);
  }
  Clip->Pattern->Changed();
  Song.Seq->SetLoopRange(0, 480);
  Song.Seq->SetLoopOn(true);
  TReadingMidiOut out;
  SetMidiLongMessageOut(&out);

  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "idle");
    if (playing) {
      ASSERT_TRUE(Song.Play());
    }
    std::atomic<bool> stop{false};
    std::thread clock([&] {
      // As the engine renders: one millisecond at a time, under the audio lock.
      while (!stop.load()) {
        Song.Synth.Render(1, Song.Engine);
      }
    });
    TSysXBankEditor e(Banks());
    // Edits without pause; while playing, until the clock has sent many banks.
    for (int round = 0; round < 200 || (playing && out.Sent.load() < 400 && round < 20000); ++round) {
      for (int k = 1; k <= 3; ++k)
        if (!e.BankAt(k)) e.NewBank(k);
      e.SetBytes(2, SysXBanksEditBytes(static_cast<size_t>(100 + round % 500), 0x10));
      e.SetPort(3, 1 + round % 16);
      {
        ScopedHeadlessUi ui;
        ui->QueueText(file);
        EXPECT_TRUE(e.Load(3, round % 2 == 1));
      }
      e.SetBytes(1, SysXBanksEditBytes(2000, static_cast<uint8_t>(round)));
      e.ClearBank(2);
      if (round % 3 == 0) e.ClearAll();
      if (round % 5 == 0) e.Restore();
    }
    e.Restore();
    stop = true;
    clock.join();
    DeliverPostsToGui();
    if (playing) {
      EXPECT_GT(out.Sent.load(), 0);
      Song.Seq->Stop();
    }
  }
  SetMidiLongMessageOut(nullptr);
  EXPECT_NE(Banks().GetBankData(1), nullptr);
}
