// The update check: the day numbers, the request as a server sees it (directly and through an
// authenticating proxy), each kind of reply line with its box, and replies and servers that
// misbehave: nothing may hang past the time limit or open anything without the person's Yes.
#include "desktop_test_util.h"

#include "editor/app/enginebinding.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/updatecheck.h"
#include "editor/app/updatecheckform.h"
#include "editor/main/desktopcmds.h"
#include "engine/configoptions.h"
#include "net_test_support.h"
#include "realpeers.h"
#include "tests/scoped_env.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <QTest>
#include <QTimer>
#include <memory>

#include <gtest/gtest.h>

using namespace qor::platform;

namespace {

const char ReplyHeader[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
const char Chunked[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";

// A server of one scripted answer per connection that records each request.
struct Server {
    explicit Server(std::string Reply, int Connections = 4)
    {
        peer = std::make_unique<ScriptedPeer>(
            [this, Reply](int fd, int) {
                peer->Record(ReadRequest(fd));
                SendAll(fd, Reply);
            },
            Connections);
    }
    std::string Address() const
    {
        return "http://127.0.0.1:" + peer->PortText() + "/php/updatechecklite.php3";
    }
    std::unique_ptr<ScriptedPeer> peer;
};

class UpdateCheck : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // The proxy of the session running the tests is not the one a test sets up.
        for (const char* name : ProxyVariables)
            if (const char* value = std::getenv(name)) {
                savedProxies.emplace_back(name, value);
                ::unsetenv(name);
            }
        saved = UpdateCheckSetup;
        UpdateCheckState::TodayOverride = 740000;
        state.ConfigurationVersion = "3.50 beta.1";
    }
    void TearDown() override
    {
        UpdateCheckSetup = saved;
        UpdateCheckState::TodayOverride = 0;
        for (const char* name : ProxyVariables) ::unsetenv(name);
        for (const auto& [name, value] : savedProxies) ::setenv(name.c_str(), value.c_str(), 1);
        DesktopTest::TearDown();
    }
    static constexpr const char* ProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                     "HTTPS_PROXY", "no_proxy",   "NO_PROXY"};
    std::vector<std::pair<std::string, std::string>> savedProxies;
    std::string failure()
    {
        for (const auto& b : boxes())
            if (b.caption == "ZEVE Rezevazev: Update Check Failed") return b.text;
        return "";
    }
    UpdateCheckSettings saved;
    UpdateCheckState state;
};

TEST(UpdateDayNumber, GrowsByDaysAndJumpsAtMonthEnds)
{
    struct Case {
        int y1, m1, d1, y2, m2, d2, apart;
    };
    // clang-format off
    const Case cases[] = {
        {2026, 1, 1, 2026, 1, 15, 14},   // a check of 1 January is due again on 15 January
        {2026, 1, 31, 2026, 2, 1, 0},
        {2026, 12, 31, 2027, 1, 1, 0},
        {2026, 2, 28, 2026, 3, 1, 4},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(
            UpdateCheckState::DayNumber(c.y2, c.m2, c.d2) - UpdateCheckState::DayNumber(c.y1, c.m1, c.d1),
            c.apart)
            << c.y1 << "-" << c.m1 << "-" << c.d1;
    EXPECT_EQ(UpdateCheckState::DayNumber(2026, 1, 1), 740008);  // 2026 * 365.24 + 30.44 + 1.5
}

TEST_F(UpdateCheck, StoredDayReadsBackWhateverItIs)
{
    for (int stored : {-1, 0, 999999}) {
        put(HKEY_CURRENT_USER, ControlKey, "LastUpdateCheck", stored);
        EXPECT_EQ(state.ReadLastUpdateCheck(1), stored);
    }
    EXPECT_EQ(state.SaveLastUpdateCheck(0x10), 1);
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), 740000);
}

TEST_F(UpdateCheck, RequestAddressEncodesTheVersions)
{
    UpdateCheckSetup.ScriptAddress = "http://h/php/updatechecklite.php3";
    EXPECT_EQ(UpdateCheckRequestAddress("3.50 beta.1", 96),
              "http://h/php/updatechecklite.php3?version=3%2e5000&configversion=3%2e50+beta%2e1&flags=96");
}

