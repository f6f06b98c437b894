// Storing and restoring the rack: card states, the synth stream, .dsc files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"
#include "plugin/HostMessages.h"

namespace {

// Gain 1.0 is stored as 127, and ReadConfig divides by 127 again. The steps are coarse: 0.25 is
// stored as 32 and comes back as about 0.252.
int16_t GainRecord(double gain) { return static_cast<int16_t>(std::nearbyint(gain * 127.0)); }

// Cuts at the last slash of either kind; a name without one is returned whole.
std::string FileNameOf(const std::string& module) {
  const size_t p = module.find_last_of("/\\");
  return p == std::string::npos ? module : module.substr(p + 1);
}

}  // namespace

// The lock is held over the whole walk, so cards, plug-in chunks and wires all belong to the same
// moment. Slots without a card are left out.
std::vector<TSynthCardState> TSynth::StoreCardStates() const {
  std::vector<TSynthCardState> list;
  TAudioLockGuard lock;
  // The id a wire's far end is stored under: its slot's id, else the card's own RackId, else 0
  // when there is no card at the far end.
  auto idOf = [this](const TDSPPLuginX* c) -> int16_t {
    const TSynthCardSlot* s = SlotOf(c);
    return static_cast<int16_t>(s ? s->Id : (c ? c->RackId : 0));
  };
  for (const auto& slot : CardList) {
    TDSPPLuginX* c = slot->Card();
    if (!c) continue;
    TSynthCardState s;
    // Stored text is in code page 1252 while the rack works in UTF-8; ReadConfig converts it back.
    s.Caption = Utf8ToCp1252(slot->Caption);
    s.CardId = slot->Id;
    s.SlotFlag = slot->SlotFlag;
    s.PanelTop = slot->PanelTop;
    s.PanelLeft = slot->PanelLeft;
    s.EditorTop = slot->EditorTop;
    s.EditorLeft = slot->EditorLeft;
    s.ModuleName = Utf8ToCp1252(slot->ModuleName);
    for (const auto& f : slot->ModuleFiles) s.ModuleFiles.push_back(Utf8ToCp1252(f));
    s.Properties = slot->Properties;
    TMemoryStream chunk;
    c->SavePluginChunk(chunk);
    s.Chunk = chunk.Bytes();
    const int16_t self = static_cast<int16_t>(slot->Id);
    // A wire between two listed cards is written twice, among the outputs of one and the inputs of
    // the other. Both kinds of record keep the same field order: source port, source card, target
    // port, target card, gain. Swapping two of them would compile and miswire the rack.
    for (bool midi : {false, true}) {
      const TInputOutPutArray& ins = midi ? c->MidiInputs : c->AudioInputs;
      const TInputOutPutArray& outs = midi ? c->MidiOutputs : c->AudioOutputs;
      auto& inRecords = midi ? s.MidiIn : s.AudioIn;
      auto& outRecords = midi ? s.MidiOut : s.AudioOut;
      for (size_t p = 0; p < ins.size(); ++p)
        for (const auto& w : ins[p]->Wires)
          inRecords.push_back({w->RemotePort, idOf(w->Remote()), static_cast<int16_t>(p), self, GainRecord(w->Gain)});
      for (size_t p = 0; p < outs.size(); ++p)
        for (const auto& w : outs[p]->Wires)
          outRecords.push_back({static_cast<int16_t>(p), self, w->RemotePort, idOf(w->Remote()), GainRecord(w->Gain)});
    }
    list.push_back(std::move(s));
  }
  return list;
}

