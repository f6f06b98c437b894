/*
 * Turns MIDI pitches into note names and back, answers which pitches belong to a major key, and
 * moves or snaps pitches to a key or to an entry of the chord table. The key functions rest on one
 * another: KeyRootPitchClass feeds KeyScale, PitchInKey tests against that scale, and the shift
 * and snap functions step a semitone at a time until PitchInKey agrees. The chord functions do the
 * same through PitchInScale, which reads the shared ChordTable. BuildChordTable must therefore run
 * before them, since an index into an empty table throws. The name functions are plain lookups by
 * position.
 */
#include "ui/xsMusic.h"

#include "ui/TextFormatting.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <stdexcept>

// Callers select an entry by its position, so the order of the entries matters as much as their
// contents.
TXChords ChordTable;

namespace {

// Naturals are padded to two characters, which gives "C 5" beside "C#5". NoteNameToNumber strips
// the blank again.
const char* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                    "F#", "G ", "G#", "A ", "A#", "B "};

// The remainder of a negative number is negative in C++, so 12 is added before the second
// reduction: -1 gives -1, then 11, which is B.
int PitchClassOf(int pitch) { return ((pitch % 12) + 12) % 12; }

// Appends, so the order of the calls fixes each index. Offsets are narrowed to int8_t and must
// stay within -128..127.
void AddChord(const char* name, std::initializer_list<int> offsets) {
  TXChord c;
  c.Name = name;
  for (int o : offsets) c.Offsets.push_back(static_cast<int8_t>(o));
  ChordTable.push_back(std::move(c));
}

// A lone sign or "--1" passes the character test and fails here.
int StrictToInt(const std::string& s) {
  // Reached for a name without an octave, such as "C", whose octave part is empty.
  if (s.empty()) throw std::invalid_argument("'' is not a valid integer value");
  size_t pos = 0;
  long v = 0;
  try {
    v = std::stol(s, &pos, 10);
  } catch (const std::exception&) {
    // Text without digits and text too long for a long raise different exceptions in stol; both
    // leave here as invalid_argument.
    throw std::invalid_argument("'" + s + "' is not a valid integer value");
  }
  // stol stops quietly at the first character that is no digit, so "5x" is caught by the position.
  // The range test matters where long is wider than 32 bits.
  if (pos != s.size() || v < INT32_MIN || v > INT32_MAX)
    throw std::invalid_argument("'" + s + "' is not a valid integer value");
  return static_cast<int>(v);
}

}  // namespace

