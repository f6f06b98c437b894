// A new project's song starts with the program's MIDI time adjust as the
// offset the dispatch adds to MIDI-port tracks.
#include <gtest/gtest.h>

#include "StartedSystem.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "sequencer/Sequencer.h"

TEST(NewProjectMidiAdjust, NewProjectCopiesTheProgramsMidiTimeAdjust) {
  TProgramHome home;
  TStartedSystem system;
  ASSERT_TRUE(system.Started);
  ASSERT_NE(GlobalApp, nullptr);
  ASSERT_NE(GlobalProjects, nullptr);
  GlobalApp->Options.XMidiAdjust = -12.5f;
  ASSERT_TRUE(GlobalProjects->NewDeltaProject());
  auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(GlobalProjects->Count() - 1));
  ASSERT_NE(project, nullptr);
  EXPECT_FLOAT_EQ(project->Sequencer()->MidiTickOffset, -12.5f);
  EXPECT_DOUBLE_EQ(project->Sequencer()->MidiPortTickOffset(), -12.5);
  EXPECT_FLOAT_EQ(project->Sequencer()->MidiTimeAdjust, -12.5f);
}
