/*
 * Turns a preset, theme, map or other data file into a short text that says what it holds.
 * DescribeOtherFile picks a reader by extension, or by the whole name for the port map, and the
 * reader loads the file into temporary objects and reports a few counts or names. A reader that
 * finds the wrong content throws, and DescribeOtherFile turns this into one error that names the
 * file once. Clip-composer parts are the exception: they answer false, because their extension has
 * a second use.
 */
#include "app/FileInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/Localizer.h"
#include "audio/PeakFile.h"
#include "base/IniFile.h"
#include "base/RegularFile.h"
#include "base/Streams.h"
#include "cards/universal/UniversalSynth.h"
#include "rack/MidiKeyboard.h"
#include "sequencer/ClipComposer.h"
#include "song/InstrFile.h"
#include "song/PortMapFile.h"
#include "synthesis/StepComposer.h"
#include "ui/SeqTheme.h"
#include "ui/SkinThemes.h"

namespace {

std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole file as text; the reason when it cannot be read.
std::string FileText(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadRegularFile(fileName);
  return std::string(bytes.begin(), bytes.end());
}

std::string DescribeSkin(const std::string& fileName) {
  // rfind with position 0 matches only at the very start, so the tag is not searched for through
  // the whole file.
  if (FileText(fileName).rfind("SPTT", 0) != 0) throw std::runtime_error("not a skin (no \"SPTT\" record)");
  TSPThemes themes;
  const TSPTheme* theme = themes.AddFromFile(fileName);
  int styles = 0;
  if (theme)
    for (const TSPThemeControlList* list : theme->ListsInFileOrder()) styles += list->Count();
  // The tag alone is not enough: the loader may still find no theme behind it.
  if (!theme) throw std::runtime_error("not a skin (no \"SPTT\" record)");
  return "Skin: " + theme->Name + "\nStyles: " + std::to_string(styles) + "\n";
}

std::string DescribeOscPreset(const std::string& fileName) {
  TMemoryStream bytes(ReadRegularFile(fileName));
  // A throwaway card does the reading; only the number of bytes it took is reported, and 0 means
  // the data was not recognised.
  TPAMSynth2 card;
  card.Initialize();
  const int64_t read = card.LoadOscPreset(0, bytes);
  if (read == 0) throw std::runtime_error("not a universal-card oscillator preset");
  return "Universal-card oscillator preset, " + std::to_string(read) + " bytes read\n";
}

// Clip-composer parts (".ccm" shares its extension with controller maps).
bool DescribeComposeParts(const std::string& fileName, std::string& out) {
  // Answers false, without an error, so that the caller can still treat the file as something
  // else. The output text is set only after the parts have loaded.
  if (FileText(fileName).rfind("Prts", 0) != 0) return false;
  TFileStream file(fileName, TFileMode::OpenRead);
  TComposeParts parts("");
  if (parts.LoadFromStream(file) == 0) return false;
  out = "Clip-composer parts: " + std::to_string(parts.Count()) + "\n";
  for (int32_t i = 0; i < parts.Count(); ++i)
    out += "  " + std::to_string(i) + ": " + std::to_string(parts[i]->StepCount) + " steps\n";
  return true;
}

std::string DescribeGroove(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::OpenRead);
  TComposeGroove groove;
  // Zero bytes read is the reader's sign that the chunk was not there.
  if (groove.LoadFromStream(file) == 0) throw std::runtime_error("not a clip-composer groove (no \"CGrv\" chunk)");
  return "Clip-composer groove: " + std::to_string(groove.Count()) + " notes\n";
}

// The two presets have separate settings types and readers, so the flag picks both. The reader's
// own error text becomes the exception.
std::string DescribeStepPreset(const std::string& fileName, bool seq64) {
  std::string error;
  if (seq64) {
    TSeq64ComposeSettings s;
    if (!ReadSeq64ComposePreset(s, fileName, &error)) throw std::runtime_error(error);
    return "Step composer preset (Seq64): " + std::to_string(kSeq64Lanes) + " lanes, riffs " +
           std::to_string(s.Common.MinRiffs) + ".." + std::to_string(s.Common.MaxRiffs) + "\n";
  }
  TMarpComposeSettings s;
  if (!ReadMarpComposePreset(s, fileName, &error)) throw std::runtime_error(error);
  return "Step composer preset (Marp): " + std::to_string(kMarpLanes) + " lanes, riffs " +
         std::to_string(s.Common.MinRiffs) + ".." + std::to_string(s.Common.MaxRiffs) + "\n";
}

