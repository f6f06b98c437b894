#pragma once
// Composing a clip: the notes, strums and controller lanes that a list of
// compose parts generates step by step into a MIDI clip's pattern, and the
// compose command that brackets it with the edit guard and one undo step.
// GUI thread only.
//
// Ticks are the song's ticks relative to the clip. Every random draw is a
// uniform real in [0, 1) from a generator the composition owns (MT19937, the
// 32-bit output / 2^32), in a fixed order: the same seed and settings give the
// same events.
//
// Stored values are used within the window's ranges (steps 0..4096, repeats
// 1..128, CC precision 1..24, chord indexes inside the chord table, key
// signatures above 15 as the song's key); the list keeps them as read.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TComposeParts;
class TComposeGroove;
class TMeterKeys;
class TPattern;
class TSequencer;
class TTrackClip;
class TTrackObject;
struct TEventRecord;

// What a composition reads besides the parts and the clip.
struct TComposeOptions {
  int32_t Tpqn = 120;               // the song's ticks per quarter note (below 1 taken as 1)
  TMeterKeys* MeterKeys = nullptr;  // the song's keys by bar; nullptr: every bar in C
  TTrackObject* Arrangement = nullptr;  // held in one update with the clip (nullptr: none)
  uint32_t Seed = 0;                // the generator's seed
  // Test hook: the controller events one following step copied from its model
  // step, as (source, copy) pairs (called once per step that copied any).
  using TCopies = std::vector<std::pair<const TEventRecord*, const TEventRecord*>>;
  std::function<void(int32_t step, const TCopies& copies)> OnFollowCopy;
};

// The current song's TPQN, key list and arrangement, seeded with the millisecond tick count.
TComposeOptions ComposeOptionsOf(TSequencer& seq);

// Replaces the events of the clip's pattern (shared by its linked clips) with
// a composition of the parts, following the groove when it has items (an empty
// groove or nullptr composes a new rhythm). The pattern changes inside one
// update bracket of the arrangement, the clip and the pattern, so it is sorted
// and announced once at the end. The rhythm written becomes parts.LastGroove.
// The clip's pattern must be a MIDI pattern. Returns true.
bool Compose(TComposeParts& parts, TTrackClip& clip, const TComposeGroove* groove, const TComposeOptions& options);

// The same into a pattern alone: clipStart places it in the song for the keys,
// channel is the events' MIDI channel (0-based).
bool ComposeIntoPattern(TComposeParts& parts, TPattern& pattern, int64_t clipStart, int16_t channel,
                        const TComposeGroove* groove, const TComposeOptions& options);

// Follows a copy of parts.LastGroove; when it is empty, tells the user
// (kEmptyLastGrooveMessage) and returns false.
bool ComposeWithLastGroove(TComposeParts& parts, TTrackClip& clip, const TComposeOptions& options);
// Follows the groove of a ".cgv" file; a missing, unreadable or empty file
// tells the user (kEmptyGroovePresetMessage, or the read error) and returns false.
bool ComposeWithGrooveFile(TComposeParts& parts, TTrackClip& clip, const std::string& path,
                           const TComposeOptions& options);

// The compose window's command. grooveSource: "" a new groove, "last" the
// previous groove, any other text a ".cgv" path. Without a clip it shows
// kClipNotAssignedMessage; an audio clip is refused with kAudioClipMessage.
// Otherwise, when the sequencer's edit guard allows, composes inside one undo
// step "Compose Clip" (kind ukComposeClip), dropped when nothing was
// composed. A failure puts the song back, leaves no step and is reported.
// Returns true when the clip was composed.
bool ComposeClipCommand(TSequencer& seq, TComposeParts& parts, TTrackClip* clip, const std::string& grooveSource,
                        const TComposeOptions& options);
// As above with ComposeOptionsOf(seq).
bool ComposeClipCommand(TSequencer& seq, TComposeParts& parts, TTrackClip* clip, const std::string& grooveSource);

extern const char* const kComposeClipUndoCaption;  // "Compose Clip"
extern const char* const kEmptyLastGrooveMessage;
extern const char* const kEmptyGroovePresetMessage;  // "That groove preset is empty."
extern const char* const kClipNotAssignedMessage;
extern const char* const kAudioClipMessage;  // "Cannot compose for audio clips"
