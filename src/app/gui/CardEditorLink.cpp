/*
 * Fills the tables of callbacks through which card windows, plug-in windows and the designer reach
 * the rack, the song and the program's options. InstallCardEditorWindows does it all in one run;
 * afterwards control enters through the stored lambdas, which look up the rack or current song
 * when called and mostly do nothing if it is gone. Program changes go to the song's undo history
 * as before and after images. The structure editor's look is copied between its scheme and the
 * options in both directions.
 */
#include "app/gui/CardEditorLink.h"

#include "app/HelpTopics.h"
#include "app/MenuCommands.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "cards/hosts/DesignHostCard.h"
#include "app/DeltaApplication.h"
#include "designer/gui/DesignPanel.h"
#include "designer/gui/DesignerDialogs.h"
#include "designer/gui/PanelWindow.h"
#include "designer/gui/StructureScheme.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/CardProgramUndo.h"
#include "plugin/DSPPluginX.h"
#include "plugin/ParamDetails.h"
#include "plugin/PluginScan.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/VstPluginWindow.h"
#include "rack/Synth.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "rack/gui/PCKeyboardWindow.h"
#include "sequencer/EditGuardSnapshots.h"
#include "sequencer/Sequencer.h"

namespace {

// Null for a card whose link is not a TSynth, such as one outside the rack, so callers test the
// result.
TSynth* RackOf(TDSPPLuginX& card) { return dynamic_cast<TSynth*>(card.RackLink); }

// A card's program change becomes a step of its song's history. The step
// finds its card again by serial, so a card removed since changes nothing.
void RecordCardProgramChange(TDSPBasePlugin& base, const std::string& caption, int32_t program,
                             std::vector<uint8_t> before, std::vector<uint8_t> after) {
  auto* card = dynamic_cast<TDSPPLuginX*>(&base);
  TSynth* synth = card ? RackOf(*card) : nullptr;
  TSequencer* seq = synth ? synth->Sequencer : nullptr;
  // Without a rack, a song or its undo manager the change stands, but no step is recorded.
  if (!seq || !seq->UndoManager) return;
  auto restore = [seq](TUndoRedo& step, bool isUndo) {
    // Undo reads the image taken before the change, redo the one taken after; both streams have
    // the same layout.
    TUndoStream& s = isUndo ? *step.UndoStream : *step.RedoStream;
    // Setting the position anew lets the same step be undone and redone repeatedly. The layout is
    // 2 bytes of kind, 8 of serial, 4 of program index, then the image.
    s.SetPosition(sizeof(int16_t));  // the kind
    int64_t serial = 0;
    int32_t index = 0;
    s.ReadBuffer(&serial, sizeof serial);
    s.ReadBuffer(&index, sizeof index);
    // The image has no stored length: it is whatever follows the header. A stream of 114 bytes
    // leaves 114 - 14 = 100 for it.
    std::vector<uint8_t> image(static_cast<size_t>(s.GetSize() - s.GetPosition()));
    s.ReadBuffer(image.data(), image.size());
    auto* rack = dynamic_cast<TSynth*>(seq->Synth);
    for (int32_t i = 0; rack && i < rack->CardCount(); ++i)
      if (TDSPPLuginX* c = rack->SlotAt(i).Card(); c && CardSerial(*c) == serial) {
        RestoreCardProgramImage(*c, index, image);
        seq->SetModified();
        return;
      }
    ShowInfoMessage("The card of \"" + step.Caption + "\" is no longer in the rack.");
  };
  TUndoRedo* step = NewMemUndoStep(seq->UndoManager.get(), caption, kUndoKindCardProgram, restore, nullptr);
  // Held in memory only: the kind first (as every step of the song's history), then the card and program.
  const int16_t kind = kUndoKindCardProgram;
  const int64_t serial = CardSerial(*card);
  // Field order and widths here must match the reads in restore above; change both together.
  for (const auto& [stream, bytes] :
       {std::pair{step->UndoStream.get(), &before}, std::pair{step->RedoStream.get(), &after}}) {
    stream->WriteBuffer(&kind, sizeof kind);
    stream->WriteBuffer(&serial, sizeof serial);
    stream->WriteBuffer(&program, sizeof program);
    stream->WriteBuffer(bytes->data(), bytes->size());
  }
  // Added once both streams are filled, so the history receives a complete step.
  seq->UndoManager->AddStep(step);
  seq->SetModified();
}

}  // namespace

