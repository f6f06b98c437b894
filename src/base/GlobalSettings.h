#pragma once
// The global settings file (System folder + "Zarvo_L.ini"), open for the whole
// run, and the conventions of the per-feature settings files in the
// configuration folder ("env" + topic + ".env").

#include <cstddef>
#include <string>
#include <vector>

class TIniFile;

// Marks whether the process is the headless driver: it never takes the
// single-instance lock and never writes the settings file.
void SetBatchRun(bool batch);
bool IsBatchRun();

constexpr const char* kGlobalSettingsFileName = "Zarvo_L.ini";

// Closes the open file (writing pending changes), then opens the one at path
// (a missing file is created on the first write).
void OpenGlobalIni(const std::string& path);
void CloseGlobalIni();
bool GlobalIniIsOpen();
// The open file, or null. GUI thread only.
TIniFile* GlobalIni();
// Lines of the open file that could not be read (they are ignored; their keys keep their defaults).
int GlobalIniBadLineCount();

// Texts (section, key, default, value) are cut to 255 characters.
std::string ReadGlobalString(const std::string& section, const std::string& key, const std::string& def);
bool ReadGlobalBool(const std::string& section, const std::string& key, bool def);
int ReadGlobalInt(const std::string& section, const std::string& key, int def);
// Each write goes to disk at once; nothing happens without an open file.
void WriteGlobalString(const std::string& section, const std::string& key, const std::string& value);
void WriteGlobalBool(const std::string& section, const std::string& key, bool value);
void WriteGlobalInt(const std::string& section, const std::string& key, int value);
// As WriteGlobalString, but does not wait for the disk: the file is written
// on a thread of its own, the newest text only (for what a window writes as
// it is shown or hidden, its place, and what a drag writes at each step, a
// fader's value). If that write fails, the next write at once or the close
// writes the file again and reports why it could not; CloseGlobalIni waits
// for it.
void WriteGlobalStringBehind(const std::string& section, const std::string& key, const std::string& value);
void WriteGlobalIntBehind(const std::string& section, const std::string& key, int value);
// Writes pending changes at once (after changes made through GlobalIni()); blocks on the disk.
void SaveGlobalIni();
// Blocks until the writes behind have reached the disk or failed.
void WaitForGlobalIniWrites();

int ReadIniFileInt(const std::string& path, const std::string& section, const std::string& key, int def);
void WriteIniFileInt(const std::string& path, const std::string& section, const std::string& key, int value);

// Tells the user a settings file could not be written (error names the file
// and the reason). A batch run writes no settings and says nothing.
void ReportSettingsWriteError(const std::string& error);

// ---- binary record files ---------------------------------------------------------
// Layout: an 8-character signature, then (in most files) the 4-character
// version text, then the fields. The writer always writes the current signature.
constexpr const char* kSettingsVersionText = "3.03";

// Reads the record file: false when it does not exist, or when its first
// 8 bytes are not the signature (the file is then deleted and the caller keeps
// its defaults). On true, body holds everything after the signature.
bool ReadSettingsRecordFile(const std::string& path, const std::string& signature, std::string& body);
// Writes signature + body (temp file and rename); false on failure.
bool WriteSettingsRecordFile(const std::string& path, const std::string& signature, const std::string& body);

// ---- text lists --------------------------------------------------------------------
// One entry per line; blank lines are skipped. False when the file does not exist.
bool LoadTextList(const std::string& path, std::vector<std::string>& lines);
bool SaveTextList(const std::string& path, const std::vector<std::string>& lines);
