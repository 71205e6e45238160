// Blocking conversions of host names, dotted addresses, service and protocol names, and the
// host-name functions.
#include "net/netresolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

// Only the space counts here, not the tab, unlike in trimBlanks.
bool isBlank(char c) { return c == ' '; }

// Skips blanks, then reads decimal digits up to the first other character.
uint32_t leadingNumber(const std::string& s)
{
    // Without any digit the result is 0, and what follows the digits is ignored: "  80/tcp" gives
    // 80.
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    uint64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + uint64_t(s[i] - '0');
        // Held at the 32-bit maximum on each step, so the next multiplication by 10 still fits
        // into 64 bits however many digits follow.
        if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
    }
    return uint32_t(v);
}

// A text made only of blanks gives an empty string: b stops at e, so the length cannot go
// negative.
std::string trimBlanks(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string lower(const std::string& s) { return LowerCase(s); }

// Names must be in lower case, as BuiltInServicePort lowers only the name it is asked for. Ports
// are in host byte order.
struct Service {
    const char* name;
    int port;
};

// The well-known services a desktop program names; what /etc/services would say of them.
const Service services[] = {
    {"echo", 7},        {"discard", 9}, {"daytime", 13}, {"ftp-data", 20}, {"ftp", 21},
    {"ssh", 22},        {"telnet", 23}, {"smtp", 25},    {"time", 37},     {"whois", 43},
    {"domain", 53},     {"gopher", 70}, {"finger", 79},  {"http", 80},     {"www", 80},
    {"www-http", 80},   {"pop3", 110},  {"nntp", 119},   {"ntp", 123},     {"imap", 143},
    {"imap2", 143},     {"ldap", 389},  {"https", 443},  {"smtps", 465},   {"submission", 587},
    {"ldaps", 636},     {"imaps", 993}, {"pop3s", 995},  {"socks", 1080},  {"http-alt", 8080},
    {"webcache", 8080},
};

// As with services, names are kept in lower case. Number 0 is a real entry ("ip"), so a failed
// search has to be reported as -1.
struct Protocol {
    const char* name;
    int number;
};

const Protocol protocols[] = {{"ip", 0}, {"icmp", 1}, {"tcp", 6}, {"udp", 17}, {"ipv6", 41}, {"raw", 255}};

// All addresses of a name: IPv4 ones first (the layer's own family), then IPv6 ones.
int32_t lookup(const std::string& name, std::vector<TNetAddress>& out)
{
    // Cleared first, so the caller holds no old addresses when the lookup fails.
    out.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(name.c_str(), nullptr, &hints, &res);
    if (rc != 0) return SocketErrorFromLookup(rc, errno);
    std::vector<TNetAddress> v6;
    for (addrinfo* p = res; p; p = p->ai_next) {
        // FromSockAddr reads everything that is not IPv6 as IPv4, so other families must be left
        // out here.
        if (p->ai_family != AF_INET && p->ai_family != AF_INET6) continue;
        TNetAddress a = TNetAddress::FromSockAddr(p->ai_addr, nullptr);
        auto& list = a.IsIPv6() ? v6 : out;
        bool dup = false;
        // Compared by text, within the same family's list; the first occurrence keeps its place.
        for (const TNetAddress& b : list)
            if (b.ToString() == a.ToString()) dup = true;
        if (!dup) list.push_back(a);
    }
    freeaddrinfo(res);
    out.insert(out.end(), v6.begin(), v6.end());
    // A successful call without a usable address counts as a failure. Callers rely on this: a
    // result of 0 means that out has at least one entry.
    return out.empty() ? WSANO_DATA : 0;
}

}  // namespace

TNetAddress TNetAddress::FromIPv4(uint32_t NetOrder)
{
    TNetAddress a;
    a.Family = AF_INET;
    std::memcpy(a.Bytes, &NetOrder, 4);
    return a;
}

uint32_t TNetAddress::IPv4() const
{
    if (Family != AF_INET) return 0;
    uint32_t v;
    std::memcpy(&v, Bytes, 4);
    return v;
}

bool TNetAddress::IsIPv6() const { return Family == AF_INET6; }

// A family other than IPv6 is written as IPv4. The buffer fits the longer IPv6 form and starts
// zeroed, so a failed conversion gives an empty string.
std::string TNetAddress::ToString() const
{
    char buf[INET6_ADDRSTRLEN] = {};
    inet_ntop(Family == AF_INET6 ? AF_INET6 : AF_INET, Bytes, buf, sizeof buf);
    return buf;
}