std::string DescribeSeqTheme(const std::string& fileName) {
  TSeqTheme theme("");
  // The byte count doubles as the success test, since a file without the chunk reads as 0.
  const int read = theme.LoadFromFile(fileName);
  if (read == 0) throw std::runtime_error("not a sequencer theme (no \"SqTm\" chunk)");
  return "Sequencer theme, " + std::to_string(read) + " bytes read\nTimeline font: " + theme.TimelineFont.Name() +
         "\n";
}

std::string DescribePeaks(const std::string& fileName) {
  const std::string text = FileText(fileName);
  TPeakHead head;
  // The head is decoded first because decoding the body needs it. Its failure gets a fixed
  // message, while a bad body reports the decoder's own reason.
  if (!DecodePeakHead(text, head)) throw std::runtime_error("not a peak file (no peak tag, or cut short)");
  TPeakData peaks;
  std::string why;
  if (!DecodePeakFile(text, head, peaks, &why)) throw std::runtime_error(why);
  std::string out = "Peak file: " + std::to_string(head.Frames) + " frames at " + std::to_string(head.Rate) + " Hz\n";
  out += "Entries per level:";
  for (int64_t n : head.Counts) out += " " + std::to_string(n);
  return out + "\n";
}

std::string DescribeKeyMap(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadRegularFile(fileName);
  TPCKeyMap map{};
  std::string error;
  if (!DecodePCKeyMap(bytes.data(), bytes.size(), map, &error)) throw std::runtime_error(error);
  // An entry of 0 means that no key is assigned.
  const auto mapped = std::count_if(map.begin(), map.end(), [](uint16_t k) { return k != 0; });
  return "PC key map: " + std::to_string(mapped) + " of " + std::to_string(kPCKeyMapSize) + " entries have a key\n";
}

std::string DescribeLanguage(const std::string& fileName) {
  TIniFile ini;
  // This first reading only supplies the section names. The texts are then counted through the
  // localizer, so the total reflects what it really loaded.
  ini.LoadFromText(FileText(fileName));
  const std::vector<std::string> sections = ini.ReadSections();
  if (sections.empty()) throw std::runtime_error("not a language file (no \"[Section]\")");
  TFspLocalizer localizer;
  localizer.LoadLanguageFile(fileName);
  size_t texts = 0;
  for (const std::string& s : sections) texts += localizer.SectionValues(s).size();
  return "Language file: " + std::to_string(sections.size()) + " sections, " + std::to_string(texts) + " texts\n";
}

// The "[name]" lists of one ".Section" of the definitions.
std::vector<std::string> DefinitionLists(const TInstrFile& f, const std::string& section) {
  std::vector<std::string> lists;
  bool inside = false;
  for (const std::string& line : f.Lines) {
    // A line starting with a dot ends the section before it and opens the wanted one if its
    // beginning matches in any letter case. For ".Patch Names", the lines ".patch names",
    // "[Pianos]" and ".Note Names" give the one list "Pianos".
    if (!line.empty() && line[0] == '.') inside = LowerCase(line).rfind(LowerCase(section), 0) == 0;
    else if (inside && line.size() > 1 && line[0] == '[' && line.back() == ']') lists.push_back(line.substr(1, line.size() - 2));
  }
  return lists;
}

