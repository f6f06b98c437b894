/*
 * Opens the song's sampler window and its SoundFont list on behalf of the main window.
 */
#include "app/gui/MainWindowSampler.h"

#include <QPointer>

#include "app/DeltaApplication.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MainWindowInput.h"
#include "dialogs/gui/SoundFontBanksDlg.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/Sequencer.h"
#include "views/gui/SamplerWindow.h"

void ShowProjectSampler(TAAForm_Main& main, TSequencer* sequencer) {
  if (!sequencer) return;
  // ChildArea() creates the workspace on first use, so it is called only when the option asks for
  // it.
  const bool shared = GlobalApp && GlobalApp->Options.MDIMainWindows;
  // MIDI in goes to the window's preview card while it is the active window.
  if (TSamplerWindow* w = ShowSamplerWindow(*sequencer, &main, shared ? main.ChildArea() : nullptr))
    w->setProperty(kInputWindowProperty, static_cast<int>(TInputWindow::Sampler));
}

void ShowProjectSoundFonts(TAAForm_Main& main, TSequencer* sequencer) {
  auto* engine = sequencer ? dynamic_cast<TSamplerEngine*>(sequencer->SamplerEngine) : nullptr;
  if (!engine) return;
  // DialogMaker is static and outlives this call. The QPointer turns null if the main window is
  // destroyed, so the dialog is then made without a parent instead of with a dangling one.
  TSoundFonts::DialogMaker = [owner = QPointer<QWidget>(&main)](TSoundFonts& list) {
    return MakeSoundFontsDialog(list, owner.data());
  };
  engine->SoundFonts.ShowDialog();
}
