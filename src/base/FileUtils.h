#pragma once
// File and text utilities shared by many subsystems, and the missing-file
// search that looks for a file a song or preset refers to.

#include <cstdint>
#include <string>
#include <vector>

// Formats with a "0.00"-style pattern (decimal point "."), then drops trailing
// "0" characters while the text is longer than one character: 3 gives "3.".
std::string FloatToStrTrimmed(const std::string& pattern, double value);
// "2.500" -> "2.5", "7.000" -> "7", "100" -> "100", "." -> "0".
std::string TrimNumberText(const std::string& text);
// Trims codes 0-32 at both ends, then cuts before the first NUL.
std::string TrimAtNul(const std::string& text);
bool IsHexDigit(char c);
uint8_t HexDigitValue(char c);
int32_t HexToInt(const std::string& text);
// Replaces ? \ / : * " < > | by "_".
std::string MakeValidFileName(const std::string& text);

std::string ExtractFileTitle(const std::string& path);
std::string ChangeFileExtension(const std::string& path, const std::string& extension);
// folder + name + n + extension for the first free n = 1, 2, ...; "AName" +
// extension when the folder does not exist. folder ends with "/".
std::string UniqueFileName(const std::string& name, const std::string& folder, const std::string& extension);
// A new empty file folder + stem + six random characters + suffix, made at
// once so that no other program or thread can take the name first (folder
// ends with "/"). Its path; empty when none could be made.
std::string NewTemporaryFile(const std::string& folder, const std::string& stem, const std::string& suffix);
// Low 32 bits of the size; 0 when the file does not exist.
int32_t FileSizeOf(const std::string& path);
// Adds the names of the folder's subfolders that are not hidden.
void ListSubFolders(std::vector<std::string>& list, const std::string& folder);
// The path under which the file exists in folder or below it (subfolders searched in name order);
// the path itself when found nowhere or when no folder is given.
std::string LocateFile(const std::string& path, const std::string& folder);
// Deletes every file (not folder) that folder + mask lists.
void DeleteMatchingFiles(const std::string& folder, const std::string& mask);
// Finds a missing file in the folders (or the program folder), letting the
// user choose among several hits or, with askUser, find it by hand. Stored
// Windows paths are converted first. Empty when not found.
std::string LocateMissingFile(const std::string& fileName, const std::vector<std::string>* folders, bool askUser);

// Bit n lies in byte n / 8 under the mask 1 << (n % 8).
bool TestBit(int n, const uint8_t* bytes);
void SetBit(int n, bool value, uint8_t* bytes);
void CopyBits(const uint8_t* source, uint8_t* destination, int start, int count);
