/*
 * Converts the tracks of a MIDI song into tracks that play rack cards, either all through one
 * shared multichannel card or each through a sampler card of its own. Stored settings go through
 * the installed dialog into the conversion, which readies the rack and sampler bank 0 first, then
 * rewires one track at a time under the audio lock, and at the end reapplies the sample rate and
 * tells the sequencer. A project whose filled tracks play on MIDI ports alone takes the same path
 * with options that keep its rack and loaded banks. The last part taps the master's output during
 * a render and words a warning when nothing was heard.
 */
#include "rack/MidiImportToCards.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/Recorders.h"
#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "base/Paths.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/instruments/MusicThrummer.h"
#include "cards/voices/MIDIMultiChannelSynth.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/Sequencer.h"
#include "sequencer/TempoMap.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerList.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace {

// Built on the first call and kept until exit; it answers whenever no other dialog is installed.
THeadlessMidiToCardsDialog& HeadlessDialog() {
  static THeadlessMidiToCardsDialog dialog;
  return dialog;
}
// Not owned: an installed dialog has to stay alive until another one, or null, is installed in its
// place.
TMidiToCardsDialog* InstalledDialog = nullptr;
std::function<bool()> MidiOutputProbe;

// Looked up as a caption or display name when NoRecreateMT asks to reuse a card, so a slot with a
// changed caption is still found while its card's display name matches.
const char* const kMultiCardName = "MusicThrummer";

// First match in slot order, null when there is none. Slots without a card are passed over, even
// if their caption matches.
TSynthCardSlot* FindByDisplayName(TSynth& synth, const std::string& name) {
  for (int32_t i = 0; i < synth.CardCount(); ++i) {
    TSynthCardSlot& s = synth.SlotAt(i);
    if (s.Card() && (s.Caption == name || s.Card()->GetDisplayName() == name)) return &s;
  }
  return nullptr;
}

// Deletes controllers 120 to 123 (all sound off, reset all controllers, local control, all notes
// off) from the track's patterns. Controllers 124 and up stay. The patterns are edited in place,
// and Changed is called just for those that lost an event.
void RemoveSystemControllers(TSequencerTrack& track) {
  for (int c = 0; c < track.ClipList.Count(); ++c) {
    TTrackClip* clip = track.ClipList.GetClip(c);
    TPattern* p = clip ? clip->Pattern : nullptr;
    if (!p) continue;
    TUpdateBracket<TCustomSequencerList> bracket(*p);
    bool changed = false;
    // Runs from the end so that a deletion does not shift the entries still to be visited.
    for (int i = p->Count() - 1; i >= 0; --i) {
      TEventRecord* e = p->GetEvent(i);
      if (e && e->EventType == midi::kControlChange && e->Data1 >= 120 && e->Data1 <= 123) {
        // The event leaves the list first and is freed after, so the list does not hold a dangling
        // pointer.
        p->Delete(i);
        delete e;
        changed = true;
      }
    }
    if (changed) p->Changed();
  }
}

// The program changes at the start of a track: those of its first clip before
// the clip's first note, in time order (the last one is the program the track
// starts with).
std::vector<TEventRecord*> StartProgramChanges(TSequencerTrack& track) {
  // Holds borrowed pointers into the clip's pattern, good only until those events are deleted.
  std::vector<TEventRecord*> found;
  TTrackClip* clip = track.ClipList.Count() > 0 ? track.ClipList.GetClip(0) : nullptr;
  TPattern* p = clip ? clip->Pattern : nullptr;
  if (!p) return found;
  for (int i = 0; i < p->Count(); ++i) {
    TEventRecord* e = p->GetEvent(i);
    if (!e) continue;
    // A note-on with velocity 0 is a note-off by MIDI convention, so it does not end the search.
    if (e->EventType == midi::kNoteOn && e->Data2 > 0) break;
    if (e->EventType == midi::kProgramChange) found.push_back(e);
  }
  return found;
}

