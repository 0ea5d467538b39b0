#include "DevSim.h"

#include "DevSimImpl.h"
#include "SimHttpText.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string IpText(uint32_t hostOrder)
{
    in_addr a{};
    a.s_addr = htonl(hostOrder);
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof(buf));
    return buf;
}

bool ParseIp(const std::string& text, uint32_t& hostOrder)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    hostOrder = ntohl(a.s_addr);
    return true;
}

Json::Value DefaultDiscoveryInfo(size_t index)
{
    const unsigned n = static_cast<unsigned>(index + 1);
    char text[64];
    Json::Value info(Json::objectValue);
    info["devName"] = "SimAudio";
    snprintf(text, sizeof(text), "SIM%06u", n);
    info["sn"] = text;
    info["appVersion"] = "2.4.1";
    info["buildTimestamp"] = "2024-05-06 07:08:09";
    info["buildType"] = "release";
    snprintf(text, sizeof(text), "Simulated device %u", n);
    info["description"] = text;
    snprintf(text, sizeof(text), "00000000%08x", 0x5100000u + n);
    info["cpuSerial"] = text;
    snprintf(text, sizeof(text), "02:00:00:%02X:%02X:%02X", (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    info["MAC"] = text;
    return info;
}

} // namespace

std::string SimDeviceConfig::DefaultConfigJson()
{
    return "{\n"
           "   \"audio\" : {\n"
           "      \"volume\" : 60\n"
           "   },\n"
           "   \"network\" : {\n"
           "      \"dhcp\" : true,\n"
           "      \"hostname\" : \"sim-audio\"\n"
           "   },\n"
           "   \"sip\" : {\n"
           "      \"accounts\" : [\n"
           "         {\n"
           "            \"user\" : \"100\",\n"
           "            \"registrar\" : \"127.0.0.1\"\n"
           "         }\n"
           "      ]\n"
           "   }\n"
           "}\n";
}

std::string SimDeviceConfig::DefaultRawLog()
{
    return "2 01 08:00:00.000   System start\r\n"
           "3 01 08:00:00.125   Link up\r\n"
           "3 02 08:00:01.250   SIP registration sent\r\n"
           "   To: <sip:100@127.0.0.1>\r\n"
           "   Call-ID: 1a2b3c\r\n"
           "1 02 08:00:01.500   SIP registration failed: 401\r\n"
           "4 03 08:00:02.000   Audio stream started\r\n"
           "0A 1B 2C 3D\r\n"
           "3 04 08:00:03.750   Link down\r\n";
}

std::string SimRequest::Header(const std::string& name) const
{
    const std::string wanted = simhttp::Lower(name);
    for (const auto& header : headers)
        if (simhttp::Lower(header.first) == wanted)
            return header.second;
    return {};
}

// ---------------------------------------------------------------------------------------------

bool DevSim::Impl::Stopping() const
{
    pollfd p{stopFd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

int DevSim::Impl::Wait(int fd, short events, int timeoutMs) const
{
    pollfd p[2] = {{stopFd, POLLIN, 0}, {fd, events, 0}};
    for (;;) {
        const int n = poll(p, fd >= 0 ? 2 : 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue; // the time-out restarts; good enough for the short waits here
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        if (p[0].revents)
            return -1;
        return 1;
    }
}

bool DevSim::Impl::Sleep(int ms) const
{
    if (ms <= 0)
        return !Stopping();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return !Stopping();
        if (Wait(-1, 0, static_cast<int>(left)) < 0)
            return false;
    }
}

void DevSim::Impl::AcceptLoop()
{
    std::vector<pollfd> fds;
    std::vector<size_t> owner;
    {
        ScopedLock<Mutex> lock(mutex);
        fds.push_back({stopFd, POLLIN, 0});
        owner.push_back(0);
        for (size_t i = 0; i < devices.size(); ++i) {
            fds.push_back({devices[i]->listenFd, POLLIN, 0});
            owner.push_back(i);
        }
    }
    for (;;) {
        // Finished connections are joined while waiting, at least once a second.
        const int n = poll(fds.data(), fds.size(), 1000);
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        ReapConnections(false);
        if (n <= 0)
            continue;
        for (size_t k = 1; k < fds.size(); ++k) {
            if (!fds[k].revents)
                continue;
            for (;;) {
                const int fd = accept4(fds[k].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                auto connection = std::make_unique<SimConnection>();
                SimConnection* c = connection.get();
                c->fd = fd;
                const size_t device = owner[k];
                {
                    ScopedLock<Mutex> lock(connectionsMutex);
                    connections.push_back(std::move(connection));
                }
                c->thread = std::thread([this, c, device] {
                    ServeConnection(device, c->fd);
                    c->done = true;
                });
            }
        }
    }
}

void DevSim::Impl::ReapConnections(bool all)
{
    std::list<std::unique_ptr<SimConnection>> finished;
    {
        ScopedLock<Mutex> lock(connectionsMutex);
        for (auto it = connections.begin(); it != connections.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished) {
        if (c->thread.joinable())
            c->thread.join();
        close(c->fd); // only here, after the thread ended, so a number is never closed twice
    }
}

// ---------------------------------------------------------------------------------------------

DevSim::DevSim() : d_(std::make_unique<Impl>())
{
    SetBaseIp(kDefaultBaseIp);
}

DevSim::~DevSim()
{
    Stop();
}

void DevSim::SetBaseIp(const std::string& ip)
{
    uint32_t value = 0;
    if (!ParseIp(ip, value))
        return;
    ScopedLock<Mutex> lock(d_->mutex);
    d_->nextIp = value;
}

void DevSim::SetDiscoveryPort(uint16_t port)
{
    ScopedLock<Mutex> lock(d_->mutex);
    d_->discoveryPortWanted = port;
}

void DevSim::SetDiscoveryEnabled(bool enabled)
{
    ScopedLock<Mutex> lock(d_->mutex);
    d_->discoveryEnabled = enabled;
}

size_t DevSim::AddDevice(SimDeviceConfig config)
{
    ScopedLock<Mutex> lock(d_->mutex);
    auto state = std::make_unique<SimDeviceState>();
    const size_t index = d_->devices.size();
    if (config.ip.empty()) {
        while ((d_->nextIp & 0xFF) == 0 || (d_->nextIp & 0xFF) == 0xFF)
            ++d_->nextIp;
        config.ip = IpText(d_->nextIp++);
    }
    if (config.discoveryInfo.isNull())
        config.discoveryInfo = DefaultDiscoveryInfo(index);
    state->ip = config.ip;
    state->port = config.httpPort;
    state->ha1 = Md5Hex(config.user + ":" + config.realm + ":" + config.password);
    state->cfg = std::move(config);
    d_->devices.push_back(std::move(state));
    return index;
}

std::string DevSim::Impl::OpenListener(size_t i)
{
    std::string ip;
    uint16_t port = 0;
    {
        ScopedLock<Mutex> lock(mutex);
        ip = devices[i]->ip;
        port = devices[i]->port;
    }
    uint32_t address = 0;
    if (!ParseIp(ip, address) || (address >> 24) != 127) {
        errno = EINVAL;
        return "device address " + ip + " is not a loopback address";
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return "socket";
    {
        ScopedLock<Mutex> lock(mutex);
        devices[i]->listenFd = fd;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0)
        return "bind " + ip + ":" + std::to_string(port);
    if (listen(fd, 128) != 0)
        return "listen " + ip;
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ScopedLock<Mutex> lock(mutex);
    devices[i]->port = ntohs(sa.sin_port);
    return {};
}

std::string DevSim::Impl::OpenDiscovery(uint16_t wantedPort)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "discovery socket";
    discoveryFd = fd;
    // A fixed port is shared with other responders (several simulators, the real tool's
    // test runs); a picked port stays exclusive so that no other socket can get it.
    if (wantedPort != 0) {
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr(kDiscoveryGroup);
    sa.sin_port = htons(wantedPort);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0)
        return "discovery bind";
    ip_mreqn group{};
    group.imr_multiaddr.s_addr = inet_addr(kDiscoveryGroup);
    group.imr_address.s_addr = htonl(INADDR_LOOPBACK);
    group.imr_ifindex = 0;
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof(group)) != 0)
        return std::string("joining ") + kDiscoveryGroup + " on loopback";
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ScopedLock<Mutex> lock(mutex);
    discoveryPort = ntohs(sa.sin_port);
    return {};
}

bool DevSim::Start()
{
    if (d_->running)
        return true;
    auto fail = [this](const std::string& why) {
        const int error = errno;
        {
            ScopedLock<Mutex> lock(d_->mutex);
            d_->lastError = why + ": " + strerror(error);
        }
        d_->running = true; // lets Stop close what was opened
        Stop();
        return false;
    };

    d_->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d_->stopFd < 0)
        return fail("eventfd");

    size_t count = 0;
    uint16_t wantedDiscoveryPort = 0;
    bool discovery = false;
    {
        ScopedLock<Mutex> lock(d_->mutex);
        count = d_->devices.size();
        wantedDiscoveryPort = d_->discoveryPortWanted;
        discovery = d_->discoveryEnabled;
        d_->lastError.clear();
    }

    for (size_t i = 0; i < count; ++i) {
        const std::string failed = d_->OpenListener(i);
        if (!failed.empty())
            return fail(failed);
    }
    if (discovery) {
        const std::string failed = d_->OpenDiscovery(wantedDiscoveryPort);
        if (!failed.empty())
            return fail(failed);
    }

    d_->running = true;
    d_->acceptThread = std::thread([this] { d_->AcceptLoop(); });
    if (discovery)
        d_->discoveryThread = std::thread([this] { d_->DiscoveryLoop(); });
    return true;
}

void DevSim::Stop()
{
    if (!d_->running.exchange(false))
        return;
    if (d_->stopFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(d_->stopFd, &one, sizeof(one));
    }
    if (d_->acceptThread.joinable())
        d_->acceptThread.join();
    if (d_->discoveryThread.joinable())
        d_->discoveryThread.join();
    d_->ReapConnections(true);
    {
        ScopedLock<Mutex> lock(d_->mutex);
        for (auto& device : d_->devices) {
            if (device->listenFd >= 0)
                close(device->listenFd);
            device->listenFd = -1;
        }
    }
    if (d_->discoveryFd >= 0)
        close(d_->discoveryFd);
    d_->discoveryFd = -1;
    if (d_->stopFd >= 0)
        close(d_->stopFd);
    d_->stopFd = -1;
    d_->activeRequests = 0;
}

bool DevSim::Running() const
{
    return d_->running;
}

std::string DevSim::LastError() const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return d_->lastError;
}

size_t DevSim::DeviceCount() const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return d_->devices.size();
}