// Clearing first means a second call rebuilds the same table instead of doubling it. "---" is
// index 0 and "major" index 1; an entry inserted in the middle shifts the index of all that
// follow.
void BuildChordTable() {
  ChordTable.clear();
  ChordTable.reserve(85);
  // Three equal offsets: as a scale this entry accepts only the root's pitch class.
  AddChord("---", {0, 0, 0});
  AddChord("major", {0, 4, 7});
  AddChord("sus2", {0, 2, 7});
  AddChord("sus4", {0, 5, 7});
  AddChord("majb5", {0, 4, 6});
  AddChord("minor", {0, 3, 7});
  AddChord("aug", {0, 4, 8});
  AddChord("augsus4", {0, 5, 8});
  AddChord("2nd", {0, 2});
  AddChord("3rd", {0, 3});
  AddChord("4th", {0, 4});
  AddChord("5th", {0, 5});
  AddChord("6th", {0, 6});
  AddChord("7th", {0, 7});
  AddChord("8th", {0, 8});
  AddChord("9th", {0, 9});
  AddChord("10th", {0, 10});
  AddChord("11th", {0, 11});
  AddChord("Oct", {0, 12});
  // The one entry with a negative offset; its first note is not the root.
  AddChord("5th Down", {-5, 0});
  AddChord("Power Chord", {0, 7});
  AddChord("Power Chord 2", {0, 7, 12});
  // Offsets of an octave or more keep the spread of the voicing. PitchInScale ignores octaves, so
  // this entry matches the same pitches as "major".
  AddChord("Git Maj (E String)", {0, 7, 12, 16, 19, 24});
  AddChord("Git Min (E String)", {0, 7, 12, 15, 19, 24});
  AddChord("Git Maj (A String)", {0, 4, 7, 12, 16});
  AddChord("Git Min (A String)", {0, 7, 12, 15, 19});
  AddChord("6", {0, 4, 7, 9});
  AddChord("6sus4", {0, 5, 7, 9});
  AddChord("6add9", {0, 4, 7, 9, 14});
  AddChord("min6", {0, 3, 7, 9});
  AddChord("min6add9", {0, 3, 7, 9, 14});
  AddChord("7", {0, 4, 7, 10});
  AddChord("7sus4", {0, 5, 7, 10});
  AddChord("7#5", {0, 4, 8, 10});
  AddChord("7b5", {0, 4, 6, 10});
  AddChord("7#9", {0, 4, 7, 10, 15});
  AddChord("7b9", {0, 4, 7, 10, 13});
  AddChord("7#5#9", {0, 4, 8, 10, 15});
  AddChord("7#5b9", {0, 4, 8, 10, 13});
  AddChord("7add11", {0, 4, 7, 10, 17});
  AddChord("7add13", {0, 4, 7, 10, 21});
  AddChord("7#11", {0, 4, 7, 10, 18});
  AddChord("maj7", {0, 4, 7, 11});
  AddChord("maj7b5", {0, 4, 6, 11});
  AddChord("maj7#5", {0, 4, 8, 11});
  AddChord("maj7#11", {0, 4, 7, 11, 18});
  AddChord("maj7add13", {0, 4, 7, 11, 21});
  AddChord("min7", {0, 3, 7, 10});
  AddChord("min7b5", {0, 3, 6, 10});
  AddChord("min7b9", {0, 3, 7, 10, 13});
  AddChord("min7add11", {0, 3, 7, 10, 17});
  AddChord("min7add13", {0, 3, 7, 10, 21});
  AddChord("min-maj7", {0, 3, 7, 11});
  AddChord("min-maj7add11", {0, 3, 7, 11, 17});
  AddChord("min-maj7add13", {0, 3, 7, 11, 21});
  AddChord("9", {0, 4, 7, 10, 14});
  AddChord("9sus4", {0, 5, 7, 10, 14});
  AddChord("add9", {0, 4, 7, 14});
  AddChord("9#5", {0, 4, 8, 10, 14});
  AddChord("9b5", {0, 4, 6, 10, 14});
  AddChord("9#11", {0, 4, 7, 10, 14, 18});
  AddChord("9#13", {0, 4, 7, 10, 14, 20});
  AddChord("maj9", {0, 4, 7, 11, 14});
  AddChord("maj9sus4", {0, 5, 7, 11, 14});
  AddChord("maj9#5", {0, 4, 8, 11, 14});
  AddChord("maj9#11", {0, 4, 7, 11, 14, 18});
  AddChord("min9", {0, 3, 7, 10, 14});
  AddChord("minadd9", {0, 3, 7, 14});
  AddChord("min9b5", {0, 3, 6, 10, 14});
  AddChord("min9-Maj7", {0, 3, 7, 11, 14});
  AddChord("11", {0, 4, 7, 10, 14, 17});
  AddChord("11b9", {0, 4, 7, 10, 13, 17});
  AddChord("maj11", {0, 4, 7, 11, 14, 17});
  AddChord("min11", {0, 3, 7, 10, 14, 17});
  AddChord("min-maj11", {0, 3, 7, 11, 14, 17});
  AddChord("13", {0, 4, 7, 10, 14, 21});
  AddChord("13#9", {0, 4, 7, 10, 15, 21});
  AddChord("13b9", {0, 4, 7, 10, 13, 21});
  AddChord("13b5b9", {0, 4, 6, 10, 13, 21});
  AddChord("maj13", {0, 4, 7, 11, 14, 21});
  AddChord("min13", {0, 3, 7, 10, 14, 21});
  AddChord("min-maj13", {0, 3, 7, 11, 14, 21});
  // Scales share the table with the chords, so PitchInScale and SnapPitchToScale treat both alike.
  AddChord("Pent Minor Scale", {0, 3, 5, 6, 7, 10});
  AddChord("Maj Scale", {0, 2, 4, 5, 7, 9, 11});
  AddChord("Min Scale", {0, 2, 3, 5, 7, 9, 10});
}

void ClearChordTable() { ChordTable.clear(); }
void FreeChordTable() { ClearChordTable(); }

