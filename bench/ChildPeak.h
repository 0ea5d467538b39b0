#pragma once

// Memory figures measured in a forked child: what the parent process allocated and freed before
// plays no part, and each measurement starts from a fresh peak.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or 0.
inline long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
    return 0;
}

// Whether the child first gives the memory that the parent freed back to the system, so that the
// work cannot reuse it unseen.
enum class FreedMemory
{
    Kept,
    Trimmed,
};

// The bytes by which `work` (returning true when it did its job) raises the peak resident memory,
// in a child process; the benchmark is marked failed and 0 returned if the child fails.
template <class Work> double PeakGrowthInChild(benchmark::State& state, FreedMemory freed, Work work)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        state.SkipWithError("pipe");
        return 0;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        if (freed == FreedMemory::Trimmed)
            malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const long before = StatusKb("VmRSS:");
        const bool done = work();
        const double bytes = double(StatusKb("VmHWM:") - before) * 1024;
        [[maybe_unused]] const ssize_t written = write(pipeFds[1], &bytes, sizeof bytes);
        _exit(done ? 0 : 1);
    }
    close(pipeFds[1]);
    double bytes = 0;
    int status = 0;
    const bool read = ::read(pipeFds[0], &bytes, sizeof bytes) == sizeof bytes;
    close(pipeFds[0]);
    waitpid(pid, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("child failed");
        return 0;
    }
    return bytes;
}
