/*
 * Finds the mixer among the main window's direct children by object name, so no pointer to it is
 * stored.
 */
#include "app/gui/MainWindowMixer.h"

#include "app/gui/MainWindow.h"
#include "app/gui/MainWindowInput.h"
#include "sequencer/Sequencer.h"
#include "views/gui/MixerWindow.h"

TAAForm_Mixer* MainMixer(TAAForm_Main& main) {
  return main.findChild<TAAForm_Mixer*>("AAForm_Mixer", Qt::FindDirectChildrenOnly);
}

TAAForm_Mixer* ShowMainMixer(TAAForm_Main& main) {
  TSequencer* seq = main.Sequencer ? main.Sequencer : CurrentSequencer;
  TAAForm_Mixer* mixer = MainMixer(main);
  if (!mixer) {
    mixer = new TAAForm_Mixer(&main);
    mixer->setAttribute(Qt::WA_DeleteOnClose, true);
    mixer->setProperty(kInputWindowProperty, static_cast<int>(TInputWindow::Mixer));
  }
  // Runs for a new mixer and for one still on another song; without a song the mixer opens as it
  // is.
  if (seq && mixer->Sequencer() != seq) {
    mixer->SetSequencer(seq);
    mixer->TracksChanged();
  }
  mixer->show();
  mixer->raise();
  mixer->activateWindow();
  return mixer;
}