TEST(UpdateReply, LinesEndAtCrLfLfAndLoneCr)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitReplyLines(""), V{});
    EXPECT_EQ(SplitReplyLines("\n"), V{""});
    EXPECT_EQ(SplitReplyLines("a"), V{"a"});
    EXPECT_EQ(SplitReplyLines("a\r\nb\n"), (V{"a", "b"}));
    EXPECT_EQ(SplitReplyLines("a\rb\r"), (V{"a", "b"}));
    EXPECT_EQ(SplitReplyLines("a\n\r\nb\r\rc"), (V{"a", "", "b", "", "c"}));
}

TEST(UpdateReply, ServerTextIsCleanedAndCut)
{
    // Control characters (SOH, tab, DEL, NUL) between the letters are all dropped.
    const std::string withControls = {'a', char(1), '\t', 'b', char(127), char(0), 'c'};
    EXPECT_EQ(ServerTextForBox(withControls), "abc");
    EXPECT_EQ(ServerTextForBox("<b>bold</b>"), "<b>bold</b>");  // shown as it reads
    const std::string longText(5000, 'x');
    EXPECT_EQ(ServerTextForBox(longText), std::string(MaxServerTextLength, 'x') + "...");
    // A cut never splits a character: 1999 bytes and then a two-byte 'é'.
    const std::string accented = std::string(MaxServerTextLength - 1, 'x') + "\xC3\xA9" + "tail";
    EXPECT_EQ(ServerTextForBox(accented), std::string(MaxServerTextLength - 1, 'x') + "...");
}

TEST(UpdateReply, OnlyWebPagesMayBeOpened)
{
    for (const std::string ok :
         {"http://www.velmora.example/", "HTTPS://a.example/x?y=1#z", "http://u@h:80/"})
        EXPECT_TRUE(IsWebPageAddress(ok)) << ok;
    const std::string tooLong = "http://h/" + std::string(MaxReplyAddressLength, 'a');
    for (const std::string& bad :
         {std::string("file:///etc/passwd"), std::string("data:text/html,hi"),
          std::string("javascript:alert(1)"), std::string("/usr/bin/xterm"), std::string("evil.desktop"),
          std::string("ftp://h/"), std::string("http://"), std::string("http:///etc"),
          std::string("http://a b/"), std::string("http://h/\x01"), std::string("http://h/\xC3\xA9"),
          std::string("-http://h/"), tooLong})
        EXPECT_FALSE(IsWebPageAddress(bad)) << bad;
}

