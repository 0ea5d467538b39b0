// lanscout-devsim: serves simulated devices on loopback addresses until Ctrl+C.

#include "DevSim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/resource.h>

namespace {

void Usage(FILE* out)
{
    fprintf(out, "Usage: lanscout-devsim [options]\n"
                 "Serves simulated audio devices on loopback addresses (127.0.0.2, 127.0.0.3, ...) until\n"
                 "interrupted (Ctrl+C).\n"
                 "\n"
                 "  --devices N          number of devices (default 1)\n"
                 "  --base-ip A.B.C.D    address of the first device (default 127.0.0.2; must be 127.x)\n"
                 "  --http-port P        HTTP port of every device (default 0: a free port per device)\n"
                 "  --discovery-port P   discovery port (default 5123; 0: a free port)\n"
                 "  --no-discovery       no discovery responder\n"
                 "  --user NAME          user name of the web interface (default admin)\n"
                 "  --password TEXT      password of the web interface (default sesam)\n"
                 "  --realm TEXT         authentication realm (default \"Zovuzodez Erudu\")\n"
                 "  --auth digest|basic|mixed\n"
                 "                       authentication scheme (default digest; mixed: digest and basic\n"
                 "                       in turn, starting with digest)\n"
                 "  --delay-ms MS        answer every request this much later\n"
                 "  --help               this text\n");
}

bool ParseNumber(const char* text, long min, long max, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long devices = 1;
    long httpPort = 0;
    long discoveryPort = 5123;
    long delayMs = 0;
    bool discovery = true;
    std::string baseIp = "127.0.0.2";
    SimDeviceConfig base;
    bool mixed = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&]() {
            if (!value) {
                fprintf(stderr, "lanscout-devsim: %s needs a value\n", arg.c_str());
                exit(2);
            }
            ++i;
            return value;
        };
        auto number = [&](long min, long max) {
            long out = 0;
            const char* text = needValue();
            if (!ParseNumber(text, min, max, out)) {
                fprintf(stderr, "lanscout-devsim: %s: invalid value %s\n", arg.c_str(), text);
                exit(2);
            }
            return out;
        };
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--devices") {
            devices = number(1, 100000);
        } else if (arg == "--base-ip") {
            baseIp = needValue();
        } else if (arg == "--http-port") {
            httpPort = number(0, 65535);
        } else if (arg == "--discovery-port") {
            discoveryPort = number(0, 65535);
        } else if (arg == "--no-discovery") {
            discovery = false;
        } else if (arg == "--user") {
            base.user = needValue();
        } else if (arg == "--password") {
            base.password = needValue();
        } else if (arg == "--realm") {
            base.realm = needValue();
        } else if (arg == "--auth") {
            const std::string scheme = needValue();
            if (scheme == "digest") {
                base.auth = SimAuth::Digest;
            } else if (scheme == "basic") {
                base.auth = SimAuth::Basic;
            } else if (scheme == "mixed") {
                mixed = true;
            } else {
                fprintf(stderr, "lanscout-devsim: --auth takes digest, basic or mixed\n");
                return 2;
            }
        } else if (arg == "--delay-ms") {
            delayMs = number(0, 3600000);
        } else {
            fprintf(stderr, "lanscout-devsim: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (baseIp.rfind("127.", 0) != 0) {
        fprintf(stderr, "lanscout-devsim: --base-ip must be a loopback address (127.x.x.x)\n");
        return 2;
    }

    // Every device needs a listening socket; many devices need more than the usual soft limit.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // The signals are taken by sigwait below; the simulator's threads inherit the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    DevSim sim;
    sim.SetBaseIp(baseIp);
    sim.SetDiscoveryPort(static_cast<uint16_t>(discoveryPort));
    sim.SetDiscoveryEnabled(discovery);
    base.httpPort = static_cast<uint16_t>(httpPort);
    if (delayMs > 0) {
        base.httpFault = SimHttpFault::Slow;
        base.delayMs = static_cast<int>(delayMs);
    }
    for (long i = 0; i < devices; ++i) {
        if (mixed)
            base.auth = i % 2 == 0 ? SimAuth::Digest : SimAuth::Basic;
        sim.AddDevice(base);
    }
    if (!sim.Start()) {
        fprintf(stderr, "lanscout-devsim: %s\n", sim.LastError().c_str());
        return 1;
    }

    if (discovery)
        printf("discovery: 225.0.0.125:%u on loopback\n", sim.DiscoveryPort());
    for (size_t i = 0; i < sim.DeviceCount(); ++i)
        printf("device %zu: %s http port %u, %s, user %s, password ****\n", i + 1, sim.Ip(i).c_str(),
               sim.HttpPort(i), sim.Config(i).auth == SimAuth::Digest ? "digest" : "basic",
               base.user.c_str());
    printf("serving %zu device(s); Ctrl+C stops\n", sim.DeviceCount());
    fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    printf("stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    sim.Stop();
    return 0;
}
