#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts a program with an argument vector (args[0] is the program's path; no shell), at below-normal
// priority, with none of the tool's descriptors, stdout and stderr discarded, and input (when not
// empty) on its standard input, else an empty standard input. Waits without a time limit for its
// end. Returns its exit code; -1 (logged "CreateProcess failed (%d)") when it cannot be started;
// -2 (logged "Failed to get exit code") when it ended without an exit code.
// maxFileBytes (when not 0) caps every file the program writes: the system stops it with SIGXFSZ
// when it writes past that size, and the result is -2. The program never dumps core.
int RunProcess(const std::vector<std::string>& args, const std::string& input = {},
               uint64_t maxFileBytes = 0);
