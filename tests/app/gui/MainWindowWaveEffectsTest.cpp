// The wave editor's effects in the running program: the effect host that the
// start-up installs makes the built-in card the Effects menu names, and
// "Apply Effect..." opens the program's effect dialog and writes the effect
// into the selection as one undo step.
#include <gtest/gtest.h>

#include <cstring>

#include "../../audio/AudioTestSupport.h"
#include "MainWindowTestSupport.h"
#include "WaveEffectSteps.h"
#include "dialogs/gui/AudioFileFxDlg.h"

namespace {

class MainWindowWaveEffects : public mainwindowtest::TMainWindowTest {};

TEST_F(MainWindowWaveEffects, MenuLoadsTheBuiltInDelayAndApplyWritesItThroughTheDialog) {
  std::vector<float> samples(88200);  // longer than the delay's default time
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 50 < 25) ? 0.5f : -0.5f;
  std::vector<uint8_t> chunks, data(samples.size() * 4);
  std::memcpy(data.data(), samples.data(), data.size());
  audiotest::PutChunk(chunks, "fmt ", audiotest::FmtBody(3, 1, 44100, 32));
  audiotest::PutChunk(chunks, "data", data);
  const std::string file = Home.Path + "fx.wav";
  audiotest::WriteBytes(file, audiotest::Riff(chunks));

  std::vector<std::string> captions;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    captions.push_back(d.Caption());
    static_cast<TModalDialog_AudioFileFX&>(d).QuickButton6->click();  // "No Fade"
    d.SetModalResult(kModalOk);
  });
  const TWaveEffectRun run = RunMenuDelayOnWave(file);
  SetDialogOpenedHook(nullptr);
  EXPECT_TRUE(run.Loaded);
  EXPECT_EQ(run.CardName, "Delay");
  EXPECT_TRUE(run.Applied);
  EXPECT_EQ(captions, (std::vector<std::string>{"Audio File FX"}));
  EXPECT_TRUE(run.Freed) << "applying frees the effect";
  EXPECT_TRUE(run.Changed);
  EXPECT_TRUE(run.UndoRestores);
}

}  // namespace
