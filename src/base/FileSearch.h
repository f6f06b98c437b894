#pragma once
// File search, folder and path routines. Paths are local paths with "/"; the
// path-part routines also treat "\" as a separator so that stored Windows
// paths cut the same way.

#include <string>
#include <vector>

// Adds the names (no folder) of the entries that match the mask (folder +
// pattern, e.g. "/x/Presets/*.xclip"); the list is not cleared. Patterns match
// without regard to case; "*.*" matches every name, "*." names without a dot.
void ForEachLineOfFile(std::vector<std::string>& list, const std::string& mask);
void AddMatchingNames(std::vector<std::string>& list, const std::string& mask);
// Clears the list; when the folder exists, lists folder + mask joined as they are.
void ListFolderNames(const std::string& folder, const std::string& mask, std::vector<std::string>& list);
// Lists folder + "/" + mask into the list (not cleared); answers how many were added.
int CountFolderNames(std::vector<std::string>& list, const std::string& folder, const std::string& mask);

// Creates every missing folder of an absolute path; false for an empty or
// relative path or when a folder cannot be created.
bool ForceFolderPath(const std::string& path);
bool IsExistingFolder(const std::string& path);

// 1-based position of the last character of text that is one of chars; the
// length of text when none occurs.
int LastPosOfAny(const std::string& text, const std::string& chars);
// Path up to and including its last separator or ":"; a path without one comes back whole.
std::string FolderPartOf(const std::string& path);
// Extension without the dot, at most 3 characters.
std::string ExtensionOf(const std::string& name);
// File name without folder and extension.
std::string ExtractFolderOf(const std::string& path);
// The last n elements of the path; throws std::runtime_error when it has fewer separators.
std::string TailOfPath(const std::string& path, int n);
// path + "/" (unless it ends with one) + ExtractFolderOf(path) + "." + ext.
std::string FolderFileName(const std::string& path, const std::string& ext);

// True when the name matches the Windows-style pattern ("*", "?"), without regard to case.
bool MatchesMask(const std::string& name, const std::string& pattern);
