// The program's own start-up wires the song clock: a song played right after
// the headless start-up reaches the engine's MIDI output.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "StartedSystem.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/SPDriver.h"
#include "engine/SoundEngine.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "support/OneNoteClip.h"
#include "support/WaitFor.h"
#include "../engine/RecordingMidiDriver.h"

namespace {


// Starts the program headless with a recording MIDI driver, plays a one-note song on a MIDI port
// and polls what the driver was sent until the note on turns up. The song reaches the driver only
// through the clock that the start-up itself wired, as the test connects none. The list of sent
// messages is read under the audio lock.
bool NoteOnSent(int key) {
  TAudioLockGuard lock;
  auto* driver = dynamic_cast<TRecordingMidiDriver*>(SoundEngine ? SoundEngine->MidiDriver.get() : nullptr);
  if (!driver) return false;
  // Messages are packed with the status in the low byte: 0x644090 is status 0x90, key 0x40 (64)
  // and velocity 0x64. Velocity 0 is skipped because it means note off.
  for (auto [port, m] : driver->Sent)
    if ((m & 0xF0) == 0x90 && ((m >> 8) & 0x7F) == uint32_t(key) && (m >> 16) != 0) return true;
  return false;
}

TEST(ProgramPlayback, SongPlaysRightAfterTheStartup) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  // Must come before the start-up, or the driver would be of another type and the cast in
  // NoteOnSent would give null.
  SetMidiDriverFactory([](TSPSoundEngine* e) { return TCustomSPDriver::CreateDriver<TRecordingMidiDriver>(e); });
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    ASSERT_TRUE(GlobalProjects && GlobalProjects->Count() == 1);
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    TSequencer& seq = *project->Sequencer();
    EXPECT_NE(seq.ClockRegistrationId, 0);  // the engine's timer drives the song

    TSequencerTrack* t = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
    t->SetTrackType(ttMidi);
    t->SetPort(1);
    t->SetMIDIChannel(0);
    AddOneNoteClip(seq, t, 64, 30);

    ASSERT_TRUE(seq.Play());
    EXPECT_TRUE(WaitFor([&] {
      DeliverPostsToGui();
      return NoteOnSent(64);
    }));
    seq.Stop();
    DeliverPostsToGui();
  }
  SetMidiDriverFactory(nullptr);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

}  // namespace
