// Live MIDI from the input ports through the main window's input: the port
// queue, the assembler and the routing by MIDI-in mode, sync mode and window
// into a small song. The first byte picks the routing (bits 0-1 MIDI-in mode,
// bit 2 MIDI sync, bits 3-6 the window in front, bit 7 key recording); the rest
// is messages of four bytes each: status, two data bytes, input port.
// Checks: nothing queued is lost without being counted, and each delivery
// empties the queue.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "app/MainInputRouting.h"
#include "engine/AudioLock.h"
#include "engine/MidiDevices.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"

namespace {

// The program's host over the fuzz song; the cards and windows only count.
class TFuzzHost final : public TProgramInputHost {
 public:
  bool HasSynth() override { return true; }
  bool HasSampler() override { return true; }
  void SendToPortCards(const TSynthCardEventData&) override { ++Cards; }
  void SendToActiveCard(const TSynthCardEventData&) override { ++Cards; }
  void NotifySamplerEditor(int32_t, int32_t, int32_t) override { ++Cards; }
  bool PcKey(bool, const TInputKey&) override { return false; }
  bool PcKeyToSong(bool, const TInputKey&) override { return false; }
  // The stop would wait for the master in a modal loop.
  void SyncStopOrWait() override {}
  TInputWindow ActiveWindow() override { return Window; }
  int Cards = 0;
  TInputWindow Window = TInputWindow::Other;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  if (!AudioLocksExist()) InitAudioLocks();
  InitPostToGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  TFuzzSong song;
  song.FillSmallSong();
  song->ProjectSettings.SetByte(psMidiInMode, mode & 3);
  song->ProjectSettings.SetByte(psClockSource, (mode >> 2) & 1);
  song->ProjectSettings.SetByte(psThruMode, 2);
  for (int i = 0; i < song->Tracks->Count(); ++i) {
    TSequencerTrack* t = song->Tracks->GetTrack(i);
    t->Record = true;
    t->InChannel = static_cast<int16_t>(i * 3);
    t->InPort = i;
  }
  StepInputSettings().Enabled = (mode & 0x80) != 0;
  TFuzzHost host;
  host.Fixed = &*song;
  TMainInputRouter router(host);
  TMainMidiInput input(host, router);
  host.Window = static_cast<TInputWindow>(((mode >> 3) & 15) % 12);
  input.SetWatching(true);
  uint64_t queued = 0;
  uint64_t delivered = 0;
  while (in.Size >= 4) {
    TSPMidiInRecord r;
    r.Message = static_cast<uint32_t>(in.Data[0]) | static_cast<uint32_t>(in.Data[1]) << 8 |
                static_cast<uint32_t>(in.Data[2]) << 16;
    r.TableIndex = in.Data[3] & 3;
    in.Data += 4;
    in.Size -= 4;
    input.Received(r);
    ++queued;
    if ((queued & 255) == 0) delivered += static_cast<uint64_t>(input.Deliver());
  }
  delivered += static_cast<uint64_t>(input.Deliver());
  if (input.Deliver() != 0) {
    std::fprintf(stderr, "live MIDI: a delivery left messages queued\n");
    std::abort();
  }
  if (delivered + input.Dropped() > queued) {
    std::fprintf(stderr, "live MIDI: more delivered than queued\n");
    std::abort();
  }
  input.SetWatching(false);
  StepInputSettings() = {};
  PendingStepKey = -1000;
  DeliverPostsToGui();
  return 0;
}