TEST_F(UpdateCheck, EachReplyLineKindGetsItsBox)
{
    // Question Yes, then the address; question No skips the next line; a bad address is
    // named and refused; unknown lines are ignored; lower case prefixes count.
    ui.queueAnswer(IDOK);   // information
    ui.queueAnswer(IDOK);   // error
    ui.queueAnswer(IDYES);  // question
    ui.queueAnswer(IDYES);  // open this page?
    ui.queueAnswer(IDNO);   // second question: skips the GOTOURL line below it
    const std::vector<std::string> lines = {
        "DisplayInfoMessage=A <b>new</b> version",
        "DISPLAYERRORMESSAGE=Bad",
        "nothing to see",
        "DISPLAYQUESTIONMESSAGE=Download?",
        "gotourl= https://www.velmora.example/download ",
        "DISPLAYQUESTIONMESSAGE=Again?",
        "GOTOURL=http://skipped.example/",
    };
    EXPECT_EQ(ProcessUpdateReply(9, lines), 5);
    const auto b = boxes();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].caption, "ZEVE Rezevazev: Update Check Information Message");
    EXPECT_EQ(b[0].text, "A <b>new</b> version");
    EXPECT_EQ(b[0].flags & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(b[1].caption, "ZEVE Rezevazev: Update Check Error Message");
    EXPECT_EQ(b[1].flags & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_EQ(b[2].caption, "ZEVE Rezevazev: Update Check Question");
    EXPECT_NE(b[3].text.find("https://www.velmora.example/download"), std::string::npos);
    for (const auto& box : b) {
        EXPECT_EQ(box.owner, 9u);
        EXPECT_TRUE(box.flags & MB_SETFOREGROUND);
    }
    EXPECT_EQ(opened(), std::vector<std::string>{"https://www.velmora.example/download"});

    ui.clear();
    ui.queueAnswer(IDOK);
    ui.queueAnswer(IDNO);
    EXPECT_EQ(ProcessUpdateReply(0, {"GOTOURL=file:///home/user/run.desktop", "GOTOURL=http://ok.example/"}),
              2);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Address Not Opened");
    EXPECT_NE(boxes()[0].text.find("file:///home/user/run.desktop"), std::string::npos);
    EXPECT_TRUE(opened().empty());  // the page was declined

    ui.clear();
    std::vector<std::string> many(10000, "DISPLAYINFOMESSAGE=again");
    EXPECT_EQ(ProcessUpdateReply(0, many), MaxReplyBoxes);
}

TEST_F(UpdateCheck, RequestAsTheServerSeesItAndTheDayStored)
{
    Server server(std::string(ReplyHeader) + "DISPLAYINFOMESSAGE=You are up to date.\r\n");
    UpdateCheckSetup.ScriptAddress = server.Address();
    put(HKEY_CURRENT_USER, ControlKey, "LastUpdateCheck", 5);
    ui.queueAnswer(IDYES);  // continue?
    ui.queueAnswer(IDOK);
    EXPECT_EQ(CheckForNewVersion(state, 3, UpdateCheckMenuFlags), 1);
    ASSERT_EQ(server.peer->Received().size(), 1u);
    const std::string request = server.peer->Received()[0];
    EXPECT_EQ(
        request.substr(0, request.find("\r\n")),
        "GET /php/updatechecklite.php3?version=3%2e5000&configversion=3%2e50+beta%2e1&flags=4 HTTP/1.0");
    EXPECT_NE(request.find("\r\nUser-Agent: Qor ZEVE Rezevazev Update Check\r\n"), std::string::npos)
        << request;
    const auto b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].caption, "ZEVE Rezevazev: Continue With The Update Check?");
    EXPECT_EQ(b[1].text, "You are up to date.");
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), 740000);
}

TEST_F(UpdateCheck, DecliningOrAnEmptyReplyStoresNoDay)
{
    Server server(ReplyHeader);
    UpdateCheckSetup.ScriptAddress = server.Address();
    ui.queueAnswer(IDNO);
    CheckForNewVersion(state, 0, UpdateCheckMenuFlags);
    EXPECT_EQ(server.peer->Accepted(), 0);
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);  // agreed already: no question
    EXPECT_EQ(server.peer->Accepted(), 1);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), -999);
}

