#pragma once

#include <cstdint>
#include <optional>
#include <string>

// IPv4 addresses as the network tools hold them: 32 bits in host byte order.

// The address of a dotted text in any form the classic resolver accepts ("127.0.0.1", "127.1");
// nothing for anything else (host names included).
std::optional<uint32_t> ParseIpv4(const std::string& text);

// Four decimal octets: "127.0.0.1".
std::string Ipv4Text(uint32_t address);