// Gives the card that plays the track the program: the GM card on the
// track's channel, the sampler card as its bank and instrument.
void PutProgramInCard(TDSPPLuginX& card, int16_t channel, int32_t bank, int32_t program) {
  // The GM card gets a program change event with the bank in the first data field and the program
  // in the second, marked with the track's channel, since one card serves many channels. The
  // sampler card has no channel to tell apart here and takes two parameters.
  if (auto* gm = dynamic_cast<TMusicThrummer*>(&card)) {
    gm->ProcessMidiEvent(TSynthCardEventData{midi::kProgramChange, static_cast<int16_t>(bank),
                                             static_cast<int16_t>(program), channel});
    return;
  }
  // A card of neither kind is left untouched. The bank is set and announced before the instrument,
  // and each SetParamValue is followed by its own CtrlChanged.
  if (dynamic_cast<smpcard1::TMirevalBase*>(&card)) {
    card.SetParamValue(smpcard1::kBank, bank);
    card.CtrlChanged(smpcard1::kBank);
    card.SetParamValue(smpcard1::kInstrument, program);
    card.CtrlChanged(smpcard1::kInstrument);
  }
}

// The track's starting program into its card; with remove, the moved program
// changes leave the clip and the track keeps no program of its own.
void MoveStartProgram(TSequencerTrack& track, TDSPPLuginX& card, bool remove) {
  // When several program changes precede the first note, the last one counts: programs 5, then 12,
  // give 12. With none, neither card nor track is touched.
  const std::vector<TEventRecord*> changes = StartProgramChanges(track);
  if (changes.empty()) return;
  const TEventRecord& last = *changes.back();
  const int32_t bank = smpcard1::ProgramChangeBank(last.Data1);
  // Copied out of the event here, because the event itself may be deleted below. Values outside
  // the MIDI range are pulled in, so 130 becomes 127.
  const int32_t program = std::clamp<int32_t>(last.Data2, 0, 127);
  PutProgramInCard(card, track.MIDIChannel, bank, program);
  track.Bank = static_cast<int16_t>(bank);
  track.Patch = static_cast<int16_t>(program);
  if (!remove) return;
  // The first clip and its pattern must exist at this point: changes is not empty, and its events
  // came from there.
  TPattern& p = *track.ClipList.GetClip(0)->Pattern;
  {
    TUpdateBracket<TCustomSequencerList> bracket(p);
    for (TEventRecord* e : changes) {
      // Looked up anew for each event, since every deletion shifts the indexes after it.
      const int i = p.IndexOf(e);
      if (i < 0) continue;
      p.Delete(i);
      delete e;
    }
    p.Changed();
  }
  // With its events gone, the program lives in the card alone; -1 marks the track as having none.
  // Bank keeps the value set above.
  track.Patch = -1;
}

// Restores the rack's flag that makes a track for every new card.
class TAutoTracksOff {
 public:
  // The old flag is saved in the initializer list, which runs before the body clears it. Restoring
  // in the destructor covers every way out of the scope, and nested guards unwind in order.
  explicit TAutoTracksOff(TSynth& synth) : Synth_(synth), Saved_(synth.AutoCreateTracks) {
    synth.AutoCreateTracks = false;
  }
  ~TAutoTracksOff() { Synth_.AutoCreateTracks = Saved_; }
  // No copies: a second destructor would write the saved flag back at a later, wrong moment.
  TAutoTracksOff(const TAutoTracksOff&) = delete;
  TAutoTracksOff& operator=(const TAutoTracksOff&) = delete;

 private:
  TSynth& Synth_;
  bool Saved_;
};

}  // namespace

// Stands in for a user: the call is counted even when the answer is no, and options change only
// when it is yes.
bool THeadlessMidiToCardsDialog::Execute(TMidiToCardsOptions& options) {
  ++Calls;
  if (Answer) options = Preset;
  return Answer;
}

TMidiToCardsDialog& MidiToCardsDialog() { return InstalledDialog ? *InstalledDialog : HeadlessDialog(); }
void InstallMidiToCardsDialog(TMidiToCardsDialog* dialog) { InstalledDialog = dialog; }