TEST_F(UpdateCheck, BadRepliesNeitherCrashNorOpenAnything)
{
    struct Case {
        const char* what;
        std::string reply;
        size_t boxes;         // boxes after the reply arrived (the failure box included)
        const char* failure;  // the failure box's start, or "" for none
    };
    std::string manyLines;
    for (int i = 0; i < 10000; ++i) manyLines += "x\n";
    manyLines += "DISPLAYINFOMESSAGE=one\rDISPLAYINFOMESSAGE=two\r\n";
    const Case cases[] = {
        {"binary", std::string(ReplyHeader) + std::string("DISPLAYINFOMESSAGE=\x01\x02\xff\0z\n", 24), 1, ""},
        {"10,000 lines and mixed line ends", std::string(ReplyHeader) + manyLines, 2, ""},
        {"404", "HTTP/1.0 404 Not Found\r\n\r\nDISPLAYINFOMESSAGE=no\n", 1,
         "Failed: 404 Not Found\n\nYou may"},
        {"500", "HTTP/1.0 500 Oops\r\n\r\n", 1, "Failed: 500 Oops"},
        {"a 1 MB line", std::string(ReplyHeader) + "DISPLAYINFOMESSAGE=" + std::string(1 << 20, 'a'), 1,
         "Failed: The document is larger than 65536 bytes"},
        {"garbage status", "\x16\x03\x01 hello\r\n\r\n", 1, "Failed: "},
        // A page or binary data in place of the script's lines: the check never reached it.
        {"a sign-in page", std::string(ReplyHeader) + "<!DOCTYPE html>\n<html><body>Sign in</body></html>\n",
         1, "Failed: The server's answer is not an update reply: it is a web page.\n\nYou may"},
        {"binary data", std::string(ReplyHeader) + std::string("\x89PNG\r\n\x1a\n\0\0", 10), 1,
         "Failed: The server's answer is not an update reply: it holds binary data.\n\nYou may"},
        // A chunked reply: its commands as sent, and never the bytes of a broken coding.
        {"chunked", std::string(Chunked) + "8\r\nDISPLAYI\r\n10\r\nNFOMESSAGE=new\r\n\r\n0\r\n\r\n", 1, ""},
        {"a chunk size past any document",
         std::string(Chunked) + "ffffffffffffffff\r\nDISPLAYINFOMESSAGE=forged\r\n", 1,
         "Failed: Invalid chunk size in the response: too large\n\nYou may"},
        {"a negative chunk size", std::string(Chunked) + "-5\r\nDISPLAYINFOMESSAGE=forged\r\n", 1,
         "Failed: Invalid chunk size in the response\n\nYou may"},
        {"a cut chunk", std::string(Chunked) + "40\r\nDISPLAYINFOMESSAGE=forged\r\n", 1,
         "Failed: Connection closed before the end of the document (inside its chunks"},
    };
    for (const Case& c : cases) {
        ui.clear();
        put(HKEY_CURRENT_USER, ControlKey, "LastUpdateCheck", 5);
        Server server(c.reply, 1);
        UpdateCheckSetup.ScriptAddress = server.Address();
        CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
        EXPECT_EQ(boxes().size(), c.boxes) << c.what;
        if (*c.failure) {
            EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), 5) << c.what;
        }
        EXPECT_EQ(failure().substr(0, std::strlen(c.failure)), c.failure) << c.what << ": " << failure();
        for (const auto& b : boxes())
            for (unsigned char ch : b.text) EXPECT_TRUE(ch >= 0x20 || ch == '\n') << c.what;
        EXPECT_TRUE(opened().empty()) << c.what;
    }

    // A move to another server is followed, and what that server says is shown like any reply.
    ui.clear();
    Server elsewhere(std::string(ReplyHeader) + "DISPLAYINFOMESSAGE=moved\n", 1);
    Server mover("HTTP/1.0 301 Moved Permanently\r\nLocation: " + elsewhere.Address() + "\r\n\r\n", 1);
    UpdateCheckSetup.ScriptAddress = mover.Address();
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    ASSERT_EQ(boxes().size(), 1u) << failure();
    EXPECT_EQ(boxes()[0].text, "moved");
}

TEST_F(UpdateCheck, StallingAndFloodingPeersEndWithinTheLimit)
{
    UpdateCheckSetup.TimeLimitMs = 1000;
    ScriptedPeer stall([](int fd, int) { ReadAll(fd, 20000); });
    UpdateCheckSetup.ScriptAddress = "http://127.0.0.1:" + stall.PortText() + "/php/updatechecklite.php3";
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    EXPECT_EQ(
        failure(),
        "Failed: No complete answer within 1 seconds\n\nYou may want to try again later and/or check "
        "your network connection and proxy settings.");

    ui.clear();
    UpdateCheckSetup.TimeLimitMs = 20000;
    ScriptedPeer flood([](int fd, int) {
        ReadRequest(fd);
        std::string chunk = ReplyHeader;
        const std::string lines(65536, '\n');
        for (int sent = 0; sent < 10 * 1024 * 1024 && SendAll(fd, chunk); sent += int(chunk.size()))
            chunk = lines;
    });
    UpdateCheckSetup.ScriptAddress = "http://127.0.0.1:" + flood.PortText() + "/php/updatechecklite.php3";
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    EXPECT_EQ(failure().substr(0, 47), "Failed: The document is larger than 65536 bytes");
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), -999);
}

