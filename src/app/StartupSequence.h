#pragma once
// The start-up of the program's units in one fixed order after the
// single-instance test, and the shut-down that frees them in reverse.
//
// Program:  StartupSequence -> application object -> InitStandalone -> main window
//           ... close: ShutdownAll (everything but the windows and the locks)
//           -> windows destroyed -> ShutdownSequence -> FinalizeUnits.
// Headless (zarvo-batch, tests): InitWholeSystemHeadless / ShutdownWholeSystemHeadless.

#include <string>
#include <vector>

struct TStartupStep {
  int Number;
  const char* Name;
  void (*Run)();  // null: nothing to do here (NotNeeded says why)
  const char* NotNeeded = nullptr;  // why a step without a routine has nothing to do on Linux
};

// The 34 unit start-ups in their order.
const std::vector<TStartupStep>& StartupSteps();
// The steps of ShutdownEarlyUnits and ShutdownSequence, in their order.
const std::vector<TStartupStep>& EarlyShutdownSteps();
const std::vector<TStartupStep>& LateShutdownSteps();

// True when the start-up ran; false (after the refusal message) when another instance runs.
bool StartupSequence(const std::string& identifier, const std::string& programName);
void ShutdownEarlyUnits();
// Steps 1-9 of the close handler, each guarded; the windows are not touched.
void ShutdownAll();
// Frees the units' shared objects; the audio lock goes last. Run after every window is gone.
void ShutdownSequence();
// Releases what the units' finalisation releases at process end (settings
// file, folder texts, search paths, progress window, trace log state).
void FinalizeUnits();
// The message a second instance shows.
std::string AlreadyRunningMessage(const std::string& programName);

// Hooks of the close handler's steps whose units live elsewhere.
struct TShutdownHooks {
  void (*FreeProjects)() = nullptr;            // GlobalProjects with every project
  void (*UnregisterEngineClient)() = nullptr;  // the last client stops the sound engine
  void (*SaveWaveEditorOptions)() = nullptr;
};
TShutdownHooks& ShutdownHooks();
// The program's splash closer (ShutdownEarlyUnits calls it) and the sampler
// engine's free (ShutdownAll calls it after the sound engine has stopped).
void SetCloseSplashRoutine(void (*routine)());
void SetDoneSamplerEngineRoutine(void (*routine)());

// Headless: the start-up units, the application object and InitStandalone,
// without windows. False (message already reported) when the start-up fails.
bool InitWholeSystemHeadless();
void ShutdownWholeSystemHeadless();
