#pragma once
// Where the sampler cards look for a bank file, the file that lists the banks
// opened last, and when two bank names are one file.
//
// Threads: GUI thread (the search touches the disk).

#include <string>
#include <vector>

// The "Samplerbanks" folder of the paths setup: the stored PATHS/SAMPLERPATH,
// else the data root's "SamplerBanks".
std::string SamplerBanksFolder();
// The sampler folders of the paths setup, in their order; none without one.
std::vector<std::string> SamplerSearchPaths();
// The file-name part of a bank name, whether "/" or a stored "\" divides it.
std::string BankFileNamePart(const std::string& name);
// folder and name joined with one "/" (a stored "\" at the folder's end counts as one).
std::string JoinBankPath(const std::string& folder, const std::string& name);
// The engine's history of opened bank files ("SamplerFiles.txt" in the user's
// sampler configuration folder); empty before the data folders are known.
std::string SamplerHistoryFile();
// Puts the file at the top of that history (its folder made when missing).
void AddToSamplerHistory(const std::string& fileName);
// Two names are one bank file when their canonical paths (trimmed) are equal,
// letter case included: two files that differ only in case are two banks.
bool SameBankFile(const std::string& a, const std::string& b);
