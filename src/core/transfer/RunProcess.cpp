#include "transfer/RunProcess.h"

#include "log/CLog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Below normal, like a background job: a burst of 16 transfers must not make the GUI stutter.
constexpr int kNiceStep = 10;

// The child's standard input is one end of a socket pair rather than a pipe, so that writing to a
// process that has already ended fails with EPIPE instead of raising SIGPIPE in the tool.
void Feed(int fd, const std::string& input)
{
    size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = send(fd, input.data() + done, input.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

int RunProcess(const std::vector<std::string>& args, const std::string& input, uint64_t maxFileBytes)
{
    if (args.empty() || args[0].empty()) {
        LOG("CreateProcess failed (%d)", EINVAL);
        return -1;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Close-on-exec everywhere: a descriptor leaked into a concurrently started curl would keep
    // another curl's standard input open and that curl waiting for its end.
    int sv[2] = {-1, -1};
    const bool feed = !input.empty();
    if (feed && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        LOG("CreateProcess failed (%d)", errno);
        return -1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feed)
        posix_spawn_file_actions_adddup2(&actions, sv[1], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int err = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (feed)
        close(sv[1]);
    if (err != 0) {
        if (feed)
            close(sv[0]);
        LOG("CreateProcess failed (%d)", err);
        return -1;
    }

    // posix_spawn has no priority attribute. Its vfork-style start holds this thread until the exec
    // has happened, so the child is lowered while the loader is still starting curl.
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(pid), std::min(own + kNiceStep, 19));
    // The limits are set the same way, before the program can have written anything worth counting.
    const rlimit noCore{0, 0};
    prlimit(pid, RLIMIT_CORE, &noCore, nullptr);
    if (maxFileBytes != 0) {
        const rlimit fileSize{maxFileBytes, maxFileBytes};
        prlimit(pid, RLIMIT_FSIZE, &fileSize, nullptr);
    }

    if (feed) {
        Feed(sv[0], input);
        close(sv[0]);
    }

    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid || !WIFEXITED(status)) {
        LOG("Failed to get exit code");
        return -2;
    }
    return WEXITSTATUS(status);
}
