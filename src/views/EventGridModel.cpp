/*
 * Turns one clip's pattern events into rows of text and deletes events under undo. The model's
 * methods find the clip again by id through Link before they use its pattern, and GetEvent checks
 * the index against that pattern. Grid rows count from 1 below the header while event indexes
 * count from 0, hence the row - 1 in the callers. CellText and DeleteEvent rely on GetEvent having
 * just refreshed Link.LastClip.
 */
#include "views/EventGridModel.h"

#include <algorithm>
#include <climits>

#include "arrangement/EditGuard.h"
#include "base/UndoManager.h"
#include "sequencer/Sequencer.h"
#include "sequencer/TempoTime.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackNameTables.h"
#include "ui/TextFormatting.h"

namespace {

const char* const kHeaders[kEventGridColumnCount] = {"Trk", "SMPTE", "Bar:Beat:Tick", "Chn", "Kind",
                                                     "Key/Number", "Value/Velocity", "Duration/Val3"};

// What the name tables read of a sequencer track; names come from the
// instrument tables only (empty here), so values show as numbers and note names.
class TTrackNames : public TNameTableTrack {
 public:
  // The cast gives null for a missing track or one that is not a TSequencerTrack. The getters then
  // answer as a MIDI track with port and channel 0 and with bank and patch -1.
  explicit TTrackNames(TSequencerTrackBase* track) : Track_(dynamic_cast<TSequencerTrack*>(track)) {}
  TTrackKind Kind() const override {
    return Track_ && Track_->TrackType == ttSynth ? TTrackKind::ttSynth : TTrackKind::ttMidi;
  }
  int32_t Port() const override { return Track_ ? Track_->Port : 0; }
  void SetPort(int32_t) override {}
  int16_t MidiChannel() const override { return Track_ ? Track_->MIDIChannel : 0; }
  int32_t Bank() const override { return Track_ ? Track_->Bank : -1; }
  int32_t Patch() const override { return Track_ ? Track_->Patch : -1; }
  TTrackOutputCard* OutputCard() override { return nullptr; }
  bool IsAudioChannelTrack() const override { return false; }
  int32_t InputSourceIndex() const override { return 0; }
  TTrackInfoData& TrackInfo() override { return Info_; }
  std::string BankNumberText(int32_t bank) override { return std::to_string(bank); }

 private:
  TSequencerTrack* Track_;
  TTrackInfoData Info_;
};

// The event tick is widened before the addition, so a late event in a late clip does not overflow
// 32 bits.
int64_t SongTime(const TTrackClip& clip, const TEventRecord& e) { return static_cast<int64_t>(e.Time) + clip.PatternStart; }

// The time texts take 32-bit ticks; a negative song time, possible when an event lies before song
// start, is shown as 0.
int32_t ClampTick(int64_t t) { return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX)); }

}  // namespace

const char* EventGridHeader(int column) {
  return column >= 0 && column < kEventGridColumnCount ? kHeaders[column] : "";
}

TEventRowTexts EventRowTexts(TSequencer& seq, TTrackClip& clip, const TEventRecord& event) {
  TEventRowTexts t;
  const int32_t songTime = ClampTick(SongTime(clip, event));
  t[0] = clip.Track ? std::to_string(static_cast<int16_t>(clip.Track->TrackId())) : std::string();
  t[1] = MillisecondsToText(TicksToTempoTime(songTime, seq));
  t[2] = TicksToBarBeatTickText(songTime, seq);
  t[3] = std::to_string(event.Channel + 1);
  // The describer moves the event it is given to its song time: give it a copy.
  TEventRecord copy = event;
  TTrackNames names(clip.Track);
  TEventTexts texts;
  TTrackNameTables(names).GetEventTexts(copy, static_cast<int32_t>(clip.PatternStart), texts);
  t[4] = texts.Kind;
  t[5] = texts.Column1;
  t[6] = texts.Column2;
  t[7] = texts.Column3;
  return t;
}

bool TEventGridModel::HasPattern() {
  TTrackClip* c = Clip();
  return c && c->Pattern;
}

int32_t TEventGridModel::RowCount() {
  TTrackClip* c = Clip();
  return c && c->Pattern && c->Pattern->Count() > 0 ? c->Pattern->Count() + 1 : 1;
}

TEventRecord* TEventGridModel::GetEvent(int32_t index) {
  TTrackClip* c = Clip();
  if (!c || !c->Pattern || index < 0 || index >= c->Pattern->Count()) return nullptr;
  return c->Pattern->GetEvent(index);
}

std::string TEventGridModel::CellText(int32_t column, int32_t row) {
  if (column < 0 || column >= kEventGridColumnCount || row < 0) return {};
  if (row == 0) return EventGridHeader(column);
  TEventRecord* e = GetEvent(row - 1);
  if (!e) return {};
  // A non-null event proves that the sequencer, the clip and its pattern were found a moment ago,
  // so both dereferences hold. The whole row is built to take one text from it.
  return EventRowTexts(*Link.Sequencer, *Link.LastClip(), *e)[static_cast<size_t>(column)];
}

// Row 0 asks for index -1 and so falls through to the clip start, as does a row past the last
// event. Row 3 gives the song time of the event at index 2.
int64_t TEventGridModel::InsertPosition(int32_t row) {
  TTrackClip* c = Clip();
  if (!c || !c->Pattern) return -1;
  TEventRecord* e = GetEvent(row - 1);
  return e ? SongTime(*c, *e) : c->GetStart();
}

bool TEventGridModel::DeleteEvent(int32_t index) {
  TEventRecord* e = GetEvent(index);
  if (!e) return false;
  TTrackClip* clip = Link.LastClip();
  TEditGuard& guard = *Link.Sequencer->EditGuard;
  TEditScope edit(guard);
  // A refused edit leaves here before an undo step is begun, so there is nothing to roll back.
  if (!edit) return false;
  // Begun while the event is still in the pattern, and ended only after the change is complete.
  TUndoRedo* step = guard.BeginTrackUndo("Delete Event", ukDeleteEvent, clip);
  {
    // The inner block closes the update bracket before EndTrackUndo runs.
    TUpdateBracket<TPattern> update(*clip->Pattern);
    // Taken out of the pattern before it is freed, so the list never holds a dead pointer when
    // NotesChanged runs.
    clip->Pattern->Remove(e);
    FreeEvent(e);
    clip->Pattern->NotesChanged();
  }
  guard.EndTrackUndo(step, clip);
  return true;
}
