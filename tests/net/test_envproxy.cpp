// The proxy the environment names: which variable counts for which address, the forms of its
// value, and the hosts no_proxy keeps away from it.
#include "net/envproxy.h"

#include "net/httpclient.h"

#include <map>

#include <gtest/gtest.h>

namespace {

EnvironmentLookup environment(const std::map<std::string, std::string>& vars)
{
    return [vars](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

TEST(EnvironmentProxy, TheVariableOfTheSchemeInEitherCase)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> vars;
        const char* url;
        const char* variable;  // "" for none
        const char* place;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"unset", {}, "http://h/", "", "", "", ""},
        {"lower case", {{"http_proxy", "http://p:3128/"}}, "http://h/", "http_proxy", "p:3128", "", ""},
        {"upper case", {{"HTTP_PROXY", "p:8080"}}, "http://h/", "HTTP_PROXY", "p:8080", "", ""},
        {"lower case first",
         {{"http_proxy", "a:1"}, {"HTTP_PROXY", "b:2"}},
         "http://h/",
         "http_proxy",
         "a:1",
         "",
         ""},
        {"an empty one is unset",
         {{"http_proxy", ""}, {"HTTP_PROXY", "b:2"}},
         "http://h/",
         "HTTP_PROXY",
         "b:2",
         "",
         ""},
        {"no port: 80",
         {{"http_proxy", "  proxy.example  "}},
         "HTTP://h/",
         "http_proxy",
         "proxy.example:80",
         "",
         ""},
        {"an https address takes https_proxy",
         {{"http_proxy", "a:1"}, {"https_proxy", "s:3"}},
         "https://h/",
         "https_proxy",
         "s:3",
         "",
         ""},
        {"not for another scheme", {{"http_proxy", "a:1"}}, "ftp://h/", "", "", "", ""},
        {"credentials, decoded",
         {{"http_proxy", "http://me%40home:p%3Aw+d@p:3128"}},
         "http://h/",
         "http_proxy",
         "p:3128",
         "me@home",
         "p:w+d"},
        {"no_proxy names the host",
         {{"http_proxy", "a:1"}, {"no_proxy", "localhost, .example.com"}},
         "http://www.example.com/x",
         "",
         "",
         "",
         ""},
        {"NO_PROXY too",
         {{"http_proxy", "a:1"}, {"NO_PROXY", "127.0.0.0/8"}},
         "http://127.0.0.1:8080/",
         "",
         "",
         "",
         ""},
        {"no_proxy of another host",
         {{"http_proxy", "a:1"}, {"no_proxy", "example.com"}},
         "http://example.org/",
         "http_proxy",
         "a:1",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EnvironmentProxy p = EnvironmentProxyFor(c.url, environment(c.vars));
        EXPECT_EQ(p.variable, c.variable);
        EXPECT_EQ(p.problem, "");
        EXPECT_EQ(p.used() ? p.place() : "", c.place);
        EXPECT_EQ(p.user, c.user);
        EXPECT_EQ(p.password, c.password);
    }
}

TEST(EnvironmentProxy, AProxyOfAnotherKindIsRefusedWithoutItsCredentials)
{
    const EnvironmentProxy socks =
        EnvironmentProxyFor("http://h/", environment({{"http_proxy", "socks5://me:secret@p:1080"}}));
    EXPECT_TRUE(socks.used());
    EXPECT_EQ(socks.problem,
              "The proxy http_proxy names (socks5) is not an HTTP proxy; only HTTP proxies can be used.");
    EXPECT_EQ(socks.problem.find("secret"), std::string::npos);
    EXPECT_NE(EnvironmentProxyFor("http://h/", environment({{"http_proxy", "http://"}})).problem, "");

    // Refused, it is not given to the client: the request does not go out around it.
    THttpClient client(nullptr);
    client.URL = "http://h/";
    EXPECT_NE(UseEnvironmentProxy(client, environment({{"http_proxy", "socks5://p:1080"}})).problem, "");
    EXPECT_EQ(client.Proxy, "");
}

TEST(EnvironmentProxy, TheClientGetsItUnlessItHasOne)
{
    THttpClient client(nullptr);
    client.URL = "http://www.velmora.example/php/x";
    const auto env = environment({{"http_proxy", "http://u:pw@127.0.0.1:3128/"}});
    EXPECT_EQ(UseEnvironmentProxy(client, env).place(), "127.0.0.1:3128");
    EXPECT_EQ(client.Proxy, "127.0.0.1");
    EXPECT_EQ(client.ProxyPort, "3128");
    EXPECT_EQ(client.ProxyUsername, "u");
    EXPECT_EQ(client.ProxyPassword, "pw");

    client.Proxy = "configured";
    client.ProxyPort = "81";
    EXPECT_FALSE(UseEnvironmentProxy(client, env).used());
    EXPECT_EQ(client.Proxy, "configured");
    EXPECT_EQ(client.ProxyPort, "81");
}

TEST(EnvironmentProxy, NoProxyEntries)
{
    struct Case {
        const char* list;
        const char* host;
        const char* port;
        bool names;
    };
    // clang-format off
    const Case cases[] = {
        {"*", "anything", "80", true},
        {"example.com", "example.com", "80", true},
        {"example.com", "www.EXAMPLE.com", "80", true},
        {".example.com", "example.com", "80", true},
        {"*.example.com", "a.example.com", "80", true},
        {"example.com", "badexample.com", "80", false},
        {"example.com", "example.com.evil", "80", false},
        {"example.com:8080", "example.com", "8080", true},
        {"example.com:8080", "example.com", "80", false},
        {"a, b,\tc", "c", "80", true},
        {"host.", "host", "80", true},
        {"host", "host.", "80", true},
        {"10.0.0.0/8", "10.200.3.4", "80", true},
        {"10.0.0.0/8", "11.0.0.1", "80", false},
        {"10.0.0.0/8", "ten.example", "80", false},
        {"192.168.1.7/32", "192.168.1.7", "80", true},
        {"0.0.0.0/0", "1.2.3.4", "80", true},
        {"10.0.0.0/33", "10.0.0.1", "80", false},
        {"::1", "[::1]", "80", true},
        {"[::1]", "::1", "80", true},
        {"", "example.com", "80", false},
        {",,", "example.com", "80", false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(NoProxyNames(c.list, c.host, c.port), c.names)
            << c.list << " / " << c.host << ":" << c.port;
}

}  // namespace