// Division truncates toward zero, so negative pitches that are no multiple of 12 need one octave
// less: -1 gives "B -1", while -12 is already right as "C -1".
std::string NoteNumberToName(int pitch) {
  int octave = pitch / 12;
  if (pitch < 0 && pitch % 12 != 0) octave -= 1;
  return std::string(kNoteNames[PitchClassOf(pitch)]) + std::to_string(octave);
}

// A whole number from -23 to 126 is taken as the pitch itself. Other text is split into a name and
// an octave, so "C#5" becomes 5 * 12 + 1 = 61. Flats are not understood: "Db5" leaves "b5" as the
// octave and throws.
int NoteNameToNumber(const std::string& text) {
  std::string s = RemoveChar(text, ' ');
  if (IsIntegerText(s)) {
    int v = StrictToInt(s);  // "", "-", "--1" raise
    if (v >= -23 && v <= 126) return v;
  }
  std::string name, octave;
  if (s.size() >= 2 && s[1] == '#') {
    name = s.substr(0, 2);
    octave = s.substr(2);
  } else {
    name = s.substr(0, 1);
    octave = s.size() > 1 ? s.substr(1) : std::string();
  }
  int pc = 0;
  if (!name.empty()) {
    // The position of a letter is its pitch class and the blanks hold the places of the sharps, so
    // G is found at 7. A character that is not found leaves pc at 0.
    static const char kLetters[] = "C D EF G A B";
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    for (int i = 0; i < 12; ++i) {
      if (kLetters[i] != up) continue;
      pc = i;
      if (name.size() == 2) {
        // Only C, D, F, G and A carry a sharp; any other pair counts as C.
        pc = (i == 4 || i == 11) ? 0 : i + 1;
      }
      break;
    }
  }
  return StrictToInt(octave) * 12 + pc;
}

// Flats are stored by count minus one: -3 reads kFlats[2], "E-Flat".
std::string KeySignatureName(int keySig) {
  static const char* const kSharps[8] = {"C", "G", "D", "A", "E", "B", "F-Sharp", "C-Sharp"};
  static const char* const kFlats[7] = {"F", "B-Flat", "E-Flat", "A-Flat", "D-Flat", "G-Flat", "C-Flat"};
  if (keySig >= 0 && keySig <= 7) return kSharps[keySig];
  if (keySig >= -7 && keySig <= -1) return kFlats[-keySig - 1];
  return "Unknown";
}

void KeySignatureText(int keySig, std::string& out) {
  static const char* const kTexts[15] = {
      "7 Flats (C-Flat)", "6 Flats (G-Flat)", "5 Flats (D-Flat)", "4 Flats (A-Flat)",
      "3 Flats (E-Flat)", "2 Flats (B-Flat)", "1 Flat (F)",        "C",
      "1 Sharp (G)",      "2 Sharps(D)",      "3 Sharps(A)",       "4 Sharps(E)",
      "5 Sharps(B)",      "6 Sharps(F-Sharp)", "7 Sharps(C-Sharp)"};
  // Adding 7 moves -7..7 onto 0..14, with "C" in the middle at 7.
  if (keySig >= -7 && keySig <= 7) out = kTexts[keySig + 7];
}

// Each sharp raises the root by a fifth, 7 semitones modulo 12, and each flat lowers it by one: 3
// gives 9 (A), -2 gives 10 (B-Flat). Values outside -7..7 count as C.
int KeyRootPitchClass(int keySig) {
  static const int kSharp[8] = {0, 7, 2, 9, 4, 11, 6, 1};
  static const int kFlat[7] = {5, 10, 3, 8, 1, 6, 11};
  if (keySig >= 0 && keySig <= 7) return kSharp[keySig];
  if (keySig >= -7 && keySig <= -1) return kFlat[-keySig - 1];
  return 0;
}

// The result starts at the root and is not sorted: one sharp gives 7, 9, 11, 0, 2, 4, 6.
std::array<int, 7> KeyScale(int keySig) {
  static const int kSteps[7] = {0, 2, 4, 5, 7, 9, 11};
  int root = KeyRootPitchClass(keySig);
  std::array<int, 7> r{};
  for (int i = 0; i < 7; ++i) {
    int pc = root + kSteps[i];
    // Root and step are at most 11 each, so one subtraction is enough.
    if (pc > 11) pc -= 12;
    r[i] = pc;
  }
  return r;
}

