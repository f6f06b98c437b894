/*
 * Wraps dlopen, dlsym and dlclose so that a handle has one owner at a time. Load and move
 * assignment first go through Close, which gives up the old handle and path. Symbol looks names up
 * in the handle held at that moment, and VstEntryPoint builds on it to find a plug-in's entry.
 */
#include "plugin/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

TDynamicLibrary::~TDynamicLibrary() { Close(); }

// std::exchange leaves the source with a null handle, so its destructor does not close the library
// a second time.
TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& other) noexcept
    : Handle(std::exchange(other.Handle, nullptr)),
      LoadedPath(std::move(other.LoadedPath)),
      LastError(std::move(other.LastError)) {}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    Handle = std::exchange(other.Handle, nullptr);
    LoadedPath = std::move(other.LoadedPath);
    LastError = std::move(other.LastError);
  }
  return *this;
}

bool TDynamicLibrary::Load(const std::string& path) {
  Close();
  LastError.clear();
  if (path.empty()) {
    LastError = "no library file named";
    return false;
  }
  // Drops a message left by an earlier dl call, so the text fetched after dlopen belongs to this
  // load.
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

void TDynamicLibrary::Close() {
  if (Handle) dlclose(Handle);
  Handle = nullptr;
  LoadedPath.clear();
}

void* TDynamicLibrary::Symbol(const char* name) const {
  if (!Handle || !name) return nullptr;
  return dlsym(Handle, name);
}

void* VstEntryPoint(const TDynamicLibrary& lib) {
  if (void* p = lib.Symbol("VSTPluginMain")) return p;
  return lib.Symbol("main");
}
