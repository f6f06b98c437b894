#include "app/gui/MainWindowSampler.h"

#include "app/DeltaApplication.h"
#include "app/gui/MainWindow.h"
#include "views/gui/SamplerWindow.h"

void ShowProjectSampler(TAAForm_Main& main, TSequencer* sequencer) {
  if (!sequencer) return;
  const bool shared = GlobalApp && GlobalApp->Options.MDIMainWindows;
  ShowSamplerWindow(*sequencer, &main, shared ? main.ChildArea() : nullptr);
}