TMidiToCardsOptions GmCardOptions(const std::string& soundFont) {
  TMidiToCardsOptions o;
  o.How = 0;
  o.InstrBank = soundFont;
  o.IncludeBlank = false;
  o.Connect = true;
  // Counted from 1, while a track's MIDIChannel counts from 0: 10 here matches channel 9 there.
  o.DrumChannel = 10;
  o.ClearSynth = true;
  o.NoClearSampler = false;
  o.NoRecreateMT = false;
  o.RemoveSystemCC = true;
  return o;
}

// Finds how many notes sound at once at the song's busiest point, releases included, by sorting
// the starts and ends and keeping a running sum. Starts at 0 and 400 ms with ends at 700 and 900
// ms sum to 1, 2, 1, 0, so the need is 2 before the limits are applied.
int32_t SongVoiceNeed(const TSequencer& seq, bool onlyPortTracks) {
  // Note starts (+1) and ends after their release (-1) in ms; an end sorts
  // before a start at the same time.
  std::vector<std::pair<double, int32_t>> edges;
  // At least 1, as the tick conversion below divides by it.
  const int32_t tpqn = std::max<int32_t>(seq.TPQN, 1);
  auto ms = [&](int64_t tick) {
    // Without a tempo list a quarter note lasts 500 ms, which is 120 beats a minute: at 480 ticks
    // per quarter, tick 960 falls at 1000 ms.
    return seq.TempoList ? TempoMapTicksToMs(*seq.TempoList, tick) : static_cast<double>(tick) * 500.0 / tpqn;
  };
  const int count = seq.Tracks ? seq.Tracks->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TSequencerTrack* track = seq.Tracks->GetTrack(i);
    if (!track || (onlyPortTracks && track->TrackType != ttMidi)) continue;
    for (int c = 0; c < track->ClipList.Count(); ++c) {
      const TTrackClip* clip = track->ClipList.GetClip(c);
      const TPattern* p = clip ? clip->Pattern : nullptr;
      if (!p) continue;
      for (int k = 0; k < p->Count(); ++k) {
        const TEventRecord* e = p->GetEvent(k);
        if (!e || e->EventType != midi::kNoteOn || e->Data2 <= 0) continue;
        // Event times count from the start of the clip, so the clip's own start is added to reach
        // song time.
        const int64_t on = clip->PatternStart + e->Time;
        edges.emplace_back(ms(on), 1);
        // A negative length counts as 0, so an end cannot come before its own start plus the
        // release.
        edges.emplace_back(ms(on + std::max(e->Length, 0)) + kSongReleaseMs, -1);
      }
    }
  }
  // Pairs compare by time, then by value, which puts -1 before +1: a note that starts just as
  // another's release ends needs no extra voice.
  std::sort(edges.begin(), edges.end());
  int32_t now = 0, most = 0;
  for (const auto& edge : edges) most = std::max(most, now += edge.second);
  // A song without notes still gets the floor, and a very dense one is cut at the ceiling.
  return std::clamp(most, kSongVoicesFloor, kSongVoicesCeiling);
}

// A refused dialog returns before the rack, the sampler or the song is touched.
void ImportMidiToMultiCard(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler) {
  TMidiToCardsOptions options = LoadImportMidiSettings();
  if (!MidiToCardsDialog().Execute(options)) return;
  ConvertMidiTracksToCards(seq, synth, sampler, options);
}

