#include "song/TrackNameTables.h"

#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "song/InstrFile.h"
#include "song/MidiHelpers.h"
#include "song/PortMapFile.h"
#include "song/xsStreamUtils.h"
#include "ui/TextFormatting.h"

namespace {

TSongNameServices g_services;
const char* kGm = "General Midi";
const char* kNoEntry = "    ---    ";

// The name line whose number (before "=") is the value, else the number.
std::string LineFor(const TNameList& list, int32_t number, bool* found = nullptr) {
  for (const auto& l : list)
    if (l.find('=') != std::string::npos && LeadingIntOfText(l, '=') == number) {
      if (found) *found = true;
      return l;
    }
  if (found) *found = false;
  return std::to_string(number);
}

}  // namespace

void SetSongNameServices(const TSongNameServices& services) { g_services = services; }
const TSongNameServices& SongNameServices() { return g_services; }

std::string SongNoteName(int32_t note) {
  static const char* names[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
  return std::string(names[((note % 12) + 12) % 12]) + std::to_string(note / 12);
}

std::string TTrackNameTables::GetInstrumentName() {
  if (T_.Kind() != TTrackKind::ttMidi) return {};
  if (T_.Port() < 1 || T_.Port() > 16) T_.SetPort(1);
  return g_services.PortMap ? g_services.PortMap->InstrumentName(T_.MidiChannel() + 1, T_.Port()) : std::string();
}

std::string TTrackNameTables::GetOutputName() {
  switch (T_.Kind()) {
    case TTrackKind::ttMidi: return g_services.Engine ? g_services.Engine->OutputPortName(T_.Port()) : std::string();
    case TTrackKind::ttSynth:
      if (!T_.OutputCard()) return "No Plugin";
      return g_services.Engine ? g_services.Engine->SynthCardLine(T_.Port()) : std::string();
    default: return "---";
  }
}

std::string TTrackNameTables::GetInputSourceName() {
  if (T_.Kind() != TTrackKind::ttSynth || !T_.IsAudioChannelTrack()) return "---";
  if (!g_services.Engine) return "Default Source";
  g_services.Engine->RefreshRecordSources();
  std::string n = g_services.Engine->RecordSourceName(T_.InputSourceIndex());
  return n.empty() ? "Default Source" : n;
}

std::string TTrackNameTables::GetBankName(int32_t bank) {
  if (T_.Kind() == TTrackKind::ttMidi) {
    TInstrFile* f = g_services.Instruments;
    if (!f) return kGm;
    std::string instrument = GetInstrumentName();
    std::string n = f->GetPatchListName(instrument, std::to_string(bank));
    if (n.empty()) n = f->GetPatchListName(instrument, "*");
    return n.empty() ? kGm : n;
  }
  if (T_.Kind() == TTrackKind::ttSynth) {
    if (!T_.OutputCard()) return {};
    return TrimControl(T_.OutputCard()->BankName(bank));
  }
  return {};
}

std::string TTrackNameTables::GetCurrentBankName() {
  if (T_.Kind() == TTrackKind::ttMixer) return {};
  return GetBankName(T_.Bank());
}

std::string TTrackNameTables::GetPatchName(int32_t bank, int32_t program) {
  if (T_.Kind() == TTrackKind::ttMidi) {
    std::string n = g_services.Instruments
                        ? g_services.Instruments->GetPatchName(GetCurrentBankName(), std::to_string(program))
                        : std::string();
    return n.empty() ? std::to_string(program) : n;
  }
  if (T_.Kind() == TTrackKind::ttSynth && T_.OutputCard()) {
    if (program < 0) return kNoEntry;
    std::string n = TrimControl(T_.OutputCard()->ProgramName(bank, program, T_.MidiChannel()));
    return n.empty() ? std::to_string(program) : n;
  }
  return std::to_string(program);
}

void TTrackNameTables::FillBankList(TNameList& list) {
  if (T_.Kind() == TTrackKind::ttMidi) {
    if (!g_services.Instruments) return;
    g_services.Instruments->GetBankList(GetInstrumentName(), list);
    if (!list.empty()) list.erase(list.begin());
  } else if (T_.Kind() == TTrackKind::ttSynth && T_.OutputCard()) {
    T_.OutputCard()->FillBankNames(list);
    list.insert(list.begin(), kNoEntry);
  }
}

void TTrackNameTables::FillPatchList(TNameList& list) {
  if (T_.Kind() != TTrackKind::ttSynth || !T_.OutputCard()) return;
  list.clear();
  T_.OutputCard()->FillProgramNames(list, T_.MidiChannel());
  list.insert(list.begin(), kNoEntry);
}

std::string TTrackNameTables::GetNoteName(int32_t note) {
  const TNameList& n = T_.TrackInfo().NoteNames;
  int64_t idx = static_cast<int64_t>(note) + 24;
  if (!n.empty() && idx >= 0 && idx < static_cast<int64_t>(n.size())) return n[static_cast<size_t>(idx)];
  return SongNoteName(note);
}

int TTrackNameTables::DataNameCount(int kind) {
  TTrackInfoData& i = T_.TrackInfo();
  switch (kind) {
    case kEventRpn: return static_cast<int>(i.RpnNames.size());
    case kEventNrpn: return static_cast<int>(i.NrpnNames.size());
    case midi::kKeyPressure: return static_cast<int>(i.NoteNames.size());
    case midi::kControlChange: return static_cast<int>(i.ControllerNames.size());
    default: return 0;
  }
}

void TTrackNameTables::FillDataNameList(int kind, TNameList& list) {
  TTrackInfoData& info = T_.TrackInfo();
  list.clear();
  if (kind == midi::kNoteOn || kind == midi::kChannelPressure || kind == midi::kPitchBend) list.push_back(T_.BankNumberText(0));
  switch (kind) {
    case kEventRpn: list.insert(list.end(), info.RpnNames.begin(), info.RpnNames.end()); break;
    case kEventNrpn: list.insert(list.end(), info.NrpnNames.begin(), info.NrpnNames.end()); break;
    case midi::kNoteOn: list[0] = "Velocity"; break;
    case midi::kKeyPressure:
      for (int n = 0; n < 128; ++n) {
        bool named = info.NoteNames.size() > static_cast<size_t>(n + 24);
        list.push_back(std::to_string(n) + "=" + (named ? info.NoteNames[static_cast<size_t>(n + 24)] : SongNoteName(n)));
      }
      break;
    case midi::kControlChange: list.insert(list.end(), info.ControllerNames.begin(), info.ControllerNames.end()); break;
    case midi::kProgramChange:
      if (T_.Kind() == TTrackKind::ttMidi) {
        // Every bank index gets its line first, so each bank line has a place to go.
        list.reserve(16384);
        for (int32_t b = 0; b < 16384; ++b) list.push_back(T_.BankNumberText(b));
        TNameList banks;
        if (g_services.Instruments) g_services.Instruments->GetBankList(GetInstrumentName(), banks);
        for (size_t i = 1; i < banks.size(); ++i) {
          int32_t idx = LeadingIntOfText(banks[i], '-');
          if (idx >= 0 && idx < 16384) list[static_cast<size_t>(idx)] = banks[i];
        }
      } else if (T_.Kind() == TTrackKind::ttSynth) {
        FillBankList(list);
        if (!list.empty()) list.erase(list.begin());
      }
      break;
    case midi::kChannelPressure: list[0] = "Channel Aftertouch"; break;
    case midi::kPitchBend: list[0] = "Pitchbend"; break;
    default: break;
  }
}

void TTrackNameTables::SetNoteNames() {
  if (T_.Kind() != TTrackKind::ttMidi) return;
  TTrackInfoData& info = T_.TrackInfo();
  info.NoteNames.clear();
  if (!g_services.Instruments) return;
  TNameList read;
  g_services.Instruments->GetNames(".Note Names", info.NoteSetName, read);
  if (read.empty()) return;
  for (int n = -24; n <= 127; ++n) info.NoteNames.push_back(std::to_string(n) + "=");
  for (const auto& l : read) {
    int32_t n = LeadingIntOfText(l, '=');
    if (n >= -24 && n <= 127) info.NoteNames[static_cast<size_t>(n + 24)] = l;
  }
}

void TTrackNameTables::FillBankNames() {
  if (T_.Kind() != TTrackKind::ttMidi || !g_services.Instruments) return;
  TTrackInfoData& info = T_.TrackInfo();
  g_services.Instruments->GetBankList(info.BankSetName.empty() ? info.InstrumentName : info.BankSetName, info.BankNames);
}

void TTrackNameTables::SetPatchNames() {
  if (T_.Kind() != TTrackKind::ttMidi || !g_services.Instruments) return;
  g_services.Instruments->GetPatchNames(GetCurrentBankName(), T_.TrackInfo().PatchNames);
}

void TTrackNameTables::SetControllerNames() {
  if (T_.Kind() != TTrackKind::ttMidi || !g_services.Instruments) return;
  TInstrFile& f = *g_services.Instruments;
  const std::string& instrument = T_.TrackInfo().InstrumentName;
  std::string set = f.HasKey(instrument, "Control") ? f.GetInstrumentValue(instrument, "Control") : std::string();
  if (set.empty()) set = kGm;
  f.GetNames(".Controller Names", set, T_.TrackInfo().ControllerNames);
}

void TTrackNameTables::SetRPNNames() {
  if (T_.Kind() != TTrackKind::ttMidi || !g_services.Instruments) return;
  std::string set = g_services.Instruments->GetInstrumentValue(T_.TrackInfo().InstrumentName, "RPN");
  if (set.empty()) set = kGm;
  g_services.Instruments->GetNames(".RPN Names", set, T_.TrackInfo().RpnNames);
}

void TTrackNameTables::SetNRPNNames() {
  if (T_.Kind() != TTrackKind::ttMidi || !g_services.Instruments) return;
  try {
    std::string set = g_services.Instruments->GetInstrumentValue(T_.TrackInfo().InstrumentName, "NRPN");
    if (set.empty()) set = kGm;
    g_services.Instruments->GetNames(".NRPN Names", set, T_.TrackInfo().NrpnNames);
  } catch (...) {
    ShowErrorMessage("DEBUG Msg:  EXCEPTION in song  - TSequencerTrack.SetNRPNNames()");
  }
}

void TTrackNameTables::UpdateNameTables() {
  TTrackInfoData& info = T_.TrackInfo();
  if (T_.Kind() == TTrackKind::ttMidi) {
    info.InstrumentName = CutTo8BitLength(GetInstrumentName(), 255);
    info.BankText = CutTo8BitLength(std::to_string(T_.Bank()) + "-" + GetCurrentBankName(), 255);
    std::string set = g_services.Instruments ? g_services.Instruments->GetNoteListName(
                                                   info.InstrumentName, info.BankText,
                                                   GetPatchName(T_.Bank(), T_.Patch()), true)
                                             : std::string();
    if (set.empty() || set == "Diatonic") set = kGm;
    info.NoteSetName = set;
    SetNoteNames();
    FillBankNames();
    SetPatchNames();
    SetControllerNames();
    SetRPNNames();
    SetNRPNNames();
  } else if (T_.Kind() == TTrackKind::ttSynth) {
    info.NoteNames.clear();
    info.ControllerNames.clear();
    info.RpnNames.clear();
    info.NrpnNames.clear();
    info.BankText = CutTo8BitLength(std::to_string(T_.Bank()) + "-" + GetCurrentBankName(), 255);
    if (TTrackOutputCard* card = T_.OutputCard()) {
      card->AppendControllerNames(midi::kControlChange, info.ControllerNames);
      try {
        card->AppendControllerNames(kEventRpn, info.RpnNames);
      } catch (...) {
      }
      card->AppendControllerNames(kEventNrpn, info.NrpnNames);
      try {
        card->FillNoteNames(info.NoteNames);
      } catch (...) {
      }
    }
  }
}

void TTrackNameTables::GetEventTexts(TEventRecord& e, int32_t timeOffset, TEventTexts& out) {
  e.Time += timeOffset;
  out.Kind = MetaEventName(true, e.EventType);
  TTrackInfoData& info = T_.TrackInfo();
  TTrackOutputCard* card = T_.Kind() == TTrackKind::ttSynth ? T_.OutputCard() : nullptr;
  auto noteName = [&](int32_t key) {
    if (!info.NoteNames.empty()) {
      int64_t idx = static_cast<int64_t>(key) + 24;
      std::string line = idx >= 0 && idx < static_cast<int64_t>(info.NoteNames.size())
                             ? info.NoteNames[static_cast<size_t>(idx)]
                             : std::to_string(key);
      return line + " (" + SongNoteName(key) + ")";
    }
    return SongNoteName(key);
  };
  auto valueText = [&](int kind, int32_t number, int32_t value) {
    if (!card) return std::to_string(value);
    std::string t = card->ValueText(kind, number, value);
    return t.empty() || t == "---" ? std::to_string(value) : t;
  };
  const int32_t d1 = e.Data1, d2 = e.Data2;
  switch (e.EventType) {
    case kEventRpn:
      out.Column1 = LineFor(info.RpnNames, d1);
      out.Column2 = valueText(1, d1, d2);
      out.Column3 = std::to_string(d2 / 128) + "/" + std::to_string(d2 % 128);
      return;
    case kEventNrpn:
      out.Column1 = LineFor(info.NrpnNames, d1);
      out.Column2 = std::to_string(d2);
      out.Column3.clear();
      return;
    case 33: case 47: case 81: case 84: case 88: case 89: case 127:
      out.Column1.clear();
      out.Column2.clear();
      out.Column3.clear();
      return;
    case midi::kNoteOff:
    case midi::kNoteOn:
      out.Column1 = noteName(d1);
      out.Column2 = std::to_string(d2);
      out.Column3 = std::to_string(e.Length);
      return;
    case midi::kKeyPressure:
      out.Column1 = noteName(d1);
      out.Column2 = std::to_string(d2);
      out.Column3.assign(1, '0');
      return;
    case midi::kControlChange: {
      bool found = false;
      std::string line = TrimControl(LineFor(info.ControllerNames, d1, &found));
      out.Column1 = !found || line.empty() || line == "---" ? std::to_string(d1) : line;
      out.Column2 = valueText(0, d1, d2);
      out.Column3.clear();
      return;
    }
    case midi::kProgramChange:
      out.Column1 = TrimControl(GetBankName(d1)) + "(" + std::to_string(d1) + ")";
      if (T_.Kind() == TTrackKind::ttSynth) out.Column2 = TrimControl(GetPatchName(d1, d2)) + "(" + std::to_string(d2) + ")";
      else out.Column2 = d2 >= 1 && d2 < static_cast<int32_t>(info.PatchNames.size()) ? info.PatchNames[static_cast<size_t>(d2)] : std::to_string(d2);
      out.Column3.clear();
      return;
    case midi::kChannelPressure:
    case midi::kPitchBend:
      out.Column1 = std::to_string(d1);
      out.Column2 = std::to_string(d2);
      out.Column3.assign(1, '0');
      return;
    case midi::kSysEx:
    case midi::kEndOfSysEx:
      out.Column1 = "Bank " + std::to_string(d1);
      out.Column2.clear();
      out.Column3.clear();
      return;
    default:
      if (e.EventType <= 15) {
        out.Column1 = Cp1252ToUtf8(std::string(e.Data.begin(), e.Data.end()));
        out.Column2.clear();
        out.Column3.clear();
      }
      return;
  }
}
