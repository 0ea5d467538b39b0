#pragma once

#include <string>
#include <vector>

// One IPv4 address of this machine and the network interface that holds it.
struct LocalInterfaceAddress
{
    std::string address;       // dotted form, e.g. "192.168.1.20"
    std::string interfaceName; // e.g. "eth0"
};

// The IPv4 addresses of the interfaces that are up, in the order the system lists the interfaces;
// what a user may choose as the local address of discovery.
std::vector<LocalInterfaceAddress> ListLocalInterfaceAddresses();

// "192.168.1.20 (eth0)": how lists show an address with its interface.
std::string InterfaceAddressText(const LocalInterfaceAddress& entry);
