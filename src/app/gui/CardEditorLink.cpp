#include "app/gui/CardEditorLink.h"

#include "app/HelpTopics.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/gui/DesignPanel.h"
#include "plugin/DSPPluginX.h"
#include "plugin/ParamDetails.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/VstPluginWindow.h"
#include "rack/Synth.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "rack/gui/PCKeyboardWindow.h"
#include "sequencer/Sequencer.h"

namespace {

TSynth* RackOf(TDSPPLuginX& card) { return dynamic_cast<TSynth*>(card.RackLink); }

}  // namespace

void InstallCardEditorWindows() {
  InstallCardEditorHook();
  TCardWindowLinks& links = CardWindowLinks();
  links.CardActivated = [](TDSPPLuginX& card) {
    if (TSynth* synth = RackOf(card)) synth->SetActiveCard(card.RackId);
  };
  links.SongModified = [](TDSPPLuginX& card) {
    if (TSynth* synth = RackOf(card); synth && synth->Sequencer) synth->Sequencer->SetModified();
  };
  links.ResetKeyboardTranspose = [] {
    // The keyboard belongs to the active project's rack; every rack's goes back to C4.
    if (TSequencer* seq = CurrentSequencer)
      if (auto* synth = dynamic_cast<TSynth*>(seq->Synth)) synth->Keyboard.ResetRootKey();
  };
  links.CardPort = [](TDSPPLuginX& card) -> int32_t {
    TSynth* synth = RackOf(card);
    TSynthCardSlot* slot = synth ? synth->SlotOf(&card) : nullptr;
    return slot ? slot->Id : card.RackId;
  };
  links.PortUser = [](TDSPPLuginX& card, int32_t port) -> std::string {
    TSynth* synth = RackOf(card);
    TSynthCardSlot* slot = synth ? synth->SlotById(port) : nullptr;
    TDSPPLuginX* other = slot ? slot->Card() : nullptr;
    if (!other || other == &card) return {};
    return other->GetDisplayName() + " - " + other->SecondName;
  };
  links.SetCardPort = [](TDSPPLuginX& card, int32_t port) {
    TSynth* synth = RackOf(card);
    TSynthCardSlot* slot = synth ? synth->SlotOf(&card) : nullptr;
    if (!slot) return;
    slot->Id = port;
    card.RackId = static_cast<int16_t>(port);
    if (synth->Sequencer) synth->Sequencer->PostDataChanged();
  };
  links.ShowHelp = [](int32_t context) { ShowHelpContext(context); };
  links.ShowKeyboardMap = [] { ShowPCKeyMapDialog(); };
  // A design card shows its design's front panel, played with the mouse.
  links.FrontPanel = [](TDSPPLuginX& card) -> QWidget* {
    auto* design = dynamic_cast<TPBPlugin*>(&card);
    TSPList* list = design ? design->Master().List() : nullptr;
    if (!list) return nullptr;
    auto* panel = new TDesignPanel(*list);
    list->AttachPanel(panel, true);
    return panel;
  };
  VstWindowLinks().ShowKeyboardMap = [] { ShowPCKeyMapDialog(); };
  KeyboardWindowLinks().ShowHelp = [](int32_t context) { ShowHelpContext(context); };
  VstWindowLinks().ScaleParameter = [](TDSPPLuginX& card) { return card.ScaleParameterDialog(); };
  InstallControllerMapWindow();
  VstWindowLinks().ShowControllerMap = [](TDSPPLuginX& card) { ShowControllerMapWindow(card); };
  CardEditorHook().ShowParamDetails = [](TDSPPLuginX& card, int32_t parameter) { ShowParameterDetails(card, parameter); };
}
