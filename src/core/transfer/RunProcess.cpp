#include "transfer/RunProcess.h"

#include "log/CLog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Secrets the tool was given (the device and web passwords of the command-line tool) stay with it:
// a child's environment is readable wherever its process list is.
bool IsSecretVariable(const char* entry)
{
    const std::string_view text(entry);
    const std::string_view name = text.substr(0, text.find('='));
    return name.starts_with("LANSCOUT_") && name.find("PASSWORD") != std::string_view::npos;
}

std::vector<char*> ChildEnvironment()
{
    std::vector<char*> env;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!IsSecretVariable(*entry))
            env.push_back(*entry);
    env.push_back(nullptr);
    return env;
}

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

struct ChildSetup
{
    char* const* argv;
    char* const* envp;
    int in;
    int out;
    int err;
    int fd3;
    int errorPipe; // above 3; receives errno when the exec fails (close-on-exec: nothing on success)
    pid_t parent;
    int priority;
    uint64_t maxFileBytes;
};

// Runs in the vfork child, which shares the parent's memory until the exec: system calls only, no
// allocation, no locks, no return.
[[noreturn]] void StartChild(const ChildSetup& s)
{
    // Dies with the thread that started it: a killed tool leaves no transfer running. The check
    // after it covers a parent that was gone before the request was made.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != s.parent)
        _exit(127);
    umask(077);
    int e = 0;
    // A process group of its own: a terminal's Ctrl+C goes to the tool's group, and the tool
    // decides what becomes of its transfers.
    if (setpgid(0, 0) != 0)
        e = errno;
    if (e == 0 &&
        (dup2(s.in, STDIN_FILENO) < 0 || dup2(s.out, STDOUT_FILENO) < 0 || dup2(s.err, STDERR_FILENO) < 0))
        e = errno;
    if (e == 0 && s.fd3 >= 0) {
        if (s.fd3 == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(s.fd3, 3) < 0)
            e = errno;
    }
    if (e == 0) {
        // Everything else goes, but for the error pipe (close-on-exec).
        const unsigned first = s.fd3 >= 0 ? 4 : 3;
        const auto pipeFd = static_cast<unsigned>(s.errorPipe);
        if (pipeFd > first)
            close_range(first, pipeFd - 1, 0);
        close_range(std::max(first, pipeFd + 1), ~0U, 0);
        setpriority(PRIO_PROCESS, 0, s.priority);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (s.maxFileBytes != 0) {
            const rlimit fileSize{s.maxFileBytes, s.maxFileBytes};
            setrlimit(RLIMIT_FSIZE, &fileSize);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(s.argv[0], s.argv, s.envp);
        e = errno;
    }
    [[maybe_unused]] const ssize_t n = write(s.errorPipe, &e, sizeof(e));
    _exit(127);
}

// The argument vector of execve: pointers into args, then a null pointer.
std::vector<char*> ArgVector(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The errno of a failed exec, as the child wrote it into the pipe; 0 once the pipe closed at a
// successful exec.
int ReadExecError(int fd)
{
    int execError = 0;
    ssize_t n = 0;
    do {
        n = read(fd, &execError, sizeof(execError));
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof(execError)) ? execError : 0;
}

// The child's exit code, or kProcessNoExitCode when it did not exit on its own.
int WaitForExitCode(pid_t pid)
{
    int status = 0;
    pid_t r = 0;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid || !WIFEXITED(status)) {
        LOG("Failed to get exit code");
        return kProcessNoExitCode;
    }
    return WEXITSTATUS(status);
}

} // namespace

int RunProcess(const std::vector<std::string>& args, const std::string& input, uint64_t maxFileBytes,
               const ProcessFiles& files)
{
    if (args.empty() || args[0].empty()) {
        LOG("CreateProcess failed (%d)", EINVAL);
        return kProcessNotStarted;
    }
    const std::vector<char*> argv = ArgVector(args);
    const std::vector<char*> envp = ChildEnvironment();

    // Close-on-exec everywhere: a descriptor leaked into a concurrently started curl would keep
    // another curl's standard input open and that curl waiting for its end.
    int sv[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const bool feed = !input.empty();
    if (pipe2(errorPipe, O_CLOEXEC) == 0) {
        // Above the descriptors the child sets up (0 to 3), so that none of them replaces it.
        const int high = fcntl(errorPipe[1], F_DUPFD_CLOEXEC, 4);
        close(errorPipe[1]);
        errorPipe[1] = high;
    }
    if (devNull < 0 || errorPipe[0] < 0 || errorPipe[1] < 0 ||
        (feed && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)) {
        const int e = errno;
        for (const int fd : {devNull, errorPipe[0], errorPipe[1]})
            if (fd >= 0)
                close(fd);
        LOG("CreateProcess failed (%d)", e);
        return kProcessNotStarted;
    }

    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    const ChildSetup setup{argv.data(),
                           envp.data(),
                           feed ? sv[1] : devNull,
                           files.output >= 0 ? files.output : devNull,
                           devNull,
                           files.fd3,
                           errorPipe[1],
                           getpid(),
                           std::min((errno == 0 ? own : 0) + kNiceStep, 19),
                           maxFileBytes};

    // No handler of the tool may run in the child while it shares the tool's memory: every signal
    // stays blocked from here until the child's exec (which also ends the sharing).
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = vfork();
    if (pid == 0)
        StartChild(setup);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    close(errorPipe[1]);
    close(devNull);
    if (feed)
        close(sv[1]);
    const int execError = pid > 0 ? ReadExecError(errorPipe[0]) : 0;
    close(errorPipe[0]);
    if (pid < 0 || execError != 0) {
        if (pid > 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        if (feed)
            close(sv[0]);
        LOG("CreateProcess failed (%d)", pid < 0 ? forkError : execError);
        return kProcessNotStarted;
    }

    if (feed) {
        Feed(sv[0], input);
        close(sv[0]);
    }

    return WaitForExitCode(pid);
}
