/*
 * Carries out the rack commands that add, swap or edit cards. CanStartChooserCommand vets a
 * command before the chooser opens, and ApplyChosenCard finishes it once the chooser has added a
 * card: wires move in one audio lock hold, then tracks, deletion and port routing follow outside
 * it. AddDesignCard takes its card back out if the design fails to open. CardPropertiesFields
 * fills the dialog's working copy, which EditCardProperties writes back.
 */
#include "rack/RackCardCommands.h"

#include <tuple>
#include <vector>

#include "base/UiServices.h"
#include "cards/hosts/DesignHostCard.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "plugin/HostMessages.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

bool AddDesignCard(TSynth& synth, const std::string& fileName, int32_t top, int32_t left, bool interactive) {
  const int32_t id = synth.NewCardId();
  if (!synth.AddSynthCard(kDesignCardModuleId, top, left, id, interactive)) return false;
  // A card of another type gives null here; error then stays empty and the message below falls
  // back to the file name.
  auto* card = dynamic_cast<TPBPlugin*>(synth.CardObject(id));
  std::string error;
  // The design is read aside; the card swaps it in under the lock.
  if (!card || !card->Master().OpenDesign(fileName, &error)) {
    synth.DeleteCard(id);
    ShowErrorMessage(error.empty() ? "Cannot open \"" + fileName + "\"" : error);
    return false;
  }
  card->TakeDesignIdentity(fileName);
  return true;
}

bool CanStartChooserCommand(TSynth& synth, TChooserCommand command, int32_t cardId) {
  if (synth.Sequencer && (synth.Sequencer->IsPlaying() || synth.Sequencer->Recording)) {
    ShowInfoMessage("Not during playback or recording.");
    return false;
  }
  const TSynthCardSlot* slot = synth.SlotById(cardId);
  // Must come before the category test, which dereferences the card.
  if (!slot || !slot->Card()) return false;
  if (command == TChooserCommand::Replace && slot == synth.MasterSlot) {
    ShowInfoMessage("Cannot replace master card. Try insert before or clone FX");
    return false;
  }
  if (command == TChooserCommand::InsertBefore && slot->Card()->GetCategory() == kCategoryInstrument) {
    ShowInfoMessage("Cannot insert before an instrument. Insert before effects only.");
    return false;
  }
  return true;
}

namespace {

// Every wire into the card, as (source id, source port, input port, kind).
std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> InputWiresOf(TDSPPLuginX& card) {
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> wires;
  for (int32_t kind : {0, 1}) {
    const TInputOutPutArray& ports = kind == 1 ? card.MidiInputs : card.AudioInputs;
    for (size_t i = 0; i < ports.size(); ++i)
      for (const auto& w : ports[i]->Wires)
        if (TDSPPLuginX* source = w->Remote())
          wires.emplace_back(source->RackId, w->RemotePort, static_cast<int32_t>(i), kind);
  }
  return wires;
}

}  // namespace

bool ApplyChosenCard(TSynth& synth, TChooserCommand command, int32_t oldId) {
  TSynthCardSlot* newSlot = synth.LastAddedSlot;
  TSynthCardSlot* oldSlot = synth.SlotById(oldId);
  // If the chooser added nothing, LastAddedSlot can still be the old card itself, which the
  // pointer comparison catches.
  if (!newSlot || !oldSlot || newSlot == oldSlot || !newSlot->Card() || !oldSlot->Card()) return false;
  TDSPPLuginX& fresh = *newSlot->Card();
  TDSPPLuginX& old = *oldSlot->Card();
  const int32_t newId = newSlot->Id;
  {
    // One hold: the render never meets the wires half moved.
    TAudioLockGuard lock;
    // The copy has to precede the disconnecting below, or there would be no wires left to take
    // over. With "Insert Before", A to old first becomes A to old plus A to new; then A to old
    // goes and new to old is joined.
    synth.CopyInputWires(old, fresh);
    if (command != TChooserCommand::InsertBefore) synth.CopyOutputWires(old, fresh);
    if (command == TChooserCommand::InsertBefore) {
      for (const auto& [sourceId, sourcePort, port, kind] : InputWiresOf(old))
        synth.DisconnectCards(sourceId, sourcePort, oldId, port, kind);
      // The new card feeds the old one (no message can come up under the lock).
      const bool canFeed = !old.AudioInputs.empty() && old.AudioInputs[0]->Valid && !fresh.AudioOutputs.empty() &&
                           fresh.AudioOutputs[0]->Valid;
      // The input end is made only if the output end was accepted, so a refused connection leaves
      // no half wire. Only audio port 0 is joined on both sides.
      if (canFeed && fresh.ConnectOutput(0, 0, false, 1.0, old.GetCardHandle()))
        old.ConnectInput(0, 0, false, 1.0, fresh.GetCardHandle());
    }
    old.ConnectionsChanged();
    fresh.ConnectionsChanged();
    synth.RoutingDirty = true;
  }
  TSequencer* seq = synth.Sequencer;
  if (command == TChooserCommand::Replace) {
    // The tracks that played the old card play the new one.
    if (seq && seq->Tracks)
      for (int i = 0; i < seq->Tracks->Count(); ++i)
        if (TSequencerTrack* t = seq->Tracks->GetTrack(i); t && t->TrackType == ttSynth && t->Port == oldId) {
          t->SetPort(static_cast<int16_t>(newId));
          t->RefreshOutput();
        }
    // From here the references old and oldSlot must not be used; the steps below work from the
    // synth and sequencer alone.
    synth.DeleteCard(oldId);
  }
  if (seq) {
    seq->SetModified();
    if (seq->Tracks) seq->Tracks->ApplyAll();
  }
  synth.RebuildPortRouting();
  if (seq) seq->NotifyDataChanged();
  return true;
}

TCardPropertiesFields CardPropertiesFields(const TSynthCardSlot& slot) {
  TCardPropertiesFields f;
  if (const TDSPPLuginX* card = slot.Card()) {
    f.Name = card->GetDisplayName();
    f.Description = card->Description;
  }
  f.Caption = slot.Caption;
  f.Properties = slot.Properties;
  return f;
}

bool EditCardProperties(TSynth& synth, TSynthCardSlot& slot) {
  TDSPPLuginX* card = slot.Card();
  if (!card) return false;
  // The dialog edits this copy, so a cancel leaves the slot and the card untouched.
  TCardPropertiesFields f = CardPropertiesFields(slot);
  if (!Ui().Ask(f)) return false;
  // The card may have left the rack while the dialog was open.
  if (slot.Card() != card) return false;
  {
    TAudioLockGuard lock;
    card->Description = std::move(f.Description);
    slot.Caption = std::move(f.Caption);
    // Bounded by both lists, as the slot's own list may have changed length while the dialog was
    // open.
    for (size_t i = 0; i < f.Properties.size() && i < slot.Properties.size(); ++i) slot.Properties[i] = f.Properties[i];
  }
  // Sent after the lock is released, with the new values already in place.
  card->HostMessage(kHostSettingsChanged, nullptr, 0, 0, 0);
  synth.RebuildPortRouting();
  if (synth.Sequencer) synth.Sequencer->SetModified();
  return true;
}
