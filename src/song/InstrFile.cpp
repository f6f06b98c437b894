/*
 * Loads a text file of instrument definitions into Lines and answers queries by scanning those
 * lines, with no index kept. A line starting with '.' opens a section, "[name]" opens a list
 * inside it, "key=value" lines fill the list and a ';' line closes the section. FindSection and
 * FindList return the line count when nothing matches, so a scan starting one line later runs no
 * step. LoadFromFile has to come before the queries, since it also adds the General MIDI lists
 * that serve as defaults. Text is UTF-8 in memory and code page 1252 in the file.
 */
#include "song/InstrFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "song/xsStreamUtils.h"

namespace {

// A line shorter than the prefix compares unequal, so empty lines need no separate test.
bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts keep UTF-8 bytes above 127 from reaching tolower as negative values, which is undefined.
bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The name of a "[name]" header: the text between the first and the last character.
bool HeaderName(const std::string& line, std::string& name) {
  if (line.size() < 2 || line.front() != '[') return false;
  name = line.substr(1, line.size() - 2);
  return true;
}

bool ParseInt(const std::string& t, int& v) { return TryParseInt(t, v); }

// The position is the program number, 0 to 127, so the order must stay; AddGeneralMidi writes
// position 0 as "0=Acoustic Grand Piano".
const char* kPatchNames[128] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-Tonk Piano", "Rhodes Piano",
    "Chorused Piano", "Harpsichord", "Clavinet", "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba",
    "Xylophone", "Tubular Bells", "Dulcimer", "Hammond Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion", "Acoustic Guitar(Nylon)", "Acoustic Guitar(Steel)",
    "Electric Guitar(Jazz)", "Electric Guitar(Clean)", "Electric Guitar(Muted)", "Overdriven Guitar",
    "Distortion Guitar", "Guitar Harmonics", "Acoustic Bass", "Electric Bass(Finger)", "Electric Bass(Pick)",
    "Fretless Bass", "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2", "Violin", "Viola", "Cello",
    "Contrabass", "Tremelo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani", "String Ensemble 1",
    "String Ensemble 2", "Synth Strings 1", "Synth Strings 2", "Choir Aahs", "Choir Oohs", "Synth Voice",
    "Orchestra Hit", "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "Synth Brass 1",
    "Synth Brass 2", "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon",
    "Clarinet", "Piccolo", "Flute", "Recorder", "Pan Flute", "Bottle Blow", "Shakuhachi", "Whistle", "Ocarina",
    "Lead-1 Square", "Lead-2 Sawtooth", "Lead-3 Calliope Lead", "Lead-4 Chiff Lead", "Lead-5 Charang",
    "Lead-6 Voice", "Lead-7 Fifths", "Lead-8 Bass & Lead", "Pad-1 New Age", "Pad-2 Warm", "Pad-3 Polysynth",
    "Pad-4 Choir", "Pad-5 Bowed", "Pad-6 Metallic", "Pad-7 Halo", "Pad-8 Sweep", "FX-1 Rain", "FX-2 Soundtrack",
    "FX-3 Crystal", "FX-4 Atmosphere", "FX-5 Brightness", "FX-6 Goblins", "FX-7 Echoes", "FX-8 Sci Fi", "Sitar",
    "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai", "Tinkle Bell", "Agogo", "Steel Drums",
    "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal", "Guitar Fret Noise", "Breath Noise",
    "Sea Shore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause", "Gunshot"};

// Position 0 stands for note 35 and position 46 for note 81; Closed Hi-Hat at position 7 becomes
// "42=Closed Hi-Hat".
const char* kDrumNames[47] = {
    "Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare",
    "Low Floor Tom", "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", "Open Hi-Hat", "Low-Mid Tom",
    "Hi Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal", "Ride Bell", "Tambourine",
    "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap", "Ride Cymbal 2", "Hi Bongo", "Low Bongo",
    "Mute Hi Conga", "Open Hi Conga", "Low Conga", "High Timbale", "Low Timbale", "High Agogo", "Low Agogo",
    "Cabasa", "Maracas", "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "High Wood Block",
    "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle"};

// The leading ';' is what HasList, AddListHeader and GetNames take as the end of a section, so it
// has to stay the first character.
const std::string kDash = "; " + std::string(70, '-');

}  // namespace

