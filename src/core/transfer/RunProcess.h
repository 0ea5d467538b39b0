#pragma once

#include <string>
#include <vector>

// Starts a program with an argument vector (args[0] is the program's path; no shell), at below-normal
// priority, with none of the tool's descriptors, stdout and stderr discarded, and input (when not
// empty) on its standard input, else an empty standard input. Waits without a time limit for its
// end. Returns its exit code; -1 (logged "CreateProcess failed (%d)") when it cannot be started;
// -2 (logged "Failed to get exit code") when it ended without an exit code.
int RunProcess(const std::vector<std::string>& args, const std::string& input = {});
