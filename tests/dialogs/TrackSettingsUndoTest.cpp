// The track's settings command: the dialog's edits are one undo step, also
// when the dialog is cancelled after it changed the track.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "dialogs/TrackParamsModel.h"
#include "sequencer/SeqTestSupport.h"
#include "song/TrackObject.h"
#include "support/DialogWindowsUi.h"

namespace {

// Runs the settings model as the dialog does: a change script, then OK or Cancel.
class TScriptedSettings : public TDialogWindowsUi {
 public:
  std::function<void(TTrackParamsModel&)> Script;
  bool Ok = true;
  TScriptedSettings() {
    Show<TTrackSettingsFields>([this](TTrackSettingsFields& f) {
      TTrackParamsModel m(*f.Track);
      m.Load();
      if (Script) Script(m);
      if (Ok) m.ApplyTextFields();
      return Ok;
    });
  }
};

std::vector<uint8_t> TrackSettingsUndoBytes(TSequencer& seq) {
  TMemoryStream m;
  SaveWholeSequence(*seq.TrackMaster, seq, m);
  return m.Bytes();
}

}  // namespace

TEST(TrackSettingsUndo, OkAndCancelSteps) {
  struct TCase {
    const char* Name;
    bool Ok;
    std::function<void(TTrackParamsModel&)> Script;
    bool Step;
  };
  const TCase cases[] = {
      {"OK with changes", true,
       [](TTrackParamsModel& m) {
         m.VolChanged(30);
         m.Name = "Lead";
       },
       true},
      {"Cancel without a change", false, nullptr, false},
      {"Cancel after moving the volume", false, [](TTrackParamsModel& m) { m.VolChanged(30); }, true},
      {"Cancel after a typed name only", false, [](TTrackParamsModel& m) { m.Name = "Lead"; }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSongHarness song;
    char tmpl[] = "/tmp/zarvo-trackundo-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    song.Seq->UndoManager->SetFolder(dir);
    TScriptedSettings dialogs;
    dialogs.Ok = c.Ok;
    dialogs.Script = c.Script;
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
    song.AddClip(t, 0, {{0, 60, 100, 48}});
    song.Seq->Modified = false;
    const auto before = TrackSettingsUndoBytes(*song.Seq);

    EXPECT_EQ(t->EditSettings(), c.Step);
    ASSERT_EQ(song.Seq->UndoManager->Count(), c.Step ? 1 : 0);
    EXPECT_EQ(song.Seq->Modified, c.Step);
    if (c.Step) {
      EXPECT_EQ(song.Seq->UndoManager->GetStep(0)->Caption, "Edit Track Settings");
      EXPECT_NE(TrackSettingsUndoBytes(*song.Seq), before);
      ASSERT_TRUE(song.Seq->Undo());
      // The undo may rebuild the track objects: compare the song's bytes.
      EXPECT_EQ(TrackSettingsUndoBytes(*song.Seq), before);
    } else {
      EXPECT_EQ(TrackSettingsUndoBytes(*song.Seq), before);
    }
    song.Seq->UndoManager->Clear();
    std::filesystem::remove_all(dir);
  }
}
