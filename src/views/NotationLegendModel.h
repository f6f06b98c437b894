#pragma once
// The piano roll's keyboard legend without widgets: which rows are black keys,
// where each row lies, which key is under a y, the texts it writes, and which
// key a press sounds and a release silences.

#include <cstdint>
#include <string>
#include <vector>

class TSequencerTrack;

namespace legend {

constexpr int32_t kTopNote = 127;
constexpr int32_t kBottomNote = -24;
// The sounding key while none sounds.
constexpr int32_t kNoKey = 129;
// The marked key without a note area.
constexpr int32_t kDefaultMarkedKey = 60;

// Pitch class 0..11, also for notes below 0.
int32_t PitchClass(int32_t note);
bool IsBlackKey(int32_t note);

// How a piano row draws itself.
enum class TKeyRowKind { Plain, Black, E, B };
TKeyRowKind KeyRowKind(int32_t note);

// The octave label a B row carries ("C" and the octave of the C above it).
std::string OctaveLabel(int32_t note);

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// The vertical layout shared with the note area: the top note, the row height and the control height.
struct TLegendGeometry {
  int32_t TopNote = kTopNote;
  double RowHeight = 8.0;
  int32_t Height = 0;
  int32_t Width = 0;

  // Round(top note - visible rows), at least -24.
  int32_t BottomNote() const;
  // Row edges of a note: y accumulates the row height from the top note, rounded as the note area does.
  int32_t RowTop(int32_t note) const;
  int32_t RowBottom(int32_t note) const;
  // The pitch of the row drawn over pixel y, kept within -24..127.
  int32_t PitchAtY(int32_t y) const;
  // The black key's rectangle of a row (row height > 5 only; empty otherwise).
  TRect BlackKeyRect(int32_t note) const;
  // The mark of the key under the mouse: the row's right quarter.
  TRect MarkerRect(int32_t note) const;
};

// The top note of a top row (rows count from note 127 down), kept within the rows.
int32_t TopNoteOfRow(int32_t topRow);

// A font by name and point size.
struct TLegendFont {
  std::string Face;
  int32_t Size = 9;
  bool operator==(const TLegendFont&) const = default;
};
// Chosen by half the row height.
TLegendFont LegendFontFor(double rowHeight);

// The key marked in the legend: the note area's pitch under the mouse (60
// without a note area), kept within -24..127.
int32_t MarkedKey(bool hasNoteArea, int32_t pitchUnderMouse);

// What a row shows for the current clip.
enum class TRowLook { Keyboard, NoteNames, NoteNumbers };

// The key a legend sounds while a button is held: only the left button sounds,
// only pitches 0..127 reach the track, and the key that sounded is the one silenced.
class TLegendAudition {
 public:
  // A press at pitch; answers the key to sound, or kNoKey.
  int32_t Press(bool leftButton, int32_t pitch, bool hasTrack);
  // A release; answers the key to silence, or kNoKey.
  int32_t Release(bool leftButton, bool hasTrack);
  int32_t SoundingKey() const { return Key_; }

 private:
  int32_t Key_ = kNoKey;
};

}  // namespace legend

// What the song offers the legend and the toolbar about a track's output:
// note names, the audio keyboard flag and the known controllers per event type.
// The program may install its own; the built-in one asks the track's card and
// falls back to the General MIDI controller names.
class TTrackOutputNames {
 public:
  virtual ~TTrackOutputNames() = default;
  // Entries for notes -24..127 (index note + 24); empty when the output has no note names.
  virtual std::vector<std::string> NoteNames(TSequencerTrack& track);
  // An audio track shows the piano keyboard rather than note numbers.
  virtual bool AudioTrackShowsKeyboard(TSequencerTrack& track);
  // Items reading "number=name".
  virtual std::vector<std::string> KnownControllers(TSequencerTrack& track, int32_t eventType);
  virtual int32_t KnownControllerCount(TSequencerTrack& track, int32_t eventType) {
    return static_cast<int32_t>(KnownControllers(track, eventType).size());
  }
};
TTrackOutputNames& TrackOutputNames();
// nullptr restores the built-in one.
void SetTrackOutputNames(TTrackOutputNames* names);

// The row look of a track (null: no clip, track or events).
legend::TRowLook RowLookFor(TSequencerTrack* track, bool hasEvents);