namespace {

// The structure editor's look lives in the program's options.
void SchemeFromOptions() {
  if (!GlobalApp) return;
  const TOptionsRecord& o = GlobalApp->Options;
  TStructureScheme& s = StructureScheme();
  std::copy(std::begin(o.ScdColors), std::end(o.ScdColors), s.Colors);
  s.UseWindowsColors = o.ScdUseWindowsColors;
  // Unset or odd options fall back to usable values: an empty font name to Arial, a font size of 0
  // to 8. An IOSize other than 5 or 11 becomes 8, so 7 gives 8.
  s.FontName = o.ScdFontName.empty() ? std::string("Arial") : o.ScdFontName;
  s.FontColor = o.ScdFontColor;
  s.FontSize = o.ScdFontSize > 0 ? o.ScdFontSize : 8;
  s.IOSize = o.IOSize == 5 || o.IOSize == 11 ? o.IOSize : 8;
  s.KeepOnTop = o.KeepSCDOnTop;
}

void InstallDesignerWindows() {
  // Must come first: the code below wraps the ExportDesign hook, and a later install could replace
  // the wrapper.
  InstallDesignWindowHooks();
  // An exported design is tested at once, as a scan would: the VST menu offers it.
  if (auto& exportDesign = DesignWindowHooks().ExportDesign)
    exportDesign = [made = exportDesign](TSPMaster& master, const std::string& fileName) {
      // An empty string means the export succeeded, and only then is the file examined. The result
      // of that test is dropped; the caller gets the export's own error text.
      const std::string error = made(master, fileName);
      if (error.empty()) (void)GetVSTDllInfo(fileName);
      return error;
    };
  SchemeFromOptions();
  TStructureScheme& s = StructureScheme();
  // The way back from SchemeFromOptions: copies the edited look into the options record.
  s.Store = [] {
    if (!GlobalApp) return;
    TOptionsRecord& o = GlobalApp->Options;
    const TStructureScheme& c = StructureScheme();
    std::copy(std::begin(c.Colors), std::end(c.Colors), o.ScdColors);
    o.ScdUseWindowsColors = c.UseWindowsColors;
    o.ScdFontName = c.FontName;
    o.ScdFontColor = c.FontColor;
    o.ScdFontSize = c.FontSize;
    o.IOSize = c.IOSize;
  };
  // A preset changes the options, not the scheme, so the scheme is reloaded afterwards; without
  // that the editor would keep its old colours. Any number other than 2, 3 or 4 picks preset 1.
  s.ApplyDefaultSet = [](int set) {
    if (!GlobalApp) return;
    switch (set) {
      case 2: GlobalApp->SetDesignerColorPreset2(); break;
      case 3: GlobalApp->SetDesignerColorPreset3(); break;
      case 4: GlobalApp->SetDesignerColorPreset4(); break;
      default: GlobalApp->SetDesignerColorPreset1(); break;
    }
    SchemeFromOptions();
  };
  DesignerServices().ShowHelp = [](int context) { ShowHelpContext(context); };
  DesignerServices().ShowKeyboardMap = [] { ShowPCKeyMapDialog(); };
  DesignerServices().ResetKeyboard = [] {
    if (TSequencer* seq = CurrentSequencer)
      if (auto* synth = dynamic_cast<TSynth*>(seq->Synth)) synth->Keyboard.ResetRootKey();
  };
}

}  // namespace

// Order matters inside: the plug-in windows take copies of some card window links, so those links
// must be set before they are copied.
void InstallCardEditorWindows() {
  InstallCardEditorHook();
  InstallDesignerWindows();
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
  // The slot's Id is the port. A card that its rack has no slot for answers with its own RackId.
  links.CardPort = [](TDSPPLuginX& card) -> int32_t {
    TSynth* synth = RackOf(card);
    if (!synth) return -1;  // the wave editor's effect, outside the rack
    TSynthCardSlot* slot = synth->SlotOf(&card);
    return slot ? slot->Id : card.RackId;
  };
  // Names the other card on a port. The text is empty for a free port and also for the card's own,
  // so keeping the present port does not count as a clash.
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
    // The port is held twice, in the slot and in the card, and both must change together: PortUser
    // searches by slot Id, while CardActivated passes on RackId. The card's copy has 16 bits, so
    // the port must fit them.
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
    // Each call makes a new panel and attaches it to the design's list before returning it. Other
    // kinds of card, and designs without a list, have given null above.
    auto* panel = new TDesignPanel(*list);
    list->AttachPanel(panel, true);
    return panel;
  };
  VstWindowLinks().ShowKeyboardMap = [] { ShowPCKeyMapDialog(); };
  // A plug-in's own window in front makes its card the one the PC keyboard plays.
  VstWindowLinks().CardActivated = links.CardActivated;
  // This is a copy as well: replacing the link in CardWindowLinks later does not reach the plug-in
  // windows.
  VstWindowLinks().ResetKeyboardTranspose = links.ResetKeyboardTranspose;
  VstWindowLinks().KeyboardChannelChanged = [](int channel) { SetPCKeyboardChannelSetting(channel); };
  // The key map names its octaves by what the keys play now.
  TPCKeyMapBox::FirstNoteOf = [] {
    // Octave 4 with a transpose of 2 gives 12 * 4 + 2 = 50. Without a rack the answer is 48, the
    // same as octave 4 untransposed.
    auto* synth = CurrentSequencer ? dynamic_cast<TSynth*>(CurrentSequencer->Synth) : nullptr;
    return synth ? 12 * synth->Keyboard.Octave() + synth->Keyboard.Transpose() : 48;
  };
  KeyboardWindowLinks().ShowHelp = [](int32_t context) { ShowHelpContext(context); };
  VstWindowLinks().ScaleParameter = [](TDSPPLuginX& card) { return card.ScaleParameterDialog(); };
  InstallControllerMapWindow();
  VstWindowLinks().ShowControllerMap = [](TDSPPLuginX& card) { ShowControllerMapWindow(card); };
  CardEditorHook().ShowParamDetails = [](TDSPPLuginX& card, int32_t parameter) { ShowParameterDetails(card, parameter); };
  // "KBChn" on a card's panel shows and sets the program's PC keyboard channel.
  KeyboardChannelLink().Get = [] { return static_cast<int32_t>(PCKeyboardChannelSetting()); };
  KeyboardChannelLink().Set = [](int32_t channel) { SetPCKeyboardChannelSetting(channel); };
  // From here on, program changes reported through this link become undo steps.
  CardProgramUndoLink().Record = RecordCardProgramChange;
}
