#include "common/BuildInfo.h"

#include <algorithm>

#ifndef LANSCOUT_VERSION
#error "LANSCOUT_VERSION (the project version) must be defined by the build"
#endif

std::string AppVersion()
{
    return FourPartVersion(LANSCOUT_VERSION);
}

std::string BuildTimestamp()
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a space, __TIME__ "hh:mm:ss".
    return std::string(__DATE__) + ", " + __TIME__;
}

std::string FourPartVersion(const std::string& version)
{
    if (version.empty())
        return version;
    std::string padded = version;
    for (auto parts = std::count(version.begin(), version.end(), '.') + 1; parts < 4; ++parts)
        padded += ".0";
    return padded;
}
