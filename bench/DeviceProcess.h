#pragma once

// Simulated devices served by a child process of their own, so that what they receive and serve
// counts neither as the measured process's memory nor as its time. Start it first in main, before
// the process has threads (it forks). Run the benchmark inside scripts/netns.sh (loopback only).
#include "DevSim.h"

#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct Endpoint
{
    std::string ip;
    int port = 0;
};

class DeviceProcess
{
public:
    // Forks the child, which serves `count` devices made by `device(i)` (called in the child, so
    // large configurations never take room here) until this object goes; false when they did not
    // all start.
    bool Start(size_t count, const std::function<SimDeviceConfig(size_t)>& device)
    {
        int report[2];
        if (pipe(hold_) != 0 || pipe(report) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0)
            Serve(count, device, report[1]);
        close(hold_[0]);
        close(report[1]);
        std::string text;
        char buf[4096];
        for (ssize_t n; pid_ > 0 && (n = read(report[0], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<size_t>(n));
        close(report[0]);
        std::istringstream in(text);
        Endpoint e;
        while (in >> e.ip && e.ip != "end" && in >> e.port)
            devices_.push_back(e);
        return devices_.size() == count;
    }
    const std::vector<Endpoint>& Devices() const { return devices_; }

    DeviceProcess() = default;
    DeviceProcess(const DeviceProcess&) = delete;
    DeviceProcess& operator=(const DeviceProcess&) = delete;
    ~DeviceProcess()
    {
        close(hold_[1]); // the child ends
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

private:
    // The child: reports "ip port" lines and "end", then serves until the parent closes hold.
    [[noreturn]] void Serve(size_t count, const std::function<SimDeviceConfig(size_t)>& device, int report)
    {
        close(hold_[1]);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        for (size_t i = 0; i < count; ++i)
            sim.AddDevice(device(i));
        std::string lines;
        if (sim.Start())
            for (size_t i = 0; i < count; ++i)
                lines += sim.Ip(i) + " " + std::to_string(sim.HttpPort(i)) + "\n";
        lines += "end\n";
        if (write(report, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
            _exit(1);
        close(report);
        char c;
        while (read(hold_[0], &c, 1) > 0) {
        }
        sim.Stop();
        _exit(0);
    }

    int hold_[2] = {-1, -1};
    pid_t pid_ = -1;
    std::vector<Endpoint> devices_;
};
