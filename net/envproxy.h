// The HTTP proxy a Linux desktop names through the environment: http_proxy for http addresses,
// https_proxy for https ones, each in lower case first and then in upper case, and no_proxy
// naming the hosts reached directly. A request of the program goes where these say, as the
// other programs of the person's session do.
#pragma once

#include <functional>
#include <string>

class THttpClient;

struct EnvironmentProxy {
    std::string variable;  // the variable that named the proxy ("http_proxy"); empty: none
    std::string host;
    std::string port;  // "80" when the value names none
    std::string user;  // from the value's "user:password@", decoded
    std::string password;
    // Why the value cannot be used (a proxy of another kind than HTTP, no host); empty when it
    // can.
    std::string problem;
    bool used() const { return !variable.empty(); }
    // "host:port", for telling the person which proxy a request went through (never the
    // password).
    std::string place() const { return host + ":" + port; }
};

// Reads a variable of the environment; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The proxy the environment names for the address; none for a host no_proxy names, for an
// address that is neither http nor https, and when the variables are unset or empty.
EnvironmentProxy EnvironmentProxyFor(const std::string& url, const EnvironmentLookup& lookup = nullptr);

// Whether a no_proxy list names the host (and port): entries separated by commas or blanks;
// "*" names every host; "example.com" and ".example.com" name that host and the hosts below
// it; an IPv4 entry may carry a prefix length ("10.0.0.0/8"); an entry with ":port" names the
// host on that port only. Host names compare without regard to case.
bool NoProxyNames(const std::string& list, const std::string& host, const std::string& port);

// Gives the client the proxy the environment names for its URL's scheme and the no_proxy list,
// when it has no proxy set; answers the proxy the first hop goes through (none when no_proxy
// names its server), so that a failure can name it.
EnvironmentProxy UseEnvironmentProxy(THttpClient& client, const EnvironmentLookup& lookup = nullptr);
