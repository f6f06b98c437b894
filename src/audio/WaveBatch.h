#pragma once
// The batch driver's "wave" command, kept apart from the wave object's header.

#include <string>
#include <vector>

// wave IN OUT [--op NAME[=ARGS]] [--range A:B]. Throws std::runtime_error with
// the reason when the arguments are wrong or a step fails; 0 on success.
int RunWaveBatch(const std::vector<std::string>& args, const std::string& workFolder, const std::string& tempFolder,
                 const std::string& clipboardFile);
