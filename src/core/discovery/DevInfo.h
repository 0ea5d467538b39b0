#pragma once

#include <string>

// The record of one found device: ten texts, empty when the reply did not supply them.
struct DevInfo
{
    std::string ip;
    std::string devName;
    std::string serialNumber;
    std::string appVersion;
    std::string buildTimestamp;
    std::string buildType;
    std::string description;
    std::string httpPort;
    std::string cpuSerial;
    std::string MAC; // NOLINT(readability-identifier-naming): the name every view and export shows

    // Ordered by ip alone, byte by byte as unsigned characters (so 127.0.0.100 < 127.0.0.20).
    bool operator<(const DevInfo& other) const { return ip < other.ip; }
};
