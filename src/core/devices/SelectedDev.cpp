#include "devices/SelectedDev.h"

SelectedDev SelectedDev::FromFound(const DevInfo& info, const std::string& password)
{
    SelectedDev dev;
    dev.devInfo = info;
    if (dev.devInfo.httpPort.empty())
        dev.devInfo.httpPort = "80";
    dev.password = password;
    return dev;
}