// Returns the size of the structure actually filled in, not of sockaddr_storage, because socket
// calls expect the length that belongs to the family. Port is given in host order.
unsigned TNetAddress::Fill(sockaddr_storage& Sa, uint16_t Port) const
{
    std::memset(&Sa, 0, sizeof Sa);
    if (Family == AF_INET6) {
        auto* s = reinterpret_cast<sockaddr_in6*>(&Sa);
        s->sin6_family = AF_INET6;
        s->sin6_port = htons(Port);
        std::memcpy(&s->sin6_addr, Bytes, 16);
        // Link-local IPv6 addresses are only meaningful together with their interface, which this
        // carries.
        s->sin6_scope_id = ScopeId;
        return sizeof(sockaddr_in6);
    }
    auto* s = reinterpret_cast<sockaddr_in*>(&Sa);
    s->sin_family = AF_INET;
    s->sin_port = htons(Port);
    std::memcpy(&s->sin_addr, Bytes, 4);
    return sizeof(sockaddr_in);
}

// A null Sa gives a default address and leaves Port untouched. The data is copied into a local
// structure first, so Sa needs no particular alignment. Port may be null; otherwise it receives
// host order.
TNetAddress TNetAddress::FromSockAddr(const sockaddr* Sa, uint16_t* Port)
{
    TNetAddress a;
    if (Sa && Sa->sa_family == AF_INET6) {
        sockaddr_in6 s;
        std::memcpy(&s, Sa, sizeof s);
        a.Family = AF_INET6;
        std::memcpy(a.Bytes, &s.sin6_addr, 16);
        a.ScopeId = s.sin6_scope_id;
        if (Port) *Port = ntohs(s.sin6_port);
    } else if (Sa) {
        sockaddr_in s;
        std::memcpy(&s, Sa, sizeof s);
        a.Family = AF_INET;
        std::memcpy(a.Bytes, &s.sin_addr, 4);
        if (Port) *Port = ntohs(s.sin_port);
    }
    return a;
}

bool NetSocketIsDottedIP(const std::string& S)
{
    size_t i = 0, n = S.size();
    while (i < n && S[i] == ' ') ++i;
    if (i < n && S[i] == '.') return false;
    uint32_t value = 0;
    int dots = 0;
    for (; i < n; ++i) {
        char c = S[i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + uint32_t(c - '0');
            if (value > 100000) value = 100000;  // stays "above 255" without overflowing
        } else if (c == '.') {
            ++dots;
            // Checks the number in front of the dot and demands a digit behind it, which rules out
            // "1..2" and a trailing dot. The last number has no dot after it and is checked in the
            // return.
            if (dots > 3 || value > 255 || i + 1 >= n || S[i + 1] < '0' || S[i + 1] > '9') return false;
            value = 0;
        } else {
            while (i < n && S[i] == ' ') ++i;
            // Spaces may only end the text; anything after them makes it a name.
            if (i >= n) break;
            return false;
        }
    }
    return dots == 3 && value <= 255;
}

// Dotted text is converted directly, without asking the resolver; everything else goes through
// lookup. Failures are thrown, with the socket error number in the text when the lookup failed.
TNetAddress NetSocketResolveHostAddress(const std::string& InAddr)
{
    if (InAddr.empty() || InAddr.size() > 256)
        throw ESocketException("NetSocketResolveHost: '" + InAddr + "' Invalid Hostname.");
    std::string name = trimBlanks(InAddr);
    if (NetSocketIsDottedIP(InAddr)) {
        in_addr a{};
        if (inet_aton(name.c_str(), &a) == 0 || (a.s_addr == INADDR_NONE && name != "255.255.255.255"))
            throw ESocketException("NetSocketResolveHost: '" + InAddr + "' Invalid IP address.");
        return TNetAddress::FromIPv4(a.s_addr);
    }
    std::vector<TNetAddress> list;
    int32_t err = lookup(name, list);
    if (err) {
        NetSocketSetLastError(err);
        throw ESocketException("NetSocketResolveHost: Cannot convert host address '" + InAddr + "', Error #" +
                               std::to_string(err));
    }
    // IPv4 addresses come first in the list, so an IPv6 one is returned only for a name that has
    // no IPv4 address.
    return list.front();
}

uint32_t NetSocketResolveHost(const std::string& InAddr)
{
    TNetAddress a = NetSocketResolveHostAddress(InAddr);
    // The result has room for 32 bits only, so a name with nothing but IPv6 addresses is reported
    // as having no data.
    if (a.IsIPv6()) {
        NetSocketSetLastError(WSANO_DATA);
        throw ESocketException("NetSocketResolveHost: Cannot convert host address '" + InAddr + "', Error #" +
                               std::to_string(WSANO_DATA));
    }
    return a.IPv4();
}

int32_t BuiltInServicePort(const std::string& Name)
{
    std::string n = lower(Name);
    for (const Service& s : services)
        if (n == s.name) return s.port;
    return -1;
}

int32_t BuiltInProtocolNumber(const std::string& Name)
{
    std::string n = lower(Name);
    for (const Protocol& p : protocols)
        if (n == p.name) return p.number;
    return -1;
}

