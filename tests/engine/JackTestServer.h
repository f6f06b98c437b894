#pragma once
// A private JACK server on the dummy backend for one test: a unique name,
// started with bounded waits and killed in teardown. Clients of this process
// reach it through JACK_DEFAULT_SERVER.

#include <jack/jack.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

// Two clients of one process meet in a JACK port buffer (shared memory the
// server hands from client to client each period, with synchronization of its
// own that ThreadSanitizer cannot see). A test client reading such a buffer
// holds one of these, so the handover is not taken for a race.
class TJackSharedBufferReads {
 public:
  TJackSharedBufferReads() {
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
  }
  ~TJackSharedBufferReads() {
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
  }
  TJackSharedBufferReads(const TJackSharedBufferReads&) = delete;
  TJackSharedBufferReads& operator=(const TJackSharedBufferReads&) = delete;
};

class TJackTestServer {
 public:
  // Answers false with the reason when jackd cannot start at all.
  bool Start(std::string& why) {
    // One JACK test at a time on this machine: parallel dummy servers of one
    // user disturb each other's shared memory.
    LockFd_ = open("/tmp/zarvo-jack-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Blocking: ctest's timeout bounds the wait.
    if (LockFd_ >= 0) flock(LockFd_, LOCK_EX);
    static std::atomic<int> counter{0};
    Name_ = "zarvo-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    Pid_ = fork();
    if (Pid_ < 0) {
      why = "fork failed";
      return false;
    }
    if (Pid_ == 0) {
      setpgid(0, 0);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execlp("jackd", "jackd", "--no-realtime", "-n", Name_.c_str(), "-d", "dummy", "-r", "44100", "-p", "256",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    setenv("JACK_DEFAULT_SERVER", Name_.c_str(), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(Pid_, &status, WNOHANG) == Pid_) {
        Pid_ = -1;
        why = "jackd exited at once (status " + std::to_string(status) + ")";
        return false;
      }
      jack_status_t st{};
      if (jack_client_t* c = jack_client_open("zarvo-probe", JackNoStartServer, &st)) {
        jack_client_close(c);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "jackd did not answer within 10 s";
    Stop();
    return false;
  }

  void Stop() {
    if (Pid_ <= 0) return;
    kill(Pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(Pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(Pid_, SIGKILL);
        waitpid(Pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Pid_ = -1;
  }

  ~TJackTestServer() {
    Stop();
    unsetenv("JACK_DEFAULT_SERVER");
    if (LockFd_ >= 0) close(LockFd_);  // releases the lock
  }
  const std::string& Name() const { return Name_; }

 private:
  std::string Name_;
  pid_t Pid_ = -1;
  int LockFd_ = -1;
};
