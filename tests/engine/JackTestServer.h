#pragma once
// A private JACK server on the dummy backend for one test: a unique name,
// started with bounded waits and killed in teardown. Clients of this process
// reach it through JACK_DEFAULT_SERVER.

#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class TJackTestServer {
 public:
  // Answers false with the reason when jackd cannot start at all.
  bool Start(std::string& why) {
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
  }
  const std::string& Name() const { return Name_; }

 private:
  std::string Name_;
  pid_t Pid_ = -1;
};
