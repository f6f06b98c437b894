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
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/JackMidiPort.h"
#include "support/WaitFor.h"

// Counts the periods the server runs, as a client of its own.
class TJackPeriods {
 public:
  bool Open() {
    jack_status_t st{};
    Client_ = jack_client_open("zarvo-periods", JackNoStartServer, &st);
    if (!Client_) return false;
    jack_set_process_callback(Client_, &TJackPeriods::Process, this);
    return jack_activate(Client_) == 0;
  }
  ~TJackPeriods() {
    if (Client_) {
      jack_deactivate(Client_);
      jack_client_close(Client_);
    }
  }
  int64_t Count() const { return Count_.load(); }

 private:
  static int Process(jack_nframes_t, void* self) {
    static_cast<TJackPeriods*>(self)->Count_.fetch_add(1);
    return 0;
  }
  jack_client_t* Client_ = nullptr;
  std::atomic<int64_t> Count_{0};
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
      // Synchronous, with a long client timeout: on a loaded machine a client
      // late for its cycle is waited for, not skipped, so no test client's
      // MIDI or audio for that cycle is lost.
      execlp("jackd", "jackd", "--no-realtime", "-S", "-t", "10000", "-n", Name_.c_str(), "-d", "dummy", "-r", "44100",
             "-p", "256", static_cast<char*>(nullptr));
      _exit(127);
    }
    setenv("JACK_DEFAULT_SERVER", Name_.c_str(), 1);
    bool exited = false, up = false;
    int status = 0;
    (void)WaitFor([&] {
      if (waitpid(Pid_, &status, WNOHANG) == Pid_) return exited = true;
      jack_status_t st{};
      if (jack_client_t* c = jack_client_open("zarvo-probe", JackNoStartServer, &st)) {
        jack_client_close(c);
        return up = true;
      }
      return false;
    }, 10000);
    if (up) return true;
    if (exited) {
      Pid_ = -1;
      why = "jackd exited at once (status " + std::to_string(status) + ")";
      return false;
    }
    why = "jackd did not answer within 10 s";
    Stop();
    return false;
  }

  void Stop() {
    if (Pid_ <= 0) return;
    kill(Pid_, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return waitpid(Pid_, &status, WNOHANG) != 0; }, 5000)) {
      kill(Pid_, SIGKILL);
      waitpid(Pid_, &status, 0);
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
