/*
 * Judges from the local interface list alone, without sending anything, whether the server could
 * be reached. ListNetInterfaces copies flags and address families out of the system's list, and
 * IsOffline searches them for one usable entry, after IsLoopbackHost has ruled out a server that
 * needs no network.
 */
#include "updater/OfflineCheck.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>

std::vector<NetInterface> ListNetInterfaces(bool& ok)
{
    std::vector<NetInterface> list;
    ifaddrs* all = nullptr;
    ok = getifaddrs(&all) == 0;
    if (!ok)
        return list;
    for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
        NetInterface item;
        item.flags = entry->ifa_flags;
        // An entry can come without an address; AF_UNSPEC then keeps IsOffline from counting it.
        item.family = entry->ifa_addr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        list.push_back(item);
    }
    freeifaddrs(all);
    return list;
}

bool IsLoopbackHost(const std::string& host)
{
    std::string name = host;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // A final dot marks a fully qualified name, so "localhost." is the same host.
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    const std::string suffix = ".localhost";
    if (name == "localhost" || (name.size() > suffix.size() &&
                                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0))
        return true;
    in_addr v4;
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        std::string literal = name.substr(1, name.size() - 2);
        literal = literal.substr(0, literal.find('%')); // a zone id names no other host
        in6_addr v6;
        if (inet_pton(AF_INET6, literal.c_str(), &v6) != 1)
            return false;
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

bool IsOffline(const std::vector<NetInterface>& interfaces, const std::string& host)
{
    if (IsLoopbackHost(host))
        return false;
    const unsigned up = IFF_UP | IFF_RUNNING;
    for (const NetInterface& item : interfaces) {
        // Both bits must be set: an interface can be switched on (IFF_UP) without being
        // operational (IFF_RUNNING). An AF_PACKET entry shows a device, not an IP address.
        if ((item.flags & up) == up && !(item.flags & IFF_LOOPBACK) &&
            (item.family == AF_INET || item.family == AF_INET6))
            return false;
    }
    return true;
}
