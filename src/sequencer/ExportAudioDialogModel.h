#pragma once
// The "Export To Audio File" dialog's model: the values its controls hold,
// the settings it remembers between runs, the file-name rules, the checks OK
// runs and the export settings it fills. No windows here: the dialog in
// dialogs/gui shows these values.

#include <cstdint>
#include <string>

#include "audio/ExportFormat.h"
#include "sequencer/AudioExport.h"

constexpr const char* kExportDialogSection = "EXPORTAUDIODLG";

enum TExportWhat : int32_t { ewWholeSong = 0, ewLoop = 1, ewSampleSelection = 2 };

// The longest tail the dialog takes, in seconds: its milliseconds still fit 32 bits.
constexpr int32_t kMaxExportTailSeconds = 2147483;

struct TExportDialogValues {
  int32_t ExportType = ewWholeSong;
  int32_t LoopStart = 0, LoopEnd = 0;  // ticks of the time edits
  bool PrePlay = false;
  int32_t PrePlayPct = 0;  // 0..100
  std::string TailText = "15";
  bool Normalize = true;
  bool ForceAllData = false;
  bool AutoImport = false;
  bool AutoEdit = false;
  bool UseProjectFn = false;
  std::string FileName;
  int32_t KeyMin = 36, KeyMax = 84;
  int32_t SamplerBankItem = 0;  // 0 "No sampler import", n: bank n - 1
  int32_t SpacingItem = 0;      // n: n + 1 semitones
  int32_t TransposeItem = 48;   // n: n - 48 semitones
  bool SamplerDelete = true;
  // Advanced: threads of the render (0: every core).
  int32_t Threads = 0;
};

// Reads the remembered values over v (v's values are the defaults of absent keys).
void LoadExportDialogSettings(TExportDialogValues& v);
// Writes every remembered value (the tail as whole seconds).
void SaveExportDialogSettings(const TExportDialogValues& v);

// The tail field's whole seconds: anything but an integer is 0, held in 0..kMaxExportTailSeconds.
int32_t ExportTailSeconds(const std::string& text);
int32_t ExportTailMs(const std::string& text);

// The name with the format's extension in place of its own (a name without one gets it).
std::string WithFormatExtension(const std::string& name, const TAudioFormat& format);
// The stored export format: "exportformat.fmt" in the program's System folder; "" before the folders are set.
std::string ExportFormatFile();
// The name proposed for an export: the project's name with the format's
// extension, in folder (with its separator; empty: the project's folder).
std::string ProjectExportFileName(const std::string& folder, const std::string& projectFile, const TAudioFormat& format);

// OK's checks in their order; the questions and refusals go through the UI
// services. An answered overwrite still goes through the sample checks.
bool ValidateExportDialog(const TExportDialogValues& v, int32_t formatKind, int32_t tpqn);

// The export settings the values give (the format is the caller's).
void FillExportSettings(const TExportDialogValues& v, int32_t tpqn, int32_t songEndTick, TExportSettings& s);