void ConvertMidiTracksToCards(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler,
                              const TMidiToCardsOptions& options) {
  // Must stay ahead of NewConfig and ClearAllBanks: with How at 2 the tracks remain on their
  // ports, and the rack and banks must survive.
  if (options.How != 0 && options.How != 1) return;
  if (options.ClearSynth) synth.NewConfig();
  // NoClearSampler spares only a sampler that has banks; an empty one still gets the SoundFont,
  // opened as bank 0. If opening fails the error is shown and the tracks are converted all the
  // same.
  if (sampler && (!options.NoClearSampler || sampler->Banks.Count() == 0)) {
    sampler->ClearAllBanks();
    if (sampler->Banks.OpenBank(options.InstrBank, 0, false) < 0)
      ShowErrorMessage("Cannot open the SoundFont \"" + options.InstrBank + "\": " + sampler->Banks.LastError);
  }
  const bool multi = options.How == 0;
  // The card made here plays every note of the song: no limit the user did not set.
  const int32_t songVoices = multi ? SongVoiceNeed(seq, options.OnlyPortTracks) : 0;
  TMIDIMultiChannelSynth* madeCard = nullptr;
  const std::string module = multi ? kMusicThrummerModuleId : kSamplerCardModuleId;
  ShowProgress(0, "Converting MIDI", "Initializing", "", 1000);
  int32_t x = 1, y = 1;
  // The one card shared by the tracks when multi is set; it stays null until a track has obtained
  // it.
  TSynthCardLink* multiCard = nullptr;
  const int count = seq.Tracks ? seq.Tracks->Count() : 0;
  for (int i = 0; i < count; ++i) {
    TSequencerTrack* track = seq.Tracks->GetTrack(i);
    if (!track || (track->ClipList.Count() == 0 && !options.IncludeBlank)) continue;
    if (options.OnlyPortTracks && track->TrackType != ttMidi) continue;
    {
      // One lock per track, released on every way out.
      TAudioLockGuard lock;
      int32_t id = -1;
      bool created = false;
      // With multi, the first track that gets here finds or makes the card and later ones skip
      // this. While multiCard is still null, the next track tries again.
      if (!multi || !multiCard) {
        // Reserved up front for a new card; replaced by the existing card's id when one is reused.
        id = synth.NewCardId();
        TAutoTracksOff autoTracks(synth);
        TSynthCardSlot* existing =
            multi && options.NoRecreateMT ? FindByDisplayName(synth, kMultiCardName) : nullptr;
        if (existing) {
          id = existing->Id;
        } else {
          // Not interactive: the connection to the master is the dialog's choice.
          TMIDIMultiChannelSynth::TSongVoicesForNewCards voices(multi ? songVoices : 0);
          // The voices object above must live through this call, as it carries the song's voice
          // count to the card being built. The result stays false for a reused card, which the
          // steps below rely on.
          created = synth.AddSynthCard(module, y, x, id, false);
        }
        // Lays new cards out in columns of six: y takes 1, 101, 201, 301, 401 and 501, then goes
        // back to 1 while x moves on by 100.
        if (y > 500) {
          y = 1;
          x += 100;
        } else {
          y += 100;
        }
      }
      TSynthCardLink* card = multi && multiCard ? multiCard : synth.CardById(id);
      if (multi && !multiCard) multiCard = card;
      // Without a card the track keeps its old type, port and output.
      if (card) {
        if (options.RemoveSystemCC) RemoveSystemControllers(*track);
        track->TrackType = ttSynth;
        track->Port = static_cast<int16_t>(card->CardId());
        track->OutputCard = card;
        track->NextDue = -1e300;
        TSynthCardSlot* slot = synth.SlotById(card->CardId());
        TDSPPLuginX* object = slot ? slot->Card() : nullptr;
        if (!multi && object) {
          std::string name = TrimText(track->Name);
          if (name.empty()) name = "Track-" + std::to_string(i);
          slot->Caption = name;
          object->DisplayName = name;
          object->MidiIn(TSynthCardEventData{kVoiceKindEvent, 2, 0, 0});
          // Drum channel 10 in the options is MIDIChannel 9 on the track. Only per-track cards
          // need the switch, and it is set before the starting program is moved in.
          if (track->MIDIChannel == options.DrumChannel - 1) object->SetParamValue(smpcard1::kPercussion, 1.0);
        }
        if (options.SearchPatches && object) MoveStartProgram(*track, *object, options.RemoveProgramChange);
        if (multi && created) {
          madeCard = dynamic_cast<TMIDIMultiChannelSynth*>(object);
          // Sized while the lock keeps the new card off the audio thread: its pool is
          // built from channel state that thread writes once it plays the card.
          if (madeCard) madeCard->SetSongVoices(songVoices);
        }
        // Only a card made in this pass is wired to the master; a reused one keeps the connections
        // it has. With multi, this happens for the first track alone.
        if (options.Connect && created && synth.MasterSlot)
          synth.ConnectCards(card->CardId(), 0, synth.MasterSlot->Id, 0, 0, true);
      }
    }
    // Reached after the lock's scope has closed, so the audio thread does not wait on the progress
    // display.
    SetProgressText(static_cast<int>((i + 1) * 100 / count),
                    "Done track " + std::to_string(i + 1) + " of " + std::to_string(count));
  }
  HideProgress();
  // Done once, after the loop, when every new card is in the rack.
  synth.ApplySampleRate();
  seq.TracksChanged();
}

