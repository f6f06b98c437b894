/*
 * Runs the composer for a test and reduces its result to values that compare with ==. TComposer
 * holds the parts, the options and the target pattern; Run composes into that pattern and returns
 * a copy of its events, which Notes narrows to note-ons. The pattern stays in the object, so a
 * test can still look at it after the call.
 */
#pragma once
// A compose part list and a lone pattern to compose into, with the composed
// events copied out in the pattern's order.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/MidiStatus.h"
#include "sequencer/ClipComposer.h"
#include "sequencer/ClipComposition.h"
#include "song/EventRecord.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "ui/xsMusic.h"

// Channel is not in the key, so events that differ in channel alone compare equal.
struct TEv {
  int32_t Time;
  int Type;
  int32_t Data1, Data2, Length;
  auto Key() const { return std::tie(Time, Type, Data1, Data2, Length); }
  bool operator==(const TEv& o) const { return Key() == o.Key(); }
};

inline std::vector<TEv> EventsOf(const TPattern& p) {
  std::vector<TEv> out;
  for (int i = 0; i < p.Count(); ++i) {
    const TEventRecord* e = p.GetEvent(i);
    out.push_back({e->Time, e->EventType, e->Data1, e->Data2, e->Length});
  }
  return out;
}

inline std::vector<TEv> OfType(const std::vector<TEv>& events, int type) {
  std::vector<TEv> out;
  for (const TEv& e : events)
    if (e.Type == type) out.push_back(e);
  return out;
}

class TComposer {
 public:
  TComposeParts Parts{""};
  TPattern Pattern;
  TComposeGroove Groove;
  bool UseGroove = false;
  TMeterKeys* Keys = nullptr;
  TComposeOptions Options;

  TComposer() {
    // The chord table is shared by all composers, so only the first one has to build it.
    if (ChordTable.empty()) BuildChordTable();
    Parts.ResetGlobals();
    Parts.AddPart();
  }
  TComposePart& Part(int i = 0) { return *Parts.Part(i); }
  TComposeLane& Lane(int lane, int part = 0) { return Parts.Part(part)->Lanes[static_cast<size_t>(lane)]; }

  std::vector<TEv> Run(uint32_t seed) {
    // Both options are overwritten on each run: set Keys, not Options.MeterKeys.
    Options.Seed = seed;
    Options.MeterKeys = Keys;
    ComposeIntoPattern(Parts, Pattern, 0, 0, UseGroove ? &Groove : nullptr, Options);
    return EventsOf(Pattern);
  }
  std::vector<TEv> Notes(uint32_t seed) { return OfType(Run(seed), midi::kNoteOn); }
};

inline TComposeGrooveItem GrooveItem(bool off, bool tie, float ratio, float offset, int16_t velocity) {
  TComposeGrooveItem g;
  g.IsOff = off, g.IsTie = tie, g.LengthRatio = ratio, g.Offset = offset, g.Velocity = velocity;
  return g;
}
