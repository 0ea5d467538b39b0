#pragma once

#include "discovery/DevInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Where the devices listen for the discovery request.
inline constexpr char kDiscoveryGroup[] = "225.0.0.125";
inline constexpr uint16_t kDiscoveryPort = 5123;

// The discovery datagrams: a 4-byte request to the multicast group, and replies that start with a
// 4-byte marker followed by the JSON object of one device.
inline constexpr char kDiscoveryRequest[4] = {0x23, static_cast<char>(0xCC), 0x00, 0x76};
inline constexpr char kDiscoveryReplyMarker[4] = {0x19, 0x7D, 0x08, static_cast<char>(0xB1)};
inline constexpr size_t kDiscoveryBufferSize = 1536;

// Turns one received datagram into a device record. Returns false, leaving out untouched, when the
// datagram is not a reply (shorter than 4 bytes or another marker). Otherwise out is a fresh record
// with ip = sourceIp and the texts the reply supplies:
// - JSON that does not parse, or a value that is not an object: only ip is set;
// - a text key holding a string, number or boolean gets its text ("12345", "1.5", "true");
//   null, a missing key, an array or an object leaves the field empty;
// - "httpPort" is set only for a value convertible to an unsigned 32-bit integer (integers 0 to
//   4294967295, reals in that range with the fraction dropped, true/false as 1/0).
// Never throws for any datagram content.
bool ParseDiscoveryReply(const std::string& datagram, const std::string& sourceIp, DevInfo& out);
