// Blocking conversions of host names, dotted addresses, service and protocol names, and the
// host-name functions. Every failure raises ESocketException with its fixed text.
//
// Addresses are IPv4 as the classic layer has them, and IPv6 where a name resolves to IPv6
// only: TNetAddress carries either.
#pragma once

#include "net/neterrors.h"

#include <cstdint>
#include <string>
#include <vector>

struct sockaddr;
struct sockaddr_storage;

struct TNetAddress {
    int Family = 2;                // AF_INET or AF_INET6
    unsigned char Bytes[16] = {};  // 4 bytes (network order) or 16
    uint32_t ScopeId = 0;

    static TNetAddress FromIPv4(uint32_t NetOrder);
    uint32_t IPv4() const;  // network order; 0 for an IPv6 address
    bool IsIPv6() const;
    // Dotted text, or the IPv6 text form.
    std::string ToString() const;
    // Fills a socket address with this address and the port (host order); returns its length.
    unsigned Fill(sockaddr_storage& Sa, uint16_t Port) const;
    static TNetAddress FromSockAddr(const sockaddr* Sa, uint16_t* Port);
};

bool NetSocketIsDottedIP(const std::string& S);
// A host as a 32-bit IPv4 address in network order (dotted text or name lookup).
uint32_t NetSocketResolveHost(const std::string& InAddr);
// The same, keeping an IPv6 address when the name has no IPv4 one.
TNetAddress NetSocketResolveHostAddress(const std::string& InAddr);
// Port number (host order) of a number or a service name; the caller keeps the low 16 bits.
uint32_t NetSocketResolvePort(const std::string& Port, const std::string& Proto);
int32_t NetSocketResolveProto(const std::string& Proto);
// The addresses of a name, IPv4 first, each as text; empty when none. Raises for a bad name.
std::vector<std::string> NetSocketGetHostByName(const std::string& Name);
// The host name of a dotted address; empty when it has none. Raises for a bad text.
std::string NetSocketResolveIp(const std::string& IpAddr);
std::string LocalHostName();
std::vector<std::string> LocalIPList();

// The lookup the asynchronous name lookup runs on its worker thread: every address of the
// name (IPv4 ones first, then IPv6 ones) as text; the socket error number, 0 for success.
int32_t LookupHostAddresses(const std::string& Name, std::vector<std::string>& Addresses);
// Reverse lookup of an address text; the socket error number, 0 for success.
int32_t LookupHostName(const std::string& Address, std::string& HostName);

// The built-in service and protocol tables, used when the system has no entry (a system
// without /etc/services or /etc/protocols): -1 when the name is not in them.
int32_t BuiltInServicePort(const std::string& Name);
int32_t BuiltInProtocolNumber(const std::string& Name);
