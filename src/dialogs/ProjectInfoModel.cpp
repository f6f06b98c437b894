/*
 * Builds the texts of the project information and converts notes and website entries.
 * CollectProjectStats takes a snapshot of the sequencer's counts and times, and ProjectStatsLines
 * formats it without touching the sequencer again. Notes files are checked for size, read as bytes
 * and decoded by NotesToText, which decides between UTF-8 and Windows-1252. WebsiteUrl lets
 * through only a few kinds of address.
 */
#include "dialogs/ProjectInfoModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "arrangement/TrackMaster.h"
#include "base/SafeFileWrite.h"
#include "sequencer/Sequencer.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/TempoList.h"
#include "song/TrackList.h"

std::string EventsStatText(int64_t events) {
  return "Number Of Events = " + std::to_string(events) + " : " + std::to_string(events * 48) + " bytes";
}

std::string EditingTimeText(double days) {
  // A time from a damaged or foreign file: never negative, never past 64 bits.
  const double seconds = std::isfinite(days) ? std::round(days * 86400.0) : 0.0;
  // Converting a double outside the 64-bit range is undefined, so the cap is tested before the
  // cast.
  const int64_t total = seconds <= 0 ? 0 : seconds >= 9.0e18 ? int64_t{9000000000000000000} : static_cast<int64_t>(seconds);
  // 3725 seconds give 1 hour, 62 - 60 = 2 minutes and 5 seconds.
  const int64_t h = total / 3600, m = total / 60 - h * 60, s = total % 60;
  return "Editing Time : " + std::to_string(h) + " hours : " + std::to_string(m) + " minutes : " + std::to_string(s) +
         " seconds";
}

std::string DateTimeText(double dateTime) {
  // Rejecting non-finite and far values first keeps the conversion to seconds in range.
  if (!std::isfinite(dateTime) || dateTime < -693593 || dateTime > 2958465) return "";
  // 25569 is the number of days from 1899-12-30 to 1970-01-01, so 25569.5 becomes 43200 seconds,
  // noon on the first Unix day. gmtime_r then applies no time zone, and the stored clock time is
  // shown as it is.
  const auto unix = static_cast<std::time_t>(std::llround((dateTime - 25569.0) * 86400.0));
  std::tm tm{};
  if (!::gmtime_r(&unix, &tm)) return "";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Lists the sequencer does not have count as 0. Events are summed over the track master's
// patterns, not over the clips on the tracks. The bank count is the caller's.
TProjectStats CollectProjectStats(const TSequencer& seq, int64_t soundFontBanks) {
  TProjectStats s;
  s.Tracks = seq.Tracks ? seq.Tracks->Count() : 0;
  if (seq.TrackMaster)
    for (int i = 0; i < seq.TrackMaster->Patterns.Count(); ++i)
      if (const TPattern* p = seq.TrackMaster->Patterns.GetPattern(i)) s.Events += p->Count();
  s.Tempos = seq.TempoList ? seq.TempoList->Count() : 0;
  s.SoundFontBanks = soundFontBanks;
  s.MeterKeys = seq.MeterKeys ? seq.MeterKeys->Count() : 0;
  s.Markers = seq.Markers ? seq.Markers->Count() : 0;
  s.Created = seq.CreationTime;
  s.Modified = seq.SaveTime;
  s.Editing = seq.EditingTime;
  return s;
}

std::vector<std::string> ProjectStatsLines(const TProjectStats& s) {
  return {"Number of Tracks = " + std::to_string(s.Tracks),
          EventsStatText(s.Events),
          "Number Of Tempo Events = " + std::to_string(s.Tempos),
          "Number of Soundfont banks = " + std::to_string(s.SoundFontBanks),
          "Number of meter/keys = " + std::to_string(s.MeterKeys),
          "Number of markers = " + std::to_string(s.Markers),
          "Date Created : " + DateTimeText(s.Created),
          "Last Modified : " + DateTimeText(s.Modified),
          EditingTimeText(s.Editing)};
}

namespace {

// Strict check of the whole buffer; one bad sequence fails it. Empty input passes.
bool IsUtf8(const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < b.size()) {
    const uint8_t c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The number of continuation bytes that must follow the lead byte.
    size_t n = 0;
    uint32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. That is
    // why two-byte sequences need no range test below.
    if (c >= 0xC2 && c <= 0xDF)
      n = 1, cp = c & 0x1Fu;
    else if ((c & 0xF0) == 0xE0)
      n = 2, cp = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4)
      n = 3, cp = c & 0x07u;
    else
      return false;
    // The last continuation byte would lie at i + n, so a character cut off by the end of the data
    // fails here.
    if (i + n >= b.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      // Each byte adds six bits: E2 82 AC builds 0x2, 0x82, then 0x20AC.
      cp = cp << 6 | (b[i + k] & 0x3Fu);
    }
    // Refuses overlong forms, surrogates and anything above U+10FFFF.
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

// Writes at most three bytes, which covers code points up to U+FFFF; the values NotesToText passes
// stay below that.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252's 0x80..0x9F; the five undefined bytes keep their C1 code points.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

// The choice is made for the whole text, never per character. In the Windows-1252 case byte 0x80
// becomes U+20AC through the table, while 0xE9 is its own code point.
std::string NotesToText(const std::vector<uint8_t>& bytes) {
  if (IsUtf8(bytes)) return std::string(bytes.begin(), bytes.end());
  std::string out;
  for (uint8_t c : bytes) AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
  return out;
}

std::vector<uint8_t> TextToNotes(const std::string& text) { return {text.begin(), text.end()}; }

// On failure text is left as it was; on success error is.
bool ReadNotesFile(const std::string& path, std::string& text, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "\"" + path + "\" cannot be read: " + ec.message() + ".";
    return false;
  }
  // Tested before reading, so that an oversized file is not loaded into memory.
  if (size > static_cast<uintmax_t>(kMaxNotesFileBytes)) {
    error = "\"" + path + "\" is too large for notes (" + std::to_string(size) + " bytes; at most " +
            std::to_string(kMaxNotesFileBytes) + ").";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A failed open sets the fail bit without end of file, and that is caught here.
  if (!in && !in.eof()) {
    error = "\"" + path + "\" cannot be read.";
    return false;
  }
  // The file may have grown since its size was taken.
  if (bytes.size() > static_cast<size_t>(kMaxNotesFileBytes)) {
    error = "\"" + path + "\" is too large for notes.";
    return false;
  }
  text = NotesToText(bytes);
  return true;
}

bool SaveNotesFile(const std::string& path, const std::string& text, std::string& error) {
  return TryWriteFileSafely(path, text, &error);
}

std::optional<std::string> WebsiteUrl(const std::string& website) {
  const std::string t = Trim(website);
  // A blank inside the trimmed text rules it out as an address.
  if (t.empty() || t.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
  // The lower-case copy serves only the tests; the result keeps the user's spelling, since paths
  // can depend on case.
  std::string lower = t;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    const std::string prefix = scheme;
    if (lower.rfind(prefix, 0) == 0) {
      // A scheme with nothing after it is no address.
      if (t.size() == prefix.size()) return std::nullopt;
      return t;
    }
  }
  // Any other scheme ("file:", "javascript:", "ftp://" ...) is not opened.
  const auto colon = lower.find(':');
  const auto slash = lower.find('/');
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
    // "host:port/path" is still a bare host: digits follow the colon.
    const bool port = colon + 1 < lower.size() && std::isdigit(static_cast<unsigned char>(lower[colon + 1]));
    if (!port) return std::nullopt;
  }
  return "https://" + t;
}
