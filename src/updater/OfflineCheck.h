#pragma once
#include <string>
#include <vector>

// "Offline" for the update check: no network interface is up and running other than loopback,
// and the server is not on this machine. Decided from a list, so it can be checked with a table.
struct NetInterface {
    unsigned flags = 0; // IFF_* of the interface
    int family = 0;     // address family of this entry (AF_INET, AF_INET6, AF_PACKET...)
};

std::vector<NetInterface> ListNetInterfaces(bool& ok);
// host as a URL gives it: a name, an IPv4 literal or a bracketed IPv6 literal.
bool IsLoopbackHost(const std::string& host);
bool IsOffline(const std::vector<NetInterface>& interfaces, const std::string& host);
