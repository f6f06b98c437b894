/*
 * Keeps the program's step keys in one static object, loads and saves them through the global
 * settings and assigns learned notes to them. Loading and learning share one range test, while
 * saving writes the keys unchecked.
 */
#include "views/KeyRecordKeys.h"

#include <climits>

#include "base/GlobalSettings.h"

namespace {

constexpr const char* kSection = "SEQ";
constexpr const char* kForwardKey = "KEYRECORDSTEPKEY";
constexpr const char* kBackKey = "KEYRECORDPREVKEY";

bool InRange(int32_t key) { return key >= kKeyRecordKeyMin && key <= kKeyRecordKeyMax; }

void ReadKey(const char* name, int32_t& key) {
  // INT_MIN marks a missing or unreadable entry.
  const int32_t v = ReadGlobalInt(kSection, name, INT_MIN);
  // INT_MIN lies below the range, so a missing entry also leaves key untouched.
  if (InRange(v)) key = v;
}

}  // namespace

TKeyRecordKeys& KeyRecordKeys() {
  static TKeyRecordKeys keys;
  return keys;
}

void LoadKeyRecordKeys(TKeyRecordKeys& keys) {
  ReadKey(kForwardKey, keys.Forward);
  ReadKey(kBackKey, keys.Back);
}

void SaveKeyRecordKeys(const TKeyRecordKeys& keys) {
  WriteGlobalInt(kSection, kForwardKey, keys.Forward);
  WriteGlobalInt(kSection, kBackKey, keys.Back);
}

bool LearnKeyRecordKey(TKeyRecordKeys& keys, int32_t note) {
  if (!InRange(note)) return false;
  // The learn flag stays set, so further notes replace the key until the caller clears it.
  if (keys.LearnForward) {
    keys.Forward = note;
    return true;
  }
  if (keys.LearnBack) {
    keys.Back = note;
    return true;
  }
  return false;
}
