#include "nettools/Ipv4Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

std::optional<uint32_t> ParseIpv4(const std::string& text)
{
    in_addr parsed{};
    if (text.empty() || inet_aton(text.c_str(), &parsed) == 0)
        return std::nullopt;
    return ntohl(parsed.s_addr);
}

std::string Ipv4Text(uint32_t address)
{
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}
