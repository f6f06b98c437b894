#pragma once
// The arrangement's links to the song object: the edit commands, snap dialogs,
// freezing and settings its menus run (one per sequencer), and the menus and
// note dialog the song windows open (installed once for the program).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arrangement/ArrangerMenus.h"

class TSequencer;
class TEditCommands;

class TSequencerArrangerCommands : public TArrangerCommands {
 public:
  explicit TSequencerArrangerCommands(TSequencer& seq);
  ~TSequencerArrangerCommands() override;

  // The edit commands of the program's menus for this song; none: a set of its own.
  std::function<TEditCommands*()> EditCommandsSource;
  std::function<void(int32_t)> HelpTopic;

  TEditGuard* EditGuard() override;
  bool Edit(TArrangerEdit what) override;
  bool ShiftX(int32_t ticks) override;
  bool SnapDialog(TSnapDialogKind kind, int32_t initial, int32_t& value) override;
  void SnapGridChosen(int32_t tag) override;
  bool OpenClipEditor(int32_t clipId) override;
  TOfflineTracks* FrozenStore() override;
  bool RenderFrozen(TRenderResult& result) override;
  bool Unfreeze(TSequencerTrack* track) override;
  bool SafeLoop() const override;
  void SetSafeLoop(bool on) override;
  void ShowHelp(int32_t context) override {
    if (HelpTopic) HelpTopic(context);
  }

 private:
  TEditCommands* Commands();
  TSequencer& Seq_;
  std::unique_ptr<TEditCommands> Own_;
};

// Installs the arrangement's menus as the song windows' TArrangementUi (once).
void InstallArrangementMenus();