// Uses Lines as scratch space and leaves it empty, so the definitions have to be read back from
// the file afterwards. The blank lines before each dash line give AddListHeader room for new
// lists.
void TInstrFile::WriteEmptyFile(const std::string& fileName) {
  Lines = {"",   kDash, "", ".Patch Names", "", "", "",   kDash, "", ".Note Names", "", "",
           kDash, "", ".Controller Names", "", "", kDash, "", ".RPN Names", "", "", kDash, "",
           ".NRPN Names", "", "", kDash, "", ".Instrument Definitions", "", "", "", ""};
  std::string text;
  for (const auto& l : Lines) text += Utf8ToCp1252(l) + "\r\n";
  TryWriteFileSafely(fileName, text);
  Lines.clear();
}

void TInstrFile::LoadFromFile(const std::string& fileName) {
  struct stat st;
  if (stat(fileName.c_str(), &st) != 0) WriteEmptyFile(fileName);
  Lines.clear();
  std::string data;
  if (ReadWholeFile(fileName, data)) {
    std::string line;
    std::istringstream in(data);
    while (std::getline(in, line)) {
      // getline splits at the line feed only, so a CRLF file leaves a carriage return that would
      // break the exact header comparison in FindList.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Lines.push_back(Cp1252ToUtf8(line));
    }
  }
  AddGeneralMidi();
}

// Matches by prefix, so text after the section name on its line does no harm; the first matching
// line wins.
int TInstrFile::FindSection(const std::string& section) const {
  for (size_t i = 0; i < Lines.size(); ++i)
    if (StartsWith(Lines[i], section)) return static_cast<int>(i);
  return static_cast<int>(Lines.size());
}

// The header must match exactly, including case and with nothing after the bracket, whereas
// HasList ignores case.
int TInstrFile::FindList(const std::string& section, const std::string& list) const {
  std::string want = "[" + list + "]";
  for (size_t i = static_cast<size_t>(FindSection(section)) + 1; i < Lines.size(); ++i)
    if (Lines[i] == want) return static_cast<int>(i);
  return static_cast<int>(Lines.size());
}

// Stops at the first ';' after the section name, so a list of the same name in a later section
// does not count.
bool TInstrFile::HasList(const std::string& section, const std::string& list) const {
  for (size_t i = static_cast<size_t>(FindSection(section)); i < Lines.size(); ++i) {
    if (StartsWith(Lines[i], ";")) return false;
    std::string name;
    if (HeaderName(Lines[i], name) && SameNoCase(name, list)) return true;
  }
  return false;
}

void TInstrFile::AddListHeader(const std::string& section, const std::string& list) {
  size_t i = static_cast<size_t>(FindSection(section)) + 1;
  while (i < Lines.size() && !StartsWith(Lines[i], ";")) ++i;
  size_t at = i > 0 ? i - 1 : 0;
  Lines.insert(Lines.begin() + static_cast<long>(at), {"", "[" + list + "]", ""});
}

// Adds to Lines only; the file is not rewritten. A list already present in the section under the
// same name, in whatever case, is kept as it is, so a user's own list wins over the built-in one.
void TInstrFile::AddGeneralMidi() {
  const std::string gm = "General Midi";
  auto addList = [&](const std::string& section, const std::string& name, const TStringLines& entries) {
    if (HasList(section, name)) return;
    AddListHeader(section, name);
    // The entries go right below the header, which leaves the blank line from AddListHeader behind
    // them as the end where GetPatchName and the instrument scans stop.
    int h = FindList(section, name);
    if (h < static_cast<int>(Lines.size()))
      Lines.insert(Lines.begin() + h + 1, entries.begin(), entries.end());
  };
  addList(".Instrument Definitions", gm, {"Control=General Midi", "RPN=General Midi", "Patch[*]=General Midi"});
  TStringLines patches;
  for (int i = 0; i < 128; ++i) patches.push_back(std::to_string(i) + "=" + kPatchNames[i]);
  addList(".Patch Names", gm, patches);
  TStringLines drums;
  for (int i = 0; i < 47; ++i) drums.push_back(std::to_string(35 + i) + "=" + kDrumNames[i]);
  addList(".Note Names", "General Midi Drums", drums);
  addList(".Controller Names", gm,
          {"0=0-Bank Select", "1=1-Modulation", "7=7-Volume", "10=10-Pan", "11=11-Expression", "32=32-Bank Select",
           "64=64-Pedal Sustain", "91=91-Reverb", "93=93-Chorus", "96=96-Data Entry Low", "97=97-Data Entry High",
           "120=120-All Sound Off", "121=121-Reset All Controllers", "123=123-All Notes Off"});
  addList(".RPN Names", gm, {"0=0-Pitch Bend Sensitivity", "1=1-Fine Tuning", "2=2-Coarse Tuning"});
  addList(".NRPN Names", gm, {"0=0-Undefined", "1=1-Undefined"});
}

