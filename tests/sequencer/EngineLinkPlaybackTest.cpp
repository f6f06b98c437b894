/*
 * Plays a one-note song with the sequencer linked to the sound engine, and checks that the note
 * reaches the engine's MIDI output. The fixture puts a recording driver in place of a real one and
 * makes the song run without a synth. The test starts the song and polls the driver's list until
 * the note-on turns up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/EngineLink.h"
#include "base/GlobalSettings.h"
#include "engine/EngineClient.h"
#include "engine/SPDriver.h"
#include "engine/SoundEngine.h"
#include "SeqTestSupport.h"
#include "../engine/RecordingMidiDriver.h"
#include "support/WaitFor.h"

namespace {


class EngineLinkPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPostToGui();
    char tmpl[] = "/tmp/zarvo-enginelink-XXXXXX";
    Root = ::mkdtemp(tmpl);
    std::filesystem::create_directories(Root + "/System/Config");
    SetSoundEngineSystemFolder(Root + "/System/");
    SetMidiDriverFactory([](TSPSoundEngine* e) { return TCustomSPDriver::CreateDriver<TRecordingMidiDriver>(e); });
    RegisterEngineClient(Client, nullptr);
    // The song clock comes from the engine's timer: no synth rack.
    Song.Seq->RemoveClock();
    Song.Seq->Synth = nullptr;
    InstallSequencerEngineLink(Client);
    // The clock goes in again only after the link is installed; the test then expects a nonzero
    // ClockRegistrationId.
    Song.Seq->InstallClock();
  }
  // Undoes the setup backwards: the song stops and gives up its clock while link and client still
  // exist.
  void TearDown() override {
    Song.Seq->Stop();
    Song.Seq->RemoveClock();
    RemoveSequencerEngineLink();
    UnregisterEngineClient(Client);
    SetMidiDriverFactory(nullptr);
    SetSoundEngineSystemFolder("");
    std::filesystem::remove_all(Root);
  }
  bool NoteOnSent(int key) {
    TAudioLockGuard lock;
    auto* driver = dynamic_cast<TRecordingMidiDriver*>(SoundEngine ? SoundEngine->MidiDriver.get() : nullptr);
    if (!driver) return false;
    // Status, key and velocity fill the bytes from the lowest up, so key 60 at velocity 100 is
    // 0x643C90. Velocity 0 is skipped because MIDI reads it as a note-off.
    for (const auto& m : driver->Sent)
      if ((m.second & 0xF0) == 0x90 && ((m.second >> 8) & 0x7F) == uint32_t(key) && (m.second >> 16) != 0) return true;
    return false;
  }
  TSongHarness Song;
  std::string Root;
  TSoundEngineClient Client;
};

TEST_F(EngineLinkPlayback, PlayedNoteReachesTheEnginesMidiOut) {
  EXPECT_NE(Song.Seq->ClockRegistrationId, 0);
  TSequencerTrack* t = Song.AddTrack(ttMidi, 1, 0);
  Song.AddClip(t, 0, {{0, 60, 100, 30}});
  ASSERT_TRUE(Song.Seq->Play());
  EXPECT_TRUE(WaitFor([&] { return NoteOnSent(60); }));
}

}  // namespace
