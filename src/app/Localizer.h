#pragma once
// Language files: ini files whose sections replace the texts of a window
// (each key a path of object and property names, each value the new text) or
// answer texts the code asks for by key. One global localizer; the main
// window loads the user's language file at start-up.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TIniFile;

// One name of a path: "Lines[2]" is Name "Lines" with Index 2.
struct TComponentPathName {
  std::string Name;
  bool Indexed = false;
  int Index = 0;
};
// Splits at "." and ":" (the same meaning). A name ending in "]" with a "["
// carries an index; when the text between is no number, the name stays whole.
std::vector<TComponentPathName> ParseComponentPath(const std::string& path);
// A stored value as shown: each backslash-"n" pair breaks the line.
std::string LanguageValueText(const std::string& raw);

class TFspLocalizer {
 public:
  TFspLocalizer();
  ~TFspLocalizer();
  // Replaces the open file; a missing file opens as an empty one.
  void LoadLanguageFile(const std::string& path);
  // The same from the file's bytes (tests, fuzzing).
  void LoadLanguageText(const std::string& text);
  void Close();
  bool IsOpen() const { return File_ != nullptr; }
  // The key's value as stored (UTF-8; a value that is no UTF-8 is read as
  // Windows-1252), or the default when missing or when no file is open.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // The keys of a section in file order with their display values.
  std::vector<std::pair<std::string, std::string>> SectionValues(const std::string& section) const;

 private:
  std::unique_ptr<TIniFile> File_;
};

TFspLocalizer& Localizer();

// The user's language file: programFolder + "System/Zarvo_" + language +
// ".lng", found in any letter case; the expected name when there is none.
std::string LanguageFileName(const std::string& programFolder, const std::string& language);