// Produces "bank - list" texts with the wildcard bank first as "ALL - list". Without a wildcard
// line, or without the instrument, "ALL - General Midi" takes that place, so dest is never left
// empty.
void TInstrFile::GetBankList(const std::string& instrument, TStringLines& dest) const {
  dest.clear();
  size_t h = static_cast<size_t>(FindInstrument(instrument));
  for (size_t i = h + 1; i < Lines.size(); ++i) {
    const std::string& l = Lines[i];
    if (StartsWith(l, "Patch")) {
      size_t close = l.find(']', 6);
      if (close == std::string::npos) continue;  // no bank to read
      // "Patch[" is 6 characters, so "Patch[*]=General Midi" has its ']' at 7 and gives bank "*"
      // and list "General Midi".
      std::string bank = l.substr(6, close - 6);
      size_t eq = l.find('=', close);
      std::string list = eq == std::string::npos ? l.substr(close + 1) : l.substr(eq + 1);
      if (bank == "*") dest.insert(dest.begin(), "ALL - " + list);
      else dest.push_back(bank + " - " + list);
    } else if (l.empty() || l[0] == '[' || l[0] == '.' || l[0] == ';') {
      break;
    }
  }
  if (dest.empty()) dest.push_back("ALL - General Midi");
  else if (!StartsWith(dest.front(), "ALL")) dest.insert(dest.begin(), "ALL - General Midi");
}

// The bank text has to equal the text between the brackets, so a "*" line is found only by asking
// for "*"; no match gives an empty text.
std::string TInstrFile::GetPatchListName(const std::string& instrument, const std::string& bankText) const {
  size_t h = static_cast<size_t>(FindInstrument(instrument));
  for (size_t i = h + 1; i < Lines.size() && !Lines[i].empty(); ++i) {
    const std::string& l = Lines[i];
    if (!StartsWith(l, "Patch[")) continue;
    size_t close = l.find(']', 6);
    if (close == std::string::npos) continue;
    size_t eq = l.find('=', close);
    if (l.substr(6, close - 6) == bankText && eq != std::string::npos) return l.substr(eq + 1);
  }
  return {};
}

void TInstrFile::GetPatchNames(const std::string& list, TStringLines& dest) const {
  dest.clear();
  // These two names need no list in the file: they stand for 128 plain numbers counted from 0 or
  // from 1.
  if (list == "0..127" || list == "1..128") {
    int base = list == "0..127" ? 0 : 1;
    for (int i = 0; i < 128; ++i) dest.push_back(std::to_string(base + i));
    return;
  }
  size_t h = static_cast<size_t>(FindList(".Patch Names", list));
  for (size_t i = h + 1; i < Lines.size(); ++i) {
    const std::string& l = Lines[i];
    // Only the next header ends the list, so blank lines between entries are passed over.
    // "0=Acoustic Grand Piano" comes out as "0-Acoustic Grand Piano".
    if (StartsWith(l, "[")) break;
    if (l.empty() || l[0] == '.' || l[0] == ';') continue;
    size_t eq = l.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    dest.push_back(l.substr(0, eq) + "-" + l.substr(eq + 1));
  }
}

// programText counts from 0 whatever the list shows, so with "1..128" program 0 gives "1".
std::string TInstrFile::GetPatchName(const std::string& list, const std::string& programText) const {
  if (list == "0..127") return programText;
  if (list == "1..128") {
    int p = 0;
    ParseInt(programText, p);
    return std::to_string(p + 1);
  }
  size_t h = static_cast<size_t>(FindList(".Patch Names", list));
  for (size_t i = h + 1; i < Lines.size() && !Lines[i].empty(); ++i) {
    const std::string& l = Lines[i];
    size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    int n = 0;
    // The number goes through an integer and back before the comparison, so the file's way of
    // writing it need not match programText; a left side that is no number counts as 0.
    if (!ParseInt(l.substr(0, eq), n)) n = 0;
    if (std::to_string(n) != programText) continue;
    std::string name = l.substr(eq + 1);
    if (!name.empty() && name[0] == ' ') name.erase(0, 1);
    return programText + "-" + name;
  }
  return {};
}