TEST_F(UpdateCheck, ProgressFormShowsAndCancels)
{
    ScriptedPeer stall([](int fd, int) { ReadAll(fd, 20000); });
    UpdateCheckSetup.ScriptAddress = "http://127.0.0.1:" + stall.PortText() + "/php/updatechecklite.php3";
    bool seen = false;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&] {
        {
            TUpdateCheckForm* form = UpdateCheckForm;
            if (!form || !form->GetVisible() || stall.Accepted() == 0 || form->Animate1->Frame() < 3) return;
            timer->stop();
            seen = true;
            EXPECT_EQ(form->GetCaption(), "Qor ZEVE Rezevazev: Checking for Updates");
            EXPECT_TRUE(form->Animate1->Playing());
            SaveScreenshot(form, "TUpdateCheckForm-checking");
            form->CancelBtn->Click();
        }
    });
    timer->start(20);
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    delete timer;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(boxes().empty());  // cancelled: no failure box
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), -999);
}

// The engine's network settings reach the client: through tinyproxy with its password, and
// a refused password ends in the failure box.
TEST_F(UpdateCheck, ThroughAnAuthenticatingProxyFromTheEngineSettings)
{
    const char* conf = R"(Port @PORT@
Listen 127.0.0.1
Timeout 30
MaxClients 20
Allow 127.0.0.1
BasicAuth tester s3cret
LogFile "@DIR@/tinyproxy.log"
LogLevel Info
)";
    RealPeer proxy("tinyproxy", "tinyproxy.conf", conf,
                   {"/usr/bin/tinyproxy", "-d", "-c", "@DIR@/tinyproxy.conf"});
    if (!proxy.Problem().empty()) GTEST_SKIP() << proxy.Problem();

    void* lib = dlopen((std::string(std::getenv("QOR_INSTALL_DIR") ? std::getenv("QOR_INSTALL_DIR") : ".") +
                        "/" + EngineLibraryFileName)
                           .c_str(),
                       RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    ASSERT_EQ(BindEngineApi(lib), 0);
    const int config = EngineApi.QorGetNewHandle(1);
    ASSERT_GE(config, 0);
    EngineApi.QorSetString(config, 7002, "127.0.0.1");
    EngineApi.QorSetString(config, 7003, proxy.PortText().c_str());
    EngineApi.QorSetString(config, 7006, "tester");
    EngineApi.QorSetString(config, 7007, "s3cret");
    NetworkConfigClass network;
    ASSERT_EQ(LoadNetworkConfigFromEngine(network, config, NetworkAgentUpdateCheck), 0);
    EXPECT_FALSE(network.Flags & 1);  // the proxy is off by default
    THttpClient client(nullptr);
    client.Proxy = "stale";
    ApplyNetworkConfigToHttpClient(network, client);
    EXPECT_EQ(client.Proxy, "");
    EXPECT_EQ(client.ProxyPassword, "");
    EXPECT_EQ(client.Agent, "Qor ZEVE Rezevazev Update Check");

    EngineApi.QorSetFlag(config, 1004, 1, 1);
    ASSERT_EQ(LoadNetworkConfigFromEngine(network, config, NetworkAgentUpdateCheck), 0);
    EXPECT_TRUE(network.Flags & 1);
    EXPECT_EQ(std::string(network.ProxyUser.getString()), "tester");
    EngineApi.QorFreeHandle(config, 0);
    UnloadEngineLibrary(lib);
    // The engine's own boxes reach the test's service too (this home has no installer's
    // entries, which it reports); only the update check's boxes count below.
    ui.clear();

    Server server(std::string(ReplyHeader) + "DISPLAYINFOMESSAGE=via proxy\n");
    UpdateCheckSetup.ScriptAddress = server.Address();
    state.Network = &network;
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    ASSERT_EQ(boxes().size(), 1u) << failure();
    EXPECT_EQ(boxes()[0].text, "via proxy");
    ASSERT_EQ(server.peer->Received().size(), 1u);
    const std::string request = server.peer->Received()[0];
    EXPECT_NE(
        request.find("/php/updatechecklite.php3?version=3%2e5000&configversion=3%2e50+beta%2e1&flags=96 "),
        std::string::npos)
        << request;
    EXPECT_NE(request.find("User-Agent: Qor ZEVE Rezevazev Update Check\r\n"), std::string::npos) << request;

    ui.clear();
    network.ProxyPassword = "wrong";
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    EXPECT_TRUE(failure().rfind("Failed: 401", 0) == 0 || failure().rfind("Failed: 407", 0) == 0)
        << failure();
    EXPECT_NE(failure().find("\n\nThe request went through the proxy 127.0.0.1:" + proxy.PortText() +
                             " of the validator engine's network options.\n\nYou may"),
              std::string::npos)
        << failure();
    EXPECT_EQ(server.peer->Received().size(), 1u);
}

