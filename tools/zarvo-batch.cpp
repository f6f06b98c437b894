// zarvo-batch: the headless driver. Runs the program's real code paths on files
// without a display; tests, benchmarks and CI use it.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "ZarvoVersion.h"
#include "app/UiServices.h"

namespace {

struct TBatchCommand {
  const char* Name;
  const char* Usage;
  const char* Help;
  int (*Run)(const std::vector<std::string>& args);
};

// One line per subcommand.
const TBatchCommand kCommands[] = {
    {nullptr, nullptr, nullptr, nullptr},
};

void PrintHelp() {
  std::printf("Usage: zarvo-batch COMMAND [ARGS...]\n\nCommands:\n");
  std::printf("  %-28s %s\n", "--version", "print the program's version text");
  std::printf("  %-28s %s\n", "--help", "list the commands");
  for (const auto& c : kCommands)
    if (c.Name) std::printf("  %-28s %s\n", c.Usage, c.Help);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintHelp();
    return 2;
  }
  std::string cmd = argv[1];
  if (cmd == "--version") {
    std::printf("Zarvo %s\n", ZARVO_VERSION_TEXT);
    return 0;
  }
  if (cmd == "--help" || cmd == "-h") {
    PrintHelp();
    return 0;
  }
  HeadlessUiServices ui;
  ui.EchoToStderr = true;
  InstallUiServices(&ui);
  for (const auto& c : kCommands) {
    if (c.Name && cmd == c.Name) {
      try {
        return c.Run(std::vector<std::string>(argv + 2, argv + argc));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvo-batch %s: %s\n", c.Name, e.what());
        return 1;
      }
    }
  }
  std::fprintf(stderr, "zarvo-batch: unknown command '%s' (see --help)\n", cmd.c_str());
  return 2;
}
