#include "plugin/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

TSharedLibrary::~TSharedLibrary() { Close(); }

TSharedLibrary::TSharedLibrary(TSharedLibrary&& other) noexcept
    : Handle(std::exchange(other.Handle, nullptr)),
      LoadedPath(std::move(other.LoadedPath)),
      LastError(std::move(other.LastError)) {}

TSharedLibrary& TSharedLibrary::operator=(TSharedLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    Handle = std::exchange(other.Handle, nullptr);
    LoadedPath = std::move(other.LoadedPath);
    LastError = std::move(other.LastError);
  }
  return *this;
}

bool TSharedLibrary::Load(const std::string& path) {
  Close();
  LastError.clear();
  if (path.empty()) {
    LastError = "no library file named";
    return false;
  }
  dlerror();
  // RTLD_LOCAL keeps each plug-in's symbols to itself: two plug-ins built on
  // the same framework must not bind to each other's copies.
  Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle) {
    const char* e = dlerror();
    LastError = e ? e : "the library does not load";
    return false;
  }
  LoadedPath = path;
  return true;
}

void TSharedLibrary::Close() {
  if (Handle) dlclose(Handle);
  Handle = nullptr;
  LoadedPath.clear();
}

void* TSharedLibrary::Symbol(const char* name) const {
  if (!Handle || !name) return nullptr;
  return dlsym(Handle, name);
}

void* VstEntryPoint(const TSharedLibrary& lib) {
  if (void* p = lib.Symbol("VSTPluginMain")) return p;
  return lib.Symbol("main");
}
