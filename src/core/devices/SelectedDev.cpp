#include "devices/SelectedDev.h"

SelectedDev SelectedDev::FromFound(const DevInfo& info, const std::string& password)
{
    SelectedDev dev;
    dev.devInfo = info;
    if (dev.devInfo.httpPort.empty())
        dev.devInfo.httpPort = std::to_string(kDefaultHttpPort);
    dev.password = password;
    return dev;
}
