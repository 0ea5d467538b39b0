#pragma once

#include "discovery/DevInfo.h"
#include "transfer/DeviceDefaults.h"

#include <string>

// One device of the selected-devices list: what is known of it, the credentials of its web
// interface and the outcome of the last operation run on it.
struct SelectedDev
{
    // The result an operation gives a device: success, or anything else (painted as failed).
    enum Result : int
    {
        kResultOk = 0,
        kResultFailed = -1,
    };

    DevInfo devInfo;
    std::string user = kDefaultWebUser;
    std::string password;   // always set by whoever makes the entry (dialog, discovery, file)
    int result = kResultOk; // kResultOk, kResultFailed, or a fetch's transfer code
    std::string status;     // "OK", "ERROR - ...", or the device's reply text

    // The entry for a device found by discovery: all of its data, HTTP port "80" when it reported
    // none, the default user and the given password.
    static SelectedDev FromFound(const DevInfo& info, const std::string& password);
};
