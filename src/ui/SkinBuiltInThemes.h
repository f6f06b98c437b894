#pragma once
// The five built-in card skins, built in code from the compiled-in pictures
// (ui/SkinBuiltInPictures.h), and the skin units' start and end. The global
// `Themes` holds exactly these five, at indices 0 to 4 for the whole run, so
// a card editor looks the same every time. GUI thread.

#include <memory>

#include "ui/SkinThemes.h"

constexpr int kBuiltInThemeCount = 5;
// "Legacy Zarvo Theme", "Gray Zarvo Theme", "Gray Zarvo Theme 2", "Teal Zarvo Theme", "Blue Zarvo Theme".
extern const char* const kBuiltInThemeNames[kBuiltInThemeCount];

// The pictures as raw-data resources under their names (no extension); again changes nothing.
void RegisterBuiltInSkinPictures();
// Built-in theme `index` from the registered pictures (a missing picture leaves
// its style without one); null outside 0..4.
std::unique_ptr<TSPTheme> BuildBuiltInTheme(int index);
// All five, appended in order.
void AddBuiltInThemes(TSPThemes& list);

// Start-up: the pictures registered, `Themes` created and filled. Nothing
// while `Themes` exists, so the themes are built once.
void InitSPThemeUnit();
// Shut-down: `Themes` with every theme freed.
void DoneSPThemeUnit();
// Start-up, once the windowed program has installed its picture decoder:
// styles whose picture is not decoded yet get their work image now.
void InitSPThemeGUIUnit();
// Shut-down, late: frees `Themes` when the early step did not run.
void DoneSPThemeGUIUnit();
