#include "discovery/LocalInterfaces.h"

#include <QNetworkInterface>

std::vector<LocalInterfaceAddress> ListLocalInterfaceAddresses()
{
    std::vector<LocalInterfaceAddress> list;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress& ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            list.push_back({ip.toString().toStdString(), iface.name().toStdString()});
        }
    }
    return list;
}

std::string InterfaceAddressText(const LocalInterfaceAddress& entry)
{
    return entry.address + " (" + entry.interfaceName + ")";
}
