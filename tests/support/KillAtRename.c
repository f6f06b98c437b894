// Preloaded into a program under test (filefaults::KillAtRenameEnvironment):
// with ZARVO_TEST_KILL_AT_RENAME naming a folder, a rename of a safe write's
// finished temporary file (".zarvo-XXXXXX.tmp") in that folder kills the
// program instead, so a test sees what a crash or a kill at that very moment
// leaves. Every other rename goes through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

static int IsSafeWriteTempIn(const char* path, const char* folder) {
  const char* name = strrchr(path, '/');
  if (!name || (size_t)(name - path) != strlen(folder) || strncmp(path, folder, strlen(folder)) != 0) return 0;
  ++name;
  return strlen(name) == 17 && strncmp(name, ".zarvo-", 7) == 0 && strcmp(name + 13, ".tmp") == 0;
}

int rename(const char* from, const char* to) {
  const char* folder = getenv("ZARVO_TEST_KILL_AT_RENAME");
  if (folder && IsSafeWriteTempIn(from, folder)) raise(SIGKILL);
  int (*next)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return next(from, to);
}
