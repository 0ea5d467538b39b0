#include "paths/TerminationCleanup.h"

#include "common/AtomicFile.h"
#include "paths/Paths.h"

#include <QMetaObject>
#include <QObject>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

sigset_t TerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

struct Closer
{
    std::mutex mutex;
    QObject* context = nullptr;
    std::function<void()> close;
};

Closer& TheCloser()
{
    static Closer closer;
    return closer;
}

struct Interrupt
{
    std::mutex mutex;
    std::function<void()> interrupt;
    bool used = false;
};

Interrupt& TheInterrupt()
{
    static Interrupt interrupt;
    return interrupt;
}

// Signal thread: true when sig was taken by a living TerminationInterrupt (its first SIGINT).
bool TakeInterrupt(int sig)
{
    Interrupt& interrupt = TheInterrupt();
    std::lock_guard lock(interrupt.mutex);
    if (sig != SIGINT || !interrupt.interrupt || interrupt.used)
        return false;
    interrupt.used = true;
    interrupt.interrupt();
    return true;
}

int g_signalPipe[2] = {-1, -1};

void WriteSignalNumber(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

int ReadSignalNumber()
{
    unsigned char byte = 0;
    while (read(g_signalPipe[0], &byte, 1) != 1) {
    }
    return byte;
}

} // namespace

void EndCleanlyOnTerminationSignals()
{
    // Waiting in sigwait instead of a handler: the removal may then use the ordinary library calls.
    const sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int sig = 0;
        do {
            while (sigwait(&set, &sig) != 0) {
            }
        } while (TakeInterrupt(sig));
        RemoveUnfinishedAtomicFiles();
        RemovePrivateTempDirectory();
        _exit(128 + sig);
    }).detach();
}

void CloseOnTerminationSignals()
{
    // A handler that passes the signal on through a pipe, not a blocked mask: the programs this one
    // starts (a terminal, a browser) inherit a mask but not a handler.
    if (pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return;
    struct sigaction action
    {
    };
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
    std::thread([] {
        int sig = ReadSignalNumber();
        Closer& closer = TheCloser();
        std::unique_lock lock(closer.mutex);
        if (closer.context) {
            QMetaObject::invokeMethod(closer.context, closer.close, Qt::QueuedConnection);
            lock.unlock();
            sig = ReadSignalNumber();
        }
        RemoveUnfinishedAtomicFiles();
        RemovePrivateTempDirectory();
        _exit(128 + sig);
    }).detach();
}

TerminationCloser::TerminationCloser(QObject* context, std::function<void()> close)
{
    Closer& closer = TheCloser();
    std::lock_guard lock(closer.mutex);
    closer.context = context;
    closer.close = std::move(close);
}

TerminationCloser::~TerminationCloser()
{
    Closer& closer = TheCloser();
    std::lock_guard lock(closer.mutex);
    closer.context = nullptr;
    closer.close = nullptr;
}

TerminationInterrupt::TerminationInterrupt(std::function<void()> interrupt)
{
    Interrupt& state = TheInterrupt();
    std::lock_guard lock(state.mutex);
    state.interrupt = std::move(interrupt);
    state.used = false;
}

TerminationInterrupt::~TerminationInterrupt()
{
    Interrupt& state = TheInterrupt();
    std::lock_guard lock(state.mutex);
    state.interrupt = nullptr;
}
