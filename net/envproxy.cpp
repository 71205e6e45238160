// The HTTP proxy of the environment, and the hosts no_proxy keeps away from it.
#include "net/envproxy.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/httpclient.h"
#include "net/httpfuncs.h"
#include "platform/classes/sysutils.h"

namespace {

// A user or password of the value's "user:password@": "%" and two hexadecimal digits stand for
// a byte; everything else is itself ("+" included, unlike in a query).
std::string percentDecoded(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && IsXDigit(s[i + 1]) && IsXDigit(s[i + 2])) {
            out += char(XDigit(s[i + 1]) * 16 + XDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The first of the two spellings that is set and not empty, with the name it was found under.
std::string variable(const EnvironmentLookup& lookup, const std::string& lower, std::string* name = nullptr)
{
    for (const std::string& n : {lower, UpperCase(lower)}) {
        const char* v = lookup ? lookup(n.c_str()) : std::getenv(n.c_str());
        if (v && *v) {
            if (name) *name = n;
            return v;
        }
    }
    return {};
}

// A dotted IPv4 address as a number; false when the text is none.
bool ipv4(const std::string& text, uint32_t& address)
{
    address = 0;
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        size_t digits = 0;
        uint32_t part = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            part = part * 10 + uint32_t(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || part > 255) return false;
        address = (address << 8) | part;
        if (++parts < 4) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
    }
    return at == text.size();
}

bool entryNames(std::string entry, const std::string& host, const std::string& port)
{
    if (entry == "*") return true;
    // "host:port", but not the colons of an IPv6 address.
    const size_t colon = entry.rfind(':');
    if (colon != std::string::npos && entry.find(':') == colon) {
        if (entry.substr(colon + 1) != port) return false;
        entry.resize(colon);
    }
    if (entry.size() > 1 && entry.front() == '[' && entry.back() == ']')
        entry = entry.substr(1, entry.size() - 2);
    const size_t slash = entry.find('/');
    if (slash != std::string::npos) {
        uint32_t net = 0, address = 0;
        const std::string bits = entry.substr(slash + 1);
        if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int prefix = std::atoi(bits.c_str());
        if (prefix > 32 || !ipv4(entry.substr(0, slash), net) || !ipv4(host, address)) return false;
        const uint32_t mask = prefix == 0 ? 0 : ~uint32_t(0) << (32 - prefix);
        return (net & mask) == (address & mask);
    }
    if (entry.compare(0, 2, "*.") == 0) entry.erase(0, 1);
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == '.') entry.pop_back();
    if (entry.empty()) return false;
    if (host == entry) return true;
    return host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
           host[host.size() - entry.size() - 1] == '.';
}

}  // namespace

bool NoProxyNames(const std::string& list, const std::string& hostName, const std::string& port)
{
    std::string host = LowerCase(hostName);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty()) return false;
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = list.find_first_of(", \t", start);
        const std::string entry = LowerCase(list.substr(start, end == std::string::npos ? end : end - start));
        if (!entry.empty() && entryNames(entry, host, port)) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

namespace {

// The proxy the environment names for the address's scheme; with honourNoProxy, none for a
// host no_proxy names.
EnvironmentProxy proxyNamedFor(const std::string& url, const EnvironmentLookup& lookup, bool honourNoProxy)
{
    EnvironmentProxy proxy;
    std::string proto, user, pass, host, port, path;
    ParseURL(LowerUrlScheme(url), proto, user, pass, host, port, path);
    if (proto != "http" && proto != "https") return proxy;
    std::string name;
    const std::string value = Trim(variable(lookup, proto + "_proxy", &name));
    if (value.empty()) return proxy;
    if (honourNoProxy && NoProxyNames(variable(lookup, "no_proxy"), host,
                                      port.empty() ? (proto == "http" ? "80" : "443") : port))
        return proxy;

    proxy.variable = name;
    std::string pproto, puser, ppass, phost, pport, ppath;
    const size_t scheme = value.find("://");
    if (scheme != std::string::npos && LowerCase(value.substr(0, scheme)) != "http") {
        proxy.problem = "The proxy " + name + " names (" + value.substr(0, scheme) +
                        ") is not an HTTP proxy; only HTTP proxies can be used.";
        return proxy;
    }
    ParseURL(value, pproto, puser, ppass, phost, pport, ppath);
    if (phost.empty()) {
        proxy.problem = "The proxy setting " + name + " names no host.";
        return proxy;
    }
    proxy.host = phost;
    proxy.port = pport.empty() ? std::string("80") : pport;
    proxy.user = percentDecoded(puser);
    proxy.password = percentDecoded(ppass);
    return proxy;
}

}  // namespace

EnvironmentProxy EnvironmentProxyFor(const std::string& url, const EnvironmentLookup& lookup)
{
    return proxyNamedFor(url, lookup, true);
}

EnvironmentProxy UseEnvironmentProxy(THttpClient& client, const EnvironmentLookup& lookup)
{
    if (!client.Proxy.empty()) return {};
    // The client is given the proxy even when no_proxy names the first server: each hop of a
    // redirection chooses by its own server, so a move from a listed server to another one
    // goes through the proxy. What is answered is the first hop's choice.
    const EnvironmentProxy named = proxyNamedFor(client.URL, lookup, false);
    if (!named.used()) return named;
    if (!named.problem.empty()) return EnvironmentProxyFor(client.URL, lookup);
    client.Proxy = named.host;
    client.ProxyPort = named.port;
    client.ProxyUsername = named.user;
    client.ProxyPassword = named.password;
    client.NoProxy = variable(lookup, "no_proxy");
    return EnvironmentProxyFor(client.URL, lookup);
}