std::string DevSim::Ip(size_t device) const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return device < d_->devices.size() ? d_->devices[device]->ip : std::string();
}

uint16_t DevSim::HttpPort(size_t device) const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return device < d_->devices.size() ? d_->devices[device]->port : 0;
}

uint16_t DevSim::DiscoveryPort() const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return d_->discoveryPort;
}

std::string DevSim::BaseUrl(size_t device) const
{
    return "http://" + Ip(device) + ":" + std::to_string(HttpPort(device)) + "/";
}

SimDeviceConfig DevSim::Config(size_t device) const
{
    ScopedLock<Mutex> lock(d_->mutex);
    if (device >= d_->devices.size())
        return {};
    SimDeviceConfig cfg = d_->devices[device]->cfg;
    cfg.ip = d_->devices[device]->ip;
    cfg.httpPort = d_->devices[device]->port;
    return cfg;
}

void DevSim::Modify(size_t device, const std::function<void(SimDeviceConfig&)>& change)
{
    ScopedLock<Mutex> lock(d_->mutex);
    if (device >= d_->devices.size())
        return;
    SimDeviceState& state = *d_->devices[device];
    const SimDeviceConfig before = state.cfg;
    change(state.cfg);
    state.cfg.ip = before.ip;
    state.cfg.httpPort = before.httpPort;
    if (state.cfg.user != before.user || state.cfg.realm != before.realm ||
        state.cfg.password != before.password)
        state.ha1 = Md5Hex(state.cfg.user + ":" + state.cfg.realm + ":" + state.cfg.password);
}

