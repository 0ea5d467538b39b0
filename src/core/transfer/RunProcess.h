#pragma once

#include <cstdint>
#include <string>
#include <vector>

// RunProcess's own results beside the program's exit code.
enum RunProcessResult : int
{
    kProcessNotStarted = -1, // logged "CreateProcess failed (%d)"
    kProcessNoExitCode = -2, // logged "Failed to get exit code"
};

// Descriptors the program gets beside its standard input (all stay owned by the caller).
struct ProcessFiles
{
    int output = -1; // its standard output; -1: discarded
    int fd3 = -1;    // its descriptor 3 (read as "/dev/fd/3"); -1: none
};

// Starts a program with an argument vector (args[0] is the program's path; no shell), at below-normal
// priority, with none of the tool's other descriptors, standard error discarded, and input (when not
// empty) on its standard input, else an empty standard input. Waits without a time limit for its
// end. Returns its exit code, or one of the RunProcessResult codes.
// The program runs in a process group of its own (a terminal's Ctrl+C reaches only the tool), gets
// the tool's environment without any LANSCOUT_*PASSWORD* variable, creates files readable by its
// owner only (umask 077), never dumps core and is killed when the thread that started it ends (the
// tool exits or dies). maxFileBytes (when not 0) caps every
// file it writes: the system stops it with SIGXFSZ when it writes past that size (kProcessNoExitCode).
int RunProcess(const std::vector<std::string>& args, const std::string& input = {}, uint64_t maxFileBytes = 0,
               const ProcessFiles& files = {});
