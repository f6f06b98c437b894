/*
 * Picks the reader or writer of a song file by its lower-cased extension and prints a song as
 * plain text. Opening takes more extensions than saving: .rmi, .riff and .cmw can be read but not
 * written. An extension outside the list ends in a std::runtime_error naming the file, thrown
 * before the song is touched. The summary reads the song without changing it and builds its text
 * piece by piece with a printf-style helper.
 */
#include "sequencer/SongFileCommands.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "base/MidiStatus.h"
#include "sequencer/MidiFileExport.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/ProjectFile.h"

namespace {

// A dot counts only when it comes after the last slash: "Song.MID" gives "mid", while
// "takes.v2/song" gives an empty string, which both callers refuse as an unknown type.
std::string LowerExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = fileName.substr(dot + 1);
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence the cast to unsigned char first.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// One call yields at most 511 characters: vsnprintf cuts the rest and still terminates the buffer.
// The format attribute on the declaration lets the compiler check the arguments against fmt.
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

}  // namespace

void OpenSongFile(const std::string& fileName, TSongFileData& song) {
  std::string ext = LowerExtension(fileName);
  if (ext == "mid" || ext == "midi" || ext == "rmi" || ext == "riff")
    LoadMidiFile(fileName, song);
  else if (ext == "cmc" || ext == "cmw")
    LoadProjectFile(fileName, song);
  else
    throw std::runtime_error("\"" + fileName + "\": unknown file type (expected .cmc, .cmw, .mid or .rmi)");
}

void SaveSongFile(TSongFileData& song, const std::string& fileName) {
  std::string ext = LowerExtension(fileName);
  if (ext == "mid" || ext == "midi")
    WriteMidiFile(song, fileName, TMidiExportLayout::TracksAsTheyAre);
  else if (ext == "cmc")
    SaveProjectFile(song, fileName, true);
  else
    throw std::runtime_error("\"" + fileName + "\": cannot write this file type (expected .cmc or .mid)");
}

std::string SongSummary(const TSongFileData& song) {
  std::string out;
  out += Format("TPQN: %d\n", song.Tpqn);
  out += Format("Tracks: %zu\n", song.Tracks.size());
  struct TKind {
    uint8_t Type;
    const char* Name;
  };
  // The order of this table is the order of the counts in a track's line, so moving an entry
  // changes the output. A type that is not listed here is counted as "other".
  static const TKind kinds[] = {{midi::kNoteOn, "notes"},           {midi::kKeyPressure, "key pressure"},
                                {midi::kControlChange, "controllers"}, {midi::kProgramChange, "programs"},
                                {midi::kChannelPressure, "channel pressure"}, {midi::kPitchBend, "pitch bends"},
                                {kEventRpn, "RPN"},                    {kEventNrpn, "NRPN"},
                                {midi::kSysEx, "SysEx"},               {midi::kEndOfSysEx, "SysEx packets"},
                                {midi::kMetaText, "texts"},            {midi::kMetaSmpteOffset, "SMPTE offsets"}};
  for (size_t i = 0; i < song.Tracks.size(); ++i) {
    const TSongFileTrack& t = *song.Tracks[i];
    int64_t counts[sizeof kinds / sizeof kinds[0]] = {};
    int64_t other = 0, total = 0;
    for (const auto& c : t.Clips)
      for (void* p : c.Events->Raw()) {
        auto* e = static_cast<const TEventRecord*>(p);
        if (!e || e->EventType == midi::kNoteOff) continue;  // note-offs follow from the notes
        ++total;
        bool known = false;
        for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k)
          if (kinds[k].Type == e->EventType) {
            ++counts[k];
            known = true;
          }
        if (!known) ++other;
      }
    // Track index and channel are stored from 0 and printed from 1. The total includes the "other"
    // events but not the note-offs skipped above.
    out += Format("Track %zu: \"%s\" channel %d, %lld events", i + 1, t.Name.c_str(), t.MIDIChannel + 1,
                  static_cast<long long>(total));
    for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k)
      if (counts[k]) out += Format(", %s %lld", kinds[k].Name, static_cast<long long>(counts[k]));
    if (other) out += Format(", other %lld", static_cast<long long>(other));
    out += "\n";
  }
  out += "Tempo:\n";
  for (void* p : song.Tempos.Raw()) {
    auto* e = static_cast<const TEventRecord*>(p);
    // The tempo is held in hundredths of a BPM: 12005 prints as 120.05, where %02d keeps the zero
    // after the point.
    out += Format("  tick %d: %d.%02d BPM\n", e->Time, e->Data1 / 100, e->Data1 % 100);
  }
  out += "Meter/key:\n";
  std::vector<int32_t> ticks = song.MeterKeyTicks();
  for (int i = 0; i < song.MeterKeys.Count(); ++i) {
    const TMeterKeyEntry* m = song.MeterKeys.GetEntry(i);
    out += Format("  bar %d (tick %d): %d/%d key %d\n", m->Bar, ticks[static_cast<size_t>(i)], m->Numerator,
                  m->Denominator, m->Key);
  }
  out += "Markers:\n";
  for (int i = 0; i < song.Markers.Count(); ++i) {
    const TMarkerRecord* m = song.Markers.GetMarker(i);
    out += Format("  tick %d: \"%s\"\n", m->Time, m->Name.c_str());
  }
  return out;
}
