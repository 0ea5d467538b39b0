// Discovery replies come from anything on the network: no datagram may crash the parser.
#include "discovery/DiscoveryReply.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The client never hands over more than its receive buffer.
    if (size > kDiscoveryBufferSize)
        size = kDiscoveryBufferSize;
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    DevInfo info;
    if (ParseDiscoveryReply(datagram, "127.0.0.2", info) && info.ip != "127.0.0.2")
        __builtin_trap();
    return 0;
}
