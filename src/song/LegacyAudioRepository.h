#pragma once
// The audio repository of the oldest projects: numbered files that audio
// events of old audio tracks name by number. Only the project reader fills it;
// nothing writes it any more.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioFileInfo.h"
#include "base/Streams.h"

class TSongContext;

class TAudioFileItem {
 public:
  TAudioFileItem();
  ~TAudioFileItem();
  TAudioFileItem(const TAudioFileItem&) = delete;
  TAudioFileItem& operator=(const TAudioFileItem&) = delete;

  std::string FileName;  // at most 255 characters
  TAudioFileInfo Info;
  int32_t ValueC = 48;
  int16_t Fine = 0;    // hundredths of a semitone
  int16_t Coarse = 0;  // semitones
  double Tune = 0;     // Coarse + Fine / 100
  bool FilesOpen = false;
  int32_t Id = 0;
  int32_t ValueA = 0, ValueB = 0;
  std::string Text1, Text2, Text3;

  void SetDefaults();
  void SetFileName(const std::string& name);
  void SetCoarse(int16_t value);
  void SetFine(int16_t value);
  // Copies everything but ValueC.
  void Assign(const TAudioFileItem& other);
  void OpenFiles();
  void CloseFiles();
  // Ticks the file lasts when it starts at startTick; 0 without a readable file.
  int64_t LengthInTicks(int64_t startTick) const;

  TSongContext* Song = nullptr;  // set by the repository

 private:
  std::unique_ptr<TStream> Reader_;
};

class TAudioFilesList {
 public:
  TAudioFilesList() = default;
  ~TAudioFilesList();
  TAudioFilesList(const TAudioFilesList&) = delete;
  TAudioFilesList& operator=(const TAudioFilesList&) = delete;

  TSongContext* Sequencer = nullptr;

  int Count() const { return static_cast<int>(Files_.size()); }
  TAudioFileItem* Item(int index) const;
  void Clear();
  // Reads the records that read whole; stops at the first one that does not.
  // Answers the bytes consumed.
  int64_t LoadFromStream(TStream& s);
  // The same record back (the batch tools and tests; projects never write it).
  void SaveToStream(TStream& s) const;
  TAudioFileItem* ItemByID(int32_t id) const;
  int IndexOfID(int32_t id) const;
  bool ContainsID(int32_t id) const { return IndexOfID(id) >= 0; }
  bool RemoveByID(int32_t id);
  void ReopenAll();
  // Asks about every item whose file is missing: search, keep or remove.
  void CheckMissingFiles();

 private:
  std::vector<std::unique_ptr<TAudioFileItem>> Files_;
  // Items taken out of the list stay owned until the repository is cleared.
  std::vector<std::unique_ptr<TAudioFileItem>> Removed_;
};
