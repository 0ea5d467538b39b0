#pragma once

#include <cstdint>

// A device's web interface as delivered: address, HTTP port and credentials. They are the
// defaults wherever a device is entered, and the simulated devices start with them.
inline constexpr char kDefaultDeviceAddress[] = "192.168.1.250";
inline constexpr uint16_t kDefaultHttpPort = 80;
inline constexpr char kDefaultWebUser[] = "admin";
inline constexpr char kDefaultWebPassword[] = "sesam";
