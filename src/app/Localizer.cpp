/*
 * Reads translated texts from an ini file held by one shared localizer, and splits the dotted
 * paths that serve as keys. Loading replaces the current file; reads then convert stored bytes to
 * UTF-8, and with nothing loaded they give the default or an empty list.
 */
#include "app/Localizer.h"

#include <algorithm>

#include "base/IniFile.h"
#include "base/StoredPaths.h"
#include "song/xsStreamUtils.h"

namespace {

// Checks lead bytes and the continuation bytes they call for. "Caf" followed by the single byte E9
// fails, since E9 needs two more, so AsUtf8 converts it from Windows-1252.
bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      n = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      n = 3;
    else
      return false;
    if (n > s.size() - i - 1) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

std::string AsUtf8(const std::string& s) { return IsUtf8(s) ? s : Cp1252ToUtf8(s); }

}  // namespace

std::vector<TComponentPathName> ParseComponentPath(const std::string& path) {
  std::vector<TComponentPathName> names;
  std::string cur;
  auto flush = [&] {
    TComponentPathName n;
    n.Name = cur;
    // "Lines[2]" has its bracket at 5, so the text between is "2" and the name becomes "Lines".
    size_t open = cur.find('[');
    if (!cur.empty() && cur.back() == ']' && open != std::string::npos) {
      int index = 0;
      if (TryParseInt(cur.substr(open + 1, cur.size() - open - 2), index)) {
        n.Name = cur.substr(0, open);
        n.Indexed = true;
        n.Index = index;
      }
    }
    names.push_back(std::move(n));
    cur.clear();
  };
  for (char c : path) {
    if (c == '.' || c == ':' || c == ',')
      flush();
    else
      cur += c;
  }
  // The last name has no separator after it. An empty path therefore still yields one empty name.
  flush();
  return names;
}

std::string LanguageValueText(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += raw[i];
    }
  }
  return out;
}

TFspLocalizer::TFspLocalizer() = default;
TFspLocalizer::~TFspLocalizer() = default;

void TFspLocalizer::LoadLanguageFile(const std::string& path) {
  File_.reset();
  File_ = std::make_unique<TIniFile>(path);
}

void TFspLocalizer::LoadLanguageText(const std::string& text) {
  File_.reset();
  File_ = std::make_unique<TIniFile>();
  File_->LoadFromText(text);
}

void TFspLocalizer::Close() { File_.reset(); }

std::string TFspLocalizer::ReadString(const std::string& section, const std::string& key,
                                      const std::string& def) const {
  // The default is returned unconverted. Stored text keeps its backslash-"n" pairs here, whereas
  // SectionValues turns them into line breaks.
  if (!File_ || !File_->ValueExists(section, key)) return def;
  return AsUtf8(File_->ReadString(section, key, def));
}

std::vector<std::pair<std::string, std::string>> TFspLocalizer::SectionValues(const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> values;
  if (!File_) return values;
  for (const auto& key : File_->ReadSection(section))
    values.emplace_back(key, LanguageValueText(AsUtf8(File_->ReadString(section, key, ""))));
  return values;
}

TFspLocalizer& Localizer() {
  static TFspLocalizer localizer;
  return localizer;
}

std::string LanguageFileName(const std::string& programFolder, const std::string& language) {
  if (programFolder.empty()) return "";
  std::string expected = programFolder + "System/Zarvo_" + language + ".lng";
  std::string found = FindFileIgnoringCase(expected);
  // Falling back to the expected name is harmless for loading, as LoadLanguageFile opens a missing
  // file as an empty one.
  return found.empty() ? expected : found;
}