void InstallMidiImportToCards(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler) {
  // The callback keeps raw pointers to rack and sampler, so both must outlive it or it must be
  // replaced first. The sequencer is handed in at each call.
  TSynth* rack = &synth;
  seq.OnMidiImported = [rack, sampler](TSequencer* s) {
    if (s) ImportMidiToMultiCard(*s, *rack, sampler);
  };
}

// ---- the dialog's model ----

namespace {

// True for an existing regular file, with links followed; the file is not opened. The error_code
// form turns a bad path into false instead of an exception.
bool ReadableSoundFont(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

std::string LowerExt(const std::filesystem::path& p) {
  std::string e = p.extension().string();
  // The cast to unsigned char matters: tolower is undefined for negative values, which plain char
  // can hold for non-ASCII bytes.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

}  // namespace

// Tries the system's General MIDI SoundFont first, then the search folders in their order, without
// descending into subfolders. The first folder with a match ends the search; an empty result means
// none was found.
std::string DefaultImportSoundFont() {
  const std::string system = FindDefaultGMSoundFont();
  if (!system.empty()) return system;
  const TPaths* paths = GlobalPaths();
  const std::vector<std::string>* folders = paths ? paths->GetList(pkSoundFont) : nullptr;
  if (!folders) return {};
  for (const std::string& folder : *folders) {
    std::vector<std::string> found;
    // A folder that cannot be read sets this instead of throwing, and the search goes on with what
    // was found so far.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (LowerExt(it->path()) == ".sf2" && ReadableSoundFont(it->path())) found.push_back(it->path().string());
    // Directory order is unspecified, so the smallest path is taken to make the choice repeatable:
    // b.sf2 and a.SF2 give a.SF2.
    if (!found.empty()) return *std::min_element(found.begin(), found.end());
  }
  return {};
}

void SetMidiOutputProbe(std::function<bool()> probe) { MidiOutputProbe = std::move(probe); }
// False as long as no probe is set.
bool MidiOutputPortExists() { return MidiOutputProbe && MidiOutputProbe(); }

TMidiToCardsOptions LoadImportMidiSettings() {
  const char* s = kImportMidiSection;
  TMidiToCardsOptions o;
  o.InstrBank = ReadGlobalString(s, "SoundFont", "");
  // A remembered SoundFont that has gone gives way to the one found here.
  if (o.InstrBank.empty() || !ReadableSoundFont(o.InstrBank)) {
    const std::string found = DefaultImportSoundFont();
    // If the search finds nothing, a remembered path stays in place even though its file is gone;
    // ValidateImportMidi then rejects it.
    if (!found.empty() || o.InstrBank.empty()) o.InstrBank = found;
  }
  // With no stored choice, an existing MIDI output makes 2 (leave the tracks on their ports) the
  // default, otherwise 0. Stored values are clamped, so 7 is read as 2.
  o.How = std::clamp(ReadGlobalInt(s, "HOW", MidiOutputPortExists() ? 2 : 0), 0, 2);
  o.DrumChannel = std::clamp(ReadGlobalInt(s, "DRUMCHANNEL", 10), 1, 16);
  o.Connect = ReadGlobalBool(s, "Connect", true);
  o.IncludeBlank = ReadGlobalBool(s, "IncludeBlank", false);
  o.SearchPatches = ReadGlobalBool(s, "SearchPatches", false);
  o.NoClearSampler = ReadGlobalBool(s, "NoClearSampler", false);
  o.ClearSynth = ReadGlobalBool(s, "ClearSynth", true);
  o.NoRecreateMT = ReadGlobalBool(s, "NoRecreateMT", false);
  o.RemoveSystemCC = ReadGlobalBool(s, "RemoveSystemCC", true);
  return o;
}

// Section and key names must match those in LoadImportMidiSettings, or a saved answer falls back
// to its default at the next load.
void SaveImportMidiSettings(const TMidiToCardsOptions& o) {
  const char* s = kImportMidiSection;
  WriteGlobalString(s, "SoundFont", o.InstrBank);
  WriteGlobalInt(s, "HOW", o.How);
  WriteGlobalInt(s, "DRUMCHANNEL", o.DrumChannel);
  WriteGlobalBool(s, "Connect", o.Connect);
  WriteGlobalBool(s, "IncludeBlank", o.IncludeBlank);
  WriteGlobalBool(s, "SearchPatches", o.SearchPatches);
  WriteGlobalBool(s, "NoClearSampler", o.NoClearSampler);
  WriteGlobalBool(s, "ClearSynth", o.ClearSynth);
  WriteGlobalBool(s, "NoRecreateMT", o.NoRecreateMT);
  WriteGlobalBool(s, "RemoveSystemCC", o.RemoveSystemCC);
}

// Not the same as the fallbacks in LoadImportMidiSettings: SearchPatches and NoRecreateMT are on
// here and off there, and How is 0 whether or not a MIDI output exists.
TMidiToCardsOptions ImportMidiDefaults() {
  TMidiToCardsOptions o;
  o.InstrBank = DefaultImportSoundFont();
  o.How = 0;
  o.DrumChannel = 10;
  o.Connect = true;
  o.IncludeBlank = false;
  o.SearchPatches = true;
  o.NoClearSampler = false;
  o.ClearSynth = true;
  o.NoRecreateMT = true;
  o.RemoveSystemCC = true;
  return o;
}

std::string ValidateImportMidi(const TMidiToCardsOptions& o) {
  // No SoundFont is needed for this choice, as ConvertMidiTracksToCards returns before opening
  // one. An empty string means the options are accepted.
  if (o.How == 2) return {};
  if (o.InstrBank.empty() || !ReadableSoundFont(o.InstrBank)) return "The specified SoundFont does not exist!";
  return {};
}

std::string ImportMidiHint(const std::string& soundFont) {
  std::string first =
      "If you do not have a SoundFont, install a General MIDI one with the system's packages "
      "(fluid-soundfont-gm, or the smaller timgm6mb-soundfont); the system's default is "
      "/usr/share/sounds/sf2/default-GM.sf2.";
  first += soundFont.empty() ? " None was found on this computer: add the folder that holds one to the SoundFont "
                               "search path."
                             : " This computer's General MIDI SoundFont is " + soundFont + ".";
  return first +
         "\n\nLarger General MIDI SoundFonts such as FluidR3_GM sound fuller if you have spare memory; "
         "a search for \"GM SoundFont\" finds others.";
}

// Reports the first answer out of range, or an empty string. A How of 3 gives: How: "3" is not a
// number in 0..2.
std::string CheckImportMidiAnswers(const TMidiToCardsOptions& o) {
  auto range = [](const char* key, int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi ? std::string()
                              : std::string(key) + ": \"" + std::to_string(v) + "\" is not a number in " +
                                    std::to_string(lo) + ".." + std::to_string(hi);
  };
  std::string error = range("How", o.How, 0, 2);
  return error.empty() ? range("DrumChannel", o.DrumChannel, 1, 16) : error;
}

bool TUiMidiToCardsDialog::Execute(TMidiToCardsOptions& options) {
  TImportMidiFields fields{options};
  if (!Ui().Ask(fields)) return false;
  if (const std::string error = CheckImportMidiAnswers(fields.Options); !error.empty()) {
    ShowErrorMessage("Convert Midi File: " + error);
    return false;
  }
  // The caller's choice is put back before the answers replace options, so the dialog cannot
  // change which tracks are converted.
  fields.Options.OnlyPortTracks = options.OnlyPortTracks;
  options = fields.Options;
  return true;
}

// ---- a project that plays on MIDI ports only ----

namespace {

std::string Bank0Name(const TSamplerEngine& sampler) {
  const TSamplerBank* b = sampler.Banks.FindById(0);
  if (!b) return "empty";
  return !b->FileName.empty() ? b->FileName : b->BankName;
}

}  // namespace

// Tracks without clips are not counted, and a card track with no OutputCard falls in neither
// group.
TTrackReach CountTrackReach(const TSequencer& seq) {
  TTrackReach r;
  const int count = seq.Tracks ? seq.Tracks->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TSequencerTrack* t = seq.Tracks->GetTrack(i);
    if (!t || t->ClipList.Count() == 0) continue;
    if (t->TrackType == ttMidi) ++r.OnPorts;
    else if (t->TrackType == ttSynth && t->OutputCard) ++r.OnCards;
  }
  return r;
}

// Returns an empty string when there was nothing to do, otherwise a sentence that tells either why
// it failed or what now plays.
std::string PlayPortTracksOnGmCard(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler,
                                   const std::string& soundFont) {
  const TTrackReach reach = CountTrackReach(seq);
  // One filled track on a card is enough to leave the whole project as it is.
  if (reach.OnCards > 0 || reach.OnPorts == 0) return {};
  std::string bank = soundFont.empty() ? DefaultImportSoundFont() : soundFont;
  if (!sampler) return "the " + std::to_string(reach.OnPorts) + " MIDI port tracks reach no card and there is no sampler";
  const bool haveBank0 = sampler->Banks.IsBankNumberUsed(0);
  if (!haveBank0) {
    if (bank.empty())
      return "the " + std::to_string(reach.OnPorts) +
             " MIDI port tracks reach no card and no General MIDI SoundFont was found (use --soundfont FILE)";
    // Bank number 0 was asked for, so any other result counts as a failure, and the tracks stay on
    // their ports.
    if (sampler->Banks.OpenBank(bank, 0, false) != 0)
      return "the " + std::to_string(reach.OnPorts) + " MIDI port tracks reach no card and the SoundFont \"" + bank +
             "\" does not open: " + sampler->Banks.LastError;
  }
  TMidiToCardsOptions o = GmCardOptions(bank);
  o.ClearSynth = false;
  // Takes effect because bank 0 is in the sampler by now; with no banks the conversion would clear
  // and load regardless of this flag.
  o.NoClearSampler = true;
  o.NoRecreateMT = true;
  o.OnlyPortTracks = true;
  ConvertMidiTracksToCards(seq, synth, sampler, o);
  const TTrackReach after = CountTrackReach(seq);
  // No filled track was on a card before the conversion, so OnCards now equals the number of
  // tracks moved.
  return "the " + std::to_string(after.OnCards) + " tracks on MIDI ports, which no card heard, play through a " +
         "General MIDI card with " + (haveBank0 ? "bank 0 (" + Bank0Name(*sampler) + ")" : bank);
}

// Finds the master's place in the rack's output list, which is not its slot number: the tap wants
// k, while the entry's first value is the slot. The list is rebuilt and read under the lock so
// that both steps see the same rack.
TMasterSilenceWatch::TMasterSilenceWatch(TSynth& synth) : Synth_(synth) {
  int32_t source = -1;
  {
    TAudioLockGuard lock;
    synth.RebuildOutputList();
    const auto& outputs = synth.OutputList();
    for (size_t k = 0; k < outputs.size() && source < 0; ++k)
      if (synth.MasterSlot && outputs[k].first < synth.CardCount() &&
          &synth.SlotAt(outputs[k].first) == synth.MasterSlot)
        source = static_cast<int32_t>(k);
  }
  // Without a master output no tap is made, and Warning then stays quiet.
  if (source >= 0) TapId_ = synth.AddAudioTap(&TMasterSilenceWatch::Tap, this, source);
}

TMasterSilenceWatch::~TMasterSilenceWatch() {
  // The tap holds a raw pointer to this object, so it must go before the object does; the synth
  // has to outlive the watch.
  if (TapId_ > 0) Synth_.RemoveAudioTap(TapId_);
}

// Keeps the largest absolute value seen over all blocks. Load and store are separate steps, which
// is enough while one thread at a time runs the tap; the atomic lets another thread read the peak
// meanwhile.
void TMasterSilenceWatch::Tap(void* self, const TSynthTapBlock& block) {
  auto* w = static_cast<TMasterSilenceWatch*>(self);
  float peak = w->Peak_.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < block.ValueCount; ++i) peak = std::max(peak, std::fabs(block.Data[i]));
  w->Peak_.store(peak, std::memory_order_relaxed);
}