// Without a proxy in the engine's options the check goes where the session's http_proxy says,
// here a loopback tinyproxy, except to a host no_proxy names.
TEST_F(UpdateCheck, TheSessionsProxyCarriesTheCheck)
{
    const char* conf = R"(Port @PORT@
Listen 127.0.0.1
Timeout 30
MaxClients 20
Allow 127.0.0.1
LogFile "@DIR@/tinyproxy.log"
LogLevel Info
)";
    RealPeer proxy("tinyproxy", "tinyproxy.conf", conf,
                   {"/usr/bin/tinyproxy", "-d", "-c", "@DIR@/tinyproxy.conf"});
    if (!proxy.Problem().empty()) GTEST_SKIP() << proxy.Problem();
    Server server(std::string(ReplyHeader) + "DISPLAYINFOMESSAGE=hello\n");
    UpdateCheckSetup.ScriptAddress = server.Address();
    NetworkConfigClass network;  // the engine's proxy off, as by default
    state.Network = &network;

    struct Case {
        const char* what;
        const char* variable;
        const char* noProxy;
        bool throughProxy;
    };
    const Case cases[] = {
        {"http_proxy", "http_proxy", "", true},
        {"HTTP_PROXY", "HTTP_PROXY", "", true},
        {"no_proxy names the server", "http_proxy", "localhost,127.0.0.1", false},
    };
    size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        ScopedEnv via(c.variable, "http://127.0.0.1:" + proxy.PortText() + "/");
        ScopedEnv bypass("no_proxy", c.noProxy);
        CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
        ASSERT_EQ(boxes().size(), 1u) << failure();
        EXPECT_EQ(boxes()[0].text, "hello");
        ASSERT_EQ(server.peer->Received().size(), ++requests);
        const std::string request = server.peer->Received().back();
        EXPECT_EQ(request.find("tinyproxy") != std::string::npos, c.throughProxy) << request;
        ::unsetenv(c.variable);
    }
    EXPECT_NE(readText(proxy.Dir() + "/tinyproxy.log").find("/php/updatechecklite.php3?version=3%2e5000"),
              std::string::npos);
}

// A failure says which proxy the request went through; a proxy of another kind is refused
// before anything goes out, and never bypassed.
TEST_F(UpdateCheck, AFailureNamesTheSessionsProxy)
{
    Server server(std::string(ReplyHeader) + "DISPLAYINFOMESSAGE=hello\n");
    UpdateCheckSetup.ScriptAddress = server.Address();
    {
        ScopedEnv via("http_proxy", "127.0.0.1:1");
        CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
        EXPECT_NE(failure().find(
                      "\n\nThe request went through the proxy 127.0.0.1:1 named by http_proxy.\n\nYou may"),
                  std::string::npos)
            << failure();
    }
    ui.clear();
    ScopedEnv via("http_proxy", "socks5://me:secret@127.0.0.1:1080");
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    EXPECT_EQ(
        failure(),
        "Failed: The proxy http_proxy names (socks5) is not an HTTP proxy; only HTTP proxies can be used."
        "\n\nYou may want to try again later and/or check your network connection and proxy settings.");
    EXPECT_EQ(server.peer->Accepted(), 0);
}

