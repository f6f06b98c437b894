#pragma once
// The save-audio-file dialog's rules and remembered choices, and the Ogg
// Vorbis comment tags asked for after it: the file name's extension follows
// the output format, a blank name or a refused overwrite keeps the dialog
// open, and an export (not a plain save) remembers its format in a file.

#include <string>
#include <vector>

class TAudioFormat;
struct TWaveExportRequest;

constexpr const char* kSaveAudioFileFormatFile = "saveaudiofileformat.fmt";

// name with its extension replaced by the format's (trimmed and compared
// without case); a name without extension gets it.
std::string ExportFileNameFor(const std::string& name, const std::string& extension);
// False with the user told why: a blank name ("Must have a filename ..."), or
// an existing file whose overwrite the user refused.
bool ValidateExportFileName(const std::string& name);

struct TSaveAudioFileChoices {
  int ExportWhat = 0;  // 0 whole wave, 1 marked selection
  bool Normalize = true;
  bool ForceAllData = true;
  void Load();
  void Save() const;
};

// System folder + the format file's name; empty while the folders are unknown.
std::string SaveAudioFileFormatPath();
// Export mode only: the remembered format (a missing or bad file leaves it unchanged).
void LoadRememberedExportFormat(TAudioFormat& format);
void SaveRememberedExportFormat(const TAudioFormat& format);

// The request the encoder reads, from the dialog's format, name and boxes.
void FillExportRequest(const TAudioFormat& format, const std::string& fileName, const TSaveAudioFileChoices& choices,
                       TWaveExportRequest& request);
// A format describing the request's PCM target (what the dialog opens with).
void FormatFromRequest(const TWaveExportRequest& request, TAudioFormat& format);

struct TVorbisTags {
  std::string Title, Artist, Album, Comment, Genre, EncodedBy, Date;
  static constexpr size_t kMaxLength = 125;
  // Remembered tags, an empty title, and date as given (the locale's short date).
  void Load(const std::string& date);
  // Title and date are not remembered.
  void Save() const;
  // "TITLE=..." and so on for the non-empty tags, each cut to kMaxLength.
  std::vector<std::string> Comments() const;
  // The title, artist, album and genre an Ogg Vorbis source file holds take
  // the place of these (each cut to kMaxLength); a source that is no readable
  // Ogg file, or a tag it lacks, changes nothing.
  void TakeSourceTags(const std::string& sourceFile);
};