// Tries a number first, then the system's service database, then the built-in table. "8080" is
// returned as 8080 without any lookup.
uint32_t NetSocketResolvePort(const std::string& Port, const std::string& Proto)
{
    if (Port.empty() || Port.size() >= 32) throw ESocketException("NetSocketResolvePort: Invalid Port.");
    if (Proto.empty() || Proto.size() >= 32) throw ESocketException("NetSocketResolvePort: Invalid Proto.");
    if (Port[0] >= '0' && Port[0] <= '9') return leadingNumber(Port);
    std::string name = trimBlanks(Port), proto = trimBlanks(Proto);
    // A Proto made of blanks is trimmed to nothing, and the null pointer then matches the service
    // under any protocol.
    servent* se = getservbyname(name.c_str(), proto.empty() ? nullptr : proto.c_str());
    if (se) return ntohs(uint16_t(se->s_port));
    // Keeps common names working where the system has no services database; this table does not
    // look at Proto.
    int32_t builtIn = BuiltInServicePort(name);
    if (builtIn >= 0) return uint32_t(builtIn);
    NetSocketSetLastError(WSANO_DATA);
    throw ESocketException("NetSocketResolvePort: Cannot convert port '" + Port + "', Error #" +
                           std::to_string(WSANO_DATA));
}

int32_t NetSocketResolveProto(const std::string& Proto)
{
    if (Proto.empty() || Proto.size() >= 32)
        throw ESocketException("NetSocketResolveProto: Invalid Protocol.");
    std::string name = trimBlanks(Proto);
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') return int32_t(leadingNumber(name));
    // Unlike for ports, the built-in table comes before the system database, so its six names give
    // the same numbers everywhere.
    int32_t builtIn = BuiltInProtocolNumber(name);
    if (builtIn >= 0) return builtIn;
    protoent* pe = getprotobyname(name.c_str());
    // p_proto is already in host order, so unlike s_port it is not converted.
    if (pe) return pe->p_proto;
    NetSocketSetLastError(WSANO_DATA);
    throw ESocketException("NetSocketResolveProto: Cannot convert protocol '" + name + "', Error #" +
                           std::to_string(WSANO_DATA));
}

std::vector<std::string> NetSocketGetHostByName(const std::string& Name)
{
    if (Name.empty() || Name.size() > 256)
        throw ESocketException("NetSocketGetHostByName: Invalid Hostname.");
    std::vector<std::string> out;
    // The error code is not passed on: a name that cannot be resolved gives an empty list, and
    // only an empty or overlong name throws.
    LookupHostAddresses(Name, out);
    return out;
}

std::string NetSocketResolveIp(const std::string& IpAddr)
{
    if (IpAddr.empty() || IpAddr.size() > 256)
        throw ESocketException("NetSocketGetHostByAddr: Invalid address.");
    std::string name;
    // As above, a failed reverse lookup shows only as an empty name.
    LookupHostName(IpAddr, name);
    return name;
}

std::string LocalHostName()
{
    char buf[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the text even if the
    // name was cut.
    if (gethostname(buf, sizeof buf - 1) != 0) throw ESocketException("Winsock.GetHostName failed");
    return buf;
}

// Lists what the resolver knows for this machine's name, which need not be every address of its
// interfaces.
std::vector<std::string> LocalIPList() { return NetSocketGetHostByName(LocalHostName()); }

// Reports failure only by its result: it neither throws nor sets the thread's last error.
int32_t LookupHostAddresses(const std::string& Name, std::vector<std::string>& Addresses)
{
    Addresses.clear();
    std::vector<TNetAddress> list;
    int32_t err = lookup(Name, list);
    for (const TNetAddress& a : list) Addresses.push_back(a.ToString());
    return err;
}

// Takes an IPv4 or IPv6 address as text, untrimmed. Text that is neither gives WSAEINVAL without a
// lookup, and HostName is empty after any failure.
int32_t LookupHostName(const std::string& Address, std::string& HostName)
{
    HostName.clear();
    sockaddr_storage ss{};
    socklen_t len;
    in_addr a4{};
    in6_addr a6{};
    if (inet_pton(AF_INET, Address.c_str(), &a4) == 1) {
        len = TNetAddress::FromIPv4(a4.s_addr).Fill(ss, 0);
    } else if (inet_pton(AF_INET6, Address.c_str(), &a6) == 1) {
        TNetAddress t;
        t.Family = AF_INET6;
        std::memcpy(t.Bytes, &a6, 16);
        len = t.Fill(ss, 0);
    } else {
        return WSAEINVAL;
    }
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name an error; otherwise getnameinfo would return the
    // address text as if it were a name.
    int rc = getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    if (rc != 0) return SocketErrorFromLookup(rc, errno);
    HostName = host;
    return 0;
}