TEST_F(UpdateCheck, RepliesAndFailureOnScreen)
{
    Server server(std::string(ReplyHeader) + "DISPLAYINFOMESSAGE=Version 3.60 is available.\n" +
                      "GOTOURL=https://www.velmora.example/download/\n",
                  1);
    UpdateCheckSetup.ScriptAddress = server.Address();
    {
        RealBoxes real;
        real.Expect("UpdateCheck-information", "OK");
        real.Expect("UpdateCheck-gotourl-question", "No");
        CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
        ASSERT_EQ(real.texts.size(), 2u);
        EXPECT_EQ(real.texts[0], "Version 3.60 is available.");
        EXPECT_NE(real.texts[1].find("https://www.velmora.example/download/"), std::string::npos);
    }
    Server broken("HTTP/1.0 500 Internal Server Error\r\n\r\n", 1);
    UpdateCheckSetup.ScriptAddress = broken.Address();
    RealBoxes real;
    real.Expect("UpdateCheck-failed", "OK");
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    ASSERT_EQ(real.texts.size(), 1u);
    EXPECT_EQ(real.texts[0].substr(0, 38), "Failed: 500 Internal Server Error\n\nYou");
}

// A real web server answering from reply files: a reply file of several line kinds with CR LF
// line ends, and a script that is not there (404).
TEST_F(UpdateCheck, ALighttpdServesTheReplyFileAndA404)
{
    const char* conf = R"(server.document-root = "@DIR@/www"
server.bind = "127.0.0.1"
server.port = @PORT@
server.errorlog = "@DIR@/error.log"
mimetype.assign = (".php3" => "text/plain")
)";
    RealPeer web("lighttpd", "lighttpd.conf", conf, {"/usr/sbin/lighttpd", "-D", "-f", "@DIR@/lighttpd.conf"});
    if (!web.Problem().empty()) GTEST_SKIP() << web.Problem();
    web.WriteFile("www/php/updatechecklite.php3",
                  "DISPLAYINFOMESSAGE=Version 3.60 is available.\r\n"
                  "DISPLAYQUESTIONMESSAGE=Open the download page?\r\n"
                  "GOTOURL=https://www.velmora.example/download/\r\n");
    const std::string base = "http://127.0.0.1:" + web.PortText() + "/php/";
    UpdateCheckSetup.ScriptAddress = base + "updatechecklite.php3";
    ui.queueAnswer(IDOK);   // information
    ui.queueAnswer(IDYES);  // question
    ui.queueAnswer(IDNO);   // open this page? declined
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    const auto b = boxes();
    ASSERT_EQ(b.size(), 3u) << failure();
    EXPECT_EQ(b[0].text, "Version 3.60 is available.");
    EXPECT_EQ(b[1].text, "Open the download page?");
    EXPECT_NE(b[2].text.find("https://www.velmora.example/download/"), std::string::npos);
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), 740000);

    ui.clear();
    put(HKEY_CURRENT_USER, ControlKey, "LastUpdateCheck", 5);
    UpdateCheckSetup.ScriptAddress = base + "missing.php3";
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(failure().substr(0, 21), "Failed: 404 Not Found") << failure();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), 5) << "a failed check is not a day's check";
}

// A failure of the connection itself says what happened, not a status no server sent.
TEST_F(UpdateCheck, ARefusedConnectionSaysSoWithoutAStatus)
{
    UpdateCheckSetup.ScriptAddress = "http://127.0.0.1:1/php/updatechecklite.php3";
    CheckForNewVersion(state, 0, UpdateCheckIdleFlags);
    const std::string text = failure();
    ASSERT_EQ(text.rfind("Failed: ", 0), 0u) << text;
    EXPECT_EQ(text.find("404"), std::string::npos) << text;
    EXPECT_GT(text.find("\n\nYou may"), 8u) << "a reason stands before the advice: " << text;
}

}  // namespace