// pitchClass must be 0..11; 12 matches nothing, as it is not reduced.
bool PitchClassMatches(int pitch, int pitchClass) { return PitchClassOf(pitch) == pitchClass; }

bool PitchInKey(int pitch, int keySig) {
  for (int pc : KeyScale(keySig))
    if (PitchClassMatches(pitch, pc)) return true;
  return false;
}

// Returns the distance in semitones, not the new pitch. In C, two steps up from 60 pass 62 and 64
// and give 4. A start outside the key counts the first key note it meets as a step. The target is
// not held to 0..127.
int ShiftPitchInKey(int keySig, int steps, int pitch) {
  if (steps == 0) return 0;
  int p = pitch;
  int found = 0;
  int dir = steps > 0 ? 1 : -1;
  int want = steps > 0 ? steps : -steps;
  while (found < want) {
    p += dir;
    if (PitchInKey(p, keySig)) ++found;
  }
  return p - pitch;
}

int16_t SnapPitchUpToKey(int keySig, int16_t pitch) {
  // Here a value beyond the range becomes the nearest key, whereas PitchInKey alone would treat it
  // as C.
  keySig = std::clamp(keySig, -7, 7);
  int p = pitch;
  while (!PitchInKey(p, keySig)) ++p;  // a key holds one of every two neighbours
  return static_cast<int16_t>(p);
}

// Compares modulo 12, so octaves do not matter: for "major" on root 60, pitch 55 matches through 7
// + 60 - 55 = 12. Pitches should be 0 or more, as -1 means no match. A negative index turns into a
// huge size_t and at() throws.
int PitchInScale(int chordIndex, int pitch, int root) {
  for (int8_t o : ChordTable.at(static_cast<size_t>(chordIndex)).Offsets)
    if ((o + root - pitch) % 12 == 0) return pitch;
  return -1;
}

// Searches away from the root first: with "major" on 60, pitch 61 goes up to 64 and 59 goes down
// to 55. The opposite direction is tried only when the first finds nothing, as for "---" on 60,
// where 125 falls back to 120.
int SnapPitchToScale(int pitch, int root, int chordIndex) {
  if (pitch < root) {
    for (int p = pitch; p >= 0; --p)
      if (PitchInScale(chordIndex, p, root) >= 0) return p;
    for (int p = 0; p <= 127; ++p)
      if (PitchInScale(chordIndex, p, root) >= 0) return p;
  } else {
    for (int p = pitch; p <= 127; ++p)
      if (PitchInScale(chordIndex, p, root) >= 0) return p;
    for (int p = pitch; p >= 0; --p)
      if (PitchInScale(chordIndex, p, root) >= 0) return p;
  }
  // Reached only for an entry without offsets; BuildChordTable adds none.
  return pitch;
}

// The index is the position in the list: 0 is "---", 21 is "Rnd". The array size and the bound of
// 45 must change together.
std::string ArpDirectionName(int index) {
  static const char* const kNames[46] = {
      "---",         "Up",          "Up-Dbl",         "Up4x",           "Up4x-Dbl",   "UpDown",
      "UpDown-Dbl",  "Up+Down",     "Up+Down+",       "Down",           "Down-Dbl",   "Down4",
      "Down4x-Dbl",  "DownUp",      "DownUp-Dbl",     "Down+Up",        "Down+Up+",   "UpDown-Var1",
      "UpDown-Var2", "UpDownDbl-Var1", "UpDownDbl-Var2", "Rnd",          "Riff2",      "Riff2Dbl",
      "5thRiff1",    "5thRiff1Dbl", "5thRiff2",       "5thRiff2Dbl",    "BigArp1",    "BigArp1DbL",
      "BigArp2",     "BigArp2DbL",  "BigArp3",        "BigArp3DbL",     "BigArp4",    "BigArp4DbL",
      "BigArp5",     "BigArp5DbL",  "BigArp6",        "BigArp6DbL",     "BigArp7",    "BigArp7DbL",
      "BigArp8",     "BigArp8DbL",  "BigArp9",        "BigArp9DbL"};
  if (index < 0 || index > 45) return std::string();
  return kNames[index];
}
