#include "rack/MidiImportToCards.h"

#include <string>

#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "cards/InstrSamplerCard1.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerList.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace {

THeadlessMidiToCardsDialog& HeadlessDialog() {
  static THeadlessMidiToCardsDialog dialog;
  return dialog;
}
TMidiToCardsDialog* InstalledDialog = nullptr;

const char* const kMultiCardName = "MusicThrummer";

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

TSynthCardSlot* FindByDisplayName(TSynth& synth, const std::string& name) {
  for (int32_t i = 0; i < synth.CardCount(); ++i) {
    TSynthCardSlot& s = synth.SlotAt(i);
    if (s.Card() && (s.Caption == name || s.Card()->GetDisplayName() == name)) return &s;
  }
  return nullptr;
}

void RemoveSystemControllers(TSequencerTrack& track) {
  for (int c = 0; c < track.ClipList.Count(); ++c) {
    TTrackClip* clip = track.ClipList.GetClip(c);
    TPattern* p = clip ? clip->Pattern : nullptr;
    if (!p) continue;
    TUpdateBracket<TCustomSequencerList> bracket(*p);
    bool changed = false;
    for (int i = p->Count() - 1; i >= 0; --i) {
      TEventRecord* e = p->GetEvent(i);
      if (e && e->EventType == midi::kControlChange && e->Data1 >= 120 && e->Data1 <= 123) {
        p->Delete(i);
        delete e;
        changed = true;
      }
    }
    if (changed) p->Changed();
  }
}

// Restores the rack's flag that makes a track for every new card.
class TAutoTracksOff {
 public:
  explicit TAutoTracksOff(TSynth& synth) : Synth_(synth), Saved_(synth.AutoCreateTracks) {
    synth.AutoCreateTracks = false;
  }
  ~TAutoTracksOff() { Synth_.AutoCreateTracks = Saved_; }
  TAutoTracksOff(const TAutoTracksOff&) = delete;
  TAutoTracksOff& operator=(const TAutoTracksOff&) = delete;

 private:
  TSynth& Synth_;
  bool Saved_;
};

}  // namespace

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
  o.DrumChannel = 10;
  o.ClearSynth = true;
  o.NoClearSampler = false;
  o.NoRecreateMT = false;
  o.RemoveSystemCC = true;
  return o;
}

void ImportMidiToMultiCard(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler) {
  TMidiToCardsOptions options;
  if (!MidiToCardsDialog().Execute(options)) return;
  ConvertMidiTracksToCards(seq, synth, sampler, options);
}

void ConvertMidiTracksToCards(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler,
                              const TMidiToCardsOptions& options) {
  if (options.How != 0 && options.How != 1) return;
  if (options.ClearSynth) synth.NewConfig();
  if (sampler && (!options.NoClearSampler || sampler->Banks.Count() == 0)) {
    sampler->ClearAllBanks();
    if (sampler->Banks.OpenBank(options.InstrBank, 0, false) < 0)
      ShowErrorMessage("Cannot open the SoundFont \"" + options.InstrBank + "\": " + sampler->Banks.LastError);
  }
  const bool multi = options.How == 0;
  const std::string module = multi ? kMusicThrummerModuleId : kSamplerCardModuleId;
  ShowProgress(0, "Converting MIDI", "Initializing", "", 1000);
  int32_t x = 1, y = 1;
  TSynthCardLink* multiCard = nullptr;
  const int count = seq.Tracks ? seq.Tracks->Count() : 0;
  for (int i = 0; i < count; ++i) {
    TSequencerTrack* track = seq.Tracks->GetTrack(i);
    if (!track || (track->ClipList.Count() == 0 && !options.IncludeBlank)) continue;
    {
      // One lock per track, released on every way out.
      TAudioLockGuard lock;
      int32_t id = -1;
      bool created = false;
      if (!multi || !multiCard) {
        id = synth.NewCardId();
        TAutoTracksOff autoTracks(synth);
        TSynthCardSlot* existing =
            multi && options.NoRecreateMT ? FindByDisplayName(synth, kMultiCardName) : nullptr;
        if (existing) {
          id = existing->Id;
        } else {
          // Not interactive: the connection to the master is the dialog's choice.
          created = synth.AddSynthCard(module, y, x, id, false);
        }
        if (y > 500) {
          y = 1;
          x += 100;
        } else {
          y += 100;
        }
      }
      TSynthCardLink* card = multi && multiCard ? multiCard : synth.CardById(id);
      if (multi && !multiCard) multiCard = card;
      if (card) {
        if (options.RemoveSystemCC) RemoveSystemControllers(*track);
        track->TrackType = ttSynth;
        track->Port = static_cast<int16_t>(card->CardId());
        track->OutputCard = card;
        track->NextDue = -1e300;
        TSynthCardSlot* slot = synth.SlotById(card->CardId());
        TDSPPLuginX* object = slot ? slot->Card() : nullptr;
        if (!multi && object) {
          std::string name = Trimmed(track->Name);
          if (name.empty()) name = "Track-" + std::to_string(i);
          slot->Caption = name;
          object->DisplayName = name;
          object->MidiIn(TSynthCardEventData{kVoiceKindEvent, 2, 0, 0});
          if (track->MIDIChannel == options.DrumChannel - 1) object->SetParamValue(smpcard1::kPercussion, 1.0);
        }
        if (options.Connect && created && synth.MasterSlot)
          synth.ConnectCards(card->CardId(), 0, synth.MasterSlot->Id, 0, 0, true);
      }
    }
    SetProgressText(static_cast<int>((i + 1) * 100 / count),
                    "Done track " + std::to_string(i + 1) + " of " + std::to_string(count));
  }
  HideProgress();
  synth.ApplySampleRate();
  seq.TracksChanged();
}

void InstallMidiImportToCards(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler) {
  TSynth* rack = &synth;
  seq.OnMidiImported = [rack, sampler](TSequencer* s) {
    if (s) ImportMidiToMultiCard(*s, *rack, sampler);
  };
}
