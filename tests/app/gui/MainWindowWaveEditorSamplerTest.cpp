// The running program's sampler edits its samples in the wave editor window
// (kept apart: the wave object's header and the sequencer's do not mix).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "../../base/ProgramHome.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "audio/AudioTestSupport.h"
#include "audio/WavePlaybackState.h"
#include "base/UiServices.h"
#include "sampler/WaveEditorAdapter.h"
#include "views/gui/WaveEditorWindow.h"

TEST(MainWindowWaveEditorSampler, TheSamplerEditsInTheWindow) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main window;
    ASSERT_TRUE(window.InitWholeSystem());
    ASSERT_TRUE(TWaveEditorAdapter::ShowEditor);
    const std::string path = home.Path + "sample.wav";
    audiotest::WriteBytes(path, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
    TWaveEditorAdapter adapter;
    ASSERT_TRUE(adapter.OpenFile(path));
    QStringList captions;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<TWaveEditorWindow*>(w); editor && editor->isVisible()) {
          captions << editor->windowTitle();
          editor->close();
        }
    });
    closer.start();
    EXPECT_FALSE(adapter.EditModal()) << "unchanged: the sampler hears Cancel";
    ASSERT_EQ(captions.size(), 1);
    // The sample's work file and how it is edited.
    EXPECT_TRUE(captions[0].endsWith(".wav ( Offline Edit 32 bit  float )")) << captions[0].toStdString();
    ReleasePlaybackState(&adapter.Wave());
    window.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}
