#pragma once
// TDynamicLibrary: one dynamically loaded library (dlopen), closed when the
// object goes. Loading reports the loader's message instead of throwing, so a
// library that will not load is an ordinary answer, never a crash here; what
// a library does inside its own start-up is another matter (scan in a child).

#include <string>

class TDynamicLibrary {
 public:
  TDynamicLibrary() = default;
  ~TDynamicLibrary();
  TDynamicLibrary(const TDynamicLibrary&) = delete;
  TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;
  TDynamicLibrary(TDynamicLibrary&& other) noexcept;
  TDynamicLibrary& operator=(TDynamicLibrary&& other) noexcept;

  // Loads Path (closing any library held before); false with Error() set when
  // the file is missing or not a loadable library.
  bool Load(const std::string& path);
  void Close();
  bool IsLoaded() const { return Handle != nullptr; }
  // The address of an exported symbol, or nullptr.
  void* Symbol(const char* name) const;
  const std::string& Error() const { return LastError; }
  const std::string& Path() const { return LoadedPath; }

 private:
  void* Handle = nullptr;
  std::string LoadedPath;
  std::string LastError;
};

// The VST 2 entry of a loaded library: "VSTPluginMain", else the older "main".
// Null when neither is exported.
void* VstEntryPoint(const TDynamicLibrary& lib);
