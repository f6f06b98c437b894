#pragma once
// Named locks shared between processes: flock on a lock file inside the
// program folder (".zarvo-<name>.lock"). However the folder is spelled, all
// processes on one folder meet at the same file, and instances on different
// program folders do not see each other.

#include <functional>
#include <string>

// The lock file of a named lock: in the real path of the current program folder.
std::string ProcessLockFileName(const std::string& name);

// A lock that one process owns alone (the single-instance lock).
class TExclusiveProcessLock {
 public:
  ~TExclusiveProcessLock() { Release(); }
  // False when another process holds it; true when taken (or when no lock
  // file can be made at all: then nothing is held).
  bool TryAcquire(const std::string& name);
  void Release();
  bool Held() const { return Fd_ >= 0; }
  // True when another process holds the named lock now.
  static bool IsHeldElsewhere(const std::string& name);

 private:
  int Fd_ = -1;
};

// A lock that many processes hold together; the first to join and the last to
// leave are told so, while no other process can join or leave.
class TSharedProcessLock {
 public:
  ~TSharedProcessLock() { Leave(nullptr); }
  // Joins; runs whenFirst (while holding the lock alone) when no other process holds it.
  // Answers whether another process held it.
  bool Join(const std::string& name, const std::function<void()>& whenFirst);
  // Leaves; runs whenLast (while holding the lock alone) when no other process holds it.
  // Answers whether another process still holds it.
  bool Leave(const std::function<void()>& whenLast);
  bool Held() const { return Fd_ >= 0; }

 private:
  int Fd_ = -1;
};