// Works like GetPatchNames but keeps the "number=name" form and also ends at a ';' line.
void TInstrFile::GetNames(const std::string& section, const std::string& list, TStringLines& dest) const {
  dest.clear();
  if (section == ".Note Names" && list == "General Midi") return;
  if (list == "0..127") {
    for (int i = -24; i <= 127; ++i) dest.push_back(std::to_string(i));
    return;
  }
  size_t h = static_cast<size_t>(FindList(section, list));
  for (size_t i = h + 1; i < Lines.size(); ++i) {
    const std::string& l = Lines[i];
    if (StartsWith(l, "[") || StartsWith(l, ";")) break;
    if (l.empty() || l[0] == '.') continue;
    size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::string number = l.substr(0, eq);
    // A BasedOn line has no number on its left side, so it is not an entry of the list.
    if (number.empty() || number == "BasedOn") continue;
    dest.push_back(number + "=" + l.substr(eq + 1));
  }
}

// The key is a prefix, so "Key" also finds "Key[0,5]=Drums"; the first blank line ends the
// instrument.
bool TInstrFile::HasKey(const std::string& instrument, const std::string& key) const {
  size_t h = static_cast<size_t>(FindInstrument(instrument));
  for (size_t i = h + 1; i < Lines.size() && !Lines[i].empty(); ++i)
    if (StartsWith(Lines[i], key)) return true;
  return false;
}

// Skips the key and the one character after it: "BankSelMethod" has 13 characters, so in
// "BankSelMethod=2" the value starts at 14 and is "2". A line holding just the key gives an empty
// text.
std::string TInstrFile::GetInstrumentValue(const std::string& instrument, const std::string& key) const {
  size_t h = static_cast<size_t>(FindInstrument(instrument));
  if (h >= Lines.size()) return {};
  for (size_t i = h + 1; i < Lines.size(); ++i)
    if (StartsWith(Lines[i], key)) return Lines[i].size() > key.size() ? Lines[i].substr(key.size() + 1) : std::string();
  return {};
}

// A value that is no number gives 0, which callers cannot tell from an explicit 0.
int TInstrFile::GetBankSelMethod(const std::string& instrument) const {
  int v = 0;
  if (!ParseInt(GetInstrumentValue(instrument, "BankSelMethod"), v)) return 0;
  return v;
}

// Reads lines of the form "Key[bank,program]=list" and picks the most specific one. An exact pair
// wins, then the bank with any program (a), then any bank with the program (b), then "*" for both
// (c). Without useFallbacks only the exact pair counts, and an empty text means there is none.
std::string TInstrFile::GetNoteListName(const std::string& instrument, const std::string& bankText,
                                        const std::string& programText, bool useFallbacks) const {
  auto leadingNumber = [](const std::string& t) {
    size_t dash = t.find('-');
    std::string head = dash == std::string::npos ? t : t.substr(0, dash);
    int v = 0;
    if (!ParseInt(head, v)) v = 0;
    return std::to_string(v);
  };
  // Texts beginning with "ALL", as GetBankList makes them, become the wildcard key; others are cut
  // down to the number before the dash.
  std::string bankKey = StartsWith(bankText, "ALL") ? "*" : leadingNumber(bankText);
  std::string progKey;
  int dummy;
  if (StartsWith(programText, "ALL")) progKey = "*";
  else if (ParseInt(programText, dummy)) progKey = programText;
  else progKey = leadingNumber(programText);
  if (!HasKey(instrument, "Key")) return useFallbacks ? "Diatonic" : "";
  std::string result, a, b, c;
  size_t h = static_cast<size_t>(FindInstrument(instrument));
  for (size_t i = h + 1; i < Lines.size() && !Lines[i].empty(); ++i) {
    const std::string& l = Lines[i];
    if (!StartsWith(l, "Key")) continue;
    size_t comma = l.find(',', 4), close = l.find(']', 4), eq = l.find('=', 4);
    if (comma == std::string::npos || close == std::string::npos || eq == std::string::npos || close < comma) continue;
    // "Key[" is 4 characters: in "Key[0,5]=Drums" the comma is at 5 and the bracket at 7, which
    // gives bank "0", program "5" and list "Drums".
    std::string bk = l.substr(4, comma - 4), pk = l.substr(comma + 1, close - comma - 1), v = l.substr(eq + 1);
    // A later line with the same pair overwrites an earlier one. When both keys are "*" the
    // wildcard line lands here, so it is found without fallbacks too.
    if (bk == bankKey && pk == progKey) result = v;
    else if (bk == "*" && pk == "*") c = v;
    else if (bk == "*" && pk == progKey) b = v;
    else if (bk == bankKey && pk == "*") a = v;
  }
  if (useFallbacks && result.empty()) {
    for (const std::string* f : {&a, &b, &c})
      if (!f->empty()) return *f;
    return "Diatonic";
  }
  return result;
}
