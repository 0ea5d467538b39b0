#include "paths/TerminationCleanup.h"

#include "paths/Paths.h"

#include <csignal>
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

} // namespace

void EndCleanlyOnTerminationSignals()
{
    // Waiting in sigwait instead of a handler: the removal may then use the ordinary library calls.
    const sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        RemovePrivateTempDirectory();
        _exit(128 + sig);
    }).detach();
}
