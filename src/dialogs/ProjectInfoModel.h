#pragma once
// The project information dialog without widgets: the statistics texts (in
// 64 bits), the notes as text and back, the notes files, and the website
// address "Browse" may open.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "song/xsStreamUtils.h"

class TSequencer;

// The project settings byte that asks to show the project information on load.
constexpr int kShowInfoOnLoadByte = psReserved44;
// "Open Notes" refuses larger files.
constexpr int64_t kMaxNotesFileBytes = 1024 * 1024;

std::string EventsStatText(int64_t events);       // "Number Of Events = N : N*48 bytes"
std::string EditingTimeText(double days);         // "Editing Time : H hours : M minutes : S seconds"
std::string DateTimeText(double dateTime);        // a date-time value (days since 1899-12-30) as text

struct TProjectStats {
  int64_t Tracks = 0, Events = 0, Tempos = 0, SoundFontBanks = 0, MeterKeys = 0, Markers = 0;
  double Created = 0, Modified = 0, Editing = 0;
};
TProjectStats CollectProjectStats(const TSequencer& seq, int64_t soundFontBanks);
// The statistics tab's lines, in order.
std::vector<std::string> ProjectStatsLines(const TProjectStats& s);

// Notes bytes as UTF-8 text: UTF-8 as it is, anything else read as Windows-1252.
std::string NotesToText(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> TextToNotes(const std::string& text);
// Reads a notes file as text; false with the reason (naming the file) when it
// cannot be read or is above kMaxNotesFileBytes.
bool ReadNotesFile(const std::string& path, std::string& text, std::string& error);
bool SaveNotesFile(const std::string& path, const std::string& text, std::string& error);

// The address "Browse" opens for a website text: nothing for a blank text or
// a scheme other than http, https and mailto; a bare host gets "https://".
std::optional<std::string> WebsiteUrl(const std::string& website);
