#pragma once
// The file types the wave editor writes, and its saves through the safe
// write that the wave object's own saves use.

#include <string>

class TWaveFileObject;

// The types Save As offers (a file dialog's filter) and the same as text;
// each is written as that type.
extern const char* const kWaveSaveTypesFilter;
extern const char* const kWaveSaveTypesText;
// True for a name written as WAVE: .wav, .wave or no extension.
bool IsWaveName(const std::string& name);
// True when the wave editor writes fileName's type (no extension: WAVE);
// false after telling the user which types it writes.
bool RefuseUnwritableType(const std::string& fileName);
// Writes the wave as fileName's type (MP3 through LAME, the others through
// libsndfile); not for WAVE names. False after a message.
bool ExportInTypeOfName(TWaveFileObject& wave, const std::string& fileName);
// The whole file copied through the safe writer; throws EStreamError with the reason.
void CopyFileThroughSafeWrite(const std::string& source, const std::string& target);
// Copies source over target through the safe write; false after a message.
bool CopyFileSafely(const std::string& source, const std::string& target);
// True when the safe write would take name: a file edited in place must be.
bool MayWriteInPlace(const std::string& name);