// Replaces the whole rack. All cards are made before any wire, since a wire needs both its ends. A
// card that cannot be opened or whose state cannot be read costs only a message; any other
// exception goes to the caller with the old cards already deleted.
void TSynth::ReadConfig(const std::vector<TSynthCardState>& states) {
  // Old cards are asked about once, before the rack is touched and outside the
  // lock. Their files keep no record of the controllers they used that a card
  // could rebuild a map from, so every answer keeps the cards' new default
  // maps: "Map as it was" and "Convert used CCs only" act as "Take no action".
  if (HasOldControllerMaps(states)) OldControllerConversion(states);
  // Messages wait until the lock is released: a box must not hold up the audio thread.
  std::vector<std::string> messages;
  {
    TAudioLockGuard lock;
    // Keeps CardNotify from reporting program changes during the load. It must be cleared on both
    // ways out, or program reports would stay off afterwards.
    CardNotifyProgramSuppressed = true;
    try {
      DeleteAllCards();
      SetSamplerCard();
      // Pairs each card that was made with its stored state for the wiring pass. The pointers lead
      // into states, which outlives this list.
      std::vector<std::pair<const TSynthCardState*, TDSPPLuginX*>> made;
      for (const TSynthCardState& st : states) {
        const std::string module = Cp1252ToUtf8(st.ModuleName);
        if (!AddSynthCard(module, st.PanelTop, st.PanelLeft, st.CardId, false)) {
          // A refusal text means the plug-in was turned down for a stated reason; without one, the
          // file is reported as not found.
          if (!LastRefusal.empty()) {
            messages.push_back("Cannot open the plug-in \"" + module + "\": " + LastRefusal + ".");
            continue;
          }
          messages.push_back("The system could not find plugin file \"" + FileNameOf(module) +
                           "\"\r\rYou will have to download it from the internet or fix your file paths setup . \r"
                           "Make sure it is in the right paths directory if you want to load the project properly.");
          continue;
        }
        // The new card is taken from the end of the list, so nothing may add another card between
        // AddSynthCard and this line.
        TSynthCardSlot& slot = *CardList.back();
        TDSPPLuginX* c = slot.Card();
        slot.EditorTop = st.EditorTop;
        slot.EditorLeft = st.EditorLeft;
        slot.Caption = Cp1252ToUtf8(st.Caption);
        slot.ModuleFiles.clear();
        for (const auto& f : st.ModuleFiles) slot.ModuleFiles.push_back(Cp1252ToUtf8(f));
        slot.Properties = st.Properties;
        slot.SlotFlag = static_cast<int8_t>(st.SlotFlag);
        if (!st.Chunk.empty()) {
          TMemoryStream chunk(st.Chunk);
          // A chunk that fails to load leaves the card in the rack, and its remaining settings and
          // wires are still restored.
          try {
            c->LoadPluginChunk(chunk);
          } catch (const std::exception& e) {
            messages.push_back("The state of card \"" + slot.Caption + "\" could not be read: " + e.what());
          }
        }
        if (VersionBelow(st.Version, "1.67")) {
          // Old records keep raw values: parameters 0-3, then 10 on.
          for (size_t k = 0; k < st.OldValues.size(); ++k) {
            // Stored values 0 to 3 keep their index, while value 4 goes to parameter 10 and value
            // 5 to 11. The loop ends at the first index the card does not have.
            const int32_t index = k < 4 ? static_cast<int32_t>(k) : static_cast<int32_t>(k) + 6;
            if (!c->IsParamIndex(index)) break;
            const TParamDescriptor& d = c->Descriptor(index);
            // Taken in double so that a very wide range cannot overflow. With limits 0 and 127 a
            // raw 64 becomes about 0.504; a parameter whose limits are equal is skipped, as it
            // would divide by zero.
            const double span = static_cast<double>(d.IntMax) - d.IntMin;
            if (span != 0) c->SetParamNormalized(index, (st.OldValues[k] - d.IntMin) / span);
          }
        }
        c->HostMessage(kHostConfigRead, nullptr, 0, 0, 0);
        if (Diagnostics.DiagSettings.ConfigHostMessage) c->HostMessage(kHostIdle, nullptr, 0, 0, 0);
        // Parameters are applied between Suspend and Resume, and only after the chunk and any old
        // values are in place.
        c->Suspend(true);
        c->ApplyParams(false);
        c->Resume(true);
        made.emplace_back(&st, c);
      }
      // Wires from both stored ends; each port is checked against both cards and a wire is made once.
      auto cardOf = [this](int16_t id) { return CardObject(id); };
      // Going through both ends restores a wire that only one of them recorded. A wire to a card
      // that was not made finds no object under its id and is skipped.
      for (const auto& [st, c] : made) {
        for (bool midi : {false, true})
          for (const TWireRecord& w : midi ? st->MidiOut : st->AudioOut)
            if (TDSPPLuginX* to = cardOf(w.ToId)) ConnectChecked(c, w.FromPort, to, w.ToPort, midi, w.Gain / 127.0);
        for (bool midi : {false, true})
          for (const TWireRecord& w : midi ? st->MidiIn : st->AudioIn)
            if (TDSPPLuginX* from = cardOf(w.FromId)) ConnectChecked(from, w.FromPort, c, w.ToPort, midi, w.Gain / 127.0);
      }
      // Only needed when none of the loaded cards became the master.
      if (!MasterCard) SetMasterCard();
      RoutingDirty = true;
    } catch (...) {
      CardNotifyProgramSuppressed = false;
      throw;
    }
    CardNotifyProgramSuppressed = false;
    // These steps run after the program flag is cleared but still under the lock, so no slice is
    // rendered between the new cards and their routing.
    RebuildPortRouting();
    SetActiveCard(ActiveCardId);
    // Each track finds its card again by its id.
    if (Sequencer && Sequencer->Tracks)
      for (int i = 0; i < Sequencer->Tracks->Count(); ++i)
        if (TSequencerTrack* t = Sequencer->Tracks->GetTrack(i)) t->RefreshOutput();
  }
  for (const std::string& m : messages) ShowErrorMessage(m);
}

