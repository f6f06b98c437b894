#pragma once
// Paths stored by other systems: Windows separators, drive letters and a
// different letter case. Convert them, then look them up without regard to case.

#include <string>

// "C:\Songs\Kick.WAV" -> "/Songs/Kick.WAV"; local paths come back unchanged.
std::string StoredPathToLocal(const std::string& stored);
// The existing path that equals path component by component without regard
// to case (exact matches first); empty when there is none.
std::string FindPathIgnoringCase(const std::string& path);
// As FindPathIgnoringCase, for regular files only.
std::string FindFileIgnoringCase(const std::string& path);
// Converts a stored path and finds it: as it is, else below the data root
// from the first of its folders that is one of the program's data folders
// ("...\Waves\Drums\kick.wav" -> data root + "Waves/Drums/kick.wav"). Empty when not found.
std::string ResolveStoredPath(const std::string& stored);