namespace {

// How much of a bank's sound the render reached: its samples read so far
// (unread ones wait for a note) and whether any of them holds a sound.
struct TBankSound {
  int Read = 0;
  bool Sounds = false;
};

TBankSound BankSound(const TSamplerBank& bank) {
  TBankSound r;
  for (int i = 0; i < bank.Samples.Count(); ++i) {
    const TSBSample* s = bank.Samples[i];
    // A position of 0 or more marks a sample whose data has not been read yet, so its silence
    // would prove nothing.
    if (!s || s->DeferredPos >= 0) continue;
    ++r.Read;
    // Looks no further than the data held: a header length of 1000 with 800 values loaded checks
    // 800.
    const size_t n = std::min<size_t>(s->Header.Length, s->Data.size());
    r.Sounds = r.Sounds || std::any_of(s->Data.begin(), s->Data.begin() + static_cast<std::ptrdiff_t>(n),
                                       [](int16_t v) { return v != 0; });
  }
  return r;
}

}  // namespace

// Narrows the plain warning down to the banks when they are the likely cause. It keeps the plain
// text when no filled track is on a card, or when there is no sampler or no bank.
std::string TMasterSilenceWatch::Warning(const std::string& outName, const TSequencer& seq,
                                         const TSamplerEngine* sampler) const {
  const std::string plain = Warning(outName);
  if (plain.empty() || CountTrackReach(seq).OnCards == 0 || !sampler || sampler->Banks.Count() == 0) return plain;
  std::string names;
  int read = 0;
  for (int i = 0; i < sampler->Banks.Count(); ++i) {
    const TSamplerBank* bank = sampler->Banks.Get(i);
    if (!bank) continue;
    const TBankSound sound = BankSound(*bank);
    if (sound.Sounds) return plain;  // a bank with sound: the cards themselves stayed quiet
    read += sound.Read;
    names += (names.empty() ? "" : ", ") + (!bank->FileName.empty() ? bank->FileName : bank->BankName);
  }
  // Samples that were read and hold only zeros mean a silent bank; none read at all means no note
  // reached a sample.
  return "warning: " + outName + " is silent throughout (the tracks reach their cards, but " +
         (read > 0 ? "the bank they play is silent: " : "the bank they play has no sound for their notes: ") + names +
         ")";
}

std::string TMasterSilenceWatch::Warning(const std::string& outName) const {
  if (!Silent()) return {};
  if (TapId_ <= 0) return {};  // nothing was watched
  return "warning: " + outName + " is silent throughout (no track reached a card that sounds)";
}