std::vector<uint8_t> TSynth::SaveSynthStream() const { return SynthStreamBytes(StoreCardStates()); }

// The stream is parsed completely before the rack is touched, so a damaged one leaves the present
// cards as they are.
bool TSynth::LoadSynthStream(const std::vector<uint8_t>& bytes, const std::string& where) {
  std::vector<TSynthCardState> states;
  std::string error;
  if (!ReadSynthStreamBytes(bytes.data(), bytes.size(), states, error)) {
    ShowErrorMessage("The synth configuration in \"" + where + "\" is damaged: " + error);
    return false;
  }
  ReadConfig(states);
  return true;
}

// Like LoadSynthStream, but for a section inside a larger block: the reader reports through used,
// and an error goes back to the caller as text instead of a message box.
bool TSynth::LoadProjectSection(const uint8_t* data, size_t size, size_t& used, std::string& error) {
  std::vector<TSynthCardState> states;
  used = 0;
  if (!ReadSynthStreamBytes(data, size, states, error, &used)) return false;
  ReadConfig(states);
  return true;
}

// The file is the 8 signature bytes followed directly by the synth stream, the layout
// LoadConfigFile expects.
bool TSynth::SaveConfigFile(const std::string& fileName) {
  std::string data(kSynthConfigSignature, 8);
  const std::vector<uint8_t> body = SaveSynthStream();
  data.append(reinterpret_cast<const char*>(body.data()), body.size());
  std::string error;
  if (!TryWriteFileSafely(fileName, data, &error)) {
    ShowErrorMessage("Could not save \"" + fileName + "\": " + error);
    return false;
  }
  return true;
}

bool TSynth::LoadConfigFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    ShowErrorMessage("Could not open \"" + fileName + "\"");
    return false;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is tested first, because begin() + 8 on a shorter file would run past its end.
  if (bytes.size() < 8 || std::string(bytes.begin(), bytes.begin() + 8) != kSynthConfigSignature) {
    ShowErrorMessage("That file is not valid ! ( The header chunk is invalid )");
    return false;
  }
  return LoadSynthStream(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), fileName);
}

namespace {
constexpr const char* kConfigFolderSection = "PATHS";
constexpr const char* kConfigFolderKey = "SYNTHCONFIG";

// Only the folder is kept, not the file name; both dialogs start from it the next time.
void KeepConfigFolder(const std::string& fileName) {
  WriteGlobalString(kConfigFolderSection, kConfigFolderKey, std::filesystem::path(fileName).parent_path().string());
}
}  // namespace

// False covers a cancelled dialog, a wrong extension and a failed load alike. beforeLoad runs once
// the extension is accepted but before the file is opened, so it may have run even though the load
// then fails.
bool TSynth::OpenConfigDialog(const std::function<void()>& beforeLoad) {
  std::string fileName = ReadGlobalString(kConfigFolderSection, kConfigFolderKey, "");
  if (!Ui().OpenFileDialog("Open Synth Config ...", "Zarvo Synth Files (*.scf *.dsc)", fileName)) return false;
  const std::string ext = std::filesystem::path(fileName).extension().string();
  if (ext != ".scf" && ext != ".dsc") {
    Ui().ShowErrorMessage("That is not a valid file !");
    return false;
  }
  KeepConfigFolder(fileName);
  if (beforeLoad) beforeLoad();
  return LoadConfigFile(fileName);
}

bool TSynth::SaveConfigDialog() {
  std::string fileName = ReadGlobalString(kConfigFolderSection, kConfigFolderKey, "");
  if (!Ui().SaveFileDialog("Save Synth Config ...", "Zarvo Synth Files (*.dsc)", fileName)) return false;
  // An extension is added only when there is none: "lead" becomes "lead.dsc", while "lead.scf"
  // stays as typed.
  if (std::filesystem::path(fileName).extension().empty()) fileName += ".dsc";
  KeepConfigFolder(fileName);
  return SaveConfigFile(fileName);
}