std::string DevSim::PasswordDigest(size_t device) const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return device < d_->devices.size() ? d_->devices[device]->ha1 : std::string();
}

std::vector<SimRequest> DevSim::Requests(size_t device) const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return device < d_->devices.size() ? d_->devices[device]->requests : std::vector<SimRequest>();
}

std::vector<SimRequest> DevSim::AuthenticatedRequests(size_t device) const
{
    std::vector<SimRequest> result;
    for (auto& request : Requests(device))
        if (request.authenticated)
            result.push_back(std::move(request));
    return result;
}

void DevSim::ClearRequests()
{
    ScopedLock<Mutex> lock(d_->mutex);
    for (auto& device : d_->devices)
        device->requests.clear();
}

int DevSim::MaxConcurrentRequests() const
{
    return d_->maxActiveRequests;
}

void DevSim::ResetMaxConcurrentRequests()
{
    d_->maxActiveRequests = d_->activeRequests.load();
}

int DevSim::DiscoveryRequestCount() const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return d_->discoveryRequests;
}

std::string DevSim::LastDiscoveryRequestSource() const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return d_->lastDiscoveryRequestSource;
}

std::chrono::steady_clock::time_point DevSim::LastDiscoveryReplyTime() const
{
    ScopedLock<Mutex> lock(d_->mutex);
    return d_->lastDiscoveryReply;
}

std::string DevSim::Md5Hex(const std::string& text)
{
    return simhttp::Md5Hex(text);
}
