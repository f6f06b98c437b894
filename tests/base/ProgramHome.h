#pragma once
// A fresh program folder for one test: $ZARVO_HOME points at it while the test runs.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>


struct TProgramHome {
  std::string Path;  // with trailing "/"
  TProgramHome() {
    char tmpl[] = "/tmp/zarvo-home-XXXXXX";
    Path = std::string(mkdtemp(tmpl)) + "/";
    setenv("ZARVO_HOME", Path.c_str(), 1);
  }
  ~TProgramHome() {
    unsetenv("ZARVO_HOME");
    std::filesystem::remove_all(Path);
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Path + rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::string& rel, const std::string& data) const {
    std::filesystem::create_directories(std::filesystem::path(Path + rel).parent_path());
    std::ofstream(Path + rel, std::ios::binary) << data;
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(Path + rel); }
  // Every file below the folder with its contents and modification time.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> s;
    for (auto& e : std::filesystem::recursive_directory_iterator(Path)) {
      std::string rel = e.path().string().substr(Path.size());
      if (e.is_regular_file())
        s[rel] = Read(rel) + "|" + std::to_string(e.last_write_time().time_since_epoch().count());
      else
        s[rel] = "<dir>";
    }
    return s;
  }
};