std::string DescribeInstrumentDefinitions(const std::string& fileName) {
  const std::string text = FileText(fileName);
  // A section has to start a line, so a dot inside a line does not count. The second test finds it
  // after a line break, the first at the start of the file.
  bool section = text.rfind(".", 0) == 0 || text.find("\n.") != std::string::npos;
  if (!section) throw std::runtime_error("not an instrument definitions file (no line that starts a \".Section\")");
  TInstrFile f;
  f.LoadFromFile(fileName);
  const std::vector<std::string> instruments = DefinitionLists(f, ".Instrument Definitions");
  std::string out = "Instrument definitions: " + std::to_string(instruments.size()) + " instruments, " +
                    std::to_string(DefinitionLists(f, ".Patch Names").size()) + " patch name lists\n";
  for (const std::string& name : instruments) out += "  " + name + "\n";
  return out;
}

std::string DescribePortMap(const std::string& fileName) {
  TIniFile ini;
  ini.LoadFromText(FileText(fileName));
  // Tested separately, so that a file of another kind is refused and not described as a map with
  // no names.
  if (!ini.SectionExists("PORTMAP")) throw std::runtime_error("not a MIDI port map (no \"[PORTMAP]\" section)");
  TPortMapFile map(fileName);
  map.LoadFromFile(fileName);
  std::map<std::string, int> uses;
  int named = 0;
  // Channels and ports both count from 1, and 16 by 16 gives the 256 pairs named in the text. If
  // three pairs name "Piano", the total rises by 3 and the list shows "Piano: 3". The std::map
  // puts the names in sorted order.
  for (int channel = 1; channel <= 16; ++channel)
    for (int port = 1; port <= 16; ++port)
      if (const std::string name = map.InstrumentName(channel, port); !name.empty()) {
        ++named;
        ++uses[name];
      }
  std::string out = "MIDI port map: " + std::to_string(named) + " of 256 channel and port pairs name an instrument\n";
  for (const auto& [name, n] : uses) out += "  " + name + ": " + std::to_string(n) + "\n";
  return out;
}

}  // namespace

// Returns false with the output untouched when the file is none of the known kinds, and throws a
// runtime_error that starts with the file name when a known kind cannot be read.
bool DescribeOtherFile(const std::string& fileName, std::string& out) {
  // The whole extension: ExtensionOf keeps three letters, as stored names did.
  std::string ext = LowerCase(std::filesystem::path(fileName).extension().string());
  // Drops the dot, so ".LNG" is compared as "lng"; the check keeps erase away from an empty
  // string.
  if (!ext.empty()) ext.erase(0, 1);
  const std::string name = LowerCase(std::filesystem::path(fileName).filename().string());
  try {
    // Returns directly, because false is a valid answer here and not an error.
    if (ext == "ccm") return DescribeComposeParts(fileName, out);
    if (ext == "pbs") out = DescribeSkin(fileName);
    else if (ext == "mosc") out = DescribeOscPreset(fileName);
    else if (ext == "cgv") out = DescribeGroove(fileName);
    else if (ext == "marp" || ext == "seq64") out = DescribeStepPreset(fileName, ext == "seq64");
    else if (ext == "sqt") out = DescribeSeqTheme(fileName);
    else if (ext == "wgxf") out = DescribePeaks(fileName);
    else if (ext == "kbm") out = DescribeKeyMap(fileName);
    else if (ext == "lng") out = DescribeLanguage(fileName);
    else if (ext == "ins") out = DescribeInstrumentDefinitions(fileName);
    else if (name == "envportmap.env") out = DescribePortMap(fileName);
    else return false;
  } catch (const std::exception& e) {
    // For the file "a.lng", a reader's text "a.lng: cut short" is reduced to "cut short", and the
    // name is then put in front again. Both the quoted and the plain form are removed.
    std::string why = e.what();
    // Reader texts name the file already: it is named once, in front.
    for (const std::string& named : {"\"" + fileName + "\": ", fileName + ": "})
      if (why.rfind(named, 0) == 0) why.erase(0, named.size());
    const std::string inside = " \"" + fileName + "\"";
    // Removes the quoted name wherever else it stands, along with the space before it. Each pass
    // shortens the text, so the loop ends.
    for (size_t at; (at = why.find(inside)) != std::string::npos;) why.erase(at, inside.size());
    throw std::runtime_error(fileName + ": " + why);
  }
  return true;
}
