#pragma once

#include "discovery/DevInfo.h"

#include <cstddef>

// The texts of DevInfo by name, for the places that walk them: device list files, the command
// line's JSON output, and the found-devices list (desktop and command line).
struct DevInfoField
{
    const char* name; // the member's own name, also the key in files and JSON output
    std::string DevInfo::*member;
};

inline constexpr DevInfoField kDevInfoFields[] = {
    {"ip", &DevInfo::ip},
    {"devName", &DevInfo::devName},
    {"serialNumber", &DevInfo::serialNumber},
    {"appVersion", &DevInfo::appVersion},
    {"buildTimestamp", &DevInfo::buildTimestamp},
    {"buildType", &DevInfo::buildType},
    {"description", &DevInfo::description},
    {"httpPort", &DevInfo::httpPort},
    {"cpuSerial", &DevInfo::cpuSerial},
    {"MAC", &DevInfo::MAC},
};

// The columns of the found-devices list, in order; cpuSerial is never shown. The width is the
// desktop list's initial column width in pixels.
struct FoundDeviceColumn
{
    const char* caption;
    int width;
    std::string DevInfo::*member;
};

inline constexpr FoundDeviceColumn kFoundDeviceColumns[] = {
    {"IP", 100, &DevInfo::ip},
    {"Type", 90, &DevInfo::devName},
    {"Serial #", 50, &DevInfo::serialNumber},
    {"Description", 220, &DevInfo::description},
    {"FW", 70, &DevInfo::appVersion},
    {"Build timestamp", 140, &DevInfo::buildTimestamp},
    {"Build type", 60, &DevInfo::buildType},
    {"HTTP port", 60, &DevInfo::httpPort},
    {"MAC", 120, &DevInfo::MAC},
};
