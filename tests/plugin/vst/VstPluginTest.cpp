/*
 * Loads small test libraries into TVSTPlugin and checks the wrapper from a failed load through to
 * audio, MIDI, chunks and host callbacks. The tests that run audio call SetFormat, then
 * LoadPlugin, then fill inputs or send MIDI, and read Outputs after Process. Some state inside a
 * plug-in is reached through Dispatch with effVendorSpecific and a kZt request, which the test
 * libraries answer. Process returns false for a block it could not play, and several tests rest on
 * that result.
 */
#include "plugin/VstPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestPluginRequests.h"
#include "base/RealTime.h"
#include "sequencer/Sequencer.h"
#include "support/WaitFor.h"

using namespace vst;

// The transport record is handed to plug-ins as it is.
static_assert(offsetof(VstTimeInfo, tempo) == offsetof(THostTimeInfo, Tempo));
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == offsetof(THostTimeInfo, TimeSigNumerator));
static_assert(offsetof(VstTimeInfo, flags) == offsetof(THostTimeInfo, Flags));

namespace {

std::string VstPluginTestLib(const char* name) { return std::string(ZARVO_TEST_VST_DIR) + "/zt_" + name + ".so"; }

// Reads the channel count and block length at the time of the call, so it belongs after the load,
// and again after a change of channels.
void Fill(TVSTPlugin& p, float v) {
  for (int c = 0; c < p.NumInputs(); ++c)
    for (int i = 0; i < p.BlockLength(); ++i) p.Inputs()[c][i] = v;
}

TEST(VstPlugin, LoadFailuresLeaveTheWrapperInert) {
  struct Case {
    std::string file;
    const char* error;
  };
  // The error is looked for as a part of LoadError, so the text around it may change; a missing
  // file must be named in it.
  for (const Case& c : {Case{"", "no plug-in"}, Case{VstPluginTestLib("missing"), "zt_missing"},
                        Case{VstPluginTestLib("noentry"), "no VST 2 entry"}, Case{VstPluginTestLib("badmagic"), "bad magic"}}) {
    SCOPED_TRACE(c.file);
    TVSTPlugin p;
    EXPECT_FALSE(p.LoadPlugin(c.file));
    EXPECT_FALSE(p.Loaded);
    EXPECT_EQ(p.Effect, nullptr);
    EXPECT_NE(p.LoadError().find(c.error), std::string::npos) << p.LoadError();
    // With Effect null these calls must still answer: a fixed name, 0 from Dispatch and false from
    // Process.
    EXPECT_EQ(p.GetParamName(0), "Not loaded");
    EXPECT_EQ(p.Dispatch(effGetProgram), 0);
    EXPECT_FALSE(p.Process());
  }
}

TEST(VstPlugin, LoadsThroughEitherEntryName) {
  TVSTPlugin gain, synth;
  ASSERT_TRUE(gain.LoadPlugin(VstPluginTestLib("gain"))) << gain.LoadError();  // VSTPluginMain
  ASSERT_TRUE(synth.LoadPlugin(VstPluginTestLib("synth"))) << synth.LoadError();  // main only
  EXPECT_EQ(gain.PluginName, "ZT Gain");
  EXPECT_EQ(gain.VendorName, "Zarvo Tests");
  EXPECT_TRUE(gain.ProgramChunks);
  EXPECT_FALSE(gain.IsSynth);
  EXPECT_TRUE(synth.IsSynth);
  EXPECT_EQ(synth.NumInputs(), 2);  // never fewer than two buffers
  std::string name;
  EXPECT_TRUE(gain.GetProgramName(1, name));
  EXPECT_EQ(name, "Second");
  // A failed lookup still overwrites name, so only the return value tells a real program from the
  // placeholder.
  EXPECT_FALSE(gain.GetProgramName(2, name));
  EXPECT_EQ(name, "Invalid_prog");
}

TEST(VstPlugin, ParametersCappedAndUnnamedNamesFilledIn) {
  TVSTPlugin p;
  ASSERT_TRUE(p.LoadPlugin(VstPluginTestLib("many"))) << p.LoadError();
  EXPECT_EQ(p.NumParams, TVSTPlugin::kMaxParams);
  // Index 2999 is the last one within the cap and 3000 the first beyond it, hence the two
  // different placeholders.
  EXPECT_EQ(p.GetParamName(2999), "Unnamed");
  EXPECT_EQ(p.GetParamName(3000), "Invalid_param");
  EXPECT_EQ(p.GetParamDisplay(5), "0.50");  // the plug-in gives no text
  EXPECT_EQ(p.PluginName, "zt_many");        // empty product string: the file's name
  EXPECT_EQ(p.VendorName, "Unknown Vendor");
}

TEST(VstPlugin, ProcessesAutomatesAndReadsTheTransport) {
  // Declared before the plug-in and so destroyed after it, because the handler writes here through
  // the pointer it was given.
  struct TSeen {
    std::atomic<int> calls{0};
    std::atomic<float> last{-1};
  } seen;
  TVSTPlugin p;
  p.SetFormat(44100, 44);
  ASSERT_TRUE(p.LoadPlugin(VstPluginTestLib("gain"))) << p.LoadError();
  p.SetAutomateHandler(
      [](void* d, int32_t index, float v) {
        auto* s = static_cast<TSeen*>(d);
        if (index == 0) s->calls++, s->last = v;
      },
      &seen);
  ASSERT_TRUE(p.SetParameter(0, 0.25f));
  Fill(p, 1.0f);
  ASSERT_TRUE(p.Process());
  EXPECT_FLOAT_EQ(p.Outputs()[0][0], 0.5f);
  EXPECT_FLOAT_EQ(p.Outputs()[1][43], 0.5f);
  // The single call comes from the one block processed; SetParameter adds none of its own.
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FLOAT_EQ(seen.last, 0.25f);
  // audioMasterGetTime gives an address: truncated to 32 bits it would crash
  // the plug-in. Unlinked, our own record with a fixed tempo.
  EXPECT_EQ(p.Dispatch(effVendorSpecific, kZtLastTempo), 100000);
  VstTimeInfo song{};
  song.tempo = 133.0;
  song.flags = kVstTempoValid;
  p.SetTimeInfoSource(&song);
  ASSERT_TRUE(p.Process());
  // The tempo comes back as a whole number of thousandths, so 133.0 reads as 133000.
  EXPECT_EQ(p.Dispatch(effVendorSpecific, kZtLastTempo), 133000);
}

TEST(VstPlugin, BlocksAllocateNothingWhileThePluginAutomates) {
  TVSTPlugin p;
  p.SetFormat(44100, 44);
  ASSERT_TRUE(p.LoadPlugin(VstPluginTestLib("gain"))) << p.LoadError();
  int calls = 0;
  p.SetAutomateHandler([](void* d, int32_t, float) { ++*static_cast<int*>(d); }, &calls);
  p.SendMidi(0x90, 60, 100);
  // Taken after SendMidi, so the note's queueing is not counted but what the blocks do with it is.
  // The 100 handler calls checked below show that automation ran inside the measured loop.
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(p.Process());
  EXPECT_EQ(ThreadAllocationCount(), before);
  EXPECT_EQ(calls, 100);
}

TEST(VstPlugin, BusyPluginCostsOneSilentBlockNotAWait) {
  TVSTPlugin p;
  p.SetFormat(44100, 44);
  ASSERT_TRUE(p.LoadPlugin(VstPluginTestLib("gain"))) << p.LoadError();
  Fill(p, 1.0f);
  // Leaves sound in the output buffer. Without it, the zeros checked at the end could not tell a
  // cleared block from one never written.
  ASSERT_TRUE(p.Process());
  ASSERT_NE(p.Outputs()[0][0], 0.0f);
  std::atomic<bool> inside{false}, release{false};
  std::thread gui([&] {
    std::lock_guard lock(VstMutex());  // as a dispatcher call holds it
    inside = true;
    p.Dispatch(effVendorSpecific, kZtHold, 20000, &release);
  });
  while (!inside) std::this_thread::yield();
  // The block comes back while the plug-in is still busy, never waiting for it.
  std::atomic<pid_t> audioThread{0};
  // Starts true, so a false afterwards can only have come from Process.
  std::atomic<bool> processed{false}, played{true};
  std::thread audio([&] {
    audioThread = ThisThreadId();
    played = p.Process();
    processed = true;
  });
  bool waited = false;
  // Ends on either outcome: the block came back, or its thread was seen asleep. processed is read
  // again after the thread check, because the thread may finish between the two; it then looks
  // ended, but waited stays false.
  EXPECT_TRUE(WaitFor([&] {
    if (processed) return true;
    const pid_t t = audioThread.load();
    return waited = t != 0 && ThreadSleepsOrEnded(t) && !processed;
  }));
  // Both threads are released and joined before the checks, since an ASSERT that left the test
  // with a joinable std::thread would terminate the program.
  release = true;
  audio.join();
  gui.join();
  EXPECT_FALSE(waited) << "the block waited for the busy plug-in";
  EXPECT_FALSE(played.load());
  for (int i = 0; i < p.BlockLength(); ++i) ASSERT_EQ(p.Outputs()[0][i], 0.0f) << i;
  EXPECT_EQ(p.SkippedBlocks.load(), 1u);
  EXPECT_TRUE(p.Process());
}

TEST(VstPlugin, InstrumentWithEmptyProcessPlaysThroughReplacing) {
  TVSTPlugin p;
  p.SetFormat(44100, 441);
  ASSERT_TRUE(p.LoadPlugin(VstPluginTestLib("synth"))) << p.LoadError();
  p.SendMidi(0x90, 69, 100);
  int crossings = 0;
  float prev = 0;
  for (int b = 0; b < 100; ++b) {  // one second
    ASSERT_TRUE(p.Process());
    for (int i = 0; i < p.BlockLength(); ++i) {
      const float s = p.Outputs()[0][i];
      // Counts one rising crossing per period. 100 blocks of 441 samples make 44100, one second,
      // so key 69 gives about 440; prev lives across blocks so that crossings at their borders
      // count too.
      if (prev < 0 && s >= 0) ++crossings;
      prev = s;
    }
  }
  EXPECT_NEAR(crossings, 440, 2);
  // The note-off must act from the first sample of the next block.
  p.SendMidi(0x80, 69, 64);
  ASSERT_TRUE(p.Process());
  EXPECT_EQ(p.Outputs()[0][0], 0.0f);
}

TEST(VstPlugin, GrownOutputsSkipBlocksUntilResizedOffTheAudioThread) {
  TVSTPlugin p;
  p.SetFormat(44100, 44);
  ASSERT_TRUE(p.LoadPlugin(VstPluginTestLib("grow"))) << p.LoadError();
  // The plug-in now has six outputs, but the wrapper only marks the change as pending and keeps
  // its two buffers until ApplyIoChange.
  EXPECT_EQ(p.Dispatch(effVendorSpecific, kZtGrow, 6), 1);
  EXPECT_TRUE(p.IoChangePending());
  EXPECT_EQ(p.NumOutputs(), 2);
  EXPECT_FALSE(p.Process());  // would write six channels into two buffers
  p.ApplyIoChange();
  EXPECT_FALSE(p.IoChangePending());
  EXPECT_EQ(p.NumOutputs(), 6);
  Fill(p, 1.0f);
  ASSERT_TRUE(p.Process());
  EXPECT_FLOAT_EQ(p.Outputs()[5][0], 1.0f);
}

TEST(VstPlugin, ChunkRoundTripsIntoAFreshInstance) {
  TVSTPlugin a, b;
  ASSERT_TRUE(a.LoadPlugin(VstPluginTestLib("gain")));
  ASSERT_TRUE(b.LoadPlugin(VstPluginTestLib("gain")));
  // 0.8125 is 13/16, exact in binary, so the value can be compared with EXPECT_EQ after the round
  // trip.
  a.SetParameter(0, 0.8125f);
  std::vector<uint8_t> chunk = a.GetChunk(false);
  ASSERT_EQ(chunk.size(), sizeof(float));
  ASSERT_TRUE(b.SetChunk(chunk.data(), chunk.size(), false));
  float v;
  ASSERT_TRUE(b.GetParameter(0, v));
  EXPECT_EQ(v, 0.8125f);
}

TEST(VstPlugin, HostAnswersCanDoWithoutRegardToCase) {
  TVSTPlugin p;
  ASSERT_TRUE(p.LoadPlugin(VstPluginTestLib("gain")));
  char upper[] = "SIZEWINDOW", other[] = "offline";
  // VST 2 spells this sizeWindow; 1 stands for yes and -1 for no.
  EXPECT_EQ(p.HostCall(audioMasterCanDo, 0, 0, upper, 0), 1);
  EXPECT_EQ(p.HostCall(audioMasterCanDo, 0, 0, other, 0), -1);
}

}  // namespace
